#include "app/listing_runner.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <exception>

#include "app/listing_model.h"
#include "app/qt_text.h"

namespace quorrin {

// Receives the rows of the listing: into the model's store, with the title
// and the coalesced repaints; the walk stops when a repaint says so.
class ListingRunner::RowSink : public ListingSink {
 public:
  explicit RowSink(ListingRunner& runner) : runner_(runner) {}

  void SetTitle(std::string_view title) override { emit runner_.TitleChanged(FromEnginePath(title)); }
  void Clear() override {
    // The runner empties the model before it lists; views hear of it once.
    if (Store().RowCount() != 0) runner_.model_.Clear();
  }
  // The store's own calls, named so that the compiler calls them directly:
  // the walk makes these for every row.
  void AddRow(std::string_view address) override { Store().RowStore::AddRow(address); }
  std::size_t LastIndex() const override { return runner_.model_.Store().RowStore::LastIndex(); }
  void SetCell(std::size_t row, Column column, std::string_view text) override {
    if (column == kCount) runner_.model_.NoteCountCell(text.size());
    Store().RowStore::SetCell(row, column, text);
  }
  void SetBadCell(std::size_t row, bool bad) override { Store().RowStore::SetBadCell(row, bad); }
  void NoteBadTag(std::size_t row, const BadTagNote& note) override { runner_.model_.NoteBadTag(row, note); }
  bool RedrawNow() override { return runner_.Redraw(); }
  bool WantsFacts() const override { return true; }
  void SetFileFacts(const FileFacts& file) override { Store().SetFileFacts(file); }
  void AddDirectory(const DirectoryFacts& directory) override { Store().AddDirectory(directory); }
  void SetFacts(std::size_t row, const RowFacts& facts) override {
    if (facts.kind == RowKind::kEntry) ++runner_.entriesListed_;
    Store().RowStore::SetFacts(row, facts);
  }
  void Finish() override {
    Store().Finish();
    runner_.model_.ShowNewRows();
  }

 private:
  RowStore& Store() { return runner_.model_.Store(); }

  ListingRunner& runner_;
};

ListingRunner::ListingRunner(ListingModel& model, QObject* parent)
    : QObject(parent), model_(model), sink_(std::make_unique<RowSink>(*this)) {}

ListingRunner::~ListingRunner() = default;

ListingSink& ListingRunner::Sink() { return *sink_; }

ListingOutcome ListingRunner::List(const QString& path, QString& failure) {
  failure.clear();
  if (state_ != State::kIdle) {
    Restart();
    return {};
  }
  ListingOutcome outcome;
  do {
    state_ = State::kListing;
    failure.clear();
    outcome = ListOnce(path, failure);
  } while (state_ == State::kRestarting);
  if (state_ == State::kStopping) {
    state_ = State::kClosed;
    failure.clear();
  } else {
    state_ = State::kIdle;
    if (failure.isEmpty() && outcome.opened && !outcome.Complete() && outcome.stop != Stop::kCancelled) {
      failure = QString::fromStdString(outcome.Message());
    }
  }
  emit Finished();
  return outcome;
}

void ListingRunner::Restart() {
  if (state_ == State::kListing) state_ = State::kRestarting;
}

void ListingRunner::Close() {
  if (state_ == State::kIdle) {
    state_ = State::kClosed;
  } else if (IsListing()) {
    state_ = State::kStopping;
  }
}

ListingOutcome ListingRunner::ListOnce(const QString& path, QString& failure) {
  ListingOutcome outcome;
  if (path.isEmpty()) {
    outcome.opened = false;
    return outcome;
  }
  // The title is the file's name before the file is opened, so that a file
  // that cannot be opened is still named in its window.
  const QString name = QFileInfo(path).fileName();
  emit TitleChanged(name);
  emit FileChanged(nullptr);
  file_.reset();
  model_.Clear();
  entriesListed_ = 0;
  file_ = ReadFile::Open(ToEnginePath(path), outcome.openError);
  if (!file_) {
    outcome.opened = false;
    return outcome;
  }
  emit FileChanged(file_.get());
  emit BusyChanged(true);
  sinceRedraw_.invalidate();
  redrawSpacingMs_ = redrawIntervalMs_;
  try {
    outcome = quorrin::ListTIFF(*file_, ToEnginePath(name), *sink_, limits_);
  } catch (const std::exception& error) {
    // Out of memory, say: the rows listed so far stay, as for any stop.
    failure = QStringLiteral("Processing has stopped: %1").arg(QString::fromLocal8Bit(error.what()));
    model_.Store().Finish();
  }
  model_.ShowNewRows();
  emit BusyChanged(false);
  return outcome;
}

bool ListingRunner::Redraw() {
  if (sinceRedraw_.isValid() && ++redrawCallsUnclocked_ < kRedrawCallsPerClockReading) {
    return state_ == State::kListing;
  }
  redrawCallsUnclocked_ = 0;
  if (!sinceRedraw_.isValid() || sinceRedraw_.elapsed() >= redrawSpacingMs_) {
    QElapsedTimer redrawing;
    redrawing.start();
    model_.ShowNewRows();
    emit Progress(model_.rowCount());
    // Paint what has been listed so far and answer the user: a close or a
    // relist asks the listing to stop here, and what could disturb it (Save
    // As) waits.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    const qint64 costMs = redrawing.elapsed();
    redrawSpacingMs_ = std::max<qint64>(
        redrawIntervalMs_, std::min<qint64>(kMaxRedrawSpacingMs, costMs * kListingTimePerRedrawTime));
    sinceRedraw_.restart();
  }
  return state_ == State::kListing;
}

}  // namespace quorrin
