#!/usr/bin/env python3
"""The peak memory of a cold thumbnail pass over a folder of photographs: ours against Geeqie.
Run by bench/cold_pass.sh under xvfb-run:
  cold_pass.py PROGRAM FOLDER WORK
Each program starts on FOLDER with a home of its own in WORK and an empty thumbnail cache, under
/usr/bin/time (its peak resident memory, "Maximum resident set size"):
  ours: large thumbnails, the disk cache without a limit (in its home's cache folder); a click on
    the first thumbnail gives the grid the keys, then Page Down once the screen's thumbnails are on
    disk (no new one for a second), until every photo has its thumbnail file;
  Geeqie: its icon view with thumbnails, which it makes for the whole folder (its standard cache).
Prints "cold 2,000-photo pass peak: ours X MiB, Geeqie Y MiB, ratio R (at most 1.0) met" (NOT met
above 1.0); exit status 1 when not met or when a pass did not complete."""

import glob
import os
import subprocess
import sys
import time

from real_window import click_first_thumbnail, geeqie_env, geeqie_quit, main_window, ours_env, run

TIMEOUT_S = 900


def timed(command, out, env):
    """Starts command under /usr/bin/time writing its peak (KiB) to out; answers (time, program)."""
    timer = subprocess.Popen(["/usr/bin/time", "-f", "%M", "-o", out] + command, env=env,
                             stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(200):
        child = run("pgrep", "-P", str(timer.pid))
        if child:
            return timer, int(child.split()[0])
        time.sleep(0.05)
    return timer, None


def peak_mib(timer, out):
    timer.wait()
    try:
        return int(open(out).read().strip().splitlines()[-1]) / 1024.0
    except (OSError, ValueError, IndexError):
        return -1.0


def count(pattern):
    return len(glob.glob(pattern))


def ours(program, folder, work, photos):
    home = work + "/ours"
    env = ours_env(home, folder, (("DiskCacheMaxCount", "9999"),))
    cache = env["XDG_CACHE_HOME"] + "/Lumora/Cache"
    out = work + "/ours.peak"
    timer, pid = timed([program], out, env)
    made = 0
    try:
        window = main_window(600)
        if not window:
            print("ours: the window did not show a photograph")
            return -1.0, 0
        time.sleep(1.0)
        click_first_thumbnail(window)
        thumbnails = cache + "/~x*"
        end = time.monotonic() + TIMEOUT_S
        last, still = -1, 0
        while time.monotonic() < end:
            time.sleep(0.25)
            made = count(thumbnails)
            if made >= photos:
                break
            still = still + 1 if made == last else 0
            last = made
            if still >= 4:  # no new thumbnail for a second: the screen is done
                run("xdotool", "key", "--window", window, "Next")
                still = 0
    finally:
        if pid:
            os.kill(pid, 15)
    return peak_mib(timer, out), made


def geeqie(folder, work, photos):
    home = work + "/geeqie"
    env = geeqie_env(home)
    out = work + "/geeqie.peak"
    timer, pid = timed(["geeqie", "--geometry=1560x940+0+0", folder + "/"], out, env)
    thumbnails = home + "/.cache/thumbnails/normal/*.png"
    end = time.monotonic() + TIMEOUT_S
    made = 0
    while time.monotonic() < end:
        time.sleep(0.5)
        made = count(thumbnails)
        if made >= photos:
            break
    geeqie_quit(timer, pid, env)
    return peak_mib(timer, out), made


def main():
    program, folder, work = sys.argv[1:4]
    folder = folder.rstrip("/")
    photos = count(folder + "/*.jpg")
    ok = True
    theirs, theirs_made = geeqie(folder, work, photos)
    mine, mine_made = ours(program, folder, work, photos)
    for name, made in (("ours", mine_made), ("Geeqie", theirs_made)):
        if made < photos:
            print("%s: %d of %d thumbnails made" % (name, made, photos))
            ok = False
    ratio = mine / theirs if theirs > 0 else float("inf")
    met = ok and mine > 0 and ratio <= 1.0
    print("cold %s-photo pass peak: ours %.1f MiB, Geeqie %.1f MiB, ratio %.2f (at most 1.0) %s"
          % ("{:,}".format(photos), mine, theirs, ratio, "met" if met else "NOT met"))
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
