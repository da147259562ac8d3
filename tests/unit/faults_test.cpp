// Hostile and damaged files: every listing ends in an orderly way, with the
// rows listed so far and the outcome asserted, in bounded time and memory.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "listing/listing.h"
#include "listing/listing_text.h"
#include "listing/read_file.h"
#include "listing/tag_numbers.h"
#include "listing/text_forms.h"
#include "support/listing_helpers.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::CountingSink;
using testing::ListBytes;
using testing::TestListing;
using testing::TiffBuilder;

constexpr std::uint16_t kImageWidth = 256;
constexpr std::uint16_t kImageLength = 257;
constexpr std::uint16_t kBitsPerSample = tag::kBitsPerSample;
constexpr std::uint16_t kImageDescription = 270;
constexpr std::uint16_t kXResolution = 282;
constexpr std::uint16_t kExifPointer = tag::kExifIfd;
constexpr std::uint16_t kGpsPointer = tag::kGpsInfoIfd;
constexpr std::uint16_t kUserComment = 37510;
constexpr std::uint16_t kColorMatrix1 = 50721;
constexpr std::uint16_t kAsShotNeutral = 50728;
constexpr std::uint16_t kBaselineExposure = 50730;
constexpr std::uint16_t kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kUndefined = 7, kSRational = 10;
constexpr std::uint32_t kHugeCount = 4294967295u;
constexpr std::uint32_t kFarPastTheEnd = 0x7FFFFF00;
constexpr std::size_t kHeaderRows = 3;

const std::string kCut(kEllipsis);

std::string Hex(std::uint64_t value) { return HexText(value); }

struct CountedListing {
  CountingSink sink;
  ListingOutcome outcome;
  double seconds = 0;
};

CountedListing ListCounting(const std::vector<std::uint8_t>& bytes, const ListingLimits& limits = {}) {
  CountedListing listing;
  ReadFile file(bytes);
  const auto start = std::chrono::steady_clock::now();
  listing.outcome = ListTIFF(file, "hostile.tif", listing.sink, limits);
  listing.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return listing;
}

// The rows of the last listed item: the one that gave a bad offset stays.
std::string LastLine(const TestListing& listing) { return listing.Line(listing.rows.RowCount() - 1); }

TEST(Faults, DamagedChainsStopAtTheRowThatGaveTheBadOffset) {
  for (const bool littleEndian : {true, false}) {
    SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
    {
      TiffBuilder b(littleEndian);
      const std::uint32_t ifd = b.AddIfd({b.Long(kImageWidth, {1})});
      b.SetNextIfd(ifd, ifd);
      const auto listing = ListBytes(b.Bytes());
      EXPECT_EQ(listing.outcome.stop, Stop::kChainLoop);
      EXPECT_EQ(listing.rows.RowCount(), kHeaderRows + 3);
      EXPECT_EQ(LastLine(listing), Hex(ifd + 2 + 12) + "\t\t\t\t\tNext IFD offset\t" + Hex(ifd));
    }
    {
      TiffBuilder b(littleEndian);
      const std::uint32_t first = b.AddIfd({b.Long(kImageWidth, {1})});
      const std::uint32_t second = b.AddIfd({b.Long(kImageWidth, {2})});
      const std::uint32_t third = b.AddIfd({b.Long(kImageWidth, {3})}, second);
      b.SetNextIfd(first, second);
      b.SetNextIfd(second, third);
      const auto listing = ListBytes(b.Bytes());
      EXPECT_EQ(listing.outcome.stop, Stop::kChainLoop);
      EXPECT_EQ(listing.rows.RowCount(), kHeaderRows + 3 * 3);
      EXPECT_EQ(LastLine(listing), Hex(third + 2 + 12) + "\t\t\t\t\tNext IFD offset\t" + Hex(second));
    }
    {
      TiffBuilder b(littleEndian);
      b.AddIfd({b.Long(kImageWidth, {1})});
      b.SetFirstIfd(kFarPastTheEnd);
      const auto listing = ListBytes(b.Bytes());
      EXPECT_EQ(listing.outcome.stop, Stop::kFirstOffsetPastEnd);
      EXPECT_EQ(listing.rows.RowCount(), kHeaderRows);
      EXPECT_EQ(LastLine(listing), "4\t\t\t\t\tFirst IFD offset\t" + Hex(kFarPastTheEnd));
    }
    {
      TiffBuilder b(littleEndian);
      const std::uint32_t ifd =
          b.AddIfd({b.Long(kImageWidth, {1}), b.Long(kImageLength, {2}), b.Long(258, {3})});
      std::vector<std::uint8_t> bytes = b.Bytes();
      bytes.resize(ifd + 2 + 12 + 12 + 6);  // the second entry whole, the third cut in half
      const auto listing = ListBytes(bytes);
      EXPECT_EQ(listing.outcome.stop, Stop::kUnreadableEntry);
      EXPECT_EQ(listing.rows.RowCount(), kHeaderRows + 1 + 3);
      EXPECT_EQ(LastLine(listing),
                Hex(ifd + 2 + 24) + "\t\t\t\t\t\t");  // the unreadable entry keeps its Address
    }
  }
}

TEST(Faults, FilesTooShortForAHeaderListTheHeaderRows) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    Stop stop;
    std::vector<std::string> lines;
  };
  const std::vector<Case> cases = {
      {"empty",
       {},
       Stop::kNone,
       {"0\t0\t\t\t\tBig Endian\t", "2\t00\t\t\t\tTIFF identifier\t", "4\t\t\t\t\tFirst IFD offset\t0"}},
      {"one byte",
       {'I'},
       Stop::kNone,
       {"0\t4900\t\t\t\tBig Endian\t", "2\t00\t\t\t\tTIFF identifier\t", "4\t\t\t\t\tFirst IFD offset\t0"}},
      {"II*\\0 only",
       {'I', 'I', '*', 0},
       Stop::kNone,
       {"0\t4949\t\t\t\tLittle Endian\t", "2\t2A0\t\t\t\tTIFF identifier\t",
        "4\t\t\t\t\tFirst IFD offset\t0"}},
      {"seven bytes",
       {'I', 'I', '*', 0, 8, 0, 0},
       Stop::kFirstOffsetPastEnd,
       {"0\t4949\t\t\t\tLittle Endian\t", "2\t2A0\t\t\t\tTIFF identifier\t",
        "4\t\t\t\t\tFirst IFD offset\t8"}},
  };
  for (const Case& c : cases) {
    const auto listing = ListBytes(c.bytes);
    EXPECT_EQ(listing.outcome.stop, c.stop) << c.name;
    EXPECT_EQ(listing.Lines(), c.lines) << c.name;
  }
}

// A main directory whose Exif or GPS pointer is the given word; the entry
// after it shows whether the main walk went on at the right place.
struct PointerFile {
  std::vector<std::uint8_t> bytes;
  std::uint32_t ifd = 0;
};

PointerFile FileWithPointer(bool littleEndian, std::uint16_t pointerTag, std::uint32_t pointer) {
  TiffBuilder b(littleEndian);
  PointerFile file;
  file.ifd =
      b.AddIfd({b.Short(kImageWidth, {1}), b.RawWord(pointerTag, kLong, 1, pointer), b.Long(65000, {7})});
  file.bytes = b.Bytes();
  return file;
}

TEST(Faults, ExifAndGpsPointersOutsideADirectory) {
  for (const bool littleEndian : {true, false}) {
    for (const std::uint16_t pointerTag : {kExifPointer, kGpsPointer}) {
      const bool exif = pointerTag == kExifPointer;
      const std::string endRow = exif ? "\t\t\t\t\tEnd Exif IFD\t" : "\t\t\t\t\tEnd GPS IFD\t";
      SCOPED_TRACE(std::string(littleEndian ? "little-endian " : "big-endian ") + (exif ? "Exif" : "GPS"));
      const std::uint32_t ifd = FileWithPointer(littleEndian, pointerTag, 0).ifd;
      const std::uint32_t pointerRow = kHeaderRows + 2;  // header, count row, first entry
      const std::string nextEntryAddress = Hex(ifd + 2 + 24);

      {  // past the end: a count of 0 and the end row; the main walk goes on
        const auto listing = ListBytes(FileWithPointer(littleEndian, pointerTag, kFarPastTheEnd).bytes);
        EXPECT_TRUE(listing.outcome.Complete());
        EXPECT_EQ(listing.Line(pointerRow + 1), Hex(kFarPastTheEnd) + "\t\t\t\t\tNumber of tags\t0");
        EXPECT_EQ(listing.Line(pointerRow + 2), endRow);
        EXPECT_EQ(listing.Cell(pointerRow + 3, kAddress), nextEntryAddress);
        EXPECT_EQ(listing.Cell(pointerRow + 3, kTag), "65000");
      }
      {  // into the middle of the first entry, at its value: one entry read
         // from the last two bytes of that entry and the start of the next
        const std::uint32_t middle = ifd + 2 + 8;
        const auto listing = ListBytes(FileWithPointer(littleEndian, pointerTag, middle).bytes);
        EXPECT_TRUE(listing.outcome.Complete());
        EXPECT_EQ(listing.Line(pointerRow + 1), Hex(middle) + "\t\t\t\t\tNumber of tags\t1");
        EXPECT_EQ(listing.Cell(pointerRow + 2, kAddress), Hex(middle + 2));
        EXPECT_EQ(listing.Line(pointerRow + 3), endRow);
        EXPECT_EQ(listing.Cell(pointerRow + 4, kAddress), nextEntryAddress);
        EXPECT_EQ(listing.Cell(pointerRow + 4, kTag), "65000");
      }
      {  // 0: the header read as a directory; "II" or "MM" is a count far
         // beyond the file, so the walk meets an entry it cannot read
        const auto listing = ListBytes(FileWithPointer(littleEndian, pointerTag, 0).bytes);
        EXPECT_EQ(listing.outcome.stop, Stop::kUnreadableEntry);
        EXPECT_EQ(listing.Line(pointerRow + 1),
                  std::string("0\t\t\t\t\tNumber of tags\t") + (littleEndian ? "18761" : "19789"));
        const std::size_t last = listing.rows.RowCount() - 1;
        EXPECT_EQ(listing.Line(last), Hex(2 + 12 * (last - pointerRow - 2)) + "\t\t\t\t\t\t");
      }
    }
  }
}

TEST(Faults, HugeCountsCostNoMoreThanTheFileHolds) {
  // Each entry claims 4,294,967,295 values at an offset that holds a few; the
  // values run to the end of the file. The comment is an Exif tag, so it
  // stands in an Exif directory; the others in the main directory.
  struct Case {
    std::uint16_t tag;
    std::uint16_t type;
    std::vector<std::uint8_t> values;  // the file's last bytes (little-endian)
    std::string shown;
    bool inExif = false;
  };
  const std::vector<Case> cases = {
      {kImageDescription, kAscii, {'a', 'b', 'c'}, "abc" + kCut},
      {kXResolution, kRational, {3, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 4, 0, 0, 0}, "1.5,0.25" + kCut},
      {kXResolution, kSRational, {0xFD, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 1, 0, 0, 0}, "-1.5"},
      {kBitsPerSample, kShort, {8, 0, 16, 0, 0xFF, 0xFF}, "8,16,-1" + kCut},
      {kColorMatrix1,
       kSRational,
       {0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0},
       "-0.5, 3" + kCut},
      {kAsShotNeutral, kRational, {1, 0, 0, 0, 4, 0, 0, 0}, "0.25" + kCut},
      {kUserComment, kUndefined, {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'H', 'i'}, "ASCII: Hi" + kCut, true},
  };
  constexpr std::uint32_t kFirstIfd = 8;
  constexpr std::uint32_t kOneEntryIfdSize = 2 + 12 + 4;
  for (const Case& c : cases) {
    TiffBuilder b;
    std::size_t entryRow = kHeaderRows + 1;
    std::string nextRow = "Next IFD offset";
    std::uint32_t valuesOffset = kFirstIfd + kOneEntryIfdSize;
    if (c.inExif) {
      const std::uint32_t exifOffset = valuesOffset;
      valuesOffset += kOneEntryIfdSize;
      ASSERT_EQ(b.AddIfd({b.Long(kExifPointer, {exifOffset})}), kFirstIfd);
      ASSERT_EQ(b.AddIfd({b.RawWord(c.tag, c.type, kHugeCount, valuesOffset)}), exifOffset);
      entryRow += 2;  // the pointer entry and the Exif count row
      nextRow = "End Exif IFD";
    } else {
      ASSERT_EQ(b.AddIfd({b.RawWord(c.tag, c.type, kHugeCount, valuesOffset)}), kFirstIfd);
    }
    ASSERT_EQ(b.Append(c.values), valuesOffset);
    const auto listing = ListBytes(b.Bytes());
    ASSERT_TRUE(listing.outcome.Complete()) << c.tag;
    EXPECT_EQ(listing.Cell(entryRow, kCount), "4294967295") << c.tag;
    EXPECT_EQ(listing.Cell(entryRow, kValue), c.shown) << c.tag;
    EXPECT_EQ(listing.Cell(entryRow + 1, kIdentification), nextRow) << c.tag;
  }
}

TEST(Faults, HugeCountsInLargeFilesStopAtTheCellLimit) {
  // A megabyte of values behind each entry: every cell is capped, and the
  // whole listing takes no longer than reading one cell's worth per entry.
  TiffBuilder b;
  const std::uint32_t valuesOffset = 8 + 2 + 12 * 4 + 4;
  b.AddIfd({b.RawWord(kImageDescription, kAscii, kHugeCount, valuesOffset),
            b.RawWord(kXResolution, kRational, kHugeCount, valuesOffset),
            b.RawWord(kBitsPerSample, kShort, kHugeCount, valuesOffset),
            b.RawWord(kColorMatrix1, kSRational, kHugeCount, valuesOffset)});
  ASSERT_EQ(b.Append(std::vector<std::uint8_t>(1 << 20, '1')), valuesOffset);
  const auto listing = ListBytes(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete());
  for (std::size_t row = kHeaderRows + 1; row < kHeaderRows + 5; ++row) {
    const std::string value = listing.Cell(row, kValue);
    EXPECT_LE(value.size(), kMaxCellText + kEllipsis.size()) << listing.Cell(row, kTag);
    EXPECT_TRUE(value.ends_with(kEllipsis)) << listing.Cell(row, kTag);
  }
}

TEST(Faults, ZeroDenominatorsGiveTheDivisionsResult) {
  struct Case {
    TiffBuilder::Entry entry;
    std::string shown;
  };
  TiffBuilder b;
  const std::uint32_t minusOne = 0xFFFFFFFF;
  const std::vector<Case> cases = {
      {b.Rational(kXResolution, {{1, 0}}), "inf"},
      {b.Rational(kXResolution, {{0, 0}}), "nan"},
      {b.Rational(kXResolution, {{minusOne, 0}}), "inf"},  // RATIONAL is unsigned
      {b.Rational(kXResolution, {{minusOne, 0}}, kSRational), "-inf"},
      {b.Rational(kColorMatrix1, {{1, 0}, {minusOne, 0}, {0, 0}}, kSRational), "inf, -inf, nan"},
      {b.Rational(kBaselineExposure, {{minusOne, 0}}, kSRational), "-inf"},
  };
  for (const Case& c : cases) {
    TiffBuilder file;
    file.AddIfd({c.entry});
    const auto listing = ListBytes(file.Bytes());
    ASSERT_TRUE(listing.outcome.Complete());
    EXPECT_EQ(listing.Cell(kHeaderRows + 1, kValue), c.shown) << c.entry.tag;
  }
}

TEST(Faults, ARingOfFiftyThousandDirectoriesStopsWhereItReturns) {
  constexpr std::size_t kDirectories = 50'000;
  TiffBuilder b(false);
  const std::vector<std::uint32_t> ring =
      b.AddChain(kDirectories, [&](std::size_t) { return std::vector{b.Short(kImageWidth, {1})}; });
  b.SetNextIfd(ring.back(), ring.front());
  const auto listing = ListBytes(b.Bytes());
  EXPECT_EQ(listing.outcome.stop, Stop::kChainLoop);
  EXPECT_EQ(listing.rows.RowCount(), kHeaderRows + 3 * kDirectories);
  EXPECT_EQ(LastLine(listing), Hex(ring.back() + 2 + 12) + "\t\t\t\t\tNext IFD offset\t" + Hex(ring.front()));
}

// A chain of directories, each with an Exif and a GPS pointer to one shared
// directory of 65,535 entries: a small file that multiplies rows.
std::vector<std::uint8_t> MultiplyingFile(std::size_t directories) {
  TiffBuilder b;
  std::vector<TiffBuilder::Entry> shared;
  for (std::uint32_t i = 0; i < 65535; ++i) shared.push_back(b.Long(static_cast<std::uint16_t>(i), {i}));
  const std::uint32_t sharedOffset = b.AddIfd(shared);
  const std::vector<std::uint32_t> chain = b.AddChain(directories, [&](std::size_t) {
    return std::vector{b.Long(kExifPointer, {sharedOffset}), b.Long(kGpsPointer, {sharedOffset})};
  });
  b.SetFirstIfd(chain.front());
  return b.Bytes();
}

// The same with a shared directory whose entries each render a long list of
// values that nobody shows (unknown tags): few rows and little cell text, but
// without a bound on the reading the listing would run for hours.
std::vector<std::uint8_t> MultiplyingRenderingFile(std::size_t directories) {
  TiffBuilder b;
  constexpr std::uint32_t kSharedOffset = 8;
  constexpr std::uint32_t kSharedEntries = 65535;
  constexpr std::uint32_t kValuesOffset = kSharedOffset + 2 + 12 * kSharedEntries + 4;
  std::vector<TiffBuilder::Entry> shared;
  for (std::uint32_t i = 0; i < kSharedEntries; ++i) {
    shared.push_back(b.RawWord(static_cast<std::uint16_t>(i), kRational, kHugeCount, kValuesOffset));
  }
  EXPECT_EQ(b.AddIfd(shared), kSharedOffset);
  EXPECT_EQ(b.Append(std::vector<std::uint8_t>(1 << 20, 1)), kValuesOffset);  // pairs of 1/1: "1,1,1,..."
  const std::vector<std::uint32_t> chain = b.AddChain(directories, [&](std::size_t) {
    return std::vector{b.Long(kExifPointer, {kSharedOffset}), b.Long(kGpsPointer, {kSharedOffset})};
  });
  b.SetFirstIfd(chain.front());
  return b.Bytes();
}

TEST(Faults, TheSizeLimitStopsDirectoriesThatMultiplyRows) {
  constexpr std::size_t kBlockRows = 1 + 65535 + 1;  // count row, entries, end row
  const std::vector<std::uint8_t> bytes = MultiplyingFile(10'000);
  {
    ListingLimits limits;
    limits.maxRows = 1'000'000;
    const CountedListing listing = ListCounting(bytes, limits);
    EXPECT_EQ(listing.outcome.stop, Stop::kSizeLimit);
    EXPECT_EQ(listing.sink.rows, limits.maxRows);
  }
  {
    ListingLimits limits;
    limits.maxCellBytes = 16u << 20;
    const CountedListing listing = ListCounting(bytes, limits);
    EXPECT_EQ(listing.outcome.stop, Stop::kSizeLimit);
    EXPECT_LT(listing.sink.rows, 2 * kBlockRows * 16);
    EXPECT_LE(listing.sink.cellBytes, limits.maxCellBytes + 8 * kMaxCellText);
  }
  {
    ListingLimits limits;
    limits.maxReadCost = 16u << 20;
    const CountedListing listing = ListCounting(MultiplyingRenderingFile(10), limits);
    EXPECT_EQ(listing.outcome.stop, Stop::kSizeLimit);
    EXPECT_LT(listing.sink.rows, 1000u);  // each entry renders 64 KiB of text
  }
}

TEST(Faults, TheRealReadingLimitStopsRenderingThatNobodyShowsInSeconds) {
  // At the program's own limits: the reading bound stops the listing long
  // before its rows or its cells reach theirs; without it this runs for
  // hours. (The 10,000,000-row limit itself is shown cheaper above.) The time
  // bound is loose, for sanitizers on a loaded machine.
  constexpr double kGenerousSeconds = 60;
  const CountedListing listing = ListCounting(MultiplyingRenderingFile(10'000));
  EXPECT_EQ(listing.outcome.stop, Stop::kSizeLimit);
  EXPECT_LT(listing.sink.rows, 20'000u);
  EXPECT_LT(listing.seconds, kGenerousSeconds);
}

TEST(Faults, SavedLinesKeepSevenCellsWhateverTheCellsHold) {
  // Cells the engine writes are safe already and pass unchanged; a title or
  // cell of any other bytes cannot split a saved line or break its UTF-8.
  struct Case {
    std::string cell;
    std::string saved;
  };
  const std::vector<Case> cases = {
      {"Unknown tag", "Unknown tag"},          {"caf\xC3\xA9 \\x41" + kCut, "caf\xC3\xA9 \\x41" + kCut},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},         {"\xFF\xC3", "\\xFF\\xC3"},
      {std::string("nul\0!", 5), "nul\\x00!"},
  };
  for (const Case& c : cases) {
    std::string saved;
    AppendSavedHeader(saved, c.cell, "\r\n");
    AppendSavedRow(saved, {"8", c.cell, "", "", "", c.cell, ""}, "\r\n");
    EXPECT_EQ(saved, "File: " + c.saved +
                         "\r\n \r\nAddress\tTag\tType\tCount\tV/Off.\tIdentification\tValue\r\n8\t" +
                         c.saved + "\t\t\t\t" + c.saved + "\t\r\n");
  }
}

TEST(Faults, LongTextKeepsCharactersThatCrossTheReadersChunks) {
  // Two-, three- and four-byte characters at every alignment over several
  // thousand bytes: each shows as itself, none as escaped bytes.
  for (const std::string character : {"\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80"}) {
    std::string text = "x";
    while (text.size() < 20000) text += character;
    TiffBuilder b;
    b.AddIfd({b.Ascii(kImageDescription, text)});
    const auto listing = ListBytes(b.Bytes());
    ASSERT_TRUE(listing.outcome.Complete());
    EXPECT_EQ(listing.Cell(kHeaderRows + 1, kValue), text) << character.size() << "-byte characters";
  }
}

}  // namespace
}  // namespace quorrin
