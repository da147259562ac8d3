#include "listing/directory_walk.h"

#include <algorithm>
#include <array>
#include <bit>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/dictionary.h"
#include "listing/entry_tally.h"
#include "listing/maker_note.h"
#include "listing/position_stack.h"
#include "listing/read_tag.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

// A directory inside a maker note: its offsets count from the note's base,
// its numbers are in the note's byte order, and its next offset is listed
// but never followed. One whose bytes do not look like a directory is one
// row.
constexpr DirectoryKind NoteDirectory(std::string_view pathElement, const tags::Dictionary* dictionary,
                                      std::string_view endRow) {
  return {.pathElement = pathElement,
          .numbered = false,
          .dictionary = dictionary,
          .checksOrder = false,
          .hasNextOffset = true,
          .endRow = endRow,
          .paddedValueOffset = true,
          .listed = ListedWhen::kWithMakerNotes,
          .pointer = PointerHolds::kOffset,
          .base = OffsetBase::kEnclosing,
          .layout = LayoutRule::kClassic,
          .prologue = CheckNoteDirectory,
          .followsChain = false};
}

// A maker note's block: the prologue finds the note's form and lists its
// directory with the form's kind.
constexpr DirectoryKind MakerNoteBlock(Prologue prologue) {
  return {.pathElement = "/MakerNote",
          .numbered = false,
          .dictionary = &tags::kOtherNoteDictionary,
          .checksOrder = false,
          .hasNextOffset = false,
          .endRow = kMakerNoteEndRow,
          .paddedValueOffset = true,
          .listed = ListedWhen::kWithMakerNotes,
          .pointer = PointerHolds::kBlockBytes,
          .layout = LayoutRule::kClassic,
          .prologue = prologue,
          .followsChain = false};
}

// The kinds, in the order of DirectoryKindId.
using enum ListedWhen;
using enum PointerHolds;
constexpr std::array<DirectoryKind, kDirectoryKindCount> kDirectoryKinds = {{
    {"IFD", true, &tags::kMainDictionary, true, true, "", true, kAlways, kOffset},
    {"/Exif", false, &tags::kExifDictionary, false, false, "End Exif IFD", true, kAlways, kOffset},
    {"/GPS", false, &tags::kGpsDictionary, false, false, "End GPS IFD", false, kAlways, kOffset},
    {"/SubIFD", true, &tags::kMainDictionary, true, true, "End Sub IFD", true, kWithSubIfds, kOffsetList},
    {"/Interop", false, &tags::kInteroperabilityDictionary, false, false, "End Interoperability IFD", true,
     kWithSubIfds, kOffset},
    MakerNoteBlock(ListMakerNoteHeader),
    MakerNoteBlock(ListDngMakerNoteHeader),
    NoteDirectory("/Preview", &tags::kNikonPreviewDictionary, "End Preview IFD"),
    NoteDirectory("/Scan", &tags::kOtherNoteDictionary, "End Scan IFD"),
    NoteDirectory("/Equipment", &tags::kOlympusEquipmentDictionary, "End Equipment IFD"),
    NoteDirectory("/CameraSettings", &tags::kOlympusCameraSettingsDictionary, "End Camera Settings IFD"),
    NoteDirectory("/RawDevelopment", &tags::kOtherNoteDictionary, "End Raw Development IFD"),
    NoteDirectory("/RawDevelopment2", &tags::kOtherNoteDictionary, "End Raw Development 2 IFD"),
    NoteDirectory("/ImageProcessing", &tags::kOtherNoteDictionary, "End Image Processing IFD"),
    NoteDirectory("/FocusInfo", &tags::kOtherNoteDictionary, "End Focus Info IFD"),
    NoteDirectory("/RawInfo", &tags::kOtherNoteDictionary, "End Raw Info IFD"),
}};

// The index of each tag's first entry in its directory, kept from the first
// entry out of order on: looking each repeat up in the tags before it would
// take time squared in the entries of a directory of nonsense. A table sized
// to the entries seen (open addressing), so that a batch of damaged files
// does not clear a table of every tag number for each directory.
class FirstEntries {
 public:
  bool Started() const { return !slots_.empty(); }

  // Starts the table with the directory's tags so far.
  void Start(const std::vector<std::uint16_t>& tags) {
    Resize(std::bit_ceil(2 * tags.size() + 16));
    for (std::size_t i = 0; i < tags.size(); ++i) Add(tags[i], i);
  }

  // Keeps index as the tag's first entry unless it has one.
  void Add(std::uint16_t tag, std::size_t index) {
    if (2 * (used_ + 1) > slots_.size()) Resize(2 * slots_.size());
    Slot& slot = slots_[SlotOf(tag)];
    if (slot.tag == kFree) {
      slot = {tag, index};
      ++used_;
    }
  }

  // Whether the tag has an entry, and its index.
  bool Find(std::uint16_t tag, std::size_t& index) const {
    const Slot& slot = slots_[SlotOf(tag)];
    index = slot.index;
    return slot.tag != kFree;
  }

 private:
  static constexpr std::uint32_t kFree = UINT32_MAX;
  struct Slot {
    std::uint32_t tag = kFree;
    std::size_t index = 0;
  };

  // The tag's slot, or the free slot where it would go.
  std::size_t SlotOf(std::uint16_t tag) const {
    const std::size_t mask = slots_.size() - 1;
    std::uint32_t hash = tag * std::uint32_t{0x9E3779B1};
    hash ^= hash >> 15;
    std::size_t at = hash & mask;
    while (slots_[at].tag != kFree && slots_[at].tag != tag) at = (at + 1) & mask;
    return at;
  }

  void Resize(std::size_t size) {
    std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(size));
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.tag != kFree) {
        slots_[SlotOf(static_cast<std::uint16_t>(slot.tag))] = slot;
        ++used_;
      }
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// previousTag is the tag of the entry before, firstEntries those of the
// directory's earlier entries.
BadTagNote ExplainBadTag(const FirstEntries& firstEntries, std::uint16_t previousTag, std::uint16_t tag,
                         std::uint64_t firstEntryAddress, std::uint64_t entrySize) {
  BadTagNote note;
  note.tag = tag;
  note.previousTag = previousTag;
  if (std::size_t first = 0; firstEntries.Find(tag, first)) {
    note.repeats = true;
    note.repeatedEntryAddress = firstEntryAddress + first * entrySize;
  }
  return note;
}

Layout LayoutOf(const Listing& listing, const DirectoryKind& kind) {
  return kind.layout == LayoutRule::kClassic ? Layout::kClassic : listing.FileLayout();
}

bool LittleEndianOf(const ReadFile& file, const DirectoryKind& kind) {
  switch (kind.byteOrder) {
    case ByteOrderRule::kFile:
      return file.LittleEndian();
    case ByteOrderRule::kLittle:
      return true;
    case ByteOrderRule::kBig:
      return false;
  }
  return file.LittleEndian();
}

// Where an entry's values lie when its value field holds their offset, and
// whether they lie outside the maker note the entry belongs to.
ValueBytes ValuesOf(const ReadFile& file, const IfdEntry& entry, const DirectoryCursor& cursor) {
  ValueBytes values;
  values.start = ValuesAddress(entry);
  const std::uint64_t size = FieldTypeSize(entry.FieldType);
  values.length = entry.Count > UINT64_MAX / size ? UINT64_MAX : entry.Count * size;
  values.pastEnd = values.length - std::min(values.length, file.BytesFrom(values.start));
  if (cursor.note.present) {
    const std::uint64_t noteStart = cursor.note.start;
    values.outsideNote = values.start < noteStart || values.start - noteStart > cursor.note.length ||
                         values.length > cursor.note.length - (values.start - noteStart);
  }
  return values;
}

// A row that says why a directory an entry points to is not listed, with
// the directory's offset as its Value.
Stop AddNotListedRow(Listing& listing, RowKind kind, std::string_view reason, std::uint64_t offset) {
  if (!listing.AddUnaddressedRow(kind, offset)) return listing.Refusal();
  listing.SetCell(kIdentification, reason);
  std::string& text = listing.Scratch();
  AppendHexText(text, offset);
  listing.SetCell(kValue, text);
  return Stop::kNone;
}

bool ListedOnRequest(const DirectoryKind& kind) { return kind.listed != ListedWhen::kAlways; }

// Whether the listing asked for the directories of kind.
bool Requested(const Listing& listing, const DirectoryKind& kind) {
  switch (kind.listed) {
    case ListedWhen::kAlways:
      return true;
    case ListedWhen::kWithSubIfds:
      return listing.Limits().subIfds;
    case ListedWhen::kWithMakerNotes:
      return listing.Limits().makerNotes;
  }
  return true;
}

std::uint64_t BaseOf(const DirectoryKind& kind, std::uint64_t offset, const DirectoryCursor& enclosing) {
  switch (kind.base) {
    case OffsetBase::kFile:
      return 0;
    case OffsetBase::kBlock:
      return offset;
    case OffsetBase::kEnclosing:
      return enclosing.base;
  }
  return 0;
}

template <bool kInNote>
Stop ListDirectory(Listing& listing, const DirectoryKind& kind, const DirectoryCursor& cursor,
                   std::size_t depth, std::uint64_t& nextOffset);

// Lists a directory that an entry points to, and its chain where the kind
// has one, as a block of rows that ends in the kind's end row; returns with
// the stream where it found it, in its byte order. When sub-IFDs are walked,
// and always for the directories of maker notes, a directory listed before
// is one row instead, blocks nest no deeper than kMaxDepth, and a kind
// listed on request says so when its offset lies past the end of the file
// (or outside the maker note it belongs to). A block of bytes (a maker
// note) is length bytes long; enclosing is the directory that points to it.
Stop ListBlock(Listing& listing, std::uint64_t offset, const DirectoryKind& kind, std::size_t depth,
               std::int64_t number, const DirectoryCursor& enclosing, std::uint64_t length = 0) {
  ReadFile& file = listing.File();
  const bool guarded = listing.Limits().subIfds || kind.listed == ListedWhen::kWithMakerNotes;
  const std::uint64_t countSize = SizesOf(LayoutOf(listing, kind)).entryCount;
  if (guarded) {
    if (depth > Listing::kMaxDepth) {
      return AddNotListedRow(listing, RowKind::kNestedTooDeep, "Directory nested too deep; not listed",
                             offset);
    }
    if (kind.pointer != PointerHolds::kBlockBytes && enclosing.end != UINT64_MAX &&
        (offset < enclosing.note.start || offset > enclosing.end || enclosing.end - offset < countSize)) {
      return AddNotListedRow(listing, RowKind::kOutsideNote, "Directory offset points outside the maker note",
                             offset);
    }
    if (ListedOnRequest(kind) && kind.pointer != PointerHolds::kBlockBytes &&
        !file.Contains(offset, countSize)) {
      return AddNotListedRow(listing, RowKind::kOffsetPastEnd,
                             "Directory offset points past the end of the file", offset);
    }
    if (listing.ListedBefore(offset)) {
      return AddAlreadyListedRow(listing, offset) ? Stop::kNone : listing.Refusal();
    }
  }
  SavedPosition saved(listing.Positions(), file, offset);
  DirectoryCursor cursor;
  cursor.offset = offset;
  cursor.base = BaseOf(kind, offset, enclosing);
  cursor.littleEndian = LittleEndianOf(file, kind);
  cursor.layout = LayoutOf(listing, kind);
  cursor.end = enclosing.end;
  cursor.note = enclosing.note;
  cursor.kind = IdOf(kind, enclosing.kind);
  if (kind.pointer == PointerHolds::kBlockBytes)
    cursor.end = offset + std::min(length, file.BytesFrom(offset));
  file.SetLittleEndian(cursor.littleEndian);
  const Listing::DirectoryScope block =
      listing.EnterDirectory(kind.pathElement, kind.numbered ? number : -1, 0, cursor);
  const DirectoryKind* body = &kind;
  if (kind.prologue != nullptr) {
    const Stop stop = kind.prologue(listing, cursor);
    if (stop != Stop::kNone) return stop;
    if (!cursor.listsDirectory) {
      listing.LeaveDirectory(block);
      return Stop::kNone;
    }
    file.SetLittleEndian(cursor.littleEndian);
    listing.UpdateDirectory(cursor);
    if (cursor.body != nullptr) body = cursor.body;
    if (guarded && cursor.offset != offset && listing.ListedBefore(cursor.offset)) {
      if (!AddAlreadyListedRow(listing, cursor.offset)) return listing.Refusal();
      listing.LeaveDirectory(block);
      return Stop::kNone;
    }
  }
  for (std::int64_t chainIndex = 0;; ++chainIndex) {
    std::uint64_t next = 0;
    Listing::DirectoryScope link = block;
    if (chainIndex > 0) link = listing.EnterDirectory({}, -1, chainIndex, cursor);
    const Stop stop = cursor.note.present ? ListDirectory<true>(listing, *body, cursor, depth, next)
                                          : ListDirectory<false>(listing, *body, cursor, depth, next);
    if (chainIndex > 0) listing.LeaveDirectory(link);
    if (stop != Stop::kNone) return stop;
    if (!body->hasNextOffset || !body->followsChain || next == 0) break;
    const std::uint64_t nextDirectory = cursor.base + next;
    if (ListedOnRequest(*body) && !file.Contains(nextDirectory, countSize)) {
      const Stop pastEnd = AddNotListedRow(listing, RowKind::kOffsetPastEnd,
                                           "Directory offset points past the end of the file", nextDirectory);
      if (pastEnd != Stop::kNone) return pastEnd;
      break;
    }
    if (listing.ListedBefore(nextDirectory)) {
      if (!AddAlreadyListedRow(listing, nextDirectory)) return listing.Refusal();
      break;
    }
    cursor.offset = nextDirectory;
  }
  if (!listing.AddUnaddressedRow(RowKind::kEnd, offset)) return listing.Refusal();
  listing.SetCell(kIdentification, body->endRow);
  listing.LeaveDirectory(block);
  return Stop::kNone;
}

// The offsets of a pointer whose values are a list of offsets, each as the
// file holds it: from the value field where they fit, else where it points.
// Offsets that the file does not hold end the list, so a Count of 2^64 - 1
// costs no more than the file, and the listing's row limit bounds them too.
std::vector<std::uint64_t> OffsetList(Listing& listing, const IfdEntry& entry) {
  std::vector<std::uint64_t> offsets;
  std::uint64_t size = 0;
  if (entry.FieldType == kLong || entry.FieldType == kIfd) size = 4;
  if (entry.FieldType == kLong8 || entry.FieldType == kIfd8) size = 8;
  if (size == 0) return offsets;
  ReadFile& file = listing.File();
  const bool inField = !ValueFieldHoldsOffset(entry);
  const std::uint64_t stored = ValuesAddress(entry);
  const std::uint64_t inFile = std::min<std::uint64_t>(
      inField ? entry.Count : file.ValuesBeginningInFile(stored, size), listing.Limits().maxRows);
  const std::uint64_t count = std::min(entry.Count, inFile);
  offsets.reserve(static_cast<std::size_t>(count));
  SavedPosition saved(listing.Positions(), file, stored);
  for (std::uint64_t i = 0; i < count; ++i) {
    if (inField) {
      const std::uint8_t* bytes = entry.Field.data() + size * i;
      offsets.push_back(size == 4 ? file.Decode32(bytes) : file.Decode64(bytes));
    } else {
      offsets.push_back(size == 4 ? file.ReadU32() : ReadU64(file));
    }
  }
  return offsets;
}

// Lists, below a pointer entry of the directory at cursor, the directories
// of the kind it points to: its one offset, each of its list, or the block
// of bytes its values are. A kind listed on request is listed only when the
// listing asks for it.
Stop Descend(Listing& listing, const IfdEntry& entry, const DirectoryKind& kind, std::size_t depth,
             const DirectoryCursor& cursor) {
  if (!Requested(listing, kind)) return Stop::kNone;
  switch (kind.pointer) {
    case PointerHolds::kOffset: {
      const std::uint64_t offset = entry.Base + static_cast<std::uint64_t>(entry.ValueOffset);
      if (listing.WantsFacts()) listing.AddTarget(offset);
      return ListBlock(listing, offset, kind, depth + 1, 0, cursor);
    }
    case PointerHolds::kBlockBytes: {
      const std::uint64_t start = ValueFieldHoldsOffset(entry)
                                      ? entry.Base + static_cast<std::uint64_t>(entry.ValueOffset)
                                      : entry.FieldAddress;
      const std::uint64_t size = FieldTypeSize(entry.FieldType);
      const std::uint64_t length =
          size != 0 && entry.Count > UINT64_MAX / size ? UINT64_MAX : entry.Count * size;
      if (listing.WantsFacts()) listing.AddTarget(start);
      return ListBlock(listing, start, kind, depth + 1, 0, cursor, length);
    }
    case PointerHolds::kOffsetList:
      break;
  }
  std::vector<std::uint64_t> offsets = OffsetList(listing, entry);
  for (std::uint64_t& offset : offsets) offset += entry.Base;
  if (listing.WantsFacts()) {
    for (const std::uint64_t offset : offsets) listing.AddTarget(offset);
  }
  for (std::size_t i = 0; i < offsets.size(); ++i) {
    const Stop stop = ListBlock(listing, offsets[i], kind, depth + 1, static_cast<std::int64_t>(i), cursor);
    if (stop != Stop::kNone) return stop;
  }
  return Stop::kNone;
}

// The row that stands for the entries of a maker note's directory that lie
// past the note's end, which are not read.
Stop AddEntriesPastNoteRow(Listing& listing, std::uint64_t firstEntry, std::uint64_t notListed) {
  if (!listing.AddUnaddressedRow(RowKind::kEntriesPastNote, firstEntry)) return listing.Refusal();
  listing.SetCell(kIdentification, "Directory runs past the end of the maker note");
  std::string& text = listing.Scratch();
  text += "entries not listed: ";
  AppendUnsignedText(text, notListed);
  listing.SetCell(kValue, text);
  return Stop::kNone;
}

// A stop of the listing's own, out of the walk's hot loop: the stop when it
// ends the walk, kNone when the walk goes on past it.
[[gnu::noinline, gnu::cold]] Stop ListingStopAt(Listing& listing, Stop stop, std::uint64_t address) {
  return listing.EndsWalk(stop, address) ? stop : Stop::kNone;
}

// The kinds of directory whose entries are judged for nonsense: those the
// check reads entry by entry, not a maker note's.
bool Judged(DirectoryKindId kind) {
  switch (kind) {
    case DirectoryKindId::kMain:
    case DirectoryKindId::kExif:
    case DirectoryKindId::kGps:
    case DirectoryKindId::kSubIfd:
    case DirectoryKindId::kInteroperability:
      return true;
    default:
      return false;
  }
}

// The address of the nth entry (from 1) whose tag is not above the tag
// before, of entries that lie whole in the file and hold at least n such.
std::uint64_t NthOutOfOrder(ReadFile& file, std::uint64_t firstEntry, std::uint64_t entries,
                            std::uint64_t entrySize, std::uint64_t n) {
  std::uint16_t previousTag = 0;
  for (std::uint64_t i = 0; i < entries; ++i) {
    file.SetPosition(firstEntry + i * entrySize);
    const std::uint16_t tag = file.ReadU16();
    if (i > 0 && tag <= previousTag && --n == 0) return firstEntry + i * entrySize;
    previousTag = tag;
  }
  return firstEntry;
}

// How a walk that summarises nonsense goes on after a directory's count.
enum class Summary : std::uint8_t {
  kList,         // no nonsense: list its entries
  kNextOffset,   // nonsense, its entries passed over: on to its next offset
  kEndsHere,     // nonsense that runs past the end of the file: no next offset
};

// Judges the entries that begin where the stream stands. A directory of
// nonsense is not listed entry by entry; the listing's own stops among its
// entries (too many out of order, one cut off by the end of the file) are
// noted where a listing meets them, and stop, where they end the walk.
[[gnu::noinline]] Summary Summarise(Listing& listing, const DirectoryKind& kind, Layout layout,
                                    std::uint64_t entryCount, Stop& stop) {
  ReadFile& file = listing.File();
  const std::uint64_t entrySize = SizesOf(layout).entry;
  const std::uint64_t firstEntry = file.Position();
  const std::uint64_t whole = std::min(entryCount, file.BytesFrom(firstEntry) / entrySize);
  const EntryTally tally = TallyEntries(file, firstEntry, whole, layout);
  file.SetPosition(firstEntry);
  if (!tally.Nonsense()) return Summary::kList;
  listing.SetNonsense();
  if (kind.checksOrder) {
    const auto left = static_cast<std::uint64_t>(listing.BadEntriesLeft());
    for (std::uint64_t i = 0; i < std::min(tally.outOfOrder, left + 1); ++i) {
      if (listing.CountBadEntry()) {
        stop = ListingStopAt(listing, Stop::kTooManyBadTags,
                             NthOutOfOrder(file, firstEntry, whole, entrySize, left + 1));
        if (stop != Stop::kNone) return Summary::kEndsHere;
      }
    }
  }
  const std::uint64_t end = firstEntry + whole * entrySize;
  if (whole < entryCount) {
    stop = ListingStopAt(listing, Stop::kUnreadableEntry, end);
    return Summary::kEndsHere;
  }
  file.SetPosition(end);
  return Summary::kNextOffset;
}

// Lists one directory: count row, entries (each with any block it points
// to), and the next-offset row where the kind has one. Inside a maker note
// (kInNote), entries past the note's end are not read, and tags the
// dictionary lacks show their values. Both that and whether the sink keeps
// facts (kFacts) are decided at compile time: this is the walk's hottest
// loop, and a listing as text pays nothing for either.
template <bool kInNote, bool kFacts>
Stop ListDirectory(Listing& listing, const DirectoryKind& kind, const DirectoryCursor& cursor,
                   std::size_t depth, std::uint64_t& nextOffset) {
  ReadFile& file = listing.File();
  const Layout layout = LayoutOf(listing, kind);
  const LayoutSizes sizes = SizesOf(layout);
  file.SetPosition(cursor.offset);
  if (!listing.AddRowOf<kFacts>(file.Position(), RowKind::kEntryCount, sizes.entryCount)) {
    return listing.Refusal();
  }
  const std::uint64_t entryCount = layout == Layout::kClassic ? file.ReadU16() : ReadU64(file);
  if (kFacts) listing.SetCount(entryCount);
  listing.SetCell(kIdentification, "Number of tags");
  std::string& countText = listing.Scratch();
  AppendUnsignedText(countText, entryCount);
  listing.SetCell(kValue, countText);
  if (kind.checksOrder) listing.Redraw();

  IfdEntry entry;
  entry.Base = cursor.base;
  std::int64_t previousTag = -1;
  std::vector<std::uint16_t>& tags = listing.DirectoryTags(depth);
  tags.clear();
  FirstEntries firstEntries;  // filled once the order breaks
  const std::uint64_t firstEntryAddress = file.Position();
  const std::uint64_t notListed =
      kInNote ? entryCount - std::min(entryCount, (cursor.end - firstEntryAddress) / sizes.entry) : 0;
  std::uint64_t toList = entryCount - notListed;
  if constexpr (kFacts && !kInNote) {
    if (listing.Limits().summariseNonsense && Judged(cursor.kind)) {
      Stop stop = Stop::kNone;
      switch (Summarise(listing, kind, layout, entryCount, stop)) {
        case Summary::kList:
          break;
        case Summary::kNextOffset:
          toList = 0;
          break;
        case Summary::kEndsHere:
          return stop;
      }
    }
  }
  for (std::uint64_t remaining = toList; remaining > 0; --remaining) {
    const std::uint64_t entryAddress = file.Position();
    if (cursor.entryBased) entry.Base = entryAddress;
    if (!listing.AddRowOf<kFacts>(entryAddress, RowKind::kEntry, sizes.entry)) return listing.Refusal();
    if (ReadTag(file, entry, layout, !kFacts || listing.WantsCellText())) {
      // The rest of the directory lies past the end of the file: a walk
      // that goes on finds no next offset.
      return ListingStopAt(listing, Stop::kUnreadableEntry, entryAddress);
    }
    if (kind.checksOrder) {
      const bool outOfOrder = previousTag >= entry.TagId;
      listing.SetBadCell(outOfOrder);
      if (outOfOrder) {
        if (!firstEntries.Started()) firstEntries.Start(tags);
        listing.NoteBadTag(ExplainBadTag(firstEntries, tags.back(), static_cast<std::uint16_t>(entry.TagId),
                                         firstEntryAddress, sizes.entry));
        if (listing.CountBadEntry()) {
          const Stop stop = ListingStopAt(listing, Stop::kTooManyBadTags, entryAddress);
          if (stop != Stop::kNone) return stop;
        }
      }
      tags.push_back(static_cast<std::uint16_t>(entry.TagId));
      if (firstEntries.Started()) firstEntries.Add(tags.back(), tags.size() - 1);
      previousTag = entry.TagId;
    }
    if (kFacts) {
      listing.SetEntry(entry);
      if (ValueFieldHoldsOffset(entry)) listing.SetValues(ValuesOf(file, entry, cursor));
    }
    WriteRawCells(listing, entry, kind.paddedValueOffset);
    const DirectoryKind* pointsTo = nullptr;
    if constexpr (kInNote) {
      pointsTo = tags::DescribeNoteEntry(listing, entry, *kind.dictionary);
    } else if constexpr (kFacts) {
      const tags::TagInfo* info = tags::FindTag(*kind.dictionary, entry.TagId);
      listing.SetKnownTag(info != nullptr);
      pointsTo = tags::DescribeEntry(listing, entry, info, *kind.dictionary);
    } else {
      pointsTo = tags::DescribeEntry(listing, entry, *kind.dictionary);
    }
    if (pointsTo != nullptr) {
      const Stop stop = Descend(listing, entry, *pointsTo, depth, cursor);
      if (stop != Stop::kNone) return stop;
    }
    listing.Redraw();
  }
  if (kInNote && notListed > 0) return AddEntriesPastNoteRow(listing, file.Position(), notListed);

  if (!kind.hasNextOffset) return Stop::kNone;
  if (kInNote && cursor.end - file.Position() < sizes.offset) return Stop::kNone;
  if (!listing.AddRowOf<kFacts>(file.Position(), RowKind::kNextIfdOffset, sizes.offset)) {
    return listing.Refusal();
  }
  nextOffset = ReadOffset(file, layout);
  listing.SetCell(kIdentification, "Next IFD offset");
  std::string& nextText = listing.Scratch();
  AppendHexText(nextText, nextOffset);
  listing.SetCell(kValue, nextText);
  if (kFacts && nextOffset != 0) listing.AddTarget(cursor.base + nextOffset);
  listing.Redraw();
  return Stop::kNone;
}

template <bool kInNote>
Stop ListDirectory(Listing& listing, const DirectoryKind& kind, const DirectoryCursor& cursor,
                   std::size_t depth, std::uint64_t& nextOffset) {
  return listing.WantsFacts() ? ListDirectory<kInNote, true>(listing, kind, cursor, depth, nextOffset)
                              : ListDirectory<kInNote, false>(listing, kind, cursor, depth, nextOffset);
}

}  // namespace

const DirectoryKind& KindOf(DirectoryKindId id) { return kDirectoryKinds[static_cast<std::size_t>(id)]; }

DirectoryKindId IdOf(const DirectoryKind& kind, DirectoryKindId fallback) {
  const auto* const first = kDirectoryKinds.data();
  if (std::less<>{}(&kind, first) || !std::less<>{}(&kind, first + kDirectoryKinds.size())) return fallback;
  return static_cast<DirectoryKindId>(&kind - first);
}

Stop ListMainDirectory(Listing& listing, std::uint64_t offset, std::int64_t index,
                       std::uint64_t& nextOffset) {
  const DirectoryKind& kind = KindOf(DirectoryKindId::kMain);
  DirectoryCursor cursor;
  cursor.offset = offset;
  cursor.littleEndian = listing.File().LittleEndian();
  cursor.layout = listing.FileLayout();
  const Listing::DirectoryScope scope = listing.EnterDirectory(kind.pathElement, index, 0, cursor);
  const Stop stop = ListDirectory<false>(listing, kind, cursor, 0, nextOffset);
  listing.LeaveDirectory(scope);
  return stop;
}

Stop ListDirectoryBlock(Listing& listing, std::uint64_t offset, const DirectoryKind& kind,
                        std::int64_t number) {
  DirectoryCursor main;
  main.littleEndian = listing.File().LittleEndian();
  main.layout = listing.FileLayout();
  return ListBlock(listing, offset, kind, 1, number, main);
}

bool AddAlreadyListedRow(Listing& listing, std::uint64_t directoryOffset) {
  return AddNotListedRow(listing, RowKind::kAlreadyListed, "Directory already listed", directoryOffset) ==
         Stop::kNone;
}

}  // namespace quorrin
