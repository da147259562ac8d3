// The in-memory listing: every cell reads back as written, across the
// boundaries of its packed storage (length bytes, chunks, index blocks).

#include "listing/row_store.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quorrin {
namespace {

using Cells = std::array<std::string, kColumnCount>;

void AddCells(RowStore& store, const Cells& cells) {
  store.AddRow(cells[kAddress]);
  for (int column = 1; column < kColumnCount; ++column) {
    store.SetCell(store.LastIndex(), static_cast<Column>(column), cells[static_cast<std::size_t>(column)]);
  }
}

void ExpectRow(const RowStore& store, std::size_t row, const Cells& cells) {
  for (int column = 0; column < kColumnCount; ++column) {
    ASSERT_EQ(store.Cell(row, column), cells[static_cast<std::size_t>(column)])
        << "row " << row << ", column " << column;
  }
}

// Row r of a long listing, with cells of lengths that vary from row to row.
Cells NumberedRow(std::size_t r) {
  const std::string n = std::to_string(r);
  return {n, std::string(r % 3, 't'), "3", n + n, "0000" + n, "Unknown tag", r % 5 == 0 ? "" : "Value " + n};
}

TEST(RowStore, CellsOfEveryLengthReadBack) {
  // Lengths around the points where a cell's stored length needs another
  // byte, and a cell longer than the largest cell text the engine writes.
  const std::vector<std::size_t> lengths = {0, 1, 127, 128, 129, 16383, 16384, 16385, 70000};
  RowStore store;
  std::vector<Cells> rows;
  for (std::size_t length : lengths) {
    Cells cells;
    for (int column = 0; column < kColumnCount; ++column) {
      cells[static_cast<std::size_t>(column)] = std::string(length, static_cast<char>('a' + column));
    }
    cells[kValue] = std::string(length, '\xE2');  // any bytes at all
    rows.push_back(cells);
    AddCells(store, cells);
    ExpectRow(store, store.LastIndex(), cells);  // the open row
  }
  store.Finish();
  ASSERT_EQ(store.RowCount(), rows.size());
  for (std::size_t r = 0; r < rows.size(); ++r) ExpectRow(store, r, rows[r]);
}

TEST(RowStore, RowsAcrossChunksAndIndexBlocksReadBack) {
  // Enough rows to fill several chunks of text and two blocks of the row
  // index, with one row larger than a whole chunk in the middle.
  constexpr std::size_t kRows = 150000;
  constexpr std::size_t kHugeRow = 70000;
  const Cells huge = {"huge", std::string(300000, 'x'), "", "", std::string(300000, 'y'), "", std::string(600000, 'z')};
  RowStore store;
  for (std::size_t r = 0; r < kRows; ++r) AddCells(store, r == kHugeRow ? huge : NumberedRow(r));
  store.Finish();
  ASSERT_EQ(store.RowCount(), kRows);
  for (std::size_t r = 0; r < kRows; ++r) ExpectRow(store, r, r == kHugeRow ? huge : NumberedRow(r));
}

TEST(RowStore, ASmallListingHoldsLittleMemory) {
  // A window per small file: a few rows must not take the large chunks that
  // a long listing grows into.
  RowStore store;
  for (std::size_t r = 0; r < 40; ++r) AddCells(store, NumberedRow(r));
  store.Finish();
  EXPECT_LT(store.MemoryBytes(), std::size_t{16} << 10);
}

TEST(RowStore, OnlyTheRowAddedLastTakesCells) {
  RowStore store;
  store.AddRow("8");
  store.SetCell(0, kTag, "256");
  store.SetCell(0, kTag, "257");  // a cell written twice keeps the last text
  store.AddRow("14");
  store.SetCell(0, kValue, "late");  // row 0 is closed: ignored
  store.SetCell(1, kIdentification, "Next IFD offset");
  store.Finish();
  EXPECT_EQ(store.Cell(0, kTag), "257");
  EXPECT_EQ(store.Cell(0, kValue), "");
  EXPECT_EQ(store.Cell(1, kAddress), "14");
  EXPECT_EQ(store.Cell(1, kIdentification), "Next IFD offset");
}

TEST(RowStore, OutOfRangeReadsAreEmptyAndClearEmptiesTheStore) {
  RowStore store;
  AddCells(store, NumberedRow(1));
  store.SetBadCell(0, true);
  store.Finish();
  EXPECT_EQ(store.Cell(1, kAddress), "");
  EXPECT_EQ(store.Cell(0, -1), "");
  EXPECT_EQ(store.Cell(0, kColumnCount), "");
  EXPECT_TRUE(store.BadCell(0));
  EXPECT_FALSE(store.BadCell(5000));

  store.Clear();
  EXPECT_EQ(store.RowCount(), 0u);
  EXPECT_FALSE(store.BadCell(0));
  AddCells(store, NumberedRow(2));
  store.Finish();
  ExpectRow(store, 0, NumberedRow(2));
}

TEST(RowStore, FlagsPastRow1000AreKept) {
  RowStore store;
  for (std::size_t r = 0; r < 1500; ++r) {
    AddCells(store, NumberedRow(r));
    store.SetBadCell(r, r % 7 == 0);
  }
  store.Finish();
  for (std::size_t r = 0; r < 1500; ++r) ASSERT_EQ(store.BadCell(r), r % 7 == 0) << r;
}

}  // namespace
}  // namespace quorrin
