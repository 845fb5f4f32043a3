"""What the benchmarks that drive the real program on a virtual screen share (bench/caption_latency.py,
bench/cold_pass.py): running a tool for its output, finding the main window once it shows a
photograph, and giving its thumbnail grid the keys."""

import subprocess
import time


def run(*args, env=None):
    return subprocess.run(list(args), capture_output=True, text=True, env=env).stdout.strip()


def main_window(tries=300):
    """The main window once its caption names a photograph ("Lumora - NAME"), sized to 1560 x 940;
    "" when none shows within tries times 50 ms."""
    for _ in range(tries):
        time.sleep(0.05)
        found = run("xdotool", "search", "--onlyvisible", "--name", "^Lumora - ").split()
        if found:
            run("xdotool", "windowsize", "--sync", found[0], "1560", "940")
            return found[0]
    return ""


def click_first_thumbnail(window):
    """A click on the first thumbnail of a window main_window sized: the grid takes the keys."""
    geometry = dict(line.split("=") for line in run("xdotool", "getwindowgeometry", "--shell", window).splitlines())
    run("xdotool", "mousemove", str(int(geometry["X"]) + 55), str(int(geometry["Y"]) + 335), "click", "1")
