// The Pentax maker notes: the older "AOC\0" header (also Samsung cameras
// built with Pentax) with offsets from the file's TIFF header, and the newer
// "PENTAX \0" one, found in DNG files too, with offsets from the note's
// start. Both keep the same tags.

#include "listing/dictionary.h"

namespace quorrin::tags {

namespace {

// One tag table serves both headers, in rising tag order with no tag repeated. Preview image size,
// length and start sit at 0x0002, 0x0003 and 0x0004, so the length tag comes before the start tag
// in tag order. Larger blocks such as Camera settings (0x0205) and Lens info (0x0207) are named
// here only as single entries. The array's size must be raised when a tag is added.
constexpr std::array<TagInfo, 71> kPentaxNoteTags = {{
    NoteTag(0x0000, "Pentax version"),
    NoteTag(0x0001, "Pentax model type"),
    NoteTag(0x0002, "Preview image size"),
    NoteTag(0x0003, "Preview image length"),
    NoteTag(0x0004, "Preview image start"),
    NoteTag(0x0005, "Pentax model ID"),
    NoteTag(0x0006, "Date"),
    NoteTag(0x0007, "Time"),
    NoteTag(0x0008, "Quality"),
    NoteTag(0x0009, "Pentax image size"),
    NoteTag(0x000B, "Picture mode"),
    NoteTag(0x000C, "Flash mode"),
    NoteTag(0x000D, "Focus mode"),
    NoteTag(0x000E, "AF point selected"),
    NoteTag(0x000F, "AF points in focus"),
    NoteTag(0x0010, "Focus position"),
    NoteTag(0x0012, "Exposure time"),
    NoteTag(0x0013, "F number"),
    NoteTag(0x0014, "ISO"),
    NoteTag(0x0015, "Light reading"),
    NoteTag(0x0016, "Exposure compensation"),
    NoteTag(0x0017, "Metering mode"),
    NoteTag(0x0018, "Auto bracketing"),
    NoteTag(0x0019, "White balance"),
    NoteTag(0x001A, "White balance mode"),
    NoteTag(0x001B, "Blue balance"),
    NoteTag(0x001C, "Red balance"),
    NoteTag(0x001D, "Focal length"),
    NoteTag(0x001E, "Digital zoom"),
    NoteTag(0x001F, "Saturation"),
    NoteTag(0x0020, "Contrast"),
    NoteTag(0x0021, "Sharpness"),
    NoteTag(0x0022, "World time location"),
    NoteTag(0x0023, "Home town city"),
    NoteTag(0x0024, "Destination city"),
    NoteTag(0x0025, "Home town DST"),
    NoteTag(0x0026, "Destination DST"),
    NoteTag(0x0027, "DSP firmware version"),
    NoteTag(0x0028, "CPU firmware version"),
    NoteTag(0x0029, "Frame number"),
    NoteTag(0x002D, "Effective LV"),
    NoteTag(0x0032, "Image editing"),
    NoteTag(0x0033, "Picture mode 2"),
    NoteTag(0x0034, "Drive mode"),
    NoteTag(0x0035, "Sensor size"),
    NoteTag(0x0037, "Color space"),
    NoteTag(0x0038, "Image area offset"),
    NoteTag(0x0039, "Raw image size"),
    NoteTag(0x003E, "Preview image borders"),
    NoteTag(0x003F, "Lens record"),
    NoteTag(0x0040, "Sensitivity adjust"),
    NoteTag(0x0041, "Image edit count"),
    NoteTag(0x0047, "Camera temperature"),
    NoteTag(0x0048, "AE lock"),
    NoteTag(0x0049, "Noise reduction"),
    NoteTag(0x004D, "Flash exposure compensation"),
    NoteTag(0x004F, "Image tone"),
    NoteTag(0x0050, "Color temperature"),
    NoteTag(0x005C, "Shake reduction info"),
    NoteTag(0x005D, "Shutter count"),
    NoteTag(0x0200, "Black point"),
    NoteTag(0x0201, "White point"),
    NoteTag(0x0205, "Camera settings"),
    NoteTag(0x0206, "AE info"),
    NoteTag(0x0207, "Lens info"),
    NoteTag(0x0208, "Flash info"),
    NoteTag(0x0215, "Camera info"),
    NoteTag(0x0216, "Battery info"),
    NoteTag(0x0229, "Serial number"),
    NoteTag(0x03FE, "Data dump"),
    NoteTag(0x0E00, "Print image matching"),
}};
// Compile-time check against StrictlyAscending; a tag out of order or repeated stops the build.
static_assert(StrictlyAscending(kPentaxNoteTags));

// The preview image the note points to (exiftool Pentax::Main).
constexpr std::array<NoteImage, 1> kPentaxNoteImages = {{{0x0004, 0x0003}}};

}  // namespace

// The image list holds one pair, {0x0004, 0x0003}, written start first even though the start tag
// is the higher number. A pair is start then length, not tag order. Preview image size, 0x0002,
// plays no part in it.
constexpr Dictionary kPentaxNoteDictionary = {kPentaxNoteTags, kUnknownNoteTag, kPentaxNoteImages};

}  // namespace quorrin::tags
