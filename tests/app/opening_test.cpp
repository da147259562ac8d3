// Opening files: from the open dialog and handed over by the system, each into
// a cascaded window of its own with an entry in the Window menu; failures
// reported without ending the program.

#include <QDropEvent>
#include <QFileInfo>
#include <QFileOpenEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QTimer>
#include <QUrl>

#include "app/app.h"
#include "app/file_types.h"
#include "app/menu_bar.h"
#include "app_test_support.h"

using namespace quorrin;
using namespace quorrin::testing;

namespace {

// Eight directories of 60,000 entries: a listing that takes a while.
std::vector<std::uint8_t> LargeTiff() {
  TiffBuilder tiff;
  // The builder chains eight directories, and the lambda ignores the index it is given, so each
  // directory gets the same 60,000 SHORT entries with tags 1000 upward; the last tag is 1000 +
  // 59,999 = 60,999, which still fits the uint16_t cast.
  tiff.AddChain(8, [&](std::size_t) {
    std::vector<TiffBuilder::Entry> entries;
    for (int i = 0; i < 60'000; ++i) entries.push_back(tiff.Short(static_cast<std::uint16_t>(1000 + i), {1}));
    return entries;
  });
  return tiff.Bytes();
}

// Keeps the order App::WindowEntries returns, so comparing against a QStringList checks the order
// of the Window menu as well as the names.
QStringList EntryTexts(const App& app) {
  QStringList texts;
  for (const WindowEntry& entry : app.WindowEntries()) texts << entry.text;
  return texts;
}

}  // namespace

// Each test runs against a fresh App built over the fake dialogs, while dir_ holds the files every
// test writes.
class OpeningTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  FakeDialogs dialogs_;
  std::unique_ptr<App> app_;

  // Writes the small test image under the given name in the shared directory and returns its path.
  QString Small(const QString& name) { return WriteTestFile(dir_, name, SmallTiff()); }

 private slots:
  // The fake dialogs are reset before the App is built, so each test starts with no queued
  // answers, no counted dialogs and no messages; forgetting the stored layout keeps window
  // positions from carrying over.
  void init() {
    ForgetStoredLayout();
    dialogs_ = FakeDialogs();
    app_ = std::make_unique<App>(dialogs_);
  }
  // Destroying the App after each test removes its windows before the next init builds a new one.
  void cleanup() { app_.reset(); }

  // Windows start at (0, 44) and step by (10, 22). After the third is closed, the fourth still
  // lands at (30, 110) and mWinID reaches 4, so the cascade follows the count of opens rather than
  // the free slots.
  void windowsCascadeAndKeepCountingAfterAClose() {
    dialogs_.openAnswers = {Small("1.tif"), Small("2.tif"), Small("3.tif"), Small("4.tif")};
    // Only three of the four queued answers are used here; the fourth waits for the open below.
    for (int i = 0; i < 3; ++i) app_->FileOpen_Action();
    std::vector<WinList*> windows = app_->Windows();
    QCOMPARE(windows.size(), std::size_t{3});
    QCOMPARE(windows[0]->pos(), QPoint(0, 44));
    QCOMPARE(windows[1]->pos(), QPoint(10, 66));
    QCOMPARE(windows[2]->pos(), QPoint(20, 88));
    QVERIFY(windows[2]->close());

    app_->FileOpen_Action();
    windows = app_->Windows();
    QCOMPARE(windows.size(), std::size_t{3});
    QCOMPARE(windows[2]->pos(), QPoint(30, 110));
    QCOMPARE(windows[2]->Title(), QString("4.tif"));
    QCOMPARE(app_->mWinID, 4);
    QVERIFY(windows[2]->isVisible());
  }

  // With no answer queued, the fake dialog acts as cancelled: it is shown once and nothing is
  // created or reported. The next open still lands at (0, 44), so the cancel did not use up a
  // cascade step.
  void cancelledDialogChangesNothing() {
    app_->FileOpen_Action();
    QCOMPARE(dialogs_.openDialogs, 1);
    QVERIFY(app_->Windows().empty());
    QCOMPARE(app_->mWinID, 0);
    QVERIFY(dialogs_.messages.empty());

    dialogs_.openAnswers = {Small("after.tif")};
    app_->FileOpen_Action();
    QCOMPARE(app_->Windows().size(), std::size_t{1});
    QCOMPARE(app_->Windows()[0]->pos(), QPoint(0, 44));
    QCOMPARE(EntryTexts(*app_), QStringList{"after.tif"});
  }

  // The filter must name both the lowercase and the uppercase patterns, and it must match
  // OpenDialogFilter exactly.
  void openDialogOffersTheImageTypes() {
    app_->FileOpen_Action();
    for (const char* pattern : {"*.jfx", "*.tif", "*.tiff", "*.dng", "*.TIF", "*.DNG"}) {
      QVERIFY2(dialogs_.openFilter.contains(pattern), pattern);
    }
    QCOMPARE(dialogs_.openFilter, OpenDialogFilter());
  }

  // A handed-over row goes through Event_OpenDocument, and a chosen row goes through the dialog.
  // Either way the menu text is the name unchanged, mixed case included, and "a.tif.bak" shows
  // that an image extension in the middle of the name still yields the whole name.
  void windowMenuTexts_data() {
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<bool>("handedOver");
    QTest::addColumn<QString>("menuText");
    QTest::newRow("handed over .TIF") << "scan.TIF" << true << "scan.TIF";
    QTest::newRow("handed over .dng") << "photo.dng" << true << "photo.dng";
    QTest::newRow("handed over .DnG") << "raw.DnG" << true << "raw.DnG";
    QTest::newRow("handed over .tiff") << "scan.tiff" << true << "scan.tiff";
    QTest::newRow("handed over .jfx") << "fax.jfx" << true << "fax.jfx";
    QTest::newRow("handed over, ending inside") << "a.tif.bak" << true << "a.tif.bak";
    QTest::newRow("chosen .tif") << "a.tif" << false << "a.tif";
    QTest::newRow("chosen .DNG") << "b.DNG" << false << "b.DNG";
  }
  void windowMenuTexts() {
    QFETCH(QString, fileName);
    QFETCH(bool, handedOver);
    QFETCH(QString, menuText);
    const QString path = Small(fileName);
    if (handedOver) {
      app_->Event_OpenDocument(path);
    } else {
      dialogs_.openAnswers = {path};
      // OpenTiffFile takes its path from the fake dialog's queued answer.
      app_->OpenTiffFile();
    }
    QCOMPARE(EntryTexts(*app_), QStringList{menuText});
    // The listing titles the window with the file's whole name either way.
    QCOMPARE(app_->Windows()[0]->Title(), fileName);
    QVERIFY(dialogs_.messages.empty());
  }

  void handedOverFileOfAnyKindIsListed() {
    const QString path = WriteTestFile(dir_, "notes.txt", {'h', 'e', 'l', 'l', 'o', ' ', 't', 'e', 'x', 't'});
    app_->Event_OpenDocument(path);
    QCOMPARE(app_->Windows().size(), std::size_t{1});
    QCOMPARE(app_->Windows()[0]->Model().rowCount(), 3);  // the header rows; the first offset leads nowhere
    QCOMPARE(EntryTexts(*app_), QStringList{"notes.txt"});
  }

  // Both routes give the same message. Each failed open still takes a window and a cascade step,
  // so the next good file opens in the third position, (20, 88).
  void missingFileIsReported() {
    const QString gone = dir_.filePath("gone.tif");
    dialogs_.openAnswers = {gone};
    app_->OpenTiffFile();
    app_->Event_OpenDocument(dir_.filePath("gone.dng"));
    QCOMPARE(dialogs_.MessageTexts(), QStringList({"The file does not exist", "The file does not exist"}));
    // The windows stay, titled and entered, with nothing listed; the program goes on.
    QCOMPARE(EntryTexts(*app_), QStringList({"gone.tif", "gone.dng"}));
    QCOMPARE(dialogs_.messages[0].parent.data(), app_->Windows()[0]);
    QCOMPARE(app_->Windows()[0]->Model().rowCount(), 0);

    dialogs_.openAnswers = {Small("next.tif")};
    app_->OpenTiffFile();
    QCOMPARE(app_->Windows()[2]->pos(), QPoint(20, 88));
    QCOMPARE(app_->Windows()[2]->Model().rowCount(), 3 + 1 + 3 + 1);
  }

  // The message detail names the missing file by its path, in native separators.
  void missingFileKeepsItsNameAndSaysWhichItWas() {
    const QString gone = dir_.filePath("nope.tif");
    app_->Event_OpenDocument(gone);
    WinList* window = app_->Windows().at(0);
    QCOMPARE(window->Title(), QString("nope.tif"));  // the file's name, though it could not be opened
    QCOMPARE(EntryTexts(*app_), QStringList{"nope.tif"});
    QCOMPARE(dialogs_.messages.size(), std::size_t{1});
    QCOMPARE(dialogs_.messages[0].text, QString("The file does not exist"));
    QCOMPARE(dialogs_.messages[0].detail, QDir::toNativeSeparators(gone));
  }

  void closingAWindowAndQuittingInTheMiddleOfLargeListings() {
    // Each listing is stopped by the user's command as soon as it comes; the
    // rows listed so far stay until the window goes, and nothing more opens.
    const QString big = WriteTestFile(dir_, "big.tif", LargeTiff());
    // A QPointer lets the test see the window's deletion, which may come only after the event loop
    // runs.
    QPointer<WinList> closed;
    int rowsWhenClosed = 0;
    // A zero-delay timer fires only when events are processed, that is, while the listing of the
    // large file is under way. The timer records the rows listed so far, sends Ctrl+W and closes
    // the window.
    QTimer::singleShot(0, app_.get(), [&] {
      closed = app_->Windows().at(0);
      rowsWhenClosed = closed->Model().rowCount();
      QVERIFY(closed->IsListing());
      QTest::keyClick(closed, Qt::Key_W, Qt::ControlModifier);
      closed->close();
    });
    app_->Event_OpenDocument(big);
    QVERIFY(rowsWhenClosed > 0);
    QVERIFY(app_->Windows().empty());
    QTRY_VERIFY(closed.isNull());
    QVERIFY(dialogs_.messages.empty());

    // Start is given the large file twice. The quit comes during the first listing, so Start
    // returns false. mWinID goes from the 1 left by the first part to 2, and the second copy would
    // have made it 3.
    bool quitWhileListing = false;
    QTimer::singleShot(0, app_.get(), [&] {
      WinList* listing = app_->Windows().at(0);
      quitWhileListing = listing->IsListing();
      FindMenuItem(*listing->MenuBar1(), "FileQuit")->trigger();
    });
    QVERIFY(!app_->Start({big, big}));  // the quit is not lost before the event loop runs
    QVERIFY(quitWhileListing);
    QCOMPARE(app_->mWinID, 2);  // the second file was not opened
    QCOMPARE(dialogs_.openDialogs, 0);
    QVERIFY(app_->Windows().empty());
    QVERIFY(dialogs_.messages.empty());
  }

  // A folder named like an image exists but cannot be listed. The message must contain its native
  // path, must differ from the missing-file text and must run more than 20 characters past the
  // path length, so a reason is included. The window is still made.
  void fileThatCannotBeOpenedIsReportedWithTheReason() {
    // A folder exists but is no file to list.
    const QString folder = dir_.filePath("folder.tif");
    QVERIFY(QDir().mkpath(folder));
    app_->Event_OpenDocument(folder);
    QCOMPARE(dialogs_.messages.size(), std::size_t{1});
    const QString text = dialogs_.messages[0].text;
    QVERIFY2(text.contains(QDir::toNativeSeparators(folder)), qPrintable(text));
    QVERIFY2(text != "The file does not exist" && text.size() > folder.size() + 20, qPrintable(text));
    QCOMPARE(app_->Windows().size(), std::size_t{1});
  }

  void stopMessagesShowOverTheWindowWithTheRowsKept_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("detail");  // where and why
    // There are 102 identical entries, all with tag 256, so entries 1 to 101 each break the order.
    // Entry index 101 sits at 8 + 2 + 12 × 101 = 1222 = 0x4C6, the 101st bad tag.
    TiffBuilder tooManyBad;
    std::vector<TiffBuilder::Entry> same(102, tooManyBad.Short(256, {1}));
    tooManyBad.AddIfd(same);
    QTest::newRow("more than 100 bad tags")
        << QByteArray(reinterpret_cast<const char*>(tooManyBad.Bytes().data()), tooManyBad.Size())
        << "The number of bad tags has exceeded 100. Processing has stopped."
        << "The entry at 0x4C6 makes 101 tags out of order, past the limit of 100.";
    // The header takes 8 bytes and the count 2, so the second entry starts at 22 = 0x16 and needs
    // bytes up to 34. The file is cut to 28 = 0x1C.
    TiffBuilder cutShort;
    cutShort.AddIfd({cutShort.Short(256, {1}), cutShort.Short(257, {1}), cutShort.Short(258, {8})});
    cutShort.Bytes().resize(8 + 2 + 12 + 6);  // the second entry ends past the end of the file
    QTest::newRow("unreadable entry")
        << QByteArray(reinterpret_cast<const char*>(cutShort.Bytes().data()), cutShort.Size())
        << "A really bad error occurred reading a tag. Processing has stopped."
        << "The entry at 0x16 runs past the end of the file at 0x1C (28 bytes).";
  }
  // The stopping message must have the window as its parent, and the row-count label must carry
  // the same detail. The rows listed before the stop, more than four, must all remain in the
  // model.
  void stopMessagesShowOverTheWindowWithTheRowsKept() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QFETCH(QString, detail);
    const QString path =
        WriteTestFile(dir_, "stops.tif", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    app_->Event_OpenDocument(path);
    QCOMPARE(dialogs_.MessageTexts(), QStringList{message});
    QCOMPARE(dialogs_.messages[0].detail, detail);
    WinList* window = app_->Windows().at(0);
    QVERIFY2(window->RowCountLabel()->text().contains(detail), qPrintable(window->RowCountLabel()->text()));
    QCOMPARE(dialogs_.messages[0].parent.data(), window);
    QVERIFY(dialogs_.messages[0].rowsShown > 4);
    QCOMPARE(window->Model().rowCount(), dialogs_.messages[0].rowsShown);
  }

  void openRecentHoldsTheLastTenFilesOpened() {
    // Settings must be private to the tests before the recentFiles key is cleared, so the user's
    // own list is untouched.
    QVERIFY(kPrivateSettings);
    QSettings().remove("recentFiles");
    QStringList opened;
    // Each path is prepended as it is opened, so opened holds the newest first, which is the order
    // the recent list must have.
    for (int file = 0; file < App::kRecentFiles + 2; ++file) {
      opened.prepend(QFileInfo(Small(QString("recent%1.tif").arg(file))).absoluteFilePath());
      app_->Event_OpenDocument(opened.front());
    }
    app_->Event_OpenDocument(opened[4]);  // opened again: first in the list, once
    opened.move(4, 0);
    app_->Event_OpenDocument(dir_.filePath("gone.tif"));  // a file that could not be opened is not kept
    QCOMPARE(App::RecentFiles(), opened.mid(0, App::kRecentFiles));

    // The submenu must sit directly after FileOpen in the File menu. It fills itself on
    // aboutToShow, and triggering an item opens a new window on that path and moves the path to
    // the front.
    auto* recent = app_->Windows().front()->MenuBar1()->findChild<QMenu*>("FileOpenRecent");
    QVERIFY(recent != nullptr);
    const QList<QAction*> fileItems = FindMenu(*app_->Windows().front()->MenuBar1(), "FileMenu")->actions();
    QCOMPARE(fileItems.indexOf(recent->menuAction()),
             fileItems.indexOf(FindMenuItem(*app_->Windows().front()->MenuBar1(), "FileOpen")) + 1);
    emit recent->aboutToShow();
    QCOMPARE(recent->actions().size(), App::kRecentFiles);
    QCOMPARE(recent->actions().at(1)->text(), QDir::toNativeSeparators(opened[1]));
    const std::size_t windows = app_->Windows().size();
    recent->actions().at(1)->trigger();
    QCOMPARE(app_->Windows().size(), windows + 1);
    QCOMPARE(app_->Windows().back()->wlistfile(), opened[1]);
    QCOMPARE(App::RecentFiles().front(), opened[1]);
  }

  // The handed-over files open before the dialog. The dialog is still shown once, and cancelling
  // it leaves Start returning true because windows exist.
  void startUpOpensHandedOverFilesThenTheDialog() {
    dialogs_.openAnswers = {};
    QVERIFY(app_->Start({Small("one.tif"), Small("two.DNG")}));
    QCOMPARE(dialogs_.openDialogs, 1);
    const std::vector<WinList*> windows = app_->Windows();
    QCOMPARE(windows.size(), std::size_t{2});
    QCOMPARE(windows[0]->pos(), QPoint(0, 44));
    QCOMPARE(windows[1]->pos(), QPoint(10, 66));
    QCOMPARE(EntryTexts(*app_), QStringList({"one.tif", "two.DNG"}));
    QVERIFY(QGuiApplication::quitOnLastWindowClosed());
  }

  // With no files and a cancelled dialog, Start returns false and no window is made.
  void cancelledStartUpWithoutDocumentsEnds() {
    QVERIFY(!app_->Start({}));
    QCOMPARE(dialogs_.openDialogs, 1);
    QVERIFY(app_->Windows().empty());
  }

  void startUpDialogCanOpenAFile() {
    dialogs_.openAnswers = {Small("chosen.tif")};
    QVERIFY(app_->Start({}));
    QCOMPARE(EntryTexts(*app_), QStringList{"chosen.tif"});
  }

  // The open event goes to the application object, and QTRY waits because the window may appear
  // only once later events are processed.
  void platformOpenEventHandsOverADocument() {
    QFileOpenEvent event(Small("event.TIF"));
    QCoreApplication::sendEvent(QCoreApplication::instance(), &event);
    QTRY_COMPARE(app_->Windows().size(), std::size_t{1});
    QCOMPARE(EntryTexts(*app_), QStringList{"event.TIF"});
    QCOMPARE(app_->Windows()[0]->Title(), QString("event.TIF"));
  }

  // A drop of file URLs opens each one as a document in URL order. The third window lands at the
  // third cascade position, (20, 88).
  void filesDroppedOnAWindowOpenAsDocuments() {
    app_->Event_OpenDocument(Small("target.tif"));
    WinList* target = app_->Windows().at(0);
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(Small("dropped1.dng")), QUrl::fromLocalFile(Small("dropped2.tiff"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &drop);
    QTRY_COMPARE(app_->Windows().size(), std::size_t{3});
    QCOMPARE(EntryTexts(*app_), QStringList({"target.tif", "dropped1.dng", "dropped2.tiff"}));
    QCOMPARE(app_->Windows()[2]->pos(), QPoint(20, 88));
  }

  void dropWithoutFilesIsRefused() {
    app_->Event_OpenDocument(Small("target.tif"));
    QMimeData data;
    data.setText("not a file");
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // The event starts refused, so the test can only pass if the window leaves it refused for
    // text-only data.
    enter.setAccepted(false);
    QCoreApplication::sendEvent(app_->Windows().at(0), &enter);
    QVERIFY(!enter.isAccepted());
  }
};

// QTEST_MAIN builds the application object and runs each private slot as a test, with init before
// and cleanup after each one.
QTEST_MAIN(OpeningTest)
#include "opening_test.moc"
