#include "listing/row_store.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace quorrin {

namespace {

// Cell lengths are stored 7 bits a byte, low bits first; the high bit says
// that another byte follows.
constexpr unsigned kLengthBitsPerByte = 7;
constexpr std::uint8_t kMoreLengthBytes = 0x80;
constexpr std::uint8_t kLengthByteMask = 0x7F;
constexpr std::size_t kMaxLengthBytes = 10;  // enough for any 64-bit length

std::size_t LengthBytes(std::size_t length) {
  std::size_t bytes = 1;
  while (length >>= kLengthBitsPerByte) ++bytes;
  return bytes;
}

char* PutLength(char* out, std::size_t length) {
  while (length > kLengthByteMask) {
    *out++ = static_cast<char>((length & kLengthByteMask) | kMoreLengthBytes);
    length >>= kLengthBitsPerByte;
  }
  *out++ = static_cast<char>(length);
  return out;
}

const char* GetLength(const char* in, std::size_t& length) {
  length = 0;
  unsigned shift = 0;
  for (std::size_t i = 0; i < kMaxLengthBytes; ++i) {
    const auto byte = static_cast<std::uint8_t>(*in++);
    length |= static_cast<std::size_t>(byte & kLengthByteMask) << shift;
    if ((byte & kMoreLengthBytes) == 0) break;
    shift += kLengthBitsPerByte;
  }
  return in;
}

}  // namespace

void RowStore::Clear() {
  rowCount_ = 0;
  committedRows_ = 0;
  chunks_.clear();
  index_.clear();
  bad_.clear();
  hasOpenRow_ = false;
}

void RowStore::CommitOpenRow() {
  if (!hasOpenRow_) return;
  std::size_t rowSize = 0;
  for (const std::string& cell : open_) rowSize += LengthBytes(cell.size()) + cell.size();

  if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < rowSize) {
    const std::size_t grown = chunks_.empty() ? kFirstChunkSize : std::min(kChunkSize, chunks_.back().capacity * 2);
    Chunk chunk;
    chunk.capacity = std::max(grown, rowSize);
    chunk.text = std::make_unique_for_overwrite<char[]>(chunk.capacity);
    chunk.firstRow = committedRows_;
    chunks_.push_back(std::move(chunk));
  }
  Chunk& chunk = chunks_.back();
  if (committedRows_ % kIndexBlockRows == 0) {
    index_.emplace_back();
    if (index_.size() > 1) index_.back().reserve(kIndexBlockRows);
  }
  index_.back().push_back(static_cast<std::uint32_t>(chunk.used));

  char* out = chunk.text.get() + chunk.used;
  for (std::string& cell : open_) {
    out = PutLength(out, cell.size());
    std::memcpy(out, cell.data(), cell.size());
    out += cell.size();
    cell.clear();
  }
  chunk.used += rowSize;
  ++committedRows_;
  hasOpenRow_ = false;
}

void RowStore::AddRow(std::string_view address) {
  CommitOpenRow();
  open_[kAddress] = address;
  hasOpenRow_ = true;
  ++rowCount_;
}

void RowStore::SetCell(std::size_t row, Column column, std::string_view text) {
  if (hasOpenRow_ && row == rowCount_ - 1) open_[column] = text;
}

void RowStore::SetBadCell(std::size_t row, bool bad) {
  if (row >= bad_.size()) {
    if (!bad) return;
    bad_.resize(row + 1, false);
  }
  bad_[row] = bad;
}

const char* RowStore::RowText(std::size_t row) const {
  // The last chunk whose first row is not past row.
  const auto after = std::upper_bound(chunks_.begin(), chunks_.end(), row,
                                      [](std::size_t r, const Chunk& chunk) { return r < chunk.firstRow; });
  const Chunk& chunk = *(after - 1);
  return chunk.text.get() + index_[row >> kIndexBlockBits][row % kIndexBlockRows];
}

std::string_view RowStore::Cell(std::size_t row, int column) const {
  if (row >= rowCount_ || column < 0 || column >= kColumnCount) return {};
  if (row >= committedRows_) return open_[static_cast<std::size_t>(column)];
  const char* text = RowText(row);
  std::size_t length = 0;
  for (int skipped = 0; skipped < column; ++skipped) {
    text = GetLength(text, length);
    text += length;
  }
  text = GetLength(text, length);
  return {text, length};
}

ListingRow RowStore::Row(std::size_t row) const {
  ListingRow result;
  for (int column = 0; column < kColumnCount; ++column) {
    result.cells[static_cast<std::size_t>(column)] = Cell(row, column);
  }
  result.badcell = BadCell(row);
  return result;
}

std::size_t RowStore::MemoryBytes() const {
  std::size_t bytes = chunks_.capacity() * sizeof(Chunk) + index_.capacity() * sizeof(index_[0]) +
                      bad_.capacity() / CHAR_BIT;
  for (const Chunk& chunk : chunks_) bytes += chunk.capacity;
  for (const auto& block : index_) bytes += block.capacity() * sizeof(std::uint32_t);
  return bytes;
}

}  // namespace quorrin
