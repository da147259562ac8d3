#pragma once
// ListView: the window's list of rows, LstTags. It sizes its columns (wider
// V/Off. for a BigTIFF, the Value column always in view), tells why a Tag is
// red or shows a cut-off cell whole as a tooltip, selects rows for Find and
// Go to, and offers the context menu (a right click, Shift+F10 or the Menu
// key). The copy key and the menu's Copy ask the window to copy, as Show
// Bytes and Show in Map ask it for those panes; an offset that no row lists
// is handed on as a signal.

#include <QString>
#include <QTableView>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QItemSelectionModel;
class QContextMenuEvent;
class QMenu;

namespace quorrin {

class FilteredRows;
class ListingModel;
class MatchDelegate;

class ListView : public QTableView {
  Q_OBJECT

 public:
  static constexpr int kFontPointSize = 10;
  static constexpr int kColumnWidths[] = {70, 50, 50, 50, 70, 180};  // the seventh takes the rest
  // The Value column keeps at least this width in view.
  static constexpr int kMinimumLastColumnWidth = 60;
  // A tooltip shows at most this many characters of a cell cut off in its column.
  static constexpr int kMaxToolTipCharacters = 300;
  // Space above and below a row's text.
  static constexpr int kRowPadding = 4;

  // The width a column starts with: kColumnWidths, or wider where the font
  // needs more room for the column's usual raw text.
  static int InitialColumnWidth(int column, const QFont& font);

  ListView(ListingModel& model, QWidget* parent);

  // Rows are the listing's rows, whatever the view shows: the current one,
  // and the one to select (under a filter, the row shown nearest it).
  int CurrentRow() const;
  void SelectRow(std::size_t row);
  // From now on shows the rows of shown (a display filter's, or every row
  // as the filter bar adds them back) in place of the listing's. The panes
  // follow the current row through the selection model the view had first,
  // which stays over the listing's rows.
  void ShowOnly(FilteredRows& shown);
  // The selected rows as the saved listing writes them, in listing order;
  // nothing when they would take more than maxBytes.
  std::optional<std::string> SelectedRowsText(std::size_t maxBytes) const;
  // The tooltip of a cell: why a Tag is red, or the whole text of a cell cut off.
  QString CellToolTip(const QModelIndex& index) const;

  // Selects the row that a directory or the row's bytes start at offset
  // (OffsetNotListed when there is none); Go to Offset of the current row,
  // when it points somewhere.
  void GoToOffset(std::uint64_t offset);
  void GoToCurrentTarget();
  // Selects the row whose bytes hold address, or else the last row before it.
  void GoToAddress(std::uint64_t address);

  void SetBusy(bool busy);
  void ScrollToCurrent();
  // Go to and the structure tree: row becomes current, and the row left is
  // remembered for Back (Alt+Left, the mouse's back button); Forward goes
  // the other way. A new listing forgets them.
  void Visit(std::size_t row);
  bool GoBack();
  bool GoForward();
  // Marks text wherever the rows shown hold it (the find bar's text); empty marks nothing.
  void SetHighlight(const QString& text);

  // Where the user is: the current row by its start in the file, and how far
  // below the top of the view it stands.
  struct Place {
    std::uint64_t start = 0;
    int rowsAbove = 0;
  };
  std::optional<Place> CurrentPlace() const;
  // After a new listing of the same file: the row that starts where the
  // current row started becomes current again, at the same height in the view.
  void RestorePlace(const Place& place);

 signals:
  // The copy key or the context menu's Copy: the selected rows are to be copied.
  void CopyRequested();
  // Go to Offset found no row at offset.
  void OffsetNotListed(std::uint64_t offset);
  // The context menu's Show Bytes and Show in Map, for the current row.
  void BytesRequested();
  void MapRequested();

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  bool viewportEvent(QEvent* event) override;

 private:
  void BuildContextMenu();
  // The context menu for the row at a point of the viewport, or, from the
  // keys, for the current row.
  void ShowContextMenu(const QPoint& at);
  void ShowContextMenuForCurrentRow();
  // Widens Count to the widest count of the rows so far, as the model keeps it.
  void FitCountColumn();
  // Widens V/Off. once the listing shows a BigTIFF, and Address to the
  // digits of the file's last byte.
  void FitColumnsToLayout();
  void KeepLastColumnVisible(int resizedColumn);
  // Ctrl+Home, Ctrl+End: the first or last row becomes current and selected,
  // or, with Shift, the selection reaches it from the current row.
  void MoveToEnd(bool toEnd, bool extend);
  // The listing's row at a row of the view: the same unless a filter shows fewer.
  std::size_t ListingRow(int viewRow) const;
  void SelectViewRow(int viewRow);

  ListingModel& model_;
  MatchDelegate* matches_ = nullptr;
  QMenu* contextMenu_ = nullptr;
  QAction* copyItem_ = nullptr;
  QAction* copyValueItem_ = nullptr;
  QAction* goToItem_ = nullptr;
  QAction* showBytesItem_ = nullptr;
  QAction* showInMapItem_ = nullptr;
  QString contextValue_;  // the Value cell of the row the context menu was opened on
  int countDigits_ = 0;   // the most digits of a count the Count column was widened for
  bool fittingColumns_ = false;
  bool layoutFitted_ = false;  // the columns suit the listing's layout
  std::vector<std::size_t> backRows_;
  std::vector<std::size_t> forwardRows_;
  FilteredRows* shown_ = nullptr;
  QItemSelectionModel* rowSelection_ = nullptr;  // over the listing's model, for the panes
};

}  // namespace quorrin
