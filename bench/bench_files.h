#pragma once
// The large files that the benchmarks and bench/compare-peers list. They are
// made on demand, never checked in.

#include <cstdint>
#include <string>
#include <vector>

namespace quorrin::bench {

// Entries per directory in the million-row file: the most an IFD can hold.
inline constexpr std::uint32_t kFullDirectory = 65535;
// Directories of the million-row file (16 x 65,535 = 1,048,560 entry rows).
inline constexpr int kMillionRowDirectories = 16;
// Pages of the long multi-page file.
inline constexpr int kChainDirectories = 10000;

// Directories of 65,535 entries with strictly ascending tags and a mix of
// SHORT, LONG, ASCII and RATIONAL values; every directory's Exif and GPS
// pointers lead to one small Exif and one small GPS directory.
std::vector<std::uint8_t> FullDirectoriesFile(int directories, bool littleEndian = true);

// A chain of small page directories, as a long multi-page scan would have.
std::vector<std::uint8_t> DirectoryChainFile(int directories, bool littleEndian = true);

// A DNG-like file: DNG version tags, 9-value colour matrices (SRATIONAL),
// white balance, an Exif and a GPS directory, and a preview directory.
std::vector<std::uint8_t> DngLikeFile(bool littleEndian = true);

// Tiles of the large tiled BigTIFF.
inline constexpr std::uint64_t kManyTiles = 10'000'000;

// A BigTIFF, little-endian, of one image of the given number of one-byte
// tiles, stored one after another, with LONG8 tile offsets and byte counts
// after its directory: 17 bytes a tile. Written straight into place, it takes
// a fraction of a second.
std::vector<std::uint8_t> TiledBigTiffFile(std::uint64_t tiles);

struct BenchFile {
  std::string name;  // file name, also the label in tables
  std::vector<std::uint8_t> bytes;
};

// All generated files, largest first.
std::vector<BenchFile> AllBenchFiles();

}  // namespace quorrin::bench
