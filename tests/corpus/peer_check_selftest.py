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
NOTE_FILE = "exiftool_Nikon.nef"  # a Nikon maker note with a preview and a scan directory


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


# Each spoils the maker-note directories of NOTE_FILE's listing in place.
NOTE_FAULTS = {
    "a note entry's type": lambda notes: set_field(notes[0]["entries"][4], "type", 7),
    "a note entry's count": lambda notes: set_field(notes[0]["entries"][2], "count", 9),
    "a note entry's values": lambda notes: set_field(notes[0]["entries"][2], "data_address", 0x8C8 + 0x6DA),
    "a note's entry count": lambda notes: notes[0].update(count=41),
    "a preview entry left out": lambda notes: notes[1]["entries"].pop(),
    "a note directory left out": lambda notes: notes.pop(),
}


def spoils_caught(quorrin, corpus, name, faults, expected, function):
    """Runs the check once per fault with function's result spoilt; returns
    how many faults it missed."""
    original = getattr(peer_check, function)
    missed = 0
    for fault, spoil in faults.items():
        def spoilt(*args, spoil=spoil):
            result = original(*args)
            if os.path.basename(args[1]) == name:  # not its BigTIFF copies
                spoil(*result[:2]) if isinstance(result, tuple) else spoil(result)
            return result
        setattr(peer_check, function, spoilt)
        with contextlib.redirect_stdout(io.StringIO()) as report:
            caught = not peer_check.check_file(quorrin, corpus, name, expected)
        setattr(peer_check, function, original)
        print(f"{'caught' if caught else 'MISSED'}: {fault}")
        if caught:
            print("    " + next(line for line in report.getvalue().splitlines() if "UNEXPECTED" in line))
        else:
            missed += 1
    return missed


def main(argv):
    quorrin, corpus = argv[1], argv[2]
    if not os.path.isfile(os.path.join(corpus, FILE)):
        print(f"skipped: {os.path.join(corpus, FILE)} is absent")
        return peer_check.SKIPPED
    if peer_check.missing_tool():
        print(f"skipped: {peer_check.missing_tool()} is not installed")
        return peer_check.SKIPPED
    expected = peer_check.load_expectations()
    for name in (FILE, NOTE_FILE):
        with contextlib.redirect_stdout(io.StringIO()) as report:
            clean = peer_check.check_file(quorrin, corpus, name, expected)
        if not clean:
            print(f"the unspoilt listing of {name} should agree with its peers:\n{report.getvalue()}")
            return 1
    failures = spoils_caught(quorrin, corpus, FILE, FAULTS, expected, "our_listing")
    if os.path.isfile(os.path.join(corpus, NOTE_FILE)):
        failures += spoils_caught(quorrin, corpus, NOTE_FILE, NOTE_FAULTS, expected, "our_notes")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
