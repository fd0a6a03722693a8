#!/usr/bin/env python3
"""Builds the Debian package from a build folder and checks it as a
distribution would: its control fields, lintian, the AppStream metainfo, no
path of the build machine inside, and a packaged run of the unpacked program
in a real window on a private Xvfb display.

Usage: package_test.py CPACK BUILD_DIR SOURCE_DIR VERSION. Exits non-zero
with a message on failure.
"""
import os
import pathlib
import re
import subprocess
import sys
import tempfile
import time
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "window"))
import xsession  # noqa: E402

# The one reverse-DNS name of the metainfo id, the desktop entry and the icon.
APP_ID = "app.tickwell.Tickwell"


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, timeout=300, **kwargs)


def build_package(cpack, build, out):
    result = run([cpack, "-G", "DEB", "--config", str(pathlib.Path(build) / "CPackConfig.cmake"),
                  "-B", str(out)])
    check(result.returncode == 0, "cpack failed: %s%s" % (result.stdout, result.stderr))
    debs = list(out.glob("tickwell_*.deb"))
    check(len(debs) == 1, "expected one package, cpack made %s" % debs)
    return debs[0]


def check_fields(deb, version):
    def field(name):
        return run(["dpkg-deb", "-f", str(deb), name]).stdout.strip()

    check(field("Package") == "tickwell", "Package: %r" % field("Package"))
    check(field("Version") == version + "-1", "Version %r, project %s" % (field("Version"), version))
    check(field("Section") == "utils", "Section: %r" % field("Section"))
    check("<" in field("Maintainer") and field("Maintainer").endswith(">"),
          "Maintainer: %r" % field("Maintainer"))
    description = field("Description").splitlines()
    check(len(description) > 1 and description[0] == "compact checklist app",
          "Description: %r" % description)
    # Dependencies come from the libraries the program links.
    depends = field("Depends")
    for library in ("libwebkit2gtk-4.1-0", "libgtk-3-0", "libicu"):
        check(library in depends, "Depends lacks %s: %r" % (library, depends))


def check_lintian(deb):
    result = run(["lintian", "--fail-on", "error", str(deb)])
    check(result.returncode == 0, "lintian reports errors:\n%s%s" % (result.stdout, result.stderr))


def check_contents(root, source_dir):
    usr = root / "usr"
    for path in ("bin/tickwell", "share/tickwell/ui/index.html", "share/tickwell/assets/tickwell.ico",
                 "share/applications/%s.desktop" % APP_ID, "share/metainfo/%s.metainfo.xml" % APP_ID,
                 "share/man/man1/tickwell.1.gz", "share/doc/tickwell/copyright",
                 "share/doc/tickwell/changelog.Debian.gz"):
        check((usr / path).is_file(), "the package lacks usr/%s" % path)
    check(not (usr / "share" / "tickwell" / "ui" / "tests").exists(), "the page's tests are packaged")
    needle = os.path.realpath(source_dir).encode()
    for path in usr.rglob("*"):
        if path.is_file() and not path.is_symlink():
            check(needle not in path.read_bytes(), "%s holds the source path %s" % (path, needle))
    result = run(["appstreamcli", "validate", "--no-net",
                  str(usr / "share" / "metainfo" / ("%s.metainfo.xml" % APP_ID))])
    check(result.returncode == 0, "appstreamcli validate:\n%s%s" % (result.stdout, result.stderr))


def check_packaged_run(root, work):
    """The unpacked program reads its page from the unpacked tree, wherever
    that lies: a mark added to its index.html is what its server serves."""
    mark = "<!-- served from the unpacked package -->"
    index = root / "usr" / "share" / "tickwell" / "ui" / "index.html"
    index.write_text(index.read_text() + mark + "\n")
    home, data = work / "home", work / "data"
    home.mkdir()
    with xsession.Display() as display:
        env = display.env({"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": str(home),
                           "XDG_DATA_HOME": str(data), "LANG": "C.UTF-8"})
        process = subprocess.Popen([str(root / "usr" / "bin" / "tickwell")], env=env, cwd=home,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        try:
            window = display.wait_for_window(None, process, pattern=r"^(.+ - )?Tickwell$")
            check(window is not None, "no window named Tickwell appeared")
            # The page names the window after the checklist it shows once its
            # scripts have run and the service has answered; until then the
            # web view is still loading it. Closed then, the program could end
            # with loads under way, and the engine reports a load it loses on
            # standard error, which must stay clean.
            name = display.wait_for_name(window, r".+ - Tickwell", timeout=60)
            check(re.fullmatch(r".+ - Tickwell", name),
                  "the packaged page never showed its checklist: the window is named %r" % name)
            ports = set()
            deadline = time.monotonic() + 30
            while not ports and time.monotonic() < deadline:
                ports = xsession.listening_ports(process.pid)
                time.sleep(0.05)
            check(len(ports) == 1, "expected the program to listen on one port, saw %s" % ports)
            url = "http://127.0.0.1:%d/index.html" % ports.pop()
            page = urllib.request.urlopen(url, timeout=30).read().decode()
            check(mark in page, "the page at %s is not the unpacked one" % url)
            display.request_close(window)
            process.wait(timeout=60)
            check(process.returncode == 0, "exit status %s" % process.returncode)
        finally:
            if process.poll() is None:
                process.kill()
            _, stderr = process.communicate()
        check(stderr == "", "the packaged run wrote %r" % stderr)
    check((data / "Tickwell" / "Tickwells").is_dir(), "the packaged run made no checklists folder")


def main(cpack, build, source_dir, version):
    with tempfile.TemporaryDirectory(prefix="tickwell_package_") as temp:
        work = pathlib.Path(temp)
        deb = build_package(cpack, build, work / "out")
        check_fields(deb, version)
        check_lintian(deb)
        root = work / "root"
        result = run(["dpkg-deb", "-x", str(deb), str(root)])
        check(result.returncode == 0, "dpkg-deb -x failed: %s" % result.stderr)
        check_contents(root, source_dir)
        check_packaged_run(root, work)
    print("package: fields, lintian, contents and a packaged run all hold")
    return 0


if __name__ == "__main__":
    if len(sys.argv) != 5:
        print(__doc__, file=sys.stderr)
        sys.exit(2)
    try:
        sys.exit(main(*sys.argv[1:]))
    except AssertionError as failure:
        print("FAILED: %s" % failure, file=sys.stderr)
        sys.exit(1)
