#!/usr/bin/env python3
"""Keys and memory in the real program as a user meets them, against Geeqie on the same photographs
in the same window. Run by bench/caption_latency.sh under xvfb-run on a screen of 1600 x 1000:
  caption_latency.py PROGRAM FOLDER WORK
FOLDER holds 2,000 photographs of 8 to 16 megapixels (bench/camera_folder). Openbox manages the
screen. Each program starts on FOLDER with a home of its own in WORK and an empty thumbnail cache,
its window maximised: ours with large thumbnails beside the viewer, Geeqie in its icon view with
thumbnails beside its image pane. A click on the first thumbnail gives the thumbnails the keys, which
go through the X server's test extension. Every 5 ms a thread reads the window's title and three
bands of the viewer's pixels from the X server (the viewer's place found as what changes between two
photographs).
  keys: 60 times Down, 5 a second, while the thumbnails of a cold pass are made; for each key, the
    time until the title changed and until the viewer showed another picture (a blank viewer, one
    colour, is not a picture);
  burst: three times ten Downs 50 ms apart; the time from the last key until the viewer shows the
    picture it still shows a second later;
  browse: 200 photographs one by one (Right, the next once the viewer has shown the one before for
    a while); 2 s after the last, the resident memory, and the peak of the whole run (the kernel's
    VmRSS and VmHWM of the program's process).
Prints "keys to a changed title p95" (ours at most 50 ms), "keys to a changed viewer p95" (at most
100 ms) and "last picture shown after a burst of keys" (at most 100 ms), each "ours X ms, Geeqie Y
ms, ratio R", and "peak memory" and "resident memory after browsing 200 photographs" (ours at most
Geeqie's), each "ours X MiB, Geeqie Y MiB, ratio R"; then the medians, how often each viewer was
blank, and the load average. Exit status 1 when a bound is not met. LOAD_CPUS=N runs
"stress-ng --cpu N" beside both programs (none by default)."""

import re
import shutil
import subprocess
import sys
import threading
import time

import numpy
from Xlib import display

from real_window import (Keys, Load, geeqie_env, geeqie_quit, geeqie_window, grab, main_window, maximise,
                         memory_mib, ours_env, paced, run, window_manager)

TITLE_BOUND_MS = 50.0
VIEWER_BOUND_MS = 100.0
SETTLE_BOUND_MS = 100.0
KEYS = 60
KEY_INTERVAL_S = 0.2
BURSTS = 3
BURST_KEYS = 10
BROWSED = 200
POLL_S = 0.005
# How long the viewer shows the same pixels before a browsed photograph counts as shown.
SHOWN_S = 0.25
# The folder's names link to this many photographs in turn (bench/camera_folder.cpp): a key that
# moves by a multiple of it shows the same pixels, and its viewer is not timed.
VARIANTS = 13


def photo_index(title):
    found = re.search(r"photo(\d+)", title or "")
    return int(found.group(1)) if found else None


def window_rect(window):
    """The window's place on the screen, as the X server has it (inside the window manager's
    frame), cut to the screen."""
    d = display.Display()
    try:
        root = d.screen().root
        w = d.create_resource_object("window", int(window))
        g = w.get_geometry()
        origin = root.translate_coords(w, 0, 0)
        x, y = max(0, origin.x), max(0, origin.y)
        return (x, y, min(g.width, d.screen().width_in_pixels - x), min(g.height, d.screen().height_in_pixels - y))
    finally:
        d.close()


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


class Screen:
    """Polls the X server every 5 ms for the window's title and three bands of the viewer's pixels
    (at a quarter, half and three quarters of its height): samples of (time the title was read,
    title, time the pixels were read, a digest of the bands, whether they are one colour)."""

    def __init__(self, window, rect):
        self.rect = rect
        self.samples = []
        self.stop = False
        self.d = display.Display()
        self.window = self.d.create_resource_object("window", int(window))
        self.net_name = self.d.intern_atom("_NET_WM_NAME")
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()
        while not self.samples:
            time.sleep(POLL_S)

    def title(self):
        try:
            return self.window.get_full_text_property(self.net_name) or self.window.get_wm_name() or ""
        except Exception:
            return ""

    def read(self):
        x, y, w, h = self.rect

        def sample():
            title = self.title()
            t_title = time.monotonic()
            bands = [grab(self.d, x, y + h * k // 4, w, 4) for k in (1, 2, 3)]
            t_view = time.monotonic()
            pixels = numpy.concatenate(bands)[:, :, :3]
            blank = int(pixels.max()) - int(pixels.min()) < 8
            self.samples.append((t_title, title, t_view, hash(pixels.tobytes()), blank))

        paced(POLL_S, sample, lambda: not self.stop)

    def last(self):
        return self.samples[-1]

    def close(self):
        self.stop = True
        self.thread.join()
        self.d.close()


def percentile(values, p):
    if not values:
        return float("inf")
    v = sorted(values)
    return v[min(len(v) - 1, int(p * (len(v) - 1) + 0.5))]


def wait_shown(screen, before, timeout=10.0):
    """Waits until the title and the viewer changed from the sample before and the viewer has shown
    the same picture for SHOWN_S; answers whether it did within timeout seconds."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        time.sleep(0.02)
        samples = screen.samples
        now = samples[-1]
        if now[1] == before[1] or now[3] == before[3] or now[4]:
            continue
        since = now[2]
        for s in reversed(samples):
            if s[3] != now[3]:
                break
            since = s[2]
        if now[2] - since >= SHOWN_S:
            return True
    return False


def measure(name, pid, window, keys):
    """The keys, bursts and browsing on a window whose thumbnails have the keys: a dictionary of
    the times of each key to a changed title and viewer, the settles, the blank samples, the
    photographs not shown while browsing and the memory."""
    grabber = display.Display()
    origin = window_rect(window)
    shots = [grab(grabber, *origin)]
    for key in ("Right", "Left"):
        keys.press(key)
        time.sleep(2.0)
        shots.append(grab(grabber, *origin))
    grabber.close()
    rect = viewer_rect(*shots, origin[:2])
    if not rect:
        print("%s: the viewer was not found" % name)
        return None
    print("%s: window %dx%d, viewer at %d,%d %dx%d" % ((name,) + tuple(origin[2:]) + tuple(rect)))
    screen = Screen(window, rect)
    titles, views = [], []
    blank, seen = 0, 0
    try:
        time.sleep(0.5)
        presses = []
        for _ in range(KEYS):
            before = screen.last()
            t0 = keys.press("Down")
            presses.append((t0, before))
            time.sleep(max(0.0, t0 + KEY_INTERVAL_S - time.monotonic()))
        time.sleep(1.0)
        samples = list(screen.samples)
        for t0, before in presses:
            change = next((s for s in samples if s[0] >= t0 and s[1] != before[1]), None)
            titles.append((change[0] - t0) * 1000 if change else float("inf"))
            was, now = photo_index(before[1]), photo_index(change[1]) if change else None
            if was is not None and now is not None and (now - was) % VARIANTS == 0:
                continue
            picture = next((s for s in samples if s[2] >= t0 and s[3] != before[3] and not s[4]), None)
            views.append((picture[2] - t0) * 1000 if picture else float("inf"))
            after_key = [s for s in samples if t0 <= s[2] < t0 + KEY_INTERVAL_S]
            seen += len(after_key)
            blank += sum(1 for s in after_key if s[4])
        settles = []
        for _ in range(BURSTS):
            before = screen.last()[3]
            for _ in range(BURST_KEYS):
                last_key = keys.press("Down")
                time.sleep(0.05)
            time.sleep(1.5)
            final = screen.last()[3]
            # The first sample from which on the viewer shows the final picture.
            t_final = None
            for s in list(screen.samples):
                if s[2] < last_key:
                    continue
                if s[3] == final and t_final is None:
                    t_final = s[2]
                elif s[3] != final:
                    t_final = None
            # A viewer that still shows the picture from before the burst never showed the last.
            seen_last = t_final is not None and final != before
            settles.append((t_final - last_key) * 1000 if seen_last else float("inf"))
            time.sleep(0.5)
        missed = 0
        for _ in range(BROWSED):
            before = screen.last()
            keys.press("Right")
            missed += not wait_shown(screen, before)
        time.sleep(2.0)
        resident, peak = memory_mib(pid)
    finally:
        screen.close()
    print("%s: title %s" % (name, " ".join("%.0f" % t for t in titles)))
    print("%s: viewer %s" % (name, " ".join("%.0f" % t for t in views)))
    print("%s: settle %s" % (name, " ".join("%.0f" % t for t in settles)))
    if missed:
        print("%s: %d of %d photographs browsed were not seen shown" % (name, missed, BROWSED))
    print("%s: resident %.1f MiB after browsing, peak %.1f MiB" % (name, resident, peak))
    return dict(titles=titles, views=views, settles=settles, blank=blank, seen=seen, missed=missed,
                resident=resident, peak=peak)


def click(x, y):
    """A click at (x, y) on the screen (on the first thumbnail of a maximised window: the
    thumbnails take the keys)."""
    run("xdotool", "mousemove", "--sync", str(x), str(y), "click", "1")


def ours(program, folder, work, keys):
    home = work + "/ours"
    shutil.rmtree(home, ignore_errors=True)
    env = ours_env(home, folder)
    process = subprocess.Popen([program], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        window = main_window(600, None)
        if not window or not maximise(window):
            print("ours: the window did not show a photograph maximised")
            return None
        time.sleep(1.0)
        click(55, 360)
        time.sleep(1.5)
        return measure("ours", process.pid, window, keys)
    finally:
        process.terminate()
        process.wait()


def geeqie(folder, work, keys):
    home = work + "/geeqie"
    shutil.rmtree(home, ignore_errors=True)
    env = geeqie_env(home)
    process = subprocess.Popen(["geeqie", folder + "/"], env=env, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        window = geeqie_window()
        if not window or not maximise(window):
            print("Geeqie: its window did not show maximised")
            return None
        time.sleep(3.0)
        click(80, 265)
        time.sleep(1.5)
        return measure("Geeqie", process.pid, window, keys)
    finally:
        geeqie_quit(process, process.pid, env)


def main():
    program, folder, work = sys.argv[1:4]
    folder = folder.rstrip("/")
    manager = window_manager()
    if not manager:
        print("openbox did not start")
        return 1
    keys = Keys()
    load = Load(4 * 3600)
    try:
        theirs = geeqie(folder, work, keys)
        mine = ours(program, folder, work, keys)
    finally:
        load.stop()
        manager.terminate()
        manager.wait()
    if not mine or not theirs:
        return 1
    ok = True
    lines = (("keys to a changed title p95 during cold thumbnails", percentile(mine["titles"], 0.95),
              percentile(theirs["titles"], 0.95), TITLE_BOUND_MS),
             ("keys to a changed viewer p95 during cold thumbnails", percentile(mine["views"], 0.95),
              percentile(theirs["views"], 0.95), VIEWER_BOUND_MS),
             ("last picture shown after a burst of keys", max(mine["settles"]), max(theirs["settles"]),
              SETTLE_BOUND_MS))
    for what, m, t, bound in lines:
        met = m <= bound
        ok = ok and met
        if t == float("inf") or t <= 0:
            print("%s: ours %.1f ms, Geeqie not seen (ours at most %.0f ms) %s"
                  % (what, m, bound, "met" if met else "NOT met"))
        else:
            print("%s: ours %.1f ms, Geeqie %.1f ms, ratio %.2f (ours at most %.0f ms) %s"
                  % (what, m, t, m / t, bound, "met" if met else "NOT met"))
    for what, key in (("peak memory", "peak"), ("resident memory after browsing %d photographs" % BROWSED, "resident")):
        m, t = mine[key], theirs[key]
        ratio = m / t if t > 0 else float("inf")
        met = m > 0 and ratio <= 1.0
        ok = ok and met
        print("%s: ours %.1f MiB, Geeqie %.1f MiB, ratio %.2f (at most 1.0) %s"
              % (what, m, t, ratio, "met" if met else "NOT met"))
    ok = ok and not mine["missed"]
    for what, key in (("keys to a changed title median", "titles"), ("keys to a changed viewer median", "views")):
        m, t = percentile(mine[key], 0.5), percentile(theirs[key], 0.5)
        if t == float("inf") or t <= 0:
            print("%s: ours %.1f ms, Geeqie not seen" % (what, m))
        else:
            print("%s: ours %.1f ms, Geeqie %.1f ms, ratio %.2f" % (what, m, t, m / t))
    print("viewer blank after keys: ours %d of %d samples, Geeqie %d of %d samples"
          % (mine["blank"], mine["seen"], theirs["blank"], theirs["seen"]))
    print(load.text())
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
