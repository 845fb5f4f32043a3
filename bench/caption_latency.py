#!/usr/bin/env python3
"""Keys on a real X server while the thumbnails of a cold pass are made: how long until the window's
title and its viewer show the newly selected photograph, and how long after the last of a burst of
keys the viewer shows the last one, ours against Geeqie on the same folder. Run by
bench/caption_latency.sh under xvfb-run:
  caption_latency.py PROGRAM FOLDER WORK
Each program starts on FOLDER (2,000 photographs) with a home of its own in WORK and an empty
thumbnail cache, its window 1560 x 940: ours with large thumbnails beside the viewer, Geeqie in its
icon view with thumbnails beside its image pane. A click on the first thumbnail gives the thumbnails
the keys. Keys go through the X server's test extension; the title is read from the window's
property changes, the viewer from three bands of its pixels read continuously from the screen (its
place found as what changes between two photographs).
  keys: twenty times Page Down (a screen of new thumbnails to make) and, 150 ms later while they are
    made, the key to the next photograph (Right in our grid, Down in Geeqie's one column); for
    each key, the time until the title changed and until the viewer showed another picture (a
    blank viewer, one colour, is not a picture);
  burst: three times ten of those keys 50 ms apart; the time from the last key until the viewer shows
    the picture it still shows a second later.
Prints "keys to a changed title p95 ...", "keys to a changed viewer p95 ..." (ours at most 50 ms)
and "last picture shown after a burst of keys ..." (ours at most 100 ms), each "ours X ms, Geeqie Y
ms, ratio R", and how often each viewer was blank; exit status 1 when a bound is not met."""

import os
import re
import subprocess
import sys
import threading
import time

import numpy
from Xlib import X, XK, display
from Xlib.ext import xtest

from real_window import click_first_thumbnail, geeqie_env, geeqie_quit, geeqie_window, main_window, ours_env, run

TITLE_BOUND_MS = 50.0
VIEWER_BOUND_MS = 50.0
SETTLE_BOUND_MS = 100.0
ROUNDS = 20
BURSTS = 3
BURST_KEYS = 10
# The folder's names link to this many photographs in turn (bench/camera_photos.h): a key that moves
# by a multiple of it shows the same pixels, and its viewer is not timed.
VARIANTS = 8


def photo_index(title):
    found = re.search(r"photo(\d+)", title)
    return int(found.group(1)) if found else None


def grab(d, x, y, w, h):
    """The screen's pixels in the rectangle as an array of rows of (B, G, R, X)."""
    raw = d.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
    return numpy.frombuffer(raw.data, dtype=numpy.uint8).reshape(h, w, 4)


def window_rect(window):
    g = dict(line.split("=") for line in run("xdotool", "getwindowgeometry", "--shell", window).splitlines())
    return int(g["X"]), int(g["Y"]), int(g["WIDTH"]), int(g["HEIGHT"])


def viewer_rect(first, second, again, origin):
    """Where the viewer is, from the window showing a photograph, the next one and the first again
    (thumbnails that came meanwhile differ between the first and the third): the columns where
    most rows showed another picture and then the first again, then in those the rows where most
    of them did, less a margin; in screen coordinates."""
    changed = numpy.any(first[:, :, :3] != second[:, :, :3], axis=2) & \
        numpy.all(first[:, :, :3] == again[:, :, :3], axis=2)
    h, w = changed.shape
    cols = numpy.nonzero(changed.sum(axis=0) > 0.3 * h)[0]
    if len(cols) == 0:
        return None
    x0, x1 = cols.min(), cols.max()
    rows = numpy.nonzero(changed[:, x0:x1 + 1].sum(axis=1) > 0.5 * (x1 - x0 + 1))[0]
    if len(rows) == 0:
        return None
    y0, y1 = rows.min(), rows.max()
    m = 8
    if x1 - x0 < 4 * m or y1 - y0 < 4 * m:
        return None
    return origin[0] + x0 + m, origin[1] + y0 + m, x1 - x0 - 2 * m, y1 - y0 - 2 * m


class Viewer:
    """Reads three bands of the viewer's pixels (at a quarter, half and three quarters of its
    height) as fast as the X server answers: (time, a digest of the bands, whether they are one
    colour)."""

    def __init__(self, rect):
        self.rect = rect
        self.samples = []
        self.stop = False
        self.d = display.Display()
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read(self):
        x, y, w, h = self.rect
        while not self.stop:
            bands = [grab(self.d, x, y + h * k // 4, w, 4) for k in (1, 2, 3)]
            pixels = numpy.concatenate(bands)[:, :, :3]
            blank = int(pixels.max()) - int(pixels.min()) < 8
            self.samples.append((time.monotonic(), hash(pixels.tobytes()), blank))

    def last(self):
        return self.samples[-1] if self.samples else (0, None, True)

    def close(self):
        self.stop = True
        self.thread.join()
        self.d.close()


class Title:
    """The window's title changes as (time, title), from its property changes."""

    def __init__(self, window):
        self.d = display.Display()
        self.window = self.d.create_resource_object("window", int(window))
        self.window.change_attributes(event_mask=X.PropertyChangeMask)
        self.names = {self.d.intern_atom("WM_NAME"), self.d.intern_atom("_NET_WM_NAME")}
        self.changes = []
        self.title = self.read_title()
        self.d.sync()
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def read_title(self):
        try:
            return self.window.get_full_text_property(self.d.intern_atom("_NET_WM_NAME")) or \
                self.window.get_wm_name() or ""
        except Exception:
            return ""

    def read(self):
        while True:
            try:
                e = self.d.next_event()
            except Exception:
                return
            if e.type == X.PropertyNotify and e.atom in self.names:
                t = time.monotonic()
                title = self.read_title()
                if title != self.title:
                    self.title = title
                    self.changes.append((t, title))


class Keys:
    def __init__(self):
        self.d = display.Display()

    def press(self, name):
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()
        return time.monotonic()


def first_after(samples, t0, test):
    for s in list(samples):
        if s[0] >= t0 and test(s):
            return s
    return None


def percentile(values, p):
    if not values:
        return float("inf")
    v = sorted(values)
    return v[min(len(v) - 1, int(p * (len(v) - 1) + 0.5))]


def measure(name, window, keys, step, back):
    """The keys and bursts on a window whose thumbnails have the keys, step the key to the next
    photograph and back the key to the one before: (title p95, viewer p95, worst settle, blank
    samples after keys, samples after keys)."""
    grabber = display.Display()
    origin = window_rect(window)
    shots = [grab(grabber, *origin)]
    for key in (step, back):
        keys.press(key)
        time.sleep(2.0)
        shots.append(grab(grabber, *origin))
    grabber.close()
    rect = viewer_rect(*shots, origin[:2])
    if not rect:
        print("%s: the viewer was not found" % name)
        return None
    print("%s: viewer at %d,%d %dx%d" % ((name,) + tuple(rect)))
    viewer = Viewer(rect)
    title = Title(window)
    titles, views = [], []
    blank, seen = 0, 0
    try:
        time.sleep(0.5)
        for _ in range(ROUNDS):
            for key, pause in (("Next", 0.15), (step, 0.85)):
                shown = viewer.last()[1]
                was = photo_index(title.title)
                t0 = keys.press(key)
                time.sleep(pause)
                change = first_after(title.changes, t0, lambda c: True)
                titles.append((change[0] - t0) * 1000 if change else float("inf"))
                now = photo_index(change[1]) if change else None
                if was is not None and now is not None and (now - was) % VARIANTS == 0:
                    continue
                picture = first_after(viewer.samples, t0, lambda s: s[1] != shown and not s[2])
                views.append((picture[0] - t0) * 1000 if picture else float("inf"))
                after_key = [s for s in viewer.samples if s[0] >= t0]
                seen += len(after_key)
                blank += sum(1 for s in after_key if s[2])
        settles = []
        for _ in range(BURSTS):
            before = viewer.last()[1]
            for _ in range(BURST_KEYS):
                last_key = keys.press(step)
                time.sleep(0.05)
            time.sleep(1.5)
            final = viewer.last()[1]
            # The first sample from which on the viewer shows the final picture.
            t_final = None
            for s in viewer.samples:
                if s[0] < last_key:
                    continue
                if s[1] == final and t_final is None:
                    t_final = s[0]
                elif s[1] != final:
                    t_final = None
            # A viewer that still shows the picture from before the burst never showed the last.
            seen_last = t_final is not None and final != before
            settles.append((t_final - last_key) * 1000 if seen_last else float("inf"))
            time.sleep(0.5)
    finally:
        viewer.close()
    print("%s: title %s" % (name, " ".join("%.0f" % t for t in titles)))
    print("%s: viewer %s" % (name, " ".join("%.0f" % t for t in views)))
    print("%s: settle %s" % (name, " ".join("%.0f" % t for t in settles)))
    return percentile(titles, 0.95), percentile(views, 0.95), max(settles), blank, seen


def ours(program, folder, work, keys):
    env = ours_env(work + "/ours", folder)
    program = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = main_window(600)
        if not window:
            print("ours: the window did not show a photograph")
            return None
        time.sleep(1.0)
        click_first_thumbnail(window)
        time.sleep(1.5)
        return measure("ours", window, keys, "Right", "Left")
    finally:
        program.terminate()
        program.wait()


def geeqie(folder, work, keys):
    env = geeqie_env(work + "/geeqie")
    program = subprocess.Popen(["geeqie", "--geometry=1560x940+0+0", folder + "/"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = geeqie_window()
        if not window:
            print("Geeqie: its window did not show")
            return None
        time.sleep(3.0)
        # Without a window manager GTK takes the keyboard only when its window is given it.
        run("xdotool", "windowfocus", "--sync", window)
        click_first_thumbnail(window)
        time.sleep(1.5)
        return measure("Geeqie", window, keys, "Down", "Up")
    finally:
        geeqie_quit(program, program.pid, env)


def main():
    program, folder, work = sys.argv[1:4]
    folder = folder.rstrip("/")
    keys = Keys()
    load = None
    if os.environ.get("LOAD_CPUS", "4") != "0":
        load = subprocess.Popen(["stress-ng", "--cpu", os.environ.get("LOAD_CPUS", "4"), "--quiet"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        theirs = geeqie(folder, work, keys)
        mine = ours(program, folder, work, keys)
    finally:
        if load:
            load.terminate()
            load.wait()
    if not mine or not theirs:
        return 1
    ok = True
    for i, (what, bound) in enumerate((("keys to a changed title p95 during cold thumbnails", TITLE_BOUND_MS),
                                       ("keys to a changed viewer p95 during cold thumbnails", VIEWER_BOUND_MS),
                                       ("last picture shown after a burst of keys", SETTLE_BOUND_MS))):
        met = mine[i] <= bound
        ok = ok and met
        if theirs[i] == float("inf") or theirs[i] <= 0:
            print("%s: ours %.1f ms, Geeqie not seen (ours at most %.0f ms) %s"
                  % (what, mine[i], bound, "met" if met else "NOT met"))
            continue
        print("%s: ours %.1f ms, Geeqie %.1f ms, ratio %.2f (ours at most %.0f ms) %s"
              % (what, mine[i], theirs[i], mine[i] / theirs[i], bound, "met" if met else "NOT met"))
    print("viewer blank after keys: ours %d of %d samples, Geeqie %d of %d samples"
          % (mine[3], mine[4], theirs[3], theirs[4]))
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
