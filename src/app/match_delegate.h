#pragma once
// MatchDelegate: paints the list's cells as the view would, with every
// occurrence of the find bar's text marked behind the letters, and the
// Identification cells indented by the depth of their block, a thin guide
// line standing for each level (the cells' text stays as it is).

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
  // The indent of one level of blocks, and the colour of its guide line.
  static constexpr int kIndentStep = 12;
  static constexpr QColor kGuideColour{150, 150, 150};
  // Deeper blocks are indented no further, so that the text keeps its room.
  static constexpr int kMaxIndentLevels = 8;

  using QStyledItemDelegate::QStyledItemDelegate;

  // The text to mark; empty marks nothing.
  void SetNeedle(const QString& needle) { needle_ = needle; }
  const QString& Needle() const { return needle_; }

  // Where needle occurs in text, as (start, length), without regard to case.
  static std::vector<std::pair<qsizetype, qsizetype>> Matches(const QString& text, const QString& needle);

  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  // A cell as the view paints it, with the find bar's text marked.
  void PaintCell(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const;

  QString needle_;
};

}  // namespace quorrin
