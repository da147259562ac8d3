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

// The Exif directory's tags as Exif 3.0 defines them (2.32's and 3.0's
// among them, which the listing's dictionary may not name). Where ASCII is
// allowed, Exif 3.0 also allows UTF-8 (type 129).
constexpr std::uint32_t kText = Bit(kAscii);
constexpr std::array kExifRules = {
    TagRule{33434, Bit(kRational), 1},           // Exposure time
    TagRule{33437, Bit(kRational), 1},           // F number
    TagRule{34850, Bit(kShort), 1},              // Exposure program
    TagRule{34852, kText, 0},                    // Spectral sensitivity
    TagRule{34855, Bit(kShort), 0},              // Photographic sensitivity
    TagRule{34856, Bit(kUndefined), 0},          // OECF
    TagRule{34864, Bit(kShort), 1},              // Sensitivity type
    TagRule{34865, Bit(kLong), 1},               // Standard output sensitivity
    TagRule{34866, Bit(kLong), 1},               // Recommended exposure index
    TagRule{34867, Bit(kLong), 1},               // ISO speed
    TagRule{34868, Bit(kLong), 1},               // ISO speed latitude yyy
    TagRule{34869, Bit(kLong), 1},               // ISO speed latitude zzz
    TagRule{36864, Bit(kUndefined), 4},          // Exif version
    TagRule{36867, kText, 20},                   // Date time original
    TagRule{36868, kText, 20},                   // Date time digitized
    TagRule{36880, kText, 7},                    // Offset time
    TagRule{36881, kText, 7},                    // Offset time original
    TagRule{36882, kText, 7},                    // Offset time digitized
    TagRule{37121, Bit(kUndefined), 4},          // Components configuration
    TagRule{37122, Bit(kRational), 1},           // Compressed bits per pixel
    TagRule{37377, Bit(kSRational), 1},          // Shutter speed value
    TagRule{37378, Bit(kRational), 1},           // Aperture value
    TagRule{37379, Bit(kSRational), 1},          // Brightness value
    TagRule{37380, Bit(kSRational), 1},          // Exposure bias value
    TagRule{37381, Bit(kRational), 1},           // Max aperture value
    TagRule{37382, Bit(kRational), 1},           // Subject distance
    TagRule{37383, Bit(kShort), 1},              // Metering mode
    TagRule{37384, Bit(kShort), 1},              // Light source
    TagRule{37385, Bit(kShort), 1},              // Flash
    TagRule{37386, Bit(kRational), 1},           // Focal length
    TagRule{37396, Bit(kShort), 0},              // Subject area
    TagRule{37500, Bit(kUndefined), 0},          // Maker note
    TagRule{37510, Bit(kUndefined), 0},          // User comment
    TagRule{37520, kText, 0},                    // Subsec time
    TagRule{37521, kText, 0},                    // Subsec time original
    TagRule{37522, kText, 0},                    // Subsec time digitized
    TagRule{37888, Bit(kSRational), 1},          // Temperature
    TagRule{37889, Bit(kRational), 1},           // Humidity
    TagRule{37890, Bit(kRational), 1},           // Pressure
    TagRule{37891, Bit(kSRational), 1},          // Water depth
    TagRule{37892, Bit(kRational), 1},           // Acceleration
    TagRule{37893, Bit(kSRational), 1},          // Camera elevation angle
    TagRule{40960, Bit(kUndefined), 4},          // Flashpix version
    TagRule{40961, Bit(kShort), 1},              // Color space
    TagRule{40962, kShortOrLong, 1},             // Pixel X dimension
    TagRule{40963, kShortOrLong, 1},             // Pixel Y dimension
    TagRule{40964, kText, 13},                   // Related sound file
    TagRule{41483, Bit(kRational), 1},           // Flash energy
    TagRule{41484, Bit(kUndefined), 0},          // Spatial frequency response
    TagRule{41486, Bit(kRational), 1},           // Focal plane X resolution
    TagRule{41487, Bit(kRational), 1},           // Focal plane Y resolution
    TagRule{41488, Bit(kShort), 1},              // Focal plane resolution unit
    TagRule{41492, Bit(kShort), 2},              // Subject location
    TagRule{41493, Bit(kRational), 1},           // Exposure index
    TagRule{41495, Bit(kShort), 1},              // Sensing method
    TagRule{41728, Bit(kUndefined), 1},          // File source
    TagRule{41729, Bit(kUndefined), 1},          // Scene type
    TagRule{41730, Bit(kUndefined), 0},          // CFA pattern
    TagRule{41985, Bit(kShort), 1},              // Custom rendered
    TagRule{41986, Bit(kShort), 1},              // Exposure mode
    TagRule{41987, Bit(kShort), 1},              // White balance
    TagRule{41988, Bit(kRational), 1},           // Digital zoom ratio
    TagRule{41989, Bit(kShort), 1},              // Focal length in 35 mm film
    TagRule{41990, Bit(kShort), 1},              // Scene capture type
    TagRule{41991, Bit(kShort), 1},              // Gain control
    TagRule{41992, Bit(kShort), 1},              // Contrast
    TagRule{41993, Bit(kShort), 1},              // Saturation
    TagRule{41994, Bit(kShort), 1},              // Sharpness
    TagRule{41995, Bit(kUndefined), 0},          // Device setting description
    TagRule{41996, Bit(kShort), 1},              // Subject distance range
    TagRule{42016, kText, 33},                   // Image unique ID
    TagRule{42032, kText, 0},                    // Camera owner name
    TagRule{42033, kText, 0},                    // Body serial number
    TagRule{42034, Bit(kRational), 4},           // Lens: focal lengths and f-numbers
    TagRule{42035, kText, 0},                    // Lens make
    TagRule{42036, kText, 0},                    // Lens model
    TagRule{42037, kText, 0},                    // Lens serial number
    TagRule{42038, kText, 0},                    // Image title
    TagRule{42039, kText, 0},                    // Photographer
    TagRule{42040, kText, 0},                    // Image editor
    TagRule{42041, kText, 0},                    // Camera firmware
    TagRule{42042, kText, 0},                    // RAW developing software
    TagRule{42043, kText, 0},                    // Image editing software
    TagRule{42044, kText, 0},                    // Metadata editing software
    TagRule{42080, Bit(kShort), 1},              // Composite image
    TagRule{42081, Bit(kShort), 2},              // Source image number of composite image
    TagRule{42082, Bit(kUndefined), 0},          // Source exposure times of composite image
    TagRule{42240, Bit(kRational), 1},           // Gamma
};
static_assert(SortedByTag(kExifRules));

// Compression schemes in use beyond the few the listing names: TIFF 6.0
// and its technotes, TIFF/EP, DNG 1.7 (34892 lossy JPEG, 52546 JPEG XL) and
// those libtiff and GDAL write (LZMA, Zstandard, WebP, LERC, JPEG XL).
constexpr std::array<std::uint64_t, 34> kKnownCompressions = {
    1,     2,     3,     4,     5,     6,     7,     8,     9,     10,    32766, 32771,
    32773, 32809, 32867, 32895, 32896, 32897, 32908, 32909, 32946, 32947, 34661, 34676,
    34677, 34712, 34713, 34887, 34892, 34925, 50000, 50001, 50002, 52546};
static_assert(std::ranges::is_sorted(kKnownCompressions));

// Photometric interpretations of later documents than the listing's names:
// TIFF 6.0's technotes (ICC Lab 9, ITU Lab 10, LogL, LogLuv), TIFF/EP and
// DNG (CFA, linear raw, DNG 1.5's depth map, DNG 1.6's semantic mask).
constexpr std::array<std::uint64_t, 8> kLaterPhotometrics = {9, 10, 32803, 32844, 32845, 34892, 51177, 52527};

// Tags of the Exif dictionary that TIFF/EP also places in IFD0.
constexpr std::array<std::int64_t, 24> kTiffEpTags = {33434, 33437, 34850, 34852, 34855, 34856, 36867, 37377,
                                                      37378, 37379, 37380, 37381, 37382, 37383, 37384, 37385,
                                                      37386, 37387, 37388, 37393, 37394, 37395, 37396, 37398};

const TagRule* Find(std::span<const TagRule> rules, std::int64_t tagId) {
  const auto found = std::ranges::lower_bound(rules, tagId, {}, &TagRule::tag);
  return found != rules.end() && found->tag == tagId ? &*found : nullptr;
}

// The tags of kExifRules, one bit each, so that every unknown tag of an
// image directory is looked up at the cost of one read.
constexpr std::array<std::uint64_t, 1024> ExifTagBits() {
  std::array<std::uint64_t, 1024> bits{};
  for (const TagRule& rule : kExifRules) bits[static_cast<std::size_t>(rule.tag >> 6)] |= std::uint64_t{1} << (rule.tag & 63);
  return bits;
}
constexpr std::array<std::uint64_t, 1024> kExifTagBits = ExifTagBits();

bool IsExifTag(std::uint16_t tagId) { return (kExifTagBits[tagId >> 6] >> (tagId & 63) & 1) != 0; }

}  // namespace

void Checker::CheckKnownTag(const Directory& directory, const Entry& entry) {
  const std::string& path = directory.facts.path;
  const bool bigTiff = directory.layout == Layout::kBigTiff;
  const LayoutSizes sizes = SizesOf(directory.layout);
  if (IsPointer(entry.tag)) {
    if ((kPointerTypes & Bit(entry.type)) == 0 || (!bigTiff && entry.type > kLastClassicType)) {
      Add(
          "pointer-type", Severity::kError, entry.address + 2, 2, path,
          [&] {
            return TagName(*directory.dictionary, entry.tag) + " has type " + Decimal(entry.type) +
                   "; a pointer must be LONG or IFD" + (bigTiff ? ", LONG8 or IFD8." : ".");
          },
          kTiffIfd);
    }
    return;
  }
  std::span<const TagRule> rules;
  if (directory.kind == Kind::kMain || directory.kind == Kind::kSubIfd) rules = kImageRules;
  if (directory.kind == Kind::kExif) rules = kExifRules;
  if (const TagRule* rule = Find(rules, entry.tag)) {
    std::uint32_t types = rule->types;
    if (bigTiff && (types & Bit(kLong)) != 0 && rule->structural) types |= Bit(kLong8);
    // Exif 3.0 allows UTF-8 wherever ASCII is.
    if ((types & Bit(kAscii)) != 0) types |= Bit(kUtf8);
    if ((types & Bit(entry.type)) == 0) {
      Add(
          "entry-type-mismatch", rule->structural ? Severity::kError : Severity::kWarning, entry.address + 2,
          2, path,
          [&] {
            return TagName(*directory.dictionary, entry.tag) + " has field type " + Decimal(entry.type) +
                   ", which its definition does not allow.";
          },
          directory.kind == Kind::kExif ? kExifIfd : kTiffFields);
    } else if (rule->count != 0 && entry.count != rule->count) {
      Add(
          "entry-count-mismatch", Severity::kWarning, entry.address + sizes.CountStart(), sizes.offset, path,
          [&] {
            return TagName(*directory.dictionary, entry.tag) + " has " +
                   Plural(entry.count, "value", "values") + "; it should have " + GroupedText(rule->count) +
                   ".";
          },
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
            ? std::ranges::binary_search(kKnownCompressions, value)
            : tags::LookUpValue(info->table, static_cast<std::int64_t>(value)) != tags::kUnknownValue ||
                  (entry.tag == tag::kPhotometricInterpretation &&
                   std::ranges::find(kLaterPhotometrics, value) != kLaterPhotometrics.end());
    if (!known) {
      Add(
          "entry-value-unknown", Severity::kInfo, entry.fieldAddress, FieldTypeSize(entry.type), path,
          [&] {
            return TagName(*directory.dictionary, entry.tag) + " has the value " + GroupedText(value) +
                   ", which its definition does not name.";
          },
          directory.kind == Kind::kExif ? kExifIfd : kTiffFields);
    }
  }
  // A tag of another kind of directory.
  if (info == nullptr) {
    if ((directory.kind == Kind::kMain || directory.kind == Kind::kSubIfd) &&
        (IsExifTag(entry.tag) || tags::FindTag(tags::kExifDictionary, entry.tag) != nullptr) &&
        std::find(kTiffEpTags.begin(), kTiffEpTags.end(), entry.tag) == kTiffEpTags.end()) {
      Add(
          "entry-wrong-directory", Severity::kWarning, entry.address, sizes.entry, path,
          [&] {
            return TagName(tags::kExifDictionary, entry.tag) + " belongs in the Exif directory, not in " +
                   path + ".";
          },
          kExifIfd);
    } else if (directory.kind == Kind::kExif && entry.tag < tag::kCopyright &&
               tags::FindTag(tags::kMainDictionary, entry.tag) != nullptr) {
      Add(
          "entry-wrong-directory", Severity::kWarning, entry.address, sizes.entry, path,
          [&] {
            return TagName(tags::kMainDictionary, entry.tag) + " describes an image; it does not belong in " +
                   path + ".";
          },
          kExifIfd);
    }
  }
}

}  // namespace quorrin::check::internal
