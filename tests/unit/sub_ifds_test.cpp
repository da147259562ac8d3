// Sub-IFDs on request: SubIFD trees, the Interoperability directory of Exif,
// Exif and GPS inside sub-IFDs, directories listed once, and the depth cap.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "listing/listing.h"
#include "listing/row_store.h"
#include "listing/tag_numbers.h"
#include "listing/text_forms.h"
#include "support/listing_helpers.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::ListBytes;
using testing::TestListing;
using testing::TiffBuilder;

constexpr std::uint16_t kSubIfds = tag::kSubIfds;
constexpr std::uint16_t kExifPointer = tag::kExifIfd;
constexpr std::uint16_t kGpsPointer = tag::kGpsInfoIfd;
constexpr std::uint16_t kInteroperabilityPointer = tag::kInteroperabilityIfd;

// Lists the bytes with limits.subIfds set, so every SubIFD offset is walked as a nested block;
// plain ListBytes shows the Sub IFDs entry as a single row, as the first test checks.
TestListing ListWithSubIfds(const std::vector<std::uint8_t>& bytes) {
  ListingLimits limits;
  limits.subIfds = true;
  return ListBytes(bytes, limits);
}

// The Identification cells after the header rows, with "=" and the Value of
// each "Directory already listed" row.
std::vector<std::string> Identifications(const TestListing& listing, std::size_t headerRows = 3) {
  std::vector<std::string> out;
  // Starts at headerRows, which defaults to 3 to skip the rows before the first directory's entry
  // count; appending the Value to each repeat row lets the expectations tell which directory was
  // met again.
  for (std::size_t row = headerRows; row < listing.rows.RowCount(); ++row) {
    std::string text = listing.Cell(row, kIdentification);
    if (text == "Directory already listed") text += "=" + listing.Cell(row, kValue);
    out.push_back(text);
  }
  return out;
}

// The parameter is the byte order; ::testing::Bool() runs each test big-endian (false) first, then
// little-endian.
class SubIfds : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(, SubIfds, ::testing::Bool(),
                         [](const auto& order) { return order.param ? "LittleEndian" : "BigEndian"; });

TEST_P(SubIfds, SeveralOffsetsAChainAndNestingEachBelowItsEntry) {
  TiffBuilder b(GetParam());
  const std::uint32_t nested = b.AddIfd({b.Long(256, {4})});
  const std::uint32_t chained = b.AddIfd({b.Long(256, {3})});
  // nested is built before first so its offset can go into first's SubIFDs entry; the second
  // argument makes chained first's next IFD.
  const std::uint32_t first = b.AddIfd({b.Long(256, {1}), b.Long(kSubIfds, {nested})}, chained);
  const std::uint32_t second = b.AddIfd({b.Long(256, {2})});
  // An IFD-typed SubIFDs entry with Count 2 holds 8 bytes, too many for the 4-byte value field, so
  // the two offsets are stored outside the entry.
  const std::uint32_t main =
      b.AddIfd({b.Long(256, {9}), {kSubIfds, kIfd, 2, b.Encode32({first, second})}, b.Long(257, {9})});
  b.SetFirstIfd(main);

  const TestListing plain = ListBytes(b.Bytes());
  ASSERT_TRUE(plain.outcome.Complete());
  EXPECT_EQ(Identifications(plain), (std::vector<std::string>{"Number of tags", "Image width", "Sub IFDs",
                                                              "Image height", "Next IFD offset"}));

  const TestListing listing = ListWithSubIfds(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
  // A chained directory is listed inside the same block as the one that chains to it, so the first
  // offset's block closes only after chained.
  const std::vector<std::string> expected = {
      "Number of tags", "Image width", "Sub IFDs",
      // The first offset: a directory with a sub-IFD of its own, and a chain.
      "Number of tags", "Image width", "Sub IFDs", "Number of tags", "Image width", "Next IFD offset",
      "End Sub IFD", "Next IFD offset", "Number of tags", "Image width", "Next IFD offset", "End Sub IFD",
      // The second offset.
      "Number of tags", "Image width", "Next IFD offset", "End Sub IFD", "Image height", "Next IFD offset"};
  EXPECT_EQ(Identifications(listing), expected);
  // A block's count row stands at its directory's offset.
  EXPECT_EQ(listing.Cell(3 + 3, kAddress), HexText(first));
  EXPECT_EQ(listing.Cell(3 + 6, kAddress), HexText(nested));
  // Row 3 + 10 is first's Next IFD offset row, whose Value is the chained directory's offset; the
  // next row is chained's count row at that offset.
  EXPECT_EQ(listing.Cell(3 + 10, kValue), HexText(chained));
  EXPECT_EQ(listing.Cell(3 + 11, kAddress), HexText(chained));
  EXPECT_EQ(listing.Cell(3 + 15, kAddress), HexText(second));
  // Image height is main's third entry, so its row stands at main + 2 (the count) + 2 × 12 (two
  // entries): the walk resumes in place after the blocks.
  EXPECT_EQ(listing.Cell(3 + 19, kAddress), HexText(main + 2 + 24));  // the main walk goes on in place
}

TEST_P(SubIfds, InteroperabilityExifAndGpsInsideASubIfd) {
  TiffBuilder b(GetParam());
  // Tag 7 is named by no row, so it reads "Unknown Interoperability tag"; the version's four
  // UNDEFINED bytes render as "01.0.0", and the SHORT 1600 as "1,600".
  const std::uint32_t interop =
      b.AddIfd({b.Ascii(1, "R98"), TiffBuilder::Raw(2, kUndefined, 4, {'0', '1', '0', '0'}),
                b.Short(4097, {1600}), b.Short(7, {1})});
  const std::uint32_t exif =
      b.AddIfd({b.Rational(33434, {{1, 8}}), b.Long(kInteroperabilityPointer, {interop})});
  const std::uint32_t gps = b.AddIfd({b.Ascii(1, "N")});
  const std::uint32_t sub = b.AddIfd({b.Long(kExifPointer, {exif}), b.Long(kGpsPointer, {gps})});
  b.SetFirstIfd(b.AddIfd({b.Long(kSubIfds, {sub})}));

  const TestListing listing = ListWithSubIfds(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
  const std::vector<std::string> expected = {"Number of tags",
                                             "Sub IFDs",
                                             "Number of tags",
                                             "Exif IFD",
                                             "Number of tags",
                                             "Exposure time",
                                             "Interoperability tag",
                                             "Number of tags",
                                             "Interoperability index",
                                             "Interoperability version",
                                             "Related image width",
                                             "Unknown Interoperability tag",
                                             "End Interoperability IFD",
                                             "End Exif IFD",
                                             "GPS info IFD",
                                             "Number of tags",
                                             "North or South Latitude",
                                             "End GPS IFD",
                                             "Next IFD offset",
                                             "End Sub IFD",
                                             "Next IFD offset"};
  EXPECT_EQ(Identifications(listing), expected);
  const std::size_t index = listing.Find("Interoperability index");
  EXPECT_EQ(listing.Cell(index, kValue), "R98");
  EXPECT_EQ(listing.Cell(index + 1, kValue), "01.0.0");
  EXPECT_EQ(listing.Cell(index + 2, kValue), "1,600");
  // The row just above the first interoperability entry is that directory's count row, standing at
  // its offset.
  EXPECT_EQ(listing.Cell(index - 1, kAddress), HexText(interop));

  // Without the option an Exif directory's Interoperability pointer is a name.
  TiffBuilder plain(GetParam());
  const std::uint32_t plainInterop = plain.AddIfd({plain.Ascii(1, "R98")});
  const std::uint32_t plainExif = plain.AddIfd({plain.Long(kInteroperabilityPointer, {plainInterop})});
  plain.SetFirstIfd(plain.AddIfd({plain.Long(kExifPointer, {plainExif})}));
  EXPECT_EQ(Identifications(ListBytes(plain.Bytes())),
            (std::vector<std::string>{"Number of tags", "Exif IFD", "Number of tags", "Interoperability tag",
                                      "End Exif IFD", "Next IFD offset"}));
}

TEST_P(SubIfds, ADirectoryAlreadyListedIsOneRow) {
  TiffBuilder b(GetParam());
  // The sub-IFD points to itself, to its parent (the first IFD) and twice to
  // a shared directory; the main chain's second IFD is the shared one too.
  const std::uint32_t shared = b.AddIfd({b.Long(256, {2})});
  // Four LONGs take 16 bytes, so this value lies outside the entry; the zeros only reserve the
  // shape until the real offsets exist.
  const std::uint32_t sub = b.AddIfd({b.Long(256, {1}), {kSubIfds, kLong, 4, b.Encode32({0, 0, 0, 0})}});
  // The main chain's next IFD is shared, so shared is reached both from the sub-IFD and from the
  // chain.
  const std::uint32_t main = b.AddIfd({b.Long(kSubIfds, {sub})}, shared);
  b.SetFirstIfd(main);
  // The offsets are appended once sub and main exist, and patched into sub's second entry: sub + 2
  // (count) + 12 (first entry) + 8 (tag, type, count) is that entry's value field.
  const std::uint32_t offsets = b.Append(b.Encode32({sub, main, shared, shared}));
  b.Set32At(sub + 2 + 12 + 8, offsets);

  const TestListing listing = ListWithSubIfds(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
  const std::string self = "Directory already listed=" + HexText(sub);
  const std::string parent = "Directory already listed=" + HexText(main);
  const std::string again = "Directory already listed=" + HexText(shared);
  // The first visit to shared lists it in full inside the sub-IFD block; the fourth offset and the
  // main chain's next IFD each yield only one repeat row.
  const std::vector<std::string> expected = {"Number of tags",
                                             "Sub IFDs",
                                             "Number of tags",
                                             "Image width",
                                             "Sub IFDs",
                                             self,
                                             parent,
                                             "Number of tags",
                                             "Image width",
                                             "Next IFD offset",
                                             "End Sub IFD",
                                             again,
                                             "Next IFD offset",
                                             "End Sub IFD",
                                             "Next IFD offset",
                                             again};
  EXPECT_EQ(Identifications(listing), expected);
  // A repeat row has no Address cell of its own; the offset it names is in its Value.
  EXPECT_EQ(listing.Cell(listing.Find("Directory already listed"), kAddress), "");

  // Without the option the chain is listed as always.
  EXPECT_EQ(ListBytes(b.Bytes()).outcome.stop, Stop::kNone);
}

TEST_P(SubIfds, BlocksNestEightDeep) {
  TiffBuilder b(GetParam());
  std::uint32_t inner = b.AddIfd({b.Long(256, {12})});
  // Eleven wrapper directories over inner plus the first IFD make twelve SubIFD pointers, more
  // than the eight blocks allowed.
  for (std::uint32_t level = 11; level >= 1; --level) inner = b.AddIfd({b.Long(kSubIfds, {inner})});
  b.SetFirstIfd(b.AddIfd({b.Long(kSubIfds, {inner})}));
  const TestListing listing = ListWithSubIfds(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
  std::size_t blocks = 0;
  for (const std::string& text : Identifications(listing)) blocks += text == "End Sub IFD";
  // Only eight blocks open, so the innermost directory, the one holding Image width, is never
  // listed, yet the outcome still counts as complete.
  EXPECT_EQ(blocks, 8u);
  EXPECT_EQ(listing.Find("Image width"), std::string::npos);
}

TEST_P(SubIfds, EntriesOutOfOrderAreFlaggedAndExplainedWithTheirEntrySize) {
  // Overriding NoteBadTag records each out-of-order note with its row, while the sink still stores
  // the rows so their cells can be read back.
  struct NoteSink : RowStore {
    void NoteBadTag(std::size_t row, const BadTagNote& note) override { notes.emplace_back(row, note); }
    std::vector<std::pair<std::size_t, BadTagNote>> notes;
  };
  for (const bool big : {false, true}) {
    // The second builder argument selects BigTIFF, whose entries are 20 bytes instead of the
    // classic 12.
    TiffBuilder b(GetParam(), big);
    // 1001 after 1003 is out of order; the second 1001 repeats the first, whose entry is the one
    // right after the directory's first entry.
    const std::uint32_t sub = b.AddIfd({b.Long(1003, {1}), b.Long(1001, {1}), b.Long(1001, {1})});
    // 299 follows the SubIFDs entry in main, so the note names kSubIfds as the previous tag even
    // though the sub-IFD's tags were listed in between.
    const std::uint32_t main = b.AddIfd({b.Long(300, {1}), b.Long(kSubIfds, {sub}), b.Long(299, {1})});
    b.SetFirstIfd(main);
    ListingLimits limits;
    limits.subIfds = true;
    NoteSink sink;
    ReadFile file(b.Bytes());
    ASSERT_TRUE(ListTIFF(file, "sub.tif", sink, limits).Complete());
    ASSERT_EQ(sink.notes.size(), 3u);
    const std::uint64_t entrySize = big ? 20 : 12;
    EXPECT_EQ(sink.notes[0].second.previousTag, 1003);
    EXPECT_FALSE(sink.notes[0].second.repeats);
    EXPECT_TRUE(sink.notes[1].second.repeats);
    EXPECT_EQ(sink.notes[1].second.repeatedEntryAddress, b.FirstEntry(sub) + entrySize);
    EXPECT_EQ(sink.notes[2].second.previousTag, kSubIfds);  // the parent's own order, kept across the block
    EXPECT_TRUE(sink.Row(sink.notes[2].first).badcell);
    // The repeat note belongs to the third entry's row, two entry sizes past the first entry,
    // while repeatedEntryAddress points at the earlier occurrence.
    EXPECT_EQ(sink.Cell(sink.notes[1].first, kAddress), HexText(b.FirstEntry(sub) + 2 * entrySize));
  }
}

TEST_P(SubIfds, BigTiffSubIfdsOfEveryOffsetWidth) {
  TiffBuilder b(GetParam(), true);
  const std::uint32_t one = b.AddIfd({b.Long(256, {1})});
  const std::uint32_t two = b.AddIfd({b.Long(256, {2})});
  const std::uint32_t three = b.AddIfd({b.Long(256, {3})});
  // A BigTIFF value field holds 8 bytes, so one IFD8 or two LONGs fit inline and two IFD8s do not;
  // the last two entries open no directory and leave the listing complete.
  const std::uint32_t main = b.AddIfd({{kSubIfds, kIfd8, 1, b.Encode64({one})},
                                       {kSubIfds, kLong, 2, b.Encode32({two, three})},  // inline: 8 bytes
                                       {kSubIfds, kIfd8, 2, b.Encode64({three, one})},  // at an offset
                                       b.RawField(kSubIfds, kIfd8, UINT64_MAX, 1ull << 63),
                                       b.RawField(kSubIfds, kShort, 1, one)});  // not an offset type
  b.SetFirstIfd(main);
  const TestListing listing = ListWithSubIfds(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
  std::vector<std::string> counts;
  for (std::size_t row = 0; row < listing.rows.RowCount(); ++row) {
    const std::string text = listing.Cell(row, kIdentification);
    if (text == "Number of tags" || text == "Directory already listed") {
      counts.push_back(text == "Number of tags" ? listing.Cell(row, kAddress)
                                                : "=" + listing.Cell(row, kValue));
    }
  }
  // Each directory gets one count row on its first visit; three and one, met again through the
  // third entry, appear only as repeat rows.
  EXPECT_EQ(counts, (std::vector<std::string>{HexText(main), HexText(one), HexText(two), HexText(three),
                                              "=" + HexText(three), "=" + HexText(one)}));
}

}  // namespace
}  // namespace quorrin
