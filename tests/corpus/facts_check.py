#!/usr/bin/env python3
"""Checks the facts of quorrin-list's JSON listing against the file's bytes.

For every file given (or every file of a folder), as listed plainly, with
--sub-ifds, and with --sub-ifds and --maker-notes, the JSON document must be valid by the schema, and every row's
facts must hold for the file itself:
- a row with an Address starts there;
- an entry's bytes, read at its start in its directory's byte order, hold
  the tag, type and count its cells show; a count row's bytes hold its count;
- an entry's values start where its V/Off. cell (and the directory's base)
  says, and their pastEnd is what lies beyond the end of the file;
- every target is the start of a count row, of a maker note's first row, of
  a row that says why the directory there is not listed, or lies past the
  end of the file.

Usage: facts_check.py [--self-test] LISTER SCHEMA (FILE|DIR)...
With --self-test, spoils one fact at a time and fails when the check
misses one.
Exit status 77 (skipped) when no file is given or a folder is absent.
"""

import json
import os
import struct
import subprocess
import sys

import jsonschema

SKIPPED = 77
NOT_LISTED_KINDS = {"already-listed", "offset-past-end", "nested-too-deep"}
TYPE_SIZES = {1: 1, 2: 1, 3: 2, 4: 4, 5: 8, 6: 1, 7: 1, 8: 2, 9: 4, 10: 8, 11: 4, 12: 8, 13: 4, 16: 8, 17: 8, 18: 8}


def check_document(doc, data, where):
    problems = []
    size = len(data)
    if doc.get("size") != size:
        problems.append(f"{where}: size {doc.get('size')} is not the file's {size}")
    file_order = doc.get("byteOrder", "MM")
    big_tiff = doc.get("layout") == "bigtiff"
    count_starts = set()
    not_listed = set()
    targets = []
    for index, row in enumerate(doc["rows"]):
        at = row.get("at")
        here = f"{where}: row {index} ({row['identification']!r})"
        if at is None:
            problems.append(f"{here}: no facts")
            continue
        if row["address"] and int(row["address"], 16) != at["start"]:
            problems.append(f"{here}: Address {row['address']} but start {at['start']}")
        order = "<" if at.get("byteOrder", file_order) == "II" else ">"
        layout_big = at.get("layout", "bigtiff" if big_tiff else "classic") == "bigtiff"
        kind = at["kind"]
        start, length = at["start"], at["length"]
        if kind in ("note-header", "note-bytes"):
            # A maker note entry points at the note, whose first row starts there.
            count_starts.add(start)
        if kind == "entry-count":
            count_starts.add(start)
            want = 8 if layout_big else 2
            if length != want:
                problems.append(f"{here}: count row of {length} bytes")
            elif start + length <= size:
                count = struct.unpack_from(order + ("Q" if layout_big else "H"), data, start)[0]
                if str(count) != row["value"]:
                    problems.append(f"{here}: count bytes hold {count}, the cell shows {row['value']}")
        elif kind == "entry":
            want = 20 if layout_big else 12
            if length != want:
                problems.append(f"{here}: entry of {length} bytes")
            elif row["tag"] == "":
                # The entry that stopped the listing: one that could not be
                # read (its bytes run past the end), or one too many out of
                # order (flagged, in the file).
                if (start + length <= size) != row["bad"]:
                    problems.append(f"{here}: an entry without cells, flagged {row['bad']}, of {size - start} bytes")
            elif start + length > size:
                problems.append(f"{here}: a listed entry past the end of the file")
            else:
                if layout_big:
                    tag, type_, count = struct.unpack_from(order + "HHQ", data, start)
                else:
                    tag, type_, count = struct.unpack_from(order + "HHI", data, start)
                shown = (row["tag"], row["type"], row["count"])
                if (str(tag), str(type_), str(count)) != shown:
                    problems.append(f"{here}: bytes hold {tag}/{type_}/{count}, cells show {shown}")
                values = at.get("values")
                type_size = TYPE_SIZES.get(type_, 0)
                outside = type_size > 0 and count * type_size > (8 if layout_big else 4)
                if outside != (values is not None):
                    problems.append(f"{here}: {count} values of type {type_}, values given: {values is not None}")
                if values is not None:
                    base = at.get("base", 0)
                    if base + int(row["valueOffset"], 16) != values["start"]:
                        problems.append(f"{here}: values at {values['start']}, V/Off. {row['valueOffset']}")
                    past = max(0, values["start"] + values["length"] - max(size, values["start"]))
                    past = min(past, values["length"])
                    if values["pastEnd"] != past:
                        problems.append(f"{here}: pastEnd {values['pastEnd']}, expected {past}")
        elif kind in NOT_LISTED_KINDS:
            not_listed.add(start)
            if length != 0:
                problems.append(f"{here}: a {kind} row of {length} bytes")
        targets.extend((here, target) for target in at.get("targets", []))
    for here, target in targets:
        if target not in count_starts and target not in not_listed and target + 2 > size:
            continue  # past the end
        if target not in count_starts and target not in not_listed:
            problems.append(f"{here}: target {target} is no count row's start and lies in the file")
    return problems


def spoilt_documents(doc):
    """The document with one fact spoilt at a time, each of which the check must catch."""
    rows = doc["rows"]
    def spoil(kind, change):
        for index, row in enumerate(rows):
            if row.get("at", {}).get("kind") == kind and (kind != "entry" or row["tag"] != ""):
                spoilt = json.loads(json.dumps(doc))
                change(spoilt["rows"][index]["at"])
                return spoilt
        return None
    def shift(at):
        at["start"] += 12
    def retarget(at):
        at["targets"] = [1]  # inside the header: never a directory
    def move_values(at):
        if "values" in at:
            at["values"]["start"] += 1
        else:
            at["values"] = {"start": 0, "length": 1, "pastEnd": 0}
    return [d for d in (spoil("entry", shift), spoil("entry-count", shift), spoil("first-ifd-offset", retarget),
                        spoil("entry", move_values)) if d is not None]


def list_json(lister, path, options):
    run = subprocess.run([lister, "--format", "json", *options, path], capture_output=True, timeout=300)
    if run.returncode not in (0, 1):
        raise RuntimeError(f"{path}: quorrin-list exited {run.returncode}: {run.stderr.decode(errors='replace')}")
    return json.loads(run.stdout.decode("utf-8"))


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    self_test = argv[1] == "--self-test"
    if self_test:
        argv = argv[1:]
    lister, schema_path, paths = argv[1], argv[2], argv[3:]
    with open(schema_path, encoding="utf-8") as schema_file:
        validator = jsonschema.Draft202012Validator(json.load(schema_file))
    files = []
    for path in paths:
        if os.path.isdir(path):
            files += [os.path.join(path, name) for name in sorted(os.listdir(path))
                      if name != "MANIFEST.tsv" and os.path.isfile(os.path.join(path, name))]
        elif os.path.isfile(path):
            files.append(path)
    if not files:
        print("skipped: no files to check (is the corpus folder absent?)")
        return SKIPPED
    problems = []
    for path in files:
        with open(path, "rb") as file:
            data = file.read()
        for options in ([], ["--sub-ifds"], ["--sub-ifds", "--maker-notes"]):
            where = " ".join([os.path.basename(path), *options])
            doc = list_json(lister, path, options)
            if self_test:
                for spoilt in spoilt_documents(doc):
                    if not check_document(spoilt, data, where):
                        problems.append(f"{where}: a spoilt fact went unnoticed")
                continue
            problems += [f"{where}: schema: {error.message} at {list(error.absolute_path)}"
                         for error in validator.iter_errors(doc)][:5]
            problems += check_document(doc, data, where)
    for problem in problems[:50]:
        print(problem)
    if len(problems) > 50:
        print(f"... and {len(problems) - 50} more")
    print(f"{len(files)} files, {len(problems)} problems")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
