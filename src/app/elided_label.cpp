/*
 * Paints a label's text shortened in the middle to fit its width. It keeps the margin and the
 * indent on the aligned side. ShownText works out the shortened string, and paintEvent draws it
 * through the style. minimumSizeHint lets layouts shrink it to kMinimumWidth.
 */
#include "app/elided_label.h"

#include <QPainter>
#include <QStyle>

namespace quorrin {

QString ElidedLabel::ShownText() const {
  // The indent is kept on the side the text is aligned to, never when it is centred.
  const int indented = (alignment() & Qt::AlignHCenter) != 0 ? 0 : std::max(indent(), 0);
  // Example: width 30, margin 2, indent 5 gives room 21; a negative result is clamped to 0.
  const int room = contentsRect().width() - indented - 2 * margin();
  return fontMetrics().elidedText(text(), Qt::ElideMiddle, std::max(room, 0));
}

QSize ElidedLabel::minimumSizeHint() const { return {kMinimumWidth, QLabel::minimumSizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  QRect area = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
  // The indent is taken from the right edge for right alignment, from the left otherwise, and
  // never when centred.
  if ((alignment() & Qt::AlignRight) != 0) {
    area.setRight(area.right() - std::max(indent(), 0));
  } else if ((alignment() & Qt::AlignHCenter) == 0) {
    area.setLeft(area.left() + std::max(indent(), 0));
  }
  style()->drawItemText(&painter, area, static_cast<int>(alignment()), palette(), isEnabled(), ShownText(),
                        foregroundRole());
}

}  // namespace quorrin
