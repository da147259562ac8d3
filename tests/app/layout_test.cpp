// The layout that stays: the panes shown and the splitters' sizes a window
// is left with are those new windows open with and the next start uses;
// View > Reset Layout brings back the defaults; whatever the settings hold,
// a window opens.

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QMenuBar>
#include <QSettings>
#include <QSplitter>
#include <QTest>

#include <QTreeWidget>

#include "app/app.h"
#include "app/hex_pane.h"
#include "app/layout_settings.h"
#include "app/map_pane.h"
#include "app/menu_bar.h"
#include "app/problems_pane.h"
#include "app_test_support.h"

using namespace quorrin;
using namespace quorrin::testing;

// Registers QVariant as a metatype so the damaged-settings data table can carry one column whose
// rows keep their own types: text, number, list or bytes.
Q_DECLARE_METATYPE(QVariant)

namespace {

// Both helpers find a menu action by its object name; triggering it runs the same handler as a
// click, so a pane toggle flips both the pane and the checkmark that Checked reads.
void Trigger(WinList& window, const char* item) { FindMenuItem(*window.MenuBar1(), item)->trigger(); }
bool Checked(const WinList& window, const char* item) { return FindMenuItem(*window.MenuBar1(), item)->isChecked(); }

QSplitter& Splitter(const WinList& window, const char* name) { return *window.findChild<QSplitter*>(name); }

// qFatal is used here because QVERIFY returns from its function and so cannot appear in a function
// that returns a window; if the window is never exposed, the whole run stops.
std::unique_ptr<WinList> ShownWindow(AppDialogs& dialogs) {
  auto window = KeptWindow(dialogs);
  window->show();
  if (!QTest::qWaitForWindowExposed(window.get())) qFatal("the window was never shown");
  return window;
}

// Drags the handle before pane by distance, as the user does.
void DragHandle(QSplitter& splitter, int pane, int distance) {
  // QSplitter never shows handle(0), so pane 1 names the first handle the user can drag, the
  // boundary between panes 0 and 1.
  QSplitterHandle* handle = splitter.handle(pane);
  const QPoint from = handle->rect().center();
  // The distance runs along the splitter's orientation, and a positive value widens the pane
  // before the handle: 40 on BesideListSplitter makes pane 0 forty pixels wider.
  const QPoint to = from + (splitter.orientation() == Qt::Horizontal ? QPoint(distance, 0) : QPoint(0, distance));
  // Sent whole, with the places on the screen the handle reckons from.
  const auto send = [handle](QEvent::Type type, const QPoint& at, Qt::MouseButtons held) {
    QMouseEvent event(type, at, handle->mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier);
    QApplication::sendEvent(handle, &event);
  };
  // The press must come first so the move drags; the release reports no button held, because none
  // is once it lands.
  send(QEvent::MouseButtonPress, from, Qt::LeftButton);
  send(QEvent::MouseMove, to, Qt::LeftButton);
  send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

}  // namespace

class LayoutTest : public QObject {
  Q_OBJECT

 private slots:
  // Stored layout is cleared before each test so panes and sizes saved by one test do not open in
  // the next.
  void init() { ForgetStoredLayout(); }

  // Problems is left hidden, so the second window's check tells a copied layout apart from every
  // pane shown.
  void aLayoutChangedInOneWindowIsTheNextWindows() {
    FakeDialogs dialogs;
    const auto first = ShownWindow(dialogs);
    Trigger(*first, "ViewStructure");
    Trigger(*first, "ViewMap");
    Trigger(*first, "ViewDetails");
    Trigger(*first, "ViewHex");
    QApplication::processEvents();  // the panes take their room
    QSplitter& beside = Splitter(*first, "BesideListSplitter");
    const int structureWidth = beside.sizes().at(0);
    DragHandle(beside, 1, 40);
    QCOMPARE(beside.sizes().at(0), structureWidth + 40);
    const QList<int> besideSizes = beside.sizes();
    const QList<int> listSizes = Splitter(*first, "ListSplitter").sizes();
    const QList<int> mapSizes = Splitter(*first, "MapSplitter").sizes();

    // The first window is still open, so the layout must already be stored when it changes, not
    // only when a window closes.
    const auto second = ShownWindow(dialogs);
    for (const char* item : {"ViewStructure", "ViewMap", "ViewDetails", "ViewHex"})
      QVERIFY2(Checked(*second, item), item);
    QVERIFY(!Checked(*second, "ViewProblems"));
    QVERIFY(second->Structure()->isVisible() && second->Map()->isVisible() && second->DetailsPane()->isVisible());
    QVERIFY(second->Hex()->isVisible());
    QCOMPARE(Splitter(*second, "BesideListSplitter").sizes(), besideSizes);
    QCOMPARE(Splitter(*second, "ListSplitter").sizes(), listSizes);
    QCOMPARE(Splitter(*second, "MapSplitter").sizes(), mapSizes);

    // The first window keeps its layout while the second changes its own.
    Trigger(*second, "ViewMap");
    QVERIFY(first->Map()->isVisible());
    // A third window takes the newest stored change, the map hidden, while the first window keeps
    // its map.
    QVERIFY(!ShownWindow(dialogs)->Map()->isVisible());
  }

  void theLayoutSurvivesARestart() {
    FakeDialogs dialogs;
    {
      const auto window = ShownWindow(dialogs);
      Trigger(*window, "ViewProblems");
      App app(dialogs);
      // Turning on sub-IFDs here is what the next App reads back: SubIfds on and MakerNotes still
      // off.
      app.ViewSubIfds_Action();
    }
    QSettings().sync();
    // Another settings object on the same file, as the next start reads it.
    const QSettings store(QSettings().fileName(), QSettings::IniFormat);
    const PaneLayout layout = ReadPaneLayout(store);
    QVERIFY(layout.problems);
    QVERIFY(!layout.details && !layout.structure && !layout.map);
    QCOMPARE(layout.listSizes.size(), 3);
    QCOMPARE(ReadListingLayout(store), (ListingLayout{true, false}));
    App next(dialogs);
    QVERIFY(next.SubIfds());
    QVERIFY(!next.MakerNotes());
    QVERIFY(ShownWindow(dialogs)->Problems()->isVisible());
  }

  void resetLayoutBringsBackTheDefaults() {
    FakeDialogs dialogs;
    App app(dialogs);
    const QString path = WriteTestFile(folder_, "reset.tif", SmallTiff());
    app.Start({path}, false);
    QCOMPARE(app.Windows().size(), std::size_t{1});
    WinList& window = *app.Windows().at(0);
    // Each item starts off by default, so one trigger apiece turns every pane on, and
    // ViewMakerNotes turns on the app-wide maker-note option too.
    for (const char* item :
         {"ViewStructure", "ViewProblems", "ViewMap", "ViewDetails", "ViewHex", "ViewMakerNotes"})
      Trigger(window, item);
    QVERIFY(app.MakerNotes());
    // Moving a splitter as well means the reset has to drop stored sizes, not only pane flags.
    DragHandle(Splitter(window, "ListSplitter"), 1, -30);

    // After the reset the layout group is gone entirely from settings, so ReadPaneLayout falls
    // back to a default PaneLayout.
    Trigger(window, "ViewResetLayout");
    for (const char* item :
         {"ViewStructure", "ViewProblems", "ViewMap", "ViewDetails", "ViewHex", "ViewMakerNotes"})
      QVERIFY2(!Checked(window, item), item);
    QVERIFY(!window.Structure()->isVisible() && !window.Problems()->isVisible() && !window.Map()->isVisible());
    QVERIFY(!window.Hex()->isVisible());
    QVERIFY(!window.DetailsPane()->isVisible());
    QVERIFY(!app.MakerNotes());
    QVERIFY(!QSettings().childGroups().contains(QStringLiteral("layout")));
    QCOMPARE(ReadPaneLayout(QSettings()), PaneLayout());
    // A window opened after the reset starts from those defaults, with details off.
    QCOMPARE(ShownWindow(dialogs)->CurrentLayout().details, false);
  }

  void damagedSettingsGiveTheDefaults_data() {
    QTest::addColumn<QString>("key");
    QTest::addColumn<QVariant>("value");
    const auto row = [](const char* name, const char* key, const QVariant& value) {
      QTest::newRow(name) << QString::fromLatin1(key) << value;
    };
    // Each row damages one key only: wrong types for flags and sizes, then sizes no splitter can
    // use, such as negative, all zero, huge or too many.
    row("a flag as other text", "details", QStringLiteral("yes"));
    row("a flag as a number", "map", 7);
    row("a flag as a list", "structure", QVariantList{true, false});
    row("sizes as text", "listSizes", QStringLiteral("wide"));
    row("sizes below zero", "listSizes", QVariantList{-400, 300, 100});
    row("sizes not numbers", "besideSizes", QVariantList{QStringLiteral("a"), QStringLiteral("b")});
    row("sizes all nothing", "mapSizes", QVariantList{0, 0});
    row("sizes beyond any screen", "mapSizes", QVariantList{2000000000, 5});
    row("too many sizes", "besideSizes", QVariantList{1, 2, 3, 4, 5});
    row("sizes as bytes", "listSizes", QByteArray("\xff\x00\x01", 3));
  }
  void damagedSettingsGiveTheDefaults() {
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    // The damaged value is written under the same layout group that ReadPaneLayout and
    // ReadListingLayout read.
    QSettings().setValue(QStringLiteral("layout/") + key, value);
    // One bad key yields the whole default struct from each reader, not a struct with only that
    // field reset.
    QCOMPARE(ReadPaneLayout(QSettings()), PaneLayout());
    QCOMPARE(ReadListingLayout(QSettings()), ListingLayout());
    FakeDialogs dialogs;
    const auto window = ShownWindow(dialogs);
    QVERIFY(!window->DetailsPane()->isVisible() && !window->Map()->isVisible());
    for (const char* name : {"ListSplitter", "BesideListSplitter", "MapSplitter"}) {
      // Whatever was stored, a shown window's splitters hold no negative size.
      for (const int size : Splitter(*window, name).sizes()) QVERIFY2(size >= 0, name);
    }
  }

  // Sizes of another count of panes than the splitter has are left unused.
  void sizesOfAnotherSplitterAreLeftUnused() {
    // The three sizes are stored for a splitter that has two panes, and the map is switched on so
    // both of them show.
    QSettings().setValue(QStringLiteral("layout/mapSizes"), QVariantList{100, 200, 300});
    QSettings().setValue(QStringLiteral("layout/map"), true);
    FakeDialogs dialogs;
    const auto window = ShownWindow(dialogs);
    QVERIFY(window->Map()->isVisible());
    const QList<int> sizes = Splitter(*window, "MapSplitter").sizes();
    QCOMPARE(sizes.size(), 2);
    // Both panes still get room, so the stored list was ignored rather than applied or cut down.
    QVERIFY(sizes.at(0) > 0 && sizes.at(1) > 0);
  }

 private:
  // The temporary folder holds the test files and is removed along with the test object.
  QTemporaryDir folder_;
};

// QTEST_MAIN creates the application and runs each private slot, with init before every one;
// because the Q_OBJECT class is in this .cpp, its moc output is included here.
QTEST_MAIN(LayoutTest)
#include "layout_test.moc"
