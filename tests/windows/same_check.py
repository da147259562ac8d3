#!/usr/bin/env python3
"""Runs the Windows quorrin-check (through an emulator, Wine) and the Linux one
on the corpus files, one by one and as a folder, and checks that they print the
same findings and exit status, the Windows lines ending in CR LF. Then checks
that both Windows programs expand a wildcard in a file argument themselves, as
the command prompt leaves "*.tif" to the program, matching long names only.

Usage: same_check.py EMULATOR WINDOWS_CHECK WINDOWS_LIST LINUX_CHECK CORPUS_DIR

Exit status: 0 when all agree, 1 when not, 77 (skipped) without a Linux checker.
"""

import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
NON_ASCII_NAME = "Ωmega-δοκιμή.tif"


def run(command, cwd):
    result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=600)
    return result.returncode, result.stdout


def main():
    emulator, windows_check, windows_list, linux_check, corpus = sys.argv[1:6]
    if not linux_check or not os.path.exists(linux_check) or not os.path.isdir(corpus):
        print("skipped: no Linux quorrin-check or no corpus")
        return SKIPPED
    problems = []
    names = sorted(n for n in os.listdir(corpus) if n != "MANIFEST.tsv")
    for arguments in [[name] for name in names] + [["-j", "2", "."]]:
        windows = run([emulator, windows_check, *arguments], corpus)
        linux = run([linux_check, *arguments], corpus)
        if windows[0] != linux[0]:
            problems.append(f"{arguments}: exit status {windows[0]} on Windows, {linux[0]} on Linux")
        # Folder walks name files with the platform's separator.
        shown = windows[1].replace(b"\r\n", b"\n").replace(b".\\", b"./")
        if shown != linux[1]:
            problems.append(f"{arguments}: the findings differ")
    with tempfile.TemporaryDirectory() as folder:
        for name in ("a.tif", "b.tif", "c.dng"):
            shutil.copy(os.path.join(corpus, "libtiff_palette-1c-4b.tiff"), os.path.join(folder, name))
        status, out = run([emulator, windows_check, "*.tif"], folder)
        if status != 0 or b"a.tif: 0 errors" not in out or b"b.tif: 0 errors" not in out or b"c.dng" in out:
            problems.append(f"quorrin-check.exe *.tif: status {status}, {out[:300]!r}")
        # A name outside ASCII is checked as on Linux, in every form.
        shutil.copy(os.path.join(corpus, "libtiff_palette-1c-4b.tiff"), os.path.join(folder, NON_ASCII_NAME))
        for output_format in ("text", "json"):
            arguments = ["--format", output_format, NON_ASCII_NAME]
            windows = run([emulator, windows_check, *arguments], folder)
            linux = run([linux_check, *arguments], folder)
            if windows[0] != linux[0] or windows[1].replace(b"\r\n", b"\n") != linux[1]:
                problems.append(f"{arguments}: Windows and Linux differ")
        os.remove(os.path.join(folder, NON_ASCII_NAME))
        # The pattern matches long names only: "a-long-name.tiff" has a short
        # 8.3 name ending in ".TIF", which Windows' own search matches too.
        # Letters match without regard to case, as Windows names files.
        for name in ("a-long-name.tiff", "UPPER.TIF"):
            shutil.copy(os.path.join(corpus, "libtiff_palette-1c-4b.tiff"), os.path.join(folder, name))
        status, out = run([emulator, windows_list, "*.tif"], folder)
        listed = sorted(line[len(b"File: "):].strip() for line in out.splitlines() if line.startswith(b"File: "))
        if status != 0 or listed != [b"UPPER.TIF", b"a.tif", b"b.tif"]:
            problems.append(f"quorrin-list.exe *.tif: status {status}, listed {listed}")
    for problem in problems:
        print(problem)
    print(f"{len(names)} files: {'the same' if not problems else str(len(problems)) + ' differences'}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
