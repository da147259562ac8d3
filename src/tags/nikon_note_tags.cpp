// The Nikon maker notes: the tags of the note with a TIFF header of its own
// (and of the early one without a header), those of the early Coolpix
// note, and those of the preview directory inside the note.

#include "listing/dictionary.h"

namespace quorrin::tags {

namespace {

// Tag table of the note's directory, in rising tag order with no tag repeated. Names do repeat
// (Serial number at 0x001D and 0x00A0, Saturation at 0x0094 and 0x00AA), so only the tag tells
// entries apart. Two entries, 0x0011 and 0x0E10, are Pointer rather than NoteTag, and each carries
// the DirectoryKindId of the directory its value leads to. An added tag goes in its place in the
// order, and the array's size must grow with it, since more initializers than the size do not
// compile.
constexpr std::array<TagInfo, 80> kNikonNoteTags = {{
    NoteTag(0x0001, "Maker note version"),
    NoteTag(0x0002, "ISO"),
    NoteTag(0x0003, "Color mode"),
    NoteTag(0x0004, "Quality"),
    NoteTag(0x0005, "White balance"),
    NoteTag(0x0006, "Sharpness"),
    NoteTag(0x0007, "Focus mode"),
    NoteTag(0x0008, "Flash setting"),
    NoteTag(0x0009, "Flash type"),
    NoteTag(0x000B, "White balance fine tune"),
    NoteTag(0x000C, "White balance red and blue levels"),
    NoteTag(0x000D, "Program shift"),
    NoteTag(0x000E, "Exposure difference"),
    NoteTag(0x000F, "ISO selection"),
    NoteTag(0x0010, "Data dump"),
    Pointer(0x0011, "Preview IFD", DirectoryKindId::kNikonPreview),
    NoteTag(0x0012, "Flash exposure compensation"),
    NoteTag(0x0013, "ISO setting"),
    NoteTag(0x0014, "Color balance A"),
    NoteTag(0x0016, "Image boundary"),
    NoteTag(0x0017, "External flash exposure compensation"),
    NoteTag(0x0018, "Flash exposure bracket value"),
    NoteTag(0x0019, "Exposure bracket value"),
    NoteTag(0x001A, "Image processing"),
    NoteTag(0x001B, "Crop high speed"),
    NoteTag(0x001C, "Exposure tuning"),
    NoteTag(0x001D, "Serial number"),
    NoteTag(0x001E, "Color space"),
    NoteTag(0x001F, "Vibration reduction info"),
    NoteTag(0x0020, "Image authentication"),
    NoteTag(0x0021, "Face detection"),
    NoteTag(0x0022, "Active D-Lighting"),
    NoteTag(0x0023, "Picture control data"),
    NoteTag(0x0024, "World time"),
    NoteTag(0x0025, "ISO info"),
    NoteTag(0x002A, "Vignette control"),
    NoteTag(0x002B, "Distortion info"),
    NoteTag(0x0035, "HDR info"),
    NoteTag(0x0039, "Location info"),
    NoteTag(0x003D, "Black level"),
    NoteTag(0x0080, "Image adjustment"),
    NoteTag(0x0081, "Tone compensation"),
    NoteTag(0x0082, "Auxiliary lens"),
    NoteTag(0x0083, "Lens type"),
    NoteTag(0x0084, "Lens"),
    NoteTag(0x0085, "Manual focus distance"),
    NoteTag(0x0086, "Digital zoom"),
    NoteTag(0x0087, "Flash mode"),
    NoteTag(0x0088, "AF info"),
    NoteTag(0x0089, "Shooting mode"),
    NoteTag(0x008B, "Lens f-stops"),
    NoteTag(0x008C, "Contrast curve"),
    NoteTag(0x008D, "Color hue"),
    NoteTag(0x008F, "Scene mode"),
    NoteTag(0x0090, "Light source"),
    NoteTag(0x0091, "Shot info"),
    NoteTag(0x0092, "Hue adjustment"),
    NoteTag(0x0093, "NEF compression"),
    NoteTag(0x0094, "Saturation"),
    NoteTag(0x0095, "Noise reduction"),
    NoteTag(0x0096, "NEF linearization table"),
    NoteTag(0x0097, "Color balance"),
    NoteTag(0x0098, "Lens data"),
    NoteTag(0x0099, "Raw image center"),
    NoteTag(0x009A, "Sensor pixel size"),
    NoteTag(0x00A0, "Serial number"),
    NoteTag(0x00A2, "Image data size"),
    NoteTag(0x00A5, "Image count"),
    NoteTag(0x00A6, "Deleted image count"),
    NoteTag(0x00A7, "Shutter count"),
    NoteTag(0x00A8, "Flash info"),
    NoteTag(0x00A9, "Image optimization"),
    NoteTag(0x00AA, "Saturation"),
    NoteTag(0x00AB, "Vari-program"),
    NoteTag(0x00B1, "High ISO noise reduction"),
    NoteTag(0x00B7, "AF info 2"),
    NoteTag(0x00B8, "File info"),
    NoteTag(0x0E01, "Nikon Capture data"),
    Pointer(0x0E10, "Scan IFD", DirectoryKindId::kNikonScan),
    NoteTag(0x0E1D, "ICC profile"),
}};
// Fails the build if StrictlyAscending rejects the table, so a misplaced or repeated tag is caught
// at compile time.
static_assert(StrictlyAscending(kNikonNoteTags));

// The early Coolpix note, "Nikon\0" 01 00.
constexpr std::array<TagInfo, 8> kNikonEarlyNoteTags = {{
    NoteTag(0x0003, "Quality"),
    NoteTag(0x0004, "Color mode"),
    NoteTag(0x0005, "Image adjustment"),
    NoteTag(0x0006, "CCD sensitivity"),
    NoteTag(0x0007, "White balance"),
    NoteTag(0x0008, "Focus"),
    NoteTag(0x000A, "Digital zoom"),
    NoteTag(0x000B, "Converter"),
}};
// The same check for the early note's table. Its tag numbers reuse the main note's with other
// meanings: 0x0003 is Quality here but Color mode there.
static_assert(StrictlyAscending(kNikonEarlyNoteTags));

// The preview image's directory, with TIFF tags.
constexpr std::array<TagInfo, 8> kNikonPreviewTags = {{
    NoteTag(0x00FE, "New sub file type"),
    NoteTag(0x0103, "Compression"),
    NoteTag(0x011A, "X resolution"),
    NoteTag(0x011B, "Y resolution"),
    NoteTag(0x0128, "Resolution unit"),
    NoteTag(0x0201, "Preview image start"),
    NoteTag(0x0202, "Preview image length"),
    NoteTag(0x0213, "YCbCr positioning"),
}};
static_assert(StrictlyAscending(kNikonPreviewTags));
// One image, located by a start tag and a length tag: 0x0201 gives where the preview begins and
// 0x0202 its length.
constexpr std::array<NoteImage, 1> kNikonPreviewImages = {{{0x0201, 0x0202}}};

}  // namespace

// Each dictionary pairs a tag table with kUnknownNoteTag for tags the table lacks. The main note
// and early note dictionaries take no image list.
constexpr Dictionary kNikonNoteDictionary = {kNikonNoteTags, kUnknownNoteTag};
constexpr Dictionary kNikonEarlyNoteDictionary = {kNikonEarlyNoteTags, kUnknownNoteTag};
// Of the three, only this dictionary takes an image list: the one start-and-length pair above.
constexpr Dictionary kNikonPreviewDictionary = {kNikonPreviewTags, kUnknownNoteTag, kNikonPreviewImages};

}  // namespace quorrin::tags
