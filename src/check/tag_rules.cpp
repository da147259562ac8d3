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
constexpr std::uint32_t kTextOrByte = Bit(kAscii) | Bit(kByte);
constexpr std::uint32_t kOffsets = Bit(kShort) | Bit(kLong) | Bit(kLong8);

// What a known tag's document allows: its field types and its count (0:
// any). A structural tag (the offsets and byte counts of image data) with a
// wrong type is an error, since readers cannot find the image.
struct TagRule {
  std::int64_t tag;
  std::uint32_t types;
  std::uint64_t count;
  bool structural = false;
  // DNG tags of the first directory only (not of a raw or preview SubIFD).
  bool firstOnly = false;
};

constexpr TagRule First(std::int64_t tag, std::uint32_t types, std::uint64_t count) {
  return TagRule{tag, types, count, false, true};
}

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
    TagRule{tag::kCfaPattern, Bit(kByte), 0},
    TagRule{33423, Bit(kRational) | Bit(kAscii), 0},  // Battery level (TIFF/EP)
    TagRule{tag::kCopyright, Bit(kAscii), 0},
    // TIFF/EP's tags of the first directory, many shared with Exif; where
    // TIFF/EP allows one or two values the count is left open.
    TagRule{33434, Bit(kRational), 1},                 // Exposure time
    TagRule{33437, Bit(kRational), 1},                 // F number
    TagRule{34850, Bit(kShort), 1},                    // Exposure program
    TagRule{34852, Bit(kAscii), 0},                    // Spectral sensitivity
    TagRule{34855, Bit(kShort), 0},                    // ISO speed ratings
    TagRule{34856, Bit(kUndefined), 0},                // OECF
    TagRule{34857, Bit(kShort), 1},                    // Interlace
    TagRule{34858, Bit(kSShort), 0},                   // Time zone offset
    TagRule{34859, Bit(kShort), 1},                    // Self timer mode
    TagRule{tag::kDateTimeOriginal, Bit(kAscii), 20},
    TagRule{37377, Bit(kSRational), 1},                // Shutter speed value
    TagRule{37378, Bit(kRational), 1},                 // Aperture value
    TagRule{37379, Bit(kSRational), 0},                // Brightness value
    TagRule{37380, Bit(kSRational), 0},                // Exposure bias value
    TagRule{37381, Bit(kRational), 1},                 // Max aperture value
    TagRule{37382, Bit(kRational), 0},                 // Subject distance
    TagRule{37383, Bit(kShort), 1},                    // Metering mode
    TagRule{37384, Bit(kShort), 1},                    // Light source
    TagRule{37385, Bit(kShort), 1},                    // Flash
    TagRule{37386, Bit(kRational), 0},                 // Focal length
    TagRule{37387, Bit(kRational), 0},                 // Flash energy
    TagRule{37388, Bit(kUndefined), 0},                // Spatial frequency response
    TagRule{37389, Bit(kUndefined), 0},                // Noise
    TagRule{37390, Bit(kRational), 1},                 // Focal plane X resolution
    TagRule{37391, Bit(kRational), 1},                 // Focal plane Y resolution
    TagRule{37392, Bit(kShort), 1},                    // Focal plane resolution unit
    TagRule{37393, kShortOrLong, 1},                   // Image number
    TagRule{37394, Bit(kAscii), 0},                    // Security classification
    TagRule{37395, Bit(kAscii), 0},                    // Image history
    TagRule{37396, Bit(kShort), 0},                    // Subject location
    TagRule{37397, Bit(kRational), 0},                 // Exposure index
    TagRule{37398, Bit(kByte), 4},                     // TIFF/EP standard ID
    TagRule{37399, Bit(kShort), 1},                    // Sensing method
    // DNG 1.7's tags. Counts that follow from other tags (colour planes,
    // samples per pixel, the black level pattern) are left open.
    First(tag::kDngVersion, Bit(kByte), 4),
    First(tag::kDngBackwardVersion, Bit(kByte), 4),
    First(tag::kUniqueCameraModel, kTextOrByte, 0),
    First(50709, kTextOrByte, 0),                      // Localized camera model
    TagRule{tag::kCfaPlaneColor, Bit(kByte), 0},
    TagRule{50711, Bit(kShort), 1},                    // CFA layout
    TagRule{50712, Bit(kShort), 0},                    // Linearization table
    TagRule{50713, Bit(kShort), 2},                    // Black level repeat dim
    TagRule{50714, kShortOrLong | Bit(kRational), 0},  // Black level
    TagRule{50715, Bit(kSRational), 0},                // Black level delta H
    TagRule{50716, Bit(kSRational), 0},                // Black level delta V
    TagRule{50717, kShortOrLong, 0},                   // White level
    TagRule{50718, Bit(kRational), 2},                 // Default scale
    TagRule{tag::kDefaultCropOrigin, kShortOrLong | Bit(kRational), 2},
    TagRule{tag::kDefaultCropSize, kShortOrLong | Bit(kRational), 2},
    First(tag::kColorMatrix1, Bit(kSRational), 0),
    First(50722, Bit(kSRational), 0),                  // Color matrix 2
    First(50723, Bit(kSRational), 0),                  // Camera calibration 1
    First(50724, Bit(kSRational), 0),                  // Camera calibration 2
    First(50725, Bit(kSRational), 0),                  // Reduction matrix 1
    First(50726, Bit(kSRational), 0),                  // Reduction matrix 2
    First(50727, Bit(kRational), 0),                   // Analog balance
    First(50728, Bit(kShort) | Bit(kRational), 0),     // As shot neutral
    First(50729, Bit(kRational), 2),                   // As shot white XY
    First(50730, Bit(kSRational), 1),                  // Baseline exposure
    First(50731, Bit(kRational), 1),                   // Baseline noise
    First(50732, Bit(kRational), 1),                   // Baseline sharpness
    TagRule{50733, Bit(kLong), 1},                     // Bayer green split
    First(50734, Bit(kRational), 1),                   // Linear response limit
    First(50735, Bit(kAscii), 0),                      // Camera serial number
    First(50736, Bit(kRational), 4),                   // Lens info
    TagRule{50737, Bit(kRational), 1},                 // Chroma blur radius
    TagRule{50738, Bit(kRational), 1},                 // Anti-alias strength
    First(50739, Bit(kRational), 1),                   // Shadow scale
    First(tag::kDngPrivateData, Bit(kByte), 0),
    First(50741, Bit(kShort), 1),                      // Maker note safety
    First(50778, Bit(kShort), 1),                      // Calibration illuminant 1
    First(50779, Bit(kShort), 1),                      // Calibration illuminant 2
    TagRule{50780, Bit(kRational), 1},                 // Best quality scale
    First(50781, Bit(kByte), 16),                      // Raw data unique ID
    First(50827, kTextOrByte, 0),                      // Original raw file name
    First(50828, Bit(kUndefined), 0),                  // Original raw file data
    TagRule{tag::kActiveArea, kShortOrLong, 4},
    TagRule{50830, kShortOrLong, 0},                   // Masked areas
    First(50831, Bit(kUndefined), 0),                  // As shot ICC profile
    First(50832, Bit(kSRational), 0),                  // As shot pre-profile matrix
    First(50833, Bit(kUndefined), 0),                  // Current ICC profile
    First(50834, Bit(kSRational), 0),                  // Current pre-profile matrix
    First(50879, Bit(kShort), 1),                      // Colorimetric reference
    First(50931, kTextOrByte, 0),                      // Camera calibration signature
    TagRule{50932, kTextOrByte, 0},                    // Profile calibration signature
    TagRule{50934, kTextOrByte, 0},                    // As shot profile name
    TagRule{50935, Bit(kRational), 1},                 // Noise reduction applied
    TagRule{50936, kTextOrByte, 0},                    // Profile name
    TagRule{50937, Bit(kLong), 3},                     // Profile hue/sat map dims
    TagRule{50938, Bit(kFloat), 0},                    // Profile hue/sat map data 1
    TagRule{50939, Bit(kFloat), 0},                    // Profile hue/sat map data 2
    TagRule{50940, Bit(kFloat), 0},                    // Profile tone curve
    TagRule{50941, Bit(kLong), 1},                     // Profile embed policy
    TagRule{50942, kTextOrByte, 0},                    // Profile copyright
    TagRule{50964, Bit(kSRational), 0},                // Forward matrix 1
    TagRule{50965, Bit(kSRational), 0},                // Forward matrix 2
    TagRule{50966, kTextOrByte, 0},                    // Preview application name
    TagRule{50967, kTextOrByte, 0},                    // Preview application version
    TagRule{50968, kTextOrByte, 0},                    // Preview settings name
    TagRule{50969, Bit(kByte), 16},                    // Preview settings digest
    TagRule{50970, Bit(kLong), 1},                     // Preview color space
    TagRule{50971, Bit(kAscii), 0},                    // Preview date time
    First(50972, Bit(kByte), 16),                      // Raw image digest
    First(50973, Bit(kByte), 16),                      // Original raw file digest
    TagRule{50974, kShortOrLong, 2},                   // Sub-tile block size
    TagRule{50975, kShortOrLong, 1},                   // Row interleave factor
    TagRule{50981, Bit(kLong), 3},                     // Profile look table dims
    TagRule{50982, Bit(kFloat), 0},                    // Profile look table data
    TagRule{51008, Bit(kUndefined), 0},                // Opcode list 1
    TagRule{51009, Bit(kUndefined), 0},                // Opcode list 2
    TagRule{51022, Bit(kUndefined), 0},                // Opcode list 3
    TagRule{51041, Bit(kDouble), 0},                   // Noise profile
    First(51089, kShortOrLong, 2),                     // Original default final size
    First(51090, kShortOrLong, 2),                     // Original best quality final size
    First(51091, kShortOrLong | Bit(kRational), 2),    // Original default crop size
    TagRule{51107, Bit(kLong), 1},                     // Profile hue/sat map encoding
    TagRule{51108, Bit(kLong), 1},                     // Profile look table encoding
    TagRule{51109, Bit(kSRational), 1},                // Baseline exposure offset
    TagRule{51110, Bit(kLong), 1},                     // Default black render
    First(51111, Bit(kByte), 16),                      // New raw image digest
    TagRule{51112, Bit(kDouble), 1},                   // Raw to preview gain
    TagRule{51125, Bit(kRational), 4},                 // Default user crop
    First(51177, Bit(kShort), 1),                      // Depth format
    First(51178, Bit(kRational), 1),                   // Depth near
    First(51179, Bit(kRational), 1),                   // Depth far
    First(51180, Bit(kShort), 1),                      // Depth units
    First(51181, Bit(kShort), 1),                      // Depth measure type
    TagRule{51182, Bit(kAscii), 0},                    // Enhance params
    TagRule{52525, Bit(kUndefined), 0},                // Profile gain table map
    TagRule{52526, kTextOrByte, 0},                    // Semantic name
    TagRule{52528, kTextOrByte, 0},                    // Semantic instance ID
    First(52529, Bit(kShort), 1),                      // Calibration illuminant 3
    First(52530, Bit(kSRational), 0),                  // Camera calibration 3
    TagRule{52531, Bit(kSRational), 0},                // Color matrix 3
    TagRule{52532, Bit(kSRational), 0},                // Forward matrix 3
    TagRule{52533, Bit(kUndefined), 0},                // Illuminant data 1
    TagRule{52534, Bit(kUndefined), 0},                // Illuminant data 2
    TagRule{52535, Bit(kUndefined), 0},                // Illuminant data 3
    TagRule{52536, Bit(kLong), 4},                     // Mask sub-area
    TagRule{52537, Bit(kFloat), 0},                    // Profile hue/sat map data 3
    TagRule{52538, Bit(kSRational), 0},                // Reduction matrix 3
    TagRule{52543, Bit(kUndefined), 0},                // RGB tables
    TagRule{52544, Bit(kUndefined), 0},                // Profile gain table map 2
    TagRule{52547, kShortOrLong, 1},                   // Column interleave factor
    First(52548, Bit(kUndefined), 0),                  // Image sequence info
    TagRule{52550, Bit(kUndefined), 0},                // Image stats
    TagRule{52551, Bit(kUndefined), 0},                // Profile dynamic range
    TagRule{52552, kTextOrByte, 0},                    // Profile group name
    TagRule{52553, Bit(kFloat), 1},                    // JPEG XL distance
    TagRule{52554, Bit(kLong), 1},                     // JPEG XL effort
    TagRule{52555, Bit(kLong), 1},                     // JPEG XL decode speed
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
      AddPointerType(directory, entry);
    }
    return;
  }
  std::span<const TagRule> rules;
  if (directory.kind == Kind::kMain || directory.kind == Kind::kSubIfd) rules = kImageRules;
  if (directory.kind == Kind::kExif) rules = kExifRules;
  const std::string_view reference = directory.kind == Kind::kExif     ? kExifIfd
                                      : entry.tag >= tag::kDngVersion ? kDng
                                                                      : kTiffFields;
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
          reference);
    } else if (rule->count != 0 && entry.count != rule->count) {
      Add(
          "entry-count-mismatch", Severity::kWarning, entry.address + sizes.CountStart(), sizes.offset, path,
          [&] {
            return TagName(*directory.dictionary, entry.tag) + " has " +
                   Plural(entry.count, "value", "values") + "; it should have " + GroupedText(rule->count) +
                   ".";
          },
          reference);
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
  // A DNG tag of the first directory in a SubIFD, or any DNG tag in Exif.
  if (entry.tag >= tag::kDngVersion) {
    const TagRule* dng = Find(kImageRules, entry.tag);
    const bool misplaced = dng != nullptr && (directory.kind == Kind::kExif ||
                                              (directory.kind == Kind::kSubIfd && dng->firstOnly));
    if (misplaced) {
      Add(
          "entry-wrong-directory", Severity::kWarning, entry.address, sizes.entry, path,
          [&] {
            return TagName(tags::kMainDictionary, entry.tag) +
                   (dng->firstOnly ? " belongs in the first directory, not in "
                                   : " belongs in an image directory, not in ") +
                   path + ".";
          },
          kDng);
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
