#pragma once
// DetailsPane: the pane below the list that shows the current row in full:
// its cells, why its Tag is red, and the bytes behind it, read through the
// listing's stream; or the bytes at an offset that no row lists. It reads
// the rows from the model and the current row from the selection model it
// shares with the list; its Go to Offset button asks for the row's target by
// a signal. Bytes are read only while the pane is shown.

#include <QWidget>
#include <cstdint>
#include <optional>

class QItemSelectionModel;
class QPlainTextEdit;
class QPushButton;

namespace quorrin {

namespace check {
struct CheckReport;
}
class ListingModel;
class ReadFile;

class DetailsPane : public QWidget {
  Q_OBJECT

 public:
  DetailsPane(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent);

  QPlainTextEdit* Text() const { return text_; }
  QPushButton* GoToButton() const { return goToButton_; }
  QPushButton* ShowInHexButton() const { return hexButton_; }

  // The stream the rows were read from; nullptr while there is none.
  void SetFile(ReadFile* file);
  // Shows the bytes at offset, which no row lists, until another row is chosen.
  void ShowOffset(std::uint64_t offset);
  // Shows the current row again, as the rows now stand.
  void Refresh();
  // The check's findings, of which a row's own are shown with it; nullptr for none.
  void SetFindings(const check::CheckReport* report);

 signals:
  // The Go to Offset button: the current row points at offset.
  void GoToOffsetRequested(std::uint64_t offset);
  // The Show in Hex button: the bytes shown are to be shown in the hex pane.
  void ShowInHexRequested(std::uint64_t offset, std::uint64_t length);
  // Escape inside the pane: the pane is to close.
  void CloseRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int CurrentRow() const;

  const ListingModel& model_;
  const QItemSelectionModel& selection_;
  ReadFile* file_ = nullptr;
  const check::CheckReport* findings_ = nullptr;
  std::optional<std::uint64_t> offset_;
  QPlainTextEdit* text_ = nullptr;
  QPushButton* goToButton_ = nullptr;
  QPushButton* hexButton_ = nullptr;
};

}  // namespace quorrin
