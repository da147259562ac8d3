/*
 * Builds the listing window's menu bar from constant tables of menus and items. Every item starts
 * disabled and carries an object name, and FindMenuItem and FindMenu look items up by those names
 * so that handlers can be attached later. Entries without a title are created but hidden, so that
 * they can still be found by name. WindowMenuItem is a Window-menu entry that restores and raises
 * the listing window it holds.
 */
#include "app/menu_bar.h"

#include <QMenu>
#include <QMenuBar>
#include <span>

#include "app/win_list.h"

namespace quorrin {

namespace {

enum class ItemKind {
  kCommand,    // text and perhaps a shortcut; enabled once a handler is installed
  kCheck,      // a command that shows a check mark
  kSeparator,  // "-"
  kUntitled,   // no text: kept by name, not drawn
};

// An empty shortcut string yields an empty key sequence, meaning no shortcut. Most items leave
// role at NoRole.
struct MenuItemRow {
  const char* name;
  const char* text;
  const char* shortcut;
  ItemKind kind;
  QAction::MenuRole role = QAction::NoRole;
};

// An empty items span leaves the menu empty here.
struct MenuRow {
  const char* name;
  const char* text;  // nullptr: an untitled top-level entry, not drawn
  std::span<const MenuItemRow> items;
};

constexpr MenuItemRow kFileItems[] = {
    // Where the platform has an application menu, About belongs there.
    {"FileAboutQuorrin", "About Quorrin", "", ItemKind::kCommand, QAction::AboutRole},
    {"FileOpen", "Open...", "Ctrl+O", ItemKind::kCommand},
    {"FileSaveAs", "Save As...", "Ctrl+S", ItemKind::kCommand},
    {"FileSaveShownRows", "Save S&hown Rows...", "", ItemKind::kCommand},
    {"FileExportMap", "Export Map...", "", ItemKind::kCommand},
    {"UntitledMenu1", "-", "", ItemKind::kSeparator},
    {"FileClose", "Close", "Ctrl+W", ItemKind::kCommand},
    {"FileQuit", "Quit", "Ctrl+Q", ItemKind::kCommand, QAction::QuitRole},
    {"UntitledMenu6", "", "", ItemKind::kUntitled},
};

constexpr MenuItemRow kEditItems[] = {
    {"EditUndo", "&Undo", "Ctrl+Z", ItemKind::kCommand},
    {"UntitledMenu0", "-", "", ItemKind::kSeparator},
    {"EditCut", "Cu&t", "Ctrl+X", ItemKind::kCommand},
    {"EditCopy", "&Copy", "Ctrl+C", ItemKind::kCommand},
    {"EditPaste", "&Paste", "Ctrl+V", ItemKind::kCommand},
    {"EditClear", "Clear", "", ItemKind::kCommand},
    {"UntitledMenu5", "", "", ItemKind::kUntitled},
    {"UntitledMenu4", "", "", ItemKind::kUntitled, QAction::ApplicationSpecificRole},
    {"EditSeparator", "-", "", ItemKind::kSeparator},
    {"EditSelectAll", "Select &All", "Ctrl+A", ItemKind::kCommand},
    {"EditFind", "&Find...", "Ctrl+F", ItemKind::kCommand},
    {"EditFilter", "Fi&lter Rows...", "Ctrl+Shift+F", ItemKind::kCommand},
    {"EditGoToAddress", "&Go to Address...", "Ctrl+G", ItemKind::kCommand},
};

constexpr MenuItemRow kViewItems[] = {
    {"ViewDetails", "&Details", "F4", ItemKind::kCheck},
    {"ViewSubIfds", "&Sub-IFDs", "", ItemKind::kCheck},
    {"ViewMakerNotes", "&Maker Notes", "", ItemKind::kCheck},
    {"ViewStructure", "S&tructure", "", ItemKind::kCheck},
    {"ViewProblems", "Pro&blems", "", ItemKind::kCheck},
    {"ViewMap", "Ma&p", "", ItemKind::kCheck},
    {"ViewHex", "&Hex", "", ItemKind::kCheck},
    {"ViewResetLayout", "Reset &Layout", "", ItemKind::kCommand},
    {"ViewReload", "&Reload", "F5", ItemKind::kCommand},
};

constexpr MenuItemRow kHelpItems[] = {
    {"HelpAboutQuorrin", "About Quorrin...", "", ItemKind::kCommand},
};

// The order here is the bar's order, hidden entries included.
constexpr MenuRow kMenus[] =
    {
        {"UntitledMenu2", nullptr, {}},    {"FileMenu", "&File", kFileItems},
        {"EditMenu", "&Edit", kEditItems}, {"ViewMenu", "&View", kViewItems},
        {"WindowMenu", "&Window", {}},  // filled with the listing windows at run time
        {"UntitledMenu3", nullptr, {}},    {"HelpMenu", "&Help", kHelpItems},
};

void AddItem(QMenu& menu, const MenuItemRow& row) {
  QAction* item = nullptr;
  // Every ItemKind has a case, so item is set before the lines below use it.
  switch (row.kind) {
    case ItemKind::kSeparator:
      item = menu.addSeparator();
      break;
    case ItemKind::kUntitled:
      // A hidden, textless action that exists only so it can be found by its name.
      item = menu.addAction(QString());
      item->setVisible(false);
      break;
    case ItemKind::kCommand:
    case ItemKind::kCheck:
      item = menu.addAction(QString::fromUtf8(row.text));
      // An empty shortcut string yields an empty key sequence, meaning no shortcut.
      item->setShortcut(QKeySequence(QString::fromUtf8(row.shortcut)));
      item->setCheckable(row.kind == ItemKind::kCheck);
      break;
  }
  item->setObjectName(QString::fromUtf8(row.name));
  // AboutRole and QuitRole let Qt move those two items into the platform's application menu.
  item->setMenuRole(row.role);
  // Every item, including separators and hidden ones, starts disabled until a handler enables it.
  item->setEnabled(false);
}

}  // namespace

void BuildMenuBar1(QMenuBar& bar) {
  for (const MenuRow& row : kMenus) {
    auto* menu = new QMenu(QString::fromUtf8(row.text != nullptr ? row.text : ""), &bar);
    menu->setObjectName(QString::fromUtf8(row.name));
    // The menu's action gets the same name, so FindMenuItem can return it when asked for the
    // menu's name.
    menu->menuAction()->setObjectName(QString::fromUtf8(row.name));
    bar.addMenu(menu);
    if (row.text == nullptr) menu->menuAction()->setVisible(false);
    for (const MenuItemRow& item : row.items) AddItem(*menu, item);
  }
}

QAction* FindMenuItem(const QMenuBar& bar, const QString& name) {
  // The menus are parented to the bar, so direct children cover them all; items are searched only
  // one level deep, and the first match in bar order wins.
  for (QMenu* menu : bar.findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly)) {
    if (menu->objectName() == name) return menu->menuAction();
    for (QAction* item : menu->actions()) {
      if (item->objectName() == name) return item;
    }
  }
  return nullptr;
}

QMenu* FindMenu(const QMenuBar& bar, const QString& name) {
  return bar.findChild<QMenu*>(name, Qt::FindDirectChildrenOnly);
}

// QAction gets the raw text first, and setText then replaces it: "R&D.tif" becomes "R&&D.tif",
// which the menu displays as "R&D.tif".
WindowMenuItem::WindowMenuItem(WinList* window, const QString& text, QObject* parent)
    : QAction(text, parent), mWin(window) {
  // The text is a file name: "&" in it is a letter, not an access key.
  setText(QString(text).replace(u'&', QStringLiteral("&&")));
  // NoRole stops Qt's text heuristic from moving a file name that reads like About or Quit into
  // the application menu.
  setMenuRole(QAction::NoRole);
  // The lambda discards Event_Action's result.
  connect(this, &QAction::triggered, this, [this] { Event_Action(); });
}

bool WindowMenuItem::Event_Action() {
  // When mWin holds no window, the click does nothing.
  if (mWin) {
    // A minimized window comes back as it was before.
    mWin->setWindowState(mWin->windowState() & ~Qt::WindowMinimized);
    // The window is shown first, then raised above the others, then given focus.
    mWin->show();
    mWin->raise();
    mWin->activateWindow();
  }
  return false;
}

}  // namespace quorrin
