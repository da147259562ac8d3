#include "app/listing_model.h"

#include <QBrush>
#include <algorithm>
#include <limits>

namespace quorrin {

namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void ListingModel::Clear() {
  beginResetModel();
  store_.Clear();
  shownRows_ = 0;
  endResetModel();
}

void ListingModel::ShowNewRows() {
  // A view counts rows in int; the engine's row limit stays far below that.
  constexpr std::size_t kMaxViewRows = std::numeric_limits<int>::max();
  const int available = static_cast<int>(std::min(store_.RowCount(), kMaxViewRows));
  if (shownRows_ > 0) {
    const int lastShown = shownRows_ - 1;
    emit dataChanged(index(lastShown, 0), index(lastShown, kColumnCount - 1));
  }
  if (available <= shownRows_) return;
  beginInsertRows(QModelIndex(), shownRows_, available - 1);
  shownRows_ = available;
  endInsertRows();
}

int ListingModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shownRows_; }

int ListingModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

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
    default:
      return {};
  }
}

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
