#pragma once
// ProblemsPane: the findings of the file's structural check beside the list,
// one line each (severity, address, message), sorted by address, with the
// counts in its title. The findings come from the window's one walk of the
// file (ModelJob), which the pane asks for once shown; a walk that fails
// says so in the pane's title, naming the file. Choosing a finding asks for
// its bytes by a signal. Many findings fill the list over a few turns of the
// event loop.

#include <QIcon>
#include <QString>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "check/check.h"

class QLabel;
class QTreeWidget;

namespace quorrin {

struct FileModel;

// The style's icon of a severity: critical, warning or information.
QIcon SeverityIcon(check::Severity severity);

class ProblemsPane : public QWidget {
  Q_OBJECT

 public:
  explicit ProblemsPane(QWidget* parent);

  // Drops the findings, which no longer hold.
  void Drop();
  // Drops the findings: the file is being checked.
  void ShowChecking();
  // Shows the findings of a walk of the file, or why it failed.
  void ShowModel(const std::shared_ptr<const FileModel>& model);

  // The last check's report; nullptr while none has ended for the file.
  const check::CheckReport* Report() const { return report_.get(); }
  // "2 errors, 1 warning, 3 notes", or "no problems found"; empty while no
  // check has ended.
  QString CountsText() const;
  QTreeWidget* List() const { return list_; }
  QLabel* Title() const { return title_; }
  bool IsChecking() const { return checking_; }

 signals:
  // A finding was chosen: the bytes at fault.
  void FindingChosen(std::uint64_t address, std::uint64_t length);
  // A check has ended with a report for the file (or the report was dropped).
  void ReportChanged();
  // The pane is shown: the file's findings are wanted.
  void Wanted();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  // Findings are added to the list this many at a time, one batch a turn of the event loop.
  static constexpr std::size_t kFindingsPerTurn = 1000;

  void ShowReport();
  void AddFindings(const std::shared_ptr<const check::CheckReport>& report);

  QLabel* title_ = nullptr;
  QTreeWidget* list_ = nullptr;
  bool checking_ = false;
  std::array<QIcon, 3> icons_;  // by severity
  std::shared_ptr<const check::CheckReport> report_;
};

}  // namespace quorrin
