#!/usr/bin/env python3
"""Compares the whole quorrin-list output for one corpus file, byte for byte,
with its golden listing in tests/golden/corpus/: FILE.FORMAT holds standard
output, FILE.FORMAT.outcome the exit status and standard error.

Usage: golden_check.py [--crlf] [--emulator PROGRAM] QUORRIN_LIST CORPUS_DIR GOLDEN_DIR FILE FORMAT [OPTION...]

OPTIONs are passed to the lister (--maker-notes); the golden files of a
listing with options are named FILE.OPTIONS.FORMAT, the options without their
leading dashes and joined by "+" (exiftool_Nikon.nef.maker-notes.tsv).

--emulator runs the lister through PROGRAM (the Windows build under Wine);
--crlf expects every line to end in CR LF instead of LF, as the Windows build
writes them, and nothing else to differ.

To regenerate after a deliberate change of the listing, run the golden tests
with QUORRIN_UPDATE_GOLDEN=1 (for example
`QUORRIN_UPDATE_GOLDEN=1 ctest --test-dir BUILD -R corpus.golden`), then read
`git diff tests/golden/corpus` line by line against what the change meant to
do before committing: a golden listing is only worth what its review was.

Exit status: 0 when the output matches (or was rewritten), 1 when not, 77
(skipped) when the corpus file is absent.
"""

import difflib
import os
import subprocess
import sys

SKIPPED = 77
MAX_DIFF_LINES = 80


def outcome_text(status, stderr, line_end=b"\n"):
    return f"exit status: {status}".encode() + line_end + stderr


def show_diff(name, expected, actual):
    lines = difflib.unified_diff(expected.decode("utf-8", "replace").splitlines(keepends=True),
                                 actual.decode("utf-8", "replace").splitlines(keepends=True),
                                 f"golden/{name}", f"quorrin-list/{name}")
    for number, line in enumerate(lines):
        if number == MAX_DIFF_LINES:
            print("... (diff cut short)")
            break
        sys.stdout.write(line if line.endswith("\n") else line + "\n")


def with_crlf(text):
    return text.replace(b"\n", b"\r\n")


def main(argv):
    argv = list(argv)
    crlf = "--crlf" in argv
    if crlf:
        argv.remove("--crlf")
    runner = []
    if "--emulator" in argv:
        at = argv.index("--emulator")
        runner = [argv[at + 1]]
        del argv[at:at + 2]
    if len(argv) < 6:
        print(__doc__)
        return 2
    quorrin, corpus, golden_dir, name, output_format = argv[1:6]
    options = argv[6:]
    stem = ".".join([name] + (["+".join(option.lstrip("-") for option in options)] if options else []))
    if not os.path.isfile(os.path.join(corpus, name)):
        print(f"skipped: {os.path.join(corpus, name)} is absent")
        return SKIPPED

    # Run beside the file, so that messages name it as the golden files do.
    result = subprocess.run(runner + [quorrin, "--format", output_format, *options, name], cwd=corpus,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
    actual = {
        f"{stem}.{output_format}": result.stdout,
        f"{stem}.{output_format}.outcome": outcome_text(result.returncode, result.stderr, b"\r\n" if crlf else b"\n"),
    }

    update = os.environ.get("QUORRIN_UPDATE_GOLDEN") == "1"
    ok = True
    for golden_name, output in actual.items():
        path = os.path.join(golden_dir, golden_name)
        expected = None
        if os.path.exists(path):
            with open(path, "rb") as golden:
                expected = golden.read()
            if crlf:
                expected = with_crlf(expected)
        if expected == output:
            continue
        if update and not crlf:
            with open(path, "wb") as golden:
                golden.write(output)
            print(f"rewrote {path}; review it with git diff before committing")
            if expected is not None:
                show_diff(golden_name, expected, output)
            continue
        ok = False
        if expected is None:
            print(f"{path} is missing; create it with QUORRIN_UPDATE_GOLDEN=1 and review it")
        else:
            print(f"{golden_name}: the listing differs from its golden file:")
            show_diff(golden_name, expected, output)
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
