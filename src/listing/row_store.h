#pragma once
// A listing held in memory, compactly: the cell texts of all rows in one
// buffer and eight offsets per row. The window's table and the tests read it.

#include <cstddef>
#include <cstdint>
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
  // Bytes held for the rows (text and index), for measuring.
  std::size_t MemoryBytes() const;

 private:
  void CommitOpenRow();

  std::string title_;
  std::size_t rowCount_ = 0;
  // Committed rows: cell c of row r is text_[starts_[r*8+c], starts_[r*8+c+1]).
  std::string text_;
  std::vector<std::uint32_t> starts_;
  std::vector<bool> bad_;
  // The row added last, still open for writing.
  ListingRow open_;
  bool hasOpenRow_ = false;
};

}  // namespace quorrin
