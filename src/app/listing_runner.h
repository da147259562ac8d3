#pragma once
// ListingRunner: lists one file into a listing model while the window goes on
// answering the user. It keeps the listing's stream (open afterwards, for
// the bytes the details pane shows), its sink and its limits, and one state
// that says whether a listing runs and what is to follow it. A listing that
// the user stops ends as any other, with Stop::kCancelled: the sink asks the
// walk to stop when the event loop it turned has brought a close or a relist.

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <memory>

#include "listing/listing.h"
#include "listing/read_file.h"

namespace quorrin {

class ListingModel;

class ListingRunner : public QObject {
  Q_OBJECT

 public:
  enum class State {
    kIdle,        // no listing runs; one may start
    kListing,     // a listing runs
    kRestarting,  // a listing runs, asked to stop and start over
    kStopping,    // a listing runs, asked to stop for good: its window has closed
    kClosed,      // no listing runs, and none will
  };

  // Repaints while a listing runs come at most this often, not once per entry;
  // between them the window answers the user.
  static constexpr int kDefaultRedrawIntervalMs = 16;
  // A repaint of the window costs milliseconds, more on a slow or busy
  // machine, and the clock that spaces them runs on while other programs
  // have the processor: at a fixed interval, repaints took half of a
  // million-row listing's time, and the more the busier the machine. So the
  // listing runs at least this many times as long as the last repaint took
  // before the next, up to kMaxRedrawSpacingMs, so that the window still
  // answers the user several times a second.
  static constexpr int kListingTimePerRedrawTime = 8;
  static constexpr int kMaxRedrawSpacingMs = 100;
  // The walk asks for a redraw after every entry; the clock is read only at
  // every so many of them, since reading it at each cost a few per cent of a
  // listing, and so many entries take far less than a redraw interval.
  static constexpr int kRedrawCallsPerClockReading = 64;

  ListingRunner(ListingModel& model, QObject* parent);
  ~ListingRunner() override;

  // Lists the file at path into the model and returns when the listing has
  // ended, after as many fresh starts as were asked for meanwhile. failure
  // says what the user should be told: the stop message of a listing that
  // stopped early, or a fault of the program; nothing for a file that could
  // not be opened (the outcome says why), for a listing the user stopped or
  // for one that completed. While a listing runs this asks it to start over
  // and returns at once; once closed it lists nothing.
  ListingOutcome List(const QString& path, QString& failure);
  // Asks a running listing to stop and start over once it has stopped.
  void Restart();
  // Stops a running listing for good; nothing is listed any more.
  void Close();

  State CurrentState() const { return state_; }
  bool IsListing() const {
    return state_ == State::kListing || state_ == State::kRestarting || state_ == State::kStopping;
  }

  // Bounds and options; a change takes effect with the next listing.
  void SetLimits(const ListingLimits& limits) { limits_ = limits; }
  const ListingLimits& Limits() const { return limits_; }
  void SetRedrawInterval(int milliseconds) { redrawIntervalMs_ = milliseconds; }

  // Where the walk writes the rows: into the model, with the repaints and
  // the title on their way to the window.
  ListingSink& Sink();
  // Entries the last listing listed, in every directory.
  std::size_t EntriesListed() const { return entriesListed_; }

 signals:
  // The window's title: the file's name as the listing gives it.
  void TitleChanged(const QString& title);
  // The stream the rows were read from, for reading the bytes behind them;
  // nullptr when there is none (the file could not be opened, or a new
  // listing is about to replace it).
  void FileChanged(ReadFile* file);
  void BusyChanged(bool busy);
  // Rows listed so far, each time they are shown while the listing runs.
  void Progress(int rows);
  // List has returned: no listing runs any more.
  void Finished();

 private:
  class RowSink;

  ListingOutcome ListOnce(const QString& path, QString& failure);
  // Shows the rows listed so far and turns the event loop, at most once a
  // redraw interval; false once the user has asked the listing to stop.
  bool Redraw();

  ListingModel& model_;
  std::unique_ptr<RowSink> sink_;
  ListingLimits limits_;
  std::unique_ptr<ReadFile> file_;
  State state_ = State::kIdle;
  int redrawIntervalMs_ = kDefaultRedrawIntervalMs;
  QElapsedTimer sinceRedraw_;
  qint64 redrawSpacingMs_ = 0;  // until the next repaint: the interval, or more after a costly repaint
  int redrawCallsUnclocked_ = 0;
  std::size_t entriesListed_ = 0;
};

}  // namespace quorrin
