// The rules of an image's strips or tiles: their offsets and byte counts
// against each other, against the image's geometry and against the file.

#include <algorithm>

#include "check/checker.h"

namespace quorrin::check::internal {

// Compares the offsets and byte counts of a strip or tile image with each other and with the piece
// count the geometry needs. It also checks them against the file's end and, when the size is
// knowable, against the bytes each piece's rows take. Each per-piece check reports only its first
// offending piece, with a total. If either entry is absent it returns at once; CheckImage reports
// the missing tag.
void Checker::CheckImageData(const Directory& directory, bool tiled, std::uint64_t width,
                             std::uint64_t length, std::uint64_t samples, std::uint64_t bitsPerPixel,
                             bool planar) {
  const std::string& path = directory.facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  const Entry* offsetsEntry = directory.Find(tiled ? tag::kTileOffsets : tag::kStripOffsets);
  const Entry* countsEntry = directory.Find(tiled ? tag::kTileByteCounts : tag::kStripByteCounts);
  const std::string_view piece = tiled ? "tile" : "strip";
  const std::string_view pieces = tiled ? "tiles" : "strips";
  if (offsetsEntry == nullptr || countsEntry == nullptr) return;
  // A mismatch is reported but the checks go on; the loop below walks only the shorter list.
  if (offsetsEntry->count != countsEntry->count) {
    Add("data-count-mismatch", Severity::kError, countsEntry->address, sizes.entry, path,
        path + " has " + GroupedText(offsetsEntry->count) + " " + std::string(piece) + " offsets but " +
            GroupedText(countsEntry->count) + " byte counts.",
        tiled ? kTiffTiles : kTiffImage);
  }
  // How many pieces the geometry needs.
  const auto ceilDiv = [](std::uint64_t a, std::uint64_t b) { return b == 0 ? 0 : a / b + (a % b != 0); };
  std::uint64_t pieceWidth = width;
  std::uint64_t pieceRows = 0;
  std::uint64_t needed = 0;
  std::uint64_t perPlane = 0;
  // With a planar configuration each sample has its own set of pieces, so the count per plane is
  // multiplied by the sample count.
  const std::uint64_t planes = planar ? samples : 1;
  if (tiled) {
    pieceWidth = First(directory, directory.Find(tag::kTileWidth), 0);
    pieceRows = First(directory, directory.Find(tag::kTileLength), 0);
    // For example, a 1000 x 700 image in 256 x 256 tiles needs ceil(1000/256) = 4 times
    // ceil(700/256) = 3, which is 12 tiles per plane.
    perPlane = ceilDiv(width, pieceWidth) * ceilDiv(length, pieceRows);
  } else {
    // A missing RowsPerStrip defaults to UINT32_MAX and is capped at the length (at least 1), so
    // the image is one strip. With length 100 and 16 rows per strip, ceilDiv gives 7 strips.
    pieceRows = std::min(First(directory, directory.Find(tag::kRowsPerStrip), UINT32_MAX),
                         std::max<std::uint64_t>(length, 1));
    perPlane = ceilDiv(length, pieceRows);
  }
  needed = perPlane * planes;
  // A zero in any of these makes ceilDiv return 0 or leaves needed meaningless, so the geometry
  // check is skipped.
  const bool geometryKnown = width != 0 && length != 0 && pieceRows != 0 && pieceWidth != 0 && samples != 0;
  if (geometryKnown && offsetsEntry->count != needed) {
    const bool fewer = offsetsEntry->count < needed;
    // Too few pieces is an error; too many is only a warning.
    Add("data-count-geometry", fewer ? Severity::kError : Severity::kWarning, offsetsEntry->address,
        sizes.entry, path,
        path + " has " + Plural(offsetsEntry->count, std::string(piece), std::string(pieces)) +
            "; its geometry needs " + GroupedText(needed) + ".",
        tiled ? kTiffTiles : kTiffImage);
  }
  NumbersInto(directory, *offsetsEntry, options_.limits.maxRows, offsets_);
  NumbersInto(directory, *countsEntry, options_.limits.maxRows, counts_);
  const std::vector<std::uint64_t>& offsets = offsets_;
  const std::vector<std::uint64_t>& counts = counts_;
  // The per-piece checks are skipped once budgetSpent_ is set after the two reads.
  if (budgetSpent_) return;
  const std::size_t n = std::min(offsets.size(), counts.size());
  const std::uint64_t compression = First(directory, directory.Find(tag::kCompression), kUncompressed);
  const std::int64_t photometric = static_cast<std::int64_t>(
      First(directory, directory.Find(tag::kPhotometricInterpretation), UINT16_MAX));
  // An expected size is only worked out for uncompressed, non-YCbCr data with known geometry and
  // bits. A missing photometric value reads as UINT16_MAX and passes this test.
  const bool sizeKnown =
      geometryKnown && compression == kUncompressed && photometric != kYCbCr && bitsPerPixel > 0;
  // In planar data a piece holds one sample, so the bits are split evenly. For example, 3 samples
  // at 24 bits per pixel give 8 bits per row pixel.
  const std::uint64_t rowBits = planar ? bitsPerPixel / std::max<std::uint64_t>(samples, 1) : bitsPerPixel;
  // bitsPerPixel is at most 64 x 1024, so the guard keeps pieceWidth * rowBits from overflowing;
  // UINT64_MAX marks the row size unknown. For example, width 10 at 24 bits gives 30 bytes, and
  // width 10 at 1 bit gives 2 bytes.
  const std::uint64_t rowBytes =
      pieceWidth > UINT64_MAX / 64 / 1024 ? UINT64_MAX : ceilDiv(pieceWidth * rowBits, 8);

  std::uint64_t zero = 0, firstZero = 0, pastEnd = 0, missingBytes = 0, firstPastEnd = 0;
  std::uint64_t shortCount = 0, firstShort = 0, longCount = 0, firstLong = 0, shortNeed = 0, longNeed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    // An offset of 0 stays 0 rather than base + 0, so it keeps meaning a piece not written.
    const std::uint64_t start = offsets[i] == 0 ? 0 : directory.facts.base + offsets[i];
    const std::uint64_t size = counts[i];
    if (offsets[i] == 0 || size == 0) {
      // Both an offset of 0 and a count of 0 are counted here. Only an offset of 0 skips the size
      // checks below.
      if (zero++ == 0) firstZero = i;
      // A strip that lies somewhere but holds no bytes is also too short
      // when uncompressed; 0 and 0 is a strip not written (a sparse file).
      if (offsets[i] == 0) continue;
    } else if (const std::uint64_t inFile = file_.BytesFrom(start); inFile < size) {
      // missingBytes sums the shortfall of every such piece: a count of 500 with 200 bytes left in
      // the file adds 300.
      if (pastEnd++ == 0) firstPastEnd = i;
      missingBytes += size - inFile;
    }
    if (sizeKnown && rowBytes != UINT64_MAX) {
      std::uint64_t rows = pieceRows;
      if (!tiled) {
        // The last strip of each plane may be short. With length 100 and 16 rows, in-plane index 6
        // gets 100 - 96 = 4 rows.
        const std::uint64_t inPlane = i % std::max<std::uint64_t>(perPlane, 1);
        rows = std::min(pieceRows, length - std::min(length, inPlane * pieceRows));
      }
      // The product saturates at UINT64_MAX instead of wrapping.
      const std::uint64_t need =
          rows > UINT64_MAX / std::max<std::uint64_t>(rowBytes, 1) ? UINT64_MAX : rows * rowBytes;
      if (size < need) {
        if (shortCount++ == 0) {
          firstShort = i;
          shortNeed = need;
        }
      } else if (size > need) {
        if (longCount++ == 0) {
          firstLong = i;
          longNeed = need;
        }
      }
    }
  }
  const auto pieceAt = [&](std::uint64_t i) {
    return std::string(tiled ? "Tile " : "Strip ") + GroupedText(i);
  };
  // Finds the file address of the i-th value in an entry's value array, so a finding points at the
  // offending number itself.
  const auto entryOf = [&](std::uint64_t i, const Entry& entry) {
    const std::uint64_t size = FieldTypeSize(entry.type);
    return entry.valueStart + i * size;
  };
  // Adds "; N ... in all" only when more than one piece was affected.
  const auto more = [](std::uint64_t count, std::string_view what) {
    return count > 1 ? "; " + GroupedText(count) + " " + std::string(what) + " in all" : std::string();
  };
  if (zero > 0) {
    Add("data-zero", Severity::kWarning,
        entryOf(firstZero, offsets[firstZero] == 0 ? *offsetsEntry : *countsEntry),
        FieldTypeSize(offsetsEntry->type), path,
        pieceAt(firstZero) + " has an offset or byte count of 0" + more(zero, pieces) + ".",
        tiled ? kTiffTiles : kTiffImage);
  }
  if (pastEnd > 0) {
    // The first past-end piece always has a nonzero offset, because zero offsets never reach the
    // past-end test.
    const std::uint64_t start = directory.facts.base + offsets[firstPastEnd];
    Add("data-past-end", Severity::kError, start, counts[firstPastEnd], path,
        pieceAt(firstPastEnd) + " runs " +
            Plural(counts[firstPastEnd] - std::min(counts[firstPastEnd], file_.BytesFrom(start)), "byte",
                   "bytes") +
            " past the end of the file" + more(pastEnd, pieces) + ", " +
            Plural(missingBytes, "byte", "bytes") + " missing.",
        tiled ? kTiffTiles : kTiffImage);
  }
  if (shortCount > 0) {
    Add("data-size-short", Severity::kError, entryOf(firstShort, *countsEntry),
        FieldTypeSize(countsEntry->type), path,
        pieceAt(firstShort) + " holds " + Plural(counts[firstShort], "byte", "bytes") +
            "; its uncompressed rows need " + GroupedText(shortNeed) +
            more(shortCount, std::string(pieces) + " short") + ".",
        tiled ? kTiffTiles : kTiffImage);
  }
  if (longCount > 0) {
    // A piece longer than its rows need is only informational.
    Add("data-size-long", Severity::kInfo, entryOf(firstLong, *countsEntry), FieldTypeSize(countsEntry->type),
        path,
        pieceAt(firstLong) + " holds " + Plural(counts[firstLong], "byte", "bytes") +
            "; its uncompressed rows need " + GroupedText(longNeed) +
            more(longCount, std::string(pieces) + " longer") + ".",
        tiled ? kTiffTiles : kTiffImage);
  }
}

}  // namespace quorrin::check::internal
