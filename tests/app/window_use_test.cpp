// The window in a day's use: a Problems pane of 10,000 findings, nested
// blocks indented, which pane has the focus, the status line and the
// file-changed bar, names, sizes, waits, the rows' context menu, and
// --version and --help without a display.

#include <QApplication>
#include <QFileSystemWatcher>
#include <QMenu>
#include <QMenuBar>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTreeWidget>

#include "app/app.h"
#include "app/elided_label.h"
#include "app/listing_model.h"
#include "app/map_pane.h"
#include "app/match_delegate.h"
#include "app/menu_bar.h"
#include "app/pane_focus.h"
#include "app/problems_pane.h"
#include "app_test_support.h"
#include "many_findings.h"

using namespace quorrin;
using namespace quorrin::testing;

namespace {

// Three levels of blocks: IFD0 points to a sub-IFD, which points to one of its own.
std::vector<std::uint8_t> NestedSubIfds() {
  TiffBuilder tiff;
  // The innermost block is built first, because each parent's 330 entry must carry the offset that
  // AddIfd has already returned for its child.
  const std::uint32_t subSub = tiff.AddIfd({tiff.Short(256, {2}), tiff.Short(257, {2})});
  const std::uint32_t sub =
      tiff.AddIfd({tiff.Short(256, {4}), tiff.Short(257, {4}), tiff.Long(330, {subSub})});
  // The order runs from the deepest block to IFD0, and only IFD0 is set as the first IFD, so the
  // two deeper blocks can be reached only through the 330 links.
  tiff.SetFirstIfd(tiff.AddIfd({tiff.Short(256, {8}), tiff.Short(257, {8}), tiff.Long(330, {sub})}));
  return tiff.Bytes();
}

// An image whose tags are out of order and whose strip runs past the end.
std::vector<std::uint8_t> Faulty() {
  TiffBuilder tiff;
  // Tag 262 sits between 256 and 257, which breaks ascending order, and the 9000 offset lies far
  // beyond the few bytes the builder writes.
  tiff.AddIfd({tiff.Short(256, {4}), tiff.Short(262, {1}), tiff.Short(257, {4}), tiff.Long(273, {9000}),
               tiff.Short(277, {1}), tiff.Long(279, {16})});
  return tiff.Bytes();
}

}  // namespace

// Each private slot is one test. QtTest calls init before every slot, so the fake dialogs and the
// stored layout start fresh each time, while dir_ keeps every written file for the whole run.
class WindowUseTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  // These are the scripted answers that windows from KeptWindow and App consume in place of real
  // dialogs. Tests queue them in saveAnswers or textAnswers before the action that asks.
  FakeDialogs dialogs_;

  // The limits are set before ListTIFF, so the listing sees subIfds. Without true, only IFD0's
  // rows are listed.
  std::unique_ptr<WinList> Listed(const QString& name, const std::vector<std::uint8_t>& bytes,
                                  bool subIfds = false) {
    auto window = KeptWindow(dialogs_);
    window->SetListFile(WriteTestFile(dir_, name, bytes));
    ListingLimits limits;
    limits.subIfds = subIfds;
    window->SetListingLimits(limits);
    window->show();
    window->ListTIFF();
    return window;
  }

  // The first row whose Identification cell starts with text, from row from.
  static int RowStartingWith(WinList& window, const char* text, int from = 0) {
    // This is a linear scan that starts at from. Passing the previous match plus one finds the
    // next occurrence, and -1 is returned when no later row matches.
    for (int row = from; row < window.Model().rowCount(); ++row) {
      if (window.Model().Store().Cell(static_cast<std::size_t>(row), kIdentification).starts_with(text))
        return row;
    }
    return -1;
  }

 private slots:
  // Forgetting the stored layout keeps sizes and panes saved by an earlier test from shaping this
  // one. A fresh FakeDialogs drops any answers the last test left unused.
  void init() {
    ForgetStoredLayout();
    dialogs_ = FakeDialogs();
  }

  void tenThousandFindingsShareOneIconPerSeverity() {
    auto window = Listed("findings.tif", ManyFindingsTiff());
    window->ViewProblems_Action();
    // QTRY_VERIFY keeps processing events until the report appears, because it is not there
    // straight after the action returns.
    QTRY_VERIFY(window->Problems()->Report() != nullptr);
    const check::CheckReport& report = *window->Problems()->Report();
    QCOMPARE(report.findings.size(), std::size_t{10'000});
    // Together with the 10,000 kept findings, a positive omitted count shows that the file
    // produced more findings than the report holds.
    QVERIFY(report.omitted > 0);
    QTreeWidget* list = window->Problems()->List();
    QTRY_COMPARE(list->topLevelItemCount(), 10'000);
    // The style makes an icon anew each time it is asked: one per severity is made, and shared.
    QHash<QString, qint64> icons;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      const QTreeWidgetItem* item = list->topLevelItem(i);
      QVERIFY(!item->icon(0).isNull());
      // The first row of a severity finds no stored key and defaults to its own, so the compare
      // passes. Each later row of that severity must match it. For example, if the first "Error"
      // row stored key K, any "Error" row with a different key fails.
      const qint64 key = icons.value(item->text(0), item->icon(0).cacheKey());
      QCOMPARE(item->icon(0).cacheKey(), key);
      icons.insert(item->text(0), key);
    }
    // At least two severities must appear, so that sharing is checked for more than one icon.
    QVERIFY(icons.size() >= 2);
  }

  void nestedBlocksAreIndentedWithTheirTextKept() {
    auto window = Listed("nested.tif", NestedSubIfds(), true);
    window->resize(900, 500);
    const ListingModel& model = window->Model();
    // Each IFD's listing has a "Number of tags" row, so the three matches in order are IFD0, the
    // sub-IFD and its own sub-IFD.
    const int first = RowStartingWith(*window, "Number of tags");
    const int second = RowStartingWith(*window, "Number of tags", first + 1);
    const int third = RowStartingWith(*window, "Number of tags", second + 1);
    const int end = RowStartingWith(*window, "End Sub IFD");
    QVERIFY(first >= 0 && second > first && third > second && end > third);
    // The depth comes from the model's own role, not the text, which the following checks show
    // carries no indent.
    const auto depth = [&model](int row) {
      return model.index(row, kIdentification).data(ListingModel::kDepthRole).toInt();
    };
    QCOMPARE(depth(0), 0);  // the header
    QCOMPARE(depth(first), 0);
    QCOMPARE(depth(second), 1);
    QCOMPARE(depth(third), 2);
    QCOMPARE(depth(end), 2);  // a block's end, which has no bytes, stands in its block
    // The text stays as the listing writes it; the indent is only drawn.
    QCOMPARE(model.index(third, kIdentification).data().toString(),
             QString::fromUtf8(model.Store().Cell(static_cast<std::size_t>(third), kIdentification)));
    QVERIFY(!model.index(third, kIdentification).data().toString().startsWith(' '));
    // Selecting row 0 and scrolling to the deepest block's row puts the rows under test on screen
    // before the viewport is grabbed.
    window->SelectRow(0);
    QTableView* view = window->LstTags();
    view->scrollTo(model.index(third, 0));
    const QImage picture = view->viewport()->grab().toImage();
    // A guide for level L is sampled at the middle of the L-th indent step. With a step of 12,
    // level 1 is read at the cell's left plus 18.
    const auto guideAt = [&](int row, int level) {
      const QRect cell = view->visualRect(model.index(row, kIdentification));
      const int x = cell.left() + level * MatchDelegate::kIndentStep + MatchDelegate::kIndentStep / 2;
      return picture.pixelColor(x, cell.center().y()) == MatchDelegate::kGuideColour;
    };
    // A row at depth d shows guides for levels 0 to d-1: two for the third block, one for the
    // second and none for IFD0.
    QVERIFY(guideAt(third, 0) && guideAt(third, 1));
    QVERIFY(guideAt(second, 0) && !guideAt(second, 1));
    QVERIFY(!guideAt(first, 0));
  }

  void f6IntoTheProblemsKeepsTheRowAndShowsWhereTheFocusIs() {
    auto window = Listed("keys.tif", Faulty());
    // The window must be active, because the Active palette colours and the focus changes checked
    // below depend on it.
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->ViewProblems_Action();
    QTRY_VERIFY(window->Problems()->Report() != nullptr);
    QVERIFY(window->Problems()->List()->topLevelItemCount() > 0);
    window->SelectRow(2);
    window->LstTags()->setFocus();
    QCOMPARE(window->Focus().FocusedPane(), static_cast<QWidget*>(window->LstTags()));
    // This reads the highlight colour a pane paints its selection with while the window is active.
    const auto selection = [](const QWidget* list) {
      return list->palette().color(QPalette::Active, QPalette::Highlight);
    };
    // The pane without focus shows the quiet colour, while the focused list keeps its own.
    QCOMPARE(selection(window->Problems()->List()), PaneFocus::kQuietSelection);
    QVERIFY(selection(window->LstTags()) != PaneFocus::kQuietSelection);

    // F6 moves the focus from the list to the Problems list without changing the list's current
    // row.
    QTest::keyClick(window->LstTags(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window->Problems()->List()));
    QCOMPARE(window->CurrentRow(), 2);  // the place in the list is kept
    // FocusedPane reports the whole Problems pane, not the inner tree that holds the keyboard
    // focus, and the frame is drawn on that pane.
    QCOMPARE(window->Focus().FocusedPane(), static_cast<QWidget*>(window->Problems()));
    QVERIFY(window->Focus().Frame()->isVisible());
    QCOMPARE(window->Focus().Frame()->parentWidget(), static_cast<QWidget*>(window->Problems()));
    QCOMPARE(selection(window->LstTags()), PaneFocus::kQuietSelection);
    QVERIFY(selection(window->Problems()->List()) != PaneFocus::kQuietSelection);
    // Keys in the pane choose findings, which move the list.
    QTest::keyClick(window->Problems()->List(), Qt::Key_Down);
    QTest::keyClick(window->Problems()->List(), Qt::Key_Return);
    QVERIFY(window->CurrentRow() != 2);
  }

  void theStatusLineTakesTheWidthAndShortensInTheMiddle() {
    auto window = Listed("status.tif", SmallTiff());
    auto* found = static_cast<ElidedLabel*>(window->SummaryLabel());
    const QString whole = found->text();
    QVERIFY(whole.startsWith("Classic TIFF"));
    // At 1270 pixels the whole summary fits and is shown unchanged.
    window->resize(1270, 600);
    QTRY_COMPARE(window->width(), 1270);
    QCOMPARE(found->ShownText(), whole);
    // At the minimum width the text no longer fits. U+2026 marks the cut, with the start before it
    // and the end after it, so the middle is what was dropped.
    window->resize(WinList::kMinimumSize.width(), 600);
    QTRY_COMPARE(window->width(), WinList::kMinimumSize.width());
    const QString shown = found->ShownText();
    QVERIFY2(shown != whole && shown.contains(QChar(0x2026)), qPrintable(shown));
    QVERIFY(whole.startsWith(shown.section(QChar(0x2026), 0, 0)));
    QVERIFY(whole.endsWith(shown.section(QChar(0x2026), 1)));
    // The tooltip still carries the whole text after it has been shortened.
    QVERIFY(found->toolTip().contains(whole));
  }

  void aChangedFileShowsABarThatReloads() {
    auto window = Listed("changes.tif", SmallTiff());
    QVERIFY(window->ChangedBar()->isHidden());
    const int rows = window->Model().rowCount();
    // Emitting the watcher's signal through the meta-object simulates a change without touching
    // the file, so the reload below finds the same bytes.
    QMetaObject::invokeMethod(window->findChild<QFileSystemWatcher*>(), "fileChanged",
                              Q_ARG(QString, window->wlistfile()));
    QVERIFY(window->ChangedBar()->isVisible());
    // The bar's bottom edge lies above the list's top in window coordinates, so the bar sits over
    // the list.
    QVERIFY(window->ChangedBar()->geometry().bottom() <
            window->LstTags()->mapTo(window.get(), QPoint(0, 0)).y());
    QTest::mouseClick(window->ReloadButton(), Qt::LeftButton);
    QVERIFY(window->ChangedBar()->isHidden());
    // The row count is unchanged because the file on disk did not change.
    QCOMPARE(window->Model().rowCount(), rows);
  }

  void filesOfOneNameKeepTheirEndings() {
    QTemporaryDir folder;
    // Both files go into one subfolder, so only their endings set them apart.
    QVERIFY(QDir(folder.path()).mkdir("a"));
    App app(dialogs_);
    app.Event_OpenDocument(WriteTestFile(folder, "a/pair.tif", SmallTiff()));
    app.Event_OpenDocument(WriteTestFile(folder, "a/pair.dng", SmallTiff()));
    // The windows come back in the order the files were opened.
    const std::vector<WinList*> windows = app.Windows();
    QCOMPARE(windows.size(), std::size_t{2});
    QCOMPARE(windows[0]->windowTitle(), QString("pair.tif"));
    QCOMPARE(windows[1]->windowTitle(), QString("pair.dng"));
    QMenu* menu = FindMenu(*windows[0]->MenuBar1(), "WindowMenu");
    QStringList texts;
    for (const QAction* item : menu->actions()) texts << item->text();
    // Only the first two entries of the Window menu are compared. Each is a window's title with
    // its ending kept, in opening order.
    QCOMPARE(texts.mid(0, 2), QStringList({"pair.tif", "pair.dng"}));
    for (WinList* window : windows) window->close();
  }

  void windowsFitTwoAbreastAndCountsShowWhole() {
    // Two windows with their frames side by side on a screen 1280 pixels wide.
    auto window = KeptWindow(dialogs_);
    window->show();
    // Asking for 100 by 100 pixels leaves the window at its minimum, which must not exceed 620
    // pixels so two framed windows fit across 1280.
    window->resize(100, 100);
    QTRY_VERIFY(window->width() <= 1280 / 2 - 20);
    // The largest classic count shows whole in its column.
    TiffBuilder tiff;
    // The count 4294967295 is the largest a 32-bit count can hold.
    tiff.AddIfd({tiff.Short(256, {1}), tiff.RawWord(700, 1, 4'294'967'295u, 8)});
    auto listed = Listed("count.tif", tiff.Bytes());
    const int row = RowStartingWith(*listed, "XMP");
    QVERIFY(row >= 0);
    const QModelIndex count = listed->Model().index(row, kCount);
    QCOMPARE(count.data().toString(), QString("4294967295"));
    // An empty tooltip means the cell's text is not cut off.
    QCOMPARE(listed->CellToolTip(count), QString());  // not cut off
  }

  void waitsLeaveNoWaitCursorBehind() {
    auto window = Listed("wait.tif", SmallTiff());
    const QString rows = window->RowCountLabel()->text();
    dialogs_.saveAnswers = {dir_.filePath("wait.txt")};
    window->FileSaveAs_Action();
    QVERIFY(QFile::exists(dir_.filePath("wait.txt")));
    // The answer "8" is read as an address, and the row holding byte 8 is row 3.
    dialogs_.textAnswers = {"8"};
    window->EditGoToAddress_Action();
    QCOMPARE(window->CurrentRow(), 3);
    // No override cursor is left, so every wait cursor the save and the jump set was removed
    // again.
    QVERIFY(QApplication::overrideCursor() == nullptr);
    QCOMPARE(window->RowCountLabel()->text(), rows);
  }

  // Lists are compared in the menu's order. Only the first IFD offset row enables
  // ContextGoToTarget.
  void theContextMenuOffersWhatTheRowHas_data() {
    QTest::addColumn<QString>("identification");
    QTest::addColumn<QStringList>("enabled");
    const QStringList all = {"ContextCopy", "ContextCopyValue", "ContextGoToTarget", "ContextShowBytes",
                             "ContextShowInMap"};
    QTest::newRow("first IFD offset") << "First IFD offset" << all;
    QTest::newRow("an entry") << "Image width"
                              << QStringList({"ContextCopy", "ContextCopyValue", "ContextShowBytes",
                                              "ContextShowInMap"});
  }
  void theContextMenuOffersWhatTheRowHas() {
    QFETCH(QString, identification);
    QFETCH(QStringList, enabled);
    auto window = Listed("menu.tif", SmallTiff());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    const int row = RowStartingWith(*window, qPrintable(identification));
    QVERIFY2(row >= 0, qPrintable(identification));
    window->SelectRow(static_cast<std::size_t>(row));
    window->LstTags()->setFocus();
    // Shift+F10 opens the rows' context menu from the keyboard for the selected row.
    QTest::keyClick(window->LstTags(), Qt::Key_F10, Qt::ShiftModifier);
    auto* menu = window->findChild<QMenu*>("ListContextMenu");
    QTRY_VERIFY(menu->isVisible());
    QStringList on;
    for (const QAction* item : menu->actions()) {
      if (!item->isSeparator() && item->isEnabled()) on << item->objectName();
    }
    QCOMPARE(on, enabled);
    // The menu is hidden first. Triggering its actions directly must still act on the selected row
    // and keep that row selected.
    menu->hide();
    menu->findChild<QAction*>("ContextShowBytes")->trigger();
    QVERIFY(window->DetailsPane()->isVisible());
    menu->findChild<QAction*>("ContextShowInMap")->trigger();
    QVERIFY(window->Map()->isVisible());
    QCOMPARE(window->CurrentRow(), row);
  }

  void versionAndHelpNeedNoDisplay_data() {
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("expected");
    // Each expected text only has to appear somewhere in standard output. The help is expected to
    // mention the --version option.
    QTest::newRow("--version") << "--version"
                               << "Quorrin 2.0.3\n";
    QTest::newRow("--help") << "--help"
                            << "--version";
    QTest::newRow("-h") << "-h"
                        << "Usage: ";
  }
  void versionAndHelpNeedNoDisplay() {
    QFETCH(QString, option);
    QFETCH(QString, expected);
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // With no display variables and no platform set, a GUI cannot start, so the program has to
    // answer these options and exit 0 before it needs one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) environment.remove(name);
    program.setProcessEnvironment(environment);
    program.start(QStringLiteral(QUORRIN_PROGRAM), {option});
    QVERIFY(program.waitForFinished(30'000));
    QCOMPARE(program.exitStatus(), QProcess::NormalExit);
    QCOMPARE(program.exitCode(), 0);
    // On failure, the program's standard error is printed as the message.
    QVERIFY2(QString::fromUtf8(program.readAllStandardOutput()).contains(expected),
             qPrintable(program.readAllStandardError()));
  }
};

QTEST_MAIN(WindowUseTest)
#include "window_use_test.moc"
