#pragma once
// A listing held in memory, compactly, for the window's table and the tests.
//
// A committed row is its seven cells packed back to back, each cell's length
// in front of it as a variable-length number (one byte below 128), in large
// chunks of text; the row index holds one 32-bit offset per row. A row of the
// million-row file thus costs its text plus about 11 bytes, and growing the
// store never copies what it already holds.
//
// Each row's facts take 10 bytes more (start, kind, length), its directory
// is kept by runs of rows, and the rows with values outside their entry
// (20 bytes each) or with targets keep those apart, in row order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_row.h"

namespace quorrin {

class RowStore : public ListingSink {
 public:
  void SetTitle(std::string_view title) override { title_ = title; }
  void Clear() override;
  void AddRow(std::string_view address) override;
  std::size_t LastIndex() const override { return rowCount_ - 1; }
  void SetCell(std::size_t row, Column column, std::string_view text) override;
  void SetBadCell(std::size_t row, bool bad) override;
  void Finish() override { CommitOpenRow(); }
  bool WantsFacts() const override { return true; }
  void SetFileFacts(const FileFacts& file) override { file_ = file; }
  void AddDirectory(const DirectoryFacts& directory) override;
  void SetFacts(std::size_t row, const RowFacts& facts) override;

  const std::string& Title() const { return title_; }
  std::size_t RowCount() const { return rowCount_; }
  std::string_view Cell(std::size_t row, int column) const;
  bool BadCell(std::size_t row) const { return row < bad_.size() && bad_[row]; }
  ListingRow Row(std::size_t row) const;

  // The facts of a row (kind kNone for a row given none); targets stay
  // valid until the store changes.
  RowFacts Facts(std::size_t row) const;
  // The file as the header described it (all zero before the header is listed).
  const FileFacts& File() const { return file_; }
  // A directory by its id; nullptr for kNoDirectory or an id never given.
  const DirectoryFacts* Directory(std::uint32_t id) const;
  std::size_t DirectoryCount() const { return directories_.size(); }

  // Look-ups by address, through an index sorted by start that is built on
  // first use and again after rows are added. The row that stands for the
  // bytes at address: of the rows whose bytes hold it, the one listed first;
  // of none, the row with the greatest start before it.
  std::optional<std::size_t> RowAtAddress(std::uint64_t address) const;
  // The row listed first whose start is offset: a directory's count row, or
  // the row that stands for a directory not listed there.
  std::optional<std::size_t> RowStartingAt(std::uint64_t offset) const;
  // Bytes held for the rows (text, index and flags), for measuring.
  std::size_t MemoryBytes() const;

 private:
  // Text of committed rows, in chunks that double from kFirstChunkSize to
  // kChunkSize bytes, so that a small listing stays small (a larger row gets
  // a chunk of its own). A row never spans two chunks.
  static constexpr std::size_t kFirstChunkSize = std::size_t{4} << 10;
  static constexpr std::size_t kChunkSize = std::size_t{1} << 20;
  // The row index, in blocks of kIndexBlockRows offsets, so that it too grows
  // without copying what it holds; only the first block grows as it fills.
  static constexpr std::size_t kIndexBlockBits = 16;
  static constexpr std::size_t kIndexBlockRows = std::size_t{1} << kIndexBlockBits;

  struct Chunk {
    std::unique_ptr<char[]> text;
    std::size_t capacity = 0;
    std::size_t used = 0;
    std::size_t firstRow = 0;  // the first row whose text the chunk holds
  };

  void CommitOpenRow();
  // Where the text of a committed row begins.
  const char* RowText(std::size_t row) const;

  std::string title_;
  std::size_t rowCount_ = 0;
  std::size_t committedRows_ = 0;
  std::vector<Chunk> chunks_;
  // Offset of each committed row's text within its chunk.
  std::vector<std::vector<std::uint32_t>> index_;
  std::vector<bool> bad_;
  // A vector in blocks of kIndexBlockRows elements, so that growing it
  // never copies what it holds nor keeps twice the room it needs; only the
  // first block grows as it fills, so a small listing stays small.
  template <typename T>
  class Blocks {
   public:
    void push_back(const T& value) {
      if (size_ % kIndexBlockRows == 0) {
        blocks_.emplace_back();
        if (blocks_.size() > 1) blocks_.back().reserve(kIndexBlockRows);
      }
      blocks_.back().push_back(value);
      ++size_;
    }
    T& operator[](std::size_t i) { return blocks_[i >> kIndexBlockBits][i % kIndexBlockRows]; }
    const T& operator[](std::size_t i) const { return blocks_[i >> kIndexBlockBits][i % kIndexBlockRows]; }
    std::size_t size() const { return size_; }
    void clear() {
      blocks_.clear();
      size_ = 0;
    }
    std::size_t MemoryBytes() const {
      std::size_t bytes = blocks_.capacity() * sizeof(blocks_[0]);
      for (const auto& block : blocks_) bytes += block.capacity() * sizeof(T);
      return bytes;
    }
    // The first index from 0 whose element is not less than value, by less.
    template <typename V, typename Less>
    std::size_t LowerBound(const V& value, Less less) const {
      std::size_t first = 0;
      std::size_t count = size_;
      while (count > 0) {
        const std::size_t half = count / 2;
        if (less((*this)[first + half], value)) {
          first += half + 1;
          count -= half + 1;
        } else {
          count = half;
        }
      }
      return first;
    }

   private:
    std::vector<std::vector<T>> blocks_;
    std::size_t size_ = 0;
  };

  // A row's kind and length: the start takes 8 bytes more, and the
  // directory is kept by runs of rows, as rows of one directory mostly
  // follow each other.
  struct KindAndLength {
    RowKind kind;
    std::uint8_t length;  // kLongLength: the row's length is in longLengths_
  };
  // Rows are mostly 2 to 20 bytes long; the few longer ones (a maker note
  // listed as one block of bytes) keep their length apart, in row order.
  static constexpr std::uint8_t kLongLength = UINT8_MAX;
  struct LongLength {
    std::size_t row;
    std::uint64_t length;
  };
  std::vector<LongLength> longLengths_;
  struct DirectoryRun {
    std::size_t firstRow;
    std::uint32_t directory;
  };
  struct RowTargets {
    std::size_t row;
    std::size_t first;  // in targetOffsets_
    std::size_t count;
  };
  void BuildStartIndex() const;
  std::uint32_t DirectoryOfRow(std::size_t row) const;

  Blocks<std::uint64_t> starts_;
  Blocks<KindAndLength> kinds_;
  std::vector<DirectoryRun> directoryRuns_;
  // Values outside their entry, of the rows that have them, in row order;
  // their pastEnd follows from the file's size.
  Blocks<std::uint32_t> valueRows_;
  Blocks<std::uint64_t> valueStarts_;
  Blocks<std::uint64_t> valueLengths_;
  std::vector<std::size_t> valuesOutsideNote_;  // the few rows of notes whose values lie outside them
  std::vector<RowTargets> targets_;
  std::vector<std::uint64_t> targetOffsets_;
  std::vector<DirectoryFacts> directories_;
  FileFacts file_;
  // Rows with bytes of their own (or naming an offset), sorted by start,
  // then by row; built for the rows there were when it was built.
  mutable std::vector<std::uint32_t> byStart_;
  mutable std::size_t byStartRows_ = 0;

  // The row added last, still open for writing.
  std::array<std::string, kColumnCount> open_;
  bool hasOpenRow_ = false;
};

}  // namespace quorrin
