#pragma once
// MapPane: the file's byte map drawn as a grid of cells beside a legend
// (View > Map). The file runs through the cells line by line, each cell
// standing for the same number of bytes and coloured by the kind of the
// range that holds most of them; cells where two ranges share bytes are red,
// bytes nothing points to are hatched. The legend gives each kind's bytes
// and share of the file. Hovering a cell tells what its range is and where
// it lies; clicking it asks for the row that owns the range by a signal, or
// for its bytes where no row does (strips, gaps). The bytes of the current
// row, and the ranges it points to, are outlined as the selection moves.
//
// The map comes from the window's one walk of the file (ModelJob), off the
// GUI thread, which the pane asks for once shown; a walk that fails says
// why, naming the file.

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "model/byte_map.h"

class QItemSelectionModel;
class QPainter;

namespace quorrin {

struct FileModel;
class ListingModel;

// The colour the map gives a kind's bytes, and those two ranges share; the
// bytes nothing points to are hatched. The hex pane tints with the same.
QColor MapKindColour(MapKind kind);
QColor MapOverlapColour();
bool MapKindHatched(MapKind kind);

class MapPane : public QWidget {
  Q_OBJECT

 public:
  // A cell's side in pixels, its gap included, and the legend's width.
  static constexpr int kCellSize = 8;
  static constexpr int kLegendWidth = 300;
  static constexpr int kMargin = 6;
  // The picture exported while the pane has never been laid out.
  static constexpr QSize kDefaultPictureSize{900, 240};

  MapPane(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent);

  // Drops the map, which no longer holds.
  void Drop();
  // Drops the map: the file is being mapped.
  void ShowMapping();
  // Shows the map of a walk of the file, or why there is none; MapReady follows.
  void ShowModel(const std::shared_ptr<const FileModel>& model);

  // The map, once made; nullptr while none is.
  const ByteMap* Map() const { return map_.get(); }
  bool IsMapping() const { return mapping_; }
  // Why there is no map: the file could not be opened, or mapping it failed;
  // empty while a map is made or to come.
  const QString& Failure() const { return failure_; }
  // "Listing stops at 0x1F4: ..." when the map's walk went on past where the
  // listing of the file stops; empty otherwise, or while there is no map.
  QString ListingStopText() const;

  // Draws the grid and the legend into painter over a picture of size.
  void Paint(QPainter& painter, const QSize& size) const;
  // The picture's size: the pane's, or kDefaultPictureSize before it has one.
  QSize PictureSize() const;

  // Saves the map to path by its name's ending: ".png" and ".svg" the
  // picture, any other the map as text (as quorrin-list --map prints it).
  // False with the reason when it could not.
  bool Export(const QString& path, QString& reason) const;

  // The cell that shows address, as a point at its centre; nothing when the
  // address lies outside the file or no map is drawn.
  std::optional<QPoint> PointOf(std::uint64_t address) const;
  // The range drawn at point (an index into Map()->ranges), and the first
  // byte of the cell there that the range holds.
  struct Hit {
    std::size_t range = 0;
    std::uint64_t address = 0;
  };
  std::optional<Hit> HitAt(const QPoint& point) const;
  QString ToolTipAt(const QPoint& point) const;
  // What a click on point asks for, as the signals below say: a row, or
  // the bytes at an offset.
  void Choose(const QPoint& point);

 signals:
  // The row that owns the range clicked is to be selected.
  void RowRequested(std::size_t row);
  // No row owns the range clicked: its bytes, from offset, are to be shown.
  void BytesRequested(std::uint64_t offset);
  // A map has been made (or failed); Map() tells which.
  void MapReady();
  // The pane is shown: the file's map is wanted.
  void Wanted();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  bool event(QEvent* event) override;

 private:
  // The cells' geometry for a picture of a size, and what each cell shows.
  struct Cell {
    std::uint32_t range = UINT32_MAX;  // the range that holds most of its bytes
    std::uint64_t bytes = 0;           // how many of them
    bool overlap = false;
  };
  struct Grid {
    QSize size;
    QRect area;  // where the cells lie
    int columns = 0;
    std::uint64_t bytesPerCell = 1;
    std::vector<Cell> cells;  // as many as the file takes
    QRect CellRect(std::size_t cell) const;
  };

  // The grid for a picture of size, made of the current map.
  Grid MakeGrid(const QSize& size) const;
  const Grid& PaneGrid() const;
  // The current row's bytes and the ranges it points to, as spans [start, end).
  void OutlineCurrentRow();
  std::optional<std::size_t> OwnerRow(const Hit& hit) const;

  const ListingModel& model_;
  const QItemSelectionModel& selection_;
  bool mapping_ = false;
  // The walk's result, which holds the map and its ranges by the address
  // that points to them (FileModel::rangesByFrom).
  std::shared_ptr<const FileModel> walk_;
  std::shared_ptr<const ByteMap> map_;
  QString failure_;
  mutable std::optional<Grid> grid_;  // the pane's, for its size
  std::vector<std::pair<std::uint64_t, std::uint64_t>> outlined_;
};

}  // namespace quorrin
