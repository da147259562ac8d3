// The Exif dictionary: the 63 tags of the Exif directory.

#include "listing/dictionary.h"
#include "listing/tag_numbers.h"
#include "tags/value_tables.h"

namespace quorrin::tags {

namespace {

using enum Rendering;

// A few names recur under two numbers with different renderings (Flash
// energy, Exposure index and others), and 37390/37391 write a lower-case
// "x"/"y" where 41486/41487 write "X"/"Y": each row stands on its own.
constexpr std::array<TagInfo, 63> kExifTags = {{
    {33434, "Exposure time", kRenderedText},
    {33437, "F number", kRenderedText},
    {34850, "Exposure program", kValueTable, values::kExposureProgram},
    {34852, "Spectral sensitivity", kRenderedText},
    {34855, "ISO speed ratings", kWholeNumber},
    {34856, "OECF"},
    {tag::kExifVersion, "Exif version", kVersionCharacters},
    {36867, "Date time original", kRenderedText},
    {36868, "Date time digitized", kRenderedText},
    {37121, "Components configuration"},
    {37122, "Compressed bits per pixel"},
    {37377, "Shutter speed value", kApexTime},
    {37378, "Aperture value", kApexAperture},
    {37379, "Brightness value", kRenderedText},
    {37380, "Exposure bias value", kRenderedText},
    {37381, "Max aperture value", kApexAperture},
    {37382, "Subject distance", kRenderedText},
    {37383, "Metering mode", kValueTable, values::kMeteringMode},
    {37384, "Light source", kValueTable, values::kLightSource},
    {37385, "Flash", kValueTable, values::kFlash},
    {37386, "Focal length", kRenderedText},
    {37387, "Flash energy"},
    {37388, "Spatial frequency response"},
    {37390, "Focal plane x resolution"},
    {37391, "Focal plane y resolution"},
    {37392, "Focal plane resolution unit"},
    {tag::kSubjectArea, "Subject location", kNameOnly},
    {37397, "Exposure index", kNumber},
    Pointer(tag::kMakerNote, "Manufacturer notes", DirectoryKindId::kMakerNote),
    {tag::kUserComment, "User comments", kComment},
    {37520, "Date time subseconds", kRenderedText},
    {37521, "Date time original subseconds", kRenderedText},
    {37522, "Date time digitized subseconds", kRenderedText},
    {tag::kFlashpixVersion, "Supported Flashpix version", kVersionCharacters},
    {40961, "Color space", kValueTable, values::kColorSpace},
    {40962, "Valid image width", kWholeNumber},
    {40963, "Valid image height", kWholeNumber},
    {40964, "Related audio file"},
    Pointer(tag::kInteroperabilityIfd, "Interoperability tag", DirectoryKindId::kInteroperability),
    {41483, "Flash energy", kRenderedText},
    {41484, "Spatial frequency response"},
    {41486, "Focal plane X resolution", kRenderedText},
    {41487, "Focal plane Y resolution", kRenderedText},
    {41488, "Focal plane resolution unit", kValueTable, values::kResolutionUnit},
    {tag::kSubjectLocation, "Subject location", kSubjectLocation},
    {41493, "Exposure index", kRenderedText},
    {41495, "Sensing method", kValueTable, values::kSensingMethod},
    // One-byte UNDEFINED fields: looked up by the byte, so that either byte
    // order shows the label.
    {41728, "File source", kFirstByteValueTable, values::kFileSource},
    {41729, "Scene type", kFirstByteValueTable, values::kSceneType},
    {41730, "CFA Pattern"},
    {41985, "Custom image processing", kValueTable, values::kCustomImageProcessing},
    {41986, "Exposure mode", kValueTable, values::kExposureMode},
    {41987, "White balance", kValueTable, values::kWhiteBalance},
    {41988, "Digital zoom ratio", kRenderedText},
    {41989, "Focal length in 35 mm film", kWholeNumber},
    {41990, "Scene capture type", kValueTable, values::kSceneCaptureType},
    {41991, "Gain control", kValueTable, values::kGainControl},
    {41992, "Contrast", kValueTable, values::kSoftHard},
    {41993, "Saturation", kValueTable, values::kSaturation},
    {41994, "Sharpness", kValueTable, values::kSoftHard},
    {41995, "Device settings description"},
    {41996, "Subject distance range", kValueTable, values::kSubjectDistanceRange},
    {42016, "Unique image ID", kRenderedText},
}};
// The order check matters most for rows numbered by tag:: constants, whose values are set
// elsewhere. The build passes only if each constant falls between its neighbours. For example,
// tag::kSubjectArea must lie above 37392 and below 37397, and tag::kSubjectLocation above 41488
// and below 41493. The array size of 63 must match the rows. Extra rows fail to compile, and
// missing rows leave tag-0 rows at the end, which fail this check. Names that repeat, such as
// Flash energy under 37387 and 41483, pass because only the numbers are compared.
static_assert(StrictlyAscending(kExifTags));

}  // namespace

// DescribeEntry names any Exif-directory tag missing from the table, such as 37393, "Unknown Exif
// tag" and writes no Value for it. Rows that share a name are still found separately by number. A
// 37387 entry gets the name alone with an empty Value, while a 41483 entry also shows the reader's
// ValueText.
constexpr Dictionary kExifDictionary = {kExifTags, "Unknown Exif tag"};

}  // namespace quorrin::tags
