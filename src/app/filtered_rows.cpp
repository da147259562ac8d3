/*
 * Maps each row a view shows to a listing row number held in shown_, whose top bit kContext marks
 * a row shown only for context, and passes texts and roles on to the listing's model for that row.
 * Append and Clear are the only ways the rows change, and each is wrapped in Qt's insert or reset
 * notices so that attached views stay in step. NearestShownRow binary-searches shown_, which works
 * only because Append's callers keep the numbers ascending; ShownRowOf builds on it to find an
 * exact row.
 */
#include "app/filtered_rows.h"

#include <QApplication>
#include <QBrush>
#include <QPalette>
#include <algorithm>

#include "app/listing_model.h"

namespace quorrin {

// rows_ keeps the listing's address. If that model is destroyed first, the lambda resets this
// model to zero rows and nulls rows_; data, columnCount and headerData then depend on that.
FilteredRows::FilteredRows(const ListingModel& rows, QObject* parent) : QAbstractTableModel(parent), rows_(&rows) {
  // A window's model goes before its views: they are shown nothing from then on.
  connect(&rows, &QObject::destroyed, this, [this] {
    beginResetModel();
    rows_ = nullptr;
    shown_.clear();
    endResetModel();
  });
}

void FilteredRows::Clear() {
  beginResetModel();
  shown_.clear();
  // shrink_to_fit gives back the capacity as well as the elements, so a cleared filter keeps no
  // memory.
  shown_.shrink_to_fit();
  endResetModel();
}

void FilteredRows::Append(const std::vector<std::uint32_t>& rows) {
  // An empty batch returns early, because beginInsertRows would otherwise be given a last row
  // below the first.
  if (rows.empty()) return;
  const int first = Count();
  // Example: with 10 rows shown and 3 appended, views are told of rows 10 to 12. The begin/end
  // pair must surround the insert into shown_.
  beginInsertRows(QModelIndex(), first, first + static_cast<int>(rows.size()) - 1);
  shown_.insert(shown_.end(), rows.begin(), rows.end());
  endInsertRows();
}

std::optional<int> FilteredRows::ShownRowOf(std::size_t row) const {
  const std::optional<int> nearest = NearestShownRow(row);
  // The nearest row may be a later row or the last one, so only an exact match of the unmarked
  // number counts. Example: with rows 3 and 7 shown and row 5 asked for, the nearest is 7, which
  // is not equal, so the result is nullopt.
  if (nearest && ListingRow(*nearest) == row) return nearest;
  return std::nullopt;
}

std::optional<int> FilteredRows::NearestShownRow(std::size_t row) const {
  if (shown_.empty()) return std::nullopt;
  // Rows are shown in the listing's order, so the numbers ascend once the mark is off.
  const auto at = std::lower_bound(shown_.begin(), shown_.end(), row,
                                   [](std::uint32_t shown, std::size_t wanted) { return (shown & ~kContext) < wanted; });
  // The mark is masked off before comparing. Example: with 3, 7|kContext and 9 shown, row 8 gives
  // index 2 (row 9), and row 12 runs past the end so it also gives index 2, the last row.
  const auto shownRow = at == shown_.end() ? shown_.size() - 1 : static_cast<std::size_t>(at - shown_.begin());
  return static_cast<int>(shownRow);
}

// The table is flat, so only the invisible root has rows.
int FilteredRows::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : Count(); }

int FilteredRows::columnCount(const QModelIndex& parent) const {
  return rows_ != nullptr ? rows_->columnCount(parent) : 0;
}

QVariant FilteredRows::data(const QModelIndex& index, int role) const {
  // Rows at or beyond Count get an empty QVariant. After the listing is gone Count is zero, so
  // rows_ is never read while null.
  if (!index.isValid() || index.row() >= Count()) return {};
  // The view's row becomes the listing's row; the column stays as it is.
  const QModelIndex listed = rows_->index(static_cast<int>(ListingRow(index.row())), index.column());
  switch (role) {
    case Qt::BackgroundRole:
      // Shaded as the rows stand in the view, so that neighbours differ.
      return QBrush(index.row() % 2 == 0 ? kEvenRowColour : kOddRowColour);
    case Qt::ForegroundRole:
      // Context rows take the palette's placeholder colour in place of the listing's foreground.
      if (IsContext(index.row())) return QBrush(QApplication::palette().color(QPalette::PlaceholderText));
      return listed.data(role);
    default:
      return listed.data(role);
  }
}

QVariant FilteredRows::headerData(int section, Qt::Orientation orientation, int role) const {
  return rows_ != nullptr ? rows_->headerData(section, orientation, role) : QVariant();
}

// Every valid cell is enabled and selectable, never editable, whatever the listing's own flags
// say.
Qt::ItemFlags FilteredRows::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace quorrin
