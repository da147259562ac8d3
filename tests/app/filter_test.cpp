// Display filters in the window: the rows an expression keeps, with their
// blocks' count and end rows greyed around them; a wrong expression marked
// where it goes wrong while the rows of the last good one stay; the current
// row kept; `problem` waiting for the check; Find, Copy, Save As and Save
// Shown Rows under a filter; and a run in slices that a new expression cancels.

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

#include "app/filter_bar.h"
#include "app/filtered_rows.h"
#include "app/find_bar.h"
#include "app_test_support.h"

using namespace quorrin;
using namespace quorrin::testing;

namespace {

// The rows of FilteredFile().
enum Row : int {
  kMainCountRow = 3,
  kMakeRow = 5,         // 271 "Canon"
  kExifPointerRow = 7,  // 34665
  kExifCountRow = 8,
  kExposureRow = 9,     // 33434, RATIONAL
  kPastEndRow = 10,     // 37500, its values said to lie past the end of the file
  kEndExifRow = 11,
  kDescendingRow = 12,  // 259 after 34665: red
  kNextOffsetRow = 13,
  kSecondCountRow = 14,
  kRowCount = 17,
};

// IFD0 with an out-of-order tag and an Exif directory whose maker note lies
// past the end of the file; IFD1 of one entry.
std::vector<std::uint8_t> FilteredFile() {
  TiffBuilder tiff;
  const std::uint32_t exif =
      tiff.AddIfd({tiff.Rational(33434, {{1, 125}}), tiff.RawWord(37500, kUndefined, 100, 0x00FFFFF0)});
  const std::uint32_t second = tiff.AddIfd({tiff.Short(256, {1})});
  const std::uint32_t main = tiff.AddIfd({tiff.Short(256, {10}), tiff.Ascii(271, "Canon"), tiff.Ascii(305, "sw"),
                                          tiff.Long(34665, {exif}), tiff.Short(259, {1})},
                                         second);
  tiff.SetFirstIfd(main);
  return tiff.Bytes();
}

}  // namespace

class FilterTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> folder_;
  FakeDialogs dialogs_;

  std::unique_ptr<WinList> Listed() {
    auto window = ShownListing(dialogs_, WriteTestFile(*folder_, QStringLiteral("filtered.tif"), FilteredFile()));
    if (window->Model().rowCount() != kRowCount) qFatal("the built file lists %d rows", window->Model().rowCount());
    return window;
  }

  // Types text into the filter bar as a user would and waits for its rows.
  static void TypeFilter(WinList& window, const QString& text) {
    window.EditFilter_Action();
    QTest::keyClicks(window.Filter()->Edit(), text);
    QTRY_VERIFY(!window.Filter()->Running());
  }

  static QList<int> AllRows() {
    QList<int> rows;
    for (int row = 0; row < kRowCount; ++row) rows << row;
    return rows;
  }

  // The listing's rows the list shows, in order; context rows negative.
  static QList<int> ShownRows(const WinList& window) {
    QList<int> rows;
    const auto* shown = qobject_cast<const FilteredRows*>(window.LstTags()->model());
    if (shown == nullptr) return rows;
    for (int row = 0; row < shown->Count(); ++row) {
      const int listed = static_cast<int>(shown->ListingRow(row));
      rows << (shown->IsContext(row) ? -listed : listed);
    }
    return rows;
  }

 private slots:
  void init() { folder_ = std::make_unique<QTemporaryDir>(); }

  void expressionsShowTheirRowsWithTheirBlocksGreyed_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("rows");
    QTest::newRow("tag") << "tag == 33434" << QList<int>{-kMainCountRow, -kExifCountRow, kExposureRow, -kEndExifRow};
    QTest::newRow("name") << "value ~ \"canon\"" << QList<int>{-kMainCountRow, kMakeRow, -kNextOffsetRow};
    QTest::newRow("count row itself") << "kind == entry-count && count == 2"
                                      << QList<int>{-kMainCountRow, kExifCountRow, -kEndExifRow};
    QTest::newRow("bad or pastend") << "bad || pastend"
                                    << QList<int>{-kMainCountRow, -kExifCountRow, kPastEndRow, -kEndExifRow,
                                                  kDescendingRow, -kNextOffsetRow};
    QTest::newRow("none") << "tag == 1" << QList<int>{};
  }
  void expressionsShowTheirRowsWithTheirBlocksGreyed() {
    QFETCH(QString, text);
    QFETCH(QList<int>, rows);
    const auto window = Listed();
    TypeFilter(*window, text);
    QCOMPARE(ShownRows(*window), rows);
    const QAbstractItemModel& shown = *window->LstTags()->model();
    const QColor grey = QApplication::palette().color(QPalette::PlaceholderText);
    for (int row = 0; row < rows.size(); ++row) {
      const QColor colour = shown.index(row, kIdentification).data(Qt::ForegroundRole).value<QBrush>().color();
      QCOMPARE(colour == grey, rows[row] < 0);
      // Shaded by where the rows stand in the view.
      QCOMPARE(shown.index(row, 0).data(Qt::BackgroundRole).value<QBrush>().color(),
               row % 2 == 0 ? kEvenRowColour : kOddRowColour);
    }
    // A bad row keeps its red tag among the rows shown.
    if (text.startsWith(QStringLiteral("bad"))) {
      QCOMPARE(shown.index(static_cast<int>(rows.indexOf(kDescendingRow)), kTag).data(Qt::ForegroundRole).value<QBrush>().color(),
               kBadTagColour);
    }
    // Emptied, the filter shows every row again, in the listing's shading.
    window->Filter()->SetSliceRows(5);
    window->Filter()->Edit()->clear();
    QVERIFY(window->Filter()->Running());
    QTRY_VERIFY(!window->Filter()->Running());
    QCOMPARE(ShownRows(*window), AllRows());
    QVERIFY(window->Filter()->Status()->text().isEmpty());
  }

  void aWrongExpressionIsMarkedAndTheLastGoodRowsStay() {
    const auto window = Listed();
    TypeFilter(*window, QStringLiteral("tag == 33434"));
    const QList<int> good = ShownRows(*window);
    QTest::keyClicks(window->Filter()->Edit(), QStringLiteral(" && kind ^= entry"));
    FilterBar& bar = *window->Filter();
    QVERIFY(bar.Error().has_value());
    QCOMPARE(bar.Error()->position, std::size_t{21});
    QCOMPARE(bar.Status()->text(),
             QStringLiteral("Column 22: \u201C^=\u201D does not apply to kind: use ==, != or in."));
    QVERIFY(bar.Edit()->palette().color(QPalette::Base).red() > bar.Edit()->palette().color(QPalette::Base).green());
    QCOMPARE(ShownRows(*window), good);
    // Mended, the field is tinted green and the new rows show.
    QTest::keyClick(bar.Edit(), Qt::Key_Backspace);
    QTest::keyClicks(bar.Edit(), QStringLiteral("xx"));
    QVERIFY(bar.Error().has_value());  // "kind ^xx" is still wrong
    bar.Edit()->setText(QStringLiteral("tag == 33434 && kind == entry"));
    QTRY_VERIFY(!bar.Running());
    QVERIFY(!bar.Error().has_value());
    QVERIFY(bar.Edit()->palette().color(QPalette::Base).green() > bar.Edit()->palette().color(QPalette::Base).red());
    QCOMPARE(ShownRows(*window), good);
  }

  void theCurrentRowIsKeptWhileShown() {
    const auto window = Listed();
    window->SelectRow(kExposureRow);
    TypeFilter(*window, QStringLiteral("dir == IFD0/Exif"));
    QCOMPARE(window->CurrentRow(), static_cast<int>(kExposureRow));
    // The panes follow the row current in the filtered list.
    window->ShowDetails(true);
    QTest::keyClick(window->LstTags(), Qt::Key_Down);
    QCOMPARE(window->CurrentRow(), static_cast<int>(kPastEndRow));
    QVERIFY(window->DetailsText()->toPlainText().contains(QStringLiteral("37500")));
    // Not shown by the next filter: the row shown nearest after it becomes current.
    window->Filter()->Edit()->setText(QStringLiteral("bad"));
    QTRY_VERIFY(!window->Filter()->Running());
    QCOMPARE(window->CurrentRow(), static_cast<int>(kDescendingRow));
    // Every row again: the row the user chose is current again.
    window->Filter()->Edit()->clear();
    QTRY_VERIFY(!window->Filter()->Running());
    QCOMPARE(window->CurrentRow(), static_cast<int>(kPastEndRow));
    QCOMPARE(window->LstTags()->currentIndex().row(), static_cast<int>(kPastEndRow));
    // Going to a row the filter hides goes to the row shown nearest it.
    window->Filter()->Edit()->setText(QStringLiteral("bad"));
    QTRY_VERIFY(!window->Filter()->Running());
    window->SelectRow(kMakeRow);
    QCOMPARE(window->CurrentRow(), static_cast<int>(kDescendingRow));
  }

  void problemWaitsForTheCheck() {
    const auto window = Listed();
    window->EditFilter_Action();
    window->Filter()->Edit()->setText(QStringLiteral("dir ^= IFD0/Exif && problem"));
    QCOMPARE(window->Filter()->Status()->text(), QStringLiteral("Waiting for the check of the file\u2026"));
    QTRY_VERIFY(!window->Filter()->Running());
    QVERIFY(ShownRows(*window).contains(kPastEndRow));
    QVERIFY(!ShownRows(*window).contains(kExposureRow));
    QVERIFY(window->Filter()->Status()->text().endsWith(QStringLiteral("of 17 rows match")));
  }

  void findCopySaveAsAndSaveShownRows() {
    const auto window = Listed();
    TypeFilter(*window, QStringLiteral("tag in {33434, 259}"));
    const QList<int> shown = ShownRows(*window);
    // Find looks in the rows shown only: 305's "sw" is hidden.
    window->EditFind_Action();
    QTest::keyClicks(window->FindEdit(), QStringLiteral("sw"));
    QTRY_VERIFY(!qobject_cast<FindBar*>(window->FindBar())->Searching());
    QCOMPARE(window->FindStatus()->text(), QStringLiteral("No match"));
    // Copy gives the rows selected among those shown.
    window->EditSelectAll_Action();
    window->EditCopy_Action();
    QCOMPARE(QGuiApplication::clipboard()->text().count(u'\n'), shown.size());
    QVERIFY(QGuiApplication::clipboard()->text().contains(QStringLiteral("33434")));
    // Save As writes every row; Save Shown Rows those shown, context rows too.
    const QString all = folder_->filePath(QStringLiteral("all.txt"));
    const QString some = folder_->filePath(QStringLiteral("shown.txt"));
    dialogs_.saveAnswers = {all, some};
    window->FileSaveAs_Action();
    QVERIFY(window->FileSaveShownRows_Action());
    QCOMPARE(dialogs_.saveRequests.back().suggestedPath, folder_->filePath(QStringLiteral("filtered.tif shown.txt")));
    const QList<QByteArray> allLines = ReadTestFile(all).split('\n');
    const QList<QByteArray> someLines = ReadTestFile(some).split('\n');
    QCOMPARE(allLines.size(), 3 + kRowCount + 1);  // File:, blank, header, rows, and the end
    QCOMPARE(someLines.size(), 3 + shown.size() + 1);
    QCOMPARE(someLines.mid(0, 3), allLines.mid(0, 3));
    for (int row = 0; row < shown.size(); ++row) QCOMPARE(someLines[3 + row], allLines[3 + std::abs(shown[row])]);
  }

  void aRunInSlicesIsCancelledByTheNextExpression() {
    const auto window = Listed();
    FilterBar& bar = *window->Filter();
    bar.SetSliceRows(2);
    window->EditFilter_Action();
    bar.Edit()->setText(QStringLiteral("kind == entry"));
    QVERIFY(bar.Running());
    QVERIFY(bar.Status()->text().startsWith(QStringLiteral("Filtering")));
    bar.Edit()->setText(QStringLiteral("tag == 256"));
    QTRY_VERIFY(!bar.Running());
    QCOMPARE(ShownRows(*window).size(), 6);  // two entries, each with its count and next-offset rows
    QCOMPARE(bar.Status()->text(), QStringLiteral("2 of 17 rows match"));
    // A new listing is filtered afresh; closing the bar shows every row.
    window->Relist();
    QTRY_VERIFY(!bar.Running());
    QCOMPARE(ShownRows(*window).size(), 6);
    QTest::keyClick(bar.Edit(), Qt::Key_Escape);
    QVERIFY(!bar.isVisible());
    QTRY_VERIFY(!bar.Running());
    QCOMPARE(ShownRows(*window), AllRows());
  }
};

QTEST_MAIN(FilterTest)
#include "filter_test.moc"
