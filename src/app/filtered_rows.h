#pragma once
// FilteredRows: the rows a display filter shows, as a table model over the
// listing's model. It holds 4 bytes a shown row, the listing's row number
// (its top bit marks a row shown for context, greyed: the count and
// next-offset rows of a block with a match), and serves the listing's texts
// and roles, with the shading counted over the rows shown.

#include <QAbstractTableModel>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace quorrin {

class ListingModel;

class FilteredRows : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr std::uint32_t kContext = std::uint32_t{1} << 31;

  FilteredRows(const ListingModel& rows, QObject* parent);

  const ListingModel& Listing() const { return *rows_; }
  // No row shown.
  void Clear();
  // Shows rows after those shown; each a row number below kContext, with
  // kContext added for a row shown for context. Rows only grow in number.
  void Append(const std::vector<std::uint32_t>& rows);

  std::size_t ListingRow(int shownRow) const { return shown_[static_cast<std::size_t>(shownRow)] & ~kContext; }
  bool IsContext(int shownRow) const { return (shown_[static_cast<std::size_t>(shownRow)] & kContext) != 0; }
  // Where the listing's row is shown; nothing when it is not.
  std::optional<int> ShownRowOf(std::size_t row) const;
  // The first row shown at or after the listing's row, else the last one shown.
  std::optional<int> NearestShownRow(std::size_t row) const;
  int Count() const { return static_cast<int>(shown_.size()); }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

 private:
  // Null once the listing's model has gone before the views do.
  const ListingModel* rows_;
  std::vector<std::uint32_t> shown_;
};

}  // namespace quorrin
