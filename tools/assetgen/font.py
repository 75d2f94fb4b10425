#!/usr/bin/env python3
"""Copies Liberation Sans (regular and bold) from Debian's fonts-liberation2,
unmodified, into assets/fonts with its licence text beside it."""
import os
import shutil
import sys

SOURCE_DIR = "/usr/share/fonts/truetype/liberation2"
LICENCE = "/usr/share/doc/fonts-liberation2/copyright"
FILES = ["LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf"]


def main(root):
    out = os.path.join(root, "assets", "fonts")
    os.makedirs(out, exist_ok=True)
    for name in FILES:
        src = os.path.join(SOURCE_DIR, name)
        if not os.path.isfile(src):
            sys.exit(f"font: {src} missing; install fonts-liberation2 (scripts/install-deps.sh)")
        shutil.copyfile(src, os.path.join(out, name))
    shutil.copyfile(LICENCE, os.path.join(out, "LICENSE-LiberationSans.txt"))
    print(f"font: {len(FILES)} files and licence copied")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
