// The window as a desktop user expects it: the standard keys act where the
// focus is, the selection follows the keys, the focus is never lost, columns
// and titles show what they hold, windows stay on the screen, and the menus
// say what they stand for.

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <QTextCursor>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>

#include "app/app.h"
#include "app/file_types.h"
#include "app/menu_bar.h"
#include "app_test_support.h"
#include "listing/text_forms.h"
#include "support/listing_helpers.h"

using namespace quorrin;
using namespace quorrin::testing;

namespace {

// Two directories, the second with a few more entries.
std::vector<std::uint8_t> TwoDirectories() {
  TiffBuilder tiff;
  // The second directory is built first so that its offset can be passed as the first directory's
  // next-IFD link. Its two entries plus the first's three give the "2 directories, 5 entries"
  // checked in the status line test.
  const std::uint32_t second = tiff.AddIfd({tiff.Short(256, {1}), tiff.Short(257, {2})});
  tiff.SetFirstIfd(
      tiff.AddIfd({tiff.Short(256, {10}), tiff.Ascii(271, "Camera"), tiff.Short(259, {1})}, second));
  return tiff.Bytes();
}

// Sorted because the selection model reports rows in the order they were selected, not by row
// number.
std::vector<int> SelectedRows(const WinList& window) {
  std::vector<int> rows;
  for (const QModelIndex& index : window.LstTags()->selectionModel()->selectedRows())
    rows.push_back(index.row());
  std::sort(rows.begin(), rows.end());
  return rows;
}

// A main directory with a sub-IFD, and a second directory of many entries after it.
std::vector<std::uint8_t> WithSubIfd() {
  TiffBuilder tiff;
  // The sub-IFD and the 80-entry directory are built before the main one, so that their offsets
  // exist when the main entries are made: tag 330 carries the sub-IFD's offset and the last
  // argument links the second directory.
  const std::uint32_t sub = tiff.AddIfd({tiff.Short(256, {5}), tiff.Short(257, {6})});
  std::vector<TiffBuilder::Entry> many;
  // Tags 1000 to 1079 give the 80 entries that the structure tree test expects for IFD1.
  for (std::uint16_t tag = 1000; tag < 1080; ++tag) many.push_back(tiff.Short(tag, {1}));
  const std::uint32_t second = tiff.AddIfd(many);
  const std::uint32_t main =
      tiff.AddIfd({tiff.Short(256, {10}), tiff.Long(330, {sub}), tiff.Short(259, {1})}, second);
  tiff.SetFirstIfd(main);
  return tiff.Bytes();
}

}  // namespace

class WindowFaultsTest : public QObject {
  Q_OBJECT

 private:
  // Unlike dialogs_, the folder is not renewed in init, so it is shared by every test in the
  // class; each test writes under its own file names.
  QTemporaryDir dir_;
  FakeDialogs dialogs_;

  std::unique_ptr<WinList> ListedWindow(const QString& name, const std::vector<std::uint8_t>& bytes) {
    // The window must be active before key clicks are sent, since they act on the focus widget. If
    // activation does not happen, the test only warns and goes on.
    auto window = ShownListing(dialogs_, WriteTestFile(dir_, name, bytes));
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window.get())) qWarning("the window did not become active");
    return window;
  }

 private slots:
  void init() {
    // A fresh FakeDialogs drops the requests, answers and messages recorded by the previous test.
    ForgetStoredLayout();
    dialogs_ = FakeDialogs();
  }

  void copyAndSelectAllActOnTheDetailsText() {
    auto window = ListedWindow("d.tif", TwoDirectories());
    window->SelectRow(4);
    window->ShowDetails(true);
    QPlainTextEdit* text = window->DetailsText();
    text->setFocus();
    QVERIFY(!text->toPlainText().isEmpty());
    // Ctrl+A while the details text has focus selects the whole text. The check below shows that
    // the list selection stays on row 4.
    QTest::keyClick(text, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(text->textCursor().selectedText().size(), text->toPlainText().size());
    QCOMPARE(SelectedRows(*window), std::vector<int>{4});
    // The clipboard is preset, so the comparison below can only pass if Ctrl+C wrote to it.
    QGuiApplication::clipboard()->setText("before");
    QTest::keyClick(text, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), text->toPlainText());
    // In the list the keys still take rows.
    QTest::keyClick(window->LstTags(), Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(SelectedRows(*window).size(), static_cast<std::size_t>(window->Model().rowCount()));
  }

  void ctrlHomeAndEndSelectTheRowTheyMoveTo() {
    auto window = ListedWindow("e.tif", TwoDirectories());
    const int last = window->Model().rowCount() - 1;
    window->SelectRow(3);
    window->ShowDetails(true);
    QTest::keyClick(window->LstTags(), Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(window->CurrentRow(), last);
    QCOMPARE(SelectedRows(*window), std::vector<int>{last});
    // The expected copy is the same file listed apart from any window, so copying the last row
    // must give that listing's last line.
    const TestListing expected = ListBytes(TwoDirectories());
    window->EditCopy_Action();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString::fromStdString(expected.Line(static_cast<std::size_t>(last)) + "\n"));
    QVERIFY(window->DetailsText()->toPlainText().contains(
        QString::fromStdString(std::string(expected.rows.Cell(static_cast<std::size_t>(last), kAddress)))));

    QTest::keyClick(window->LstTags(), Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(window->CurrentRow(), 0);
    QCOMPARE(SelectedRows(*window), std::vector<int>{0});
    // Shift extends the selection from the current row.
    window->SelectRow(2);
    // With Shift held, the selection runs from row 2 to the last row, inclusive. With last = 12,
    // for example, that is rows 2 to 12, which is 11 rows, or last - 1.
    QTest::keyClick(window->LstTags(), Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(window->CurrentRow(), last);
    QCOMPARE(SelectedRows(*window).size(), static_cast<std::size_t>(last - 1));
    QCOMPARE(SelectedRows(*window).front(), 2);
  }

  void theFirstWindowHasTheFocusAfterTheStartUpDialog() {
    App app(dialogs_);
    const QString path = WriteTestFile(dir_, "f.tif", SmallTiff());
    // The dialog takes the focus and gives it to nobody when it goes, as
    // without a window manager.
    dialogs_.duringFileDialog = [] {
      QWidget dialog;
      dialog.show();
      dialog.activateWindow();
      QVERIFY(QTest::qWaitForWindowActive(&dialog));
    };
    QVERIFY(app.Start({path}));
    QCOMPARE(dialogs_.openDialogs, 1);
    WinList* window = app.Windows().at(0);
    // QTRY_COMPARE keeps running the event loop until activation arrives or the timeout expires.
    QTRY_COMPARE(QApplication::activeWindow(), window);
    QCOMPARE(QApplication::focusWidget(), window->LstTags());
  }

  void aBigTiffPastFourGigabytesShowsItsAddressesWhole() {
    // A BigTIFF whose directory lies at 5 GiB, in a sparse file.
    constexpr std::uint64_t kFarOffset = 0x140000000;
    TiffBuilder tiff(/*littleEndian=*/true, /*bigTiff=*/true);
    const std::uint32_t ifd = tiff.AddIfd({tiff.Short(256, {10}), tiff.Short(257, {20})});
    std::vector<std::uint8_t> bytes = tiff.Bytes();
    // The directory's bytes are copied out before the header is changed. Both entries are Shorts,
    // whose values are held inside the entries, so the directory can move without other offsets
    // changing.
    const std::vector<std::uint8_t> directory(bytes.begin() + ifd, bytes.end());
    // Bytes 8 to 15 of a BigTIFF header hold the first IFD offset. They are written low byte first
    // to match the little-endian file.
    for (int i = 0; i < 8; ++i)
      bytes[8 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(kFarOffset >> (8 * i));
    const QString path = WriteTestFile(dir_, "far.tif", bytes);
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadWrite));
      // Seeking far past the end and writing leaves a gap, which the file system can keep sparse
      // instead of writing 5 GiB.
      QVERIFY(file.seek(static_cast<qint64>(kFarOffset)));
      file.write(reinterpret_cast<const char*>(directory.data()), static_cast<qint64>(directory.size()));
    }
    auto window = ShownListing(dialogs_, path);
    const int last = window->Model().rowCount() - 1;
    const QString address = window->Model().index(last, kAddress).data().toString();
    QVERIFY2(address.size() >= 9, qPrintable(address));
    QVERIFY(window->CellToolTip(window->Model().index(last, kAddress)).isEmpty());  // not cut off
    // The Address column must be at least as wide as the text measured in the list's font.
    QVERIFY(window->LstTags()->horizontalHeader()->sectionSize(kAddress) >=
            QFontMetrics(window->LstTags()->font()).horizontalAdvance(address));
  }

  void aPlaceholderInTheNameShowsAsItIs() {
    // "[*]" is the marker that Qt replaces with the modified flag in window titles. Here it must
    // stay in the title as typed.
    WinList window(dialogs_);
    window.SetTitle("a[*]b.tif");
    window.show();
    QCOMPARE(window.windowHandle()->title(), QString("a[*]b.tif"));
    QCOMPARE(window.Title(), QString("a[*]b.tif"));
  }

  void theCascadeWrapsWithinTheScreen() {
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // From (0, 44) at window 0 to (30, 110) at window 3, each step moves 10 right and 22 down.
    QCOMPARE(CascadePosition(0, available), QPoint(0, 44));
    QCOMPARE(CascadePosition(3, available), QPoint(30, 110));
    // A window that leaves the cascade room for its steps stays wholly on
    // the screen, the 11th to the 16th too; any keeps kCascadeMinimumShown
    // of itself there.
    const QSize small = available.size() / 2;
    for (const QSize size : {QSize(), small, available.size() - QSize(20, 60), available.size() * 2}) {
      // An invalid size, or one too big for the cascade, is held only to keeping a
      // kCascadeMinimumShown square on the screen. A half-screen window must fit whole.
      const QSize kept = size == small ? size : QSize(App::kCascadeMinimumShown, App::kCascadeMinimumShown);
      int firstOfSecondRound = 0;
      for (int window = 0; window < 200; ++window) {
        const QPoint at = CascadePosition(window, available, size);
        QVERIFY2(at.y() + kept.height() <= available.bottom() + 1, qPrintable(QString::number(window)));
        QVERIFY(at.x() + kept.width() <= available.right() + 1);
        // A return to the top row, y = 44, marks the first window of the next round.
        if (firstOfSecondRound == 0 && window > 0 && at.y() == 44) firstOfSecondRound = window;
      }
      // Each round must offer at least kCascadeMinimumPlaces positions before it wraps.
      QVERIFY(firstOfSecondRound >= App::kCascadeMinimumPlaces);
      // Where the screen leaves room, each round starts one step further right.
      if (size == small || !size.isValid())
        QCOMPARE(CascadePosition(firstOfSecondRound, available, size), QPoint(10, 44));
    }
    // Window 40 of a real run opens on the screen too.
    App app(dialogs_);
    const QString path = WriteTestFile(dir_, "c.tif", SmallTiff());
    app.mWinID = 40;
    app.Event_OpenDocument(path);
    QVERIFY(available.contains(app.Windows().at(0)->pos()));
  }

  void keysReachEveryPane() {
    auto window = ListedWindow("k.tif", TwoDirectories());
    window->SelectRow(2);  // the first IFD's offset: its Go to Offset button is enabled
    window->LstTags()->setFocus();
    QTest::keyClick(window.get(), Qt::Key_F4);  // View > Details
    QVERIFY(window->DetailsPane()->isVisible());
    // Opening Find gives F6 a find field to stop at, between the list and the details.
    window->EditFind_Action();
    // Tab leaves the list.
    window->LstTags()->setFocus();
    QTest::keyClick(window->LstTags(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != window->LstTags());
    window->LstTags()->setFocus();
    // F6 goes forward through the panes, list to find field to details and back to the list.
    // Shift+F6 goes the other way.
    QTest::keyClick(window->LstTags(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), window->FindEdit());
    QTest::keyClick(window->FindEdit(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), window->DetailsText());
    // Tab goes from the text to its button.
    QTest::keyClick(window->DetailsText(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window->GoToButton()));
    QTest::keyClick(window->GoToButton(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), window->LstTags());
    QTest::keyClick(window->LstTags(), Qt::Key_F6, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), window->DetailsText());
    // Escape closes the details pane it is in, and the list has the focus again.
    QTest::keyClick(window->DetailsText(), Qt::Key_Escape);
    QVERIFY(!window->DetailsPane()->isVisible());
    QCOMPARE(QApplication::focusWidget(), window->LstTags());
    // The details key is one that no standard key uses.
    const QKeySequence details = FindMenuItem(*window->MenuBar1(), "ViewDetails")->shortcut();
    // The loop covers the QKeySequence::StandardKey values from HelpContents to Cancel by their
    // enum numbers, each checked for its platform bindings.
    for (int key = QKeySequence::HelpContents; key <= QKeySequence::Cancel; ++key) {
      QVERIFY(!QKeySequence::keyBindings(static_cast<QKeySequence::StandardKey>(key)).contains(details));
    }
  }

  void relistingKeepsTheCurrentRowAndItsPlaceInTheView() {
    auto window = ListedWindow("s.tif", WithSubIfd());
    const int last = window->Model().rowCount() - 1;
    // The second directory has 80 entries, so 20 rows before the end lies inside it.
    const int row = last - 20;  // in the second directory
    window->SelectRow(static_cast<std::size_t>(row));
    window->LstTags()->scrollTo(window->Model().index(row, 0), QAbstractItemView::PositionAtCenter);
    // The entry's file offset identifies it across the relist, since the sub-IFD's rows shift its
    // row number.
    const std::uint64_t start = window->Model().Store().Facts(static_cast<std::size_t>(row)).start;
    // This is the row's distance below the top visible row. After the relist the view must scroll
    // so that this distance stays the same.
    const int above = row - window->LstTags()->rowAt(0);
    ListingLimits limits;
    limits.subIfds = true;
    window->SetListingLimits(limits);
    window->Relist();
    QVERIFY(window->Model().rowCount() > last + 1);  // the sub-IFD's rows came in above
    QVERIFY(window->CurrentRow() > row);
    QCOMPARE(window->Model().Store().Facts(static_cast<std::size_t>(window->CurrentRow())).start, start);
    QCOMPARE(window->CurrentRow() - window->LstTags()->rowAt(0), above);
    QCOMPARE(SelectedRows(*window), std::vector<int>{window->CurrentRow()});
  }

  void theStatusLineKeepsASummary() {
    auto window = ListedWindow("sum.tif", TwoDirectories());
    // The row count is compared against the model's row count, so the check does not depend on how
    // many rows the listing produces.
    QCOMPARE(window->RowCountLabel()->text(), QString("%1 rows, complete").arg(window->Model().rowCount()));
    QCOMPARE(window->SummaryLabel()->text(),
             QString("Classic TIFF, II, %1 bytes; 2 directories, 5 entries").arg(TwoDirectories().size()));
    // A listing that stops says why.
    std::vector<std::uint8_t> cut = TwoDirectories();
    // In a classic TIFF, bytes 4 to 7 hold the first IFD offset. Setting the low byte of this
    // little-endian header gives 0xF0, and the stop message below confirms that value.
    cut[4] = 0xF0;  // the first directory past the end of the file
    auto stopped = ListedWindow("stop.tif", cut);
    QVERIFY2(stopped->RowCountLabel()->text().contains("rows, stopped: "),
             qPrintable(stopped->RowCountLabel()->text()));
    QVERIFY(stopped->RowCountLabel()->toolTip().contains("Classic TIFF"));
  }

  void aStopSaysWhereAndWhy() {
    std::vector<std::uint8_t> pastEnd = TwoDirectories();
    pastEnd[4] = 0xF0;  // the first directory past the end of the file
    auto stopped = ListedWindow("past-end.tif", pastEnd);
    // The file size appears in upper-case hex and in decimal. A 100-byte file, for instance, gives
    // "0x64 (100 bytes)".
    const QString where = QString("The IFD at 0xF0 would start past the end of the file at 0x%1 (%2 bytes).")
                              .arg(QString::number(pastEnd.size(), 16).toUpper())
                              .arg(pastEnd.size());
    QVERIFY2(stopped->RowCountLabel()->text().contains(where), qPrintable(stopped->RowCountLabel()->text()));
    QVERIFY(stopped->RowCountLabel()->toolTip().contains(where));

    // The size limit's detail gives the limit.
    FakeDialogs dialogs;
    WinList limited(dialogs);
    // The window lives on the stack, so deleting it on close would free it a second time.
    limited.setAttribute(Qt::WA_DeleteOnClose, false);
    ListingLimits limits;
    // Five rows is fewer than the two directories produce, so the limit is reached and its message
    // is shown.
    limits.maxRows = 5;
    limited.SetListingLimits(limits);
    limited.SetListFile(WriteTestFile(dir_, "limited.tif", TwoDirectories()));
    limited.ListTIFF();
    QCOMPARE(dialogs.MessageTexts(),
             QStringList{"The listing has reached its size limit. Processing has stopped."});
    QCOMPARE(dialogs.messages[0].detail, QString("The listing holds at most 5 rows."));
  }

  void aFileChangedWhileListedShowsNoBytesOnceListed() {
    const QString path = WriteTestFile(dir_, "changed-while-listed.tif", TwoDirectories());
    WinList window(dialogs_);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.SetListFile(path);
    // A redraw interval of 0 lets the listing return to the event loop at once, so the zero-time
    // timer below fires while the listing is still running.
    window.SetRedrawInterval(0);
    window.show();
    // The change is told while the listing runs (its first turn of the event loop).
    bool told = false;
    QTimer::singleShot(0, &window, [&] {
      told = window.IsListing();
      // The watcher's signal is emitted directly, so the window is told of a change without the
      // file being touched.
      QMetaObject::invokeMethod(window.findChild<QFileSystemWatcher*>(), "fileChanged", Q_ARG(QString, path));
    });
    window.ListTIFF();
    QVERIFY(told);
    QVERIFY(!window.ChangedBar()->isHidden());
    // The details keep the cells and show no bytes, as after a change told later.
    const int makeRow = 5;  // 271 "Camera", outside its entry
    window.SelectRow(makeRow);
    window.ShowDetails(true);
    auto unchanged = ListedWindow("unchanged.tif", TwoDirectories());
    unchanged->SelectRow(makeRow);
    unchanged->ShowDetails(true);
    // The changed window's details are shorter than those of the same row in an unchanged window,
    // since they leave out the bytes.
    QVERIFY(window.DetailsText()->toPlainText().size() < unchanged->DetailsText()->toPlainText().size());
  }

  void aChangedFileIsSaidAndReloadedInPlace() {
    auto window = ListedWindow("changing.tif", TwoDirectories());
    const QString path = window->wlistfile();
    const int makeRow = 5;  // 271 "Camera", outside its entry
    QCOMPARE(window->Model().index(makeRow, kTag).data().toString(), QString("271"));
    window->SelectRow(static_cast<std::size_t>(makeRow));
    window->ShowDetails(true);
    QVERIFY(window->DetailsText()->toPlainText().contains("Camera"));
    const QString before = window->DetailsText()->toPlainText();
    QByteArray bytes = ReadTestFile(path);
    const qsizetype at = bytes.indexOf("Camera");
    QVERIFY(at > 0);
    // The file keeps its length and only "Camera" becomes "Kamera", so the listing has the same
    // rows after the reload.
    bytes[at] = 'K';
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      file.write(bytes);
    }
    // QTRY_VERIFY waits for the file watcher to report the rewrite.
    QTRY_VERIFY(window->ChangedBar()->isVisible());
    // No bytes from before the change stand beside the new ones.
    QVERIFY(window->DetailsText()->toPlainText().size() < before.size());
    QVERIFY(!window->DetailsText()->toPlainText().contains("Kamera"));
    // F5 reloads in place; the current row and the selected entry stay the same, and the new bytes
    // show.
    QTest::keyClick(window->LstTags(), Qt::Key_F5);
    QCOMPARE(window->CurrentRow(), makeRow);
    QVERIFY(window->DetailsText()->toPlainText().contains("Kamera"));
    QVERIFY(window->ChangedBar()->isHidden());
  }

  void theWindowMenuTellsWindowsApart() {
    App app(dialogs_);
    QDir(dir_.path()).mkpath("one");
    QDir(dir_.path()).mkpath("two");
    // The two files share a name, so their menu entries must name their folders to be told apart.
    app.Event_OpenDocument(WriteTestFile(dir_, "one/same.tif", SmallTiff()));
    app.Event_OpenDocument(WriteTestFile(dir_, "two/same.tif", SmallTiff()));
    // A name of 330 characters forces the menu entry to be shortened. The menu's width must stay
    // under 600 all the same.
    app.Event_OpenDocument(dir_.filePath(QString(330, u'n') + ".tif"));  // no such file: its window stays
    const std::vector<WinList*> windows = app.Windows();
    QCOMPARE(windows.size(), std::size_t{3});
    QMenu* menu = FindMenu(*windows[0]->MenuBar1(), "WindowMenu");
    std::vector<QAction*> entries;
    for (QAction* action : menu->actions()) {
      if (qobject_cast<WindowMenuItem*>(action) != nullptr) entries.push_back(action);
    }
    QCOMPARE(entries.size(), std::size_t{3});
    QVERIFY2(entries[0]->text().contains("one") && entries[1]->text().contains("two"),
             qPrintable(entries[0]->text()));
    QVERIFY(entries[2]->text().contains(QChar(0x2026)));  // cut short in the middle
    QVERIFY(entries[2]->text().endsWith("nnn.tif"));
    QVERIFY(menu->sizeHint().width() < 600);
    // Emitting aboutToShow runs the menu's update as a real opening would. Only the first window's
    // entry is then checked.
    emit menu->aboutToShow();
    QVERIFY(entries[0]->isChecked() && !entries[1]->isChecked() && !entries[2]->isChecked());
    // After the windows: Minimize and Next Window.
    QAction* minimize = menu->findChild<QAction*>("WindowMinimize");
    // Every window has its own menu bar. Next Window is taken from the second window's menu, and
    // triggering it makes the third window active.
    QAction* next = FindMenu(*windows[1]->MenuBar1(), "WindowMenu")->findChild<QAction*>("WindowNext");
    QVERIFY(minimize != nullptr && next != nullptr);
    QVERIFY(menu->actions().indexOf(minimize) > menu->actions().indexOf(entries[2]));
    QCOMPARE(minimize->shortcut(), QKeySequence("Ctrl+M"));
    QCOMPARE(next->shortcut(), QKeySequence("Ctrl+`"));
    next->trigger();
    QTRY_COMPARE(QApplication::activeWindow(), windows[2]);
    minimize->trigger();
    QTRY_VERIFY(windows[0]->isMinimized());
  }

  void theStructureTreeShowsTheDirectoriesAndFollowsTheList() {
    auto window = ListedWindow("tree.tif", WithSubIfd());
    ListingLimits limits;
    limits.subIfds = true;
    window->SetListingLimits(limits);
    // With sub-IFDs enabled, the relist adds the sub-IFD that the tree shows under IFD0.
    window->Relist();
    window->ViewStructure_Action();
    QTreeWidget* tree = window->Structure();
    QVERIFY(tree->isVisible());
    QCOMPARE(window->LstTags()->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(tree->topLevelItemCount(), 2);
    QTreeWidgetItem* first = tree->topLevelItem(0);
    QTreeWidgetItem* second = tree->topLevelItem(1);
    QCOMPARE(first->text(0), QString("IFD0"));
    // Column 1 is the entry count: 3 in the main directory and 2 in the sub-IFD. Column 2 holds
    // the start as hex text.
    QCOMPARE(first->text(1), QString("3"));
    QCOMPARE(first->childCount(), 1);
    QVERIFY2(first->child(0)->text(0).startsWith("SubIFD"), qPrintable(first->child(0)->text(0)));
    QCOMPARE(first->child(0)->text(1), QString("2"));
    QCOMPARE(second->text(0), QString("IFD1"));
    QCOMPARE(second->text(1), QString("80"));
    const RowStore& store = window->Model().Store();
    // Choosing a directory selects its count row.
    tree->setCurrentItem(first->child(0));
    const RowFacts count = store.Facts(static_cast<std::size_t>(window->CurrentRow()));
    QCOMPARE(count.kind, RowKind::kEntryCount);
    QCOMPARE(QString::fromStdString(HexText(count.start)), first->child(0)->text(2));
    QCOMPARE(SelectedRows(*window), std::vector<int>{window->CurrentRow()});
    // The current row's directory is marked as the selection moves.
    window->SelectRow(static_cast<std::size_t>(window->Model().rowCount() - 5));
    QCOMPARE(tree->currentItem(), second);
    window->SelectRow(4);
    QCOMPARE(tree->currentItem(), first);
    QCOMPARE(window->CurrentRow(), 4);  // marking the node does not move the list
    window->ViewStructure_Action();
    QVERIFY(!tree->isVisible());
    // Once the tree is hidden again, the list takes the whole width of the central widget.
    QCOMPARE(window->LstTags()->width(), window->centralWidget()->width());
  }

  void theOpenDialogOffersTiffBasedFiles() {
    // The filter uses the ";;" separator of Qt file dialog filters, with one description and its
    // patterns per entry.
    const QStringList entries = OpenDialogFilter().split(";;");
    QVERIFY(entries.first().startsWith("TIFF and DNG images ("));
    QCOMPARE(entries.last(), QString("All files (*)"));
    const QString based = entries.at(entries.size() - 2);
    QVERIFY(based.startsWith("TIFF-based files ("));
    for (const char* pattern :
         {"*.tif", "*.dng", "*.btf", "*.tf8", "*.nef", "*.cr2", "*.arw", "*.orf", "*.rw2", "*.pef",
          "*.srw", "*.3fr", "*.iiq", "*.erf", "*.mef", "*.mos", "*.dcr", "*.kdc", "*.sr2", "*.NEF"}) {
      // Each pattern must be followed by a space or by ")", so that one pattern cannot match only
      // as the start of a longer one. Upper-case "*.NEF" is listed as well as "*.nef".
      QVERIFY2(based.contains(QString(pattern) + ' ') || based.contains(QString(pattern) + ')'), pattern);
    }
  }
};

QTEST_MAIN(WindowFaultsTest)
#include "window_faults_test.moc"
