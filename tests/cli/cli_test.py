#!/usr/bin/env python3
"""Runs the built tickwell executable as a person would from a terminal.

Usage: cli_test.py EXECUTABLE CASE. Each case gets a fresh HOME and
XDG_DATA_HOME and no display, and exits non-zero with a message on failure.
"""
import os
import pathlib
import subprocess
import sys
import tempfile

USAGE = "usage: tickwell [-h] [--new-checklist] [--reset-data] [checklist]"
HELP_PARTS = [
    "Compact checklist app.",
    "Optional .tkwl checklist file to open.",
    "Create and open a new numbered checklist file.",
    "Delete the saved app settings and browser profile before launch.",
]
FAILURE_HEAD = "Tickwell could not start.\n\n"
FAILURE_TAIL = "\n\nIf the problem continues, run the app once with --reset-data.\n"


class Fixture:
    def __init__(self, root):
        self.root = pathlib.Path(root)
        self.home = self.root / "home"
        self.data = self.root / "data"
        self.home.mkdir()
        self.app = self.data / "Tickwell"

    def run(self, args, timeout=60):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": str(self.home),
            "XDG_DATA_HOME": str(self.data),
            "LANG": "C.UTF-8",
        }
        return subprocess.run([EXE] + args, env=env, cwd=self.home, capture_output=True,
                              text=True, timeout=timeout, stdin=subprocess.DEVNULL)

    def tree(self):
        return sorted(str(p.relative_to(self.root)) for p in self.root.rglob("*"))

    def seed_data(self):
        """Application data as an earlier run leaves it."""
        (self.app / "Profile" / "Local Storage").mkdir(parents=True)
        (self.app / "Profile" / "Local Storage" / "leveldb.log").write_text("profile data")
        (self.app / "settings.json").write_text('{\n  "showShortcuts": true\n}')
        (self.app / "state.json").write_text('{"tasks": []}')
        (self.app / "Tickwells").mkdir()
        self.checklist = self.app / "Tickwells" / "Groceries.tkwl"
        self.checklist_text = '{\n  "name": "Groceries",\n  "tasks": []\n}'
        self.checklist.write_text(self.checklist_text)


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def case_help(f):
    for args in (["--help"], ["-h"], ["--he"], ["--help", "--reset-data"], ["--bogus", "--help"]):
        result = f.run(args)
        check(result.returncode == 0, f"{args}: status {result.returncode}")
        check(result.stdout.startswith(USAGE + "\n"), f"{args}: no usage line: {result.stdout!r}")
        for part in HELP_PARTS:
            check(part in result.stdout, f"{args}: help lacks {part!r}")
        check(result.stderr == "", f"{args}: stderr {result.stderr!r}")
    check(f.tree() == ["home"], f"help created files: {f.tree()}")
    # Help with --reset-data resets nothing.
    f.seed_data()
    before = f.tree()
    check(f.run(["--reset-data", "--help"]).returncode == 0, "help with reset failed")
    check(f.tree() == before, "help with --reset-data changed the data")


def case_usage_errors(f):
    cases = [
        (["a.tkwl", "b.tkwl"], "tickwell: error: unrecognized arguments: b.tkwl"),
        (["--bogus"], "tickwell: error: unrecognized arguments: --bogus"),
        (["--reset-data=x"], "tickwell: error: argument --reset-data: ignored explicit argument 'x'"),
        (["--=x", "--help"],
         "tickwell: error: ambiguous option: --=x could match --help, --new-checklist, --reset-data"),
    ]
    for args, error in cases:
        result = f.run(args)
        check(result.returncode == 2, f"{args}: status {result.returncode}")
        check(result.stdout == "", f"{args}: stdout {result.stdout!r}")
        check(result.stderr == USAGE + "\n" + error + "\n", f"{args}: stderr {result.stderr!r}")
    check(f.tree() == ["home"], f"a usage error created files: {f.tree()}")
    f.seed_data()
    before = f.tree()
    result = f.run(["--reset-data", "extra", "more"])
    check(result.returncode == 2, f"reset with two positionals: status {result.returncode}")
    check(f.tree() == before, "a usage error with --reset-data changed the data")


def case_reset_data(f):
    f.seed_data()
    old_settings = (f.app / "settings.json").read_text()
    # No display: storage is prepared, then the start fails at the window.
    result = f.run(["--reset-data"])
    check(result.returncode != 0, "a start without a display succeeded")
    check(result.stderr.startswith(FAILURE_HEAD), f"no start-up failure message: {result.stderr!r}")
    check(result.stderr.endswith(FAILURE_TAIL), f"message ends wrongly: {result.stderr!r}")
    check(result.stdout == "", f"stdout {result.stdout!r}")
    check(f.checklist.read_text() == f.checklist_text, "the checklist changed")
    check(not (f.app / "state.json").exists(), "state.json survived the reset")
    check((f.app / "Profile").is_dir(), "Profile was not created anew")
    check(not (f.app / "Profile" / "Local Storage").exists(), "the profile survived the reset")
    settings = f.app / "settings.json"
    check(not settings.exists() or settings.read_text() != old_settings,
          "settings.json survived the reset")


def case_storage_failure(f):
    # A file where the application data folder must be: storage cannot be prepared.
    f.data.mkdir()
    (f.data / "Tickwell").write_text("not a folder")
    result = f.run([])
    check(result.returncode != 0, "the start succeeded")
    check(result.stderr.startswith(FAILURE_HEAD), f"no start-up failure message: {result.stderr!r}")
    check(result.stderr.endswith(FAILURE_TAIL), f"message ends wrongly: {result.stderr!r}")
    middle = result.stderr[len(FAILURE_HEAD):-len(FAILURE_TAIL)]
    check(str(f.data / "Tickwell") in middle, f"the failure does not name the path: {middle!r}")
    check((f.data / "Tickwell").read_text() == "not a folder", "the file was touched")


def case_unknown_user(f):
    # Storage is prepared first; the home of an unknown user then ends the start.
    result = f.run(["~tickwell_no_such_user/plans.tkwl"])
    check(result.returncode != 0, "the start succeeded")
    check(result.stderr.startswith(FAILURE_HEAD), f"no start-up failure message: {result.stderr!r}")
    middle = result.stderr[len(FAILURE_HEAD):-len(FAILURE_TAIL)]
    check("~tickwell_no_such_user" in middle, f"the failure does not name the path: {middle!r}")
    check((f.app / "Profile").is_dir() and (f.app / "Tickwells").is_dir(),
          "the prepared folders are missing")


CASES = {name[len("case_"):]: fn for name, fn in globals().items() if name.startswith("case_")}

if __name__ == "__main__":
    EXE = os.path.abspath(sys.argv[1])
    case = sys.argv[2]
    with tempfile.TemporaryDirectory(prefix="tickwell_cli_") as root:
        try:
            CASES[case](Fixture(root))
        except AssertionError as failure:
            print(f"{case}: {failure}", file=sys.stderr)
            sys.exit(1)
    print(f"{case}: passed")
