#pragma once
// The tag dictionaries as data: one sorted table per kind of directory (main,
// Exif, GPS), each row a tag number, its name and how its value is shown, and
// one generic look-up that names an entry and renders its Value cell.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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
  kExifDirectory,        // name only, then the Exif directory listed below
  kGpsDirectory,         // name only, then the GPS directory listed below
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
};

struct Dictionary {
  std::span<const TagInfo> tags;  // ascending by tag number
  std::string_view unknownTag;    // the name of every tag the table lacks
};

extern const Dictionary kMainDictionary;
extern const Dictionary kExifDictionary;
extern const Dictionary kGpsDictionary;

// The row of tagId, or nullptr when the dictionary does not know it.
const TagInfo* FindTag(const Dictionary& dictionary, std::int64_t tagId);

// Writes the Identification and Value cells of the row just added. Returns
// the stop of a sub-directory walk that ended the listing, or Stop::kNone.
Stop DescribeEntry(Listing& listing, const IfdEntry& entry, const Dictionary& dictionary);

// The mask "#,###,###,###": digits grouped by three with ",", 0 shows "0".
void AppendGroupedNumber(std::string& out, std::int64_t value);

// The first byte of an entry's value field, taken back from ValueOffset.
std::uint8_t FirstFieldByte(const IfdEntry& entry, bool littleEndian);

// True when the rows' tag numbers strictly ascend, as the look-up needs.
template <std::size_t N>
constexpr bool StrictlyAscending(const std::array<TagInfo, N>& tags) {
  for (std::size_t i = 1; i < N; ++i) {
    if (tags[i - 1].tag >= tags[i].tag) return false;
  }
  return true;
}

}  // namespace quorrin::tags
