// The maker notes of Sigma (and Foveon) and of Minolta, and the dictionary
// of the notes and note directories whose tags are not named here (Ricoh,
// Samsung, Casio, and the sub-directories of Olympus notes other than
// Equipment): every tag is "Unknown maker note tag", its values shown as
// their type reads.

#include "listing/dictionary.h"

namespace quorrin::tags {

namespace {

constexpr std::array<TagInfo, 23> kSigmaNoteTags = {{
    NoteTag(0x0002, "Serial number"),
    NoteTag(0x0003, "Drive mode"),
    NoteTag(0x0004, "Resolution mode"),
    NoteTag(0x0005, "AF mode"),
    NoteTag(0x0006, "Focus setting"),
    NoteTag(0x0007, "White balance"),
    NoteTag(0x0008, "Exposure mode"),
    NoteTag(0x0009, "Metering mode"),
    NoteTag(0x000A, "Lens focal range"),
    NoteTag(0x000B, "Color space"),
    NoteTag(0x000C, "Exposure compensation"),
    NoteTag(0x000D, "Contrast"),
    NoteTag(0x000E, "Shadow"),
    NoteTag(0x000F, "Highlight"),
    NoteTag(0x0010, "Saturation"),
    NoteTag(0x0011, "Sharpness"),
    NoteTag(0x0012, "X3 fill light"),
    NoteTag(0x0014, "Color adjustment"),
    NoteTag(0x0015, "Adjustment mode"),
    NoteTag(0x0016, "Quality"),
    NoteTag(0x0017, "Firmware"),
    NoteTag(0x0018, "Software"),
    NoteTag(0x0019, "Auto bracket"),
}};
static_assert(StrictlyAscending(kSigmaNoteTags));

constexpr std::array<TagInfo, 21> kMinoltaNoteTags = {{
    NoteTag(0x0000, "Maker note version"),
    NoteTag(0x0001, "Camera settings (old)"),
    NoteTag(0x0003, "Camera settings"),
    NoteTag(0x0004, "Camera settings 7D"),
    NoteTag(0x0018, "Image stabilization data"),
    NoteTag(0x0040, "Compressed image size"),
    NoteTag(0x0081, "Preview image data"),
    NoteTag(0x0088, "Preview image start"),
    NoteTag(0x0089, "Preview image length"),
    NoteTag(0x0100, "Scene mode"),
    NoteTag(0x0101, "Color mode"),
    NoteTag(0x0102, "Minolta quality"),
    NoteTag(0x0103, "Minolta image size"),
    NoteTag(0x0104, "Flash exposure compensation"),
    NoteTag(0x0105, "Teleconverter"),
    NoteTag(0x0107, "Image stabilization"),
    NoteTag(0x010A, "Zone matching"),
    NoteTag(0x010B, "Color temperature"),
    NoteTag(0x010C, "Lens type"),
    NoteTag(0x0E00, "Print image matching"),
    NoteTag(0x0F00, "Minolta camera settings 2"),
}};
static_assert(StrictlyAscending(kMinoltaNoteTags));
// A preview image held in the note, and one it points to (exiftool Minolta::Main).
constexpr std::array<NoteImage, 2> kMinoltaNoteImages = {{{0x0081}, {0x0088, 0x0089}}};

}  // namespace

constexpr Dictionary kSigmaNoteDictionary = {kSigmaNoteTags, kUnknownNoteTag};
constexpr Dictionary kMinoltaNoteDictionary = {kMinoltaNoteTags, kUnknownNoteTag, kMinoltaNoteImages};
constexpr Dictionary kOtherNoteDictionary = {{}, kUnknownNoteTag};

}  // namespace quorrin::tags
