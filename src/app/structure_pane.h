#pragma once
// StructurePane: the file's directories as a tree beside the list (IFD0 >
// SubIFD0 > Exif > Interop, IFD1, ...), each with its entry count and offset,
// all from the directories' facts. Choosing a directory asks for its count
// row by a signal; the directory of the current row is marked as the
// selection moves. The listing's rows are not changed.

#include <QTreeWidget>
#include <cstddef>
#include <cstdint>
#include <vector>

class QItemSelectionModel;

namespace quorrin {

namespace check {
struct CheckReport;
}
class ListingModel;

class StructurePane : public QTreeWidget {
  Q_OBJECT

 public:
  StructurePane(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent);

  // Builds the tree from the directories the listing has found.
  void Rebuild();
  // Marks the directories the check's findings lie in; nullptr for none.
  void SetFindings(const check::CheckReport* report);

 signals:
  // A directory was chosen: its count row is to be selected.
  void RowRequested(std::size_t row);

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void MarkCurrentDirectory();
  void MarkProblems();

  const ListingModel& model_;
  const QItemSelectionModel& selection_;
  std::vector<QTreeWidgetItem*> nodes_;  // by directory id
  bool marking_ = false;
  const check::CheckReport* findings_ = nullptr;
};

}  // namespace quorrin
