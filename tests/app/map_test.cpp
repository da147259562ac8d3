// The map pane: View > Map draws the file's byte map, a click on a range
// selects the row that owns it or shows its bytes, the current row is
// outlined, and File > Export Map... writes the picture and the text, once
// the map is made; a map that fails says why, and a window that goes never
// waits for its map.

#include <QAction>
#include <QDir>
#include <QFileSystemWatcher>
#include <QImage>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "app/map_pane.h"
#include "app/menu_bar.h"
#include "app/model_job.h"
#include "app/problems_pane.h"
#include "app_test_support.h"
#include "listing/text_forms.h"
#include "model/byte_map_text.h"

using namespace quorrin;
using namespace quorrin::testing;

namespace {

constexpr std::uint32_t kStripBytes = 100;
constexpr std::uint32_t kGapBytes = 40;

// Where MappedFile put its parts.
struct Places {
  std::uint32_t strip0 = 0;
  std::uint32_t gap = 0;
  std::uint32_t ifd = 0;
};

// Two strips (the second starting overlapping: a shared run of bytes), a gap
// nothing points to, then IFD0 with its description and strip offsets outside
// their entries.
std::vector<std::uint8_t> MappedFile(Places& places, std::uint32_t shared = 0) {
  TiffBuilder tiff;
  places.strip0 = tiff.Append(std::vector<std::uint8_t>(2 * kStripBytes, 0x55));
  places.gap = tiff.Append(std::vector<std::uint8_t>(kGapBytes, 0));
  const std::uint32_t strip1 = places.strip0 + kStripBytes - shared;
  places.ifd = tiff.AddIfd(
      {tiff.Short(256, {10}), tiff.Short(257, {20}), tiff.Ascii(270, "A description kept outside its entry"),
       tiff.Long(273, {places.strip0, strip1}), tiff.Long(279, {kStripBytes, kStripBytes})});
  tiff.SetFirstIfd(places.ifd);
  return tiff.Bytes();
}

// A directory of 102 entries of one tag, the 101 after the first out of
// order, where the listing stops; then a second directory that only the
// map's walk reaches. Where the listing stops, in stopsAt.
std::vector<std::uint8_t> StoppingFile(std::uint32_t& stopsAt) {
  constexpr std::uint16_t kPlainTag = 1000;
  constexpr std::size_t kEntries = 102;
  TiffBuilder tiff;
  const std::uint32_t second = tiff.AddIfd({tiff.Short(256, {1}), tiff.Short(257, {1})});
  const std::uint32_t first =
      tiff.AddIfd(std::vector<TiffBuilder::Entry>(kEntries, tiff.Long(kPlainTag, {1})), second);
  tiff.SetFirstIfd(first);
  stopsAt = first + 2 + (kEntries - 1) * 12;
  return tiff.Bytes();
}

bool IsRed(const QColor& colour) { return colour.red() > 200 && colour.green() < 60 && colour.blue() < 60; }

// A stand-in for the walk that makes the map, holding its thread until released.
struct HeldMapper {
  static inline std::atomic<bool> release{false};
  static inline std::atomic<bool> entered{false};
  static inline std::atomic<bool> returned{false};
  static check::CheckReport Map(const std::string& path, const check::CheckOptions& options) {
    entered = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    check::CheckReport report = check::CheckTIFF(path, options);
    returned = true;
    return report;
  }
  static void Hold() {
    release = false;
    entered = false;
    returned = false;
    ModelJob::SetWalker(Map);
  }
};

}  // namespace

class MapTest : public QObject {
  Q_OBJECT

 private:
  QTemporaryDir dir_;
  FakeDialogs dialogs_;

  std::unique_ptr<WinList> Listed(const std::vector<std::uint8_t>& bytes, const QString& name = "map.tif") {
    auto window = ShownListing(dialogs_, WriteTestFile(dir_, name, bytes));
    window->resize(900, 700);
    return window;
  }
  // Shows the map and waits for it.
  static bool ShowMap(WinList& window) {
    FindMenuItem(*window.MenuBar1(), "ViewMap")->trigger();
    return window.Map()->isVisible() && QTest::qWaitFor([&] { return !window.Map()->IsMapping(); }) &&
           window.Map()->Map() != nullptr;
  }
  // File > Export Map... to target, and the export finished.
  static bool Export(WinList& window) {
    FindMenuItem(*window.MenuBar1(), "FileExportMap")->trigger();
    return QTest::qWaitFor([&] { return !window.IsExportingMap(); });
  }
  // The row whose Tag cell is tag, in the directory at ifd.
  static int RowOfTag(WinList& window, const QString& tag) {
    for (int row = 0; row < window.Model().rowCount(); ++row) {
      if (window.Model().index(row, kTag).data().toString() == tag) return row;
    }
    return -1;
  }
  static QPoint At(WinList& window, std::uint64_t address) {
    const std::optional<QPoint> point = window.Map()->PointOf(address);
    return point.value_or(QPoint(-1, -1));
  }

 private slots:
  void init() {
    ForgetStoredLayout();
    dialogs_ = FakeDialogs();
  }
  void cleanup() {
    // A mapper held by a test that failed early lets its thread go.
    HeldMapper::release = true;
    ModelJob::SetWalker(nullptr);
  }

  void mapIsMadeOnlyWhenShownAndDrawsKindsOverlapsAndLegend() {
    Places places;
    const auto window = Listed(MappedFile(places, 30));
    QVERIFY(!window->Map()->isVisible());
    QVERIFY(window->Map()->Map() == nullptr && !window->Map()->IsMapping());  // nothing made while hidden
    QVERIFY(ShowMap(*window));
    QVERIFY(FindMenuItem(*window->MenuBar1(), "ViewMap")->isChecked());
    const ByteMap& map = *window->Map()->Map();
    QCOMPARE(map.size, static_cast<std::uint64_t>(QFileInfo(window->wlistfile()).size()));
    QCOMPARE(map.overlapBytes, std::uint64_t{30});

    const QImage picture = window->Map()->grab().toImage();
    const auto colourAt = [&](std::uint64_t address) { return picture.pixelColor(At(*window, address)); };
    // Strips, values, the header and the gap each in a colour of its own; the shared bytes red.
    const QColor strip = colourAt(places.strip0);
    const QColor gap = colourAt(places.gap + 3);
    const QColor header = colourAt(0);
    QVERIFY(!IsRed(strip) && !IsRed(gap) && !IsRed(header));
    QVERIFY(strip != gap && strip != header && gap != header && strip != Qt::white);
    QVERIFY(IsRed(colourAt(places.strip0 + kStripBytes - 10)));
    // The legend names the kinds right of the cells.
    QVERIFY(At(*window, map.size - 1).x() < window->Map()->width() - MapPane::kLegendWidth);

    // Hovering: what the range is and where it lies, in the listing's hexadecimal.
    // (The strips' bytes that the second no longer takes come before the gap.)
    const std::uint32_t unused = places.strip0 + 2 * kStripBytes - 30;
    const QString tip = window->Map()->ToolTipAt(At(*window, places.gap + 3));
    QVERIFY2(tip.startsWith("unused\n") &&
                 tip.contains(QString::fromStdString(HexText(unused) + "-" +
                                                     HexText(places.gap + kGapBytes - 1) + ", 70 bytes")),
             qPrintable(tip));
    QVERIFY(window->Map()->ToolTipAt(At(*window, places.strip0 + kStripBytes - 10)).contains("Overlap"));
    QVERIFY(window->Map()->ToolTipAt(QPoint(-5, -5)).isEmpty());
  }

  void whereTheListingStopsIsSaid_data() {
    QTest::addColumn<bool>("stops");
    QTest::newRow("the listing stops, the map goes on") << true;
    QTest::newRow("the listing ends with the file") << false;
  }
  void whereTheListingStopsIsSaid() {
    QFETCH(bool, stops);
    std::uint32_t stopsAt = 0;
    Places places;
    const auto window = Listed(stops ? StoppingFile(stopsAt) : MappedFile(places), "stops.tif");
    QVERIFY(ShowMap(*window));
    const QString expected =
        stops ? QString::fromStdString("Listing stops at " + HexText(stopsAt) +
                                       ": The number of bad tags has exceeded 100. Processing has stopped.")
              : QString();
    QCOMPARE(window->Map()->ListingStopText(), expected);
    // The map holds the directory past the stop, which the list does not.
    const std::size_t directories =
        std::count_if(window->Map()->Map()->ranges.begin(), window->Map()->Map()->ranges.end(),
                      [](const MapRange& range) { return range.kind == MapKind::kEntryCount; });
    QCOMPARE(directories, std::size_t{stops ? 2u : 1u});
    // The status line says it after what the listing found, and only then.
    const QString summary = window->SummaryLabel()->text();
    QVERIFY2(stops ? summary.endsWith("entries; " + expected) : !summary.contains("Listing stops"),
             qPrintable(summary));
#if QUORRIN_HAVE_SVG
    // The legend says it too.
    const QString target = dir_.filePath("stops.svg");
    dialogs_.saveAnswers = {target};
    QVERIFY(Export(*window));
    QCOMPARE(ReadTestFile(target).contains("Listing stops at"), stops);
#endif
  }

  void aFileWhoseHeaderCannotBeWalkedIsMappedAsBefore() {
    // The check keeps no map of it; the map pane still shows the bytes, as quorrin-list --map does.
    const std::vector<std::uint8_t> bytes = {'n', 'o', 't', ' ', 'a', ' ', 'T', 'I', 'F', 'F', 0, 0};
    const auto window = Listed(bytes, "not-tiff.tif");
    window->ViewProblems_Action();
    QVERIFY(ShowMap(*window));
    QTRY_VERIFY(window->Problems()->Report() != nullptr);
    QVERIFY(window->Problems()->Report()->opened && !window->Problems()->Report()->findings.empty());
    QCOMPARE(ByteMapText(*window->Map()->Map(), TextFormat::kTsv),
             ByteMapText(MapTIFF(window->wlistfile().toStdString()), TextFormat::kTsv));
    QCOMPARE(window->Job()->WalksStarted(), std::size_t{1});
  }

  void clickOnARangeSelectsTheRowThatOwnsIt_data() {
    QTest::addColumn<QString>("part");
    // The row selected: its tag, or its identification where it has no tag.
    QTest::addColumn<QString>("row");
    QTest::newRow("an entry") << "entry 257"
                              << "257";
    QTest::newRow("values outside their entry") << "description"
                                                << "270";
    QTest::newRow("strip offsets") << "strip offsets"
                                   << "273";
    QTest::newRow("the entry count") << "count"
                                     << "Number of tags";
    QTest::newRow("the next IFD offset") << "next offset"
                                         << "Next IFD offset";
    QTest::newRow("a header field") << "header"
                                    << "First IFD offset";
  }
  void clickOnARangeSelectsTheRowThatOwnsIt() {
    QFETCH(QString, part);
    QFETCH(QString, row);
    Places places;
    const auto window = Listed(MappedFile(places));
    QVERIFY(ShowMap(*window));
    const ByteMap& map = *window->Map()->Map();
    std::uint64_t address = 0;
    if (part == "count") address = places.ifd;
    if (part == "entry 257") address = places.ifd + 2 + 12 + 5;  // inside the second entry
    if (part == "next offset") address = places.ifd + 2 + 5 * 12 + 1;
    if (part == "header") address = 5;
    for (const MapRange& range : map.ranges) {
      if (range.kind != MapKind::kValues) continue;
      if ((part == "description" && map.Label(range).find("escription") != std::string::npos) ||
          (part == "strip offsets" && range.first == 273)) {
        address = range.start + 1;
      }
    }
    QVERIFY(address != 0);
    window->SelectRow(0);
    QTest::mouseClick(window->Map(), Qt::LeftButton, {}, At(*window, address));
    const int selected = window->CurrentRow();
    const QString identification = window->Model().index(selected, kIdentification).data().toString();
    QVERIFY2(selected > 0 &&
                 (window->Model().index(selected, kTag).data().toString() == row || identification == row),
             qPrintable(identification));
    QVERIFY(!window->DetailsPane()->isVisible());
  }

  void clickOnAMakerNoteSelectsItsRows() {
    // A Nikon note with six bytes inside it that nothing points to.
    const testing::MakerNoteSample nikon = testing::MakerNoteSamples(true)[1];
    const TiffBuilder note(false);
    const MakerNoteFile file = FileWithMakerNote(
        true, nikon.make, nikon.form, {note.Short(1, {7}), note.Ascii(2, "inside the note")}, false, 6);
    const auto window = Listed(file.bytes, "note.tif");
    ListingLimits limits;
    limits.makerNotes = true;
    window->SetListingLimits(limits);
    window->Relist();
    QVERIFY(ShowMap(*window));
    const ByteMap& map = *window->Map()->Map();
    const auto first = [&](MapKind kind) {
      for (const MapRange& range : map.ranges) {
        if (range.kind == kind) return range.start;
      }
      return std::uint64_t{0};
    };
    QVERIFY(first(MapKind::kNoteHeader) != 0 && first(MapKind::kNoteBytes) != 0);
    // The note's header selects its header row; bytes that nothing in the
    // note points to are a gap in it, shown as bytes.
    QTest::mouseClick(window->Map(), Qt::LeftButton, {}, At(*window, first(MapKind::kNoteHeader)));
    QCOMPARE(window->Model().index(window->CurrentRow(), kIdentification).data().toString(),
             QString("Maker note header"));
    QVERIFY(!window->DetailsPane()->isVisible());
    QTest::mouseClick(window->Map(), Qt::LeftButton, {}, At(*window, first(MapKind::kNoteBytes)));
    QVERIFY(window->DetailsPane()->isVisible());
    QVERIFY2(window->DetailsText()->toPlainText().startsWith("Bytes at "),
             qPrintable(window->DetailsText()->toPlainText()));
    // Every kind has a colour of its own.
    const QImage picture = window->Map()->grab().toImage();
    QVERIFY(picture.pixelColor(At(*window, first(MapKind::kNoteHeader))) !=
            picture.pixelColor(At(*window, first(MapKind::kNoteBytes))));
  }

  void clickOnAStripOrAGapShowsItsBytes_data() {
    QTest::addColumn<bool>("strip");
    QTest::newRow("strip") << true;
    QTest::newRow("gap") << false;
  }
  void clickOnAStripOrAGapShowsItsBytes() {
    QFETCH(bool, strip);
    Places places;
    const auto window = Listed(MappedFile(places));
    QVERIFY(ShowMap(*window));
    const std::uint32_t address = strip ? places.strip0 : places.gap;
    window->SelectRow(3);
    QTest::mouseClick(window->Map(), Qt::LeftButton, {}, At(*window, address));
    QCOMPARE(window->CurrentRow(), 3);  // no row owns those bytes
    QVERIFY(window->DetailsPane()->isVisible());
    const QString details = window->DetailsText()->toPlainText();
    QVERIFY2(details.startsWith(QString::fromStdString("Bytes at " + HexText(address))), qPrintable(details));
    QVERIFY(details.contains(strip ? "55 55" : "00 00"));
  }

  void currentRowIsOutlinedAsTheSelectionMoves() {
    Places places;
    const auto window = Listed(MappedFile(places));
    QVERIFY(ShowMap(*window));
    std::uint64_t values = 0;
    for (const MapRange& range : window->Map()->Map()->ranges) {
      if (range.kind == MapKind::kValues && range.first == 270) values = range.start;
    }
    QVERIFY(values != 0);
    // Just left of the first cell of the description's values, where the frame runs.
    const QPoint frame = At(*window, values) - QPoint(MapPane::kCellSize / 2, 0);
    const auto darkAt = [&](const QPoint& point) {
      return window->Map()->grab().toImage().pixelColor(point).lightness() < 80;
    };
    const auto dark = [&] { return darkAt(frame); };
    window->SelectRow(RowOfTag(*window, "256"));
    QVERIFY(!dark());
    window->SelectRow(RowOfTag(*window, "270"));
    QVERIFY(dark());
    // The entry's own bytes too.
    QVERIFY(window->Map()->grab().toImage().pixelColor(At(*window, places.ifd + 2 + 2 * 12) -
                                                       QPoint(MapPane::kCellSize / 2, 0)) != Qt::white);
    // And what a row points to: the header's first IFD offset, the directory.
    const QPoint directory = At(*window, places.ifd) - QPoint(MapPane::kCellSize / 2, 0);
    QVERIFY(!darkAt(directory));
    int firstIfdOffset = -1;
    for (int row = 0; row < window->Model().rowCount(); ++row) {
      if (window->Model().Store().Facts(static_cast<std::size_t>(row)).kind == RowKind::kFirstIfdOffset) {
        firstIfdOffset = row;
      }
    }
    QVERIFY(firstIfdOffset >= 0);
    window->SelectRow(firstIfdOffset);
    QVERIFY(darkAt(directory));
    QVERIFY(!dark());
  }

  void reloadMakesTheMapAgain() {
    Places places;
    const auto window = Listed(MappedFile(places));
    QVERIFY(ShowMap(*window));
    const std::uint64_t before = window->Map()->Map()->size;
    // The file grows by trailing bytes; the map follows once it is listed again.
    QFile file(window->wlistfile());
    QVERIFY(file.open(QIODevice::Append));
    file.write(QByteArray(64, '\0'));
    file.close();
    FindMenuItem(*window->MenuBar1(), "ViewReload")->trigger();
    QTRY_VERIFY(window->Map()->Map() != nullptr && window->Map()->Map()->size == before + 64);
    QVERIFY(window->Map()->Map()->totals[static_cast<std::size_t>(MapKind::kTrailing)] >= 64);
  }

  void aChangedFileDropsTheMapAndTheFindingsUntilReloaded() {
    Places places;
    const auto window = Listed(MappedFile(places));
    window->ViewProblems_Action();
    QVERIFY(ShowMap(*window));
    QTRY_VERIFY(window->Problems()->Report() != nullptr);
    QMetaObject::invokeMethod(window->findChild<QFileSystemWatcher*>(), "fileChanged",
                              Q_ARG(QString, window->wlistfile()));
    // Neither holds for the file as it is now.
    QVERIFY(window->Map()->Map() == nullptr && !window->Map()->IsMapping());
    QVERIFY(window->Problems()->Report() == nullptr);
    QVERIFY(window->ChangedBar()->isVisible());
    const QString target = dir_.filePath("changed.png");
    QFile::remove(target);
    dialogs_.saveAnswers = {target};
    QVERIFY(Export(*window));
    QCOMPARE(dialogs_.messages.size(), std::size_t{1});
    QVERIFY(!QFile::exists(target));
    // Reloaded, one walk makes both again.
    FindMenuItem(*window->MenuBar1(), "ViewReload")->trigger();
    QTRY_VERIFY(window->Map()->Map() != nullptr && window->Problems()->Report() != nullptr);
    QCOMPARE(window->Job()->WalksStarted(), std::size_t{2});
  }

  void exportWritesPictureAndText_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("shown");  // the pane shown first, or the map made for the export
    QTest::newRow("PNG, pane hidden") << "m.png" << false;
    QTest::newRow("PNG, pane shown") << "m2.PNG" << true;
#if QUORRIN_HAVE_SVG
    QTest::newRow("SVG") << "m.svg" << true;
#endif
    QTest::newRow("text") << "m.txt" << false;
  }
  void exportWritesPictureAndText() {
    QFETCH(QString, name);
    QFETCH(bool, shown);
    Places places;
    const auto window = Listed(MappedFile(places, 30));
    if (shown) QVERIFY(ShowMap(*window));
    const QString target = dir_.filePath(name);
    QFile::remove(target);
    dialogs_.saveAnswers = {target};
    QVERIFY(Export(*window));
    QVERIFY2(dialogs_.messages.empty(), qPrintable(dialogs_.MessageTexts().join('\n')));
    QCOMPARE(dialogs_.saveRequests.size(), std::size_t{1});
    QVERIFY(dialogs_.saveRequests[0].filter.contains("*.png"));
    QVERIFY(dialogs_.saveRequests[0].suggestedPath.endsWith("map.tif map.png"));
    const QByteArray written = ReadTestFile(target);
    if (name.endsWith("png", Qt::CaseInsensitive)) {
      const QImage image = QImage::fromData(written, "PNG");
      QVERIFY(!image.isNull());
      QCOMPARE(image.size(), shown ? window->Map()->size() : MapPane::kDefaultPictureSize);
      // The overlap is drawn in the picture as on the screen.
      bool red = false;
      for (int y = 0; y < image.height() && !red; ++y) {
        for (int x = 0; x < image.width() && !red; ++x) red = IsRed(image.pixelColor(x, y));
      }
      QVERIFY(red);
    } else if (name.endsWith("svg")) {
      QVERIFY(written.startsWith("<?xml"));
      QVERIFY(written.contains("<svg") && written.contains("</svg>"));
      QVERIFY(written.contains("values"));  // the legend's text
    } else {
      const std::string expected = ByteMapText(MapTIFF(window->wlistfile().toStdString()), TextFormat::kTsv);
      QCOMPARE(written.toStdString(), expected);
    }
  }

  void exportThatCannotWriteSaysWhy_data() {
    QTest::addColumn<QString>("name");
    QTest::newRow("PNG") << "m.png";
#if QUORRIN_HAVE_SVG
    QTest::newRow("SVG") << "m.svg";
#endif
    QTest::newRow("text") << "m.txt";
  }
  void exportThatCannotWriteSaysWhy() {
    QFETCH(QString, name);
    Places places;
    const auto window = Listed(MappedFile(places));
    const QString target = dir_.filePath("no such folder/" + name);
    dialogs_.saveAnswers = {target};
    QVERIFY(Export(*window));
    QCOMPARE(dialogs_.messages.size(), std::size_t{1});
    QVERIFY2(dialogs_.messages[0].text.startsWith("The map could not be saved to"),
             qPrintable(dialogs_.messages[0].text));
    QVERIFY2(!dialogs_.messages[0].text.endsWith(": "), qPrintable(dialogs_.messages[0].text));  // with why
    QVERIFY(!QFile::exists(target));
    // A cancelled dialog writes nothing and says nothing.
    QVERIFY(Export(*window));
    QTest::qWait(20);
    QCOMPARE(dialogs_.messages.size(), std::size_t{1});
  }

  void exportAwaitsTheMapWithoutWaitingForIt() {
    Places places;
    const auto window = Listed(MappedFile(places));
    HeldMapper::Hold();
    const QString target = dir_.filePath("awaited.txt");
    QFile::remove(target);
    dialogs_.saveAnswers = {target};
    // The action is back at once, the map still in the making, nothing saved yet.
    FindMenuItem(*window->MenuBar1(), "FileExportMap")->trigger();
    QVERIFY(window->IsExportingMap());
    QVERIFY(window->Map()->IsMapping());
    QVERIFY(QTest::qWaitFor([] { return HeldMapper::entered.load(); }));
    QTest::qWait(20);
    QVERIFY(!QFile::exists(target));
    QVERIFY(!window->Map()->isVisible());
    // The map made, the export ends with it.
    HeldMapper::release = true;
    QTRY_VERIFY(!window->IsExportingMap());
    QVERIFY2(dialogs_.messages.empty(), qPrintable(dialogs_.MessageTexts().join('\n')));
    QCOMPARE(ReadTestFile(target).toStdString(),
             ByteMapText(MapTIFF(window->wlistfile().toStdString()), TextFormat::kTsv));
  }

  void aMapThatFailsSaysWhyAndTheWindowGoesOn_data() {
    QTest::addColumn<bool>("standard");  // a std::exception, or anything else thrown
    QTest::addColumn<QString>("why");
    QTest::newRow("std::exception") << true << "failing.tif could not be mapped: the disk went away";
    QTest::newRow("anything else") << false << "failing.tif could not be mapped: an unknown fault";
  }
  void aMapThatFailsSaysWhyAndTheWindowGoesOn() {
    QFETCH(bool, standard);
    QFETCH(QString, why);
    Places places;
    const auto window = Listed(MappedFile(places), "failing.tif");
    const ModelJob::Walker failing = [](const std::string&,
                                        const check::CheckOptions&) -> check::CheckReport {
      throw std::runtime_error("the disk went away");
    };
    const ModelJob::Walker throwingAnything =
        [](const std::string&, const check::CheckOptions&) -> check::CheckReport { throw 42; };
    ModelJob::SetWalker(standard ? failing : throwingAnything);
    QVERIFY(!ShowMap(*window));
    QCOMPARE(window->Map()->Failure(), why);
    // An export says why.
    dialogs_.saveAnswers = {dir_.filePath("failed.png")};
    QVERIFY(Export(*window));
    QCOMPARE(dialogs_.MessageTexts(),
             QStringList{QStringLiteral("The map could not be saved to \u201C%1\u201D: %2")
                             .arg(QDir::toNativeSeparators(dir_.filePath("failed.png")), why)});
    QVERIFY(!QFile::exists(dir_.filePath("failed.png")));
    // Mapping works again: the window goes on, and its next map is made.
    ModelJob::SetWalker(nullptr);
    FindMenuItem(*window->MenuBar1(), "ViewReload")->trigger();
    QTRY_VERIFY(window->Map()->Map() != nullptr);
    QVERIFY(window->Map()->Failure().isEmpty());
    QCOMPARE(window->Map()->Map()->size, static_cast<std::uint64_t>(QFileInfo(window->wlistfile()).size()));
  }

  void aWindowClosedWhileMappingGoesWithoutWaiting_data() {
    QTest::addColumn<bool>("exporting");
    QTest::newRow("map shown") << false;
    QTest::newRow("map shown and an export awaiting it") << true;
  }
  void aWindowClosedWhileMappingGoesWithoutWaiting() {
    QFETCH(bool, exporting);
    Places places;
    auto window = Listed(MappedFile(places));
    HeldMapper::Hold();
    FindMenuItem(*window->MenuBar1(), "ViewMap")->trigger();
    const QString target = dir_.filePath("never.png");
    QFile::remove(target);
    if (exporting) {
      dialogs_.saveAnswers = {target};
      FindMenuItem(*window->MenuBar1(), "FileExportMap")->trigger();
      QVERIFY(window->IsExportingMap());
    }
    QVERIFY(QTest::qWaitFor([] { return HeldMapper::entered.load(); }));
    window.reset();
    QVERIFY(!HeldMapper::returned);  // the window went while its map was still in the making
    // The map is made to its end and dropped: nothing reaches the window that went.
    HeldMapper::release = true;
    QTRY_VERIFY(HeldMapper::returned);
    QTest::qWait(50);
    QVERIFY(!QFile::exists(target));
    QVERIFY(dialogs_.messages.empty());
  }
};

QTEST_MAIN(MapTest)
#include "map_test.moc"
