// The hex pane: View > Hex shows the file's bytes, follows the current row,
// leads a click back to the row that owns the byte (or says that nothing
// claims it), copies the selection as hex text and as a C array, moves with
// the keys, and scrolls a huge sparse file to its end at once.

#include "app/hex_pane.h"

#include <QAbstractSlider>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <string>

#include "app/details_pane.h"
#include "app/menu_bar.h"
#include "app/pane_focus.h"
#include "app_test_support.h"
#include "listing/text_forms.h"

using namespace quorrin;
using namespace quorrin::testing;

namespace {

constexpr std::uint32_t kStripBytes = 100;
constexpr std::uint32_t kGapBytes = 600;
constexpr char kDescription[] = "A description kept outside its entry";

// Where StripsFile put its parts.
struct Places {
  std::uint32_t strips = 0;
  std::uint32_t gap = 0;
  std::uint32_t ifd = 0;
  std::uint32_t Entry(int index) const { return ifd + 2 + 12 * static_cast<std::uint32_t>(index); }
  // The description's values, then the strips' offsets, each after the directory.
  std::uint32_t Description() const { return ifd + 2 + 5 * 12 + 4; }
  std::uint32_t StripOffsets() const { return Description() + sizeof kDescription + 1; }
};

// Two strips one after the other, a gap nothing points to, then IFD0 with
// its description and strip offsets outside their entries.
std::vector<std::uint8_t> StripsFile(Places& places) {
  TiffBuilder tiff;
  places.strips = tiff.Append(std::vector<std::uint8_t>(2 * kStripBytes, 0x55));
  places.gap = tiff.Append(std::vector<std::uint8_t>(kGapBytes, 0));
  places.ifd = tiff.AddIfd({tiff.Short(256, {10}), tiff.Short(257, {20}), tiff.Ascii(270, kDescription),
                            tiff.Long(273, {places.strips, places.strips + kStripBytes}),
                            tiff.Long(279, {kStripBytes, kStripBytes})});
  tiff.SetFirstIfd(places.ifd);
  return tiff.Bytes();
}

QString Hex(std::uint64_t value) { return QString::fromStdString(AddressText(value)); }

void Trigger(WinList& window, const char* item) { FindMenuItem(*window.MenuBar1(), item)->trigger(); }

// Shows the hex pane and waits for the tints' map.
bool ShowHex(WinList& window) {
  Trigger(window, "ViewHex");
  HexPane& pane = *window.Hex();
  return pane.isVisible() && QTest::qWaitFor([&] { return !pane.IsMapping() && pane.Map() != nullptr; });
}

// Clicks the byte at address, scrolled into view first when it is not.
void ClickByte(HexView& view, std::uint64_t address) {
  if (!view.PointOf(address)) view.SetTopLine(address / HexView::kBytesPerLine);
  QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                    view.PointOf(address).value_or(QPoint()));
}

std::size_t CurrentRowStart(WinList& window) {
  return window.Model().Store().Facts(static_cast<std::size_t>(window.CurrentRow())).start;
}

}  // namespace

class HexPaneTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  FakeDialogs dialogs_;

  std::unique_ptr<WinList> Listed(const std::vector<std::uint8_t>& bytes, const QString& name) {
    auto window = ShownListing(dialogs_, WriteTestFile(dir_, name, bytes));
    window->resize(1100, 420);
    QApplication::processEvents();
    return window;
  }

 private slots:
  void init() {
    ForgetStoredLayout();
    dialogs_ = FakeDialogs();
  }

  void followsTheCurrentRow_data() {
    QTest::addColumn<int>("entry");  // -1: the directory's count
    QTest::addColumn<QString>("status");
    Places places;
    StripsFile(places);
    QTest::newRow("a count") << -1 << QStringLiteral("Selected %1, 2 bytes").arg(Hex(places.ifd));
    QTest::newRow("values outside the entry") << 2
                                              << QStringLiteral("Selected %1, 12 bytes; values %2, 37 bytes")
                                                     .arg(Hex(places.Entry(2)), Hex(places.Description()));
    QTest::newRow("strips pointed to from the values")
        << 3
        << QStringLiteral("Selected %1, 12 bytes; values %2, 8 bytes; points to %3, 200 bytes")
               .arg(Hex(places.Entry(3)), Hex(places.StripOffsets()), Hex(places.strips));
  }
  void followsTheCurrentRow() {
    QFETCH(int, entry);
    QFETCH(QString, status);
    Places places;
    const auto window = Listed(StripsFile(places), "follow.tif");
    window->SelectRow(0);
    QVERIFY(ShowHex(*window));
    HexView& view = *window->Hex()->View();
    QCOMPARE(view.TopLine(), std::uint64_t{0});
    // The directory lies below the first lines shown: the view scrolls to it.
    const std::uint64_t start = entry < 0 ? places.ifd : places.Entry(entry);
    QVERIFY(start / HexView::kBytesPerLine >= view.VisibleLines());
    window->SelectRow(*window->Model().Store().RowAtAddress(start));
    QCOMPARE(view.Selection().start, start);
    QCOMPARE(window->Hex()->Status()->text(), status);
    const std::uint64_t line = start / HexView::kBytesPerLine;
    QVERIFY(line >= view.TopLine() && line < view.TopLine() + view.VisibleLines());
  }

  void aClickSelectsTheRowThatOwnsTheByte_data() {
    QTest::addColumn<quint64>("clicked");
    QTest::addColumn<quint64>("rowStart");
    QTest::addColumn<quint64>("selectedStart");
    QTest::addColumn<quint64>("selectedLength");
    Places places;
    StripsFile(places);
    const auto row = [](const char* name, quint64 clicked, quint64 rowStart, quint64 start, quint64 length) {
      QTest::newRow(name) << clicked << rowStart << start << length;
    };
    row("a header field", 1, 0, 0, 2);
    row("the count", places.ifd + 1, places.ifd, places.ifd, 2);
    row("an entry", places.Entry(1) + 7, places.Entry(1), places.Entry(1), 12);
    row("an entry's values", places.Description() + 20, places.Entry(2), places.Description(),
        sizeof kDescription);
    row("a list of strip offsets", places.StripOffsets() + 5, places.Entry(3), places.StripOffsets(), 8);
    row("a strip, through its offset in that list", places.strips + kStripBytes + 3, places.Entry(3),
        places.strips, 2 * kStripBytes);
  }
  void aClickSelectsTheRowThatOwnsTheByte() {
    QFETCH(quint64, clicked);
    QFETCH(quint64, rowStart);
    QFETCH(quint64, selectedStart);
    QFETCH(quint64, selectedLength);
    Places places;
    const auto window = Listed(StripsFile(places), "click.tif");
    window->SelectRow(0);
    QVERIFY(ShowHex(*window));
    HexView& view = *window->Hex()->View();
    ClickByte(view, clicked);
    const std::uint64_t top = view.TopLine();
    QCOMPARE(CurrentRowStart(*window), rowStart);
    QCOMPARE(view.Selection(), (ByteSpan{selectedStart, selectedLength}));
    QCOMPARE(view.TopLine(), top);  // the pane stays where the user clicked
    QVERIFY(
        window->Hex()->Status()->text().startsWith(QStringLiteral("Selected %1").arg(Hex(selectedStart))));
  }

  void nothingClaimsTheGap() {
    Places places;
    const auto window = Listed(StripsFile(places), "gap.tif");
    window->SelectRow(4);
    QVERIFY(ShowHex(*window));
    ClickByte(*window->Hex()->View(), places.gap + 9);
    QCOMPARE(window->CurrentRow(), 4);  // no row owns it: the list stays
    QCOMPARE(window->Hex()->Status()->text(), QStringLiteral("Nothing claims %1: unused, %2, %3 bytes")
                                                  .arg(Hex(places.gap + 9), Hex(places.gap))
                                                  .arg(kGapBytes));
    QCOMPARE(window->Hex()->View()->Selection(), (ByteSpan{places.gap, kGapBytes}));
  }

  void aMakerNoteBelongsToItsEntryOrToItsOwnRows_data() {
    QTest::addColumn<bool>("notesListed");
    QTest::newRow("maker notes not listed: the note's entry") << false;
    QTest::newRow("maker notes listed: the note's own entry") << true;
  }
  void aMakerNoteBelongsToItsEntryOrToItsOwnRows() {
    QFETCH(bool, notesListed);
    const MakerNoteFile file = FileWithMakerNote(true, "Canon", CanonNoteForm(true), NoteEntries(true));
    auto window = KeptWindow(dialogs_);
    ListingLimits limits;
    limits.makerNotes = notesListed;
    window->SetListingLimits(limits);
    window->SetListFile(WriteTestFile(dir_, "note.tif", file.bytes));
    window->show();
    window->ListTIFF();
    QVERIFY(ShowHex(*window));
    // A byte of the note's text value.
    ClickByte(*window->Hex()->View(), file.note.values + 3);
    const int row = window->CurrentRow();
    QVERIFY(row >= 0);
    QCOMPARE(window->Model().index(row, kTag).data().toString(), notesListed ? "2" : "37500");
    const ByteSpan expected =
        notesListed ? ByteSpan{file.note.values, 16} : ByteSpan{file.note.offset, file.note.size};
    QCOMPARE(window->Hex()->View()->Selection(), expected);
  }

  void copiesAsHexTextAndAsACArray() {
    Places places;
    const auto window = Listed(StripsFile(places), "copy.tif");
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->SelectRow(0);
    QVERIFY(ShowHex(*window));
    HexPane& pane = *window->Hex();
    pane.ShowBytes(2, 20);
    pane.View()->setFocus();
    // Twenty bytes: the identifier, the first IFD offset, then the strips' 0x55.
    QString ifd;
    for (int shift = 0; shift < 32; shift += 8)
      ifd += QStringLiteral(" %1").arg((places.ifd >> shift) & 0xFF, 2, 16, QLatin1Char('0'));
    ifd = ifd.toUpper();
    QString fives;
    for (int i = 0; i < 14; ++i) fives += QStringLiteral(" 55");
    QTest::keyClick(pane.View(), Qt::Key_C, Qt::ControlModifier);
    const QString hex = QStringLiteral("2A 00") + ifd + fives;
    QCOMPARE(QGuiApplication::clipboard()->text(), hex.left(16 * 3 - 1) + '\n' + hex.mid(16 * 3));
    QCOMPARE(pane.Status()->text(), QStringLiteral("Copied 0x2, 20 bytes as hex text"));

    QTest::keyClick(pane.View(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QStringList values = hex.split(' ');
    for (QString& value : values) value = "0x" + value;
    QCOMPARE(QGuiApplication::clipboard()->text(), "const unsigned char bytes_2[20] = {\n    " +
                                                       values.mid(0, 12).join(", ") + ",\n    " +
                                                       values.mid(12).join(", ") + "\n};\n");
    // The context menu offers the same.
    QGuiApplication::clipboard()->clear();
    pane.ContextMenu()->findChild<QAction*>("HexCopyHex")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), hex.left(16 * 3 - 1) + '\n' + hex.mid(16 * 3));
  }

  void keysMoveInThePaneAndF6ReachesIt() {
    Places places;
    const auto window = Listed(StripsFile(places), "keys.tif");
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->SelectRow(0);
    QVERIFY(ShowHex(*window));
    HexView& view = *window->Hex()->View();
    window->LstTags()->setFocus();
    QTest::keyClick(window->LstTags(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&view));
    QCOMPARE(window->Focus().FocusedPane(), static_cast<QWidget*>(window->Hex()));
    QCOMPARE(window->CurrentRow(), 0);  // the list keeps its row

    QCOMPARE(view.Caret(), std::uint64_t{0});
    QTest::keyClick(&view, Qt::Key_Down);
    QTest::keyClick(&view, Qt::Key_Right);
    QCOMPARE(view.Caret(), std::uint64_t{17});
    QTest::keyClick(&view, Qt::Key_End, Qt::ShiftModifier);
    QCOMPARE(view.Selection(), (ByteSpan{17, 15}));
    QCOMPARE(window->Hex()->Status()->text(),
             QStringLiteral("Selected 0x11, 15 bytes, in strips: Strips 0-1 (IFD0)"));
    QTest::keyClick(&view, Qt::Key_PageDown);
    QCOMPARE(view.Caret(), 31 + view.VisibleLines() * HexView::kBytesPerLine);
    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view.Caret(), view.Size() - 1);
    QCOMPARE(view.TopLine() + view.VisibleLines(), view.LineCount());
    // Enter picks the row that owns the byte at the caret, as a click does.
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Right);
    QTest::keyClick(&view, Qt::Key_Return);
    QCOMPARE(CurrentRowStart(*window), std::size_t{2});
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&view));
  }

  void showInHexAndGoToAddressOpenThePaneThere() {
    Places places;
    const auto window = Listed(StripsFile(places), "show.tif");
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->SelectRow(*window->Model().Store().RowAtAddress(places.Entry(2)));
    window->ShowDetails(true);
    QPushButton& button = *window->findChild<DetailsPane*>()->ShowInHexButton();
    QVERIFY(button.isEnabled());
    QVERIFY(!window->Hex()->isVisible());
    button.click();
    QVERIFY(window->Hex()->isVisible());
    QVERIFY(FindMenuItem(*window->MenuBar1(), "ViewHex")->isChecked());
    HexView& view = *window->Hex()->View();
    QCOMPARE(view.Selection(), (ByteSpan{places.Entry(2), 12}));
    QVERIFY(view.PointOf(places.Entry(2)).has_value());

    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&view));

    // Go to Address from the list, in a strip, which no row holds: the list
    // goes to the row before it, the pane to the very byte.
    const std::uint64_t inStrip = places.strips + 150;
    window->LstTags()->setFocus();
    dialogs_.textAnswers << QString::fromStdString(HexText(inStrip));
    window->EditGoToAddress_Action();
    QCOMPARE(CurrentRowStart(*window), std::size_t{4});  // the first IFD offset, the last row before it
    QCOMPARE(view.Caret(), inStrip);
    QVERIFY(view.Selection().Holds(inStrip));
    QVERIFY(view.PointOf(inStrip).has_value());
    // From the pane, it picks the row that owns the byte, as a click does.
    QTRY_VERIFY(window->Hex()->Map() != nullptr);
    view.setFocus();
    dialogs_.textAnswers << QString::fromStdString(HexText(inStrip));
    window->EditGoToAddress_Action();
    QCOMPARE(CurrentRowStart(*window), std::size_t{places.Entry(3)});
    QCOMPARE(view.Selection(), (ByteSpan{places.strips, 2 * kStripBytes}));
    QCOMPARE(view.Caret(), inStrip);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(&view));
    dialogs_.textAnswers << QStringLiteral("FFFFFF");
    window->EditGoToAddress_Action();
    QCOMPARE(window->Hex()->Status()->text(),
             QStringLiteral("0xFFFFFF lies past the end of the file, which has %L1 bytes").arg(view.Size()));
  }

  void aHugeSparseFileScrollsToItsEnd() {
    // A BigTIFF whose one strip lies at the end of 40 GiB that hold nothing:
    // more lines than the scroll bar has steps. The file takes a few bytes of disk.
    constexpr std::uint64_t kSize = (std::uint64_t{40} << 30) + 8;
    const char kLast[] = "the last sixteen";
    TiffBuilder tiff(true, true);
    tiff.AddIfd(
        {tiff.Short(256, {4}), tiff.Short(257, {4}), tiff.Long8(273, {kSize - 16}), tiff.Long8(279, {16})});
    const QString path = WriteTestFile(dir_, "sparse.tif", tiff.Bytes());
    {
      QFile file(path);
      QVERIFY(file.open(QIODevice::ReadWrite) && file.resize(static_cast<qint64>(kSize)));
      QVERIFY(file.seek(static_cast<qint64>(kSize - 16)) && file.write(kLast, 16) == 16);
    }
    const auto window = ShownListing(dialogs_, path);
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    Trigger(*window, "ViewHex");
    HexView& view = *window->Hex()->View();
    QScrollBar& bar = *view.verticalScrollBar();
    QCOMPARE(view.LineCount(), kSize / 16 + 1);
    QCOMPARE(bar.maximum(), HexView::kMaxScrollSteps);
    view.setFocus();

    QTest::keyClick(&view, Qt::Key_End, Qt::ControlModifier);
    QCOMPARE(view.Caret(), kSize - 1);
    QCOMPARE(view.TopLine() + view.VisibleLines(), view.LineCount());
    QCOMPARE(bar.value(), bar.maximum());
    const QString last = view.LineText(view.LineCount() - 1);
    QVERIFY2(last.startsWith("A00000000  20 73 69 78 74 65 65 6E") && last.endsWith(" sixteen"),
             qPrintable(last));
    QVERIFY(view.LineText(view.LineCount() - 2).endsWith("the last"));

    // A drag to the middle shows the middle; a step of the bar is one line,
    // though each of its steps stands for several; the wheel turns three.
    bar.setValue(bar.maximum() / 2);
    const std::uint64_t middle = (view.LineCount() - view.VisibleLines()) / 2;
    QVERIFY(view.TopLine() + 8 > middle && view.TopLine() < middle + 8);
    const std::uint64_t top = view.TopLine();
    bar.triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QCOMPARE(view.TopLine(), top + 1);
    bar.triggerAction(QAbstractSlider::SliderPageStepSub);
    QCOMPARE(view.TopLine(), top + 1 - view.VisibleLines());
    QTest::keyClick(&view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(view.TopLine(), std::uint64_t{0});
    QCOMPARE(bar.value(), 0);

    // More than a copy takes: said, and nothing copied.
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    window->Hex()->ShowBytes(0, HexPane::kMaxCopiedBytes + 1);
    QVERIFY(!window->Hex()->CopyHexText());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(window->Hex()->Status()->text().startsWith("The selection is too large to copy"));
  }
};

QTEST_MAIN(HexPaneTest)
#include "hex_pane_test.moc"
