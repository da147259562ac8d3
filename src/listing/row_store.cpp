/*
 * Stores listing rows compactly. The row being built lives as strings in open_ until the next
 * AddRow commits it into a byte chunk. There each cell is written as a 7-bit-per-byte length
 * followed by its bytes, and index_ records each row's offset within its chunk. Per-row facts are
 * kept in starts_ and kinds_, which hold one entry per row, and in sparse sorted lists (directory
 * runs, value rows, long lengths, targets). Those lists are sorted only because SetFacts is called
 * in row order, and Facts binary-searches them. byStart_ is a row index sorted by file offset,
 * built when first needed, that answers which row starts at or holds an address.
 */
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
// Ten bytes of 7 bits carry 70 bits, enough for 64.
constexpr std::size_t kMaxLengthBytes = 10;  // enough for any 64-bit length

// Must agree with PutLength, because CommitOpenRow sizes the row with this before writing. For
// 300, 300 >> 7 = 2 is nonzero and 2 >> 7 = 0, so it takes 2 bytes.
std::size_t LengthBytes(std::size_t length) {
  std::size_t bytes = 1;
  while (length >>= kLengthBitsPerByte) ++bytes;
  return bytes;
}

// For 300 it writes (300 & 0x7F) | 0x80 = 0xAC, then length becomes 2 and 0x02 is written.
char* PutLength(char* out, std::size_t length) {
  while (length > kLengthByteMask) {
    *out++ = static_cast<char>((length & kLengthByteMask) | kMoreLengthBytes);
    length >>= kLengthBitsPerByte;
  }
  *out++ = static_cast<char>(length);
  return out;
}

// Reads the bytes back: 0xAC gives 44 and says more follow, then 0x02 adds 2 << 7 = 256, for 300.
// It never reads more than kMaxLengthBytes bytes.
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
  starts_.clear();
  kinds_.clear();
  directoryRuns_.clear();
  valueRows_.clear();
  valueStarts_.clear();
  valueLengths_.clear();
  valuesOutsideNote_.clear();
  targets_.clear();
  targetOffsets_.clear();
  longLengths_.clear();
  directories_.clear();
  file_ = {};
  byStart_.clear();
  byStartRows_ = 0;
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
  // The size is computed first so the whole row fits one chunk. A row never spans chunks, which
  // RowText relies on.
  for (const std::string& cell : open_) rowSize += LengthBytes(cell.size()) + cell.size();

  // A new chunk starts at kFirstChunkSize, then doubles the last chunk's capacity up to
  // kChunkSize. It is never smaller than rowSize, so an oversized row gets a chunk of its own.
  if (chunks_.empty() || chunks_.back().capacity - chunks_.back().used < rowSize) {
    const std::size_t grown =
        chunks_.empty() ? kFirstChunkSize : std::min(kChunkSize, chunks_.back().capacity * 2);
    Chunk chunk;
    chunk.capacity = std::max(grown, rowSize);
    // The bytes start uninitialised; only the used part of a chunk is ever read.
    chunk.text = std::make_unique_for_overwrite<char[]>(chunk.capacity);
    // firstRow lets RowText find a row's chunk by binary search.
    chunk.firstRow = committedRows_;
    chunks_.push_back(std::move(chunk));
  }
  Chunk& chunk = chunks_.back();
  // A new index block starts every kIndexBlockRows commits. Only the first block is left to grow
  // as needed, which keeps a small listing small.
  if (committedRows_ % kIndexBlockRows == 0) {
    index_.emplace_back();
    if (index_.size() > 1) index_.back().reserve(kIndexBlockRows);
  }
  // The offset is relative to the chunk, so RowText adds it to the chunk found through firstRow.
  index_.back().push_back(static_cast<std::uint32_t>(chunk.used));

  char* out = chunk.text.get() + chunk.used;
  for (std::string& cell : open_) {
    out = PutLength(out, cell.size());
    std::memcpy(out, cell.data(), cell.size());
    out += cell.size();
    // Emptying each cell means a column the next row never sets reads as empty.
    cell.clear();
  }
  chunk.used += rowSize;
  ++committedRows_;
  hasOpenRow_ = false;
}

void RowStore::AddRow(std::string_view address) {
  CommitOpenRow();
  // Placeholder facts keep starts_ and kinds_ at one entry per row until SetFacts fills them.
  starts_.push_back(0);
  kinds_.push_back({RowKind::kNone, 0});
  open_[kAddress] = address;
  hasOpenRow_ = true;
  ++rowCount_;
}

void RowStore::SetCell(std::size_t row, Column column, std::string_view text) {
  // Only the open last row can change; calls for committed rows are ignored.
  if (hasOpenRow_ && row == rowCount_ - 1) open_[column] = text;
}

void RowStore::SetBadCell(std::size_t row, bool bad) {
  // bad_ grows only when a row is marked bad, so clearing a mark past its end does nothing.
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
  // The row number picks its index block and its place within that block; the stored offset is
  // then taken within the chunk.
  return chunk.text.get() + index_[row >> kIndexBlockBits][row % kIndexBlockRows];
}

std::string_view RowStore::Cell(std::size_t row, int column) const {
  if (row >= rowCount_ || column < 0 || column >= kColumnCount) return {};
  // Rows not yet committed are read from open_.
  if (row >= committedRows_) return open_[static_cast<std::size_t>(column)];
  const char* text = RowText(row);
  std::size_t length = 0;
  // Each earlier cell is skipped by its length, so the cost grows with the column number.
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

// Counts capacities rather than sizes, since reserved space is held whether used or not.
std::size_t RowStore::MemoryBytes() const {
  std::size_t bytes =
      chunks_.capacity() * sizeof(Chunk) + index_.capacity() * sizeof(index_[0]) + bad_.capacity() / CHAR_BIT;
  for (const Chunk& chunk : chunks_) bytes += chunk.capacity;
  for (const auto& block : index_) bytes += block.capacity() * sizeof(std::uint32_t);
  bytes += starts_.MemoryBytes() + kinds_.MemoryBytes() + directoryRuns_.capacity() * sizeof(DirectoryRun);
  bytes += valueRows_.MemoryBytes() + valueStarts_.MemoryBytes() + valueLengths_.MemoryBytes() +
           valuesOutsideNote_.capacity() * sizeof(std::size_t);
  bytes += longLengths_.capacity() * sizeof(LongLength);
  bytes += targets_.capacity() * sizeof(RowTargets) + targetOffsets_.capacity() * sizeof(std::uint64_t);
  bytes += byStart_.capacity() * sizeof(std::uint32_t);
  for (const DirectoryFacts& directory : directories_) bytes += sizeof directory + directory.path.capacity();
  return bytes;
}

void RowStore::AddDirectory(const DirectoryFacts& directory) {
  // Directories are indexed by id; gaps are filled with default entries.
  if (directory.id >= directories_.size()) directories_.resize(directory.id + 1);
  directories_[directory.id] = directory;
}

void RowStore::SetFacts(std::size_t row, const RowFacts& facts) {
  if (row >= rowCount_) return;
  starts_[row] = facts.start;
  // A length at or above kLongLength stores kLongLength in the byte and the true length in
  // longLengths_.
  kinds_[row] = {facts.kind, static_cast<std::uint8_t>(std::min<std::uint64_t>(facts.length, kLongLength))};
  if (facts.length >= kLongLength) longLengths_.push_back({row, facts.length});
  // Facts come once per row, in row order.
  if (directoryRuns_.empty() || directoryRuns_.back().directory != facts.directory) {
    // A run is recorded only when the directory changes. DirectoryOfRow takes the last run whose
    // firstRow is not past the row.
    directoryRuns_.push_back({row, facts.directory});
  }
  if (facts.hasValues) {
    valueRows_.push_back(static_cast<std::uint32_t>(row));
    valueStarts_.push_back(facts.values.start);
    valueLengths_.push_back(facts.values.length);
    if (facts.values.outsideNote) valuesOutsideNote_.push_back(row);
  }
  if (!facts.targets.empty()) {
    // The targets are stored as a slice, first and count, of the shared targetOffsets_.
    targets_.push_back({row, targetOffsets_.size(), facts.targets.size()});
    targetOffsets_.insert(targetOffsets_.end(), facts.targets.begin(), facts.targets.end());
  }
}

std::uint32_t RowStore::DirectoryOfRow(std::size_t row) const {
  const auto after =
      std::upper_bound(directoryRuns_.begin(), directoryRuns_.end(), row,
                       [](std::size_t r, const DirectoryRun& run) { return r < run.firstRow; });
  return after == directoryRuns_.begin() ? kNoDirectory : (after - 1)->directory;
}

RowFacts RowStore::Facts(std::size_t row) const {
  RowFacts facts;
  // Rows never given facts keep kind kNone and return default facts.
  if (row >= rowCount_ || kinds_[row].kind == RowKind::kNone) return facts;
  facts.kind = kinds_[row].kind;
  facts.length = kinds_[row].length;
  if (facts.length == kLongLength) {
    const auto found = std::lower_bound(longLengths_.begin(), longLengths_.end(), row,
                                        [](const LongLength& l, std::size_t r) { return l.row < r; });
    if (found != longLengths_.end() && found->row == row) facts.length = found->length;
  }
  facts.start = starts_[row];
  facts.directory = DirectoryOfRow(row);
  const std::size_t values =
      valueRows_.LowerBound(row, [](std::uint32_t valueRow, std::size_t r) { return valueRow < r; });
  if (values < valueRows_.size() && valueRows_[values] == row) {
    facts.hasValues = true;
    facts.values.start = valueStarts_[values];
    facts.values.length = valueLengths_[values];
    facts.values.outsideNote = std::binary_search(valuesOutsideNote_.begin(), valuesOutsideNote_.end(), row);
    const std::uint64_t inFile = file_.size > facts.values.start ? file_.size - facts.values.start : 0;
    // With a file size of 100, a start of 90 and a length of 20, inFile is 10 and pastEnd is 10.
    // With a start of 120, inFile is 0 and pastEnd is 20.
    facts.values.pastEnd = facts.values.length - std::min(facts.values.length, inFile);
  }
  const auto targets = std::lower_bound(targets_.begin(), targets_.end(), row,
                                        [](const RowTargets& t, std::size_t r) { return t.row < r; });
  if (targets != targets_.end() && targets->row == row) {
    // The span points into targetOffsets_; a later SetFacts that grows it invalidates the span.
    facts.targets = std::span<const std::uint64_t>(targetOffsets_.data() + targets->first, targets->count);
  }
  return facts;
}

const DirectoryFacts* RowStore::Directory(std::uint32_t id) const {
  // The pointer is invalidated if AddDirectory later resizes directories_.
  return id < directories_.size() ? &directories_[id] : nullptr;
}

void RowStore::BuildStartIndex() const {
  // The cached index is reused until the row count changes.
  if (byStartRows_ == rowCount_ && !byStart_.empty()) return;
  byStart_.clear();
  // As many slots as rows, not the double that growing by push_back may
  // leave: the index stays at 4 bytes a row.
  byStart_.reserve(rowCount_);
  for (std::size_t row = 0; row < rowCount_; ++row) {
    if (kinds_[row].kind != RowKind::kNone) byStart_.push_back(static_cast<std::uint32_t>(row));
  }
  const auto startOf = [this](std::uint32_t row) { return starts_[row]; };
  // stable_sort keeps rows with equal starts in row order, so RowStartingAt returns the earliest
  // of them.
  std::stable_sort(byStart_.begin(), byStart_.end(),
                   [&startOf](std::uint32_t a, std::uint32_t b) { return startOf(a) < startOf(b); });
  byStartRows_ = rowCount_;
}

std::optional<std::size_t> RowStore::RowStartingAt(std::uint64_t offset) const {
  BuildStartIndex();
  const auto startOf = [this](std::uint32_t row) { return starts_[row]; };
  const auto found =
      std::lower_bound(byStart_.begin(), byStart_.end(), offset,
                       [&startOf](std::uint32_t row, std::uint64_t value) { return startOf(row) < value; });
  // Only an exact start matches.
  if (found == byStart_.end() || startOf(*found) != offset) return std::nullopt;
  return *found;
}

std::optional<std::size_t> RowStore::RowAtAddress(std::uint64_t address) const {
  BuildStartIndex();
  // The rows starting at or before address; rows are at most 20 bytes long,
  // so a row that holds address starts no more than 20 bytes before it.
  const auto after =
      std::upper_bound(byStart_.begin(), byStart_.end(), address,
                       [this](std::uint64_t value, std::uint32_t row) { return value < starts_[row]; });
  if (after == byStart_.begin()) return std::nullopt;
  std::optional<std::size_t> holding;
  for (auto it = after; it != byStart_.begin();) {
    --it;
    const std::uint64_t start = starts_[*it];
    const std::uint8_t length = kinds_[*it].length;
    // Stored lengths fit in a byte, so a row starting more than 255 bytes before address cannot
    // hold it.
    if (address - start > UINT8_MAX) break;
    // Among rows that hold the address, the lowest row number wins. Take rows 5 (start 100, length
    // 12) and 9 (start 104, length 4) with address 106: both hold it, and 5 is returned.
    if (length > 0 && address - start < length && (!holding || *it < *holding)) holding = *it;
  }
  if (holding) return holding;
  // The last row with bytes of its own that starts before address.
  for (auto it = after; it != byStart_.begin();) {
    --it;
    if (kinds_[*it].length > 0) return *it;
  }
  return std::nullopt;
}

}  // namespace quorrin
