// The listing window as an inspector: copying rows as the saved listing
// writes them, finding, the details pane with the bytes behind a row, going
// to offsets and addresses, why a tag is red, and columns that stay in view.

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>

#include "app/find_bar.h"
#include "app/match_delegate.h"
#include "app/menu_bar.h"
#include "app_test_support.h"
#include "listing/text_forms.h"
#include "support/listing_helpers.h"

using namespace quorrin;
using namespace quorrin::testing;

namespace {

// The rows of InspectedFile().
enum Row : int {
  // Rows 0 and 1 come before the first IFD offset: the byte order row shows the bytes at 0, and
  // typing address 3 into Go to Address lands on row 1.
  kFirstOffsetRow = 2,
  kMainCountRow = 3,
  // The main directory's entries follow its count row in the order InspectedFile gives them, one
  // row each, from here to row 8.
  kWidthRow = 4,        // 256, SHORT, inline
  kMakeRow = 5,         // 271, ASCII with a TAB, out of line
  kSoftwareRow = 6,     // 305, ASCII, inline
  kPastEndRow = 7,      // 700, values said to lie past the end of the file
  kExifPointerRow = 8,  // 34665
  kExifCountRow = 9,
  // Rows 10 and 11 hold the Exif directory's two entries, listed between its count row and this
  // end row, all right after the pointer that leads to them.
  kEndExifRow = 12,
  // Red because the main directory's previous entry is 34665; the Exif rows listed in between do
  // not count, as the tooltip in redTagsSayWhy shows.
  kDescendingRow = 13,  // 259 after 34665
  // Also red; its tooltip names the address of the earlier 256 entry at kWidthRow.
  kRepeatRow = 14,      // 256 again
  // The main directory's link to the second directory, whose count row Go to Offset selects.
  kNextOffsetRow = 15,
  kSecondCountRow = 16,
  kSecondWidthRow = 17,
};

// Far beyond the end of the small file, so the details pane reports where the file ends and shows
// no dump of these bytes.
constexpr std::uint32_t kPastEndOffset = 0x00FFFFF0;

// The Exif and second directories are added first so their returned offsets can go into the main
// directory. Listing order follows the walk from the first IFD, not the order of bytes, which is
// why addresses and rows can disagree.
std::vector<std::uint8_t> InspectedFile() {
  TiffBuilder tiff;
  // The value AddIfd returns becomes the 34665 entry's Long value, and Go to Offset from that row
  // reaches the Exif count row.
  const std::uint32_t exif =
      tiff.AddIfd({tiff.Rational(33434, {{1, 125}}), tiff.Bytes(36864, kUndefined, {'0', '2', '3', '0'})});
  const std::uint32_t second = tiff.AddIfd({tiff.Short(256, {1})});
  // The entries are out of order on purpose: 259 follows 34665 and 256 appears twice, which gives
  // the two red rows.
  const std::uint32_t main =
      tiff.AddIfd({tiff.Short(256, {10}), tiff.Ascii(271, "Make\tA"), tiff.Ascii(305, "sw"),
                   tiff.RawWord(700, kByte, 100, kPastEndOffset), tiff.Long(34665, {exif}),
                   tiff.Short(259, {1}), tiff.Short(256, {2})},
                  second);
  // The header points at the main directory even though it was added last.
  tiff.SetFirstIfd(main);
  return tiff.Bytes();
}

// Two entries, Image width inline and Make outside its entry; identifier:
// the bytes to put in place of the header's identifier, if any.
QByteArray CameraFile(bool littleEndian, bool bigTiff, std::vector<std::uint8_t> identifier = {}) {
  // Byte order and BigTIFF come from the caller; the detailsFollowTheDirectorysLayoutAndByteOrder
  // rows cover all four pairings.
  TiffBuilder tiff(littleEndian, bigTiff);
  tiff.AddIfd({tiff.Short(256, {10}), tiff.Ascii(271, "Big camera")});
  // Overwrites the header bytes from offset 2 on. With the default empty identifier nothing is
  // copied and the builder's own identifier stays.
  std::copy(identifier.begin(), identifier.end(), tiff.Bytes().begin() + 2);
  // Converted to QByteArray because that is the type the data-driven test column carries.
  return QByteArray(reinterpret_cast<const char*>(tiff.Bytes().data()), static_cast<qsizetype>(tiff.Size()));
}

}  // namespace

// Each private slot lists a file in a shown window and drives copying, finding, the details pane,
// going to offsets and addresses, tooltips and column widths, checking the results against the
// engine's own listing of the same bytes.
class WindowToolsTest : public QObject {
  Q_OBJECT

 private:
  // Every test writes its file here; the directory lives as long as the test object, so files from
  // earlier tests stay for the whole run.
  QTemporaryDir dir_;
  FakeDialogs dialogs_;
  // The engine's listing of InspectedFile, filled by Inspected() or by the fixture check; Lines
  // reads it, so one of those must run first in each test.
  TestListing expected_;

  // Always writes the same file name, so each call replaces the file the previous call wrote.
  std::unique_ptr<WinList> ListedWindow(const std::vector<std::uint8_t>& bytes) {
    return ShownListing(dialogs_, WriteTestFile(dir_, "inspected.tif", bytes));
  }
  // Fills expected_ before listing, so the window's rows and the expected lines come from the same
  // bytes.
  std::unique_ptr<WinList> Inspected() {
    expected_ = ListBytes(InspectedFile());
    return ListedWindow(InspectedFile());
  }
  // The saved listing's lines of rows first to last.
  std::string Lines(int first, int last) const {
    std::string text;
    // Both ends are included and each line ends with a newline; Lines(4, 4) gives the one saved
    // line of row 4 followed by "\n".
    for (int row = first; row <= last; ++row) text += expected_.Line(static_cast<std::size_t>(row)) + "\n";
    return text;
  }
  static QString Details(WinList& window) { return window.DetailsText()->toPlainText(); }
  // Select together with Rows adds the range to whatever is already selected, so calls made one
  // after another build up several ranges in any order.
  static void Select(WinList& window, int first, int last) {
    QItemSelectionModel* selection = window.LstTags()->selectionModel();
    selection->select(QItemSelection(window.Model().index(first, 0), window.Model().index(last, 0)),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
  }

 private slots:
  // Runs before each test function: the stored window layout is cleared so sizes and column widths
  // start from their defaults, and the dialogs hold no answers or messages.
  void init() {
    ForgetStoredLayout();
    dialogs_ = FakeDialogs();
  }

  // Guards the Row enum: if the builder or the engine changed the row order, this fails before the
  // tests that rely on it.
  void fixtureRowsAreWhereTheTestsExpectThem() {
    expected_ = ListBytes(InspectedFile());
    QCOMPARE(expected_.Cell(kExifPointerRow, kTag), std::string("34665"));
    QCOMPARE(expected_.Cell(kEndExifRow, kIdentification), std::string("End Exif IFD"));
    QCOMPARE(expected_.Cell(kRepeatRow, kTag), std::string("256"));
    QCOMPARE(expected_.Cell(kSecondWidthRow, kTag), std::string("256"));
    // Both out-of-order rows are flagged by the engine itself, not only painted red by the window.
    QVERIFY(expected_.rows.BadCell(kDescendingRow) && expected_.rows.BadCell(kRepeatRow));
  }

  void copyPutsTheSavedLinesOfTheSelectedRows_data() {
    // Each pair is a first and last row; the expected rows use the same pairing.
    QTest::addColumn<QList<int>>("ranges");  // first, last, first, last...
    QTest::addColumn<QList<int>>("expectedRows");
    QTest::newRow("one row") << QList<int>{kWidthRow, kWidthRow} << QList<int>{kWidthRow, kWidthRow};
    QTest::newRow("a range across the Exif block")
        << QList<int>{kPastEndRow, kDescendingRow} << QList<int>{kPastEndRow, kDescendingRow};
    QTest::newRow("escaped text") << QList<int>{kMakeRow, kMakeRow} << QList<int>{kMakeRow, kMakeRow};
    // Selected last range first, yet copied in row order: rows 0 and 1 come before rows 15 to 17.
    QTest::newRow("two ranges, chosen last first") << QList<int>{kNextOffsetRow, kSecondWidthRow, 0, 1}
                                                   << QList<int>{0, 1, kNextOffsetRow, kSecondWidthRow};
  }
  void copyPutsTheSavedLinesOfTheSelectedRows() {
    QFETCH(QList<int>, ranges);
    QFETCH(QList<int>, expectedRows);
    auto window = Inspected();
    QAction* copy = FindMenuItem(*window->MenuBar1(), "EditCopy");
    // Edit > Copy is off until something is selected.
    QVERIFY(!copy->isEnabled());  // nothing selected
    for (qsizetype i = 0; i < ranges.size(); i += 2) Select(*window, ranges[i], ranges[i + 1]);
    QVERIFY(copy->isEnabled());
    copy->trigger();
    std::string expected;
    for (qsizetype i = 0; i < expectedRows.size(); i += 2)
      expected += Lines(expectedRows[i], expectedRows[i + 1]);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(expected));
    // The TAB inside "Make\tA" comes out as a backslash and t, as the saved listing writes it.
    if (QTest::currentDataTag() == QByteArray("escaped text")) {
      QVERIFY(QGuiApplication::clipboard()->text().contains("Make\\tA"));
    }
  }

  void contextMenuCopiesTheRowUnderThePointer() {
    auto window = Inspected();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QTableView* view = window->LstTags();
    const QRect cell = view->visualRect(window->Model().index(kMakeRow, kTag));
    // The position is in the viewport's coordinates, and the global position is mapped from it, as
    // a real right-click would give.
    QContextMenuEvent click(QContextMenuEvent::Mouse, cell.center(),
                            view->viewport()->mapToGlobal(cell.center()));
    QApplication::sendEvent(view->viewport(), &click);
    // The menu is found by its object name among the window's children.
    QMenu* menu = window->findChild<QMenu*>("ListContextMenu");
    QVERIFY(menu != nullptr);
    // QTRY_VERIFY lets the event loop run until the menu shows.
    QTRY_VERIFY(menu->isVisible());
    // The right-click also makes that row current, so the menu's actions work on it.
    QCOMPARE(window->CurrentRow(), int(kMakeRow));  // the row under the pointer is the one acted on
    QStringList texts;
    for (const QAction* item : menu->actions()) texts << item->text();
    // The empty text is the separator between the copy actions and the navigation actions.
    QCOMPARE(texts,
             QStringList({"&Copy", "Copy &Value", "", "&Go to Target", "Show &Bytes", "Show in &Map"}));
    menu->findChild<QAction*>("ContextCopyValue")->trigger();
    // Copy Value gives the Value cell as it is shown, escape included, not the raw bytes.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("Make\\tA"));  // as shown
    menu->findChild<QAction*>("ContextCopy")->trigger();
    // Copy gives the row's whole saved line, the same text Edit > Copy would give.
    QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(Lines(kMakeRow, kMakeRow)));
    menu->hide();
  }

  // Every row is selected; with the default limit the text is returned, and with a limit of 100
  // the same selection gives no text at all.
  void aSelectionTooLargeToCopyIsRefused() {
    auto window = Inspected();
    window->EditSelectAll_Action();
    // has_value is what the caller uses to tell a refusal from an empty text.
    QVERIFY(window->SelectedRowsText().has_value());
    QVERIFY(!window->SelectedRowsText(100).has_value());
  }

  void ctrlCWithoutASelectionCopiesNothing() {
    // The keys and Edit > Copy agree: nothing selected, nothing copied.
    auto window = Inspected();
    QGuiApplication::clipboard()->setText("before");
    // A current row but no selection, so Ctrl+C has a row it could have copied and must still copy
    // nothing.
    window->LstTags()->setCurrentIndex(window->Model().index(kWidthRow, kTag));
    window->LstTags()->clearSelection();
    QVERIFY(!FindMenuItem(*window->MenuBar1(), "EditCopy")->isEnabled());
    QTest::keyClick(window->LstTags(), Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QString("before"));
  }

  void selectAllAndCtrlCCopyEveryRow() {
    auto window = Inspected();
    // The window must be active for the Ctrl+A and Ctrl+C key presses to reach the table.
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
    // Each typed character searches again; "IMAGE WIDTH" matches the Image width rows 4, 14 and
    // 17, so the status reads 1 of 3.
    QTest::keyClicks(window->FindEdit(), "IMAGE WIDTH");  // searched as typed, without regard to case
    QCOMPARE(window->CurrentRow(), int(kWidthRow));
    QCOMPARE(window->FindStatus()->text(), QString("1 of 3"));
    QTest::keyClick(window->FindEdit(), Qt::Key_Return);
    QCOMPARE(window->CurrentRow(), int(kRepeatRow));
    QCOMPARE(window->FindStatus()->text(), QString("2 of 3"));
    window->FindNext(true);
    QCOMPARE(window->CurrentRow(), int(kSecondWidthRow));
    QCOMPARE(window->FindStatus()->text(), QString("3 of 3"));
    // Going forward from row 17 wraps to row 4, and the status says so.
    window->FindNext(true);  // past the last match: from the top again
    QCOMPARE(window->CurrentRow(), int(kWidthRow));
    QCOMPARE(window->FindStatus()->text(), QString("1 of 3, search wrapped"));
    // Going back from row 4 wraps over the top to row 17.
    window->FindNext(false);  // and back over the top
    QCOMPARE(window->CurrentRow(), int(kSecondWidthRow));
    QCOMPARE(window->FindStatus()->text(), QString("3 of 3, search wrapped"));

    // Searching back from row 17 for "Exif IFD" meets the End Exif IFD row 12 first, then the
    // pointer row 8.
    window->FindEdit()->setText("Exif IFD");
    window->FindNext(false);
    QCOMPARE(window->CurrentRow(), int(kEndExifRow));
    window->FindNext(false);
    QCOMPARE(window->CurrentRow(), int(kExifPointerRow));

    // With no match the current row stays where it was.
    window->FindEdit()->setText("no such text");
    window->FindNext(true);
    QCOMPARE(window->CurrentRow(), int(kExifPointerRow));
    QCOMPARE(window->FindStatus()->text(), QString("No match"));

    // Escape hides the find bar.
    QTest::keyClick(window->FindEdit(), Qt::Key_Escape);
    QVERIFY(!window->FindBar()->isVisible());
  }

  void aFailedSearchLeavesTheSelectionWhereItWas() {
    auto window = Inspected();
    window->SelectRow(kFirstOffsetRow);
    window->EditFind_Action();
    QTest::keyClicks(window->FindEdit(), "make");
    QCOMPARE(window->CurrentRow(), int(kMakeRow));
    // Typing that ends in no match puts the selection back on the row current when typing began,
    // row 2, not on the last match.
    QTest::keyClicks(window->FindEdit(), "x");  // "makex" is nowhere: back to where typing began
    QCOMPARE(window->FindStatus()->text(), QString("No match"));
    QCOMPARE(window->CurrentRow(), int(kFirstOffsetRow));
    // Removing the x searches again from row 2 and finds Make at row 5.
    QTest::keyClick(window->FindEdit(), Qt::Key_Backspace);  // found again from there
    QCOMPARE(window->CurrentRow(), int(kMakeRow));
    // Return with a single match finds the same row again, going round the end to reach it.
    QTest::keyClick(window->FindEdit(), Qt::Key_Return);  // the only match: found again, wrapped
    QCOMPARE(window->CurrentRow(), int(kMakeRow));
    QCOMPARE(window->FindStatus()->text(), QString("1 of 1, search wrapped"));

    // Setting the text does not search; only Return does, and it moves nothing.
    window->SelectRow(kSoftwareRow);  // Enter on a text found nowhere moves nothing
    window->FindEdit()->setText("makex");
    QTest::keyClick(window->FindEdit(), Qt::Key_Return);
    QCOMPARE(window->CurrentRow(), int(kSoftwareRow));
    QCOMPARE(window->FindStatus()->text(), QString("No match"));
  }

  // Slices of a few rows stand for the slices of a file of millions.
  void findRunsInSlicesAndStartsAgainOnEachKey() {
    // 599 ascending SHORT entries followed by one ASCII entry, so the only match is the last entry
    // row.
    constexpr int kEntries = 600;
    TiffBuilder tiff;
    std::vector<TiffBuilder::Entry> entries;
    for (int entry = 0; entry < kEntries - 1; ++entry) {
      entries.push_back(tiff.Short(static_cast<std::uint16_t>(40000 + entry), {1}));
    }
    // Tag 270 after tags of 40000 and above is out of order and flagged, yet still gets a row that
    // Find can reach.
    entries.push_back(tiff.Ascii(270, "needle haystack"));  // out of order, but listed
    tiff.AddIfd(entries);
    auto window = ListedWindow(tiff.Bytes());
    auto* bar = qobject_cast<quorrin::FindBar*>(window->FindBar());
    QVERIFY(bar != nullptr);
    // With 50 rows a slice, the 604 rows need several turns of the event loop before the match is
    // found.
    bar->SetSliceRows(50);
    // The count row is row 3 and the 600 entries fill rows 4 to 603, so the needle is in row 603.
    const int lastEntryRow = kMainCountRow + kEntries;
    window->EditFind_Action();
    QTest::keyClicks(window->FindEdit(), "need");
    // keyClicks returns before the event loop turns, so the search has only started.
    QVERIFY(bar->Searching());  // typed, not yet found: the event loop has not turned
    QVERIFY(window->CurrentRow() != lastEntryRow);
    QCOMPARE(window->FindStatus()->text(), QString("Searching\u2026"));
    // QTRY_COMPARE turns the event loop until the slices reach the match.
    QTRY_COMPARE(window->CurrentRow(), lastEntryRow);
    QTRY_COMPARE(window->FindStatus()->text(), QString("1 of 1"));
    QVERIFY(!bar->Searching());

    // A key typed while a search runs starts it again with the new text.
    window->SelectRow(0);
    // All text selected so the typed "hay" replaces "need".
    window->FindEdit()->selectAll();
    QTest::keyClicks(window->FindEdit(), "hay");
    QVERIFY(bar->Searching());
    // The x restarts the running search with "hayx", which matches nothing; the row stays 0, the
    // row current when typing began.
    QTest::keyClick(window->FindEdit(), Qt::Key_X);
    QTRY_VERIFY(!bar->Searching());
    QCOMPARE(window->FindStatus()->text(), QString("No match"));
    QCOMPARE(window->CurrentRow(), 0);
  }

  void findMarksTheMatchesInTheRows() {
    auto window = Inspected();
    // A wide window so the matched text in each row is painted rather than cut off.
    window->resize(1000, 600);
    // Grabs the whole width of one row and counts the pixels painted in exactly the match colour;
    // zero means nothing in that row is marked.
    const auto marked = [&window](int row) {
      QTableView* list = window->LstTags();
      QRect rect = list->visualRect(window->Model().index(row, 0));
      rect.setLeft(0);
      rect.setRight(list->viewport()->width() - 1);
      const QImage image = list->viewport()->grab(rect).toImage();
      int pixels = 0;
      for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
          pixels += image.pixelColor(x, y) == MatchDelegate::kMatchColour;
      }
      return pixels;
    };
    window->EditFind_Action();
    QTest::keyClicks(window->FindEdit(), "exif");
    QVERIFY(marked(kExifPointerRow) > 0);
    QVERIFY(marked(kEndExifRow) > 0);
    QCOMPARE(marked(kWidthRow), 0);
    // Closing the find bar clears the marks.
    QTest::keyClick(window->FindEdit(), Qt::Key_Escape);  // closed: nothing marked
    QCOMPARE(marked(kExifPointerRow), 0);

    using Spans = std::vector<std::pair<qsizetype, qsizetype>>;
    // Spans are start and length pairs found without regard to case: "EXIF" starts at 14, after
    // "Exif IFD, end ".
    QCOMPARE(MatchDelegate::Matches("Exif IFD, end EXIF", "exif"), (Spans{{0, 4}, {14, 4}}));
    // Matches do not overlap: "aa" in "aaaa" is found at 0 and 2, not at 1.
    QCOMPARE(MatchDelegate::Matches("aaaa", "aa"), (Spans{{0, 2}, {2, 2}}));
    // An empty search text marks nothing.
    QCOMPARE(MatchDelegate::Matches("text", ""), Spans{});
  }

  void backAndForwardReturnAlongTheRowsVisited() {
    auto window = Inspected();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->SelectRow(kExifPointerRow);
    // Go to Offset is a visit, so Back can return to the pointer row.
    window->GoToCurrentTarget();  // Go to Offset: the Exif directory's count row
    QCOMPARE(window->CurrentRow(), int(kExifCountRow));
    // Back goes to the row current when Go to Address was called, row 4 here, not to the Exif
    // count row the previous visit selected.
    window->SelectRow(kWidthRow);  // moved by hand: the row left for Go to is this one
    // One byte past the row's start still selects that row, as the last row at or before the
    // address.
    window->GoToAddress(expected_.rows.Facts(kSecondWidthRow).start + 1);
    QCOMPARE(window->CurrentRow(), int(kSecondWidthRow));

    QTest::keyClick(window->LstTags(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(window->CurrentRow(), int(kWidthRow));
    QTest::keyClick(window->LstTags(), Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(window->CurrentRow(), int(kExifPointerRow));
    // At the oldest visit Back does nothing.
    QTest::keyClick(window->LstTags(), Qt::Key_Left, Qt::AltModifier);  // nothing further back
    QCOMPARE(window->CurrentRow(), int(kExifPointerRow));
    QTest::keyClick(window->LstTags(), Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(window->CurrentRow(), int(kWidthRow));
    // The mouse's buttons do the same.
    QWidget* rows = window->LstTags()->viewport();
    // The mouse's forward and back buttons on the rows move along the same history as Alt+Right
    // and Alt+Left.
    QTest::mouseClick(rows, Qt::ForwardButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(window->CurrentRow(), int(kSecondWidthRow));
    QTest::mouseClick(rows, Qt::BackButton, Qt::NoModifier, QPoint(5, 5));
    QCOMPARE(window->CurrentRow(), int(kWidthRow));
    // A new visit forgets the way forward.
    window->GoToOffset(expected_.rows.Facts(kMainCountRow).start);
    QTest::keyClick(window->LstTags(), Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(window->CurrentRow(), int(kMainCountRow));
  }

  void detailsPaneIsHiddenUntilAskedFor() {
    auto window = Inspected();
    QVERIFY(!window->DetailsPane()->isVisible());
    // While the pane is hidden the table takes the window's full height above the status line.
    QCOMPARE(window->LstTags()->height(), 474);
    window->SelectRow(kWidthRow);
    // The pane's text is filled only while the pane is shown, so selecting a row leaves it empty.
    QVERIFY(Details(*window).isEmpty());  // nothing is read while the pane is hidden
    // Emitting activated stands in for a double-click or Enter on the row.
    emit window->LstTags()->activated(window->Model().index(kWidthRow, 0));  // a double-click or Enter
    QVERIFY(window->DetailsPane()->isVisible());
    QVERIFY(FindMenuItem(*window->MenuBar1(), "ViewDetails")->isChecked());
    // The View > Details check toggles the pane off again.
    FindMenuItem(*window->MenuBar1(), "ViewDetails")->trigger();
    QVERIFY(!window->DetailsPane()->isVisible());
  }

  void detailsShowTheBytesBehindARow_data() {
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("notShown");
    QTest::addColumn<bool>("goesSomewhere");
    // A SHORT fits in its entry, so the value bytes are shown inside the entry and no Values at
    // block follows.
    QTest::newRow("inline entry") << int(kWidthRow) << QStringList{"Identification: Image width",
                                                                   "Entry at 42, 12 bytes:",
                                                                   "Tag    00 01",
                                                                   "Type   03 00",
                                                                   "Count  01 00 00 00",
                                                                   "Value  0A 00 00 00"}
                                  << QStringList{"Values at", "file ends"} << false;
    // Seven bytes do not fit in the entry, so the values get their own dump line and a text column
    // in which the TAB and the closing zero show as dots; Go to is on because the value points
    // somewhere.
    QTest::newRow("out-of-line entry")
        << int(kMakeRow)
        << QStringList{"Value: Make\\tA",    "Tag    0F 01",           "Type   02 00",
                       "Count  07 00 00 00", "Values at 9A, 7 bytes:", "0000009A  4D 61 6B 65 09 41 00",
                       "|Make.A.|"}
        << QStringList{"file ends"} << true;
    // The values lie past the file's end, so the pane says where the file ends and shows no dump
    // line.
    QTest::newRow("values past the end of the file")
        << int(kPastEndRow) << QStringList{"Values at FFFFF0, 100 bytes:", "The file ends at A1."}
        << QStringList{"FFFFF0  "} << true;
    QTest::newRow("header row") << int(kFirstOffsetRow)
                                << QStringList{"Identification: First IFD offset", "Bytes at 4: 40 00 00 00"}
                                << QStringList{"Entry at"} << true;
    // The byte order row points nowhere, so Go to stays off.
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
    // The pane is shown first, since nothing is read while it is hidden.
    window->ShowDetails(true);
    window->SelectRow(static_cast<std::size_t>(row));
    const QString details = Details(*window);
    for (const QString& text : shown) QVERIFY2(details.contains(text), qPrintable(text + "\n" + details));
    for (const QString& text : notShown) QVERIFY2(!details.contains(text), qPrintable(text + "\n" + details));
    // Go to is on only for rows whose value leads to another place in the file.
    QCOMPARE(window->GoToButton()->isEnabled(), goesSomewhere);
  }

  void redTagsSayWhy() {
    auto window = Inspected();
    const ListingModel& model = window->Model();
    // The repeat tooltip names the Address cell of the first 256 entry, read from the expected
    // listing.
    const QString repeated = QString::fromStdString(expected_.Cell(kWidthRow, kAddress));
    QCOMPARE(window->CellToolTip(model.index(kDescendingRow, kTag)),
             QString("Tag 259 is not greater than the tag before it, 34665."));
    QCOMPARE(window->CellToolTip(model.index(kRepeatRow, kTag)),
             "Tag 256 repeats the entry at " + repeated + ".");
    // A tag in order has no tooltip.
    QVERIFY(window->CellToolTip(model.index(kWidthRow, kTag)).isEmpty());
    window->ShowDetails(true);
    window->SelectRow(kRepeatRow);
    // The details pane carries the same reason as the tooltip.
    QVERIFY(Details(*window).contains("Tag 256 repeats the entry at " + repeated + "."));
  }

  void cutOffCellShowsItsTextAsATooltip() {
    TiffBuilder tiff;
    // Rows 4 and 5 are these two entries, after the count row 3.
    tiff.AddIfd({tiff.Ascii(270, std::string(500, 'a')), tiff.Ascii(271, std::string(40, 'b'))});
    auto window = ListedWindow(tiff.Bytes());
    const ListingModel& model = window->Model();
    const QString longTip = window->CellToolTip(model.index(4, kValue));
    // A 500-character value gives a tooltip of its first 300 characters and an ellipsis.
    QCOMPARE(longTip, QString(300, 'a') + QChar(0x2026));
    QCOMPARE(window->CellToolTip(model.index(5, kValue)), QString(40, 'b'));
    // A cell that fits in its column has no tooltip.
    QVERIFY(window->CellToolTip(model.index(4, kTag)).isEmpty());  // shown whole
  }

  void goToOffset_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");  // -1: no row lists the offset
    QTest::addColumn<QString>("bytesShown");
    QTest::newRow("Exif pointer") << int(kExifPointerRow) << int(kExifCountRow) << QString();
    QTest::newRow("next IFD offset") << int(kNextOffsetRow) << int(kSecondCountRow) << QString();
    QTest::newRow("first IFD offset") << int(kFirstOffsetRow) << int(kMainCountRow) << QString();
    // Make's values at 9A are in no row, so the selection stays on the Make row and the pane opens
    // on those bytes instead.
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
    // When no row lists the offset, the selection stays on the starting row.
    QCOMPARE(window->CurrentRow(), to >= 0 ? to : from);
    if (!bytesShown.isEmpty()) {
      QVERIFY(window->DetailsPane()->isVisible());
      QVERIFY2(Details(*window).contains(bytesShown), qPrintable(Details(*window)));
    }
  }

  void goToAddressSelectsTheLastRowAtOrBeforeIt_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("row");
    // 42 is the width entry's first byte; the entry is 12 bytes long, so 4D is its last byte and
    // still selects it.
    QTest::newRow("an entry's first byte") << "42" << int(kWidthRow);
    QTest::newRow("inside an entry") << "4d" << int(kWidthRow);
    // The Exif directory sits at lower addresses than the main one, so address 16 falls within
    // rows listed after the main directory's start: row 11, not a row of the main block.
    QTest::newRow("rows out of address order") << "16" << 11;
    // The Exif directory was added first, so its count is at address 8; the next byte, 9, still
    // selects it.
    QTest::newRow("an Exif block's count") << "8" << int(kExifCountRow);
    QTest::newRow("inside an Exif block's count") << "9" << int(kExifCountRow);
    // A0 lies in or right after Make's values at 9A, which no row lists, so the nearest listed row
    // before it is chosen.
    QTest::newRow("values no row lists: the row before them") << "A0" << int(kNextOffsetRow);
    QTest::newRow("with 0x") << "0x3" << 1;
    // An address past every row selects the row with the highest address.
    QTest::newRow("far past the end") << "FFFFFFFF" << int(kNextOffsetRow);
  }
  void goToAddressSelectsTheLastRowAtOrBeforeIt() {
    QFETCH(QString, typed);
    QFETCH(int, row);
    auto window = Inspected();
    // The fake dialog hands this text to Go to Address in place of the user.
    dialogs_.textAnswers = {typed};
    window->EditGoToAddress_Action();
    QCOMPARE(window->CurrentRow(), row);
    QVERIFY(dialogs_.messages.empty());
  }

  void goToAddressRefusesWhatIsNotHexadecimal() {
    auto window = Inspected();
    window->SelectRow(kWidthRow);
    // G is not a hexadecimal digit; one message is shown and the row stays.
    dialogs_.textAnswers = {"12G"};
    window->EditGoToAddress_Action();
    QCOMPARE(window->CurrentRow(), int(kWidthRow));
    QCOMPARE(dialogs_.messages.size(), std::size_t{1});
  }

  void aBigTiffWidensValueOffsetToItsSixteenDigits() {
    // A fresh window for each call; both files hold the same two entries and differ only in being
    // BigTIFF.
    const auto widthFor = [&](bool bigTiff) {
      TiffBuilder tiff(/*littleEndian=*/true, bigTiff);
      tiff.AddIfd({tiff.Short(256, {10}), tiff.Ascii(271, "Big camera")});
      auto window = ListedWindow(tiff.Bytes());
      return window->LstTags()->horizontalHeader()->sectionSize(kValueOffset);
    };
    const int classic = widthFor(false);
    // A classic file's Value/Offset column keeps the width InitialColumnWidth gives for the
    // table's font.
    QCOMPARE(classic,
             WinList::InitialColumnWidth(kValueOffset, ListedWindow(InspectedFile())->LstTags()->font()));
    const QFontMetrics metrics(ListedWindow(InspectedFile())->LstTags()->horizontalHeader()->font());
    // Room for at least sixteen zero digits, the width of a BigTIFF value word written in
    // hexadecimal.
    QVERIFY(widthFor(true) >= 16 * metrics.horizontalAdvance(QLatin1Char('0')));
    // Listing a BigTIFF does not leave the wider column behind for a later classic listing.
    QCOMPARE(widthFor(false), classic);  // the next classic listing starts as ever
  }

  void detailsFollowTheDirectorysLayoutAndByteOrder_data() {
    // A file of two entries, the second with its values outside it, and
    // the details of the first IFD offset, the count row and that entry.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("firstOffset");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("entry");
    // Shared by both classic rows: the values sit at 26 in either byte order and take 11 bytes.
    const QStringList classicValues = {
        "Values at 26, 11 bytes:", "00000026  42 69 67 20 63 61 6D 65  72 61 00", "|Big camera.|"};
    // Identifier bytes that read 0x2B00 in the file's byte order: a classic
    // file, though its bytes hold 43 the other way round.
    QTest::newRow("II 00 2B, classic")
        << CameraFile(true, false, {0x00, 0x2B}) << "Bytes at 4: 08 00 00 00"
        << "Bytes at 8: 02 00"
        << QStringList{"Entry at 16, 12 bytes:", "Tag    0F 01", "Type   02 00", "Count  0B 00 00 00",
                       "Value  26 00 00 00"} +
               classicValues;
    QTest::newRow("MM 2B 00, classic")
        << CameraFile(false, false, {0x2B, 0x00}) << "Bytes at 4: 00 00 00 08"
        << "Bytes at 8: 00 02"
        << QStringList{"Entry at 16, 12 bytes:", "Tag    01 0F", "Type   00 02", "Count  00 00 00 0B",
                       "Value  00 00 00 26"} +
               classicValues;
    // In a BigTIFF the entry is 20 bytes, with 8-byte count and value words, and the values move
    // to 48.
    const QStringList bigTiffValues = {"Values at 48, 11 bytes:",
                                       "00000048  42 69 67 20 63 61 6D 65  72 61 00"};
    QTest::newRow("BigTIFF, little-endian")
        << CameraFile(true, true) << "Bytes at 8: 10 00 00 00 00 00 00 00"
        << "Bytes at 10: 02 00 00 00 00 00 00 00"
        << QStringList{"Entry at 2C, 20 bytes:", "Tag    0F 01", "Type   02 00",
                       "Count  0B 00 00 00 00 00 00 00", "Value  48 00 00 00 00 00 00 00"} +
               bigTiffValues;
    QTest::newRow("BigTIFF, big-endian")
        << CameraFile(false, true) << "Bytes at 8: 00 00 00 00 00 00 00 10"
        << "Bytes at 10: 00 00 00 00 00 00 00 02"
        << QStringList{"Entry at 2C, 20 bytes:", "Tag    01 0F", "Type   00 02",
                       "Count  00 00 00 00 00 00 00 0B", "Value  00 00 00 00 00 00 00 48"} +
               bigTiffValues;
  }
  void detailsFollowTheDirectorysLayoutAndByteOrder() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, firstOffset);
    QFETCH(QString, count);
    QFETCH(QStringList, entry);
    auto window = ListedWindow(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    QVERIFY(dialogs_.messages.empty());
    window->ShowDetails(true);
    // Selects the first row whose Identification equals the text exactly and returns the pane's
    // text; if there is no such row the returned text names the missing row, so the failure
    // message says what was not found.
    const auto detailsOf = [&](const QString& identification) {
      const QModelIndexList found = window->Model().match(
          window->Model().index(0, kIdentification), Qt::DisplayRole, identification, 1, Qt::MatchExactly);
      if (found.isEmpty()) return QString("no row \"%1\"").arg(identification);
      window->SelectRow(static_cast<std::size_t>(found.front().row()));
      return Details(*window);
    };
    // The count row's details end with its byte line, in the file's byte order and word size.
    QVERIFY2(detailsOf("Number of tags").endsWith(count + "\n"), qPrintable(Details(*window)));
    // Kept so Go to from the first IFD offset row can be checked against it.
    const int countRow = window->CurrentRow();
    const QString make = detailsOf("Make");
    for (const QString& text : entry) QVERIFY2(make.contains(text), qPrintable(text + "\n" + make));
    QVERIFY2(detailsOf("First IFD offset").endsWith(firstOffset + "\n"), qPrintable(Details(*window)));
    QVERIFY(window->GoToButton()->isEnabled());
    // The first IFD offset leads to the directory's count row, in every layout and byte order.
    window->GoToCurrentTarget();
    QCOMPARE(window->CurrentRow(), countRow);
  }

  void goToOffsetSelectsTheRowThatStandsForADirectoryNotListed() {
    // With sub-IFDs walked, a Sub IFDs offset past the end of the file is a
    // row of its own, which Go to Offset selects.
    TiffBuilder tiff;
    // A Sub IFDs entry whose offset lies far past the end of this small file.
    tiff.AddIfd({tiff.Short(256, {1}), tiff.Long(330, {0x7FFFFFF0})});
    auto window = std::make_unique<WinList>(dialogs_);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->SetListFile(WriteTestFile(dir_, "past-end.tif", tiff.Bytes()));
    ListingLimits limits;
    // Sub-IFDs are walked only when this limit is set; without it no row would stand for the
    // missing directory.
    limits.subIfds = true;
    window->SetListingLimits(limits);
    window->ListTIFF();
    // Rows 0 to 2 are the header, 3 the count, 4 the 256 entry and 5 the 330 entry; row 6 stands
    // for the directory that could not be read.
    constexpr int kSubIfdsRow = 5;
    QCOMPARE(window->Model().index(kSubIfdsRow + 1, kIdentification).data().toString(),
             QString("Directory offset points past the end of the file"));
    window->SelectRow(kSubIfdsRow);
    window->GoToCurrentTarget();
    QCOMPARE(window->CurrentRow(), kSubIfdsRow + 1);
  }

  void valueColumnStaysInView() {
    auto window = Inspected();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QHeaderView* header = window->LstTags()->horizontalHeader();
    const int viewportWidth = window->LstTags()->viewport()->width();
    // A resize far past the viewport's edge, as a long drag would give.
    header->resizeSection(kIdentification, 5000);  // a drag far past the edge
    // The Value column's left edge still leaves at least the minimum last-column width inside the
    // viewport, while Identification keeps most of its growth.
    QVERIFY(header->sectionViewportPosition(kValue) + WinList::kMinimumLastColumnWidth <= viewportWidth);
    QVERIFY(header->sectionSize(kIdentification) > 300);

    // A double-click on a border fits that column to its contents.
    header->resizeSection(kType, 300);
    // Emitting the signal stands in for a double-click on the Type column's border, which shrinks
    // it to fit its short contents.
    emit header->sectionHandleDoubleClicked(kType);
    QVERIFY(header->sectionSize(kType) < 100);
    QVERIFY(header->sectionViewportPosition(kValue) + WinList::kMinimumLastColumnWidth <= viewportWidth);
  }
};

// QTEST_MAIN creates the application and runs each private slot with init before it; the moc
// include is needed because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(WindowToolsTest)
#include "window_tools_test.moc"
