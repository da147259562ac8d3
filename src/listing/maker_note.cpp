#include "listing/maker_note.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "listing/dictionary.h"
#include "listing/directory_kind.h"
#include "listing/ifd_entry.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

// Where a form's directory starts, from directoryAt bytes into the note.
enum class NoteHeader : std::uint8_t {
  kPlain,            // right there
  kEmbeddedTiff,     // a TIFF header of the note's own lies there; its offset leads to the directory
  kDirectoryOffset,  // a 4-byte little-endian offset from the note's start lies there
};

// What a form's offsets count from: the TIFF header of the file (or, for a
// DNG copy, where the original file's would lie), the note's first byte, or
// the note's own TIFF header.
enum class NoteBase : std::uint8_t { kTiff, kNote, kEmbeddedHeader };

// Where a form's byte order comes from: the file (for a DNG copy, the
// original file), a byte-order mark "II" or "MM" at orderAt, such a mark or
// else the file, or the form itself.
enum class NoteOrder : std::uint8_t { kFile, kMark, kMarkOrFile, kLittle, kBig };

struct NoteForm {
  std::string_view name;       // the header row's Value begins with it
  std::string_view signature;  // the note's first bytes; empty for a note known by the make alone
  std::string_view make;       // a note without signature: how the camera's make begins
  NoteHeader header;
  std::uint64_t directoryAt;
  NoteBase base;
  NoteOrder order;
  std::uint64_t orderAt;
  bool footer;  // 8 bytes at the note's end tell where it was first written
  DirectoryKind body;
};

// The kind that lists a form's directory: its dictionary, and whether a
// next offset follows the entries (it is listed, never followed).
constexpr DirectoryKind NoteBody(const tags::Dictionary* dictionary, bool hasNextOffset) {
  return {.pathElement = "/MakerNote",
          .numbered = false,
          .dictionary = dictionary,
          .checksOrder = false,
          .hasNextOffset = hasNextOffset,
          .endRow = kMakerNoteEndRow,
          .paddedValueOffset = true,
          .listed = ListedWhen::kWithMakerNotes,
          .pointer = PointerHolds::kBlockBytes,
          .layout = LayoutRule::kClassic,
          .followsChain = false};
}

// A form with a signature.
constexpr NoteForm Signed(std::string_view name, std::string_view signature, NoteHeader header,
                          std::uint64_t directoryAt, NoteBase base, NoteOrder order, std::uint64_t orderAt,
                          const tags::Dictionary* dictionary, bool hasNextOffset) {
  return {name, signature, {},      header, directoryAt,
          base, order,     orderAt, false,  NoteBody(dictionary, hasNextOffset)};
}

// A form without signature, known by the make: the directory at the note's
// start, in the file's byte order.
constexpr NoteForm ByMake(std::string_view name, std::string_view make, NoteBase base,
                          const tags::Dictionary* dictionary, bool hasNextOffset, bool footer = false) {
  return {name,
          {},
          make,
          NoteHeader::kPlain,
          0,
          base,
          NoteOrder::kFile,
          0,
          footer,
          NoteBody(dictionary, hasNextOffset)};
}

using namespace std::string_view_literals;
using enum NoteHeader;
using enum NoteBase;
using enum NoteOrder;

// Signatures first, then makes: a note written by one maker's software can
// stand in another maker's file.
constexpr std::array kForms = {
    Signed("Nikon, own TIFF header", "Nikon\0\x02"sv, kEmbeddedTiff, 10, kEmbeddedHeader, kMark, 10,
           &tags::kNikonNoteDictionary, true),
    Signed("Nikon type 2", "Nikon\0\x01\0"sv, kPlain, 8, kTiff, kFile, 0, &tags::kNikonEarlyNoteDictionary,
           true),
    Signed("Olympus, new header", "OLYMPUS\0"sv, kPlain, 12, kNote, kMark, 8, &tags::kOlympusNoteDictionary,
           true),
    Signed("OM System", "OM SYSTEM\0\0\0"sv, kPlain, 16, kNote, kMark, 12, &tags::kOlympusNoteDictionary,
           true),
    Signed("Olympus, old header", "OLYMP\0"sv, kPlain, 8, kTiff, kFile, 0, &tags::kOlympusNoteDictionary,
           true),
    Signed("Epson, old header", "EPSON\0"sv, kPlain, 8, kTiff, kFile, 0, &tags::kOlympusNoteDictionary, true),
    Signed("Panasonic", "Panasonic\0\0\0"sv, kPlain, 12, kTiff, kFile, 0, &tags::kPanasonicNoteDictionary,
           false),
    Signed("Pentax, AOC header", "AOC\0"sv, kPlain, 6, kTiff, kMarkOrFile, 4, &tags::kPentaxNoteDictionary,
           true),
    Signed("Pentax", "PENTAX \0"sv, kPlain, 10, kNote, kMark, 8, &tags::kPentaxNoteDictionary, true),
    Signed("Ricoh", "RICOH\0"sv, kPlain, 8, kNote, kMark, 6, &tags::kOtherNoteDictionary, true),
    Signed("Fujifilm", "FUJIFILM"sv, kDirectoryOffset, 8, kNote, kLittle, 0, &tags::kFujifilmNoteDictionary,
           true),
    Signed("Sony, DSC header", "SONY DSC \0\0\0"sv, kPlain, 12, kTiff, kFile, 0, &tags::kSonyNoteDictionary,
           false),
    Signed("Sony, CAM header", "SONY CAM \0\0\0"sv, kPlain, 12, kTiff, kFile, 0, &tags::kSonyNoteDictionary,
           false),
    Signed("Sony, MOBILE header", "SONY MOBILE\0"sv, kPlain, 12, kTiff, kFile, 0, &tags::kSonyNoteDictionary,
           false),
    Signed("Sigma", "SIGMA\0\0\0"sv, kPlain, 10, kTiff, kFile, 0, &tags::kSigmaNoteDictionary, true),
    Signed("Foveon", "FOVEON\0\0"sv, kPlain, 10, kTiff, kFile, 0, &tags::kSigmaNoteDictionary, true),
    Signed("Casio type 2", "QVC\0\0\0"sv, kPlain, 6, kTiff, kBig, 0, &tags::kOtherNoteDictionary, true),
    Signed("Casio type 2, DCI header", "DCI\0"sv, kPlain, 6, kTiff, kBig, 0, &tags::kOtherNoteDictionary,
           true),
    Signed("Apple iOS", "Apple iOS\0"sv, kPlain, 14, kNote, kMark, 12, &tags::kAppleNoteDictionary, true),
    ByMake("Canon, no header", "Canon", kTiff, &tags::kCanonNoteDictionary, true, true),
    ByMake("Nikon type 1, no header", "NIKON", kTiff, &tags::kNikonNoteDictionary, true),
    ByMake("Sony, no header", "SONY", kTiff, &tags::kSonyNoteDictionary, true),
    ByMake("Samsung, no header", "SAMSUNG", kNote, &tags::kOtherNoteDictionary, true),
    ByMake("Casio type 1, no header", "CASIO", kTiff, &tags::kOtherNoteDictionary, false),
    ByMake("Minolta, no header", "Minolta", kTiff, &tags::kMinoltaNoteDictionary, true),
    ByMake("Minolta, no header", "KONICA MINOLTA", kTiff, &tags::kMinoltaNoteDictionary, true),
};

// The note's first bytes: enough for every signature, byte-order mark and
// embedded TIFF header of the forms.
constexpr std::size_t kHeadSize = 20;
using Head = std::array<std::uint8_t, kHeadSize>;

constexpr std::uint16_t kLittleEndianMark = 0x4949;  // "II"
constexpr std::uint16_t kBigEndianMark = 0x4D4D;     // "MM"
constexpr std::uint16_t kTiffIdentifier = 42;
constexpr std::uint64_t kEntrySize = 12;
constexpr std::uint64_t kCountSize = 2;
constexpr std::uint64_t kNextOffsetSize = 4;
constexpr std::uint64_t kFooterSize = 8;
constexpr std::uint64_t kEmbeddedHeaderSize = 8;
constexpr std::uint64_t kMarkSize = 2;
constexpr std::uint64_t kOffsetSize = 4;

// The note as its surroundings tell of it.
struct NoteContext {
  std::uint64_t start = 0;
  std::uint64_t end = 0;          // past its last byte that the file holds
  bool fileLittleEndian = false;  // the byte order of a form that takes the file's
  std::uint64_t tiffBase = 0;     // where the TIFF header that kTiff offsets count from lies
  bool hasRecord = false;         // a DNG copy, whose record says where the note stood
  std::uint64_t originalOffset = 0;
};

// Reads up to size bytes at offset, and no byte at or past end; the rest is 0.
void ReadAt(ReadFile& file, std::uint64_t offset, std::uint64_t end, std::uint8_t* out, std::size_t size) {
  std::fill(out, out + size, std::uint8_t{0});
  if (offset >= end) return;
  file.SetPosition(offset);
  file.ReadBytes(out, static_cast<std::size_t>(std::min<std::uint64_t>(size, end - offset)));
}

std::uint16_t Word16(const std::uint8_t* bytes, bool littleEndian) {
  return littleEndian ? static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8)
                      : static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}
std::uint32_t Word32(const std::uint8_t* bytes, bool littleEndian) {
  const std::uint32_t b0 = bytes[0], b1 = bytes[1], b2 = bytes[2], b3 = bytes[3];
  return littleEndian ? (b0 | b1 << 8 | b2 << 16 | b3 << 24) : (b0 << 24 | b1 << 16 | b2 << 8 | b3);
}

char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool MakeBeginsWith(std::string_view make, std::string_view prefix) {
  return make.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), make.begin(),
                                                    [](char a, char b) { return Upper(a) == Upper(b); });
}

const NoteForm* FindForm(const Head& head, std::uint64_t length, std::string_view make) {
  for (const NoteForm& form : kForms) {
    if (form.signature.empty()) continue;
    if (length >= form.signature.size() && std::equal(form.signature.begin(), form.signature.end(),
                                                      head.begin(), [](char expected, std::uint8_t byte) {
                                                        return static_cast<std::uint8_t>(expected) == byte;
                                                      })) {
      return &form;
    }
  }
  for (const NoteForm& form : kForms) {
    if (form.signature.empty() && MakeBeginsWith(make, form.make)) return &form;
  }
  return nullptr;
}

// What the directory at offset holds, read in the stream's byte order
// without listing it: whether it looks like a directory, and where the
// first of its values lies.
struct Survey {
  std::uint64_t count = 0;
  std::uint64_t inNote = 0;               // entries that lie wholly in the note
  std::uint64_t knownTypes = 0;           // of those, the entries of a known field type
  std::uint64_t firstValue = UINT64_MAX;  // the lowest offset of values not in their value field

  // An entry count of at least one, a first entry in the note and known
  // field types for most entries: garbage read as a directory has few.
  bool Plausible() const { return count > 0 && inNote > 0 && knownTypes * 2 >= inNote; }
};

Survey SurveyDirectory(ReadFile& file, std::uint64_t offset, std::uint64_t end) {
  Survey survey;
  file.SetPosition(offset);
  survey.count = file.ReadU16();
  survey.inNote = std::min(survey.count, (end - offset - kCountSize) / kEntrySize);
  // Read many entries at a time: a note may hold 65,535 of them.
  constexpr std::size_t kEntriesPerRead = 256;
  std::array<std::uint8_t, kEntriesPerRead * kEntrySize> entries;
  for (std::uint64_t first = 0; first < survey.inNote; first += kEntriesPerRead) {
    const auto take =
        static_cast<std::size_t>(std::min<std::uint64_t>(kEntriesPerRead, survey.inNote - first));
    file.ReadBytes(entries.data(), take * kEntrySize);
    for (std::size_t i = 0; i < take; ++i) {
      const std::uint8_t* entry = entries.data() + i * kEntrySize;
      const std::uint64_t size = FieldTypeSize(file.Decode16(entry + 2));
      if (size == 0) continue;
      ++survey.knownTypes;
      if (static_cast<std::uint64_t>(file.Decode32(entry + 4)) * size > kOffsetSize) {
        survey.firstValue = std::min<std::uint64_t>(survey.firstValue, file.Decode32(entry + 8));
      }
    }
  }
  return survey;
}

// A Canon footer: "II*\0" or "MM\0*" and the offset, in that byte order, at
// which the note was first written.
struct Footer {
  bool present = false;
  bool littleEndian = false;
  std::uint64_t writtenAt = 0;
};

Footer ReadFooter(ReadFile& file, const NoteContext& note) {
  Footer footer;
  if (note.end - note.start < kFooterSize) return footer;
  std::array<std::uint8_t, kFooterSize> bytes;
  ReadAt(file, note.end - kFooterSize, note.end, bytes.data(), bytes.size());
  const bool little = bytes[0] == 'I' && bytes[1] == 'I' && bytes[2] == 0x2A && bytes[3] == 0;
  const bool big = bytes[0] == 'M' && bytes[1] == 'M' && bytes[2] == 0 && bytes[3] == 0x2A;
  if (!little && !big) return footer;
  footer.present = true;
  footer.littleEndian = little;
  footer.writtenAt = Word32(bytes.data() + 4, little);
  return footer;
}

// Where a recognised note's directory lies and how it is read.
struct NoteLayout {
  bool valid = false;
  std::uint64_t directory = 0;
  std::uint64_t base = 0;
  bool littleEndian = false;
  bool hasMark = false;  // a byte-order mark at orderAt
  // The mark names the other byte order than the directory is written in
  // (some writers mark one order and write the file's).
  bool markDisagrees = false;
};

NoteLayout LayoutOfNote(const NoteForm& form, const Head& head, const NoteContext& note) {
  NoteLayout layout;
  const std::uint64_t length = note.end - note.start;
  switch (form.order) {
    case kFile:
      layout.littleEndian = note.fileLittleEndian;
      break;
    case kLittle:
    case kBig:
      layout.littleEndian = form.order == kLittle;
      break;
    case kMark:
    case kMarkOrFile: {
      if (length < form.orderAt + kMarkSize) return layout;
      const std::uint16_t mark = Word16(head.data() + form.orderAt, false);
      layout.hasMark = true;
      if (mark == kLittleEndianMark || mark == kBigEndianMark) {
        layout.littleEndian = mark == kLittleEndianMark;
      } else if (form.order == kMarkOrFile) {
        layout.littleEndian = note.fileLittleEndian;
      } else {
        return layout;
      }
      break;
    }
  }
  std::uint64_t directoryAt = form.directoryAt;
  switch (form.header) {
    case kPlain:
      break;
    case kEmbeddedTiff:
      if (length < form.directoryAt + kEmbeddedHeaderSize ||
          Word16(head.data() + form.directoryAt + kMarkSize, layout.littleEndian) != kTiffIdentifier) {
        return layout;
      }
      directoryAt += Word32(head.data() + form.directoryAt + kMarkSize * 2, layout.littleEndian);
      break;
    case kDirectoryOffset:
      if (length < form.directoryAt + kOffsetSize) return layout;
      directoryAt = Word32(head.data() + form.directoryAt, true);
      break;
  }
  switch (form.base) {
    case kTiff:
      layout.base = note.tiffBase;
      break;
    case kNote:
      layout.base = note.start;
      break;
    case kEmbeddedHeader:
      layout.base = note.start + form.directoryAt;
      break;
  }
  if (directoryAt > length || length - directoryAt < kCountSize) return layout;
  layout.directory = note.start + directoryAt;
  layout.valid = true;
  return layout;
}

// By how many bytes the note's values seem to lie after where its offsets
// put them: a footer that says the note was written elsewhere tells; else,
// when the first value would lie outside the note, the values are taken to
// begin right after the directory and its next offset, where most makers
// put them.
std::int64_t ShiftOf(const NoteContext& note, const NoteLayout& layout, const Footer& footer,
                     const Survey& survey, bool hasNextOffset) {
  if (footer.present) {
    const std::uint64_t shift = note.start - layout.base - footer.writtenAt;
    if (shift != 0) return static_cast<std::int64_t>(shift);
  }
  if (survey.firstValue == UINT64_MAX) return 0;
  const std::uint64_t firstValue = layout.base + survey.firstValue;
  if (firstValue >= note.start && firstValue < note.end) return 0;
  const std::uint64_t expected =
      layout.directory + kCountSize + survey.count * kEntrySize + (hasNextOffset ? kNextOffsetSize : 0);
  return static_cast<std::int64_t>(expected - firstValue);
}

// Adds a row of the note's header with the bytes it stands for.
bool AddHeaderRow(Listing& listing, std::uint64_t address, std::uint64_t length,
                  std::string_view identification) {
  if (!listing.AddRow(address, RowKind::kNoteHeader, length)) return false;
  listing.SetCell(kIdentification, identification);
  return true;
}

// A byte-order mark's row, as the file header's: its word in the Tag cell.
bool AddMarkRow(Listing& listing, std::uint64_t address, const std::uint8_t* mark, bool littleEndian,
                std::string_view identification = {}) {
  if (!listing.AddRow(address, RowKind::kNoteHeader, kMarkSize)) return false;
  std::string& text = listing.Scratch();
  AppendHexText(text, Word16(mark, false));
  listing.SetCell(kTag, text);
  const std::string_view order = littleEndian ? "Little Endian" : "Big Endian";
  listing.SetCell(kIdentification, identification.empty() ? order : identification);
  if (!identification.empty()) listing.SetCell(kValue, order);
  return true;
}

bool AddOffsetRow(Listing& listing, std::uint64_t address, std::string_view identification,
                  std::uint64_t offset) {
  if (!AddHeaderRow(listing, address, kOffsetSize, identification)) return false;
  std::string& text = listing.Scratch();
  AppendHexText(text, offset);
  listing.SetCell(kValue, text);
  return true;
}

// The one row of a note that is not listed as a directory.
Stop ListNoteBytes(Listing& listing, DirectoryCursor& cursor, const NoteContext& note) {
  cursor.listsDirectory = false;
  listing.UpdateDirectory(cursor);
  if (!listing.AddRow(note.start, RowKind::kNoteBytes, note.end - note.start)) return listing.Refusal();
  listing.SetCell(kIdentification, "Maker note not in directory form");
  std::string& text = listing.Scratch();
  AppendUnsignedText(text, note.end - note.start);
  text += " bytes";
  listing.SetCell(kValue, text);
  return Stop::kNone;
}

// The header row's Value: the form, the byte order, and any shift.
void AppendFormText(std::string& text, const NoteForm& form, const NoteLayout& layout, std::int64_t shift) {
  text += form.name;
  text += layout.littleEndian ? ", little-endian" : ", big-endian";
  if (layout.markDisagrees) text += layout.littleEndian ? " (marked big-endian)" : " (marked little-endian)";
  if (shift != 0) {
    text += "; offsets seem shifted by ";
    AppendDecimalText(text, shift);
    text += " bytes";
  }
}

Stop ListHeaderRows(Listing& listing, const NoteForm& form, const Head& head, const NoteContext& note,
                    const NoteLayout& layout, const Footer& footer, std::int64_t shift) {
  const std::uint64_t signatureLength = layout.hasMark ? form.orderAt : form.directoryAt;
  if (!AddHeaderRow(listing, note.start, form.signature.empty() ? 0 : signatureLength, "Maker note header")) {
    return listing.Refusal();
  }
  std::string& text = listing.Scratch();
  AppendFormText(text, form, layout, shift);
  listing.SetCell(kValue, text);
  if (footer.present) {
    const std::uint64_t at = note.end - kFooterSize;
    if (!AddHeaderRow(listing, at, kFooterSize, "Maker note footer")) return listing.Refusal();
    std::string& footerText = listing.Scratch();
    AppendHexText(footerText, footer.littleEndian ? kLittleEndianMark : kBigEndianMark);
    listing.SetCell(kTag, footerText);
    footerText.clear();
    AppendHexText(footerText, footer.writtenAt);
    listing.SetCell(kValue, footerText);
  }
  if (layout.hasMark && !AddMarkRow(listing, note.start + form.orderAt, head.data() + form.orderAt,
                                    layout.littleEndian != layout.markDisagrees)) {
    return listing.Refusal();
  }
  switch (form.header) {
    case kPlain: {
      const std::uint64_t versionAt = form.orderAt + kMarkSize;
      if (!layout.hasMark || versionAt >= form.directoryAt) break;
      if (!AddHeaderRow(listing, note.start + versionAt, form.directoryAt - versionAt,
                        "Maker note version")) {
        return listing.Refusal();
      }
      std::string& version = listing.Scratch();
      for (std::uint64_t i = versionAt; i < form.directoryAt; ++i) {
        if (i > versionAt) version += ' ';
        if (head[i] < 0x10) version += '0';
        AppendHexText(version, head[i]);
      }
      listing.SetCell(kValue, version);
      break;
    }
    case kEmbeddedTiff: {
      const std::uint64_t identifierAt = form.directoryAt + kMarkSize;
      if (!AddHeaderRow(listing, note.start + identifierAt, kMarkSize, "TIFF identifier"))
        return listing.Refusal();
      std::string& identifier = listing.Scratch();
      AppendHexText(identifier, head[identifierAt]);
      AppendHexText(identifier, head[identifierAt + 1]);
      listing.SetCell(kTag, identifier);
      if (!AddOffsetRow(listing, note.start + identifierAt + kMarkSize, "Maker note IFD offset",
                        layout.directory - layout.base)) {
        return listing.Refusal();
      }
      break;
    }
    case kDirectoryOffset:
      if (!AddOffsetRow(listing, note.start + form.directoryAt, "Maker note IFD offset",
                        layout.directory - note.start)) {
        return listing.Refusal();
      }
      break;
  }
  return Stop::kNone;
}

Stop ListNote(Listing& listing, DirectoryCursor& cursor, const NoteContext& note) {
  ReadFile& file = listing.File();
  cursor.note = MakerNoteFacts{};
  cursor.note.present = true;
  cursor.note.start = note.start;
  cursor.note.length = note.end - note.start;
  if (note.hasRecord) {
    cursor.note.hasWrittenAt = true;
    cursor.note.writtenAt = note.originalOffset;
  }
  cursor.offset = note.start;
  cursor.end = note.end;
  Head head;
  ReadAt(file, note.start, note.end, head.data(), head.size());
  const NoteForm* form = FindForm(head, note.end - note.start, listing.Make());
  if (form == nullptr) return ListNoteBytes(listing, cursor, note);
  cursor.note.form = form->name;
  NoteLayout layout = LayoutOfNote(*form, head, note);
  if (!layout.valid) return ListNoteBytes(listing, cursor, note);
  file.SetLittleEndian(layout.littleEndian);
  Survey survey = SurveyDirectory(file, layout.directory, note.end);
  if (!survey.Plausible() && layout.hasMark) {
    // A directory that makes sense only in the other byte order, wholly in
    // the note, is read as written; the header row says that the mark disagrees.
    file.SetLittleEndian(!layout.littleEndian);
    const Survey other = SurveyDirectory(file, layout.directory, note.end);
    if (other.Plausible() && other.inNote == other.count) {
      layout.littleEndian = !layout.littleEndian;
      layout.markDisagrees = true;
      survey = other;
    } else {
      file.SetLittleEndian(layout.littleEndian);
    }
  }
  if (!survey.Plausible()) return ListNoteBytes(listing, cursor, note);
  const Footer footer = form->footer ? ReadFooter(file, note) : Footer{};
  const std::int64_t shift = ShiftOf(note, layout, footer, survey, form->body.hasNextOffset);

  cursor.offset = layout.directory;
  cursor.base = layout.base;
  cursor.littleEndian = layout.littleEndian;
  cursor.body = &form->body;
  cursor.note.shift = shift;
  if (footer.present) {
    cursor.note.hasWrittenAt = true;
    cursor.note.writtenAt = footer.writtenAt;
  }
  listing.UpdateDirectory(cursor);
  return ListHeaderRows(listing, *form, head, note, layout, footer, shift);
}

// DNGPrivateData: "Adobe\0", then the record "MakN", its length (4 bytes,
// big-endian), the original byte order (2) and offset (4, big-endian), and
// the note, which the length counts with those six bytes.
constexpr std::string_view kDngRecordSignature = "Adobe\0MakN"sv;
constexpr std::uint64_t kDngRecordSize = 20;
constexpr std::uint64_t kDngLengthAt = 10;
constexpr std::uint64_t kDngOrderAt = 14;
constexpr std::uint64_t kDngOffsetAt = 16;
constexpr std::uint64_t kDngCountedFields = 6;

}  // namespace

Stop CheckNoteDirectory(Listing& listing, DirectoryCursor& cursor) {
  if (SurveyDirectory(listing.File(), cursor.offset, cursor.end).Plausible()) return Stop::kNone;
  cursor.listsDirectory = false;
  if (!listing.AddUnaddressedRow(RowKind::kImplausible, cursor.offset)) return listing.Refusal();
  listing.SetCell(kIdentification, "Directory not plausible; not listed");
  std::string& text = listing.Scratch();
  AppendHexText(text, cursor.offset);
  listing.SetCell(kValue, text);
  return Stop::kNone;
}

Stop ListMakerNoteHeader(Listing& listing, DirectoryCursor& cursor) {
  NoteContext note;
  note.start = cursor.offset;
  note.end = cursor.end;
  note.fileLittleEndian = cursor.littleEndian;
  return ListNote(listing, cursor, note);
}

Stop ListDngMakerNoteHeader(Listing& listing, DirectoryCursor& cursor) {
  ReadFile& file = listing.File();
  const std::uint64_t start = cursor.offset;
  std::array<std::uint8_t, kDngRecordSize> record;
  ReadAt(file, start, cursor.end, record.data(), record.size());
  if (cursor.end - start < kDngRecordSignature.size() ||
      !std::equal(
          kDngRecordSignature.begin(), kDngRecordSignature.end(), record.begin(),
          [](char expected, std::uint8_t byte) { return static_cast<std::uint8_t>(expected) == byte; })) {
    cursor.listsDirectory = false;
    return Stop::kNone;
  }
  NoteContext note;
  note.start = std::min(start + kDngRecordSize, cursor.end);
  note.end = cursor.end;
  if (cursor.end - start < kDngRecordSize) {
    note.start = start;
    return ListNoteBytes(listing, cursor, note);
  }
  const std::uint64_t recordLength = Word32(record.data() + kDngLengthAt, false);
  const std::uint16_t order = Word16(record.data() + kDngOrderAt, false);
  note.fileLittleEndian = order == kLittleEndianMark || (order != kBigEndianMark && cursor.littleEndian);
  note.hasRecord = true;
  note.originalOffset = Word32(record.data() + kDngOffsetAt, false);
  note.tiffBase = note.start - note.originalOffset;
  const std::uint64_t noteLength = recordLength > kDngCountedFields ? recordLength - kDngCountedFields : 0;
  note.end = note.start + std::min(noteLength, cursor.end - note.start);
  // The record's rows belong to the note as well.
  cursor.note.present = true;
  cursor.note.start = note.start;
  cursor.note.length = note.end - note.start;
  cursor.note.hasWrittenAt = true;
  cursor.note.writtenAt = note.originalOffset;
  listing.UpdateDirectory(cursor);

  if (!AddHeaderRow(listing, start, kDngRecordSignature.size(), "DNG maker note record"))
    return listing.Refusal();
  listing.SetCell(kValue, "Adobe MakN");
  if (!AddHeaderRow(listing, start + kDngLengthAt, kOffsetSize, "Record length")) return listing.Refusal();
  std::string& length = listing.Scratch();
  AppendUnsignedText(length, recordLength);
  listing.SetCell(kValue, length);
  if (!AddMarkRow(listing, start + kDngOrderAt, record.data() + kDngOrderAt, note.fileLittleEndian,
                  "Original byte order")) {
    return listing.Refusal();
  }
  if (!AddOffsetRow(listing, start + kDngOffsetAt, "Original offset", note.originalOffset))
    return listing.Refusal();
  return ListNote(listing, cursor, note);
}

}  // namespace quorrin
