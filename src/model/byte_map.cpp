#include "model/byte_map.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <functional>
#include <span>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "listing/dictionary.h"
#include "listing/directory_kind.h"
#include "listing/ifd_entry.h"
#include "listing/read_tag.h"
#include "listing/tag_numbers.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

// Old-style JPEG tables: a quantization table is 64 bytes; a Huffman table
// is 16 counts, then as many bytes as they add up to.
constexpr std::uint64_t kQTableSize = 64;
constexpr std::size_t kHuffmanCounts = 16;
// Offsets and lengths are read this many at a time.
constexpr std::size_t kValuesPerRead = 8192;
// Ranges of a file beside those of its entries: header, counts, image data.
constexpr std::uint64_t kSomeRanges = 1024;
// Runs of ranges in order shorter than this (or than 1/kMaxLongRuns of all)
// are sorted on their own before they join the others.
constexpr std::size_t kShortRun = 4096;
constexpr std::size_t kMaxLongRuns = 64;
// Where more than 1/kMostInShortRuns of the ranges lie in short runs, all
// are sorted afresh, in place: the short runs kept aside would cost more
// than the map's bytes a range allow.
constexpr std::size_t kMostInShortRuns = 8;
// A merge of two runs copies the shorter part it moves aside, at most
// 1/kMostInMergeBuffer of the ranges (the image data of a file of many
// one-strip pages lies between the directories); a merge that needs more
// sorts afresh, in place.
constexpr std::size_t kMostInMergeBuffer = 4;
// A range out of order by at most this many places is put in place before
// the runs are found, within this many moves a range in all.
constexpr std::size_t kNearby = 16;
constexpr std::size_t kNearbyMovesPerRange = 4;
// Orphan directories compared with live ones, and live directories they are
// compared with; bytes of one value compared.
constexpr std::size_t kMostCompared = 256;
constexpr std::uint64_t kMostValueBytesCompared = 1 << 16;

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return b > UINT64_MAX - a ? UINT64_MAX : a + b;
}
std::uint64_t SaturatingMultiply(std::uint64_t a, std::uint64_t b) {
  return b != 0 && a > UINT64_MAX / b ? UINT64_MAX : a * b;
}

bool IsDerived(MapKind kind) {
  return kind == MapKind::kUnused || kind == MapKind::kPad || kind == MapKind::kTrailing ||
         kind == MapKind::kNoteBytes;
}

// The size of one offset or length of image data: SHORT, LONG or LONG8; 0
// for any other type, whose values are not read as offsets.
std::uint64_t NumberSize(std::uint16_t fieldType) {
  switch (fieldType) {
    case kShort:
      return 2;
    case kLong:
      return 4;
    case kLong8:
      return 8;
    default:
      return 0;
  }
}

bool IsDataTag(std::int64_t tagId) {
  switch (tagId) {
    case tag::kStripOffsets:
    case tag::kStripByteCounts:
    case tag::kFreeOffsets:
    case tag::kFreeByteCounts:
    case tag::kTileOffsets:
    case tag::kTileByteCounts:
    case tag::kJpegInterchangeFormat:
    case tag::kJpegInterchangeFormatLength:
    case tag::kJpegQTables:
    case tag::kJpegDcTables:
    case tag::kJpegAcTables:
      return true;
    default:
      return false;
  }
}

// What sets a directory apart for the map. Directories of the main
// dictionary hold image data and end in a next IFD offset that the walk
// follows. Exif, GPS and Interoperability directories give the same tag
// numbers no such meaning, and end in a next IFD offset (0, as a rule) that
// the walk does not read. The directories of a maker note end where the note
// ends, and their next offset, where the walk reads one, is never followed;
// of their entries only the images their dictionary names are mapped as
// data, the offsets counting from the note's base.
enum class DirectoryRole : std::uint8_t { kMain, kSubordinate, kNote };

DirectoryRole RoleOf(const DirectoryFacts& directory) {
  if (directory.note.present) return DirectoryRole::kNote;
  switch (directory.kind) {
    case DirectoryKindId::kExif:
    case DirectoryKindId::kGps:
    case DirectoryKindId::kInteroperability:
      return DirectoryRole::kSubordinate;
    default:
      return DirectoryRole::kMain;
  }
}

// Entries whose values are the bytes of a maker note.
bool HoldsMakerNote(std::int64_t tagId) { return tagId == tag::kMakerNote || tagId == tag::kDngPrivateData; }

// The images a maker note's directory keeps, as its dictionary names them.
tags::NoteImages ImagesOf(const DirectoryFacts& directory) {
  return directory.note.present && directory.dictionary != nullptr ? directory.dictionary->images
                                                                    : tags::NoteImages{};
}

// Whether the tag gives one of the images: its values (holds set), or its
// offset or length.
bool IsImageTag(tags::NoteImages images, std::uint16_t tagId, bool& holds) {
  for (const tags::NoteImage& image : images) {
    if (image.tag == tagId || (image.Pointed() && image.lengthTag == tagId)) {
      holds = !image.Pointed();
      return true;
    }
  }
  return false;
}

// An entry whose values say where image data lies, kept from the walk until
// the data is read.
struct DataField {
  std::uint32_t directory = kNoDirectory;
  std::uint32_t label = 0;
  std::uint16_t tag = 0;
  std::uint16_t fieldType = 0;
  std::uint64_t count = 0;
  std::uint64_t at = 0;  // its first value: out of line, or in the value field
};

// Reads count numbers of a field, each size bytes wide, in the stream's byte
// order, a chunk at a time, so that two fields can be read side by side.
class NumberReader {
 public:
  NumberReader(ReadFile& file, std::uint64_t at, std::uint64_t size, std::uint64_t count)
      : file_(file),
        next_(at),
        size_(static_cast<std::size_t>(size)),
        left_(count),
        buffer_(static_cast<std::size_t>(std::min<std::uint64_t>(count, kValuesPerRead)) * size_) {}

  // The next number; no more than count may be asked for.
  std::uint64_t Next() {
    if (used_ == filled_) Fill();
    const std::uint8_t* bytes = buffer_.data() + used_;
    used_ += size_;
    switch (size_) {
      case 2:
        return file_.Decode16(bytes);
      case 4:
        return file_.Decode32(bytes);
      default:
        return file_.Decode64(bytes);
    }
  }

 private:
  void Fill() {
    const std::size_t values = static_cast<std::size_t>(std::min<std::uint64_t>(left_, kValuesPerRead));
    file_.SetPosition(next_);
    file_.ReadBytes(buffer_.data(), values * size_);
    next_ = SaturatingAdd(next_, values * size_);
    left_ -= values;
    used_ = 0;
    filled_ = values * size_;
  }

  ReadFile& file_;
  std::uint64_t next_;
  std::size_t size_;
  std::uint64_t left_;
  std::vector<std::uint8_t> buffer_;
  std::size_t used_ = 0;
  std::size_t filled_ = 0;
};

// The ranges of one walk: a sink that keeps only the rows' facts, then the
// image data, the orphan directories and the derived kinds.
class MapBuilder final : public ListingSink {
 public:
  MapBuilder(ReadFile& file, const MapOptions& options, ByteMap& map)
      : file_(file), options_(options), map_(map) {}

  void SetTitle(std::string_view) override {}
  void Clear() override {}
  void AddRow(std::string_view) override { ++rows_; }
  std::size_t LastIndex() const override { return rows_ - 1; }
  void SetCell(std::size_t, Column column, std::string_view text) override {
    if (column == kIdentification) identification_.assign(text);
  }
  void SetBadCell(std::size_t, bool) override {}
  bool WantsFacts() const override { return true; }
  bool WantsCellText() const override { return false; }
  void SetFileFacts(const FileFacts& file) override;
  void AddDirectory(const DirectoryFacts& directory) override {
    if (directory.id >= directories_.size()) directories_.resize(directory.id + 1);
    directories_[directory.id] = directory;
  }
  void SetFacts(std::size_t row, const RowFacts& facts) override;

  // Everything after the walk.
  void Build();

 private:
  struct Pointer {
    std::uint64_t target;
    std::uint64_t from;
    // A directory that lies past the end of the file is missing bytes; a
    // maker note's bytes, and what a note's directories point to (never
    // followed out of the note), are not.
    bool directory;
  };

  void AddEntry(const RowFacts& facts);
  bool InNote(std::uint32_t id) const { return id < directories_.size() && directories_[id].note.present; }
  tags::NoteImages ImagesIn(std::uint32_t id) const {
    return id < directories_.size() ? ImagesOf(directories_[id]) : tags::NoteImages{};
  }
  void AddNoteHeader(const RowFacts& facts);
  void TakeNote(std::uint32_t directory);
  // withTag: the name a dictionary gives every tag it lacks, which the
  // tag's number then follows.
  std::uint32_t LabelOf(std::string_view name, bool withTag = false);
  bool Push(const MapRange& range);
  void MakeRoom(std::uint64_t extra);
  bool BigTiffDirectory(std::uint32_t id) const {
    return id < directories_.size() ? directories_[id].bigTiff : fileFacts_.bigTiff;
  }

  void AddHeader();
  void AddCount(const RowFacts& facts);
  void ResolvePointers();
  void ReadData(std::vector<DataField>& fields, bool orphaned);
  void ReadDataOf(std::span<const DataField> fields, bool orphaned);
  void AddRuns(MapKind kind, const DataField& offsets, const DataField& lengths, std::uint64_t base,
               bool orphaned);
  void AddTables(const DataField& field, std::uint64_t base, bool orphaned);
  std::uint64_t Budget(std::uint64_t wanted);

  void FindOrphans();
  void FindCopies();
  bool AddOrphanChain(std::uint64_t offset, std::uint64_t limit);
  void AddOrphan(const OrphanDirectory& orphan, std::uint64_t from);
  std::uint64_t FreeUntil(std::uint64_t position) const;
  std::uint64_t TakenUntil(std::uint64_t position) const;

  void Classify();
  // Bytes no range covers, before they join the ranges; those inside a
  // maker note are its bytes.
  struct Gap {
    std::uint64_t start;
    std::uint64_t length;
    MapKind kind;
    std::uint32_t note = 0;  // kNoteBytes: notes_
  };
  void AddDerived(std::vector<Gap>& derived, std::uint64_t start, std::uint64_t end, const MapRange* before);
  void FindOverlaps();

  ReadFile& file_;
  const MapOptions& options_;
  ByteMap& map_;
  std::size_t rows_ = 0;
  std::string identification_;
  FileFacts fileFacts_;
  std::vector<DirectoryFacts> directories_;
  std::uint64_t headerEnd_ = 0;
  std::vector<Pointer> pointers_;
  std::vector<DataField> dataFields_;
  // By name, found without making a string: one table for known tags'
  // names and one for the names that a tag's number follows.
  struct NameHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  std::array<std::unordered_map<std::string, std::uint32_t, NameHash, std::equal_to<>>, 2> labelIds_;
  std::uint32_t lastLabel_ = UINT32_MAX;
  std::uint64_t dataValues_ = 0;
  std::unordered_set<std::uint64_t> knownDirectories_;
  std::uint64_t orphans_ = 0;  // orphan directories mapped
  // The entries of the first orphan directories, kept to be compared with
  // the live ones.
  std::vector<std::pair<std::uint32_t, std::vector<OrphanEntry>>> orphanEntries_;
  // While orphan directories are looked for: the unused bytes as the walk
  // left them (start, end, in order), and of those the ones taken since.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> gaps_;
  std::map<std::uint64_t, std::uint64_t> taken_;
  // Once set, ranges are added only where they lie wholly in unused bytes,
  // which they then take: what an orphan directory points to, and old-style
  // JPEG tables, which mostly lie inside the JPEG data they belong to.
  bool fillOnly_ = false;
  std::vector<MapRange> tables_;
  // The maker note the walk may be about to read: the index of its entry's
  // values range, and the fields of its header. Once the note's directory
  // shows that it is read in directory form, the header joins the ranges
  // and the values range becomes the note's extent, a range of kNoteBytes
  // until the bytes that nothing in the note claims are known.
  static constexpr std::size_t kNoNote = SIZE_MAX;
  std::size_t noteValues_ = kNoNote;
  std::vector<MapRange> noteHeader_;
  bool hasNotes_ = false;
  // While the derived kinds are found: the extents of the notes, apart and
  // in order, the earlier note taking the bytes two share.
  std::vector<MapRange> notes_;
  std::size_t nextNote_ = 0;
};

// Labels are kept once each; entries of one name mostly come in a row.
std::uint32_t MapBuilder::LabelOf(std::string_view name, bool withTag) {
  if (lastLabel_ != UINT32_MAX && map_.labels[lastLabel_].text == name &&
      map_.labels[lastLabel_].withTag == withTag)
    return lastLabel_;
  auto& ids = labelIds_[withTag ? 1 : 0];
  if (const auto found = ids.find(name); found != ids.end()) {
    lastLabel_ = found->second;
    return lastLabel_;
  }
  lastLabel_ = static_cast<std::uint32_t>(map_.labels.size());
  ids.emplace(std::string(name), lastLabel_);
  map_.labels.push_back({std::string(name), withTag});
  return lastLabel_;
}

// Room for extra ranges more, grown at least twofold, so that a file of
// many images of many strips each does not move its ranges for each image.
void MapBuilder::MakeRoom(std::uint64_t extra) {
  std::vector<MapRange>& ranges = map_.ranges;
  const std::uint64_t wanted = std::min<std::uint64_t>(ranges.size() + extra, options_.limits.maxRanges);
  if (wanted <= ranges.capacity()) return;
  ranges.reserve(static_cast<std::size_t>(std::max<std::uint64_t>(wanted, 2 * ranges.capacity())));
}

bool MapBuilder::Push(const MapRange& range) {
  if (range.length == 0) return true;
  if (fillOnly_ && FreeUntil(range.start) < range.End()) return false;
  if (map_.ranges.size() >= options_.limits.maxRanges) {
    ++map_.rangesLeftOut;
    return false;
  }
  map_.ranges.push_back(range);
  if (fillOnly_) taken_.emplace(range.start, range.End());
  return true;
}

void MapBuilder::SetFileFacts(const FileFacts& file) {
  fileFacts_ = file;
  // Room for a range for each entry the file could hold, up to a million
  // (56 MB), reserved once: growing the ranges step by step would write
  // them all again at each step, and room never written costs no memory.
  constexpr std::uint64_t kSmallestEntry = 12;
  constexpr std::uint64_t kMostReserved = 1 << 20;
  map_.ranges.reserve(static_cast<std::size_t>(std::min(
      {file.size / kSmallestEntry + kSomeRanges, kMostReserved, std::uint64_t{options_.limits.maxRanges}})));
}

void MapBuilder::SetFacts(std::size_t, const RowFacts& facts) {
  switch (facts.kind) {
    case RowKind::kByteOrder:
    case RowKind::kIdentifier:
    case RowKind::kOffsetSize:
    case RowKind::kReserved:
    case RowKind::kFirstIfdOffset:
      headerEnd_ = std::max(headerEnd_, SaturatingAdd(facts.start, facts.length));
      for (const std::uint64_t target : facts.targets) pointers_.push_back({target, facts.start, true});
      // The first IFD offset ends the header.
      if (facts.kind == RowKind::kFirstIfdOffset) AddHeader();
      return;
    case RowKind::kEntryCount:
      AddCount(facts);
      return;
    case RowKind::kEntry:
      AddEntry(facts);
      return;
    case RowKind::kNextIfdOffset:
      Push({.start = facts.start,
            .length = facts.length,
            .directory = facts.directory,
            .kind = MapKind::kNextIfdOffset});
      for (const std::uint64_t target : facts.targets)
        pointers_.push_back({target, facts.start, !InNote(facts.directory)});
      return;
    case RowKind::kNoteHeader:
      AddNoteHeader(facts);
      return;
    case RowKind::kNoteBytes:
      // Not in directory form: the note stays its entry's values.
      noteValues_ = kNoNote;
      noteHeader_.clear();
      return;
    default:
      return;
  }
}

void MapBuilder::AddNoteHeader(const RowFacts& facts) {
  if (facts.length == 0) return;
  noteHeader_.push_back({.start = facts.start,
                         .length = facts.length,
                         .directory = facts.directory,
                         .label = LabelOf(identification_),
                         .kind = MapKind::kNoteHeader});
}

// The note whose directory the walk has reached: its header joins the
// ranges, and its entry's values become the note's extent.
void MapBuilder::TakeNote(std::uint32_t directory) {
  for (const MapRange& field : noteHeader_) Push(field);
  noteHeader_.clear();
  if (noteValues_ == kNoNote) return;
  MapRange& note = map_.ranges[noteValues_];
  note.kind = MapKind::kNoteBytes;
  note.directory = directory;
  note.from = kNoAddress;
  noteValues_ = kNoNote;
  hasNotes_ = true;
}

void MapBuilder::AddEntry(const RowFacts& facts) {
  const Layout layout = BigTiffDirectory(facts.directory) ? Layout::kBigTiff : Layout::kClassic;
  const std::uint64_t fieldAddress = facts.start + facts.length - SizesOf(layout).offset;
  const std::uint64_t valuesAt = facts.hasValues ? facts.values.start : fieldAddress;
  const bool holdsNote = HoldsMakerNote(facts.tag) && !facts.targets.empty();
  noteValues_ = kNoNote;
  const std::uint32_t label = LabelOf(identification_, !facts.knownTag);
  // An image of a maker note: its values, or the offset or length of one.
  bool holdsImage = false;
  const bool noteImage = IsImageTag(ImagesIn(facts.directory), facts.tag, holdsImage);
  if (facts.hasValues) {
    const bool pushed = Push({.start = facts.values.start,
                              .length = facts.values.length,
                              .from = fieldAddress,
                              .first = facts.tag,
                              .directory = facts.directory,
                              .label = label,
                              .kind = holdsImage ? MapKind::kNotePreview : MapKind::kValues});
    if (pushed && holdsNote && facts.values.length > 0) noteValues_ = map_.ranges.size() - 1;
  }
  if (noteImage ? !holdsImage : IsDataTag(facts.tag) && !InNote(facts.directory)) {
    dataFields_.push_back({facts.directory, label, facts.tag, facts.fieldType, facts.count, valuesAt});
  }
  // A list of sub-IFD offsets points from each of its values; any other
  // pointer from its value field.
  const bool offsetList = facts.tag == tag::kSubIfds;
  const std::uint64_t offsetSize = FieldTypeSize(facts.fieldType);
  const bool directory = !holdsNote && !InNote(facts.directory);
  for (std::size_t i = 0; i < facts.targets.size(); ++i) {
    pointers_.push_back({facts.targets[i], offsetList ? valuesAt + i * offsetSize : fieldAddress, directory});
  }
}

void MapBuilder::AddHeader() {
  if (headerEnd_ > 0) Push({.start = 0, .length = headerEnd_, .kind = MapKind::kHeader});
  headerEnd_ = 0;
}

// A directory's entries are as many as its count says, also where the walk
// stopped before listing them all: they are its bytes all the same. In a
// maker note they are those that lie in the note, as the walk reads no
// other; the walk lists the next offset of a note's directory where it has
// one.
void MapBuilder::AddCount(const RowFacts& facts) {
  const bool inNote = InNote(facts.directory);
  if (inNote) TakeNote(facts.directory);
  Push({.start = facts.start,
        .length = facts.length,
        .directory = facts.directory,
        .kind = MapKind::kEntryCount});
  knownDirectories_.insert(facts.start);
  const Layout layout =
      facts.length == SizesOf(Layout::kBigTiff).entryCount ? Layout::kBigTiff : Layout::kClassic;
  const std::uint64_t entrySize = SizesOf(layout).entry;
  MapRange entries = {.start = SaturatingAdd(facts.start, facts.length),
                      .length = SaturatingMultiply(facts.count, entrySize),
                      .first = facts.count,
                      .directory = facts.directory,
                      .kind = MapKind::kEntries};
  if (inNote) {
    const MakerNoteFacts& note = directories_[facts.directory].note;
    const std::uint64_t noteEnd = SaturatingAdd(note.start, note.length);
    entries.first =
        std::min(facts.count, noteEnd > entries.start ? (noteEnd - entries.start) / entrySize : 0);
    entries.length = entries.first * entrySize;
    Push(entries);
    return;
  }
  Push(entries);
  const std::uint64_t offsetSize = SizesOf(layout).offset;
  if (facts.directory < directories_.size() &&
      RoleOf(directories_[facts.directory]) == DirectoryRole::kSubordinate &&
      file_.Contains(entries.End(), offsetSize)) {
    Push({.start = entries.End(),
          .length = offsetSize,
          .directory = facts.directory,
          .kind = MapKind::kNextIfdOffset});
  }
}

// Gives each directory's count the address that points to it, and adds a
// count for each directory that lies past the end of the file and so was
// not listed.
void MapBuilder::ResolvePointers() {
  std::stable_sort(pointers_.begin(), pointers_.end(),
                   [](const Pointer& a, const Pointer& b) { return a.target < b.target; });
  const auto firstPointer = [this](std::uint64_t target) -> const Pointer* {
    const auto found =
        std::lower_bound(pointers_.begin(), pointers_.end(), target,
                         [](const Pointer& pointer, std::uint64_t value) { return pointer.target < value; });
    return found != pointers_.end() && found->target == target ? &*found : nullptr;
  };
  for (MapRange& range : map_.ranges) {
    if (range.kind != MapKind::kEntryCount) continue;
    if (const Pointer* pointer = firstPointer(range.start)) range.from = pointer->from;
  }
  const std::uint64_t countSize =
      SizesOf(fileFacts_.bigTiff ? Layout::kBigTiff : Layout::kClassic).entryCount;
  bool anyMissing = false;
  std::uint64_t lastMissing = 0;
  for (const Pointer& pointer : pointers_) {
    if (!pointer.directory || (anyMissing && lastMissing == pointer.target)) continue;
    if (knownDirectories_.contains(pointer.target) || file_.Contains(pointer.target, countSize)) continue;
    // The first pointer to a directory gives its address.
    Push({.start = pointer.target, .length = countSize, .from = pointer.from, .kind = MapKind::kEntryCount});
    anyMissing = true;
    lastMissing = pointer.target;
  }
  pointers_ = {};
}

std::uint64_t MapBuilder::Budget(std::uint64_t wanted) {
  const std::uint64_t left =
      options_.limits.maxDataValues - std::min(dataValues_, options_.limits.maxDataValues);
  const std::uint64_t granted = std::min(wanted, left);
  dataValues_ += granted;
  map_.rangesLeftOut += wanted - granted;
  return granted;
}

void MapBuilder::ReadData(std::vector<DataField>& fields, bool orphaned) {
  std::stable_sort(fields.begin(), fields.end(),
                   [](const DataField& a, const DataField& b) { return a.directory < b.directory; });
  for (std::size_t first = 0; first < fields.size();) {
    std::size_t end = first + 1;
    while (end < fields.size() && fields[end].directory == fields[first].directory) ++end;
    ReadDataOf(std::span(fields).subspan(first, end - first), orphaned);
    first = end;
  }
}

// The image data of one directory: each pair of offsets and lengths whose
// both halves it has (the first entry of a tag, should it repeat).
void MapBuilder::ReadDataOf(std::span<const DataField> fields, bool orphaned) {
  const std::uint32_t id = fields.front().directory;
  if (id >= directories_.size()) return;
  const DirectoryFacts& directory = directories_[id];
  const DirectoryRole role = RoleOf(directory);
  if (role == DirectoryRole::kSubordinate) return;
  file_.SetLittleEndian(directory.littleEndian);
  const auto find = [&fields](std::int64_t tagId) -> const DataField* {
    const auto found = std::find_if(fields.begin(), fields.end(),
                                    [tagId](const DataField& field) { return field.tag == tagId; });
    return found != fields.end() ? &*found : nullptr;
  };
  if (role == DirectoryRole::kNote) {
    for (const tags::NoteImage& image : ImagesOf(directory)) {
      const DataField* offsets = find(image.tag);
      const DataField* lengths = find(image.lengthTag);
      if (offsets != nullptr && lengths != nullptr)
        AddRuns(MapKind::kNotePreview, *offsets, *lengths, directory.base, orphaned);
    }
    return;
  }
  struct Pair {
    MapKind kind;
    std::int64_t offsets;
    std::int64_t lengths;
  };
  static constexpr std::array<Pair, 4> kPairs = {{
      {MapKind::kStrips, tag::kStripOffsets, tag::kStripByteCounts},
      {MapKind::kTiles, tag::kTileOffsets, tag::kTileByteCounts},
      {MapKind::kImageData, tag::kJpegInterchangeFormat, tag::kJpegInterchangeFormatLength},
      {MapKind::kFree, tag::kFreeOffsets, tag::kFreeByteCounts},
  }};
  for (const Pair& pair : kPairs) {
    const DataField* offsets = find(pair.offsets);
    const DataField* lengths = find(pair.lengths);
    if (offsets != nullptr && lengths != nullptr)
      AddRuns(pair.kind, *offsets, *lengths, directory.base, orphaned);
  }
  for (const std::int64_t tables : {tag::kJpegQTables, tag::kJpegDcTables, tag::kJpegAcTables}) {
    if (const DataField* field = find(tables)) AddTables(*field, directory.base, orphaned);
  }
}

// Strips, tiles, free blocks or JPEG data: one range for each run of
// contiguous ones, or for each one when every strip is asked for. Empty
// ones take no bytes and join any run.
void MapBuilder::AddRuns(MapKind kind, const DataField& offsets, const DataField& lengths, std::uint64_t base,
                         bool orphaned) {
  const std::uint64_t offsetSize = NumberSize(offsets.fieldType);
  const std::uint64_t lengthSize = NumberSize(lengths.fieldType);
  if (offsetSize == 0 || lengthSize == 0) return;
  // Values wholly inside the file; a list cut by the end is not guessed at.
  const std::uint64_t count =
      Budget(std::min({offsets.count, lengths.count, file_.BytesFrom(offsets.at) / offsetSize,
                       file_.BytesFrom(lengths.at) / lengthSize}));
  const bool eachOne = options_.eachStrip || kind == MapKind::kImageData || kind == MapKind::kNotePreview;
  // Room for one range each, as they may not join: room not written costs
  // nothing, while growing the ranges step by step would hold them twice.
  MakeRoom(count);
  NumberReader offsetReader(file_, offsets.at, offsetSize, count);
  NumberReader lengthReader(file_, lengths.at, lengthSize, count);
  MapRange run;
  bool hasRun = false;
  std::uint64_t lastLength = 0;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t start = SaturatingAdd(base, offsetReader.Next());
    const std::uint64_t length = lengthReader.Next();
    if (length == 0) continue;
    // The next one of a run follows at once, or after the one byte that
    // keeps it word-aligned after an odd length; the run takes that byte.
    const std::uint64_t end = run.End();
    const bool follows = start == end || (lastLength % 2 != 0 && end != UINT64_MAX && start == end + 1);
    lastLength = length;
    if (hasRun && !eachOne && follows && end != UINT64_MAX) {
      run.length = SaturatingAdd(start - run.start, length);
      run.last = i;
      continue;
    }
    if (hasRun) Push(run);
    run = {.start = start,
           .length = length,
           .from = offsets.at + i * offsetSize,
           .first = i,
           .last = i,
           .directory = offsets.directory,
           .label = offsets.label,
           .kind = kind,
           .orphaned = orphaned};
    hasRun = true;
  }
  if (hasRun) Push(run);
}

// Old-style JPEG tables, one range each.
void MapBuilder::AddTables(const DataField& field, std::uint64_t base, bool orphaned) {
  const std::uint64_t offsetSize = NumberSize(field.fieldType);
  if (offsetSize == 0) return;
  const std::uint64_t count = Budget(std::min(field.count, file_.BytesFrom(field.at) / offsetSize));
  NumberReader reader(file_, field.at, offsetSize, count);
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t start = SaturatingAdd(base, reader.Next());
    std::uint64_t length = kQTableSize;
    if (field.tag != tag::kJpegQTables) {
      std::array<std::uint8_t, kHuffmanCounts> counts{};
      file_.SetPosition(start);
      file_.ReadBytes(counts.data(), counts.size());
      length = kHuffmanCounts;
      for (const std::uint8_t codes : counts) length += codes;
    }
    const MapRange table = {.start = start,
                            .length = length,
                            .from = field.at + i * offsetSize,
                            .first = i,
                            .last = i,
                            .directory = field.directory,
                            .label = field.label,
                            .kind = MapKind::kImageData,
                            .orphaned = orphaned};
    if (fillOnly_) {
      Push(table);
    } else {
      tables_.push_back(table);
    }
  }
}

bool RangeBefore(const MapRange& a, const MapRange& b) {
  if (a.start != b.start) return a.start < b.start;
  if (a.length != b.length) return a.length > b.length;
  if (a.kind != b.kind) return a.kind < b.kind;
  if (a.directory != b.directory) return a.directory < b.directory;
  return a.first < b.first;
}

// Merges the ordered runs ranges[first, middle) and [middle, last) in place,
// the shorter run copied out to buffer, whose memory serves each merge: a
// fresh buffer for each would cost a page fault for each of its pages.
void MergeRuns(std::vector<MapRange>& ranges, std::size_t first, std::size_t middle, std::size_t last,
               std::vector<MapRange>& buffer) {
  const auto at = [&ranges](std::size_t index) {
    return ranges.begin() + static_cast<std::ptrdiff_t>(index);
  };
  if (middle - first <= last - middle) {
    buffer.assign(at(first), at(middle));
    auto out = at(first);
    auto left = buffer.begin();
    auto right = at(middle);
    while (left != buffer.end() && right != at(last))
      *out++ = RangeBefore(*right, *left) ? *right++ : *left++;
    std::copy(left, buffer.end(), out);
  } else {
    buffer.assign(at(middle), at(last));
    auto out = at(last);
    auto left = at(middle);
    auto right = buffer.end();
    while (left != at(first) && right != buffer.begin()) {
      *--out = RangeBefore(*(right - 1), *(left - 1)) ? *--left : *--right;
    }
    std::copy_backward(buffer.begin(), right, out);
  }
}

// Merges the ordered runs [first, middle) and [middle, last), leaving in
// place what already lies in order at either end; false, with nothing
// merged, where the shorter part would need a buffer of more than
// maxBuffer ranges.
bool MergeInPlace(std::vector<MapRange>& ranges, std::size_t first, std::size_t middle, std::size_t last,
                  std::vector<MapRange>& buffer, std::size_t maxBuffer) {
  const auto at = [&ranges](std::size_t index) {
    return ranges.begin() + static_cast<std::ptrdiff_t>(index);
  };
  const auto from = std::upper_bound(at(first), at(middle), ranges[middle], RangeBefore);
  const auto to = std::lower_bound(at(middle), at(last), ranges[middle - 1], RangeBefore);
  if (std::min(at(middle) - from, to - at(middle)) > static_cast<std::ptrdiff_t>(maxBuffer)) return false;
  MergeRuns(ranges, static_cast<std::size_t>(from - at(0)), middle, static_cast<std::size_t>(to - at(0)),
            buffer);
  return true;
}

// Puts in place, by insertion, each range that sorts only a few places
// back (a directory's next offset, met after the values that follow it), as
// long as the moves stay few: what lies farther back is left to the merges.
void InsertNearby(std::vector<MapRange>& ranges) {
  std::size_t movesLeft = kNearbyMovesPerRange * ranges.size();
  for (std::size_t i = 1; i < ranges.size(); ++i) {
    if (!RangeBefore(ranges[i], ranges[i - 1])) continue;
    const std::size_t lowest = i > kNearby ? i - kNearby : 0;
    std::size_t place = i - 1;
    while (place > lowest && RangeBefore(ranges[i], ranges[place - 1])) --place;
    if (place > 0 && RangeBefore(ranges[i], ranges[place - 1])) continue;
    if (i - place > movesLeft) return;
    movesLeft -= i - place;
    const MapRange moved = ranges[i];
    const auto at = [&ranges](std::size_t index) {
      return ranges.begin() + static_cast<std::ptrdiff_t>(index);
    };
    std::move_backward(at(place), at(i), at(i + 1));
    ranges[place] = moved;
  }
}

// Sorts the ranges by RangeBefore. They come mostly in order, as the walk
// meets them: in long runs, each a directory's values, and short ones, an
// Exif directory's, the image data's. The short runs are taken out and
// sorted on their own, the long ones merged pairwise in place, and the two
// merged from the end. Where short runs hold more than a few of the
// ranges, or a merge would need a large buffer, all are sorted afresh in
// place: the map keeps within its bytes a range either way.
void SortRanges(std::vector<MapRange>& ranges, std::vector<MapRange>& buffer) {
  InsertNearby(ranges);
  const std::size_t count = ranges.size();
  // Each run ends where the next range sorts before the one before it; the
  // runs are found twice rather than kept, as there may be one a range.
  const auto forEachRun = [&ranges, count](auto&& visit) {
    for (std::size_t begin = 0, i = 1; i <= count; ++i) {
      if (i == count || RangeBefore(ranges[i], ranges[i - 1])) {
        visit(begin, i);
        begin = i;
      }
    }
  };
  const std::size_t shortRun = std::max(kShortRun, count / kMaxLongRuns);
  std::size_t runCount = 0;
  std::size_t inShortRuns = 0;
  forEachRun([&](std::size_t begin, std::size_t end) {
    ++runCount;
    inShortRuns += end - begin < shortRun ? end - begin : 0;
  });
  if (runCount <= 1) return;
  if (inShortRuns > count / kMostInShortRuns) {
    std::sort(ranges.begin(), ranges.end(), RangeBefore);
    return;
  }
  const auto at = [&ranges](std::size_t index) {
    return ranges.begin() + static_cast<std::ptrdiff_t>(index);
  };
  std::vector<MapRange> side;
  side.reserve(inShortRuns);
  std::vector<std::size_t> bounds = {0};
  forEachRun([&](std::size_t begin, std::size_t end) {
    if (end - begin < shortRun) {
      side.insert(side.end(), at(begin), at(end));
    } else {
      std::move(at(begin), at(end), at(bounds.back()));
      bounds.push_back(bounds.back() + end - begin);
    }
  });
  while (bounds.size() > 2) {
    std::vector<std::size_t> merged = {bounds[0]};
    std::size_t k = 0;
    for (; k + 2 < bounds.size(); k += 2) {
      if (!MergeInPlace(ranges, bounds[k], bounds[k + 1], bounds[k + 2], buffer, count / kMostInMergeBuffer)) {
        std::copy(side.begin(), side.end(), at(bounds.back()));
        std::sort(ranges.begin(), ranges.end(), RangeBefore);
        return;
      }
      merged.push_back(bounds[k + 2]);
    }
    if (k + 1 < bounds.size()) merged.push_back(bounds[k + 1]);
    bounds = std::move(merged);
  }
  std::sort(side.begin(), side.end(), RangeBefore);
  std::size_t sorted = bounds.back();
  std::size_t left = side.size();
  for (std::size_t out = count; left > 0;) {
    if (sorted > 0 && RangeBefore(side[left - 1], ranges[sorted - 1])) {
      ranges[--out] = ranges[--sorted];
    } else {
      ranges[--out] = side[--left];
    }
  }
}

// Where the unused bytes that begin at position end: at the end of the
// unused run, or where a range taken since begins; position itself when
// its byte is not unused.
std::uint64_t MapBuilder::FreeUntil(std::uint64_t position) const {
  const auto after = std::upper_bound(gaps_.begin(), gaps_.end(), position,
                                      [](std::uint64_t value, const auto& gap) { return value < gap.first; });
  if (after == gaps_.begin() || std::prev(after)->second <= position) return position;
  std::uint64_t end = std::prev(after)->second;
  const auto taken = taken_.upper_bound(position);
  if (taken != taken_.begin() && std::prev(taken)->second > position) return position;
  if (taken != taken_.end()) end = std::min(end, taken->first);
  return end;
}

// The end of the taken range that holds position, or position.
std::uint64_t MapBuilder::TakenUntil(std::uint64_t position) const {
  const auto taken = taken_.upper_bound(position);
  if (taken == taken_.begin() || std::prev(taken)->second <= position) return position;
  return std::prev(taken)->second;
}

}  // namespace

namespace {

// The entry at the stream's position, as its bytes say, in the layout given.
OrphanEntry ReadRawEntry(ReadFile& file, Layout layout) {
  const LayoutSizes sizes = SizesOf(layout);
  std::array<std::uint8_t, 20> raw{};
  const std::uint64_t entryAt = file.Position();
  file.ReadBytes(raw.data(), static_cast<std::size_t>(sizes.entry));
  OrphanEntry entry;
  entry.tag = file.Decode16(raw.data());
  entry.fieldType = file.Decode16(raw.data() + 2);
  const std::uint64_t fieldStart = sizes.entry - sizes.offset;
  entry.count = layout == Layout::kClassic ? file.Decode32(raw.data() + 4) : file.Decode64(raw.data() + 4);
  entry.word =
      layout == Layout::kClassic ? file.Decode32(raw.data() + fieldStart) : file.Decode64(raw.data() + fieldStart);
  entry.fieldAddress = entryAt + fieldStart;
  return entry;
}

}  // namespace

bool ParseOrphanDirectory(ReadFile& file, const FileFacts& facts, std::uint64_t offset, std::uint64_t limit,
                          OrphanDirectory& orphan) {
  const Layout layout = facts.bigTiff ? Layout::kBigTiff : Layout::kClassic;
  const LayoutSizes sizes = SizesOf(layout);
  file.SetLittleEndian(facts.littleEndian);
  if (!file.Contains(offset, sizes.entryCount) || offset >= limit) return false;
  file.SetPosition(offset);
  const std::uint64_t count = layout == Layout::kClassic ? file.ReadU16() : ReadU64(file);
  if (count == 0 || count > kMaxOrphanEntries) return false;
  const std::uint64_t length = sizes.entryCount + count * sizes.entry + sizes.offset;
  if (length > limit - offset) return false;
  orphan.offset = offset;
  orphan.length = length;
  orphan.entries.clear();
  std::int64_t previousTag = -1;
  for (std::uint64_t i = 0; i < count; ++i) {
    OrphanEntry entry = ReadRawEntry(file, layout);
    const std::uint64_t typeSize = FieldTypeSize(entry.fieldType);
    if (entry.tag <= previousTag || typeSize == 0 || entry.count == 0) return false;
    if (layout == Layout::kClassic && entry.fieldType > kIfd) return false;
    entry.holdsOffset = entry.count > sizes.offset / typeSize;
    if (entry.holdsOffset && entry.word >= file.Length()) return false;
    previousTag = entry.tag;
    orphan.entries.push_back(entry);
  }
  orphan.nextAt = file.Position();
  orphan.next = ReadOffset(file, layout);
  return orphan.next == 0 || file.Contains(orphan.next, sizes.entryCount);
}

namespace {

void MapBuilder::AddOrphan(const OrphanDirectory& orphan, std::uint64_t from) {
  ++orphans_;
  const auto id = static_cast<std::uint32_t>(directories_.size());
  DirectoryFacts directory;
  directory.id = id;
  directory.path = "Orphan@";
  AppendHexText(directory.path, orphan.offset);
  directory.offset = orphan.offset;
  directory.littleEndian = fileFacts_.littleEndian;
  directory.bigTiff = fileFacts_.bigTiff;
  directories_.push_back(directory);
  knownDirectories_.insert(orphan.offset);
  if (orphanEntries_.size() < kMostCompared && orphan.entries.size() > 1) {
    orphanEntries_.emplace_back(id, orphan.entries);
  }

  Push({.start = orphan.offset,
        .length = orphan.length,
        .from = from,
        .first = orphan.entries.size(),
        .directory = id,
        .kind = MapKind::kOrphanDirectory,
        .orphaned = true});
  std::vector<DataField> fields;
  for (const OrphanEntry& entry : orphan.entries) {
    const tags::TagInfo* info = tags::FindTag(tags::kMainDictionary, entry.tag);
    const std::string_view name = info != nullptr ? info->name : tags::kMainDictionary.unknownTag;
    const std::uint32_t label = LabelOf(name, info == nullptr);
    if (entry.holdsOffset) {
      Push({.start = entry.word,
            .length = SaturatingMultiply(entry.count, FieldTypeSize(entry.fieldType)),
            .from = entry.fieldAddress,
            .first = entry.tag,
            .directory = id,
            .label = label,
            .kind = MapKind::kValues,
            .orphaned = true});
    }
    if (IsDataTag(entry.tag)) {
      fields.push_back({id, label, entry.tag, entry.fieldType, entry.count,
                        entry.holdsOffset ? entry.word : entry.fieldAddress});
    }
  }
  ReadData(fields, true);
}

// The orphan directory at offset, if one parses there, and the chain its
// next offsets lead along through unused bytes.
bool MapBuilder::AddOrphanChain(std::uint64_t offset, std::uint64_t limit) {
  // limit: where the unused bytes that begin at offset end.
  OrphanDirectory orphan;
  if (!ParseOrphanDirectory(file_, fileFacts_, offset, limit, orphan)) return false;
  std::uint64_t from = kNoAddress;
  while (true) {
    AddOrphan(orphan, from);
    if (orphan.next == 0 || knownDirectories_.contains(orphan.next)) break;
    if (orphans_ >= options_.limits.maxOrphans) break;
    const std::uint64_t nextLimit = FreeUntil(orphan.next);
    if (nextLimit == orphan.next) break;
    from = orphan.nextAt;
    if (!ParseOrphanDirectory(file_, fileFacts_, orphan.next, nextLimit, orphan)) break;
  }
  return true;
}

// Looks for a plausible directory at the start of each run of unused bytes
// and at each even offset within it, up to the probe limit; runs too short
// for a directory of one entry are passed over.
// The unused bytes being searched for orphan directories, read a block at a
// time, so that most places are ruled out from their first bytes without a
// parse: a count that no orphan may have, or a first entry of no field type
// or no values, as ParseOrphanDirectory would rule them out.
class OrphanProbe {
 public:
  OrphanProbe(ReadFile& file, const FileFacts& facts)
      : file_(file),
        layout_(facts.bigTiff ? Layout::kBigTiff : Layout::kClassic),
        littleEndian_(facts.littleEndian) {}

  // How many of the even places offset, offset + 2, ... up to last (and
  // at most most of them) are passed over, from the first before a place
  // that could begin an orphan for all its count and its first entry's
  // field type show: a count's most significant byte too large, or a type
  // of 256 or more, which no field type is, passes a place over.
  std::uint64_t Skip(std::uint64_t offset, std::uint64_t last, std::uint64_t most) {
    const bool classic = layout_ == Layout::kClassic;
    const std::uint64_t countSize = SizesOf(layout_).entryCount;
    // The count and the first entry's tag and type.
    const std::uint64_t span = countSize + 4;
    const std::uint64_t high = littleEndian_ ? countSize - 1 : 0;
    const std::uint64_t typeHigh = countSize + (littleEndian_ ? 3 : 2);
    // kMaxOrphanEntries fits in 13 bits: no larger high byte of a count.
    const std::uint8_t highest = classic ? static_cast<std::uint8_t>(kMaxOrphanEntries >> 8) : 0;
    std::uint64_t skipped = 0;
    while (offset <= last && skipped < most && Load(offset, span)) {
      const std::uint8_t* place = block_.get() + (offset - start_);
      const std::uint8_t* key = place + high;
      const std::uint8_t* type = place + typeHigh;
      const std::uint64_t inBlock = (filled_ - (offset - start_) - span) / 2 + 1;
      const std::uint64_t places = std::min({inBlock, (last - offset) / 2 + 1, most - skipped});
      std::uint64_t i = 0;
      while (i < places && (key[2 * i] > highest || type[2 * i] != 0)) ++i;
      skipped += i;
      offset += 2 * i;
      if (i < places) break;
    }
    return skipped;
  }

  // False when the place cannot begin an orphan directory; true when it may.
  bool MayBegin(std::uint64_t offset) {
    const LayoutSizes sizes = SizesOf(layout_);
    if (!Load(offset, sizes.entryCount + sizes.entry)) return true;  // the parse decides
    const std::uint8_t* bytes = block_.get() + (offset - start_);
    const bool classic = layout_ == Layout::kClassic;
    const std::uint64_t count = classic ? DecodeUnsigned<2>(bytes, littleEndian_) : DecodeUnsigned<8>(bytes, littleEndian_);
    if (count == 0 || count > kMaxOrphanEntries) return false;
    const std::uint8_t* entry = bytes + sizes.entryCount;
    const std::uint64_t fieldType = DecodeUnsigned<2>(entry + 2, littleEndian_);
    if (FieldTypeSize(static_cast<std::int64_t>(fieldType)) == 0 || (classic && fieldType > kIfd)) return false;
    const std::uint64_t values =
        classic ? DecodeUnsigned<4>(entry + 4, littleEndian_) : DecodeUnsigned<8>(entry + 4, littleEndian_);
    return values != 0;
  }

 private:
  // Whether the need bytes at offset are in the block, read from offset
  // where they are not; false where the file does not hold them.
  bool Load(std::uint64_t offset, std::uint64_t need) {
    if (offset >= start_ && offset - start_ + need <= filled_) return true;
    if (!file_.Contains(offset, need)) return false;
    // Made once a file, no larger than the file, and never cleared.
    if (block_ == nullptr) block_.reset(new std::uint8_t[std::min<std::uint64_t>(kBlock, file_.Length())]);
    start_ = offset;
    filled_ = static_cast<std::size_t>(std::min<std::uint64_t>(kBlock, file_.BytesFrom(offset)));
    file_.SetPosition(offset);
    file_.ReadBytes(block_.get(), filled_);
    return true;
  }

  static constexpr std::size_t kBlock = 1 << 16;
  ReadFile& file_;
  Layout layout_;
  bool littleEndian_;
  std::unique_ptr<std::uint8_t[]> block_;
  std::uint64_t start_ = 0;
  std::size_t filled_ = 0;
};

void MapBuilder::FindOrphans() {
  std::vector<MapRange> buffer;
  SortRanges(map_.ranges, buffer);
  std::uint64_t covered = 0;
  for (const MapRange& range : map_.ranges) {
    if (range.start >= map_.size) break;
    if (range.start > covered) gaps_.emplace_back(covered, range.start);
    covered = std::max(covered, std::min(range.End(), map_.size));
  }
  if (covered < map_.size) gaps_.emplace_back(covered, map_.size);
  fillOnly_ = true;
  for (const MapRange& table : tables_) Push(table);
  tables_ = {};

  // First every place that parses as a directory, then the directories
  // mapped, the largest first: what a directory points to is claimed
  // before the search could take bytes of its values (an earlier save's
  // text or offsets) for a small directory of their own.
  const LayoutSizes sizes = SizesOf(fileFacts_.bigTiff ? Layout::kBigTiff : Layout::kClassic);
  const std::uint64_t smallest = sizes.entryCount + sizes.entry + sizes.offset;
  struct Candidate {
    std::uint64_t offset;
    std::uint64_t entries;
  };
  std::vector<Candidate> candidates;
  OrphanDirectory orphan;
  OrphanProbe probe(file_, fileFacts_);
  std::uint64_t probes = 0;
  for (std::size_t g = 0; g < gaps_.size(); ++g) {
    const std::uint64_t gapEnd = gaps_[g].second;
    std::uint64_t offset = gaps_[g].first;
    while (offset < gapEnd) {
      if (const std::uint64_t takenEnd = TakenUntil(offset); takenEnd != offset) {
        offset = takenEnd;
        continue;
      }
      const std::uint64_t limit = FreeUntil(offset);
      // The run's first byte, then its even offsets.
      while (offset < limit && limit - offset >= smallest) {
        // Places that cannot begin one are passed over in bulk, each a place tried.
        if (offset % 2 == 0 && probes < options_.limits.maxProbes) {
          const std::uint64_t skipped =
              probe.Skip(offset, limit - smallest, options_.limits.maxProbes - probes);
          probes += skipped;
          offset += 2 * skipped;
          if (limit - offset < smallest) break;
        }
        if (probes++ == options_.limits.maxProbes || candidates.size() >= options_.limits.maxOrphans) {
          map_.unsearched = gapEnd - offset;
          for (std::size_t rest = g + 1; rest < gaps_.size(); ++rest) {
            map_.unsearched += gaps_[rest].second - gaps_[rest].first;
          }
          g = gaps_.size();
          break;
        }
        if (probe.MayBegin(offset) && ParseOrphanDirectory(file_, fileFacts_, offset, limit, orphan)) {
          candidates.push_back({offset, orphan.entries.size()});
          offset += orphan.length;
        } else {
          offset += offset % 2 != 0 ? 1 : 2;
        }
      }
      if (g == gaps_.size()) break;
      offset = std::max(limit, offset + 1);
    }
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const Candidate& a, const Candidate& b) { return a.entries > b.entries; });
  for (const Candidate& candidate : candidates) {
    if (orphans_ >= options_.limits.maxOrphans) break;
    const std::uint64_t limit = FreeUntil(candidate.offset);
    if (limit > candidate.offset) AddOrphanChain(candidate.offset, limit);
  }
  gaps_ = {};
  taken_.clear();
  fillOnly_ = false;
  SortRanges(map_.ranges, buffer);
}

// The entries of the directory at offset, as far as the file holds them
// (none for a count beyond what an orphan may have).
std::vector<OrphanEntry> ReadEntries(ReadFile& file, const FileFacts& facts, std::uint64_t offset) {
  const Layout layout = facts.bigTiff ? Layout::kBigTiff : Layout::kClassic;
  const LayoutSizes sizes = SizesOf(layout);
  std::vector<OrphanEntry> entries;
  file.SetLittleEndian(facts.littleEndian);
  if (!file.Contains(offset, sizes.entryCount)) return entries;
  file.SetPosition(offset);
  const std::uint64_t count = layout == Layout::kClassic ? file.ReadU16() : ReadU64(file);
  if (count > kMaxOrphanEntries || !file.Contains(offset + sizes.entryCount, count * sizes.entry)) return entries;
  for (std::uint64_t i = 0; i < count; ++i) {
    OrphanEntry entry = ReadRawEntry(file, layout);
    const std::uint64_t typeSize = FieldTypeSize(entry.fieldType);
    entry.holdsOffset = typeSize != 0 && entry.count > sizes.offset / typeSize;
    entries.push_back(entry);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const OrphanEntry& a, const OrphanEntry& b) { return a.tag < b.tag; });
  return entries;
}

// Whether two entries hold the same values: in their fields, or the same
// bytes where their offsets point (as far as kMostValueBytesCompared).
bool SameValues(ReadFile& file, const OrphanEntry& a, const OrphanEntry& b) {
  if (a.fieldType != b.fieldType || a.count != b.count || a.holdsOffset != b.holdsOffset) return false;
  if (!a.holdsOffset || a.word == b.word) return a.word == b.word;
  const std::uint64_t length =
      std::min(SaturatingMultiply(a.count, FieldTypeSize(a.fieldType)), kMostValueBytesCompared);
  if (!file.Contains(a.word, length) || !file.Contains(b.word, length)) return false;
  std::vector<std::uint8_t> first(static_cast<std::size_t>(length));
  std::vector<std::uint8_t> second(first.size());
  file.SetPosition(a.word);
  file.ReadBytes(first.data(), first.size());
  file.SetPosition(b.word);
  file.ReadBytes(second.data(), second.size());
  return first == second;
}

// Each of the first orphan directories against the first live directories
// of images: a copy where most tags of both are the same.
void MapBuilder::FindCopies() {
  if (orphanEntries_.empty()) return;
  std::vector<std::pair<std::uint32_t, std::vector<OrphanEntry>>> live;
  for (const DirectoryFacts& directory : directories_) {
    if (live.size() >= kMostCompared) break;
    if (directory.path.starts_with("Orphan@") || RoleOf(directory) != DirectoryRole::kMain ||
        directory.base != 0 || directory.bigTiff != fileFacts_.bigTiff) {
      continue;
    }
    std::vector<OrphanEntry> entries = ReadEntries(file_, fileFacts_, directory.offset);
    if (!entries.empty()) live.emplace_back(directory.id, std::move(entries));
  }
  for (const auto& [orphanId, orphan] : orphanEntries_) {
    const std::vector<OrphanEntry>* best = nullptr;
    std::uint32_t bestId = 0;
    std::size_t bestCommon = 0;
    for (const auto& [liveId, entries] : live) {
      std::size_t common = 0;
      for (std::size_t i = 0, j = 0; i < orphan.size() && j < entries.size();) {
        if (orphan[i].tag == entries[j].tag) {
          ++common;
          ++i;
          ++j;
        } else if (orphan[i].tag < entries[j].tag) {
          ++i;
        } else {
          ++j;
        }
      }
      if (2 * common > std::max(orphan.size(), entries.size()) && common > bestCommon) {
        best = &entries;
        bestId = liveId;
        bestCommon = common;
      }
    }
    if (best == nullptr) continue;
    // A copy locates the same image data; another page of the file does not.
    const auto data = [](const std::vector<OrphanEntry>& entries, std::int64_t tagId) -> const OrphanEntry* {
      const auto found = std::find_if(entries.begin(), entries.end(),
                                      [tagId](const OrphanEntry& entry) { return entry.tag == tagId; });
      return found != entries.end() ? &*found : nullptr;
    };
    bool otherImage = false;
    for (const std::int64_t tagId : {tag::kStripOffsets, tag::kTileOffsets}) {
      const OrphanEntry* old = data(orphan, tagId);
      const OrphanEntry* now = data(*best, tagId);
      if (old != nullptr && now != nullptr && !SameValues(file_, *old, *now)) otherImage = true;
    }
    if (otherImage) continue;
    OrphanCopy copy{orphanId, bestId, {}};
    for (std::size_t i = 0, j = 0; i < orphan.size() || j < best->size();) {
      if (j == best->size() || (i < orphan.size() && orphan[i].tag < (*best)[j].tag)) {
        copy.differ.push_back(orphan[i++].tag);
      } else if (i == orphan.size() || (*best)[j].tag < orphan[i].tag) {
        copy.differ.push_back((*best)[j++].tag);
      } else {
        if (!SameValues(file_, orphan[i], (*best)[j])) copy.differ.push_back(orphan[i].tag);
        ++i;
        ++j;
      }
    }
    map_.copies.push_back(std::move(copy));
  }
  orphanEntries_ = {};
}

void MapBuilder::AddDerived(std::vector<Gap>& derived, std::uint64_t start, std::uint64_t end,
                            const MapRange* before) {
  // A range of odd length, or one that ends at an odd offset (tiles that
  // start where the one before ended), leaves a byte to the next word.
  if (end - start == 1 && before != nullptr && (before->length % 2 != 0 || start % 2 != 0)) {
    derived.push_back({start, 1, MapKind::kPad});
    return;
  }
  // The parts inside maker notes are the notes' bytes.
  while (nextNote_ < notes_.size() && notes_[nextNote_].End() <= start) ++nextNote_;
  for (std::size_t i = nextNote_; i < notes_.size() && notes_[i].start < end; ++i) {
    const MapRange& note = notes_[i];
    if (note.start > start) {
      derived.push_back({start, note.start - start, MapKind::kUnused});
      start = note.start;
    }
    const std::uint64_t inside = std::min(end, note.End());
    derived.push_back({start, inside - start, MapKind::kNoteBytes, static_cast<std::uint32_t>(i)});
    start = inside;
  }
  if (start < end)
    derived.push_back({start, end - start, end == map_.size ? MapKind::kTrailing : MapKind::kUnused});
}

// The pairs of ranges that share bytes of the file, by a sweep over the
// ranges in order of their start with the ranges still open kept in a heap
// by their end: counting them all costs n log n, however many there are.
// Past the end of the file nothing is shared: those bytes are missing.
void MapBuilder::FindOverlaps() {
  using Open = std::pair<std::uint64_t, std::size_t>;  // end, index
  std::vector<Open> open;
  const auto endsLater = [](const Open& a, const Open& b) { return a.first > b.first; };
  for (std::size_t i = 0; i < map_.ranges.size(); ++i) {
    const MapRange& range = map_.ranges[i];
    if (range.start >= map_.size) break;
    if (IsDerived(range.kind)) continue;
    const std::uint64_t end = std::min(range.End(), map_.size);
    while (!open.empty() && open.front().first <= range.start) {
      std::pop_heap(open.begin(), open.end(), endsLater);
      open.pop_back();
    }
    map_.overlapCount += open.size();
    for (const Open& earlier : open) {
      if (map_.overlaps.size() >= options_.limits.maxListedOverlaps) break;
      map_.overlaps.push_back({earlier.second, i, range.start, std::min(earlier.first, end) - range.start});
    }
    open.emplace_back(end, i);
    std::push_heap(open.begin(), open.end(), endsLater);
  }
  std::sort(map_.overlaps.begin(), map_.overlaps.end(), [](const MapOverlap& a, const MapOverlap& b) {
    return std::tie(a.second, a.first) < std::tie(b.second, b.first);
  });
}

// The derived kinds fill what no range covers; then the totals, the
// overlaps and the bytes missing past the end.
void MapBuilder::Classify() {
  std::vector<Gap> derived;
  std::uint64_t covered = 0;
  std::uint64_t coveredBytes = 0;
  std::uint64_t claimedBytes = 0;
  const MapRange* reachesCovered = nullptr;
  std::uint64_t missingFrom = map_.size;
  std::uint64_t notesEnd = 0;
  for (const MapRange& range : map_.ranges) {
    const std::uint64_t end = range.End();
    if (end > map_.size) {
      // Past-end parts begin in ascending order: max(start, size) never falls.
      const std::uint64_t pastStart = std::max({range.start, map_.size, missingFrom});
      if (end > pastStart) {
        map_.missing += end - pastStart;
        missingFrom = end;
      }
    }
    if (range.start >= map_.size) continue;
    const std::uint64_t inFileEnd = std::min(end, map_.size);
    if (range.kind == MapKind::kNoteBytes) {
      // A note's extent claims only the bytes that nothing else does.
      if (inFileEnd > std::max(range.start, notesEnd)) {
        MapRange note = range;
        note.start = std::max(range.start, notesEnd);
        note.length = inFileEnd - note.start;
        notes_.push_back(note);
        notesEnd = inFileEnd;
      }
      continue;
    }
    claimedBytes += inFileEnd - range.start;
    if (range.start > covered) AddDerived(derived, covered, range.start, reachesCovered);
    if (inFileEnd > covered) {
      coveredBytes += inFileEnd - std::max(covered, range.start);
      covered = inFileEnd;
      reachesCovered = &range;
    }
  }
  if (covered < map_.size) AddDerived(derived, covered, map_.size, reachesCovered);
  map_.overlapBytes = claimedBytes - coveredBytes;
  if (hasNotes_)
    std::erase_if(map_.ranges, [](const MapRange& range) { return range.kind == MapKind::kNoteBytes; });

  // Merged in from the end, in place: no range shares its start with a gap.
  std::size_t structural = map_.ranges.size();
  std::size_t gaps = derived.size();
  map_.ranges.resize(structural + gaps);
  for (std::size_t out = map_.ranges.size(); gaps > 0;) {
    const Gap& gap = derived[gaps - 1];
    if (structural > 0 && map_.ranges[structural - 1].start > gap.start) {
      map_.ranges[--out] = map_.ranges[--structural];
    } else {
      MapRange& range = map_.ranges[--out];
      range = {.start = gap.start, .length = gap.length, .kind = gap.kind};
      if (gap.kind == MapKind::kNoteBytes) {
        range.directory = notes_[gap.note].directory;
        range.label = notes_[gap.note].label;
      }
      --gaps;
    }
  }
  notes_ = {};
  // Each kind's bytes of the file, each counted once however many ranges
  // of the kind claim it, so that no kind's share passes the whole.
  std::array<std::uint64_t, kMapKindCount> kindCovered{};
  for (const MapRange& range : map_.ranges) {
    const auto kind = static_cast<std::size_t>(range.kind);
    const std::uint64_t start = std::max(range.start, kindCovered[kind]);
    const std::uint64_t end = std::min(range.End(), map_.size);
    if (end <= start) continue;
    map_.totals[kind] += end - start;
    kindCovered[kind] = end;
  }
  FindOverlaps();
}

void MapBuilder::Build() {
  map_.size = file_.Length();
  AddHeader();  // when the walk ended inside the header
  ResolvePointers();
  ReadData(dataFields_, false);
  dataFields_ = {};
  FindOrphans();
  FindCopies();
  Classify();
  map_.directories.reserve(directories_.size());
  for (DirectoryFacts& directory : directories_) map_.directories.push_back(std::move(directory.path));
}

}  // namespace

std::string_view MapKindName(MapKind kind) {
  static constexpr std::array<std::string_view, kMapKindCount> kNames = {"header",
                                                                         "entry-count",
                                                                         "entries",
                                                                         "next-ifd-offset",
                                                                         "values",
                                                                         "strips",
                                                                         "tiles",
                                                                         "image-data",
                                                                         "free",
                                                                         "unused",
                                                                         "pad",
                                                                         "trailing",
                                                                         "orphan-directory",
                                                                         "note-header",
                                                                         "note-bytes",
                                                                         "note-preview"};
  return kNames[static_cast<std::size_t>(kind)];
}

std::string_view ByteMap::DirectoryPath(const MapRange& range) const {
  return range.directory < directories.size() ? std::string_view(directories[range.directory])
                                              : std::string_view();
}

namespace {

// "Strip 3", or "Strips 0-41" for a run.
void AppendIndexed(std::string& out, std::string_view one, std::string_view many, const MapRange& range) {
  out += range.first == range.last ? one : many;
  out += ' ';
  AppendUnsignedText(out, range.first);
  if (range.last != range.first) {
    out += '-';
    AppendUnsignedText(out, range.last);
  }
}

}  // namespace

void ByteMap::AppendLabel(std::string& out, const MapRange& range) const {
  switch (range.kind) {
    case MapKind::kHeader:
      out += "Header";
      return;
    case MapKind::kEntryCount:
      out += "Number of tags";
      return;
    case MapKind::kEntries:
    case MapKind::kOrphanDirectory:
      AppendUnsignedText(out, range.first);
      out += range.first == 1 ? " entry" : " entries";
      return;
    case MapKind::kNextIfdOffset:
      out += "Next IFD offset";
      return;
    case MapKind::kValues:
    case MapKind::kImageData:
    case MapKind::kNoteHeader:
    case MapKind::kNoteBytes:
    case MapKind::kNotePreview:
      if (range.label >= labels.size()) return;
      out += labels[range.label].text;
      if (range.kind == MapKind::kValues && labels[range.label].withTag) {
        out += ' ';
        AppendUnsignedText(out, range.first);
      }
      return;
    case MapKind::kStrips:
      AppendIndexed(out, "Strip", "Strips", range);
      return;
    case MapKind::kTiles:
      AppendIndexed(out, "Tile", "Tiles", range);
      return;
    case MapKind::kFree:
      AppendIndexed(out, "Free block", "Free blocks", range);
      return;
    case MapKind::kUnused:
    case MapKind::kPad:
    case MapKind::kTrailing:
      return;
  }
}

ListingLimits MapWalkLimits(const MapOptions& options) {
  ListingLimits limits = options.listing;
  limits.subIfds = true;
  limits.makerNotes = true;
  limits.wholeWalk = true;
  limits.summariseNonsense = !options.nonsenseEntries;
  return limits;
}

struct ByteMapMaker::Builder {
  Builder(ReadFile& file, const MapOptions& mapOptions) : options(mapOptions), builder(file, options, map) {}
  MapOptions options;
  ByteMap map;
  MapBuilder builder;
};

ByteMapMaker::ByteMapMaker(ReadFile& file, const MapOptions& options)
    : builder_(std::make_unique<Builder>(file, options)) {}

ByteMapMaker::~ByteMapMaker() = default;

ListingSink& ByteMapMaker::Sink() { return builder_->builder; }

ByteMap ByteMapMaker::Finish(std::string_view title, const ListingOutcome& outcome) {
  builder_->map.title = title;
  builder_->map.outcome = outcome;
  builder_->builder.Build();
  return std::move(builder_->map);
}

ByteMap MapTIFF(ReadFile& file, std::string_view title, const MapOptions& options) {
  ByteMapMaker maker(file, options);
  const ListingOutcome outcome = ListTIFF(file, title, maker.Sink(), MapWalkLimits(options));
  return maker.Finish(title, outcome);
}

ByteMap MapTIFF(const std::string& path, const MapOptions& options) {
  std::string error;
  std::unique_ptr<ReadFile> file = ReadFile::Open(path, error);
  if (!file) {
    ByteMap map;
    map.outcome.opened = false;
    map.outcome.openError = error;
    return map;
  }
  ByteMap map = MapTIFF(*file, FileNameOf(path), options);
  map.path = path;
  file->Close();
  return map;
}

}  // namespace quorrin
