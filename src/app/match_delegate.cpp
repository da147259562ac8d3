/*
 * Paints list cells with every case-insensitive occurrence of the needle filled in kMatchColour
 * behind the text, and indents Identification cells by their depth role with one grey guide line
 * per level. paint does the indent and guides, then hands the narrowed rect to PaintCell.
 * PaintCell falls back to the stock delegate when nothing matches. When something does, it draws
 * the style's background, the marks and the text itself, so that the marks sit under the letters.
 */
#include "app/match_delegate.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <algorithm>

#include "app/listing_model.h"

namespace quorrin {

std::vector<std::pair<qsizetype, qsizetype>> MatchDelegate::Matches(const QString& text,
                                                                    const QString& needle) {
  std::vector<std::pair<qsizetype, qsizetype>> matches;
  // Without this an empty needle would loop forever, because indexOf finds it again at the same
  // position each time.
  if (needle.isEmpty()) return matches;
  // The search resumes past the whole match, so matches never overlap: "aaaa" with needle "aa"
  // gives (0,2) and (2,2), not three matches.
  for (qsizetype at = text.indexOf(needle, 0, Qt::CaseInsensitive); at >= 0;
       at = text.indexOf(needle, at + needle.size(), Qt::CaseInsensitive)) {
    matches.emplace_back(at, needle.size());
  }
  return matches;
}

void MatchDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const {
  // Only the Identification column is indented, and no deeper than kMaxIndentLevels, however deep
  // its block lies.
  const int levels = index.column() == kIdentification
                         ? std::min(index.data(ListingModel::kDepthRole).toInt(), kMaxIndentLevels)
                         : 0;
  if (levels <= 0) {
    PaintCell(painter, option, index);
    return;
  }
  // The cell's background over its whole width, a guide line for each level
  // in the indent, then the cell itself right of the indent.
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  // The background is painted over the full width without text, because PaintCell draws the text
  // later, to the right of the indent.
  cell.text.clear();
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
  // The indent is capped at half the cell's width. With 3 levels and a 40-pixel cell it is min(36,
  // 20) = 20. Guides then fall at 6 and 18, and the one at 30 is skipped by the break.
  const int indent = std::min(levels * kIndentStep, option.rect.width() / 2);
  painter->save();
  painter->setPen(QPen(kGuideColour, 1));
  for (int level = 0; level < levels; ++level) {
    const int x = option.rect.left() + level * kIndentStep + kIndentStep / 2;
    if (x >= option.rect.left() + indent) break;
    painter->drawLine(x, option.rect.top(), x, option.rect.bottom());
  }
  painter->restore();
  QStyleOptionViewItem shifted = option;
  shifted.rect.setLeft(option.rect.left() + indent);
  PaintCell(painter, shifted, index);
}

void MatchDelegate::PaintCell(QPainter* painter, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const {
  QStyleOptionViewItem cell = option;
  initStyleOption(&cell, index);
  const std::vector<std::pair<qsizetype, qsizetype>> matches = Matches(cell.text, needle_);
  if (matches.empty()) {
    QStyledItemDelegate::paint(painter, option, index);
    return;
  }
  const QWidget* widget = option.widget;
  QStyle* style = widget != nullptr ? widget->style() : QApplication::style();
  // The background and the selection as the style paints them, then the
  // marks, then the text over them.
  const QString text = cell.text;
  cell.text.clear();
  style->drawControl(QStyle::CE_ItemViewItem, &cell, painter, widget);
  cell.text = text;
  // The inset by the focus-frame margin plus one lines the marks up with where the style places
  // the text.
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
  const QRect textRect =
      style->subElementRect(QStyle::SE_ItemViewItemText, &cell, widget).adjusted(margin, 0, -margin, 0);
  const QFontMetrics metrics(cell.font);
  const QString shown = metrics.elidedText(text, cell.textElideMode, textRect.width());
  // Right elision keeps the start of the text where it was; a match that
  // reaches the ellipsis is marked up to it.
  const qsizetype kept = shown == text ? text.size() : std::max<qsizetype>(0, shown.size() - 1);
  painter->save();
  for (const auto& [start, length] : matches) {
    if (start >= kept) break;
    const int left = metrics.horizontalAdvance(text.left(start));
    const int width = metrics.horizontalAdvance(text.mid(start, std::min(length, kept - start)));
    painter->fillRect(QRect(textRect.left() + left, textRect.top(), width, textRect.height()), kMatchColour);
  }
  const bool selected = (cell.state & QStyle::State_Selected) != 0;
  QColor textColour =
      selected ? cell.palette.color(QPalette::HighlightedText) : cell.palette.color(QPalette::Text);
  const QVariant foreground = index.data(Qt::ForegroundRole);
  // The item's own foreground colour is used only while the row is unselected.
  if (!selected && foreground.canConvert<QBrush>()) textColour = foreground.value<QBrush>().color();
  painter->setPen(textColour);
  painter->setFont(cell.font);
  painter->drawText(textRect, static_cast<int>(cell.displayAlignment), shown);
  // On the selection's colour the marked letters keep the row's dark text, to stay readable on yellow.
  if (selected && (cell.displayAlignment & Qt::AlignLeft) != 0) {
    painter->setPen(kTextColour);
    for (const auto& [start, length] : matches) {
      if (start >= kept) break;
      const int left = metrics.horizontalAdvance(text.left(start));
      painter->drawText(textRect.adjusted(left, 0, 0, 0), static_cast<int>(cell.displayAlignment),
                        text.mid(start, std::min(length, kept - start)));
    }
  }
  painter->restore();
}

}  // namespace quorrin
