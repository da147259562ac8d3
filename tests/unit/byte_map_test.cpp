// The byte map: built files that each show one thing the map must find, the
// limits that bound it on hostile files, its text forms, and every corpus
// file covered exactly.

#include "model/byte_map.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "model/byte_map_text.h"
#include "listing/read_file.h"
#include "listing/row_store.h"
#include "listing_checks.h"
#include "support/note_previews.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::TiffBuilder;

constexpr std::uint16_t kImageWidth = 256;
constexpr std::uint16_t kImageDescription = 270;
constexpr std::uint16_t kStripOffsets = 273;
constexpr std::uint16_t kSamplesPerPixel = 277;
constexpr std::uint16_t kStripByteCounts = 279;
constexpr std::uint16_t kPlanarConfiguration = 284;
constexpr std::uint16_t kTileWidth = 322;
constexpr std::uint16_t kTileLength = 323;
constexpr std::uint16_t kTileOffsets = 324;
constexpr std::uint16_t kTileByteCounts = 325;
constexpr std::uint16_t kSubIfds = 330;
constexpr std::uint16_t kJpegInterchangeFormat = 513;
constexpr std::uint16_t kJpegInterchangeFormatLength = 514;
constexpr std::uint16_t kJpegQTables = 519;
constexpr std::uint16_t kExifPointer = 34665;
constexpr std::uint16_t kExposureTime = 33434;

ByteMap MapBytes(const std::vector<std::uint8_t>& bytes, const MapOptions& options = {}) {
  ReadFile file(bytes);
  return MapTIFF(file, "built.tif", options);
}

std::vector<std::uint8_t> Data(std::size_t size, std::uint8_t fill = 0xAB) {
  return std::vector<std::uint8_t>(size, fill);
}

// A range as a test names it.
struct Expected {
  MapKind kind;
  std::uint64_t start;
  std::uint64_t length;
  std::string label;
  std::string directory;
  bool operator==(const Expected&) const = default;
};

void PrintTo(const Expected& range, std::ostream* out) {
  *out << MapKindName(range.kind) << " " << range.start << "+" << range.length << " \"" << range.label
       << "\" " << range.directory;
}

std::vector<Expected> RangesOf(const ByteMap& map) {
  std::vector<Expected> ranges;
  for (const MapRange& range : map.ranges) {
    std::string label = map.Label(range);
    if (range.orphaned && range.kind != MapKind::kOrphanDirectory) label += " (orphaned)";
    ranges.push_back({range.kind, range.start, range.length, label, std::string(map.DirectoryPath(range))});
  }
  return ranges;
}

std::set<MapKind> KindsOf(const ByteMap& map) {
  std::set<MapKind> kinds;
  for (const MapRange& range : map.ranges) kinds.insert(range.kind);
  return kinds;
}

const MapRange* FindRange(const ByteMap& map, MapKind kind, std::uint64_t start) {
  const auto found = std::find_if(map.ranges.begin(), map.ranges.end(), [&](const MapRange& range) {
    return range.kind == kind && range.start == start;
  });
  return found != map.ranges.end() ? &*found : nullptr;
}

// One built file: the ranges the map must hold (with their labels and
// directories), the kinds it holds and no others, its overlaps and its
// missing bytes.
struct Case {
  std::string name;
  std::function<std::vector<std::uint8_t>(std::vector<Expected>&)> build;
  std::set<MapKind> kinds;
  std::uint64_t overlaps = 0;
  std::uint64_t missing = 0;
};

using enum MapKind;

const std::vector<Case>& BuiltFiles() {
  static const std::vector<Case> cases = {
      {"CleanFileHasNoGapsButPads",
       [](std::vector<Expected>& expected) {
         TiffBuilder b;
         const std::uint32_t strip = b.Append(Data(7));  // odd: a pad before the directory
         const std::uint32_t ifd = b.AddIfd({b.Short(kImageWidth, {4}), b.Ascii(kImageDescription, "odd"),
                                             b.Long(kStripOffsets, {strip}), b.Long(kStripByteCounts, {7}),
                                             b.Ascii(305, "Quorrin test")});
         expected = {{kHeader, 0, 8, "Header", ""},
                     {kStrips, 8, 7, "Strip 0", "IFD0"},
                     {kPad, 15, 1, "", ""},
                     {kEntryCount, ifd, 2, "Number of tags", "IFD0"},
                     {kEntries, ifd + 2, 60, "5 entries", "IFD0"},
                     {kNextIfdOffset, ifd + 62, 4, "Next IFD offset", "IFD0"},
                     {kValues, ifd + 66, 13, "Software", "IFD0"}};
         return b.Bytes();
       },
       {kHeader, kStrips, kPad, kEntryCount, kEntries, kNextIfdOffset, kValues}},

      {"PadAfterAnEvenRangeAtAnOddOffset",
       [](std::vector<Expected>& expected) {
         // libtiff writes tiles, and their ends, where they fall; one byte
         // then brings the directory to a word boundary.
         TiffBuilder b;
         const std::uint32_t text = b.Append({'o', 'd', 'd', 0, 0, 0, 0});
         const std::uint32_t strip = b.Append(Data(8));
         const std::uint32_t ifd = b.AddIfd({b.Short(kImageWidth, {4}), b.RawWord(kImageDescription, kAscii, 7, text),
                                             b.Long(kStripOffsets, {strip}), b.Long(kStripByteCounts, {8})});
         expected = {{kHeader, 0, 8, "Header", ""},
                     {kValues, 8, 7, "Image description", "IFD0"},
                     {kStrips, 15, 8, "Strip 0", "IFD0"},
                     {kPad, 23, 1, "", ""},
                     {kEntryCount, ifd, 2, "Number of tags", "IFD0"}};
         return b.Bytes();
       },
       {kHeader, kValues, kStrips, kPad, kEntryCount, kEntries, kNextIfdOffset}},

      {"OrphanDirectoryLeftByARewrite",
       [](std::vector<Expected>& expected) {
         TiffBuilder b;
         const std::uint32_t old =
             b.AddIfd({b.Short(kImageWidth, {1}), b.Ascii(kImageDescription, "first save")});
         const std::uint32_t live =
             b.AddIfd({b.Short(kImageWidth, {2}), b.Ascii(kImageDescription, "second")});
         b.SetFirstIfd(live);
         expected = {{kOrphanDirectory, old, 30, "2 entries", "Orphan@8"},
                     {kValues, old + 30, 11, "Image description (orphaned)", "Orphan@8"},
                     {kPad, old + 41, 1, "", ""},
                     {kEntryCount, live, 2, "Number of tags", "IFD0"}};
         return b.Bytes();
       },
       {kHeader, kOrphanDirectory, kValues, kPad, kEntryCount, kEntries, kNextIfdOffset}},

      {"LoopCutsTwoDirectoriesOffTheChain",
       [](std::vector<Expected>& expected) {
         TiffBuilder b;
         const std::uint32_t strip = b.Append(Data(16));
         const std::uint32_t first = b.AddIfd({b.Short(kImageWidth, {1})});
         const std::uint32_t second = b.AddIfd(
             {b.Short(kImageWidth, {2}), b.Long(kStripOffsets, {strip}), b.Long(kStripByteCounts, {16})});
         const std::uint32_t third =
             b.AddIfd({b.Short(kImageWidth, {3}), b.Ascii(kImageDescription, "page 3")});
         b.SetNextIfd(first, first);
         b.SetNextIfd(second, third);
         expected = {{kStrips, strip, 16, "Strip 0 (orphaned)", ""},
                     {kEntryCount, first, 2, "Number of tags", "IFD0"},
                     {kOrphanDirectory, second, 42, "3 entries", ""},
                     {kOrphanDirectory, third, 30, "2 entries", ""},
                     {kValues, third + 30, 7, "Image description (orphaned)", ""}};
         return b.Bytes();
       },
       {kHeader, kStrips, kEntryCount, kEntries, kNextIfdOffset, kOrphanDirectory, kValues}},

      {"ValuesOverlapTheirDirectory",
       [](std::vector<Expected>& expected) {
         TiffBuilder b;
         // The description's 24 bytes begin at the directory's first entry.
         b.AddIfd({b.Short(kImageWidth, {1}), b.RawWord(kImageDescription, kAscii, 24, 10)});
         expected = {{kEntries, 10, 24, "2 entries", "IFD0"}, {kValues, 10, 24, "Image description", "IFD0"}};
         return b.Bytes();
       },
       {kHeader, kEntryCount, kEntries, kValues, kNextIfdOffset},
       1},

      {"TwoStripsOverlap",
       [](std::vector<Expected>& expected) {
         TiffBuilder b;
         const std::uint32_t strips = b.Append(Data(12));
         b.AddIfd({b.Long(kStripOffsets, {strips, strips + 4}), b.Long(kStripByteCounts, {8, 8})});
         expected = {{kStrips, strips, 8, "Strip 0", "IFD0"}, {kStrips, strips + 4, 8, "Strip 1", "IFD0"}};
         return b.Bytes();
       },
       {kHeader, kStrips, kEntryCount, kEntries, kNextIfdOffset, kValues},
       1},

      {"StripPastTheEnd",
       [](std::vector<Expected>& expected) {
         TiffBuilder b;
         const std::uint32_t ifd =
             b.AddIfd({b.RawWord(kStripOffsets, kLong, 1, 0), b.Long(kStripByteCounts, {10})});
         const auto strip = static_cast<std::uint32_t>(b.Append(Data(4)));
         b.Set32At(ifd + 2 + 8, strip);
         expected = {{kStrips, strip, 10, "Strip 0", "IFD0"}};
         return b.Bytes();
       },
       {kHeader, kEntryCount, kEntries, kNextIfdOffset, kStrips},
       0,
       6},

      {"TiledPlanarImageIsOneRunOfTiles",
       [](std::vector<Expected>& expected) {
         TiffBuilder b;
         // Three planes of four 64-byte tiles, plane after plane.
         const std::uint32_t tiles = b.Append(Data(12 * 64));
         std::vector<std::uint32_t> offsets;
         for (std::uint32_t i = 0; i < 12; ++i) offsets.push_back(tiles + 64 * i);
         std::vector<std::uint8_t> encodedOffsets;
         std::vector<std::uint8_t> encodedCounts;
         for (std::uint32_t offset : offsets) {
           const auto value = b.Encode32({offset});
           encodedOffsets.insert(encodedOffsets.end(), value.begin(), value.end());
           const auto count = b.Encode32({64});
           encodedCounts.insert(encodedCounts.end(), count.begin(), count.end());
         }
         b.AddIfd({b.Short(kSamplesPerPixel, {3}),
                   b.Short(kPlanarConfiguration, {2}),
                   b.Short(kTileWidth, {16}),
                   b.Short(kTileLength, {16}),
                   {kTileOffsets, kLong, 12, encodedOffsets},
                   {kTileByteCounts, kLong, 12, encodedCounts}});
         expected = {{kTiles, tiles, 12 * 64, "Tiles 0-11", "IFD0"}};
         return b.Bytes();
       },
       {kHeader, kTiles, kEntryCount, kEntries, kNextIfdOffset, kValues}},

      {"BigTiffWithTilesInASubIfd",
       [](std::vector<Expected>& expected) {
         TiffBuilder b(false, true);
         const std::uint32_t tiles = b.Append(Data(3 * 32));
         const std::uint32_t sub = b.AddIfd({b.Long8(kTileOffsets, {tiles, tiles + 32, tiles + 64}),
                                             b.Long8(kTileByteCounts, {32, 32, 32})});
         const std::uint32_t main = b.AddIfd({b.Short(kImageWidth, {1}), b.Long8(kSubIfds, {sub})});
         b.SetFirstIfd(main);
         expected = {{kHeader, 0, 16, "Header", ""},
                     {kTiles, tiles, 96, "Tiles 0-2", "IFD0/SubIFD0"},
                     {kEntries, sub + 8, 40, "2 entries", "IFD0/SubIFD0"},
                     {kNextIfdOffset, sub + 48, 8, "Next IFD offset", "IFD0/SubIFD0"},
                     {kValues, sub + 56, 24, "Tile offsets", "IFD0/SubIFD0"},
                     {kEntryCount, main, 8, "Number of tags", "IFD0"}};
         return b.Bytes();
       },
       {kHeader, kTiles, kEntryCount, kEntries, kNextIfdOffset, kValues}},

      {"DirectoryPastTheEndIsMissing",
       [](std::vector<Expected>& expected) {
         TiffBuilder b;
         const std::uint32_t ifd = b.AddIfd({b.Short(kImageWidth, {1})});
         b.SetNextIfd(ifd, 0x1000);
         expected = {{kEntryCount, 0x1000, 2, "Number of tags", ""}};
         return b.Bytes();
       },
       {kHeader, kEntryCount, kEntries, kNextIfdOffset},
       0,
       2},

      {"JpegThumbnailAndStripsWithPadsBetween",
       [](std::vector<Expected>& expected) {
         TiffBuilder b;
         // Odd strips, each followed by the byte that keeps the next aligned.
         const std::uint32_t strips = b.Append(Data(3 * 6));
         const std::uint32_t jpeg = b.Append(Data(10));
         b.AddIfd({b.Long(kStripOffsets, {strips, strips + 6, strips + 12}),
                   b.Long(kStripByteCounts, {5, 5, 5}), b.Long(kJpegInterchangeFormat, {jpeg}),
                   b.Long(kJpegInterchangeFormatLength, {10})});
         expected = {{kStrips, strips, 17, "Strips 0-2", "IFD0"},
                     {kPad, strips + 17, 1, "", ""},
                     {kImageData, jpeg, 10, "JPEG interchange format", "IFD0"}};
         return b.Bytes();
       },
       {kHeader, kStrips, kPad, kImageData, kEntryCount, kEntries, kNextIfdOffset, kValues}},

      {"ExifValuesButNoImageDataInExif",
       [](std::vector<Expected>& expected) {
         TiffBuilder b;
         // Tag 273 means nothing in an Exif directory.
         const std::uint32_t exif =
             b.AddIfd({b.Long(kStripOffsets, {8}), b.Rational(kExposureTime, {{1, 60}})});
         const std::uint32_t main = b.AddIfd({b.Long(kExifPointer, {exif})});
         b.SetFirstIfd(main);
         // The Exif directory's next offset is its own, though not followed.
         expected = {{kEntryCount, exif, 2, "Number of tags", "IFD0/Exif"},
                     {kNextIfdOffset, exif + 26, 4, "Next IFD offset", "IFD0/Exif"},
                     {kValues, exif + 30, 8, "Exposure time", "IFD0/Exif"}};
         return b.Bytes();
       },
       {kHeader, kEntryCount, kEntries, kNextIfdOffset, kValues}},
  };
  return cases;
}

class BuiltFile : public ::testing::TestWithParam<Case> {};
INSTANTIATE_TEST_SUITE_P(ByteMap, BuiltFile, ::testing::ValuesIn(BuiltFiles()),
                         [](const auto& one) { return one.param.name; });

TEST_P(BuiltFile, MapsEveryByteOnce) {
  std::vector<Expected> expected;
  const std::vector<std::uint8_t> bytes = GetParam().build(expected);
  const ByteMap map = MapBytes(bytes);
  EXPECT_EQ(checks::CheckByteMap(map), "");
  ReadFile checked(bytes);
  EXPECT_EQ(checks::CheckLayoutAgrees(map, check::CheckTIFF(checked)), "");
  EXPECT_EQ(map.size, bytes.size());
  const std::vector<Expected> ranges = RangesOf(map);
  for (Expected range : expected) {
    // Orphan directories are named by their offset.
    if (range.kind == kOrphanDirectory || range.label.ends_with("(orphaned)")) {
      const auto found = std::find_if(ranges.begin(), ranges.end(), [&](const Expected& actual) {
        return actual.kind == range.kind && actual.start == range.start;
      });
      ASSERT_NE(found, ranges.end()) << ::testing::PrintToString(range);
      range.directory = found->directory;
      EXPECT_TRUE(range.directory.starts_with("Orphan@")) << range.directory;
    }
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), range), ranges.end())
        << ::testing::PrintToString(range);
  }
  EXPECT_EQ(KindsOf(map), GetParam().kinds);
  EXPECT_EQ(map.overlapCount, GetParam().overlaps);
  EXPECT_EQ(map.missing, GetParam().missing);
}

// The same file through both byte orders gives the same map.
TEST(ByteMap, ByteOrderDoesNotChangeTheMap) {
  std::vector<std::vector<Expected>> maps;
  for (const bool littleEndian : {true, false}) {
    TiffBuilder b(littleEndian);
    const std::uint32_t strips = b.Append(Data(20));
    b.AddIfd({b.Long(kStripOffsets, {strips, strips + 10}), b.Short(kStripByteCounts, {10, 10}),
              b.Ascii(kImageDescription, "both orders")});
    maps.push_back(RangesOf(MapBytes(b.Bytes())));
  }
  EXPECT_EQ(maps[0], maps[1]);
}

TEST(ByteMap, PointersGiveTheAddressThatHoldsTheOffset) {
  TiffBuilder b;
  const std::uint32_t strips = b.Append(Data(8));
  const std::uint32_t sub1 = b.AddIfd({b.Short(kImageWidth, {1})});
  const std::uint32_t sub2 = b.AddIfd({b.Short(kImageWidth, {2})});
  const std::uint32_t main = b.AddIfd({b.Long(kStripOffsets, {strips, strips + 4}),
                                       b.Long(kStripByteCounts, {4, 4}),
                                       {kSubIfds, kLong, 2, b.Encode32({sub1, sub2})}});
  b.SetFirstIfd(main);
  MapOptions each;
  each.eachStrip = true;
  const ByteMap map = MapBytes(b.Bytes(), each);
  ASSERT_EQ(checks::CheckByteMap(map), "");
  const MapRange* offsets = FindRange(map, kValues, main + 2 + 3 * 12 + 4);
  ASSERT_NE(offsets, nullptr);
  EXPECT_EQ(map.Label(*offsets), "Strip offsets");
  EXPECT_EQ(offsets->from, main + 2 + 8);
  ASSERT_NE(FindRange(map, kStrips, strips + 4), nullptr);
  EXPECT_EQ(FindRange(map, kStrips, strips + 4)->from, offsets->start + 4);
  EXPECT_EQ(FindRange(map, kStrips, strips + 4)->first, 1u);
  const MapRange* subIfds = FindRange(map, kValues, offsets->start + 16);
  ASSERT_NE(subIfds, nullptr);
  EXPECT_EQ(FindRange(map, kEntryCount, sub1)->from, subIfds->start);
  EXPECT_EQ(FindRange(map, kEntryCount, sub2)->from, subIfds->start + 4);
  EXPECT_EQ(FindRange(map, kEntryCount, main)->from, 4u);
}

// A rewrite that leaves old directories in the middle: each earlier save's
// directory is found where nothing points to it, but its pointers into data
// the live directory still uses claim nothing a second time.
TEST(ByteMap, OrphansClaimOnlyUnusedBytes) {
  TiffBuilder b;
  const std::uint32_t strip = b.Append(Data(16));
  const std::uint32_t old = b.AddIfd({b.Long(kStripOffsets, {strip}), b.Long(kStripByteCounts, {16})});
  const std::uint32_t live = b.AddIfd({b.Long(kStripOffsets, {strip}), b.Long(kStripByteCounts, {16})});
  b.SetFirstIfd(live);
  const ByteMap map = MapBytes(b.Bytes());
  EXPECT_EQ(checks::CheckByteMap(map), "");
  ASSERT_NE(FindRange(map, kOrphanDirectory, old), nullptr);
  EXPECT_EQ(map.overlapCount, 0u);
  EXPECT_EQ(std::count_if(map.ranges.begin(), map.ranges.end(),
                          [](const MapRange& r) { return r.kind == kStrips; }),
            1);
}

// Random-looking bytes nothing points to are unused, not a directory: the
// count must fit, tags ascend, types be known, values lie in the file.
TEST(ByteMap, ImplausibleDirectoriesStayUnused) {
  struct Junk {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  TiffBuilder b;
  const auto entry = [&b](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t field) {
    std::vector<std::uint8_t> bytes = b.Encode16({tag, type});
    for (const auto& part : {b.Encode32({count}), b.Encode32({field})})
      bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
  };
  const auto directory = [&](std::uint16_t count, std::vector<std::vector<std::uint8_t>> entries) {
    std::vector<std::uint8_t> bytes = b.Encode16({count});
    for (const auto& one : entries) bytes.insert(bytes.end(), one.begin(), one.end());
    const auto next = b.Encode32({0});
    bytes.insert(bytes.end(), next.begin(), next.end());
    return bytes;
  };
  const std::vector<Junk> junk = {
      {"tags out of order", directory(2, {entry(257, kShort, 1, 0), entry(256, kShort, 1, 0)})},
      {"unknown type", directory(1, {entry(256, 14, 1, 0)})},
      {"BigTIFF type in a classic file", directory(1, {entry(256, kLong8, 1, 0)})},
      {"no values", directory(1, {entry(256, kShort, 0, 0)})},
      {"values past the end", directory(1, {entry(270, kAscii, 100, 0x7FFFFFFF)})},
      {"count larger than the bytes", directory(3, {entry(256, kShort, 1, 0)})},
      {"count too large", directory(5000, {entry(256, kShort, 1, 0)})},
  };
  for (const Junk& one : junk) {
    TiffBuilder file;
    file.AddIfd({file.Short(kImageWidth, {1})});
    file.Align();
    const std::uint32_t at = file.Append(one.bytes);
    const ByteMap map = MapBytes(file.Bytes());
    EXPECT_EQ(checks::CheckByteMap(map), "") << one.what;
    EXPECT_FALSE(KindsOf(map).contains(kOrphanDirectory)) << one.what;
    const MapRange* trailing = FindRange(map, kTrailing, at);
    ASSERT_NE(trailing, nullptr) << one.what;
    EXPECT_EQ(trailing->length, one.bytes.size()) << one.what;
  }
}

// Old-style JPEG tables usually lie inside the JPEG data: they are mapped
// only where nothing else holds them, once each.
TEST(ByteMap, JpegTablesFillOnlyUnusedBytes) {
  TiffBuilder b;
  const std::uint32_t jpeg = b.Append(Data(100));
  const std::uint32_t table = b.Append(Data(64));
  b.AddIfd({b.Long(kJpegInterchangeFormat, {jpeg}), b.Long(kJpegInterchangeFormatLength, {100}),
            b.Long(kJpegQTables, {jpeg + 10, table, table})});
  const ByteMap map = MapBytes(b.Bytes());
  EXPECT_EQ(checks::CheckByteMap(map), "");
  EXPECT_EQ(map.overlapCount, 0u);
  const MapRange* standalone = FindRange(map, kImageData, table);
  ASSERT_NE(standalone, nullptr);
  EXPECT_EQ(map.Label(*standalone), "JPEG Q tables");
  EXPECT_EQ(standalone->length, 64u);
}

TEST(ByteMap, MapAllListsEveryStripTheSummaryMergesThem) {
  TiffBuilder b;
  const std::uint32_t strips = b.Append(Data(40));
  b.AddIfd({b.Long(kStripOffsets, {strips, strips + 10, strips + 20, strips + 30}),
            b.Long(kStripByteCounts, {10, 10, 0, 10})});
  const ByteMap summary = MapBytes(b.Bytes());
  MapOptions each;
  each.eachStrip = true;
  const ByteMap all = MapBytes(b.Bytes(), each);
  EXPECT_EQ(checks::CheckByteMap(summary), "");
  EXPECT_EQ(checks::CheckByteMap(all), "");
  // The empty strip 2 takes no bytes: 0-1 and 3 are not contiguous.
  EXPECT_EQ(FindRange(summary, kStrips, strips)->length, 20u);
  EXPECT_EQ(summary.Label(*FindRange(summary, kStrips, strips)), "Strips 0-1");
  EXPECT_EQ(all.Label(*FindRange(all, kStrips, strips + 30)), "Strip 3");
  EXPECT_EQ(KindsOf(summary).count(kUnused), 1u);
  EXPECT_EQ(all.ranges.size(), summary.ranges.size() + 1);
  EXPECT_EQ(all.totals, summary.totals);
}

// Hostile files meet the map's limits: every overlapping pair is counted
// though only the first are listed, ranges beyond the limit are counted as
// left out, and the search for orphans stops; the map still covers the
// file.
TEST(ByteMap, LimitsBoundHostileFiles) {
  TiffBuilder b;
  const std::uint32_t strip = b.Append(Data(4));
  constexpr std::uint32_t kStripCount = 3000;
  std::vector<std::uint8_t> offsets;
  std::vector<std::uint8_t> counts;
  for (std::uint32_t i = 0; i < kStripCount; ++i) {
    const auto offset = b.Encode32({strip});
    offsets.insert(offsets.end(), offset.begin(), offset.end());
    const auto count = b.Encode32({4});
    counts.insert(counts.end(), count.begin(), count.end());
  }
  b.AddIfd({{kStripOffsets, kLong, kStripCount, offsets}, {kStripByteCounts, kLong, kStripCount, counts}});
  b.Append(Data(1000, 0));

  const ByteMap map = MapBytes(b.Bytes());
  EXPECT_EQ(checks::CheckByteMap(map), "");
  EXPECT_EQ(map.overlapCount, std::uint64_t{kStripCount} * (kStripCount - 1) / 2);
  EXPECT_EQ(map.overlaps.size(), MapLimits{}.maxListedOverlaps);
  EXPECT_EQ(map.overlapBytes, 4u * (kStripCount - 1));

  MapOptions tight;
  tight.limits.maxRanges = 100;
  tight.limits.maxProbes = 10;
  const ByteMap bounded = MapBytes(b.Bytes(), tight);
  EXPECT_EQ(checks::CheckByteMap(bounded), "");
  EXPECT_GT(bounded.rangesLeftOut, 0u);
  EXPECT_GT(bounded.unsearched, 900u);
  const std::string text = ByteMapText(bounded, TextFormat::kTsv);
  EXPECT_NE(text.find("\nRanges left out\t"), std::string::npos);
  EXPECT_NE(text.find("\nUnused bytes not searched\t"), std::string::npos);
  EXPECT_NE(text.find("\nOverlapping pairs not listed\t"), std::string::npos);

  MapOptions fewValues;
  fewValues.limits.maxDataValues = 10;
  const ByteMap cut = MapBytes(b.Bytes(), fewValues);
  EXPECT_EQ(checks::CheckByteMap(cut), "");
  EXPECT_EQ(cut.rangesLeftOut, kStripCount - 10);
}

// Bytes of a regular pattern parse as a directory every few bytes: the words
// 1, 0, 1, 0, ... are a directory of one entry (tag 1, BYTE, 65,537 values
// at 10001) whose next offset is 10001 too. The map keeps a bounded number
// of them, counts what it left unsearched and still covers the file.
TEST(ByteMap, PatternsThatParseAsDirectoriesEverywhereAreBounded) {
  TiffBuilder b;
  b.AddIfd({b.Short(kImageWidth, {1})});
  std::vector<std::uint8_t> pattern(70'000, 0);
  for (std::size_t i = 0; i < pattern.size(); i += 2) pattern[i] = 1;
  b.Append(pattern);

  MapOptions few;
  few.limits.maxOrphans = 10;
  const ByteMap map = MapBytes(b.Bytes(), few);
  EXPECT_EQ(checks::CheckByteMap(map), "");
  EXPECT_EQ(std::count_if(map.ranges.begin(), map.ranges.end(),
                          [](const MapRange& r) { return r.kind == MapKind::kOrphanDirectory; }),
            10);
  EXPECT_GT(map.unsearched, 60'000u);
}

// The walk meets ranges out of order: an Exif directory's and the strips'
// before the directory's own values, strips stored last to first. Long
// runs in order are merged, short ones sorted on their own, and mostly
// short ones sorted afresh: the map comes out in order either way.
TEST(ByteMap, RangesComeOutInOrderHoweverTheFileOrdersThem) {
  for (const std::uint32_t valueEntries : {10u, 6000u}) {
    TiffBuilder b;
    constexpr std::uint32_t kStripCount = 2000;
    const std::uint32_t strips = b.Append(Data(kStripCount * 2));
    const std::uint32_t exif = b.AddIfd({b.Rational(kExposureTime, {{1, 60}})});
    std::vector<TiffBuilder::Entry> entries;
    std::vector<std::uint8_t> offsets;
    std::vector<std::uint8_t> counts;
    for (std::uint32_t i = 0; i < kStripCount; ++i) {
      const auto offset = b.Encode32({strips + 2 * (kStripCount - 1 - i)});
      offsets.insert(offsets.end(), offset.begin(), offset.end());
      const auto count = b.Encode32({2});
      counts.insert(counts.end(), count.begin(), count.end());
    }
    entries.push_back({kStripOffsets, kLong, kStripCount, offsets});
    entries.push_back({kStripByteCounts, kLong, kStripCount, counts});
    for (std::uint32_t i = 0; i < valueEntries; ++i) {
      entries.push_back(b.Rational(static_cast<std::uint16_t>(1000 + i), {{i, 1}}));
    }
    entries.push_back(b.Long(kExifPointer, {exif}));
    std::sort(entries.begin(), entries.end(), [](const auto& x, const auto& y) { return x.tag < y.tag; });
    b.SetFirstIfd(b.AddIfd(entries));
    MapOptions each;
    each.eachStrip = true;
    const ByteMap map = MapBytes(b.Bytes(), each);
    EXPECT_EQ(checks::CheckByteMap(map), "") << valueEntries;
    EXPECT_EQ(std::count_if(map.ranges.begin(), map.ranges.end(),
                            [](const MapRange& r) { return r.kind == kStrips; }),
              kStripCount);
    EXPECT_EQ(std::count_if(map.ranges.begin(), map.ranges.end(),
                            [](const MapRange& r) { return r.kind == kValues; }),
              valueEntries + 3);
  }
}

// A count of 2^64 - 1 values at an offset near 2^64: lengths and ends stay
// in range and the missing bytes are counted once.
TEST(ByteMap, HugeCountsSaturate) {
  TiffBuilder b(true, true);
  b.AddIfd({b.RawField(kImageDescription, kAscii, UINT64_MAX, UINT64_MAX - 3),
            b.RawField(kStripOffsets, kLong8, 1, UINT64_MAX - 1),
            b.RawField(kStripByteCounts, kLong8, 1, 100)});
  const ByteMap map = MapBytes(b.Bytes());
  EXPECT_EQ(checks::CheckByteMap(map), "");
  // Both lie past the end of the file: they share no byte of it, and the
  // bytes they miss are counted once.
  EXPECT_EQ(map.overlapCount, 0u);
  EXPECT_EQ(map.missing, 3u);
}

TEST(ByteMap, TextFormsOfAMap) {
  TiffBuilder b;
  const std::uint32_t strip = b.Append(Data(5));
  const std::uint32_t ifd = b.AddIfd({b.Long(kStripOffsets, {strip}), b.Long(kStripByteCounts, {5})});
  b.SetNextIfd(ifd, 0x100);
  const ByteMap map = MapBytes(b.Bytes());
  ASSERT_EQ(checks::CheckByteMap(map), "");

  const std::string tsv = ByteMapText(map, TextFormat::kTsv);
  EXPECT_TRUE(tsv.starts_with(
      "File: built.tif\nSize: 44\n \nStart\tEnd\tLength\tKind\tDirectory\tLabel\tFrom\tPast end\n"
      "0x0\t0x7\t8\theader\t\tHeader\t\t\n"
      "0x8\t0xC\t5\tstrips\tIFD0\tStrip 0\t0x18\t\n"
      "0xD\t0xD\t1\tpad\t\t\t\t\n"
      "0xE\t0xF\t2\tentry-count\tIFD0\tNumber of tags\t0x4\t\n"))
      << tsv;
  EXPECT_NE(
      tsv.find("\n0x100\t0x101\t2\tentry-count\t\tNumber of tags\t0x28\t2\n \nStart\tEnd\tLength\tFirst\tSecond\n"
               " \nKind\tBytes\tShare\nheader\t8\t18.18 %\n"),
      std::string::npos)
      << tsv;
  EXPECT_TRUE(tsv.ends_with("Overlapping pairs\t0\nOverlapping bytes\t0\nMissing bytes\t2\n")) << tsv;

  const std::string json = ByteMapText(map, TextFormat::kJson);
  EXPECT_EQ(checks::JsonReader(json).CheckDocument(), "");
  EXPECT_TRUE(json.starts_with(
      "{\"file\":\"built.tif\",\"path\":\"built.tif\",\"size\":44,\"stop\":\"The next IFD offset points past the "
      "end of the file. Processing has stopped.\",\"ranges\":[\n"
      "{\"start\":0,\"length\":8,\"kind\":\"header\",\"directory\":\"\",\"label\":\"Header\"},\n"
      "{\"start\":8,\"length\":5,\"kind\":\"strips\",\"directory\":\"IFD0\",\"label\":\"Strip "
      "0\",\"from\":24,\"first\":0,\"last\":0},\n"))
      << json;
  EXPECT_NE(
      json.find(
          "{\"start\":256,\"length\":2,\"kind\":\"entry-count\",\"directory\":\"\",\"label\":\"Number of "
          "tags\",\"from\":40,\"pastEnd\":2}\n]"),
      std::string::npos)
      << json;
  EXPECT_NE(json.find("\"pad\":{\"bytes\":1,\"share\":0.022727272727272728}"), std::string::npos) << json;
}

// Maker notes are mapped as the listing reads them: a note in directory
// form gives its header, its directory and its values ranges of their own
// under the note's path, in place of its entry's values, and the bytes that
// nothing in the note points to are the note's bytes.
using testing::FileWithMakerNote;
using testing::MakerNoteFile;
using testing::MakerNoteSample;
using testing::MakerNoteSamples;
using testing::NoteEntries;

constexpr std::string_view kNotePath = "IFD0/Exif/MakerNote";

// A range without its label, whose text the makers' dictionaries give.
struct Placed {
  MapKind kind;
  std::uint64_t start;
  std::uint64_t length;
  std::string directory;
  bool operator==(const Placed&) const = default;
};

void PrintTo(const Placed& range, std::ostream* out) {
  *out << MapKindName(range.kind) << " " << range.start << "+" << range.length << " " << range.directory;
}

std::vector<Placed> PlacesOf(const ByteMap& map) {
  std::vector<Placed> places;
  for (const MapRange& range : map.ranges) {
    places.push_back({range.kind, range.start, range.length, std::string(map.DirectoryPath(range))});
  }
  return places;
}

class NoteForm : public ::testing::TestWithParam<std::tuple<std::size_t, bool, bool>> {};

std::string NoteFormName(const ::testing::TestParamInfo<NoteForm::ParamType>& test) {
  const auto [sample, littleEndian, bigTiff] = test.param;
  const std::string_view form = MakerNoteSamples(littleEndian)[sample].name;
  std::string name;
  for (const char c : form) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name + (littleEndian ? "InLittleEndian" : "InBigEndian") + (bigTiff ? "BigTiff" : "Tiff");
}

INSTANTIATE_TEST_SUITE_P(ByteMap, NoteForm,
                         ::testing::Combine(::testing::Range<std::size_t>(0, MakerNoteSamples(true).size()),
                                            ::testing::Bool(), ::testing::Bool()),
                         NoteFormName);

TEST_P(NoteForm, HeaderDirectoryAndValuesUnderTheNotesPath) {
  const auto [sample, littleEndian, bigTiff] = GetParam();
  const MakerNoteSample form = MakerNoteSamples(littleEndian)[sample];
  constexpr std::size_t kGap = 6;  // between the directory and the values: nothing points there
  const MakerNoteFile file = FileWithMakerNote(littleEndian, form.make, form.form,
                                               NoteEntries(form.form.littleEndian), bigTiff, kGap);
  const ByteMap map = MapBytes(file.bytes);
  ASSERT_EQ(checks::CheckByteMap(map), "");
  EXPECT_EQ(map.overlapCount, 0u);

  const std::string path(kNotePath);
  const std::uint32_t directory = file.note.directory;
  const std::uint32_t afterEntries = directory + 2 + 3 * 12;
  std::vector<Placed> expected = {{kEntryCount, directory, 2, path},
                                  {kEntries, directory + 2, 36, path},
                                  {kNoteBytes, file.note.values - kGap, kGap, path},
                                  {kValues, file.note.values, 16, path},
                                  {kValues, file.note.values + 16, 8, path}};
  if (form.form.nextOffset) expected.push_back({kNextIfdOffset, afterEntries, 4, path});
  const std::vector<Placed> places = PlacesOf(map);
  for (const Placed& range : expected) {
    EXPECT_NE(std::find(places.begin(), places.end(), range), places.end())
        << ::testing::PrintToString(range);
  }
  // The header's fields (and a Canon footer) are note-header ranges, and no
  // range holds the note whole.
  const std::size_t header = form.form.header.size() + (form.form.canonFooter ? 8 : 0);
  EXPECT_EQ(map.totals[static_cast<std::size_t>(kNoteHeader)], header);
  EXPECT_EQ(map.totals[static_cast<std::size_t>(kNoteBytes)], kGap);
  for (const MapRange& range : map.ranges) {
    EXPECT_FALSE(range.start <= file.note.offset && range.End() >= file.note.offset + file.note.size)
        << MapKindName(range.kind) << " at " << range.start;
  }
  const MapRange* gap = FindRange(map, kNoteBytes, file.note.values - kGap);
  ASSERT_NE(gap, nullptr);
  EXPECT_EQ(map.Label(*gap), "Manufacturer notes");
  const MapRange* count = FindRange(map, kEntryCount, directory);
  ASSERT_NE(count, nullptr);
  // A note whose directory opens it is pointed at by the Exif entry.
  if (form.form.header.empty()) {
    EXPECT_NE(count->from, kNoAddress);
  }
}

// What does not fit a note: values that point outside it are mapped where
// they point, a count that runs past its end claims only the note's bytes,
// its next offset is never followed, and a note not in directory form stays
// one range.
TEST(NoteMap, WhatDoesNotFitTheNote) {
  const TiffBuilder note(true);
  const MakerNoteSample canon = MakerNoteSamples(true)[0];
  testing::MakerNoteForm plain = canon.form;
  plain.canonFooter = false;

  // The third entry's eight bytes are the file's header.
  std::vector<TiffBuilder::Entry> outside = NoteEntries(true);
  outside.push_back(note.RawWord(4, kAscii, 8, 0));
  const ByteMap pointsOut = MapBytes(FileWithMakerNote(true, "Canon", plain, outside).bytes);
  EXPECT_EQ(checks::CheckByteMap(pointsOut), "");
  const MapRange* header = FindRange(pointsOut, kValues, 0);
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(pointsOut.DirectoryPath(*header), kNotePath);
  EXPECT_EQ(pointsOut.overlapCount, 1u);

  // A count of 40 where the note holds five entries' bytes (66 in all).
  MakerNoteFile longCount = FileWithMakerNote(true, "Canon", plain, NoteEntries(true));
  longCount.bytes[longCount.note.directory] = 40;
  const ByteMap runsPast = MapBytes(longCount.bytes);
  EXPECT_EQ(checks::CheckByteMap(runsPast), "");
  const MapRange* entries = FindRange(runsPast, kEntries, longCount.note.directory + 2);
  ASSERT_NE(entries, nullptr);
  EXPECT_EQ(runsPast.Label(*entries), "5 entries");
  EXPECT_LE(entries->End(), longCount.note.offset + longCount.note.size);

  // A next offset past the end of the file, and one to IFD0's entries.
  for (const std::uint32_t next : {0x10000u, 10u}) {
    MakerNoteFile file = FileWithMakerNote(true, "Canon", plain, NoteEntries(true));
    const auto field = note.Encode32({next});
    std::copy(field.begin(), field.end(), file.bytes.begin() + file.note.directory + 2 + 36);
    const ByteMap map = MapBytes(file.bytes);
    EXPECT_EQ(checks::CheckByteMap(map), "") << next;
    EXPECT_EQ(map.missing, 0u) << next;
    EXPECT_EQ(FindRange(map, kEntryCount, next), nullptr) << next;
    EXPECT_EQ(map.overlapCount, 0u) << next;
  }

  // No maker's note, and no directory by its shape (no entry has a known
  // field type): one range, the entry's values.
  MakerNoteFile unknown = FileWithMakerNote(true, "Google", plain, NoteEntries(true));
  for (std::size_t i = 0; i < 3; ++i) unknown.bytes[unknown.note.directory + 2 + 12 * i + 2] = 0x63;
  const ByteMap opaque = MapBytes(unknown.bytes);
  EXPECT_EQ(checks::CheckByteMap(opaque), "");
  const MapRange* values = FindRange(opaque, kValues, unknown.note.offset);
  ASSERT_NE(values, nullptr);
  EXPECT_EQ(values->length, unknown.note.size);
  EXPECT_EQ(opaque.Label(*values), "Manufacturer notes");
  EXPECT_FALSE(KindsOf(opaque).contains(kNoteHeader));
  EXPECT_FALSE(KindsOf(opaque).contains(kNoteBytes));
}

// A Nikon note's preview directory, nested in the note, maps its preview
// image as the note's preview, its offset counting from the note's TIFF header.
TEST(NoteMap, NikonPreviewImage) {
  for (const bool littleEndian : {true, false}) {
    const MakerNoteSample nikon = MakerNoteSamples(littleEndian)[1];
    const TiffBuilder note(nikon.form.littleEndian);
    // Offsets from the note's TIFF header (note + 10): its directory at 8,
    // of two entries, then 40 bytes for the preview directory at 38 and
    // the image of 10 bytes at 68.
    constexpr std::uint32_t kPreview = 8 + 2 + 2 * 12 + 4;
    constexpr std::uint32_t kImage = kPreview + 2 + 2 * 12 + 4;
    MakerNoteFile file = FileWithMakerNote(littleEndian, nikon.make, nikon.form,
                                           {note.Short(1, {7}), note.Long(0x11, {kPreview})}, false, 40);
    std::vector<std::uint8_t> preview = note.Encode16({2});
    for (const auto& part : {note.Encode16({0x201, kLong}), note.Encode32({1, kImage}),
                             note.Encode16({0x202, kLong}), note.Encode32({1, 10, 0})}) {
      preview.insert(preview.end(), part.begin(), part.end());
    }
    const std::uint32_t base = file.note.offset + 10;
    std::copy(preview.begin(), preview.end(), file.bytes.begin() + base + kPreview);
    const ByteMap map = MapBytes(file.bytes);
    ASSERT_EQ(checks::CheckByteMap(map), "");
    const std::string path = std::string(kNotePath) + "/Preview";
    const std::vector<Placed> places = PlacesOf(map);
    for (const Placed& range :
         {Placed{kEntryCount, base + kPreview, 2, path}, Placed{kEntries, base + kPreview + 2, 24, path},
          Placed{kNextIfdOffset, base + kPreview + 26, 4, path},
          Placed{kNotePreview, base + kImage, 10, path}}) {
      EXPECT_NE(std::find(places.begin(), places.end(), range), places.end())
          << ::testing::PrintToString(range);
    }
    EXPECT_EQ(map.Label(*FindRange(map, kNotePreview, base + kImage)), "Preview image start");
    EXPECT_EQ(map.totals[static_cast<std::size_t>(kNoteBytes)], 0u);
  }
}

// The previews of several makers' notes, pointed to (an offset from the
// note's base and a length, in the note's directory or one inside it) or
// held as an entry's values, are each one note-preview range under the path
// of the directory that names it; the check, which reads the same map,
// counts none of their bytes as unused or trailing.
TEST(NoteMap, PreviewsOfEveryMaker) {
  for (const bool littleEndian : {true, false}) {
    for (const testing::NotePreviewFile& file : testing::NotePreviewFiles(littleEndian)) {
      SCOPED_TRACE(file.name + (littleEndian ? " in a little-endian file" : " in a big-endian file"));
      const ByteMap map = MapBytes(file.bytes);
      ASSERT_EQ(checks::CheckByteMap(map), "");
      const MapRange* preview = FindRange(map, kNotePreview, file.preview);
      ASSERT_NE(preview, nullptr) << ::testing::PrintToString(RangesOf(map));
      EXPECT_EQ(preview->length, file.length);
      EXPECT_EQ(map.DirectoryPath(*preview), file.directory);
      EXPECT_NE(preview->from, kNoAddress);
      EXPECT_EQ(map.totals[static_cast<std::size_t>(kNotePreview)], file.length);
      EXPECT_EQ(map.overlapCount, 0u);
      for (const MapKind kind : {kUnused, kTrailing, kImageData, kNoteBytes}) {
        EXPECT_EQ(map.totals[static_cast<std::size_t>(kind)], 0u) << MapKindName(kind);
      }
      EXPECT_NE(ByteMapText(map, TextFormat::kTsv).find("\tnote-preview\t" + file.directory + "\t"),
                std::string::npos);

      ReadFile checked(file.bytes);
      const check::CheckReport report = check::CheckTIFF(checked);
      EXPECT_EQ(checks::CheckLayoutAgrees(map, report), "");
      for (const check::Finding& finding : report.findings) {
        EXPECT_NE(finding.code, "trailing-data") << finding.message;
        EXPECT_NE(finding.code, "unused-bytes") << finding.message;
      }
    }
  }
}

// A note's preview that points at the file's header with a length of
// 2^32 - 1, at the note's own directory, or past the end of the file: the
// map stays one range of it, shares the bytes it shares (the check says
// so), gives the bytes past the end apart, and covers the file exactly.
TEST(NoteMap, HostilePreviewsStayBounded) {
  for (const bool littleEndian : {true, false}) {
    for (const auto& [name, bytes] : testing::HostileNotePreviews(littleEndian)) {
      SCOPED_TRACE(name);
      const ByteMap map = MapBytes(bytes);
      ASSERT_EQ(checks::CheckByteMap(map), "");
      const auto preview = std::find_if(map.ranges.begin(), map.ranges.end(),
                                        [](const MapRange& range) { return range.kind == kNotePreview; });
      ASSERT_NE(preview, map.ranges.end());
      EXPECT_EQ(std::count_if(map.ranges.begin(), map.ranges.end(),
                              [](const MapRange& range) { return range.kind == kNotePreview; }),
                1);
      ReadFile checked(bytes);
      const check::CheckReport report = check::CheckTIFF(checked);
      EXPECT_EQ(checks::CheckLayoutAgrees(map, report), "");
      const bool dataOverlap = std::any_of(report.findings.begin(), report.findings.end(),
                                           [](const check::Finding& f) { return f.code == "data-overlap"; });
      if (name == "preview-over-header-4gb") {
        EXPECT_EQ(preview->start, 0u);
        EXPECT_EQ(map.missing, 0xFFFFFFFFu - map.size);
        EXPECT_EQ(map.PastEnd(*preview), 0xFFFFFFFFu - map.size);
        EXPECT_TRUE(dataOverlap);
      } else if (name == "preview-self") {
        const MapRange* count = FindRange(map, kEntryCount, preview->start);
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(map.DirectoryPath(*count), kNotePath);
        EXPECT_EQ(map.missing, 0u);
        EXPECT_TRUE(dataOverlap);
      } else {
        EXPECT_EQ(preview->start, 0xFFFFFFF0u);
        EXPECT_EQ(map.PastEnd(*preview), 0x100u);
        EXPECT_EQ(map.missing, 0x100u);
        EXPECT_FALSE(dataOverlap);
        EXPECT_NE(ByteMapText(map, TextFormat::kTsv).find("\tnote-preview\tIFD0/Exif/MakerNote\t"),
                  std::string::npos);
      }
    }
  }
}

// A DNG's copy of a note: the record's fields are the note's header, the
// values lie where the camera wrote them, and private data after the note
// is the note's bytes.
TEST(NoteMap, DngCopyOfANote) {
  constexpr std::uint32_t kOriginalOffset = 0x4000;
  TiffBuilder original(false);
  original.Append(std::vector<std::uint8_t>(kOriginalOffset - original.Size(), 0));
  const testing::MakerNotePlace place =
      original.AddMakerNote({{}, false, testing::MakerNoteForm::Base::kFile}, NoteEntries(false));
  std::vector<std::uint8_t> record = testing::DngNoteRecord(
      {original.Bytes().begin() + place.offset, original.Bytes().end()}, false, kOriginalOffset);
  record.insert(record.end(), {1, 2, 3, 4});  // private data after the note

  TiffBuilder b(true);
  constexpr std::uint16_t kMake = 271;
  constexpr std::uint16_t kDngPrivateData = 50740;
  const std::uint32_t ifd =
      b.AddIfd({b.Ascii(kMake, "Canon"), {kDngPrivateData, kByte, record.size(), record}});
  const ByteMap map = MapBytes(b.Bytes());
  ASSERT_EQ(checks::CheckByteMap(map), "");
  // The record follows the make's six bytes, after the directory.
  const std::uint64_t at = ifd + 2 + 2 * 12 + 4 + 6;
  const std::uint64_t note = at + 20;
  const std::vector<Expected> ranges = RangesOf(map);
  for (const Expected& range :
       {Expected{kNoteHeader, at, 10, "DNG maker note record", "IFD0/MakerNote"},
        Expected{kNoteHeader, at + 10, 4, "Record length", "IFD0/MakerNote"},
        Expected{kNoteHeader, at + 14, 2, "Original byte order", "IFD0/MakerNote"},
        Expected{kNoteHeader, at + 16, 4, "Original offset", "IFD0/MakerNote"},
        Expected{kEntryCount, note, 2, "Number of tags", "IFD0/MakerNote"},
        Expected{kNoteBytes, note + place.size, 4, "DNG private data", "IFD0/MakerNote"}}) {
    EXPECT_NE(std::find(ranges.begin(), ranges.end(), range), ranges.end())
        << ::testing::PrintToString(range);
  }
  ASSERT_NE(FindRange(map, kValues, note + (place.values - place.offset)), nullptr);
  EXPECT_EQ(map.overlapCount, 0u);
}

// IFD0 with an Exif directory of count entries of which the file holds
// whole (tag 33434 of fieldType each), then IFD1 with an Image description
// of no values.
std::vector<std::uint8_t> CutExif(std::uint16_t count, int whole, std::uint8_t fieldType) {
  TiffBuilder b;
  const std::uint32_t ifd1 = b.AddIfd({b.Short(kImageWidth, {1}), b.RawWord(kImageDescription, kAscii, 0, 0)});
  const std::uint32_t ifd0 =
      b.AddIfd({b.Short(kImageWidth, {1}), b.Long(kExifPointer, {0}), b.Ascii(kImageDescription, "zero")}, ifd1);
  b.SetFirstIfd(ifd0);
  b.Align();
  TiffBuilder exif;
  std::vector<std::uint8_t> cut = exif.Encode16({count});
  for (int i = 0; i < whole; ++i) {
    const std::vector<std::uint8_t> entry = {0x9A, 0x82, fieldType, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    cut.insert(cut.end(), entry.begin(), entry.end());
  }
  b.SetEntry(ifd0, 1, 1, b.Append(cut));
  return b.Bytes();
}

// The listing's own stops (too many entries out of order, an unreadable
// entry) end the listing only: the map and the check walk on to the end of
// every chain and say where the listing stopped.
TEST(ByteMap, WalksOnPastTheListingsStops) {
  struct StopCase {
    const char* name;
    std::function<std::vector<std::uint8_t>()> build;
    Stop listingStop;
  };
  const std::vector<StopCase> cases = {
      {"101 entries out of order, then IFD1",
       [] {
         TiffBuilder b;
         std::vector<TiffBuilder::Entry> descending;
         for (std::uint16_t tag = 1200; tag > 1200 - 102; --tag) descending.push_back(b.Short(tag, {1}));
         const std::uint32_t ifd0 = b.AddIfd(descending);
         b.SetNextIfd(ifd0, b.AddIfd({b.Short(kImageWidth, {1}), b.RawWord(kImageDescription, kAscii, 0, 0)}));
         return b.Bytes();
       },
       Stop::kTooManyBadTags},
      {"an Exif directory cut by the end of the file, then IFD1", [] { return CutExif(5, 2, kShort); },
       Stop::kUnreadableEntry},
      // Judged nonsense and passed over by the map, where the listing stops all the same.
      {"an Exif directory of nonsense cut by the end of the file, then IFD1", [] { return CutExif(9, 6, 99); },
       Stop::kUnreadableEntry},
      {"101 entries of nonsense out of order after 60 in order, then IFD1",
       [] {
         TiffBuilder b;
         std::vector<TiffBuilder::Entry> entries;
         for (std::uint16_t tag = 1000; tag < 1060; ++tag) entries.push_back(b.Short(tag, {1}));
         for (std::uint16_t tag = 999; tag > 999 - 101; --tag) entries.push_back(b.Short(tag, {1}));
         const std::uint32_t ifd0 = b.AddIfd(entries);
         b.SetNextIfd(ifd0, b.AddIfd({b.Short(kImageWidth, {1}), b.RawWord(kImageDescription, kAscii, 0, 0)}));
         return b.Bytes();
       },
       Stop::kTooManyBadTags},
  };
  for (const StopCase& one : cases) {
    SCOPED_TRACE(one.name);
    const std::vector<std::uint8_t> bytes = one.build();
    ReadFile listed(bytes);
    RowStore rows;
    const ListingOutcome listing = ListTIFF(listed, "built.tif", rows);
    EXPECT_EQ(listing.stop, one.listingStop);

    const ByteMap map = MapBytes(bytes);
    EXPECT_EQ(checks::CheckByteMap(map), "");
    EXPECT_TRUE(map.outcome.Complete()) << map.outcome.Message();
    EXPECT_EQ(map.outcome.listingStop, one.listingStop);
    EXPECT_EQ(map.outcome.listingStopAddress, listing.stopAddress);
    EXPECT_NE(ByteMapText(map, TextFormat::kTsv).find("\nListing stops at\t"), std::string::npos);
    const auto inIfd1 = std::find_if(map.ranges.begin(), map.ranges.end(), [&](const MapRange& range) {
      return range.kind == kEntries && map.DirectoryPath(range) == "IFD1";
    });
    EXPECT_NE(inIfd1, map.ranges.end());
    EXPECT_EQ(map.totals[static_cast<std::size_t>(kTrailing)], 0u);

    // The check reaches IFD1 too: its Image description of no values.
    ReadFile checked(bytes);
    const check::CheckReport report = check::CheckTIFF(checked);
    EXPECT_TRUE(std::any_of(report.findings.begin(), report.findings.end(), [](const check::Finding& finding) {
      return finding.code == "entry-count-zero" && finding.directory == "IFD1";
    }));
    EXPECT_EQ(checks::CheckLayoutAgrees(map, report), "");
  }
}

// Every real file of the corpus is covered exactly, the check's layout
// findings tell the same story, and the chain of
// pillow_multipage_single_frame_loop.tiff, which loops to its first
// directory, leaves two directories that the map finds where they lie.
class CorpusMap : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::filesystem::is_directory(QUORRIN_CORPUS_DIR))
      GTEST_SKIP() << "no corpus at " << QUORRIN_CORPUS_DIR;
  }
};

TEST_F(CorpusMap, EveryFileIsCoveredExactly) {
  int files = 0;
  for (const auto& item : std::filesystem::directory_iterator(QUORRIN_CORPUS_DIR)) {
    if (!item.is_regular_file() || item.path().filename() == "MANIFEST.tsv") continue;
    ++files;
    for (const bool eachStrip : {false, true}) {
      MapOptions options;
      options.eachStrip = eachStrip;
      const ByteMap map = MapTIFF(item.path().string(), options);
      ASSERT_TRUE(map.outcome.opened) << item.path();
      EXPECT_EQ(map.size, std::filesystem::file_size(item.path()));
      EXPECT_EQ(checks::CheckByteMap(map), "") << item.path();
      EXPECT_EQ(checks::JsonReader(ByteMapText(map, TextFormat::kJson)).CheckDocument(), "") << item.path();
      if (!eachStrip) {
        EXPECT_EQ(checks::CheckLayoutAgrees(map, check::CheckTIFF(item.path().string())), "") << item.path();
      }
    }
  }
  EXPECT_GT(files, 0);
}

TEST_F(CorpusMap, LoopCutsTwoDirectoriesOffThePillowChain) {
  const ByteMap map =
      MapTIFF(std::string(QUORRIN_CORPUS_DIR) + "/pillow_multipage_single_frame_loop.tiff", MapOptions{});
  EXPECT_EQ(map.outcome.stop, Stop::kChainLoop);
  std::vector<std::pair<std::uint64_t, std::string>> orphans;
  for (const MapRange& range : map.ranges) {
    if (range.kind == kOrphanDirectory) orphans.emplace_back(range.start, map.Label(range));
  }
  const std::vector<std::pair<std::uint64_t, std::string>> expected = {{0x11C, "16 entries"},
                                                                       {0x244, "16 entries"}};
  EXPECT_EQ(orphans, expected);
  // The second is found through the first's next offset.
  EXPECT_EQ(FindRange(map, kOrphanDirectory, 0x244)->from, 0x11Cu + 2 + 16 * 12);
  EXPECT_EQ(map.totals[static_cast<std::size_t>(kUnused)], 0u);
  EXPECT_EQ(checks::CheckByteMap(map), "");
}

}  // namespace
}  // namespace quorrin
