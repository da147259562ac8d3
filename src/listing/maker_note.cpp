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
  // How the camera's make begins: what tells a note without signature, and
  // for a form with one, a make it needs besides (Leica's forms share
  // signatures across makes).
  std::string_view make;
  NoteHeader header;
  std::uint64_t directoryAt;
  NoteBase base;
  NoteOrder order;
  std::uint64_t orderAt;
  bool footer;  // 8 bytes at the note's end tell where it was first written
  DirectoryKind body;
  std::uint64_t baseAt = 0;  // kNote: offsets count from this many bytes into the note
  // Its writers used either byte order: a directory that reads only in the
  // other one than the form's is read that way.
  bool eitherOrder = false;
  // The value of each entry lies at the entry's own address plus its offset.
  bool entryBased = false;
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

// The same form, with offsets from baseAt bytes into the note.
constexpr NoteForm FromNoteAt(NoteForm form, std::uint64_t baseAt) {
  form.base = NoteBase::kNote;
  form.baseAt = baseAt;
  return form;
}

// The same form, read in the other byte order where only that one reads.
constexpr NoteForm EitherOrder(NoteForm form) {
  form.eitherOrder = true;
  return form;
}

// The same form, for cameras whose make begins with make only.
constexpr NoteForm ForMake(NoteForm form, std::string_view make) {
  form.make = make;
  return form;
}

// Leica's forms with the directory after an 8-byte header, in either byte
// order: they differ in the signature and in what offsets count from.
constexpr NoteForm Leica(std::string_view name, std::string_view signature, NoteBase base) {
  return EitherOrder(Signed(name, signature, NoteHeader::kPlain, 8, base, NoteOrder::kFile, 0,
                            &tags::kLeicaNoteDictionary, true));
}

// Kodak's signed forms, for either way the make is written: a TIFF header
// of the note's own at its start, or a byte-order mark and the directory.
constexpr NoteForm KodakOwnHeader(std::string_view signature, std::string_view make) {
  return ForMake(Signed("Kodak, own TIFF header", signature, NoteHeader::kEmbeddedTiff, 0,
                        NoteBase::kEmbeddedHeader, NoteOrder::kMark, 0, &tags::kOtherNoteDictionary, true),
                 make);
}
constexpr NoteForm KodakMark(std::string_view signature, std::string_view make) {
  return ForMake(Signed("Kodak, byte-order mark", signature, NoteHeader::kPlain, 2, NoteBase::kTiff,
                        NoteOrder::kMark, 0, &tags::kOtherNoteDictionary, true),
                 make);
}

using namespace std::string_view_literals;
using enum NoteHeader;
using enum NoteBase;
using enum NoteOrder;

// Signatures first, then makes: a note written by one maker's software can
// stand in another maker's file. Where a form's note says nothing of its
// byte order, its writers used either. The forms past Apple follow the
// maker-note documentation of exiftool (its MakerNotes table, Image::ExifTool
// TagNames) and of exiv2 (its makernote pages).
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
    // The Pentax-era Ricoh form, marked; the older Ricoh form below.
    Signed("Ricoh", "RICOH\0II"sv, kPlain, 8, kNote, kMark, 6, &tags::kPentaxNoteDictionary, true),
    Signed("Ricoh", "RICOH\0MM"sv, kPlain, 8, kNote, kMark, 6, &tags::kPentaxNoteDictionary, true),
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
    // Sony's later headers (exiftool MakerNoteSony to Sony4, SonyEricsson):
    // the TF1's, Hasselblad's Sony-made cameras', the older DSC models'
    // with Olympus's tags, and Sony Ericsson phones' with offsets from
    // twelve bytes in.
    EitherOrder(Signed("Sony, PIC header", "\0\0SONY PIC\0"sv, kPlain, 12, kTiff, kFile, 0,
                       &tags::kSonyNoteDictionary, false)),
    EitherOrder(Signed("Hasselblad, VHAB header", "VHAB     \0"sv, kPlain, 12, kTiff, kFile, 0,
                       &tags::kSonyNoteDictionary, false)),
    EitherOrder(Signed("Sony, PI header", "SONY PI\0"sv, kPlain, 12, kTiff, kFile, 0,
                       &tags::kOlympusNoteDictionary, true)),
    EitherOrder(Signed("Sony, PREMI header", "PREMI\0"sv, kPlain, 8, kTiff, kFile, 0,
                       &tags::kOlympusNoteDictionary, true)),
    EitherOrder(FromNoteAt(Signed("Sony Ericsson", "SEMC MS\0"sv, kPlain, 20, kNote, kFile, 0,
                                  &tags::kSonyEricssonNoteDictionary, true),
                           12)),
    // Leica's forms by model (exiftool MakerNoteLeica to Leica10): the D-Lux
    // header; the M9's, offsets from the note; the S2's, M (Typ 240)'s and
    // M Monochrom's, the M10's, the Q's, SL's and CL's, from the file; the
    // X and T models', from the note; the M8's, from after its header; the
    // Panasonic-made models' (make "LEICA"), from the file; and the R8's and
    // R9's, with no header (below, by make).
    Signed("Leica, LEICA CAMERA AG header", "LEICA CAMERA AG\0"sv, kPlain, 18, kTiff, kFile, 0,
           &tags::kPanasonicNoteDictionary, false),
    Leica("Leica M9", "LEICA0\x03\0"sv, kNote),
    Leica("Leica S2, M (Typ 240)", "LEICA\0\x02\xFF"sv, kTiff),
    Leica("Leica M10, S", "LEICA\0\x02\0"sv, kTiff),
    Leica("Leica Q", "LEICA\0\x08\0"sv, kTiff),
    Leica("Leica SL, CL", "LEICA\0\x09\0"sv, kTiff),
    Leica("Leica X1", "LEICA\0\x01\0"sv, kNote),
    Leica("Leica X Vario", "LEICA\0\x04\0"sv, kNote),
    Leica("Leica X2", "LEICA\0\x05\0"sv, kNote),
    Leica("Leica T", "LEICA\0\x06\0"sv, kNote),
    Leica("Leica X (Typ 113)", "LEICA\0\x07\0"sv, kNote),
    Leica("Leica X-U", "LEICA\0\x10\0"sv, kNote),
    Leica("Leica, type 1A header", "LEICA\0\x1A\0"sv, kNote),
    ForMake(FromNoteAt(Leica("Leica M8", "LEICA\0\0\0"sv, kNote), 8), "Leica Camera AG"),
    EitherOrder(Signed("Leica, Panasonic-made", "LEICA\0\0\0"sv, kPlain, 8, kTiff, kFile, 0,
                       &tags::kPanasonicNoteDictionary, false)),
    // Ricoh's older form: "Ricoh" or "RICOH", the directory at 8, offsets
    // from the file, mostly big-endian (exiftool MakerNoteRicoh).
    EitherOrder(Signed("Ricoh, old header", "Ricoh"sv, kPlain, 8, kTiff, kBig, 0, &tags::kRicohNoteDictionary,
                       true)),
    EitherOrder(Signed("Ricoh, old header", "RICOH"sv, kPlain, 8, kTiff, kBig, 0, &tags::kRicohNoteDictionary,
                       true)),
    // Sanyo: "SANYO\0" 01 00, the directory at 8 (exiftool MakerNoteSanyo,
    // exiv2's Sanyo makernote).
    EitherOrder(Signed("Sanyo", "SANYO\0\x01\0"sv, kPlain, 8, kTiff, kFile, 0, &tags::kSanyoNoteDictionary,
                       true)),
    // JVC: "JVC ", the directory at 4 (exiftool MakerNoteJVC).
    EitherOrder(Signed("JVC", "JVC "sv, kPlain, 4, kTiff, kFile, 0, &tags::kJvcNoteDictionary, true)),
    // General Imaging: "GE\0\0" or "GENIC\0", a TIFF header of its own at
    // 10 as Nikon's (exiftool MakerNoteGE, directory at 18); some GE models
    // write Fujifilm's form under "GENERALE".
    Signed("GE, own TIFF header", "GE\0\0"sv, kEmbeddedTiff, 10, kEmbeddedHeader, kMark, 10,
           &tags::kGeNoteDictionary, true),
    Signed("GE, own TIFF header", "GENIC\0"sv, kEmbeddedTiff, 10, kEmbeddedHeader, kMark, 10,
           &tags::kGeNoteDictionary, true),
    Signed("GE, Fujifilm header", "GENERALE"sv, kDirectoryOffset, 8, kNote, kLittle, 0,
           &tags::kFujifilmNoteDictionary, true),
    // Motorola: "MOT\0", the directory at 8, offsets from the note
    // (exiftool MakerNoteMotorola).
    EitherOrder(Signed("Motorola", "MOT\0"sv, kPlain, 8, kNote, kFile, 0, &tags::kMotorolaNoteDictionary, true)),
    // Kyocera and Contax: "KYOCERA", the directory at 22, each value at its
    // entry's address plus its offset (exiftool MakerNoteKyocera).
    [] {
      NoteForm form = EitherOrder(FromNoteAt(
          Signed("Kyocera", "KYOCERA"sv, kPlain, 22, kNote, kFile, 0, &tags::kOtherNoteDictionary, true), 2));
      form.entryBased = true;
      return form;
    }(),
    // Kodak's directory forms (exiftool MakerNoteKodak8c and Kodak10): a
    // TIFF header of the note's own at its start, offsets from it; or a
    // byte-order mark and the directory right after it, offsets from the
    // file. Kodak's other notes are not in directory form.
    KodakOwnHeader("II*\0\x08\0\0\0"sv, "EASTMAN KODAK"),
    KodakOwnHeader("MM\0*\0\0\0\x08"sv, "EASTMAN KODAK"),
    KodakOwnHeader("II*\0\x08\0\0\0"sv, "KODAK"),
    KodakOwnHeader("MM\0*\0\0\0\x08"sv, "KODAK"),
    KodakMark("II"sv, "EASTMAN KODAK"),
    KodakMark("MM"sv, "EASTMAN KODAK"),
    KodakMark("II"sv, "KODAK"),
    KodakMark("MM"sv, "KODAK"),
    ByMake("Canon, no header", "Canon", kTiff, &tags::kCanonNoteDictionary, true, true),
    ByMake("Nikon type 1, no header", "NIKON", kTiff, &tags::kNikonNoteDictionary, true),
    ByMake("Sony, no header", "SONY", kTiff, &tags::kSonyNoteDictionary, true),
    ByMake("Samsung, no header", "SAMSUNG", kNote, &tags::kOtherNoteDictionary, true),
    ByMake("Casio type 1, no header", "CASIO", kTiff, &tags::kOtherNoteDictionary, false),
    ByMake("Minolta, no header", "Minolta", kTiff, &tags::kMinoltaNoteDictionary, true),
    ByMake("Minolta, no header", "KONICA MINOLTA", kTiff, &tags::kMinoltaNoteDictionary, true),
    // Directories at the note's start, offsets from the file, in either
    // byte order (exiftool MakerNoteLeica3, Kodak8a, Nintendo, Hasselblad,
    // FLIR, DJI).
    EitherOrder(ByMake("Leica R8, R9, no header", "Leica Camera AG", kTiff, &tags::kLeicaNoteDictionary, true)),
    EitherOrder(ByMake("Kodak, no header", "EASTMAN KODAK", kTiff, &tags::kOtherNoteDictionary, true)),
    EitherOrder(ByMake("Kodak, no header", "KODAK", kTiff, &tags::kOtherNoteDictionary, true)),
    EitherOrder(ByMake("Nintendo, no header", "Nintendo", kTiff, &tags::kNintendoNoteDictionary, true)),
    EitherOrder(ByMake("Hasselblad, no header", "Hasselblad", kTiff, &tags::kHasselbladNoteDictionary, true)),
    EitherOrder(ByMake("FLIR, no header", "FLIR Systems", kTiff, &tags::kFlirNoteDictionary, true)),
    EitherOrder(ByMake("DJI, no header", "DJI", kTiff, &tags::kDjiNoteDictionary, true)),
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
    if (!form.make.empty() && !MakeBeginsWith(make, form.make)) continue;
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
// without listing it: whether it looks like a directory, and where its
// values lie.
struct Survey {
  std::uint64_t count = 0;
  std::uint64_t inNote = 0;      // entries that lie wholly in the note
  std::uint64_t knownTypes = 0;  // of those, the entries of a known field type
  // The lowest offset of values not in their value field, and the highest
  // offset past their last byte (for an entry-based form, addresses: each
  // offset plus its entry's).
  std::uint64_t firstValue = UINT64_MAX;
  std::uint64_t valuesEnd = 0;
  std::uint64_t outOfOrder = 0;  // entries whose tag is not above the one before

  // An entry count of at least one, a first entry in the note and known
  // field types for most entries: garbage read as a directory has few.
  bool Plausible() const { return count > 0 && inNote > 0 && knownTypes * 2 >= inNote; }
  // Every entry in the note and of a known field type, and the tags
  // ascending but for a few: what a directory of an unknown form must be
  // (bytes read a few bytes off a directory's start have the types right
  // as often as not, but not the order of the tags).
  bool Whole() const {
    return count > 0 && inNote == count && knownTypes == count && outOfOrder * 8 <= count;
  }
};

// With stopAtUnknown, the survey ends at the first entry of an unknown type
// (the search for a directory of an unknown form needs no more).
Survey SurveyDirectory(ReadFile& file, std::uint64_t offset, std::uint64_t end, bool entryBased = false,
                       bool stopAtUnknown = false) {
  Survey survey;
  file.SetPosition(offset);
  survey.count = file.ReadU16();
  survey.inNote = std::min(survey.count, (end - offset - kCountSize) / kEntrySize);
  // Read many entries at a time: a note may hold 65,535 of them.
  constexpr std::size_t kEntriesPerRead = 256;
  std::array<std::uint8_t, kEntriesPerRead * kEntrySize> entries;
  std::int64_t previousTag = -1;
  for (std::uint64_t first = 0; first < survey.inNote; first += kEntriesPerRead) {
    const auto take =
        static_cast<std::size_t>(std::min<std::uint64_t>(kEntriesPerRead, survey.inNote - first));
    file.ReadBytes(entries.data(), take * kEntrySize);
    for (std::size_t i = 0; i < take; ++i) {
      const std::uint8_t* entry = entries.data() + i * kEntrySize;
      const std::uint16_t tag = file.Decode16(entry);
      if (tag <= previousTag) ++survey.outOfOrder;
      previousTag = tag;
      const std::uint64_t size = FieldTypeSize(file.Decode16(entry + 2));
      if (size == 0) {
        if (stopAtUnknown) return survey;
        continue;
      }
      ++survey.knownTypes;
      const std::uint64_t length = static_cast<std::uint64_t>(file.Decode32(entry + 4)) * size;
      if (length > kOffsetSize) {
        const std::uint64_t at =
            file.Decode32(entry + 8) + (entryBased ? offset + kCountSize + (first + i) * kEntrySize : 0);
        survey.firstValue = std::min(survey.firstValue, at);
        survey.valuesEnd = std::max(survey.valuesEnd, at + length);
      }
    }
  }
  return survey;
}

// Whether the values the survey found lie from start to end when offsets
// count from base (which may wrap, as a DNG copy's does).
bool ValuesLand(const Survey& survey, std::uint64_t base, std::uint64_t start, std::uint64_t end) {
  if (survey.firstValue == UINT64_MAX) return true;
  const std::uint64_t first = base + survey.firstValue;
  return first >= start && first < end && survey.valuesEnd - survey.firstValue <= end - first;
}

// Whether the first value lies in the note: offsets that fit (some notes
// point just past their end).
bool FirstValueLands(const Survey& survey, std::uint64_t base, const NoteContext& note) {
  if (survey.firstValue == UINT64_MAX) return true;
  const std::uint64_t first = base + survey.firstValue;
  return first >= note.start && first < note.end;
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
      layout.base = note.start + form.baseAt;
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

// Where the note's values really lie: by how many bytes after where its
// offsets put them, and whether the footer or record that says where the
// note was written names an offset past the end of the file.
struct Placement {
  std::int64_t shift = 0;
  bool writtenAtPastEnd = false;
};

// The shift is one that puts every value in the note: the one a footer
// tells (the note was moved since it was written), the one that puts the
// first value right after the directory and its next offset, where most
// makers put it, or counting from the other usual base (the note's start
// for the file's, the file's for the note's). None is taken while the first
// value lies in the note already.
Placement PlaceValues(const NoteContext& note, const NoteLayout& layout, const Footer& footer,
                      const Survey& survey, bool hasNextOffset, bool entryBased, std::uint64_t fileLength) {
  Placement placement;
  const std::uint64_t base = entryBased ? 0 : layout.base;
  const bool lands = FirstValueLands(survey, base, note);
  if (footer.present) {
    // A DNG copy's footer counts in the original file, whose length is not known.
    if (!note.hasRecord && footer.writtenAt >= fileLength) {
      placement.writtenAtPastEnd = true;
    } else {
      const std::uint64_t shift = note.start - layout.base - footer.writtenAt;
      if (shift != 0 && !entryBased && ValuesLand(survey, base + shift, note.start, note.end)) {
        placement.shift = static_cast<std::int64_t>(shift);
        return placement;
      }
    }
  }
  if (note.hasRecord && note.originalOffset >= fileLength && !lands) placement.writtenAtPastEnd = true;
  if (lands || entryBased) return placement;
  const std::uint64_t otherBase = layout.base == note.tiffBase ? note.start : note.tiffBase;
  const std::uint64_t afterDirectory =
      layout.directory + kCountSize + survey.count * kEntrySize + (hasNextOffset ? kNextOffsetSize : 0);
  for (const std::uint64_t shift : {afterDirectory - (base + survey.firstValue), otherBase - base}) {
    if (ValuesLand(survey, base + shift, note.start, note.end)) {
      placement.shift = static_cast<std::int64_t>(shift);
      return placement;
    }
  }
  return placement;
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
void AppendFormText(std::string& text, const NoteForm& form, const NoteLayout& layout,
                    const Placement& placement, bool hasRecord) {
  text += form.name;
  text += layout.littleEndian ? ", little-endian" : ", big-endian";
  if (layout.markDisagrees) text += layout.littleEndian ? " (marked big-endian)" : " (marked little-endian)";
  if (placement.shift != 0) {
    text += "; offsets seem shifted by ";
    AppendDecimalText(text, placement.shift);
    text += " bytes";
  }
  if (placement.writtenAtPastEnd) {
    text += hasRecord ? "; the record names an offset past the end of the file"
                      : "; the footer names an offset past the end of the file";
  }
}

Stop ListHeaderRows(Listing& listing, const NoteForm& form, const Head& head, const NoteContext& note,
                    const NoteLayout& layout, const Footer& footer, const Placement& placement) {
  const std::uint64_t signatureLength = layout.hasMark ? form.orderAt : form.directoryAt;
  if (!AddHeaderRow(listing, note.start, form.signature.empty() ? 0 : signatureLength, "Maker note header")) {
    return listing.Refusal();
  }
  std::string& text = listing.Scratch();
  AppendFormText(text, form, layout, placement, note.hasRecord);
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

// A note of a form nothing here knows, read by its shape: a directory at a
// small even offset, in either byte order, whose entries all lie in the note
// with known field types, at least two of them, and whose values all lie in
// the note counting from its start or from the file's, or else in the file
// counting from the file's.
constexpr std::uint64_t kShapeSearchEnd = 64;
constexpr std::uint64_t kShapeLeastEntries = 2;
constexpr std::string_view kShapeForm = "form not recognised";
constexpr DirectoryKind kShapeBody = NoteBody(&tags::kOtherNoteDictionary, true);
constexpr DirectoryKind kShapeBodyWithoutNext = NoteBody(&tags::kOtherNoteDictionary, false);

struct Shape {
  bool found = false;
  std::uint64_t directory = 0;
  bool littleEndian = false;
  bool fromNote = false;  // offsets count from the note's start, else from the file's
  bool hasNextOffset = false;
};

Shape FindShape(ReadFile& file, const NoteContext& note) {
  Shape shape;
  const std::uint64_t length = note.end - note.start;
  for (std::uint64_t at = 0; at <= kShapeSearchEnd && length >= at + kCountSize + kShapeLeastEntries * kEntrySize;
       at += 2) {
    for (const bool littleEndian : {note.fileLittleEndian, !note.fileLittleEndian}) {
      file.SetLittleEndian(littleEndian);
      const std::uint64_t directory = note.start + at;
      const Survey survey = SurveyDirectory(file, directory, note.end, false, true);
      if (!survey.Whole() || survey.count < kShapeLeastEntries) continue;
      const bool fromNote = ValuesLand(survey, note.start, note.start, note.end);
      if (!fromNote && !ValuesLand(survey, note.tiffBase, note.start, note.end) &&
          !ValuesLand(survey, note.tiffBase, 0, file.Length())) {
        continue;
      }
      shape.found = true;
      shape.directory = directory;
      shape.littleEndian = littleEndian;
      shape.fromNote = fromNote;
      // A next offset is listed where four bytes after the entries hold 0.
      const std::uint64_t next = directory + kCountSize + survey.count * kEntrySize;
      if (note.end - next >= kNextOffsetSize) {
        file.SetPosition(next);
        shape.hasNextOffset = file.ReadU32() == 0;
      }
      return shape;
    }
  }
  return shape;
}

Stop ListNoteByShape(Listing& listing, DirectoryCursor& cursor, const NoteContext& note) {
  ReadFile& file = listing.File();
  const Shape shape = FindShape(file, note);
  if (!shape.found) return ListNoteBytes(listing, cursor, note);
  file.SetLittleEndian(shape.littleEndian);
  cursor.offset = shape.directory;
  cursor.base = shape.fromNote ? note.start : note.tiffBase;
  cursor.littleEndian = shape.littleEndian;
  cursor.body = shape.hasNextOffset ? &kShapeBody : &kShapeBodyWithoutNext;
  cursor.note.form = kShapeForm;
  listing.UpdateDirectory(cursor);
  if (!AddHeaderRow(listing, note.start, shape.directory - note.start, "Maker note header")) {
    return listing.Refusal();
  }
  std::string& text = listing.Scratch();
  text += kShapeForm;
  text += "; directory found at note + ";
  AppendUnsignedText(text, shape.directory - note.start);
  text += shape.fromNote ? ", offsets from the note's start" : ", offsets from the file's start";
  listing.SetCell(kValue, text);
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
  // A note known by the make alone may be another maker's: its shape may
  // still tell where its directory lies.
  if (form == nullptr) return ListNoteByShape(listing, cursor, note);
  cursor.note.form = form->name;
  NoteLayout layout = LayoutOfNote(*form, head, note);
  if (!layout.valid) {
    return form->signature.empty() ? ListNoteByShape(listing, cursor, note) : ListNoteBytes(listing, cursor, note);
  }
  file.SetLittleEndian(layout.littleEndian);
  Survey survey = SurveyDirectory(file, layout.directory, note.end, form->entryBased);
  if (!survey.Plausible() && (layout.hasMark || form->eitherOrder)) {
    // A directory that makes sense only in the other byte order, wholly in
    // the note, is read as written; the header row says when that is not
    // the order the note's mark names.
    file.SetLittleEndian(!layout.littleEndian);
    const Survey other = SurveyDirectory(file, layout.directory, note.end, form->entryBased);
    if (other.Plausible() && other.inNote == other.count) {
      layout.littleEndian = !layout.littleEndian;
      layout.markDisagrees = layout.hasMark;
      survey = other;
    } else {
      file.SetLittleEndian(layout.littleEndian);
    }
  }
  if (!survey.Plausible()) {
    return form->signature.empty() ? ListNoteByShape(listing, cursor, note) : ListNoteBytes(listing, cursor, note);
  }
  const Footer footer = form->footer ? ReadFooter(file, note) : Footer{};
  const Placement placement =
      PlaceValues(note, layout, footer, survey, form->body.hasNextOffset, form->entryBased, file.Length());

  cursor.offset = layout.directory;
  cursor.base = layout.base + static_cast<std::uint64_t>(placement.shift);
  cursor.littleEndian = layout.littleEndian;
  cursor.entryBased = form->entryBased;
  cursor.body = &form->body;
  cursor.note.shift = placement.shift;
  cursor.note.writtenAtPastEnd = placement.writtenAtPastEnd;
  if (footer.present) {
    cursor.note.hasWrittenAt = true;
    cursor.note.writtenAt = footer.writtenAt;
  }
  listing.UpdateDirectory(cursor);
  return ListHeaderRows(listing, *form, head, note, layout, footer, placement);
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
