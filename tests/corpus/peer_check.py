#!/usr/bin/env python3
"""Checks the raw structure that quorrin-list gives for a real file against
independent readers: libtiff's tiffdump for the main IFD chain, and exiftool
-v3 for the Exif and GPS directories.

For every directory both list: the same entries in the same order, with the
same tag, type and count; the same value for single SHORT and LONG entries;
the same directory offsets. exiftool also gives where each value lies, so for
every entry whose values do not fit in its value field, in main directories
and sub-directories alike, V/Off. must show that offset. BigTIFF files are
read by the same rules; for every file that libtiff's tiffcp -8 can copy, the
BigTIFF copies in both byte orders must list the main chain as tiffdump does;
and with --sub-ifds, every directory that tiffdump -o reads at a SubIFD, Exif
or Interoperability offset must be one of our blocks, with the same entries.
With --maker-notes, every maker-note directory that exiftool -v3 lists (the
note's own, and the preview and scan directories inside Nikon notes) must be
one of ours, in the same order, with the same entry count and, entry by
entry, the same tag, type and count and its values where exiftool finds
them. Every difference found must be listed for that file in
peer_expectations.tsv with its reason, and every difference listed there
must still be found, so the table cannot go stale.

Usage: peer_check.py QUORRIN_LIST CORPUS_DIR FILE...
Exit status: 0 when each file agrees with its expectations, 1 when not,
77 (skipped) when the corpus folder or a peer tool is absent.
"""

import csv
import functools
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

SKIPPED = 77
EXPECTATIONS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "peer_expectations.tsv")

SHORT, LONG = 3, 4
EXIF_POINTER, GPS_POINTER = 34665, 34853
# For these two SHORT tags the V/Off. cell holds the whole value field (4
# bytes, 8 in a BigTIFF), so their first value is its first 16 bits in file
# order.
WHOLE_WORD_SHORT_TAGS = {258, 37396}
ENTRY_SIZE = 12

# exiftool's names of the TIFF field types.
EXIFTOOL_TYPES = {
    "int8u": 1, "string": 2, "int16u": 3, "int32u": 4, "rational64u": 5,
    "int8s": 6, "undef": 7, "int16s": 8, "int32s": 9, "rational64s": 10,
    "float": 11, "double": 12, "ifd": 13, "int64u": 16, "int64s": 17, "ifd64": 18,
}


class Directory:
    """One directory as a reader lists it."""

    def __init__(self, kind, offset):
        self.kind = kind          # "IFD", "Exif" or "GPS"
        self.offset = offset      # None where the reader does not say
        self.entries = []         # dicts: index, address, tag, type, count, value
        self.next_offset = None   # main directories: None when not reached


# ---------------------------------------------------------------- our listing

def run(command):
    return subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)


HEADER_ROWS = {"Little Endian", "Big Endian", "TIFF identifier", "Offset size", "Reserved", "First IFD offset"}


def field_size_of(path):
    """4 for a classic file's value fields, 8 for a BigTIFF's."""
    with open(path, "rb") as stream:
        head = stream.read(4)
    order = "little" if head[:2] == b"II" else "big"
    return 8 if len(head) == 4 and int.from_bytes(head[2:4], order) == 43 else 4


def our_listing(quorrin, path):
    """Directories of the main chain and the sub-directories, each list in
    listing order, from the JSON listing."""
    result = run([quorrin, "--format", "json", path])
    if result.returncode not in (0, 1):  # 1: the listing stopped, as some must
        raise SystemExit(f"quorrin-list failed on {path} with status {result.returncode}:\n"
                         f"{result.stderr.decode('utf-8', 'replace')}")
    document = json.loads(result.stdout.decode("utf-8"))
    rows = document["rows"]
    little_endian = rows[0]["identification"] == "Little Endian"
    word_mask = (1 << 64) - 1 if field_size_of(path) == 8 else 0xFFFFFFFF
    header_rows = sum(1 for row in rows[:6] if row["identification"] in HEADER_ROWS)
    main, subs = [], []
    current = None        # the main directory being listed
    sub = None            # the Exif or GPS directory being listed
    last_entry_tag = None
    for row in rows[header_rows:]:
        ident = row["identification"]
        if ident == "Number of tags" and not row["tag"]:
            offset = int(row["address"], 16)
            if last_entry_tag in (EXIF_POINTER, GPS_POINTER) and current is not None and sub is None:
                sub = Directory("Exif" if last_entry_tag == EXIF_POINTER else "GPS", offset)
                subs.append(sub)
            else:
                current = Directory("IFD", offset)
                main.append(current)
            last_entry_tag = None
            continue
        if ident in ("End Exif IFD", "End GPS IFD") and not row["address"]:
            sub = None
            continue
        if ident == "Next IFD offset" and not row["tag"]:
            current.next_offset = int(row["value"], 16)
            current = None
            continue
        if not row["tag"]:
            continue  # an entry row that could not be listed: only its Address
        directory = sub if sub is not None else current
        value = int(row["valueOffset"], 16)
        if value >= 1 << 63:
            value -= 1 << 64  # sign-extended signed value
        entry = {
            "index": len(directory.entries),
            "address": int(row["address"], 16),
            "tag": int(row["tag"]),
            "type": int(row["type"]),
            "count": int(row["count"]),
            "value": value,
            "word": value & word_mask,  # the V/Off. cell as written
        }
        if entry["type"] == SHORT and entry["tag"] in WHOLE_WORD_SHORT_TAGS:
            entry["value"] = value & 0xFFFF if little_endian else (value >> (word_mask.bit_length() - 16)) & 0xFFFF
        directory.entries.append(entry)
        last_entry_tag = entry["tag"] if sub is None else None
    return main, subs, document["stop"]


# ---------------------------------------------------------------- tiffdump

TIFFDUMP_HEX = r"\((?:0x[0-9a-f]+|0)\)"  # printf's %#x writes zero as "0"
TIFFDUMP_DIRECTORY = re.compile(rf"^Directory (\d+): offset (\d+) {TIFFDUMP_HEX} next (\d+) {TIFFDUMP_HEX}$")
# "Name (258) SHORT (3) 1<8>", "700 (0x2bc) BYTE (1) 4917<...>", "2 (0x2) 0 (0) 5< ...>"
TIFFDUMP_ENTRY = re.compile(
    r"^(?P<name>.*?) \((?P<tag>\d+|0x[0-9a-f]+)\) "
    r"(?:[A-Z0-9]+ \((?P<type>\d+)\)|(?P<rawtype>\d+) " + TIFFDUMP_HEX + r") "
    r"(?P<count>\d+)<(?P<values>.*)>$")
TIFFDUMP_MAGIC = re.compile(r"^Magic: 0x[0-9a-f]+ <[a-z-]+> Version: 0x[0-9a-f]+ <(\w+)>")


def tiffdump_listing(path):
    """The main chain as tiffdump lists it, and the TIFF variant it saw."""
    result = run(["tiffdump", path])
    directories, variant = [], None
    for line in result.stdout.decode("latin-1").splitlines():
        magic = TIFFDUMP_MAGIC.match(line)
        if magic:
            variant = magic.group(1)
            continue
        match = TIFFDUMP_DIRECTORY.match(line)
        if match:
            directory = Directory("IFD", int(match.group(2)))
            directory.next_offset = int(match.group(3))
            directories.append(directory)
            continue
        match = TIFFDUMP_ENTRY.match(line)
        if match and directories:
            tag = match.group("tag")
            tag = int(tag, 16) if tag.startswith("0x") else int(tag)
            field_type = int(match.group("type") or match.group("rawtype"))
            count = int(match.group("count"))
            value = None
            if field_type in (SHORT, LONG) and count == 1 and match.group("values").isdigit():
                value = int(match.group("values"))
            entries = directories[-1].entries
            entries.append({"index": len(entries), "address": None, "tag": tag, "type": field_type,
                            "count": count, "value": value})
    return directories, variant


# ---------------------------------------------------------------- exiftool

# "+ [IFD0 directory with 27 entries]" opens a main directory at depth 0,
# "| + [ExifIFD directory with 36 entries]" a sub-directory one level down.
EXIFTOOL_BLOCK = re.compile(r"^  ((?:\| )*)\+ \[(IFD\d+|ExifIFD|GPS) directory with (\d+) entries\]$")
EXIFTOOL_ANY_BLOCK = re.compile(r"^  ((?:\| )*)\+ \[")
EXIFTOOL_ENTRY = re.compile(r"^  ((?:\| )+)(\d+)\)\s")
EXIFTOOL_TAG = re.compile(r"^  ((?:\| )+)    - Tag 0x([0-9a-f]{4}) \((\d+) bytes, ([a-z0-9]+)\[(\d+)\]")
EXIFTOOL_DUMP = re.compile(r"^  ((?:\| )+)\s+([0-9a-f]+): ((?:[0-9a-f]{2} )+)")
EXIFTOOL_KINDS = {"ExifIFD": "Exif", "GPS": "GPS"}


@functools.lru_cache(maxsize=8)
def exiftool_v3(path):
    """exiftool -v3 of the file, run once however many readers parse it."""
    return run(["exiftool", "-v3", path])


def exiftool_listing(path, little_endian, field_size=4):
    """The main directories and the Exif and GPS directories that exiftool
    reaches from them, each list in the order exiftool lists them. Entries
    carry the data address of their value: for values of four bytes or less
    that is byte 8 of the entry itself, otherwise the value offset."""
    result = exiftool_v3(path)
    byte_order = "little" if little_endian else "big"
    main, subs = [], []
    open_blocks = {}     # depth -> directory being listed at that depth
    last_entry = {}      # depth of a directory's entries -> entry just seen
    pointer_value = None
    for line in result.stdout.decode("latin-1").splitlines():
        match = EXIFTOOL_ANY_BLOCK.match(line)
        if match:
            depth = len(match.group(1)) // 2
            for deeper in [d for d in open_blocks if d >= depth]:
                del open_blocks[deeper]
            block = EXIFTOOL_BLOCK.match(line)
            if block and depth == 0 and block.group(2).startswith("IFD"):
                open_blocks[0] = Directory("IFD", None)
                main.append(open_blocks[0])
            elif block and depth == 1 and block.group(2) in EXIFTOOL_KINDS and 0 in open_blocks:
                open_blocks[1] = Directory(EXIFTOOL_KINDS[block.group(2)], pointer_value)
                subs.append(open_blocks[1])
            pointer_value = None
            continue
        match = EXIFTOOL_ENTRY.match(line)
        if match:
            depth = len(match.group(1)) // 2 - 1
            last_entry[depth] = {"index": int(match.group(2)), "address": None, "value": None,
                                 "data_address": None} if depth in open_blocks else None
            continue
        match = EXIFTOOL_TAG.match(line)
        if match:
            depth = len(match.group(1)) // 2 - 1
            entry = last_entry.get(depth)
            if entry is not None and "tag" not in entry:
                entry.update(tag=int(match.group(2), 16), size=int(match.group(3)),
                             type=EXIFTOOL_TYPES.get(match.group(4), -1), count=int(match.group(5)))
                open_blocks[depth].entries.append(entry)
            continue
        match = EXIFTOOL_DUMP.match(line)
        if match:
            depth = len(match.group(1)) // 2 - 1
            entry = last_entry.get(depth)
            if entry is None or "tag" not in entry or entry["data_address"] is not None:
                continue
            entry["data_address"] = int(match.group(2), 16)
            raw = bytes.fromhex(match.group(3).replace(" ", ""))
            if entry["tag"] in (EXIF_POINTER, GPS_POINTER) and depth == 0:
                pointer_value = int.from_bytes(raw[:4], byte_order)
            if entry["size"] <= field_size:
                entry["address"] = entry["data_address"] - (field_size + 4)
            entry["field_size"] = field_size
            if entry["type"] in (SHORT, LONG) and entry["count"] == 1:
                width = 2 if entry["type"] == SHORT else 4
                entry["value"] = int.from_bytes(raw[:width], byte_order)
    return main, subs


# ---------------------------------------------------------------- BigTIFF copies and sub-IFDs

def tiffdump_reads_cleanly(result):
    return result.returncode == 0 and not result.stderr.strip()


def check_bigtiff_copies(quorrin, path, differences, tally):
    """libtiff's tiffcp -8 writes a BigTIFF copy (-B: big-endian). Wherever
    tiffdump reads the copy cleanly, our main chain must equal its own."""
    with tempfile.TemporaryDirectory() as work:
        for name, flags in (("BigTIFF-LE", ["-8", "-L"]), ("BigTIFF-BE", ["-8", "-B"])):
            copy = os.path.join(work, name + ".tif")
            if run(["tiffcp", *flags, path, copy]).returncode != 0 or not os.path.exists(copy):
                continue
            if not tiffdump_reads_cleanly(run(["tiffdump", copy])):
                continue
            chain, variant = tiffdump_listing(copy)
            main, _, _ = our_listing(quorrin, copy)
            if variant != "BigTIFF":
                differences.append(("tiffcp", name, "not BigTIFF", f"tiffcp -8 wrote {variant}"))
                continue
            tally["copies"] += 1
            found = []
            compare_chain("tiffdump", main, chain, found, tally)
            differences.extend((peer, f"{name}:{where}", what, detail) for peer, where, what, detail in found)


SUB_POINTERS = {330, 34665, 40965}


def pointer_offsets(directory_lines):
    """Offsets that the SubIFD, Exif and Interoperability entries of a
    tiffdump listing hold."""
    offsets = []
    for line in directory_lines:
        match = TIFFDUMP_ENTRY.match(line)
        if not match:
            continue
        tag = match.group("tag")
        tag = int(tag, 16) if tag.startswith("0x") else int(tag)
        if tag not in SUB_POINTERS:
            continue
        for value in match.group("values").split():
            if re.fullmatch(r"0x[0-9a-f]+|\d+", value):
                offsets.append(int(value, 0))
    return offsets


def our_blocks(quorrin, path):
    """Every directory of our --sub-ifds listing by its offset: its entries'
    tag, type and count in order, from where it is first listed."""
    result = run([quorrin, "--format", "json", "--sub-ifds", path])
    rows = json.loads(result.stdout.decode("utf-8"))["rows"]
    blocks, open_directories = {}, []
    for row in rows:
        ident = row["identification"]
        if ident == "Number of tags" and not row["tag"]:
            entries = []
            blocks.setdefault(int(row["address"], 16), entries)
            open_directories.append(entries)
        elif ident == "Next IFD offset" and not row["tag"] and open_directories:
            open_directories.pop()
        elif ident in ("End Exif IFD", "End GPS IFD", "End Interoperability IFD") and open_directories:
            open_directories.pop()
        elif row["tag"] and open_directories:
            open_directories[-1].append((int(row["tag"]), int(row["type"]), int(row["count"])))
    return blocks


def check_sub_ifds(quorrin, path, differences, tally):
    """With --sub-ifds, every directory that tiffdump -o reads at a SubIFD,
    Exif or Interoperability offset is one of our blocks, at that offset,
    with the same entries."""
    listing = run(["tiffdump", path])
    pending = pointer_offsets(listing.stdout.decode("latin-1").splitlines())
    if not pending:
        return
    blocks = our_blocks(quorrin, path)
    seen = set()
    while pending:
        offset = pending.pop(0)
        if offset in seen or len(seen) > 200:
            continue
        seen.add(offset)
        result = run(["tiffdump", "-o", str(offset), path])
        lines = result.stdout.decode("latin-1").splitlines()
        first = [i for i, line in enumerate(lines) if TIFFDUMP_DIRECTORY.match(line)]
        if not tiffdump_reads_cleanly(result) or not first:
            continue
        end = first[1] if len(first) > 1 else len(lines)
        theirs = []
        for line in lines[first[0] + 1:end]:
            match = TIFFDUMP_ENTRY.match(line)
            if match:
                tag = match.group("tag")
                theirs.append((int(tag, 16) if tag.startswith("0x") else int(tag),
                               int(match.group("type") or match.group("rawtype")), int(match.group("count"))))
        pending.extend(pointer_offsets(lines[first[0] + 1:end]))
        tally["blocks"] += 1
        where = f"block@{offset:#x}"
        if offset not in blocks:
            differences.append(("tiffdump -o", where, "block missing", f"no block of ours at {offset:#x}"))
        elif blocks[offset] != theirs:
            differences.append(("tiffdump -o", where, "block entries",
                                f"we list {blocks[offset][:6]}..., tiffdump -o {theirs[:6]}..."))


# ---------------------------------------------------------------- maker notes

# exiftool's names of the directories of a maker note, and where ours lie
# below the note's path element.
EXIFTOOL_NOTE_BLOCKS = {"MakerNotes": "MakerNote", "PreviewIFD": "Preview", "NikonScan": "Scan"}
EXIFTOOL_NAMED_BLOCK = re.compile(r"^  ((?:\| )*)\+ \[(\w+) directory with (\d+) entries\]$")


def exiftool_notes(path):
    """The maker-note directories exiftool -v3 lists, in its order: each its
    path below the note ("MakerNote", "MakerNote/Preview"), its entry count,
    and its entries with their tag, type, count and where their values lie
    (for values of four bytes or less, the value field itself)."""
    result = exiftool_v3(path)
    notes, open_blocks, last_entry = [], {}, {}
    for line in result.stdout.decode("latin-1").splitlines():
        match = EXIFTOOL_ANY_BLOCK.match(line)
        if match:
            depth = len(match.group(1)) // 2
            for deeper in [d for d in open_blocks if d >= depth]:
                del open_blocks[deeper]
            block = EXIFTOOL_NAMED_BLOCK.match(line)
            if block and block.group(2) in EXIFTOOL_NOTE_BLOCKS:
                name = EXIFTOOL_NOTE_BLOCKS[block.group(2)]
                parent = open_blocks.get(depth - 1)
                if name == "MakerNote" or parent is not None:
                    directory = {"path": name if parent is None else parent["path"] + "/" + name,
                                 "count": int(block.group(3)), "entries": []}
                    open_blocks[depth] = directory
                    notes.append(directory)
            continue
        match = EXIFTOOL_ENTRY.match(line)
        if match:
            depth = len(match.group(1)) // 2 - 1
            last_entry[depth] = {"index": int(match.group(2)), "data_address": None} if depth in open_blocks else None
            continue
        match = EXIFTOOL_TAG.match(line)
        if match:
            depth = len(match.group(1)) // 2 - 1
            entry = last_entry.get(depth)
            if entry is not None and "tag" not in entry:
                entry.update(tag=int(match.group(2), 16), type=EXIFTOOL_TYPES.get(match.group(4), -1),
                             count=int(match.group(5)))
                open_blocks[depth]["entries"].append(entry)
            continue
        match = EXIFTOOL_DUMP.match(line)
        if match:
            entry = last_entry.get(len(match.group(1)) // 2 - 1)
            if entry is not None and "tag" in entry and entry["data_address"] is None:
                entry["data_address"] = int(match.group(2), 16)
    return notes


def our_notes(quorrin, path):
    """The maker-note directories of our --maker-notes listing, in listing
    order, as exiftool_notes gives them: the values of an entry lie where its
    facts say, or in its value field."""
    result = run([quorrin, "--format", "json", "--maker-notes", path])
    rows = json.loads(result.stdout.decode("utf-8"))["rows"]
    notes, by_path = [], {}
    for row in rows:
        at = row.get("at", {})
        directory = at.get("directory", "")
        if "/MakerNote" not in directory:
            continue
        if at["kind"] == "entry-count":
            by_path[directory] = {"path": directory[directory.index("/MakerNote") + 1:],
                                  "count": int(row["value"]), "entries": []}
            notes.append(by_path[directory])
        elif at["kind"] == "entry" and row["tag"] and directory in by_path:
            entries = by_path[directory]["entries"]
            entries.append({"index": len(entries), "tag": int(row["tag"]), "type": int(row["type"]),
                            "count": int(row["count"]),
                            "data_address": at["values"]["start"] if "values" in at else at["start"] + 8})
    return notes


def check_maker_notes(quorrin, path, differences, tally):
    theirs = exiftool_notes(path)
    ours = our_notes(quorrin, path) if theirs else []
    if not theirs:
        return
    for number, (mine, other) in enumerate(zip(ours, theirs)):
        where = f"{other['path']}#{number}"

        def note(what, detail):
            differences.append(("exiftool", where, what, detail))

        tally["note_directories"] += 1
        if mine["path"] != other["path"]:
            note("note directory", f"we list {mine['path']}, exiftool {other['path']}")
            continue
        if mine["count"] != other["count"]:
            note("note entry count", f"we read {mine['count']} entries, exiftool {other['count']}")
        if len(mine["entries"]) != len(other["entries"]):
            note("note entries", f"we list {len(mine['entries'])} entries, exiftool {len(other['entries'])}")
        for a, b in zip(mine["entries"], other["entries"]):
            tally["note_entries"] += 1
            fields = (a["tag"], a["type"], a["count"])
            if fields != (b["tag"], b["type"], b["count"]):
                note("note entry fields", f"entry {a['index']}: we list tag/type/count {fields}, exiftool "
                                          f"{(b['tag'], b['type'], b['count'])}")
            elif b["data_address"] is not None and a["data_address"] != b["data_address"]:
                note("note values", f"entry {a['index']} (tag {a['tag']}): we find the values at "
                                    f"{a['data_address']:#x}, exiftool at {b['data_address']:#x}")
    if len(ours) != len(theirs):
        differences.append(("exiftool", "MakerNote", "note directories",
                            f"we list {len(ours)} maker-note directories, exiftool {len(theirs)}"))


# ---------------------------------------------------------------- comparison

def compare_directory(peer, name, ours, theirs, by_index, differences, tally):
    """Differences between one directory of ours and the peer's, as
    (peer, where, what, detail); tally counts what was compared."""
    def note(what, detail):
        differences.append((peer, name, what, detail))

    if theirs.offset is not None and ours.offset != theirs.offset:
        note("offset", f"we list it at {ours.offset:#x}, {peer} at {theirs.offset:#x}")
    if ours.kind == "IFD" and ours.next_offset is not None and theirs.next_offset is not None \
            and ours.next_offset != theirs.next_offset:
        note("next offset", f"we read {ours.next_offset:#x}, {peer} {theirs.next_offset:#x}")

    if by_index:
        pairs, ours_by_index = [], {e["index"]: e for e in ours.entries}
        for entry in theirs.entries:
            if entry["index"] in ours_by_index:
                pairs.append((ours_by_index.pop(entry["index"]), entry))
            else:
                note("entries past ours", f"{peer} lists entry {entry['index']} (tag {entry['tag']}) that we do not")
        for index in sorted(ours_by_index):
            if index < len(theirs.entries) or any(e["index"] > index for e in theirs.entries):
                note("peer skips entries", f"{peer} leaves out entry {index} (tag {ours_by_index[index]['tag']})")
            else:
                note("entries past peer's", f"we list entry {index} (tag {ours_by_index[index]['tag']}), {peer} does not")
    else:
        pairs = list(zip(ours.entries, theirs.entries))
        if len(ours.entries) > len(theirs.entries):
            note("entries past peer's", f"we list {len(ours.entries)} entries, {peer} {len(theirs.entries)}")
        elif len(ours.entries) < len(theirs.entries):
            note("entries past ours", f"we list {len(ours.entries)} entries, {peer} {len(theirs.entries)}")

    tally["entries"] += len(pairs)
    for mine, other in pairs:
        fields = (mine["tag"], mine["type"], mine["count"])
        if fields != (other["tag"], other["type"], other["count"]):
            note("entry fields", f"entry {mine['index']}: we list tag/type/count {fields}, "
                                 f"{peer} {(other['tag'], other['type'], other['count'])}")
            continue
        if other["address"] is not None and mine["address"] != other["address"]:
            note("entry address", f"entry {mine['index']}: we list it at {mine['address']:#x}, "
                                  f"{peer} at {other['address']:#x}")
        compare_value_offset(peer, mine, other, note, tally)
        if other["value"] is None or mine["type"] not in (SHORT, LONG) or mine["count"] != 1:
            continue
        tally["values"] += 1
        if mine["value"] != other["value"]:
            note("value", f"entry {mine['index']} (tag {mine['tag']}): we read {mine['value']}, "
                          f"{peer} {other['value']}")


def compare_value_offset(peer, mine, other, note, tally):
    """An entry whose values do not fit in its 4-byte field holds their
    offset there, and V/Off. must show that offset."""
    if other.get("data_address") is None or other["size"] <= other.get("field_size", 4):
        return
    tally["offsets"] += 1
    if mine["word"] != other["data_address"]:
        note("value offset", f"entry {mine['index']} (tag {mine['tag']}, type {mine['type']}, count "
                             f"{mine['count']}): V/Off. shows {mine['word']:#x}, {peer} finds the values at "
                             f"{other['data_address']:#x}")


def compare_main_value_offsets(peer, ours, theirs, differences, tally):
    """The value offsets of the main directories, entry by entry where both
    readers list the same entry; tiffdump does not show them."""
    for number, (mine, other) in enumerate(zip(ours, theirs)):
        def note(what, detail, where=f"IFD{number}"):
            differences.append((peer, where, what, detail))
        ours_by_index = {e["index"]: e for e in mine.entries}
        for entry in other.entries:
            match = ours_by_index.get(entry["index"])
            if match and (match["tag"], match["type"], match["count"]) == \
                    (entry["tag"], entry["type"], entry["count"]):
                compare_value_offset(peer, match, entry, note, tally)


def compare_chain(peer, ours, theirs, differences, tally):
    for number, (mine, other) in enumerate(zip(ours, theirs)):
        compare_directory(peer, f"IFD{number}", mine, other, False, differences, tally)
    if len(theirs) > len(ours):
        differences.append((peer, "chain", "directories past ours",
                            f"we list {len(ours)} directories, {peer} {len(theirs)}"))
    elif len(theirs) < len(ours):
        differences.append((peer, "chain", "directories past peer's",
                            f"we list {len(ours)} directories, {peer} {len(theirs)}"))


def compare_subdirectories(peer, ours, theirs, differences, tally):
    for kind in ("Exif", "GPS"):
        mine = [d for d in ours if d.kind == kind]
        other = [d for d in theirs if d.kind == kind]
        for number, (a, b) in enumerate(zip(mine, other)):
            compare_directory(peer, f"{kind}{number}", a, b, True, differences, tally)
        if len(other) != len(mine):
            what = "directories past ours" if len(other) > len(mine) else "directories past peer's"
            differences.append((peer, kind, what, f"we list {len(mine)} {kind} directories, {peer} {len(other)}"))


def load_expectations():
    expected = {}
    with open(EXPECTATIONS, newline="", encoding="utf-8") as table:
        for row in csv.DictReader((line for line in table if not line.startswith("#")), delimiter="\t"):
            key = (row["peer"], row["where"], row["difference"])
            if not row["reason"].strip():
                raise SystemExit(f"{EXPECTATIONS}: {row['file']}: {key} has no reason")
            expected.setdefault(row["file"], {})[key] = row["reason"]
    return expected


def check_file(quorrin, corpus, name, expected):
    path = os.path.join(corpus, name)
    main, subs, stop = our_listing(quorrin, path)
    with open(path, "rb") as stream:
        little_endian = stream.read(2) == b"II"

    differences = []
    tally = {"entries": 0, "values": 0, "offsets": 0, "copies": 0, "blocks": 0, "note_directories": 0,
             "note_entries": 0}
    chain, variant = tiffdump_listing(path)
    if not chain and main:
        differences.append(("tiffdump", "file", "refuses", "tiffdump lists no directory"))
    elif variant not in ("ClassicTIFF", "BigTIFF"):
        differences.append(("tiffdump", "file", variant, f"tiffdump reads the file as {variant}"))
    else:
        compare_chain("tiffdump", main, chain, differences, tally)
    check_bigtiff_copies(quorrin, path, differences, tally)
    check_sub_ifds(quorrin, path, differences, tally)
    exiftool_main, exiftool_subs = exiftool_listing(path, little_endian, field_size_of(path))
    compare_main_value_offsets("exiftool", main, exiftool_main, differences, tally)
    compare_subdirectories("exiftool", subs, exiftool_subs, differences, tally)
    check_maker_notes(quorrin, path, differences, tally)

    found = {}
    for peer, where, what, detail in differences:
        found.setdefault((peer, where, what), []).append(detail)
    wanted = expected.get(name, {})
    ok = True
    for key, details in sorted(found.items()):
        if key in wanted:
            print(f"{name}: expected difference {key}: {wanted[key]}")
            continue
        ok = False
        for detail in details:
            print(f"{name}: UNEXPECTED difference {key}: {detail}")
    for key in sorted(set(wanted) - set(found)):
        ok = False
        print(f"{name}: expected difference {key} no longer found; update {os.path.basename(EXPECTATIONS)}")
    print(f"{name}: {len(main)} main and {len(subs)} sub-directories; {tally['entries']} entries, "
          f"{tally['values']} single SHORT/LONG values and {tally['offsets']} value offsets compared; "
          f"{tally['copies']} BigTIFF copies and {tally['blocks']} sub-IFD, Exif and Interoperability "
          f"blocks checked against tiffdump; {tally['note_directories']} maker-note directories with "
          f"{tally['note_entries']} entries checked against exiftool"
          f"{'; stopped: ' + stop if stop else ''}: {'agrees' if ok else 'DIFFERS'}")
    return ok


def missing_tool():
    return next((tool for tool in ("tiffdump", "tiffcp", "exiftool") if shutil.which(tool) is None), None)


def main(argv):
    if len(argv) < 4:
        print(__doc__)
        return 2
    quorrin, corpus, names = argv[1], argv[2], argv[3:]
    if not os.path.isdir(corpus):
        print(f"skipped: the corpus folder {corpus} is absent")
        return SKIPPED
    if missing_tool():
        print(f"skipped: {missing_tool()} is not installed (scripts/install-deps installs it)")
        return SKIPPED
    expected = load_expectations()
    if names == ["--all"]:
        names = sorted(n for n in os.listdir(corpus) if n != "MANIFEST.tsv")
    unknown = sorted(set(expected) - set(os.listdir(corpus)))
    if unknown:
        print(f"{os.path.basename(EXPECTATIONS)} names files the corpus lacks: {', '.join(unknown)}")
        return 1
    results = [check_file(quorrin, corpus, name, expected) for name in names]
    return 0 if all(results) else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
