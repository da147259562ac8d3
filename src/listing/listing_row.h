#pragma once
// One row of a listing and the operations through which the walk writes rows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorrin {

enum Column : int {
  kAddress = 0,
  kTag = 1,
  kType = 2,
  kCount = 3,
  kValueOffset = 4,
  kIdentification = 5,
  kValue = 6,
};
inline constexpr int kColumnCount = 7;

// Header texts of the list; the saved text names column 4 "V/Off." instead.
inline constexpr std::array<std::string_view, kColumnCount> kColumnHeaders = {
    "Address", "Tag", "Type", "Count", "Value/Offset", "Identification", "Value"};
inline constexpr std::array<std::string_view, kColumnCount> kSavedColumnHeaders = {
    "Address", "Tag", "Type", "Count", "V/Off.", "Identification", "Value"};

struct ListingRow {
  std::array<std::string, kColumnCount> cells;
  bool badcell = false;  // the entry's tag number breaks the directory's ascending order
};

// Why an entry's Tag cell is marked: its tag is not greater than the tag of
// the entry listed before it in its directory; it may also repeat an earlier
// entry of that directory.
struct BadTagNote {
  std::uint16_t tag = 0;
  std::uint16_t previousTag = 0;
  bool repeats = false;
  std::uint64_t repeatedEntryAddress = 0;  // the first entry of the directory with the same tag
};

// Receives a listing as it is produced. Rows are only appended, and only the
// row added last is ever written to, so a sink may hand a row on as soon as
// the next one is added (or the listing finishes).
class ListingSink {
 public:
  virtual ~ListingSink() = default;

  virtual void SetTitle(std::string_view title) = 0;
  virtual void Clear() = 0;
  virtual void AddRow(std::string_view address) = 0;
  // The row number of the row added last.
  virtual std::size_t LastIndex() const = 0;
  virtual void SetCell(std::size_t row, Column column, std::string_view text) = 0;
  virtual void SetBadCell(std::size_t row, bool bad) = 0;
  // Follows SetBadCell(row, true) with the reason; most sinks need not keep it.
  virtual void NoteBadTag(std::size_t /*row*/, const BadTagNote& /*note*/) {}
  // The rows written so far may be shown now; the listing is still running.
  virtual void RedrawNow() {}
  // The listing has ended; no more rows come.
  virtual void Finish() {}
};

}  // namespace quorrin
