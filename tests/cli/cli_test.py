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

USAGE = ("usage: tickwell [-h] [--new-checklist] [--reset-data] [--export FORMAT | --import FILE]"
         " [checklist]")
HELP_PARTS = [
    "Compact checklist app.",
    "Optional .tkwl checklist file to open.",
    "Create and open a new numbered checklist file.",
    "Delete the saved app settings and browser profile before launch.",
    "Write the checklist to standard output as markdown, opml, todotxt",
    "Make a new checklist from a Markdown, OPML or todo.txt file, print",
]
FIXTURES = pathlib.Path(__file__).resolve().parent.parent / "exchange"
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
         "tickwell: error: ambiguous option: --=x could match --help, --new-checklist, --reset-data,"
         " --export, --import"),
        (["--export", "pdf", "a"],
         "tickwell: error: argument --export: invalid choice: 'pdf' (choose from 'markdown', 'opml',"
         " 'todotxt', 'html')"),
        (["--export", "opml"], "tickwell: error: argument --export: a checklist to export is required"),
        (["--import"], "tickwell: error: argument --import: expected one argument"),
        (["--import", "a.md", "b.tkwl"],
         "tickwell: error: argument --import: not allowed with argument checklist"),
        (["--export", "html", "a", "--reset-data"],
         "tickwell: error: argument --export: not allowed with argument --reset-data"),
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


def checklists(f):
    folder = f.app / "Tickwells"
    return sorted(p.name for p in folder.iterdir()) if folder.is_dir() else []


def case_import_export(f):
    # Each form in, then every form out of what came in; no window, no server.
    made = []
    for fixture, name in (("checklist.md", "Trip to Lisbon.tkwl"), ("outline.opml", "Q3 & plans.tkwl"),
                          ("todo.txt", "todo.tkwl"), ("checklist.md", "Trip to Lisbon 1.tkwl")):
        result = f.run(["--import", str(FIXTURES / fixture)])
        check(result.returncode == 0, f"import {fixture}: status {result.returncode} {result.stderr!r}")
        path = f.app / "Tickwells" / name
        check(result.stdout == f"{path}\n", f"import {fixture}: stdout {result.stdout!r}")
        check(result.stderr == "", f"import {fixture}: stderr {result.stderr!r}")
        check(path.is_file(), f"import {fixture}: {path} not written")
        made.append(path)
    check(not (f.app / "Profile").exists(), "the import prepared the browser's storage")
    starts = {"markdown": "# Trip to Lisbon\n\n- [ ] Packing\n  - [x] Passport\n",
              "opml": '<?xml version="1.0" encoding="UTF-8"?>\n<opml version="2.0">',
              "todotxt": "Packing\nx Passport +Packing\n",
              "html": "<!DOCTYPE html>\n"}
    for form, start in starts.items():
        for argument in ("Trip to Lisbon", str(made[0]), "~/../" + os.path.relpath(made[0], f.root)):
            result = f.run(["--export", form, argument])
            check(result.returncode == 0, f"export {form} {argument}: status {result.returncode} "
                                          f"{result.stderr!r}")
            check(result.stdout.startswith(start), f"export {form}: {result.stdout[:200]!r}")
            check(result.stderr == "", f"export {form}: stderr {result.stderr!r}")
    # What an export writes imports again as the same checklist.
    exported = f.root / "again.md"
    exported.write_text(f.run(["--export", "markdown", "Trip to Lisbon"]).stdout)
    result = f.run(["--import", str(exported)])
    check(result.returncode == 0, f"import of an export: {result.stderr!r}")
    again = f.run(["--export", "markdown", result.stdout.strip()]).stdout
    check(again == exported.read_text().replace("# Trip to Lisbon", "# Trip to Lisbon 2", 1),
          f"the export changed on its way back: {again!r}")


def case_exchange_failures(f):
    (f.app / "Tickwells").mkdir(parents=True)
    (f.app / "Tickwells" / "package.tkwl").write_text('{"name": "x", "dependencies": {}}')
    deep = f.root / "deep.opml"
    deep.write_text('<opml version="2.0"><body>\n' + '<outline text="x">\n' * 10000 +
                    "</outline>" * 10000 + "</body></opml>\n")
    huge = f.root / "huge.md"
    with open(huge, "wb") as out:
        out.truncate(1 << 30)
    before = checklists(f)
    cases = [
        (["--import", str(FIXTURES / "billion_laughs.opml")],
         f"{FIXTURES / 'billion_laughs.opml'}:3: it declares XML entities, which are not read"),
        (["--import", str(FIXTURES / "external_entity.opml")],
         f"{FIXTURES / 'external_entity.opml'}:3: it declares XML entities, which are not read"),
        (["--import", str(FIXTURES / "invalid_utf8.md")],
         f"{FIXTURES / 'invalid_utf8.md'}:3: it is not UTF-8 text (byte 0xE9)"),
        (["--import", str(deep)],
         f"{deep}:502: tasks are nested more than 500 levels deep, deeper than a checklist holds"),
        (["--import", str(huge)],
         f"{huge}: it is larger than 32 MiB, more than a checklist to import can be"),
        (["--import", str(f.root / "missing.md")], f"{f.root / 'missing.md'}: No such file or directory"),
    ]
    for args, message in cases:
        result = f.run(args)
        check(result.returncode == 1, f"{args}: status {result.returncode}")
        check(result.stdout == "", f"{args}: stdout {result.stdout!r}")
        check(result.stderr == f"tickwell: cannot import {message}\n", f"{args}: stderr {result.stderr!r}")
        check(checklists(f) == before, f"{args}: wrote {checklists(f)}")
    for args, message in [
        (["--export", "opml", "Nowhere"],
         f"no checklist at Nowhere, nor one named \"Nowhere\" in {f.app / 'Tickwells'}"),
        (["--export", "opml", "package"], f"{f.app / 'Tickwells' / 'package.tkwl'}: "),
    ]:
        result = f.run(args)
        check(result.returncode == 1, f"{args}: status {result.returncode}")
        check(result.stdout == "", f"{args}: stdout {result.stdout!r}")
        check(result.stderr.startswith(f"tickwell: cannot export {message}"),
              f"{args}: stderr {result.stderr!r}")
    check(checklists(f) == before, "a failed export wrote a checklist")
    check(not (f.app / "Profile").exists(), "an export prepared the browser's storage")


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
