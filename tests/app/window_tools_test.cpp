// The listing window as an inspector: copying rows as the saved listing
// writes them, finding, the details pane with the bytes behind a row, going
// to offsets and addresses, why a tag is red, and columns that stay in view.

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include "app/menu_bar.h"
#include "app_test_support.h"
#include "listing/text_forms.h"
#include "support/listing_helpers.h"

using namespace quorrin;
using namespace quorrin::testing;

namespace {

// The rows of InspectedFile().
enum Row : int {
  kFirstOffsetRow = 2,
  kMainCountRow = 3,
  kWidthRow = 4,        // 256, SHORT, inline
  kMakeRow = 5,         // 271, ASCII with a TAB, out of line
  kSoftwareRow = 6,     // 305, ASCII, inline
  kPastEndRow = 7,      // 700, values said to lie past the end of the file
  kExifPointerRow = 8,  // 34665
  kExifCountRow = 9,
  kEndExifRow = 12,
  kDescendingRow = 13,  // 259 after 34665
  kRepeatRow = 14,      // 256 again
  kNextOffsetRow = 15,
  kSecondCountRow = 16,
  kSecondWidthRow = 17,
};

constexpr std::uint32_t kPastEndOffset = 0x00FFFFF0;

std::vector<std::uint8_t> InspectedFile() {
  TiffBuilder tiff;
  const std::uint32_t exif =
      tiff.AddIfd({tiff.Rational(33434, {{1, 125}}), tiff.Bytes(36864, kUndefined, {'0', '2', '3', '0'})});
  const std::uint32_t second = tiff.AddIfd({tiff.Short(256, {1})});
  const std::uint32_t main =
      tiff.AddIfd({tiff.Short(256, {10}), tiff.Ascii(271, "Make\tA"), tiff.Ascii(305, "sw"),
                   tiff.RawWord(700, kByte, 100, kPastEndOffset), tiff.Long(34665, {exif}),
                   tiff.Short(259, {1}), tiff.Short(256, {2})},
                  second);
  tiff.SetFirstIfd(main);
  return tiff.Bytes();
}

}  // namespace

class WindowToolsTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  FakeDialogs dialogs_;
  TestListing expected_;

  std::unique_ptr<WinList> ListedWindow(const std::vector<std::uint8_t>& bytes) {
    auto window = std::make_unique<WinList>(dialogs_);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->SetListFile(WriteTestFile(dir_, "inspected.tif", bytes));
    window->show();
    window->ListTIFF();
    return window;
  }
  std::unique_ptr<WinList> Inspected() {
    expected_ = ListBytes(InspectedFile());
    return ListedWindow(InspectedFile());
  }
  // The saved listing's lines of rows first to last.
  std::string Lines(int first, int last) const {
    std::string text;
    for (int row = first; row <= last; ++row) text += expected_.Line(static_cast<std::size_t>(row)) + "\n";
    return text;
  }
  static QString Details(WinList& window) { return window.DetailsText()->toPlainText(); }
  static void Select(WinList& window, int first, int last) {
    QItemSelectionModel* selection = window.LstTags()->selectionModel();
    selection->select(QItemSelection(window.Model().index(first, 0), window.Model().index(last, 0)),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

 private slots:
  void init() { dialogs_ = FakeDialogs(); }

  void fixtureRowsAreWhereTheTestsExpectThem() {
    expected_ = ListBytes(InspectedFile());
    QCOMPARE(expected_.Cell(kExifPointerRow, kTag), std::string("34665"));
    QCOMPARE(expected_.Cell(kEndExifRow, kIdentification), std::string("End Exif IFD"));
    QCOMPARE(expected_.Cell(kRepeatRow, kTag), std::string("256"));
    QCOMPARE(expected_.Cell(kSecondWidthRow, kTag), std::string("256"));
    QVERIFY(expected_.rows.BadCell(kDescendingRow) && expected_.rows.BadCell(kRepeatRow));
  }

  void copyPutsTheSavedLinesOfTheSelectedRows_data() {
    QTest::addColumn<QList<int>>("ranges");  // first, last, first, last...
    QTest::addColumn<QList<int>>("expectedRows");
    QTest::newRow("one row") << QList<int>{kWidthRow, kWidthRow} << QList<int>{kWidthRow, kWidthRow};
    QTest::newRow("a range across the Exif block")
        << QList<int>{kPastEndRow, kDescendingRow} << QList<int>{kPastEndRow, kDescendingRow};
    QTest::newRow("escaped text") << QList<int>{kMakeRow, kMakeRow} << QList<int>{kMakeRow, kMakeRow};
    QTest::newRow("two ranges, chosen last first") << QList<int>{kNextOffsetRow, kSecondWidthRow, 0, 1}
                                                   << QList<int>{0, 1, kNextOffsetRow, kSecondWidthRow};
  }
  void copyPutsTheSavedLinesOfTheSelectedRows() {
    QFETCH(QList<int>, ranges);
    QFETCH(QList<int>, expectedRows);
    auto window = Inspected();
    QAction* copy = FindMenuItem(*window->MenuBar1(), "EditCopy");
    QVERIFY(!copy->isEnabled());  // nothing selected
    for (qsizetype i = 0; i < ranges.size(); i += 2) Select(*window, ranges[i], ranges[i + 1]);
    QVERIFY(copy->isEnabled());
    copy->trigger();
    std::string expected;
    for (qsizetype i = 0; i < expectedRows.size(); i += 2)
      expected += Lines(expectedRows[i], expectedRows[i + 1]);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(expected));
    if (QTest::currentDataTag() == QByteArray("escaped text")) {
      QVERIFY(QGuiApplication::clipboard()->text().contains("Make\\tA"));
    }
  }

  void contextMenuCopiesTheCellUnderThePointer() {
    auto window = Inspected();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTableView* view = window->LstTags();
    const QRect cell = view->visualRect(window->Model().index(kMakeRow, kValue));
    emit view->customContextMenuRequested(cell.center());
    QMenu* menu = window->findChild<QMenu*>("ListContextMenu");
    QVERIFY(menu != nullptr);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(window->CurrentRow(), int(kMakeRow));  // the row under the pointer is the one acted on
    QStringList texts;
    for (const QAction* item : menu->actions()) texts << item->text();
    QCOMPARE(texts, QStringList({"Copy", "Copy Cell", "Go to Offset"}));
    menu->actions().at(1)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("Make\\tA"));  // as shown
    menu->actions().at(0)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(Lines(kMakeRow, kMakeRow)));
    menu->hide();
  }

  void aSelectionTooLargeToCopyIsRefused() {
    auto window = Inspected();
    window->EditSelectAll_Action();
    QVERIFY(window->SelectedRowsText().has_value());
    QVERIFY(!window->SelectedRowsText(100).has_value());
  }

  void ctrlCWithoutASelectionCopiesNothing() {
    // The keys and Edit > Copy agree: nothing selected, nothing copied.
    auto window = Inspected();
    QGuiApplication::clipboard()->setText("before");
    window->LstTags()->setCurrentIndex(window->Model().index(kWidthRow, kTag));
    window->LstTags()->clearSelection();
    QVERIFY(!FindMenuItem(*window->MenuBar1(), "EditCopy")->isEnabled());
    QTest::keyClick(window->LstTags(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
  }

  void selectAllAndCtrlCCopyEveryRow() {
    auto window = Inspected();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window->LstTags(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(window->LstTags(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QString::fromStdString(Lines(0, static_cast<int>(expected_.rows.RowCount()) - 1)));
  }

  void findGoesForwardBackAndWraps() {
    auto window = Inspected();
    window->EditFind_Action();
    QVERIFY(window->FindBar()->isVisible());
    QTest::keyClicks(window->FindEdit(), "IMAGE WIDTH");  // searched as typed, without regard to case
    QCOMPARE(window->CurrentRow(), int(kWidthRow));
    QTest::keyClick(window->FindEdit(), Qt::Key_Return);
    QCOMPARE(window->CurrentRow(), int(kRepeatRow));
    window->FindNext(true);
    QCOMPARE(window->CurrentRow(), int(kSecondWidthRow));
    window->FindNext(true);  // past the last match: from the top again
    QCOMPARE(window->CurrentRow(), int(kWidthRow));
    window->FindNext(false);  // and back over the top
    QCOMPARE(window->CurrentRow(), int(kSecondWidthRow));
    QVERIFY(window->FindStatus()->text().isEmpty());

    window->FindEdit()->setText("Exif IFD");
    window->FindNext(false);
    QCOMPARE(window->CurrentRow(), int(kEndExifRow));
    window->FindNext(false);
    QCOMPARE(window->CurrentRow(), int(kExifPointerRow));

    window->FindEdit()->setText("no such text");
    window->FindNext(true);
    QCOMPARE(window->CurrentRow(), int(kExifPointerRow));
    QCOMPARE(window->FindStatus()->text(), QString("No match"));

    QTest::keyClick(window->FindEdit(), Qt::Key_Escape);
    QVERIFY(!window->FindBar()->isVisible());
  }

  void detailsPaneIsHiddenUntilAskedFor() {
    auto window = Inspected();
    QVERIFY(!window->DetailsPane()->isVisible());
    QCOMPARE(window->LstTags()->height(), 474);
    window->SelectRow(kWidthRow);
    QVERIFY(Details(*window).isEmpty());  // nothing is read while the pane is hidden
    emit window->LstTags()->activated(window->Model().index(kWidthRow, 0));  // a double-click or Enter
    QVERIFY(window->DetailsPane()->isVisible());
    QVERIFY(FindMenuItem(*window->MenuBar1(), "ViewDetails")->isChecked());
    FindMenuItem(*window->MenuBar1(), "ViewDetails")->trigger();
    QVERIFY(!window->DetailsPane()->isVisible());
  }

  void detailsShowTheBytesBehindARow_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");
    QTest::addColumn<bool>("goesSomewhere");
    QTest::newRow("inline entry") << int(kWidthRow) << QStringList{"Identification: Image width",
                                                                   "Entry at 42, 12 bytes:",
                                                                   "Tag    00 01",
                                                                   "Type   03 00",
                                                                   "Count  01 00 00 00",
                                                                   "Value  0A 00 00 00"}
                                  << QStringList{"Values at", "file ends"} << false;
    QTest::newRow("out-of-line entry")
        << int(kMakeRow)
        << QStringList{"Value: Make\\tA",    "Tag    0F 01",           "Type   02 00",
                       "Count  07 00 00 00", "Values at 9A, 7 bytes:", "0000009A  4D 61 6B 65 09 41 00",
                       "|Make.A.|"}
        << QStringList{"file ends"} << true;
    QTest::newRow("values past the end of the file")
        << int(kPastEndRow) << QStringList{"Values at FFFFF0, 100 bytes:", "The file ends at A1."}
        << QStringList{"FFFFF0  "} << true;
    QTest::newRow("header row") << int(kFirstOffsetRow)
                                << QStringList{"Identification: First IFD offset", "Bytes at 4: 40 00 00 00"}
                                << QStringList{"Entry at"} << true;
    QTest::newRow("byte order") << 0 << QStringList{"Bytes at 0: 49 49"} << QStringList{} << false;
    QTest::newRow("count row") << int(kMainCountRow) << QStringList{"Bytes at 40: 07 00"} << QStringList{}
                               << false;
  }
  void detailsShowTheBytesBehindARow() {
    QFETCH(int, row);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, notShown);
    QFETCH(bool, goesSomewhere);
    auto window = Inspected();
    window->ShowDetails(true);
    window->SelectRow(static_cast<std::size_t>(row));
    const QString details = Details(*window);
    for (const QString& text : shown) QVERIFY2(details.contains(text), qPrintable(text + "\n" + details));
    for (const QString& text : notShown) QVERIFY2(!details.contains(text), qPrintable(text + "\n" + details));
    QCOMPARE(window->GoToButton()->isEnabled(), goesSomewhere);
  }

  void redTagsSayWhy() {
    auto window = Inspected();
    const ListingModel& model = window->Model();
    const QString repeated = QString::fromStdString(expected_.Cell(kWidthRow, kAddress));
    QCOMPARE(window->CellToolTip(model.index(kDescendingRow, kTag)),
             QString("Tag 259 is not greater than the tag before it, 34665."));
    QCOMPARE(window->CellToolTip(model.index(kRepeatRow, kTag)),
             "Tag 256 repeats the entry at " + repeated + ".");
    QVERIFY(window->CellToolTip(model.index(kWidthRow, kTag)).isEmpty());
    window->ShowDetails(true);
    window->SelectRow(kRepeatRow);
    QVERIFY(Details(*window).contains("Tag 256 repeats the entry at " + repeated + "."));
  }

  void cutOffCellShowsItsTextAsATooltip() {
    TiffBuilder tiff;
    tiff.AddIfd({tiff.Ascii(270, std::string(500, 'a')), tiff.Ascii(271, std::string(40, 'b'))});
    auto window = ListedWindow(tiff.Bytes());
    const ListingModel& model = window->Model();
    const QString longTip = window->CellToolTip(model.index(4, kValue));
    QCOMPARE(longTip, QString(300, 'a') + QChar(0x2026));
    QCOMPARE(window->CellToolTip(model.index(5, kValue)), QString(40, 'b'));
    QVERIFY(window->CellToolTip(model.index(4, kTag)).isEmpty());  // shown whole
  }

  void goToOffset_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");  // -1: no row lists the offset
    QTest::addColumn<QString>("bytesShown");
    QTest::newRow("Exif pointer") << int(kExifPointerRow) << int(kExifCountRow) << QString();
    QTest::newRow("next IFD offset") << int(kNextOffsetRow) << int(kSecondCountRow) << QString();
    QTest::newRow("first IFD offset") << int(kFirstOffsetRow) << int(kMainCountRow) << QString();
    QTest::newRow("values no row lists")
        << int(kMakeRow) << -1 << QString("Bytes at 9A, which no row lists:\n0000009A  4D 61 6B 65");
  }
  void goToOffset() {
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, bytesShown);
    auto window = Inspected();
    window->SelectRow(static_cast<std::size_t>(from));
    window->GoToCurrentTarget();
    QCOMPARE(window->CurrentRow(), to >= 0 ? to : from);
    if (!bytesShown.isEmpty()) {
      QVERIFY(window->DetailsPane()->isVisible());
      QVERIFY2(Details(*window).contains(bytesShown), qPrintable(Details(*window)));
    }
  }

  void goToAddressSelectsTheLastRowAtOrBeforeIt_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row");
    QTest::newRow("an entry's first byte") << "42" << int(kWidthRow);
    QTest::newRow("inside an entry") << "4d" << int(kWidthRow);
    QTest::newRow("rows out of address order") << "16" << 11;
    QTest::newRow("with 0x") << "0x3" << 1;
    QTest::newRow("far past the end") << "FFFFFFFF" << int(kNextOffsetRow);
  }
  void goToAddressSelectsTheLastRowAtOrBeforeIt() {
    QFETCH(QString, typed);
    QFETCH(int, row);
    auto window = Inspected();
    dialogs_.textAnswers = {typed};
    window->EditGoToAddress_Action();
    QCOMPARE(window->CurrentRow(), row);
    QVERIFY(dialogs_.messages.empty());
  }

  void goToAddressRefusesWhatIsNotHexadecimal() {
    auto window = Inspected();
    window->SelectRow(kWidthRow);
    dialogs_.textAnswers = {"12G"};
    window->EditGoToAddress_Action();
    QCOMPARE(window->CurrentRow(), int(kWidthRow));
    QCOMPARE(dialogs_.messages.size(), std::size_t{1});
  }

  void bytesOfAListedBigTiffInEitherByteOrder() {
    for (const bool littleEndian : {true, false}) {
      TiffBuilder tiff(littleEndian, /*bigTiff=*/true);
      const std::uint64_t ifd = tiff.AddIfd({tiff.Short(256, {10}), tiff.Ascii(271, "Big camera")});
      const TestListing listing = ListBytes(tiff.Bytes());
      QVERIFY(listing.outcome.Complete());
      const FileLayout layout = FileLayout::Of(listing.rows);
      QVERIFY(layout.bigTiff);
      ReadFile file(tiff.Bytes());
      file.SetLittleEndian(littleEndian);
      const std::size_t makeRow = listing.Find("Make");
      QVERIFY(makeRow != std::string::npos);
      const RowBytes make = DescribeRow(listing.rows, makeRow, layout, file);
      QCOMPARE(make.address, ifd + 8 + 20);
      QVERIFY(make.target.has_value());
      const QString text = QString::fromStdString(RowBytesText(make, layout, file));
      QVERIFY2(text.startsWith(QString("Entry at %1, 20 bytes:").arg(HexText(make.address).c_str())),
               qPrintable(text));
      QVERIFY2(text.contains("|Big camera.|"), qPrintable(text));
      const std::size_t countRow = listing.Find("Number of tags");
      QCOMPARE(QString::fromStdString(
                   RowBytesText(DescribeRow(listing.rows, countRow, layout, file), layout, file)),
               QString("Bytes at %1: %2\n")
                   .arg(HexText(ifd).c_str(),
                        littleEndian ? "02 00 00 00 00 00 00 00" : "00 00 00 00 00 00 00 02"));
    }
  }

  void aBigTiffWidensValueOffsetToItsSixteenDigits() {
    const auto widthFor = [&](bool bigTiff) {
      TiffBuilder tiff(/*littleEndian=*/true, bigTiff);
      tiff.AddIfd({tiff.Short(256, {10}), tiff.Ascii(271, "Big camera")});
      auto window = ListedWindow(tiff.Bytes());
      return window->LstTags()->horizontalHeader()->sectionSize(kValueOffset);
    };
    const int classic = widthFor(false);
    QCOMPARE(classic,
             WinList::InitialColumnWidth(kValueOffset, ListedWindow(InspectedFile())->LstTags()->font()));
    const QFontMetrics metrics(ListedWindow(InspectedFile())->LstTags()->horizontalHeader()->font());
    QVERIFY(widthFor(true) >= 16 * metrics.horizontalAdvance(QLatin1Char('0')));
    QCOMPARE(widthFor(false), classic);  // the next classic listing starts as ever
  }

  void bytesFollowTheBigTiffLayout() {
    // BigTIFF: 8-byte header fields, counts and offsets, 20-byte entries.
    // The rows are written here as the listing writes a BigTIFF file.
    const std::vector<std::uint8_t> bytes = {
        'I',  'I', 0x2B, 0,   8,   0,   0,   0,   0x10, 0,  0, 0, 0,    0, 0, 0,  // header, first IFD at 10
        2,    0,   0,    0,   0,   0,   0,   0,                                   // 10: two entries
        0,    1,   16,   0,   1,   0,   0,   0,   0,    0,  0, 0, 0,    4, 0, 0,
        0,    0,   0,    0,  // 18: 256 LONG8 1, inline
        0x0F, 1,   2,    0,   10,  0,   0,   0,   0,    0,  0, 0, 0x54, 0, 0, 0,
        0,    0,   0,    0,                                        // 2C: 271 ASCII 10, at 54
        0,    0,   0,    0,   0,   0,   0,   0,                    // 40: next IFD offset 0
        0,    0,   0,    0,   0,   0,   0,   0,   0,    0,  0, 0,  // 48
        'B',  'i', 'g',  ' ', 'c', 'a', 'm', 'e', 'r',  'a'};      // 54
    RowStore rows;
    const auto row = [&](const char* address, const char* tag, const char* type, const char* count,
                         const char* identification) {
      rows.AddRow(address);
      rows.SetCell(rows.LastIndex(), kTag, tag);
      rows.SetCell(rows.LastIndex(), kType, type);
      rows.SetCell(rows.LastIndex(), kCount, count);
      rows.SetCell(rows.LastIndex(), kIdentification, identification);
    };
    row("0", "4949", "", "", "Little Endian");
    row("2", "2B0", "", "", "TIFF identifier");
    row("4", "", "", "", "Offset size");
    row("6", "", "", "", "Reserved");
    row("8", "", "", "", "First IFD offset");
    row("10", "", "", "", "Number of tags");
    row("18", "256", "16", "1", "Image width");
    row("2C", "271", "2", "10", "Make");
    row("40", "", "", "", "Next IFD offset");
    rows.Finish();

    ReadFile file(bytes);
    file.SetLittleEndian(true);
    const FileLayout layout = FileLayout::Of(rows);
    QVERIFY(layout.bigTiff);
    QVERIFY(!FileLayout::FromIdentifier("2A0").bigTiff && FileLayout::FromIdentifier("02B").bigTiff);
    const auto text = [&](std::size_t r) {
      return QString::fromStdString(RowBytesText(DescribeRow(rows, r, layout, file), layout, file));
    };
    QCOMPARE(text(2), QString("Bytes at 4: 08 00\n"));
    QCOMPARE(text(3), QString("Bytes at 6: 00 00\n"));
    QCOMPARE(text(4), QString("Bytes at 8: 10 00 00 00 00 00 00 00\n"));
    QCOMPARE(DescribeRow(rows, 4, layout, file).target, std::optional<std::uint64_t>(0x10));
    QCOMPARE(text(5), QString("Bytes at 10: 02 00 00 00 00 00 00 00\n"));
    QCOMPARE(text(6), QString("Entry at 18, 20 bytes:\n  Tag    00 01\n  Type   10 00\n"
                              "  Count  01 00 00 00 00 00 00 00\n  Value  00 04 00 00 00 00 00 00\n"));
    const QString outOfLine = text(7);
    QVERIFY2(outOfLine.contains("Values at 54, 10 bytes:\n00000054  42 69 67 20"), qPrintable(outOfLine));
    QVERIFY2(outOfLine.contains("|Big camera|"), qPrintable(outOfLine));
    QCOMPARE(text(8), QString("Bytes at 40: 00 00 00 00 00 00 00 00\n"));
    QVERIFY(!DescribeRow(rows, 8, layout, file).target);  // the end of the chain points nowhere
  }

  void valueColumnStaysInView() {
    auto window = Inspected();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QHeaderView* header = window->LstTags()->horizontalHeader();
    const int viewportWidth = window->LstTags()->viewport()->width();
    header->resizeSection(kIdentification, 5000);  // a drag far past the edge
    QVERIFY(header->sectionViewportPosition(kValue) + WinList::kMinimumLastColumnWidth <= viewportWidth);
    QVERIFY(header->sectionSize(kIdentification) > 300);

    // A double-click on a border fits that column to its contents.
    header->resizeSection(kType, 300);
    emit header->sectionHandleDoubleClicked(kType);
    QVERIFY(header->sectionSize(kType) < 100);
    QVERIFY(header->sectionViewportPosition(kValue) + WinList::kMinimumLastColumnWidth <= viewportWidth);
  }
};

QTEST_MAIN(WindowToolsTest)
#include "window_tools_test.moc"
