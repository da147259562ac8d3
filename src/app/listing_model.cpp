/*
 * Serves the engine's RowStore as a Qt table model. The walk can write rows into the store at any
 * time, but views see only the first shownRows_ of them, which ShowNewRows raises in batches;
 * rowCount, data and Find all stop at that count. A cell becomes a QString only when a view asks
 * for its display text, and colours and block depth come from data roles. Bad-tag notes sit in a
 * vector sorted by row and are found by binary search. Clear empties the store, the notes and both
 * counts inside one model reset.
 */
#include "app/listing_model.h"

#include <QBrush>
#include <algorithm>
#include <limits>

#include "app/qt_text.h"
#include "examine/row_bytes.h"
#include "examine/row_filter.h"
#include "listing/listing_text.h"

namespace quorrin {

void ListingModel::Clear() {
  beginResetModel();
  badTagNotes_.clear();
  store_.Clear();
  shownRows_ = 0;
  longestCount_ = 0;
  endResetModel();
}

// Before any insert, the last shown row is announced as changed, because the walk may still be
// filling its cells after it was shown. For example, with 10 rows shown and 25 in the store, row 9
// is repainted and rows 10 to 24 are inserted.
void ListingModel::ShowNewRows() {
  // A view counts rows in int; the engine's row limit stays far below that.
  constexpr std::size_t kMaxViewRows = std::numeric_limits<int>::max();
  const int available = static_cast<int>(std::min(store_.RowCount(), kMaxViewRows));
  if (shownRows_ > 0) {
    const int lastShown = shownRows_ - 1;
    emit dataChanged(index(lastShown, 0), index(lastShown, kColumnCount - 1));
  }
  // With no new rows, only that repaint of the last row is sent.
  if (available <= shownRows_) return;
  beginInsertRows(QModelIndex(), shownRows_, available - 1);
  shownRows_ = available;
  endInsertRows();
}

// The lookup below is a binary search, so notes must arrive in rising row order, as the walk
// writes rows.
void ListingModel::NoteBadTag(std::size_t row, const BadTagNote& note) {
  badTagNotes_.emplace_back(row, note);
}

// lower_bound finds the first note at or after row. Only an exact match counts, and for a row
// noted twice the earlier note wins.
const BadTagNote* ListingModel::BadTagNoteOf(std::size_t row) const {
  const auto found = std::lower_bound(badTagNotes_.begin(), badTagNotes_.end(), row,
                                      [](const auto& entry, std::size_t r) { return entry.first < r; });
  return found != badTagNotes_.end() && found->first == row ? &found->second : nullptr;
}

// from is clamped to the last shown row, and each shown row is visited at most once while wrapping
// at the ends. With 5 rows, from 3 and backward, the order is 3, 2, 1, 0, 4. Rows in the store
// that are not yet shown are never searched.
std::optional<std::size_t> ListingModel::Find(std::string_view needle, std::size_t from, bool forward) const {
  const auto rows = static_cast<std::size_t>(shownRows_);
  if (needle.empty() || rows == 0) return std::nullopt;
  const std::string folded = FoldedNeedle(needle);
  std::size_t row = std::min(from, rows - 1);
  for (std::size_t visited = 0; visited < rows; ++visited) {
    if (RowHolds(row, folded)) return row;
    row = forward ? (row + 1 == rows ? 0 : row + 1) : (row == 0 ? rows - 1 : row - 1);
  }
  return std::nullopt;
}

std::string ListingModel::FoldedNeedle(std::string_view needle) { return FoldedText(needle); }

// Every column is searched, Address included.
bool ListingModel::RowHolds(std::size_t row, std::string_view foldedNeedle) const {
  if (foldedNeedle.empty()) return false;
  for (int column = 0; column < kColumnCount; ++column) {
    if (ContainsFolded(store_.Cell(row, column), foldedNeedle)) return true;
  }
  return false;
}

// The loop reads the store itself, so end may run past the shown rows. Rows past the store's count
// are skipped. On a true return, whatever is still under pieceBytes is left in out.
bool ListingModel::WriteRowsText(std::size_t first, std::size_t end, std::string& out, std::size_t pieceBytes,
                                 const std::function<bool(std::string&)>& takePiece) const {
  RowCells cells;
  for (std::size_t row = first; row < end && row < store_.RowCount(); ++row) {
    for (int column = 0; column < kColumnCount; ++column) {
      cells[static_cast<std::size_t>(column)] = store_.Cell(row, column);
    }
    AppendSavedRow(out, cells, kSavedLineEnding);
    if (out.size() >= pieceBytes && !takePiece(out)) return false;
  }
  return true;
}

int ListingModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int ListingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

// Rows beyond shownRows_ answer nothing, even when the store already holds them. The background
// colour alternates by the listing's row number.
QVariant ListingModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= shownRows_) return {};
  const auto row = static_cast<std::size_t>(index.row());
  switch (role) {
    case Qt::DisplayRole:
      return ToQString(store_.Cell(row, index.column()));
    case Qt::BackgroundRole:
      return QBrush(row % 2 == 0 ? kEvenRowColour : kOddRowColour);
    case Qt::ForegroundRole:
      return QBrush(index.column() == kTag && store_.BadCell(row) ? kBadTagColour : kTextColour);
    case kDepthRole:
      return Depth(row);
    case Qt::ToolTipRole:
      if (index.column() == kTag && store_.BadCell(row)) {
        if (const BadTagNote* note = BadTagNoteOf(row)) return QString::fromStdString(BadTagText(*note));
      }
      return {};
    default:
      return {};
  }
}

// At most kRowsBack rows before row are searched, along with row itself, and the first one with
// facts decides. A path with two '/' gives depth 2. An unknown directory gives 0.
int ListingModel::Depth(std::size_t row) const {
  // A row without facts of its own (a block's end) belongs to the block of
  // the row before it.
  constexpr std::size_t kRowsBack = 4;
  for (std::size_t back = 0; back <= kRowsBack && back <= row; ++back) {
    const RowFacts facts = store_.Facts(row - back);
    if (facts.kind == RowKind::kNone) continue;
    const DirectoryFacts* directory = store_.Directory(facts.directory);
    if (directory == nullptr) return 0;
    return static_cast<int>(std::count(directory->path.begin(), directory->path.end(), '/'));
  }
  return 0;
}

// Vertical headers and roles other than display text fall back to the base class.
QVariant ListingModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kColumnCount) {
    return QAbstractTableModel::headerData(section, orientation, role);
  }
  return ToQString(kColumnHeaders[static_cast<std::size_t>(section)]);
}

Qt::ItemFlags ListingModel::flags(const QModelIndex& index) const {
  // Selectable, never editable, dragged or dropped on.
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace quorrin
