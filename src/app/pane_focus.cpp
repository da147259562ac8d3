/*
 * Marks which of the added panes holds the keyboard focus. PaneFocus hears the application's
 * focusChanged signal and finds the added holder that is, or contains, the focus widget. It then
 * resets every list's palette, giving the quiet grey selection to all lists but the focused
 * pane's, and lays one shared FocusFrame over the focused holder. An event filter on each holder
 * lays the frame again when the focused holder is resized or shown.
 */
#include "app/pane_focus.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace quorrin {

namespace {

// A frame drawn over a pane's edge; clicks go through it to the pane.
class FocusFrame : public QWidget {
 public:
  explicit FocusFrame(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("PaneFocusFrame"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The frame has no background of its own, so only the four edges are painted and the pane
    // shows through the middle.
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    const QColor colour = palette().color(QPalette::Active, QPalette::Highlight);
    const int width = PaneFocus::kFrameWidth;
    // Four strips kFrameWidth thick run along the top, bottom, left and right edges; on a 100×50
    // holder the bottom strip is 100×2 at y 48.
    painter.fillRect(0, 0, this->width(), width, colour);
    painter.fillRect(0, height() - width, this->width(), width, colour);
    painter.fillRect(0, 0, width, height(), colour);
    painter.fillRect(this->width() - width, 0, width, height(), colour);
  }
};

}  // namespace

PaneFocus::PaneFocus(QObject* parent) : QObject(parent) {
  connect(qApp, &QApplication::focusChanged, this, &PaneFocus::Update);
}

void PaneFocus::AddPane(QWidget* holder, QAbstractItemView* list) {
  panes_.push_back({holder, list});
  holder->installEventFilter(this);
  Update();
}

bool PaneFocus::eventFilter(QObject* watched, QEvent* event) {
  if (watched == focused_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) PlaceFrame();
  return QObject::eventFilter(watched, event);
}

void PaneFocus::Update() {
  const QWidget* focus = QApplication::focusWidget();
  QWidget* focused = nullptr;
  for (const Pane& pane : panes_) {
    // When holders nest, more than one matches, and the one added last wins.
    if (pane.holder && focus != nullptr && (focus == pane.holder || pane.holder->isAncestorOf(focus))) {
      focused = pane.holder;
    }
  }
  // The focus gone to another window, or to a dialog, leaves the marks as they were.
  if (focused == nullptr && focus != nullptr) return;
  for (const Pane& pane : panes_) {
    if (!pane.list) continue;
    // Each pass starts from the application's palette, so a list whose pane regains the focus gets
    // the usual selection colours back.
    QPalette colours = QApplication::palette(pane.list);
    if (pane.holder != focused) {
      colours.setColor(QPalette::Active, QPalette::Highlight, kQuietSelection);
      colours.setColor(QPalette::Active, QPalette::HighlightedText, Qt::black);
      colours.setColor(QPalette::Inactive, QPalette::Highlight, kQuietSelection);
      colours.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    }
    pane.list->setPalette(colours);
  }
  focused_ = focused;
  PlaceFrame();
}

void PaneFocus::PlaceFrame() {
  if (!focused_) {
    if (frame_) frame_->hide();
    return;
  }
  // The frame is made on first use and follows the focus from holder to holder by reparenting; it
  // is raised so the holder's children do not cover it.
  if (!frame_) frame_ = new FocusFrame(focused_);
  if (frame_->parentWidget() != focused_) frame_->setParent(focused_);
  frame_->setGeometry(focused_->rect());
  frame_->raise();
  frame_->show();
}

}  // namespace quorrin
