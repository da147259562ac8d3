// What a row stands for, without a window: its bytes from its facts, the
// dump of bytes that says where the file ends, the field types by name, and
// the hexadecimal that Go to Address reads. The panes that show them are
// checked in tests/app.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "examine/entry_values.h"
#include "examine/row_bytes.h"
#include "listing/listing.h"
#include "listing/row_store.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::TiffBuilder;

TEST(ExamineTest, ParseHexTakesOneToSixteenDigitsOfEitherCase) {
  const struct {
    std::string_view text;
    std::optional<std::uint64_t> value;
  } cases[] = {
      {"0", 0},
      {"1a2B", 0x1A2B},
      {"FFFFFFFFFFFFFFFF", UINT64_MAX},
      {"10000000000000000", std::nullopt},  // seventeen digits
      {"", std::nullopt},
      {"0x10", std::nullopt},  // the prefix is the caller's to strip
      {"12 ", std::nullopt},
      {"g", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseHex(c.text), c.value) << c.text;
}

TEST(ExamineTest, FieldTypesByNameAndNumber) {
  const struct {
    std::uint16_t type;
    std::string_view text;
  } cases[] = {
      {3, "SHORT (3)"}, {16, "LONG8 (16)"}, {0, "0 (an unknown type)"}, {99, "99 (an unknown type)"}};
  for (const auto& c : cases) EXPECT_EQ(FieldTypeText(c.type), c.text);
}

TEST(ExamineTest, ARowsBytesComeFromItsFacts) {
  TiffBuilder tiff;
  const std::uint32_t ifd = tiff.AddIfd({tiff.Short(256, {10}), tiff.Ascii(270, "kept outside its entry")});
  tiff.SetFirstIfd(ifd);
  const std::vector<std::uint8_t> bytes = tiff.Bytes();
  ReadFile file(bytes);
  RowStore rows;
  ASSERT_TRUE(ListTIFF(file, "built.tif", rows).Complete());
  std::vector<RowBytes> entries;
  for (std::size_t row = 0; row < rows.RowCount(); ++row) {
    const RowBytes described = DescribeRow(rows, row);
    if (described.kind == RowBytes::Kind::kEntry) entries.push_back(described);
  }
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].address, ifd + 2u);
  EXPECT_EQ(entries[0].size, 12u);
  EXPECT_FALSE(entries[0].values.has_value());  // in the entry
  EXPECT_EQ(entries[1].address, ifd + 14u);
  ASSERT_TRUE(entries[1].values.has_value());
  EXPECT_EQ(entries[1].values->length, 23u);
  EXPECT_EQ(entries[1].target, entries[1].values->start);
  // Its values' dump shows their text, and a dump past the end says where the file ends.
  EXPECT_NE(DumpText(entries[1].values->start, 16, file).find("|kept outside its|"), std::string::npos);
  const std::string pastEnd = DumpText(bytes.size() - 4, 16, file);
  EXPECT_EQ(std::count(pastEnd.begin(), pastEnd.end(), '\n'), 2);
  EXPECT_NE(pastEnd.find("The file ends at "), std::string::npos);
}

}  // namespace
}  // namespace quorrin
