#pragma once
// ModelJob: one walk of the window's file, off the GUI thread, that gives
// both the structural check's findings and the byte map (check::CheckTIFF
// keeping its map), for the Problems pane and the Map pane alike. It runs
// once either is wanted, and again after each listing while one is; a walk
// no longer wanted is told to stop and its result dropped. Nothing waits for
// a walk: a job that goes leaves its threads to end on their own.

#include <QObject>
#include <QString>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "check/check.h"
#include "listing/listing.h"
#include "model/byte_map.h"

class QThread;

namespace quorrin {

// What one walk of a file gave: the check's report and the byte map, or
// the fault thrown on the way.
struct FileModel {
  QString fileName;  // for messages
  // The check's report; nullptr when the walk threw.
  std::shared_ptr<const check::CheckReport> report;
  std::string fault;  // what the walk threw, when it did
  // The map: the report's own, or for a file whose header the check could
  // not walk, the map of its bytes; nullptr when the file could not be
  // opened or the walk threw.
  std::shared_ptr<const ByteMap> map;
  // The map's ranges that some field points to (indices into map->ranges),
  // by that field's address: what a row points to is found without going
  // through every range.
  std::vector<std::uint32_t> rangesByFrom;

  // The ranges pointed to from a field in [start, end), in the map's order.
  std::vector<std::uint32_t> RangesFrom(std::uint64_t start, std::uint64_t end) const;
};

class ModelJob : public QObject {
  Q_OBJECT

 public:
  explicit ModelJob(QObject* parent);
  ~ModelJob() override;

  // The file to walk, with the listing's bounds: a walk still running is
  // told to stop, and the next Request walks the file again.
  void SetFile(const QString& path, const ListingLimits& limits);
  // The file changed on disk: a walk still running is told to stop, and
  // nothing is walked until the file is set again.
  void Drop();
  // Walks the file unless its walk is done or running. True while a result
  // is to come (Ready follows); false when it is there now, or there is no
  // file to walk.
  bool Request();
  bool IsRunning() const { return !runs_.empty() && runs_.back().wanted; }
  // Walks started since the job was made.
  std::size_t WalksStarted() const { return walksStarted_; }

  // The options a walk of the file at path checks it with: the map kept,
  // under the file's name, with the same limits as quorrin-list --map.
  static check::CheckOptions Options(const QString& path, const ListingLimits& limits);

  // How a thread walks a file: check::CheckTIFF, unless a test stands in for
  // it (to make a walk fail, or hold it); nullptr for check::CheckTIFF again.
  using Walker = check::CheckReport (*)(const std::string& path, const check::CheckOptions& options);
  static void SetWalker(Walker walker);

 signals:
  // A walk has started: its result is to come.
  void Started();
  // A walk has ended, with its result.
  void Ready(const std::shared_ptr<const quorrin::FileModel>& model);

 private:
  struct Run {
    QThread* thread = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<FileModel> model;
    bool wanted = true;
  };
  void StopRuns();
  void RunEnded(QThread* thread);

  QString path_;
  ListingLimits limits_;
  bool stale_ = false;  // the file has not been walked since SetFile
  std::vector<Run> runs_;
  std::size_t walksStarted_ = 0;
};

}  // namespace quorrin
