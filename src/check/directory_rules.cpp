// The rules of a directory as the walk read it: its offset, its count, its
// entries' order and repeats, its next offset; and of the pointers to
// directories, which must lead into the file and to no directory twice.

#include <algorithm>
#include <array>
#include <bitset>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "check/checker.h"

namespace quorrin::check::internal {

namespace {

// Tags the image and DNG checks read, kept per directory after its entries.
constexpr bool IsKept(std::int64_t tagId) {
  switch (tagId) {
    case tag::kNewSubfileType:
    case tag::kImageWidth:
    case tag::kImageLength:
    case tag::kBitsPerSample:
    case tag::kCompression:
    case tag::kPhotometricInterpretation:
    case tag::kStripOffsets:
    case tag::kSamplesPerPixel:
    case tag::kRowsPerStrip:
    case tag::kStripByteCounts:
    case tag::kXResolution:
    case tag::kYResolution:
    case tag::kPlanarConfiguration:
    case tag::kResolutionUnit:
    case tag::kColorMap:
    case tag::kTileWidth:
    case tag::kTileLength:
    case tag::kTileOffsets:
    case tag::kTileByteCounts:
    case tag::kInkSet:
    case tag::kExtraSamples:
    case tag::kJpegInterchangeFormat:
    case tag::kJpegInterchangeFormatLength:
    case tag::kCfaRepeatPatternDim:
    case tag::kCfaPattern:
    case tag::kExifVersion:
    case tag::kGpsVersionId:
    case tag::kDngVersion:
    case tag::kDngBackwardVersion:
    case tag::kUniqueCameraModel:
    case tag::kCfaPlaneColor:
    case tag::kDefaultCropOrigin:
    case tag::kDefaultCropSize:
    case tag::kColorMatrix1:
    case tag::kActiveArea:
      return true;
    default:
      return false;
  }
}

}  // namespace

void Checker::CheckDirectory(std::uint32_t id, FactsCollector::Walked& walked) {
  Directory& directory = directories_[id];
  const DirectoryFacts& facts = directory.facts;
  const std::string& path = facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  // Not read, or its count not in the file: its pointer says why.
  if (!walked.counted || !file_.Contains(facts.offset, sizes.entryCount)) return;
  file_.SetLittleEndian(facts.littleEndian);  // the values its rules read
  directory.entryCount = walked.count;
  directory.read = true;
  const std::uint64_t count = directory.entryCount;

  if (directory.layout == Layout::kBigTiff ? facts.offset % 8 != 0 : facts.offset % 2 != 0) {
    const bool odd = facts.offset % 2 != 0;
    Add("ifd-odd-offset", odd ? Severity::kWarning : Severity::kInfo, facts.offset, sizes.entryCount, path,
        path + " starts at " + AddressText(facts.offset) +
            (odd ? ", an odd offset." : ", not on an 8-byte boundary."),
        odd ? kTiffIfd : kBigTiff);
  }
  if (count == 0) {
    Add("ifd-empty", Severity::kError, facts.offset, sizes.entryCount, path, path + " holds no entry.",
        kTiffIfd);
  }
  const std::uint64_t entriesStart = facts.offset + sizes.entryCount;
  const std::uint64_t whole = std::min(count, file_.BytesFrom(entriesStart) / sizes.entry);
  const std::uint64_t nextAddress = entriesStart + whole * sizes.entry;
  directory.nextAddress = nextAddress;
  directory.hasNext = whole == count && file_.Contains(nextAddress, sizes.offset);
  const std::uint64_t claimed = count > (UINT64_MAX - sizes.entryCount - sizes.offset) / sizes.entry
                                    ? UINT64_MAX
                                    : sizes.entryCount + count * sizes.entry + sizes.offset;
  if (!directory.hasNext) {
    const std::uint64_t inFile = file_.BytesFrom(facts.offset);
    Add("ifd-truncated", Severity::kError, facts.offset, std::min(claimed, inFile), path,
        path + " has " + Plural(count, "entry", "entries") + " but runs past the end of the file; " +
            Plural(whole, "entry is", "entries are") + " whole" +
            (whole == count ? ", its next offset is not." : "."),
        kTiffIfd);
  }
  // A directory of nonsense that the walk passed over is judged by all its
  // entries in the file, as the walk judged it.
  const std::uint64_t listed = walked.nonsense ? whole : walked.entries.size();
  if (listed < whole) {
    Add("ifd-limit", Severity::kInfo, facts.offset, sizes.entryCount, path,
        "Only the first " + GroupedText(listed) + " of the " + GroupedText(whole) + " entries of " + path +
            " were checked: the walk ended early.",
        kTiffIfd);
  }
  // Mostly nonsense (bytes that are no directory, as a pointer into image
  // data finds them): one finding in place of those of its entries.
  const EntryTally tally = TallyEntries(file_, entriesStart, listed, directory.layout);
  const bool garbage = tally.Nonsense();
  if (garbage) {
    muted_ = !options_.allFindings;
    mutedCount_ = 0;
  }
  tagsSeen_.clear();
  std::uint16_t previousTag = 0;
  bool ordered = true;
  for (std::size_t i = 0; i < walked.entries.size(); ++i) {
    const WalkedEntry& walkedEntry = walked.entries[i];
    Entry entry;
    entry.address = walkedEntry.address;
    entry.tag = walkedEntry.tag;
    entry.type = walkedEntry.type;
    entry.count = walkedEntry.count;
    entry.fieldAddress = entry.address + sizes.FieldStart();
    entry.field = walkedEntry.field;
    if (i > 0 && entry.tag <= previousTag) {
      ordered = false;
      Add(
          "entry-order", Severity::kError, entry.address, 2, path,
          [&] {
            return "Tag " + Decimal(entry.tag) + " is not greater than the tag before it, " +
                   Decimal(previousTag) + ".";
          },
          kTiffIfd);
    }
    previousTag = entry.tag;
    tagsSeen_.emplace_back(entry.tag, entry.address);
    CheckEntry(directory, entry);
    if (IsKept(entry.tag) && directory.Find(entry.tag) == nullptr) directory.kept.push_back(entry);
  }
  walked.entries = std::vector<WalkedEntry>();  // read: its storage freed
  // Tags in ascending order cannot repeat; only a directory out of order is
  // searched for repeats.
  if (!ordered) CheckRepeats(path, sizes.entry);
  if (garbage) {
    if (isGarbage_.size() <= id) isGarbage_.resize(directories_.size());
    isGarbage_[id] = true;
    garbage_.push_back({id, listed, tally.unknownTypes, tally.outOfOrder, mutedCount_, walked.nonsense});
    muted_ = false;
  }

  if (!directory.hasNext) return;
  const bool subordinate = directory.kind == Kind::kExif || directory.kind == Kind::kGps ||
                           directory.kind == Kind::kInteroperability;
  if (subordinate) {
    // The walk does not read the next offset of these directories, which
    // should be 0: its value is read here.
    std::array<std::uint8_t, 8> bytes{};
    file_.SetPosition(nextAddress);
    file_.ReadBytes(bytes.data(), sizes.offset);
    directory.nextOffset = DecodeUnsigned(bytes.data(), sizes.offset, facts.littleEndian);
    if (directory.nextOffset != 0) {
      Add("ifd-next-nonzero", Severity::kWarning, nextAddress, sizes.offset, path,
          path + " has a next offset of " + AddressText(directory.nextOffset) + "; it should be 0.",
          directory.kind == Kind::kGps ? kGpsReference : kExifIfd);
    }
    return;
  }
  if (!walked.nextListed) return;
  directory.nextOffset = walked.nextTarget == 0 ? 0 : walked.nextTarget - facts.base;
  if (directory.nextOffset != 0) {
    pointers_.push_back({nextAddress, sizes.offset, walked.nextTarget, directory.layout, id, true});
  }
}

void Checker::CollectPointer(const Directory& directory, const Entry& entry) {
  if ((kPointerTypes & Bit(entry.type)) == 0 || !entry.readable) return;
  const std::uint64_t size = FieldTypeSize(entry.type);
  const bool inField = entry.inField;
  const Layout layout =
      directory.kind == Kind::kMain || directory.kind == Kind::kSubIfd || directory.kind == Kind::kExif
          ? directory.layout
          : Layout::kClassic;
  std::uint64_t index = 0;
  NumbersInto(directory, entry, options_.limits.maxRows, offsets_);
  for (std::uint64_t target : offsets_) {
    if (target != 0) {
      pointers_.push_back({inField ? entry.fieldAddress : entry.valueStart + index * size,
                           inField ? SizesOf(directory.layout).offset : size, directory.facts.base + target,
                           layout, directory.facts.id, false, entry.tag});
    }
    ++index;
  }
}

// Each entry whose tag an earlier entry of its directory has, from the
// directory's tags as the walk met them. Where they are only counted, a set
// of the tags seen does, without sorting thousands of entries of nonsense.
void Checker::CheckRepeats(const std::string& path, std::uint64_t entrySize) {
  if (muted_) {
    auto seen = std::make_unique<std::bitset<1 << 16>>();
    for (const auto& tagAndAddress : tagsSeen_) {
      if (seen->test(tagAndAddress.first)) {
        OnlyCounted();
      } else {
        seen->set(tagAndAddress.first);
      }
    }
    return;
  }
  std::stable_sort(tagsSeen_.begin(), tagsSeen_.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 1; i < tagsSeen_.size(); ++i) {
    std::size_t first = i - 1;
    while (i < tagsSeen_.size() && tagsSeen_[i].first == tagsSeen_[first].first) {
      Add(
          "entry-duplicate", Severity::kError, tagsSeen_[i].second, entrySize, path,
          [&] {
            return "Tag " + Decimal(tagsSeen_[i].first) + " appears again; its first entry is at " +
                   AddressText(tagsSeen_[first].second) + ".";
          },
          kTiffIfd);
      ++i;
    }
  }
}

void Checker::AddGarbageFindings() {
  for (const Garbage& garbage : garbage_) {
    const Directory& directory = directories_[garbage.directory];
    const std::string& path = directory.facts.path;
    const LayoutSizes sizes = SizesOf(directory.layout);
    // "of its 42 entries, 35 have no field type that exists and 23 are out of order or repeated"
    std::string message = path + " is mostly nonsense: of its " + Plural(garbage.entries, "entry", "entries");
    std::string_view joint = ", ";
    if (garbage.unknownTypes > 0) {
      message += ", " + GroupedText(garbage.unknownTypes) + " have no field type that exists";
      joint = " and ";
    }
    if (garbage.outOfOrder > 0) {
      message += std::string(joint) + GroupedText(garbage.outOfOrder) + " are out of order or repeated";
    }
    if (garbage.passedOver) {
      message += "; its entries are not read one by one, nor their values (--all-findings lists their findings).";
    } else if (garbage.summedUp > 0) {
      message += "; " + Plural(garbage.summedUp, "finding", "findings") + " of its entries and values " +
                 (options_.allFindings ? "are listed as well." : "are summed up here.");
    } else {
      message += '.';
    }
    const std::uint64_t length =
        std::min(sizes.entryCount + garbage.entries * sizes.entry, file_.BytesFrom(directory.facts.offset));
    Add("ifd-garbage", Severity::kError, directory.facts.offset, length, path, std::move(message), kTiffIfd);
  }
}

// The pointer as messages name it: "the next IFD offset of IFD0/SubIFD0 at
// 1A2", "Tag 330 (Sub IFDs) of IFD0 at 19E".
std::string Checker::PointerName(const DirectoryPointer& pointer) const {
  const Directory& holder = directories_[pointer.directory];
  std::string text = pointer.nextOffset ? "the next IFD offset of " + holder.facts.path
                                        : TagName(*holder.dictionary, pointer.tag) + " of " + holder.facts.path;
  return text + " at " + AddressText(pointer.fieldAddress);
}

// The pointers between directories as a graph, walked depth first from the
// first IFD: a pointer to a directory on the path that led to it closes a
// cycle, which a reader that follows pointers never leaves (once for each
// such pointer, the one that closes it); a pointer to a directory already
// walked by another path only shares it.
void Checker::CheckPointers() {
  // The directories by where they lie; one listed twice is the same.
  std::unordered_map<std::uint64_t, std::uint32_t> byOffset;
  byOffset.reserve(directories_.size());
  for (std::uint32_t id = 0; id < directories_.size(); ++id) {
    const Directory& directory = directories_[id];
    if (directory.kind != Kind::kMakerNote && directory.read) byOffset.try_emplace(directory.facts.offset, id);
  }
  // Each directory's pointers, in the order the walk meets them.
  std::vector<std::uint32_t> firstOut(directories_.size() + 1, 0);
  std::vector<std::uint32_t> order;
  std::vector<std::uint32_t> targets(pointers_.size(), UINT32_MAX);
  for (std::size_t i = 0; i < pointers_.size(); ++i) {
    const DirectoryPointer& pointer = pointers_[i];
    const std::string& path = directories_[pointer.directory].facts.path;
    if (!file_.Contains(pointer.target, SizesOf(pointer.layout).entryCount)) {
      Add("ifd-past-end", Severity::kError, pointer.fieldAddress, pointer.fieldLength, path,
          std::string(pointer.nextOffset ? "The next IFD offset" : "The directory offset") + " of " + path +
              ", " + AddressText(pointer.target) + ", points past the end of the file (" +
              Plural(file_.Length(), "byte", "bytes") + ").",
          kTiffIfd);
      continue;
    }
    if (const auto found = byOffset.find(pointer.target); found != byOffset.end()) {
      targets[i] = found->second;
      ++firstOut[pointer.directory + 1];
    }
  }
  for (std::size_t id = 1; id < firstOut.size(); ++id) firstOut[id] += firstOut[id - 1];
  order.resize(firstOut.back());
  {
    std::vector<std::uint32_t> fill(firstOut.begin(), firstOut.end() - 1);
    for (std::uint32_t i = 0; i < pointers_.size(); ++i) {
      if (targets[i] != UINT32_MAX) order[fill[pointers_[i].directory]++] = i;
    }
  }
  enum : std::uint8_t { kNew, kOnPath, kDone };
  std::vector<std::uint8_t> state(directories_.size(), kNew);
  std::vector<std::uint32_t> reachedBy(directories_.size(), UINT32_MAX);  // the pointer that first led there
  struct Step {
    std::uint32_t directory;
    std::uint32_t next;  // the next of its pointers to follow
  };
  std::vector<Step> path;
  const auto walkFrom = [&](std::uint32_t root) {
    state[root] = kOnPath;
    path.push_back({root, firstOut[root]});
    while (!path.empty()) {
      Step& step = path.back();
      if (step.next == firstOut[step.directory + 1]) {
        state[step.directory] = kDone;
        path.pop_back();
        continue;
      }
      const std::uint32_t index = order[step.next++];
      const DirectoryPointer& pointer = pointers_[index];
      const std::uint32_t target = targets[index];
      const Directory& reached = directories_[target];
      const std::string& holder = directories_[pointer.directory].facts.path;
      if (state[target] == kNew) {
        state[target] = kOnPath;
        reachedBy[target] = index;
        path.push_back({target, firstOut[target]});
      } else if (state[target] == kOnPath) {
        std::string message = "A cycle: " + PointerName(pointer) + " leads back to " + reached.facts.path +
                              " at " + AddressText(pointer.target) +
                              ", which leads here; a reader that follows it never ends.";
        Add("ifd-loop", Severity::kError, pointer.fieldAddress, pointer.fieldLength, holder,
            std::move(message), kTiffIfd);
      } else {
        std::string message = reached.facts.path + " at " + AddressText(pointer.target) + " is reached again by " +
                              PointerName(pointer) + "; ";
        if (reachedBy[target] != UINT32_MAX) {
          message += PointerName(pointers_[reachedBy[target]]);
        } else {
          message += target == 0 ? "the header's first IFD offset" : "the walk";
        }
        message += " points to it too. Nothing loops.";
        Add("ifd-shared", Severity::kInfo, pointer.fieldAddress, pointer.fieldLength, holder, std::move(message),
            kTiffIfd);
      }
    }
  };
  if (!directories_.empty() && directories_.front().read) walkFrom(0);
  for (std::uint32_t id = 0; id < directories_.size(); ++id) {
    if (state[id] == kNew && directories_[id].kind != Kind::kMakerNote && directories_[id].read) walkFrom(id);
  }
}

}  // namespace quorrin::check::internal
