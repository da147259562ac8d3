#pragma once
// FindBar: the bar below the list that finds text in every cell, without
// regard to case, from the current row on. It reads the rows from the model
// and the current row from the selection model it shares with the list, and
// says which row it found by a signal.

#include <QWidget>
#include <cstddef>

class QItemSelectionModel;
class QLabel;
class QLineEdit;

namespace quorrin {

class ListingModel;

class FindBar : public QWidget {
  Q_OBJECT

 public:
  FindBar(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent);

  QLineEdit* Edit() const { return edit_; }
  QLabel* Status() const { return status_; }

  // Shows the bar with its text selected, ready for typing.
  void Open();
  // Finds the bar's text from the current row on: forward past the current
  // row (Enter, F3), back (Shift+F3), or from the current row itself (typing).
  void FindNext(bool forward, bool includeCurrent = false);

 signals:
  void RowFound(std::size_t row);
  // The bar has been closed; the list may take the focus back.
  void Closed();

 private:
  void Close();

  const ListingModel& model_;
  const QItemSelectionModel& selection_;
  QLineEdit* edit_ = nullptr;
  QLabel* status_ = nullptr;
};

}  // namespace quorrin
