#!/usr/bin/env python3
"""Runs the built tickwell executable in a real window on a private Xvfb display.

Usage: app_window_test.py EXECUTABLE CASE. Each case gets a fresh HOME and
XDG_DATA_HOME and its own display, waits at most a bounded time for anything,
and exits non-zero with a message on failure.
"""
import glob
import json
import os
import pathlib
import pty
import re
import resource
import socket
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402

FAILURE_HEAD = "Tickwell could not start.\n\n"
# The window is created titled "Tickwell" and takes the page's title, the
# checklist's name and "- Tickwell", once the page shows the checklist.
WINDOW_NAME = r"^(.+ - )?Tickwell$"
PAGE_READY_NAME = r".+ - Tickwell"
FAILURE_TAIL = "If the problem continues, run the app once with --reset-data."


def check(condition, message):
    if not condition:
        raise AssertionError(message)


class App:
    """One run of the program with its own home, data folder and display."""

    def __init__(self, root, display, share=None):
        """`share`: another App whose home and data folder this run uses, as
        a second run of the program by the same user."""
        self.root = pathlib.Path(root)
        self.display = display
        self.home = share.home if share else self.root / "home"
        self.data = share.data if share else self.root / "data"
        if not share:
            self.home.mkdir()
            # A steady caret, so that what the window shows changes only when the page does.
            settings = self.home / ".config" / "gtk-3.0" / "settings.ini"
            settings.parent.mkdir(parents=True)
            settings.write_text("[Settings]\ngtk-cursor-blink = false\n")
        self.app_dir = self.data / "Tickwell"
        self.settings = self.app_dir / "settings.json"
        self.process = None

    def start(self, args=(), file_limit=None, bound_by_permissions=False, terminal=False, env=None):
        """`bound_by_permissions`: the program runs without the power to pass
        over files' permissions, which root otherwise has (util-linux's
        setpriv drops it, as the program starts, from what root may hold).
        `terminal`: its standard input, output and error are a terminal (a
        pseudo-terminal; read_terminal gives what it wrote there). `env`:
        more environment variables for the program."""
        def before_exec():
            if file_limit:
                resource.setrlimit(resource.RLIMIT_NOFILE, (file_limit, file_limit))

        env = self.display.env({
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.data),
            "LANG": "C.UTF-8",
            **(env or {}),
        })
        command = [EXE] + list(args)
        if bound_by_permissions and os.geteuid() == 0:
            command = ["setpriv", "--bounding-set=-dac_override,-dac_read_search"] + command
        if terminal:
            self.terminal, device = pty.openpty()
            stdio = {"stdin": device, "stdout": device, "stderr": device}
        else:
            stdio = {"stdin": subprocess.DEVNULL, "stdout": subprocess.PIPE,
                     "stderr": subprocess.PIPE, "text": True}
        self.process = subprocess.Popen(command, env=env, cwd=self.home,
                                        preexec_fn=before_exec if file_limit else None, **stdio)
        if terminal:
            os.close(device)
        return self.process

    def read_terminal(self):
        """What the program wrote to its terminal, once it has closed it."""
        chunks = []
        while True:
            try:
                chunk = os.read(self.terminal, 4096)
            except OSError:  # EIO: the program's side is closed
                break
            if not chunk:
                break
            chunks.append(chunk)
        os.close(self.terminal)
        return b"".join(chunks).decode("utf-8", "replace")

    def window(self):
        window = self.display.wait_for_window(None, self.process, pattern=WINDOW_NAME, owned=True)
        if window is None:
            self.stop()
            check(False, "no window named Tickwell appeared; stderr: %r" % self.stderr)
        return window

    def ready(self, window):
        """Waits until the page shows its checklist with the cursor in the
        first task: it gives the window its title in the same step."""
        name = self.display.wait_for_name(window, PAGE_READY_NAME)
        check(re.fullmatch(PAGE_READY_NAME, name), "the page never showed its checklist: "
              "the window is still named %r" % name)

    def wait(self, timeout=30):
        try:
            out, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            out, err = self.process.communicate()
            raise AssertionError("the program did not end within %d s" % timeout)
        self.stderr = err
        return self.process.returncode

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.kill()
        if self.process:
            _, self.stderr = self.process.communicate()

    def checklists(self):
        return sorted(glob.glob(str(self.app_dir / "Tickwells" / "*.tkwl")))

    def server_port(self):
        ports = xsession.listening_ports(self.process.pid)
        check(len(ports) == 1, "expected the program to listen on one port, saw %s" % ports)
        return ports.pop()

    def ends_cleanly(self, port, timeout=30):
        status = self.wait(timeout)
        check(status == 0, "exit status %s, stderr: %r" % (status, self.stderr))
        check(FAILURE_HEAD not in self.stderr, "failure message on close: %r" % self.stderr)
        check(not xsession.port_listened(port), "port %d still listened after the exit" % port)


def poll(predicate, timeout=20, step=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(step)
    return predicate()


def checklist_with_task(app, text):
    """The checklist file holding a top-level task `text`, or None."""
    for path in app.checklists():
        try:
            tasks = json.loads(pathlib.Path(path).read_text()).get("tasks", [])
        except (OSError, ValueError):
            continue
        if any(task.get("text") == text for task in tasks):
            return path
    return None


def case_window_size(app):
    """The window opens 540 by 920, titled "Checklist - Tickwell" once the
    page shows its checklist, with the program's own 64-pixel icon, and
    closes with status 0."""
    app.start()
    window = app.window()
    name = app.display.wait_for_name(window, "Checklist - Tickwell")
    check(name == "Checklist - Tickwell", "title %r" % name)
    icons = app.display.icon_sizes(window)
    check(icons == [(64, 64)], "window icon pictures %s, expected one of 64x64" % (icons,))
    size = app.display.wait_for_geometry(window, (540, 920))
    check(size == (540, 920), "window size %s, expected 540x920" % (size,))
    port = app.server_port()
    app.display.request_close(window)
    app.ends_cleanly(port)


def case_expanded_size(app):
    """With showShortcuts in the settings the window opens 1080 wide."""
    app.app_dir.mkdir(parents=True)
    app.settings.write_text('{\n  "showShortcuts": true\n}')
    app.start()
    window = app.window()
    size = app.display.wait_for_geometry(window, (1080, 920))
    check(size == (1080, 920), "window size %s, expected 1080x920" % (size,))
    port = app.server_port()
    app.process.send_signal(signal.SIGTERM)
    app.ends_cleanly(port)


def case_bridge(app):
    """The page's calls reach the service: a typed task lands in the checklist
    file, and showing the shortcuts widens the window to 1080."""
    app.start()
    window = app.window()
    app.ready(window)
    port = app.server_port()
    text = "Buy oat milk"
    app.display.type(window, text)
    app.display.keys(window, "Return")

    check(poll(lambda: checklist_with_task(app, text)),
          "the typed task never reached a checklist file: %s" %
          [pathlib.Path(p).read_text() for p in app.checklists()])

    app.display.keys(window, "ctrl+slash")
    size = app.display.wait_for_geometry(window, (1080, 920))
    check(size == (1080, 920), "window size %s after showing the shortcuts" % (size,))
    check(poll(lambda: json.loads(app.settings.read_text()).get("showShortcuts") is True),
          "showShortcuts not saved: %s" % app.settings.read_text())

    app.display.request_close(window)
    app.ends_cleanly(port)


def case_interrupt(app):
    """SIGINT and SIGTERM end the run as a close does: status 0, no failure
    message, the port freed. And any way of closing keeps every key typed
    right before it, though typed faster than the page takes keys."""
    for sig in (signal.SIGINT, signal.SIGTERM):
        app.start()
        window = app.window()
        check(app.display.wait_for_content(window), "the page never drew anything")
        port = app.server_port()
        app.process.send_signal(sig)
        app.ends_cleanly(port)

    closings = [
        ("close request", lambda run, window: run.display.request_close(window)),
        ("SIGINT", lambda run, window: run.process.send_signal(signal.SIGINT)),
        ("SIGTERM", lambda run, window: run.process.send_signal(signal.SIGTERM)),
    ]
    text = "hello world typed fast"
    for name, close in closings:
        root = app.root / name.replace(" ", "_")
        root.mkdir()
        run = App(root, app.display)
        try:
            run.start()
            window = run.window()
            run.ready(window)
            port = run.server_port()
            run.display.type(window, text, delay_ms=5)
            close(run, window)
            run.ends_cleanly(port)
            files = run.checklists()
            check(len(files) == 1, "%s: expected one checklist file, found %s" % (name, files))
            tasks = json.loads(pathlib.Path(files[0]).read_text()).get("tasks", [])
            texts = [task.get("text") for task in tasks]
            check(texts == [text], "%s: saved %r, typed %r" % (name, texts, text))
        finally:
            run.stop()


def checklist_text(name, texts, updated_at):
    tasks = [{"id": "t%d" % i, "text": text, "done": False, "progress": 0, "created_at": 1000,
              "collapsed": False, "children": []} for i, text in enumerate(texts)]
    return json.dumps({"version": 1, "name": name, "created_at": 1000, "updated_at": updated_at,
                       "tasks": tasks}, indent=2)


def write_checklist(path, name, texts, updated_at):
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(checklist_text(name, texts, updated_at))


def top_tasks(path):
    """The top-level task records of the checklist file at `path`, or None."""
    try:
        return json.loads(path.read_text()).get("tasks", [])
    except (OSError, ValueError):
        return None


def task_texts(path):
    tasks = top_tasks(path)
    return None if tasks is None else [task.get("text") for task in tasks]


def done_flags(path):
    tasks = top_tasks(path)
    return None if tasks is None else [(task.get("text"), task.get("done")) for task in tasks]


def replace_file(path, text):
    """Writes `text` as another program replacing a file does: a new file renamed over it."""
    temporary = path.with_name(path.name + ".part")
    temporary.write_text(text)
    os.replace(temporary, path)


def case_two_windows(app):
    """One checklist open in two runs of the program: a task typed in each
    ends in the file and shows in both windows; a rename in one is followed
    by the other, which then writes the renamed file, never the old name,
    and shows the new name even when it was typing as the rename came."""
    folder = app.app_dir / "Tickwells"
    plan = folder / "Plan.tkwl"
    write_checklist(plan, "Plan", ["first"], 1000)
    other = App(app.root, app.display, share=app)
    try:
        app.start([str(plan)])
        a = app.window()
        app.ready(a)
        other.start([str(plan)])
        b = other.window()
        other.ready(b)
        check(a != b, "both runs showed one window")
        app.display.move(b, 600, 0)  # side by side: each shows all it draws
        ports = (app.server_port(), other.server_port())

        # Each window has its cursor in "first".
        app.display.keys(a, "End", "Return")
        app.display.type(a, "Eggs")
        check(poll(lambda: task_texts(plan) == ["first", "Eggs"]), "after A: %r" % task_texts(plan))
        # A as it looks once B has the keyboard, before B's edit.
        app.display.focus(b)
        before = app.display.wait_for_still(a)
        check(before, "window A kept changing")
        app.display.keys(b, "End", "Return")
        app.display.type(b, "Butter")
        check(poll(lambda: task_texts(plan) == ["first", "Butter", "Eggs"]),
              "after B: %r" % task_texts(plan))

        # A shows B's task without an edit. Its cursor stayed on Eggs, so the
        # row above is B's task only when A shows it; ticking it done is kept
        # whatever text of it A shows.
        check(app.display.wait_for_change(a, before), "window A did not change after B's edit")
        app.display.keys(a, "Up", "ctrl+Return")
        # B's cursor is on Butter: the row below is Eggs only when B shows it.
        app.display.keys(b, "Down", "ctrl+Return")
        check(poll(lambda: done_flags(plan) == [("first", False), ("Butter", True), ("Eggs", True)]),
              "ticked in A above Eggs and in B below Butter: %r" % done_flags(plan))

        # A renames the checklist; B follows and writes the new file.
        trip = folder / "Trip.tkwl"
        app.display.keys(a, "F2")
        app.display.type(a, "Trip")
        app.display.keys(a, "Return")
        check(poll(lambda: trip.exists() and not plan.exists()),
              "after the rename: %s" % sorted(p.name for p in folder.iterdir()))
        name = app.display.wait_for_name(b, "Trip - Tickwell")
        check(name == "Trip - Tickwell", "window B is named %r after the rename elsewhere" % name)
        app.display.keys(b, "End")
        app.display.type(b, "+")
        check(poll(lambda: task_texts(trip) == ["first", "Butter", "Eggs+"]),
              "Trip holds %r" % task_texts(trip))
        check(not plan.exists(), "B wrote the old name again")

        # B renames it again and A types at once, before its watch can tell
        # it: A writes the new file, and shows the new name once it stops.
        holiday = folder / "Holiday.tkwl"
        app.display.keys(b, "F2")
        app.display.type(b, "Holiday")
        app.display.keys(b, "Return")
        check(poll(lambda: holiday.exists() and not trip.exists(), step=0.02),
              "after the second rename: %s" % sorted(p.name for p in folder.iterdir()))
        app.display.keys(a, "End")
        app.display.type(a, " and milk")

        def has_all():
            # " and milk" ends the task A's cursor is on, and every other is kept.
            texts = task_texts(holiday) or []
            return (sum(text.endswith(" and milk") for text in texts) == 1 and
                    [text.removesuffix(" and milk") for text in texts] == ["first", "Butter", "Eggs+"])

        check(poll(has_all), "Holiday holds %r" % task_texts(holiday))
        want = task_texts(holiday)
        name = app.display.wait_for_name(a, "Holiday - Tickwell")
        check(name == "Holiday - Tickwell", "window A is named %r after typing through a rename "
              "elsewhere" % name)

        for run, window, port in ((app, a, ports[0]), (other, b, ports[1])):
            run.display.request_close(window)
            run.ends_cleanly(port)
        check(task_texts(holiday) == want, "after closing: %r" % task_texts(holiday))
        check(sorted(p.name for p in folder.iterdir()) == ["Holiday.tkwl"],
              "the folder holds %s" % sorted(p.name for p in folder.iterdir()))
    finally:
        other.stop()


def case_replaced_while_idle(app):
    """Another program replaces the open checklist's file while the window is
    idle: the window shows its tasks without an edit, and closing writes
    nothing over a change, even one made just before."""
    plan = app.app_dir / "Tickwells" / "Plan.tkwl"
    write_checklist(plan, "Plan", ["first"], 1000)
    app.start([str(plan)])
    window = app.window()
    app.ready(window)
    port = app.server_port()

    before = app.display.wait_for_still(window)
    check(before, "the window kept changing")
    replace_file(plan, checklist_text("Plan", ["first", "theirs"], 2000))
    check(app.display.wait_for_change(window, before), "the window did not change")
    # The cursor stayed in "first": the row below is "theirs" only when shown.
    app.display.keys(window, "Down", "End")
    app.display.type(window, "!")
    check(poll(lambda: task_texts(plan) == ["first", "theirs!"]), "Plan holds %r" % task_texts(plan))

    # Written in place this time, and shown.
    before = app.display.wait_for_still(window)
    with open(plan, "w") as out:
        out.write(checklist_text("Plan", ["first", "theirs!", "later"], 3000))
    check(app.display.wait_for_change(window, before), "the window did not change")

    # Replaced again right before the close.
    last = checklist_text("Plan", ["first", "theirs!", "later", "last"], 4000)
    replace_file(plan, last)
    app.display.request_close(window)
    app.ends_cleanly(port)
    check(plan.read_text() == last, "closing wrote over the change: %r" % task_texts(plan))


def case_switch(app):
    """From the keyboard alone: Ctrl+O, a few letters of another checklist's
    name and Enter switch to it, and what is typed next reaches that
    checklist's file; the first one keeps its own tasks. Then Ctrl+Shift+F
    finds a task of the first one and Enter goes back to it."""
    folder = app.app_dir / "Tickwells"
    groceries = folder / "Groceries.tkwl"
    plan = folder / "Weekly plan.tkwl"
    write_checklist(groceries, "Groceries", ["milk", "bread"], 2000)
    write_checklist(plan, "Weekly plan", ["monday"], 1000)
    app.start([str(groceries)])
    window = app.window()
    check(poll(lambda: app.display.window_name(window) == "Groceries - Tickwell"),
          "title %r" % app.display.window_name(window))
    port = app.server_port()

    app.display.keys(window, "ctrl+o")
    app.display.type(window, "week")
    app.display.keys(window, "Return")
    check(poll(lambda: app.display.window_name(window) == "Weekly plan - Tickwell"),
          "after Ctrl+O, week, Enter the title is %r" % app.display.window_name(window))
    app.display.type(window, " and tuesday")
    check(poll(lambda: task_texts(plan) == ["monday and tuesday"]),
          "Weekly plan holds %r" % task_texts(plan))
    check(task_texts(groceries) == ["milk", "bread"], "Groceries holds %r" % task_texts(groceries))

    app.display.keys(window, "ctrl+shift+f")
    app.display.type(window, "BREAD")
    app.display.keys(window, "Return")
    check(poll(lambda: app.display.window_name(window) == "Groceries - Tickwell"),
          "the search did not open Groceries: %r" % app.display.window_name(window))
    app.display.keys(window, "Return", "End")   # edit the task found, at the end of its text
    app.display.type(window, " rolls")
    check(poll(lambda: task_texts(groceries) == ["milk", "bread rolls"]),
          "Groceries holds %r" % task_texts(groceries))
    check(task_texts(plan) == ["monday and tuesday"], "Weekly plan holds %r" % task_texts(plan))

    app.display.request_close(window)
    app.ends_cleanly(port)


def case_history(app):
    """Two tasks typed; Ctrl+Shift+H, Down, Enter: the file holds the older
    version, with one task, and Ctrl+Z brings back the newer one. The
    versions are kept in the data folder, none beside the checklist."""
    app.start()
    window = app.window()
    app.ready(window)
    port = app.server_port()
    app.display.type(window, "first")
    check(poll(lambda: checklist_with_task(app, "first")), "the first task never reached the file")
    path = pathlib.Path(checklist_with_task(app, "first"))
    app.display.keys(window, "Return")
    app.display.type(window, "second")
    check(poll(lambda: task_texts(path) == ["first", "second"]),
          "the file holds %r, not the two tasks typed" % task_texts(path))

    # Newest first: both tasks, then "first" alone, then the empty checklist.
    app.display.keys(window, "ctrl+shift+h", "Down", "Return")
    check(poll(lambda: task_texts(path) == ["first"]),
          "after Ctrl+Shift+H, Down, Enter the file holds %r" % task_texts(path))
    app.display.keys(window, "ctrl+z")
    check(poll(lambda: task_texts(path) == ["first", "second"]),
          "after Ctrl+Z the file holds %r" % task_texts(path))

    # Versions are kept once each save has answered.
    versions = lambda: list((app.app_dir / "History").glob("*/*.tkwl"))
    check(poll(lambda: len(versions()) >= 3), "versions kept: %s" % versions())
    beside = os.listdir(os.path.dirname(path))
    check(beside == [os.path.basename(path)], "beside the checklist: %s" % beside)
    app.display.request_close(window)
    app.ends_cleanly(port)


def case_typing_then_close(app):
    """600 keys typed 10 ms apart into a large checklist, and a close right
    after the last one: the window waits until the page has taken every key
    and its saves are on disk, then ends with status 0 without asking
    anything; the file holds every key."""
    plan = app.app_dir / "Tickwells" / "Plan.tkwl"
    # A checklist large enough that each save takes a while, as on a slow disk.
    write_checklist(plan, "Plan", ["start"] + ["task %d" % i for i in range(1, 20000)], 1000)
    app.start([str(plan)])
    window = app.window()
    app.ready(window)
    port = app.server_port()
    app.display.keys(window, "End")
    typed = "".join(" " if i % 10 == 0 else "abcdefghij"[i % 10] for i in range(600))
    app.display.type(window, typed, delay_ms=10)
    app.display.request_close(window)
    # A question would keep the window open, and the run from ending. The
    # close lasts as long as the page is behind the keyboard: on a busy
    # machine, a while.
    app.ends_cleanly(port, timeout=150)
    texts = task_texts(plan)
    check(texts[0] == "start" + typed, "the first task holds %r" % texts[0])
    check(len(texts) == 20000, "Plan holds %d tasks" % len(texts))


def case_ticks_and_close_keys(app):
    """Real keys: ticking both subtasks of a task ticks it in the file, and
    unticking one unticks it; Ctrl+Q then closes the window as its close
    button does (no question, status 0, every change on disk)."""
    plan = app.app_dir / "Tickwells" / "Trip.tkwl"
    write_checklist(plan, "Trip", ["Pack", "socks", "charger"], 1000)
    app.start([str(plan)])
    window = app.window()
    app.ready(window)
    port = app.server_port()
    app.display.keys(window, "Down", "Tab", "Down", "Tab")
    app.display.keys(window, "ctrl+Return", "Up", "ctrl+Return")

    def flags():
        tasks = top_tasks(plan) or []
        return [(t.get("text"), t.get("done"), [(c.get("text"), c.get("done")) for c in t.get("children", [])])
                for t in tasks]

    ticked = [("Pack", True, [("socks", True), ("charger", True)])]
    check(poll(lambda: flags() == ticked), "after ticking both subtasks: %s" % flags())
    app.display.keys(window, "Down", "ctrl+Return")
    unticked = [("Pack", False, [("socks", True), ("charger", False)])]
    check(poll(lambda: flags() == unticked), "after unticking one: %s" % flags())
    app.display.keys(window, "ctrl+q")
    app.ends_cleanly(port)


def case_print(app):
    """Ctrl+P prints the whole checklist: with TICKWELL_PRINT_TO_FILE the
    window prints to that PDF file without the dialog. The page's print view
    holds the tasks typed, a note under its task; the page is as it was
    after, and the window closes cleanly."""
    pdf = app.root / "printed.pdf"
    app.start(env={"TICKWELL_PRINT_TO_FILE": str(pdf)})
    window = app.window()
    app.ready(window)
    port = app.server_port()
    app.display.type(window, "Buy milk")
    app.display.keys(window, "Return")
    app.display.type(window, "Call the plumber")
    app.display.keys(window, "shift+Return")
    app.display.type(window, "after nine")
    check(poll(lambda: checklist_with_task(app, "Call the plumber\nafter nine")),
          "the typed tasks never reached the file: %s" % app.checklists())
    app.display.keys(window, "ctrl+p")

    def printed():
        try:
            data = pdf.read_bytes()
        except OSError:
            return None
        # Written whole: a PDF ends with its %%EOF mark.
        return data if data.startswith(b"%PDF") and b"%%EOF" in data[-1024:] else None

    data = poll(printed, timeout=60)
    check(data, "no PDF was printed to %s" % pdf)
    if shutil.which("pdftotext"):
        text = subprocess.run(["pdftotext", "-layout", str(pdf), "-"], capture_output=True,
                              text=True, check=True).stdout
        for expected in ("Checklist", "Buy milk", "Call the plumber", "after nine", "0 of 2 done"):
            check(expected in text, "%r is not in the printed text: %r" % (expected, text))
        check("Hide done" not in text and "Saved" not in text,
              "the toolbar or the status bar was printed: %r" % text)
    # The page takes keys as before: a third task reaches the file.
    app.display.keys(window, "Return")
    app.display.type(window, "Sweep")
    check(poll(lambda: checklist_with_task(app, "Sweep")), "a task typed after printing was lost")
    app.display.keys(window, "ctrl+q")
    app.ends_cleanly(port)


def case_select_several(app):
    """Real keys: Shift+Down twice from the first task selects three tasks,
    Space ticks all three in the file (one step: Ctrl+Z unticks them), and
    the run copied with Ctrl+C pastes into another window's checklist with
    Ctrl+V exactly: ticks and creation times kept, ids kept where free."""
    folder = app.app_dir / "Tickwells"
    plan = folder / "Trip.tkwl"
    write_checklist(plan, "Trip", ["Pack", "socks", "charger", "tickets", "passport"], 1000)
    shop = folder / "Shop.tkwl"
    shop.write_text(json.dumps({"version": 1, "name": "Shop", "created_at": 1000, "updated_at": 1000, "tasks": [
        {"id": "t0", "text": "milk", "done": False, "progress": 0, "created_at": 5, "collapsed": False,
         "children": []}]}, indent=2))
    other = App(app.root, app.display, share=app)
    try:
        app.start([str(plan)])
        a = app.window()
        app.ready(a)
        app.display.keys(a, "shift+Down", "shift+Down", "space")
        three = [("Pack", True), ("socks", True), ("charger", True), ("tickets", False), ("passport", False)]
        check(poll(lambda: done_flags(plan) == three), "after Shift+Down twice and Space: %s" % done_flags(plan))
        app.display.keys(a, "ctrl+z")
        check(poll(lambda: done_flags(plan) == [(t, False) for t, _ in three]),
              "after Ctrl+Z: %s" % done_flags(plan))
        app.display.keys(a, "ctrl+shift+z", "ctrl+c")

        other.start([str(shop)])
        b = other.window()
        other.ready(b)
        app.display.move(b, 600, 0)
        other.display.keys(b, "Escape", "ctrl+v")

        def pasted():
            tasks = top_tasks(shop) or []
            return [(t.get("id"), t.get("text"), t.get("done"), t.get("created_at")) for t in tasks]

        want = [("milk", False, 5), ("Pack", True, 1000), ("socks", True, 1000), ("charger", True, 1000)]
        check(poll(lambda: [p[1:] for p in pasted()] == want), "the other checklist after Ctrl+V: %s" % pasted())
        ids = [p[0] for p in pasted()]
        check(ids[0] == "t0" and ids[1] not in ("t0", "") and ids[2:] == ["t1", "t2"],
              "ids kept where free, renewed where taken: %s" % ids)
    finally:
        other.stop()


def case_destroyed_from_outside(app):
    """Keys typed 10 ms apart, then another program destroys the window (as
    `xdotool windowclose` or a session tool does): the program does not end
    on the X errors that follow, but waits until the page has taken every key
    and its saves are on disk, and ends with status 0."""
    plan = app.app_dir / "Tickwells" / "Plan.tkwl"
    write_checklist(plan, "Plan", ["start"] + ["task %d" % i for i in range(1, 5000)], 1000)
    app.start([str(plan)])
    window = app.window()
    app.ready(window)
    port = app.server_port()
    app.display.keys(window, "End")
    typed = "".join(" " if i % 10 == 0 else "abcdefghij"[i % 10] for i in range(300))
    app.display.type(window, typed, delay_ms=10)
    app.display.destroy_window(window)
    app.ends_cleanly(port, timeout=150)
    texts = task_texts(plan)
    check(texts[0] == "start" + typed, "the first task holds %r" % texts[0])
    check(len(texts) == 5000, "Plan holds %d tasks" % len(texts))


def case_repeating_task(app):
    """Space on a repeating task with real keys: the file holds it moved to
    its next day and still open; the next task is ticked as any other."""
    plan = app.app_dir / "Tickwells" / "Plan.tkwl"
    write_checklist(plan, "Plan", ["Water plants due:2020-01-01 rec:+1w", "Call"], 1000)
    app.start([str(plan)])
    window = app.window()
    app.ready(window)
    port = app.server_port()
    app.display.keys(window, "Escape", "space")
    want = [("Water plants due:2020-01-08 rec:+1w", False), ("Call", False)]
    check(poll(lambda: done_flags(plan) == want), "after Space the file holds %r" % done_flags(plan))
    app.display.keys(window, "Down", "space")
    want = [("Water plants due:2020-01-08 rec:+1w", False), ("Call", True)]
    check(poll(lambda: done_flags(plan) == want), "after Down, Space the file holds %r" % done_flags(plan))
    app.display.request_close(window)
    app.ends_cleanly(port)


def case_large_checklist(app):
    """A checklist whose state is too large for the bridge comes whole through
    the page server, at the start and when switched to: typed text lands at
    the end of its last task, and every task is still in the file."""
    folder = app.app_dir / "Tickwells"
    first = folder / "Long one.tkwl"
    second = folder / "Long two.tkwl"
    count = 2500   # about 300 kB of state, well above what the bridge carries
    write_checklist(first, "Long one", ["first %04d %s" % (i, "x" * 60) for i in range(count)], 2000)
    write_checklist(second, "Long two", ["second %04d %s" % (i, "y" * 60) for i in range(count)], 1000)
    app.start([str(first)])
    window = app.window()
    check(poll(lambda: app.display.window_name(window) == "Long one - Tickwell"),
          "title %r" % app.display.window_name(window))
    port = app.server_port()

    def ends_with(path, text):
        texts = task_texts(path)
        return texts is not None and len(texts) == count and texts[-1].endswith(text)

    app.display.keys(window, "Escape", "End")
    app.display.type(window, "+last")
    check(poll(lambda: ends_with(first, "+last")),
          "the last task of Long one was not typed into: %r" % (task_texts(first) or [])[-1:])

    app.display.keys(window, "ctrl+o")
    app.display.type(window, "two")
    app.display.keys(window, "Return")
    check(poll(lambda: app.display.window_name(window) == "Long two - Tickwell"),
          "after Ctrl+O, two, Enter the title is %r" % app.display.window_name(window))
    app.display.keys(window, "Escape", "End")
    app.display.type(window, "+too")
    check(poll(lambda: ends_with(second, "+too")),
          "the last task of Long two was not typed into: %r" % (task_texts(second) or [])[-1:])
    check(ends_with(first, "+last"), "Long one changed: %r" % (task_texts(first) or [])[-1:])

    app.display.request_close(window)
    app.ends_cleanly(port)


def descriptors(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def flood(port, pid, seconds=4, keep=900):
    """Opens connections to `port` as fast as two threads can for `seconds`,
    keeping the last `keep` open, and returns the most descriptors process
    `pid` held meanwhile."""
    done = threading.Event()

    def churn():
        ring = []
        while not done.is_set():
            try:
                ring.append(socket.create_connection(("127.0.0.1", port), timeout=1))
            except OSError:
                pass
            if len(ring) > keep // 2:
                ring.pop(0).close()
        for held in ring:
            held.close()

    threads = [threading.Thread(target=churn) for _ in range(2)]
    for thread in threads:
        thread.start()
    peak = 0
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        peak = max(peak, descriptors(pid))
        time.sleep(0.02)
    done.set()
    for thread in threads:
        thread.join()
    return peak


def case_hostile_clients(app):
    """Under the usual soft limit of 1024 open files, a flood of connections
    leaves the program far from its limit and the page still saves what is
    typed; and a close request ends the program within 2 s while slow
    clients are in the middle of their requests."""
    # This side keeps up to 900 connections open.
    _, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (min(hard, 4096), hard))
    app.start(file_limit=1024)
    window = app.window()
    app.ready(window)
    port = app.server_port()
    before = descriptors(app.process.pid)
    peak = flood(port, app.process.pid)
    # The server holds at most 128 connections, twice that while cut ones let go.
    check(peak - before <= 2 * 128 + 16,
          "the flood took the program from %d to %d open files" % (before, peak))

    text = "still here"
    app.display.type(window, text)
    app.display.keys(window, "Return")

    check(poll(lambda: checklist_with_task(app, text)),
          "after the flood the typed task never reached a checklist file")

    slow = []
    for _ in range(8):
        client = socket.create_connection(("127.0.0.1", port), timeout=5)
        client.sendall(b"GET /index.html HTTP/1.1\r\nX-Slow: ")
        slow.append(client)
    try:
        start = time.monotonic()
        app.display.request_close(window)
        app.ends_cleanly(port)
        took = time.monotonic() - start
        check(took < 2.0, "the program took %.1f s to end after the close request" % took)
    finally:
        for client in slow:
            client.close()


def case_settings_unwritable(app):
    """A folder where settings.json belongs: the start fails with the start-up
    failure message on standard error and, since a display can be opened, in
    a dialog titled Tickwell (no main window); once the dialog is closed the
    program ends with a non-zero status."""
    app.settings.mkdir(parents=True)
    app.start()
    dialog = app.display.wait_for_window("Tickwell", app.process)
    check(dialog is not None, "no dialog appeared; status %s" % app.process.poll())
    kind = app.display.window_type(dialog)
    check(kind == "_NET_WM_WINDOW_TYPE_DIALOG", "the window shown is a %r, not a dialog" % kind)
    windows = app.display.visible_windows_matching(WINDOW_NAME)
    check(windows == [dialog], "windows besides the dialog: %s" % windows)
    check(app.process.poll() is None, "the program ended with the dialog open")
    app.display.keys(dialog, "Return")
    status = app.wait()
    check(status != 0, "exit status 0 with an unwritable settings file")
    check(app.stderr.startswith(FAILURE_HEAD) and FAILURE_TAIL in app.stderr,
          "stderr: %r" % app.stderr)
    check(str(app.settings) in app.stderr, "the message does not name %s: %r" %
          (app.settings, app.stderr))
    check(not app.display.visible_windows_matching(WINDOW_NAME), "a window stayed")


def failing_start(app):
    """Makes the start fail: a file where the application data folder belongs."""
    app.data.mkdir(parents=True, exist_ok=True)
    app.app_dir.write_text("not a folder")


def check_failure_message(app, status):
    check(status == 1, "exit status %s, stderr: %r" % (status, app.stderr))
    check(app.stderr.startswith(FAILURE_HEAD) and app.stderr.endswith(FAILURE_TAIL + "\n"),
          "stderr: %r" % app.stderr)
    check(str(app.app_dir) in app.stderr, "the message does not name %s: %r" %
          (app.app_dir, app.stderr))


def case_failure_interrupted(app):
    """A start that fails away from a terminal shows its dialog; SIGINT or
    SIGTERM ends it as its OK button would: the message stays on standard
    error and the status is the start-up failure's."""
    failing_start(app)
    for sig in (signal.SIGINT, signal.SIGTERM):
        app.start()
        dialog = app.display.wait_for_window("Tickwell", app.process)
        check(dialog is not None, "no dialog appeared; status %s" % app.process.poll())
        app.process.send_signal(sig)
        check_failure_message(app, app.wait())
        check(not app.display.visible_windows("Tickwell"), "the dialog stayed after %s" % sig)


def case_failure_in_terminal(app):
    """From a terminal, a failed start shows no dialog: the message goes to
    the terminal and the program ends by itself."""
    failing_start(app)
    app.start(terminal=True)
    output = []
    reader = threading.Thread(target=lambda: output.append(app.read_terminal()), daemon=True)
    reader.start()
    deadline = time.monotonic() + 60
    while app.process.poll() is None and time.monotonic() < deadline:
        check(not app.display.visible_windows("Tickwell"), "a dialog showed in a terminal run")
        time.sleep(0.05)
    check(app.process.poll() is not None, "the program did not end within 60 s")
    reader.join(30)
    app.stderr = "".join(output).replace("\r\n", "\n")
    check_failure_message(app, app.process.returncode)


def case_read_only(app):
    """A checklist the program may not write opens read-only: keys that would
    edit it change nothing, a display setting is still saved, and the window
    closes at once, with no question about changes that could not be saved,
    since none was made."""
    folder = app.root / "shared"
    folder.mkdir()
    plan = folder / "Plan.tkwl"
    plan.write_text(json.dumps({"name": "Plan", "tasks": [{"id": "a", "text": "Pack"}]}))
    before = plan.read_bytes()
    plan.chmod(0o444)
    folder.chmod(0o555)
    try:
        # Run as root, the program would write it all the same.
        app.start([str(plan)], bound_by_permissions=True)
        window = app.window()
        app.ready(window)
        port = app.server_port()
        app.display.type(window, "xyz")
        app.display.keys(window, "Return", "Tab", "ctrl+Return", "ctrl+shift+l")

        def theme():
            try:
                return json.loads(app.settings.read_text()).get("theme")
            except (OSError, ValueError):
                return None

        check(poll(lambda: theme() == "dark"), "the theme was not saved: %r" % theme())
        app.display.request_close(window)
        app.ends_cleanly(port)
        check(plan.read_bytes() == before, "the read-only checklist changed: %r" % plan.read_text())
    finally:
        folder.chmod(0o755)


# The alert banner's background in the light theme (--danger-soft, #fdecea),
# as a frame holds it: 16 bits a channel.
ALERT_BACKGROUND = bytes([0xfd, 0xfd, 0xec, 0xec, 0xea, 0xea])


def shows_alert(app, window):
    """Whether the window shows the alert banner: a row of its background."""
    frame = app.display.frame(window)
    return frame.count(ALERT_BACKGROUND * 40) > 0


def case_conflict_copy(app):
    """A sync tool's conflict copy beside the open checklist is merged into
    it at start: the window shows the copy's task and a notice, and the copy
    leaves the folder for the trash. One made while the window is open, as a
    sync tool makes it (the file renamed to the copy's name, the other
    version put in its place), is merged the same way."""
    folder = app.app_dir / "Tickwells"
    plan = folder / "Plan.tkwl"
    copy = folder / "Plan.sync-conflict-20240311-174502-7QJ3KXM.tkwl"
    write_checklist(plan, "Plan", ["first"], 1000)
    write_checklist(copy, "Plan", ["first", "from the laptop"], 2000)
    app.start([str(plan)])
    window = app.window()
    app.ready(window)
    port = app.server_port()

    check(poll(lambda: not copy.exists()), "the conflict copy is still in the folder")
    check(task_texts(plan) == ["first", "from the laptop"], "Plan holds %r" % task_texts(plan))
    kept = app.app_dir / "Merged copies" / copy.name
    check(task_texts(kept) == ["first", "from the laptop"], "kept copy: %r" % task_texts(kept))
    check(poll(lambda: shows_alert(app, window)), "no notice shows")
    # The cursor is in "first": the row below is the copy's task only when shown.
    app.display.keys(window, "Down", "End")
    app.display.type(window, "!")
    check(poll(lambda: task_texts(plan) == ["first", "from the laptop!"]),
          "Plan holds %r" % task_texts(plan))

    before = app.display.wait_for_still(window)
    check(before, "the window kept changing")
    second = folder / "Plan (conflicted copy 2024-03-12).tkwl"
    os.rename(plan, second)
    # The other computer added its task under an id of its own.
    other = json.loads(checklist_text("Plan", ["first", "from the desktop"], 3000))
    other["tasks"][1]["id"] = "desktop-1"
    replace_file(plan, json.dumps(other))
    check(poll(lambda: not second.exists()), "the second conflict copy is still in the folder")
    check(poll(lambda: sorted(task_texts(plan) or []) ==
               ["first", "from the desktop", "from the laptop!"]),
          "Plan holds %r" % task_texts(plan))
    check(app.display.wait_for_change(window, before), "the window did not change")
    check(sorted(p.name for p in folder.iterdir()) == ["Plan.tkwl"],
          "the folder holds %s" % sorted(p.name for p in folder.iterdir()))

    app.display.request_close(window)
    app.ends_cleanly(port)


CASES = {
    "window_size": case_window_size,
    "expanded_size": case_expanded_size,
    "bridge": case_bridge,
    "large_checklist": case_large_checklist,
    "switch": case_switch,
    "two_windows": case_two_windows,
    "replaced_while_idle": case_replaced_while_idle,
    "interrupt": case_interrupt,
    "hostile_clients": case_hostile_clients,
    "settings_unwritable": case_settings_unwritable,
    "read_only": case_read_only,
    "failure_interrupted": case_failure_interrupted,
    "failure_in_terminal": case_failure_in_terminal,
    "conflict_copy": case_conflict_copy,
    "history": case_history,
    "typing_then_close": case_typing_then_close,
    "destroyed_from_outside": case_destroyed_from_outside,
    "repeating_task": case_repeating_task,
    "ticks_and_close_keys": case_ticks_and_close_keys,
    "select_several": case_select_several,
    "print": case_print,
}


def main():
    global EXE
    if len(sys.argv) != 3 or sys.argv[2] not in CASES:
        print("usage: app_window_test.py EXECUTABLE {%s}" % ",".join(CASES), file=sys.stderr)
        return 2
    EXE = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="tickwell-window-") as root, \
            xsession.Display() as display:
        app = App(root, display)
        try:
            CASES[sys.argv[2]](app)
        finally:
            app.stop()
    print("window.%s: passed" % sys.argv[2])
    return 0


if __name__ == "__main__":
    sys.exit(main())
