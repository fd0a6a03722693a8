#!/usr/bin/env python3
"""Installs the build into a fresh prefix and checks what a desktop needs.

Usage: install_test.py CMAKE BUILD_DIR. Exits non-zero with a message on
failure.
"""
import configparser
import os
import pathlib
import struct
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

MIME_NS = "{http://www.freedesktop.org/standards/shared-mime-info}"


def check(condition, message):
    if not condition:
        raise AssertionError(message)


def ico_sizes(path):
    data = path.read_bytes()
    reserved, kind, count = struct.unpack_from("<HHH", data, 0)
    check(reserved == 0 and kind == 1, f"{path} is no icon file")
    sizes = []
    for i in range(count):
        width, height = struct.unpack_from("<BB", data, 6 + 16 * i)
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        check(offset + size <= len(data), f"{path}: frame {i} runs past the end")
        sizes.append((width or 256, height or 256))
    return sizes


def main(cmake, build):
    with tempfile.TemporaryDirectory(prefix="tickwell_install_") as root:
        prefix = pathlib.Path(root) / "prefix"
        env = {k: v for k, v in os.environ.items() if k != "DESTDIR"}
        result = subprocess.run([cmake, "--install", build, "--prefix", str(prefix)], env=env,
                                capture_output=True, text=True, timeout=300)
        check(result.returncode == 0, f"install failed: {result.stderr}")
        share = prefix / "share"

        exe = prefix / "bin" / "tickwell"
        check(os.access(exe, os.X_OK), "bin/tickwell is not an executable")
        check((share / "tickwell" / "ui" / "index.html").is_file(), "ui/index.html missing")
        check(not (share / "tickwell" / "ui" / "tests").exists(), "the page's tests were installed")
        ico = share / "tickwell" / "assets" / "tickwell.ico"
        sizes = ico_sizes(ico)
        for size in (16, 24, 32, 48, 64, 256):
            check((size, size) in sizes, f"tickwell.ico lacks {size}x{size}: {sizes}")
        # The window's own icon on Linux: a 64-pixel PNG.
        png = (share / "tickwell" / "assets" / "tickwell-64.png").read_bytes()
        check(png[:8] == b"\x89PNG\r\n\x1a\n" and struct.unpack_from(">II", png, 16) == (64, 64),
              "assets/tickwell-64.png is not a 64x64 PNG")

        entry = configparser.ConfigParser(interpolation=None)
        entry.optionxform = str
        entry.read(share / "applications" / "app.tickwell.Tickwell.desktop", encoding="utf-8")
        desktop = entry["Desktop Entry"]
        check(desktop.get("Type") == "Application", "desktop entry: Type")
        check(desktop.get("Name") == "Tickwell", "desktop entry: Name")
        check(desktop.get("Exec") == "tickwell %f", f"desktop entry: Exec {desktop.get('Exec')}")
        icon = desktop.get("Icon")
        check((share / "icons" / "hicolor" / "scalable" / "apps" / f"{icon}.svg").is_file(),
              "the entry's icon is not installed (scalable)")
        check((share / "icons" / "hicolor" / "256x256" / "apps" / f"{icon}.png").is_file(),
              "the entry's icon is not installed (256x256)")
        mime_types = [t for t in desktop.get("MimeType", "").split(";") if t]

        package = ET.parse(share / "mime" / "packages" / "tickwell.xml").getroot()
        declared = package.find(MIME_NS + "mime-type")
        mime = declared.get("type")
        check(mime_types == [mime], f"desktop entry MimeType {mime_types} is not {mime}")
        globs = [g.get("pattern") for g in declared.findall(MIME_NS + "glob")]
        check(globs == ["*.tkwl"], f"globs {globs}")
        icon_name = mime.replace("/", "-")
        check((share / "icons" / "hicolor" / "scalable" / "mimetypes" / f"{icon_name}.svg").is_file(),
              "the file type's icon is not installed")
        # The installed prefix's database, when the tool was there to build it.
        globs2 = share / "mime" / "globs2"
        if globs2.exists():
            check(f"{mime}:*.tkwl" in globs2.read_text(), "the database does not know *.tkwl")

        shown = subprocess.run([str(exe), "--help"], capture_output=True, text=True, timeout=60,
                               env={"PATH": os.environ.get("PATH", ""), "HOME": root})
        check(shown.returncode == 0 and "Compact checklist app." in shown.stdout,
              "the installed program does not run")


if __name__ == "__main__":
    try:
        main(sys.argv[1], sys.argv[2])
    except AssertionError as failure:
        print(f"install: {failure}", file=sys.stderr)
        sys.exit(1)
    print("install: passed")
