"""What the benchmarks that drive the real program on a virtual screen share (bench/caption_latency.py,
bench/cold_pass.py, bench/start_picture.py, bench/give_way.py): running a tool for its output, a
private home for each program, the program's settings store and Geeqie's settings, a window manager
and a maximised window, finding the main window once it shows a photograph or a process's windows,
giving its thumbnail grid the keys, typing keys, ending our program, a process's memory, watching
the screen at a steady pace, and the load beside."""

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


def main_window(tries=300, size=(1560, 940)):
    """The main window once its caption names a photograph ("Lumora - NAME"), sized to size
    (None: as it is); "" when none shows within tries times 50 ms."""
    for _ in range(tries):
        time.sleep(0.05)
        found = run("xdotool", "search", "--onlyvisible", "--name", "^Lumora - ").split()
        if found:
            if size:
                run("xdotool", "windowsize", "--sync", found[0], str(size[0]), str(size[1]))
            return found[0]
    return ""


def window_manager():
    """Openbox managing the display (a process to end), once it has announced itself on the root
    window; None when it did not within 60 s."""
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(600):
        if "WINDOW" in run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"):
            return manager
        time.sleep(0.1)
    manager.terminate()
    manager.wait()
    return None


def maximise(window):
    """Asks the window manager to maximise the window, as its title bar's button does; answers
    whether it then covers most of the screen (within 10 s)."""
    from Xlib import X, display, protocol
    d = display.Display()
    try:
        root = d.screen().root
        w = d.create_resource_object("window", int(window))
        state = d.intern_atom("_NET_WM_STATE")
        add = 1
        event = protocol.event.ClientMessage(
            window=w, client_type=state,
            data=(32, [add, d.intern_atom("_NET_WM_STATE_MAXIMIZED_VERT"),
                       d.intern_atom("_NET_WM_STATE_MAXIMIZED_HORZ"), 1, 0]))
        root.send_event(event, event_mask=X.SubstructureRedirectMask | X.SubstructureNotifyMask)
        d.sync()
        screen = d.screen()
        for _ in range(200):
            g = w.get_geometry()
            if g.width >= screen.width_in_pixels * 9 // 10 and g.height >= screen.height_in_pixels * 8 // 10:
                return True
            time.sleep(0.05)
        return False
    finally:
        d.close()


def memory_mib(pid):
    """The process's resident memory now and its peak so far (the kernel's VmRSS and VmHWM), in
    MiB; -1 for what cannot be read."""
    found = {}
    try:
        for line in open("/proc/%d/status" % pid):
            name, _, value = line.partition(":")
            if name in ("VmRSS", "VmHWM"):
                found[name] = int(value.split()[0]) / 1024.0
    except OSError:
        pass
    return found.get("VmRSS", -1.0), found.get("VmHWM", -1.0)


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


def grab(d, x, y, w, h):
    """The screen's pixels in the rectangle, read through the display d, as an array of rows of
    (B, G, R, X)."""
    import numpy
    from Xlib import X
    raw = d.screen().root.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
    return numpy.frombuffer(raw.data, dtype=numpy.uint8).reshape(h, w, 4)


def paced(period, step, running):
    """Calls step() every period seconds while running() holds; a call that ran late moves the next
    ones on rather than making up for it in a burst."""
    due = time.monotonic()
    while running():
        step()
        due += period
        wait = due - time.monotonic()
        if wait > 0:
            time.sleep(wait)
        else:
            due = time.monotonic()


class Load:
    """The load beside a benchmark: "stress-ng --cpu N" from now on when LOAD_CPUS=N names some
    (for limit seconds at most, so that a run that ends without stopping it leaves none behind for
    long), none otherwise; and the load average from now on."""

    def __init__(self, limit):
        self.at_start = os.getloadavg()[0]
        self.cpus = os.environ.get("LOAD_CPUS", "0")
        self.process = None
        if self.cpus != "0":
            self.process = subprocess.Popen(["timeout", str(limit), "stress-ng", "--cpu", self.cpus, "--quiet"],
                                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    def stop(self):
        if self.process:
            self.process.terminate()
            self.process.wait()

    def text(self):
        """The line that says the load average at the start and now, and the load beside."""
        return "load average at the start %.2f, at the end %.2f%s" % (
            self.at_start, os.getloadavg()[0], ", with stress-ng --cpu %s beside" % self.cpus if self.process else "")


def windows_of(d, pid):
    """The windows the window manager lists (read through the display d) that the process pid owns."""
    from Xlib import X
    root = d.screen().root
    listed = root.get_full_property(d.intern_atom("_NET_CLIENT_LIST"), X.AnyPropertyType)
    wm_pid = d.intern_atom("_NET_WM_PID")
    found = []
    for wid in (listed.value if listed else []):
        try:
            w = d.create_resource_object("window", wid)
            owner = w.get_full_property(wm_pid, X.AnyPropertyType)
            if owner and owner.value[0] == pid:
                found.append(w)
        except Exception:
            continue
    return found


class Keys:
    """Keys typed through the X server's test extension."""

    def __init__(self):
        from Xlib import display
        self.d = display.Display()

    def press(self, name):
        """Presses and releases the key; answers the time it was sent."""
        from Xlib import X, XK
        from Xlib.ext import xtest
        code = self.d.keysym_to_keycode(XK.string_to_keysym(name))
        xtest.fake_input(self.d, X.KeyPress, code)
        xtest.fake_input(self.d, X.KeyRelease, code)
        self.d.sync()
        return time.monotonic()


def stop_ours(program):
    """Ends our program (a process), as the system asks it to at logout, killing it after 20 s."""
    program.terminate()
    try:
        program.wait(timeout=20)
    except subprocess.TimeoutExpired:
        program.kill()
        program.wait()
