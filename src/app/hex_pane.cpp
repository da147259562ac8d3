/*
 * Shows a file's bytes as a scrolling grid of hex digits and text, tinted by the map ranges that
 * claim them, and ties that grid to the listing's current row. HexView draws only the lines in
 * view, reading them through a small cache. It turns keys, clicks, drags and the wheel into a
 * caret, an anchor and a selected span, and reports choices and copy requests as signals rather
 * than acting on them. HexPane owns the view, a status line, a context menu and the claims the
 * view reads, and it answers those signals. A chosen byte is traced to its owning row, which the
 * pane asks to have made current, and that row's spans come back as framed marks and a selection.
 */
#include "app/hex_pane.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "app/elided_label.h"
#include "app/list_view.h"
#include "app/listing_model.h"
#include "app/map_pane.h"
#include "app/model_job.h"
#include "app/pane_focus.h"
#include "app/qt_text.h"
#include "examine/row_bytes.h"
#include "listing/read_file.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

// Room left of the offsets, in pixels.
constexpr int kMargin = 6;
// Characters between the offset and the bytes, and between the bytes and their text.
constexpr int kColumnGap = 2;
// How much of its kind's colour a byte's background takes: enough to tell
// the kinds apart, little enough to read the digits on it.
constexpr double kTintShare = 0.38;
// The background share for a byte claimed by more than one range; it is higher than kTintShare, so
// overlaps are drawn stronger than any single kind's tint.
constexpr double kOverlapShare = 0.55;
// A diagonal hatch drawn over bytes of hatched kinds; those bytes keep the base background and
// take kUnclaimedText for their digits.
constexpr QColor kHatchColour{0xB8, 0xB8, 0xB8};
constexpr QColor kUnclaimedText{0x70, 0x70, 0x70};
// The colour of each line's offset digits, which are drawn apart from the byte runs.
constexpr QColor kOffsetText{0x60, 0x60, 0x60};

// Moves each channel from base toward colour by share, so 0 gives base and 1 gives colour. A red
// of 200 over a base red of 255 at 0.38 gives 255 + (200 - 255) * 0.38 = 234.1, which truncates to
// 234. Alpha is not carried over, so the result is opaque.
QColor Blend(const QColor& colour, const QColor& base, double share) {
  const auto mix = [share](int a, int b) { return static_cast<int>(b + (a - b) * share); };
  return {mix(colour.red(), base.red()), mix(colour.green(), base.green()), mix(colour.blue(), base.blue())};
}

QString Address(std::uint64_t value) { return QString::fromStdString(AddressText(value)); }

// Exactly one gives the singular. Every other count, zero included, is plural, and %L1 groups its
// digits by the locale.
QString Bytes(std::uint64_t count) {
  return count == 1 ? QStringLiteral("1 byte") : QStringLiteral("%L1 bytes").arg(count);
}

// "0x1A2, 12 bytes".
QString SpanText(const ByteSpan& span) {
  return Address(span.start) + QStringLiteral(", ") + Bytes(span.length);
}

// Only printable ASCII, 0x20 up to 0x7E, appears as itself in the text column; DEL and every other
// byte show as a dot.
char Printable(std::uint8_t byte) { return byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.'; }

// How a byte is drawn: its background, its hatch and its digits' colour.
struct ByteLook {
  QColor background;
  QColor text;
  // The selection clears this, so a selected byte never shows the hatch.
  bool hatched = false;
};

}  // namespace

// Metrics come from the system's fixed-width font, so every character has one advance, which
// HexColumn and TextColumn multiply by charWidth_. The vertical bar is always shown, so the
// viewport's width does not change with the file's length. Its actions and its value changes are
// handled separately, because in a long file one bar step stands for many lines.
HexView::HexView(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName(QStringLiteral("HexView"));
  setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  const QFontMetrics metrics(font());
  // A fraction of a pixel matters: a line's characters are drawn in runs, at their font's own advance.
  charWidth_ = std::max<qreal>(1, QFontMetricsF(font()).horizontalAdvance(QLatin1Char('0')));
  // Each line gets two pixels of leading, and ascent_ puts each line's baseline one pixel lower
  // than the font's ascent, measured from the line's top.
  lineHeight_ = metrics.height() + 2;
  ascent_ = metrics.ascent() + 1;
  setFocusPolicy(Qt::StrongFocus);
  // Without tracking, move events reach mouseMoveEvent only while a button is held, which is when
  // a drag selects.
  viewport()->setMouseTracking(false);
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &HexView::BarAction);
  connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &HexView::BarMoved);
  // Horizontal offsets are read from the bar at paint time, so a change only needs a repaint.
  connect(horizontalScrollBar(), &QScrollBar::valueChanged, viewport(), [this] { viewport()->update(); });
}

// Resetting shownStart_ makes the next paint reread the bytes rather than reuse the old file's
// cache. The caret is pulled inside the new length when the file has bytes; with an empty file it
// is left as it was. The bars are rebuilt before SetTopLine, so the old top line is clamped
// against the new line count.
void HexView::SetFile(ReadFile* file, const QString& why) {
  file_ = file;
  why_ = why;
  size_ = file != nullptr ? file->Length() : 0;
  shownStart_ = UINT64_MAX;
  shownBytes_.clear();
  if (size_ > 0) caret_ = std::min(caret_, size_ - 1);
  UpdateScrollBars();
  SetTopLine(topLine_);
  viewport()->update();
}

void HexView::SetClaims(const ByteClaims* claims) {
  claims_ = claims;
  viewport()->update();
}

// Rounds up, so a short last line counts; an empty file has no lines.
std::uint64_t HexView::LineCount() const {
  return size_ / kBytesPerLine + (size_ % kBytesPerLine != 0 ? 1 : 0);
}

// The lines that fit below the header, at least one even when the viewport is shorter than a line,
// so a page is never zero lines.
std::uint64_t HexView::VisibleLines() const {
  const int height = viewport()->height() - HeaderHeight();
  return static_cast<std::uint64_t>(std::max(1, height / lineHeight_));
}

std::uint64_t HexView::MaxTopLine() const {
  const std::uint64_t lines = LineCount();
  const std::uint64_t visible = VisibleLines();
  return lines > visible ? lines - visible : 0;
}

// Clamps the line and mirrors it onto the bar. When the bar has enough steps, one step is one
// line; otherwise the line maps to a share of the steps. The last top line is pinned to the bar's
// maximum, so rounding never leaves the bar short of its end.
void HexView::SetTopLine(std::uint64_t line) {
  topLine_ = std::min(line, MaxTopLine());
  QScrollBar& bar = *verticalScrollBar();
  const std::uint64_t most = MaxTopLine();
  int value = static_cast<int>(topLine_);
  if (most > static_cast<std::uint64_t>(kMaxScrollSteps)) {
    // A long file: the bar's steps stand for lines in proportion.
    const long double share = static_cast<long double>(topLine_) / static_cast<long double>(most);
    value = topLine_ == most ? kMaxScrollSteps : static_cast<int>(share * kMaxScrollSteps);
  }
  // syncingBar_ makes BarMoved ignore the valueChanged this raises. Otherwise a proportional value
  // would be turned back into a line, rounding topLine_ away from the one just set.
  syncingBar_ = true;
  bar.setValue(value);
  syncingBar_ = false;
  viewport()->update();
}

// Turns a bar value, as from a drag, into a top line: one line per step for short files, or a
// proportional share of MaxTopLine for long ones.
void HexView::BarMoved(int value) {
  if (syncingBar_) return;
  const std::uint64_t most = MaxTopLine();
  const auto step = static_cast<std::uint64_t>(std::max(0, value));
  if (most <= static_cast<std::uint64_t>(kMaxScrollSteps)) {
    topLine_ = std::min(step, most);
  } else {
    // most * step / steps, without passing 2^64 on the way.
    const auto steps = static_cast<std::uint64_t>(kMaxScrollSteps);
    topLine_ = std::min(most, most / steps * step + most % steps * step / steps);
  }
  viewport()->update();
}

// Runs when the bar reports an action, before the bar applies its new position. Each step or page
// case sets the top line itself through SetTopLine, which also sets the bar's value.
void HexView::BarAction(int action) {
  // Steps and pages move by whole lines, however many lines a step of the bar stands for.
  const std::uint64_t page = VisibleLines();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      SetTopLine(topLine_ + 1);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      // Decrements are guarded so they stay at or above zero, since lines are unsigned; increments
      // may overshoot, and SetTopLine clamps them.
      SetTopLine(topLine_ > 0 ? topLine_ - 1 : 0);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      SetTopLine(topLine_ + page);
      break;
    case QAbstractSlider::SliderPageStepSub:
      SetTopLine(topLine_ > page ? topLine_ - page : 0);
      break;
    case QAbstractSlider::SliderToMinimum:
      SetTopLine(0);
      break;
    case QAbstractSlider::SliderToMaximum:
      SetTopLine(MaxTopLine());
      break;
    default:
      return;  // a drag: the value says where
  }
  // The slider ends where this put it, not one of its own steps further.
  verticalScrollBar()->setSliderPosition(verticalScrollBar()->value());
}

// Rebuilds both bars from the current size and viewport. A short file gets one bar step per line
// and a page of the visible lines. A long file gets kMaxScrollSteps steps and a page in proportion
// to the share of lines in view, never below one step.
void HexView::UpdateScrollBars() {
  QScrollBar& vertical = *verticalScrollBar();
  const std::uint64_t most = MaxTopLine();
  const std::uint64_t visible = VisibleLines();
  // Guarded like SetTopLine, because setRange can clamp the bar's value and emit valueChanged,
  // which must not move topLine_.
  syncingBar_ = true;
  if (most <= static_cast<std::uint64_t>(kMaxScrollSteps)) {
    vertical.setRange(0, static_cast<int>(most));
    vertical.setPageStep(static_cast<int>(std::min<std::uint64_t>(visible, kMaxScrollSteps)));
  } else {
    vertical.setRange(0, kMaxScrollSteps);
    const long double share = static_cast<long double>(visible) / static_cast<long double>(LineCount());
    vertical.setPageStep(std::max(1, static_cast<int>(share * kMaxScrollSteps)));
  }
  vertical.setSingleStep(1);
  syncingBar_ = false;
  QScrollBar& horizontal = *horizontalScrollBar();
  // The horizontal range is how far the full line, margins included, overhangs the viewport; a
  // single step is one character, rounded up.
  const int width = static_cast<int>(std::ceil(LineCharacters() * charWidth_)) + 2 * kMargin;
  horizontal.setRange(0, std::max(0, width - viewport()->width()));
  horizontal.setPageStep(viewport()->width());
  horizontal.setSingleStep(static_cast<int>(std::ceil(charWidth_)));
}

// Counts the hex digits of the last valid offset, with a minimum of eight. A file of 0x100000000
// bytes ends at 0xFFFFFFFF and needs the minimum eight; one more byte ends at 0x100000000 and
// needs nine, which widens every column.
int HexView::OffsetDigits() const {
  int digits = 1;
  for (std::uint64_t last = size_ > 0 ? size_ - 1 : 0; last > 0xF; last >>= 4) ++digits;
  return std::max(8, digits);
}

// Each byte takes three characters, its two digits and a space, after the offset and the gap. With
// eight offset digits, byte 0 starts at column 10 and byte 1 at column 13; from the halfway byte
// on, every column sits one further right.
int HexView::HexColumn(int index) const {
  // A wider gap halfway along the line.
  return OffsetDigits() + kColumnGap + index * 3 + (index >= kBytesPerLine / 2 ? 1 : 0);
}

// The text starts after the last byte's two digits and the gap, with one character per byte, so
// TextColumn(kBytesPerLine) is the line's full width in characters.
int HexView::TextColumn(int index) const { return HexColumn(kBytesPerLine - 1) + 2 + kColumnGap + index; }

int HexView::LineCharacters() const { return TextColumn(kBytesPerLine); }

// One line's height plus two pixels, the last of which holds the rule drawn under the header.
int HexView::HeaderHeight() const { return lineHeight_ + 2; }

// The width that shows a whole line without horizontal scrolling: the text, both margins, the
// vertical bar and the frame on both sides.
int HexView::NaturalWidth() const {
  return static_cast<int>(std::ceil(LineCharacters() * charWidth_)) + 2 * kMargin +
         verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
}

// Builds one line as plain text with the same columns as the painted line. The offset is padded
// with zeros to OffsetDigits, each byte's digits are placed by padding to its HexColumn, and the
// characters follow. A short last line keeps blank hex columns, so its text still starts at
// TextColumn(0). Past the last line, or without a file, the result is empty.
QString HexView::LineText(std::uint64_t line) const {
  if (line >= LineCount() || file_ == nullptr) return {};
  const std::uint64_t start = line * kBytesPerLine;
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(kBytesPerLine, size_ - start));
  const std::vector<std::uint8_t> bytes = ReadAt(*file_, start, count);
  std::string text = HexText(start);
  text.insert(0, static_cast<std::size_t>(std::max(0, OffsetDigits() - static_cast<int>(text.size()))), '0');
  for (std::size_t i = 0; i < kBytesPerLine; ++i) {
    const int column = HexColumn(static_cast<int>(i));
    text.resize(static_cast<std::size_t>(column), ' ');
    if (i < count) AppendByte(text, bytes[i]);
  }
  text.resize(static_cast<std::size_t>(TextColumn(0)), ' ');
  for (std::size_t i = 0; i < count; ++i) text += Printable(bytes[i]);
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

// Caches one window of the file, keyed by start and count, so repaints of the same lines, such as
// after focus or selection changes, reread nothing. file_ must be set; SetFile clears the key
// whenever the file changes.
const std::vector<std::uint8_t>& HexView::ShownBytes(std::uint64_t start, std::size_t count) const {
  if (shownStart_ != start || shownBytes_.size() != count) {
    shownBytes_ = ReadAt(*file_, start, count);
    shownStart_ = start;
  }
  return shownBytes_;
}

// Sets the selection as given, without clamping its length, and puts both caret and anchor on its
// start, pulled inside the file. It emits no SelectionChanged, so callers that need the status
// updated call ShowSelection themselves.
void HexView::Select(const ByteSpan& span, bool scroll) {
  selection_ = span;
  caret_ = anchor_ = size_ > 0 ? std::min(span.start, size_ - 1) : 0;
  if (scroll && size_ > 0) {
    const std::uint64_t line = caret_ / kBytesPerLine;
    const std::uint64_t visible = VisibleLines();
    // Not in view: it comes a third of the way down.
    if (line < topLine_ || line >= topLine_ + visible)
      SetTopLine(line > visible / 3 ? line - visible / 3 : 0);
  }
  viewport()->update();
}

// Moves caret and anchor to the clamped address and scrolls just enough to show it, leaving the
// selection as it is.
void HexView::PlaceCaret(std::uint64_t address) {
  if (size_ == 0) return;
  caret_ = anchor_ = std::min(address, size_ - 1);
  EnsureVisible(caret_);
  viewport()->update();
}

void HexView::SetMarks(std::vector<ByteSpan> marks) {
  marks_ = std::move(marks);
  viewport()->update();
}

void HexView::EnsureVisible(std::uint64_t address) {
  const std::uint64_t line = address / kBytesPerLine;
  const std::uint64_t visible = VisibleLines();
  if (line < topLine_) {
    SetTopLine(line);
  } else if (line >= topLine_ + visible) {
    SetTopLine(line - visible + 1);
  }
}

// The selection spans anchor to caret with both ends included, so an anchor at 5 and a caret at 2
// select the four bytes 2 to 5. Without extend, the anchor follows the caret and one byte is
// selected. Unlike Select, this emits SelectionChanged.
void HexView::MoveCaret(std::uint64_t caret, bool extend) {
  if (size_ == 0) return;
  caret_ = std::min(caret, size_ - 1);
  if (!extend) anchor_ = caret_;
  const std::uint64_t first = std::min(anchor_, caret_);
  selection_ = {first, std::max(anchor_, caret_) - first + 1};
  EnsureVisible(caret_);
  viewport()->update();
  emit SelectionChanged();
}

// Maps a viewport point to a file offset. It gives nothing for the header, the offset column, the
// gaps between cells, or places past the file's end. The row is the y distance below the header in
// whole lines; x is shifted by the horizontal scroll and the margin before each byte's hex and
// text cells are tested.
std::optional<std::uint64_t> HexView::ByteAt(const QPoint& point) const {
  if (file_ == nullptr || point.y() < HeaderHeight()) return std::nullopt;
  const std::uint64_t line =
      topLine_ + static_cast<std::uint64_t>((point.y() - HeaderHeight()) / lineHeight_);
  const qreal x = point.x() + horizontalScrollBar()->value() - kMargin;
  std::optional<int> index;
  for (int i = 0; i < kBytesPerLine && !index; ++i) {
    // A byte's digits and the half character either side; its text character.
    const qreal hexLeft = HexColumn(i) * charWidth_ - charWidth_ / 2;
    if (x >= hexLeft && x < hexLeft + 3 * charWidth_) index = i;
    const qreal textLeft = TextColumn(i) * charWidth_;
    if (x >= textLeft && x < textLeft + charWidth_) index = i;
  }
  if (!index) return std::nullopt;
  const std::uint64_t address = line * kBytesPerLine + static_cast<std::uint64_t>(*index);
  if (line >= LineCount() || address >= size_) return std::nullopt;
  return address;
}

// The reverse of ByteAt for bytes in view: x falls one character into the byte's hex cell, between
// its two digits, and y falls on the middle of its line. Bytes outside the file, or on lines
// scrolled out of view, give nothing.
std::optional<QPoint> HexView::PointOf(std::uint64_t address) const {
  const std::uint64_t line = address / kBytesPerLine;
  if (address >= size_ || line < topLine_ || line >= topLine_ + VisibleLines()) return std::nullopt;
  const int column = HexColumn(static_cast<int>(address % kBytesPerLine));
  const auto x = static_cast<int>(kMargin + (column + 1) * charWidth_) - horizontalScrollBar()->value();
  const int y = HeaderHeight() + static_cast<int>(line - topLine_) * lineHeight_ + lineHeight_ / 2;
  return QPoint(x, y);
}

// Accepting the ShortcutOverride tells Qt the key is wanted here, so it arrives in keyPressEvent
// instead of firing a shortcut elsewhere.
bool HexView::event(QEvent* event) {
  if (event->type() == QEvent::ShortcutOverride) {
    // The copy keys copy bytes here, not the list's rows.
    const auto* key = static_cast<QKeyEvent*>(event);
    if (key->matches(QKeySequence::Copy) ||
        (key->key() == Qt::Key_C && key->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier))) {
      event->accept();
      return true;
    }
  }
  return QAbstractScrollArea::event(event);
}

// The copy keys are handled even for an empty file, and the pane reports when nothing is selected.
// The other keys move the caret through MoveCaret: Shift extends from the anchor, and Ctrl turns
// Home and End into the file's ends.
void HexView::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Copy)) {
    emit CopyHexRequested();
    return;
  }
  if (event->key() == Qt::Key_C && event->modifiers() == (Qt::ControlModifier | Qt::ShiftModifier)) {
    emit CopyArrayRequested();
    return;
  }
  if (size_ == 0) {
    QAbstractScrollArea::keyPressEvent(event);
    return;
  }
  const bool extend = event->modifiers().testFlag(Qt::ShiftModifier);
  const bool whole = event->modifiers().testFlag(Qt::ControlModifier);
  const std::uint64_t line = kBytesPerLine;
  const std::uint64_t page = VisibleLines() * line;
  const std::uint64_t last = size_ - 1;
  switch (event->key()) {
    case Qt::Key_Left:
      MoveCaret(caret_ > 0 ? caret_ - 1 : 0, extend);
      break;
    case Qt::Key_Right:
      MoveCaret(std::min(last, caret_ + 1), extend);
      break;
    case Qt::Key_Up:
      // Up and Down stay put when a whole line does not fit, rather than jumping to the file's
      // first or last byte.
      MoveCaret(caret_ >= line ? caret_ - line : caret_, extend);
      break;
    case Qt::Key_Down:
      MoveCaret(last - caret_ >= line ? caret_ + line : caret_, extend);
      break;
    case Qt::Key_PageUp:
      // Less than a page from the start, Page Up lands on the first line in the caret's column;
      // Page Down, short of a page, goes to the last byte.
      MoveCaret(caret_ >= page ? caret_ - page : caret_ % line, extend);
      break;
    case Qt::Key_PageDown:
      MoveCaret(last - caret_ >= page ? caret_ + page : last, extend);
      break;
    case Qt::Key_Home:
      // Home goes to the line's first byte. End goes to the line's last byte, or to the file's
      // last byte on a short final line.
      MoveCaret(whole ? 0 : caret_ - caret_ % line, extend);
      break;
    case Qt::Key_End:
      MoveCaret(whole ? last : std::min(last, caret_ - caret_ % line + line - 1), extend);
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Enter reports the caret's byte as chosen, and the pane traces it to its row.
      emit ByteChosen(caret_);
      break;
    default:
      QAbstractScrollArea::keyPressEvent(event);
      return;
  }
  event->accept();
}

// A plain left click sets caret and anchor directly and reports the byte as chosen, leaving the
// selection to whoever answers ByteChosen; a Shift-click extends through MoveCaret. Clicks off any
// byte, or with other buttons, go to the base class.
void HexView::mousePressEvent(QMouseEvent* event) {
  const std::optional<std::uint64_t> address = ByteAt(event->position().toPoint());
  if (event->button() != Qt::LeftButton || !address) {
    QAbstractScrollArea::mousePressEvent(event);
    return;
  }
  if (event->modifiers().testFlag(Qt::ShiftModifier)) {
    MoveCaret(*address, true);
  } else {
    caret_ = anchor_ = *address;
    emit ByteChosen(*address);
  }
  event->accept();
}

void HexView::mouseMoveEvent(QMouseEvent* event) {
  // A drag selects from the byte pressed on.
  if (!event->buttons().testFlag(Qt::LeftButton)) return;
  if (const std::optional<std::uint64_t> address = ByteAt(event->position().toPoint())) {
    // The check skips repeated moves within one byte, each of which would otherwise emit
    // SelectionChanged.
    if (*address != caret_) MoveCaret(*address, true);
  }
}

// Counts whole notches of 120 units; smaller deltas round to zero and are ignored, so the event
// passes on. Each notch moves kWheelLines lines, upward for positive deltas.
void HexView::wheelEvent(QWheelEvent* event) {
  const int notches = event->angleDelta().y() / 120;
  if (notches == 0) {
    event->ignore();
    return;
  }
  const auto lines = static_cast<std::uint64_t>(std::abs(notches) * kWheelLines);
  SetTopLine(notches > 0 ? (topLine_ > lines ? topLine_ - lines : 0) : topLine_ + lines);
  event->accept();
}

// A new height changes VisibleLines and MaxTopLine, so the bars are rebuilt and the top line is
// clamped again.
void HexView::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  UpdateScrollBars();
  SetTopLine(topLine_);
}

// The selection's colour and the caret's frame both depend on focus, so gaining or losing it
// repaints.
void HexView::focusInEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusInEvent(event);
  viewport()->update();
}

void HexView::focusOutEvent(QFocusEvent* event) {
  QAbstractScrollArea::focusOutEvent(event);
  viewport()->update();
}

// Every tooltip branch returns true, so the base class never shows a tip of its own; with no byte
// under the pointer or no map, any tip shown is hidden.
bool HexView::viewportEvent(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    // What claims the byte under the pointer, as the map names it.
    const auto* help = static_cast<QHelpEvent*>(event);
    const std::optional<std::uint64_t> address = ByteAt(help->pos());
    const ByteMap* map = claims_ != nullptr ? claims_->Map() : nullptr;
    if (!address || map == nullptr) {
      QToolTip::hideText();
      return true;
    }
    const std::vector<std::uint32_t> ranges = claims_->RangesAt(*address);
    QString text = Address(*address);
    // One line per claiming range, in the order RangesAt gives them, each with the range's name
    // and its span.
    for (const std::uint32_t index : ranges) {
      const MapRange& range = map->ranges[index];
      text += QStringLiteral("\n%1, %2")
                  .arg(ToQString(RangeName(*map, range)), SpanText({range.start, range.length}));
    }
    if (ranges.size() > 1) text += QStringLiteral("\nShared by %1 ranges").arg(ranges.size());
    QToolTip::showText(help->globalPos(), text, viewport());
    return true;
  }
  return QAbstractScrollArea::viewportEvent(event);
}

// Draws a message instead of bytes when there is no file or the file is empty; otherwise it draws
// the header, then one PaintLine per line in view. The bytes and claims for all those lines are
// fetched once, and each line gets pointers into them.
void HexView::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette& colours = palette();
  const QRect area = viewport()->rect();
  painter.fillRect(area, colours.color(QPalette::Base));
  painter.setFont(font());
  if (file_ == nullptr || size_ == 0) {
    painter.setPen(colours.color(QPalette::Text));
    const QString text = file_ == nullptr ? (why_.isEmpty() ? QStringLiteral("No file") : why_)
                                          : QStringLiteral("The file is empty.");
    painter.drawText(area.adjusted(kMargin, kMargin, -kMargin, -kMargin), Qt::AlignCenter | Qt::TextWordWrap,
                     text);
    return;
  }
  // left goes negative as the view scrolls right, so everything drawn from it shifts with the
  // horizontal bar.
  const int left = kMargin - horizontalScrollBar()->value();
  // The header: what each column holds, the bytes' places within a line.
  painter.fillRect(QRect(0, 0, area.width(), HeaderHeight()), colours.color(QPalette::Window));
  painter.setPen(colours.color(QPalette::WindowText));
  painter.drawText(left, ascent_, QStringLiteral("Offset"));
  QString places;
  for (int i = 0; i < kBytesPerLine; ++i) {
    painter.drawText(QPointF(left + HexColumn(i) * charWidth_, ascent_),
                     QStringLiteral("%1").arg(i, 2, 16, QLatin1Char('0')).toUpper());
    // The text column's header gives one hex digit per byte place and is drawn as a single string.
    places += QString::number(i, 16).toUpper();
  }
  painter.drawText(QPointF(left + TextColumn(0) * charWidth_, ascent_), places);
  painter.fillRect(QRect(0, HeaderHeight() - 1, area.width(), 1), colours.color(QPalette::Mid));

  painter.setClipRect(QRect(0, HeaderHeight(), area.width(), area.height() - HeaderHeight()));
  // One line more than fits covers a partly shown line at the bottom, and the count stops at the
  // file's last line. topLine_ is clamped to MaxTopLine, which is at most LineCount, whenever it
  // is set.
  const std::uint64_t lines = std::min(VisibleLines() + 1, LineCount() - topLine_);
  const std::uint64_t start = topLine_ * kBytesPerLine;
  // The last line may be short, so count stops at the file's end rather than at whole lines.
  const auto count = static_cast<std::size_t>(std::min(lines * kBytesPerLine, size_ - start));
  const std::vector<std::uint8_t>& bytes = ShownBytes(start, count);
  // Without claims, a vector of default claims of the same length keeps the per-line pointers in
  // range.
  const std::vector<ByteClaim> claims =
      claims_ != nullptr ? claims_->ClaimsIn(start, count) : std::vector<ByteClaim>(count);
  for (std::uint64_t line = 0; line < lines; ++line) {
    const std::size_t first = static_cast<std::size_t>(line) * kBytesPerLine;
    PaintLine(painter, topLine_ + line, HeaderHeight() + static_cast<int>(line) * lineHeight_,
              bytes.data() + first, claims.data() + first,
              std::min<std::size_t>(kBytesPerLine, count - first));
  }
}

// Paints one line in four passes, each drawn over the last: backgrounds for both columns, then the
// digits and characters, then frames for the current row's marks, then the caret's frame. bytes
// and claims point at this line's first byte and hold count entries.
void HexView::PaintLine(QPainter& painter, std::uint64_t line, int y, const std::uint8_t* bytes,
                        const ByteClaim* claims, std::size_t count) const {
  const QPalette& colours = palette();
  const QColor base = colours.color(QPalette::Base);
  const QColor text = colours.color(QPalette::Text);
  const bool focused = hasFocus();
  // Without focus, the selection takes a quieter fixed colour with black digits.
  const QColor selected =
      focused ? colours.color(QPalette::Active, QPalette::Highlight) : PaneFocus::kQuietSelection;
  const QColor selectedText =
      focused ? colours.color(QPalette::Active, QPalette::HighlightedText) : QColor(Qt::black);
  const ByteMap* map = claims_ != nullptr ? claims_->Map() : nullptr;
  const int left = kMargin - horizontalScrollBar()->value();
  const int baseline = y + ascent_;
  const std::uint64_t start = line * kBytesPerLine;
  const auto hexRect = [&](std::size_t i) {
    return QRectF(left + HexColumn(static_cast<int>(i)) * charWidth_ - charWidth_ / 2, y, 3 * charWidth_,
                  lineHeight_);
  };
  const auto textRect = [&](std::size_t i) {
    return QRectF(left + TextColumn(static_cast<int>(i)) * charWidth_, y, charWidth_, lineHeight_);
  };

  // The offset is the line's first byte, zero-padded to OffsetDigits as in LineText.
  std::string offset = HexText(start);
  offset.insert(0, static_cast<std::size_t>(std::max(0, OffsetDigits() - static_cast<int>(offset.size()))),
                '0');
  painter.setPen(kOffsetText);
  painter.drawText(left, baseline, QString::fromLatin1(offset.data(), static_cast<qsizetype>(offset.size())));

  // Each byte's look, then its background in both columns.
  ByteLook looks[kBytesPerLine];
  for (std::size_t i = 0; i < count; ++i) {
    ByteLook& look = looks[i];
    look.background = base;
    look.text = text;
    const ByteClaim& claim = claims[i];
    // A byte claimed more than once takes the overlap colour whatever its kinds. A single claim
    // takes its kind's tint, or for a hatched kind keeps the base background and greys its digits.
    // The selection then overrides all of this.
    if (map != nullptr && claim.claims > 1) {
      look.background = Blend(MapOverlapColour(), base, kOverlapShare);
    } else if (map != nullptr && claim.range != kNoRange) {
      const MapKind kind = map->ranges[claim.range].kind;
      look.hatched = MapKindHatched(kind);
      if (look.hatched) {
        look.text = kUnclaimedText;
      } else {
        look.background = Blend(MapKindColour(kind), base, kTintShare);
      }
    }
    if (selection_.Holds(start + i)) {
      look.background = selected;
      look.text = selectedText;
      look.hatched = false;
    }
    // The same look fills both the byte's hex cell and its text cell, with the hatch laid over the
    // fill.
    for (const QRectF& rect : {hexRect(i), textRect(i)}) {
      painter.fillRect(rect, look.background);
      if (look.hatched) painter.fillRect(rect, QBrush(kHatchColour, Qt::BDiagPattern));
    }
  }

  // The digits and the characters, in runs of one colour.
  for (std::size_t first = 0; first < count;) {
    // Groups neighbouring bytes that share a text colour into a run, drawn with two drawText
    // calls. The spaces between digits, counted after each byte's two digits, keep every byte at
    // its HexColumn, so the mid-line gap appears as one extra space.
    std::size_t end = first + 1;
    while (end < count && looks[end].text == looks[first].text) ++end;
    std::string digits;
    std::string characters;
    for (std::size_t i = first; i < end; ++i) {
      if (i > first)
        digits.append(
            static_cast<std::size_t>(HexColumn(static_cast<int>(i)) - HexColumn(static_cast<int>(i - 1)) - 2),
            ' ');
      AppendByte(digits, bytes[i]);
      characters += Printable(bytes[i]);
    }
    painter.setPen(looks[first].text);
    painter.drawText(QPointF(left + HexColumn(static_cast<int>(first)) * charWidth_, baseline),
                     QString::fromLatin1(digits.data(), static_cast<qsizetype>(digits.size())));
    painter.drawText(QPointF(left + TextColumn(static_cast<int>(first)) * charWidth_, baseline),
                     QString::fromLatin1(characters.data(), static_cast<qsizetype>(characters.size())));
    first = end;
  }

  // The current row's other bytes, framed where they meet the line.
  painter.setBrush(Qt::NoBrush);
  // Marks use the active highlight whatever the focus, one pixel wide and unfilled, so the
  // backgrounds show through.
  painter.setPen(QPen(colours.color(QPalette::Active, QPalette::Highlight), 1));
  const std::uint64_t end = start + count;
  for (const ByteSpan& mark : marks_) {
    // Only the part of each mark on this line is framed, from its first byte here to its last, so
    // a span across lines gets one frame per line in each column. The -1 keeps each frame's right
    // and bottom edges inside the cells.
    if (mark.start >= end || mark.End() <= start) continue;
    const auto from = static_cast<std::size_t>(std::max(mark.start, start) - start);
    const auto to = static_cast<std::size_t>(std::min(mark.End(), end) - start - 1);
    painter.drawRect(hexRect(from).united(hexRect(to)).adjusted(0, 0, -1, -1));
    painter.drawRect(textRect(from).united(textRect(to)).adjusted(0, 0, -1, -1));
  }
  // The caret, while the keys move it.
  if (focused && caret_ >= start && caret_ < end) {
    // Drawn last and in the text colour, so it shows over any mark frame on the same byte.
    const auto at = static_cast<std::size_t>(caret_ - start);
    painter.setPen(QPen(text, 1));
    painter.drawRect(hexRect(at).adjusted(0, 0, -1, -1));
    painter.drawRect(textRect(at).adjusted(0, 0, -1, -1));
  }
}

// Works out where the menu opens and whether a byte must be chosen first. A right click inside the
// selection leaves the selection alone, so the copy actions apply to all of it.
void HexView::contextMenuEvent(QContextMenuEvent* event) {
  QPoint at = event->pos();
  if (event->reason() == QContextMenuEvent::Keyboard) {
    // From the keys: at the caret, or the view's corner.
    at = PointOf(caret_).value_or(QPoint(kMargin, HeaderHeight()));
  } else if (const std::optional<std::uint64_t> address = ByteAt(at);
             address && !selection_.Holds(*address)) {
    // A click outside the selection chooses the byte first, as a left click does.
    caret_ = anchor_ = *address;
    // Choosing emits ByteChosen before the menu request, so the pane handles the byte before the
    // menu pops up.
    emit ByteChosen(*address);
  }
  // The pane pops the menu up at this global point.
  emit ContextMenuWanted(viewport()->mapToGlobal(at));
}

// Lays out the view above a one-line status label, hands the view the pane's claims, builds the
// context menu and connects the view's signals to the pane's handlers. The pane starts hidden, and
// showEvent is what first follows the current row.
HexPane::HexPane(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent)
    : QWidget(parent), model_(model), selection_(selection) {
  setObjectName(QStringLiteral("HexPane"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  view_ = new HexView(this);
  view_->SetClaims(&claims_);
  auto* status = new ElidedLabel(this);
  status->setObjectName(QStringLiteral("HexStatus"));
  status->setIndent(ListView::kRowPadding);
  status->setFixedHeight(status->sizeHint().height() + ListView::kRowPadding);
  status_ = status;
  column->addWidget(view_, 1);
  column->addWidget(status_);
  // A third of the natural width lets the pane be made narrower, with the horizontal bar taking
  // over.
  setMinimumWidth(view_->NaturalWidth() / 3);
  hide();

  menu_ = new QMenu(this);
  menu_->setObjectName(QStringLiteral("HexContextMenu"));
  const auto item = [this](const char* name, const char* text, const QKeySequence& keys) {
    QAction* made = menu_->addAction(QString::fromUtf8(text));
    made->setObjectName(QString::fromUtf8(name));
    // The keys are the view's own (and Ctrl+G the window's): shown, not bound here.
    made->setShortcut(keys);
    made->setShortcutContext(Qt::WidgetShortcut);
    made->setShortcutVisibleInContextMenu(true);
    return made;
  };
  connect(item("HexCopyHex", "Copy as &Hex Text", QKeySequence::Copy), &QAction::triggered, this,
          &HexPane::CopyHexText);
  connect(item("HexCopyArray", "Copy as &C Array", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)),
          &QAction::triggered, this, &HexPane::CopyCArray);
  menu_->addSeparator();
  connect(item("HexGoToAddress", "&Go to Address...", QKeySequence(Qt::CTRL | Qt::Key_G)),
          &QAction::triggered, this, &HexPane::GoToAddressRequested);
  // Select Row runs the same Choose that Enter does, on the view's caret.
  connect(item("HexSelectRow", "Select &Row", QKeySequence(Qt::Key_Return)), &QAction::triggered, this,
          [this] { Choose(view_->Caret()); });

  connect(view_, &HexView::ByteChosen, this, &HexPane::Choose);
  connect(view_, &HexView::SelectionChanged, this, &HexPane::ShowSelection);
  connect(view_, &HexView::CopyHexRequested, this, &HexPane::CopyHexText);
  connect(view_, &HexView::CopyArrayRequested, this, &HexPane::CopyCArray);
  connect(view_, &HexView::ContextMenuWanted, menu_, [this](const QPoint& at) { menu_->popup(at); });
  connect(&selection_, &QItemSelectionModel::currentRowChanged, this, [this] {
    // A byte chosen here is followed by Choose itself, where it is.
    if (!choice_) FollowCurrentRow(true);
  });
  // A reset invalidates every row, so the spans, marks, selection and status are cleared rather
  // than followed.
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    rowSpans_.reset();
    view_->SetMarks({});
    view_->Select({}, false);
    SetStatus(QString());
  });
}

// The pane keeps file_ for its own reads and size checks; the view gets the same file and the
// reason to show when there is none.
void HexPane::SetFile(ReadFile* file, const QString& why) {
  file_ = file;
  view_->SetFile(file, why);
}

// Clears the mapping flag and the claims' model, then refreshes the current row's marks and
// selection without scrolling.
void HexPane::Drop() {
  mapping_ = false;
  claims_.SetModel(nullptr);
  FollowCurrentRow(false);
}

// Marks the pane as waiting for a map, which Choose adds to its status when no row lists a byte.
void HexPane::ShowMapping() {
  Drop();
  mapping_ = true;
}

// Only a model with a map becomes the claims' model; otherwise the claims are cleared, as in Drop.
void HexPane::ShowModel(const std::shared_ptr<const FileModel>& model) {
  mapping_ = false;
  claims_.SetModel(model->map != nullptr ? model : nullptr);
  // What the current row points to is known now; the view stays where it is.
  FollowCurrentRow(false);
}

// Wanted is emitted on every show. Following the current row here also scrolls to it, since
// FollowCurrentRow leaves the selection alone while the pane is hidden.
void HexPane::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  emit Wanted();
  FollowCurrentRow(true);
}

// Recomputes the current row's spans and sets them as marks: its values, the spans it points to,
// then its own bytes. While the pane is hidden only the marks change. Otherwise a pending choice
// from Choose comes first, then the row's own span, and a row with no bytes empties the selection
// at the caret.
void HexPane::FollowCurrentRow(bool scroll) {
  rowSpans_.reset();
  const QModelIndex current = selection_.currentIndex();
  if (current.isValid()) {
    rowSpans_ = SpansOfRow(model_.Store(), claims_.Model(), static_cast<std::size_t>(current.row()));
  }
  std::vector<ByteSpan> marks;
  if (rowSpans_) {
    if (rowSpans_->values) marks.push_back(*rowSpans_->values);
    marks.insert(marks.end(), rowSpans_->pointed.begin(), rowSpans_->pointed.end());
    marks.push_back(rowSpans_->own);
  }
  view_->SetMarks(std::move(marks));
  if (!isVisible()) return;
  if (choice_) {
    view_->Select(choice_->span, false);
  } else if (rowSpans_) {
    view_->Select(rowSpans_->own, scroll);
  } else if (current.isValid()) {
    // A row of no bytes (the end of a block): nothing selected.
    view_->Select({view_->Caret(), 0}, false);
  }
  ShowSelection();
}

void HexPane::ShowSelection() {
  const ByteSpan& selected = view_->Selection();
  if (selected.length == 0) {
    // With nothing selected, the status gives the caret, or stays empty for an empty file.
    SetStatus(view_->Size() > 0 ? QStringLiteral("Caret at %1").arg(Address(view_->Caret())) : QString());
    return;
  }
  QString text = QStringLiteral("Selected ") + SpanText(selected);
  // The row's own span gets the row's details. The count of further targets adds those after the
  // first to those SpansOfRow left out, so three pointed and two left out read "and 4 more".
  if (rowSpans_ && selected == rowSpans_->own) {
    if (rowSpans_->values) text += QStringLiteral("; values ") + SpanText(*rowSpans_->values);
    if (!rowSpans_->pointed.empty()) {
      text += QStringLiteral("; points to ") + SpanText(rowSpans_->pointed.front());
      const std::size_t more = rowSpans_->pointed.size() - 1 + rowSpans_->pointedLeftOut;
      if (more > 0) text += QStringLiteral(" and %L1 more").arg(more);
    }
  } else if (rowSpans_ && rowSpans_->values && selected == *rowSpans_->values) {
    text += QStringLiteral(", the values of the row");
  } else if (const ByteMap* map = claims_.Map(); map != nullptr) {
    // Bytes chosen by the keys or the mouse: what holds their first.
    const std::vector<std::uint32_t> ranges = claims_.RangesAt(selected.start);
    if (!ranges.empty())
      text += QStringLiteral(", in ") + ToQString(RangeName(*map, map->ranges[ranges.front()]));
  }
  SetStatus(text);
}

void HexPane::SetStatus(const QString& text) {
  status_->setText(text);
  status_->setToolTip(text);
}

// Traces a byte to its owner. When a row owns it, the choice is held in choice_ while RowRequested
// asks for that row, so a currentRowChanged raised meanwhile is ignored, and FollowCurrentRow here
// selects the chosen claim's span. Otherwise the owner's span is selected, and the status says why
// no row lists the byte.
void HexPane::Choose(std::uint64_t address) {
  if (file_ == nullptr || address >= view_->Size()) return;
  const ByteOwner owner = OwnerOf(model_.Store(), claims_, address);
  if (owner.row) {
    choice_ = owner;
    emit RowRequested(*owner.row);
    // The row selected now, or current already: its spans, with the claim chosen selected.
    FollowCurrentRow(false);
    choice_.reset();
    // The caret stays on the byte chosen.
    view_->PlaceCaret(address);
    return;
  }
  view_->Select(owner.span, false);
  view_->PlaceCaret(address);
  const ByteMap* map = claims_.Map();
  QString text;
  if (map == nullptr) {
    text = QStringLiteral("No row lists %1").arg(Address(address));
    if (mapping_) text += QStringLiteral("; the file is being mapped");
  } else if (owner.range == kNoRange || MapKindHatched(map->ranges[owner.range].kind) ||
             map->ranges[owner.range].kind == MapKind::kPad) {
    // Hatched and pad kinds count as unclaimed; when a range holds the byte, its kind and span are
    // still given.
    text = QStringLiteral("Nothing claims %1").arg(Address(address));
    if (owner.range != kNoRange) {
      text += QStringLiteral(": %1, %2")
                  .arg(ToQString(MapKindName(map->ranges[owner.range].kind)), SpanText(owner.span));
    }
  } else {
    text = QStringLiteral("No row lists %1: %2, %3")
               .arg(Address(address), ToQString(RangeName(*map, map->ranges[owner.range])),
                    SpanText(owner.span));
  }
  SetStatus(text);
}

// A zero length still selects one byte, so there is something to see at the offset.
void HexPane::ShowBytes(std::uint64_t offset, std::uint64_t length) {
  view_->Select({offset, std::max<std::uint64_t>(length, 1)}, true);
  ShowSelection();
}

// Refuses offsets past the end with a status giving the file's size. Otherwise the caret moves
// there. With choose, the byte is traced to its row; without it, a selection already holding the
// offset is kept, and otherwise just that byte is selected.
void HexPane::GoToOffset(std::uint64_t offset, bool choose) {
  if (offset >= view_->Size()) {
    SetStatus(QStringLiteral("%1 lies past the end of the file, which has %2")
                  .arg(Address(offset), Bytes(view_->Size())));
    return;
  }
  view_->PlaceCaret(offset);
  if (choose) {
    Choose(offset);
  } else if (!view_->Selection().Holds(offset)) {
    view_->Select({offset, 1}, true);
    ShowSelection();
  }
}

// Reads the selection clipped to the file: a selection starting at 90 with length 20, in a
// 100-byte file, yields 10 bytes. An empty or out-of-file selection, or one over kMaxCopiedBytes,
// gives a status message and nothing.
std::optional<std::vector<std::uint8_t>> HexPane::SelectedBytes() {
  const ByteSpan& selected = view_->Selection();
  const std::uint64_t inFile =
      selected.start < view_->Size() ? std::min(selected.length, view_->Size() - selected.start) : 0;
  if (file_ == nullptr || inFile == 0) {
    SetStatus(QStringLiteral("No bytes are selected"));
    return std::nullopt;
  }
  if (inFile > kMaxCopiedBytes) {
    SetStatus(QStringLiteral("The selection is too large to copy: %1; at most %2")
                  .arg(Bytes(inFile), Bytes(kMaxCopiedBytes)));
    return std::nullopt;
  }
  return ReadAt(*file_, selected.start, static_cast<std::size_t>(inFile));
}

// The status reports the count actually copied, which after clipping may be less than the
// selection's length.
bool HexPane::CopyHexText() {
  const std::optional<std::vector<std::uint8_t>> bytes = SelectedBytes();
  if (!bytes) return false;
  QGuiApplication::clipboard()->setText(QString::fromStdString(HexBytesText(*bytes)));
  SetStatus(QStringLiteral("Copied %1 as hex text").arg(SpanText({view_->Selection().start, bytes->size()})));
  return true;
}

// Works as CopyHexText does, except that the selection's start is passed to CArrayText with the
// bytes.
bool HexPane::CopyCArray() {
  const std::optional<std::vector<std::uint8_t>> bytes = SelectedBytes();
  if (!bytes) return false;
  QGuiApplication::clipboard()->setText(QString::fromStdString(CArrayText(*bytes, view_->Selection().start)));
  SetStatus(
      QStringLiteral("Copied %1 as a C array").arg(SpanText({view_->Selection().start, bytes->size()})));
  return true;
}

}  // namespace quorrin
