#pragma once
// What a tag dictionary is: one sorted table per kind of directory (main,
// Exif, GPS, Interoperability), each row a tag number, its name and how its
// value is shown, and one generic look-up that names an entry and renders its
// Value cell. The tables themselves are data in src/tags; a tag's whole rule
// is its row.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "listing/directory_kind.h"
#include "listing/ifd_entry.h"
#include "listing/listing.h"

namespace quorrin::tags {

// How a dictionary row fills the Value cell.
enum class Rendering {
  kNameOnly,             // the Value cell stays empty
  kRenderedText,         // the entry reader's ValueText
  kWholeNumber,          // DecimalText of ValueOffset
  kHexadecimal,          // HexText of ValueOffset
  kGroupedNumber,        // ValueOffset with "," between groups of three digits
  kValueTable,           // the label the value table gives for ValueOffset
  kFirstByteValueTable,  // the label for the first byte of the value field
  kSampleList,           // Bits per sample: the 16-bit values joined by ","
  kApexTime,             // exposure time from an APEX value: 2^-ValueNumber
  kApexAperture,         // F number from an APEX value: 2^(ValueNumber / 2)
  kNumber,               // ValueNumber itself
  kRationalList,         // the signed rationals at ValueOffset, joined by ", "
  kSingleRational,       // the first signed rational at ValueOffset
  // Renderings of one tag's own form. Where the field type is not the one
  // the form is for, the entry reader's ValueText shows instead.
  kFourVersionBytes,   // BYTE: the field's four bytes in decimal, joined by "."
  kTwoVersionBytes,    // BYTE: the field's first two bytes, the same way
  kVersionCharacters,  // UNDEFINED: "0230" shows "02.3.0"
  kComment,            // UNDEFINED: character code, ": ", the text after it
  kSubjectLocation,    // SHORT: "X: x,  Y: y" from the field's two values
  // A pointer: name only; the walk then lists the directory of the row's
  // kind below the entry (a kind listed on request only when asked for).
  kPointer,
  // The camera's make: the entry reader's ValueText, which the walk keeps
  // for the maker notes that only the make tells apart.
  kMake,
  // Every value, as its field type reads: text, or the numbers joined by
  // ","; UNDEFINED values show nothing. The tags of maker notes.
  kByType,
};

struct ValueLabel {
  std::int64_t value;
  std::string_view label;
};
using ValueTable = std::span<const ValueLabel>;

inline constexpr std::string_view kUnknownValue = "Unknown value";

// The label of value in table, or "Unknown value".
std::string_view LookUpValue(ValueTable table, std::int64_t value);

struct TagInfo {
  std::int64_t tag;
  std::string_view name;
  Rendering rendering = Rendering::kNameOnly;
  ValueTable table = {};
  DirectoryKindId pointsTo = DirectoryKindId::kMain;  // pointers: the kind of directory
};

// A pointer's row.
constexpr TagInfo Pointer(std::int64_t tag, std::string_view name, DirectoryKindId kind) {
  return {tag, name, Rendering::kPointer, {}, kind};
}

// A row of a maker note's dictionary.
constexpr TagInfo NoteTag(std::int64_t tag, std::string_view name) { return {tag, name, Rendering::kByType}; }

// Where a maker note's directory keeps an image (a preview or thumbnail):
// the values of one tag, or the offset (from the directory's base) and the
// length that two tags hold.
struct NoteImage {
  std::uint16_t tag;             // the image's values, or its offset
  std::uint16_t lengthTag = 0;   // 0: the image is the values of tag
  bool Pointed() const { return lengthTag != 0; }
};
using NoteImages = std::span<const NoteImage>;

struct Dictionary {
  std::span<const TagInfo> tags;  // ascending by tag number
  std::string_view unknownTag;    // the name of every tag the table lacks
  NoteImages images = {};         // a maker note's directory: where its images lie
};

extern const Dictionary kMainDictionary;
extern const Dictionary kExifDictionary;
extern const Dictionary kGpsDictionary;
extern const Dictionary kInteroperabilityDictionary;

// Maker notes: one dictionary per make, and one for the directories of
// makes and sub-directories without one of their own.
extern const Dictionary kCanonNoteDictionary;
extern const Dictionary kNikonNoteDictionary;
extern const Dictionary kNikonEarlyNoteDictionary;  // the early Coolpix form, "Nikon\0" 01 00
extern const Dictionary kNikonPreviewDictionary;
extern const Dictionary kSonyNoteDictionary;
extern const Dictionary kSonyEricssonNoteDictionary;
extern const Dictionary kOlympusNoteDictionary;
extern const Dictionary kOlympusEquipmentDictionary;
extern const Dictionary kOlympusCameraSettingsDictionary;
extern const Dictionary kFujifilmNoteDictionary;
extern const Dictionary kPanasonicNoteDictionary;
extern const Dictionary kPentaxNoteDictionary;
extern const Dictionary kAppleNoteDictionary;
extern const Dictionary kSigmaNoteDictionary;
extern const Dictionary kMinoltaNoteDictionary;
extern const Dictionary kLeicaNoteDictionary;
extern const Dictionary kRicohNoteDictionary;  // the older form, "Ricoh" or "RICOH"
extern const Dictionary kSanyoNoteDictionary;
extern const Dictionary kJvcNoteDictionary;
extern const Dictionary kGeNoteDictionary;
extern const Dictionary kMotorolaNoteDictionary;
extern const Dictionary kNintendoNoteDictionary;
extern const Dictionary kHasselbladNoteDictionary;
extern const Dictionary kFlirNoteDictionary;
extern const Dictionary kDjiNoteDictionary;
extern const Dictionary kOtherNoteDictionary;

inline constexpr std::string_view kUnknownNoteTag = "Unknown maker note tag";

// The row of tagId, or nullptr when the dictionary does not know it.
inline const TagInfo* FindTag(const Dictionary& dictionary, std::int64_t tagId) {
  const auto found = std::ranges::lower_bound(dictionary.tags, tagId, {}, &TagInfo::tag);
  return found != dictionary.tags.end() && found->tag == tagId ? &*found : nullptr;
}

// Writes the Identification and Value cells of the row just added, for an
// entry whose row is info (nullptr: a tag the dictionary lacks). Returns the
// kind of directory the entry points to, for the walk to list below it, or
// nullptr.
const DirectoryKind* DescribeEntry(Listing& listing, const IfdEntry& entry, const TagInfo* info,
                                   const Dictionary& dictionary);
// The same, looking the row up first.
const DirectoryKind* DescribeEntry(Listing& listing, const IfdEntry& entry, const Dictionary& dictionary);
// The same for an entry of a maker note, where a tag the dictionary lacks
// shows its values as their field type reads them (kByType).
const DirectoryKind* DescribeNoteEntry(Listing& listing, const IfdEntry& entry, const Dictionary& dictionary);

// The mask "#,###,###,###": digits grouped by three with ",", 0 shows "0".
void AppendGroupedNumber(std::string& out, std::int64_t value);

// True when the rows' tag numbers strictly ascend, as the look-up needs.
template <std::size_t N>
constexpr bool StrictlyAscending(const std::array<TagInfo, N>& tags) {
  for (std::size_t i = 1; i < N; ++i) {
    if (tags[i - 1].tag >= tags[i].tag) return false;
  }
  return true;
}

}  // namespace quorrin::tags
