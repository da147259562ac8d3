#pragma once
// MenuBar1: the program's menus and items, built from one table into the menu
// bar of each listing window (a Qt window has a bar of its own). Items and
// menus carry their names as object names, so code finds them by name.
//
// Every item starts disabled; installing a handler enables it, so an item
// without a handler (the Edit items) is shown disabled.

#include <QAction>
#include <QPointer>
#include <QString>

class QMenu;
class QMenuBar;

namespace quorrin {

class WinList;

// Builds every menu and item into bar.
void BuildMenuBar1(QMenuBar& bar);

// The item or menu of the given name in bar, or nullptr.
QAction* FindMenuItem(const QMenuBar& bar, const QString& name);
QMenu* FindMenu(const QMenuBar& bar, const QString& name);

// Connects the item of the given name to handler and enables it.
template <typename Receiver, typename Handler>
void InstallMenuHandler(const QMenuBar& bar, const QString& name, Receiver* receiver, Handler handler) {
  if (QAction* item = FindMenuItem(bar, name)) {
    QObject::connect(item, &QAction::triggered, receiver, [receiver, handler] { (receiver->*handler)(); });
    item->setEnabled(true);
  }
}

// An entry of the Window menu: stands for one listing window and brings it to
// the front when chosen.
class WindowMenuItem : public QAction {
  Q_OBJECT

 public:
  WindowMenuItem(WinList* window, const QString& text, QObject* parent);

  // Shows the window, raises it and makes it the active window.
  bool Event_Action();
  // True when window is the very window this entry stands for.
  bool IsWindow(const WinList* window) const { return mWin == window; }

 private:
  QPointer<WinList> mWin;
};

}  // namespace quorrin
