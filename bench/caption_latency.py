#!/usr/bin/env python3
"""Key presses on a real X server while the thumbnail grid makes a cold pass: how long until the
window caption names the newly selected photograph. Run by bench/caption_latency.sh under xvfb-run:
  caption_latency.py PROGRAM
The program starts on its stored folder (2,000 photographs, large thumbnails, an empty disk cache);
the window is sized to 1560 x 940 and a click on the first thumbnail gives the grid the keys. Then,
ten times: Page Down (a screen of new thumbnails to make) and, 150 ms later while the workers make
them, Right; each key's time runs from handing it to xdotool (one xdotool reading its commands
from a pipe, so no program start is timed) until the caption changes (xprop -spy).
Prints one line per key and the line "caption after a key during cold thumbnails: ours X ms,
bound 100 ms, ratio R"; exit status 1 when a key took longer than the bound."""

import queue
import subprocess
import sys
import threading
import time

from real_window import click_first_thumbnail, main_window

BOUND_MS = 100.0


def main():
    program = subprocess.Popen([sys.argv[1]], stderr=subprocess.DEVNULL)
    try:
        window = main_window()
        if not window:
            print("the window did not show a photograph")
            return 1
        time.sleep(1.0)
        names = queue.Queue()
        spy = subprocess.Popen(["xprop", "-spy", "-id", window, "WM_NAME"], stdout=subprocess.PIPE, text=True)

        def read():
            for line in spy.stdout:
                names.put((time.monotonic(), line.strip()))

        threading.Thread(target=read, daemon=True).start()
        click_first_thumbnail(window)
        time.sleep(1.5)
        while not names.empty():
            names.get()

        # One xdotool reading commands from its input: no program start per key.
        typist = subprocess.Popen(["xdotool", "-"], stdin=subprocess.PIPE, text=True)

        def press(key):
            t0 = time.monotonic()
            typist.stdin.write("key --delay 0 %s\n" % key)
            typist.stdin.flush()
            try:
                t1, name = names.get(timeout=5)
            except queue.Empty:
                return None, ""
            return (t1 - t0) * 1000, name

        worst = 0.0
        results = []
        for _ in range(10):
            for key, pause in (("Next", 0.15), ("Right", 0.6)):
                ms, name = press(key)
                if ms is None:
                    print("%s: the caption did not change" % key)
                    worst = float("inf")
                else:
                    print("%s: %.0f ms, %s" % (key, ms, name))
                    worst = max(worst, ms)
                    results.append(ms)
                time.sleep(pause)
                while not names.empty():
                    names.get()
        spy.terminate()
        typist.stdin.close()
        typist.wait()
        print("caption after a key during cold thumbnails: ours %.1f ms, bound %.1f ms, ratio %.2f (at most 1.0) %s"
              % (worst, BOUND_MS, worst / BOUND_MS, "met" if worst <= BOUND_MS else "NOT met"))
        return 0 if worst <= BOUND_MS else 1
    finally:
        program.terminate()
        program.wait()


if __name__ == "__main__":
    sys.exit(main())
