#!/usr/bin/python3
"""The writers' suite: files written by the mainstream TIFF writers of Debian,
then checked by quorrin-check in one batch. No file may get an error or a
warning, except the true faults named in EXPECTED, each with its reason.

Runs under Debian's own Python (/usr/bin/python3), which is the one that
python3-pil, python3-tifffile and python3-numpy serve. The files are written
afresh into OUTDIR at every run; nothing binary is kept in the sources.

usage: writers_check.py QUORRIN_CHECK OUTDIR
"""
import concurrent.futures
import json
import os
import shutil
import subprocess
import sys

WIDTH, HEIGHT = 80, 60  # not whole tiles of 32, nor whole strips of 16 rows

# True faults of what a writer wrote or was asked to write: (file, code) and
# why. A listed pair that no longer occurs fails the test too, so that the
# table stays true.
def _edit_leaves(what):
    return f"tiffset writes the changed directory at the end of the file and leaves {what} behind, unlinked"


EXPECTED = {
    ("gdal-sparse-strips.tif", "data-zero"): "asked for a sparse file: GDAL writes offset 0 and byte count 0 for "
                                             "blocks never written",
    ("gdal-sparse-tiles.tif", "data-zero"): "asked for a sparse file: GDAL writes offset 0 and byte count 0 for "
                                            "blocks never written",
    ("vips-ccittfax4-8bit.tif", "data-zero"): "asked for Group 4 of an 8-bit image, vips writes no image data: "
                                              "one strip at offset 0 of 0 bytes",
    ("netpbm-pamtotiff-rgba.tif", "samples-photometric"): "pamtotiff writes RGB with 4 samples and no ExtraSamples "
                                                          "for an RGB_ALPHA image; libtiff warns as it reads it",
    ("tifffile-extratags.tif", "entry-duplicate"): "tifffile writes the description given and its own JSON shape "
                                                   "as two ImageDescription entries",
    ("tifffile-extratags.tif", "entry-order"): "the second ImageDescription entry is not greater than the first",
    ("tifffile-multipage-append.tif", "entry-duplicate"): "each page: the description given and tifffile's JSON "
                                                          "shape, two ImageDescription entries",
    ("tifffile-multipage-append.tif", "entry-order"): "each page: the second ImageDescription entry is not "
                                                      "greater than the first",
    ("tiffset-description-le.tif", "orphan-directory"): _edit_leaves("the old IFD0"),
    ("tiffset-description-be-tiles.tif", "orphan-directory"): _edit_leaves("the old IFD0"),
    ("tiffset-description-bigtiff.tif", "orphan-directory"): _edit_leaves("the old IFD0"),
    ("tiffset-description-cog.tif", "orphan-directory"): _edit_leaves("the old IFD0"),
    ("tiffset-software-page2.tif", "orphan-directory"): _edit_leaves("the old IFD1"),
    ("tiffset-short-value.tif", "orphan-directory"): _edit_leaves("the old IFD0, which gained an entry"),
    ("tiffset-two-edits.tif", "orphan-directory"): _edit_leaves("both earlier IFD0s, one per edit"),
    **{(f"exiv2-metadata-{name}.tif", code): f"exiv2 adds the {what} directory the tags set need but not its "
                                             f"required version tag"
       for name in ["le", "lzw", "be-tiles", "gdal"]
       for code, what in [("exif-version", "Exif"), ("gps-version", "GPS")]},
}

def source_images(folder):
    """A few small images in the netpbm formats, which every writer reads: of
    WIDTH x HEIGHT, and named odd-* of odd size (rows of 1-bit and 4-bit
    samples padded to whole bytes, partial tiles and strips)."""
    for prefix, width, height in [("", WIDTH, HEIGHT), ("odd-", 75, 45)]:
        def path(name):
            return os.path.join(folder, prefix + name)

        def rgb(x, y):
            return ((x * 255) // (width - 1), (y * 255) // (height - 1), ((x ^ y) * 7) & 255)
        size = b"%d %d" % (width, height)
        pixels = bytes(v for y in range(height) for x in range(width) for v in rgb(x, y))
        with open(path("rgb.ppm"), "wb") as f:
            f.write(b"P6 " + size + b" 255\n" + pixels)
        gray = bytes((x * 3 + y * 2) & 255 for y in range(height) for x in range(width))
        with open(path("gray.pgm"), "wb") as f:
            f.write(b"P5 " + size + b" 255\n" + gray)
        gray16 = b"".join(((x * 800 + y * 300) & 0xFFFF).to_bytes(2, "big") for y in range(height) for x in range(width))
        with open(path("gray16.pgm"), "wb") as f:
            f.write(b"P5 " + size + b" 65535\n" + gray16)
        rows = []
        for y in range(height):
            bits = [1 if ((x // 5 + y // 5) % 2 or x == y) else 0 for x in range(width)]
            rows.append(bytes(sum(b << (7 - i) for i, b in enumerate(bits[k:k + 8])) for k in range(0, width, 8)))
        with open(path("bilevel.pbm"), "wb") as f:
            f.write(b"P4 " + size + b"\n" + b"".join(rows))
        alpha = bytes(v for y in range(height) for x in range(width) for v in (*rgb(x, y), (x * 4) & 255))
        with open(path("rgba.pam"), "wb") as f:
            f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (width, height)
                    + alpha)
        with open(path("rgb.raw"), "wb") as f:
            f.write(pixels)


def odd_sizes(c):
    """Images of odd size: partial tiles and strips, rows padded to whole bytes,
    and uncompressed YCbCr with subsampled chroma."""
    c.add("libtiff", "odd-bilevel.tif", ["ppm2tiff", "-c", "none", "{src}/odd-bilevel.pbm", "{out}"])
    c.add("libtiff", "odd-rgb-packbits.tif", ["ppm2tiff", "{src}/odd-rgb.ppm", "{out}"])
    c.add("libtiff", "odd-planar-tiles.tif",
          ["tiffcp", "-p", "separate", "-t", "-w", "16", "-l", "16", "{dir}/libtiff-odd-rgb-packbits.tif", "{out}"])
    c.add("libtiff", "odd-jpeg-ycbcr.tif", ["tiffcp", "-c", "jpeg", "{dir}/libtiff-odd-rgb-packbits.tif", "{out}"])
    c.add("libtiff", "odd-ycbcr-uncompressed.tif",
          ["tiffcp", "-c", "none", "{dir}/libtiff-odd-jpeg-ycbcr.tif", "{out}"])
    c.add("libtiff", "odd-ycbcr-uncompressed-tiles.tif",
          ["tiffcp", "-c", "none", "-t", "-w", "16", "-l", "16", "{dir}/libtiff-odd-jpeg-ycbcr.tif", "{out}"])
    c.add("imagemagick", "odd-gray-depth4.tif", ["convert", "{src}/odd-gray.pgm", "-depth", "4", "{out}"])
    c.add("graphicsmagick", "odd-gray-depth4.tif", ["gm", "convert", "{src}/odd-gray.pgm", "-depth", "4", "{out}"])
    c.add("netpbm", "odd-bilevel.tif", ["sh", "-c", "pamtotiff -rowsperstrip=4 {src}/odd-bilevel.pbm > {out}"])
    c.add("vips", "odd-bitdepth2.tif", ["vips", "copy", "{src}/odd-gray.pgm", "{out}[bitdepth=2]"])
    c.add("gdal", "odd-nbits4-tiles.tif",
          ["gdal_translate", "-q", "-ot", "Byte", "-scale", "0", "255", "0", "15", "-co", "NBITS=4", "-co", "TILED=YES",
           "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16", "{src}/odd-gray.pgm", "{out}"])
    c.add("gdal", "odd-nbits2-rgb.tif",
          ["gdal_translate", "-q", "-scale", "0", "255", "0", "3", "-co", "NBITS=2", "{src}/odd-rgb.ppm", "{out}"])


class Cases:
    """The files to write: each a name, its writer and its steps, every step a
    command (a list of arguments, {src} the source folder, {out} the file) or
    a Python function of the output path."""

    def __init__(self):
        self.cases = []

    def add(self, writer, name, *steps):
        self.cases.append((writer, name, steps))


def libtiff(c):
    c.add("libtiff", "ppm2tiff-none.tif", ["ppm2tiff", "-c", "none", "{src}/rgb.ppm", "{out}"])
    c.add("libtiff", "ppm2tiff-gray-lzw.tif", ["ppm2tiff", "-c", "lzw", "-r", "7", "{src}/gray.pgm", "{out}"])
    c.add("libtiff", "ppm2tiff-bilevel-packbits.tif", ["ppm2tiff", "-c", "packbits", "{src}/bilevel.pbm", "{out}"])
    c.add("libtiff", "raw2tiff-rgb.tif",
          ["raw2tiff", "-w", str(WIDTH), "-l", str(HEIGHT), "-b", "3", "-d", "byte", "-p", "rgb",
           "{src}/rgb.raw", "{out}"])
    base = "{dir}/libtiff-ppm2tiff-none.tif"
    bilevel = "{dir}/libtiff-ppm2tiff-bilevel-packbits.tif"
    for method in ["none", "lzw:2", "zip:2", "packbits", "jpeg", "jpeg:r:90", "lzma:2", "zstd:2", "webp", "lerc",
                   "lerc:0:s1", "lerc:0:s2"]:
        tag = method.replace(":", "")
        c.add("libtiff", f"tiffcp-{tag}-strips-le.tif", ["tiffcp", "-L", "-r", "16", "-c", method, base, "{out}"])
        c.add("libtiff", f"tiffcp-{tag}-tiles-be.tif",
              ["tiffcp", "-B", "-t", "-w", "32", "-l", "32", "-c", method, base, "{out}"])
    for method in ["g3", "g3:2d:fill", "g4", "jbig", "none"]:
        tag = method.replace(":", "")
        c.add("libtiff", f"tiffcp-bilevel-{tag}.tif", ["tiffcp", "-c", method, bilevel, "{out}"])
    c.add("libtiff", "tiffcp-bigtiff-strips-le.tif", ["tiffcp", "-8", "-L", "-c", "zip", base, "{out}"])
    c.add("libtiff", "tiffcp-bigtiff-tiles-be.tif",
          ["tiffcp", "-8", "-B", "-t", "-w", "16", "-l", "16", "-c", "lzw", base, "{out}"])
    c.add("libtiff", "tiffcp-separate-planes.tif", ["tiffcp", "-p", "separate", "-c", "lzw", base, "{out}"])
    c.add("libtiff", "tiffcp-separate-planes-tiles-be.tif",
          ["tiffcp", "-B", "-p", "separate", "-t", "-c", "zip", base, "{out}"])
    c.add("libtiff", "tiffcp-multipage.tif",
          ["tiffcp", "-c", "lzw", base, "{dir}/libtiff-ppm2tiff-gray-lzw.tif", bilevel, "{out}"])
    c.add("libtiff", "tiffcrop-rotated.tif", ["tiffcrop", "-R", "90", base, "{out}"])
    c.add("libtiff", "tiffcrop-zone.tif", ["tiffcrop", "-U", "px", "-z", "1,1,40,30", base, "{out}"])
    c.add("libtiff", "tiff2rgba.tif", ["tiff2rgba", "-c", "lzw", base, "{out}"])
    c.add("libtiff", "tiff2bw.tif", ["tiff2bw", base, "{out}"])
    c.add("libtiff", "tiffmedian-palette.tif", ["tiffmedian", "-c", "lzw", base, "{out}"])
    c.add("libtiff", "tiffdither.tif", ["tiffdither", "-c", "g4", "{dir}/libtiff-ppm2tiff-gray-lzw.tif", "{out}"])
    c.add("libtiff", "pal2rgb.tif", ["pal2rgb", "{dir}/libtiff-tiffmedian-palette.tif", "{out}"])


def imagemagick(c, tool, writer):
    for method in ["None", "LZW", "Zip", "JPEG", "RLE", "LZMA", "Zstd", "WebP"]:
        c.add(writer, f"{method.lower()}-strips-le.tif",
              [*tool, "{src}/rgb.ppm", "-compress", method, "-define", "tiff:endian=lsb", "{out}"])
        c.add(writer, f"{method.lower()}-tiles-be.tif",
              [*tool, "{src}/rgb.ppm", "-compress", method, "-define", "tiff:endian=msb",
               "-define", "tiff:tile-geometry=32x32", "{out}"])
    for method in ["Group4", "Fax"]:
        c.add(writer, f"bilevel-{method.lower()}.tif", [*tool, "{src}/bilevel.pbm", "-compress", method, "{out}"])
    c.add(writer, "multipage.tif",
          [*tool, "{src}/rgb.ppm", "{src}/gray.pgm", "{src}/bilevel.pbm", "-compress", "LZW", "{out}"])
    c.add(writer, "rgba.tif", [*tool, "{src}/rgba.pam", "-compress", "Zip", "{out}"])
    c.add(writer, "cmyk.tif", [*tool, "{src}/rgb.ppm", "-colorspace", "CMYK", "{out}"])
    c.add(writer, "palette.tif", [*tool, "{src}/rgb.ppm", "-colors", "16", "-type", "Palette", "{out}"])
    c.add(writer, "gray16.tif", [*tool, "{src}/gray16.pgm", "-depth", "16", "-compress", "Zip", "{out}"])
    c.add(writer, "gray.tif", [*tool, "{src}/gray.pgm", "-compress", "LZW", "{out}"])
    c.add(writer, "ptif.tif", [*tool, "{src}/rgb.ppm", "-compress", "JPEG", "PTIF:{out}"])


def magick(c):
    imagemagick(c, ["convert"], "imagemagick")
    c.add("imagemagick", "tiff64.tif", ["convert", "{src}/rgb.ppm", "-compress", "LZW", "TIFF64:{out}"])
    c.add("imagemagick", "exif.tif",
          ["convert", "{dir}/imagemagick-rgba.tif", "-set", "comment", "written for the check",
           "-define", "tiff:exif-properties=true", "{out}"])


def graphicsmagick(c):
    imagemagick(c, ["gm", "convert"], "graphicsmagick")
    c.add("graphicsmagick", "float16.tif",
          ["gm", "convert", "{src}/gray.pgm", "-define", "tiff:sample-format=ieeefp", "-depth", "32", "{out}"])


def netpbm(c):
    for method in ["none", "packbits", "lzw", "flate", "adobeflate"]:
        c.add("netpbm", f"pamtotiff-{method}.tif", ["sh", "-c", f"pamtotiff -{method} {{src}}/rgb.ppm > {{out}}"])
    c.add("netpbm", "pamtotiff-lzw-predictor.tif",
          ["sh", "-c", "pamtotiff -lzw -predictor=2 -rowsperstrip=7 {src}/rgb.ppm > {out}"])
    c.add("netpbm", "pamtotiff-gray.tif", ["sh", "-c", "pamtotiff -minisblack {src}/gray.pgm > {out}"])
    c.add("netpbm", "pamtotiff-gray16.tif", ["sh", "-c", "pamtotiff -flate {src}/gray16.pgm > {out}"])
    c.add("netpbm", "pamtotiff-palette.tif",
          ["sh", "-c", "pnmquant 16 {src}/rgb.ppm 2>/dev/null | pamtotiff -indexbits=4 > {out}"])
    c.add("netpbm", "pamtotiff-rgba.tif", ["sh", "-c", "pamtotiff {src}/rgba.pam > {out}"])
    for method in ["g3", "g4"]:
        c.add("netpbm", f"pamtotiff-bilevel-{method}.tif", ["sh", "-c", f"pamtotiff -{method} {{src}}/bilevel.pbm > {{out}}"])
    c.add("netpbm", "pamtotiff-bilevel-msb2lsb.tif",
          ["sh", "-c", "pamtotiff -g3 -msb2lsb {src}/bilevel.pbm > {out}"])
    c.add("netpbm", "pnmtotiffcmyk.tif", ["sh", "-c", "pnmtotiffcmyk -lzw {src}/rgb.ppm > {out}"])


def vips(c):
    for method in ["none", "jpeg", "deflate", "packbits", "lzw", "webp", "zstd"]:
        c.add("vips", f"{method}-strips.tif", ["vips", "copy", "{src}/rgb.ppm", f"{{out}}[compression={method}]"])
        c.add("vips", f"{method}-tiles.tif",
              ["vips", "copy", "{src}/rgb.ppm", f"{{out}}[compression={method},tile,tile-width=32,tile-height=32]"])
    c.add("vips", "ccittfax4.tif", ["vips", "copy", "{src}/bilevel.pbm", "{out}[compression=ccittfax4,bitdepth=1]"])
    c.add("vips", "ccittfax4-8bit.tif", ["vips", "copy", "{src}/bilevel.pbm", "{out}[compression=ccittfax4]"])
    c.add("vips", "pyramid.tif",
          ["vips", "copy", "{src}/rgb.ppm", "{out}[compression=deflate,tile,tile-width=16,tile-height=16,pyramid]"])
    c.add("vips", "pyramid-subifd.tif",
          ["vips", "copy", "{src}/rgb.ppm",
           "{out}[compression=lzw,tile,tile-width=16,tile-height=16,pyramid,subifd]"])
    c.add("vips", "bigtiff.tif", ["vips", "copy", "{src}/rgb.ppm", "{out}[bigtiff,compression=lzw,predictor=horizontal]"])
    c.add("vips", "gray16.tif", ["vips", "copy", "{src}/gray16.pgm", "{out}[compression=zstd]"])
    c.add("vips", "gray-bitdepth4.tif", ["vips", "copy", "{src}/gray.pgm", "{out}[bitdepth=4]"])
    c.add("vips", "rgba.tif", ["vips", "copy", "{dir}/imagemagick-rgba.tif", "{out}[compression=deflate]"])


def gdal(c):
    translate = ["gdal_translate", "-q", "-of", "GTiff"]
    for method in ["NONE", "LZW", "DEFLATE", "PACKBITS", "JPEG", "LZMA", "ZSTD", "WEBP", "LERC", "LERC_DEFLATE",
                   "LERC_ZSTD"]:
        c.add("gdal", f"{method.lower()}-strips-le.tif", [*translate, "-co", f"COMPRESS={method}", "{src}/rgb.ppm", "{out}"])
        c.add("gdal", f"{method.lower()}-tiles-be.tif",
              [*translate, "-co", f"COMPRESS={method}", "-co", "TILED=YES", "-co", "BLOCKXSIZE=32",
               "-co", "BLOCKYSIZE=32", "-co", "ENDIANNESS=BIG", "{src}/rgb.ppm", "{out}"])
    c.add("gdal", "jpeg-ycbcr.tif", [*translate, "-co", "COMPRESS=JPEG", "-co", "PHOTOMETRIC=YCBCR", "{src}/rgb.ppm", "{out}"])
    c.add("gdal", "band-interleaved.tif", [*translate, "-co", "INTERLEAVE=BAND", "-co", "COMPRESS=LZW", "{src}/rgb.ppm", "{out}"])
    c.add("gdal", "bigtiff-le.tif", [*translate, "-co", "BIGTIFF=YES", "-co", "COMPRESS=DEFLATE", "{src}/rgb.ppm", "{out}"])
    c.add("gdal", "bigtiff-tiles-be.tif",
          [*translate, "-co", "BIGTIFF=YES", "-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16",
           "-co", "ENDIANNESS=BIG", "{src}/rgb.ppm", "{out}"])
    c.add("gdal", "float32-predictor3.tif",
          [*translate, "-ot", "Float32", "-co", "COMPRESS=DEFLATE", "-co", "PREDICTOR=3", "{src}/gray16.pgm", "{out}"])
    c.add("gdal", "int16-predictor2.tif",
          [*translate, "-ot", "Int16", "-co", "COMPRESS=LZW", "-co", "PREDICTOR=2", "{src}/gray.pgm", "{out}"])
    c.add("gdal", "nbits1-fax4.tif",
          [*translate, "-co", "NBITS=1", "-co", "COMPRESS=CCITTFAX4", "{dir}/libtiff-ppm2tiff-bilevel-packbits.tif", "{out}"])
    c.add("gdal", "nbits12.tif",
          [*translate, "-ot", "UInt16", "-co", "NBITS=12", "-co", "COMPRESS=LZW", "{src}/gray.pgm", "{out}"])
    c.add("gdal", "cog.tif", ["gdal_translate", "-q", "-of", "COG", "-co", "BLOCKSIZE=32", "{src}/rgb.ppm", "{out}"])
    c.add("gdal", "cog-deflate-overviews.tif",
          ["gdal_translate", "-q", "-of", "COG", "-co", "BLOCKSIZE=16", "-co", "COMPRESS=DEFLATE",
           "-co", "OVERVIEWS=FORCE_USE_EXISTING", "-co", "OVERVIEW_COUNT=2", "{src}/rgb.ppm", "{out}"])
    c.add("gdal", "cog-jpeg-mask.tif",
          ["gdal_translate", "-q", "-of", "COG", "-co", "BLOCKSIZE=16", "-co", "COMPRESS=JPEG",
           "{dir}/gdal-mask-internal.tif", "{out}"])
    c.add("gdal", "overviews-internal.tif",
          [*translate, "-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16", "{src}/rgb.ppm", "{out}"],
          ["gdaladdo", "-q", "-r", "average", "{out}", "2", "4"])
    c.add("gdal", "overviews-be.tif",
          [*translate, "-co", "ENDIANNESS=BIG", "-co", "COMPRESS=LZW", "{src}/rgb.ppm", "{out}"],
          ["gdaladdo", "-q", "--config", "COMPRESS_OVERVIEW", "DEFLATE", "{out}", "2"])
    c.add("gdal", "overviews-external.tif.ovr",
          [*translate, "{src}/rgb.ppm", "{dir}/gdal-external-base.tif"],
          ["gdaladdo", "-q", "-ro", "{dir}/gdal-external-base.tif", "2", "4"],
          ["mv", "{dir}/gdal-external-base.tif.ovr", "{out}"], ["rm", "{dir}/gdal-external-base.tif"])
    c.add("gdal", "mask-internal.tif",
          [*translate, "-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16",
           "-b", "1", "-b", "2", "-b", "3", "-mask", "4", "--config", "GDAL_TIFF_INTERNAL_MASK", "YES",
           "{src}/rgba.tif", "{out}"])
    c.add("gdal", "alpha.tif", [*translate, "-co", "ALPHA=YES", "-co", "COMPRESS=ZSTD", "{src}/rgba.tif", "{out}"])
    c.add("gdal", "sparse-tiles.tif",
          ["gdal_create", "-q", "-of", "GTiff", "-outsize", "80", "60", "-bands", "1", "-co", "SPARSE_OK=TRUE",
           "-co", "TILED=YES", "-co", "BLOCKXSIZE=16", "-co", "BLOCKYSIZE=16", "{out}"])
    c.add("gdal", "sparse-strips.tif",
          ["gdal_create", "-q", "-of", "GTiff", "-outsize", "80", "60", "-bands", "3", "-co", "SPARSE_OK=TRUE",
           "-co", "COMPRESS=LZW", "{out}"])
    c.add("gdal", "palette.tif", ["rgb2pct.py", "-n", "16", "{src}/rgb.ppm", "{out}"])
    c.add("gdal", "georeferenced.tif",
          [*translate, "-a_srs", "EPSG:4326", "-a_ullr", "10", "50", "11", "49", "-a_nodata", "0",
           "-mo", "TIFFTAG_DATETIME=2024:01:02 03:04:05", "-co", "COMPRESS=LZW", "{src}/gray.pgm", "{out}"])


def pillow_writers(out, src):
    """Pillow writes files of its own, or with libtiff for most compressions."""
    from PIL import Image, TiffImagePlugin
    rgb = Image.open(f"{src}/rgb.ppm")
    rgb.load()
    files = {}
    for method in ["raw", "tiff_lzw", "tiff_adobe_deflate", "tiff_deflate", "packbits", "jpeg", "webp"]:
        files[f"{method}.tif"] = lambda path, method=method: rgb.save(path, compression=method)
    for method in ["group3", "group4", "tiff_ccitt"]:
        files[f"bilevel-{method}.tif"] = (lambda path, m=method: rgb.convert("1").save(path, compression=m))
    modes = {"L": "gray", "P": "palette", "RGBA": "rgba", "CMYK": "cmyk", "I;16": "gray16", "F": "float",
             "LAB": "lab", "YCbCr": "ycbcr", "1": "bilevel", "I": "int32"}
    for mode, name in modes.items():
        def save(path, mode=mode):
            if mode == "I;16":
                image = Image.open(f"{src}/gray16.pgm")
            elif mode in ("I", "F"):
                image = rgb.convert("L").convert(mode)
            else:
                image = rgb.convert(mode)
            image.save(path)
        files[f"mode-{name}.tif"] = save
    files["mode-gray16-be.tif"] = lambda path: Image.open(f"{src}/gray16.pgm").convert("I;16B").save(path)

    def multipage(path, method=None):
        frames = [rgb, rgb.convert("L"), rgb.convert("1"), rgb.transpose(Image.Transpose.ROTATE_90)]
        frames[0].save(path, save_all=True, append_images=frames[1:], compression=method)
    files["multipage.tif"] = multipage
    files["multipage-lzw.tif"] = lambda path: multipage(path, "tiff_lzw")

    def exif(path):
        # The Exif and GPS directories as child directories of IFD0.
        info = TiffImagePlugin.ImageFileDirectory_v2()
        info[0x010F] = "Quorrin test"  # Make
        info[0x0110] = "Writers"  # Model
        info[0x0132] = "2024:05:06 07:08:09"  # DateTime
        info[0x8769] = {0x9000: b"0232", 0x9003: "2024:05:06 07:08:09",
                        0x829A: TiffImagePlugin.IFDRational(1, 125)}
        info[0x8825] = {0x0000: b"\x02\x03\x00\x00", 0x0001: "N"}
        rgb.save(path, tiffinfo=info)
    files["exif.tif"] = exif
    files["exif-ifd0-only.tif"] = lambda path: rgb.save(path, exif=_ifd0_exif(Image))

    def tags(path):
        info = TiffImagePlugin.ImageFileDirectory_v2()
        info[270] = "A description"
        info[305] = "Pillow"
        info[315] = "An artist"
        info[33432] = "A copyright"
        rgb.save(path, tiffinfo=info, dpi=(300, 300))
    files["tags-dpi.tif"] = tags
    files["odd-bilevel.tif"] = lambda path: Image.open(f"{src}/odd-bilevel.pbm").save(path)
    files["odd-bilevel-group4.tif"] = lambda path: Image.open(f"{src}/odd-bilevel.pbm").save(path, compression="group4")
    files["icc.tif"] = lambda path: rgb.save(path, icc_profile=_srgb_profile())
    return {name: (lambda save=save, name=name: save(os.path.join(out, "pillow-" + name))) for name, save in files.items()}


def _ifd0_exif(Image):
    data = Image.Exif()
    data[0x010F] = "Quorrin test"  # Make
    data[0x0131] = "Pillow"  # Software
    data[0x0132] = "2024:05:06 07:08:09"  # DateTime
    return data


def _srgb_profile():
    from PIL import ImageCms
    return ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()


def tifffile_writers(out, src):
    import numpy
    import tifffile
    y, x = numpy.mgrid[0:HEIGHT, 0:WIDTH]
    rgb = numpy.stack([x * 3, y * 4, (x ^ y) * 7], axis=-1).astype(numpy.uint8)
    gray16 = (x * 800 + y * 300).astype(numpy.uint16)
    stack = numpy.stack([gray16 + k for k in range(4)])
    files = {
        "rgb.tif": lambda p: tifffile.imwrite(p, rgb, photometric="rgb"),
        "rgb-be.tif": lambda p: tifffile.imwrite(p, rgb, photometric="rgb", byteorder=">"),
        "rgb-tiles.tif": lambda p: tifffile.imwrite(p, rgb, photometric="rgb", tile=(32, 32)),
        "rgb-tiles-be-zlib.tif": lambda p: tifffile.imwrite(p, rgb, photometric="rgb", tile=(32, 32),
                                                           byteorder=">", compression="zlib"),
        "rgb-lzma.tif": lambda p: tifffile.imwrite(p, rgb, photometric="rgb", compression="lzma"),
        "rgb-zlib-predictor.tif": lambda p: tifffile.imwrite(p, rgb, photometric="rgb", compression="zlib",
                                                            predictor=True, rowsperstrip=16),
        "rgb-planar.tif": lambda p: tifffile.imwrite(p, numpy.moveaxis(rgb, -1, 0), photometric="rgb",
                                                    planarconfig="separate"),
        "gray16.tif": lambda p: tifffile.imwrite(p, gray16),
        "float32-be.tif": lambda p: tifffile.imwrite(p, gray16.astype(numpy.float32), byteorder=">",
                                                    compression="zlib"),
        "int8.tif": lambda p: tifffile.imwrite(p, (x - 40).astype(numpy.int8)),
        "complex64.tif": lambda p: tifffile.imwrite(p, (x + 1j * y).astype(numpy.complex64)),
        "bigtiff.tif": lambda p: tifffile.imwrite(p, rgb, photometric="rgb", bigtiff=True),
        "bigtiff-be-tiles.tif": lambda p: tifffile.imwrite(p, stack, bigtiff=True, byteorder=">", tile=(16, 16),
                                                          compression="zlib"),
        "multipage.tif": lambda p: tifffile.imwrite(p, stack),
        "multipage-append.tif": lambda p: [tifffile.imwrite(p, frame, append=True, description=f"frame {k}")
                                           for k, frame in enumerate(stack)],
        "subifds.tif": _tifffile_subifds,
        "subifds-bigtiff-be.tif": lambda p: _tifffile_subifds(p, bigtiff=True, byteorder=">"),
        "ome.ome.tif": lambda p: tifffile.imwrite(p, stack, ome=True, metadata={"axes": "ZYX"}),
        "ome-pyramid.ome.tif": _tifffile_ome_pyramid,
        "ome-bigtiff-rgb.ome.tif": lambda p: tifffile.imwrite(p, numpy.stack([rgb, rgb]), ome=True, bigtiff=True,
                                                             photometric="rgb", metadata={"axes": "TYXS"}),
        "imagej.tif": lambda p: tifffile.imwrite(p, stack, imagej=True, resolution=(2.0, 2.0),
                                                metadata={"axes": "ZYX", "spacing": 0.5, "unit": "um"}),
        "imagej-hyperstack.tif": lambda p: tifffile.imwrite(
            p, numpy.stack([stack, stack]).astype(numpy.float32), imagej=True, metadata={"axes": "ZCYX"}),
        "extratags.tif": lambda p: tifffile.imwrite(
            p, rgb, photometric="rgb", description="described", software="tifffile", datetime=True,
            resolution=(72, 72), extratags=[(315, "s", 0, "An artist", True), (65000, "I", 2, (1, 2), True)]),
        "odd-bool-tiles.tif": lambda p: tifffile.imwrite(p, (x[:45, :75] + y[:45, :75]) % 3 == 0, tile=(16, 16)),
        "odd-planar-tiles.tif": lambda p: tifffile.imwrite(p, numpy.moveaxis(rgb[:45, :75], -1, 0), photometric="rgb",
                                                          planarconfig="separate", tile=(16, 16)),
        "shaped-contiguous.tif": lambda p: tifffile.imwrite(p, numpy.stack([stack, stack]), contiguous=True),
    }
    return {name: (lambda save=save, name=name: save(os.path.join(out, "tifffile-" + name))) for name, save in files.items()}


def _tifffile_subifds(path, **options):
    """An image with two reduced versions in SubIFDs, as tifffile writes pyramids."""
    import numpy
    import tifffile
    y, x = numpy.mgrid[0:64, 0:96]
    image = (x * 2 + y).astype(numpy.uint8)
    with tifffile.TiffWriter(path, **options) as tif:
        tif.write(image, subifds=2, tile=(16, 16))
        tif.write(image[::2, ::2], subfiletype=1, tile=(16, 16))
        tif.write(image[::4, ::4], subfiletype=1, tile=(16, 16))


def _tifffile_ome_pyramid(path):
    import numpy
    import tifffile
    y, x = numpy.mgrid[0:64, 0:96]
    image = (x * 2 + y).astype(numpy.uint16)
    with tifffile.TiffWriter(path) as tif:
        tif.write(image, subifds=1, tile=(16, 16), metadata={"axes": "YX"})
        tif.write(image[::2, ::2], subfiletype=1, tile=(16, 16), metadata=None)


def edits(c):
    """Files of other writers edited in place."""
    def edited(writer, name, original, *commands):
        c.add(writer, name, ["cp", "{dir}/" + original, "{out}"], *commands)
    for original, tag in [("libtiff-ppm2tiff-none.tif", "le"), ("libtiff-tiffcp-lzw2-tiles-be.tif", "be-tiles"),
                          ("libtiff-tiffcp-bigtiff-strips-le.tif", "bigtiff"), ("gdal-cog.tif", "cog")]:
        edited("tiffset", f"description-{tag}.tif", original,
               ["tiffset", "-s", "270", "A description long enough to be stored out of line", "{out}"])
    edited("tiffset", "software-page2.tif", "libtiff-tiffcp-multipage.tif",
           ["tiffset", "-d", "1", "-s", "305", "tiffset on the second page", "{out}"])
    edited("tiffset", "two-edits.tif", "imagemagick-lzw-strips-le.tif",
           ["tiffset", "-s", "270", "First description, out of line", "{out}"],
           ["tiffset", "-s", "315", "An artist, out of line too", "{out}"])
    edited("tiffset", "short-value.tif", "pillow-raw.tif", ["tiffset", "-s", "274", "1", "{out}"])
    exif_tags = ["-Artist=An artist", "-Copyright=A copyright", "-DateTimeOriginal=2024:05:06 07:08:09",
                 "-GPSLatitude=48.85", "-GPSLatitudeRef=N", "-GPSLongitude=2.35", "-GPSLongitudeRef=E",
                 "-UserComment=A comment", "-XMP-dc:Title=A title"]
    for original, tag in [("libtiff-ppm2tiff-none.tif", "le"), ("libtiff-tiffcp-zip2-tiles-be.tif", "be-tiles"),
                          ("imagemagick-multipage.tif", "multipage"), ("pillow-exif.tif", "pillow-exif"),
                          ("gdal-georeferenced.tif", "geotiff")]:
        edited("exiftool", f"metadata-{tag}.tif", original,
               ["exiftool", "-q", "-overwrite_original", *exif_tags, "{out}"])
    edited("exiftool", "exif3-tags.tif", "libtiff-tiffcp-lzw2-strips-le.tif",
           ["exiftool", "-q", "-overwrite_original", "-OffsetTimeOriginal=+01:00", "-SubSecTimeOriginal=25",
            "-CompositeImage=1", "-ImageTitle=A title", "-Photographer=A photographer", "-ImageEditor=An editor",
            "-CameraFirmware=1.0", "-BodySerialNumber=123", "-LensMake=A lens maker", "-Gamma=2.2",
            "-SourceImageNumberOfCompositeImage=2 1", "-AmbientTemperature=21.5", "-Humidity=40", "{out}"])
    edited("exiftool", "removed-all.tif", "exiftool-metadata-le.tif",
           ["exiftool", "-q", "-overwrite_original", "-all=", "{out}"])
    edited("exiftool", "description-then-exif.tif", "tiffset-description-le.tif",
           ["exiftool", "-q", "-overwrite_original", "-ImageDescription=Replaced", "-ExposureTime=1/60", "{out}"])
    modify = ["-M", "set Exif.Image.Artist An artist", "-M", "set Exif.Photo.DateTimeOriginal 2024:05:06 07:08:09",
              "-M", "set Exif.Photo.UserComment charset=Ascii A comment",
              "-M", "set Exif.GPSInfo.GPSLatitude 48/1 51/1 0/1", "-M", "set Exif.GPSInfo.GPSLatitudeRef N",
              "-M", "set Xmp.dc.title A title"]
    for original, tag in [("libtiff-ppm2tiff-none.tif", "le"), ("libtiff-tiffcp-lzw2-strips-le.tif", "lzw"),
                          ("libtiff-tiffcp-zip2-tiles-be.tif", "be-tiles"), ("gdal-deflate-strips-le.tif", "gdal"),
                          ("pillow-exif.tif", "pillow-exif")]:
        edited("exiv2", f"metadata-{tag}.tif", original, ["exiv2", "-q", *modify, "mo", "{out}"])
    edited("exiv2", "removed-exif.tif", "exiv2-metadata-le.tif", ["exiv2", "-q", "-d", "e", "rm", "{out}"])


def build_cases():
    c = Cases()
    libtiff(c)
    magick(c)
    graphicsmagick(c)
    netpbm(c)
    vips(c)
    gdal(c)
    odd_sizes(c)
    return c.cases


def run_steps(steps, fields):
    for step in steps:
        argv = [arg.format(**fields) for arg in step]
        result = subprocess.run(argv, capture_output=True, timeout=120)
        if result.returncode != 0:
            raise RuntimeError(f"{' '.join(argv)}: exit status {result.returncode}: "
                               f"{result.stderr.decode(errors='replace').strip()}")


def write_all(out, src):
    """Writes every file; returns {file: the commands that wrote it}."""
    cases = build_cases()
    commands = {}
    first = [case for case in cases if "{dir}" not in repr(case[2])]
    later = [case for case in cases if "{dir}" in repr(case[2])]
    failures = []

    def write(case):
        writer, name, steps = case
        path = os.path.join(out, f"{writer}-{name}")
        fields = {"src": src, "out": path, "dir": out}
        commands[os.path.basename(path)] = "; ".join(" ".join(arg.format(**fields) for arg in step) for step in steps)
        try:
            run_steps(steps, fields)
        except (RuntimeError, subprocess.TimeoutExpired, FileNotFoundError) as fault:
            failures.append(f"{writer}-{name}: {fault}")

    workers = os.cpu_count() or 2
    with concurrent.futures.ThreadPoolExecutor(workers) as pool:
        list(pool.map(write, first))
    python = {**{"pillow-" + k: v for k, v in pillow_writers(out, src).items()},
              **{"tifffile-" + k: v for k, v in tifffile_writers(out, src).items()}}
    for name, save in python.items():
        commands[name] = f"{os.path.basename(__file__)}: {name.split('-', 1)[0]} writer {name.split('-', 1)[1]}"
        try:
            save()
        except Exception as fault:  # the writer's own message is the report
            failures.append(f"{name}: {type(fault).__name__}: {fault}")
    # Edits and files made from other writers' files, in the order given.
    for case in later:
        write(case)
    edit_cases = Cases()
    edits(edit_cases)
    for case in edit_cases.cases:
        write(case)
    return commands, failures


def unexpected(files, commands):
    """The errors and warnings EXPECTED does not name, and the expectations
    that did not occur."""
    problems = []
    seen = set()
    for record in files:
        name = os.path.basename(record["file"])
        found = [f for f in record["findings"] if f["severity"] in ("error", "warning")]
        bad = []
        for finding in found:
            key = (name, finding["code"])
            if key in EXPECTED:
                seen.add(key)
            else:
                bad.append(finding)
        if bad:
            lines = [f"{name}, written by: {commands.get(name, '?')}"]
            lines += [f"  {f['severity']} {f['code']} at {f['address']} ({f['directory']}): {f['message']}" for f in bad]
            problems.append("\n".join(lines))
    for key in sorted(set(EXPECTED) - seen):
        problems.append(f"{key[0]}: expected {key[1]} ({EXPECTED[key]}) but the check did not report it; "
                        f"written by: {commands.get(key[0], '?')}")
    return problems


def main():
    check, out = sys.argv[1:3]
    if os.path.isdir(out):
        shutil.rmtree(out)
    src = os.path.join(out, "sources")
    os.makedirs(src)
    source_images(src)
    run_steps([["convert", "{src}/rgba.pam", "{src}/rgba.tif"]], {"src": src})
    commands, failures = write_all(out, src)
    if failures:
        print("writers that failed (scripts/install-deps installs them all):\n" + "\n".join(failures))
        return 1
    names = sorted(commands)
    result = subprocess.run([check, "--format", "jsonl", "-j", "2", *[os.path.join(out, n) for n in names]],
                            capture_output=True, timeout=300)
    if result.returncode not in (0, 1):
        print(f"quorrin-check: exit status {result.returncode}: {result.stderr.decode(errors='replace')}")
        return 1
    files = [json.loads(line) for line in result.stdout.decode("utf-8").splitlines()]
    if len(files) != len(names):
        print(f"quorrin-check reported {len(files)} files of {len(names)}")
        return 1
    if "--table" in sys.argv:
        table(files)
    problems = unexpected(files, commands)
    if problems:
        print("\n\n".join(problems))
        print(f"\n{len(problems)} of {len(files)} files have findings the table does not expect")
        return 1
    print(f"{len(files)} files from {len({n.split('-', 1)[0] for n in names})} writers: no unexpected error or warning")
    return 0


def table(files):
    rows = {}
    for record in files:
        writer = os.path.basename(record["file"]).split("-", 1)[0]
        row = rows.setdefault(writer, [0, 0, 0, 0])
        row[0] += 1
        for finding in record["findings"]:
            row[{"error": 1, "warning": 2, "info": 3}[finding["severity"]]] += 1
    print("writer\tfiles\terrors\twarnings\tinfos")
    for writer, row in sorted(rows.items()):
        print(writer, *row, sep="\t")


if __name__ == "__main__":
    sys.exit(main())
