"""What the benchmarks that drive the real program on a virtual screen share (bench/caption_latency.py,
bench/cold_pass.py): running a tool for its output, a private home for each program, the program's
settings store and Geeqie's settings, finding the main window once it shows a photograph, and giving
its thumbnail grid the keys."""

import glob
import os
import subprocess
import time


def run(*args, env=None):
    return subprocess.run(list(args), capture_output=True, text=True, env=env).stdout.strip()


def home_env(home):
    """The environment of a program with home as its home, its settings, caches and data inside."""
    env = dict(os.environ)
    env.update(HOME=home, XDG_CONFIG_HOME=home + "/.config", XDG_CACHE_HOME=home + "/.cache",
               XDG_DATA_HOME=home + "/.local/share", XDG_RUNTIME_DIR=home + "/runtime")
    os.makedirs(home + "/runtime", mode=0o700, exist_ok=True)
    return env


def ours_env(home, folder, more=()):
    """The environment of our program in home (home_env), with a settings store of its own there
    that starts it on folder in the viewer mode with large thumbnails, neither tips nor the
    getting-started page, JPEG files shown; then the more settings (name, value)."""
    env = home_env(home)
    store = home + "/store"
    os.makedirs(store, exist_ok=True)
    env["LUMORA_REGISTRY_DIR"] = store
    with open(store + "/HKEY_LOCAL_MACHINE.reg", "w") as f:
        f.write("; Lumora registry store: HKEY_LOCAL_MACHINE\n\n[SOFTWARE\\Qorvex\\Lumora]\n")
        for name, value in (("Version", "Lumora v5.001"), ("LastDir", folder + "/"), ("Mode", "3"),
                            ("TipsOnStart", "False"), ("GetStarted", "False"), ("CurrentFilter", "1"),
                            ("ImageStretch", "True"), ("ImageShrink", "True"), ("ImageFormat", "*.jpg;#3#3#0#"),
                            ("FileDisplayMode", "1")) + tuple(more):
            f.write('"%s"="%s"\n' % (name, value))
    return env


def geeqie_env(home):
    """The environment of Geeqie in home (home_env), its settings written by a first start and then
    set to the icon view with thumbnails, and its thumbnail cache empty."""
    env = home_env(home)
    rc = home + "/.config/geeqie/geeqierc.xml"
    if not os.path.exists(rc):
        first = subprocess.Popen(["geeqie", "--blank"], env=env, stdout=subprocess.DEVNULL,
                                 stderr=subprocess.DEVNULL)
        for _ in range(400):
            if os.path.exists(rc):
                break
            time.sleep(0.05)
        run("geeqie", "--remote", "--quit", env=env)
        try:
            first.wait(timeout=20)
        except subprocess.TimeoutExpired:
            first.kill()
            first.wait()
    text = open(rc).read()
    text = text.replace('show_thumbnails = "false"', 'show_thumbnails = "true"')
    text = text.replace('file_view_type = "0"', 'file_view_type = "1"')
    with open(rc, "w") as f:
        f.write(text)
    for old in glob.glob(home + "/.cache/thumbnails/*/*"):
        os.remove(old)
    return env


def geeqie_quit(program, pid, env):
    """Asks Geeqie to end, then ends it (the process pid) if it has not within 10 s."""
    run("geeqie", "--remote", "--quit", env=env)
    for _ in range(100):
        if program.poll() is not None:
            return
        time.sleep(0.1)
    if program.poll() is None and pid:
        os.kill(pid, 15)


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


def geeqie_window(tries=600):
    """Geeqie's main window once it shows, "" when none shows within tries times 50 ms."""
    for _ in range(tries):
        time.sleep(0.05)
        found = run("xdotool", "search", "--onlyvisible", "--class", "geeqie").split()
        if found:
            return found[0]
    return ""


def click_first_thumbnail(window):
    """A click on the first thumbnail of a window main_window sized: the grid takes the keys."""
    geometry = dict(line.split("=") for line in run("xdotool", "getwindowgeometry", "--shell", window).splitlines())
    run("xdotool", "mousemove", str(int(geometry["X"]) + 55), str(int(geometry["Y"]) + 335), "click", "1")
