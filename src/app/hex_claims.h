#pragma once
// What claims the bytes of a file, as the hex pane asks: the byte map's
// ranges that hold each byte (its tint), the listing's row that owns a byte
// (a click), and the bytes of a row (the current row's selection). The rows
// answer from their facts and the map from its ranges; nothing here reads
// the file.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/byte_map.h"

namespace quorrin {

class RowStore;
struct FileModel;

// Bytes [start, start + length) of the file.
struct ByteSpan {
  std::uint64_t start = 0;
  std::uint64_t length = 0;

  std::uint64_t End() const { return length > UINT64_MAX - start ? UINT64_MAX : start + length; }
  bool Holds(std::uint64_t address) const { return address >= start && address - start < length; }
  bool operator==(const ByteSpan&) const = default;
};

inline constexpr std::uint32_t kNoRange = UINT32_MAX;

// How the map claims one byte: by how many ranges, and the narrowest of them.
struct ByteClaim {
  std::uint32_t range = kNoRange;  // into ByteMap::ranges
  std::uint32_t claims = 0;
};

// The map's ranges as the hex pane looks them up: those that hold a byte,
// however long the ranges that started far before it.
class ByteClaims {
 public:
  // The map of a walk; nullptr for none.
  void SetModel(std::shared_ptr<const FileModel> model);
  const FileModel* Model() const { return model_.get(); }
  const ByteMap* Map() const;

  // The claims of count bytes from start, one a byte.
  std::vector<ByteClaim> ClaimsIn(std::uint64_t start, std::size_t count) const;
  // The ranges that hold address inside the file, the narrowest first.
  std::vector<std::uint32_t> RangesAt(std::uint64_t address) const;

 private:
  // Calls visit(index) for each range whose bytes in the file meet [start, end).
  template <typename Visit>
  void ForRangesMeeting(std::uint64_t start, std::uint64_t end, Visit visit) const;

  std::shared_ptr<const FileModel> model_;
  // For each block of kBlockRanges ranges, the furthest end of any range up
  // to the block's last: a search back for the ranges holding a byte stops
  // at the first block that reaches no further than the byte.
  static constexpr std::size_t kBlockRanges = 64;
  std::vector<std::uint64_t> reach_;
};

// The row whose own bytes hold address: an entry, a count, a header field.
std::optional<std::size_t> RowHolding(const RowStore& store, std::uint64_t address);

// The row a byte belongs to, and the bytes of that claim: the row's own, the
// values of an entry, the image data an entry points to. A byte no row
// claims has no row; its span is then the map's range that holds it (unused
// bytes, an orphan directory), or the byte alone.
struct ByteOwner {
  std::optional<std::size_t> row;
  ByteSpan span;
  std::uint32_t range = kNoRange;  // the narrowest of the map's ranges that hold the byte
};
ByteOwner OwnerOf(const RowStore& store, const ByteClaims& claims, std::uint64_t address);

// The bytes of a row: its own, an entry's values outside it, and the ranges
// of the map it points to (directories, strips, tiles, data), the first
// kMaxPointedSpans of them.
struct RowSpans {
  ByteSpan own;
  std::optional<ByteSpan> values;
  std::vector<ByteSpan> pointed;
  std::size_t pointedLeftOut = 0;
};
inline constexpr std::size_t kMaxPointedSpans = 256;
// Nothing when the row stands for no bytes of its own.
std::optional<RowSpans> SpansOfRow(const RowStore& store, const FileModel* model, std::size_t row);

// "values: ImageDescription (IFD0)": what a range of the map holds.
std::string RangeName(const ByteMap& map, const MapRange& range);

// The copy formats: the bytes as upper-case hexadecimal pairs, sixteen a
// line; and as a C array named after their offset, twelve a line.
std::string HexBytesText(const std::vector<std::uint8_t>& bytes);
std::string CArrayText(const std::vector<std::uint8_t>& bytes, std::uint64_t offset);

}  // namespace quorrin
