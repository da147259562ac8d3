#!/usr/bin/env python3
"""Checks `quorrin-list --map --format json` (and --map-all) against the JSON
Schema schema/quorrin-map.schema.json, draft 2020-12: the maps of small files
built here (strips, a BigTIFF with tiles in a sub-IFD, a loop that leaves two
orphan directories, values overlapping their directory, a strip past the end,
Pentax notes whose preview lies in the file and past its end, a name that is
not UTF-8) and of every corpus file, where the corpus is
present. Each map must also cover its file exactly and give its path as
given, exactly where it is not UTF-8. The schema must reject spoilt maps.

Usage: map_schema_check.py QUORRIN_LIST SCHEMA CORPUS_DIR

Exit status: 0 when every map is valid, 1 when not, 77 (skipped) when the
jsonschema module is missing.
"""

import copy
import json
import os
import struct
import subprocess
import sys
import tempfile

SKIPPED = 77

try:
    import jsonschema
except ImportError:
    print("map_schema_check: python3-jsonschema is not installed")
    sys.exit(SKIPPED)

SHORT, LONG, ASCII, UNDEFINED, LONG8 = 3, 4, 2, 7, 16


def classic(order, entries_at, directories, tail=b""):
    """A classic TIFF: the header, then the blobs and directories given as
    (offset, bytes) in order; entries_at is the first IFD's offset."""
    out = bytearray(b"II" if order == "<" else b"MM")
    out += struct.pack(order + "HI", 42, entries_at)
    for offset, blob in directories:
        out += b"\0" * (offset - len(out))
        out += blob
    return bytes(out + tail)


def ifd(order, offset, entries, next_offset=0):
    """A classic directory at offset, its values after it; entries are
    (tag, type, count, values bytes)."""
    values_at = offset + 2 + 12 * len(entries) + 4
    head = struct.pack(order + "H", len(entries))
    values = b""
    for tag, kind, count, data in entries:
        if len(data) <= 4:
            head += struct.pack(order + "HHI", tag, kind, count) + data.ljust(4, b"\0")
        else:
            head += struct.pack(order + "HHII", tag, kind, count, values_at + len(values))
            values += data + (b"\0" if len(data) % 2 else b"")
    return head + struct.pack(order + "I", next_offset) + values


def built_files():
    files = {}
    le = "<"
    # Contiguous strips and an odd text value.
    strips = bytes(range(24))
    directory = ifd(le, 32, [(273, LONG, 2, struct.pack("<II", 8, 20)), (279, LONG, 2, struct.pack("<II", 12, 12)),
                             (305, ASCII, 5, b"test\0")])
    files["strips.tif"] = classic(le, 32, [(8, strips), (32, directory)])

    # BigTIFF, big-endian, tiles in a sub-IFD.
    be = ">"
    tiles_at, sub_at = 16, 112
    sub = struct.pack(">Q", 2)
    sub += struct.pack(">HHQQ", 324, LONG8, 3, sub_at + 8 + 40 + 8)
    sub += struct.pack(">HHQQ", 325, LONG8, 3, sub_at + 8 + 40 + 8 + 24)
    sub += struct.pack(">Q", 0) + struct.pack(">QQQ", 16, 48, 80) + struct.pack(">QQQ", 32, 32, 32)
    main_at = sub_at + len(sub)
    main = struct.pack(">Q", 1) + struct.pack(">HHQQ", 330, LONG8, 1, sub_at) + struct.pack(">Q", 0)
    big = bytearray(b"MM" + struct.pack(">HHHQ", 43, 8, 0, main_at))
    big += b"\x11" * 96 + sub + main
    files["big-tiles.tif"] = bytes(big)

    # A first directory that loops to itself; two more chained after it.
    first = ifd(le, 8, [(256, SHORT, 1, struct.pack("<H", 1))], 8)
    second_at = 8 + len(first)
    third_at = second_at + 30
    second = ifd(le, second_at, [(256, SHORT, 1, struct.pack("<H", 2)), (270, ASCII, 1, b"\0")], third_at)
    third = ifd(le, third_at, [(256, SHORT, 1, struct.pack("<H", 3)), (270, ASCII, 7, b"page 3\0")])
    files["loop.tif"] = classic(le, 8, [(8, first), (second_at, second), (third_at, third)])

    # Values inside their own directory; a strip past the end.
    overlap = struct.pack("<H", 3)
    overlap += struct.pack("<HHII", 270, ASCII, 24, 10)
    overlap += struct.pack("<HHII", 273, LONG, 1, 40)
    overlap += struct.pack("<HHII", 279, LONG, 1, 100)
    overlap += struct.pack("<I", 0)
    files["overlap.tif"] = classic(le, 8, [(8, overlap)], b"\x22" * 8)

    # A Canon maker note whose last four bytes nothing in it points to.
    exif_at = 44
    main = ifd(le, 8, [(271, ASCII, 6, b"Canon\0"), (34665, LONG, 1, struct.pack("<I", exif_at))])
    note = struct.pack("<HHHIHxxI", 1, 1, SHORT, 1, 7, 0) + b"\0" * 4
    exif = ifd(le, exif_at, [(37500, UNDEFINED, len(note), note)])
    files["canon-note.tif"] = classic(le, 8, [(8, main), (exif_at, exif)])

    # A Pentax note (AOC form, offsets from the file's start) whose preview of
    # 16 bytes lies after the Exif directory, and a second note's preview
    # that runs past the end of the file.
    for name, length in (("pentax-preview.tif", 16), ("pentax-preview-past-end.tif", 0x10000)):
        pentax_exif_at, preview_at = 46, 100
        note = b"AOC\0II" + struct.pack("<H", 2)
        note += struct.pack("<HHII", 3, LONG, 1, length) + struct.pack("<HHII", 4, LONG, 1, preview_at)
        note += struct.pack("<I", 0)
        main = ifd(le, 8, [(271, ASCII, 7, b"PENTAX\0"), (34665, LONG, 1, struct.pack("<I", pentax_exif_at))])
        exif = ifd(le, pentax_exif_at, [(37500, UNDEFINED, len(note), note)])
        files[name] = classic(le, 8, [(8, main), (pentax_exif_at, exif), (preview_at, b"\xFF\xD8" + b"\x33" * 14)])

    # A name that is not UTF-8, which the map gives back exactly in pathBytes.
    files[os.fsdecode(b"not-utf-8-\xff.tif")] = files["strips.tif"]
    return files


def path_problem(document, path):
    """What is wrong with the path the document gives, or None."""
    raw = os.fsencode(path)
    text = raw.decode("utf-8", errors="replace")
    if document.get("path") != text:
        return f"path {document.get('path')!r}, {text!r} expected"
    if text.encode("utf-8") == raw:
        return "pathBytes given for a path that is valid UTF-8" if "pathBytes" in document else None
    if bytes.fromhex(document.get("pathBytes", "")) != raw:
        return f"pathBytes {document.get('pathBytes')!r} does not read back to {raw!r}"
    return None


def covers_exactly(document):
    size = document["size"]
    inside = sum(min(r["start"] + r["length"], size) - r["start"] for r in document["ranges"] if r["start"] < size)
    return inside - document["overlapBytes"] == size


def spoilt(document):
    """Maps the schema must reject."""
    bad_kind = copy.deepcopy(document)
    bad_kind["ranges"][0]["kind"] = "bogus"
    no_totals = copy.deepcopy(document)
    del no_totals["totals"]
    text_start = copy.deepcopy(document)
    text_start["ranges"][0]["start"] = "0"
    empty = copy.deepcopy(document)
    empty["ranges"][0]["length"] = 0
    extra = copy.deepcopy(document)
    extra["ranges"][0]["colour"] = "red"
    no_path = copy.deepcopy(document)
    del no_path["path"]
    preview_without_directory = copy.deepcopy(document)
    preview_without_directory["ranges"][0].update(kind="note-preview", directory="", **{"from": 4})
    lower_bytes = copy.deepcopy(document)
    lower_bytes["pathBytes"] = "2f6c"
    return {"an unknown kind": bad_kind, "no totals": no_totals, "a start as text": text_start,
            "an empty range": empty, "an unknown key": extra, "no path": no_path,
            "path bytes in lower case": lower_bytes, "a note preview of no directory": preview_without_directory}


def validator_of(schema_path):
    """A validator of the schema, itself checked against draft 2020-12."""
    with open(schema_path, encoding="utf-8") as stream:
        schema = json.load(stream)
    jsonschema.Draft202012Validator.check_schema(schema)
    return jsonschema.Draft202012Validator(schema)


def write_built_files(folder):
    """Writes built_files() into folder; their paths."""
    paths = []
    for name, data in built_files().items():
        path = os.path.join(folder, name)
        with open(path, "wb") as stream:
            stream.write(data)
        paths.append(path)
    return paths


def main():
    lister, schema_path, corpus = sys.argv[1:4]
    validator = validator_of(schema_path)
    failures = []
    checked = 0
    with tempfile.TemporaryDirectory() as folder:
        paths = write_built_files(folder)
        if os.path.isdir(corpus):
            paths += sorted(os.path.join(corpus, name) for name in os.listdir(corpus) if name != "MANIFEST.tsv")
        else:
            print(f"map_schema_check: no corpus at {corpus}; built files only")
        for path in paths:
            for option in ("--map", "--map-all"):
                run = subprocess.run([lister, option, "--format", "json", path], capture_output=True, check=False)
                if run.returncode not in (0, 1) or not run.stdout:
                    failures.append(f"{path!r} {option}: exit status {run.returncode}: {run.stderr!r}")
                    continue
                document = json.loads(run.stdout)
                errors = sorted(validator.iter_errors(document), key=lambda error: list(error.path))
                for error in errors[:3]:
                    failures.append(f"{path} {option}: {'/'.join(map(str, error.path))}: {error.message}")
                if (problem := path_problem(document, path)) is not None:
                    failures.append(f"{path!r} {option}: {problem}")
                if not covers_exactly(document):
                    failures.append(f"{path} {option}: the ranges do not cover the file exactly")
                checked += 1
                if os.path.basename(path) == "canon-note.tif":
                    kinds = [(r["kind"], r["directory"]) for r in document["ranges"]]
                    if ("note-bytes", "IFD0/Exif/MakerNote") not in kinds:
                        failures.append(f"{path}: no note-bytes in the maker note: {kinds}")
                if os.path.basename(path).startswith("pentax-preview"):
                    previews = [(r["start"], r["directory"], r.get("pastEnd", 0)) for r in document["ranges"]
                                if r["kind"] == "note-preview"]
                    past_end = 0x10000 - 16 if "past-end" in path else 0
                    if previews != [(100, "IFD0/Exif/MakerNote", past_end)]:
                        failures.append(f"{path}: note previews {previews}")
                if os.path.basename(path) == "loop.tif" and option == "--map":
                    orphans = [r["start"] for r in document["ranges"] if r["kind"] == "orphan-directory"]
                    if len(orphans) != 2:
                        failures.append(f"{path}: orphan directories at {orphans}, two expected")
                    for what, bad in spoilt(document).items():
                        if validator.is_valid(bad):
                            failures.append(f"the schema accepts a map with {what}")
    for failure in failures:
        print(failure)
    print(f"map_schema_check: {checked} maps checked, {len(failures)} failures")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
