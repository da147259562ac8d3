#!/usr/bin/env python3
"""Runs the Windows quorrin-list (through an emulator, Wine) and the Linux one on
the same files and checks that they print the same listing, the same messages
and the same exit status, the Windows lines ending in CR LF and nothing else
differing. The files: every corpus file, in both formats; one corpus file
copied to a name outside ASCII; a missing file, a folder and a file named with
a backslash-separated folder (the Windows title is the part after it).

Usage: same_listing.py EMULATOR WINDOWS_LIST LINUX_LIST CORPUS_DIR

Exit status: 0 when all agree, 1 when not, 77 (skipped) without a Linux lister.
"""

import os
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
NON_ASCII_NAME = "Ωmega-δοκιμή.tif"


def run(command, cwd, stdin=None):
    """Runs command in cwd; stdin, a path, becomes its standard input through a pipe."""
    if stdin is None:
        result = subprocess.run(command, cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    else:
        with open(stdin, "rb") as source:
            result = subprocess.run(command, cwd=cwd, input=source.read(), stdout=subprocess.PIPE,
                                    stderr=subprocess.PIPE, timeout=300)
    return result.returncode, result.stdout, result.stderr


def lf_only(text):
    """The text with CR LF line ends as LF; None when a line ends otherwise."""
    lines = text.split(b"\n")
    if any(not line.endswith(b"\r") for line in lines[:-1]) or lines[-1] != b"":
        return None
    return b"\n".join(line[:-1] for line in lines[:-1]) + b"\n"


def compare(label, windows, linux):
    problems = []
    status, out, err = windows
    if status != linux[0]:
        problems.append(f"exit status {status}, on Linux {linux[0]}")
    for stream, got, expected in (("output", out, linux[1]), ("messages", err, linux[2])):
        if not got and not expected:
            continue
        converted = lf_only(got)
        if converted is None:
            problems.append(f"{stream}: a line does not end in CR LF: {got[:200]!r}")
        elif converted != expected:
            problems.append(f"{stream} differs: {converted[:300]!r}\n  on Linux: {expected[:300]!r}")
    for problem in problems:
        print(f"{label}: {problem}")
    return not problems


def main(argv):
    if len(argv) != 5:
        print(__doc__)
        return 2
    emulator, windows_list, linux_list, corpus = argv[1:]
    if not linux_list or not os.access(linux_list, os.X_OK):
        print("skipped: no Linux quorrin-list given (QUORRIN_LINUX_LIST) to compare with")
        return SKIPPED
    if not os.path.isdir(corpus):
        print(f"skipped: {corpus} is absent")
        return SKIPPED
    names = sorted(name for name in os.listdir(corpus)
                   if name != "MANIFEST.tsv" and os.path.isfile(os.path.join(corpus, name)))

    ok = True
    checked = 0
    with tempfile.TemporaryDirectory(prefix="quorrin-windows-") as scratch:
        # Runs: (label, folder, arguments for both listers).
        runs = [(f"{name} ({output_format})", corpus, ["--format", output_format, name])
                for name in names for output_format in ("tsv", "json")]
        if names:
            runs.append(("every file with --sub-ifds", corpus, ["--sub-ifds"] + names))
            shutil.copyfile(os.path.join(corpus, names[0]), os.path.join(scratch, NON_ASCII_NAME))
            runs.append((NON_ASCII_NAME, scratch, [NON_ASCII_NAME]))
            # The map walks the file through the same name.
            for output_format in ("tsv", "json"):
                runs.append((f"{NON_ASCII_NAME} --map ({output_format})", scratch,
                             ["--map", "--format", output_format, NON_ASCII_NAME]))
            os.mkdir(os.path.join(scratch, "folder"))
            shutil.copyfile(os.path.join(corpus, names[0]), os.path.join(scratch, "folder", "inner.tif"))
            runs.append(("a missing file and a folder", scratch, ["missing.tif", "folder", NON_ASCII_NAME]))
            # Standard input, a pipe, is read whole on either platform.
            for output_format in ("tsv", "json"):
                runs.append((f"- < {names[0]} ({output_format})", corpus, ["--format", output_format, "-"],
                             os.path.join(corpus, names[0])))
        for label, folder, arguments, *stdin in runs:
            windows = run([emulator, windows_list] + arguments, folder, *stdin)
            linux = run([linux_list] + arguments, folder, *stdin)
            ok = compare(label, windows, linux) and ok
            checked += 1
        if names:
            # A backslash separates folders on Windows only: the title is the
            # file's name without it, as on Linux without the slash.
            windows = run([emulator, windows_list, "folder\\inner.tif"], scratch)
            linux = run([linux_list, "folder/inner.tif"], scratch)
            windows = windows[:2] + (windows[2].replace(b"folder\\", b"folder/"),)  # names as given
            ok = compare("folder\\inner.tif", windows, linux) and ok
            checked += 1
    print(f"{checked} runs compared, {'all the same' if ok else 'some differ'}")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
