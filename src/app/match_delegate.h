#pragma once
// MatchDelegate: paints the list's cells as the view would, with every
// occurrence of the find bar's text marked behind the letters.

#include <QColor>
#include <QStyledItemDelegate>
#include <utility>
#include <vector>

namespace quorrin {

class MatchDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  // Yellow stands apart from both row colours and from the selection.
  static constexpr QColor kMatchColour{255, 214, 0};

  using QStyledItemDelegate::QStyledItemDelegate;

  // The text to mark; empty marks nothing.
  void SetNeedle(const QString& needle) { needle_ = needle; }
  const QString& Needle() const { return needle_; }

  // Where needle occurs in text, as (start, length), without regard to case.
  static std::vector<std::pair<qsizetype, qsizetype>> Matches(const QString& text, const QString& needle);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  QString needle_;
};

}  // namespace quorrin
