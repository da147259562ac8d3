#pragma once
// The byte map: where every byte of a file lies. One walk over the whole
// structure (the main chain, sub-IFDs, Exif, GPS, Interoperability and the
// maker notes, each directory once) gives the ranges the file points to: its
// header, each directory's count, entries and next offset, the values of its
// entries, the image data that offset and length pairs name, and the header
// of each maker note read in directory form and the previews its
// directories point to or hold. The bytes nothing points
// to are classified (unused, pad, trailing, orphan directories with what they
// point to), so that the ranges inside the file cover it exactly once: every
// byte belongs to one range or is counted in an overlap.
//
// The map is a sorted list of intervals, never an array of bytes: a range
// takes 56 bytes, and the contiguous strips or tiles of a directory are one
// range unless each is asked for.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing.h"
#include "listing/listing_row.h"
#include "listing/read_file.h"

namespace quorrin {

enum class MapKind : std::uint8_t {
  kHeader,
  kEntryCount,
  kEntries,  // a directory's entries as one range
  kNextIfdOffset,
  kValues,     // an entry's values stored outside it
  kStrips,     // StripOffsets and StripByteCounts
  kTiles,      // TileOffsets and TileByteCounts
  kImageData,  // the other offset and length pairs: JPEG data, its tables
  kFree,       // FreeOffsets and FreeByteCounts
  // Bytes nothing points to.
  kUnused,
  kPad,              // one byte after a range of odd length or to an even offset, as word alignment asks
  kTrailing,         // after the last byte anything points to
  kOrphanDirectory,  // a directory that parses where nothing points
  // Maker notes read in directory form, whose directories take the kinds
  // above under the note's path: the fields of a note's header and footer
  // (and of the record of a DNG's copy), and the bytes of the note that
  // nothing in it points to. A note not in directory form stays the values
  // of its entry.
  kNoteHeader,
  kNoteBytes,
  // A preview or thumbnail image that a maker note's directory points to
  // (an offset from the note's base and a length) or holds as an entry's
  // values, wherever it lies.
  kNotePreview,
};
inline constexpr std::size_t kMapKindCount = static_cast<std::size_t>(MapKind::kNotePreview) + 1;

// "header", "entry-count", ..., as both text forms name the kinds.
std::string_view MapKindName(MapKind kind);

inline constexpr std::uint64_t kNoAddress = UINT64_MAX;

struct MapRange {
  std::uint64_t start = 0;
  std::uint64_t length = 0;         // in the file and past its end
  std::uint64_t from = kNoAddress;  // the field that holds its offset
  // Strips, tiles, free blocks and JPEG tables: the index of the first and
  // the last in the range. Entries and orphan directories: the number of
  // entries, in first; values: the tag, in first.
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint32_t directory = kNoDirectory;  // ByteMap::directories
  std::uint32_t label = 0;                 // values, image data and notes: ByteMap::labels
  MapKind kind = MapKind::kUnused;
  bool orphaned = false;  // found through an orphan directory

  // One past the last byte; a range that would pass 2^64 ends there.
  std::uint64_t End() const { return length > UINT64_MAX - start ? UINT64_MAX : start + length; }
};
// A map of millions of strips or tiles must stay within 64 bytes a range.
static_assert(sizeof(MapRange) <= 64);

// A label of values or image data: a tag's name, or the name a dictionary
// gives every tag it lacks, which the tag's number then follows.
struct MapLabel {
  std::string text;
  bool withTag = false;
};

// Two ranges (indices into ByteMap::ranges, first < second) and the bytes
// they share.
struct MapOverlap {
  std::size_t first = 0;
  std::size_t second = 0;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
};

// An orphan directory that is an earlier copy of a live one (most of their
// tags the same): which one, and the tags whose values differ, present in
// one of the two only or in both with other values.
struct OrphanCopy {
  std::uint32_t orphan = 0;  // ByteMap::directories
  std::uint32_t live = 0;
  std::vector<std::uint16_t> differ;
};

struct ByteMap {
  std::string title;
  // The path as given, which the JSON form gives beside the title; the
  // title where it is empty.
  std::string path;
  std::uint64_t size = 0;
  ListingOutcome outcome;  // how the walk ended
  // Sorted by start, then longest first.
  std::vector<MapRange> ranges;
  // Directory paths by id ("IFD0/Exif", "Orphan@11C"), and labels.
  std::vector<std::string> directories;
  std::vector<MapLabel> labels;
  // The first pairs of ranges that share bytes, in the order of the later
  // range's start; overlapCount counts all of them.
  std::vector<MapOverlap> overlaps;
  std::uint64_t overlapCount = 0;
  // Bytes of the file that more than one range claims, counted once for
  // each claim beyond the first: the ranges' lengths inside the file, less
  // this, make the file's size.
  std::uint64_t overlapBytes = 0;
  std::array<std::uint64_t, kMapKindCount> totals{};  // bytes inside the file, by kind
  // Bytes past the end of the file that ranges claim, each counted once.
  std::uint64_t missing = 0;
  // Ranges left out once the map reached its limits: strips, tiles and
  // free blocks whose offsets were not read, and ranges beyond the most kept.
  std::uint64_t rangesLeftOut = 0;
  // Where the search for orphan directories stopped short: unused bytes
  // left unsearched.
  std::uint64_t unsearched = 0;
  // The orphan directories that are earlier copies of live ones, by the
  // orphan's directory, of the first few orphans.
  std::vector<OrphanCopy> copies;

  // The range's bytes inside the file, and those past its end.
  std::uint64_t InFile(const MapRange& range) const {
    return range.start >= size ? 0 : std::min(range.End(), size) - range.start;
  }
  std::uint64_t PastEnd(const MapRange& range) const { return range.length - InFile(range); }
  std::string_view DirectoryPath(const MapRange& range) const;
  // "Strips 0-41", "16 entries", a tag's name, ... without the orphan mark.
  void AppendLabel(std::string& out, const MapRange& range) const;
  std::string Label(const MapRange& range) const {
    std::string text;
    AppendLabel(text, range);
    return text;
  }
};

// A directory where nothing points, as an earlier save or a chain cut off
// by a loop leaves it, and its entries as far as the map needs them.
struct OrphanEntry {
  std::uint16_t tag = 0;
  std::uint16_t fieldType = 0;
  std::uint64_t count = 0;
  std::uint64_t fieldAddress = 0;
  std::uint64_t word = 0;  // the value field as one number
  bool holdsOffset = false;
};

struct OrphanDirectory {
  std::uint64_t offset = 0;
  std::uint64_t length = 0;  // count, entries and next offset
  std::uint64_t next = 0;
  std::uint64_t nextAt = 0;
  std::vector<OrphanEntry> entries;
};

// How many entries a directory that nothing points to may have to count as
// one: a count of random bytes is seldom this small.
inline constexpr std::uint64_t kMaxOrphanEntries = 4096;

// True, with orphan filled in, when the bytes at offset parse as a plausible
// directory in the file's layout and byte order that ends by limit: a count
// from 1 to kMaxOrphanEntries, strictly ascending tags, known field types,
// at least one value each, values and next directory that begin inside the
// file. Moves the stream and sets its byte order to the file's.
bool ParseOrphanDirectory(ReadFile& file, const FileFacts& facts, std::uint64_t offset, std::uint64_t limit,
                          OrphanDirectory& orphan);

struct MapLimits {
  // Ranges kept, each strip or tile counting one (merged ones one per run):
  // about 700 MB at most.
  std::size_t maxRanges = 12'000'000;
  // Offsets and lengths of image data read, over all directories.
  std::uint64_t maxDataValues = 32'000'000;
  // Places in unused bytes tried for an orphan directory.
  std::uint64_t maxProbes = 64'000'000;
  // Orphan directories mapped: bytes of a regular pattern (16-bit samples
  // of 1, say) parse as one every few bytes.
  std::uint64_t maxOrphans = 100'000;
  // Overlapping pairs listed; all are counted.
  std::size_t maxListedOverlaps = 1000;
};

struct MapOptions {
  // Every strip, tile and free block a range of its own, rather than each
  // run of contiguous ones of a directory.
  bool eachStrip = false;
  MapLimits limits;
  // The walk's limits; sub-IFDs are always walked.
  ListingLimits listing;
  // A directory of nonsense is its count, its entries' bytes and its next
  // offset only (ListingLimits::summariseNonsense), unless its entries are
  // asked for: their values, image data and pointers then join the map.
  bool nonsenseEntries = false;
};

// The walk a map is made from: sub-IFDs and maker notes walked, and on past
// the listing's own stops to the end of every chain.
ListingLimits MapWalkLimits(const MapOptions& options);

// Makes a map from a walk that other sinks may share (through a TeeSink):
// walk the file with MapWalkLimits into Sink(), then Finish. The stream's
// position and byte order are the maker's until then.
class ByteMapMaker {
 public:
  ByteMapMaker(ReadFile& file, const MapOptions& options);
  ~ByteMapMaker();
  ByteMapMaker(const ByteMapMaker&) = delete;
  ByteMapMaker& operator=(const ByteMapMaker&) = delete;

  ListingSink& Sink();
  // Everything after the walk: image data, orphan directories, the bytes
  // nothing points to, overlaps and totals. Once only.
  ByteMap Finish(std::string_view title, const ListingOutcome& outcome);

 private:
  struct Builder;
  std::unique_ptr<Builder> builder_;
};

// Maps an open stream under the given title. The stream's position and
// byte order are the map's while it runs.
ByteMap MapTIFF(ReadFile& file, std::string_view title, const MapOptions& options = {});
// Maps the file at path; outcome.opened is false, with its reason, when it
// cannot be opened.
ByteMap MapTIFF(const std::string& path, const MapOptions& options = {});

}  // namespace quorrin
