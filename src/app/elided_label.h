#pragma once
// ElidedLabel: a one-line label that takes the room its layout gives it and,
// where its text is longer, shows it shortened in the middle; text() and the
// tooltip keep the whole text.

#include <QLabel>

namespace quorrin {

class ElidedLabel : public QLabel {
  Q_OBJECT

 public:
  // The least width, however long the text.
  static constexpr int kMinimumWidth = 40;

  using QLabel::QLabel;

  // The text as painted in the label's present width.
  QString ShownText() const;

  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace quorrin
