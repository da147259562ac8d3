#pragma once
// PaneFocus: shows which of a window's panes holds the keyboard focus. The
// pane that holds it gets a thin frame in the selection's colour, and the
// lists of the other panes show their selections in a quiet grey, so that
// the selection the keys act on stands out.

#include <QColor>
#include <QObject>
#include <QPointer>
#include <vector>

class QAbstractItemView;
class QWidget;

namespace quorrin {

class PaneFocus : public QObject {
  Q_OBJECT

 public:
  // The selection of a list whose pane has not the focus.
  static constexpr QColor kQuietSelection{208, 208, 208};
  static constexpr int kFrameWidth = 2;

  explicit PaneFocus(QObject* parent);

  // A pane: the widget framed while the focus is in it, and its list, if it has one.
  void AddPane(QWidget* holder, QAbstractItemView* list = nullptr);
  // The pane that holds the focus, or nullptr.
  QWidget* FocusedPane() const { return focused_; }
  // The frame drawn around the focused pane.
  QWidget* Frame() const { return frame_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct Pane {
    QPointer<QWidget> holder;
    QPointer<QAbstractItemView> list;
  };
  void Update();
  void PlaceFrame();

  std::vector<Pane> panes_;
  QPointer<QWidget> focused_;
  QPointer<QWidget> frame_;
};

}  // namespace quorrin
