// The structural check: one walk of the file gives the directories' facts
// and the byte map; the rules of every directory, image, maker note and of
// the DNG run over those facts, the layout rules over the map, and the
// findings come back sorted by address.

#include "check/check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "check/checker.h"
#include "listing/tee_sink.h"
#include "model/byte_map.h"

namespace quorrin::check::internal {

namespace {

// How the check reads a directory, from the kind the walk listed it as. A
// maker note's directories (also a DNG's private data that holds no note)
// are the maker's.
Kind KindOf(const DirectoryFacts& facts) {
  if (facts.note.present) return Kind::kMakerNote;
  switch (facts.kind) {
    case DirectoryKindId::kMain:
      return Kind::kMain;
    case DirectoryKindId::kExif:
      return Kind::kExif;
    case DirectoryKindId::kGps:
      return Kind::kGps;
    case DirectoryKindId::kSubIfd:
      return Kind::kSubIfd;
    case DirectoryKindId::kInteroperability:
      return Kind::kInteroperability;
    default:
      return Kind::kMakerNote;
  }
}

bool IsNoteDirectory(const DirectoryFacts& facts) { return KindOf(facts) == Kind::kMakerNote; }

const tags::Dictionary& DictionaryOf(Kind kind) {
  switch (kind) {
    case Kind::kExif:
      return tags::kExifDictionary;
    case Kind::kGps:
      return tags::kGpsDictionary;
    case Kind::kInteroperability:
      return tags::kInteroperabilityDictionary;
    default:
      return tags::kMainDictionary;
  }
}

constexpr std::uint16_t kLittleEndianMark = 0x4949;
constexpr std::uint16_t kBigEndianMark = 0x4D4D;
constexpr std::uint16_t kClassicIdentifier = 42;
constexpr std::uint16_t kBigTiffIdentifier = 43;

constexpr std::uint32_t kShortOrLong = Bit(kShort) | Bit(kLong);
constexpr std::uint32_t kOffsets = Bit(kShort) | Bit(kLong) | Bit(kLong8);

// What a known tag's document allows: its field types and its count (0:
// any). A structural tag (the offsets and byte counts of image data) with a
// wrong type is an error, since readers cannot find the image.
struct TagRule {
  std::int64_t tag;
  std::uint32_t types;
  std::uint64_t count;
  bool structural = false;
};

constexpr std::array kImageRules = {
    TagRule{tag::kNewSubfileType, Bit(kLong), 1},
    TagRule{tag::kSubfileType, Bit(kShort), 1},
    TagRule{tag::kImageWidth, kShortOrLong, 1},
    TagRule{tag::kImageLength, kShortOrLong, 1},
    TagRule{tag::kBitsPerSample, Bit(kShort), 0},
    TagRule{tag::kCompression, Bit(kShort), 1},
    TagRule{tag::kPhotometricInterpretation, Bit(kShort), 1},
    TagRule{tag::kThreshholding, Bit(kShort), 1},
    TagRule{tag::kFillOrder, Bit(kShort), 1},
    TagRule{tag::kDocumentName, Bit(kAscii), 0},
    TagRule{tag::kImageDescription, Bit(kAscii), 0},
    TagRule{tag::kMake, Bit(kAscii), 0},
    TagRule{tag::kModel, Bit(kAscii), 0},
    TagRule{tag::kStripOffsets, kOffsets, 0, true},
    TagRule{tag::kOrientation, Bit(kShort), 1},
    TagRule{tag::kSamplesPerPixel, Bit(kShort), 1},
    TagRule{tag::kRowsPerStrip, kOffsets, 1},
    TagRule{tag::kStripByteCounts, kOffsets, 0, true},
    TagRule{tag::kXResolution, Bit(kRational), 1},
    TagRule{tag::kYResolution, Bit(kRational), 1},
    TagRule{tag::kPlanarConfiguration, Bit(kShort), 1},
    TagRule{tag::kResolutionUnit, Bit(kShort), 1},
    TagRule{tag::kSoftware, Bit(kAscii), 0},
    TagRule{tag::kDateTime, Bit(kAscii), 20},
    TagRule{tag::kArtist, Bit(kAscii), 0},
    TagRule{tag::kPredictor, Bit(kShort), 1},
    TagRule{tag::kWhitePoint, Bit(kRational), 2},
    TagRule{tag::kPrimaryChromaticities, Bit(kRational), 6},
    TagRule{tag::kColorMap, Bit(kShort), 0},
    TagRule{tag::kTileWidth, kShortOrLong, 1},
    TagRule{tag::kTileLength, kShortOrLong, 1},
    TagRule{tag::kTileOffsets, Bit(kLong) | Bit(kLong8), 0, true},
    TagRule{tag::kTileByteCounts, kOffsets, 0, true},
    TagRule{tag::kExtraSamples, Bit(kShort), 0},
    TagRule{tag::kSampleFormat, Bit(kShort), 0},
    TagRule{tag::kJpegInterchangeFormat, Bit(kLong), 1, true},
    TagRule{tag::kJpegInterchangeFormatLength, Bit(kLong), 1, true},
    TagRule{tag::kYCbCrCoefficients, Bit(kRational), 3},
    TagRule{tag::kYCbCrSubSampling, Bit(kShort), 2},
    TagRule{tag::kYCbCrPositioning, Bit(kShort), 1},
    TagRule{tag::kReferenceBlackWhite, Bit(kRational) | Bit(kLong), 6},
    TagRule{tag::kCfaRepeatPatternDim, Bit(kShort), 2},
    TagRule{tag::kCopyright, Bit(kAscii), 0},
    TagRule{tag::kDateTimeOriginal, Bit(kAscii), 20},
    TagRule{tag::kDngVersion, Bit(kByte), 4},
    TagRule{tag::kDngBackwardVersion, Bit(kByte), 4},
    TagRule{tag::kUniqueCameraModel, Bit(kAscii) | Bit(kByte), 0},
    TagRule{tag::kDefaultCropOrigin, kShortOrLong | Bit(kRational), 2},
    TagRule{tag::kDefaultCropSize, kShortOrLong | Bit(kRational), 2},
    TagRule{tag::kColorMatrix1, Bit(kSRational), 0},
    TagRule{tag::kActiveArea, kShortOrLong, 4},
};

// The rules are looked up by binary search: each table in ascending order.
constexpr bool SortedByTag(std::span<const TagRule> rules) {
  for (std::size_t i = 1; i < rules.size(); ++i) {
    if (rules[i].tag <= rules[i - 1].tag) return false;
  }
  return true;
}
static_assert(SortedByTag(kImageRules));

constexpr std::array kExifRules = {
    TagRule{tag::kExposureTime, Bit(kRational), 1},    TagRule{tag::kFNumber, Bit(kRational), 1},
    TagRule{tag::kExifVersion, Bit(kUndefined), 4},    TagRule{tag::kDateTimeOriginal, Bit(kAscii), 20},
    TagRule{tag::kDateTimeDigitized, Bit(kAscii), 20}, TagRule{tag::kFlashpixVersion, Bit(kUndefined), 4},
    TagRule{tag::kColorSpace, Bit(kShort), 1},         TagRule{tag::kPixelXDimension, kShortOrLong, 1},
    TagRule{tag::kPixelYDimension, kShortOrLong, 1},
};
static_assert(SortedByTag(kExifRules));

// Compression schemes in use beyond the few the listing names.
constexpr std::array<std::uint64_t, 27> kKnownCompressions = {
    1,     2,     3,     4,     5,     6,     7,     8,     9,     10,    32766, 32771, 32773, 32809,
    32867, 32895, 32896, 32897, 32908, 32909, 32946, 32947, 34661, 34712, 34713, 34892, 50000};

// Tags of the Exif dictionary that TIFF/EP also places in IFD0.
constexpr std::array<std::int64_t, 24> kTiffEpTags = {33434, 33437, 34850, 34852, 34855, 34856, 36867, 37377,
                                                      37378, 37379, 37380, 37381, 37382, 37383, 37384, 37385,
                                                      37386, 37387, 37388, 37393, 37394, 37395, 37396, 37398};

constexpr bool IsUnsignedType(std::int64_t type) {
  return type == kByte || type == kShort || type == kLong || type == kLong8 || type == kIfd ||
         type == kIfd8 || type == kUndefined;
}

constexpr bool IsDateTime(std::int64_t tagId) {
  return tagId == tag::kDateTime || tagId == tag::kDateTimeOriginal || tagId == tag::kDateTimeDigitized;
}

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

void FactsCollector::SetFacts(std::size_t, const RowFacts& facts) {
  switch (facts.kind) {
    case RowKind::kNestedTooDeep:
      notListed.push_back(facts);
      break;
    case RowKind::kEntryCount:
      if (Walked* read = WalkedOf(facts.directory)) {
        read->counted = true;
        read->count = facts.count;
        // Room for the entries the file can hold, made once.
        const std::uint64_t entrySize =
            SizesOf(directories[facts.directory].bigTiff ? Layout::kBigTiff : Layout::kClassic).entry;
        const std::uint64_t end = facts.start + facts.length;
        read->entries.reserve(static_cast<std::size_t>(
            std::min(facts.count, end < fileSize_ ? (fileSize_ - end) / entrySize : 0)));
      }
      break;
    case RowKind::kEntry:
      lastEntry_ = facts.start;
      lastTag_ = facts.tag;
      if (facts.hasValues && facts.values.outsideNote) {
        Outside(facts.directory, facts.start, facts.tag, facts.values.start, false);
      }
      // An entry that runs past the end of the file was not read.
      if (Walked* read = WalkedOf(facts.directory);
          read != nullptr && facts.start < fileSize_ && facts.length <= fileSize_ - facts.start) {
        read->entries.push_back({facts.start, facts.count, facts.field, facts.tag, facts.fieldType});
      }
      break;
    case RowKind::kNextIfdOffset:
      if (Walked* read = WalkedOf(facts.directory)) {
        read->nextListed = true;
        read->nextTarget = facts.targets.empty() ? 0 : facts.targets.front();
      }
      break;
    case RowKind::kOutsideNote:
      Outside(facts.directory, lastEntry_, lastTag_, facts.start, true);
      break;
    case RowKind::kNoteBytes:
      noteBytes.push_back(facts);
      break;
    default:
      break;
  }
}

void FactsCollector::Outside(std::uint32_t directory, std::uint64_t entry, std::uint16_t tag,
                             std::uint64_t target, bool directoryOffset) {
  const auto [at, added] = outsideIndex_.try_emplace(directory, outside.size());
  if (added) {
    outside.push_back({directory, 1, entry, target, tag, directoryOffset});
  } else {
    ++outside[at->second].count;
  }
}

FactsCollector::Walked* FactsCollector::WalkedOf(std::uint32_t directory) {
  if (directory >= directories.size() || IsNoteDirectory(directories[directory])) return nullptr;
  if (directory >= walked.size()) walked.resize(directory + 1);
  return &walked[directory];
}

void Checker::Add(std::string_view code, Severity severity, std::uint64_t address, std::uint64_t length,
                  std::string_view directory, std::string message, std::string_view reference) {
  if (report_.findings.size() >= options_.maxFindings) {
    ++report_.omitted;
    return;
  }
  report_.findings.push_back(
      {code, severity, address, length, std::string(directory), std::move(message), reference});
}

bool Checker::CheckHeader(std::uint64_t& firstOffset) {
  const std::uint64_t size = file_.Length();
  std::array<std::uint8_t, kBigTiffHeaderSize> header{};
  file_.SetPosition(0);
  file_.ReadBytes(header.data(), header.size());
  if (size < 4) {
    Add("header-short", Severity::kError, 0, size, "",
        "The file is " + Plural(size, "byte", "bytes") + " long, shorter than a TIFF header (8 bytes).",
        kTiffHeader);
    if (size < 2) return false;
  }
  const auto mark = static_cast<std::uint16_t>(DecodeUnsigned<2>(header.data(), false));
  if (mark != kLittleEndianMark && mark != kBigEndianMark) {
    std::string message = "The file starts with ";
    AppendHexText(message, mark);
    message += ", neither \"II\" (little-endian) nor \"MM\" (big-endian).";
    Add("header-byte-order", Severity::kError, 0, 2, "", std::move(message), kTiffHeader);
    return false;
  }
  if (size < 4) return false;
  const bool little = mark == kLittleEndianMark;
  report_.headerRead = true;
  report_.littleEndian = little;
  const auto identifier = static_cast<std::uint16_t>(DecodeUnsigned<2>(header.data() + 2, little));
  if (identifier != kClassicIdentifier && identifier != kBigTiffIdentifier) {
    Add("header-identifier", Severity::kError, 2, 2, "",
        "The identifier is " + GroupedText(identifier) + ", neither 42 (TIFF) nor 43 (BigTIFF).",
        kTiffHeader);
    return false;
  }
  bigTiff_ = identifier == kBigTiffIdentifier;
  report_.bigTiff = bigTiff_;
  if (size < HeaderSize()) {
    if (size >= 4) {
      Add("header-short", Severity::kError, 0, size, "",
          "The file is " + Plural(size, "byte", "bytes") + " long, shorter than " +
              (bigTiff_ ? "a BigTIFF header (16 bytes)." : "a TIFF header (8 bytes)."),
          bigTiff_ ? kBigTiff : kTiffHeader);
    }
    return false;
  }
  if (bigTiff_) {
    const std::uint64_t offsetSize = DecodeUnsigned<2>(header.data() + 4, little);
    const std::uint64_t reserved = DecodeUnsigned<2>(header.data() + 6, little);
    if (offsetSize != 8 || reserved != 0) {
      Add("bigtiff-header", Severity::kError, 4, 4, "",
          "The BigTIFF offset size is " + GroupedText(offsetSize) + " (must be 8) and the reserved word " +
              GroupedText(reserved) + " (must be 0).",
          kBigTiff);
      return false;
    }
    firstOffset = DecodeUnsigned<8>(header.data() + 8, little);
  } else {
    firstOffset = DecodeUnsigned<4>(header.data() + 4, little);
  }
  const std::uint64_t fieldAddress = bigTiff_ ? 8 : 4;
  const std::uint64_t fieldLength = bigTiff_ ? 8 : 4;
  const LayoutSizes sizes = SizesOf(bigTiff_ ? Layout::kBigTiff : Layout::kClassic);
  if (firstOffset == 0) {
    Add("first-ifd-zero", Severity::kError, fieldAddress, fieldLength, "",
        "The first IFD offset is 0: the file holds no image.", kTiffHeader);
    return false;
  }
  if (firstOffset < HeaderSize()) {
    Add("first-ifd-in-header", Severity::kError, fieldAddress, fieldLength, "",
        "The first IFD offset, " + HexText(firstOffset) + ", points inside the header.", kTiffHeader);
  }
  if (!file_.Contains(firstOffset, sizes.entryCount)) {
    Add("first-ifd-past-end", Severity::kError, fieldAddress, fieldLength, "",
        "The first IFD offset, " + HexText(firstOffset) + ", points past the end of the file (" +
            Plural(size, "byte", "bytes") + ").",
        kTiffHeader);
    return false;
  }
  return true;
}

std::vector<std::uint64_t> Checker::Numbers(const Directory& directory, const Entry& entry,
                                            std::uint64_t max) {
  std::vector<std::uint64_t> out;
  NumbersInto(directory, entry, max, out);
  return out;
}

void Checker::NumbersInto(const Directory& directory, const Entry& entry, std::uint64_t max,
                          std::vector<std::uint64_t>& out) {
  out.clear();
  const std::uint64_t size = FieldTypeSize(entry.type);
  if (!IsUnsignedType(entry.type) || !entry.readable) return;
  const std::uint64_t count = std::min(entry.count, max);
  if (count > valueBudget_) {
    budgetSpent_ = true;
    return;
  }
  valueBudget_ -= count;
  out.reserve(count);
  const bool little = directory.facts.littleEndian;
  if (entry.inField) {
    for (std::uint64_t i = 0; i < count; ++i) {
      out.push_back(DecodeUnsigned(entry.field.data() + i * size, size, little));
    }
    return;
  }
  file_.SetPosition(entry.valueStart);
  std::array<std::uint8_t, 4096> buffer;
  const std::uint64_t perBuffer = buffer.size() / size;
  for (std::uint64_t done = 0; done < count;) {
    const std::uint64_t now = std::min(perBuffer, count - done);
    file_.ReadBytes(buffer.data(), now * size);
    for (std::uint64_t i = 0; i < now; ++i)
      out.push_back(DecodeUnsigned(buffer.data() + i * size, size, little));
    done += now;
  }
}

std::uint64_t Checker::First(const Directory& directory, const Entry* entry, std::uint64_t fallback,
                             bool charged) {
  if (entry == nullptr || !IsUnsignedType(entry->type) || !entry->readable || entry->count == 0) {
    return fallback;
  }
  if (charged && valueBudget_ == 0) {
    budgetSpent_ = true;
    return fallback;
  }
  if (charged) --valueBudget_;
  const std::uint64_t size = FieldTypeSize(entry->type);
  const bool little = directory.facts.littleEndian;
  if (entry->inField) return DecodeUnsigned(entry->field.data(), size, little);
  std::array<std::uint8_t, 8> bytes{};
  file_.SetPosition(entry->valueStart);
  file_.ReadBytes(bytes.data(), size);
  return DecodeUnsigned(bytes.data(), size, little);
}

std::vector<double> Checker::Reals(const Directory& directory, const Entry& entry, std::uint64_t max) {
  std::vector<double> out;
  if (!entry.readable) return out;
  if (entry.type == kRational || entry.type == kSRational) {
    const std::uint64_t count = std::min(entry.count, max);
    const bool little = directory.facts.littleEndian;
    file_.SetPosition(entry.valueStart);
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint8_t bytes[8];
      file_.ReadBytes(bytes, sizeof bytes);
      const std::uint64_t numerator = DecodeUnsigned<4>(bytes, little);
      const std::uint64_t denominator = DecodeUnsigned<4>(bytes + 4, little);
      double value = 0;
      if (entry.type == kRational) {
        value = denominator == 0 ? 0 : static_cast<double>(numerator) / static_cast<double>(denominator);
      } else {
        const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(numerator));
        const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(denominator));
        value = d == 0 ? 0 : static_cast<double>(n) / static_cast<double>(d);
      }
      out.push_back(value);
    }
    return out;
  }
  for (std::uint64_t value : Numbers(directory, entry, max)) out.push_back(static_cast<double>(value));
  return out;
}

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
        path + " starts at " + HexText(facts.offset) +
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
              HexText(tagsSeen_[first].second) + ".",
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
          path + " has a next offset of " + HexText(directory.nextOffset) + "; it should be 0.",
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

void Checker::CheckEntry(Directory& directory, Entry& entry) {
  const DirectoryFacts& facts = directory.facts;
  const std::string& path = facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  const std::uint64_t typeSize = FieldTypeSize(entry.type);
  const bool bigTiff = directory.layout == Layout::kBigTiff;
  if (typeSize == 0 || (!bigTiff && entry.type > kLastClassicType)) {
    Add("entry-type-unknown", Severity::kError, entry.address + 2, 2, path,
        "Tag " + Decimal(entry.tag) + " has field type " + Decimal(entry.type) + ", which is not a " +
            (bigTiff ? "BigTIFF" : "TIFF") + " field type.",
        bigTiff ? kBigTiff : kTiffIfd);
    if (IsPointer(entry.tag)) {
      Add("pointer-type", Severity::kError, entry.address + 2, 2, path,
          TagName(*directory.dictionary, entry.tag) + " has type " + Decimal(entry.type) +
              "; a pointer must be LONG or IFD" + (bigTiff ? ", LONG8 or IFD8." : "."),
          kTiffIfd);
    }
    return;
  }
  if (entry.count == 0) {
    Add("entry-count-zero", Severity::kWarning, entry.address + sizes.CountStart(), sizes.offset, path,
        "Tag " + Decimal(entry.tag) + " has a count of 0.", kTiffIfd);
  }
  const std::uint64_t sizeLimit = bigTiff ? UINT64_MAX : UINT32_MAX;
  const bool overflows = entry.count > sizeLimit / typeSize;
  entry.valueSize = overflows ? UINT64_MAX : entry.count * typeSize;
  if (overflows || entry.valueSize > file_.Length()) {
    Add("entry-size-overflow", Severity::kError, entry.address + sizes.CountStart(), sizes.offset, path,
        "Tag " + Decimal(entry.tag) + " has " + GroupedText(entry.count) + " values of " +
            Plural(typeSize, "byte", "bytes") + (overflows ? ", more than " : ", more bytes than ") +
            (overflows ? (bigTiff ? "64 bits can count." : "32 bits can count.")
                       : "the file holds (" + GroupedText(file_.Length()) + ")."),
        bigTiff ? kBigTiff : kTiffIfd);
  } else if (entry.valueSize <= sizes.offset) {
    entry.valueStart = entry.fieldAddress;
    entry.inField = true;
    entry.readable = true;
  } else {
    const std::uint64_t offset = DecodeUnsigned(entry.field.data(), sizes.offset, facts.littleEndian);
    const bool wraps = offset > UINT64_MAX - facts.base;
    entry.valueStart = wraps ? UINT64_MAX : facts.base + offset;
    const std::uint64_t inFile = file_.BytesFrom(entry.valueStart);
    if (entry.valueStart < HeaderSize()) {
      Add("value-in-header", Severity::kError, entry.fieldAddress, sizes.offset, path,
          "The values of tag " + Decimal(entry.tag) + " start at " + HexText(entry.valueStart) +
              ", inside the header.",
          kTiffIfd);
    }
    if (inFile < entry.valueSize) {
      const std::uint64_t missing = entry.valueSize - inFile;
      Add("value-past-end", Severity::kError, entry.fieldAddress, sizes.offset, path,
          "The " + Plural(entry.valueSize, "byte", "bytes") + " of values of tag " + Decimal(entry.tag) +
              " at " + HexText(entry.valueStart) +
              (inFile == 0 ? " start past the end of the file."
                           : " run " + Plural(missing, "byte", "bytes") + " past the end of the file."),
          kTiffIfd);
    } else {
      entry.readable = true;
    }
    if (entry.valueStart % 2 != 0) {
      Add("value-odd-offset", Severity::kWarning, entry.fieldAddress, sizes.offset, path,
          "The values of tag " + Decimal(entry.tag) + " start at an odd offset, " +
              HexText(entry.valueStart) + ".",
          kTiffIfd);
    } else if (bigTiff && entry.valueStart % 8 != 0) {
      Add("value-odd-offset", Severity::kInfo, entry.fieldAddress, sizes.offset, path,
          "The values of tag " + Decimal(entry.tag) + " start at " + HexText(entry.valueStart) +
              ", not on an 8-byte boundary.",
          kBigTiff);
    }
  }
  if (bigTiff && entry.readable && entry.inField) CheckNotInline(directory, entry);
  CheckKnownTag(directory, entry);
  if (entry.readable) CheckAsciiAndDate(directory, entry);
  if (IsPointer(entry.tag)) CollectPointer(directory, entry);
}

// In a BigTIFF, values of 8 bytes or less lie in the entry. A writer that
// put them elsewhere wrote their offset in the value field; that is told
// only where it is near certain: for known tags whose values, read in place,
// are impossible (a resolution, exposure time or f-number with a 0 in its
// fraction; bits per sample of 0 or above 64), while the field, read as an
// offset, leads to values that make sense.
void Checker::CheckNotInline(const Directory& directory, const Entry& entry) {
  const bool image = directory.kind == Kind::kMain || directory.kind == Kind::kSubIfd;
  const bool rational =
      entry.type == kRational && entry.count == 1 &&
      ((image && (entry.tag == tag::kXResolution || entry.tag == tag::kYResolution)) ||
       (directory.kind == Kind::kExif && (entry.tag == tag::kExposureTime || entry.tag == tag::kFNumber)));
  const bool bits = image && entry.tag == tag::kBitsPerSample && entry.type == kShort && entry.count >= 2;
  if (!rational && !bits) return;
  const bool little = directory.facts.littleEndian;
  const std::uint64_t offset = DecodeUnsigned<8>(entry.field.data(), little);
  const std::uint64_t start = directory.facts.base + offset;
  if (offset < kBigTiffHeaderSize || start % 2 != 0 || start < offset ||
      !file_.Contains(start, entry.valueSize)) {
    return;
  }
  std::array<std::uint8_t, 8> there{};
  file_.SetPosition(start);
  file_.ReadBytes(there.data(), static_cast<std::size_t>(entry.valueSize));
  const auto impossible = [&](const std::uint8_t* bytes) {
    if (rational) return DecodeUnsigned<4>(bytes, little) == 0 || DecodeUnsigned<4>(bytes + 4, little) == 0;
    for (std::uint64_t i = 0; i < entry.count; ++i) {
      const std::uint64_t value = DecodeUnsigned<2>(bytes + 2 * i, little);
      if (value == 0 || value > 64) return true;
    }
    return false;
  };
  if (!impossible(entry.field.data()) || impossible(there.data())) return;
  Add("value-not-inline", Severity::kWarning, entry.fieldAddress, 8, directory.facts.path,
      TagName(*directory.dictionary, entry.tag) + " has " + Plural(entry.valueSize, "byte", "bytes") +
          " of values, which a BigTIFF keeps in the entry, but its value field holds their offset, " +
          HexText(start) + ": the values make sense there and not in the field.",
      kBigTiff);
}

void Checker::CheckKnownTag(const Directory& directory, const Entry& entry) {
  const std::string& path = directory.facts.path;
  const bool bigTiff = directory.layout == Layout::kBigTiff;
  const LayoutSizes sizes = SizesOf(directory.layout);
  if (IsPointer(entry.tag)) {
    if ((kPointerTypes & Bit(entry.type)) == 0 || (!bigTiff && entry.type > kLastClassicType)) {
      Add("pointer-type", Severity::kError, entry.address + 2, 2, path,
          TagName(*directory.dictionary, entry.tag) + " has type " + Decimal(entry.type) +
              "; a pointer must be LONG or IFD" + (bigTiff ? ", LONG8 or IFD8." : "."),
          kTiffIfd);
    }
    return;
  }
  std::span<const TagRule> rules;
  if (directory.kind == Kind::kMain || directory.kind == Kind::kSubIfd) rules = kImageRules;
  if (directory.kind == Kind::kExif) rules = kExifRules;
  const TagRule* rule = nullptr;
  const auto found = std::ranges::lower_bound(rules, std::int64_t{entry.tag}, {}, &TagRule::tag);
  if (found != rules.end() && found->tag == entry.tag) rule = &*found;
  if (rule != nullptr) {
    std::uint32_t types = rule->types;
    if (bigTiff && (types & Bit(kLong)) != 0 && rule->structural) types |= Bit(kLong8);
    if ((types & Bit(entry.type)) == 0) {
      Add("entry-type-mismatch", rule->structural ? Severity::kError : Severity::kWarning, entry.address + 2,
          2, path,
          TagName(*directory.dictionary, entry.tag) + " has field type " + Decimal(entry.type) +
              ", which its definition does not allow.",
          directory.kind == Kind::kExif ? kExifIfd : kTiffFields);
    } else if (rule->count != 0 && entry.count != rule->count) {
      Add("entry-count-mismatch", Severity::kWarning, entry.address + sizes.CountStart(), sizes.offset, path,
          TagName(*directory.dictionary, entry.tag) + " has " + Plural(entry.count, "value", "values") +
              "; it should have " + GroupedText(rule->count) + ".",
          directory.kind == Kind::kExif ? kExifIfd : kTiffFields);
    }
  }
  // Enumerated values the dictionary does not know.
  const tags::TagInfo* info = tags::FindTag(*directory.dictionary, entry.tag);
  if (info != nullptr && info->rendering == tags::Rendering::kValueTable && entry.count == 1 &&
      (entry.type == kShort || entry.type == kLong) && entry.readable) {
    const std::uint64_t value =
        DecodeUnsigned(entry.field.data(), FieldTypeSize(entry.type), directory.facts.littleEndian);
    const bool known =
        entry.tag == tag::kCompression
            ? std::find(kKnownCompressions.begin(), kKnownCompressions.end(), value) !=
                  kKnownCompressions.end()
            : tags::LookUpValue(info->table, static_cast<std::int64_t>(value)) != tags::kUnknownValue;
    if (!known) {
      Add("entry-value-unknown", Severity::kInfo, entry.fieldAddress, FieldTypeSize(entry.type), path,
          TagName(*directory.dictionary, entry.tag) + " has the value " + GroupedText(value) +
              ", which its definition does not name.",
          directory.kind == Kind::kExif ? kExifIfd : kTiffFields);
    }
  }
  // A tag of another kind of directory.
  if (info == nullptr) {
    if ((directory.kind == Kind::kMain || directory.kind == Kind::kSubIfd) &&
        tags::FindTag(tags::kExifDictionary, entry.tag) != nullptr &&
        std::find(kTiffEpTags.begin(), kTiffEpTags.end(), entry.tag) == kTiffEpTags.end()) {
      Add("entry-wrong-directory", Severity::kWarning, entry.address, sizes.entry, path,
          TagName(tags::kExifDictionary, entry.tag) + " belongs in the Exif directory, not in " + path + ".",
          kExifIfd);
    } else if (directory.kind == Kind::kExif && entry.tag < tag::kCopyright &&
               tags::FindTag(tags::kMainDictionary, entry.tag) != nullptr) {
      Add("entry-wrong-directory", Severity::kWarning, entry.address, sizes.entry, path,
          TagName(tags::kMainDictionary, entry.tag) + " describes an image; it does not belong in " + path +
              ".",
          kExifIfd);
    }
  }
}

void Checker::CheckAsciiAndDate(const Directory& directory, const Entry& entry) {
  if (entry.type != kAscii || entry.count == 0) return;
  const std::string& path = directory.facts.path;
  constexpr std::size_t kDateLength = 19;
  std::array<std::uint8_t, kDateLength + 1> text{};
  const bool inField = entry.inField;
  std::uint8_t last = 0;
  if (inField) {
    last = entry.field[entry.count - 1];
  } else {
    file_.SetPosition(entry.valueStart + entry.count - 1);
    last = file_.ReadU8();
  }
  if (last != 0) {
    Add("ascii-unterminated", Severity::kWarning, entry.valueStart, entry.valueSize, path,
        TagName(*directory.dictionary, entry.tag) + " holds ASCII values that do not end in NUL.",
        kTiffFields);
  }
  if (!IsDateTime(entry.tag) || directory.kind == Kind::kGps) return;
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(entry.count, text.size()));
  if (inField) {
    std::memcpy(text.data(), entry.field.data(), length);
  } else {
    file_.SetPosition(entry.valueStart);
    file_.ReadBytes(text.data(), length);
  }
  // "YYYY:MM:DD HH:MM:SS"; an unknown date may be blanks with its colons,
  // or all blanks.
  constexpr std::string_view kPattern = "DDDD:DD:DD DD:DD:DD";
  bool formed = entry.count >= kDateLength;
  bool blank = formed;
  for (std::size_t i = 0; formed && i < kDateLength; ++i) {
    const char c = static_cast<char>(text[i]);
    if (kPattern[i] == 'D') {
      if (c < '0' || c > '9') formed = false;
      if (c != ' ') blank = false;
    } else if (c != kPattern[i]) {
      formed = false;
      if (c != ' ') blank = false;
    }
  }
  if (!formed && blank) return;
  if (formed) {
    const auto number = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    const int month = number(5);
    const int day = number(8);
    const int hour = number(11);
    const int minute = number(14);
    const int second = number(17);
    const bool zeroDate = month == 0 && day == 0;  // an unknown date written as zeros
    if ((!zeroDate && (month < 1 || month > 12 || day < 1 || day > 31)) || hour > 24 || minute > 59 ||
        second > 60) {
      formed = false;
    }
  }
  if (!formed) {
    std::string shown;
    AppendFileText(shown, text.data(), std::min<std::size_t>(length, kDateLength), kDateLength);
    Add("datetime-format", Severity::kWarning, entry.valueStart, entry.valueSize, path,
        TagName(*directory.dictionary, entry.tag) + " is \"" + shown +
            "\", not a date and time of the form "
            "\"YYYY:MM:DD HH:MM:SS\".",
        directory.kind == Kind::kExif ? kExifDateTime : kTiffFields);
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
          std::string(what) + " of " + path + ", " + HexText(pointer.target) +
              ", points past the end of the file (" + Plural(file_.Length(), "byte", "bytes") + ").",
          kTiffIfd);
      continue;
    }
    if (!visited.insert(pointer.target).second) {
      Add("ifd-loop", Severity::kError, pointer.fieldAddress, pointer.fieldLength, path,
          std::string(what) + " of " + path + ", " + HexText(pointer.target) +
              ", leads to a directory already visited.",
          kTiffIfd);
    }
  }
}

void Checker::CheckImage(const Directory& directory) {
  const std::string& path = directory.facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  const bool tiled = directory.Find(tag::kTileOffsets) || directory.Find(tag::kTileByteCounts) ||
                     directory.Find(tag::kTileWidth) || directory.Find(tag::kTileLength);
  const bool striped = directory.Find(tag::kStripOffsets) || directory.Find(tag::kStripByteCounts);
  const bool jpeg = directory.Find(tag::kJpegInterchangeFormat) != nullptr;
  const std::uint64_t countAddress = directory.facts.offset;

  if (const Entry* interchange = directory.Find(tag::kJpegInterchangeFormat)) {
    const std::uint64_t start = directory.facts.base + First(directory, interchange, 0);
    const std::uint64_t length = First(directory, directory.Find(tag::kJpegInterchangeFormatLength), 0);
    if (start != 0 && length != 0) {
      if (!file_.Contains(start, length)) {
        const std::uint64_t missing = length - std::min(length, file_.BytesFrom(start));
        Add("data-past-end", Severity::kError, interchange->fieldAddress, sizes.offset, path,
            "The JPEG stream of " + path + " runs " + Plural(missing, "byte", "bytes") +
                " past the end of the file.",
            kTiffFields);
      }
    }
  }
  if (jpeg && !tiled && !striped) return;  // a JPEG-only directory: a thumbnail

  const auto missing = [&](std::int64_t tagId) {
    if (directory.Find(tagId) != nullptr) return;
    Add("required-missing", Severity::kError, countAddress, sizes.entryCount, path,
        path + " has no " + TagName(tags::kMainDictionary, tagId) + ".", tiled ? kTiffTiles : kTiffImage);
  };
  missing(tag::kImageWidth);
  missing(tag::kImageLength);
  missing(tag::kPhotometricInterpretation);
  if (tiled && striped) {
    Add("strips-and-tiles", Severity::kError, countAddress, sizes.entryCount, path,
        path + " has both strip and tile tags.", kTiffTiles);
  } else if (!tiled && !striped) {
    Add("strips-and-tiles", Severity::kError, countAddress, sizes.entryCount, path,
        path + " has neither strip nor tile tags: it locates no image data.", kTiffImage);
  }
  if (tiled) {
    missing(tag::kTileWidth);
    missing(tag::kTileLength);
    missing(tag::kTileOffsets);
    missing(tag::kTileByteCounts);
  } else if (striped) {
    missing(tag::kStripOffsets);
    missing(tag::kStripByteCounts);
  }

  const std::uint64_t width = First(directory, directory.Find(tag::kImageWidth), 0);
  const std::uint64_t length = First(directory, directory.Find(tag::kImageLength), 0);
  const std::uint64_t samples = First(directory, directory.Find(tag::kSamplesPerPixel), 1);
  const std::int64_t photometric = static_cast<std::int64_t>(
      First(directory, directory.Find(tag::kPhotometricInterpretation), UINT16_MAX));
  const bool planar = First(directory, directory.Find(tag::kPlanarConfiguration), 1) == kPlanar;

  // Bits per sample.
  std::vector<std::uint64_t> bits = {1};
  if (const Entry* bitsEntry = directory.Find(tag::kBitsPerSample)) {
    bits = Numbers(directory, *bitsEntry, 1024);
    if (bits.empty()) bits = {1};
    std::string problem;
    if (bitsEntry->count != samples) {
      problem = "has " + Plural(bitsEntry->count, "value", "values") + " for " +
                Plural(samples, "sample", "samples") + " per pixel";
    } else if (std::any_of(bits.begin(), bits.end(), [](std::uint64_t b) { return b == 0 || b > 64; })) {
      problem = "has a value of 0 or above 64";
    } else if (std::adjacent_find(bits.begin(), bits.end(), std::not_equal_to<>()) != bits.end()) {
      problem = "has values that differ from sample to sample";
    }
    if (!problem.empty()) {
      Add("bits-per-sample", Severity::kWarning, bitsEntry->address, sizes.entry, path,
          "Bits per sample (258) " + problem + ".", kTiffFields);
    }
  }
  std::uint64_t bitsPerPixel = 0;
  for (std::uint64_t i = 0; i < samples && i < 1024; ++i)
    bitsPerPixel += std::min<std::uint64_t>(bits[std::min<std::size_t>(i, bits.size() - 1)], 64);

  // Samples against the photometric interpretation.
  const Entry* extraEntry = directory.Find(tag::kExtraSamples);
  const std::uint64_t extra = extraEntry ? extraEntry->count : 0;
  std::vector<std::uint64_t> expected;
  switch (photometric) {
    case kWhiteIsZero:
    case kBlackIsZero:
    case kPalette:
      expected = {1};
      break;
    case kRgb:
    case kYCbCr:
      expected = {3};
      break;
    case kSeparated:
      if (First(directory, directory.Find(tag::kInkSet), 1) != kInkSetNotCmyk) expected = {4};
      break;
    case kCieLab:
      expected = {1, 3};
      break;
    default:
      break;
  }
  if (!expected.empty() &&
      (samples < extra || std::find(expected.begin(), expected.end(), samples - extra) == expected.end())) {
    const Entry* at = directory.Find(tag::kSamplesPerPixel);
    Add("samples-photometric", Severity::kError, at ? at->address : countAddress,
        at ? sizes.entry : sizes.entryCount, path,
        "Samples per pixel is " + GroupedText(samples) + " with " +
            Plural(extra, "extra sample", "extra samples") + "; photometric interpretation " +
            Decimal(static_cast<std::uint64_t>(photometric)) + " needs " + GroupedText(expected.front()) +
            (expected.size() > 1 ? " or " + GroupedText(expected.back()) : "") + " plus the extra samples.",
        extra > 0 ? kTiffExtraSamples : kTiffImage);
  }

  // Palette.
  const Entry* colorMap = directory.Find(tag::kColorMap);
  if (photometric == kPalette) {
    const std::uint64_t paletteBits = std::min<std::uint64_t>(bits.front(), 16);
    const std::uint64_t needed = 3 * (std::uint64_t{1} << paletteBits);
    if (colorMap == nullptr) {
      Add("palette", Severity::kError, countAddress, sizes.entryCount, path,
          path + " is a palette image without a Color map (320).", kTiffPalette);
    } else if (colorMap->count != needed) {
      Add("palette", Severity::kError, colorMap->address, sizes.entry, path,
          "Color map (320) has " + Plural(colorMap->count, "value", "values") + "; " +
              GroupedText(paletteBits) + " bits per sample need 3 x 2^" + GroupedText(paletteBits) + " = " +
              GroupedText(needed) + ".",
          kTiffPalette);
    }
  } else if (colorMap != nullptr && photometric != UINT16_MAX) {
    Add("palette", Severity::kError, colorMap->address, sizes.entry, path,
        path + " has a Color map (320) but is not a palette image.", kTiffPalette);
  }

  if (tiled) {
    const std::uint64_t tileWidth = First(directory, directory.Find(tag::kTileWidth), 0);
    const std::uint64_t tileLength = First(directory, directory.Find(tag::kTileLength), 0);
    if (tileWidth % 16 != 0 || tileLength % 16 != 0) {
      const Entry* at = directory.Find(tileWidth % 16 != 0 ? tag::kTileWidth : tag::kTileLength);
      Add("tile-size", Severity::kWarning, at ? at->address : countAddress, sizes.entry, path,
          "Tiles are " + GroupedText(tileWidth) + " x " + GroupedText(tileLength) +
              "; their width and length should be multiples of 16.",
          kTiffTiles);
    }
  }
  if (tiled != striped) CheckImageData(directory, tiled, width, length, samples, bitsPerPixel, planar);
}

void Checker::CheckImageData(const Directory& directory, bool tiled, std::uint64_t width,
                             std::uint64_t length, std::uint64_t samples, std::uint64_t bitsPerPixel,
                             bool planar) {
  const std::string& path = directory.facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  const Entry* offsetsEntry = directory.Find(tiled ? tag::kTileOffsets : tag::kStripOffsets);
  const Entry* countsEntry = directory.Find(tiled ? tag::kTileByteCounts : tag::kStripByteCounts);
  const std::string_view piece = tiled ? "tile" : "strip";
  const std::string_view pieces = tiled ? "tiles" : "strips";
  if (offsetsEntry == nullptr || countsEntry == nullptr) return;
  if (offsetsEntry->count != countsEntry->count) {
    Add("data-count-mismatch", Severity::kError, countsEntry->address, sizes.entry, path,
        path + " has " + GroupedText(offsetsEntry->count) + " " + std::string(piece) + " offsets but " +
            GroupedText(countsEntry->count) + " byte counts.",
        tiled ? kTiffTiles : kTiffImage);
  }
  // How many pieces the geometry needs.
  const auto ceilDiv = [](std::uint64_t a, std::uint64_t b) { return b == 0 ? 0 : a / b + (a % b != 0); };
  std::uint64_t pieceWidth = width;
  std::uint64_t pieceRows = 0;
  std::uint64_t needed = 0;
  std::uint64_t perPlane = 0;
  const std::uint64_t planes = planar ? samples : 1;
  if (tiled) {
    pieceWidth = First(directory, directory.Find(tag::kTileWidth), 0);
    pieceRows = First(directory, directory.Find(tag::kTileLength), 0);
    perPlane = ceilDiv(width, pieceWidth) * ceilDiv(length, pieceRows);
  } else {
    pieceRows = std::min(First(directory, directory.Find(tag::kRowsPerStrip), UINT32_MAX),
                         std::max<std::uint64_t>(length, 1));
    perPlane = ceilDiv(length, pieceRows);
  }
  needed = perPlane * planes;
  const bool geometryKnown = width != 0 && length != 0 && pieceRows != 0 && pieceWidth != 0 && samples != 0;
  if (geometryKnown && offsetsEntry->count != needed) {
    const bool fewer = offsetsEntry->count < needed;
    Add("data-count-geometry", fewer ? Severity::kError : Severity::kWarning, offsetsEntry->address,
        sizes.entry, path,
        path + " has " + Plural(offsetsEntry->count, std::string(piece), std::string(pieces)) +
            "; its geometry needs " + GroupedText(needed) + ".",
        tiled ? kTiffTiles : kTiffImage);
  }
  NumbersInto(directory, *offsetsEntry, options_.limits.maxRows, offsets_);
  NumbersInto(directory, *countsEntry, options_.limits.maxRows, counts_);
  const std::vector<std::uint64_t>& offsets = offsets_;
  const std::vector<std::uint64_t>& counts = counts_;
  if (budgetSpent_) return;
  const std::size_t n = std::min(offsets.size(), counts.size());
  const std::uint64_t compression = First(directory, directory.Find(tag::kCompression), kUncompressed);
  const std::int64_t photometric = static_cast<std::int64_t>(
      First(directory, directory.Find(tag::kPhotometricInterpretation), UINT16_MAX));
  const bool sizeKnown =
      geometryKnown && compression == kUncompressed && photometric != kYCbCr && bitsPerPixel > 0;
  const std::uint64_t rowBits = planar ? bitsPerPixel / std::max<std::uint64_t>(samples, 1) : bitsPerPixel;
  const std::uint64_t rowBytes =
      pieceWidth > UINT64_MAX / 64 / 1024 ? UINT64_MAX : ceilDiv(pieceWidth * rowBits, 8);

  std::uint64_t zero = 0, firstZero = 0, pastEnd = 0, missingBytes = 0, firstPastEnd = 0;
  std::uint64_t shortCount = 0, firstShort = 0, longCount = 0, firstLong = 0, shortNeed = 0, longNeed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t start = offsets[i] == 0 ? 0 : directory.facts.base + offsets[i];
    const std::uint64_t size = counts[i];
    if (offsets[i] == 0 || size == 0) {
      if (zero++ == 0) firstZero = i;
      continue;
    }
    const std::uint64_t inFile = file_.BytesFrom(start);
    if (inFile < size) {
      if (pastEnd++ == 0) firstPastEnd = i;
      missingBytes += size - inFile;
    }
    if (sizeKnown && rowBytes != UINT64_MAX) {
      std::uint64_t rows = pieceRows;
      if (!tiled) {
        const std::uint64_t inPlane = i % std::max<std::uint64_t>(perPlane, 1);
        rows = std::min(pieceRows, length - std::min(length, inPlane * pieceRows));
      }
      const std::uint64_t need =
          rows > UINT64_MAX / std::max<std::uint64_t>(rowBytes, 1) ? UINT64_MAX : rows * rowBytes;
      if (size < need) {
        if (shortCount++ == 0) {
          firstShort = i;
          shortNeed = need;
        }
      } else if (size > need) {
        if (longCount++ == 0) {
          firstLong = i;
          longNeed = need;
        }
      }
    }
  }
  const auto pieceAt = [&](std::uint64_t i) {
    return std::string(tiled ? "Tile " : "Strip ") + GroupedText(i);
  };
  const auto entryOf = [&](std::uint64_t i, const Entry& entry) {
    const std::uint64_t size = FieldTypeSize(entry.type);
    return entry.valueStart + i * size;
  };
  const auto more = [](std::uint64_t count, std::string_view what) {
    return count > 1 ? "; " + GroupedText(count) + " " + std::string(what) + " in all" : std::string();
  };
  if (zero > 0) {
    Add("data-zero", Severity::kWarning,
        entryOf(firstZero, offsets[firstZero] == 0 ? *offsetsEntry : *countsEntry),
        FieldTypeSize(offsetsEntry->type), path,
        pieceAt(firstZero) + " has an offset or byte count of 0" + more(zero, pieces) + ".",
        tiled ? kTiffTiles : kTiffImage);
  }
  if (pastEnd > 0) {
    const std::uint64_t start = directory.facts.base + offsets[firstPastEnd];
    Add("data-past-end", Severity::kError, start, counts[firstPastEnd], path,
        pieceAt(firstPastEnd) + " runs " +
            Plural(counts[firstPastEnd] - std::min(counts[firstPastEnd], file_.BytesFrom(start)), "byte",
                   "bytes") +
            " past the end of the file" + more(pastEnd, pieces) + ", " +
            Plural(missingBytes, "byte", "bytes") + " missing.",
        tiled ? kTiffTiles : kTiffImage);
  }
  if (shortCount > 0) {
    Add("data-size-short", Severity::kError, entryOf(firstShort, *countsEntry),
        FieldTypeSize(countsEntry->type), path,
        pieceAt(firstShort) + " holds " + Plural(counts[firstShort], "byte", "bytes") +
            "; its uncompressed rows need " + GroupedText(shortNeed) +
            more(shortCount, std::string(pieces) + " short") + ".",
        tiled ? kTiffTiles : kTiffImage);
  }
  if (longCount > 0) {
    Add("data-size-long", Severity::kInfo, entryOf(firstLong, *countsEntry), FieldTypeSize(countsEntry->type),
        path,
        pieceAt(firstLong) + " holds " + Plural(counts[firstLong], "byte", "bytes") +
            "; its uncompressed rows need " + GroupedText(longNeed) +
            more(longCount, std::string(pieces) + " longer") + ".",
        tiled ? kTiffTiles : kTiffImage);
  }
}

void Checker::CheckExifAndGps(const Directory& directory) {
  const std::string& path = directory.facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  if (directory.kind == Kind::kExif) {
    const Entry* version = directory.Find(tag::kExifVersion);
    bool digits = false;
    if (version != nullptr && version->count == 4 && version->readable) {
      digits = std::all_of(version->field.begin(), version->field.begin() + 4,
                           [](std::uint8_t c) { return c >= '0' && c <= '9'; });
    }
    if (version == nullptr) {
      Add("exif-version", Severity::kWarning, directory.facts.offset, sizes.entryCount, path,
          path + " has no Exif version (36864).", kExifVersionReference);
    } else if (!digits) {
      Add("exif-version", Severity::kWarning, version->address, sizes.entry, path,
          "The Exif version (36864) is not 4 ASCII digits.", kExifVersionReference);
    }
  } else if (directory.kind == Kind::kGps) {
    const Entry* version = directory.Find(tag::kGpsVersionId);
    if (version == nullptr) {
      Add("gps-version", Severity::kWarning, directory.facts.offset, sizes.entryCount, path,
          path + " has no GPS version (0).", kGpsReference);
    } else if (version->count != 4 || version->type != kByte) {
      Add("gps-version", Severity::kWarning, version->address, sizes.entry, path,
          "The GPS version (0) is not 4 bytes.", kGpsReference);
    }
  }
}

void Checker::CheckDng() {
  if (directories_.empty() || !directories_.front().read) return;
  const Directory& ifd0 = directories_.front();
  if (!anyDngVersion_) return;
  const std::string& path = ifd0.facts.path;
  const LayoutSizes sizes = SizesOf(ifd0.layout);
  const Entry* version = ifd0.Find(tag::kDngVersion);
  if (version == nullptr) {
    Add("dng-version", Severity::kError, ifd0.facts.offset, sizes.entryCount, path,
        "DNGVersion (50706) is not in IFD0.", kDng);
  } else {
    const std::vector<std::uint64_t> numbers = Numbers(ifd0, *version, 4);
    const Entry* backward = ifd0.Find(tag::kDngBackwardVersion);
    const std::vector<std::uint64_t> back =
        backward ? Numbers(ifd0, *backward, 4) : std::vector<std::uint64_t>{};
    if (numbers.size() == 4 && numbers[0] < 1) {
      Add("dng-version", Severity::kError, version->address, sizes.entry, path,
          "DNGVersion is below 1.0.0.0.", kDng);
    } else if (numbers.size() == 4 && back.size() == 4 && back > numbers) {
      Add("dng-version", Severity::kError, backward->address, sizes.entry, path,
          "DNGBackwardVersion is above DNGVersion.", kDng);
    }
  }
  if (ifd0.Find(tag::kUniqueCameraModel) == nullptr) {
    Add("dng-camera-model", Severity::kError, ifd0.facts.offset, sizes.entryCount, path,
        "UniqueCameraModel (50708) is not in IFD0.", kDng);
  }
  std::vector<const Directory*> mainImages;
  for (Directory& directory : directories_) {
    if (!directory.read || (directory.kind != Kind::kMain && directory.kind != Kind::kSubIfd)) continue;
    if (directory.mainImage) mainImages.push_back(&directory);
  }
  if (mainImages.size() != 1) {
    Add("dng-main-image", Severity::kError, ifd0.facts.offset, sizes.entryCount, path,
        "The file has " + Plural(mainImages.size(), "directory", "directories") +
            " with NewSubfileType 0; a DNG has exactly one main image.",
        kDng);
  }
  if (mainImages.empty()) return;
  const Directory& raw = *mainImages.front();
  const std::string& rawPath = raw.facts.path;
  const LayoutSizes rawSizes = SizesOf(raw.layout);
  const std::uint64_t photometric = First(raw, raw.Find(tag::kPhotometricInterpretation), 0);
  if (photometric != kCfa && photometric != kLinearRaw) {
    Add("dng-raw-photometric", Severity::kError, raw.facts.offset, rawSizes.entryCount, rawPath,
        "The main image's photometric interpretation is " + GroupedText(photometric) +
            ", neither 32803 (CFA) nor 34892 (linear raw).",
        kDngImage);
  }
  std::uint64_t colourPlanes = First(raw, raw.Find(tag::kSamplesPerPixel), 1);
  if (photometric == kCfa) {
    const Entry* dim = raw.Find(tag::kCfaRepeatPatternDim);
    const Entry* pattern = raw.Find(tag::kCfaPattern);
    const std::vector<std::uint64_t> dims = dim ? Numbers(raw, *dim, 2) : std::vector<std::uint64_t>{};
    if (dims.size() != 2 || pattern == nullptr || pattern->count != dims[0] * dims[1]) {
      Add("dng-cfa", Severity::kError, raw.facts.offset, rawSizes.entryCount, rawPath,
          "The CFA image lacks CFARepeatPatternDim (33421) or a CFAPattern (33422) of as many values as it "
          "says.",
          kDng);
    }
    const Entry* planeColor = raw.Find(tag::kCfaPlaneColor);
    colourPlanes = planeColor ? planeColor->count : 3;
  }
  if (colourPlanes > 1) {
    const Entry* matrix = ifd0.Find(tag::kColorMatrix1);
    if (matrix == nullptr) {
      Add("dng-color-matrix", Severity::kError, ifd0.facts.offset, sizes.entryCount, path,
          "The colour image has no ColorMatrix1 (50721).", kDng);
    } else if (matrix->count != 3 * colourPlanes) {
      Add("dng-color-matrix", Severity::kError, matrix->address, sizes.entry, path,
          "ColorMatrix1 has " + Plural(matrix->count, "value", "values") + "; " +
              Plural(colourPlanes, "colour plane needs", "colour planes need") + " " +
              GroupedText(3 * colourPlanes) + ".",
          kDng);
    }
  }
  const Entry* origin = raw.Find(tag::kDefaultCropOrigin);
  const Entry* size = raw.Find(tag::kDefaultCropSize);
  if (origin != nullptr && size != nullptr) {
    const std::vector<double> o = Reals(raw, *origin, 2);
    const std::vector<double> s = Reals(raw, *size, 2);
    double width = static_cast<double>(First(raw, raw.Find(tag::kImageWidth), 0));
    double height = static_cast<double>(First(raw, raw.Find(tag::kImageLength), 0));
    if (const Entry* area = raw.Find(tag::kActiveArea)) {
      const std::vector<std::uint64_t> a = Numbers(raw, *area, 4);  // top, left, bottom, right
      if (a.size() == 4 && a[2] >= a[0] && a[3] >= a[1]) {
        height = static_cast<double>(a[2] - a[0]);
        width = static_cast<double>(a[3] - a[1]);
      }
    }
    if (o.size() == 2 && s.size() == 2 && width > 0 && height > 0 &&
        (o[0] + s[0] > width || o[1] + s[1] > height)) {
      Add("dng-crop", Severity::kError, size->address, rawSizes.entry, rawPath,
          "The default crop (" + DoubleText(o[0]) + ", " + DoubleText(o[1]) + ") + " + DoubleText(s[0]) +
              " x " + DoubleText(s[1]) + " lies outside the " + DoubleText(width) + " x " +
              DoubleText(height) + " image.",
          kDng);
    }
  }
}

void Checker::CheckBaseline(const Directory& directory) {
  const std::string& path = directory.facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  const auto rule = [&](const Entry* at, std::string message) {
    Add("profile-baseline", Severity::kError, at ? at->address : directory.facts.offset,
        at ? sizes.entry : sizes.entryCount, path, std::move(message), kTiffBaseline);
  };
  for (std::int64_t required : {tag::kXResolution, tag::kYResolution, tag::kResolutionUnit}) {
    if (directory.Find(required) == nullptr) {
      rule(nullptr, "Baseline requires " + TagName(tags::kMainDictionary, required) + ".");
    }
  }
  const Entry* compressionEntry = directory.Find(tag::kCompression);
  const std::uint64_t compression = First(directory, compressionEntry, kUncompressed);
  const Entry* photometricEntry = directory.Find(tag::kPhotometricInterpretation);
  const std::uint64_t photometric = First(directory, photometricEntry, 0);
  const Entry* bitsEntry = directory.Find(tag::kBitsPerSample);
  const std::vector<std::uint64_t> bits =
      bitsEntry ? Numbers(directory, *bitsEntry, 16) : std::vector<std::uint64_t>{1};
  const bool bilevel = photometric <= kBlackIsZero && bits == std::vector<std::uint64_t>{1};
  if (compression != kUncompressed && compression != kPackBits && !(bilevel && compression == kCcittRle)) {
    rule(compressionEntry, "Baseline allows Compression 1, 32773, and 2 for bilevel images; this is " +
                               GroupedText(compression) + ".");
  }
  if (photometric > kPalette) {
    rule(photometricEntry,
         "Baseline allows photometric interpretations 0 to 3; this is " + GroupedText(photometric) + ".");
  } else {
    bool allowed = false;
    if (photometric == kRgb) {
      allowed = bits == std::vector<std::uint64_t>{8, 8, 8};
    } else {
      allowed =
          bits.size() == 1 && (bits[0] == 4 || bits[0] == 8 || (photometric <= kBlackIsZero && bits[0] == 1));
    }
    if (!allowed) {
      std::string shown;
      for (std::uint64_t b : bits) {
        if (!shown.empty()) shown += ',';
        AppendUnsignedText(shown, b);
      }
      rule(bitsEntry,
           "Baseline allows bits per sample 1 (bilevel), 4 or 8 (gray, palette), 8,8,8 (RGB); this is " +
               shown + ".");
    }
  }
}

void Checker::CheckMakerNotes(const FactsCollector& collector) {
  const auto pathOf = [&](std::uint32_t id) {
    return id < directories_.size() ? directories_[id].facts.path : std::string();
  };
  // Notes listed as one block of bytes.
  std::unordered_set<std::uint64_t> notDirectories;
  for (const RowFacts& row : collector.noteBytes) {
    notDirectories.insert(row.start);
    const std::string_view form = row.directory < directories_.size()
                                      ? directories_[row.directory].facts.note.form
                                      : std::string_view();
    std::string message =
        "The maker note of " + Plural(row.length, "byte", "bytes") + " at " + HexText(row.start);
    if (form.empty()) {
      message += " is in no form this program knows; it is listed as one block of bytes.";
    } else {
      message += " begins as a note of the form \"" + std::string(form) +
                 "\" but holds no directory that can be read; it is listed as one block of bytes.";
    }
    Add("maker-note-unknown", Severity::kInfo, row.start, row.length, pathOf(row.directory),
        std::move(message), kMakerNoteReference);
  }
  // Offsets that do not fit: once for each note, at its first directory.
  std::unordered_set<std::uint64_t> seen;
  for (const Directory& directory : directories_) {
    const DirectoryFacts& facts = directory.facts;
    const MakerNoteFacts& note = facts.note;
    if (!note.present || notDirectories.contains(note.start) || !seen.insert(note.start).second) continue;
    const std::string& path = facts.path;
    // Where the note lies now, counted as its offsets count.
    const std::uint64_t liesAt = note.start - facts.base;
    if (note.hasWrittenAt && liesAt != note.writtenAt) {
      const auto moved = static_cast<std::int64_t>(liesAt - note.writtenAt);
      std::string message = "The maker note's footer says it was written at " + HexText(note.writtenAt) +
                            "; it now lies at " + HexText(liesAt) + ", so its offsets are ";
      AppendDecimalText(message, moved);
      message += " bytes off.";
      Add("maker-note-moved", Severity::kWarning, facts.offset, 2, path, std::move(message),
          kMakerNoteReference);
    } else if (note.shift != 0) {
      std::string message = "The offsets of " + path + " do not fit the note: its values seem shifted by ";
      AppendDecimalText(message, note.shift);
      message += " bytes.";
      Add("maker-note-offsets", Severity::kWarning, facts.offset, 2, path, std::move(message),
          kMakerNoteReference);
    }
  }
  for (const FactsCollector::OutsideNote& outside : collector.outside) {
    const std::string path = pathOf(outside.directory);
    std::string message = "Tag " + Decimal(outside.tag) + " in " + path +
                          (outside.directoryOffset ? " points to a directory at " : " has its values at ") +
                          HexText(outside.target) + ", outside the maker note";
    if (outside.count > 1) message += "; " + GroupedText(outside.count) + " entries of " + path + " in all";
    message += '.';
    Add("maker-note-outside", Severity::kWarning, outside.entry, 12, path, std::move(message),
        kMakerNoteReference);
  }
}

void Checker::Run() {
  report_.size = file_.Length();
  std::uint64_t firstOffset = 0;
  const bool walkable = CheckHeader(firstOffset);
  if (!walkable) return;

  // One walk gives the directories' facts and the byte map alike.
  FactsCollector collector(options_.cancel);
  MapOptions mapOptions;
  mapOptions.listing = options_.limits;
  mapOptions.limits = options_.mapLimits;
  ByteMapMaker mapMaker(file_, mapOptions);
  TeeSink sink(collector, mapMaker.Sink());
  const ListingOutcome outcome = ListTIFF(file_, options_.mapTitle, sink, MapWalkLimits(mapOptions));
  if (Cancelled()) return;
  const Stop stop = outcome.stop;
  if (stop == Stop::kSizeLimit || stop == Stop::kCancelled) {
    Add("ifd-limit", Severity::kInfo, 0, 0, "",
        "The walk ended early: " + outcome.Message() + " Directories after that point are not checked.",
        kTiffIfd);
  }
  for (const RowFacts& row : collector.notListed) {
    const bool known = row.directory < collector.directories.size();
    if (known && IsNoteDirectory(collector.directories[row.directory])) continue;
    const std::string path = known ? collector.directories[row.directory].path : std::string();
    Add("ifd-limit", Severity::kInfo, row.start, 0, path,
        "A directory at " + HexText(row.start) + " lies deeper than " + GroupedText(Listing::kMaxDepth) +
            " levels and is not checked.",
        kTiffIfd);
  }

  directories_.reserve(collector.directories.size());
  for (DirectoryFacts& facts : collector.directories) {
    Directory directory;
    directory.kind = KindOf(facts);
    directory.layout = facts.bigTiff ? Layout::kBigTiff : Layout::kClassic;
    directory.dictionary = &DictionaryOf(directory.kind);
    directory.facts = std::move(facts);
    directories_.push_back(std::move(directory));
  }
  std::vector<DirectoryFacts>().swap(collector.directories);  // moved from; its storage freed
  bool mainImageKept = false;
  for (std::uint32_t id = 0; id < directories_.size(); ++id) {
    if (Cancelled()) return;
    Directory& directory = directories_[id];
    if (directory.kind == Kind::kMakerNote || id >= collector.walked.size()) continue;
    CheckDirectory(id, collector.walked[id]);
    if (!directory.read) continue;
    anyDngVersion_ |= directory.Find(tag::kDngVersion) != nullptr;
    if (directory.kind == Kind::kMain || directory.kind == Kind::kSubIfd) {
      CheckImage(directory);
      if (options_.baselineProfile && directory.kind == Kind::kMain) CheckBaseline(directory);
      directory.mainImage = First(directory, directory.Find(tag::kNewSubfileType), 0, false) == 0;
    } else {
      CheckExifAndGps(directory);
    }
    if (directory.mainImage && !mainImageKept) {
      mainImageKept = true;
    } else if (id != 0) {
      directory.kept = std::vector<Entry>();  // frees its storage, as "= {}" would not
    }
  }
  CheckMakerNotes(collector);
  CheckPointers();
  CheckDng();
  if (budgetSpent_) {
    Add("ifd-limit", Severity::kInfo, 0, 0, "",
        "The image data's offsets and byte counts exceed the number of values read for one file; some are "
        "not "
        "checked.",
        kTiffIfd);
  }
  if (Cancelled()) return;
  ByteMap map = mapMaker.Finish(options_.mapTitle, outcome);
  LayoutFindings(map, mapOptions.limits, [this](Finding&& finding) {
    Add(finding.code, finding.severity, finding.address, finding.length, finding.directory,
        std::move(finding.message), finding.reference);
  });
  if (options_.keepMap) report_.map = std::make_shared<const ByteMap>(std::move(map));
}

}  // namespace quorrin::check::internal

namespace quorrin::check {

std::string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kInfo:
      break;
  }
  return "info";
}

std::size_t CheckReport::Count(Severity severity) const {
  return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                [&](const Finding& f) { return f.severity == severity; }));
}

CheckReport CheckTIFF(ReadFile& file, const CheckOptions& options) {
  CheckReport report;
  internal::Checker checker(file, options, report);
  checker.Run();
  if (report.findings.size() > options.maxFindings) {
    report.omitted += report.findings.size() - options.maxFindings;
  }
  std::stable_sort(report.findings.begin(), report.findings.end(), [](const Finding& a, const Finding& b) {
    return a.address != b.address ? a.address < b.address : a.code < b.code;
  });
  if (report.findings.size() > options.maxFindings) report.findings.resize(options.maxFindings);
  return report;
}

CheckReport CheckTIFF(const std::string& path, const CheckOptions& options) {
  std::string error;
  const std::unique_ptr<ReadFile> file = ReadFile::Open(path, error);
  if (!file) {
    CheckReport report;
    report.opened = false;
    report.openError = error;
    return report;
  }
  return CheckTIFF(*file, options);
}

}  // namespace quorrin::check
