#!/usr/bin/python3
# A GTK 3 window that stands for another program in the drag and drop tests.
#   gtk_drop_peer.py target X Y        takes a drop of files; prints "OVER" once it has answered a
#                                      drag over it with an action, "DROP <action>" and then each
#                                      dropped path on a line of its own, then "END", and quits
#   gtk_drop_peer.py source X Y FILE.. offers FILE.. to drag (copy, move or link); prints
#                                      "TAKEN" once a target has answered the drag with an action,
#                                      "ACTION <action>" each time the answer's action changes,
#                                      "DONE <action>" when the drag has ended, and quits; on the
#                                      way "PRESS" when the button went down on it, "BEGIN" when its
#                                      drag began, "TO <X id> <protocol>" each time the window its
#                                      drag points at changes ("TO none" off every window), and
#                                      "FAILED <result>" when its drag failed
# The window is 200 x 200 at (X, Y); once the X server shows it, "WINDOW <its X id>" and "READY"
# are printed. A line that tells what it sent is printed once that has reached the X server. It
# quits on its own after 200 seconds: longer than every wait of the checks that run it
# (components/tests/gtk_peer.h), so that on a busy machine it does not leave in the middle of a
# drag the check still waits for.
import sys

import gi

gi.require_version("Gtk", "3.0")
gi.require_version("Gdk", "3.0")
gi.require_version("GdkX11", "3.0")
from gi.repository import Gdk, GdkX11, GLib, Gtk  # noqa: E402,F401

URI_LIST = 0
ACTIONS = Gdk.DragAction.COPY | Gdk.DragAction.MOVE | Gdk.DragAction.LINK


def say(line):
    sys.stdout.write(line + "\n")
    sys.stdout.flush()


def when_sent(action):
    """Runs action once the event being handled is done with and what it sent is at the X server."""

    def sent():
        Gdk.Display.get_default().flush()
        action()
        return False

    GLib.idle_add(sent)


def action_name(action):
    for flag, name in ((Gdk.DragAction.MOVE, "move"), (Gdk.DragAction.LINK, "link"), (Gdk.DragAction.COPY, "copy")):
        if action & flag:
            return name
    return "none"


def main():
    mode, x, y = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    files = sys.argv[4:]
    window = Gtk.Window(title="GTK peer " + mode)
    window.set_default_size(200, 200)
    window.move(x, y)
    area = Gtk.EventBox()
    area.add(Gtk.Label(label=mode))
    window.add(area)
    targets = [Gtk.TargetEntry.new("text/uri-list", 0, URI_LIST)]

    if mode == "target":
        area.drag_dest_set(Gtk.DestDefaults.ALL, targets, ACTIONS)
        over = []

        def motion(widget, context, px, py, time):
            # The default handling has answered the source with the action already.
            if not over and context.get_suggested_action() & ACTIONS:
                over.append(True)
                when_sent(lambda: say("OVER"))
            return False

        area.connect("drag-motion", motion)

        def received(widget, context, px, py, data, info, time):
            say("DROP " + action_name(context.get_selected_action()))
            for uri in data.get_uris():
                say(GLib.filename_from_uri(uri)[0])
            say("END")
            when_sent(Gtk.main_quit)

        area.connect("drag-data-received", received)
    else:
        area.drag_source_set(Gdk.ModifierType.BUTTON1_MASK, targets, ACTIONS)

        def get(widget, context, data, info, time):
            data.set_uris([GLib.filename_to_uri(f, None) for f in files])

        taken = []

        def changed(context, action):
            if not taken and action & ACTIONS:
                taken.append(True)
                say("TAKEN")
            say("ACTION " + action_name(action))

        pointed = []

        def watch(context):
            window = context.get_dest_window()
            now = "none" if window is None else "0x%x %s" % (window.get_xid(), context.get_protocol().value_nick)
            if pointed != [now]:
                pointed[:] = [now]
                say("TO " + now)
            return True

        def begin(widget, context):
            say("BEGIN")
            context.connect("action-changed", changed)
            GLib.timeout_add(100, watch, context)

        def pressed(widget, event):
            say("PRESS")
            return False

        def failed(widget, context, result):
            say("FAILED " + result.value_nick)
            return False

        area.connect("button-press-event", pressed)
        area.connect("drag-failed", failed)

        def end(widget, context):
            say("DONE " + action_name(context.get_selected_action()))
            when_sent(Gtk.main_quit)

        area.connect("drag-begin", begin)
        area.connect("drag-data-get", get)
        area.connect("drag-end", end)

    window.connect("destroy", Gtk.main_quit)

    def mapped(widget, event):
        say("WINDOW 0x%x" % window.get_window().get_xid())
        say("READY")
        return False

    window.connect("map-event", mapped)
    window.show_all()
    GLib.timeout_add_seconds(200, Gtk.main_quit)
    Gtk.main()


if __name__ == "__main__":
    main()
