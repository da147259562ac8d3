#pragma once
// FindBar: the bar below the list that finds text in every cell, without
// regard to case, from the current row on. It reads the rows from the model
// and the current row from the selection model it shares with the list, and
// says which row it found by a signal. A search runs in slices between the
// event loop's turns, so that a window of millions of rows keeps answering;
// once a match is shown, the bar counts the matches in the same way.

#include <QWidget>
#include <cstddef>
#include <string>

class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QTimer;

namespace quorrin {

class FilteredRows;
class ListingModel;

class FindBar : public QWidget {
  Q_OBJECT

 public:
  // A slice of the search takes about this long before the event loop turns again.
  static constexpr int kSliceMilliseconds = 5;

  FindBar(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent);

  QLineEdit* Edit() const { return edit_; }
  QLabel* Status() const { return status_; }

  // Shows the bar with its text selected, ready for typing.
  void Open();
  // Finds the bar's text from the current row on: forward past the current
  // row (Enter, F3), back (Shift+F3), or from the current row itself (typing).
  // The first slice runs at once; a search that needs more goes on later.
  void FindNext(bool forward, bool includeCurrent = false);
  // A search or a count is still going on.
  bool Searching() const;
  // Only the rows of shown are searched (a display filter's); nullptr: every row.
  void SetShown(const FilteredRows* shown) { shown_ = shown; }
  // At most this many rows a slice, whatever the time; for tests.
  void SetSliceRows(std::size_t rows) { sliceRows_ = rows; }

 signals:
  void RowFound(std::size_t row);
  // The text whose matches the rows mark: the bar's while it is open, else none.
  void HighlightChanged(const QString& text);
  // The bar has been closed; the list may take the focus back.
  void Closed();

 private:
  enum class Phase { kIdle, kFinding, kCounting };

  void Close();
  void Typed();
  void Cancel();
  // Searches, then counts, until the slice's time or rows are used up.
  void ScanSlice();
  bool FindInSlice(std::size_t& budget);
  bool CountInSlice(std::size_t& budget);
  bool Holds(std::size_t row) const;
  void ShowCount();

  const ListingModel& model_;
  const QItemSelectionModel& selection_;
  QLineEdit* edit_ = nullptr;
  QLabel* status_ = nullptr;
  QTimer* slices_ = nullptr;
  std::size_t sliceRows_ = static_cast<std::size_t>(-1);
  const FilteredRows* shown_ = nullptr;

  // The search under way.
  Phase phase_ = Phase::kIdle;
  std::string needle_;       // folded
  std::size_t rows_ = 0;     // the rows shown when it began
  std::size_t next_ = 0;     // the next row to look at
  std::size_t visited_ = 0;  // rows looked at
  bool forward_ = true;
  bool wrapped_ = false;  // it went past the last (or first) row
  bool restoreOnFailure_ = false;
  std::size_t found_ = 0;
  std::size_t matches_ = 0;        // counted so far
  std::size_t matchesBefore_ = 0;  // of them, before the row found
  // The current row when typing began (-1: none): a typed search starts
  // there, and one that fails goes back there.
  bool typing_ = false;
  int typingAnchor_ = -1;
};

}  // namespace quorrin
