/*
 * Runs a case-folded text search over the listing's rows in slices driven by a zero-interval
 * QTimer, so the event loop turns between slices. FindNext sets the needle, start row and
 * direction and enters the finding phase. ScanSlice then calls FindInSlice, which walks the rows
 * circularly until one holds the needle and emits RowFound. After that it calls CountInSlice,
 * which sweeps every row to report the match's position and the total. Cancel stops both phases,
 * and a model reset cancels. Typing anchors each keystroke's search at the row that was current
 * when typing began.
 */
#include "app/find_bar.h"

#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>
#include <algorithm>

#include "app/filtered_rows.h"
#include "app/list_view.h"
#include "app/listing_model.h"

namespace quorrin {

namespace {

// Rows looked at between two looks at the clock.
constexpr std::size_t kRowsBetweenClockReads = 1024;

}  // namespace

FindBar::FindBar(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent)
    : QWidget(parent), model_(model), selection_(selection) {
  setObjectName(QStringLiteral("FindBar"));
  constexpr int kPadding = ListView::kRowPadding;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kPadding, kPadding / 2, kPadding, kPadding / 2);
  auto* label = new QLabel(QStringLiteral("Find:"), this);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("FindEdit"));
  edit_->setClearButtonEnabled(true);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("FindStatus"));
  auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
  closeButton->setFocusPolicy(Qt::NoFocus);
  label->setBuddy(edit_);
  row->addWidget(label);
  row->addWidget(edit_, 1);
  row->addWidget(status_);
  row->addWidget(closeButton);
  hide();

  slices_ = new QTimer(this);
  // With an interval of zero the timer fires on each turn of the event loop once pending events
  // are handled, so input keeps being answered during a long search.
  slices_->setInterval(0);
  connect(slices_, &QTimer::timeout, this, &FindBar::ScanSlice);
  // Rows found before a new listing would point into the wrong rows.
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    Cancel();
    status_->clear();
  });

  // Typing searches from where typing began; Enter finds the next match.
  connect(edit_, &QLineEdit::textEdited, this, &FindBar::Typed);
  connect(edit_, &QLineEdit::returnPressed, this, [this] { FindNext(true); });
  connect(closeButton, &QPushButton::clicked, this, &FindBar::Close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  // WidgetWithChildrenShortcut lets Escape close the bar while the edit has the focus.
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, &FindBar::Close);
}

void FindBar::Open() {
  show();
  // Opening ends any typing run, so the next keystroke anchors at whatever row is current then.
  typing_ = false;
  edit_->setFocus();
  edit_->selectAll();
  emit HighlightChanged(edit_->text());
}

void FindBar::Close() {
  Cancel();
  hide();
  emit HighlightChanged(QString());
  emit Closed();
}

bool FindBar::Searching() const { return phase_ != Phase::kIdle; }

void FindBar::Cancel() {
  slices_->stop();
  phase_ = Phase::kIdle;
}

void FindBar::Typed() {
  emit HighlightChanged(edit_->text());
  // Only the first keystroke of a run records the anchor. Later keystrokes search again from it,
  // so lengthening the text can settle on an earlier match than the one shown.
  if (!typing_) {
    typing_ = true;
    const QModelIndex current = selection_.currentIndex();
    typingAnchor_ = current.isValid() ? current.row() : -1;
  }
  FindNext(true, true);
}

void FindBar::FindNext(bool forward, bool includeCurrent) {
  if (!isVisible()) {
    show();
    emit HighlightChanged(edit_->text());
  }
  // Any search under way is dropped before the new search's state is written.
  Cancel();
  // Enter and F3 move on from wherever they leave the current row.
  if (!includeCurrent) typing_ = false;
  needle_ = ListingModel::FoldedNeedle(edit_->text().toStdString());
  // rows_ fixes the number of rows this search walks.
  rows_ = static_cast<std::size_t>(model_.rowCount());
  // An empty needle or an empty listing clears the status and leaves the phase idle.
  if (needle_.empty() || rows_ == 0) {
    status_->clear();
    return;
  }
  const int startRow = typing_ ? typingAnchor_ : selection_.currentIndex().row();
  forward_ = forward;
  wrapped_ = false;
  restoreOnFailure_ = typing_;
  // With 10 rows: no current row starts at 0 forward or at 9 back; typing from row 4 starts at row
  // 4 itself; Enter from row 9 sets wrapped_ and starts at 0; Shift+F3 from row 0 wraps to row 9.
  if (startRow < 0) {
    next_ = forward ? 0 : rows_ - 1;
  } else {
    const auto current = static_cast<std::size_t>(startRow);
    if (includeCurrent) {
      next_ = std::min(current, rows_ - 1);
    } else if (forward) {
      wrapped_ = current + 1 >= rows_;
      next_ = wrapped_ ? 0 : current + 1;
    } else {
      wrapped_ = current == 0;
      next_ = wrapped_ ? rows_ - 1 : current - 1;
    }
  }
  visited_ = 0;
  phase_ = Phase::kFinding;
  // The first slice runs at once, so a nearby match shows without waiting for the timer.
  // "Searching…" appears only if that slice neither found a row nor ran out of rows.
  ScanSlice();
  if (phase_ == Phase::kFinding) status_->setText(QStringLiteral("Searching\u2026"));
  if (Searching()) slices_->start();
}

void FindBar::ScanSlice() {
  QElapsedTimer clock;
  clock.start();
  // sliceRows_ caps the rows a slice covers, and is unlimited by default. Elapsed time is checked
  // only between chunks of up to kRowsBetweenClockReads rows.
  std::size_t budget = sliceRows_;
  while (Searching() && budget > 0) {
    const bool done = phase_ == Phase::kFinding ? FindInSlice(budget) : CountInSlice(budget);
    // A finished phase does not end the slice: finding passes straight on to counting while budget
    // remains.
    if (!done && clock.elapsed() >= kSliceMilliseconds) break;
  }
  if (!Searching()) slices_->stop();
}

// Looks at up to kRowsBetweenClockReads rows of the budget; true when the
// finding is over, found or not.
bool FindBar::FindInSlice(std::size_t& budget) {
  // The chunk is the least of the chunk size, the budget left and the rows not yet visited, so no
  // row is looked at twice. Example: with 3000 rows, 2500 visited and no cap, the chunk is 1024.
  const std::size_t rows = std::min({kRowsBetweenClockReads, budget, rows_ - visited_});
  budget -= rows;
  for (std::size_t looked = 0; looked < rows; ++looked) {
    const std::size_t row = next_;
    ++visited_;
    if (forward_) {
      next_ = row + 1 == rows_ ? 0 : row + 1;
    } else {
      next_ = row == 0 ? rows_ - 1 : row - 1;
    }
    if (Holds(row)) {
      found_ = row;
      status_->setText(wrapped_ ? QStringLiteral("Search wrapped") : QString());
      emit RowFound(row);
      phase_ = Phase::kCounting;
      // Counting covers all rows from row 0, whatever row the finding started at.
      next_ = 0;
      matches_ = 0;
      matchesBefore_ = 0;
      return true;
    }
    // wrapped_ is set once a step carries next_ back to the first row in the search's direction,
    // so a match found after that reports the wrap.
    if (next_ == (forward_ ? 0 : rows_ - 1)) wrapped_ = true;
  }
  if (visited_ < rows_) return false;
  // Nothing anywhere: a typed search gives back the row it started at.
  phase_ = Phase::kIdle;
  status_->setText(QStringLiteral("No match"));
  // Only a typed search goes back to its anchor, and only when the anchor is no longer the current
  // row.
  if (restoreOnFailure_ && typingAnchor_ >= 0 && selection_.currentIndex().row() != typingAnchor_) {
    emit RowFound(static_cast<std::size_t>(typingAnchor_));
  }
  return true;
}

// Counts over up to kRowsBetweenClockReads rows of the budget; true once every row is counted.
bool FindBar::CountInSlice(std::size_t& budget) {
  // next_ is reused as the counting cursor, so the chunk never runs past the last row.
  const std::size_t rows = std::min({kRowsBetweenClockReads, budget, rows_ - next_});
  budget -= rows;
  const std::size_t end = next_ + rows;
  for (; next_ < end; ++next_) {
    if (Holds(next_)) {
      ++matches_;
      // matchesBefore_ counts the matches on rows before the one found, so that match's position
      // is matchesBefore_ + 1.
      if (next_ < found_) ++matchesBefore_;
    }
  }
  if (next_ < rows_) return false;
  phase_ = Phase::kIdle;
  ShowCount();
  return true;
}

bool FindBar::Holds(std::size_t row) const {
  // With a display filter set, a row counts only if the filter shows it, so hidden rows are
  // neither found nor counted.
  return model_.RowHolds(row, needle_) && (shown_ == nullptr || shown_->ShownRowOf(row).has_value());
}

void FindBar::ShowCount() {
  // Example: a match found at the third of 1200 matches shows "3 of 1,200" in an English locale,
  // since %L adds locale digit grouping.
  QString text = QStringLiteral("%L1 of %L2").arg(matchesBefore_ + 1).arg(matches_);
  if (wrapped_) text += QStringLiteral(", search wrapped");
  status_->setText(text);
}

}  // namespace quorrin
