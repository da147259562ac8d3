/*
 * Lists one TIFF or BigTIFF file into a ListingSink: the header's rows (byte order, identifier,
 * and the offset rows), then each main directory of the IFD chain, until a next offset of 0 or a
 * stop. Listing holds what the walk shares: the row, cell-byte and read-cost counters that Admits
 * checks before each row, the facts pending for the row added last, and the path of the directory
 * being listed. Writers call AddRow first and then SetCell, which writes into the row added last.
 * Each row's pending facts go to the sink when the next row begins, and the last row's facts go at
 * the end, before the sink's Finish.
 */
#include "listing/listing.h"

#include <unordered_set>
#include <vector>

#include "listing/directory_kind.h"
#include "listing/directory_walk.h"
#include "listing/read_tag.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

// Compared against a word read first byte high, so each mark is its two bytes in file order.
constexpr std::uint16_t kLittleEndianMark = 0x4949;  // "II"
constexpr std::uint16_t kBigEndianMark = 0x4D4D;     // "MM"
constexpr std::uint16_t kBigTiffIdentifier = 43;
constexpr std::uint16_t kBigTiffOffsetSize = 8;

// A stop other than kNone means no directory is walked.
struct Header {
  std::uint64_t firstOffset = 0;
  Stop stop = Stop::kNone;
};

// The header's rows after the identifier: a classic file's first IFD offset,
// or a BigTIFF's offset size, reserved word and 8-byte first IFD offset.
Header ListOffsetRows(Listing& listing, bool bigTiff) {
  ReadFile& file = listing.File();
  Header header;
  bool validBigTiff = true;
  if (bigTiff) {
    // The layout is set before the first-offset row, so that SizesOf gives that row 8 bytes.
    listing.SetLayout(Layout::kBigTiff);
    if (!listing.AddRow(file.Position(), RowKind::kOffsetSize, 2)) return {0, listing.Refusal()};
    const std::uint16_t offsetSize = file.ReadU16();
    listing.SetCell(kIdentification, "Offset size");
    listing.SetCell(kValue, DecimalText(offsetSize));
    if (!listing.AddRow(file.Position(), RowKind::kReserved, 2)) return {0, listing.Refusal()};
    const std::uint16_t reserved = file.ReadU16();
    listing.SetCell(kIdentification, "Reserved");
    listing.SetCell(kValue, DecimalText(reserved));
    // Both rows are listed whatever they hold. A bad header still lists its first offset before
    // the stop is returned, so the rows stay for the reader to see.
    validBigTiff = offsetSize == kBigTiffOffsetSize && reserved == 0;
  }
  // This is 4 in a classic file and 8 in a BigTIFF.
  const std::uint64_t offsetSize = SizesOf(listing.FileLayout()).offset;
  if (!listing.AddRow(file.Position(), RowKind::kFirstIfdOffset, offsetSize)) return {0, listing.Refusal()};
  header.firstOffset = ReadOffset(file, listing.FileLayout());
  listing.SetCell(kIdentification, "First IFD offset");
  listing.SetCell(kValue, HexText(header.firstOffset));
  if (listing.WantsFacts()) {
    // The first offset becomes this row's target only when it is not 0, since 0 ends the chain.
    if (header.firstOffset != 0) listing.AddTarget(header.firstOffset);
    listing.SetFileFacts({file.Length(), file.LittleEndian(), bigTiff});
  }
  // If the sink asks to stop here, every further row is refused.
  listing.Redraw();
  if (!validBigTiff) header.stop = Stop::kBadBigTiffHeader;
  return header;
}

// The byte-order and identifier rows, then the offset rows.
Header ListHeader(Listing& listing) {
  ReadFile& file = listing.File();
  // The header is read from byte 0 whatever position the stream was left at.
  file.SetPosition(0);

  if (!listing.AddRow(file.Position(), RowKind::kByteOrder, 2)) return {0, listing.Refusal()};
  // Read first byte high: "II" and "MM" read the same either way, and any
  // other word shows as its bytes in file order.
  file.SetLittleEndian(false);
  const std::uint16_t byteOrder = file.ReadU16();
  listing.SetCell(kTag, HexText(byteOrder));
  // Any word but "II" reads as big-endian, including a word that is neither mark.
  const bool littleEndian = byteOrder == kLittleEndianMark;
  file.SetLittleEndian(littleEndian);
  listing.SetCell(kIdentification, littleEndian ? "Little Endian" : "Big Endian");

  if (!listing.AddRow(file.Position(), RowKind::kIdentifier, 2)) return {0, listing.Refusal()};
  std::uint8_t identifierBytes[2];
  file.ReadBytes(identifierBytes, sizeof identifierBytes);
  // Scratch clears the reused buffer before the identifier's bytes are appended.
  std::string& identifier = listing.Scratch();
  AppendHexText(identifier, identifierBytes[0]);
  AppendHexText(identifier, identifierBytes[1]);
  listing.SetCell(kTag, identifier);
  listing.SetCell(kIdentification, "TIFF identifier");
  // Only a TIFF byte-order mark makes 43 a BigTIFF: any other file is
  // walked as a classic one, as it always was.
  const bool tiffMark = byteOrder == kLittleEndianMark || byteOrder == kBigEndianMark;
  // Decode16 uses the byte order just set. In an "II" file, the bytes 2B 00 decode to 43.
  return ListOffsetRows(listing, tiffMark && file.Decode16(identifierBytes) == kBigTiffIdentifier);
}

Stop WalkFile(Listing& listing) {
  // The sink is cleared so that a second listing into the same sink starts empty.
  listing.Clear();
  const Header header = ListHeader(listing);
  if (header.stop != Stop::kNone) return header.stop;

  const bool walksSubIfds = listing.Limits().subIfds;
  // The width of the count at the start of each directory: 2 bytes classic, 8 BigTIFF.
  const std::uint64_t countSize = SizesOf(listing.FileLayout()).entryCount;
  // Holds every chain offset already met, so that a chain pointing back is caught before it is
  // listed twice.
  std::unordered_set<std::uint64_t> chain;
  std::uint64_t ifdOffset = header.firstOffset;
  for (std::int64_t index = 0; ifdOffset != 0; ++index) {
    // Only the count's width is asked for at the offset. For example, in a 100-byte classic file
    // an offset of 99 leaves 1 byte for a 2-byte count, and the walk stops.
    if (!listing.File().Contains(ifdOffset, countSize)) {
      listing.StopAt(ifdOffset);
      // An empty chain set means the offset came from the header, not from a next-offset row.
      return chain.empty() ? Stop::kFirstOffsetPastEnd : Stop::kOffsetPastEnd;
    }
    // An insert that fails means this offset was met before in this chain.
    if (!chain.insert(ifdOffset).second) {
      listing.StopAt(ifdOffset);
      return Stop::kChainLoop;
    }
    // A directory that a sub-IFD block listed, with the chain that follows it.
    if (walksSubIfds && listing.ListedBefore(ifdOffset)) {
      return AddAlreadyListedRow(listing, ifdOffset) ? Stop::kNone : listing.Refusal();
    }
    std::uint64_t next = 0;
    // ListMainDirectory sets next, which is 0 at the chain's end.
    const Stop stop = ListMainDirectory(listing, ifdOffset, index, next);
    if (stop != Stop::kNone) return stop;
    ifdOffset = next;
  }
  return Stop::kNone;
}

}  // namespace

std::string_view RowKindName(RowKind kind) {
  // Indexed by the enum's value, so the names must keep RowKind's order; index 0 is the empty
  // name.
  static constexpr std::array<std::string_view, kRowKindCount> kNames = {"",
                                                                         "byte-order",
                                                                         "identifier",
                                                                         "offset-size",
                                                                         "reserved",
                                                                         "first-ifd-offset",
                                                                         "entry-count",
                                                                         "entry",
                                                                         "next-ifd-offset",
                                                                         "end",
                                                                         "already-listed",
                                                                         "offset-past-end",
                                                                         "nested-too-deep",
                                                                         "note-header",
                                                                         "note-bytes",
                                                                         "outside-note",
                                                                         "entries-past-note",
                                                                         "implausible-directory"};
  return kNames[static_cast<std::size_t>(kind)];
}

// kNone gives an empty message. Each other stop gives one fixed sentence.
std::string_view StopMessage(Stop stop) {
  switch (stop) {
    case Stop::kNone:
      return {};
    case Stop::kUnreadableEntry:
      return "A really bad error occurred reading a tag. Processing has stopped.";
    case Stop::kTooManyBadTags:
      return "The number of bad tags has exceeded 100. Processing has stopped.";
    case Stop::kFirstOffsetPastEnd:
      return "The first IFD offset points past the end of the file. Processing has stopped.";
    case Stop::kOffsetPastEnd:
      return "The next IFD offset points past the end of the file. Processing has stopped.";
    case Stop::kChainLoop:
      return "The IFD chain returns to a directory already listed. Processing has stopped.";
    case Stop::kSizeLimit:
      return "The listing has reached its size limit. Processing has stopped.";
    case Stop::kBadBigTiffHeader:
      return "The BigTIFF header is not valid. Processing has stopped.";
    case Stop::kCancelled:
      return "The listing was stopped.";
  }
  return {};
}

namespace {

std::string UnsignedText(std::uint64_t value) {
  std::string text;
  AppendUnsignedText(text, value);
  return text;
}

}  // namespace

// Example: kTooManyBadTags with a sizeBoundValue of 100 reads "makes 101 tags out of order, past
// the limit of 100".
std::string ListingOutcome::StopDetail() const {
  const std::string end =
      "the end of the file at 0x" + HexText(fileSize) + " (" + UnsignedText(fileSize) + " bytes)";
  const std::string at = "0x" + HexText(stopAddress);
  switch (stop) {
    case Stop::kUnreadableEntry:
      return "The entry at " + at + " runs past " + end + ".";
    case Stop::kTooManyBadTags:
      return "The entry at " + at + " makes " + UnsignedText(sizeBoundValue + 1) +
             " tags out of order, past the limit of " + UnsignedText(sizeBoundValue) + ".";
    case Stop::kFirstOffsetPastEnd:
    case Stop::kOffsetPastEnd:
      return "The IFD at " + at + " would start past " + end + ".";
    case Stop::kChainLoop:
      return "The IFD at " + at + " has been listed before.";
    case Stop::kSizeLimit:
      // Only kSizeLimit consults sizeBound, which ListTIFF fills only for that stop.
      switch (sizeBound) {
        case SizeBound::kRows:
          return "The listing holds at most " + UnsignedText(sizeBoundValue) + " rows.";
        case SizeBound::kCellBytes:
          return "The listing holds at most " + UnsignedText(sizeBoundValue) + " bytes of text.";
        case SizeBound::kReadCost:
          return "The listing reads and renders at most " + UnsignedText(sizeBoundValue) +
                 " bytes of values.";
        case SizeBound::kNone:
          return {};
      }
      return {};
    case Stop::kBadBigTiffHeader:
      return "A BigTIFF header gives an offset size of 8 and a reserved word of 0.";
    case Stop::kNone:
    case Stop::kCancelled:
      return {};
  }
  return {};
}

// A cancelled listing reports no bound, so Refusal yields kCancelled. Rows are tested against
// limits_.maxRows, not rowLimit_, so the 0 that cancellation sets there never reads as a row
// bound.
SizeBound Listing::BoundReached() const {
  if (cancelled_) return SizeBound::kNone;
  if (rows_ >= limits_.maxRows) return SizeBound::kRows;
  if (cellBytes_ > limits_.maxCellBytes) return SizeBound::kCellBytes;
  if (file_.ReadCost() > limits_.maxReadCost) return SizeBound::kReadCost;
  return SizeBound::kNone;
}

// rowLimit_ starts at the limit's row count; Redraw sets it to 0 on cancellation.
Listing::Listing(ReadFile& file, ListingSink& sink, const ListingLimits& limits)
    : file_(file),
      sink_(sink),
      limits_(limits),
      rowLimit_(limits.maxRows),
      wantsFacts_(sink.WantsFacts()),
      wantsCellText_(sink.WantsCellText()) {}

bool Listing::AddRowText(std::string_view address) {
  // The bounds are checked before anything is counted, so a refused row leaves the counters as
  // they were.
  if (!Admits()) return false;
  ++rows_;
  // Address text counts toward the cell-byte bound like any other cell.
  cellBytes_ += address.size();
  sink_.AddRow(address);
  // The sink is asked for its last index once here, so that SetCell and the facts can reuse it.
  lastIndex_ = sink_.LastIndex();
  return true;
}

bool Listing::AddRow(std::uint64_t position) {
  // A sink that reads no cell text gets an empty Address, with no hex formatting.
  if (!wantsCellText_) return AddRowText({});
  std::string& address = Scratch();
  AppendHexText(address, position);
  return AddRowText(address);
}

void Listing::BeginFacts(RowKind kind, std::uint64_t start, std::uint64_t length) {
  pending_ = RowFacts{};
  pending_.kind = kind;
  pending_.start = start;
  pending_.length = length;
  // The row's facts name the directory entered at the time the row is added.
  pending_.directory = directory_;
  factsRow_ = lastIndex_;
  hasPending_ = true;
}

bool Listing::AddRowWithFacts(std::uint64_t position, RowKind kind, std::uint64_t length) {
  // The bounds are checked before the flush, so a refused row leaves the previous row's facts
  // pending.
  if (!Admits()) return false;
  FlushFacts();
  if (!AddRow(position)) return false;
  BeginFacts(kind, position, length);
  return true;
}

bool Listing::AddUnaddressedRow(RowKind kind, std::uint64_t offset) {
  if (!Admits()) return false;
  if (wantsFacts_) FlushFacts();
  // An unaddressed row has length 0 and keeps the offset it names as its start.
  if (!AddRowText({})) return false;
  if (wantsFacts_) BeginFacts(kind, offset, 0);
  return true;
}

void Listing::FlushFacts() {
  if (!hasPending_) return;
  // Targets added since the row began belong to it; clearing them starts the next row empty.
  pending_.targets = targets_;
  sink_.SetFacts(factsRow_, pending_);
  targets_.clear();
  hasPending_ = false;
}

Listing::DirectoryScope Listing::EnterDirectory(std::string_view pathElement, std::int64_t number,
                                                std::int64_t chainIndex, const DirectoryCursor& cursor) {
  // The scope is taken before any change, so that LeaveDirectory restores the path and directory.
  // Without facts nothing changes, and the scope restores what is already there.
  const DirectoryScope scope{directory_, path_.size()};
  if (!wantsFacts_) return scope;
  path_ += pathElement;
  // Example: "SubIFD", number 0, chainIndex 2 appends "SubIFD0.2". A number of -1 adds no digits,
  // and a chainIndex of 0 adds no suffix.
  if (number >= 0) AppendDecimalText(path_, number);
  if (chainIndex > 0) {
    path_ += '.';
    AppendDecimalText(path_, chainIndex);
  }
  directory_ = directories_++;
  UpdateDirectory(cursor);
  return scope;
}

void Listing::UpdateDirectory(const DirectoryCursor& cursor) {
  if (!wantsFacts_) return;
  DirectoryFacts facts;
  facts.id = directory_;
  facts.path = path_;
  facts.offset = cursor.offset;
  facts.base = cursor.base;
  facts.littleEndian = cursor.littleEndian;
  facts.bigTiff = cursor.layout == Layout::kBigTiff;
  facts.note = cursor.note;
  facts.kind = cursor.kind;
  // The dictionary comes from the kind a prologue chose, where it chose one, and otherwise from
  // the block's own kind.
  facts.dictionary = (cursor.body != nullptr ? *cursor.body : KindOf(cursor.kind)).dictionary;
  sink_.AddDirectory(facts);
}

void Listing::LeaveDirectory(const DirectoryScope& scope) {
  directory_ = scope.previous;
  path_.resize(scope.pathSize);
}

bool Listing::EndsWalk(Stop stop, std::uint64_t address) {
  // Only the first of the listing's own stops is kept, along with its address.
  if (listingStop_ == Stop::kNone) {
    listingStop_ = stop;
    listingStopAddress_ = address;
  }
  // With wholeWalk the stop is recorded but the walk goes on, and stopAddress stays untouched.
  if (limits_.wholeWalk) return false;
  StopAt(address);
  return true;
}

void Listing::SetMake(std::string_view make) { make_ = make; }

void Listing::SetCell(Column column, std::string_view text) {
  // Every cell's text counts toward the cell-byte bound, whether or not the sink keeps it.
  cellBytes_ += text.size();
  sink_.SetCell(lastIndex_, column, text);
}

void WriteRawCells(Listing& listing, const IfdEntry& entry, bool paddedValueOffset) {
  if (!listing.WantsCellText()) return;
  std::string& text = listing.Scratch();
  AppendDecimalText(text, entry.TagId);
  listing.SetCell(kTag, text);
  text.clear();
  AppendDecimalText(text, entry.FieldType);
  listing.SetCell(kType, text);
  text.clear();
  AppendUnsignedText(text, entry.Count);
  listing.SetCell(kCount, text);
  text.clear();
  // A padded V/Off. has the value field's width: 16 hex digits in a BigTIFF and 8 in a classic
  // file. An unpadded one has only its significant digits.
  if (paddedValueOffset && entry.layout == Layout::kBigTiff) {
    AppendHex16Text(text, static_cast<std::uint64_t>(entry.ValueOffset));
  } else if (paddedValueOffset) {
    AppendHex8Text(text, static_cast<std::uint64_t>(entry.ValueOffset));
  } else {
    AppendHexText(text, static_cast<std::uint64_t>(entry.ValueOffset));
  }
  listing.SetCell(kValueOffset, text);
}

ListingOutcome ListTIFF(ReadFile& file, std::string_view title, ListingSink& sink,
                        const ListingLimits& limits) {
  sink.SetTitle(title);
  Listing listing(file, sink, limits);
  ListingOutcome outcome;
  // The walk's stop, the address where it stopped, and the file's size are all read after the walk
  // ends.
  outcome.stop = WalkFile(listing);
  outcome.stopAddress = listing.StopAddress();
  outcome.fileSize = file.Length();
  if (limits.wholeWalk) {
    outcome.listingStop = listing.ListingStop();
    outcome.listingStopAddress = listing.ListingStopAddress();
  }
  // For this stop, sizeBoundValue carries the bad-entry limit that StopDetail prints.
  if (outcome.stop == Stop::kTooManyBadTags)
    outcome.sizeBoundValue = static_cast<std::uint64_t>(limits.maxBadEntries);
  if (outcome.stop == Stop::kSizeLimit) {
    // BoundReached reads the counters again after the walk, so it names the bound that refused the
    // last row.
    outcome.sizeBound = listing.BoundReached();
    switch (outcome.sizeBound) {
      case SizeBound::kRows:
        outcome.sizeBoundValue = limits.maxRows;
        break;
      case SizeBound::kCellBytes:
        outcome.sizeBoundValue = limits.maxCellBytes;
        break;
      case SizeBound::kReadCost:
        outcome.sizeBoundValue = limits.maxReadCost;
        break;
      case SizeBound::kNone:
        break;
    }
  }
  // Hands over the facts of the last row, which no later row flushed, before the sink finishes.
  listing.FlushFacts();
  sink.Finish();
  return outcome;
}

ListingOutcome ListTIFF(const std::string& path, ListingSink& sink, const ListingLimits& limits) {
  ListingOutcome outcome;
  std::unique_ptr<ReadFile> file = ReadFile::Open(path, outcome.openError);
  // Open fills openError when it fails; Message then returns that text in place of a stop message.
  if (!file) {
    outcome.opened = false;
    return outcome;
  }
  outcome = ListTIFF(*file, FileNameOf(path), sink, limits);
  // The stream this overload opened is closed once the listing returns.
  file->Close();
  return outcome;
}

}  // namespace quorrin
