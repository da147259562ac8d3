#pragma once
// FilterBar: the bar below the list (Ctrl+Shift+F) that shows only the rows
// a display filter keeps (examine/row_filter.h), with the count and
// next-offset rows of their blocks greyed for context. The filter applies as
// it is typed; a wrong expression tints the field, underlines where it goes
// wrong and says why, and the rows of the last good one stay; emptied, it
// adds every row back to the list in slices, as a listing does. The rows are
// looked at in slices between the event loop's turns, as the find bar does,
// so that millions of rows keep the window answering; a new expression
// cancels the run before it. The bar reads the rows from the listing's model
// and the current row from the selection model the panes share, and says
// what to show by signals.

#include <QWidget>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "examine/row_filter.h"

class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QTimer;

namespace quorrin {

namespace check {
struct CheckReport;
}
class FilteredRows;
class ListingModel;

class FilterBar : public QWidget {
  Q_OBJECT

 public:
  // A slice of the run takes about this long before the event loop turns again.
  static constexpr int kSliceMilliseconds = 5;

  FilterBar(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent);

  QLineEdit* Edit() const { return edit_; }
  QLabel* Status() const { return status_; }
  const FilteredRows& Shown() const { return *shown_; }

  // Shows the bar with its text selected, ready for typing.
  void Open();
  // Applies text: an empty text shows every row again.
  void Apply(const QString& text);
  // A filter shows rows (the run may still be going on).
  bool Filtering() const { return filter_.has_value(); }
  // The list shows the bar's rows: a filter's, or, once a filter has gone,
  // every row as the bar added them again.
  bool Showing() const { return filter_.has_value() || everyRow_; }
  // The rows are still being looked at, or the check's findings awaited.
  bool Running() const;
  // Where the text goes wrong; nothing while it is right.
  const std::optional<FilterError>& Error() const { return error_; }
  // The check's findings, for `problem`; nullptr when there are none yet.
  void SetFindings(const check::CheckReport* report);
  // A listing runs: its last row is left until it has ended.
  void SetListing(bool listing);
  // At most this many rows a slice, whatever the time; for tests.
  void SetSliceRows(std::size_t rows) { sliceRows_ = rows; }

 signals:
  // The list is to show the rows of shown from now on.
  void ShownRowsChanged(quorrin::FilteredRows& shown);
  // The row the user chose, or the row shown nearest after it, is to be
  // current again.
  void RowKept(std::size_t row);
  // `problem` needs the check's findings, which are not there yet.
  void FindingsWanted();
  // The bar has been closed; the list may take the focus back.
  void Closed();

 private:
  // A block of rows open where the run stands: the directory of its count row.
  struct Block {
    std::uint32_t directory;
    std::uint32_t countRow;
    bool countShown = false;
    bool matched = false;  // a row of the block itself is shown
  };

  void Close();
  void ShowError(const QString& text, const FilterError& error);
  void ClearError();
  void Start();
  void Stop();
  // Goes on with rows added since the run ended.
  void Resume();
  void RunSlice();
  // Looks at one row, adding what it shows to batch.
  void LookAt(std::size_t row, std::vector<std::uint32_t>& batch);
  void KeepCurrentRow();
  void EmitKept(std::size_t row);
  void ShowProgress();

  const ListingModel& model_;
  const QItemSelectionModel& selection_;
  QLineEdit* edit_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* slices_ = nullptr;
  FilteredRows* shown_ = nullptr;
  std::size_t sliceRows_ = static_cast<std::size_t>(-1);

  std::optional<RowFilter> filter_;
  bool everyRow_ = false;
  std::size_t rowsToAdd_ = std::size_t{1} << 14;  // the most rows a slice looks at
  std::optional<FilterError> error_;
  const check::CheckReport* report_ = nullptr;
  std::optional<FindingRanges> findings_;
  bool awaitingFindings_ = false;
  // The run: the next row to look at and the blocks open there.
  std::size_t next_ = 0;
  bool running_ = false;
  bool listing_ = false;
  std::vector<Block> blocks_;
  std::size_t matches_ = 0;
  // The row the user last made current, kept through every filter while
  // shown, and current again when every row shows again.
  std::optional<std::size_t> chosen_;
  bool keeping_ = false;  // the bar itself makes a row current
  // The chosen row, while the run has not yet shown it or a row after it.
  std::optional<std::size_t> keep_;
};

}  // namespace quorrin
