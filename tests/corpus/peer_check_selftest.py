#!/usr/bin/env python3
"""Shows that the peer check catches faults: each case below spoils one
detail of our listing of a real file, and the check must then fail. Guards
against a parser that, after a peer's output changes, silently compares
nothing.

Usage: peer_check_selftest.py QUORRIN_LIST CORPUS_DIR
"""

import contextlib
import io
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_check  # noqa: E402

FILE = "exiv2_Reagan.tiff"  # big-endian; IFD0 with Exif and GPS directories


def first(directories, kind):
    return next(d for d in directories if d.kind == kind)


def entry_with(directory, predicate):
    return next(e for e in directory.entries if predicate(e))


def set_field(entry, field, value):
    entry[field] = value


# Each spoils the listing (main directories, sub-directories) in place.
FAULTS = {
    "a main entry's type": lambda main, subs: set_field(main[0].entries[3], "type", 4),
    "a main entry's count": lambda main, subs: set_field(main[0].entries[2], "count", 3),
    "a single SHORT value": lambda main, subs: set_field(main[0].entries[0], "value", 201),
    "a main entry left out": lambda main, subs: main[0].entries.pop(),
    "the directory offset": lambda main, subs: setattr(main[0], "offset", 10),
    "the next IFD offset": lambda main, subs: setattr(main[0], "next_offset", 8),
    "a main value offset": lambda main, subs: set_field(
        entry_with(main[0], lambda e: e["tag"] == 339), "word", 0),
    "an Exif entry's tag": lambda main, subs: set_field(first(subs, "Exif").entries[5], "tag", 36869),
    "an Exif entry's address": lambda main, subs: set_field(first(subs, "Exif").entries[2], "address", 0),
    "an Exif single SHORT value": lambda main, subs: set_field(
        entry_with(first(subs, "Exif"), lambda e: e["tag"] == 34850), "value", 2),
    "an Exif value offset": lambda main, subs: set_field(first(subs, "Exif").entries[0], "word", 0x284F),
    "the GPS directory offset": lambda main, subs: setattr(first(subs, "GPS"), "offset", 0x28D2),
    "the GPS directory left out": lambda main, subs: subs.remove(first(subs, "GPS")),
}


def main(argv):
    quorrin, corpus = argv[1], argv[2]
    if not os.path.isfile(os.path.join(corpus, FILE)):
        print(f"skipped: {os.path.join(corpus, FILE)} is absent")
        return peer_check.SKIPPED
    if peer_check.missing_tool():
        print(f"skipped: {peer_check.missing_tool()} is not installed")
        return peer_check.SKIPPED
    expected = peer_check.load_expectations()
    listing = peer_check.our_listing
    failures = 0
    with contextlib.redirect_stdout(io.StringIO()) as report:
        clean = peer_check.check_file(quorrin, corpus, FILE, expected)
    if not clean:
        print(f"the unspoilt listing of {FILE} should agree with its peers:\n{report.getvalue()}")
        return 1
    for name, spoil in FAULTS.items():
        def spoilt(quorrin_list, path, spoil=spoil):
            main_directories, subs, stop = listing(quorrin_list, path)
            if os.path.basename(path) == FILE:  # not its BigTIFF copies
                spoil(main_directories, subs)
            return main_directories, subs, stop
        peer_check.our_listing = spoilt
        with contextlib.redirect_stdout(io.StringIO()) as report:
            caught = not peer_check.check_file(quorrin, corpus, FILE, expected)
        peer_check.our_listing = listing
        print(f"{'caught' if caught else 'MISSED'}: {name}")
        if caught:
            print("    " + next(line for line in report.getvalue().splitlines() if "UNEXPECTED" in line))
        else:
            failures += 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
