// BigTIFF: the header rows and their fault, 20-byte entries of every field
// type, values inline up to 8 bytes, and counts and offsets up to 2^64 - 1.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "listing/listing.h"
#include "listing/row_store.h"
#include "listing/text_forms.h"
#include "support/listing_helpers.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::ListBytes;
using testing::TestListing;
using testing::TiffBuilder;

// Passed as the second TiffBuilder argument throughout, so each file built here has the BigTIFF
// header and entry layout.
constexpr bool kBig = true;
// The largest value an 8-byte BigTIFF count or offset field can hold, 18446744073709551615 in
// decimal.
constexpr std::uint64_t kMaxCount = UINT64_MAX;
// The BigTIFF header gives five rows: byte order, identifier, offset size, reserved and first IFD
// offset. Directory rows therefore begin at row 5, and the first entry row is kHeaderRows + 1.
constexpr std::size_t kHeaderRows = 5;

// The bool parameter chooses the byte order. It is true for little-endian and names each instance
// LittleEndian or BigEndian.
class BigTiff : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(, BigTiff, ::testing::Bool(),
                         [](const auto& order) { return order.param ? "LittleEndian" : "BigEndian"; });

// Worked layout: the 16-byte header points to 0x10, and the 8-byte tag count sits there. The
// 20-byte entries follow at 0x18 and 0x2C, and the next IFD offset is at 0x18 + 2 * 20 = 0x40.
// Each V/Off. cell shows the 8-byte field as 16 hex digits.
TEST_P(BigTiff, ListsHeaderDirectoryAndNextOffset) {
  const bool little = GetParam();
  TiffBuilder b(little, kBig);
  b.AddIfd({b.Long(256, {256}), b.Short(259, {1})});
  const TestListing listing = ListBytes(b.Bytes());
  EXPECT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
  const std::vector<std::string> expected = {
      little ? "0\t4949\t\t\t\tLittle Endian\t" : "0\t4D4D\t\t\t\tBig Endian\t",
      little ? "2\t2B0\t\t\t\tTIFF identifier\t" : "2\t02B\t\t\t\tTIFF identifier\t",
      "4\t\t\t\t\tOffset size\t8",
      "6\t\t\t\t\tReserved\t0",
      "8\t\t\t\t\tFirst IFD offset\t10",
      "10\t\t\t\t\tNumber of tags\t2",
      "18\t256\t4\t1\t0000000000000100\tImage width\t256",
      "2C\t259\t3\t1\t0000000000000001\tCompression\tUncompressed",
      "40\t\t\t\t\tNext IFD offset\t0",
  };
  EXPECT_EQ(listing.Lines(), expected);
}

// Writes 4 over the offset size at byte 4 and 1 over the reserved word at byte 6. The expected
// rows above show these fields as 8 and 0.
TEST_P(BigTiff, AnInvalidHeaderListsItsRowsAndStops) {
  for (const auto& [position, word] : std::vector<std::pair<std::size_t, std::uint16_t>>{{4, 4}, {6, 1}}) {
    TiffBuilder b(GetParam(), kBig);
    b.AddIfd({b.Long(256, {1})});
    const std::vector<std::uint8_t> encoded = b.Encode16({word});
    // Encode16 writes the word in the builder's byte order, so the bad value reads back as itself.
    std::copy(encoded.begin(), encoded.end(), b.Bytes().begin() + static_cast<std::ptrdiff_t>(position));
    const TestListing listing = ListBytes(b.Bytes());
    EXPECT_EQ(listing.outcome.stop, Stop::kBadBigTiffHeader);
    EXPECT_EQ(listing.outcome.Message(), "The BigTIFF header is not valid. Processing has stopped.");
    ASSERT_EQ(listing.rows.RowCount(), kHeaderRows);
    // The offset size field is header row 2 and the reserved word is row 3. All five header rows
    // are still listed before the stop.
    EXPECT_EQ(listing.Cell(position == 4 ? 2 : 3, kValue), std::to_string(word));
    EXPECT_EQ(listing.Cell(4, kIdentification), "First IFD offset");
  }
}

// Without a recognised byte order mark, 43 in the identifier does not switch the header to
// BigTIFF. Only three rows are listed, with the first IFD offset at row 2 as in a classic header.
TEST(BigTiffHeader, OnlyATiffByteOrderMarkMakes43ABigTiff) {
  const std::vector<std::uint8_t> other = {'X', 'X', 0, 43, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  const TestListing listing = ListBytes(other);
  ASSERT_EQ(listing.rows.RowCount(), 3u);
  EXPECT_EQ(listing.Cell(1, kTag), "02B");
  EXPECT_EQ(listing.Cell(2, kIdentification), "First IFD offset");
  EXPECT_TRUE(listing.outcome.Complete());
}

// Each entry's raw cells, and its Value where a rendering reads the values:
// from the field itself up to 8 bytes, from where it points beyond.
TEST_P(BigTiff, EntriesOfEveryTypeInlineUpTo8Bytes) {
  TiffBuilder b(GetParam(), kBig);
  struct Case {
    TiffBuilder::Entry entry;
    std::string valueOffset;  // empty: an offset, checked to lie in the file
    std::string value;
  };
  // Entries of any count and bytes; made by a call, not in place in the table,
  // which GCC 12 at -O3 takes for a vector that may be used uninitialized.
  const auto entry = [](std::uint16_t tag, std::uint16_t type, std::uint64_t count,
                        std::vector<std::uint8_t> value) {
    // Builds an Entry straight from raw encoded bytes. This is how the signed and 8-byte types in
    // the table are made.
    return TiffBuilder::Entry{tag, type, count, std::move(value)};
  };
  const std::vector<Case> cases = {
      {b.Bytes(50706, kByte, {1, 4, 0, 0}), "", "1.4.0.0"},
      {b.Bytes(1000, kByte, {1, 2, 3, 4, 5, 6, 7, 8}), "", ""},
      {b.Bytes(1000, kByte, {1, 2, 3, 4, 5, 6, 7, 8, 9}), "", ""},
      {b.Ascii(271, "Camera1"), "", "Camera1"},          // 8 bytes: inline
      {b.Ascii(271, "Camera12"), "", "Camera12"},        // 9 bytes: at an offset
      {b.Short(258, {8, 8, 8, 8}), "", "8,8,8,8"},       // the field's four values
      {b.Short(258, {8, 8, 8, 8, 8}), "", "8,8,8,8,8"},  // read where it points
      {b.Short(259, {5, 1, 1, 1}), "0000000000000005", "LZW"},
      {b.Long(257, {3000, 1}), "0000000000000BB8", "3,000"},
      {b.Long(1000, {1, 2, 3}), "", ""},
      {b.Rational(282, {{300, 1}}), "", "300"},  // one pair fits the field
      {b.Rational(282, {{1, 2}, {3, 4}}), "", "0.5,0.75"},
      {b.SRational(1000, {{-1, 2}}), "", ""},
      {entry(1000, kSByte, 1, {0xFF}), "FFFFFFFFFFFFFFFF", ""},
      {entry(1000, kSShort, 1, b.Encode16({0xFFFE})), "FFFFFFFFFFFFFFFE", ""},
      {entry(1000, kSLong, 2, b.Encode32({0xFFFFFFFD, 1})), "FFFFFFFFFFFFFFFD", ""},
      {entry(1000, kLong8, 1, b.Encode64({0x123456789ABCDEF0})), "123456789ABCDEF0", ""},
      {entry(1000, kSLong8, 1, b.Encode64({0xFFFFFFFFFFFFFFFE})), "FFFFFFFFFFFFFFFE", ""},
      {entry(1000, kIfd8, 1, b.Encode64({0x8000000000000000})), "8000000000000000", ""},
      {entry(1000, kLong8, 2, b.Encode64({1, 2})), "", ""},
      {entry(1000, kDouble, 1, b.Encode64({0x4000000000000000})), "", ""},
  };
  std::vector<TiffBuilder::Entry> entries;
  for (const Case& c : cases) entries.push_back(c.entry);
  // AddIfd returns the directory's offset, which is the base for the address check below.
  const std::uint32_t ifd = b.AddIfd(entries);
  const TestListing listing = ListBytes(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
  for (std::size_t i = 0; i < cases.size(); ++i) {
    // The + 1 skips the "Number of tags" row that follows the header rows.
    const std::size_t row = kHeaderRows + 1 + i;
    const Case& c = cases[i];
    // Each entry lies past the 8-byte tag count and 20 bytes after the previous one. For example,
    // entry 2 is at ifd + 48.
    EXPECT_EQ(listing.Cell(row, kAddress), HexText(ifd + 8 + 20 * i)) << i;
    EXPECT_EQ(listing.Cell(row, kType), std::to_string(c.entry.type)) << i;
    EXPECT_EQ(listing.Cell(row, kCount), std::to_string(c.entry.count)) << i;
    const std::string valueOffset = listing.Cell(row, kValueOffset);
    // The V/Off. cell is always the whole 8-byte field, whether it holds values or an offset.
    EXPECT_EQ(valueOffset.size(), 16u) << i;
    if (!c.valueOffset.empty()) {
      EXPECT_EQ(valueOffset, c.valueOffset) << i;
    }
    EXPECT_EQ(listing.Cell(row, kValue), c.value) << i;
  }
  // Out-of-line values lie after the directory, inline ones do not point.
  const std::size_t lastRow = kHeaderRows + cases.size();
  // The last case is the DOUBLE entry, whose field holds the value's bits. The test expects the
  // same text for both byte orders.
  EXPECT_EQ(listing.Cell(lastRow, kValueOffset), "4000000000000000");
  // Row kHeaderRows + 3 is case 2, the nine BYTE values that cannot fit in 8 bytes. Its field is
  // read as a hex offset and must lie inside the built file.
  EXPECT_LT(std::stoull(listing.Cell(kHeaderRows + 3, kValueOffset), nullptr, 16), b.Size());
}

TEST_P(BigTiff, CountsAndOffsetsNear2To64CostNoMoreThanTheFile) {
  TiffBuilder b(GetParam(), kBig);
  std::vector<TiffBuilder::Entry> entries;
  // One entry for each type number from 0 to 18, each with the largest count. These are rows
  // kHeaderRows + 1 to kHeaderRows + 19.
  for (std::uint16_t type = 0; type <= 18; ++type) entries.push_back(b.RawField(1000, type, kMaxCount, 16));
  for (std::uint16_t type : {kAscii, kRational, kSRational, kShort}) {
    entries.push_back(b.RawField(282, type, kMaxCount, UINT64_MAX - 3));      // past 2^63, near the top
    entries.push_back(b.RawField(258, type, kMaxCount, 0x8000000000000000));  // just past 2^63
  }
  // Because the block lies past the end of the file, it reads as zeros rather than stopping the
  // listing.
  entries.push_back(b.RawField(34665, kLong8, 1, UINT64_MAX));  // an Exif block past the end reads zeros
  entries.push_back(b.RawField(37510, kUndefined, kMaxCount, UINT64_MAX - 2));
  b.AddIfd(entries);
  const TestListing listing = ListBytes(b.Bytes());
  EXPECT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
  EXPECT_EQ(listing.Cell(kHeaderRows + 1, kCount), "18446744073709551615");
  // Row kHeaderRows + 1 + 19 is the first entry from the loop above: ASCII pointing at UINT64_MAX
  // - 3.
  EXPECT_EQ(listing.Cell(kHeaderRows + 1 + 19, kValueOffset), "FFFFFFFFFFFFFFFC");
  for (std::size_t row = 0; row < listing.rows.RowCount(); ++row) {
    // Even with counts this large, each Value cell is capped at kMaxCellText plus the ellipsis.
    EXPECT_LE(listing.Cell(row, kValue).size(), kMaxCellText + kEllipsis.size()) << row;
  }

  // Offsets in the header and the chain past 2^63 end the listing in order.
  for (const std::uint64_t offset : {UINT64_MAX, std::uint64_t{1} << 63, UINT64_MAX - 7}) {
    TiffBuilder first(GetParam(), kBig);
    first.AddIfd({first.Long(256, {1})});
    first.SetFirstIfd(offset);
    EXPECT_EQ(ListBytes(first.Bytes()).outcome.stop, Stop::kFirstOffsetPastEnd) << offset;
    TiffBuilder next(GetParam(), kBig);
    next.AddIfd({next.Long(256, {1})}, offset);
    const TestListing chain = ListBytes(next.Bytes());
    EXPECT_EQ(chain.outcome.stop, Stop::kOffsetPastEnd) << offset;
    EXPECT_EQ(chain.Cell(chain.rows.RowCount() - 1, kValue), HexText(offset));
  }
  // A directory count of 2^64 - 1 lists the entries the file holds.
  TiffBuilder huge(GetParam(), kBig);
  const std::uint32_t ifd = huge.AddIfd({huge.Long(256, {1}), huge.Long(257, {1})});
  // Overwrites the directory's 8-byte tag count with 2^64 - 1 while the file still holds only two
  // entries.
  huge.SetOffsetAt(ifd, kMaxCount);
  const TestListing cut = ListBytes(huge.Bytes());
  EXPECT_EQ(cut.outcome.stop, Stop::kUnreadableEntry);
  EXPECT_EQ(cut.Cell(kHeaderRows, kValue), "18446744073709551615");
  // Five header rows, the count row, the two real entries, and one last row where the listing
  // stops with kUnreadableEntry.
  EXPECT_EQ(cut.rows.RowCount(), kHeaderRows + 1 + 2 + 1);
}

TEST_P(BigTiff, ExifGpsAndTheOrderCheckAsInClassicFiles) {
  // Records each bad-tag note with its row. It still collects rows as a RowStore, so cells can be
  // read back from the sink.
  struct NoteSink : RowStore {
    void NoteBadTag(std::size_t row, const BadTagNote& note) override { notes.emplace_back(row, note); }
    std::vector<std::pair<std::size_t, BadTagNote>> notes;
  };
  TiffBuilder b(GetParam(), kBig);
  const std::uint32_t exif = b.AddIfd({b.Rational(33434, {{1, 8}}), b.Short(37385, {1})});
  const std::uint32_t gps = b.AddIfd({b.Ascii(1, "N")});
  // Tags 34665, 34853, 34665, 256: the Exif pointer repeats, and 256 comes after a larger tag.
  // Both pointers are followed, one as IFD8 and one as LONG, which is why the Exif rows appear
  // twice below.
  const std::uint32_t ifd = b.AddIfd(
      {{34665, kIfd8, 1, b.Encode64({exif})}, b.Long(34853, {gps}), b.Long(34665, {exif}), b.Long(256, {1})});
  b.SetFirstIfd(ifd);
  NoteSink sink;
  // ListTIFF is called directly, not through ListBytes, so that the listing writes into the custom
  // sink.
  ReadFile file(b.Bytes());
  ASSERT_TRUE(ListTIFF(file, "big.tif", sink).Complete());
  std::vector<std::string> identifications;
  for (std::size_t row = kHeaderRows; row < sink.RowCount(); ++row) {
    identifications.emplace_back(sink.Cell(row, kIdentification));
  }
  const std::vector<std::string> expected = {
      "Number of tags", "Exif IFD",        "Number of tags",
      "Exposure time",  "Flash",           "End Exif IFD",
      "GPS info IFD",   "Number of tags",  "North or South Latitude",
      "End GPS IFD",    "Exif IFD",        "Number of tags",
      "Exposure time",  "Flash",           "End Exif IFD",
      "Image width",    "Next IFD offset",
  };
  EXPECT_EQ(identifications, expected);
  // Row kHeaderRows + 3 is the Exif exposure time. It is the rational 1/8, shown as 0.125.
  EXPECT_EQ(sink.Cell(kHeaderRows + 3, kValue), "0.125");
  // GPS V/Off. without fill: the 8-byte word of the inline text.
  EXPECT_EQ(sink.Cell(kHeaderRows + 8, kValueOffset), GetParam() ? "4E" : "4E00000000000000");
  ASSERT_EQ(sink.notes.size(), 2u);
  EXPECT_EQ(sink.notes[0].second.tag, 34665);
  // The repeat is reported at ifd + 8, the address of the first 34665 entry just past the 8-byte
  // count. The second note is the 256 entry that follows tag 34665.
  EXPECT_EQ(sink.notes[0].second.repeatedEntryAddress, ifd + 8u);
  EXPECT_EQ(sink.notes[1].second.previousTag, 34665);
}

}  // namespace
}  // namespace quorrin
