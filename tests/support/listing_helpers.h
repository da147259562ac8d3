#pragma once
// Lists bytes in memory and gives the rows back for tests.

#include <cstdint>
#include <string>
#include <vector>

#include "listing/listing.h"
#include "listing/listing_text.h"
#include "listing/row_store.h"

namespace quorrin::testing {

struct TestListing {
  RowStore rows;
  ListingOutcome outcome;

  std::string Cell(std::size_t row, int column) const { return std::string(rows.Cell(row, column)); }
  // The row as its saved line, cells joined by TAB.
  std::string Line(std::size_t row) const {
    RowCells cells;
    for (int c = 0; c < kColumnCount; ++c) cells[static_cast<std::size_t>(c)] = rows.Cell(row, c);
    std::string line;
    AppendSavedRow(line, cells, "");
    return line;
  }
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (std::size_t r = 0; r < rows.RowCount(); ++r) lines.push_back(Line(r));
    return lines;
  }
  // First row whose Identification is the given text, or npos.
  std::size_t Find(const std::string& identification, std::size_t from = 0) const {
    for (std::size_t r = from; r < rows.RowCount(); ++r) {
      if (rows.Cell(r, kIdentification) == identification) return r;
    }
    return std::string::npos;
  }
};

// A sink that keeps only counts, so that listings of millions of rows stay
// flat in memory and only the producer's cost is measured.
class CountingSink : public ListingSink {
 public:
  void SetTitle(std::string_view) override {}
  void Clear() override { rows = 0; }
  void AddRow(std::string_view) override { ++rows; }
  std::size_t LastIndex() const override { return rows - 1; }
  void SetCell(std::size_t, Column, std::string_view text) override { cellBytes += text.size(); }
  void SetBadCell(std::size_t, bool) override {}

  std::size_t rows = 0;
  std::uint64_t cellBytes = 0;
};

// The listing as the desktop program saves it: the title lines, then a line
// per row.
inline std::string SavedListing(const TestListing& listing) {
  std::string text;
  AppendSavedHeader(text, listing.rows.Title(), "\n");
  for (const std::string& line : listing.Lines()) text += line + "\n";
  return text;
}

inline TestListing ListBytes(const std::vector<std::uint8_t>& bytes, const ListingLimits& limits = {}) {
  TestListing listing;
  ReadFile file(bytes);
  listing.outcome = ListTIFF(file, "test.tif", listing.rows, limits);
  return listing;
}

}  // namespace quorrin::testing
