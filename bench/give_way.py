#!/usr/bin/env python3
"""Long loads give way to the user, in the real program as a user meets it, against Geeqie in the
same run. Run by bench/give_way.sh under xvfb-run on a screen of 1600 x 1000:
  give_way.py PROGRAM FOLDER WORK
FOLDER holds pictures/big.jpg (a progressive JPEG of 8000 x 6000), pictures/next.jpg (a small
photograph), texts/big.rtf (an RTF file of 20 MB) and texts/other.txt (a small text). Openbox manages
the screen. Each program starts with a home of its own in WORK, its window 1400 x 900, on the file
named on its command line; every 5 ms a thread reads the window's title from the X server.
  right: ours started on the pictures, its window maximised and its thumbnails given the keys, moved
    from next.jpg to big.jpg with an arrow key and 0.2 s after its title named big.jpg, while the
    picture decodes, the arrow key back: the time from that key to a title naming next.jpg. Geeqie,
    the peer, started on big.jpg, its key for the next picture (space) 0.2 s after its title named
    it, while it decodes the same file: both viewers face the same decode.
  hand-over: ours started on big.rtf, 0.2 s after its title named it (the text is being read and
    filled in) a second start naming other.txt: the time from the second start to a title naming
    other.txt. Geeqie reads no RTF; its peer measure is the same hand-over of a file to the running
    program ("geeqie --remote next.jpg") while it decodes big.jpg, the load it has that is longest.
  first key: ours started on big.rtf, once its title named it and the top of the text has shown, a
    click at the start of the text and a typed "W": the time from the key to the text's top line
    changing. Geeqie, which edits no text, meets the same first key after its largest open: space
    once its title named big.jpg, to a title naming next.jpg.
Prints "Right during a progressive 8000x6000 decode" (ours at most 100 ms, or 300 ms with load
beside), "hand-over during a 20 MB RTF fill" (at most 1000 ms) and "first key after a 20 MB RTF
opens" (at most 1000 ms), each "ours X ms, Geeqie Y ms, ratio R" (medians of RUNS runs, 3 unless
RUNS is set) with met or NOT met; then every time measured and the load. Exit status 1 when a bound
is not met. LOAD_CPUS=N runs "stress-ng --cpu N" beside (none by default)."""

import os
import statistics
import subprocess
import sys
import threading
import time

from Xlib import display

from real_window import (Keys, Load, geeqie_env, geeqie_quit, grab, main_window, maximise, ours_env, paced, run,
                         stop_ours, window_manager, windows_of)

RIGHT_BOUND_MS = 100.0
RIGHT_LOADED_BOUND_MS = 300.0
HANDOVER_BOUND_MS = 1000.0
FIRST_KEY_BOUND_MS = 1000.0
KEY_AFTER_S = 0.2
POLL_S = 0.005
LIMIT_S = 60.0
WIDTH, HEIGHT = 1400, 900


class Titles:
    """Polls the X server every 5 ms for the title of the program's (the process id's) main window
    and, once asked, a band of the screen: samples of (time, title, band digest)."""

    def __init__(self, pid):
        self.pid = pid
        self.band = None
        self.samples = []
        self.stop = False
        self.d = display.Display()
        self.root = self.d.screen().root
        self.net_name = self.d.intern_atom("_NET_WM_NAME")
        self.window = None
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def find(self):
        for w in windows_of(self.d, self.pid):
            try:
                if w.get_geometry().width >= 600:
                    return w
            except Exception:
                continue
        return None

    def sample(self):
        if self.window is None:
            self.window = self.find()
            if self.window is None:
                return
        try:
            title = self.window.get_full_text_property(self.net_name) or self.window.get_wm_name() or ""
        except Exception:
            title = ""
        digest = None
        if self.band:
            x, y, w, h = self.band
            digest = hash(grab(self.d, x, y, w, h).tobytes())
        self.samples.append((time.monotonic(), title, digest))

    def read(self):
        paced(POLL_S, self.sample, lambda: not self.stop)

    def wait(self, test, since=0.0, limit=LIMIT_S):
        """The time of the first sample from since on that passes test, None after limit seconds."""
        end = time.monotonic() + limit
        seen = 0
        while time.monotonic() < end:
            s = self.samples
            for i in range(seen, len(s)):
                if s[i][0] >= since and test(s[i]):
                    return s[i][0]
            seen = len(s)
            time.sleep(POLL_S)
        return None

    def close(self):
        self.stop = True
        self.thread.join()
        self.d.close()


def names(name):
    return lambda s: name in (s[1] or "")


class Program:
    """One run of a program on a file: started, its titles watched, then ended."""

    def __init__(self, command, env, quit_program):
        self.env = env
        self.quit_program = quit_program
        self.process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.titles = Titles(self.process.pid)

    def close(self):
        self.titles.close()
        self.quit_program(self.process)


def ours_program(program, env, path):
    return Program([program, path], env, stop_ours)


def geeqie_program(env, path):
    return Program(["geeqie", "--geometry=%dx%d+0+0" % (WIDTH, HEIGHT), path], env,
                   lambda p: geeqie_quit(p, p.pid, env))


def key_to_title(started, first, key, then, keys):
    """Waits for a title naming first, presses key KEY_AFTER_S later and answers the time in ms to a
    title naming then (None when either did not come)."""
    try:
        shown = started.titles.wait(names(first))
        if shown is None:
            return None
        time.sleep(max(0.0, shown + KEY_AFTER_S - time.monotonic()))
        t0 = keys.press(key)
        t1 = started.titles.wait(names(then), since=t0)
        return None if t1 is None else (t1 - t0) * 1000
    finally:
        started.close()


def ours_key_during_decode(program, env, folder, keys):
    """Ours on the folder of pictures, its window maximised and its thumbnails given the keys (a click
    on the first): from next.jpg the key that goes to big.jpg, then, KEY_AFTER_S after the title named
    big.jpg, the key back: the time in ms from it to a title naming next.jpg."""
    started = Program([program], env, stop_ours)
    try:
        window = main_window(600, None)
        if not window or not maximise(window):
            return None
        time.sleep(1.0)
        run("xdotool", "mousemove", "--sync", "55", "360", "click", "1")
        if started.titles.wait(lambda s: "next.jpg" in s[1] or "big.jpg" in s[1], limit=10) is None:
            return None
        for toward, back in (("Right", "Left"), ("Left", "Right")):
            if started.titles.wait(names("next.jpg"), limit=10) is None:
                keys.press(back)
                continue
            time.sleep(1.0)
            pressed = keys.press(toward)
            shown = started.titles.wait(names("big.jpg"), since=pressed, limit=5)
            if shown is None:
                continue
            time.sleep(max(0.0, shown + KEY_AFTER_S - time.monotonic()))
            t0 = keys.press(back)
            t1 = started.titles.wait(names("next.jpg"), since=t0)
            return None if t1 is None else (t1 - t0) * 1000
        return None
    finally:
        started.close()


def handover_to_title(started, first, second_start, then):
    """Waits for a title naming first, makes the second start KEY_AFTER_S later and answers the time in
    ms from it to a title naming then."""
    try:
        shown = started.titles.wait(names(first))
        if shown is None:
            return None
        time.sleep(max(0.0, shown + KEY_AFTER_S - time.monotonic()))
        t0 = time.monotonic()
        second = subprocess.Popen(second_start, env=started.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        t1 = started.titles.wait(names(then), since=t0)
        try:
            second.wait(timeout=20)
        except subprocess.TimeoutExpired:
            second.kill()
            second.wait()
        return None if t1 is None else (t1 - t0) * 1000
    finally:
        started.close()


def first_key_in_text(started, first, keys):
    """Waits for a title naming first and the top line of the text to hold still for 0.5 s, clicks
    at the start of the text, types W and answers the time in ms from the key to a change of the top
    line."""
    try:
        if started.titles.wait(names(first)) is None:
            return None
        w = started.titles.window
        g = w.get_geometry()
        origin = w.translate_coords(started.titles.root, 0, 0)
        left, top = -origin.x, -origin.y
        # The text's top line: below the toolbars, across the left half of the window.
        band = (left + 10, top + g.height // 5, g.width // 2, 6)
        started.titles.band = band
        still = None
        end = time.monotonic() + LIMIT_S
        while time.monotonic() < end:
            s = started.titles.samples
            if len(s) > 2 and s[-1][2] is not None and s[-1][2] == s[-2][2]:
                still = still or s[-1][0]
                if s[-1][0] - still >= 0.5:
                    break
            else:
                still = None
            time.sleep(POLL_S)
        run("xdotool", "mousemove", "--sync", str(band[0] + 4), str(band[1] + 2), "click", "1")
        before = started.titles.samples[-1][2]
        t0 = keys.press("W")
        t1 = started.titles.wait(lambda s: s[2] is not None and s[2] != before, since=t0)
        return None if t1 is None else (t1 - t0) * 1000
    finally:
        started.close()


def main():
    program, folder, work = sys.argv[1:4]
    folder = folder.rstrip("/")
    runs = int(os.environ.get("RUNS", "3"))
    big_jpg, next_jpg = folder + "/pictures/big.jpg", folder + "/pictures/next.jpg"
    big_rtf, other_txt = folder + "/texts/big.rtf", folder + "/texts/other.txt"
    for path in (big_jpg, next_jpg, big_rtf, other_txt):
        with open(path, "rb") as f:
            f.read()
    manager = window_manager()
    if not manager:
        print("openbox did not start")
        return 1
    keys = Keys()
    load = Load(3600)
    # The texts are shown as text: ours_env's settings show JPEG files alone.
    settings = (("FileDisplayMode", "0"), ("QLLeft", "0"), ("QLTop", "0"), ("QLWidth", str(WIDTH)),
                ("QLHeight", str(HEIGHT)), ("TextFormat", "*.txt;*.rtf;#3#3#0#"))
    ours_pictures = ours_env(work + "/ours-pictures", folder + "/pictures")
    ours_texts = ours_env(work + "/ours-texts", folder + "/texts", settings)
    theirs = geeqie_env(work + "/geeqie")
    measured = {}
    try:
        for _ in range(runs):
            for what, who, measure in (
                    ("right", "ours", lambda: ours_key_during_decode(program, ours_pictures, folder + "/pictures",
                                                                     keys)),
                    ("right", "Geeqie", lambda: key_to_title(geeqie_program(theirs, big_jpg), "big.jpg", "space",
                                                             "next.jpg", keys)),
                    ("handover", "ours", lambda: handover_to_title(ours_program(program, ours_texts, big_rtf),
                                                                   "big.rtf", [program, other_txt], "other.txt")),
                    ("handover", "Geeqie", lambda: handover_to_title(geeqie_program(theirs, big_jpg), "big.jpg",
                                                                     ["geeqie", "--remote", next_jpg], "next.jpg")),
                    ("firstkey", "ours", lambda: first_key_in_text(ours_program(program, ours_texts, big_rtf),
                                                                   "big.rtf", keys)),
                    ("firstkey", "Geeqie", lambda: key_to_title(geeqie_program(theirs, big_jpg), "big.jpg", "space",
                                                                "next.jpg", keys))):
                got = measure()
                measured.setdefault((what, who), []).append(got if got is not None else float("inf"))
    finally:
        load.stop()
        manager.terminate()
        manager.wait()
    loaded = load.process is not None
    lines = (("Right during a progressive 8000x6000 decode", "right",
              RIGHT_LOADED_BOUND_MS if loaded else RIGHT_BOUND_MS),
             ("hand-over during a 20 MB RTF fill", "handover", HANDOVER_BOUND_MS),
             ("first key after a 20 MB RTF opens", "firstkey", FIRST_KEY_BOUND_MS))
    ok = True
    for text, what, bound in lines:
        m = statistics.median(measured[(what, "ours")])
        t = statistics.median(measured[(what, "Geeqie")])
        met = m <= bound
        ok = ok and met
        ratio = m / t if 0 < t < float("inf") else float("inf")
        print("%s: ours %.0f ms, Geeqie %.0f ms, ratio %.2f (ours at most %.0f ms) %s"
              % (text, m, t, ratio, bound, "met" if met else "NOT met"))
    for (what, who), values in sorted(measured.items()):
        print("%s, %s: %s ms" % (what, who, " ".join("%.0f" % v for v in values)))
    print(load.text())
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
