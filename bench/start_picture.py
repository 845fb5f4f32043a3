#!/usr/bin/env python3
"""A start on a large photograph as a user meets it: how soon the window is on the screen and how
soon it shows the picture, ours against Geeqie and against the same start on the photograph stored
baseline. Run by bench/start_picture.sh under xvfb-run on a screen of 1600 x 1000:
  start_picture.py PROGRAM FOLDER WORK
FOLDER holds progressive/photo.jpg (5120 x 2880, 4:4:4, progressive, Exif orientation 8),
baseline/photo.jpg (the same picture, baseline) and probe/photo.jpg (one colour, of the same size and
orientation), each alone in its folder. Openbox manages the screen. Each program starts with a home
of its own in WORK, its window 1400 x 900, on the photograph named on its command line, first on the
probe (which also makes what a first start makes), then on the photographs in turn; the files are
read from memory (read once before). From the start, every
5 ms a thread looks for the program's window on the X server (viewable, at least 600 pixels wide:
not a splash) and reads three bands of the screen's pixels; the run ends once the bands have not
changed for 2 s (at most 60 s). The viewer is where the photograph's last screen differs from the
probe's; the picture counts as shown from the first sample from which on the viewer stays as it is
at the end (a first rough picture counts only once it is the final one).
Prints, as medians of RUNS starts each (5 unless RUNS is set):
  "window mapped after a start on a progressive photo" (ours at most 500 ms), against Geeqie;
  "picture after a start on a progressive photo", against the baseline start plus 1.25 times
    djpeg's decode of the progressive file (ours at most that);
  "picture after a start on a progressive photo", against Geeqie (ours at most Geeqie's);
each "ours X ms, PEER Y ms, ratio R" with met or NOT met; then every time measured and the load.
Exit status 1 when a bound is not met. LOAD_CPUS=N runs "stress-ng --cpu N" beside the starts
(none by default)."""

import os
import statistics
import subprocess
import sys
import threading
import time

import numpy
from Xlib import X, display

from real_window import Load, geeqie_env, geeqie_quit, grab, ours_env, paced, stop_ours, window_manager, windows_of

MAPPED_BOUND_MS = 500.0
DJPEG_FACTOR = 1.25
POLL_S = 0.005
STABLE_S = 2.0
LIMIT_S = 60.0
WIDTH, HEIGHT = 1400, 900


class Watch:
    """Polls the X server from the start of a program (its process id given once known): when its
    window is viewable, and three bands of the screen (at a quarter, half and three quarters of its
    height) as samples of (time, pixels)."""

    def __init__(self, start):
        self.start = start
        self.pid = None
        self.mapped = None
        self.samples = []
        self.stop = False
        self.d = display.Display()
        self.root = self.d.screen().root
        self.width = self.d.screen().width_in_pixels
        self.height = self.d.screen().height_in_pixels
        self.thread = threading.Thread(target=self.read, daemon=True)
        self.thread.start()

    def window_shown(self):
        """Whether a window of the program is viewable and at least 600 pixels wide."""
        for w in windows_of(self.d, self.pid):
            try:
                if w.get_attributes().map_state == X.IsViewable and w.get_geometry().width >= 600:
                    return True
            except Exception:
                continue
        return False

    def bands(self):
        rows = [grab(self.d, 0, self.height * k // 4, self.width, 4)[:, :, :3] for k in (1, 2, 3)]
        return numpy.concatenate(rows).astype(numpy.int16)

    def sample(self):
        now = time.monotonic()
        if self.mapped is None and self.pid and self.window_shown():
            self.mapped = now
        if self.mapped is not None:
            self.samples.append((now, self.bands()))

    def read(self):
        paced(POLL_S, self.sample, lambda: not self.stop)

    def settled(self):
        """Whether the bands have not changed for STABLE_S (once the window showed)."""
        s = self.samples
        if not s or s[-1][0] - self.mapped < STABLE_S:
            return False
        last = s[-1][1]
        for t, b in reversed(s):
            if not numpy.array_equal(b, last):
                return s[-1][0] - t >= STABLE_S
        return True

    def close(self):
        self.stop = True
        self.thread.join()
        self.d.close()


def run_start(command, env, quit_program):
    """Starts command and watches it until its screen settles: (mapped ms, samples, start) or None
    when its window did not show."""
    start = time.monotonic()
    watch = Watch(start)
    program = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    watch.pid = program.pid
    try:
        end = start + LIMIT_S
        while time.monotonic() < end and not watch.settled():
            time.sleep(0.05)
    finally:
        watch.close()
        quit_program(program)
    if watch.mapped is None:
        return None
    return (watch.mapped - start) * 1000, watch.samples, start


def viewer_columns(final, probe):
    """The columns of the bands where the photograph's screen differs from the probe's in most
    rows: the viewer showing the picture."""
    differs = numpy.abs(final - probe).max(axis=2) > 24
    return numpy.nonzero(differs.sum(axis=0) > 0.75 * differs.shape[0])[0]


def picture_ms(samples, start, columns):
    """The time from the start to the first sample from which on the viewer's columns stay as
    they are in the last sample."""
    final = samples[-1][1][:, columns]
    shown = samples[-1][0]
    for t, b in reversed(samples):
        if numpy.abs(b[:, columns] - final).mean() > 1.0:
            break
        shown = t
    return (shown - start) * 1000


class Ours:
    """Our program, with a home of its own made once: the starts after the first find what a
    first start writes (the media list, the caches) as a user's starts do."""

    def __init__(self, program, work, folder):
        self.program = program
        self.env = ours_env(work + "/ours", folder, (("FileDisplayMode", "0"), ("QLLeft", "0"), ("QLTop", "0"),
                                                     ("QLWidth", str(WIDTH)), ("QLHeight", str(HEIGHT))))

    def start(self, photo):
        return run_start([self.program, photo], self.env, stop_ours)


class Geeqie:
    def __init__(self, work):
        self.env = geeqie_env(work + "/geeqie")

    def start(self, photo):
        return run_start(["geeqie", "--geometry=%dx%d+0+0" % (WIDTH, HEIGHT), photo], self.env,
                         lambda program: geeqie_quit(program, program.pid, self.env))


def djpeg_ms(photo, runs=5):
    times = []
    for _ in range(runs):
        t = time.monotonic()
        subprocess.run(["djpeg", "-outfile", "/dev/null", photo], check=True)
        times.append((time.monotonic() - t) * 1000)
    return statistics.median(times)


def main():
    program, folder, work = sys.argv[1:4]
    runs = int(os.environ.get("RUNS", "5"))
    photos = {kind: "%s/%s/photo.jpg" % (folder.rstrip("/"), kind) for kind in ("progressive", "baseline", "probe")}
    for photo in photos.values():
        with open(photo, "rb") as f:
            f.read()
    manager = window_manager()
    if not manager:
        print("openbox did not start")
        return 1
    load = Load(600)
    starters = {"ours": Ours(program, work, os.path.dirname(photos["probe"])), "Geeqie": Geeqie(work)}
    measured = {}  # (program, kind): [(mapped ms, picture ms)]
    failed = []
    try:
        probes = {}
        for name, starter in starters.items():
            probe = starter.start(photos["probe"])
            if not probe:
                print("%s: its window did not show on the probe" % name)
                return 1
            probes[name] = probe[1][-1][1]
        djpeg = djpeg_ms(photos["progressive"])
        for _ in range(runs):
            for name, kind in (("ours", "progressive"), ("ours", "baseline"), ("Geeqie", "progressive")):
                got = starters[name].start(photos[kind])
                if not got:
                    failed.append("%s on the %s photo: no window" % (name, kind))
                    continue
                mapped, samples, start = got
                columns = viewer_columns(samples[-1][1], probes[name])
                if len(columns) < 50:
                    failed.append("%s on the %s photo: no picture found on the screen" % (name, kind))
                    continue
                measured.setdefault((name, kind), []).append((mapped, picture_ms(samples, start, columns)))
    finally:
        load.stop()
        manager.terminate()
        manager.wait()
    for line in failed:
        print(line)
    if any(len(measured.get(k, [])) == 0 for k in (("ours", "progressive"), ("ours", "baseline"),
                                                    ("Geeqie", "progressive"))):
        return 1

    def median(name, kind, which):
        return statistics.median(m[which] for m in measured[(name, kind)])

    ok = not failed
    mapped = median("ours", "progressive", 0)
    bound = median("ours", "baseline", 1) + DJPEG_FACTOR * djpeg
    ours_picture = median("ours", "progressive", 1)
    lines = (("window mapped after a start on a progressive photo", mapped, "Geeqie",
              median("Geeqie", "progressive", 0), mapped <= MAPPED_BOUND_MS, "ours at most %.0f ms" % MAPPED_BOUND_MS),
             ("picture after a start on a progressive photo", ours_picture, "baseline start + %.2fx djpeg" % DJPEG_FACTOR,
              bound, ours_picture <= bound, "at most 1.0"),
             ("picture after a start on a progressive photo", ours_picture, "Geeqie",
              median("Geeqie", "progressive", 1), ours_picture <= median("Geeqie", "progressive", 1), "at most 1.0"))
    for what, m, peer, p, met, target in lines:
        ok = ok and met
        print("%s: ours %.0f ms, %s %.0f ms, ratio %.2f (%s) %s"
              % (what, m, peer, p, m / p if p > 0 else float("inf"), target, "met" if met else "NOT met"))
    print("djpeg's decode of the progressive photo: %.0f ms" % djpeg)
    for (name, kind), values in sorted(measured.items()):
        print("%s on the %s photo: mapped %s ms; picture %s ms" % (
            name, kind, " ".join("%.0f" % v[0] for v in values), " ".join("%.0f" % v[1] for v in values)))
    print(load.text())
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
