// The Fujifilm maker note: "FUJIFILM", the offset of the directory from the
// note's start, and a little-endian directory whatever the file's order.

#include "listing/dictionary.h"

namespace quorrin::tags {

namespace {

// The first row is 0x0000, the smallest tag number, and the numbers rise in blocks with gaps
// between them: 0x1050 to 0x1100, 0x1446 to 0x4100, then 0x4103 to 0x8000. A new row must go in
// its numeric place, not at the end of a block of related names. The size of 61 must be changed
// along with the row count.
constexpr std::array<TagInfo, 61> kFujifilmNoteTags = {{
    NoteTag(0x0000, "Maker note version"),
    NoteTag(0x0010, "Internal serial number"),
    NoteTag(0x1000, "Quality"),
    NoteTag(0x1001, "Sharpness"),
    NoteTag(0x1002, "White balance"),
    NoteTag(0x1003, "Saturation"),
    NoteTag(0x1004, "Contrast"),
    NoteTag(0x1005, "Color temperature"),
    NoteTag(0x1006, "Contrast 2"),
    NoteTag(0x100A, "White balance fine tune"),
    NoteTag(0x100B, "Noise reduction"),
    NoteTag(0x100E, "High ISO noise reduction"),
    NoteTag(0x1010, "Flash mode"),
    NoteTag(0x1011, "Flash exposure compensation"),
    NoteTag(0x1020, "Macro"),
    NoteTag(0x1021, "Focus mode"),
    NoteTag(0x1022, "AF mode"),
    NoteTag(0x1023, "Focus pixel"),
    NoteTag(0x1030, "Slow sync"),
    NoteTag(0x1031, "Picture mode"),
    NoteTag(0x1032, "Exposure count"),
    NoteTag(0x1033, "EXR auto"),
    NoteTag(0x1034, "EXR mode"),
    NoteTag(0x1040, "Shadow tone"),
    NoteTag(0x1041, "Highlight tone"),
    NoteTag(0x1044, "Digital zoom"),
    NoteTag(0x1045, "Lens modulation optimizer"),
    NoteTag(0x1047, "Grain effect roughness"),
    NoteTag(0x1048, "Color chrome effect"),
    NoteTag(0x1049, "Black and white adjustment"),
    NoteTag(0x104B, "Black and white magenta-green"),
    NoteTag(0x104C, "Grain effect size"),
    NoteTag(0x104D, "Crop mode"),
    NoteTag(0x104E, "Color chrome FX blue"),
    NoteTag(0x1050, "Shutter type"),
    NoteTag(0x1100, "Auto bracketing"),
    NoteTag(0x1101, "Sequence number"),
    NoteTag(0x1103, "Drive settings"),
    NoteTag(0x1300, "Blur warning"),
    NoteTag(0x1301, "Focus warning"),
    NoteTag(0x1302, "Exposure warning"),
    NoteTag(0x1400, "Dynamic range"),
    NoteTag(0x1401, "Film mode"),
    NoteTag(0x1402, "Dynamic range setting"),
    NoteTag(0x1403, "Development dynamic range"),
    NoteTag(0x1404, "Min focal length"),
    NoteTag(0x1405, "Max focal length"),
    NoteTag(0x1406, "Max aperture at min focal"),
    NoteTag(0x1407, "Max aperture at max focal"),
    NoteTag(0x140B, "Auto dynamic range"),
    NoteTag(0x1422, "Image stabilization"),
    NoteTag(0x1431, "Rating"),
    NoteTag(0x1436, "Image generation"),
    NoteTag(0x1438, "Image count"),
    NoteTag(0x1443, "Dynamic range priority"),
    NoteTag(0x1446, "Flicker reduction"),
    NoteTag(0x4100, "Faces detected"),
    NoteTag(0x4103, "Face positions"),
    NoteTag(0x8000, "File source"),
    NoteTag(0x8002, "Order number"),
    NoteTag(0x8003, "Frame number"),
}};
// The order check fails the build for a misplaced or repeated number. A row added without raising
// the size leaves a default row with tag 0 after 0x8003, which this check also rejects.
static_assert(StrictlyAscending(kFujifilmNoteTags));

}  // namespace

// Any note tag missing here, such as 0x1007, gets the shared kUnknownNoteTag name and no Value
// cell.
constexpr Dictionary kFujifilmNoteDictionary = {kFujifilmNoteTags, kUnknownNoteTag};

}  // namespace quorrin::tags
