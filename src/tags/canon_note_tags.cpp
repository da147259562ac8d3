// The Canon maker note: the tags of the Canon cameras' own directory, which
// starts at the note's first byte and counts its offsets from the file's
// TIFF header. Most tags hold arrays of settings; their values show as
// numbers.

#include "listing/dictionary.h"

namespace quorrin::tags {

namespace {

// The tag numbers must rise strictly from row to row, because FindTag binary-searches this table.
// The order is by number, not by name: the rows jump from 0x00E0 to 0x4001 and continue from
// there. The array size must equal the row count. Extra rows fail to compile, and missing rows
// leave default rows with tag 0 at the end, which the check below rejects.
constexpr std::array<TagInfo, 79> kCanonNoteTags = {{
    NoteTag(0x0001, "Camera settings"),
    NoteTag(0x0002, "Focal length"),
    NoteTag(0x0003, "Flash info"),
    NoteTag(0x0004, "Shot info"),
    NoteTag(0x0005, "Panorama"),
    NoteTag(0x0006, "Image type"),
    NoteTag(0x0007, "Firmware version"),
    NoteTag(0x0008, "File number"),
    NoteTag(0x0009, "Owner name"),
    NoteTag(0x000C, "Serial number"),
    NoteTag(0x000D, "Camera info"),
    NoteTag(0x000E, "File length"),
    NoteTag(0x000F, "Custom functions"),
    NoteTag(0x0010, "Model ID"),
    NoteTag(0x0011, "Movie info"),
    NoteTag(0x0012, "AF info"),
    NoteTag(0x0013, "Thumbnail image valid area"),
    NoteTag(0x0015, "Serial number format"),
    NoteTag(0x001A, "Super macro"),
    NoteTag(0x001C, "Date stamp mode"),
    NoteTag(0x001D, "My colors"),
    NoteTag(0x001E, "Firmware revision"),
    NoteTag(0x0023, "Categories"),
    NoteTag(0x0024, "Face detect 1"),
    NoteTag(0x0025, "Face detect 2"),
    NoteTag(0x0026, "AF info 2"),
    NoteTag(0x0027, "Contrast info"),
    NoteTag(0x0028, "Image unique ID"),
    NoteTag(0x0029, "White balance info"),
    NoteTag(0x002F, "Face detect 3"),
    NoteTag(0x0035, "Time info"),
    NoteTag(0x0038, "Battery type"),
    NoteTag(0x003C, "AF info 3"),
    NoteTag(0x0081, "Raw data offset"),
    NoteTag(0x0083, "Original decision data offset"),
    NoteTag(0x0090, "Custom functions (1D)"),
    NoteTag(0x0091, "Personal functions"),
    NoteTag(0x0092, "Personal function values"),
    NoteTag(0x0093, "File info"),
    NoteTag(0x0094, "AF points in focus (1D)"),
    NoteTag(0x0095, "Lens model"),
    NoteTag(0x0096, "Internal serial number"),
    NoteTag(0x0097, "Dust removal data"),
    NoteTag(0x0098, "Crop info"),
    NoteTag(0x0099, "Custom functions 2"),
    NoteTag(0x009A, "Aspect info"),
    NoteTag(0x00A0, "Processing info"),
    NoteTag(0x00A1, "Tone curve table"),
    NoteTag(0x00A2, "Sharpness table"),
    NoteTag(0x00A3, "Sharpness frequency table"),
    NoteTag(0x00A4, "White balance table"),
    NoteTag(0x00A9, "Color balance"),
    NoteTag(0x00AA, "Measured color"),
    NoteTag(0x00AE, "Color temperature"),
    NoteTag(0x00B0, "Canon flags"),
    NoteTag(0x00B1, "Modified info"),
    NoteTag(0x00B2, "Tone curve matching"),
    NoteTag(0x00B3, "White balance matching"),
    NoteTag(0x00B4, "Color space"),
    NoteTag(0x00B6, "Preview image info"),
    NoteTag(0x00D0, "VRD offset"),
    NoteTag(0x00E0, "Sensor info"),
    NoteTag(0x4001, "Color data"),
    NoteTag(0x4002, "CRW parameters"),
    NoteTag(0x4003, "Color info"),
    NoteTag(0x4005, "Flavor"),
    NoteTag(0x4008, "Picture style user defined"),
    NoteTag(0x4009, "Picture style PC"),
    NoteTag(0x4010, "Custom picture style file name"),
    NoteTag(0x4013, "AF micro adjustment"),
    NoteTag(0x4015, "Vignetting correction"),
    NoteTag(0x4016, "Vignetting correction 2"),
    NoteTag(0x4018, "Lighting optimizer"),
    NoteTag(0x4019, "Lens info"),
    NoteTag(0x4020, "Ambience info"),
    NoteTag(0x4021, "Multi-exposure"),
    NoteTag(0x4024, "Filter info"),
    NoteTag(0x4025, "HDR info"),
    NoteTag(0x4028, "AF config"),
}};
// The order is checked at compile time. A row out of place or a repeated number stops the build
// instead of quietly making lookups miss. For example, writing 0x0015 before 0x0013 fails, because
// 0x0015 >= 0x0013.
static_assert(StrictlyAscending(kCanonNoteTags));

}  // namespace

// DescribeEntry writes kUnknownNoteTag as the Identification of any tag missing here, such as
// 0x000A or 0x0014. It then returns before rendering, so that entry's Value cell is never set.
constexpr Dictionary kCanonNoteDictionary = {kCanonNoteTags, kUnknownNoteTag};

}  // namespace quorrin::tags
