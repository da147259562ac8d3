#pragma once
// A listing held in memory, compactly, for the window's table and the tests.
//
// A committed row is its seven cells packed back to back, each cell's length
// in front of it as a variable-length number (one byte below 128), in large
// chunks of text; the row index holds one 32-bit offset per row. A row of the
// million-row file thus costs its text plus about 11 bytes, and growing the
// store never copies what it already holds.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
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

  const std::string& Title() const { return title_; }
  std::size_t RowCount() const { return rowCount_; }
  std::string_view Cell(std::size_t row, int column) const;
  bool BadCell(std::size_t row) const { return row < bad_.size() && bad_[row]; }
  ListingRow Row(std::size_t row) const;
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
  // The row added last, still open for writing.
  std::array<std::string, kColumnCount> open_;
  bool hasOpenRow_ = false;
};

}  // namespace quorrin
