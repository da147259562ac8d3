// The facts of every kind of row: the bytes it stands for, its directory,
// its values and targets, in both byte orders and both layouts; and a
// directory of a kind with an offset base and a byte order of its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "listing/dictionary.h"
#include "listing/directory_walk.h"
#include "listing/listing.h"
#include "listing/listing_text.h"
#include "listing/row_store.h"
#include "listing/tag_numbers.h"
#include "support/listing_helpers.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::ListBytes;
using testing::TestListing;
using testing::TiffBuilder;

// What a test expects of one row's facts.
struct Expected {
  RowKind kind;
  std::uint64_t start;
  std::uint64_t length;
  std::string directory;
  std::vector<std::uint64_t> targets = {};
};

// Gives the path of the directory a row belongs to, or an empty string when the store has no
// directory for the row's id, so header rows compare equal to an expected "" either way.
std::string PathOf(const RowStore& rows, const RowFacts& facts) {
  const DirectoryFacts* directory = rows.Directory(facts.directory);
  return directory == nullptr ? std::string() : directory->path;
}

// The first row from `from` on with the given Identification.
std::size_t RowNamed(const TestListing& listing, const std::string& identification, std::size_t from = 0) {
  // Find returns std::string::npos when no row matches from `from` on; the failure message names
  // the Identification that was sought.
  const std::size_t row = listing.Find(identification, from);
  EXPECT_NE(row, std::string::npos) << identification;
  return row;
}

void ExpectFacts(const TestListing& listing, std::size_t row, const Expected& expected) {
  const RowFacts facts = listing.rows.Facts(row);
  // Every expectation below carries the row's number and listed line, so a failure shows which row
  // differed.
  const std::string what = "row " + std::to_string(row) + " " + listing.Line(row);
  EXPECT_EQ(facts.kind, expected.kind) << what;
  EXPECT_EQ(facts.start, expected.start) << what;
  EXPECT_EQ(facts.length, expected.length) << what;
  EXPECT_EQ(PathOf(listing.rows, facts), expected.directory) << what;
  // The targets are copied into a vector so they compare element by element, in order, with the
  // expected list.
  EXPECT_EQ(std::vector<std::uint64_t>(facts.targets.begin(), facts.targets.end()), expected.targets) << what;
}

// The parameters are (littleEndian, bigTiff); the Combine of two Bools below runs all four pairs.
class EveryRowKind : public ::testing::TestWithParam<std::tuple<bool, bool>> {};

TEST_P(EveryRowKind, CarriesItsBytesDirectoryAndTargets) {
  const auto [littleEndian, bigTiff] = GetParam();
  TiffBuilder b(littleEndian, bigTiff);
  // Field, entry and count sizes come from the builder, so each expected offset below holds in
  // both the classic and the BigTIFF layout.
  const std::uint64_t field = b.FieldSize();
  const std::uint64_t entry = b.EntrySize();
  const std::uint64_t count = b.CountSize();
  // An offset far beyond any file built here; it is used as the second SubIFDs target to produce a
  // row for an offset past the end.
  const std::uint64_t pastEnd = 0x7FFFFF00;

  // Directories are added deepest first, so each pointer entry already knows the offset of the
  // directory it points to.
  const std::uint32_t interop = b.AddIfd({b.Ascii(1, "R98")});
  const std::uint32_t exif = b.AddIfd({b.Long(tag::kInteroperabilityIfd, {interop})});
  const std::uint32_t gps = b.AddIfd({b.Bytes(0, kByte, {2, 3, 0, 0})});
  const std::uint32_t subChained = b.AddIfd({b.Long(256, {1})});
  // subChained is given as sub's next directory, so the sub-IFD has a chain of its own.
  const std::uint32_t sub = b.AddIfd({b.Long(256, {2})}, subChained);
  const std::uint32_t ifd1 = b.AddIfd({b.Long(256, {3})});
  const std::string text = "a text longer than any value field";
  // The order of these five entries fixes the entry addresses expected below: SubIFDs is the third
  // entry, Exif the fourth and the next offset follows the fifth.
  const std::uint32_t ifd0 = b.AddIfd({b.Long(256, {4}), b.Ascii(270, text),
                                       b.Long(tag::kSubIfds, {sub, static_cast<std::uint32_t>(pastEnd)}),
                                       b.Long(tag::kExifIfd, {exif}), b.Long(tag::kGpsInfoIfd, {gps})},
                                      ifd1);
  b.SetFirstIfd(ifd0);

  ListingLimits limits;
  limits.subIfds = true;
  const TestListing listing = ListBytes(b.Bytes(), limits);
  // The row checks are skipped when the listing did not complete.
  ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();

  const FileFacts& file = listing.rows.File();
  EXPECT_EQ(file.size, b.Size());
  EXPECT_EQ(file.littleEndian, littleEndian);
  EXPECT_EQ(file.bigTiff, bigTiff);

  // The header.
  ExpectFacts(listing, 0, {RowKind::kByteOrder, 0, 2, ""});
  ExpectFacts(listing, 1, {RowKind::kIdentifier, 2, 2, ""});
  // In BigTIFF the offset size and a reserved word sit at 4 and 6, which pushes the first offset
  // to 8.
  const std::uint64_t firstOffsetAt = bigTiff ? 8 : 4;
  if (bigTiff) {
    ExpectFacts(listing, 2, {RowKind::kOffsetSize, 4, 2, ""});
    ExpectFacts(listing, 3, {RowKind::kReserved, 6, 2, ""});
  }
  // Looked up by name because the row's index is 2 in the classic layout and 4 in BigTIFF.
  ExpectFacts(listing, RowNamed(listing, "First IFD offset"),
              {RowKind::kFirstIfdOffset, firstOffsetAt, field, "", {ifd0}});

  // IFD0: count, entries (the text's values outside the entry), pointers.
  const std::size_t ifd0Count = RowNamed(listing, "Number of tags");
  ExpectFacts(listing, ifd0Count, {RowKind::kEntryCount, ifd0, count, "IFD0"});
  // Entries follow the count, e.g. ifd0 + 2 in the classic layout.
  const std::uint64_t firstEntry = ifd0 + count;
  ExpectFacts(listing, ifd0Count + 1, {RowKind::kEntry, firstEntry, entry, "IFD0"});
  // The first entry's single LONG fits in its value field, so the row has no separate values.
  EXPECT_FALSE(listing.rows.Facts(ifd0Count + 1).hasValues);
  const std::size_t textRow = RowNamed(listing, "Image description");
  const RowFacts textFacts = listing.rows.Facts(textRow);
  ASSERT_TRUE(textFacts.hasValues);
  // The value offset cell is hexadecimal, so it is parsed in base 16 before comparing it with
  // where the values start.
  EXPECT_EQ(textFacts.values.start, std::stoull(listing.Cell(textRow, kValueOffset), nullptr, 16));
  // The 34 characters plus a terminating NUL give 35.
  EXPECT_EQ(textFacts.values.length, text.size() + 1);
  EXPECT_EQ(textFacts.values.pastEnd, 0u);

  const std::size_t subIfdsRow = RowNamed(listing, "Sub IFDs");
  // Both targets are kept, including the one past the end of the file.
  ExpectFacts(listing, subIfdsRow, {RowKind::kEntry, firstEntry + 2 * entry, entry, "IFD0", {sub, pastEnd}});
  // The sub-IFD's rows follow the pointer entry directly.
  ExpectFacts(listing, subIfdsRow + 1, {RowKind::kEntryCount, sub, count, "IFD0/SubIFD0"});
  // The search starts at the SubIFDs row, so the first match is the sub-IFD's own next offset and
  // not IFD0's.
  const std::size_t subNext = RowNamed(listing, "Next IFD offset", subIfdsRow);
  // The sub-IFD has one entry, so its next offset sits at sub + count + entry.
  ExpectFacts(listing, subNext,
              {RowKind::kNextIfdOffset, sub + count + entry, field, "IFD0/SubIFD0", {subChained}});
  ExpectFacts(listing, subNext + 1, {RowKind::kEntryCount, subChained, count, "IFD0/SubIFD0.1"});
  const std::size_t subEnd = RowNamed(listing, "End Sub IFD", subIfdsRow);
  // The end row starts at the first sub-IFD, has no length and stays under its path, even after
  // the chained directory.
  ExpectFacts(listing, subEnd, {RowKind::kEnd, sub, 0, "IFD0/SubIFD0"});
  // The second target, past the end, gives a zero-length row at that offset, back in IFD0.
  ExpectFacts(listing, subEnd + 1, {RowKind::kOffsetPastEnd, pastEnd, 0, "IFD0"});
  EXPECT_EQ(listing.Cell(subEnd + 1, kIdentification), "Directory offset points past the end of the file");

  const std::size_t exifRow = RowNamed(listing, "Exif IFD");
  ExpectFacts(listing, exifRow, {RowKind::kEntry, firstEntry + 3 * entry, entry, "IFD0", {exif}});
  ExpectFacts(listing, exifRow + 1, {RowKind::kEntryCount, exif, count, "IFD0/Exif"});
  ExpectFacts(listing, exifRow + 2, {RowKind::kEntry, exif + count, entry, "IFD0/Exif", {interop}});
  ExpectFacts(listing, exifRow + 3, {RowKind::kEntryCount, interop, count, "IFD0/Exif/Interop"});
  ExpectFacts(listing, RowNamed(listing, "End Interoperability IFD"),
              {RowKind::kEnd, interop, 0, "IFD0/Exif/Interop"});
  ExpectFacts(listing, RowNamed(listing, "End Exif IFD"), {RowKind::kEnd, exif, 0, "IFD0/Exif"});
  const std::size_t gpsRow = RowNamed(listing, "GPS info IFD");
  ExpectFacts(listing, gpsRow + 1, {RowKind::kEntryCount, gps, count, "IFD0/GPS"});

  // The chain goes on to IFD1, which ends it.
  const std::size_t ifd0Next = RowNamed(listing, "Next IFD offset", gpsRow);
  ExpectFacts(listing, ifd0Next, {RowKind::kNextIfdOffset, firstEntry + 5 * entry, field, "IFD0", {ifd1}});
  ExpectFacts(listing, ifd0Next + 1, {RowKind::kEntryCount, ifd1, count, "IFD1"});
  // The last row is IFD1's next offset with no targets, since IFD1 was added with no next
  // directory.
  ExpectFacts(listing, listing.rows.RowCount() - 1,
              {RowKind::kNextIfdOffset, ifd1 + count + entry, field, "IFD1"});
}

INSTANTIATE_TEST_SUITE_P(ByteOrdersAndLayouts, EveryRowKind,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()));

TEST(Facts, RowsForDirectoriesNotListedAgainOrTooDeep) {
  TiffBuilder b;
  // Ten sub-IFDs, each below the one before: blocks nest eight deep, so
  // the ninth level is not listed.
  std::vector<std::uint32_t> levels(10);
  // The deepest level is built first, so each level's SubIFDs entry can point to the level below
  // it.
  levels[9] = b.AddIfd({b.Long(256, {9})});
  for (int level = 8; level >= 0; --level) {
    const auto index = static_cast<std::size_t>(level);
    levels[index] = b.AddIfd(
        {b.Long(256, {static_cast<std::uint32_t>(level)}), b.Long(tag::kSubIfds, {levels[index + 1]})});
  }
  const std::uint32_t top = levels[0];
  // IFD0 points to the same sub-IFD tree twice.
  const std::uint32_t ifd0 = b.AddIfd({b.Long(tag::kSubIfds, {top, top})});
  b.SetFirstIfd(ifd0);
  ListingLimits limits;
  limits.subIfds = true;
  const TestListing listing = ListBytes(b.Bytes(), limits);
  ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();

  const std::size_t tooDeep = RowNamed(listing, "Directory nested too deep; not listed");
  const RowFacts deep = listing.rows.Facts(tooDeep);
  EXPECT_EQ(deep.kind, RowKind::kNestedTooDeep);
  // IFD0 and levels 0 to 7 are listed; the pointer to level 8 gives the too-deep row, which lies
  // under the path of the directory that holds that pointer.
  EXPECT_EQ(deep.start, levels[8]);
  EXPECT_EQ(deep.length, 0u);
  std::string path = "IFD0";
  for (int level = 0; level < 8; ++level) path += "/SubIFD0";
  EXPECT_EQ(PathOf(listing.rows, deep), path);
  const std::size_t again = RowNamed(listing, "Directory already listed");
  ExpectFacts(listing, again, {RowKind::kAlreadyListed, top, 0, "IFD0"});
}

// A directory kind whose block starts with a 6-byte signature, whose
// offsets count from the block's start and whose numbers are big-endian,
// whatever the file's order.
Stop SignaturePrologue(Listing& listing, DirectoryCursor& cursor) {
  // Lists the 6 signature bytes as one row; if the row is refused, the walk stops with the
  // listing's refusal.
  if (!listing.AddRow(cursor.offset, RowKind::kNone, 6)) return listing.Refusal();
  listing.SetCell(kIdentification, "Signature");
  // Moving the cursor past the signature makes the walk read the count at block start + 6, as the
  // directory's offset check below confirms.
  cursor.offset += 6;
  return Stop::kNone;
}

// The kind reads big-endian numbers, counts offsets from the block's start, uses the classic
// layout and lists the signature first through SignaturePrologue.
constexpr DirectoryKind kBasedKind = {"/Note",
                                      false,
                                      &tags::kMainDictionary,
                                      false,
                                      false,
                                      "End note",
                                      true,
                                      ListedWhen::kAlways,
                                      PointerHolds::kOffset,
                                      ByteOrderRule::kBig,
                                      OffsetBase::kBlock,
                                      LayoutRule::kClassic,
                                      &SignaturePrologue};

TEST(Facts, AKindWithItsOwnBaseAndByteOrderIsWalkedThroughTheKind) {
  // A little-endian file holding, at noteStart, a big-endian block: a
  // signature, then a directory whose text lies 40 bytes past the block's
  // start, as the block counts.
  TiffBuilder file(true);
  TiffBuilder note(false);
  // assign replaces whatever the builder held with the signature, so the count lands at block
  // offset 6.
  note.Bytes().assign({'S', 'I', 'G', 'N', 0, 0});
  const std::vector<std::uint8_t> count = note.Encode16({1});
  note.Bytes().insert(note.Bytes().end(), count.begin(), count.end());
  const TiffBuilder::Entry text = note.RawWord(270, kAscii, 6, 40);
  // The entry is written field by field in big-endian order: tag, type, 32-bit count and value
  // word, 12 bytes starting at block offset 8.
  for (const auto& bytes : {note.Encode16({text.tag}), note.Encode16({text.type}),
                            note.Encode32({static_cast<std::uint32_t>(text.count)}), text.value}) {
    note.Bytes().insert(note.Bytes().end(), bytes.begin(), bytes.end());
  }
  // Zero padding brings the text to block offset 40, the offset the entry gives.
  note.Bytes().resize(40, 0);
  // "Based" plus its NUL is 6 bytes, matching the entry's count.
  for (const char c : std::string("Based")) note.Bytes().push_back(static_cast<std::uint8_t>(c));
  note.Bytes().push_back(0);
  const std::uint64_t noteStart = file.Append(note.Bytes());

  ReadFile stream(file.Bytes());
  stream.SetLittleEndian(true);
  // The stream starts at position 3, so the checks below can show that walking the block restores
  // position and byte order.
  stream.SetPosition(3);
  RowStore rows;
  Listing listing(stream, rows, {});
  ASSERT_EQ(ListDirectoryBlock(listing, noteStart, kBasedKind), Stop::kNone);
  // Facts are flushed into the store and the store is finished before any row or fact is read.
  listing.FlushFacts();
  rows.Finish();

  // The stream is where it was, in the file's byte order.
  EXPECT_EQ(stream.Position(), 3u);
  EXPECT_TRUE(stream.LittleEndian());

  ASSERT_EQ(rows.RowCount(), 4u);
  EXPECT_EQ(rows.Cell(0, kIdentification), "Signature");
  EXPECT_EQ(rows.Cell(1, kValue), "1");
  EXPECT_EQ(rows.Cell(2, kTag), "270");
  EXPECT_EQ(rows.Cell(2, kType), "2");
  EXPECT_EQ(rows.Cell(2, kCount), "6");
  // 0x28 is 40, the block-relative offset.
  EXPECT_EQ(rows.Cell(2, kValueOffset), "00000028");  // as the block stores it
  EXPECT_EQ(rows.Cell(2, kValue), "Based");           // read at the block's start + 40
  EXPECT_EQ(rows.Cell(3, kIdentification), "End note");

  const RowFacts entry = rows.Facts(2);
  EXPECT_EQ(entry.start, noteStart + 8);
  ASSERT_TRUE(entry.hasValues);
  EXPECT_EQ(entry.values.start, noteStart + 40);
  const DirectoryFacts* directory = rows.Directory(entry.directory);
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(directory->path, "/Note");
  EXPECT_EQ(directory->base, noteStart);
  EXPECT_FALSE(directory->littleEndian);
  // The directory's offset is past the 6 signature bytes.
  EXPECT_EQ(directory->offset, noteStart + 6);
}

TEST(Facts, TheTextListingIsTheSameWithFacts) {
  // A sink that wants facts gets the same rows as one that does not.
  TiffBuilder b(false);
  const std::uint32_t exif = b.AddIfd({b.Ascii(0x9003, "2026:12:14 03:00:00")});
  b.SetFirstIfd(b.AddIfd({b.Long(256, {1}), b.Long(tag::kExifIfd, {exif})}));
  const TestListing withFacts = ListBytes(b.Bytes());
  std::string text;
  {
    // The writer's TSV output goes to a temporary file, which is rewound and read back whole.
    std::FILE* out = std::tmpfile();
    ASSERT_NE(out, nullptr);
    TextListingWriter writer(out, TextFormat::kTsv);
    ReadFile file(b.Bytes());
    ListTIFF(file, "test.tif", writer, {});
    writer.EndDocument({});
    std::rewind(out);
    char buffer[4096];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, out)) > 0) text.append(buffer, got);
    std::fclose(out);
  }
  std::string fromStore;
  // The header uses "\n" line ends, so the lines of the fact-collecting listing can be joined the
  // same way for a byte-for-byte comparison.
  AppendSavedHeader(fromStore, "test.tif", "\n");
  for (const std::string& line : withFacts.Lines()) fromStore += line + "\n";
  EXPECT_EQ(text, fromStore);
}

}  // namespace
}  // namespace quorrin
