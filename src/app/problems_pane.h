#pragma once
// ProblemsPane: the findings of the file's structural check beside the list,
// one line each (severity, address, message), sorted by address, with the
// counts in its title. The check runs on a thread of its own, when the pane is
// first shown and again after each listing while it is shown, so that the
// window never waits for it; a check no longer wanted is told to stop and
// left to end on its own, its report dropped, also when the pane goes. A
// check that fails says so in the pane's title, naming the file. Choosing
// a finding asks for its bytes by a signal.

#include <QIcon>
#include <QString>
#include <QWidget>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "check/check.h"
#include "listing/listing.h"

class QLabel;
class QThread;
class QTreeWidget;

namespace quorrin {

// The style's icon of a severity: critical, warning or information.
QIcon SeverityIcon(check::Severity severity);

class ProblemsPane : public QWidget {
  Q_OBJECT

 public:
  explicit ProblemsPane(QWidget* parent);
  ~ProblemsPane() override;

  // The file to check, with the listing's bounds. The findings shown so far
  // are dropped; the file is checked now if the pane is shown, else when it is.
  void SetFile(const QString& path, const ListingLimits& limits);
  // Drops the findings, which no longer hold, until the file is set again.
  void Drop();

  // The last check's report; nullptr while none has ended for the file.
  const check::CheckReport* Report() const { return report_.get(); }
  // "2 errors, 1 warning, 3 notes", or "no problems found"; empty while no
  // check has ended.
  QString CountsText() const;
  QTreeWidget* List() const { return list_; }
  QLabel* Title() const { return title_; }
  bool IsChecking() const { return !running_.empty() && running_.back().wanted; }

  // How the thread checks a file: check::CheckTIFF, unless a test stands in
  // for it (to make a check fail, say); nullptr for check::CheckTIFF again.
  // Set before any check starts.
  using Checker = check::CheckReport (*)(const std::string& path, const check::CheckOptions& options);
  static void SetChecker(Checker checker);

 signals:
  // A finding was chosen: the bytes at fault.
  void FindingChosen(std::uint64_t address, std::uint64_t length);
  // A check has ended with a report for the file (or the report was dropped).
  void ReportChanged();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  struct Run {
    QThread* thread;
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<check::CheckReport> report;
    bool wanted;
  };
  void StartCheck();
  void StopChecks();
  void RunEnded(QThread* thread);
  void ShowReport();

  QLabel* title_ = nullptr;
  QTreeWidget* list_ = nullptr;
  QString path_;
  ListingLimits limits_;
  bool stale_ = false;  // the file has not been checked since SetFile
  std::vector<Run> running_;
  std::shared_ptr<const check::CheckReport> report_;
};

}  // namespace quorrin
