"""A private X display for one test or benchmark run, and what the tests ask of it.

Xvfb picks a free display number itself (-displayfd), so runs in parallel do
not collide. Windows are found with xdotool; the window manager's close
request (WM_DELETE_WINDOW) is sent through libX11, since no window manager
runs on the display.
"""
import ctypes
import os
import re
import subprocess
import time

SCREEN = "1920x1200x24"


class Display:
    def __init__(self):
        read_end, write_end = os.pipe()
        self.server = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", SCREEN, "-nolisten", "tcp",
             "-noreset"],
            pass_fds=[write_end], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        number = b""
        with os.fdopen(read_end, "rb") as pipe:
            number = pipe.readline().strip()
        if not number:
            self.server.kill()
            raise RuntimeError("Xvfb did not start")
        self.name = ":" + number.decode()

    def close(self):
        self.server.terminate()
        try:
            self.server.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.server.kill()
            self.server.wait()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def env(self, base):
        env = dict(base)
        env["DISPLAY"] = self.name
        return env

    def run(self, args, **kwargs):
        return subprocess.run(args, env=self.env(os.environ), capture_output=True, text=True,
                              timeout=30, **kwargs)

    def visible_windows(self, name):
        """Ids of the mapped windows whose name is exactly `name`."""
        return self.visible_windows_matching("^%s$" % re.escape(name))

    def visible_windows_matching(self, pattern, pid=None):
        """Ids of the mapped windows whose name matches the regular expression
        `pattern` (and, given `pid`, that process `pid` made)."""
        owner = ["--pid", str(pid)] if pid is not None else []
        out = self.run(["xdotool", "search", "--all", "--onlyvisible"] + owner + ["--name", pattern])
        return [int(w) for w in out.stdout.split()]

    def geometry(self, window):
        out = self.run(["xdotool", "getwindowgeometry", str(window)]).stdout
        match = re.search(r"Geometry: (\d+)x(\d+)", out)
        return (int(match.group(1)), int(match.group(2))) if match else None

    def icon_sizes(self, window):
        """The (width, height) of each picture in the window's _NET_WM_ICON."""
        out = self.run(["xprop", "-id", str(window), "32c", "_NET_WM_ICON"]).stdout
        if "=" not in out:
            return []
        values = [int(v) for v in out.split("=", 1)[1].replace(",", " ").split()]
        sizes = []
        while len(values) >= 2 and values[0] * values[1] <= len(values) - 2:
            width, height = values[0], values[1]
            sizes.append((width, height))
            values = values[2 + width * height:]
        return sizes

    def window_type(self, window):
        """The window's _NET_WM_WINDOW_TYPE, e.g. "_NET_WM_WINDOW_TYPE_DIALOG" ("" when unset)."""
        out = self.run(["xprop", "-id", str(window), "_NET_WM_WINDOW_TYPE"]).stdout
        return out.split("=", 1)[1].strip().split(",")[0].strip() if "=" in out else ""

    def window_name(self, window):
        return self.run(["xdotool", "getwindowname", str(window)]).stdout.rstrip("\n")

    def wait_for_window(self, name, process=None, timeout=30, pattern=None, owned=False):
        """The first visible window named `name` (or whose name matches the
        regular expression `pattern`), one of `process` when `owned`; None when
        `process` ends or time runs out."""
        deadline = time.monotonic() + timeout
        if pattern is None:
            pattern = "^%s$" % re.escape(name)
        pid = process.pid if owned else None
        while time.monotonic() < deadline:
            windows = self.visible_windows_matching(pattern, pid)
            if windows:
                return windows[0]
            if process is not None and process.poll() is not None:
                return None
            time.sleep(0.05)
        return None

    def wait_for_name(self, window, pattern, timeout=30):
        """The window's name once it matches the regular expression `pattern`
        (as re.fullmatch); its last name seen when time runs out."""
        deadline = time.monotonic() + timeout
        name = self.window_name(window)
        while not re.fullmatch(pattern, name) and time.monotonic() < deadline:
            time.sleep(0.05)
            name = self.window_name(window)
        return name

    def wait_for_geometry(self, window, want, timeout=20):
        deadline = time.monotonic() + timeout
        seen = self.geometry(window)
        while seen != want and time.monotonic() < deadline:
            time.sleep(0.1)
            seen = self.geometry(window)
        return seen

    def colours(self, window):
        """How many distinct colours the window shows now (0 when it cannot be read)."""
        out = self.run(["import", "-window", str(window), "-format", "%k", "info:"])
        return int(out.stdout) if out.returncode == 0 and out.stdout.strip().isdigit() else 0

    def frame(self, window):
        """The window's pixels now, as raw RGB bytes (b"" when they cannot be read)."""
        out = subprocess.run(["import", "-window", str(window), "rgb:-"], env=self.env(os.environ),
                             capture_output=True, timeout=30)
        return out.stdout if out.returncode == 0 else b""

    def wait_for_still(self, window, timeout=20):
        """The window's pixels once they stay the same over a tenth of a
        second; None when they keep changing until time runs out."""
        deadline = time.monotonic() + timeout
        last = self.frame(window)
        while time.monotonic() < deadline:
            time.sleep(0.1)
            now = self.frame(window)
            if now and now == last:
                return now
            last = now
        return None

    def wait_for_change(self, window, before, timeout=20):
        """Whether the window's pixels come to differ from `before`."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.frame(window) not in (before, b""):
                return True
            time.sleep(0.1)
        return False

    def wait_for_content(self, window, timeout=30):
        """Waits until the window shows more than a plain background (text drawn)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if self.colours(window) > 16:
                return True
            time.sleep(0.1)
        return False

    def focus(self, window):
        self.run(["xdotool", "windowfocus", "--sync", str(window)])

    def keys(self, window, *keys):
        self.focus(window)
        self.run(["xdotool", "key", "--clearmodifiers", "--delay", "30"] + list(keys))

    def type(self, window, text, delay_ms=30):
        self.focus(window)
        self.run(["xdotool", "type", "--delay", str(delay_ms), text])

    def move(self, window, x, y):
        """Moves the window (no window manager runs: nothing else places it)."""
        self.run(["xdotool", "windowmove", "--sync", str(window), str(x), str(y)])

    def destroy_window(self, window):
        """Destroys the window from outside (XDestroyWindow), as a session
        tool may, without asking it to close first."""
        self.run(["xdotool", "windowclose", str(window)], check=True)

    def request_close(self, window):
        """Sends WM_DELETE_WINDOW, as a window manager's close button does."""
        send_delete_window(self.name, window)


class _ClientMessage(ctypes.Structure):
    _fields_ = [
        ("type", ctypes.c_int),
        ("serial", ctypes.c_ulong),
        ("send_event", ctypes.c_int),
        ("display", ctypes.c_void_p),
        ("window", ctypes.c_ulong),
        ("message_type", ctypes.c_ulong),
        ("format", ctypes.c_int),
        ("data", ctypes.c_long * 5),
    ]


class _Event(ctypes.Union):
    _fields_ = [("client", _ClientMessage), ("pad", ctypes.c_long * 24)]


def send_delete_window(display_name, window):
    x11 = ctypes.CDLL("libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(_Event)]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    if not display:
        raise RuntimeError("cannot open display " + display_name)
    try:
        event = _Event()
        event.client.type = 33  # ClientMessage
        event.client.window = window
        event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.client.format = 32
        event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.client.data[1] = 0  # CurrentTime
        x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
        x11.XFlush(display)
    finally:
        x11.XCloseDisplay(display)


def listening_ports(pid):
    """TCP ports on which process `pid` listens (IPv4 and IPv6)."""
    inodes = set()
    try:
        for fd in os.listdir("/proc/%d/fd" % pid):
            try:
                target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
            except OSError:
                continue
            match = re.match(r"socket:\[(\d+)\]", target)
            if match:
                inodes.add(match.group(1))
    except OSError:
        return set()
    return {port for port, inode in _listening_sockets() if inode in inodes}


def port_listened(port):
    """Whether any process listens on TCP `port`."""
    return any(listened == port for listened, _ in _listening_sockets())


def _listening_sockets():
    """(port, socket inode) of every listening TCP socket, IPv4 and IPv6."""
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        try:
            lines = open(table).read().splitlines()[1:]
        except OSError:
            continue
        for line in lines:
            fields = line.split()
            if fields[3] == "0A":  # LISTEN
                yield int(fields[1].rsplit(":", 1)[1], 16), fields[9]


def process_tree(pid):
    """`pid` and every process below it."""
    children = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            stat = open("/proc/%s/stat" % entry).read()
        except OSError:
            continue
        parent = int(stat.rsplit(")", 1)[1].split()[1])
        children.setdefault(parent, []).append(int(entry))
    tree, todo = [], [pid]
    while todo:
        current = todo.pop()
        tree.append(current)
        todo.extend(children.get(current, []))
    return tree


def pss_kib(pid):
    """Proportional set size of one process in KiB (0 when it is gone)."""
    try:
        for line in open("/proc/%d/smaps_rollup" % pid):
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0
