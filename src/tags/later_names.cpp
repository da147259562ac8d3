/*
 * Keeps the later names in three constexpr tables and answers lookups on them. LaterTagNames and
 * LaterValueNames map a LaterNameTable kind to a span over its table, and the two Find functions
 * search those spans, returning an empty view when nothing matches. Tag lookups use binary search,
 * so each tag table must stay ascending by tag.
 */
#include "tags/later_names.h"

#include <algorithm>
#include <array>

#include "listing/tag_numbers.h"

namespace quorrin::tags {

namespace {

// The DNG 1.7 tags of the main directories (IFDs and sub-IFDs).
constexpr std::array<LaterTagName, 23> kMainTags = {{
    {52525, "ProfileGainTableMap"},  {52526, "SemanticName"},
    {52528, "SemanticInstanceID"},   {52529, "CalibrationIlluminant3"},
    {52530, "CameraCalibration3"},   {52531, "ColorMatrix3"},
    {52532, "ForwardMatrix3"},       {52533, "IlluminantData1"},
    {52534, "IlluminantData2"},      {52535, "IlluminantData3"},
    {52536, "MaskSubArea"},          {52537, "ProfileHueSatMapData3"},
    {52538, "ReductionMatrix3"},     {52543, "RGBTables"},
    {52544, "ProfileGainTableMap2"}, {52547, "ColumnInterleaveFactor"},
    {52548, "ImageSequenceInfo"},    {52550, "ImageStats"},
    {52551, "ProfileDynamicRange"},  {52552, "ProfileGroupName"},
    {52553, "JXLDistance"},          {52554, "JXLEffort"},
    {52555, "JXLDecodeSpeed"},
}};

// The offset-time tags of the Exif directory.
constexpr std::array<LaterTagName, 3> kExifTags = {{
    {36880, "OffsetTime"},
    {36881, "OffsetTimeOriginal"},
    {36882, "OffsetTimeDigitized"},
}};

// Values the main dictionary's value tables leave unnamed, by tag, then value.
constexpr std::array<LaterValueName, 3> kMainValues = {{
    {tag::kCompression, 7, "JPEG"},
    {tag::kCompression, 8, "Deflate"},
    {tag::kCompression, 34892, "Lossy JPEG"},
}};

}  // namespace

// kNone, and any value outside the enumerators, leaves the switch and gets an empty span.
std::span<const LaterTagName> LaterTagNames(LaterNameTable table) {
  switch (table) {
    case LaterNameTable::kMain:
      return kMainTags;
    case LaterNameTable::kExif:
      return kExifTags;
    case LaterNameTable::kNone:
      break;
  }
  return {};
}

// Only kMain has value names.
std::span<const LaterValueName> LaterValueNames(LaterNameTable table) {
  if (table == LaterNameTable::kMain) return kMainValues;
  return {};
}

std::string_view FindLaterTagName(LaterNameTable table, std::uint16_t tag) {
  const std::span<const LaterTagName> names = LaterTagNames(table);
  // This needs the table ascending by tag, because lower_bound gives the first entry whose tag is
  // not below the one sought. Seeking 52527 lands on 52528, which differs, so the result is empty.
  const auto found = std::ranges::lower_bound(names, tag, {}, &LaterTagName::tag);
  return found != names.end() && found->tag == tag ? found->name : std::string_view();
}

std::string_view FindLaterValueName(LaterNameTable table, std::uint16_t tag, std::int64_t value) {
  // Linear scan on tag and value together; the first match wins.
  for (const LaterValueName& name : LaterValueNames(table)) {
    if (name.tag == tag && name.value == value) return name.name;
  }
  return {};
}

}  // namespace quorrin::tags
