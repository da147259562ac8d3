// The one look-up and rendering that every dictionary shares.

#include <algorithm>
#include <cmath>

#include "listing/dictionary.h"
#include "listing/read_tag.h"
#include "listing/readers.h"
#include "listing/text_forms.h"

namespace quorrin::tags {

namespace {

// Exif and Flashpix versions: "0230" shows "02.3.0".
void AppendVersionCharacters(const std::uint8_t* field, std::string& out) {
  // The field must hold four bytes: the first two stay together as the major part, then one byte
  // after each dot.
  AppendFileText(out, field, 2);
  out += '.';
  AppendFileText(out, field + 2, 1);
  out += '.';
  AppendFileText(out, field + 3, 1);
}

void AppendVersionBytes(const std::uint8_t* field, std::size_t count, std::string& out) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += '.';
    AppendDecimalText(out, field[i]);
  }
}

// Fills the Value cell of a rendering that writes one; a pointer rendering
// names the directory for the walk to list instead.
const DirectoryKind* RenderValue(Listing& listing, const IfdEntry& entry, const TagInfo& info) {
  // Pointers lead the walk on, and the make tells maker notes apart, shown
  // or not.
  if (!listing.WantsCellText() && info.rendering != Rendering::kPointer &&
      info.rendering != Rendering::kMake) {
    // No cell text is wanted and the rendering neither steers the walk nor records the make, so
    // nothing is rendered and no directory follows.
    return nullptr;
  }
  // The cases that break append into this scratch string, and it becomes the Value cell once,
  // after the switch.
  std::string& text = listing.Scratch();
  // A tag's own form applies to the field type it is for; any other type
  // shows what the entry reader rendered.
  const auto ownForm = [&](std::int64_t fieldType) {
    // On a mismatch the Value cell already holds ValueText, so the caller returns without writing
    // its own form.
    if (entry.FieldType == fieldType) return true;
    listing.SetCell(kValue, entry.ValueText);
    return false;
  };
  // These are the raw bytes of the entry's value field, which the first-byte table and the
  // own-form renderings read directly.
  const std::uint8_t* field = entry.Field.data();
  switch (info.rendering) {
    case Rendering::kNameOnly:
      return nullptr;
    case Rendering::kRenderedText:
      // Cases that set the cell themselves return instead of breaking, so the scratch text after
      // the switch does not overwrite it.
      listing.SetCell(kValue, entry.ValueText);
      return nullptr;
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
      return nullptr;
    case Rendering::kFirstByteValueTable:
      listing.SetCell(kValue, LookUpValue(info.table, field[0]));
      return nullptr;
    case Rendering::kSampleList:
      AppendSampleList(listing.File(), listing.Positions(), entry, text);
      break;
    case Rendering::kApexTime:
      // An APEX value of 7 gives 2^-7 = 0.0078125, one 128th of a second.
      AppendDoubleText(text, std::exp2(-entry.ValueNumber));
      break;
    case Rendering::kApexAperture:
      // An APEX value of 4 gives 2^(4 / 2) = 4, that is F4.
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
    case Rendering::kFourVersionBytes:
      if (!ownForm(kByte)) return nullptr;
      AppendVersionBytes(field, 4, text);
      break;
    case Rendering::kTwoVersionBytes:
      if (!ownForm(kByte)) return nullptr;
      AppendVersionBytes(field, 2, text);
      break;
    case Rendering::kVersionCharacters:
      if (!ownForm(kUndefined)) return nullptr;
      AppendVersionCharacters(field, text);
      break;
    case Rendering::kComment:
      if (!ownForm(kUndefined)) return nullptr;
      AppendComment(listing.File(), listing.Positions(), entry, text);
      break;
    case Rendering::kSubjectLocation:
      if (!ownForm(kShort)) return nullptr;
      text += "X: ";
      // The field's two SHORT values sit at bytes 0 and 2, each decoded by the file's 16-bit
      // reader.
      AppendDecimalText(text, listing.File().Decode16(field));
      text += ",  Y: ";
      AppendDecimalText(text, listing.File().Decode16(field + 2));
      break;
    case Rendering::kPointer:
      // No Value cell is written; the caller lists the returned kind of directory below this
      // entry.
      return &KindOf(info.pointsTo);
    case Rendering::kMake:
      listing.SetCell(kValue, entry.ValueText);
      // ValueText always fills the cell, but the make is kept only when the limits let maker notes
      // be read.
      if (listing.Limits().makerNotes) listing.SetMake(entry.ValueText);
      return nullptr;
    case Rendering::kByType:
      AppendValuesByType(listing.File(), listing.Positions(), entry, text);
      break;
  }
  listing.SetCell(kValue, text);
  return nullptr;
}

}  // namespace

std::string_view LookUpValue(ValueTable table, std::int64_t value) {
  // The first row with a matching value supplies the label, in a linear search.
  const auto found = std::ranges::find(table, value, &ValueLabel::value);
  return found == table.end() ? kUnknownValue : found->label;
}

const DirectoryKind* DescribeEntry(Listing& listing, const IfdEntry& entry, const TagInfo* info,
                                   const Dictionary& dictionary) {
  if (info == nullptr) {
    // A tag missing from the dictionary gets only the unknown name, no Value cell, and never leads
    // the walk on.
    listing.SetCell(kIdentification, dictionary.unknownTag);
    return nullptr;
  }
  listing.SetCell(kIdentification, info->name);
  return RenderValue(listing, entry, *info);
}

const DirectoryKind* DescribeEntry(Listing& listing, const IfdEntry& entry, const Dictionary& dictionary) {
  // FindTag's lower_bound search relies on the table ascending by tag number.
  return DescribeEntry(listing, entry, FindTag(dictionary, entry.TagId), dictionary);
}

const DirectoryKind* DescribeNoteEntry(Listing& listing, const IfdEntry& entry,
                                       const Dictionary& dictionary) {
  // A nameless row whose only use is its kByType rendering, so that unknown note tags still show
  // their values.
  static constexpr TagInfo kShownByType = {0, {}, Rendering::kByType};
  const TagInfo* info = FindTag(dictionary, entry.TagId);
  // The known-or-unknown fact is recorded only when the listing collects facts.
  if (listing.WantsFacts()) listing.SetKnownTag(info != nullptr);
  listing.SetCell(kIdentification, info != nullptr ? info->name : dictionary.unknownTag);
  return RenderValue(listing, entry, info != nullptr ? *info : kShownByType);
}

void AppendGroupedNumber(std::string& out, std::int64_t value) {
  if (value < 0) out += '-';
  // The magnitude as unsigned, so that the lowest int64 has one too.
  auto magnitude = static_cast<std::uint64_t>(value);
  // Unsigned negation wraps: -1234567 gives magnitude 1234567 and "-1,234,567", and the lowest
  // int64 gives 2^63, which no int64 could hold.
  if (value < 0) magnitude = 0 - magnitude;
  AppendGroupedText(out, magnitude);
}

}  // namespace quorrin::tags
