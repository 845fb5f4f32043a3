#!/usr/bin/python3
# Another program's drag of files, told to a window in the X drag and drop protocol (XDND 5) the
# way some sources do it: it announces the files and points at the window before it owns the
# selection the files are read through, and takes it only once the window has answered.
#   xdnd_source.py WINDOW X Y FILE..   drags FILE.. (a copy) to the point X, Y of the screen over
#                                      the window WINDOW (an X id); prints "STATUS <0|1> <action>"
#                                      for each answer, "OWNER" once it owns the selection, and
#                                      at the end "FINISHED <0|1> <action>" (the drop's answer),
#                                      "REFUSED" (the second point was refused too, the drag left)
#                                      or "TIMEOUT <what it waited for>" after 60 seconds.
import select
import sys
import time
import urllib.parse

from Xlib import X, Xatom, display, protocol

LIMIT = time.monotonic() + 60


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def main():
    target_id, x, y = int(sys.argv[1], 0), int(sys.argv[2]), int(sys.argv[3])
    files = sys.argv[4:]
    uris = "".join("file://" + urllib.parse.quote(f) + "\r\n" for f in files).encode()
    d = display.Display()
    atom = d.intern_atom
    uri_list, targets, selection = atom("text/uri-list"), atom("TARGETS"), atom("XdndSelection")
    copy = atom("XdndActionCopy")
    source = d.screen().root.create_window(0, 0, 1, 1, 0, X.CopyFromParent, event_mask=X.PropertyChangeMask)
    target = d.create_resource_object("window", target_id)

    def next_event(what, wanted):
        while True:
            while not d.pending_events():
                left = LIMIT - time.monotonic()
                if left <= 0:
                    say("TIMEOUT " + what)
                    sys.exit(1)
                select.select([d], [], [], left)
            e = d.next_event()
            if e.type == X.SelectionRequest:
                serve(e)
            elif wanted(e):
                return e

    def serve(e):
        prop = e.property or e.target
        if e.target == uri_list:
            e.requestor.change_property(prop, uri_list, 8, uris)
        elif e.target == targets:
            e.requestor.change_property(prop, Xatom.ATOM, 32, [targets, uri_list])
        else:
            prop = X.NONE
        e.requestor.send_event(protocol.event.SelectionNotify(time=e.time, requestor=e.requestor,
                                                             selection=e.selection, target=e.target,
                                                             property=prop))
        d.flush()

    def now():
        source.change_property(atom("LUMORA_TIME"), Xatom.STRING, 8, b"t")
        d.flush()
        return next_event("the server's time", lambda e: e.type == X.PropertyNotify).time

    def send(name, data):
        data = (data + [0] * 5)[:5]
        target.send_event(protocol.event.ClientMessage(window=target, client_type=atom(name), data=(32, data)))
        d.flush()

    def answer(name):
        e = next_event(name, lambda e: e.type == X.ClientMessage and e.client_type == atom(name))
        return e.data[1]

    def status():
        data = answer("XdndStatus")
        accepted = data[1] & 1
        say("STATUS %d %s" % (accepted, d.get_atom_name(data[4]) if data[4] else "none"))
        return accepted

    send("XdndEnter", [source.id, 5 << 24, uri_list])
    send("XdndPosition", [source.id, 0, (x << 16) | y, now(), copy])
    if not status():
        source.set_selection_owner(selection, now())
        d.flush()
        if d.get_selection_owner(selection).id != source.id:
            say("TIMEOUT the selection")
            sys.exit(1)
        say("OWNER")
        send("XdndPosition", [source.id, 0, (x << 16) | y, now(), copy])
        if not status():
            send("XdndLeave", [source.id])
            say("REFUSED")
            return
    send("XdndDrop", [source.id, 0, now()])
    data = answer("XdndFinished")
    say("FINISHED %d %s" % (data[1] & 1, d.get_atom_name(data[2]) if data[2] else "none"))


if __name__ == "__main__":
    main()
