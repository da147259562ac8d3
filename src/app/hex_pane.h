#pragma once
// HexPane: the whole file as a hex dump (View > Hex), offset, sixteen bytes
// and their text a line, each byte tinted by what claims it in the file's
// byte map (the map pane's colours; bytes nothing points to hatched, bytes
// two ranges share in red). It follows the current row of the list: the
// row's bytes are selected and scrolled to, an entry's values and what the
// row points to are framed. A click on a byte asks for the row that owns it
// by a signal, or says on the pane's status line that nothing claims it.
//
// However large the file, the view paints only the lines it shows and reads
// only their bytes, through the listing's stream; a scroll bar, whose range
// is an int, stands for the lines of a file of any size.

#include <QAbstractScrollArea>
#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "app/hex_claims.h"

class QItemSelectionModel;
class QLabel;
class QMenu;

namespace quorrin {

struct FileModel;
class ListingModel;
class ReadFile;

// The bytes of a file, a line of sixteen at a time, with a caret, a
// selection and framed spans; what claims each byte tints it.
class HexView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  static constexpr int kBytesPerLine = 16;
  // The scroll bar's most steps: a file of more lines maps them onto these.
  static constexpr int kMaxScrollSteps = 1 << 30;
  // Lines a turn of the mouse wheel moves.
  static constexpr int kWheelLines = 3;

  explicit HexView(QWidget* parent);

  // The bytes shown; nullptr shows none, with why in their place.
  void SetFile(ReadFile* file, const QString& why = QString());
  void SetClaims(const ByteClaims* claims);
  std::uint64_t Size() const { return size_; }
  std::uint64_t LineCount() const;
  std::uint64_t TopLine() const { return topLine_; }
  void SetTopLine(std::uint64_t line);
  // Whole lines the view shows.
  std::uint64_t VisibleLines() const;
  // A line as drawn: "00000010  4D 4D 00 2A ...  MM.*...".
  QString LineText(std::uint64_t line) const;
  // The width that shows a whole line, with the scroll bar and the frame.
  int NaturalWidth() const;

  std::uint64_t Caret() const { return caret_; }
  const ByteSpan& Selection() const { return selection_; }
  // Selects span and puts the caret on its first byte; scrolls it into view
  // when asked and not in view already.
  void Select(const ByteSpan& span, bool scroll);
  // Puts the caret on address and scrolls it into view; the selection stays.
  void PlaceCaret(std::uint64_t address);
  // Spans framed beside the selection: the current row's values and targets.
  void SetMarks(std::vector<ByteSpan> marks);
  // The byte at a point of the viewport, in its hex or its text column.
  std::optional<std::uint64_t> ByteAt(const QPoint& point) const;
  // Where byte address is drawn in the hex column, in viewport coordinates;
  // nothing when it is not in view.
  std::optional<QPoint> PointOf(std::uint64_t address) const;

 signals:
  // A click or Enter on a byte: the row that owns it is wanted.
  void ByteChosen(std::uint64_t address);
  // The keys or the mouse changed the selection.
  void SelectionChanged();
  // Ctrl+C and Ctrl+Shift+C in the view.
  void CopyHexRequested();
  void CopyArrayRequested();
  // A right click, Shift+F10 or the Menu key: the context menu, at a point of the screen.
  void ContextMenuWanted(const QPoint& at);

 protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void wheelEvent(QWheelEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;
  bool viewportEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // The columns, in characters from the line's left.
  int OffsetDigits() const;
  int HexColumn(int index) const;
  int TextColumn(int index) const;
  int LineCharacters() const;
  int HeaderHeight() const;
  std::uint64_t MaxTopLine() const;
  void UpdateScrollBars();
  void BarAction(int action);
  void BarMoved(int value);
  void MoveCaret(std::uint64_t caret, bool extend);
  void EnsureVisible(std::uint64_t address);
  // The bytes of the lines shown, read once for each place.
  const std::vector<std::uint8_t>& ShownBytes(std::uint64_t start, std::size_t count) const;
  void PaintLine(QPainter& painter, std::uint64_t line, int y, const std::uint8_t* bytes,
                 const ByteClaim* claims, std::size_t count) const;

  ReadFile* file_ = nullptr;
  QString why_;
  const ByteClaims* claims_ = nullptr;
  std::uint64_t size_ = 0;
  std::uint64_t topLine_ = 0;
  bool syncingBar_ = false;
  std::uint64_t caret_ = 0;
  std::uint64_t anchor_ = 0;  // where a selection made by the keys or the mouse began
  ByteSpan selection_;
  std::vector<ByteSpan> marks_;
  qreal charWidth_ = 8;
  int lineHeight_ = 16;
  int ascent_ = 12;
  mutable std::uint64_t shownStart_ = UINT64_MAX;
  mutable std::vector<std::uint8_t> shownBytes_;
};

class HexPane : public QWidget {
  Q_OBJECT

 public:
  // The most bytes a copy takes: its text stays within what the clipboard holds.
  static constexpr std::uint64_t kMaxCopiedBytes = std::uint64_t{8} << 20;

  HexPane(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent);

  HexView* View() const { return view_; }
  // The pane's status line: the selection's offset and length, or what a click found.
  QLabel* Status() const { return status_; }
  QMenu* ContextMenu() const { return menu_; }

  // The stream the rows were read from; nullptr while there is none (the
  // file changed on disk, or a new listing is about to replace it), with why.
  void SetFile(ReadFile* file, const QString& why = QString());
  // The file's model: dropped, being made, or made.
  void Drop();
  void ShowMapping();
  void ShowModel(const std::shared_ptr<const FileModel>& model);
  const ByteMap* Map() const { return claims_.Map(); }
  bool IsMapping() const { return mapping_; }

  // Selects length bytes at offset and scrolls them into view (Show in Hex).
  void ShowBytes(std::uint64_t offset, std::uint64_t length);
  // Go to Address: puts the caret on offset, in view. Chosen, the byte is
  // chosen as a click chooses it; otherwise the selection stays where it
  // holds offset, else becomes that byte.
  void GoToOffset(std::uint64_t offset, bool choose);
  // A byte chosen (a click, Enter): its owner row is asked for, and
  // selected bytes and the status line say what claims it.
  void Choose(std::uint64_t address);
  // Copies the selection, as hex text or as a C array; false, with the
  // status line saying why, when there is nothing to copy or too much.
  bool CopyHexText();
  bool CopyCArray();

 signals:
  // The pane is shown: the file's model is wanted for the tints.
  void Wanted();
  // The row that owns a chosen byte is to be selected.
  void RowRequested(std::size_t row);
  // The context menu's Go to Address...
  void GoToAddressRequested();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FollowCurrentRow(bool scroll);
  void ShowSelection();
  std::optional<std::vector<std::uint8_t>> SelectedBytes();
  void SetStatus(const QString& text);

  const ListingModel& model_;
  const QItemSelectionModel& selection_;
  ReadFile* file_ = nullptr;
  ByteClaims claims_;
  bool mapping_ = false;
  HexView* view_ = nullptr;
  QLabel* status_ = nullptr;
  QMenu* menu_ = nullptr;
  std::optional<RowSpans> rowSpans_;
  // A byte chosen in the pane whose row is being selected: the pane keeps
  // its place and selects the claim chosen, not the row's own bytes.
  std::optional<ByteOwner> choice_;
};

}  // namespace quorrin
