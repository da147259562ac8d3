#pragma once
// ListTIFF: the listing of one file, header and IFD chain, written row by row
// into a ListingSink. Faults of the file are outcomes: the walk stops with a
// message and every row listed so far stays.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "listing/directory_kind_id.h"
#include "listing/ifd_entry.h"
#include "listing/listing_row.h"
#include "listing/position_stack.h"
#include "listing/read_file.h"

namespace quorrin {

// Why a listing stopped before its chain ended at a next offset of 0.
enum class Stop {
  kNone,
  kUnreadableEntry,
  kTooManyBadTags,
  kFirstOffsetPastEnd,
  kOffsetPastEnd,
  kChainLoop,
  kSizeLimit,
  kBadBigTiffHeader,
  kCancelled,  // the sink asked to stop
};

std::string_view StopMessage(Stop stop);

// Which of ListingLimits' bounds a listing stopped at (Stop::kSizeLimit).
enum class SizeBound { kNone, kRows, kCellBytes, kReadCost };

// Bounds that keep a hostile file from multiplying rows without end.
struct ListingLimits {
  std::size_t maxRows = 10'000'000;
  std::uint64_t maxCellBytes = std::uint64_t{1} << 30;
  int maxBadEntries = 100;
  // Bounds the work of reading and rendering (ReadFile::ReadCost), which
  // rows and cell text alone do not: many pointers to one directory whose
  // entries each render 64 KiB of values, shown or not, would otherwise keep
  // a small file listing for hours.
  std::uint64_t maxReadCost = std::uint64_t{1} << 28;
  // Also walk, in place below their entries, the SubIFD trees, the
  // Interoperability directory of Exif, and Exif and GPS inside sub-IFDs.
  bool subIfds = false;
  // Also list, below the Maker note entry of Exif and a DNG's copy of the
  // note, the header and directories of every maker note in a known form.
  bool makerNotes = false;
  // Walk on past the listing's own stops (too many entries out of order,
  // an unreadable entry, which then ends only its directory), to the end of
  // every chain, as the byte map and the check do; the first such stop is
  // kept in ListingOutcome::listingStop.
  bool wholeWalk = false;
  // A main, sub-IFD, Exif, GPS or Interoperability directory whose entries
  // are mostly nonsense (EntryTally) is its count and its next offset
  // only: no entry rows, and nothing its entries point to is walked. Its
  // count row says so (RowFacts::nonsense). For the byte map and the check,
  // whose walk lists no rows that anyone reads; a listing lists every entry.
  bool summariseNonsense = false;
};

struct DirectoryKind;

// Where a directory is being read: its offsets count from base and its
// numbers are in its own byte order. The stream carries the byte order while
// the directory is listed; SavedPosition restores it on the way out.
struct DirectoryCursor {
  std::uint64_t offset = 0;  // where the entry count lies
  std::uint64_t base = 0;
  bool littleEndian = false;
  Layout layout = Layout::kClassic;
  // Inside a maker note, the bytes of its directories end with the note's:
  // no entry past it is read, and no directory outside the note is listed.
  std::uint64_t end = UINT64_MAX;
  MakerNoteFacts note;
  // Each entry's values lie at its own address plus its offset (a form of
  // maker note), not at base plus the offset.
  bool entryBased = false;
  // The kind of the block being listed, as the directory's facts give it.
  DirectoryKindId kind = DirectoryKindId::kMain;
  // What a prologue decides from the bytes it read: the kind that lists the
  // directory in place of the block's own (a maker note's form), or that no
  // directory follows, the prologue having listed the block whole.
  const DirectoryKind* body = nullptr;
  bool listsDirectory = true;
};

// What the walks and dictionaries share while one listing runs: the stream,
// the saved positions and the rows. Writers write only the row added last.
class Listing {
 public:
  Listing(ReadFile& file, ListingSink& sink, const ListingLimits& limits);

  ReadFile& File() { return file_; }
  PositionStack& Positions() { return positions_; }
  const ListingLimits& Limits() const { return limits_; }

  // Classic or BigTIFF, as the header says.
  Layout FileLayout() const { return layout_; }
  void SetLayout(Layout layout) { layout_ = layout; }

  // Adds a row with its Address and what it stands for: the length bytes at
  // position (a row without an Address: none, length 0, and position the
  // offset it names). False, with nothing added, once the listing has
  // reached its size limit or the sink has asked to stop; Refusal says which.
  [[nodiscard]] bool AddRow(std::uint64_t position, RowKind kind, std::uint64_t length) {
    // Inline, so that a listing without facts pays one test for them.
    return wantsFacts_ ? AddRowWithFacts(position, kind, length) : AddRow(position);
  }
  // The same, for a caller that knows at compile time whether the sink
  // keeps facts (WantsFacts).
  template <bool kFacts>
  [[nodiscard]] bool AddRowOf(std::uint64_t position, RowKind kind, std::uint64_t length) {
    if constexpr (kFacts) {
      return AddRowWithFacts(position, kind, length);
    } else {
      return AddRow(position);
    }
  }
  [[nodiscard]] bool AddUnaddressedRow(RowKind kind, std::uint64_t offset);
  Stop Refusal() const { return cancelled_ ? Stop::kCancelled : Stop::kSizeLimit; }
  // Where the walk stops, for a stop that has a place (ListingOutcome::stopAddress).
  void StopAt(std::uint64_t address) { stopAddress_ = address; }
  std::uint64_t StopAddress() const { return stopAddress_; }
  // The bound that refused the last row, if any.
  SizeBound BoundReached() const;
  std::size_t LastIndex() const { return lastIndex_; }
  void SetCell(Column column, std::string_view text);
  void SetBadCell(bool bad) { sink_.SetBadCell(lastIndex_, bad); }
  void NoteBadTag(const BadTagNote& note) { sink_.NoteBadTag(lastIndex_, note); }
  void Redraw() {
    if (!sink_.RedrawNow()) {
      cancelled_ = true;
      rowLimit_ = 0;  // refuses every further row
    }
  }
  void Clear() { sink_.Clear(); }

  // Facts, for sinks that keep them; the rest of the listing does not pay
  // for them. Values and targets belong to the row added last.
  bool WantsFacts() const { return wantsFacts_; }
  // False when the sink reads no cell but the Identification.
  bool WantsCellText() const { return wantsCellText_; }
  void SetValues(const ValueBytes& values) {
    pending_.hasValues = true;
    pending_.values = values;
  }
  void SetCount(std::uint64_t count) { pending_.count = count; }
  void SetNonsense() { pending_.nonsense = true; }
  void SetKnownTag(bool known) { pending_.knownTag = known; }
  void SetEntry(const IfdEntry& entry) {
    pending_.tag = static_cast<std::uint16_t>(entry.TagId);
    pending_.fieldType = static_cast<std::uint16_t>(entry.FieldType);
    pending_.count = entry.Count;
    pending_.field = entry.Field;
  }
  void AddTarget(std::uint64_t offset) { targets_.push_back(offset); }
  void SetFileFacts(const FileFacts& facts) { sink_.SetFileFacts(facts); }
  // Hands the facts of the row added last to the sink.
  void FlushFacts();

  // The directory whose rows are being listed, as the facts name it. A walk
  // enters a directory before its rows and leaves it after them; the path
  // grows by one element a level ("IFD0", then "/Exif").
  struct DirectoryScope {
    std::uint32_t previous;
    std::size_t pathSize;
  };
  // number: appended to the element where it is not negative; chainIndex:
  // ".1", ".2", ... for the directories a block's chain leads to.
  DirectoryScope EnterDirectory(std::string_view pathElement, std::int64_t number, std::int64_t chainIndex,
                                const DirectoryCursor& cursor);
  // Tells the sink again of the directory being listed, once a prologue has
  // found where its count lies, its base or its byte order.
  void UpdateDirectory(const DirectoryCursor& cursor);
  void LeaveDirectory(const DirectoryScope& scope);
  const std::string& DirectoryPath() const { return path_; }

  // Counts an entry out of order; true once more than the limit allow.
  bool CountBadEntry() { return ++badEntries_ > limits_.maxBadEntries; }
  // How many more entries out of order the limit allows.
  int BadEntriesLeft() const { return std::max(limits_.maxBadEntries - badEntries_, 0); }
  // A stop of the listing's own at address: true when it ends the walk,
  // false when the walk goes on past it (ListingLimits::wholeWalk).
  bool EndsWalk(Stop stop, std::uint64_t address);
  Stop ListingStop() const { return listingStop_; }
  std::uint64_t ListingStopAddress() const { return listingStopAddress_; }

  // How deep sub-IFD blocks nest, the main directory's entries being depth 0.
  static constexpr std::size_t kMaxDepth = 8;

  // The tags of the directory being listed at a depth, in order; reused
  // from one directory to the next.
  std::vector<std::uint16_t>& DirectoryTags(std::size_t depth) { return directoryTags_[depth]; }

  // Directories listed so far, for the walk of sub-IFDs: true when offset
  // was already listed, which it then is in any case.
  bool ListedBefore(std::uint64_t directoryOffset) {
    return !listedDirectories_.insert(directoryOffset).second;
  }

  // The camera's make, as the walk last read it, for the maker notes that
  // only the make tells apart; kept only when maker notes are listed.
  const std::string& Make() const { return make_; }
  void SetMake(std::string_view make);

  // A reused buffer for composing cell text.
  std::string& Scratch() {
    scratch_.clear();
    return scratch_;
  }

 private:
  bool Admits() const {
    return rows_ < rowLimit_ && cellBytes_ <= limits_.maxCellBytes && file_.ReadCost() <= limits_.maxReadCost;
  }
  bool AddRow(std::uint64_t position);
  bool AddRowWithFacts(std::uint64_t position, RowKind kind, std::uint64_t length);
  bool AddRowText(std::string_view address);
  void BeginFacts(RowKind kind, std::uint64_t start, std::uint64_t length);

  ReadFile& file_;
  ListingSink& sink_;
  ListingLimits limits_;
  PositionStack positions_;
  std::size_t rows_ = 0;
  bool cancelled_ = false;
  std::size_t rowLimit_;  // the limit's row count, 0 once the sink asks to stop
  bool wantsFacts_ = false;
  bool wantsCellText_ = true;
  RowFacts pending_;
  bool hasPending_ = false;
  std::size_t factsRow_ = 0;
  std::vector<std::uint64_t> targets_;
  std::uint32_t directory_ = kNoDirectory;
  std::uint32_t directories_ = 0;
  std::string path_;
  std::size_t lastIndex_ = 0;  // the sink's LastIndex, asked once per row
  std::uint64_t cellBytes_ = 0;
  int badEntries_ = 0;
  std::uint64_t stopAddress_ = 0;
  Stop listingStop_ = Stop::kNone;
  std::uint64_t listingStopAddress_ = 0;
  std::string scratch_;
  std::string make_;
  Layout layout_ = Layout::kClassic;
  std::array<std::vector<std::uint16_t>, kMaxDepth + 1> directoryTags_;
  std::unordered_set<std::uint64_t> listedDirectories_;
};

// Writes the raw cells Tag, Type, Count and V/Off. of an entry row. A padded
// V/Off. has the width of the value field: 8 digits, 16 in a BigTIFF.
void WriteRawCells(Listing& listing, const IfdEntry& entry, bool paddedValueOffset = true);

struct ListingOutcome {
  bool opened = true;
  Stop stop = Stop::kNone;
  std::string openError;  // why the file could not be opened
  // Where the walk stopped: the entry it could not read, or the one out of
  // order once too often; the IFD offset past the end of the file or met
  // before. 0 for the other stops.
  std::uint64_t stopAddress = 0;
  std::uint64_t fileSize = 0;
  // For kSizeLimit: the bound reached and its value; for kTooManyBadTags,
  // the most entries out of order a listing goes on past.
  SizeBound sizeBound = SizeBound::kNone;
  std::uint64_t sizeBoundValue = 0;
  // A walk that went on past the listing's own stops (ListingLimits::
  // wholeWalk): the first it met and where, as the listing of the file
  // stops there; kNone when the listing would not stop on its own.
  Stop listingStop = Stop::kNone;
  std::uint64_t listingStopAddress = 0;

  // True when the chain ended at a next offset of 0.
  bool Complete() const { return opened && stop == Stop::kNone; }
  std::string Message() const { return opened ? std::string(StopMessage(stop)) : openError; }
  // Where and why the walk stopped, in a sentence; empty when it did not stop
  // or was stopped by the user.
  std::string StopDetail() const;
};

// Lists the file at path; the title is its name without folder.
ListingOutcome ListTIFF(const std::string& path, ListingSink& sink, const ListingLimits& limits = {});
// Lists an open stream under the given title. The stream stays open, so that
// the caller may read the bytes behind the rows afterwards.
ListingOutcome ListTIFF(ReadFile& file, std::string_view title, ListingSink& sink,
                        const ListingLimits& limits = {});

}  // namespace quorrin
