/*
 * Builds the benchmark TIFF files in memory, as byte vectors. Three generators drive a
 * TiffBuilder. They first add the shared Exif and GPS sub-directories or data blocks, so that
 * their offsets are known when the directories pointing at them are built. They then add each
 * directory and link it in, with SetFirstIfd for the first and SetNextIfd from the one before for
 * the rest. TiledBigTiffFile skips the builder and writes a BigTIFF byte by byte at offsets it
 * computes beforehand.
 */
#include "bench_files.h"

#include <cstring>
#include <string_view>
#include <utility>

#include "support/tiff_builder.h"

namespace quorrin::bench {

namespace {

using testing::TiffBuilder;
using Entries = std::vector<TiffBuilder::Entry>;

// Tag numbers of the generated directories.
enum Tag : std::uint16_t {
  kGpsVersionId = 0,
  kGpsLatitudeRef = 1,
  kGpsLatitude = 2,
  kGpsLongitudeRef = 3,
  kGpsLongitude = 4,
  kGpsAltitudeRef = 5,
  kGpsAltitude = 6,
  kGpsTimeStamp = 7,
  kGpsDateStamp = 29,
  kNewSubfileType = 254,
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSample = 258,
  kCompression = 259,
  kPhotometric = 262,
  kImageDescription = 270,
  kMake = 271,
  kModel = 272,
  kStripOffsets = 273,
  kOrientation = 274,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kXResolution = 282,
  kYResolution = 283,
  kPlanarConfiguration = 284,
  kResolutionUnit = 296,
  kPageNumber = 297,
  kTileWidth = 322,
  kTileLength = 323,
  kTileOffsets = 324,
  kTileByteCounts = 325,
  kSoftware = 305,
  kDateTime = 306,
  kCfaRepeatPatternDim = 33421,
  kCfaPattern = 33422,
  kExposureTime = 33434,
  kFNumber = 33437,
  kExifIfd = 34665,
  kExposureProgram = 34850,
  kGpsIfd = 34853,
  kIsoSpeed = 34855,
  kExifVersion = 36864,
  kDateTimeOriginal = 36867,
  kShutterSpeedValue = 37377,
  kApertureValue = 37378,
  kExposureBias = 37380,
  kMeteringMode = 37383,
  kFlash = 37385,
  kFocalLength = 37386,
  kUserComment = 37510,
  kFlashpixVersion = 40960,
  kColorSpace = 40961,
  kPixelXDimension = 40962,
  kPixelYDimension = 40963,
  kSubjectLocation = 41492,
  kDngVersion = 50706,
  kDngBackwardVersion = 50707,
  kUniqueCameraModel = 50708,
  kColorMatrix1 = 50721,
  kColorMatrix2 = 50722,
  kAsShotNeutral = 50728,
  kBaselineExposure = 50730,
  kCalibrationIlluminant1 = 50778,
  kCalibrationIlluminant2 = 50779,
};

// Width and height of the DNG-like main image and of the Exif pixel dimensions; the preview uses a
// quarter of it, 64.
constexpr std::uint32_t kImageSide = 256;
// Size of the one zero-filled block that both DNG-like directories give as their strip.
constexpr std::uint32_t kImageDataSize = 4096;

// Copies the characters without a terminator, so Text("0230") is exactly 4 bytes.
std::vector<std::uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

// The builder's pairs are unsigned; SRATIONAL values keep their bit patterns.
std::pair<std::uint32_t, std::uint32_t> Signed(std::int32_t numerator, std::int32_t denominator) {
  // The casts keep the two's-complement bits: Signed(-1, 3) gives {4294967295, 3}.
  return {static_cast<std::uint32_t>(numerator), static_cast<std::uint32_t>(denominator)};
}

// Adds one Exif directory and returns its offset, for the pointer entries of directories added
// after it.
std::uint32_t AddExifDirectory(TiffBuilder& b) {
  // The user comment's string_view is given its length, 22, because one built from the literal
  // alone would stop at the first NUL.
  return b.AddIfd({
      b.Rational(kExposureTime, {{1, 250}}),
      b.Rational(kFNumber, {{28, 10}}),
      b.Short(kExposureProgram, {2}),
      b.Short(kIsoSpeed, {200}),
      TiffBuilder::Raw(kExifVersion, kUndefined, 4, Text("0230")),
      b.Ascii(kDateTimeOriginal, "2024:05:01 10:20:30"),
      b.Rational(kShutterSpeedValue, {Signed(7965784, 1000000)}, kSRational),
      b.Rational(kApertureValue, {{2970854, 1000000}}),
      b.Rational(kExposureBias, {Signed(-1, 3)}, kSRational),
      b.Short(kMeteringMode, {5}),
      b.Short(kFlash, {16}),
      b.Rational(kFocalLength, {{50, 1}}),
      b.Bytes(kUserComment, kUndefined, Text(std::string_view("ASCII\0\0\0Benchmark file", 22))),
      TiffBuilder::Raw(kFlashpixVersion, kUndefined, 4, Text("0100")),
      b.Short(kColorSpace, {1}),
      b.Long(kPixelXDimension, {kImageSide}),
      b.Long(kPixelYDimension, {kImageSide}),
      b.Short(kSubjectLocation, {1000, 750}),
  });
}

// Adds one GPS directory and returns its offset, as AddExifDirectory does.
std::uint32_t AddGpsDirectory(TiffBuilder& b) {
  return b.AddIfd({
      b.Bytes(kGpsVersionId, kByte, {2, 3, 0, 0}),
      b.Ascii(kGpsLatitudeRef, "N"),
      b.Rational(kGpsLatitude, {{48, 1}, {51, 1}, {2412, 100}}),
      b.Ascii(kGpsLongitudeRef, "E"),
      b.Rational(kGpsLongitude, {{2, 1}, {17, 1}, {4050, 100}}),
      b.Bytes(kGpsAltitudeRef, kByte, {0}),
      b.Rational(kGpsAltitude, {{3512, 10}}),
      b.Rational(kGpsTimeStamp, {{10, 1}, {20, 1}, {30, 1}}),
      b.Ascii(kGpsDateStamp, "2024:05:01"),
  });
}

// Entry i of a full directory: tag i, the type cycling through SHORT, LONG,
// ASCII and RATIONAL; the two pointer tags lead to the shared sub-directories.
TiffBuilder::Entry MixedEntry(const TiffBuilder& b, std::uint32_t i, std::uint32_t serial, std::uint32_t exif,
                              std::uint32_t gps) {
  // FullDirectoriesFile passes i below 65,535, so the cast never truncates and the tags ascend
  // with i.
  const auto tag = static_cast<std::uint16_t>(i);
  // The pointer tags are tested before the type cycle so they carry the sub-directory offsets;
  // both would otherwise fall in the LONG case.
  if (tag == kExifIfd) return b.Long(tag, {exif});
  if (tag == kGpsIfd) return b.Long(tag, {gps});
  constexpr std::uint32_t kTypesInTurn = 4;
  // Example: d = 1 and i = 6 give serial 65,541 and, as 6 % 4 = 2, the ASCII value "Value 65541".
  switch (i % kTypesInTurn) {
    case 0:
      // Only the serial's low 16 bits are kept: 65,541 becomes 5.
      return b.Short(tag, {static_cast<std::uint16_t>(serial)});
    case 1:
      return b.Long(tag, {serial * 2654435761u});
    case 2:
      return b.Ascii(tag, "Value " + std::to_string(serial));
    default:
      return b.Rational(tag, {{serial, 100}});
  }
}

}  // namespace

std::vector<std::uint8_t> FullDirectoriesFile(int directories, bool littleEndian) {
  TiffBuilder b(littleEndian);
  // The sub-directories go in first, so every full directory can point at the same two offsets.
  const std::uint32_t exif = AddExifDirectory(b);
  const std::uint32_t gps = AddGpsDirectory(b);
  std::uint32_t previous = 0;
  for (int d = 0; d < directories; ++d) {
    Entries entries;
    entries.reserve(kFullDirectory);
    // Tags 0 to 65,534 in order, strictly ascending.
    for (std::uint32_t i = 0; i < kFullDirectory; ++i) {
      // The serial numbers every entry of the file in one run: directory d starts at d × 65,535.
      entries.push_back(MixedEntry(b, i, static_cast<std::uint32_t>(d) * kFullDirectory + i, exif, gps));
    }
    const std::uint32_t ifd = b.AddIfd(entries);
    // The first directory becomes the header's first IFD; each later one is linked from the one
    // before, so previous is always set when it is used.
    if (d == 0) {
      b.SetFirstIfd(ifd);
    } else {
      b.SetNextIfd(previous, ifd);
    }
    previous = ifd;
  }
  return std::move(b.Bytes());
}

std::vector<std::uint8_t> DirectoryChainFile(int directories, bool littleEndian) {
  TiffBuilder b(littleEndian);
  std::uint32_t previous = 0;
  for (int page = 0; page < directories; ++page) {
    // Page index and page total are stored as SHORT values, cast to 16 bits.
    const auto pageNumber = static_cast<std::uint16_t>(page);
    // Each page gets its own 16 zero bytes, appended before its directory so that the strip offset
    // is known.
    const std::uint32_t strip = b.Append(std::vector<std::uint8_t>(16, 0));
    const std::uint32_t ifd = b.AddIfd({
        b.Long(kNewSubfileType, {2}),
        b.Long(kImageWidth, {1728}),
        b.Long(kImageLength, {2200}),
        b.Short(kBitsPerSample, {1}),
        b.Short(kCompression, {4}),
        b.Short(kPhotometric, {0}),
        b.Ascii(kImageDescription, "Page " + std::to_string(page + 1)),
        b.Long(kStripOffsets, {strip}),
        b.Short(kSamplesPerPixel, {1}),
        b.Long(kRowsPerStrip, {2200}),
        b.Long(kStripByteCounts, {16}),
        b.Rational(kXResolution, {{204, 1}}),
        b.Rational(kYResolution, {{196, 1}}),
        b.Short(kResolutionUnit, {2}),
        b.Short(kPageNumber, {pageNumber, static_cast<std::uint16_t>(directories)}),
    });
    if (page == 0) {
      b.SetFirstIfd(ifd);
    } else {
      b.SetNextIfd(previous, ifd);
    }
    previous = ifd;
  }
  return std::move(b.Bytes());
}

std::vector<std::uint8_t> DngLikeFile(bool littleEndian) {
  TiffBuilder b(littleEndian);
  const std::uint32_t exif = AddExifDirectory(b);
  const std::uint32_t gps = AddGpsDirectory(b);
  // One block serves as the strip of both the preview and the raw directory.
  const std::uint32_t imageData = b.Append(std::vector<std::uint8_t>(kImageDataSize, 0));
  const std::uint32_t preview = b.AddIfd({
      b.Long(kNewSubfileType, {1}),
      b.Long(kImageWidth, {kImageSide / 4}),
      b.Long(kImageLength, {kImageSide / 4}),
      b.Short(kBitsPerSample, {8, 8, 8}),
      b.Short(kCompression, {1}),
      b.Short(kPhotometric, {2}),
      b.Ascii(kMake, "Quorrin"),
      b.Ascii(kModel, "Bench Camera"),
      b.Long(kStripOffsets, {imageData}),
      b.Short(kOrientation, {1}),
      b.Short(kSamplesPerPixel, {3}),
      b.Long(kRowsPerStrip, {kImageSide / 4}),
      b.Long(kStripByteCounts, {kImageDataSize}),
      b.Rational(kXResolution, {{72, 1}}),
      b.Rational(kYResolution, {{72, 1}}),
      b.Short(kPlanarConfiguration, {1}),
      b.Short(kResolutionUnit, {2}),
      b.Ascii(kSoftware, "make-bench-files"),
      b.Ascii(kDateTime, "2024:05:01 10:20:30"),
      b.Long(kExifIfd, {exif}),
      b.Long(kGpsIfd, {gps}),
      b.Bytes(kDngVersion, kByte, {1, 4, 0, 0}),
      b.Bytes(kDngBackwardVersion, kByte, {1, 3, 0, 0}),
      b.Ascii(kUniqueCameraModel, "Quorrin Bench Camera"),
      b.Rational(kColorMatrix1,
                 {Signed(8839, 10000), Signed(-3575, 10000), Signed(-1002, 10000), Signed(-4391, 10000),
                  Signed(12058, 10000), Signed(2549, 10000), Signed(-677, 10000), Signed(1433, 10000),
                  Signed(6562, 10000)},
                 kSRational),
      b.Rational(kColorMatrix2,
                 {Signed(7034, 10000), Signed(-804, 10000), Signed(-1014, 10000), Signed(-4420, 10000),
                  Signed(12564, 10000), Signed(2058, 10000), Signed(-851, 10000), Signed(1994, 10000),
                  Signed(5758, 10000)},
                 kSRational),
      b.Rational(kAsShotNeutral, {{4813, 10000}, {1, 1}, {6367, 10000}}),
      b.Rational(kBaselineExposure, {Signed(-1, 2)}, kSRational),
      b.Short(kCalibrationIlluminant1, {17}),
      b.Short(kCalibrationIlluminant2, {21}),
  });
  // The preview is the first directory; the raw one follows it in the chain.
  b.SetFirstIfd(preview);
  const std::uint32_t raw = b.AddIfd({
      b.Long(kNewSubfileType, {0}),
      b.Long(kImageWidth, {kImageSide}),
      b.Long(kImageLength, {kImageSide}),
      b.Short(kBitsPerSample, {16}),
      b.Short(kCompression, {1}),
      b.Short(kPhotometric, {32803}),
      b.Long(kStripOffsets, {imageData}),
      b.Short(kSamplesPerPixel, {1}),
      b.Long(kRowsPerStrip, {kImageSide}),
      b.Long(kStripByteCounts, {kImageDataSize}),
      b.Short(kPlanarConfiguration, {1}),
      b.Short(kCfaRepeatPatternDim, {2, 2}),
      b.Bytes(kCfaPattern, kByte, {0, 1, 1, 2}),
  });
  // Links the raw directory after the preview, leaving it last in the chain.
  b.SetNextIfd(preview, raw);
  return std::move(b.Bytes());
}

namespace {

// Writes the low size bytes of value, little-endian, at at; the caller must have sized bytes to
// hold them.
void Put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, std::size_t size) {
  for (std::size_t i = 0; i < size; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

}  // namespace

// Lays out the header, the tile bytes, the directory, then the offset and count arrays, at offsets
// fixed before anything is written. For tiles = 10, the directory starts at 26 and ends at 162.
// The offsets run from 162, the counts from 242, and the file is 322 bytes in all.
std::vector<std::uint8_t> TiledBigTiffFile(std::uint64_t tiles) {
  constexpr std::size_t kHeader = 16;
  constexpr std::size_t kEntry = 20;
  constexpr std::uint64_t kTileSide = 16;
  constexpr std::uint64_t kTilesAcross = 1000;
  const auto tileCount = static_cast<std::size_t>(tiles);
  const std::size_t ifd = kHeader + tileCount;
  // The directory is an 8-byte entry count, six 20-byte entries and an 8-byte next offset: 136
  // bytes.
  const std::size_t ifdEnd = ifd + 8 + 6 * kEntry + 8;
  // Rounds up to an even offset: for an odd ifdEnd such as 163, the arrays start at 164.
  const std::size_t offsets = ifdEnd + ifdEnd % 2;
  const std::size_t counts = offsets + 8 * tileCount;
  // The vector starts zeroed, so the tile bytes, header bytes 6 and 7 and the next-directory
  // offset stay 0 without being written.
  std::vector<std::uint8_t> bytes(counts + 8 * tileCount);
  std::memcpy(bytes.data(), "II", 2);
  Put(bytes, 2, 43, 2);
  Put(bytes, 4, 8, 2);
  Put(bytes, 8, ifd, 8);
  Put(bytes, ifd, 6, 8);
  struct Field {
    Tag tag;
    std::uint16_t type;
    std::uint64_t count;
    std::uint64_t value;
  };
  // ImageLength counts rows of 1,000 tiles, rounded up: 1,001 tiles give 2 rows, 32 pixels high,
  // under a 16,000-pixel width.
  const Field fields[] = {
      {kImageWidth, kLong, 1, kTileSide * kTilesAcross},
      {kImageLength, kLong, 1, kTileSide * ((tiles + kTilesAcross - 1) / kTilesAcross)},
      {kTileWidth, kShort, 1, kTileSide},
      {kTileLength, kShort, 1, kTileSide},
      {kTileOffsets, kLong8, tiles, offsets},
      {kTileByteCounts, kLong8, tiles, counts},
  };
  // Entries start after the 8-byte count; each holds tag, type, an 8-byte count and an 8-byte
  // value.
  std::size_t at = ifd + 8;
  for (const Field& field : fields) {
    Put(bytes, at, field.tag, 2);
    Put(bytes, at + 2, field.type, 2);
    Put(bytes, at + 4, field.count, 8);
    Put(bytes, at + 12, field.value, 8);
    at += kEntry;
  }
  // Tile i is the single byte at 16 + i, so the tiles lie one after another, each with byte count
  // 1.
  for (std::size_t i = 0; i < tileCount; ++i) {
    Put(bytes, offsets + 8 * i, kHeader + i, 8);
    Put(bytes, counts + 8 * i, 1, 8);
  }
  return bytes;
}

// The million-row file at 16 and at 8 directories, the 10,000-page chain and the DNG-like file,
// each little-endian.
std::vector<BenchFile> AllBenchFiles() {
  std::vector<BenchFile> files;
  files.push_back({"million-rows.tif", FullDirectoriesFile(kMillionRowDirectories)});
  files.push_back({"half-million-rows.tif", FullDirectoriesFile(kMillionRowDirectories / 2)});
  files.push_back({"chain-10000.tif", DirectoryChainFile(kChainDirectories)});
  files.push_back({"dng-like.dng", DngLikeFile()});
  return files;
}

}  // namespace quorrin::bench
