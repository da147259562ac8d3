#include "app/filter_bar.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QInputMethodEvent>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTextCharFormat>
#include <QTimer>
#include <algorithm>
#include <string>
#include <utility>
#include <variant>

#include "app/filtered_rows.h"
#include "app/list_view.h"
#include "app/listing_model.h"
#include "check/check.h"

namespace quorrin {

namespace {

// Rows looked at between two looks at the clock.
constexpr std::size_t kRowsBetweenClockReads = 1024;
// Rows a slice looks at, and so at most adds to the view: as many as the
// view takes in about kAddMilliseconds, which grows with the rows it holds.
constexpr std::size_t kFewestAdded = std::size_t{1} << 10;
constexpr std::size_t kMostAdded = std::size_t{1} << 16;
constexpr qint64 kAddMilliseconds = 4;

// The field's tint, as packet analysers tint theirs: green for an expression
// that applies, red for a wrong one.
constexpr QColor kGoodExpressionColour{220, 255, 220};
constexpr QColor kWrongExpressionColour{255, 215, 215};
constexpr QColor kWrongPartColour{200, 0, 0};

// Underlines characters [start, start + length) of the field, or clears
// every mark (length 0). A line edit takes marks on its text only from an
// input method, so they come as one.
void MarkText(QLineEdit& edit, int start, int length) {
  QList<QInputMethodEvent::Attribute> marks;
  if (length > 0) {
    QTextCharFormat format;
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(kWrongPartColour);
    format.setForeground(kWrongPartColour);
    marks << QInputMethodEvent::Attribute(QInputMethodEvent::TextFormat, start - edit.cursorPosition(), length,
                                          format);
  }
  QInputMethodEvent event(QString(), marks);
  QCoreApplication::sendEvent(&edit, &event);
}

void Tint(QLineEdit& edit, const std::optional<QColor>& colour) {
  QPalette palette = edit.palette();
  palette.setColor(QPalette::Base, colour.value_or(QPalette().color(QPalette::Base)));
  if (colour) palette.setColor(QPalette::Text, Qt::black);  // dark themes: black on the light tint
  else palette.setColor(QPalette::Text, QPalette().color(QPalette::Text));
  edit.setPalette(palette);
}

}  // namespace

FilterBar::FilterBar(const ListingModel& model, const QItemSelectionModel& selection, QWidget* parent)
    : QWidget(parent), model_(model), selection_(selection) {
  setObjectName(QStringLiteral("FilterBar"));
  constexpr int kPadding = ListView::kRowPadding;
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(kPadding, kPadding / 2, kPadding, kPadding / 2);
  auto* label = new QLabel(QStringLiteral("Filter:"), this);
  edit_ = new QLineEdit(this);
  edit_->setObjectName(QStringLiteral("FilterEdit"));
  edit_->setClearButtonEnabled(true);
  edit_->setPlaceholderText(QStringLiteral("dir ^= IFD0/Exif && problem"));
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("FilterStatus"));
  status_->setTextFormat(Qt::PlainText);
  auto* closeButton = new QPushButton(QStringLiteral("Close"), this);
  closeButton->setFocusPolicy(Qt::NoFocus);
  label->setBuddy(edit_);
  row->addWidget(label);
  row->addWidget(edit_, 3);
  row->addWidget(status_, 2);
  row->addWidget(closeButton);
  hide();

  shown_ = new FilteredRows(model_, this);
  slices_ = new QTimer(this);
  slices_->setInterval(0);
  connect(slices_, &QTimer::timeout, this, &FilterBar::RunSlice);
  // A new listing: its rows are looked at from the first.
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
    if (Showing()) Start();
  });
  // Rows the listing adds are looked at as they come.
  connect(&model_, &QAbstractItemModel::rowsInserted, this, &FilterBar::Resume);

  // The row the user chose, not one the filter made current, is the one kept.
  connect(&selection_, &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& current) {
    if (!keeping_ && current.isValid()) chosen_ = static_cast<std::size_t>(current.row());
  });
  connect(&model_, &QAbstractItemModel::modelReset, this, [this] { chosen_.reset(); });

  connect(edit_, &QLineEdit::textChanged, this, &FilterBar::Apply);
  connect(closeButton, &QPushButton::clicked, this, &FilterBar::Close);
  auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
  escape->setContext(Qt::WidgetWithChildrenShortcut);
  connect(escape, &QShortcut::activated, this, &FilterBar::Close);
}

void FilterBar::Open() {
  show();
  edit_->setFocus();
  edit_->selectAll();
}

void FilterBar::Close() {
  // A filter hidden with its bar would hide rows without a word.
  edit_->clear();
  hide();
  emit Closed();
}

void FilterBar::SetListing(bool listing) {
  listing_ = listing;
  if (!listing) Resume();
}

void FilterBar::Resume() {
  if (Showing() && !running_ && !awaitingFindings_) {
    running_ = true;
    slices_->start();
  }
}

bool FilterBar::Running() const { return running_ || awaitingFindings_; }

void FilterBar::Apply(const QString& text) {
  const QByteArray utf8 = text.toUtf8();
  if (text.trimmed().isEmpty()) {
    Stop();
    ClearError();
    Tint(*edit_, std::nullopt);
    status_->clear();
    if (filter_) {
      // Every row again, added to the view in slices as a listing adds
      // them: handing the view millions of rows at once would stop the
      // window for a fifth of a second.
      filter_.reset();
      everyRow_ = true;
      keep_ = chosen_;
      Start();
    }
    return;
  }
  auto parsed = RowFilter::Parse(std::string_view(utf8.constData(), static_cast<std::size_t>(utf8.size())));
  if (auto* error = std::get_if<FilterError>(&parsed)) {
    // The rows of the last expression that applied stay.
    ShowError(text, *error);
    return;
  }
  ClearError();
  Tint(*edit_, kGoodExpressionColour);
  filter_ = std::get<RowFilter>(std::move(parsed));
  everyRow_ = false;
  keep_ = chosen_;
  Start();
}

void FilterBar::ShowError(const QString& text, const FilterError& error) {
  // Positions in the text are bytes of UTF-8; the field counts characters.
  const QByteArray utf8 = text.toUtf8();
  const auto characters = [&utf8](std::size_t bytes) {
    return static_cast<int>(QString::fromUtf8(utf8.left(static_cast<qsizetype>(bytes))).size());
  };
  int start = characters(error.position);
  int length = characters(error.position + error.length) - start;
  if (length == 0) {
    // Nothing there (the end): the character before is marked.
    while (start > 0 && text.at(start - 1).isSpace()) --start;
    start = std::max(0, start - 1);
    length = text.isEmpty() ? 0 : 1;
  }
  error_ = error;
  Tint(*edit_, kWrongExpressionColour);
  MarkText(*edit_, start, length);
  status_->setText(QStringLiteral("Column %1: %2").arg(characters(error.position) + 1).arg(QString::fromStdString(error.message)));
  status_->setToolTip(status_->text());
}

void FilterBar::ClearError() {
  if (!error_) return;
  error_.reset();
  MarkText(*edit_, 0, 0);
  status_->setToolTip(QString());
}

void FilterBar::SetFindings(const check::CheckReport* report) {
  if (report == report_) return;
  report_ = report;
  findings_.reset();
  if (report != nullptr) {
    std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
    ranges.reserve(report->findings.size());
    for (const check::Finding& finding : report->findings) ranges.emplace_back(finding.address, finding.length);
    findings_.emplace(std::move(ranges));
  }
  if (filter_ && filter_->UsesProblems()) Start();
}

void FilterBar::Stop() {
  slices_->stop();
  running_ = false;
  awaitingFindings_ = false;
}

void FilterBar::Start() {
  Stop();
  next_ = 0;
  blocks_.clear();
  matches_ = 0;
  shown_->Clear();
  emit ShownRowsChanged(*shown_);
  if (filter_ && filter_->UsesProblems() && !findings_) {
    // The check runs on its own thread; the rows are looked at once its findings are in.
    awaitingFindings_ = true;
    status_->setText(QStringLiteral("Waiting for the check of the file\u2026"));
    emit FindingsWanted();
    return;
  }
  running_ = true;
  RunSlice();
  if (running_) slices_->start();
}

void FilterBar::RunSlice() {
  QElapsedTimer clock;
  clock.start();
  // While the listing runs, its last row may still gain cells.
  const auto rows = static_cast<std::size_t>(std::max(0, model_.rowCount() - (listing_ ? 1 : 0)));
  std::size_t budget = std::min(sliceRows_, rowsToAdd_);
  std::vector<std::uint32_t> batch;
  while (next_ < rows && budget > 0) {
    const std::size_t end = next_ + std::min({kRowsBetweenClockReads, budget, rows - next_});
    budget -= end - next_;
    for (; next_ < end; ++next_) LookAt(next_, batch);
    if (clock.elapsed() >= kSliceMilliseconds) break;
  }
  clock.restart();
  shown_->Append(batch);
  const qint64 took = clock.elapsed();
  if (took > kAddMilliseconds) rowsToAdd_ = std::max(kFewestAdded, rowsToAdd_ / 2);
  if (took < kAddMilliseconds / 2) rowsToAdd_ = std::min(kMostAdded, rowsToAdd_ * 2);
  if (next_ >= rows) {
    running_ = false;
    slices_->stop();
  }
  KeepCurrentRow();
  ShowProgress();
}

void FilterBar::LookAt(std::size_t row, std::vector<std::uint32_t>& batch) {
  const auto number = static_cast<std::uint32_t>(row);
  if (everyRow_) {
    batch.push_back(number);
    return;
  }
  const RowStore& store = model_.Store();
  const RowFacts facts = store.Facts(row);
  if (facts.kind == RowKind::kEntryCount) blocks_.push_back(Block{facts.directory, number});
  const auto own = [this, &facts] {
    return std::find_if(blocks_.rbegin(), blocks_.rend(),
                        [&facts](const Block& block) { return block.directory == facts.directory; });
  };
  const bool matched = filter_->Matches(store, row, findings_ ? &*findings_ : nullptr);
  if (matched) {
    ++matches_;
    // Every block open here shows its count row first, so that rows stay in order.
    for (Block& block : blocks_) {
      if (block.countShown) continue;
      block.countShown = true;
      if (block.countRow != number) batch.push_back(block.countRow | FilteredRows::kContext);
    }
    batch.push_back(number);
    if (const auto block = own(); block != blocks_.rend()) block->matched = true;
  }
  if (facts.kind == RowKind::kNextIfdOffset || facts.kind == RowKind::kEnd) {
    const auto block = own();
    if (block == blocks_.rend()) return;
    if (block->matched && !matched) batch.push_back(number | FilteredRows::kContext);
    blocks_.erase(std::prev(block.base()), blocks_.end());
  }
}

void FilterBar::KeepCurrentRow() {
  if (!keep_) return;
  const std::optional<int> nearest = shown_->NearestShownRow(*keep_);
  if (!nearest) {
    if (!Running()) keep_.reset();
    return;
  }
  const std::size_t row = shown_->ListingRow(*nearest);
  // Rows come in order: a row shown at or after the kept one is the nearest for good.
  if (row < *keep_ && Running()) return;
  keep_.reset();
  EmitKept(row);
}

void FilterBar::EmitKept(std::size_t row) {
  keeping_ = true;
  emit RowKept(row);
  keeping_ = false;
}

void FilterBar::ShowProgress() {
  const int rows = model_.rowCount();
  if (everyRow_) {
    if (running_) {
      status_->setText(QStringLiteral("Showing every row\u2026 %1 %")
                           .arg(rows > 0 ? static_cast<int>(static_cast<double>(next_) * 100.0 / rows) : 0));
    } else {
      status_->clear();
    }
  } else if (running_) {
    const int percent = rows > 0 ? static_cast<int>(static_cast<double>(next_) * 100.0 / rows) : 0;
    status_->setText(QStringLiteral("Filtering\u2026 %1 %, %L2 rows match").arg(percent).arg(matches_));
  } else {
    status_->setText(QStringLiteral("%L1 of %L2 rows match").arg(matches_).arg(rows));
  }
}

}  // namespace quorrin
