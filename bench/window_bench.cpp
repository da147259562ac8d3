// Benchmarks of the listing window on the million-row file: how soon the
// first rows show and what the window holds per row, find over every row,
// the details pane of any row, Go to Address and Go to Offset, and the map
// pane (how long the window waits while the map is made), the Problems
// pane of 10,000 findings, the hex pane scrolling over a 5 GiB sparse file,
// and a display filter typed over nine million rows. Runs without a display
// (offscreen).
//
// Every window opens with the default layout, from settings of the
// benchmarks' own: a pane that one benchmark shows (Problems, the map) would
// otherwise be kept in the settings and shown by the windows of the next
// benchmarks and runs, whose listings would then share the machine with a
// check of the whole file.

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "app/app_dialogs.h"
#include "app/filter_bar.h"
#include "app/find_bar.h"
#include "app/hex_pane.h"
#include "app/layout_settings.h"
#include "app/many_findings.h"
#include "app/map_pane.h"
#include "app/model_job.h"
#include "app/problems_pane.h"
#include "app/win_list.h"
#include "bench_files.h"
#include "examine/row_bytes.h"
#include "support/tiff_builder.h"

namespace {

using quorrin::WinList;

// Answers nothing: the benchmarks open no dialog.
class NoDialogs : public quorrin::AppDialogs {
 public:
  QString ChooseFileToOpen(QWidget*, const QString&) override { return {}; }
  QString ChooseFileToSave(QWidget*, const QString&, const QString&) override { return {}; }
  void ShowMessage(QWidget*, const QString&, const QString&) override {}
  QString AskText(QWidget*, const QString&) override { return {}; }
  void RunModal(QDialog&) override {}
};

NoDialogs dialogs;

QString WriteFullDirectoriesFile(const QString& name, int directories) {
  static QTemporaryDir dir;
  const QString file = dir.filePath(name);
  const std::vector<std::uint8_t> bytes = quorrin::bench::FullDirectoriesFile(directories);
  QFile out(file);
  if (!out.open(QIODevice::WriteOnly)) std::abort();
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
  return file;
}

const QString& MillionRowFile() {
  static const QString path =
      WriteFullDirectoriesFile(QStringLiteral("million.tif"), quorrin::bench::kMillionRowDirectories);
  return path;
}

// Directories of 65,535 entries in the nine-million-row file.
constexpr int kNineMillionRowDirectories = 138;

// The resident memory of the process in bytes, where the system tells it.
double ResidentBytes() {
#ifdef __linux__
  std::ifstream statm("/proc/self/statm");
  double pages = 0;
  double resident = 0;
  statm >> pages >> resident;
  constexpr double kPageSize = 4096;
  return resident * kPageSize;
#else
  return 0;
#endif
}

std::unique_ptr<WinList> NewWindow(const QString& file = MillionRowFile()) {
  QSettings settings;
  quorrin::ForgetLayout(settings);
  auto window = std::make_unique<WinList>(dialogs);
  window->setAttribute(Qt::WA_DeleteOnClose, false);
  window->SetListFile(file);
  window->show();
  return window;
}

// One window listing the million-row file, kept for the benchmarks that
// inspect it; it goes before the application does.
std::unique_ptr<WinList> listedWindow;

WinList& ListedWindow() {
  if (!listedWindow) {
    listedWindow = NewWindow();
    listedWindow->ListTIFF();
  }
  return *listedWindow;
}

// The processor time of the calling thread, in seconds.
double ThreadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// A new window lists the million-row file, as File > Open does: ListTIFF
// returns when the listing has ended, having shown the rows and turned the
// event loop meanwhile as ListingRunner spaces its repaints. The counters, each of the one timed call of
// ListTIFF (the window is made and shown before the clock starts, and the file is written once before any of
// it):
// - list_s: wall-clock time, as the user waits. It includes the repaints
//   and turns of the event loop inside the listing and the last rows shown,
//   and grows with whatever else runs on the machine (load_average).
// - list_thread_cpu_s: processor time of the window's thread alone, the
//   listing's own cost, which the machine's load hardly changes; compare it
//   with quorrin-list's user time on the same file.
// - list_cpu_s: processor time of the whole process (every thread).
// - load_average: the system's one-minute load average once listed.
// - redraws: how many times rows were shown while the listing ran.
// - first_rows_s: from the call to the first turn of the event loop,
//   where the first rows are painted.
// - store_bytes_per_row: RowStore::MemoryBytes() over the rows: cells,
//   index and facts as the store counts them.
// - resident_bytes_per_row: growth of the process's resident memory from
//   before the window was made to after the listing, over the rows: the
//   model, the rows and whatever the window and Qt took besides.
void BM_WindowListsMillionRows(benchmark::State& state) {
  MillionRowFile();
  double firstRowsSeconds = 0;
  double bytesPerRow = 0;
  double storeBytesPerRow = 0;
  double listSeconds = 0;
  double listCpuSeconds = 0;
  double listThreadCpuSeconds = 0;
  int redraws = 0;
  int rows = 0;
  for (auto _ : state) {
    const double before = ResidentBytes();
    auto window = NewWindow();
    redraws = 0;
    QObject::connect(&window->Model(), &QAbstractItemModel::rowsInserted, [&redraws] { ++redraws; });
    QElapsedTimer clock;
    clock.start();
    // The first turn of the event loop inside the listing: the first rows are shown.
    QTimer::singleShot(0, window.get(),
                       [&] { firstRowsSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9; });
    const std::clock_t cpuBefore = std::clock();
    const double threadCpuBefore = ThreadCpuSeconds();
    window->ListTIFF();
    listSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    listThreadCpuSeconds = ThreadCpuSeconds() - threadCpuBefore;
    listCpuSeconds = static_cast<double>(std::clock() - cpuBefore) / CLOCKS_PER_SEC;
    rows = window->Model().rowCount();
    bytesPerRow = (ResidentBytes() - before) / rows;
    storeBytesPerRow = static_cast<double>(window->Model().Store().MemoryBytes()) / rows;
  }
  double load[1] = {0};
  if (getloadavg(load, 1) != 1) load[0] = -1;
  state.counters["rows"] = rows;
  state.counters["first_rows_s"] = firstRowsSeconds;
  state.counters["list_s"] = listSeconds;
  state.counters["list_thread_cpu_s"] = listThreadCpuSeconds;
  state.counters["list_cpu_s"] = listCpuSeconds;
  state.counters["load_average"] = load[0];
  state.counters["redraws"] = redraws;
  state.counters["resident_bytes_per_row"] = bytesPerRow;
  state.counters["store_bytes_per_row"] = storeBytesPerRow;
}
BENCHMARK(BM_WindowListsMillionRows)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_FindOverMillionRows(benchmark::State& state) {
  WinList& window = ListedWindow();
  const auto rows = static_cast<std::size_t>(window.Model().rowCount());
  for (auto _ : state) {
    // A text in no row: every cell of every row is searched.
    benchmark::DoNotOptimize(window.Model().Find("no such text", 0, true));
  }
  state.counters["rows"] = static_cast<double>(rows);
}
BENCHMARK(BM_FindOverMillionRows)->Unit(benchmark::kMillisecond);

// Types a five-letter text into the find bar of a window of nine million
// rows, a key every keyIntervalMs, as a user would, and follows the event loop
// until the last search and count are over: the longest time between two of
// its turns is how long the window failed to answer.
struct TypingGaps {
  double longestMs = 0;     // wall-clock time between two turns of the loop
  double longestCpuMs = 0;  // the thread's processor time between two turns
  int over50Ms = 0;         // gaps of wall-clock time over 50 ms
  double lastKeyToDoneMs = 0;
};

double ThreadCpuMs() { return ThreadCpuSeconds() * 1e3; }

// Types text into edit, a key every kKeyIntervalMs, and turns the event
// loop until busy() is false after the last key.
TypingGaps TypeInto(QLineEdit* edit, const QString& text, const std::function<bool()>& busy) {
  constexpr int kKeyIntervalMs = 150;
  QEventLoop loop;
  QElapsedTimer clock;
  clock.start();
  TypingGaps gaps;
  qint64 lastTurn = clock.nsecsElapsed();
  double lastTurnCpu = ThreadCpuMs();
  qint64 lastKeyAt = 0;
  int typed = 0;
  // A zero timer runs once a turn of the loop.
  QTimer turns;
  turns.setInterval(0);
  QObject::connect(&turns, &QTimer::timeout, [&] {
    const qint64 now = clock.nsecsElapsed();
    const double gapMs = static_cast<double>(now - lastTurn) / 1e6;
    gaps.longestMs = std::max(gaps.longestMs, gapMs);
    if (gapMs > 50) ++gaps.over50Ms;
    lastTurn = now;
    const double cpu = ThreadCpuMs();
    gaps.longestCpuMs = std::max(gaps.longestCpuMs, cpu - lastTurnCpu);
    lastTurnCpu = cpu;
    if (typed == static_cast<int>(text.size()) && !busy()) loop.quit();
  });
  QTimer keys;
  keys.setInterval(kKeyIntervalMs);
  QObject::connect(&keys, &QTimer::timeout, [&] {
    const QString letter = text.mid(typed, 1);
    const auto key = letter == QStringLiteral("\b") ? Qt::Key_Backspace
                                                   : static_cast<Qt::Key>(letter.toUpper().at(0).unicode());
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, letter);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, letter);
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
    lastKeyAt = clock.nsecsElapsed();
    if (++typed == static_cast<int>(text.size())) keys.stop();
  });
  turns.start();
  keys.start();
  loop.exec();
  gaps.lastKeyToDoneMs = static_cast<double>(clock.nsecsElapsed() - lastKeyAt) / 1e6;
  return gaps;
}

TypingGaps TypeFiveLetters(WinList& window, const QString& text) {
  auto* bar = qobject_cast<quorrin::FindBar*>(window.FindBar());
  window.SelectRow(0);
  window.EditFind_Action();
  window.FindEdit()->clear();
  return TypeInto(window.FindEdit(), text, [bar] { return bar->Searching(); });
}

// The window listing the nine-million-row file, for the benchmarks that type into it.
std::unique_ptr<WinList> NineMillionRowWindow() {
  static const QString file =
      WriteFullDirectoriesFile(QStringLiteral("nine-million.tif"), kNineMillionRowDirectories);
  auto window = NewWindow(file);
  quorrin::ListingLimits limits;
  limits.maxReadCost = std::uint64_t{1} << 32;  // all nine million rows, not the default's 8.5
  window->SetListingLimits(limits);
  window->ListTIFF();
  return window;
}

void BM_TypedFindOverNineMillionRows(benchmark::State& state) {
  auto window = NineMillionRowWindow();
  // A text found in no row (every key searches every row) and one found
  // far down (each key finds, then counts over every row).
  const QString text = state.range(0) == 0 ? QStringLiteral("qzxjv") : QStringLiteral("Unkno");
  TypingGaps gaps;
  for (auto _ : state) gaps = TypeFiveLetters(*window, text);
  state.counters["rows"] = window->Model().rowCount();
  state.counters["longest_gap_ms"] = gaps.longestMs;
  state.counters["longest_gap_cpu_ms"] = gaps.longestCpuMs;
  state.counters["gaps_over_50ms"] = gaps.over50Ms;
  state.counters["last_key_to_done_ms"] = gaps.lastKeyToDoneMs;
  state.SetLabel(window->FindStatus()->text().toStdString());
}
BENCHMARK(BM_TypedFindOverNineMillionRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

// Types a display filter into the filter bar of a window of nine million
// rows, as the find benchmark types its text: every key starts a new run over
// every row, which cancels the one before. Then the filter is emptied, and
// every row shows again in one step.
void BM_TypedFilterOverNineMillionRows(benchmark::State& state) {
  auto window = NineMillionRowWindow();
  // Few rows kept (the last directory's), and a third of them.
  const QString text = state.range(0) == 0 ? QStringLiteral("dir == IFD137 && tag < 300")
                                           : QStringLiteral("tag > 40000 || name ~ \"unkn\"");
  quorrin::FilterBar& bar = *window->Filter();
  TypingGaps gaps;
  TypingGaps emptied;
  for (auto _ : state) {
    window->SelectRow(0);
    window->EditFilter_Action();
    gaps = TypeInto(bar.Edit(), text, [&bar] { return bar.Running(); });
    state.SetLabel(bar.Status()->text().toStdString());
    // Emptied by its last key: every row comes back.
    bar.Edit()->selectAll();
    emptied = TypeInto(bar.Edit(), QStringLiteral("\b"), [&bar] { return bar.Running(); });
  }
  state.counters["rows"] = window->Model().rowCount();
  state.counters["longest_gap_ms"] = gaps.longestMs;
  state.counters["longest_gap_cpu_ms"] = gaps.longestCpuMs;
  state.counters["gaps_over_50ms"] = gaps.over50Ms;
  state.counters["last_key_to_done_ms"] = gaps.lastKeyToDoneMs;
  state.counters["emptied_longest_gap_ms"] = emptied.longestMs;
  state.counters["emptied_longest_gap_cpu_ms"] = emptied.longestCpuMs;
  state.counters["emptied_every_row_ms"] = emptied.lastKeyToDoneMs;
}
BENCHMARK(BM_TypedFilterOverNineMillionRows)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DetailsOfAnyRow(benchmark::State& state) {
  WinList& window = ListedWindow();
  window.ShowDetails(true);
  std::mt19937 random(42);
  std::uniform_int_distribution<std::size_t> anyRow(0,
                                                    static_cast<std::size_t>(window.Model().rowCount()) - 1);
  for (auto _ : state) window.SelectRow(anyRow(random));  // fills the pane, reading the row's bytes
}
BENCHMARK(BM_DetailsOfAnyRow)->Unit(benchmark::kMicrosecond);

// Addresses of random rows of a listed window, as their Address cells give them.
std::vector<std::uint64_t> RandomRowAddresses(WinList& window, std::size_t count) {
  std::mt19937 random(7);
  std::uniform_int_distribution<std::size_t> anyRow(0,
                                                    static_cast<std::size_t>(window.Model().rowCount()) - 1);
  std::vector<std::uint64_t> addresses;
  while (addresses.size() < count) {
    const std::optional<std::uint64_t> address =
        quorrin::ParseHex(window.Model().Store().Cell(anyRow(random), quorrin::kAddress));
    if (address) addresses.push_back(*address);
  }
  return addresses;
}

// The first call after a listing, which may build what later calls look up
// in, timed in a window of its own; then calls on the shared window.
template <typename GoTo>
void GoToBenchmark(benchmark::State& state, GoTo goTo, std::uint64_t shift) {
  double firstCallMs = 0;
  double storeBytesPerRow = 0;
  {
    auto fresh = NewWindow();
    fresh->ListTIFF();
    const std::uint64_t address = RandomRowAddresses(*fresh, 1).front() + shift;
    QElapsedTimer clock;
    clock.start();
    goTo(*fresh, address);
    firstCallMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // The rows with the index the look-ups built.
    storeBytesPerRow = static_cast<double>(fresh->Model().Store().MemoryBytes()) / fresh->Model().rowCount();
  }
  WinList& window = ListedWindow();
  // The look-up and the selection only; the details pane costs what
  // BM_DetailsOfAnyRow says on top.
  window.ShowDetails(false);
  const std::vector<std::uint64_t> addresses = RandomRowAddresses(window, 1024);
  std::size_t next = 0;
  for (auto _ : state) {
    goTo(window, addresses[next] + shift);
    next = (next + 1) % addresses.size();
  }
  state.counters["first_call_ms"] = firstCallMs;
  state.counters["store_bytes_per_row"] = storeBytesPerRow;
}

void BM_GoToAddress(benchmark::State& state) {
  // One byte into a row: inside an entry, a count or an offset.
  GoToBenchmark(
      state, [](WinList& window, std::uint64_t address) { window.GoToAddress(address); }, 1);
}
BENCHMARK(BM_GoToAddress)->Unit(benchmark::kMicrosecond);

void BM_GoToOffset(benchmark::State& state) {
  // Offsets where rows start, as a pointer's target would be.
  GoToBenchmark(
      state, [](WinList& window, std::uint64_t offset) { window.GoToOffset(offset); }, 0);
}
BENCHMARK(BM_GoToOffset)->Unit(benchmark::kMicrosecond);

// The longest wait of the event loop between two of its turns while the
// meter runs, as a timer that asks for a turn every millisecond sees it.
class StallMeter {
 public:
  explicit StallMeter(double& longestMs) : longestMs_(longestMs) {
    sinceTick_.start();
    QObject::connect(&ticks_, &QTimer::timeout, [this] {
      longestMs_ = std::max(longestMs_, static_cast<double>(sinceTick_.nsecsElapsed()) / 1e6);
      sinceTick_.restart();
    });
    ticks_.start(1);
  }
  void Stop() { ticks_.stop(); }

 private:
  double& longestMs_;
  QElapsedTimer sinceTick_;
  QTimer ticks_;
};

// The longest wait of the event loop with nothing to do, for comparison:
// what the machine's load alone costs it.
double IdleStallMs() {
  double longestMs = 0;
  const StallMeter stalls(longestMs);
  QEventLoop idle;
  QTimer::singleShot(400, &idle, &QEventLoop::quit);
  idle.exec();
  return longestMs;
}

void BM_MapPaneOfMillionRows(benchmark::State& state) {
  // The map is made on a thread while the window goes on: how long the
  // window's event loop waits at most meanwhile, and what drawing the map
  // and outlining a row then take on the window's thread.
  WinList& window = ListedWindow();
  window.resize(1000, 760);
  window.show();
  quorrin::MapPane& pane = *window.Map();
  window.ViewMap_Action();
  double mapSeconds = 0;
  double longestStallMs = 0;
  double paintMs = 0;
  double outlineMs = 0;
  int selected = 0;
  // The same wait with nothing mapped, for comparison: what the machine's
  // load alone costs the event loop.
  const double idleStallMs = IdleStallMs();
  for (auto _ : state) {
    // The walk that makes the map (and the check) again.
    window.Job()->SetFile(window.wlistfile(), quorrin::ListingLimits{});
    QElapsedTimer clock;
    clock.start();
    StallMeter stalls(longestStallMs);
    QEventLoop mapped;
    QObject::connect(&pane, &quorrin::MapPane::MapReady, &mapped, &QEventLoop::quit);
    if (window.Job()->Request()) mapped.exec();
    mapSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9;
    stalls.Stop();
    clock.restart();
    pane.grab();
    paintMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    window.SelectRow(static_cast<std::size_t>(window.Model().rowCount() / 2 + ++selected));
    outlineMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
  }
  state.counters["ranges"] = static_cast<double>(pane.Map() != nullptr ? pane.Map()->ranges.size() : 0);
  state.counters["map_s"] = mapSeconds;
  state.counters["longest_stall_ms"] = longestStallMs;
  state.counters["idle_stall_ms"] = idleStallMs;
  state.counters["first_paint_ms"] = paintMs;
  state.counters["select_row_ms"] = outlineMs;
}
BENCHMARK(BM_MapPaneOfMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ProblemsOfTenThousandFindings(benchmark::State& state) {
  // View > Problems on a file with as many findings as the check lists: the
  // longest the window's event loop waits from the command until the
  // findings are shown and painted.
  const QString file = [] {
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("findings.tif"));
    const std::vector<std::uint8_t> bytes = quorrin::testing::ManyFindingsTiff();
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly)) std::abort();
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
    return path;
  }();
  double longestStallMs = 0;
  double shownMs = 0;
  std::size_t findings = 0;
  // The same wait with nothing shown, for comparison: what the machine's load alone costs.
  const double idleStallMs = IdleStallMs();
  int rowsShown = 0;
  double dropMs = 0;
  for (auto _ : state) {
    // A window of its own each time: the pane shown for the first time.
    state.PauseTiming();
    auto window = NewWindow(file);
    window->resize(1000, 760);
    window->ListTIFF();
    quorrin::ProblemsPane& pane = *window->Problems();
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    StallMeter stalls(longestStallMs);
    // Until every finding is in the list, which fills over a few turns.
    QEventLoop shown;
    QTimer filled;
    QObject::connect(&filled, &QTimer::timeout, &shown, [&] {
      if (pane.Report() != nullptr &&
          static_cast<std::size_t>(pane.List()->topLevelItemCount()) == pane.Report()->findings.size()) {
        shown.quit();
      }
    });
    filled.start(0);
    window->ViewProblems_Action();
    shown.exec();
    pane.repaint();
    QEventLoop after;
    QTimer::singleShot(20, &after, &QEventLoop::quit);
    after.exec();
    stalls.Stop();
    shownMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    findings = pane.Report()->findings.size();
    rowsShown = pane.List()->topLevelItemCount();
    // The findings dropped, as when the file changes or is listed again.
    QElapsedTimer dropping;
    dropping.start();
    pane.Drop();
    dropMs = std::max(dropMs, static_cast<double>(dropping.nsecsElapsed()) / 1e6);
  }
  state.counters["findings"] = static_cast<double>(findings);
  state.counters["rows_shown"] = rowsShown;
  state.counters["longest_gap_ms"] = longestStallMs;
  state.counters["shown_ms"] = shownMs;
  state.counters["idle_stall_ms"] = idleStallMs;
  state.counters["drop_ms"] = dropMs;
}
BENCHMARK(BM_ProblemsOfTenThousandFindings)->Unit(benchmark::kMillisecond)->Iterations(3);

// A BigTIFF of 5 GiB whose one strip lies at its end, the rest a hole: it
// takes a few blocks of disk.
const QString& SparseFiveGiBFile() {
  static const QString path = [] {
    static QTemporaryDir dir;
    constexpr std::uint64_t kSize = std::uint64_t{5} << 30;
    constexpr std::uint64_t kStrip = 4096;
    quorrin::testing::TiffBuilder tiff(true, true);
    tiff.AddIfd({tiff.Short(256, {64}), tiff.Short(257, {64}), tiff.Long8(273, {kSize - kStrip}),
                 tiff.Long8(279, {kStrip})});
    const QString file = dir.filePath(QStringLiteral("sparse-5g.tif"));
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly)) std::abort();
    out.write(reinterpret_cast<const char*>(tiff.Bytes().data()), static_cast<qint64>(tiff.Size()));
    if (!out.resize(static_cast<qint64>(kSize))) std::abort();
    return file;
  }();
  return path;
}

void BM_HexPaneScrollsFiveGiB(benchmark::State& state) {
  // View > Hex on a 5 GiB sparse BigTIFF, then the pane scrolled as a user
  // would: the scroll bar dragged from top to bottom in small moves, a
  // hundred PageDown, Ctrl+End and Ctrl+Home. The longest wait of the event
  // loop from the command on, the map made meanwhile on its thread.
  double longestStallMs = 0;
  double mapSeconds = 0;
  double paintMs = 0;
  double openMs = 0;
  double scrollStallMs = 0;
  double scrollCpuMs = 0;
  int moves = 0;
  const double idleStallMs = IdleStallMs();
  std::uint64_t lines = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto window = NewWindow(SparseFiveGiBFile());
    window->resize(1200, 760);
    window->ListTIFF();
    state.ResumeTiming();
    QElapsedTimer clock;
    clock.start();
    StallMeter stalls(longestStallMs);
    QObject::connect(window->Job(), &quorrin::ModelJob::Ready,
                     [&] { mapSeconds = static_cast<double>(clock.nsecsElapsed()) / 1e9; });
    window->ViewHex_Action();
    // The command itself, and the first painting of the pane.
    window->repaint();
    openMs = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    // From here on, scrolling alone, once the map's walk has ended.
    {
      QEventLoop mapped;
      QTimer poll;
      QObject::connect(&poll, &QTimer::timeout, &mapped, [&] {
        if (!window->Hex()->IsMapping()) mapped.quit();
      });
      poll.start(1);
      mapped.exec();
    }
    StallMeter scrollStalls(scrollStallMs);
    quorrin::HexView& view = *window->Hex()->View();
    QScrollBar& bar = *view.verticalScrollBar();
    constexpr int kDragMoves = 400;
    constexpr int kPages = 100;
    moves = 0;
    QEventLoop scrolled;
    QTimer mover;
    double lastCpu = ThreadCpuMs();
    QObject::connect(&mover, &QTimer::timeout, &scrolled, [&] {
      // The thread's processor time from one move to the next: the move, its painting and
      // whatever else the turn did, without the waits that the machine's load adds.
      const double cpu = ThreadCpuMs();
      scrollCpuMs = std::max(scrollCpuMs, cpu - lastCpu);
      lastCpu = cpu;
      const auto key = [&](int code, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QKeyEvent press(QEvent::KeyPress, code, modifiers);
        QApplication::sendEvent(&view, &press);
      };
      if (moves < kDragMoves) {
        bar.setValue(static_cast<int>(static_cast<long long>(bar.maximum()) * (moves + 1) / kDragMoves));
      } else if (moves < kDragMoves + kPages) {
        key(Qt::Key_PageDown);
      } else if (moves == kDragMoves + kPages) {
        key(Qt::Key_End, Qt::ControlModifier);
      } else if (moves == kDragMoves + kPages + 1) {
        key(Qt::Key_Home, Qt::ControlModifier);
      } else if (!window->Hex()->IsMapping()) {
        scrolled.quit();
      }
      ++moves;
    });
    mover.start(2);
    scrolled.exec();
    stalls.Stop();
    scrollStalls.Stop();
    lines = view.LineCount();
    QElapsedTimer painting;
    painting.start();
    constexpr int kPaints = 50;
    for (int i = 0; i < kPaints; ++i) {
      view.SetTopLine(lines / kPaints * static_cast<std::uint64_t>(i));
      view.viewport()->repaint();
    }
    paintMs = static_cast<double>(painting.nsecsElapsed()) / 1e6 / kPaints;
  }
  state.counters["lines"] = static_cast<double>(lines);
  state.counters["moves"] = moves;
  state.counters["longest_gap_ms"] = longestStallMs;
  state.counters["idle_stall_ms"] = idleStallMs;
  state.counters["map_s"] = mapSeconds;
  state.counters["paint_ms"] = paintMs;
  state.counters["open_ms"] = openMs;
  state.counters["scroll_gap_ms"] = scrollStallMs;
  state.counters["scroll_gap_cpu_ms"] = scrollCpuMs;
}
BENCHMARK(BM_HexPaneScrollsFiveGiB)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  const QTemporaryDir settingsFolder;
  QSettings::setDefaultFormat(QSettings::IniFormat);
  QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsFolder.path());
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  listedWindow.reset();
  return 0;
}
