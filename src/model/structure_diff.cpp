#include "model/structure_diff.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <numeric>
#include <span>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "listing/ifd_entry.h"
#include "listing/tag_numbers.h"
#include "listing/tee_sink.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

// Rendered values kept over all entries of a file, beyond which an entry
// keeps only kEllipsis: ten million entries must not keep gigabytes of text.
constexpr std::size_t kMaxKeptText = std::size_t{128} << 20;
// Bytes compared at a time, a multiple of every value's size.
constexpr std::size_t kCompareChunk = 64 * 1024;

// An entry as the walk read it, its texts in its side's stores.
struct KeptEntry {
  std::uint64_t address = 0;
  std::uint64_t count = 0;
  std::uint64_t valuesStart = 0;
  std::uint64_t textAt = 0;
  std::array<std::uint8_t, 8> field{};
  std::uint32_t directory = kNoDirectory;
  std::uint32_t name = 0;
  std::uint32_t textLength = 0;
  std::uint16_t tag = 0;
  std::uint16_t fieldType = 0;
  bool hasValues = false;
  bool pointer = false;  // it points to directories or a block the walk lists
};

// Keeps the directories and entries of a walk, with each entry's
// Identification (interned: a file has few names) and Value cells.
class DiffCollector final : public ListingSink {
 public:
  void SetTitle(std::string_view) override {}
  void Clear() override {}
  void AddRow(std::string_view) override {
    ++rows_;
    name_.clear();
    value_.clear();
    valueOffset_.clear();
  }
  std::size_t LastIndex() const override { return rows_ == 0 ? 0 : rows_ - 1; }
  void SetCell(std::size_t, Column column, std::string_view text) override {
    if (column == kIdentification) name_.assign(text);
    if (column == kValue) value_.assign(text.substr(0, kMaxDiffValueText + 1));
    if (column == kValueOffset) valueOffset_.assign(text);
  }
  void SetBadCell(std::size_t, bool) override {}
  bool WantsFacts() const override { return true; }
  void AddDirectory(const DirectoryFacts& directory) override {
    if (directory.id >= directories.size()) directories.resize(directory.id + 1);
    directories[directory.id] = directory;
  }
  void SetFacts(std::size_t, const RowFacts& facts) override {
    if (facts.kind != RowKind::kEntry) return;
    KeptEntry entry;
    entry.address = facts.start;
    entry.count = facts.count;
    entry.field = facts.field;
    entry.directory = facts.directory;
    entry.tag = facts.tag;
    entry.fieldType = facts.fieldType;
    entry.hasValues = facts.hasValues;
    entry.valuesStart = facts.values.start;
    entry.pointer = !facts.targets.empty();
    entry.name = Intern(name_);
    KeepValueText(entry);
    entries.push_back(entry);
  }

  std::string_view Name(const KeptEntry& entry) const { return names_[entry.name]; }
  std::string_view ValueText(const KeptEntry& entry) const {
    return std::string_view(text_).substr(entry.textAt, entry.textLength);
  }

  std::vector<DirectoryFacts> directories;
  std::vector<KeptEntry> entries;

 private:
  std::uint32_t Intern(const std::string& name) {
    const auto [found, added] = nameIds_.try_emplace(name, static_cast<std::uint32_t>(names_.size()));
    if (added) names_.push_back(name);
    return found->second;
  }
  // The Value cell, or where the dictionary renders none (sub-IFDs, unknown
  // tags) the raw value field as the V/Off. cell shows it.
  void KeepValueText(KeptEntry& entry) {
    if (value_.empty() && !valueOffset_.empty()) value_ = "V/Off. " + valueOffset_;
    std::string_view value = value_;
    bool cut = value.size() > kMaxDiffValueText;
    if (text_.size() + value.size() > kMaxKeptText) {
      value = {};
      cut = true;
    }
    if (cut) {
      std::size_t end = std::min(value.size(), kMaxDiffValueText);
      // Not inside a UTF-8 sequence.
      while (end > 0 && (static_cast<std::uint8_t>(value[end]) & 0xC0) == 0x80) --end;
      value = value.substr(0, end);
    }
    entry.textAt = text_.size();
    text_ += value;
    if (cut) text_ += kEllipsis;
    entry.textLength = static_cast<std::uint32_t>(text_.size() - entry.textAt);
  }

  std::size_t rows_ = 0;
  std::string name_;
  std::string value_;
  std::string valueOffset_;
  std::string text_;
  std::vector<std::string> names_;
  std::unordered_map<std::string, std::uint32_t> nameIds_;
};

// The strips, tiles or JPEG data of one live directory under one tag.
struct ImageGroup {
  std::string_view directory;
  std::string_view label;  // the tag's name for JPEG data; empty for strips and tiles
  MapKind kind = MapKind::kStrips;
};

// One strip, tile or piece of JPEG data: 32 bytes, as a hostile file has
// millions of them.
struct ImageItem {
  std::uint64_t index = 0;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::uint32_t group = 0;
};

// A file's image data, in the order of its groups' directory, kind and
// label, then of their indices: the order two files' data are matched in.
struct ImageData {
  std::vector<ImageGroup> groups;
  std::vector<ImageItem> items;

  const ImageGroup& GroupOf(const ImageItem& item) const { return groups[item.group]; }
  auto Key(const ImageItem& item) const {
    const ImageGroup& group = GroupOf(item);
    return std::tie(group.directory, group.kind, group.label, item.index);
  }
};

ImageData ImageDataOf(const ByteMap& map) {
  ImageData data;
  std::map<std::tuple<std::uint32_t, MapKind, std::uint32_t>, std::uint32_t> groupIds;
  for (const MapRange& range : map.ranges) {
    if (range.orphaned) continue;
    if (range.kind != MapKind::kStrips && range.kind != MapKind::kTiles && range.kind != MapKind::kImageData)
      continue;
    const bool labelled = range.kind == MapKind::kImageData && range.label < map.labels.size();
    const auto [found, added] =
        groupIds.try_emplace({range.directory, range.kind, labelled ? range.label : 0},
                             static_cast<std::uint32_t>(data.groups.size()));
    if (added) {
      data.groups.push_back({map.DirectoryPath(range),
                             labelled ? std::string_view(map.labels[range.label].text) : std::string_view(),
                             range.kind});
    }
    data.items.push_back({range.first, range.start, range.length, found->second});
  }
  std::vector<std::uint32_t> order(data.groups.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&data](std::uint32_t x, std::uint32_t y) {
    const ImageGroup& gx = data.groups[x];
    const ImageGroup& gy = data.groups[y];
    return std::tie(gx.directory, gx.kind, gx.label) < std::tie(gy.directory, gy.kind, gy.label);
  });
  std::vector<std::uint32_t> rank(order.size());
  for (std::uint32_t i = 0; i < order.size(); ++i) rank[order[i]] = i;
  std::sort(data.items.begin(), data.items.end(), [&rank](const ImageItem& x, const ImageItem& y) {
    return std::pair(rank[x.group], x.index) < std::pair(rank[y.group], y.index);
  });
  return data;
}

// One file: its stream, what its walk kept and its map.
struct Side {
  explicit Side(ReadFile& stream) : file(stream) {}

  ReadFile& file;
  DiffCollector collector;
  // Where the maker notes read in directory form begin, in order.
  std::vector<std::uint64_t> noteStarts;
  // The map, its ranges dropped once its image data is taken out of them.
  ByteMap map;
  ImageData imageData;
  // Its entries' indices grouped by directory, in walk order within each:
  // entriesOf[directory] .. entriesOf[directory + 1].
  std::vector<std::uint32_t> grouped;
  std::vector<std::size_t> entriesOf;

  std::span<const std::uint32_t> EntriesOf(std::uint32_t directory) const {
    return std::span(grouped).subspan(entriesOf[directory], entriesOf[directory + 1] - entriesOf[directory]);
  }
};

// Groups a side's entries by directory with a counting sort: directories
// number their entries in the thousands.
void GroupEntries(Side& side) {
  const std::size_t directories = side.collector.directories.size();
  side.entriesOf.assign(directories + 2, 0);
  const auto& entries = side.collector.entries;
  for (const KeptEntry& entry : entries) {
    if (entry.directory < directories) ++side.entriesOf[entry.directory + 2];
  }
  std::partial_sum(side.entriesOf.begin(), side.entriesOf.end(), side.entriesOf.begin());
  side.grouped.resize(side.entriesOf[directories + 1]);
  for (std::uint32_t i = 0; i < entries.size(); ++i) {
    if (entries[i].directory < directories) side.grouped[side.entriesOf[entries[i].directory + 1]++] = i;
  }
}

void Walk(Side& side, std::string_view title, const MapOptions& options) {
  ByteMapMaker maker(side.file, options);
  TeeSink sink(side.collector, maker.Sink());
  const ListingOutcome outcome = ListTIFF(side.file, title, sink, MapWalkLimits(options));
  side.map = maker.Finish(title, outcome);
  side.imageData = ImageDataOf(side.map);
  side.map.ranges = {};
  GroupEntries(side);
  // A note not in directory form has a directory too, without entries.
  for (const DirectoryFacts& directory : side.collector.directories) {
    if (directory.note.present && !side.EntriesOf(directory.id).empty())
      side.noteStarts.push_back(directory.note.start);
  }
  std::sort(side.noteStarts.begin(), side.noteStarts.end());
}

DiffFile FileOf(const Side& side, std::string_view title) {
  DiffFile file;
  file.title = title;
  file.size = side.map.size;
  file.outcome = side.map.outcome;
  file.totals = side.map.totals;
  side.file.SetPosition(0);
  const std::uint16_t order = side.file.ReadU16();
  file.littleEndian = order == 0x4949;
  side.file.SetLittleEndian(file.littleEndian);
  file.bigTiff = side.file.ReadU16() == 43;
  return file;
}

// Image data lies where these tags' values say: their values are places,
// compared through the data they point to.
bool HoldsPlaces(const DirectoryFacts& directory, std::uint16_t tagId) {
  const bool imageDirectory = directory.note.present
                                  ? directory.kind == DirectoryKindId::kNikonPreview
                                  : directory.kind != DirectoryKindId::kExif &&
                                        directory.kind != DirectoryKindId::kGps &&
                                        directory.kind != DirectoryKindId::kInteroperability;
  if (!imageDirectory) return false;
  switch (tagId) {
    case tag::kStripOffsets:
    case tag::kTileOffsets:
    case tag::kFreeOffsets:
    case tag::kJpegInterchangeFormat:
    case tag::kJpegQTables:
    case tag::kJpegDcTables:
    case tag::kJpegAcTables:
      return true;
    default:
      return false;
  }
}

// True when an entry's values are compared where it points: directories,
// and a maker note read in directory form. A note in no known form is
// compared as the bytes it is.
bool ComparedWhereItPoints(const Side& side, const KeptEntry& entry) {
  if (!entry.pointer) return false;
  if (entry.tag != tag::kMakerNote && entry.tag != tag::kDngPrivateData) return true;
  const std::uint64_t size = FieldTypeSize(entry.fieldType);
  const std::uint64_t start = entry.hasValues ? entry.valuesStart : entry.address;
  const std::uint64_t length =
      size != 0 && entry.count <= UINT64_MAX / size ? entry.count * size : UINT64_MAX;
  const auto note = std::lower_bound(side.noteStarts.begin(), side.noteStarts.end(), start);
  return note != side.noteStarts.end() && *note - start < length;
}

// How many bytes a value's byte order turns: a RATIONAL's two halves each.
std::size_t SwapUnit(std::uint16_t fieldType) {
  if (fieldType == kRational || fieldType == kSRational) return 4;
  return static_cast<std::size_t>(FieldTypeSize(fieldType));
}

// Compares bytes of two files, streamed in chunks, within a budget shared
// by the whole diff.
class Comparer {
 public:
  explicit Comparer(std::uint64_t budget) : budget_(budget) {}

  // The most bytes a value field holds (a BigTIFF's).
  static constexpr std::uint64_t kFieldBytes = 8;

  struct Bytes {
    ReadFile* file = nullptr;  // null: the bytes are inLine's, kFieldBytes of them
    std::uint64_t start = 0;
    const std::uint8_t* inLine = nullptr;
  };

  // True when there is budget for length bytes; it is then spent.
  bool Afford(std::uint64_t length) {
    if (length > budget_) return false;
    budget_ -= length;
    return true;
  }

  // The length bytes of a and b are the same, b's units of swapUnit bytes
  // turned round (1: as they are). Past the end of a file a value reads as
  // zeros, so once both lie past their ends nothing more is read.
  bool Same(const Bytes& a, const Bytes& b, std::uint64_t length, std::size_t swapUnit) {
    const std::uint64_t readable = std::min(length, std::max(Readable(a, length), Readable(b, length)));
    for (std::uint64_t done = 0; done < readable;) {
      const std::size_t size =
          static_cast<std::size_t>(std::min<std::uint64_t>(kCompareChunk, readable - done));
      Read(a, done, chunkA_.data(), size);
      Read(b, done, chunkB_.data(), size);
      if (swapUnit > 1) {
        for (std::size_t at = 0; at + swapUnit <= size; at += swapUnit) {
          std::reverse(chunkB_.begin() + static_cast<std::ptrdiff_t>(at),
                       chunkB_.begin() + static_cast<std::ptrdiff_t>(at + swapUnit));
        }
      }
      if (std::memcmp(chunkA_.data(), chunkB_.data(), size) != 0) return false;
      done += size;
    }
    return true;
  }

 private:
  static std::uint64_t Readable(const Bytes& bytes, std::uint64_t length) {
    return std::min(length, bytes.file == nullptr ? kFieldBytes : bytes.file->BytesFrom(bytes.start));
  }
  // Bytes past a value field, as past the end of a file, read as zeros.
  static void Read(const Bytes& bytes, std::uint64_t at, std::uint8_t* out, std::size_t size) {
    if (bytes.file == nullptr) {
      const std::size_t held = at < kFieldBytes ? std::min<std::size_t>(size, kFieldBytes - at) : 0;
      std::memcpy(out, bytes.inLine + at, held);
      std::memset(out + held, 0, size - held);
      return;
    }
    bytes.file->SetPosition(bytes.start + at);
    bytes.file->ReadBytes(out, size);
  }

  std::uint64_t budget_;
  std::array<std::uint8_t, kCompareChunk> chunkA_{};
  std::array<std::uint8_t, kCompareChunk> chunkB_{};
};

class Differ {
 public:
  Differ(Side& a, Side& b, const DiffOptions& options, StructureDiff& diff)
      : a_(a),
        b_(b),
        options_(options),
        diff_(diff),
        comparer_(std::make_unique<Comparer>(a.map.size + b.map.size + options.extraComparedBytes)) {}

  void Run() {
    CompareFiles();
    CompareDirectories();
    CompareImageData();
  }

 private:
  void CompareFiles();
  void CompareDirectories();
  void CompareEntries(std::uint32_t directoryA, std::uint32_t directoryB);
  // Entries first to last of one file only, of a tag whose entries begin at tagStart.
  void AddOneSided(const Side& side, std::span<const std::uint32_t> entries, std::size_t tagStart,
                   std::size_t first, std::size_t last, DiffChange change);
  void CompareEntry(const KeptEntry& entryA, const KeptEntry& entryB, std::uint32_t occurrence);
  bool SameValues(const KeptEntry& entryA, const KeptEntry& entryB);
  void CompareImageData();

  DiffEntrySide SideOf(const Side& side, const KeptEntry& entry) const;
  DiffEntry EntryOf(const Side& side, const KeptEntry& entry, std::uint32_t occurrence,
                    DiffChange change) const;

  Side& a_;
  Side& b_;
  const DiffOptions& options_;
  StructureDiff& diff_;
  std::unique_ptr<Comparer> comparer_;
};

void Differ::CompareFiles() {
  const auto field = [this](std::string name, std::string a, std::string b) {
    if (a != b) diff_.fileFields.push_back({std::move(name), std::move(a), std::move(b)});
  };
  field("byte order", diff_.a.littleEndian ? "II" : "MM", diff_.b.littleEndian ? "II" : "MM");
  field("layout", diff_.a.bigTiff ? "BigTIFF" : "classic", diff_.b.bigTiff ? "BigTIFF" : "classic");
  const auto stop = [](const ListingOutcome& outcome) {
    return outcome.Complete() ? std::string() : outcome.Message();
  };
  field("stop", stop(diff_.a.outcome), stop(diff_.b.outcome));
  const auto listingStop = [](const ListingOutcome& outcome) {
    return std::string(outcome.listingStop == Stop::kNone ? "" : StopMessage(outcome.listingStop));
  };
  field("listing stop", listingStop(diff_.a.outcome), listingStop(diff_.b.outcome));
}

void Differ::CompareDirectories() {
  const auto& directoriesA = a_.collector.directories;
  const auto& directoriesB = b_.collector.directories;
  // By index, which is the directory's id; an id the walk never gave has no path.
  std::unordered_map<std::string_view, std::uint32_t> pathsB;
  for (std::uint32_t id = 0; id < directoriesB.size(); ++id) {
    if (!directoriesB[id].path.empty()) pathsB.try_emplace(directoriesB[id].path, id);
  }
  std::vector<bool> matchedB(directoriesB.size(), false);
  const auto listed = [](const Side& side, std::uint32_t id) {
    return static_cast<std::uint64_t>(side.EntriesOf(id).size());
  };
  for (std::uint32_t idA = 0; idA < directoriesA.size(); ++idA) {
    const DirectoryFacts& directoryA = directoriesA[idA];
    if (directoryA.path.empty()) continue;
    const auto found = pathsB.find(directoryA.path);
    if (found == pathsB.end()) {
      ++diff_.counts.directoriesRemoved;
      diff_.directories.push_back({.path = directoryA.path,
                                   .change = DiffChange::kRemoved,
                                   .offsetA = directoryA.offset,
                                   .entriesA = listed(a_, idA)});
      continue;
    }
    const std::uint32_t idB = found->second;
    const DirectoryFacts& directoryB = directoriesB[idB];
    pathsB.erase(found);  // a path the walk gave twice pairs once
    matchedB[idB] = true;
    if (directoryA.offset != directoryB.offset) {
      ++diff_.counts.directoriesMoved;
      if (options_.listMoves) {
        diff_.directories.push_back({.path = directoryA.path,
                                     .change = DiffChange::kMoved,
                                     .offsetA = directoryA.offset,
                                     .offsetB = directoryB.offset,
                                     .entriesA = listed(a_, idA),
                                     .entriesB = listed(b_, idB)});
      }
    }
    CompareEntries(idA, idB);
  }
  for (std::uint32_t idB = 0; idB < directoriesB.size(); ++idB) {
    if (matchedB[idB] || directoriesB[idB].path.empty()) continue;
    ++diff_.counts.directoriesAdded;
    diff_.directories.push_back({.path = directoriesB[idB].path,
                                 .change = DiffChange::kAdded,
                                 .offsetB = directoriesB[idB].offset,
                                 .entriesB = listed(b_, idB)});
  }
}

// Entries of a directory in the order of their tags, a repeated tag's in
// the order the directory lists them.
std::vector<std::uint32_t> ByTag(const Side& side, std::uint32_t directory) {
  const std::span<const std::uint32_t> listed = side.EntriesOf(directory);
  std::vector<std::uint32_t> sorted(listed.begin(), listed.end());
  const auto& entries = side.collector.entries;
  const auto byTag = [&entries](std::uint32_t x, std::uint32_t y) { return entries[x].tag < entries[y].tag; };
  // Most directories are in order already.
  if (!std::is_sorted(sorted.begin(), sorted.end(), byTag))
    std::stable_sort(sorted.begin(), sorted.end(), byTag);
  return sorted;
}

void Differ::CompareEntries(std::uint32_t directoryA, std::uint32_t directoryB) {
  const std::vector<std::uint32_t> sortedA = ByTag(a_, directoryA);
  const std::vector<std::uint32_t> sortedB = ByTag(b_, directoryB);
  const auto& entriesA = a_.collector.entries;
  const auto& entriesB = b_.collector.entries;
  std::size_t i = 0;
  std::size_t j = 0;
  // Both runs of one tag at a time: its occurrences pair up in order.
  while (i < sortedA.size() || j < sortedB.size()) {
    const std::uint32_t tagA = i < sortedA.size() ? entriesA[sortedA[i]].tag : UINT32_MAX;
    const std::uint32_t tagB = j < sortedB.size() ? entriesB[sortedB[j]].tag : UINT32_MAX;
    const std::uint32_t tagId = std::min(tagA, tagB);
    std::size_t endA = i;
    while (endA < sortedA.size() && entriesA[sortedA[endA]].tag == tagId) ++endA;
    std::size_t endB = j;
    while (endB < sortedB.size() && entriesB[sortedB[endB]].tag == tagId) ++endB;
    const std::size_t paired = std::min(endA - i, endB - j);
    for (std::size_t k = 0; k < paired; ++k) {
      CompareEntry(entriesA[sortedA[i + k]], entriesB[sortedB[j + k]], static_cast<std::uint32_t>(k));
    }
    AddOneSided(a_, sortedA, i, i + paired, endA, DiffChange::kRemoved);
    AddOneSided(b_, sortedB, j, j + paired, endB, DiffChange::kAdded);
    i = endA;
    j = endB;
  }
}

void Differ::AddOneSided(const Side& side, std::span<const std::uint32_t> entries, std::size_t tagStart,
                         std::size_t first, std::size_t last, DiffChange change) {
  for (std::size_t k = first; k < last; ++k) {
    const KeptEntry& entry = side.collector.entries[entries[k]];
    diff_.entries.push_back(EntryOf(side, entry, static_cast<std::uint32_t>(k - tagStart), change));
    ++(change == DiffChange::kAdded ? diff_.counts.entriesAdded : diff_.counts.entriesRemoved);
  }
}

void Differ::CompareEntry(const KeptEntry& entryA, const KeptEntry& entryB, std::uint32_t occurrence) {
  const DirectoryFacts& directoryA = a_.collector.directories[entryA.directory];
  const bool typeChanged = entryA.fieldType != entryB.fieldType;
  const bool countChanged = entryA.count != entryB.count;
  // A pointer's or an offset's value is a place: what it points to is
  // compared where it lies.
  const bool place = HoldsPlaces(directoryA, entryA.tag) || ComparedWhereItPoints(a_, entryA) ||
                     ComparedWhereItPoints(b_, entryB);
  const bool valueChanged = !typeChanged && !countChanged && !place && !SameValues(entryA, entryB);
  if (typeChanged || countChanged || valueChanged) {
    DiffEntry entry = EntryOf(a_, entryA, occurrence, DiffChange::kChanged);
    entry.b = SideOf(b_, entryB);
    entry.typeChanged = typeChanged;
    entry.countChanged = countChanged;
    entry.valueChanged = valueChanged;
    diff_.entries.push_back(std::move(entry));
    ++diff_.counts.entriesChanged;
    return;
  }
  const bool moved =
      entryA.hasValues != entryB.hasValues || (entryA.hasValues && entryA.valuesStart != entryB.valuesStart);
  if (!moved) return;
  ++diff_.counts.entriesMoved;
  if (!options_.listMoves) return;
  DiffEntry entry = EntryOf(a_, entryA, occurrence, DiffChange::kMoved);
  entry.b = SideOf(b_, entryB);
  diff_.entries.push_back(std::move(entry));
}

bool Differ::SameValues(const KeptEntry& entryA, const KeptEntry& entryB) {
  const DirectoryFacts& directoryA = a_.collector.directories[entryA.directory];
  const DirectoryFacts& directoryB = b_.collector.directories[entryB.directory];
  const std::uint64_t size = FieldTypeSize(entryA.fieldType);
  const auto bytesOf = [](Side& side, const KeptEntry& entry) {
    return entry.hasValues ? Comparer::Bytes{&side.file, entry.valuesStart, nullptr}
                           : Comparer::Bytes{nullptr, 0, entry.field.data()};
  };
  if (size == 0) {
    // A type of no known size: its value field is all there is.
    const std::size_t width = std::min(directoryA.bigTiff ? 8 : 4, directoryB.bigTiff ? 8 : 4);
    return std::memcmp(entryA.field.data(), entryB.field.data(), width) == 0;
  }
  const std::uint64_t length = entryA.count > UINT64_MAX / size ? UINT64_MAX : entryA.count * size;
  const std::uint64_t cost =
      (entryA.hasValues ? std::min(length, a_.file.BytesFrom(entryA.valuesStart)) : 0) +
      (entryB.hasValues ? std::min(length, b_.file.BytesFrom(entryB.valuesStart)) : 0);
  if (!comparer_->Afford(cost)) {
    ++diff_.counts.valuesComparedAsText;
    return a_.collector.ValueText(entryA) == b_.collector.ValueText(entryB);
  }
  const std::size_t swapUnit =
      directoryA.littleEndian == directoryB.littleEndian ? 1 : SwapUnit(entryA.fieldType);
  return comparer_->Same(bytesOf(a_, entryA), bytesOf(b_, entryB), length, swapUnit);
}

DiffEntrySide Differ::SideOf(const Side& side, const KeptEntry& entry) const {
  const DirectoryFacts& directory = side.collector.directories[entry.directory];
  const std::uint64_t fieldStart =
      SizesOf(directory.bigTiff ? Layout::kBigTiff : Layout::kClassic).FieldStart();
  return {.address = entry.address,
          .fieldType = entry.fieldType,
          .count = entry.count,
          .inLine = !entry.hasValues,
          .valuesAt = entry.hasValues ? entry.valuesStart : entry.address + fieldStart,
          .value = std::string(side.collector.ValueText(entry))};
}

DiffEntry Differ::EntryOf(const Side& side, const KeptEntry& entry, std::uint32_t occurrence,
                          DiffChange change) const {
  DiffEntry diffEntry;
  diffEntry.directory = side.collector.directories[entry.directory].path;
  diffEntry.tag = entry.tag;
  diffEntry.occurrence = occurrence;
  diffEntry.name = side.collector.Name(entry);
  diffEntry.change = change;
  (change == DiffChange::kAdded ? diffEntry.b : diffEntry.a) = SideOf(side, entry);
  return diffEntry;
}

// Gathers image data that changed alike into runs of consecutive indices.
class ImageRuns {
 public:
  ImageRuns(std::vector<DiffImageData>& out, bool listMoves) : out_(out), listMoves_(listMoves) {}

  void Add(const ImageGroup& group, const ImageItem* itemA, const ImageItem* itemB, DiffChange change) {
    if (change == DiffChange::kMoved && !listMoves_) return;
    const ImageItem& item = itemA != nullptr ? *itemA : *itemB;
    if (!out_.empty()) {
      DiffImageData& run = out_.back();
      if (run.change == change && run.kind == group.kind && run.directory == group.directory &&
          run.label == group.label && run.last + 1 == item.index) {
        run.last = item.index;
        if (itemA != nullptr) run.bytesA += itemA->length;
        if (itemB != nullptr) run.bytesB += itemB->length;
        return;
      }
    }
    DiffImageData run{.directory = std::string(group.directory),
                      .kind = group.kind,
                      .label = std::string(group.label),
                      .first = item.index,
                      .last = item.index,
                      .change = change};
    if (itemA != nullptr) {
      run.startA = itemA->start;
      run.bytesA = itemA->length;
    }
    if (itemB != nullptr) {
      run.startB = itemB->start;
      run.bytesB = itemB->length;
    }
    out_.push_back(std::move(run));
  }

 private:
  std::vector<DiffImageData>& out_;
  bool listMoves_;
};

void Differ::CompareImageData() {
  const ImageData& dataA = a_.imageData;
  const ImageData& dataB = b_.imageData;
  const std::vector<ImageItem>& itemsA = dataA.items;
  const std::vector<ImageItem>& itemsB = dataB.items;
  ImageRuns runs(diff_.imageData, options_.listMoves);
  DiffCounts& counts = diff_.counts;
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < itemsA.size() || j < itemsB.size()) {
    if (j == itemsB.size() || (i < itemsA.size() && dataA.Key(itemsA[i]) < dataB.Key(itemsB[j]))) {
      runs.Add(dataA.GroupOf(itemsA[i]), &itemsA[i], nullptr, DiffChange::kRemoved);
      ++counts.imageDataRemoved;
      ++i;
      continue;
    }
    if (i == itemsA.size() || dataB.Key(itemsB[j]) < dataA.Key(itemsA[i])) {
      runs.Add(dataB.GroupOf(itemsB[j]), nullptr, &itemsB[j], DiffChange::kAdded);
      ++counts.imageDataAdded;
      ++j;
      continue;
    }
    const ImageItem& itemA = itemsA[i++];
    const ImageItem& itemB = itemsB[j++];
    DiffChange change = DiffChange::kChanged;
    if (itemA.length == itemB.length) {
      const std::uint64_t cost = std::min(itemA.length, a_.file.BytesFrom(itemA.start)) +
                                 std::min(itemB.length, b_.file.BytesFrom(itemB.start));
      if (!comparer_->Afford(cost)) {
        change = DiffChange::kNotCompared;
      } else if (comparer_->Same({&a_.file, itemA.start, nullptr}, {&b_.file, itemB.start, nullptr},
                                 itemA.length, 1)) {
        if (itemA.start == itemB.start) continue;
        change = DiffChange::kMoved;
      }
    }
    ++(change == DiffChange::kChanged       ? counts.imageDataChanged
       : change == DiffChange::kNotCompared ? counts.imageDataNotCompared
                                            : counts.imageDataMoved);
    runs.Add(dataA.GroupOf(itemA), &itemA, &itemB, change);
  }
}

}  // namespace

std::string_view DiffChangeName(DiffChange change) {
  switch (change) {
    case DiffChange::kAdded:
      return "added";
    case DiffChange::kRemoved:
      return "removed";
    case DiffChange::kChanged:
      return "changed";
    case DiffChange::kMoved:
      return "moved";
    case DiffChange::kNotCompared:
      return "not-compared";
  }
  return "";
}

bool StructureDiff::Changed() const {
  const DiffCounts& c = counts;
  return !fileFields.empty() || c.directoriesAdded + c.directoriesRemoved + c.entriesAdded +
                                        c.entriesRemoved + c.entriesChanged + c.imageDataAdded +
                                        c.imageDataRemoved + c.imageDataChanged + c.imageDataNotCompared >
                                    0;
}

StructureDiff DiffTIFF(ReadFile& fileA, std::string_view titleA, ReadFile& fileB, std::string_view titleB,
                       const DiffOptions& options) {
  MapOptions mapOptions = options.map;
  mapOptions.eachStrip = true;  // strips and tiles are compared one by one
  Side a(fileA);
  Side b(fileB);
  Walk(a, titleA, mapOptions);
  Walk(b, titleB, mapOptions);
  StructureDiff diff;
  diff.a = FileOf(a, titleA);
  diff.b = FileOf(b, titleB);
  Differ(a, b, options, diff).Run();
  return diff;
}

}  // namespace quorrin
