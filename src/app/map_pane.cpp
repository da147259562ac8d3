/*
 * Draws the file's byte map as a grid of square cells. Each cell is coloured by the kind of the
 * range holding most of its bytes, and turns red where ranges overlap. A frame surrounds the
 * current row's bytes, and a legend on the right gives each kind's total. ShowMapping and
 * ShowModel choose what is shown, and both start with Drop, which forgets the previous map. The
 * grid for the pane's size is cached in grid_ and rebuilt when the size changes. Paint serves both
 * the screen and Export. Clicks lead back to a listing row (RowRequested) or to raw bytes
 * (BytesRequested), and tooltips describe the range under the pointer.
 */
#include "app/map_pane.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QItemSelectionModel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#if QUORRIN_HAVE_SVG
#include <QSvgGenerator>
#endif
#include <algorithm>
#include <array>
#include <iterator>
#include <string>

#include "app/hex_claims.h"
#include "app/listing_model.h"
#include "app/model_job.h"
#include "app/qt_text.h"
#include "app/saved_listing.h"
#include "examine/row_bytes.h"
#include "listing/text_forms.h"
#include "model/byte_map_text.h"

namespace quorrin {

namespace {

constexpr QColor kOverlapColour{0xE0, 0x10, 0x10};
constexpr QColor kOutlineColour{0x10, 0x10, 0x10};
constexpr QColor kHatchColour{0x90, 0x90, 0x90};

// One colour a kind, in the order of MapKind.
constexpr QColor kKindColours[] = {
    QColor{0x1F, 0x3A, 0x93},  // header
    QColor{0x2E, 0x86, 0xDE},  // entry-count
    QColor{0x54, 0xA0, 0xFF},  // entries
    QColor{0x0A, 0xBD, 0xE3},  // next-ifd-offset
    QColor{0x10, 0xAC, 0x84},  // values
    QColor{0xF3, 0x9C, 0x12},  // strips
    QColor{0xD3, 0x6B, 0x00},  // tiles
    QColor{0x8E, 0x44, 0xAD},  // image-data
    QColor{0xC8, 0xA1, 0x65},  // free
    QColor{0xEE, 0xEE, 0xEE},  // unused, hatched
    QColor{0xB0, 0xB0, 0xB0},  // pad
    QColor{0xDD, 0xDD, 0xDD},  // trailing, hatched
    QColor{0xE8, 0x43, 0x93},  // orphan-directory
    QColor{0x34, 0x49, 0x5E},  // note-header
    QColor{0x9B, 0xC9, 0xBE},  // note-bytes
    QColor{0xB5, 0x4E, 0xC9},  // note-preview
};
// Colours are indexed by casting a MapKind to size_t, so the array must have exactly one entry per
// kind.
static_assert(std::size(kKindColours) == kMapKindCount, "a colour for every kind");

bool Hatched(MapKind kind) { return kind == MapKind::kUnused || kind == MapKind::kTrailing; }

QString Hex(std::uint64_t value) { return QString::fromStdString(HexText(value)); }

// A swatch or cell: its colour, hatched where nothing points to the bytes.
void FillCell(QPainter& painter, const QRect& rect, const QColor& colour, bool hatched) {
  // The hatch is a single diagonal stroke drawn from the bottom-left corner to the top-right
  // corner.
  painter.fillRect(rect, colour);
  if (!hatched) return;
  painter.setPen(QPen(kHatchColour, 1));
  painter.drawLine(rect.bottomLeft(), rect.topRight());
}

}  // namespace

QColor MapKindColour(MapKind kind) { return kKindColours[static_cast<std::size_t>(kind)]; }
QColor MapOverlapColour() { return kOverlapColour; }
bool MapKindHatched(MapKind kind) { return Hatched(kind); }

// selection_ and model_ are references, so both must outlive the pane.
MapPane::MapPane(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent)
    : QWidget(parent), model_(model), selection_(selection) {
  setObjectName(QStringLiteral("MapPane"));
  setMouseTracking(true);
  // The pane is at least six lines of cells tall, plus the margins above and below.
  setMinimumHeight(kCellSize * 6 + 2 * kMargin);
  // Paint fills the whole area with white before drawing, so Qt need not clear the background
  // first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  hide();
  connect(&selection_, &QItemSelectionModel::currentRowChanged, this, &MapPane::OutlineCurrentRow);
  // After a model reset, the outlined spans refer to rows that no longer exist, so they are
  // dropped.
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    outlined_.clear();
    update();
  });
}

// This clears the mapping flag, the model, the map, the cached grid, the failure text and the
// outline, then repaints.
void MapPane::Drop() {
  mapping_ = false;
  walk_.reset();
  map_.reset();
  grid_.reset();
  failure_.clear();
  outlined_.clear();
  update();
}

void MapPane::ShowMapping() {
  Drop();
  mapping_ = true;
}

void MapPane::ShowModel(const std::shared_ptr<const FileModel>& model) {
  Drop();
  // There are three outcomes: a map is shown; a fault is reported with the file's name; or
  // otherwise the report's open error is used, which is empty when there is no report.
  if (model->map != nullptr) {
    walk_ = model;
    map_ = model->map;
  } else if (!model->fault.empty()) {
    failure_ = QStringLiteral("%1 could not be mapped: %2")
                   .arg(model->fileName, QString::fromLocal8Bit(model->fault));
  } else {
    const std::string why = model->report != nullptr ? model->report->openError : std::string();
    failure_ = QStringLiteral("The file could not be mapped: %1").arg(ToQString(why));
  }
  OutlineCurrentRow();
  emit MapReady();
}

// Wanted tells the owner the map is needed now. The outline is recomputed here because
// OutlineCurrentRow outlines nothing while the pane is hidden.
void MapPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  emit Wanted();
  OutlineCurrentRow();
}

void MapPane::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // PaneGrid would rebuild the grid anyway on a size mismatch; resetting here frees the old cells
  // at once.
  grid_.reset();
}

// A hidden pane exports at kDefaultPictureSize instead of its own size.
QSize MapPane::PictureSize() const { return isVisible() ? size() : kDefaultPictureSize; }

bool MapPane::Export(const QString& path, QString& reason) const {
  // Without a map, the reason given is the failure text when there is one.
  if (map_ == nullptr) {
    reason = failure_.isEmpty() ? QStringLiteral("there is no map") : failure_;
    return false;
  }
  // The suffix is compared in lower case, so ".PNG" also draws a PNG.
  const QString suffix = QFileInfo(path).suffix().toLower();
  const QSize size = PictureSize();
  // The picture (PNG or SVG) is drawn into a buffer, or the map made into
  // text; either is then saved in one go.
  QBuffer picture;
  picture.open(QIODevice::WriteOnly);
  std::string text;
  const bool asText = suffix != QStringLiteral("png") && suffix != QStringLiteral("svg");
  if (suffix == QStringLiteral("png")) {
    QImage image(size, QImage::Format_RGB32);
    {
      QPainter painter(&image);
      painter.setFont(font());
      Paint(painter, size);
    }
    if (!image.save(&picture, "PNG")) {
      reason = picture.errorString();
      return false;
    }
  } else if (suffix == QStringLiteral("svg")) {
#if QUORRIN_HAVE_SVG
    QSvgGenerator generator;
    generator.setOutputDevice(&picture);
    generator.setSize(size);
    generator.setViewBox(QRect(QPoint(0, 0), size));
    generator.setTitle(QString::fromStdString(map_->title));
    QPainter painter(&generator);
    painter.setFont(font());
    Paint(painter, size);
#else
    reason = QStringLiteral("this build of the program cannot write SVG");
    return false;
#endif
  } else {
    // Any other name: the map as text, as quorrin-list --map prints it.
    text = ByteMapText(*map_, TextFormat::kTsv);
  }
  // For text output the picture buffer stays empty, and text is saved instead.
  const QByteArray& drawn = picture.data();
  return SaveBytes(path,
                   asText ? std::string_view(text)
                          : std::string_view(drawn.constData(), static_cast<std::size_t>(drawn.size())),
                   reason);
}

QRect MapPane::Grid::CellRect(std::size_t cell) const {
  const auto column = static_cast<int>(cell % static_cast<std::size_t>(columns));
  const auto line = static_cast<int>(cell / static_cast<std::size_t>(columns));
  return {area.left() + column * kCellSize, area.top() + line * kCellSize, kCellSize - 1, kCellSize - 1};
}

// The cell area is the size less the legend and margins, at least one cell each way. bytesPerCell
// is the map size divided by the cell capacity, rounded up. For example, 1,000,001 bytes over 40
// columns by 25 lines gives 1001 bytes a cell and 1000 cells. An empty map gives no cells.
MapPane::Grid MapPane::MakeGrid(const QSize& size) const {
  Grid grid;
  grid.size = size;
  grid.area = QRect(kMargin, kMargin, std::max(kCellSize, size.width() - kLegendWidth - 2 * kMargin),
                    std::max(kCellSize, size.height() - 2 * kMargin));
  grid.columns = std::max(1, grid.area.width() / kCellSize);
  if (map_ == nullptr || map_->size == 0) return grid;
  const ByteMap& map = *map_;
  const auto lines = static_cast<std::uint64_t>(std::max(1, grid.area.height() / kCellSize));
  const std::uint64_t capacity = lines * static_cast<std::uint64_t>(grid.columns);
  const std::uint64_t perCell = map.size / capacity + (map.size % capacity != 0 ? 1 : 0);
  grid.bytesPerCell = std::max<std::uint64_t>(1, perCell);
  const std::uint64_t bpc = grid.bytesPerCell;
  grid.cells.resize(static_cast<std::size_t>(map.size / bpc + (map.size % bpc != 0 ? 1 : 0)));

  // Each cell shows the range that holds most of its bytes, the first of
  // equals. A range's cells between its first and its last are all its own,
  // and ranges come by start: cells already wholly held by an earlier range
  // are skipped, so the work stays near one step a range and a cell.
  const auto cellBytes = [&](std::uint64_t cell) {
    // The last cell may hold fewer than bpc bytes.
    return std::min(map.size, (cell + 1) * bpc) - cell * bpc;
  };
  // The strict comparison keeps the earlier range when two offer the same count.
  const auto offer = [&](std::uint64_t cell, std::uint64_t bytes, std::size_t range) {
    Cell& shown = grid.cells[static_cast<std::size_t>(cell)];
    if (bytes > shown.bytes) {
      shown.bytes = bytes;
      shown.range = static_cast<std::uint32_t>(range);
    }
  };
  std::uint64_t wholeUntil = 0;  // cells before this one are wholly held
  // The index is capped at UINT32_MAX because a cell stores its range in 32 bits. Ranges with no
  // bytes in the file are skipped.
  for (std::size_t index = 0; index < map.ranges.size() && index < UINT32_MAX; ++index) {
    const MapRange& range = map.ranges[index];
    const std::uint64_t inFile = map.InFile(range);
    if (inFile == 0) continue;
    const std::uint64_t start = range.start;
    const std::uint64_t end = start + inFile;
    const std::uint64_t first = start / bpc;
    const std::uint64_t last = (end - 1) / bpc;
    // The first and last cells get only the bytes the range covers in them; the cells between get
    // whole cells.
    offer(first, std::min(end, (first + 1) * bpc) - start, index);
    if (last == first) continue;
    offer(last, end - last * bpc, index);
    // The cell at wholeUntil is still offered, since it was an earlier range's last cell and may
    // be only partly held. With bpc 100, a range over bytes 50 to 349 leaves wholeUntil at 3. A
    // later range over bytes 120 to 499 then takes cell 3 with 100 bytes against 50.
    for (std::uint64_t cell = std::max(first + 1, wholeUntil); cell < last; ++cell) {
      offer(cell, cellBytes(cell), index);
    }
    wholeUntil = std::max(wholeUntil, last);
  }
  // Overlaps are marked on top of the kinds, clamped to the map's size. Empty overlaps, and those
  // starting past the end, are ignored.
  for (const MapOverlap& overlap : map.overlaps) {
    if (overlap.start >= map.size || overlap.length == 0) continue;
    const std::uint64_t end = std::min(map.size, overlap.start + std::min(overlap.length, map.size));
    for (std::uint64_t cell = overlap.start / bpc; cell <= (end - 1) / bpc; ++cell) {
      grid.cells[static_cast<std::size_t>(cell)].overlap = true;
    }
  }
  return grid;
}

const MapPane::Grid& MapPane::PaneGrid() const {
  // The grid is built lazily on first use and rebuilt whenever the widget's size differs from the
  // cached one.
  if (!grid_ || grid_->size != size()) grid_ = MakeGrid(size());
  return *grid_;
}

void MapPane::Paint(QPainter& painter, const QSize& size) const {
  painter.fillRect(QRect(QPoint(0, 0), size), Qt::white);
  const QFontMetrics metrics(painter.font());
  if (map_ == nullptr) {
    const QString text = !failure_.isEmpty() ? failure_
                         : IsMapping()       ? QStringLiteral("Mapping the file\u2026")
                                             : QStringLiteral("No map");
    painter.setPen(Qt::black);
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return;
  }
  const ByteMap& map = *map_;
  // For an export at a size other than the pane's, a local grid is built so the cached grid is
  // left untouched.
  const Grid local = size == this->size() ? Grid() : MakeGrid(size);
  const Grid& grid = size == this->size() ? PaneGrid() : local;

  for (std::size_t cell = 0; cell < grid.cells.size(); ++cell) {
    const Cell& shown = grid.cells[cell];
    const QRect rect = grid.CellRect(cell);
    if (shown.overlap) {
      painter.fillRect(rect, kOverlapColour);
    } else if (shown.range < map.ranges.size()) {
      const MapKind kind = map.ranges[shown.range].kind;
      FillCell(painter, rect, kKindColours[static_cast<std::size_t>(kind)], Hatched(kind));
    }
  }

  // The current row's bytes: a frame round each line of cells they take.
  painter.setPen(QPen(kOutlineColour, 2));
  painter.setBrush(Qt::NoBrush);
  // Each span is split into one frame for each line of cells it crosses. With 40 columns, cells 35
  // to 85 give frames over cells 35 to 39, 40 to 79 and 80 to 85.
  for (const auto& [start, end] : outlined_) {
    if (start >= map.size || end <= start) continue;
    const std::uint64_t first = start / grid.bytesPerCell;
    const std::uint64_t last = (std::min(end, map.size) - 1) / grid.bytesPerCell;
    const auto columns = static_cast<std::uint64_t>(grid.columns);
    for (std::uint64_t from = first; from <= last;) {
      const std::uint64_t to = std::min(last, (from / columns + 1) * columns - 1);
      const QRect frame = grid.CellRect(static_cast<std::size_t>(from))
                              .united(grid.CellRect(static_cast<std::size_t>(to)))
                              .adjusted(-1, -1, 1, 1);
      painter.drawRect(frame);
      from = to + 1;
    }
  }

  // The legend: each kind that takes bytes, with its bytes and share of the file.
  const int left = size.width() - kLegendWidth + kMargin;
  const int lineHeight = metrics.height() + 2;
  const int swatch = metrics.ascent() - 1;
  int top = kMargin;
  painter.setPen(Qt::black);
  // A line without a colour has no swatch, and shows its byte count only when that count is above
  // zero. A coloured line adds the share of the file, with one decimal.
  const auto line = [&](const QString& name, std::uint64_t bytes, const QColor* colour, bool hatched) {
    if (colour != nullptr) {
      FillCell(painter, QRect(left, top + (lineHeight - swatch) / 2, swatch, swatch), *colour, hatched);
      painter.setPen(Qt::black);
    }
    const QRect text(left + swatch + 6, top, kLegendWidth - swatch - 2 * kMargin - 6, lineHeight);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, name);
    if (colour == nullptr && bytes > 0) {
      painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%L1 bytes").arg(bytes));
    } else if (colour != nullptr) {
      const double share =
          map.size == 0 ? 0.0 : 100.0 * static_cast<double>(bytes) / static_cast<double>(map.size);
      painter.drawText(text, Qt::AlignRight | Qt::AlignVCenter,
                       QStringLiteral("%L1 bytes %2 %").arg(bytes).arg(share, 5, 'f', 1));
    }
    top += lineHeight;
  };
  // The heading line gives the file's size and the bytes in each cell.
  line(QStringLiteral("%L1 bytes, %L2 a cell").arg(map.size).arg(grid.bytesPerCell), 0, nullptr, false);
  for (std::size_t kind = 0; kind < kMapKindCount; ++kind) {
    if (map.totals[kind] == 0) continue;
    line(ToQString(MapKindName(static_cast<MapKind>(kind))), map.totals[kind], &kKindColours[kind],
         Hatched(static_cast<MapKind>(kind)));
  }
  if (map.overlapBytes > 0) line(QStringLiteral("overlaps"), map.overlapBytes, &kOverlapColour, false);
  if (map.missing > 0) line(QStringLiteral("missing past the end"), map.missing, nullptr, false);
  // A listing that stopped early adds its message under the legend.
  if (const QString stop = ListingStopText(); !stop.isEmpty()) {
    // The whole message, over as many lines as it takes.
    const QRect text(left, top, kLegendWidth - 2 * kMargin, size.height() - top);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, stop);
  }
}

QString MapPane::ListingStopText() const {
  // The text is empty when there is no map or the listing did not stop.
  if (map_ == nullptr || map_->outcome.listingStop == Stop::kNone) return {};
  return QStringLiteral("Listing stops at %1: %2")
      .arg(Hex(map_->outcome.listingStopAddress), ToQString(StopMessage(map_->outcome.listingStop)));
}

void MapPane::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  Paint(painter, size());
}

// The result is the centre of the cell holding address, or nothing past the map's end.
std::optional<QPoint> MapPane::PointOf(std::uint64_t address) const {
  if (map_ == nullptr || address >= map_->size) return std::nullopt;
  const Grid& grid = PaneGrid();
  const auto cell = static_cast<std::size_t>(address / grid.bytesPerCell);
  if (cell >= grid.cells.size()) return std::nullopt;
  return grid.CellRect(cell).center();
}

// There is no hit outside the cell area, past the last cell, or on a cell that shows no range.
std::optional<MapPane::Hit> MapPane::HitAt(const QPoint& point) const {
  if (map_ == nullptr) return std::nullopt;
  const Grid& grid = PaneGrid();
  if (!grid.area.contains(point)) return std::nullopt;
  const auto column = static_cast<std::size_t>((point.x() - grid.area.left()) / kCellSize);
  const auto line = static_cast<std::size_t>((point.y() - grid.area.top()) / kCellSize);
  if (column >= static_cast<std::size_t>(grid.columns)) return std::nullopt;
  const std::size_t cell = line * static_cast<std::size_t>(grid.columns) + column;
  if (cell >= grid.cells.size() || grid.cells[cell].range >= map_->ranges.size()) return std::nullopt;
  const MapRange& range = map_->ranges[grid.cells[cell].range];
  // The address is the later of the range's start and the cell's first byte. With bpc 100 and a
  // range starting at 250, a click on cell 2 gives 250.
  return Hit{grid.cells[cell].range, std::max<std::uint64_t>(range.start, cell * grid.bytesPerCell)};
}

QString MapPane::ToolTipAt(const QPoint& point) const {
  const std::optional<Hit> hit = HitAt(point);
  if (!hit) return QString();
  const ByteMap& map = *map_;
  const MapRange& range = map.ranges[hit->range];
  // "values: ImageDescription (IFD0)", then where it lies and what points to it.
  std::string label = map.Label(range);
  if (range.orphaned && range.kind != MapKind::kOrphanDirectory) label += " (orphaned)";
  QString text = ToQString(MapKindName(range.kind));
  if (!label.empty()) text += QStringLiteral(": ") + QString::fromStdString(label);
  if (const std::string_view path = map.DirectoryPath(range); !path.empty()) {
    text += QStringLiteral(" (%1)").arg(ToQString(path));
  }
  // The end shown is inclusive, so the range's last byte is End() minus 1.
  text += QStringLiteral("\n%1-%2, %L3 bytes").arg(Hex(range.start), Hex(range.End() - 1)).arg(range.length);
  if (range.from != kNoAddress) text += QStringLiteral("\nPointed to from %1").arg(Hex(range.from));
  if (const std::uint64_t pastEnd = map.PastEnd(range); pastEnd > 0) {
    text += QStringLiteral("\n%L1 bytes past the end of the file").arg(pastEnd);
  }
  // A cell in red: the bytes two ranges share there.
  const std::uint64_t cellStart = hit->address - hit->address % PaneGrid().bytesPerCell;
  const std::uint64_t cellEnd = cellStart + PaneGrid().bytesPerCell;
  for (const MapOverlap& overlap : map.overlaps) {
    if (overlap.start >= cellEnd || overlap.start + overlap.length <= cellStart) continue;
    const MapRange& first = map.ranges[overlap.first];
    const MapRange& second = map.ranges[overlap.second];
    text += QStringLiteral("\nOverlap %1-%2: %3 from %4 and %5 from %6")
                .arg(Hex(overlap.start), Hex(overlap.start + overlap.length - 1),
                     ToQString(MapKindName(first.kind)), Hex(first.start),
                     ToQString(MapKindName(second.kind)), Hex(second.start));
    break;
  }
  return text;
}

std::optional<std::size_t> MapPane::OwnerRow(const Hit& hit) const {
  const MapRange& range = map_->ranges[hit.range];
  // Orphaned ranges have no row.
  if (range.orphaned) return std::nullopt;
  const RowStore& store = model_.Store();
  std::uint64_t address = hit.address;
  switch (range.kind) {
    // For these kinds, the row is the one whose bytes hold the clicked address.
    case MapKind::kHeader:
    case MapKind::kEntries:
    case MapKind::kNextIfdOffset:
    case MapKind::kNoteHeader:
      break;
    case MapKind::kEntryCount:
      // The row that starts at the count comes first; otherwise it is the row holding the count's
      // start.
      if (const std::optional<std::size_t> row = store.RowStartingAt(range.start)) return row;
      address = range.start;
      break;
    case MapKind::kValues:
      // The entry whose values these are: it holds their offset.
      if (range.from == kNoAddress) return std::nullopt;
      address = range.from;
      break;
    default:
      return std::nullopt;  // image data and bytes nothing points to have no row
  }
  return RowHolding(store, address);
}

// When no row owns the hit, its bytes are asked for instead.
void MapPane::Choose(const QPoint& point) {
  const std::optional<Hit> hit = HitAt(point);
  if (!hit) return;
  if (const std::optional<std::size_t> row = OwnerRow(*hit)) {
    emit RowRequested(*row);
  } else {
    emit BytesRequested(hit->address);
  }
}

void MapPane::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    Choose(event->position().toPoint());
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

bool MapPane::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString text = ToolTipAt(help->pos());
    // Any tooltip still showing is hidden when the cell has nothing to say. The event counts as
    // handled either way.
    if (text.isEmpty()) {
      QToolTip::hideText();
      event->ignore();
    } else {
      QToolTip::showText(help->globalPos(), text, this);
    }
    return true;
  }
  return QWidget::event(event);
}

// The current index's row is read as a row of the store. The outline covers the row's bytes, then
// its values apart from them, then each map range whose offset lies within the row's bytes. A
// repaint is requested even when nothing is outlined.
void MapPane::OutlineCurrentRow() {
  outlined_.clear();
  const QModelIndex current = selection_.currentIndex();
  if (map_ != nullptr && current.isValid() && isVisible()) {
    const RowBytes bytes = DescribeRow(model_.Store(), static_cast<std::size_t>(current.row()));
    if (bytes.kind != RowBytes::Kind::kNone && bytes.size > 0) {
      const std::uint64_t end = bytes.address + bytes.size;
      outlined_.emplace_back(bytes.address, end);
      if (bytes.values && bytes.values->length > 0) {
        outlined_.emplace_back(bytes.values->start, bytes.values->start + bytes.values->length);
      }
      // What the row points to: its directories, strips, tiles, data; the
      // ranges whose offset lies in the row's bytes, in the map's order.
      const std::vector<MapRange>& ranges = map_->ranges;
      for (const std::uint32_t i : walk_->RangesFrom(bytes.address, end)) {
        outlined_.emplace_back(ranges[i].start, ranges[i].End());
      }
    }
  }
  update();
}

}  // namespace quorrin
