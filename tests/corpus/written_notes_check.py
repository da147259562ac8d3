#!/usr/bin/env python3
"""Maker notes as other programs write them, checked against exiftool -v3.

The corpus holds few raw files. exiv2 writes maker notes of many makes into a
file when it is told to set a maker-note tag, and exiftool writes a Canon
note with its footer when it copies one; both are independent of us and of
each other. This writes a small TIFF in either byte order, has exiv2 write a
note of each make it knows into a copy, and has exiftool copy the Canon note
into another; then every file goes through peer_check.py's comparison:
every maker-note directory exiftool -v3 finds must be ours too, with the same
entries and their values where exiftool finds them. Each file must hold a
note that exiftool reads as a directory, so that nothing passes by being
empty.

With a second argument, the tests' builder's note of every form (written by
write_note_samples, in files of either byte order) goes through the same
comparison: each form's layout as this program reads it against exiftool's
reading of it.

Usage: written_notes_check.py QUORRIN_LIST [WRITE_NOTE_SAMPLES]
Exit status: 0 when every note agrees, 1 when not, 77 (skipped) when exiv2,
exiftool or libtiff's tools are absent.
"""

import os
import shutil
import struct
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import peer_check  # noqa: E402

SKIPPED = 77

# The make to set, and the maker-note tags exiv2 is asked to write.
NOTES = [
    ("canon", "Canon", ["Exif.Canon.OwnerName Quorrin", "Exif.Canon.FirmwareVersion 1.0.0",
                        "Exif.CanonCs.Macro 2"]),
    ("nikon3", "NIKON CORPORATION", ["Exif.Nikon3.Quality FINE", "Exif.Nikon3.ISOSettings 100 200"]),
    ("nikon2", "NIKON", ["Exif.Nikon2.Quality 1"]),
    ("olympus", "OLYMPUS OPTICAL CO.,LTD", ["Exif.Olympus.Quality 2"]),
    ("olympus2", "OLYMPUS IMAGING CORP.", ["Exif.Olympus2.Quality 2"]),
    ("fujifilm", "FUJIFILM", ["Exif.Fujifilm.Quality NORMAL"]),
    ("sony", "SONY", ["Exif.Sony1.Quality 1"]),
    ("pentax", "PENTAX Corporation", ["Exif.Pentax.Quality 1"]),
    ("panasonic", "Panasonic", ["Exif.Panasonic.Quality 2"]),
    ("samsung", "SAMSUNG", ["Exif.Samsung2.ColorSpace 1"]),
    ("sigma", "SIGMA", ["Exif.Sigma.Quality Hi"]),
    ("minolta", "Konica Minolta", ["Exif.Minolta.Quality 2"]),
    ("casio", "CASIO", ["Exif.Casio.Quality 2"]),
    ("casio2", "CASIO COMPUTER CO.,LTD.", ["Exif.Casio2.QualityMode 2"]),
]


# Where exiftool reads a note otherwise than we do, and why we hold to ours.
GE_BASE = (
    "exiftool guesses a GE note's base (its FixBase) from where the values would begin without a next-IFD "
    "offset, 4 bytes before where the note's own TIFF header puts them; we count from that header, as in the "
    "Nikon form GE's follows")
EXPECTED = {
    "built/be-Nikontype2.tif": {
        ("exiftool", "MakerNote#0", "note entries"):
            "exiftool reads a Nikon type 2 note as little-endian whatever the file; the builder writes it in "
            "the file's byte order, big-endian here, as we read it",
        ("exiftool", "MakerNote#0", "note entry count"): "the same: exiftool reads the count the other way round",
    },
    "built/le-GEownTIFFheader.tif": {("exiftool", "MakerNote#0", "note values"): GE_BASE},
    "built/be-GEownTIFFheader.tif": {("exiftool", "MakerNote#0", "note values"): GE_BASE},
    "nikon2-be.tif": {
        ("exiftool", "MakerNote#0", "note entries"):
            "exiftool reads a Nikon type 2 note as little-endian whatever the file; exiv2 writes it in the "
            "file's byte order, big-endian here, as we read it (exiftool warns of a bad format, 768, for its "
            "one entry, which is SHORT 3 read the other way round)",
    },
}


def plain_tiff(little_endian):
    """A 1x1 grey image, uncompressed, in one strip."""
    order = "<" if little_endian else ">"
    tags = [(256, 3, 1), (257, 3, 1), (258, 3, 8), (259, 3, 1), (262, 3, 1), (273, 4, 0), (277, 3, 1),
            (278, 3, 1), (279, 4, 1)]
    data = 8 + 2 + 12 * len(tags) + 4
    out = (b"II*\0" if little_endian else b"MM\0*") + struct.pack(order + "IH", 8, len(tags))
    for tag, kind, value in tags:
        if tag == 273:
            value = data
        field = struct.pack(order + "HH", value, 0) if kind == 3 else struct.pack(order + "I", value)
        out += struct.pack(order + "HHI", tag, kind, 1) + field
    return out + struct.pack(order + "I", 0) + b"\x80"


def run(command):
    return subprocess.run(command, capture_output=True, text=True, check=False)


def main(argv):
    if len(argv) not in (2, 3):
        print(__doc__)
        return 2
    quorrin = argv[1]
    writer = argv[2] if len(argv) == 3 else None
    missing = next((tool for tool in ("exiv2", "exiftool", "tiffdump", "tiffcp") if shutil.which(tool) is None),
                   None)
    if missing:
        print(f"skipped: {missing} is not installed (scripts/install-deps installs it)")
        return SKIPPED
    ok = True
    with tempfile.TemporaryDirectory() as folder:
        names = []
        for little_endian in (True, False):
            suffix = "-le" if little_endian else "-be"
            for name, make, sets in NOTES:
                path = os.path.join(folder, name + suffix + ".tif")
                with open(path, "wb") as stream:
                    stream.write(plain_tiff(little_endian))
                command = ["exiv2", "-M", f"set Exif.Image.Make {make}", "-M", "set Exif.Photo.ExposureTime 1/100"]
                for setting in sets:
                    command += ["-M", "set " + setting]
                result = run(command + [path])
                if result.returncode != 0:
                    print(f"{name}{suffix}: exiv2 failed: {result.stderr.strip()}")
                    ok = False
                    continue
                names.append(os.path.basename(path))
            # exiftool's copy of the Canon note carries its footer.
            copy = os.path.join(folder, "canon-copied" + suffix + ".tif")
            with open(copy, "wb") as stream:
                stream.write(plain_tiff(little_endian))
            result = run(["exiftool", "-q", "-overwrite_original", "-tagsfromfile",
                          os.path.join(folder, "canon" + suffix + ".tif"), "-makernotes", "-make", copy])
            if result.returncode != 0:
                print(f"canon-copied{suffix}: exiftool failed: {result.stderr.strip()}")
                ok = False
            else:
                names.append(os.path.basename(copy))
        if writer:
            built = os.path.join(folder, "built")
            os.mkdir(built)
            result = run([writer, built])
            if result.returncode != 0:
                print(f"{writer} failed: {result.stderr.strip()}")
                ok = False
            names += [os.path.join("built", name) for name in sorted(os.listdir(built))]
        for name in names:
            path = os.path.join(folder, name)
            if not peer_check.exiftool_notes(path):
                print(f"{name}: exiftool finds no maker-note directory in it")
                ok = False
                continue
            ok = peer_check.check_file(quorrin, folder, name, EXPECTED) and ok
    print("every note agrees with exiftool" if ok else "some notes DIFFER")
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
