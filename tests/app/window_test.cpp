// The listing window: its rows come from the engine through the table model,
// it paints them in the listing's colours, and it lays out and redraws as a
// listing window should.

#include <QHeaderView>
#include <QLabel>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTableView>
#include <QThread>
#include <QTimer>

#include "app/elided_label.h"
#include "app/menu_bar.h"
#include "app_test_support.h"
#include "support/listing_helpers.h"

using namespace quorrin;
using namespace quorrin::testing;

namespace {

// Third entry (row 6) breaks the ascending order; its Tag cell is red.
constexpr int kFlaggedRow = 6;

std::vector<std::uint8_t> FileWithFlaggedEntry() {
  TiffBuilder tiff;
  tiff.AddIfd({tiff.Short(256, {10}), tiff.Short(257, {20}), tiff.Short(254, {0}), tiff.Long(273, {8}),
               tiff.Ascii(305, "a, b")});
  return tiff.Bytes();
}

// One directory of the given number of entries, all in order.
std::vector<std::uint8_t> FileWithEntries(int entries) {
  TiffBuilder tiff;
  std::vector<TiffBuilder::Entry> list;
  for (int i = 0; i < entries; ++i) list.push_back(tiff.Short(static_cast<std::uint16_t>(1000 + i), {1}));
  tiff.AddIfd(list);
  return tiff.Bytes();
}

bool IsRed(QRgb pixel) { return qRed(pixel) >= 200 && qGreen(pixel) <= 80 && qBlue(pixel) <= 80; }
bool IsDark(QRgb pixel) { return qRed(pixel) < 100 && qGreen(pixel) < 100 && qBlue(pixel) < 100; }

int CountPixels(const QImage& image, const QRect& area, bool (*test)(QRgb)) {
  int count = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) count += test(image.pixel(x, y)) ? 1 : 0;
  }
  return count;
}

}  // namespace

class WindowTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  FakeDialogs dialogs_;

  // A shown window that has listed the file.
  std::unique_ptr<WinList> ListedWindow(const std::vector<std::uint8_t>& bytes,
                                        const QString& name = "t.tif") {
    return ShownListing(dialogs_, WriteTestFile(dir_, name, bytes));
  }

 private slots:
  void init() {
    ForgetStoredLayout();
    dialogs_ = FakeDialogs();
  }

  void modelHoldsTheEngineRows() {
    const std::vector<std::uint8_t> bytes = FileWithFlaggedEntry();
    const TestListing expected = ListBytes(bytes);
    auto window = ListedWindow(bytes);
    const ListingModel& model = window->Model();

    QCOMPARE(model.rowCount(), static_cast<int>(expected.rows.RowCount()));
    QCOMPARE(model.columnCount(), kColumnCount);
    for (int row = 0; row < model.rowCount(); ++row) {
      for (int column = 0; column < kColumnCount; ++column) {
        QCOMPARE(model.index(row, column).data().toString(),
                 QString::fromStdString(expected.Cell(static_cast<std::size_t>(row), column)));
      }
    }
    QCOMPARE(model.index(2, kIdentification).data().toString(), QString("First IFD offset"));
    QCOMPARE(window->Title(), QString("t.tif"));
    QCOMPARE(window->windowTitle(), QString("t.tif"));
    QVERIFY(dialogs_.messages.empty());

    const QStringList headers = {"Address",        "Tag",  "Type", "Count", "Value/Offset",
                                 "Identification", "Value"};
    for (int column = 0; column < kColumnCount; ++column) {
      QCOMPARE(model.headerData(column, Qt::Horizontal).toString(), headers[column]);
    }
    const Qt::ItemFlags flags = model.flags(model.index(0, 0));
    QVERIFY(flags.testFlag(Qt::ItemIsSelectable));
    QVERIFY(!flags.testFlag(Qt::ItemIsEditable));
    QVERIFY(!flags.testFlag(Qt::ItemIsDragEnabled));
  }

  void colourRolesFollowRowNumberAndFlag() {
    auto window = ListedWindow(FileWithFlaggedEntry());
    const ListingModel& model = window->Model();
    const auto colour = [&](int row, int column, int role) {
      return model.index(row, column).data(role).value<QBrush>().color();
    };
    QCOMPARE(colour(0, kAddress, Qt::BackgroundRole), QColor(255, 255, 255));
    QCOMPARE(colour(1, kAddress, Qt::BackgroundRole), QColor(232, 255, 232));
    QCOMPARE(colour(kFlaggedRow, kValue, Qt::BackgroundRole), QColor(255, 255, 255));
    for (int row = 0; row < model.rowCount(); ++row) {
      for (int column = 0; column < kColumnCount; ++column) {
        const bool red = row == kFlaggedRow && column == kTag;
        QCOMPARE(colour(row, column, Qt::ForegroundRole), red ? QColor(255, 0, 0) : QColor(0, 0, 0));
      }
    }
  }

  void flagsPastRow1000StayWithTheirRows() {
    // The store's flags grow with the list, so a late bad entry is still red.
    TiffBuilder tiff;
    std::vector<TiffBuilder::Entry> entries;
    for (int i = 0; i < 1100; ++i) entries.push_back(tiff.Short(static_cast<std::uint16_t>(2000 + i), {1}));
    entries.push_back(tiff.Short(100, {1}));
    tiff.AddIfd(entries);
    auto window = ListedWindow(tiff.Bytes());
    const ListingModel& model = window->Model();
    const int badRow = 3 + 1 + 1100;
    QCOMPARE(model.index(badRow, kTag).data().toString(), QString("100"));
    QCOMPARE(model.index(badRow, kTag).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(255, 0, 0));
    QCOMPARE(model.index(badRow - 1, kTag).data(Qt::ForegroundRole).value<QBrush>().color(), QColor(0, 0, 0));
  }

  void paintedRowsShowTheColours() {
    auto window = ListedWindow(FileWithFlaggedEntry());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTableView* view = window->LstTags();
    view->clearSelection();
    const QImage image = view->viewport()->grab().toImage();
    const ListingModel& model = window->Model();
    const auto cell = [&](int row, int column) { return view->visualRect(model.index(row, column)); };
    // The right end of the Type cell holds no text: its pixel is the row's background.
    const auto background = [&](int row) {
      const QRect rect = cell(row, kType);
      return QColor(image.pixel(rect.right() - 2, rect.center().y()));
    };
    QCOMPARE(background(0), QColor(255, 255, 255));
    QCOMPARE(background(1), QColor(232, 255, 232));
    QCOMPARE(background(kFlaggedRow), QColor(255, 255, 255));
    QCOMPARE(background(kFlaggedRow + 1), QColor(232, 255, 232));

    QVERIFY(CountPixels(image, cell(kFlaggedRow, kTag), IsRed) > 0);
    QCOMPARE(CountPixels(image, cell(kFlaggedRow, kTag), IsDark), 0);
    for (int column = 0; column < kColumnCount; ++column) {
      if (column != kTag) QCOMPARE(CountPixels(image, cell(kFlaggedRow, column), IsRed), 0);
    }
    QVERIFY(CountPixels(image, cell(kFlaggedRow, kAddress), IsDark) > 0);
    QVERIFY(CountPixels(image, cell(kFlaggedRow - 1, kTag), IsDark) > 0);
    QCOMPARE(CountPixels(image, cell(kFlaggedRow - 1, kTag), IsRed), 0);
  }

  void selectedRowShowsTheHighlight() {
    auto window = ListedWindow(FileWithFlaggedEntry());
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTableView* view = window->LstTags();
    view->selectRow(1);
    view->selectRow(3);  // one row at a time
    QCOMPARE(view->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(view->selectionModel()->selectedRows().front().row(), 3);
    const QImage image = view->viewport()->grab().toImage();
    const QRect rect = view->visualRect(window->Model().index(3, kType));
    const QColor shown(image.pixel(rect.right() - 2, rect.center().y()));
    const QPalette palette = view->palette();
    QVERIFY2(shown == palette.color(QPalette::Active, QPalette::Highlight) ||
                 shown == palette.color(QPalette::Inactive, QPalette::Highlight),
             qPrintable(shown.name()));
  }

  void layoutFollowsTheWindow() {
    WinList window(dialogs_);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QWidget* content = window.centralWidget();
    QCOMPARE(content->size(), QSize(800, 494));
    QCOMPARE(window.LstTags()->geometry(), QRect(0, 0, 800, 474));
    // The status line across the width: the row count, the note whole, what was found.
    const auto statusLineSpans = [&window](int width, int top) {
      const QRect count = window.RowCountLabel()->geometry();
      const QRect note = window.StaticText1()->geometry();
      const QRect found = window.SummaryLabel()->geometry();
      QCOMPARE(note.top(), top);
      QCOMPARE(note.height(), 20);
      QCOMPARE(count.left(), 0);
      QCOMPARE(note.left(), count.right() + 1 + WinList::kStatusLineSpacing);
      QCOMPARE(found.left(), note.right() + 1 + WinList::kStatusLineSpacing);
      QCOMPARE(found.right(), width - 1);
    };
    statusLineSpans(800, 474);
    QCOMPARE(static_cast<ElidedLabel*>(window.StaticText1())->ShownText(), window.StaticText1()->text());
    QVERIFY(!window.StaticText1()->text().isEmpty());
    QCOMPARE(window.StaticText1()->alignment(), Qt::AlignCenter);
    QCOMPARE(window.windowTitle(), QString("Untitled"));

    window.resize(1000, 600 + window.menuBar()->height());
    QTRY_COMPARE(content->size(), QSize(1000, 600));
    QCOMPARE(window.LstTags()->geometry(), QRect(0, 0, 1000, 580));
    statusLineSpans(1000, 580);

    window.resize(100, 100);
    QTRY_COMPARE(content->size(), QSize(520, 320));
  }

  void tableIsSetUpAsTheListBox() {
    WinList window(dialogs_);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.show();  // a widget of a hidden window is never visible, header or not
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTableView* view = window.LstTags();
    QCOMPARE(view->font().pointSize(), 10);
    QCOMPARE(view->selectionBehavior(), QAbstractItemView::SelectRows);
    QCOMPARE(view->selectionMode(), QAbstractItemView::ExtendedSelection);  // ranges, for copying
    QCOMPARE(view->dragDropMode(), QAbstractItemView::NoDragDrop);
    QVERIFY(!view->dragEnabled());
    QVERIFY(!view->showGrid());
    QVERIFY(!view->isSortingEnabled());
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(view->horizontalHeader()->isVisible());
    QVERIFY(view->horizontalHeader()->stretchLastSection());

    const int widths[] = {70, 50, 50, 50, 70, 180};
    const QFontMetrics metrics(view->font());
    for (int column = 0; column < 6; ++column) {
      const int width = view->horizontalHeader()->sectionSize(column);
      QCOMPARE(width, WinList::InitialColumnWidth(column, view->font()));
      QVERIFY(width >= widths[column]);
      QVERIFY(width <= std::max(widths[column], 100));
    }
    // Eight hexadecimal digits of a V/Off. cell fit without being cut short.
    for (const char* text : {"00000000", "DDDDDDDD", "1ED3EF0B", "FFFFFFFF", "BBBBBBBB"}) {
      QVERIFY2(view->horizontalHeader()->sectionSize(kValueOffset) > metrics.horizontalAdvance(text) + 4,
               text);
    }
  }

  void repaintsComeInBatches() {
    // With repaints far apart, the view hears of rows twice: after the header
    // rows and when the listing ends; never once per entry.
    WinList window(dialogs_);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.SetRedrawInterval(1'000'000);
    window.SetListFile(WriteTestFile(dir_, "many.tif", FileWithEntries(5000)));
    QSignalSpy inserted(&window.Model(), &QAbstractItemModel::rowsInserted);
    window.ListTIFF();
    QCOMPARE(window.Model().rowCount(), 3 + 1 + 5000 + 1);
    QCOMPARE(inserted.size(), 2);
  }

  void aCostlyRepaintSpacesTheNext() {
    // Repaints asked for as often as possible, each made to cost 20 ms: the
    // listing then runs on for far longer than that before the next, where
    // a repaint every 64 entries would show the 5000 rows in some 80 batches.
    WinList window(dialogs_);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.SetRedrawInterval(0);
    window.SetListFile(WriteTestFile(dir_, "costly.tif", FileWithEntries(5000)));
    QSignalSpy inserted(&window.Model(), &QAbstractItemModel::rowsInserted);
    connect(&window.Model(), &QAbstractItemModel::rowsInserted, [] { QThread::msleep(20); });
    window.ListTIFF();
    QCOMPARE(window.Model().rowCount(), 3 + 1 + 5000 + 1);
    // After the header rows and at the end; a slow machine may need one or two more.
    QVERIFY2(inserted.size() <= 4, qPrintable(QString::number(inserted.size())));
  }

  void rowsShowWhileTheListingRuns() {
    // The first repaint comes right after the header rows; events wait for it.
    WinList window(dialogs_);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.SetListFile(WriteTestFile(dir_, "growing.tif", FileWithEntries(300)));
    window.show();
    int rowsSeen = -1;
    QTimer::singleShot(0, &window, [&] { rowsSeen = window.Model().rowCount(); });
    window.ListTIFF();
    QVERIFY(rowsSeen > 0);
    QVERIFY(rowsSeen < window.Model().rowCount());
  }

  void busyWhileListing() {
    // The row count grows where the user sees it, the list shows a busy
    // cursor, and Save As waits for the end; all of it goes when it ends.
    WinList window(dialogs_);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.SetListFile(WriteTestFile(dir_, "busy.tif", FileWithEntries(300)));
    window.SetRedrawInterval(0);
    window.show();
    QAction* saveAs = FindMenuItem(*window.MenuBar1(), "FileSaveAs");
    QString countShown;
    bool busyCursor = false;
    bool saveAsOff = false;
    QTimer::singleShot(0, &window, [&] {
      countShown = window.RowCountLabel()->text();
      busyCursor = window.LstTags()->viewport()->cursor().shape() == Qt::BusyCursor;
      saveAsOff = !saveAs->isEnabled();
    });
    window.ListTIFF();
    QVERIFY2(countShown.startsWith("Listing: ") && countShown.endsWith(" rows"), qPrintable(countShown));
    QVERIFY(busyCursor && saveAsOff);
    QVERIFY2(window.RowCountLabel()->text().endsWith(" rows, complete"),
             qPrintable(window.RowCountLabel()->text()));
    QVERIFY(window.LstTags()->viewport()->cursor().shape() != Qt::BusyCursor);
    QVERIFY(saveAs->isEnabled());
  }

  void relistingWhileListingStartsOver() {
    WinList window(dialogs_);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    window.SetListFile(WriteTestFile(dir_, "again.tif", FileWithEntries(300)));
    window.SetRedrawInterval(0);
    QSignalSpy reset(&window.Model(), &QAbstractItemModel::modelReset);
    QTimer::singleShot(0, &window, [&] { window.Relist(); });
    window.ListTIFF();
    QCOMPARE(reset.size(), 2);
    QCOMPARE(window.Model().rowCount(), 3 + 1 + 300 + 1);
    QVERIFY(dialogs_.messages.empty());
  }

  void closingWhileListingStopsIt() {
    // A close that arrives while the listing runs is taken at once: the
    // listing stops there, and the window goes once its call is back.
    QPointer<WinList> window = new WinList(dialogs_);
    window->SetListFile(WriteTestFile(dir_, "closed.tif", FileWithEntries(300)));
    window->SetRedrawInterval(0);
    window->show();
    QSignalSpy closed(window.data(), &WinList::Closed);
    bool closeTaken = false;
    QTimer::singleShot(0, window.data(), [&] { closeTaken = window->close(); });
    const ListingOutcome outcome = window->ListTIFF();
    QVERIFY(outcome.stop == Stop::kCancelled);  // the walk's own outcome, every row listed so far kept
    QVERIFY(closeTaken);
    QCOMPARE(closed.size(), 1);
    QVERIFY(window->Model().rowCount() < 3 + 1 + 300 + 1);
    QTRY_VERIFY(window.isNull());
    QVERIFY(dialogs_.messages.empty());
  }
};

QTEST_MAIN(WindowTest)
#include "window_test.moc"
