// The rules of a directory as the walk read it: its offset, its count, its
// entries' order and repeats, its next offset; and of the pointers to
// directories, which must lead into the file and to no directory twice.

#include <algorithm>
#include <array>
#include <unordered_set>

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
  if (!walked.counted) return;                // its pointer says why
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
  const std::uint64_t listed = walked.entries.size();
  if (listed < whole) {
    Add("ifd-limit", Severity::kInfo, facts.offset, sizes.entryCount, path,
        "Only the first " + GroupedText(listed) + " of the " + GroupedText(whole) + " entries of " + path +
            " were checked: the walk ended early.",
        kTiffIfd);
  }
  tagsSeen_.clear();
  std::uint16_t previousTag = 0;
  bool ordered = true;
  for (std::uint64_t i = 0; i < listed; ++i) {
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
      Add("entry-order", Severity::kError, entry.address, 2, path,
          "Tag " + Decimal(entry.tag) + " is not greater than the tag before it, " + Decimal(previousTag) +
              ".",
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
  if (!ordered) {
    std::stable_sort(tagsSeen_.begin(), tagsSeen_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  for (std::size_t i = 1; !ordered && i < tagsSeen_.size(); ++i) {
    std::size_t first = i - 1;
    while (i < tagsSeen_.size() && tagsSeen_[i].first == tagsSeen_[first].first) {
      Add("entry-duplicate", Severity::kError, tagsSeen_[i].second, sizes.entry, path,
          "Tag " + Decimal(tagsSeen_[i].first) + " appears again; its first entry is at " +
              AddressText(tagsSeen_[first].second) + ".",
          kTiffIfd);
      ++i;
    }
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
                           layout, directory.facts.id, false});
    }
    ++index;
  }
}

void Checker::CheckPointers() {
  // In the order the walk meets them, a pointer to a directory some pointer
  // before it already led to closes a loop (or shares the directory).
  std::unordered_set<std::uint64_t> visited;
  if (!directories_.empty()) visited.insert(directories_.front().facts.offset);
  for (const DirectoryPointer& pointer : pointers_) {
    const std::string& path = directories_[pointer.directory].facts.path;
    const std::string_view what = pointer.nextOffset ? "The next IFD offset" : "The directory offset";
    if (!file_.Contains(pointer.target, SizesOf(pointer.layout).entryCount)) {
      Add("ifd-past-end", Severity::kError, pointer.fieldAddress, pointer.fieldLength, path,
          std::string(what) + " of " + path + ", " + AddressText(pointer.target) +
              ", points past the end of the file (" + Plural(file_.Length(), "byte", "bytes") + ").",
          kTiffIfd);
      continue;
    }
    if (!visited.insert(pointer.target).second) {
      Add("ifd-loop", Severity::kError, pointer.fieldAddress, pointer.fieldLength, path,
          std::string(what) + " of " + path + ", " + AddressText(pointer.target) +
              ", leads to a directory already visited.",
          kTiffIfd);
    }
  }
}

}  // namespace quorrin::check::internal
