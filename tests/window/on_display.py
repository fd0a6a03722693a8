#!/usr/bin/env python3
"""Runs a command on a private Xvfb display and exits with its status.

Usage: on_display.py COMMAND [ARGS...]
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xsession  # noqa: E402


def main():
    if len(sys.argv) < 2:
        print("usage: on_display.py COMMAND [ARGS...]", file=sys.stderr)
        return 2
    with xsession.Display() as display:
        return subprocess.run(sys.argv[1:], env=display.env(os.environ), timeout=600).returncode


if __name__ == "__main__":
    sys.exit(main())
