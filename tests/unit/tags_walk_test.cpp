// The Exif and GPS blocks in place below their pointer entries, and the
// stream and position stack left as found by every case that reads elsewhere.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "listing/dictionary.h"
#include "listing/row_store.h"
#include "listing/tag_numbers.h"
#include "listing/text_forms.h"
#include "tags_test_support.h"

namespace quorrin::testing {
namespace {

using Entry = TiffBuilder::Entry;

// Address and Identification of each row from `from` on.
std::vector<std::pair<std::string, std::string>> Outline(const TestListing& listing, std::size_t from) {
  std::vector<std::pair<std::string, std::string>> rows;
  for (std::size_t r = from; r < listing.rows.RowCount(); ++r) {
    rows.emplace_back(listing.Cell(r, kAddress), listing.Cell(r, kIdentification));
  }
  return rows;
}

std::string Hex(std::uint64_t value) { return HexText(value); }

class SubDirectoryWalk : public ::testing::TestWithParam<bool> {};

INSTANTIATE_TEST_SUITE_P(, SubDirectoryWalk, ::testing::Bool(),
                         [](const auto& byteOrder) { return ByteOrderName(byteOrder.param); });

TEST_P(SubDirectoryWalk, BlocksStandBelowTheirPointers) {
  TiffBuilder b(GetParam());
  // Out of tag order in the Exif directory: listed as it stands, not flagged.
  const std::uint32_t exif = b.AddIfd({b.Short(37384, {21}), b.Rational(33434, {{1, 250}})});
  const std::uint32_t gps = b.AddIfd({b.Ascii(1, "N"), b.Short(30, {1})});
  const std::uint32_t main = b.AddIfd({b.Short(256, {640}), b.Long(kExifPointer, {exif}),
                                       b.Long(kGpsPointer, {gps}), b.Ascii(37394, "Open")});
  b.SetFirstIfd(main);
  const TestListing listing = ListBytes(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();

  const std::uint32_t entries = main + 2;
  const std::vector<std::pair<std::string, std::string>> expected = {
      {Hex(main), "Number of tags"},
      {Hex(entries), "Image width"},
      {Hex(entries + 12), "Exif IFD"},
      {Hex(exif), "Number of tags"},
      {Hex(exif + 2), "Light source"},
      {Hex(exif + 14), "Exposure time"},
      {"", "End Exif IFD"},
      {Hex(entries + 24), "GPS info IFD"},
      {Hex(gps), "Number of tags"},
      {Hex(gps + 2), "North or South Latitude"},
      {Hex(gps + 14), "GPS differential correction"},
      {"", "End GPS IFD"},
      {Hex(entries + 36), "Security classification"},  // the main walk goes on at its own address
      {Hex(entries + 48), "Next IFD offset"},
  };
  EXPECT_EQ(Outline(listing, 3), expected);

  const std::size_t exifPointer = listing.Find("Exif IFD");
  const std::size_t gpsPointer = listing.Find("GPS info IFD");
  EXPECT_EQ(listing.Cell(exifPointer, kValue), "");
  EXPECT_EQ(listing.Cell(gpsPointer, kValue), "");
  EXPECT_EQ(listing.Cell(exifPointer + 1, kValue), "2");  // the count row
  EXPECT_EQ(listing.Line(exifPointer + 2), Hex(exif + 2) + "\t37384\t3\t1\t00000015\tLight source\tD65");
  EXPECT_EQ(listing.Cell(exifPointer + 3, kValue), "0.004");
  // GPS rows show V/Off. without leading zeros; Exif rows pad to eight digits.
  EXPECT_EQ(listing.Line(gpsPointer + 3), Hex(gps + 14) + "\t30\t3\t1\t1\tGPS differential correction\t" +
                                              "Differential correction applied");
  EXPECT_EQ(listing.Cell(gpsPointer + 2, kValue), "N");
  EXPECT_EQ(listing.Cell(listing.Find("Security classification"), kValue), "Open");
  for (std::size_t r = 0; r < listing.rows.RowCount(); ++r) EXPECT_FALSE(listing.rows.BadCell(r)) << r;
}

// Remembers the row added last at every redraw.
class RedrawRecorder : public RowStore {
 public:
  bool RedrawNow() override {
    redraws.push_back(LastIndex());
    return true;
  }
  std::vector<std::size_t> redraws;
};

// A block redraws after each of its entries, not after its count or end row;
// the main walk's own redraw after the pointer entry shows the end row.
TEST_P(SubDirectoryWalk, RedrawsAfterEachEntryOfABlock) {
  TiffBuilder b(GetParam());
  const std::uint32_t exif = b.AddIfd({b.Short(37383, {1}), b.Short(37384, {1})});
  const std::uint32_t gps = b.AddIfd({b.Short(30, {1})});
  b.SetFirstIfd(b.AddIfd({b.Long(kExifPointer, {exif}), b.Long(kGpsPointer, {gps})}));
  ReadFile file(b.Bytes());
  RedrawRecorder rows;
  ASSERT_TRUE(ListTIFF(file, "test.tif", rows).Complete());
  // Rows: 0-2 header, 3 count, 4 Exif pointer, 5 count, 6-7 entries, 8 end,
  // 9 GPS pointer, 10 count, 11 entry, 12 end, 13 next offset.
  EXPECT_EQ(rows.redraws, (std::vector<std::size_t>{2, 3, 6, 7, 8, 11, 12, 13}));
}

TEST_P(SubDirectoryWalk, EmptyDirectoryListsItsCountAndEndRow) {
  TiffBuilder b(GetParam());
  const std::uint32_t empty = b.AddIfd({});
  const std::uint32_t main = b.AddIfd({b.Long(kExifPointer, {empty}), b.Long(kGpsPointer, {empty})});
  b.SetFirstIfd(main);
  const TestListing listing = ListBytes(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete());
  const std::vector<std::pair<std::string, std::string>> expected = {
      {Hex(main + 2), "Exif IFD"},         {Hex(empty), "Number of tags"}, {"", "End Exif IFD"},
      {Hex(main + 14), "GPS info IFD"},    {Hex(empty), "Number of tags"}, {"", "End GPS IFD"},
      {Hex(main + 26), "Next IFD offset"},
  };
  EXPECT_EQ(Outline(listing, 4), expected);
  EXPECT_EQ(listing.Cell(5, kValue), "0");
}

// Two pointers to one directory, in two directories of the chain: two blocks.
TEST_P(SubDirectoryWalk, TwoPointersToOneOffsetGiveTwoBlocks) {
  TiffBuilder b(GetParam());
  const std::uint32_t exif = b.AddIfd({b.Short(37383, {5})});
  const std::uint32_t second = b.AddIfd({b.Long(kExifPointer, {exif})});
  const std::uint32_t first = b.AddIfd({b.Long(kExifPointer, {exif})}, second);
  b.SetFirstIfd(first);
  const TestListing listing = ListBytes(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete());
  const std::vector<std::pair<std::string, std::string>> block = {
      {Hex(exif), "Number of tags"}, {Hex(exif + 2), "Metering mode"}, {"", "End Exif IFD"}};
  const std::size_t firstPointer = listing.Find("Exif IFD");
  const std::size_t secondPointer = listing.Find("Exif IFD", firstPointer + 1);
  ASSERT_NE(secondPointer, std::string::npos);
  for (std::size_t pointer : {firstPointer, secondPointer}) {
    const auto outline = Outline(listing, pointer + 1);
    EXPECT_EQ(std::vector(outline.begin(), outline.begin() + 3), block);
    EXPECT_EQ(listing.Cell(pointer + 2, kValue), "Pattern");
  }
}

// A pointer past the end of the file reads zero bytes there: a count of 0.
TEST_P(SubDirectoryWalk, PointerPastTheEndListsAnEmptyBlock) {
  struct Case {
    std::uint16_t pointerTag;
    std::uint16_t type;
    std::uint32_t word;
    std::string address;
    std::string endRow;
  };
  const std::vector<Case> cases = {
      {kExifPointer, 4, 0x00100000, "100000", "End Exif IFD"},
      {kGpsPointer, 4, 0xFFFFFFFF, "FFFFFFFF", "End GPS IFD"},
      {kExifPointer, 9, 0xFFFFFFFF, "FFFFFFFFFFFFFFFF", "End Exif IFD"},  // SLONG -1
  };
  for (const Case& c : cases) {
    TiffBuilder b(GetParam());
    const std::uint32_t main =
        b.AddIfd({b.RawWord(c.pointerTag, c.type, 1, c.word), b.Ascii(33432, "after")});
    const TestListing listing = ListBytes(b.Bytes());
    ASSERT_TRUE(listing.outcome.Complete()) << c.address;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {c.address, "Number of tags"}, {"", c.endRow}, {Hex(main + 14), "Copyright"}};
    const auto outline = Outline(listing, 5);
    EXPECT_EQ(std::vector(outline.begin(), outline.begin() + 3), expected) << c.address;
    EXPECT_EQ(listing.Cell(5, kValue), "0");
  }
}

// A pointer of 0 takes the header for a directory: the byte-order word is its
// count, and the listing ends when its entries run past the end of the file.
TEST_P(SubDirectoryWalk, PointerOfZeroListsTheHeaderAsADirectory) {
  TiffBuilder b(GetParam());
  b.AddIfd({b.Long(kExifPointer, {0})});
  const TestListing listing = ListBytes(b.Bytes());
  EXPECT_EQ(listing.outcome.stop, Stop::kUnreadableEntry);
  EXPECT_EQ(listing.Cell(5, kAddress), "0");
  EXPECT_EQ(listing.Cell(5, kValue), GetParam() ? "18761" : "19789");  // "II" or "MM"
  EXPECT_EQ(listing.Cell(6, kAddress), "2");
  const std::size_t last = listing.rows.RowCount() - 1;
  EXPECT_EQ(listing.Line(last), listing.Cell(last, kAddress) + "\t\t\t\t\t\t")
      << "an unreadable entry keeps its Address only";
  EXPECT_EQ(listing.Find("End Exif IFD"), std::string::npos);
}

TEST_P(SubDirectoryWalk, UnreadableEntryEndsTheListing) {
  for (const std::uint16_t pointer : {kExifPointer, kGpsPointer}) {
    TiffBuilder b(GetParam());
    const std::uint32_t main = b.AddIfd({b.Long(pointer, {0}), b.Short(33432, {1})});
    // A directory at the very end of the file that promises three entries and holds one.
    const std::uint32_t sub = b.Append(b.Encode16({3}));
    b.Append(b.Encode16({37384, 3}));
    b.Append(b.Encode32({1, 0}));
    b.Set32At(main + 2 + 8, sub);
    const TestListing listing = ListBytes(b.Bytes());
    EXPECT_EQ(listing.outcome.stop, Stop::kUnreadableEntry) << pointer;
    const std::size_t last = listing.rows.RowCount() - 1;
    EXPECT_EQ(listing.Cell(last, kAddress), Hex(sub + 14));
    EXPECT_EQ(listing.Line(last), Hex(sub + 14) + "\t\t\t\t\t\t");
    EXPECT_EQ(listing.Find("End Exif IFD"), std::string::npos);
    EXPECT_EQ(listing.Find("End GPS IFD"), std::string::npos);
  }
}

// Inside a sub-directory the pointer tags are only listed: nothing is entered,
// so a directory that points at itself cannot recur.
TEST_P(SubDirectoryWalk, NoFurtherSubDirectoryIsEntered) {
  TiffBuilder b(GetParam());
  const std::uint32_t exif =
      b.AddIfd({b.Long(kExifPointer, {8}), b.Long(kGpsPointer, {8}), b.Long(40965, {8})});
  const std::uint32_t gps = b.AddIfd({b.Long(kExifPointer, {8}), b.Long(kGpsPointer, {8})});
  b.SetFirstIfd(b.AddIfd({b.Long(kExifPointer, {exif}), b.Long(kGpsPointer, {gps})}));
  const TestListing listing = ListBytes(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete());
  std::vector<std::string> identifications;
  for (std::size_t r = 4; r < listing.rows.RowCount(); ++r)
    identifications.push_back(listing.Cell(r, kIdentification));
  const std::vector<std::string> expected = {
      "Exif IFD",     "Number of tags",  "Unknown Exif tag", "Unknown Exif tag", "Interoperability tag",
      "End Exif IFD", "GPS info IFD",    "Number of tags",   "Unknown GPS tag",  "Unknown GPS tag",
      "End GPS IFD",  "Next IFD offset",
  };
  EXPECT_EQ(identifications, expected);
}

TEST_P(SubDirectoryWalk, SizeLimitInsideABlockStopsTheListing) {
  TiffBuilder b(GetParam());
  const std::uint32_t exif = b.AddIfd({b.Short(37383, {1}), b.Short(37384, {1}), b.Short(37385, {1})});
  b.SetFirstIfd(b.AddIfd({b.Long(kExifPointer, {exif})}));
  for (std::size_t maxRows = 5; maxRows <= 9; ++maxRows) {
    ListingLimits limits;
    limits.maxRows = maxRows;
    const TestListing listing = ListBytes(b.Bytes(), limits);
    EXPECT_EQ(listing.outcome.stop, Stop::kSizeLimit) << maxRows;
    EXPECT_EQ(listing.rows.RowCount(), maxRows);
  }
}

// Every case that reads elsewhere hands the stream back where it found it and
// the position stack at its depth, whatever the count and the offset.
TEST_P(SubDirectoryWalk, ReadingCasesLeaveTheStreamWhereTheyFoundIt) {
  TiffBuilder b(GetParam());
  const std::uint32_t exif = b.AddIfd({b.Short(37384, {1}), b.Rational(33434, {{1, 8}})});
  const std::uint32_t gps = b.AddIfd({b.Rational(2, {{1, 1}, {2, 1}, {3, 1}})});
  const std::uint32_t values =
      b.Append(b.Encode32({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18}));
  const std::int64_t pastEnd = 0x7FFFFFF0;
  struct Case {
    std::int64_t tag, type, count, valueOffset;
  };
  const std::vector<Case> cases = {
      {258, 3, 3, values},      {258, 3, 4294967295, values},    {258, 3, 3, pastEnd},
      {50721, 10, 9, values},   {50722, 10, 4294967295, values}, {50728, 5, 2, pastEnd},
      {50730, 10, 1, values},   {50734, 10, 1, pastEnd},         {kExifPointer, 4, 1, exif},
      {kGpsPointer, 4, 1, gps}, {kExifPointer, 4, 1, pastEnd},   {kGpsPointer, 9, 1, -1},
  };
  const std::uint64_t start = 8 + 2;  // where an entry's reader leaves the stream
  for (const Case& c : cases) {
    ReadFile file(b.Bytes());
    file.SetLittleEndian(GetParam());
    RowStore rows;
    Listing listing(file, rows, {});
    ASSERT_TRUE(listing.AddRow(0, RowKind::kEntry, 12));
    file.SetPosition(start);
    IfdEntry entry;
    entry.TagId = c.tag;
    entry.FieldType = c.type;
    entry.Count = c.count;
    entry.ValueOffset = c.valueOffset;
    tags::DescribeEntry(listing, entry, tags::kMainDictionary);
    EXPECT_EQ(file.Position(), start) << c.tag << " count " << c.count;
    EXPECT_EQ(listing.Positions().Depth(), 0u) << c.tag;
  }
}

}  // namespace
}  // namespace quorrin::testing

namespace quorrin::testing {
namespace {

// Bits per sample and Subject area show their whole SHORT value field in
// V/Off. wherever they stand: main, Exif and sub-IFD directories alike.
TEST(WholeWordShorts, InEveryKindOfDirectory) {
  for (const bool littleEndian : {false, true}) {
    TiffBuilder b(littleEndian);
    const std::vector<Entry> shorts = {b.Short(tag::kBitsPerSample, {8}), b.Short(tag::kSubjectArea, {5})};
    const std::uint32_t exif = b.AddIfd(shorts);
    const std::uint32_t sub = b.AddIfd(shorts);
    std::vector<Entry> main = shorts;
    main.push_back(b.Long(tag::kSubIfds, {sub}));
    main.push_back(b.Long(tag::kExifIfd, {exif}));
    b.SetFirstIfd(b.AddIfd(main));
    ListingLimits limits;
    limits.subIfds = true;
    const TestListing listing = ListBytes(b.Bytes(), limits);
    ASSERT_TRUE(listing.outcome.Complete());
    // Big-endian, the SHORT stands in the word's high half.
    const std::string bits = littleEndian ? "00000008" : "00080000";
    const std::string area = littleEndian ? "00000005" : "00050000";
    int seen = 0;
    for (std::size_t row = 0; row < listing.rows.RowCount(); ++row) {
      const std::string tagCell = listing.Cell(row, kTag);
      if (tagCell == "258") {
        EXPECT_EQ(listing.Cell(row, kValueOffset), bits) << listing.Line(row);
      }
      if (tagCell == "37396") {
        EXPECT_EQ(listing.Cell(row, kValueOffset), area) << listing.Line(row);
      }
      seen += tagCell == "258" || tagCell == "37396";
    }
    EXPECT_EQ(seen, 6);
  }
}

}  // namespace
}  // namespace quorrin::testing
