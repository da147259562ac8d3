// Faults that the check of real files against other readers brought to light,
// each shown by the smallest file that has it.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "listing/read_tag.h"
#include "listing/text_forms.h"
#include "support/listing_helpers.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::ListBytes;
using testing::TiffBuilder;

constexpr std::size_t kFirstEntryRow = 4;  // after the header rows and the count row

// Values too many for the 4-byte field lie elsewhere and the field holds their
// offset. V/Off. showed only the first 16 bits of it for SHORT and SSHORT
// arrays (so 00000000 for every such array of a big-endian file under 64 KiB:
// Sample format, Color map, GeoKey directory, Linearization table), the
// first byte sign-extended for SBYTE, and a negative number for an SLONG
// array past 2 GiB.
class ValueFieldOffset : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(CorpusFaults, ValueFieldOffset, ::testing::Values(true, false),
                         [](const auto& order) { return order.param ? "LittleEndian" : "BigEndian"; });

TEST_P(ValueFieldOffset, ArraysOutOfLineShowTheirWholeOffset) {
  struct Case {
    TiffBuilder::Entry entry;
    const char* what;
  };
  TiffBuilder b(GetParam());
  const std::vector<Case> cases = {
      {b.Short(339, {1, 1, 1}), "SHORT x3"},
      {b.Short(320, {0, 0x8000, 0xFFFF, 7}), "SHORT x4"},
      {{300, kSShort, 3, b.Encode16({0xFFFE, 1, 2})}, "SSHORT x3"},
      {{300, kSByte, 5, {0xFF, 1, 2, 3, 4}}, "SBYTE x5"},
      {{300, kSLong, 2, b.Encode32({0xFFFFFFFF, 1})}, "SLONG x2"},
  };
  for (const Case& c : cases) {
    TiffBuilder builder(GetParam());
    // Some bytes first, so that the offset has non-zero digits in both halves.
    builder.Append(std::vector<std::uint8_t>(0x12345, 0));
    const std::uint32_t ifd = builder.AddIfd({c.entry});
    const std::uint32_t valuesAt = ifd + 2 + 12 + 4;  // just after the directory
    const auto listing = ListBytes(builder.Bytes());
    ASSERT_TRUE(listing.outcome.Complete()) << c.what;
    EXPECT_EQ(listing.Cell(kFirstEntryRow, kValueOffset), Hex8Text(valuesAt)) << c.what;
  }
}

TEST_P(ValueFieldOffset, AnOffsetIsNeverSignExtended) {
  TiffBuilder builder(GetParam());
  builder.AddIfd({builder.RawWord(300, kSLong, 2, 0x80000010), builder.RawWord(301, kSShort, 3, 0xFFFE0000),
                  builder.RawWord(302, kSByte, 8, 0xF0000000)});
  const auto listing = ListBytes(builder.Bytes());
  EXPECT_EQ(listing.Cell(kFirstEntryRow, kValueOffset), "80000010");
  EXPECT_EQ(listing.Cell(kFirstEntryRow + 1, kValueOffset), "FFFE0000");
  EXPECT_EQ(listing.Cell(kFirstEntryRow + 2, kValueOffset), "F0000000");
}

TEST(CorpusFaults, FirstFieldByteOfAnOffsetIsItsFirstByte) {
  // File source is looked up by the first byte of its value field. When the
  // field holds an offset, ValueOffset is the whole word, so in a big-endian
  // file that byte is its highest, whatever the field type.
  TiffBuilder b(false);
  const std::uint32_t exif = 8 + 2 + 12 + 4;
  b.AddIfd({b.Long(34665, {exif})});
  ASSERT_EQ(b.AddIfd({b.RawWord(41728, kShort, 3, 0x03000000), b.RawWord(41728, kUndefined, 1, 0x03000000)}),
            exif);
  const auto listing = ListBytes(b.Bytes());
  const std::size_t firstExifEntry = listing.Find("Number of tags", kFirstEntryRow) + 1;
  EXPECT_EQ(listing.Cell(firstExifEntry, kValueOffset), "03000000");
  EXPECT_EQ(listing.Cell(firstExifEntry, kValue), "DSC");
  EXPECT_EQ(listing.Cell(firstExifEntry + 1, kValue), "DSC");
}

TEST(CorpusFaults, ValuesThatFitKeepTheirFirstValue) {
  // The boundary of the rule: values that fit are still read as values.
  struct Case {
    std::int64_t fieldType;
    std::int64_t count;
    bool holdsOffset;
  };
  const std::vector<Case> cases = {
      {kShort, 2, false}, {kShort, 3, true},    {kSShort, 2, false},   {kSShort, 3, true}, {kSByte, 4, false},
      {kSByte, 5, true},  {kByte, 4, false},    {kByte, 5, true},      {kSLong, 1, false}, {kSLong, 2, true},
      {kLong, 0, false},  {kRational, 1, true}, {kRational, 0, false}, {kDouble, 1, true}, {0, 100, false},
      {kIfd, 1, false},   {kIfd, 2, true},      {kLong8, 1, true},     {99, 2, false},
  };
  for (const Case& c : cases) {
    IfdEntry entry;
    entry.FieldType = c.fieldType;
    entry.Count = c.count;
    EXPECT_EQ(ValueFieldHoldsOffset(entry), c.holdsOffset) << "type " << c.fieldType << " count " << c.count;
  }
  TiffBuilder big(false);
  big.AddIfd({big.Short(339, {1, 2}), {300, kSShort, 2, big.Encode16({0xFFFE, 1})}});
  const auto listing = ListBytes(big.Bytes());
  EXPECT_EQ(listing.Cell(kFirstEntryRow, kValueOffset), "00000001");
  EXPECT_EQ(listing.Cell(kFirstEntryRow + 1, kValueOffset), "FFFFFFFFFFFFFFFE");
}

}  // namespace
}  // namespace quorrin
