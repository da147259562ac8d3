#pragma once
// The structural diff of two files: what a writer's change did to a file.
// Each file is walked once, as the byte map walks it (sub-IFDs, maker notes,
// on past the listing's own stops), into the map and a sink that keeps its
// directories and entries; directories are matched by path ("IFD0/Exif"),
// entries by tag and occurrence, strips, tiles and JPEG data by directory
// and index. Values and image data are compared byte for byte, streamed
// through the files, so a change that only moved something (a directory
// rewritten at the end, a value grown elsewhere) is told from one that
// changed it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing.h"
#include "listing/read_file.h"
#include "model/byte_map.h"

namespace quorrin {

enum class DiffChange : std::uint8_t {
  kAdded,
  kRemoved,
  kChanged,
  kMoved,        // the same bytes at another place
  kNotCompared,  // image data past the comparison's bound
};
// "added", "removed", "changed", "moved", "not-compared".
std::string_view DiffChangeName(DiffChange change);

// A field of the file as a whole that differs: "byte order", "layout",
// "stop", "listing stop".
struct DiffFileField {
  std::string name;
  std::string a;
  std::string b;
};

struct DiffDirectory {
  std::string path;
  DiffChange change = DiffChange::kChanged;
  // Where its entry count lies and how many entries it has, in each file
  // that holds it.
  std::uint64_t offsetA = 0;
  std::uint64_t offsetB = 0;
  std::uint64_t entriesA = 0;
  std::uint64_t entriesB = 0;
};

// One file's side of an entry.
struct DiffEntrySide {
  std::uint64_t address = 0;  // the entry's first byte
  std::uint16_t fieldType = 0;
  std::uint64_t count = 0;
  bool inLine = true;          // its values lie in its value field
  std::uint64_t valuesAt = 0;  // where its values lie: the value field's address when in line
  // The Value cell as the listing renders it, cut at kMaxDiffValueText; where
  // it renders none, "V/Off. " and the V/Off. cell.
  std::string value;
};

struct DiffEntry {
  std::string directory;
  std::uint16_t tag = 0;
  std::uint32_t occurrence = 0;  // 0 for the first entry of the tag in its directory
  std::string name;              // the Identification cell
  DiffChange change = DiffChange::kChanged;
  bool typeChanged = false;
  bool countChanged = false;
  bool valueChanged = false;
  DiffEntrySide a;  // empty for an added entry
  DiffEntrySide b;  // empty for a removed one
};

// A run of strips, tiles or JPEG data of one directory, of consecutive
// indices, that changed alike.
struct DiffImageData {
  std::string directory;
  MapKind kind = MapKind::kStrips;
  std::string label;  // the tag's name for JPEG data; empty for strips and tiles
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  DiffChange change = DiffChange::kChanged;
  // The first one's start and the run's bytes, in each file that has it.
  std::uint64_t startA = 0;
  std::uint64_t startB = 0;
  std::uint64_t bytesA = 0;
  std::uint64_t bytesB = 0;
};

// One file as the diff read it.
struct DiffFile {
  std::string title;
  std::string path;
  std::uint64_t size = 0;
  bool littleEndian = false;
  bool bigTiff = false;
  ListingOutcome outcome;
  std::array<std::uint64_t, kMapKindCount> totals{};  // bytes by kind, as the map counts them
};

struct DiffCounts {
  std::uint64_t directoriesAdded = 0;
  std::uint64_t directoriesRemoved = 0;
  std::uint64_t directoriesMoved = 0;
  std::uint64_t entriesAdded = 0;
  std::uint64_t entriesRemoved = 0;
  std::uint64_t entriesChanged = 0;
  std::uint64_t entriesMoved = 0;
  // Strips, tiles and pieces of JPEG data, each counted once.
  std::uint64_t imageDataAdded = 0;
  std::uint64_t imageDataRemoved = 0;
  std::uint64_t imageDataChanged = 0;
  std::uint64_t imageDataMoved = 0;
  std::uint64_t imageDataNotCompared = 0;
  // Values compared by their rendered text, past the comparison's bound.
  std::uint64_t valuesComparedAsText = 0;
};

struct StructureDiff {
  DiffFile a;
  DiffFile b;
  std::vector<DiffFileField> fileFields;
  std::vector<DiffDirectory> directories;  // in A's walk order, then the added ones in B's
  std::vector<DiffEntry> entries;          // by directory as above, then by tag
  std::vector<DiffImageData> imageData;    // by directory path, kind and index
  DiffCounts counts;

  // True when something changed beyond places: the exit status 1.
  bool Changed() const;
};

// A Value cell kept longer than this is cut and ends in kEllipsis.
inline constexpr std::size_t kMaxDiffValueText = 200;

struct DiffOptions {
  // Also list what only moved; it is counted in any case.
  bool listMoves = false;
  MapOptions map;
  // Bytes of values and image data compared over both files, beyond their
  // sizes: ranges that overlap (a hostile file's many entries over the same
  // bytes) are compared again only up to this. Past it, values are compared
  // by their rendered text and image data is not compared.
  std::uint64_t extraComparedBytes = std::uint64_t{1} << 30;
};

// Diffs two open streams under their titles. The streams' positions and
// byte orders are the diff's while it runs.
StructureDiff DiffTIFF(ReadFile& fileA, std::string_view titleA, ReadFile& fileB, std::string_view titleB,
                       const DiffOptions& options = {});

}  // namespace quorrin
