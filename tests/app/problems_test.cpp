// The Problems pane: the check's findings beside the list, their rows, their
// bytes, and the marks they leave on the status line, the details and the tree.

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeWidget>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <thread>

#include "app/map_pane.h"
#include "app/model_job.h"
#include "app/problems_pane.h"
#include "app_test_support.h"
#include "examine/row_bytes.h"
#include "listing/text_forms.h"
#include "model/byte_map_text.h"

using namespace quorrin;
using namespace quorrin::testing;

namespace {

// An image whose tags are out of order, whose one strip runs past the end
// of the file, followed by a sound second directory.
std::vector<std::uint8_t> Faulty() {
  TiffBuilder tiff;
  const std::uint32_t second = tiff.AddIfd({tiff.Short(256, {1}), tiff.Short(257, {1}), tiff.Short(262, {1}),
                                            tiff.Long(273, {8}), tiff.Short(277, {1}), tiff.Long(279, {1})});
  tiff.SetFirstIfd(tiff.AddIfd({tiff.Short(256, {4}), tiff.Short(262, {1}), tiff.Short(257, {4}),
                                tiff.Long(273, {9000}), tiff.Short(277, {1}), tiff.Long(279, {16})},
                               second));
  return tiff.Bytes();
}

// A stand-in for the check that holds its thread until released, and notes
// whether it was told to stop meanwhile.
struct HeldChecker {
  static inline std::atomic<bool> release{false};
  static inline std::atomic<bool> entered{false};
  static inline std::atomic<bool> toldToStop{false};
  static inline std::atomic<bool> returned{false};
  static check::CheckReport Check(const std::string& path, const check::CheckOptions& options) {
    entered = true;
    while (!release) {
      if (options.cancel != nullptr && options.cancel->load()) toldToStop = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    check::CheckReport report = check::CheckTIFF(path, options);
    returned = true;
    return report;
  }
  static void Hold() {
    release = false;
    entered = false;
    toldToStop = false;
    returned = false;
    ModelJob::SetWalker(Check);
  }
};

// A stand-in for the walk that counts the walks and what they were asked for.
struct CountingWalker {
  static inline std::atomic<int> walks{0};
  static inline std::atomic<bool> keptMap{false};
  static check::CheckReport Walk(const std::string& path, const check::CheckOptions& options) {
    ++walks;
    keptMap = options.keepMap;
    return check::CheckTIFF(path, options);
  }
  static void Count() {
    walks = 0;
    keptMap = false;
    ModelJob::SetWalker(Walk);
  }
};

}  // namespace

class ProblemsTest : public QObject {
  Q_OBJECT

  QTemporaryDir dir_;
  FakeDialogs dialogs_;

  std::unique_ptr<WinList> ListedWindow(const QString& name, const std::vector<std::uint8_t>& bytes) {
    return ShownListing(dialogs_, WriteTestFile(dir_, name, bytes));
  }

  static QTreeWidgetItem* FindingWithCode(QTreeWidget* list, const QString& code) {
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
      if (list->topLevelItem(i)->text(2).endsWith(" [" + code + "]")) return list->topLevelItem(i);
    }
    return nullptr;
  }

 private slots:
  void init() { ForgetStoredLayout(); }
  void cleanup() {
    // A check held by a test that failed early lets its thread go.
    HeldChecker::release = true;
    ModelJob::SetWalker(nullptr);
  }

  void findingsAreListedByAddressAndLeadToTheirBytes() {
    auto window = ListedWindow("faulty.tif", Faulty());
    ProblemsPane* pane = window->Problems();
    // Not checked until asked for.
    QVERIFY(!pane->isVisible());
    QVERIFY(pane->Report() == nullptr);
    const QString found = window->SummaryLabel()->text();
    window->ViewProblems_Action();
    QVERIFY(pane->isVisible());
    QTRY_VERIFY(pane->Report() != nullptr);
    const check::CheckReport& report = *pane->Report();
    QVERIFY(report.Count(check::Severity::kError) >= 2);
    QTreeWidget* list = pane->List();
    QCOMPARE(static_cast<std::size_t>(list->topLevelItemCount()), report.findings.size());
    // Sorted by address, as the pane shows them and as the report holds
    // them, with the counts in the title and on the status line.
    for (int i = 1; i < list->topLevelItemCount(); ++i) {
      const std::optional<std::uint64_t> before = ParseHex(list->topLevelItem(i - 1)->text(1).toStdString());
      const std::optional<std::uint64_t> at = ParseHex(list->topLevelItem(i)->text(1).toStdString());
      QVERIFY(before.has_value() && at.has_value());
      QVERIFY(*before <= *at);
      QVERIFY(report.findings[static_cast<std::size_t>(i - 1)].address <=
              report.findings[static_cast<std::size_t>(i)].address);
    }
    QVERIFY2(pane->Title()->text().startsWith("Problems: "), qPrintable(pane->Title()->text()));
    QVERIFY(pane->Title()->text().contains(pane->CountsText()));
    QCOMPARE(window->SummaryLabel()->text(), pane->CountsText() + "; " + found);

    // A finding on an entry selects the entry's row, whose details list it.
    QTreeWidgetItem* order = FindingWithCode(list, "entry-order");
    QVERIFY(order != nullptr);
    list->setCurrentItem(order);
    const RowStore& store = window->Model().Store();
    const RowFacts entry = store.Facts(static_cast<std::size_t>(window->CurrentRow()));
    QCOMPARE(entry.kind, RowKind::kEntry);
    QCOMPARE(store.Cell(static_cast<std::size_t>(window->CurrentRow()), kTag), std::string_view("257"));
    window->ShowDetails(true);
    QVERIFY2(window->DetailsText()->toPlainText().contains("[entry-order]"),
             qPrintable(window->DetailsText()->toPlainText()));
    // A strip no row stands for shows its bytes.
    QTreeWidgetItem* strip = FindingWithCode(list, "data-past-end");
    QVERIFY(strip != nullptr);
    const int rowBefore = window->CurrentRow();
    list->setCurrentItem(strip);
    QCOMPARE(window->CurrentRow(), rowBefore);
    QVERIFY2(window->DetailsText()->toPlainText().startsWith("Bytes at " + strip->text(1)),
             qPrintable(window->DetailsText()->toPlainText()));

    // The tree marks the directories that hold problems, and only those.
    window->ViewStructure_Action();
    QTreeWidget* tree = window->Structure();
    QCOMPARE(tree->topLevelItemCount(), 2);
    for (int i = 0; i < 2; ++i) {
      QTreeWidgetItem* node = tree->topLevelItem(i);
      const bool holds =
          std::any_of(report.findings.begin(), report.findings.end(),
                      [&](const check::Finding& f) { return f.directory == node->text(0).toStdString(); });
      QCOMPARE(!node->icon(0).isNull(), holds);
      QCOMPARE(node->toolTip(0).contains("problem"), holds);
    }
    QVERIFY(!tree->topLevelItem(0)->icon(0).isNull());

    // Listed again, the file is checked again and the findings stay the same.
    const std::size_t findings = report.findings.size();
    window->Relist();
    QTRY_VERIFY(pane->Report() != nullptr);
    QCOMPARE(pane->Report()->findings.size(), findings);
  }

  void f6ReachesTheProblemsAndTheStructure() {
    auto window = ListedWindow("keys.tif", Faulty());
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
    window->ViewProblems_Action();
    window->ViewStructure_Action();
    window->LstTags()->setFocus();
    QTest::keyClick(window->LstTags(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window->Problems()->List()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window->Structure()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(window->LstTags()));
  }

  void aFileThatCannotBeReadIsSaidSo() {
    auto window = KeptWindow(dialogs_);
    window->SetListFile(dir_.filePath("missing.tif"));
    window->show();
    window->ViewProblems_Action();
    window->ListTIFF();
    QTRY_VERIFY(window->Problems()->Report() != nullptr);
    QVERIFY(!window->Problems()->Report()->opened);
    QVERIFY2(window->Problems()->Title()->text().contains("not checked"),
             qPrintable(window->Problems()->Title()->text()));
  }

  void aCheckThatFailsSaysWhyAndTheWindowGoesOn_data() {
    QTest::addColumn<bool>("standard");  // a std::exception, or anything else thrown
    QTest::addColumn<QString>("why");
    QTest::newRow("std::exception") << true << "failing.tif could not be checked: the disk went away";
    QTest::newRow("anything else") << false << "failing.tif could not be checked: an unknown fault";
  }
  void aCheckThatFailsSaysWhyAndTheWindowGoesOn() {
    QFETCH(bool, standard);
    QFETCH(QString, why);
    auto window = ListedWindow("failing.tif", Faulty());
    const ModelJob::Walker failing = [](const std::string&,
                                        const check::CheckOptions&) -> check::CheckReport {
      throw std::runtime_error("the disk went away");
    };
    const ModelJob::Walker throwingAnything =
        [](const std::string&, const check::CheckOptions&) -> check::CheckReport { throw 42; };
    ModelJob::SetWalker(standard ? failing : throwingAnything);
    ProblemsPane* pane = window->Problems();
    window->ViewProblems_Action();
    QTRY_VERIFY(pane->Report() != nullptr);
    QVERIFY(!pane->Report()->opened);
    QCOMPARE(pane->Title()->text(), "Problems: not checked (" + why + ")");
    QVERIFY2(window->SummaryLabel()->text().startsWith("not checked; "),
             qPrintable(window->SummaryLabel()->text()));
    QCOMPARE(pane->List()->topLevelItemCount(), 0);
    // The map came from the same walk: shown now, it says why there is none, walking nothing again.
    window->ViewMap_Action();
    QCOMPARE(window->Map()->Failure(), QString(why).replace("could not be checked", "could not be mapped"));
    QCOMPARE(window->Job()->WalksStarted(), std::size_t{1});
    // The window goes on: listed again, the file is checked again.
    ModelJob::SetWalker(nullptr);
    window->Relist();
    QTRY_VERIFY(pane->Report() != nullptr);
    QVERIFY(pane->Report()->opened);
    QVERIFY(pane->Report()->Count(check::Severity::kError) >= 2);
    QVERIFY(FindingWithCode(pane->List(), "entry-order") != nullptr);
  }

  void bothPanesShowTheResultOfOneWalk_data() {
    QTest::addColumn<bool>("mapFirst");
    QTest::newRow("problems, then map") << false;
    QTest::newRow("map, then problems") << true;
  }
  void bothPanesShowTheResultOfOneWalk() {
    QFETCH(bool, mapFirst);
    auto window = ListedWindow("both.tif", Faulty());
    CountingWalker::Count();
    ProblemsPane* problems = window->Problems();
    MapPane* map = window->Map();
    const auto bothShown = [&] { return problems->Report() != nullptr && map->Map() != nullptr; };
    if (mapFirst) window->ViewMap_Action();
    window->ViewProblems_Action();
    if (!mapFirst) window->ViewMap_Action();
    QVERIFY(problems->IsChecking() && map->IsMapping());
    QTRY_VERIFY(bothShown());
    QVERIFY(!problems->IsChecking() && !map->IsMapping());
    QCOMPARE(CountingWalker::walks.load(), 1);
    QCOMPARE(window->Job()->WalksStarted(), std::size_t{1});
    QVERIFY(CountingWalker::keptMap);
    // The map drawn is the one the findings were read from, the same as quorrin-list --map's.
    QCOMPARE(map->Map(), problems->Report()->map.get());
    QCOMPARE(ByteMapText(*map->Map(), TextFormat::kTsv),
             ByteMapText(MapTIFF(window->wlistfile().toStdString()), TextFormat::kTsv));
    QVERIFY(FindingWithCode(problems->List(), "data-past-end") != nullptr);
    QVERIFY(map->Map()->missing > 0);  // the strip past the end, in the map too

    // Hidden and shown again, the panes keep what they have.
    window->ViewProblems_Action();
    window->ViewMap_Action();
    window->ViewMap_Action();
    window->ViewProblems_Action();
    QVERIFY(bothShown());
    QCOMPARE(window->Job()->WalksStarted(), std::size_t{1});

    // Listed again: one walk more for both, then none with both hidden.
    window->Relist();
    QTRY_VERIFY(bothShown());
    QCOMPARE(CountingWalker::walks.load(), 2);
    QCOMPARE(map->Map(), problems->Report()->map.get());
    window->ViewProblems_Action();
    window->ViewMap_Action();
    window->Relist();
    QTest::qWait(20);
    QCOMPARE(window->Job()->WalksStarted(), std::size_t{2});
    QVERIFY(problems->Report() == nullptr && map->Map() == nullptr);
  }

  void aWindowClosedWhileItsCheckRunsGoesWithoutIt() {
    auto window = ListedWindow("held.tif", Faulty());
    HeldChecker::Hold();
    window->ViewProblems_Action();
    QVERIFY(window->Problems()->IsChecking());
    QVERIFY(QTest::qWaitFor([] { return HeldChecker::entered.load(); }));
    QVERIFY(!HeldChecker::toldToStop);
    window.reset();
    // Gone while its check still ran: the check was told to stop, and not waited for.
    QVERIFY(!HeldChecker::returned);
    QTRY_VERIFY(HeldChecker::toldToStop);
    // The check ends on its own; its report reaches nothing of the window that went.
    HeldChecker::release = true;
    QTRY_VERIFY(HeldChecker::returned);
    QTest::qWait(50);
    QVERIFY(dialogs_.messages.empty());
  }
};

QTEST_MAIN(ProblemsTest)
#include "problems_test.moc"
