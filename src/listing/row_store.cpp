#include "listing/row_store.h"

namespace quorrin {

namespace {
constexpr std::size_t kStartsPerRow = kColumnCount + 1;
}

void RowStore::Clear() {
  rowCount_ = 0;
  text_.clear();
  starts_.clear();
  bad_.clear();
  hasOpenRow_ = false;
}

void RowStore::CommitOpenRow() {
  if (!hasOpenRow_) return;
  for (std::string& cell : open_.cells) {
    starts_.push_back(static_cast<std::uint32_t>(text_.size()));
    text_ += cell;
    cell.clear();
  }
  starts_.push_back(static_cast<std::uint32_t>(text_.size()));
  hasOpenRow_ = false;
}

void RowStore::AddRow(std::string_view address) {
  CommitOpenRow();
  open_.cells[kAddress] = address;
  hasOpenRow_ = true;
  ++rowCount_;
}

void RowStore::SetCell(std::size_t row, Column column, std::string_view text) {
  if (hasOpenRow_ && row == rowCount_ - 1) open_.cells[column] = text;
}

void RowStore::SetBadCell(std::size_t row, bool bad) {
  if (row >= bad_.size()) {
    if (!bad) return;
    bad_.resize(row + 1, false);
  }
  bad_[row] = bad;
}

std::string_view RowStore::Cell(std::size_t row, int column) const {
  if (row >= rowCount_ || column < 0 || column >= kColumnCount) return {};
  if (hasOpenRow_ && row == rowCount_ - 1) return open_.cells[static_cast<std::size_t>(column)];
  const std::size_t index = row * kStartsPerRow + static_cast<std::size_t>(column);
  return std::string_view(text_).substr(starts_[index], starts_[index + 1] - starts_[index]);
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
  return text_.capacity() + starts_.capacity() * sizeof(std::uint32_t) + bad_.capacity() / 8;
}

}  // namespace quorrin
