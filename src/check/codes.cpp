// The catalogue of the check's codes, in plain words: what each means, what
// triggers it and what to do about it.

#include "check/codes.h"

#include <algorithm>
#include <array>

namespace quorrin::check {

namespace {

// Short aliases that keep each row's second field narrow. Per the header, this field is the
// severity a code usually has, and a rule may give another. Several rows spell out such exceptions
// in their details text. Changing an alias changes the severity of every row that names it.
constexpr Severity kE = Severity::kError;
// Warnings mark files that most readers still handle. Some warning rows describe stronger or
// weaker cases in their own text. For example, ifd-odd-offset says an even BigTIFF offset that is
// not a multiple of 8 is only info. entry-type-mismatch says it is an error for strip and tile
// offset and byte count tags and for directory pointers. data-count-geometry is listed as kE, yet
// its text says more strips than needed is only a warning.
constexpr Severity kW = Severity::kWarning;
// Info rows, such as ifd-shared, value-shared, data-size-long, unused-bytes and trailing-data,
// describe layouts that are legal or harmless. Their help text says nothing needs doing, or what
// an in-place editor must keep in step.
constexpr Severity kI = Severity::kInfo;

// Shared help text for damage that only rewriting the file from a readable source repairs. It is
// named as the help of eight rows: first-ifd-in-header, ifd-empty, ifd-overlap, value-in-header,
// value-overlaps-ifd, value-overlap, data-count-mismatch and data-overlap. Editing it changes the
// advice of all of them at once. As a constexpr string_view over a literal, each row holds a view
// of the same static characters.
constexpr std::string_view kRewrite =
    "Write the file again with a program that reads it whole (or from a sound copy); a reader cannot be "
    "relied on to recover these bytes.";

// The catalogue itself, one CodeInfo per code. Each row is aggregate-initialised in the struct's
// field order: code, severity, name, summary, details, help, reference. Swapping two string fields
// therefore compiles but mislabels the row. The element type and the count are deduced from the
// initialisers, so adding or removing a row needs no size edit. Row order is the order Codes()
// returns and the positions CodeIndex reports. Inserting a row in the middle shifts the index of
// every later row, so anything keyed by those positions moves with it. All strings are literals,
// so every view stays valid for the whole run. The array sits in an unnamed namespace and is
// reached only through the three functions below. Codes must be distinct, because lookup stops at
// the first match and would hide a later duplicate. The comment headings only group rows for
// readers; nothing in the code reads them.
constexpr std::array kCodes{
    // Header
    CodeInfo{"file-unreadable", kE, "FileUnreadable", "A file or folder cannot be opened or read.",
             "The file or folder could not be opened or read, or its check failed (out of memory, say); the "
             "message gives the system's reason.",
             "Check the path and the permissions, and that the storage is readable; then run the check again.",
             ""},
    CodeInfo{"header-short", kE, "HeaderShort", "The file is shorter than its header.",
             "A TIFF file begins with an 8-byte header (16 bytes for BigTIFF); this file ends before it.",
             "The file was cut short, or is not a TIFF file: find the whole file.", "TIFF 6.0, Section 2"},
    CodeInfo{"header-byte-order", kE, "HeaderByteOrder", "The byte order mark is neither \"II\" nor \"MM\".",
             "Bytes 0-1 of a TIFF file must be \"II\" (little-endian) or \"MM\" (big-endian); these are neither.",
             "The file is not a TIFF file, or its first bytes were overwritten.", "TIFF 6.0, Section 2"},
    CodeInfo{"header-identifier", kE, "HeaderIdentifier", "The header's identifier is neither 42 nor 43.",
             "Bytes 2-3 of the header must hold 42 (TIFF) or 43 (BigTIFF) in the file's byte order.",
             "The file is not a TIFF file (a raw format with a TIFF-like header, say) or its header is damaged.",
             "TIFF 6.0, Section 2"},
    CodeInfo{"bigtiff-header", kE, "BigTiffHeader", "The BigTIFF header is malformed.",
             "A BigTIFF header must give 8 as its offset size and 0 in its reserved word.",
             "Write the file again with a BigTIFF writer; readers refuse such a header.", "BigTIFF"},
    CodeInfo{"first-ifd-zero", kE, "FirstDirectoryZero", "The first directory offset is 0: no image.",
             "The header's offset of the first image file directory is 0, so the file holds no image.",
             "The writer did not finish the file: write it again.", "TIFF 6.0, Section 2"},
    CodeInfo{"first-ifd-in-header", kE, "FirstDirectoryInHeader",
             "The first directory offset points inside the header.",
             "The header's offset of the first image file directory points into the header's own bytes.",
             kRewrite, "TIFF 6.0, Section 2"},
    CodeInfo{"first-ifd-past-end", kE, "FirstDirectoryPastEnd", "The first directory lies past the end of the file.",
             "The first directory's entry count is not in the file: the offset points past its end.",
             "The file was cut short, or the offset is damaged: find the whole file.", "TIFF 6.0, Section 2"},
    // Directories
    CodeInfo{"ifd-empty", kE, "DirectoryEmpty", "A directory has no entries.",
             "An image file directory must hold at least one entry; this one counts 0.", kRewrite,
             "TIFF 6.0, Section 2"},
    CodeInfo{"ifd-truncated", kE, "DirectoryTruncated", "A directory runs past the end of the file.",
             "The directory's entries (or its next offset) run past the end of the file; the message says how "
             "many entries are whole.",
             "The file was cut short: find the whole file. What lies before the cut can still be read.",
             "TIFF 6.0, Section 2"},
    CodeInfo{"ifd-past-end", kE, "DirectoryPastEnd", "A directory offset points past the end of the file.",
             "A next-IFD offset or a pointer to a sub-directory (SubIFDs, Exif, GPS, Interoperability) points "
             "past the end of the file, or the directory's count is not in the file.",
             "The file was cut short, or the offset is damaged: find the whole file, or write it again without "
             "the lost directory.",
             "TIFF 6.0, Section 2"},
    CodeInfo{"ifd-loop", kE, "DirectoryLoop", "The directories form a cycle.",
             "Following next-IFD offsets or sub-directory pointers leads back to a directory on the path that "
             "led there, so a reader that follows them never ends. One finding per cycle, at the offset field "
             "that closes it.",
             "Write the file again with a program that stops at the cycle; until then, readers may hang or "
             "refuse the file.",
             "TIFF 6.0, Section 2"},
    CodeInfo{"ifd-shared", kI, "DirectoryShared", "A directory is reached along two paths.",
             "A directory is reached a second time along another path, with no cycle: a writer that lists every "
             "sub-IFD in a SubIFDs array and also chains them, or two pointers to one Exif directory. The "
             "message says which pointers share it.",
             "Nothing needs doing; a program that edits the file in place must keep both pointers in step.",
             "TIFF 6.0, Section 2"},
    CodeInfo{"ifd-garbage", kE, "DirectoryGarbage", "A directory holds mostly nonsense.",
             "A directory whose entries are mostly nonsense (most types unknown, or most tags out of order or "
             "repeated): its offset likely points into other data. One finding with the counts stands for the "
             "findings of its entries, whose values and what they point to are not read; --all-findings reads "
             "them and lists those findings.",
             "Find what points at the directory and correct that offset, or write the file again without it.",
             "TIFF 6.0, Section 2"},
    CodeInfo{"ifd-overlap", kE, "DirectoryOverlap", "Two directories share bytes.",
             "Two directories share bytes, or a directory overlaps the header: writing one changes the other.",
             kRewrite, "TIFF 6.0, Section 2"},
    CodeInfo{"ifd-odd-offset", kW, "DirectoryOddOffset", "A directory starts at an odd offset.",
             "A directory should begin on a word boundary (an even offset). In BigTIFF, an offset that is even "
             "but not a multiple of 8 is only an info finding.",
             "Most readers cope; a strict reader may not. Write the file again to align it.",
             "TIFF 6.0, Section 2"},
    CodeInfo{"ifd-next-nonzero", kW, "DirectoryNextNotZero",
             "An Exif, GPS or Interoperability directory has a next offset.",
             "An Exif, GPS or Interoperability directory is a single directory: its next-IFD offset should be "
             "0, but it is not.",
             "Readers ignore it; a program that writes such directories should write 0 there.",
             "Exif 2.32, 4.6.2"},
    CodeInfo{"ifd-limit", kI, "WalkLimit", "A limit of the check's walk was reached.",
             "The walk reached one of its limits (depth, number of directories, size, values read) and did not "
             "check what lies beyond; the message says which.",
             "The file is unusually large or deep; what was checked stands, the rest was not looked at.",
             "TIFF 6.0, Section 2"},
    // Entries
    CodeInfo{"entry-order", kE, "EntryOrder", "A tag is not greater than the tag before it.",
             "The entries of a directory must be sorted by tag in ascending order; this tag is not greater than "
             "the one before it (both are named).",
             "Readers that search a directory by tag may miss entries. Write the file again to sort them.",
             "TIFF 6.0, Section 2"},
    CodeInfo{"entry-duplicate", kE, "EntryDuplicate", "A tag appears twice in one directory.",
             "The same tag appears more than once in a directory; readers disagree on which one holds.",
             "Decide which value is right and write the file again with one entry.", "TIFF 6.0, Section 2"},
    CodeInfo{"entry-type-unknown", kE, "EntryTypeUnknown", "An entry's field type is not a known type.",
             "The field type is not one of 1-13 (classic TIFF) or 1-13 and 16-18 (BigTIFF), so its values' "
             "size is unknown.",
             "The entry is damaged, or the directory is not one: readers skip it.", "TIFF 6.0, Section 2"},
    CodeInfo{"entry-count-zero", kW, "EntryCountZero", "An entry has a count of 0.",
             "An entry holds no values (its count is 0).",
             "Remove the entry, or write it with its values.", "TIFF 6.0, Section 2"},
    CodeInfo{"entry-size-overflow", kE, "EntrySizeOverflow", "An entry's values are larger than any file can hold.",
             "Count times the type's size exceeds what the file (or 2^32, 2^64 for BigTIFF) can hold.",
             "The count is damaged: the entry cannot be read.", "TIFF 6.0, Section 2"},
    CodeInfo{"value-past-end", kE, "ValuePastEnd", "An entry's values run past the end of the file.",
             "The out-of-line values start or run past the end of the file; the message says how many bytes "
             "are missing.",
             "The file was cut short, or the offset is damaged: find the whole file.", "TIFF 6.0, Section 2"},
    CodeInfo{"value-in-header", kE, "ValueInHeader", "An entry's values start inside the header.",
             "Out-of-line values start inside the file's header, which holds no values.", kRewrite,
             "TIFF 6.0, Section 2"},
    CodeInfo{"value-odd-offset", kW, "ValueOddOffset", "An entry's values lie at an odd offset.",
             "Out-of-line values should begin on a word boundary (an even offset). In BigTIFF, values not on an "
             "8-byte boundary are only an info finding.",
             "Most readers cope; write the file again to align them.", "TIFF 6.0, Section 2"},
    CodeInfo{"value-overlaps-ifd", kE, "ValueOverlapsDirectory", "An entry's values overlap a directory.",
             "Out-of-line values share bytes with a directory's count, entries or next offset.", kRewrite,
             "TIFF 6.0, Section 2"},
    CodeInfo{"value-overlap", kE, "ValueOverlap", "The values of two entries share bytes.",
             "The out-of-line values of two entries (of any directories) overlap; both are named.", kRewrite,
             "TIFF 6.0, Section 2"},
    CodeInfo{"value-shared", kI, "ValueShared", "Two entries point at the same values.",
             "Two entries point at exactly the same bytes for their values.",
             "Nothing needs doing; a program that edits one of them in place changes the other too.",
             "TIFF 6.0, Section 2"},
    CodeInfo{"value-not-inline", kW, "ValueNotInline", "BigTIFF values of 8 bytes or less are stored out of line.",
             "In BigTIFF, values that fit in the entry's 8-byte field must be stored in it, not elsewhere.",
             "Readers that follow the rule read the offset as the value: write the file again.", "BigTIFF"},
    CodeInfo{"entry-type-mismatch", kW, "EntryTypeMismatch", "A known tag has a type its document does not allow.",
             "A known tag has a field type its document does not allow. It is an error for the offset and byte "
             "count tags of strips and tiles and for pointers to directories.",
             "Readers may convert the value or refuse it: write the tag with the type its document gives.",
             "TIFF 6.0, Section 8"},
    CodeInfo{"entry-count-mismatch", kW, "EntryCountMismatch", "A known tag has a count its document does not allow.",
             "A known tag holds a number of values its document does not allow.",
             "Readers may read too few or too many values: write the tag with the count its document gives.",
             "TIFF 6.0, Section 8"},
    CodeInfo{"entry-value-unknown", kI, "EntryValueUnknown", "A value is not defined for its tag.",
             "A tag holds a value its documents do not define (an unknown Compression, say).",
             "A private or newer value: readers that do not know it may refuse the image.", "TIFF 6.0, Section 8"},
    CodeInfo{"entry-wrong-directory", kW, "EntryWrongDirectory", "A known tag lies in a directory where it does not belong.",
             "A known tag is in a directory where its document does not place it (an Exif-only tag in IFD0, "
             "say; TIFF/EP allows some).",
             "Readers look for it elsewhere and miss it: move it to its directory.", "Exif 2.32, 4.6.2"},
    CodeInfo{"ascii-unterminated", kW, "AsciiUnterminated", "ASCII values do not end in NUL.",
             "ASCII values must end in a NUL byte, which counts in the entry's count; these do not.",
             "Readers may show a garbled end or read on: write the text with its NUL.", "TIFF 6.0, Section 2"},
    CodeInfo{"datetime-format", kW, "DateTimeFormat", "A date and time is not \"YYYY:MM:DD HH:MM:SS\".",
             "A date/time value is not in the form \"YYYY:MM:DD HH:MM:SS\", or a field is out of range.",
             "Readers may not sort or show it: write it in that form.", "Exif 2.32, 4.6.4"},
    CodeInfo{"pointer-type", kE, "PointerType", "A pointer to a directory has the wrong type.",
             "An Exif, GPS, Interoperability or SubIFDs entry whose type is not LONG, IFD, LONG8 or IFD8.",
             "Readers may not follow it: write the pointer as LONG or IFD (LONG8 or IFD8 in BigTIFF).",
             "TIFF 6.0, Section 2"},
    // Images
    CodeInfo{"required-missing", kE, "RequiredMissing", "An image lacks a tag it requires.",
             "An image lacks ImageWidth, ImageLength or PhotometricInterpretation (not asked of a JPEG-only "
             "directory), or the offsets and byte counts of its strips or tiles (and, for tiles, their size).",
             "Readers cannot decode the image: write it again with the missing tags.", "TIFF 6.0, Section 3"},
    CodeInfo{"strips-and-tiles", kE, "StripsAndTiles", "An image has both strip and tile tags, or neither.",
             "An image must be stored either in strips or in tiles; this one has the tags of both, or of neither.",
             "Readers choose one or refuse the image: write it again in one layout.", "TIFF 6.0, Section 15"},
    CodeInfo{"data-count-mismatch", kE, "DataCountMismatch", "The numbers of offsets and byte counts differ.",
             "The strip or tile offsets and their byte counts hold different numbers of values.", kRewrite,
             "TIFF 6.0, Section 3"},
    CodeInfo{"data-count-geometry", kE, "DataCountGeometry", "The number of strips or tiles does not fit the image.",
             "The number of strips or tiles differs from what the image's geometry needs (ceil(length / rows "
             "per strip), tiles across times down, times samples when planar). Fewer is an error, more a "
             "warning.",
             "Readers may show part of the image or refuse it: write it again.", "TIFF 6.0, Section 3"},
    CodeInfo{"data-past-end", kE, "DataPastEnd", "A strip or tile lies past the end of the file.",
             "A strip or tile lies wholly or partly past the end of the file; the message says how many bytes "
             "are missing in all.",
             "The file was cut short: find the whole file. The image's first part may still be readable.",
             "TIFF 6.0, Section 3"},
    CodeInfo{"data-zero", kW, "DataZero", "A strip or tile has an offset or a byte count of 0.",
             "A strip or tile offset of 0, or a byte count of 0 (GDAL's sparse files write 0 and 0 on purpose; "
             "an uncompressed strip of 0 bytes is also data-size-short).",
             "Readers show that part as empty or refuse it; in a sparse file it is meant.", "TIFF 6.0, Section 3"},
    CodeInfo{"data-size-short", kE, "DataSizeShort", "Uncompressed image data is shorter than the image needs.",
             "An uncompressed strip or tile holds fewer bytes than rows times ceil(width x samples x bits / 8).",
             "Readers show part of the image or refuse it: write it again.", "TIFF 6.0, Section 3"},
    CodeInfo{"data-size-long", kI, "DataSizeLong", "Uncompressed image data is longer than the image needs.",
             "An uncompressed strip or tile holds more bytes than its rows need.",
             "Nothing needs doing: readers ignore the extra bytes.", "TIFF 6.0, Section 3"},
    CodeInfo{"data-overlap", kE, "DataOverlap", "Strips or tiles overlap other data.",
             "Strips or tiles overlap each other, a directory or an entry's values.", kRewrite,
             "TIFF 6.0, Section 3"},
    CodeInfo{"bits-per-sample", kW, "BitsPerSample", "BitsPerSample does not fit the samples.",
             "The BitsPerSample count differs from SamplesPerPixel, its values differ, or a value is 0 or above "
             "64.",
             "Readers may decode the image wrongly: write it again with one value per sample.",
             "TIFF 6.0, Section 3"},
    CodeInfo{"samples-photometric", kE, "SamplesPhotometric", "SamplesPerPixel does not fit the photometric interpretation.",
             "SamplesPerPixel differs from what the photometric interpretation needs with its extra samples "
             "(bilevel, gray and palette 1, RGB and YCbCr 3, CMYK 4, Lab 1 or 3).",
             "Readers decode the wrong number of samples: write the image again.", "TIFF 6.0, Section 18"},
    CodeInfo{"palette", kE, "Palette", "The colour map is missing, out of place or of the wrong size.",
             "A palette image lacks ColorMap, another image has one, or it does not hold 3 x 2^bits values.",
             "Readers show wrong colours or refuse the image: write it again.", "TIFF 6.0, Section 5"},
    CodeInfo{"tile-size", kW, "TileSize", "A tile's width or length is not a multiple of 16.",
             "TileWidth and TileLength must be multiples of 16.",
             "Some readers refuse such tiles: write the image again with tiles of 16, 256 or 512.",
             "TIFF 6.0, Section 15"},
    // Layout
    CodeInfo{"orphan-directory", kW, "OrphanDirectory", "Bytes that nothing points to hold a directory.",
             "Bytes that nothing points to parse as a directory (an earlier save, a cut chain); the message gives "
             "its entry count and, where it is an earlier copy of a live directory, which one and which values "
             "differ. Such values stay readable in the file.",
             "To remove old values (stripping metadata, say), write the file again: editing in place leaves "
             "them.",
             "TIFF 6.0, Section 2"},
    CodeInfo{"unused-bytes", kI, "UnusedBytes", "Bytes inside the file that nothing points to.",
             "Bytes that nothing points to, beyond single pad bytes; the message gives the total.",
             "Nothing needs doing; they may hold old data, which writing the file again removes.",
             "TIFF 6.0, Section 2"},
    CodeInfo{"trailing-data", kI, "TrailingData", "Bytes after the last byte anything points to.",
             "Bytes after the last byte that anything points to (maker-note previews and orphan directories "
             "count as pointed to).",
             "Often another program's data appended to the file; nothing needs doing unless it should not be "
             "there.",
             "TIFF 6.0, Section 2"},
    // Exif, GPS
    CodeInfo{"exif-version", kW, "ExifVersion", "The Exif directory's version is missing or malformed.",
             "An Exif directory without ExifVersion, or with a version that is not 4 ASCII digits.",
             "Readers guess the version: write ExifVersion (\"0232\", say).", "Exif 2.32, 4.6.5"},
    CodeInfo{"gps-version", kW, "GpsVersion", "The GPS directory's version is missing or malformed.",
             "A GPS directory without GPSVersionID, or one that is not 4 bytes.",
             "Readers guess the version: write GPSVersionID (2.2.0.0, say).", "Exif 2.32, 4.6.6"},
    // DNG
    CodeInfo{"dng-version", kE, "DngVersion", "DNGVersion is missing, too low, or below DNGBackwardVersion.",
             "DNGVersion is missing from IFD0 or below 1.0.0.0, or DNGBackwardVersion is above DNGVersion.",
             "DNG readers refuse the file: write it again with a DNG writer.", "DNG 1.7, Chapter 4"},
    CodeInfo{"dng-camera-model", kE, "DngCameraModel", "UniqueCameraModel is missing.",
             "A DNG's IFD0 must hold UniqueCameraModel.",
             "DNG readers may refuse the file or pick wrong colour profiles: add the tag.", "DNG 1.7, Chapter 4"},
    CodeInfo{"dng-main-image", kE, "DngMainImage", "Not exactly one main image.",
             "A DNG must hold exactly one directory with NewSubfileType 0, its main image.",
             "DNG readers cannot tell which image to develop: write the file again.", "DNG 1.7, Chapter 3"},
    CodeInfo{"dng-raw-photometric", kE, "DngRawPhotometric", "The main image is neither CFA nor linear raw.",
             "The main image's PhotometricInterpretation is not 32803 (CFA) or 34892 (linear raw).",
             "DNG readers cannot develop it: write the file again.", "DNG 1.7, Chapter 3"},
    CodeInfo{"dng-cfa", kE, "DngCfa", "A CFA image lacks its pattern.",
             "A CFA image without CFARepeatPatternDim, or without a CFAPattern of that many values.",
             "DNG readers cannot demosaic it: write the file again with the pattern.", "DNG 1.7, Chapter 4"},
    CodeInfo{"dng-color-matrix", kE, "DngColorMatrix", "A colour image lacks ColorMatrix1, or it has the wrong size.",
             "A colour (not monochrome) DNG image without ColorMatrix1, or with a matrix of the wrong size.",
             "DNG readers cannot render its colours: write the file again with the camera's matrices.",
             "DNG 1.7, Chapter 4"},
    CodeInfo{"dng-crop", kE, "DngCrop", "The default crop lies outside the image.",
             "DefaultCropOrigin plus DefaultCropSize lies outside the image (or its ActiveArea).",
             "DNG readers clip or refuse the crop: write it within the image.", "DNG 1.7, Chapter 4"},
    // Maker notes
    CodeInfo{"maker-note-unknown", kI, "MakerNoteUnknown", "A maker note is in no known form.",
             "A maker note whose form is not recognised; it is listed as one block of bytes.",
             "Nothing needs doing; its contents are the maker's.", "Exif 2.32, 4.6.5"},
    CodeInfo{"maker-note-offsets", kW, "MakerNoteOffsets", "A maker note's values do not land where its directory says.",
             "The note's values do not land where its directory says; the message says by how many bytes they "
             "seem shifted.",
             "The note was moved by a program that did not know its form: readers show wrong maker values.",
             "Exif 2.32, 4.6.5"},
    CodeInfo{"maker-note-moved", kW, "MakerNoteMoved", "A maker note now lies elsewhere than it was written.",
             "A footer or DNG record says the note was written at another offset than where it now lies.",
             "Readers that use the note's own offsets read the wrong bytes.", "Exif 2.32, 4.6.5"},
    CodeInfo{"maker-note-outside", kW, "MakerNoteOutside", "A maker note's values point outside the note.",
             "A value of the note's directory lies outside the note's bytes.",
             "A program that moves the note will lose that value.", "Exif 2.32, 4.6.5"},
    // Profiles
    CodeInfo{"profile-baseline", kE, "ProfileBaseline", "The image breaks a rule of TIFF 6.0 Baseline.",
             "With --profile baseline: XResolution, YResolution and ResolutionUnit are required, Compression "
             "must be 1, 2 (bilevel) or 32773, Photometric 0-3, and bits per sample as the class needs. The "
             "message names the rule.",
             "Only readers limited to Baseline care: write the image again within Baseline for them.",
             "TIFF 6.0 Baseline"},
};

}  // namespace

// Returns a view over the static array, with no copy. The span's size is the row count and its
// order is the catalogue order. The storage outlives every caller, so the span may be kept for the
// whole run. Callers that list every rule, as the header says the SARIF log does, iterate this
// span. They see new rows without further changes.
std::span<const CodeInfo> Codes() { return kCodes; }

// Linear search over the catalogue, comparing whole strings exactly and case-sensitively. Each
// call costs at most one comparison per row. There is no prefix or alias matching, so a code must
// be spelled as in its row.
std::size_t CodeIndex(std::string_view code) {
  // find_if yields an iterator to the first row whose code equals the argument. Subtracting
  // begin() turns that into a zero-based position. For example, "file-unreadable" gives 0 and
  // "header-short" gives 1. Following the rows, "ifd-loop" gives 11: eight header rows at 0
  // through 7, then ifd-empty, ifd-truncated and ifd-past-end at 8 through 10. When nothing
  // matches, find_if returns end(), so the difference is kCodes.size(). That out-of-range value is
  // the "no such code" answer the header documents. For example, "IFD-LOOP" returns the row count,
  // because the comparison respects case. The cast only makes explicit the conversion from the
  // iterator difference to size_t, which is never negative here.
  return static_cast<std::size_t>(
      std::find_if(kCodes.begin(), kCodes.end(), [&](const CodeInfo& info) { return info.code == code; }) -
      kCodes.begin());
}

// Builds on CodeIndex rather than searching again, so both lookups agree on which row a code
// names. A duplicate code would resolve to the same first row in both.
const CodeInfo* FindCode(std::string_view code) {
  // Either a valid position or exactly kCodes.size(), never anything larger.
  const std::size_t index = CodeIndex(code);
  // The bounds test turns CodeIndex's past-the-end answer into nullptr, so an unknown code never
  // yields an out-of-range element. Callers must check for nullptr before reading fields. A
  // returned pointer refers into the static array and stays valid for the whole run. It is a
  // pointer to const, so rows cannot be altered through it.
  return index < kCodes.size() ? &kCodes[index] : nullptr;
}

}  // namespace quorrin::check
