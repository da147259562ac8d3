// The maker notes of the smaller makers and of phones, drones and thermal
// cameras: Leica (the M8's tags, which its later models keep), the older
// Ricoh form, Sanyo, JVC, General Imaging, Motorola, Nintendo, Hasselblad,
// FLIR and DJI. The tags are those the makers' documented tag tables name
// (exiftool's TagNames); every other tag is "Unknown maker note tag".

#include "listing/dictionary.h"

namespace quorrin::tags {

namespace {

// All the Leica rows are in the 0x0300 to 0x0340 range. A tag below 0x0300, even 0x0001, gets the
// unknown name.
constexpr std::array<TagInfo, 19> kLeicaNoteTags = {{
    NoteTag(0x0300, "Quality"),
    NoteTag(0x0302, "User profile"),
    NoteTag(0x0303, "Serial number"),
    NoteTag(0x0304, "White balance"),
    NoteTag(0x0310, "Lens type"),
    NoteTag(0x0311, "External sensor brightness value"),
    NoteTag(0x0312, "Measured LV"),
    NoteTag(0x0313, "Approximate F number"),
    NoteTag(0x0320, "Camera temperature"),
    NoteTag(0x0321, "Color temperature"),
    NoteTag(0x0322, "White balance red level"),
    NoteTag(0x0323, "White balance green level"),
    NoteTag(0x0324, "White balance blue level"),
    NoteTag(0x0325, "UV/IR filter correction"),
    NoteTag(0x0330, "CCD version"),
    NoteTag(0x0331, "CCD board version"),
    NoteTag(0x0332, "Controller board version"),
    NoteTag(0x0333, "M16C version"),
    NoteTag(0x0340, "Image ID number"),
}};
// This check, and each like it below, stops the build if a table's numbers do not rise strictly.
// FindTag's binary search depends on that order.
static_assert(StrictlyAscending(kLeicaNoteTags));

// The rows jump from 0x0005 to 0x0E00 and then to the 0x1000 block. 0x1500 must stay last.
constexpr std::array<TagInfo, 23> kRicohNoteTags = {{
    NoteTag(0x0001, "Maker note type"),
    NoteTag(0x0002, "Firmware version"),
    NoteTag(0x0005, "Serial number"),
    NoteTag(0x0E00, "Print image matching"),
    NoteTag(0x1000, "Recording format"),
    NoteTag(0x1001, "Image info"),
    NoteTag(0x1002, "Drive mode"),
    NoteTag(0x1003, "Sharpness"),
    NoteTag(0x1004, "White balance fine tune"),
    NoteTag(0x1006, "Focus mode"),
    NoteTag(0x1007, "Auto bracketing"),
    NoteTag(0x1009, "Macro mode"),
    NoteTag(0x100A, "Flash mode"),
    NoteTag(0x100B, "Flash exposure compensation"),
    NoteTag(0x100C, "Manual flash output"),
    NoteTag(0x100D, "Full press snap"),
    NoteTag(0x100E, "Dynamic range expansion"),
    NoteTag(0x100F, "Noise reduction"),
    NoteTag(0x1010, "Image effects"),
    NoteTag(0x1011, "Vignetting"),
    NoteTag(0x1012, "Contrast"),
    NoteTag(0x1013, "Saturation"),
    NoteTag(0x1500, "Focal length"),
}};
static_assert(StrictlyAscending(kRicohNoteTags));

// The table starts at 0x00FF, just below the 0x0100 thumbnail row. The 0x0E00 and 0x0F00 rows sort
// after the whole 0x02xx block.
constexpr std::array<TagInfo, 27> kSanyoNoteTags = {{
    NoteTag(0x00FF, "Maker note offset"),
    NoteTag(0x0100, "Sanyo thumbnail"),
    NoteTag(0x0200, "Special mode"),
    NoteTag(0x0201, "Sanyo quality"),
    NoteTag(0x0202, "Macro"),
    NoteTag(0x0204, "Digital zoom"),
    NoteTag(0x0207, "Software version"),
    NoteTag(0x0208, "Picture info"),
    NoteTag(0x0209, "Camera ID"),
    NoteTag(0x020E, "Sequential shot"),
    NoteTag(0x020F, "Wide range"),
    NoteTag(0x0210, "Color adjustment mode"),
    NoteTag(0x0213, "Quick shot"),
    NoteTag(0x0214, "Self timer"),
    NoteTag(0x0216, "Voice memo"),
    NoteTag(0x0217, "Record shutter release"),
    NoteTag(0x0218, "Flicker reduce"),
    NoteTag(0x0219, "Optical zoom on"),
    NoteTag(0x021B, "Digital zoom on"),
    NoteTag(0x021D, "Light source special"),
    NoteTag(0x021E, "Resaved"),
    NoteTag(0x021F, "Scene select"),
    NoteTag(0x0223, "Manual focus distance"),
    NoteTag(0x0224, "Sequence shot interval"),
    NoteTag(0x0225, "Flash mode"),
    NoteTag(0x0E00, "Print image matching"),
    NoteTag(0x0F00, "Data dump"),
}};
static_assert(StrictlyAscending(kSanyoNoteTags));
// This one-element array holds a NoteImage built from 0x0100, the same number as the "Sanyo
// thumbnail" row above. It reaches the listing only through the Sanyo dictionary's third member.
constexpr std::array<NoteImage, 1> kSanyoNoteImages = {{{0x0100}}};  // the thumbnail it holds

// These are the only two JVC rows, so every other JVC tag, including 0x0001, is reported as
// unknown.
constexpr std::array<TagInfo, 2> kJvcNoteTags = {{
    NoteTag(0x0002, "CPU versions"),
    NoteTag(0x0003, "Quality"),
}};
static_assert(StrictlyAscending(kJvcNoteTags));

constexpr std::array<TagInfo, 3> kGeNoteTags = {{
    NoteTag(0x0202, "Macro"),
    NoteTag(0x0207, "GE model"),
    NoteTag(0x0300, "GE make"),
}};
static_assert(StrictlyAscending(kGeNoteTags));

// The Motorola numbers start at 0x5500, far above the other tables. The size of 6 must follow the
// row count.
constexpr std::array<TagInfo, 6> kMotorolaNoteTags = {{
    NoteTag(0x5500, "Build number"),
    NoteTag(0x5501, "Serial number"),
    NoteTag(0x6420, "Custom rendered"),
    NoteTag(0x64D0, "Drive mode"),
    NoteTag(0x665E, "Sensor"),
    NoteTag(0x6705, "Manufacture date"),
}};
static_assert(StrictlyAscending(kMotorolaNoteTags));

// This table has a single row, so the strictly ascending order the lookup needs holds without a
// check.
constexpr std::array<TagInfo, 1> kNintendoNoteTags = {{
    NoteTag(0x1101, "Camera info"),
}};

// The Hasselblad numbers skip 0x0013 and 0x0014, so those tags get the unknown name.
constexpr std::array<TagInfo, 4> kHasselbladNoteTags = {{
    NoteTag(0x0011, "Sensor code"),
    NoteTag(0x0012, "Camera model ID"),
    NoteTag(0x0015, "Camera model name"),
    NoteTag(0x0016, "Coating code"),
}};
static_assert(StrictlyAscending(kHasselbladNoteTags));

// The FLIR tags run 0x0001 to 0x0006 with no gaps, so row i has tag i + 1.
constexpr std::array<TagInfo, 6> kFlirNoteTags = {{
    NoteTag(0x0001, "Image temperature max"),
    NoteTag(0x0002, "Image temperature min"),
    NoteTag(0x0003, "Emissivity"),
    NoteTag(0x0004, "Unknown temperature"),
    NoteTag(0x0005, "Camera temperature range max"),
    NoteTag(0x0006, "Camera temperature range min"),
}};
static_assert(StrictlyAscending(kFlirNoteTags));

// There is no 0x0002 row, so that DJI tag is reported as unknown. The rest run 0x0003 to 0x000B
// without gaps.
constexpr std::array<TagInfo, 10> kDjiNoteTags = {{
    NoteTag(0x0001, "Make"),
    NoteTag(0x0003, "Speed X"),
    NoteTag(0x0004, "Speed Y"),
    NoteTag(0x0005, "Speed Z"),
    NoteTag(0x0006, "Pitch"),
    NoteTag(0x0007, "Yaw"),
    NoteTag(0x0008, "Roll"),
    NoteTag(0x0009, "Camera pitch"),
    NoteTag(0x000A, "Camera yaw"),
    NoteTag(0x000B, "Camera roll"),
}};
static_assert(StrictlyAscending(kDjiNoteTags));

}  // namespace

// Every dictionary here pairs its table with the shared kUnknownNoteTag name. Tags missing from a
// table are named with it and get no Value cell.
constexpr Dictionary kLeicaNoteDictionary = {kLeicaNoteTags, kUnknownNoteTag};
constexpr Dictionary kRicohNoteDictionary = {kRicohNoteTags, kUnknownNoteTag};
// Sanyo is the one dictionary in this group that also takes an image list: the thumbnail entries
// declared above.
constexpr Dictionary kSanyoNoteDictionary = {kSanyoNoteTags, kUnknownNoteTag, kSanyoNoteImages};
constexpr Dictionary kJvcNoteDictionary = {kJvcNoteTags, kUnknownNoteTag};
constexpr Dictionary kGeNoteDictionary = {kGeNoteTags, kUnknownNoteTag};
constexpr Dictionary kMotorolaNoteDictionary = {kMotorolaNoteTags, kUnknownNoteTag};
constexpr Dictionary kNintendoNoteDictionary = {kNintendoNoteTags, kUnknownNoteTag};
constexpr Dictionary kHasselbladNoteDictionary = {kHasselbladNoteTags, kUnknownNoteTag};
constexpr Dictionary kFlirNoteDictionary = {kFlirNoteTags, kUnknownNoteTag};
constexpr Dictionary kDjiNoteDictionary = {kDjiNoteTags, kUnknownNoteTag};

}  // namespace quorrin::tags
