/*
 * The listing's table: it sets the font, fixed row heights and column widths that fit the platform
 * font, and shrinks other columns so the Value column stays in view. ShowOnly can put the table
 * over a filtered model; view rows then map to listing rows through FilteredRows, and the view's
 * current row is copied into the selection model kept from the listing model, which the other
 * panes follow. Visit, GoBack and GoForward keep back and forward stacks of listing rows, which
 * are cleared on a model reset together with the fitted widths. The context menu, the keys and the
 * back and forward mouse buttons reach the same requests as the window's menus, through signals
 * and the slots here.
 */
#include "app/list_view.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QMouseEvent>
#include <QScrollBar>
#include <QToolTip>
#include <algorithm>
#include <utility>
#include <vector>

#include "app/filtered_rows.h"
#include "app/listing_model.h"
#include "app/match_delegate.h"
#include "examine/row_bytes.h"

namespace quorrin {

namespace {

// What a raw column usually holds, as a number of characters from an alphabet.
// A column is made wide enough for it where the platform's font is wider than
// the one the widths were made for, so that the eight hexadecimal digits of
// V/Off. are never cut short.
struct RawColumnText {
  int characters;
  const char* alphabet;
};
constexpr const char* kHexDigits = "0123456789ABCDEF";
constexpr const char* kDecimalDigits = "0123456789";
// One entry per column, in column order, indexed by the same column number as kColumnWidths; the
// last entry measures to the margins alone, so the designed width decides that column.
constexpr RawColumnText kUsualRawText[] = {{6, kHexDigits},     {5, kDecimalDigits}, {2, kDecimalDigits},
                                           {5, kDecimalDigits}, {8, kHexDigits},     {0, ""}};
// A BigTIFF's value fields are 8 bytes: sixteen digits in V/Off.
constexpr RawColumnText kBigTiffValueOffset = {16, kHexDigits};
// The space a table cell leaves beside its text, on both sides together.
constexpr int kCellTextMargins = 8;

// The width of a cell that holds the given raw text in the given font.
int RawTextWidth(const RawColumnText& text, const QFont& font) {
  const QFontMetrics metrics(font);
  int widestCharacter = 0;
  // The widest glyph of the alphabet times the count gives a worst-case width: eight hex digits
  // whose widest glyph is 7 px, plus the 8 px margins, take 64 px.
  for (const char* character = text.alphabet; *character != '\0'; ++character) {
    widestCharacter = std::max(widestCharacter, metrics.horizontalAdvance(QLatin1Char(*character)));
  }
  return text.characters * widestCharacter + kCellTextMargins;
}

}  // namespace

int ListView::InitialColumnWidth(int column, const QFont& font) {
  // The larger of the designed and the measured width, so a font can only widen a column, never
  // narrow it.
  return std::max(kColumnWidths[column], RawTextWidth(kUsualRawText[column], font));
}

ListView::ListView(ListingModel& model, QWidget* parent) : QTableView(parent), model_(model) {
  setObjectName(QStringLiteral("LstTags"));
  QFont font = QApplication::font();
  font.setPointSize(kFontPointSize);
  setFont(font);
  setModel(&model_);
  // This selection model over the listing model is kept; the setModel in ShowOnly later gives the
  // view a new one over the filter.
  rowSelection_ = selectionModel();
  matches_ = new MatchDelegate(this);
  setItemDelegate(matches_);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  setSelectionMode(QAbstractItemView::ExtendedSelection);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setShowGrid(false);
  setWordWrap(false);
  setSortingEnabled(false);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setContextMenuPolicy(Qt::DefaultContextMenu);
  // Tab leaves the list for the window's other panes.
  setTabKeyNavigation(false);
  QHeaderView* rows = verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(0);
  // Every row takes the font's height plus padding, and Fixed mode keeps the view from sizing rows
  // to their contents.
  rows->setDefaultSectionSize(QFontMetrics(font).height() + kRowPadding);
  QHeaderView* header = horizontalHeader();
  header->setFont(font);
  header->setSectionsMovable(false);
  header->setHighlightSections(false);
  header->setStretchLastSection(true);
  for (int column = 0; column < static_cast<int>(std::size(kColumnWidths)); ++column) {
    header->resizeSection(column, InitialColumnWidth(column, font));
  }
  // A column widened by a drag or fitted to its contents (a double-click on
  // its border) never pushes the Value column out of view.
  connect(header, &QHeaderView::sectionResized, this,
          [this](int column, int, int) { KeepLastColumnVisible(column); });
  // The file's layout is known once its header rows are shown.
  connect(&model_, &QAbstractItemModel::rowsInserted, this, &ListView::FitColumnsToLayout);
  // Each batch of inserted rows may bring a longer count than the column can show.
  connect(&model_, &QAbstractItemModel::rowsInserted, this, &ListView::FitCountColumn);
  // A new listing may be another file: its widths are fitted again, the count width is measured
  // again, and the history is dropped because its row numbers belonged to the old rows.
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    layoutFitted_ = false;
    countDigits_ = 0;
    backRows_.clear();
    forwardRows_.clear();
  });
  BuildContextMenu();
}

void ListView::FitColumnsToLayout() {
  const FileFacts& file = model_.Store().File();
  // rowsInserted fires for every batch, so the fitting runs once per listing, and only after the
  // file's size is known.
  if (layoutFitted_ || file.size == 0) return;
  layoutFitted_ = true;
  QHeaderView* header = horizontalHeader();
  const auto widen = [header](int column, const RawColumnText& text) {
    const int width = RawTextWidth(text, header->font());
    if (header->sectionSize(column) < width) header->resizeSection(column, width);
  };
  if (file.bigTiff) widen(kValueOffset, kBigTiffValueOffset);
  // Addresses take as many digits as the file's last byte.
  int addressDigits = 1;
  // For a file of 0x12345 bytes the last byte is 0x12344; four shifts bring it down to 0x1, so the
  // column is made wide enough for five digits.
  for (std::uint64_t last = file.size - 1; last > 0xF; last >>= 4) ++addressDigits;
  widen(kAddress, {addressDigits, kHexDigits});
}

void ListView::FitCountColumn() {
  // Counts are mostly short; a count of ten digits or more must still show whole.
  const std::size_t digits = model_.LongestCount();
  // The column only grows: a count no longer than the widest already fitted, or than the usual
  // width, leaves it as it is.
  if (static_cast<int>(digits) <= std::max(countDigits_, kUsualRawText[kCount].characters)) return;
  countDigits_ = static_cast<int>(digits);
  // Measured as a run of each digit: characters of fractional widths add up
  // to more than one character's width times the count.
  const QFontMetrics metrics(horizontalHeader()->font());
  int width = 0;
  for (const char* digit = kDecimalDigits; *digit != '\0'; ++digit) {
    width = std::max(width, metrics.horizontalAdvance(QString(countDigits_, QLatin1Char(*digit))));
  }
  width += kCellTextMargins + 1;
  if (horizontalHeader()->sectionSize(kCount) < width) horizontalHeader()->resizeSection(kCount, width);
}

void ListView::BuildContextMenu() {
  contextMenu_ = new QMenu(this);
  contextMenu_->setObjectName(QStringLiteral("ListContextMenu"));
  const auto item = [this](const char* name, const char* text) {
    QAction* made = contextMenu_->addAction(QString::fromUtf8(text));
    made->setObjectName(QString::fromUtf8(name));
    return made;
  };
  copyItem_ = item("ContextCopy", "&Copy");
  copyValueItem_ = item("ContextCopyValue", "Copy &Value");
  contextMenu_->addSeparator();
  goToItem_ = item("ContextGoToTarget", "&Go to Target");
  showBytesItem_ = item("ContextShowBytes", "Show &Bytes");
  showInMapItem_ = item("ContextShowInMap", "Show in &Map");
  connect(copyItem_, &QAction::triggered, this, &ListView::CopyRequested);
  // contextValue_ is taken when the menu opens, so Copy Value copies the Value cell of the row the
  // menu was opened on.
  connect(copyValueItem_, &QAction::triggered, this,
          [this] { QGuiApplication::clipboard()->setText(contextValue_); });
  connect(goToItem_, &QAction::triggered, this, &ListView::GoToCurrentTarget);
  connect(showBytesItem_, &QAction::triggered, this, &ListView::BytesRequested);
  connect(showInMapItem_, &QAction::triggered, this, &ListView::MapRequested);
}

void ListView::ShowContextMenu(const QPoint& at) {
  const QModelIndex index = indexAt(at);
  // A click outside the selection selects the clicked row alone, so the menu's actions apply to
  // that row.
  if (index.isValid() && !selectionModel()->isRowSelected(index.row(), QModelIndex())) {
    SelectViewRow(index.row());
  } else if (index.isValid()) {
    // A click inside the selection keeps it, and the row clicked becomes current.
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  }
  const int current = CurrentRow();
  // The items are enabled from the current row: Go to Target needs a target, and Show Bytes and
  // Show in Map need bytes of the row's own.
  const RowBytes bytes =
      current >= 0 ? DescribeRow(model_.Store(), static_cast<std::size_t>(current)) : RowBytes();
  contextValue_ = current >= 0 ? model_.index(current, kValue).data().toString() : QString();
  copyItem_->setEnabled(selectionModel()->hasSelection());
  copyValueItem_->setEnabled(!contextValue_.isEmpty());
  goToItem_->setEnabled(bytes.target.has_value());
  const bool ownBytes = bytes.kind != RowBytes::Kind::kNone;
  showBytesItem_->setEnabled(ownBytes);
  showInMapItem_->setEnabled(ownBytes);
  contextMenu_->popup(viewport()->mapToGlobal(at));
}

void ListView::ShowContextMenuForCurrentRow() {
  // Beside the current row's start, or at the top of the list without one.
  const QRect row = visualRect(currentIndex());
  // The menu opens one row-height in from the row's left edge, at its vertical middle; a row
  // scrolled out of view falls back to the corner.
  const QPoint at = row.isValid() && viewport()->rect().intersects(row)
                        ? QPoint(row.left() + row.height(), row.center().y())
                        : QPoint(0, 0);
  ShowContextMenu(at);
}

void ListView::contextMenuEvent(QContextMenuEvent* event) {
  if (event->reason() == QContextMenuEvent::Keyboard) {
    ShowContextMenuForCurrentRow();
  } else {
    ShowContextMenu(event->pos());
  }
  event->accept();
}

int ListView::CurrentRow() const {
  const QModelIndex current = currentIndex();
  // Under a filter the view row is turned into a listing row; -1 stands for no current row.
  return current.isValid() ? static_cast<int>(ListingRow(current.row())) : -1;
}

std::size_t ListView::ListingRow(int viewRow) const {
  return shown_ != nullptr ? shown_->ListingRow(viewRow) : static_cast<std::size_t>(viewRow);
}

void ListView::SelectRow(std::size_t row) {
  // SelectRow takes a listing row: one past the model is ignored, and under a filter the nearest
  // shown row is selected, or none when there is none.
  if (row >= static_cast<std::size_t>(model_.rowCount())) return;
  if (shown_ == nullptr) {
    SelectViewRow(static_cast<int>(row));
  } else if (const std::optional<int> shownRow = shown_->NearestShownRow(row)) {
    SelectViewRow(*shownRow);
  }
}

void ListView::SelectViewRow(int viewRow) {
  const QModelIndex index = model()->index(viewRow, 0);
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

void ListView::ShowOnly(FilteredRows& shown) {
  if (&shown == shown_) return;
  // A new model resets the columns: the user's widths are kept.
  const QByteArray columns = horizontalHeader()->saveState();
  shown_ = &shown;
  setModel(&shown);
  horizontalHeader()->restoreState(columns);
  // The panes follow the row current in the view.
  connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    if (!current.isValid()) return;
    rowSelection_->setCurrentIndex(model_.index(static_cast<int>(ListingRow(current.row())), 0),
                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  });
}

void ListView::ScrollToCurrent() { scrollTo(currentIndex()); }

void ListView::Visit(std::size_t row) {
  if (row >= static_cast<std::size_t>(model_.rowCount())) return;
  const int current = CurrentRow();
  // Only a move to a different row is recorded, and a new visit empties the forward stack.
  if (current >= 0 && static_cast<std::size_t>(current) != row) {
    backRows_.push_back(static_cast<std::size_t>(current));
    forwardRows_.clear();
  }
  SelectRow(row);
}

bool ListView::GoBack() {
  if (backRows_.empty()) return false;
  // The row left behind goes onto the forward stack so that GoForward can come back to it.
  if (CurrentRow() >= 0) forwardRows_.push_back(static_cast<std::size_t>(CurrentRow()));
  const std::size_t row = backRows_.back();
  backRows_.pop_back();
  SelectRow(row);
  return true;
}

bool ListView::GoForward() {
  if (forwardRows_.empty()) return false;
  if (CurrentRow() >= 0) backRows_.push_back(static_cast<std::size_t>(CurrentRow()));
  const std::size_t row = forwardRows_.back();
  forwardRows_.pop_back();
  SelectRow(row);
  return true;
}

void ListView::SetHighlight(const QString& text) {
  if (text == matches_->Needle()) return;
  matches_->SetNeedle(text);
  viewport()->update();
}

std::optional<ListView::Place> ListView::CurrentPlace() const {
  const int current = CurrentRow();
  if (current < 0) return std::nullopt;
  const RowFacts facts = model_.Store().Facts(static_cast<std::size_t>(current));
  if (facts.kind == RowKind::kNone) return std::nullopt;
  // rowsAbove is the distance in view rows from the top visible row to the current row, so
  // RestorePlace can put the row back at the same height.
  return Place{facts.start, currentIndex().row() - rowAt(0)};
}

void ListView::RestorePlace(const Place& place) {
  const RowStore& store = model_.Store();
  // A row starting at the same address is preferred, then the row holding it, so a place survives
  // a reload whose rows differ.
  std::optional<std::size_t> row = store.RowStartingAt(place.start);
  if (!row) row = store.RowAtAddress(place.start);
  if (!row || *row >= static_cast<std::size_t>(model_.rowCount())) return;
  SelectRow(*row);
  if (shown_ != nullptr) return;  // the filter's rows are still to come
  const int topRow = std::max(0, static_cast<int>(*row) - place.rowsAbove);
  // The scroll bar counts items in per-item mode and pixels otherwise; every row has the same
  // height, so rowHeight(0) converts. Row 120 with 5 rows above gives top row 115, which is 2300
  // at 20 px a row.
  const int step = verticalScrollMode() == QAbstractItemView::ScrollPerItem ? 1 : rowHeight(0);
  verticalScrollBar()->setValue(topRow * step);
}

std::optional<std::string> ListView::SelectedRowsText(std::size_t maxBytes) const {
  // Row ranges, not indexes: a selection of a million rows stays a few ranges.
  std::vector<std::pair<int, int>> ranges;
  for (const QItemSelectionRange& range : selectionModel()->selection()) {
    ranges.emplace_back(range.top(), range.bottom());
  }
  // Sorted, so the text comes out in row order; nextRow below makes rows covered by an earlier
  // range be written only once.
  std::sort(ranges.begin(), ranges.end());
  std::string text;
  const auto tooMuch = [](std::string&) { return false; };
  int nextRow = 0;
  for (const auto& [top, bottom] : ranges) {
    const int first = std::max(top, nextRow);
    if (first > bottom) continue;
    // Under a filter, each row shown stands for a row of the listing of its own.
    const int runs = shown_ != nullptr ? bottom - first + 1 : 1;
    for (int run = 0; run < runs; ++run) {
      const std::size_t from = ListingRow(first + run);
      const std::size_t to = shown_ != nullptr ? from + 1 : static_cast<std::size_t>(bottom) + 1;
      // Any failure of WriteRowsText gives no text at all rather than part of a copy.
      if (!model_.WriteRowsText(from, to, text, maxBytes + 1, tooMuch)) return std::nullopt;
    }
    nextRow = bottom + 1;
  }
  return text;
}

QString ListView::CellToolTip(const QModelIndex& index) const {
  if (!index.isValid()) return {};
  const QString why = index.data(Qt::ToolTipRole).toString();
  // A tooltip from the model wins; otherwise a tip shows only when the cell's text is wider than
  // its room, cut at kMaxToolTipCharacters with an ellipsis.
  if (!why.isEmpty()) return why;
  const QString text = index.data().toString();
  const int room = visualRect(index).width() - kCellTextMargins;
  if (text.isEmpty() || fontMetrics().horizontalAdvance(text) <= room) return {};
  if (text.size() <= kMaxToolTipCharacters) return text;
  return text.left(kMaxToolTipCharacters) + QChar(0x2026);
}

void ListView::GoToOffset(std::uint64_t offset) {
  // Only a row that starts exactly at offset counts; otherwise OffsetNotListed is emitted instead
  // of moving.
  const std::optional<std::size_t> row = model_.Store().RowStartingAt(offset);
  if (row && *row < static_cast<std::size_t>(model_.rowCount())) {
    Visit(*row);
  } else {
    emit OffsetNotListed(offset);
  }
}

void ListView::GoToCurrentTarget() {
  const int current = CurrentRow();
  if (current < 0) return;
  const RowBytes bytes = DescribeRow(model_.Store(), static_cast<std::size_t>(current));
  if (bytes.target) GoToOffset(*bytes.target);
}

void ListView::GoToAddress(std::uint64_t address) {
  // Any row holding the address will do; with none, nothing happens.
  if (const std::optional<std::size_t> row = model_.Store().RowAtAddress(address)) Visit(*row);
}

void ListView::SetBusy(bool busy) {
  if (busy) {
    viewport()->setCursor(Qt::BusyCursor);
  } else {
    viewport()->unsetCursor();
  }
}

void ListView::KeepLastColumnVisible(int resizedColumn) {
  constexpr int kLastColumn = kColumnCount - 1;
  // resizeSection below emits sectionResized, which calls back here, so fittingColumns_ stops that
  // re-entry; resizing the last column itself needs no room.
  if (fittingColumns_ || resizedColumn == kLastColumn) return;
  QHeaderView* header = horizontalHeader();
  const int room = viewport()->width() - kMinimumLastColumnWidth;
  int used = 0;
  for (int column = 0; column < kLastColumn; ++column) used += header->sectionSize(column);
  // With a viewport of 800 px and a minimum last column of 100 px the room is 700; other columns
  // using 760 px leave an excess of 60 to take back.
  int excess = used - room;
  if (excess <= 0) return;
  // The column just resized gives the room back first, then the others from the right.
  std::vector<int> order;
  if (resizedColumn >= 0) order.push_back(resizedColumn);
  for (int column = kLastColumn - 1; column >= 0; --column) {
    if (column != resizedColumn) order.push_back(column);
  }
  fittingColumns_ = true;
  for (const int column : order) {
    const int size = header->sectionSize(column);
    // A column gives back at most what lies above the header's minimum section size.
    const int give = std::min(excess, std::max(0, size - header->minimumSectionSize()));
    if (give > 0) header->resizeSection(column, size - give);
    excess -= give;
    if (excess <= 0) break;
  }
  fittingColumns_ = false;
}

void ListView::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Menu ||
      (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier)) {
    ShowContextMenuForCurrentRow();
    return;
  }
  if (event->matches(QKeySequence::Copy)) {
    // The list's own copy takes one cell; the keys do what Edit > Copy does.
    emit CopyRequested();
    return;
  }
  const bool toEnd = event->key() == Qt::Key_End;
  // Only Ctrl+Home and Ctrl+End are taken here; the plain keys go on to the table.
  if ((toEnd || event->key() == Qt::Key_Home) && (event->modifiers() & Qt::ControlModifier) != 0) {
    // The table only moves the current row with Ctrl; the selection goes with it here.
    MoveToEnd(toEnd, (event->modifiers() & Qt::ShiftModifier) != 0);
    return;
  }
  QTableView::keyPressEvent(event);
}

void ListView::mousePressEvent(QMouseEvent* event) {
  // The mouse's back and forward buttons walk the same history as GoBack and GoForward.
  if (event->button() == Qt::BackButton || event->button() == Qt::ForwardButton) {
    if (event->button() == Qt::BackButton) {
      GoBack();
    } else {
      GoForward();
    }
    event->accept();
    return;
  }
  QTableView::mousePressEvent(event);
}

void ListView::MoveToEnd(bool toEnd, bool extend) {
  const QAbstractItemModel& rows = *model();
  if (rows.rowCount() == 0) return;
  const int target = toEnd ? rows.rowCount() - 1 : 0;
  // Without a current row the anchor is the target itself, so Shift selects just that row.
  const int anchor = currentIndex().isValid() ? currentIndex().row() : target;
  if (!extend) {
    SelectViewRow(target);
    return;
  }
  const QModelIndex index = rows.index(target, 0);
  // NoUpdate moves the current row without touching the selection, so the select below sets
  // exactly the rows from anchor to target.
  selectionModel()->setCurrentIndex(index, QItemSelectionModel::NoUpdate);
  selectionModel()->select(
      QItemSelection(rows.index(std::min(anchor, target), 0), rows.index(std::max(anchor, target), 0)),
      QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  scrollTo(index);
}

bool ListView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    const auto* help = static_cast<QHelpEvent*>(event);
    const QString tip = CellToolTip(indexAt(help->pos()));
    if (tip.isEmpty()) {
      QToolTip::hideText();
    } else {
      QToolTip::showText(help->globalPos(), tip, viewport());
    }
    // Returning true takes the event, so the table shows no tooltip of its own.
    return true;
  }
  // A resize of the viewport passes -1, so columns give back room from the right.
  if (event->type() == QEvent::Resize) KeepLastColumnVisible(-1);
  return QTableView::viewportEvent(event);
}

}  // namespace quorrin
