#!/usr/bin/env python3
"""Checks that the desktop program's sources (src/app) include no POSIX or
Windows header, so that it builds on Windows against Qt 6 as on Linux: the
file stream's platform part (src/listing/read_file_*.cpp) is the only place
for such calls.

Usage: app_keeps_to_qt.py APP_SOURCE_DIR
"""

import os
import re
import sys

PLATFORM_HEADER = re.compile(
    r'^\s*#\s*include\s*<(unistd|fcntl|poll|signal|pwd|grp|dirent|dlfcn|termios|pthread|windows|io|direct)\.h>'
    r'|^\s*#\s*include\s*<(sys|arpa|netinet)/', re.MULTILINE)


def main(argv):
    if len(argv) != 2:
        print(__doc__)
        return 2
    found = []
    for folder, _, files in os.walk(argv[1]):
        for name in sorted(files):
            if name.endswith((".cpp", ".h")):
                path = os.path.join(folder, name)
                with open(path, encoding="utf-8") as source:
                    text = source.read()
                for match in PLATFORM_HEADER.finditer(text):
                    line = text.count("\n", 0, match.start()) + 1
                    found.append(f"{path}:{line}: {match.group(0).strip()}")
    for place in found:
        print(f"{place}: the desktop program keeps to Qt and the standard library")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
