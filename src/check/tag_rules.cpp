// The rules of known tags: the field types and counts their documents allow,
// enumerated values their dictionaries do not name, and tags that belong in
// another kind of directory.

#include <algorithm>
#include <array>
#include <span>

#include "check/checker.h"

namespace quorrin::check::internal {

namespace {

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

}  // namespace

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

}  // namespace quorrin::check::internal
