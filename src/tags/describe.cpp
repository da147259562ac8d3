// The one look-up and rendering that every dictionary shares.

#include <algorithm>
#include <cmath>

#include "listing/read_tag.h"
#include "listing/tag_numbers.h"
#include "listing/text_forms.h"
#include "tags/dictionary.h"
#include "tags/readers.h"
#include "tags/sub_directory_walk.h"

namespace quorrin::tags {

namespace {

// The number of digits between commas in AppendGroupedNumber.
constexpr int kDigitsPerGroup = 3;
constexpr std::uint64_t kDecimalBase = 10;
// These are widths in bits of the part of the field that ValueOffset was read from. FirstFieldByte
// shifts the field's first byte down by width minus 8.
constexpr int kByteBits = 8;
constexpr int kShortBits = 16;
constexpr int kLongBits = 32;

// Fills the Value cell of a rendering that writes one; the pointer renderings
// list their directory instead.
Stop RenderValue(Listing& listing, const IfdEntry& entry, const TagInfo& info) {
  // Cases that break out of the switch append to this scratch string and share the single SetCell
  // at the end. Cases that return early never touch it.
  std::string& text = listing.Scratch();
  switch (info.rendering) {
    case Rendering::kNameOnly:
      return Stop::kNone;
    case Rendering::kRenderedText:
      listing.SetCell(kValue, entry.ValueText);
      return Stop::kNone;
    case Rendering::kWholeNumber:
      AppendDecimalText(text, entry.ValueOffset);
      break;
    case Rendering::kHexadecimal:
      AppendHexText(text, static_cast<std::uint64_t>(entry.ValueOffset));
      break;
    case Rendering::kGroupedNumber:
      AppendGroupedNumber(text, entry.ValueOffset);
      break;
    case Rendering::kValueTable:
      listing.SetCell(kValue, LookUpValue(info.table, entry.ValueOffset));
      return Stop::kNone;
    case Rendering::kFirstByteValueTable:
      listing.SetCell(kValue, LookUpValue(info.table, FirstFieldByte(entry, listing.File().LittleEndian())));
      return Stop::kNone;
    case Rendering::kSampleList:
      AppendSampleList(listing.File(), listing.Positions(), entry, text);
      break;
    case Rendering::kApexTime:
      // Worked example: ValueNumber 7 gives 2^-7 = 0.0078125, which is 1/128 of a second.
      AppendDoubleText(text, std::exp2(-entry.ValueNumber));
      break;
    case Rendering::kApexAperture:
      // Worked example: ValueNumber 5 gives 2^2.5, about 5.657, which is close to F5.6.
      AppendDoubleText(text, std::exp2(entry.ValueNumber / 2));
      break;
    case Rendering::kNumber:
      AppendDoubleText(text, entry.ValueNumber);
      break;
    case Rendering::kRationalList:
      AppendRationalList(listing.File(), listing.Positions(), entry, text);
      break;
    case Rendering::kSingleRational:
      AppendSingleRational(listing.File(), listing.Positions(), entry, text);
      break;
    case Rendering::kExifDirectory:
      // The sub-directory walk's stop is passed straight back to DescribeEntry's caller, so a walk
      // that ends the listing ends it here too. No Value cell is written for the pointer entry.
      return ListExifIFD(listing, entry.ValueOffset);
    case Rendering::kGpsDirectory:
      return ListGPSIFD(listing, entry.ValueOffset);
  }
  listing.SetCell(kValue, text);
  return Stop::kNone;
}

}  // namespace

std::string_view LookUpValue(ValueTable table, std::int64_t value) {
  // This is a linear search, so value tables need no order. If a value repeats, its first row
  // wins.
  const auto found = std::ranges::find(table, value, &ValueLabel::value);
  return found == table.end() ? kUnknownValue : found->label;
}

const TagInfo* FindTag(const Dictionary& dictionary, std::int64_t tagId) {
  // lower_bound returns the first row whose tag is not below tagId, so the tag still has to be
  // compared for equality. Example: looking up 0x0014 in the Canon table lands on 0x0015, and the
  // result is nullptr.
  const auto found = std::ranges::lower_bound(dictionary.tags, tagId, {}, &TagInfo::tag);
  return found != dictionary.tags.end() && found->tag == tagId ? &*found : nullptr;
}

Stop DescribeEntry(Listing& listing, const IfdEntry& entry, const Dictionary& dictionary) {
  const TagInfo* info = FindTag(dictionary, entry.TagId);
  if (info == nullptr) {
    // A tag the table lacks gets only the dictionary's fallback name. RenderValue is skipped, so
    // the Value cell stays as it was.
    listing.SetCell(kIdentification, dictionary.unknownTag);
    return Stop::kNone;
  }
  listing.SetCell(kIdentification, info->name);
  return RenderValue(listing, entry, *info);
}

void AppendGroupedNumber(std::string& out, std::int64_t value) {
  if (value < 0) out += '-';
  // The magnitude as unsigned, so that the lowest int64 has one too.
  auto magnitude = static_cast<std::uint64_t>(value);
  // Negation in unsigned arithmetic wraps. For INT64_MIN it gives 9223372036854775808, where
  // negating the signed value would overflow.
  if (value < 0) magnitude = 0 - magnitude;
  // Written from the last digit on, then turned round.
  const auto firstDigit = static_cast<std::ptrdiff_t>(out.size());
  int digitsInGroup = 0;
  // A do-while loop makes a value of 0 still write the single digit "0".
  do {
    // A comma is written only when another digit follows a full group, so the text never ends with
    // a comma. Example: 1234567 appends "765,432,1", which the reverse below turns into
    // "1,234,567".
    if (digitsInGroup == kDigitsPerGroup) {
      out += ',';
      digitsInGroup = 0;
    }
    out += static_cast<char>('0' + magnitude % kDecimalBase);
    magnitude /= kDecimalBase;
    ++digitsInGroup;
  } while (magnitude != 0);
  // Only the text appended by this call is reversed. The '-' sign and anything already in out stay
  // where they were.
  std::reverse(out.begin() + firstDigit, out.end());
}

std::uint8_t FirstFieldByte(const IfdEntry& entry, bool littleEndian) {
  const auto value = static_cast<std::uint64_t>(entry.ValueOffset);
  // In little-endian order the field's first byte is the lowest byte of the value.
  if (littleEndian) return static_cast<std::uint8_t>(value);
  // In a big-endian file the first byte is the highest of the bytes the
  // reader took for ValueOffset: one, two or all four of the field (all four
  // whenever the field holds an offset).
  int width = kLongBits;
  if (!ValueFieldHoldsOffset(entry)) {
    if (entry.FieldType == kSByte) width = kByteBits;
    if (entry.FieldType == kSShort) width = kShortBits;
    // For these two tags a kShort field keeps the full 32-bit width, so the byte taken is the top
    // byte of the whole word rather than of 16 bits.
    const bool wholeWordShort = entry.TagId == tag::kBitsPerSample || entry.TagId == tag::kSubjectArea;
    if (entry.FieldType == kShort && !wholeWordShort) width = kShortBits;
  }
  // Example: a big-endian kShort field with ValueOffset 0x0102 has width 16, so the shift is 8 and
  // the result is 0x01.
  return static_cast<std::uint8_t>(value >> (width - kByteBits));
}

}  // namespace quorrin::tags
