// The walk of the header and the IFD chain: the rows it writes, the order
// check, and every way a listing ends.

#include "listing/listing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/text_forms.h"
#include "support/listing_helpers.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::ListBytes;
using testing::TiffBuilder;

// Tag numbers no dictionary knows, so the rows show only what the walk writes.
constexpr std::uint16_t kPlainTag = 1000;

// Builds one LONG entry per tag, holding the tag's own number as its value, so each row can be
// told apart by its value cell as well as its tag.
std::vector<TiffBuilder::Entry> PlainEntries(const TiffBuilder& b,
                                             std::initializer_list<std::uint16_t> tags) {
  std::vector<TiffBuilder::Entry> entries;
  for (std::uint16_t tag : tags) entries.push_back(b.Long(tag, {tag}));
  return entries;
}

TEST(ListTIFF, ListsHeaderDirectoryAndNextOffsetInBothByteOrders) {
  // The same file is built in each byte order: only the order and identifier rows differ, because
  // their cells show the bytes as they lie in the file.
  for (const bool little : {true, false}) {
    TiffBuilder b(little);
    b.AddIfd({b.Long(kPlainTag, {256}), b.Long(kPlainTag + 1, {0})});
    const auto listing = ListBytes(b.Bytes());
    EXPECT_TRUE(listing.outcome.Complete());
    const std::vector<std::string> expected = {
        little ? "0\t4949\t\t\t\tLittle Endian\t" : "0\t4D4D\t\t\t\tBig Endian\t",
        little ? "2\t2A0\t\t\t\tTIFF identifier\t" : "2\t02A\t\t\t\tTIFF identifier\t",
        "4\t\t\t\t\tFirst IFD offset\t8",
        "8\t\t\t\t\tNumber of tags\t2",
        "A\t1000\t4\t1\t00000100\tUnknown tag\t",
        "16\t1001\t4\t1\t00000000\tUnknown tag\t",
        "22\t\t\t\t\tNext IFD offset\t0",
    };
    // Two entries of 12 bytes each start at 8 + 2 = 0xA, so the next offset lands at 0xA + 24 =
    // 0x22. The value 256 shows as the eight hex digits 00000100.
    EXPECT_EQ(listing.Lines(), expected);
    EXPECT_EQ(listing.rows.Title(), "test.tif");
  }
}

// Each directory's next offset is linked after all three are added, because AddIfd returns the
// offset that SetNextIfd needs.
TEST(ListTIFF, WalksTheChainInOrder) {
  TiffBuilder b;
  const std::uint32_t first = b.AddIfd(PlainEntries(b, {kPlainTag}));
  const std::uint32_t second = b.AddIfd({});
  const std::uint32_t third = b.AddIfd(PlainEntries(b, {kPlainTag, kPlainTag + 1, kPlainTag + 2}));
  b.SetNextIfd(first, second);
  b.SetNextIfd(second, third);
  const auto listing = ListBytes(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete());

  // An empty directory: its count row shows 0, its next-offset row is at +2.
  const std::size_t emptyCount = listing.Find("Number of tags", 4);
  // The three header rows are rows 0–2 and the first directory's count row is row 3, so searching
  // from row 4 finds the second directory's count row.
  EXPECT_EQ(listing.Cell(emptyCount, kAddress), HexText(second));
  EXPECT_EQ(listing.Cell(emptyCount, kValue), "0");
  EXPECT_EQ(listing.Cell(emptyCount + 1, kAddress), HexText(second + 2));
  EXPECT_EQ(listing.Cell(emptyCount + 1, kValue), HexText(third));

  // Entry addresses step by 12; the chain ends with a next offset of "0".
  const std::size_t thirdCount = listing.Find("Number of tags", emptyCount + 1);
  // Entries start 2 bytes after the directory (past its count) and are 12 bytes apart: third+2,
  // third+14, third+26.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(listing.Cell(thirdCount + 1 + i, kAddress), HexText(third + 2 + 12 * i));
  }
  EXPECT_EQ(listing.Cell(thirdCount + 4, kAddress), HexText(third + 2 + 36));
  EXPECT_EQ(listing.Cell(thirdCount + 4, kValue), "0");
  // The final next-offset row is the last row, so nothing is listed once the chain reaches 0.
  EXPECT_EQ(listing.rows.RowCount(), thirdCount + 5);
}

// A builder with no directory leaves the first offset at 0, so only the three header rows appear.
TEST(ListTIFF, AFirstOffsetOfZeroListsTheHeaderOnly) {
  TiffBuilder b;
  const auto listing = ListBytes(b.Bytes());
  EXPECT_TRUE(listing.outcome.Complete());
  EXPECT_EQ(listing.rows.RowCount(), 3u);
  EXPECT_EQ(listing.Cell(2, kValue), "0");
}

// The builder writes big-endian values, and any order word other than "II" is read as big-endian,
// so tag 1000 still reads correctly at row 4.
TEST(ListTIFF, AnyOtherByteOrderWordIsBigEndianAndShownInFileOrder) {
  TiffBuilder b(false);
  b.AddIfd(PlainEntries(b, {kPlainTag}));
  std::vector<std::uint8_t> bytes = b.Bytes();
  bytes[0] = 'X';
  bytes[1] = 'Y';
  const auto listing = ListBytes(bytes);
  EXPECT_EQ(listing.Line(0), "0\t5859\t\t\t\tBig Endian\t");
  EXPECT_EQ(listing.Cell(4, kTag), "1000");
  EXPECT_TRUE(listing.outcome.Complete());
}

TEST(ListTIFF, FlagsEntriesOutOfOrderWithinEachDirectory) {
  TiffBuilder b;
  // 0 is in order as a first entry; equal and lower tags are flagged; the
  // previous tag starts again at every directory.
  const std::uint32_t first = b.AddIfd(PlainEntries(b, {0, 1005, 1005, 1003, 1010}));
  const std::uint32_t second = b.AddIfd(PlainEntries(b, {0, 1}));
  b.SetNextIfd(first, second);
  const auto listing = ListBytes(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete());
  std::vector<bool> flags;
  for (std::size_t row = 0; row < listing.rows.RowCount(); ++row) flags.push_back(listing.rows.BadCell(row));
  // Rows 0–2 are the header and 3 is the count. Rows 4 and 5 hold 0 and 1005, row 6 repeats 1005,
  // and row 7 drops to 1003. Row 8 holds 1010 and row 9 the next offset. Rows 10–13 are the second
  // directory, where 0 and 1 pass because the previous tag starts over.
  const std::vector<bool> expected = {false, false, false, false, false, false, true,
                                      true,  false, false, false, false, false, false};
  EXPECT_EQ(flags, expected);
}

TEST(ListTIFF, ExplainsEachFlagWithThePreviousTagAndAnyEarlierEntryItRepeats) {
  // A RowStore that records each bad-tag note together with its row, so the test can see what the
  // walk reports beyond the flag.
  struct NoteSink : RowStore {
    void NoteBadTag(std::size_t row, const BadTagNote& note) override { notes.emplace_back(row, note); }
    std::vector<std::pair<std::size_t, BadTagNote>> notes;
  };
  TiffBuilder b;
  const std::uint32_t ifd = b.AddIfd(PlainEntries(b, {1003, 1005, 1005, 1003, 1001, 1010}));
  NoteSink sink;
  ReadFile file(b.Bytes());
  ASSERT_TRUE(ListTIFF(file, "test.tif", sink).Complete());
  const std::uint64_t firstEntry = ifd + 2;
  ASSERT_EQ(sink.notes.size(), 3u);
  const auto& [row1, repeatOfPrevious] = sink.notes[0];
  EXPECT_EQ(row1, 6u);
  // The first flag is at row 6: the second 1005 repeats the entry just before it, at firstEntry +
  // 12.
  EXPECT_EQ(repeatOfPrevious.previousTag, 1005);
  EXPECT_TRUE(repeatOfPrevious.repeats);
  EXPECT_EQ(repeatOfPrevious.repeatedEntryAddress, firstEntry + 12);
  const BadTagNote& repeatOfFirst = sink.notes[1].second;
  EXPECT_EQ(repeatOfFirst.tag, 1003);
  // The second 1003 is compared with the 1005 right before it, and it points back at the first
  // entry, which held the same tag.
  EXPECT_EQ(repeatOfFirst.previousTag, 1005);
  EXPECT_EQ(repeatOfFirst.repeatedEntryAddress, firstEntry);
  const BadTagNote& lower = sink.notes[2].second;
  EXPECT_EQ(lower.tag, 1001);
  // previousTag is the entry immediately before, here the 1003 that was itself flagged, not the
  // highest tag seen so far.
  EXPECT_EQ(lower.previousTag, 1003);
  EXPECT_FALSE(lower.repeats);
}

TEST(ListTIFF, StopsAtThe101stEntryOutOfOrderCountedOverTheFile) {
  // 60 in the first directory and 41 in the second stop at the 41st of the second.
  TiffBuilder b;
  // Each vector holds one more entry than its name says, because the first entry of each directory
  // has no previous tag and is in order.
  std::vector<TiffBuilder::Entry> sixtyBad(61, b.Long(kPlainTag, {1}));
  std::vector<TiffBuilder::Entry> fiftyBad(51, b.Long(kPlainTag, {1}));
  const std::uint32_t first = b.AddIfd(sixtyBad);
  const std::uint32_t second = b.AddIfd(fiftyBad);
  b.SetNextIfd(first, second);
  const auto listing = ListBytes(b.Bytes());
  EXPECT_EQ(listing.outcome.stop, Stop::kTooManyBadTags);
  EXPECT_EQ(listing.outcome.Message(), "The number of bad tags has exceeded 100. Processing has stopped.");
  // Header 3, first directory 1 + 61 + 1, second count row, its first entry
  // in order, then 41 bad: the last keeps only its Address and flag.
  ASSERT_EQ(listing.rows.RowCount(), 3u + 63u + 1u + 1u + 41u);
  const std::size_t last = listing.rows.RowCount() - 1;
  // The 41st bad entry of the second directory is its entry index 41, at second + 2 + 12 × 41. The
  // walk stops before filling any cell but the Address.
  EXPECT_EQ(listing.Line(last), HexText(second + 2 + 12 * 41) + "\t\t\t\t\t\t");
  EXPECT_TRUE(listing.rows.BadCell(last));
  EXPECT_TRUE(listing.rows.BadCell(last - 1));
  EXPECT_EQ(listing.Cell(last - 1, kIdentification), "Unknown tag");
}

TEST(ListTIFF, EndsInAnOrderlyWayOnEveryDamagedChain) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    Stop stop;
    std::size_t rows;
  };
  std::vector<Case> cases;
  {
    TiffBuilder b;
    const std::uint32_t ifd = b.AddIfd(PlainEntries(b, {kPlainTag}));
    b.SetNextIfd(ifd, ifd);
    // The loop is caught before the directory is listed again: 3 header rows plus count, entry and
    // next offset.
    cases.push_back({"loop to itself", b.Bytes(), Stop::kChainLoop, 3 + 3});
  }
  {
    TiffBuilder b;
    const std::uint32_t first = b.AddIfd(PlainEntries(b, {kPlainTag}));
    const std::uint32_t second = b.AddIfd(PlainEntries(b, {kPlainTag}));
    b.SetNextIfd(first, second);
    b.SetNextIfd(second, first);
    cases.push_back({"loop to an earlier directory", b.Bytes(), Stop::kChainLoop, 3 + 3 + 3});
  }
  {
    TiffBuilder b;
    b.SetFirstIfd(0x10000);
    cases.push_back({"first offset past the end", b.Bytes(), Stop::kFirstOffsetPastEnd, 3});
  }
  {
    TiffBuilder b;
    const std::uint32_t ifd = b.AddIfd(PlainEntries(b, {kPlainTag}));
    // An offset pointing at the file's last byte cannot hold a 2-byte count.
    b.SetNextIfd(ifd, static_cast<std::uint32_t>(b.Size()) - 1);  // count's second byte missing
    cases.push_back({"next offset at the last byte", b.Bytes(), Stop::kOffsetPastEnd, 3 + 3});
  }
  {
    TiffBuilder b;
    const std::uint32_t ifd = b.AddIfd(PlainEntries(b, {kPlainTag, kPlainTag + 1}));
    std::vector<std::uint8_t> bytes = b.Bytes();
    bytes.resize(ifd + 2 + 12 + 5);
    // One whole entry and 5 bytes of the second: the count row plus two entry rows, the cut entry
    // still getting its row before the walk stops.
    cases.push_back({"entries running past the end", bytes, Stop::kUnreadableEntry, 3 + 1 + 2});
  }
  {
    TiffBuilder b;
    const std::uint32_t ifd = b.AddIfd(PlainEntries(b, {kPlainTag}));
    std::vector<std::uint8_t> bytes = b.Bytes();
    bytes.resize(ifd + 2 + 12 + 2);  // next offset cut short: reads as 0
    cases.push_back({"next offset cut short", bytes, Stop::kNone, 3 + 3});
  }
  // Files too short for a full header still give the three header rows, and missing bytes read as
  // 0, so there is no stop.
  cases.push_back({"empty file", {}, Stop::kNone, 3});
  cases.push_back({"one byte", {'I'}, Stop::kNone, 3});
  cases.push_back({"II*\\0 only", {'I', 'I', 42, 0}, Stop::kNone, 3});
  // The offset 8 names a place past the end of a 7-byte file.
  cases.push_back({"seven bytes", {'I', 'I', 42, 0, 8, 0, 0}, Stop::kFirstOffsetPastEnd, 3});
  {
    // Not a TIFF file: the first offset is the fault, not a next one.
    const std::vector<std::uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
    // 0x89 'P' is not "II", so bytes 4–7 are read big-endian. They give an offset far past the end
    // of the 12-byte file.
    cases.push_back({"a PNG", png, Stop::kFirstOffsetPastEnd, 3});
  }

  for (const Case& c : cases) {
    const auto listing = ListBytes(c.bytes);
    EXPECT_EQ(listing.outcome.stop, c.stop) << c.name;
    EXPECT_EQ(listing.rows.RowCount(), c.rows) << c.name;
  }
}

TEST(ListTIFF, ShortFilesStillListTheirHeaderRows) {
  // The missing second byte of the order word reads as 00. "4900" is not "II", so the file is
  // taken as big-endian.
  const auto listing = ListBytes({'I'});
  const std::vector<std::string> expected = {
      "0\t4900\t\t\t\tBig Endian\t",
      "2\t00\t\t\t\tTIFF identifier\t",
      "4\t\t\t\t\tFirst IFD offset\t0",
  };
  EXPECT_EQ(listing.Lines(), expected);
}

TEST(ListTIFF, StopMessagesAreTheFixedTexts) {
  EXPECT_EQ(StopMessage(Stop::kUnreadableEntry),
            "A really bad error occurred reading a tag. Processing has stopped.");
  EXPECT_EQ(StopMessage(Stop::kTooManyBadTags),
            "The number of bad tags has exceeded 100. Processing has stopped.");
  EXPECT_EQ(StopMessage(Stop::kFirstOffsetPastEnd),
            "The first IFD offset points past the end of the file. Processing has stopped.");
  EXPECT_EQ(StopMessage(Stop::kOffsetPastEnd),
            "The next IFD offset points past the end of the file. Processing has stopped.");
  EXPECT_EQ(StopMessage(Stop::kChainLoop),
            "The IFD chain returns to a directory already listed. Processing has stopped.");
  EXPECT_EQ(StopMessage(Stop::kSizeLimit), "The listing has reached its size limit. Processing has stopped.");
  EXPECT_EQ(StopMessage(Stop::kBadBigTiffHeader), "The BigTIFF header is not valid. Processing has stopped.");
}

TEST(ListTIFF, StopsAtItsSizeLimit) {
  TiffBuilder b;
  b.AddIfd(PlainEntries(b, {1000, 1001, 1002, 1003, 1004}));
  {
    ListingLimits limits;
    // Five entries would make 10 rows: 3 header rows, the count, 5 entries and the next offset.
    // The row cap stops the walk at exactly 6.
    limits.maxRows = 6;
    const auto listing = ListBytes(b.Bytes(), limits);
    EXPECT_EQ(listing.outcome.stop, Stop::kSizeLimit);
    EXPECT_EQ(listing.rows.RowCount(), 6u);
  }
  {
    ListingLimits limits;
    // A cap on cell bytes also stops the walk with kSizeLimit, well before every row is written.
    limits.maxCellBytes = 100;
    const auto listing = ListBytes(b.Bytes(), limits);
    EXPECT_EQ(listing.outcome.stop, Stop::kSizeLimit);
    EXPECT_LT(listing.rows.RowCount(), 9u);
  }
}

TEST(ListTIFF, FlagsGoOnPastRowOneThousand) {
  TiffBuilder b;
  std::vector<TiffBuilder::Entry> entries;
  for (std::uint16_t i = 0; i < 1100; ++i)
    entries.push_back(b.Long(static_cast<std::uint16_t>(1000 + i), {i}));
  // Entries 0–1099 fill rows 4–1103, after the three header rows and the count, so this 1101st
  // entry lands at row 1104.
  entries.push_back(b.Long(1000, {0}));  // out of order, at row 1104
  b.AddIfd(entries);
  const auto listing = ListBytes(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete());
  EXPECT_TRUE(listing.rows.BadCell(1104));
  EXPECT_FALSE(listing.rows.BadCell(1103));
}

TEST(ListTIFF, ReportsAFileThatCannotBeOpened) {
  RowStore rows;
  // The overload taking a path opens the file itself. When opening fails, no row is written, and
  // Message returns the system's error text instead of a stop message.
  const ListingOutcome outcome = ListTIFF("/nonexistent/quorrin/file.tif", rows);
  EXPECT_FALSE(outcome.opened);
  EXPECT_FALSE(outcome.Complete());
  EXPECT_EQ(outcome.Message(), "No such file or directory");
  EXPECT_EQ(rows.RowCount(), 0u);
}

}  // namespace
}  // namespace quorrin
