// The menu bar of every listing window: items, texts, shortcuts, handlers; the
// About window; the Window menu kept from the application's one list.

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QSignalSpy>

#include "app/app.h"
#include "app/menu_bar.h"
#include "app/win_about.h"
#include "app_test_support.h"
#include "listing/maker_note.h"

using namespace quorrin;
using namespace quorrin::testing;

namespace {

// Collects the object names of a menu's items in the menu's own order, separators and hidden items
// included, so one comparison pins down a whole menu's layout.
QStringList ItemNames(const QMenu& menu) {
  QStringList names;
  for (const QAction* item : menu.actions()) names << item->objectName();
  return names;
}

// Keeps only the items of the Window menu that are WindowMenuItem entries; for any other item the
// qobject_cast yields null and its text is passed over, so the result is the titles of the listed
// windows in menu order.
QStringList WindowMenuTexts(const WinList& window) {
  QStringList texts;
  for (const QAction* item : FindMenu(*window.MenuBar1(), "WindowMenu")->actions()) {
    if (qobject_cast<const WindowMenuItem*>(item) != nullptr) texts << item->text();
  }
  return texts;
}

}  // namespace

// Each private slot is a Qt Test case. Qt Test runs init before each case and each data row, and
// cleanup after it, so every run starts with a newly built App and a reset set of fake dialogs.
class MenusTest : public QObject {
  Q_OBJECT

 private:
  // The test files the cases write live here for the whole test object, not only for one case.
  QTemporaryDir dir_;
  // The App is built on these fake dialogs. Tests preload answers such as openAnswers and hooks
  // such as inspectModal, then read back counts and recorded requests such as openDialogs,
  // saveRequests, messages and modals.
  FakeDialogs dialogs_;
  // Destroyed in cleanup and made again in init, so the windows and switches of one case are gone
  // before the next case starts.
  std::unique_ptr<App> app_;

  // Opens files of bytes through the open dialog; returns their windows.
  std::vector<WinList*> Open(const QStringList& names, const std::vector<std::uint8_t>& bytes = SmallTiff()) {
    // Each name gets its own round: the answer list is set to one freshly written file, then
    // FileOpen_Action runs. The result is every window of the App, not only the new ones, so after
    // two earlier opens the window from a third call is at index 2.
    for (const QString& name : names) {
      dialogs_.openAnswers = {WriteTestFile(dir_, name, bytes)};
      app_->FileOpen_Action();
    }
    return app_->Windows();
  }
  // Looks the item up by object name anywhere in that window's menu bar and passes the name as the
  // failure message. Triggering the action runs the same handler a menu click would.
  void Trigger(WinList* window, const char* item) {
    QAction* action = FindMenuItem(*window->MenuBar1(), item);
    QVERIFY2(action != nullptr, item);
    action->trigger();
  }
  // Returns the window only once the window system reports it active, and null otherwise. Callers
  // check the result before sending keys, because key clicks only reach the shortcuts of an active
  // window.
  WinList* ActiveWindow(WinList* window) {
    window->activateWindow();
    return QTest::qWaitForWindowActive(window) ? window : nullptr;
  }

 private slots:
  // The stored layout is forgotten first, so window placement saved by an earlier case cannot
  // change this one. The dialogs are reset before the App that uses them is built.
  void init() {
    ForgetStoredLayout();
    dialogs_ = FakeDialogs();
    app_ = std::make_unique<App>(dialogs_);
  }
  void cleanup() { app_.reset(); }

  // Names are taken from every top-level menu action, hidden ones included. Texts are taken only
  // from visible ones, so each list checks a different thing.
  void menusStandInOrder() {
    const QMenuBar& bar = *Open({"m.tif"}).at(0)->MenuBar1();
    QStringList shown;
    QStringList names;
    for (const QAction* menu : bar.actions()) {
      names << menu->objectName();
      if (menu->isVisible()) shown << menu->text();
    }
    // Added menus come after the original ones.
    QCOMPARE(names, QStringList({"UntitledMenu2", "FileMenu", "EditMenu", "ViewMenu", "WindowMenu",
                                 "UntitledMenu3", "HelpMenu"}));
    // Two of the seven menus, UntitledMenu2 and UntitledMenu3, are hidden, so only five titles
    // show. The & in each title marks its mnemonic letter.
    QCOMPARE(shown, QStringList({"&File", "&Edit", "&View", "&Window", "&Help"}));
    // Open Recent stands below Open..., above Quit.
    QCOMPARE(ItemNames(*FindMenu(bar, "FileMenu")),
             QStringList({"FileAboutQuorrin", "FileOpen", "FileOpenRecent", "FileSaveAs", "FileSaveShownRows",
                          "FileExportMap",
                          "UntitledMenu1", "FileClose", "FileQuit", "UntitledMenu6"}));
    // The hidden untitled items are compared by name along with the others, so their places among
    // the standard Edit items are fixed as well.
    QCOMPARE(ItemNames(*FindMenu(bar, "EditMenu")),
             QStringList({"EditUndo", "UntitledMenu0", "EditCut", "EditCopy", "EditPaste", "EditClear",
                          "UntitledMenu5", "UntitledMenu4", "EditSeparator", "EditSelectAll", "EditFind",
                          "EditFilter", "EditGoToAddress"}));
    QCOMPARE(ItemNames(*FindMenu(bar, "ViewMenu")),
             QStringList({"ViewDetails", "ViewSubIfds", "ViewMakerNotes", "ViewStructure", "ViewProblems",
                          "ViewMap", "ViewHex", "ViewResetLayout", "ViewReload"}));
    QCOMPARE(ItemNames(*FindMenu(bar, "HelpMenu")), QStringList{"HelpAboutQuorrin"});
  }

  // The data function adds one row per menu item, with each row tagged by the item's object name.
  // The case function then runs once for each row.
  void itemTextsShortcutsAndEnabling_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("enabled");  // items with a handler; the others are shown disabled
    QTest::addColumn<bool>("shown");
    // The name is used both as the row tag and as the first column, so a failing row is reported
    // under the item it checks.
    const auto item = [](const char* name, const char* text, const char* shortcut, bool enabled, bool shown) {
      QTest::newRow(name) << QString(name) << QString(text) << QString(shortcut) << enabled << shown;
    };
    item("FileAboutQuorrin", "About Quorrin", "", true, true);
    item("FileOpen", "Open...", "Ctrl+O", true, true);
    item("FileSaveAs", "Save As...", "Ctrl+S", true, true);
    item("FileExportMap", "Export Map...", "", true, true);
    item("FileQuit", "Quit", "Ctrl+Q", true, true);
    // Untitled items carry no text and no shortcut, and they are both disabled and hidden.
    item("UntitledMenu6", "", "", false, false);
    item("EditUndo", "&Undo", "Ctrl+Z", false, true);
    item("EditCut", "Cu&t", "Ctrl+X", false, true);
    item("EditCopy", "&Copy", "Ctrl+C", false, true);
    item("EditPaste", "&Paste", "Ctrl+V", false, true);
    item("EditClear", "Clear", "", false, true);
    item("UntitledMenu5", "", "", false, false);
    item("UntitledMenu4", "", "", false, false);
    item("HelpAboutQuorrin", "About Quorrin...", "", true, true);
    item("FileClose", "Close", "Ctrl+W", true, true);
    item("EditSelectAll", "Select &All", "Ctrl+A", true, true);
    item("EditFind", "&Find...", "Ctrl+F", true, true);
    item("EditFilter", "Fi&lter Rows...", "Ctrl+Shift+F", true, true);
    item("FileSaveShownRows", "Save S&hown Rows...", "", true, true);
    item("EditGoToAddress", "&Go to Address...", "Ctrl+G", true, true);
    item("ViewDetails", "&Details", "F4", true, true);
    item("ViewSubIfds", "&Sub-IFDs", "", true, true);
    item("ViewMakerNotes", "&Maker Notes", "", true, true);
    item("ViewStructure", "S&tructure", "", true, true);
    item("ViewProblems", "Pro&blems", "", true, true);
    item("ViewMap", "Ma&p", "", true, true);
    item("ViewHex", "&Hex", "", true, true);
    item("ViewResetLayout", "Reset &Layout", "", true, true);
    item("ViewReload", "&Reload", "F5", true, true);
  }
  // Every row opens its own window, since init builds a new App for each row. An empty shortcut
  // string makes an empty QKeySequence, which matches an item that has no shortcut.
  void itemTextsShortcutsAndEnabling() {
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QFETCH(bool, enabled);
    QFETCH(bool, shown);
    const QAction* action = FindMenuItem(*Open({"i.tif"}).at(0)->MenuBar1(), name);
    QVERIFY(action != nullptr);
    QCOMPARE(action->text(), text);
    QCOMPARE(action->shortcut(), QKeySequence(shortcut));
    QCOMPARE(action->isEnabled(), enabled);
    QCOMPARE(action->isVisible(), shown);
  }

  // Only the two untitled items expected to be separators are checked here. The other untitled
  // items are covered by the order and visibility checks.
  void separatorsSeparate() {
    const QMenuBar& bar = *Open({"s.tif"}).at(0)->MenuBar1();
    for (const char* name : {"UntitledMenu0", "UntitledMenu1"}) {
      QVERIFY2(FindMenuItem(bar, name)->isSeparator(), name);
    }
  }

  // Opening two files shows two open dialogs. Save As from the second window takes its suggested
  // path from that window's file: second.tif gives a path ending in "/second.tif.txt". Open from
  // the first window's menu then shows a third dialog.
  void openAndSaveAsActOnTheirWindow() {
    std::vector<WinList*> windows = Open({"first.tif", "second.tif"});
    QCOMPARE(dialogs_.openDialogs, 2);
    Trigger(windows[1], "FileSaveAs");
    QCOMPARE(dialogs_.saveRequests.size(), std::size_t{1});
    QVERIFY(dialogs_.saveRequests[0].suggestedPath.endsWith("/second.tif.txt"));
    Trigger(windows[0], "FileOpen");
    QCOMPARE(dialogs_.openDialogs, 3);
  }

  void bothAboutItemsShowTheAboutWindow_data() {
    QTest::addColumn<QString>("item");
    QTest::newRow("File menu") << "FileAboutQuorrin";
    QTest::newRow("Help menu") << "HelpAboutQuorrin";
  }
  void bothAboutItemsShowTheAboutWindow() {
    QFETCH(QString, item);
    struct Label {
      QString name;
      QRect place;
      int pointSize;
      bool bold;
    };
    // These are the expected About labels: their object names, their geometry inside the dialog,
    // their font point sizes, and whether each is bold.
    const std::vector<Label> expected = {{"StaticText1", {20, 14, 440, 30}, 20, true},
                                         {"TxtVersion", {20, 50, 440, 20}, 12, false},
                                         {"StaticText4", {20, 80, 440, 20}, 12, false},
                                         {"StaticText2", {20, 160, 440, 20}, 12, false}};
    int checked = 0;
    // The hook receives the dialog while it is still alive, so label geometry and fonts can be
    // read from the real widgets. The count of checked labels shows the hook ran and found every
    // label.
    dialogs_.inspectModal = [&](QDialog& dialog) {
      QVERIFY(qobject_cast<WinAbout*>(&dialog) != nullptr);
      QVERIFY(!dialog.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
      for (const Label& label : expected) {
        const QLabel* shown = dialog.findChild<QLabel*>(label.name);
        QVERIFY2(shown != nullptr, qPrintable(label.name));
        QCOMPARE(shown->geometry(), label.place);
        QCOMPARE(shown->font().pointSize(), label.pointSize);
        QCOMPARE(shown->font().bold(), label.bold);
        QVERIFY(shown->alignment().testFlag(Qt::AlignHCenter));
        ++checked;
      }
    };
    WinList* window = Open({"about.tif"}).at(0);
    Trigger(window, qPrintable(item));
    Trigger(window, qPrintable(item));  // each time a fresh window with the same texts
    // Four labels times two showings gives 8. This shows that both triggers built an About window
    // and that each window had all four labels.
    QCOMPARE(checked, 8);
    QCOMPARE(dialogs_.modals.size(), std::size_t{2});
    for (const FakeDialogs::Modal& about : dialogs_.modals) {
      QCOMPARE(about.title, QString("About Quorrin"));
      QCOMPARE(about.size, QSize(480, 200));
      QCOMPARE(about.minimumSize, QSize(480, 200));
      QCOMPARE(about.maximumSize, QSize(480, 200));
      QVERIFY(about.modal);
      // Labels are recorded as "name=text". The first three have fixed texts. The fourth is only
      // required to have some text after its "StaticText2=" prefix.
      QCOMPARE(about.labels.mid(0, 3),
               QStringList({"StaticText1=Quorrin", "TxtVersion=2.0.3",
                            "StaticText4=A program to list the tags in a TIFF file."}));
      QVERIFY(about.labels.at(3).size() > QString("StaticText2=").size());
    }
  }

  // Quit from one window closes both windows and also empties the App's list of window entries.
  void quitClosesEveryWindow() {
    std::vector<WinList*> windows = Open({"q1.tif", "q2.tif"});
    Trigger(windows[0], "FileQuit");
    QVERIFY(app_->Windows().empty());
    QVERIFY(app_->WindowEntries().empty());
  }

  // Each key press is checked through its effect. Ctrl+S records one save request. Ctrl+O brings
  // the open-dialog count to 2, with the first coming from Open. Ctrl+C goes to an item with no
  // handler and must show nothing. Ctrl+Q closes every window.
  void shortcutsReachTheirCommands() {
    WinList* window = ActiveWindow(Open({"keys.tif"}).at(0));
    QVERIFY(window != nullptr);
    QTest::keyClick(window, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(dialogs_.saveRequests.size(), std::size_t{1});
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    QCOMPARE(dialogs_.openDialogs, 2);
    QTest::keyClick(window, Qt::Key_C, Qt::ControlModifier);  // no handler: nothing happens
    QVERIFY(dialogs_.messages.empty() && dialogs_.modals.empty());
    QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
    QVERIFY(app_->Windows().empty());
  }

  // Every window lists all open windows in the order they were opened. Entry i must match window i
  // and not the next one; (i + 1) % 3 wraps from 2 back to 0.
  void windowMenuListsOpenWindowsInEveryWindow() {
    std::vector<WinList*> windows = Open({"a.tif", "b.tif", "c.tif"});
    for (WinList* window : windows) {
      QCOMPARE(WindowMenuTexts(*window), QStringList({"a.tif", "b.tif", "c.tif"}));
    }
    const QList<QAction*> entries = FindMenu(*windows[2]->MenuBar1(), "WindowMenu")->actions();
    for (int i = 0; i < 3; ++i) {
      auto* entry = qobject_cast<WindowMenuItem*>(entries[i]);
      QVERIFY(entry != nullptr);
      QVERIFY(entry->IsWindow(windows[static_cast<std::size_t>(i)]));
      QVERIFY(!entry->IsWindow(windows[static_cast<std::size_t>((i + 1) % 3)]));
    }

    // close returns true when the window accepts closing. After that, its entry is gone from the
    // menus of the windows that remain.
    QVERIFY(windows[1]->close());
    for (WinList* window : {windows[0], windows[2]}) {
      QCOMPARE(WindowMenuTexts(*window), QStringList({"a.tif", "c.tif"}));
    }
    // Opening a file while windows are open adds its entry at the end of the existing menus, here
    // the menu of the first window.
    dialogs_.openAnswers = {WriteTestFile(dir_, "d.dng", SmallTiff())};
    app_->FileOpen_Action();
    QCOMPARE(WindowMenuTexts(*app_->Windows().at(0)), QStringList({"a.tif", "c.tif", "d.dng"}));
  }

  // The entry chosen from the third window's menu activates the first window. QTRY_COMPARE waits
  // because activation arrives later, through the window system.
  void choosingAnEntryBringsItsWindowToTheFront() {
    std::vector<WinList*> windows = Open({"front1.tif", "front2.tif", "front3.tif"});
    QVERIFY(ActiveWindow(windows[2]) != nullptr);
    FindMenu(*windows[2]->MenuBar1(), "WindowMenu")->actions().at(0)->trigger();
    QTRY_COMPARE(QApplication::activeWindow(), windows[0]);
    // Choosing the entry of a hidden window shows it again before making it active.
    windows[1]->hide();
    FindMenu(*windows[0]->MenuBar1(), "WindowMenu")->actions().at(1)->trigger();
    QVERIFY(windows[1]->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), windows[1]);
  }

  // The entry of a minimized window brings it back from minimized and then makes it active. Each
  // step is awaited, since both happen later, through the window system.
  void choosingAnEntryRestoresAMinimizedWindow() {
    std::vector<WinList*> windows = Open({"min1.tif", "min2.tif"});
    QVERIFY(ActiveWindow(windows[1]) != nullptr);
    windows[0]->showMinimized();
    QTRY_VERIFY(windows[0]->isMinimized());
    FindMenu(*windows[1]->MenuBar1(), "WindowMenu")->actions().at(0)->trigger();
    QTRY_VERIFY(!windows[0]->isMinimized());
    QTRY_COMPARE(QApplication::activeWindow(), windows[0]);
  }

  void ctrlWClosesTheFrontWindowAsItsTitleBarWould() {
    app_->Event_Activate();
    std::vector<WinList*> windows = Open({"w1.tif", "w2.tif"});
    // A QPointer turns null when its window is deleted, so polling it shows that Ctrl+W deleted
    // the window and did not just hide it.
    QPointer<WinList> second = ActiveWindow(windows[1]);
    QVERIFY(second != nullptr);
    QTest::keyClick(second, Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(second.isNull());
    QCOMPARE(app_->Windows(), std::vector<WinList*>{windows[0]});
    QPointer<WinList> first = ActiveWindow(windows[0]);
    QVERIFY(first != nullptr);
    QTest::keyClick(first, Qt::Key_W, Qt::ControlModifier);
    QTRY_VERIFY(first.isNull());
    // No window is left, so the program ends (Qt quits on the last window closed).
    QVERIFY(app_->Windows().empty());
    // Only the setting is checked here. The test does not wait for the program to quit.
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
  }

  void focusComesBackAfterADialog_data() {
    QTest::addColumn<QString>("item");
    QTest::newRow("About") << "HelpAboutQuorrin";
    QTest::newRow("Save As") << "FileSaveAs";
  }
  void focusComesBackAfterADialog() {
    // Without a window manager nobody gives the focus back when a dialog
    // closes; the program does, so that its shortcuts keep working.
    QFETCH(QString, item);
    WinList* window = ActiveWindow(Open({"focus.tif"}).at(0));
    QVERIFY(window != nullptr);
    // The dialog takes activation and is then hidden, which leaves no active window unless the
    // program gives focus back to the listing window.
    const auto takeFocus = [](QWidget& dialog) {
      dialog.show();
      dialog.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&dialog));
      dialog.hide();
    };
    // Both hooks are set. The About row goes through the modal hook and the Save As row through
    // the file-dialog hook, so whichever item a row triggers, its dialog takes the focus.
    dialogs_.inspectModal = [&](QDialog& dialog) { takeFocus(dialog); };
    QDialog saveDialog;
    dialogs_.duringFileDialog = [&] { takeFocus(saveDialog); };
    Trigger(window, qPrintable(item));
    QTRY_COMPARE(QApplication::activeWindow(), window);
  }

  // The Sub-IFDs switch belongs to the App, not to one window. Switching it in one window checks
  // the item in every window and resets every window's model once.
  void subIfdsSwitchListsEveryWindowAgain() {
    std::vector<WinList*> windows = Open({"sub1.tif", "sub2.tif"});
    QSignalSpy reset0(&windows[0]->Model(), &QAbstractItemModel::modelReset);
    QSignalSpy reset1(&windows[1]->Model(), &QAbstractItemModel::modelReset);
    QAction* subIfds = FindMenuItem(*windows[0]->MenuBar1(), "ViewSubIfds");
    QVERIFY(!subIfds->isChecked());  // off when the program starts
    QVERIFY(!app_->SubIfds());
    subIfds->trigger();
    QVERIFY(app_->SubIfds());
    QTRY_VERIFY(reset0.size() == 1 && reset1.size() == 1);
    for (WinList* window : windows) {
      QVERIFY(FindMenuItem(*window->MenuBar1(), "ViewSubIfds")->isChecked());
      QCOMPARE(window->Model().rowCount(), 3 + 1 + 3 + 1);
    }
    // A window opened later lists with the switch as it stands.
    WinList* third = Open({"sub3.tif"}).at(2);
    QVERIFY(FindMenuItem(*third->MenuBar1(), "ViewSubIfds")->isChecked());
    // Switching off from the newest window resets the two earlier windows again, bringing each
    // spy's count to 2, and clears the check in their menus.
    FindMenuItem(*third->MenuBar1(), "ViewSubIfds")->trigger();
    QTRY_VERIFY(reset0.size() == 2 && reset1.size() == 2);
    QVERIFY(!FindMenuItem(*windows[0]->MenuBar1(), "ViewSubIfds")->isChecked());
  }

  void makerNotesSwitchListsEveryWindowAgain() {
    // A Canon note of two entries below the Exif entry that holds it.
    const std::vector<TiffBuilder::Entry> noteEntries = {TiffBuilder().Short(1, {7}),
                                                         TiffBuilder().Short(2, {8})};
    const MakerNoteSample canon = MakerNoteSamples(true).front();
    // Counts the rows whose identification cell equals the maker-note end-row text, which gives
    // one row for each listed note.
    const auto noteRows = [](WinList& window) {
      int rows = 0;
      for (int row = 0; row < window.Model().rowCount(); ++row) {
        const QString identification = window.Model().index(row, kIdentification).data().toString();
        if (identification == QString::fromUtf8(kMakerNoteEndRow.data(), kMakerNoteEndRow.size())) ++rows;
      }
      return rows;
    };
    const std::vector<std::uint8_t> withNote =
        FileWithMakerNote(true, canon.make, canon.form, noteEntries).bytes;
    const std::vector<WinList*> windows = Open({"note1.tif", "note2.tif"}, withNote);
    const int rowsWithout = windows[0]->Model().rowCount();
    QCOMPARE(noteRows(*windows[0]), 0);
    constexpr int kPlace = 2;  // a row above the note, where the user stays
    // The selected row stays at kPlace after the model reset that switching on maker notes causes.
    windows[0]->SelectRow(kPlace);
    QSignalSpy reset0(&windows[0]->Model(), &QAbstractItemModel::modelReset);
    QSignalSpy reset1(&windows[1]->Model(), &QAbstractItemModel::modelReset);
    QAction* makerNotes = FindMenuItem(*windows[0]->MenuBar1(), "ViewMakerNotes");
    QVERIFY(!makerNotes->isChecked());  // off when the program starts
    QVERIFY(!app_->MakerNotes());
    makerNotes->trigger();
    QVERIFY(app_->MakerNotes());
    QTRY_VERIFY(reset0.size() == 1 && reset1.size() == 1);
    for (WinList* window : windows) {
      QVERIFY(FindMenuItem(*window->MenuBar1(), "ViewMakerNotes")->isChecked());
      QCOMPARE(noteRows(*window), 1);
      QVERIFY(window->Model().rowCount() > rowsWithout + 2);  // header rows, count, two entries, end
    }
    QCOMPARE(windows[0]->CurrentRow(), kPlace);
    const int rowsWithNotes = windows[0]->Model().rowCount();

    // With Sub-IFDs as well, both are listed; Sub-IFDs alone leaves the notes on.
    Trigger(windows[1], "ViewSubIfds");
    QTRY_VERIFY(reset0.size() == 2 && reset1.size() == 2);
    QVERIFY(app_->SubIfds() && app_->MakerNotes());
    QVERIFY(FindMenuItem(*windows[0]->MenuBar1(), "ViewMakerNotes")->isChecked());
    QCOMPARE(windows[0]->Model().rowCount(), rowsWithNotes);
    QCOMPARE(noteRows(*windows[0]), 1);

    // A window opened later lists with the switch as it stands; switching off there lists without.
    WinList* third = Open({"note3.tif"}, withNote).at(2);
    QVERIFY(FindMenuItem(*third->MenuBar1(), "ViewMakerNotes")->isChecked());
    QCOMPARE(noteRows(*third), 1);
    // Switching maker notes off from the third window resets the earlier two a third time and
    // brings the first window back to its row count without notes. Sub-IFDs stays on.
    Trigger(third, "ViewMakerNotes");
    QTRY_VERIFY(reset0.size() == 3 && reset1.size() == 3);
    QCOMPARE(noteRows(*windows[0]), 0);
    QCOMPARE(windows[0]->Model().rowCount(), rowsWithout);
    QVERIFY(app_->SubIfds());
  }

  void entryOfAWindowGoneIsHarmless() {
    std::vector<WinList*> windows = Open({"gone1.tif", "gone2.tif"});
    // This entry is made directly, with no parent, for the second window. It outlives that window
    // once the window is deleted.
    WindowMenuItem stale(windows[1], "gone2.tif", nullptr);
    delete windows[1];
    // With its window deleted, the entry's action returns false. The App's list and the remaining
    // menu have both dropped the deleted window.
    QVERIFY(!stale.Event_Action());  // nothing to show, and no crash
    QCOMPARE(app_->Windows(), std::vector<WinList*>{windows[0]});
    QCOMPARE(WindowMenuTexts(*windows[0]), QStringList{"gone1.tif"});
  }
};

QTEST_MAIN(MenusTest)
#include "menus_test.moc"
