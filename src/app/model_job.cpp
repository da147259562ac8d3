#include "app/model_job.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <exception>
#include <utility>

#include "app/qt_text.h"

namespace quorrin {

namespace {

check::CheckReport CheckFile(const std::string& path, const check::CheckOptions& options) {
  return check::CheckTIFF(path, options);
}

ModelJob::Walker gWalker = CheckFile;

std::vector<std::uint32_t> RangesByFrom(const ByteMap& map) {
  std::vector<std::uint32_t> byFrom;
  for (std::size_t i = 0; i < map.ranges.size(); ++i) {
    if (map.ranges[i].from != kNoAddress) byFrom.push_back(static_cast<std::uint32_t>(i));
  }
  std::sort(byFrom.begin(), byFrom.end(), [&ranges = map.ranges](std::uint32_t a, std::uint32_t b) {
    return ranges[a].from < ranges[b].from;
  });
  return byFrom;
}

// Walks the file into model; runs on the job's thread.
void Walk(const std::string& path, const check::CheckOptions& options, ModelJob::Walker walker,
          FileModel& model) {
  // A fault thrown here must not leave the thread: it would end the program.
  try {
    auto report = std::make_shared<check::CheckReport>(walker(path, options));
    model.map = report->map;
    if (model.map != nullptr) model.rangesByFrom = RangesByFrom(*model.map);
    model.report = std::move(report);
  } catch (const std::exception& fault) {
    model.fault = fault.what();
  } catch (...) {
    model.fault = "an unknown fault";
  }
  if (!model.fault.empty()) {
    model.report.reset();
    model.map.reset();
    model.rangesByFrom.clear();
  }
}

}  // namespace

std::vector<std::uint32_t> FileModel::RangesFrom(std::uint64_t start, std::uint64_t end) const {
  std::vector<std::uint32_t> pointed;
  if (map == nullptr) return pointed;
  const std::vector<MapRange>& ranges = map->ranges;
  auto pointer = std::lower_bound(
      rangesByFrom.begin(), rangesByFrom.end(), start,
      [&ranges](std::uint32_t i, std::uint64_t address) { return ranges[i].from < address; });
  for (; pointer != rangesByFrom.end() && ranges[*pointer].from < end; ++pointer) pointed.push_back(*pointer);
  std::sort(pointed.begin(), pointed.end());
  return pointed;
}

void ModelJob::SetWalker(Walker walker) { gWalker = walker != nullptr ? walker : CheckFile; }

check::CheckOptions ModelJob::Options(const QString& path, const ListingLimits& limits) {
  check::CheckOptions options;
  // The window's limits differ from the defaults only in the sub-IFD and
  // maker-note switches, which the map's walk sets anyway: the map is
  // quorrin-list --map's (its MapLimits defaults, each run of strips one range).
  options.limits = limits;
  options.keepMap = true;
  options.mapTitle = ToEnginePath(QFileInfo(path).fileName());
  return options;
}

ModelJob::ModelJob(QObject* parent) : QObject(parent) {}

ModelJob::~ModelJob() {
  // Threads still running belong to walks nobody wants: they stop at their
  // next look at the flag and delete themselves, and their ends, connected
  // to this job, reach nothing.
  StopRuns();
}

void ModelJob::SetFile(const QString& path, const ListingLimits& limits) {
  path_ = path;
  limits_ = limits;
  stale_ = true;
  StopRuns();
}

void ModelJob::Drop() {
  stale_ = false;
  StopRuns();
}

void ModelJob::StopRuns() {
  for (Run& run : runs_) {
    run.wanted = false;
    run.cancel->store(true, std::memory_order_relaxed);
  }
}

bool ModelJob::Request() {
  if (IsRunning()) return true;
  if (!stale_ || path_.isEmpty()) return false;
  stale_ = false;
  Run run;
  run.cancel = std::make_shared<std::atomic<bool>>(false);
  run.model = std::make_shared<FileModel>();
  run.model->fileName = QFileInfo(path_).fileName();
  // The thread holds its own references: the flag it reads and the model
  // it writes outlive the job.
  run.thread =
      QThread::create([path = ToEnginePath(path_), options = Options(path_, limits_),
                       walker = gWalker, cancel = run.cancel, model = run.model]() mutable {
        options.cancel = cancel.get();
        Walk(path, options, walker, *model);
      });
  QThread* thread = run.thread;
  connect(thread, &QThread::finished, this, [this, thread] { RunEnded(thread); });
  connect(thread, &QThread::finished, thread, &QObject::deleteLater);
  runs_.push_back(std::move(run));
  ++walksStarted_;
  emit Started();
  thread->start(QThread::LowPriority);
  return true;
}

void ModelJob::RunEnded(QThread* thread) {
  const auto run =
      std::find_if(runs_.begin(), runs_.end(), [thread](const Run& r) { return r.thread == thread; });
  if (run == runs_.end()) return;
  const bool wanted = run->wanted;
  std::shared_ptr<const FileModel> model = std::move(run->model);
  runs_.erase(run);
  if (wanted) emit Ready(model);
}

}  // namespace quorrin
