// The Panasonic maker note ("Panasonic\0\0\0", also in Leica cameras made by
// Panasonic): a directory without a next offset, offsets from the file's
// TIFF header.

#include "listing/dictionary.h"

namespace quorrin::tags {

namespace {

// Tag table of the note's directory, in rising tag order with no tag repeated. The 0x8000 and
// 0x8001 entries stay last, after 0x0E00, to keep that order. Tag numbers have gaps (0x0003 to
// 0x0007, 0x0089 to 0x009F), and a tag falling in one is not in the table. The table holds no
// preview start or length tags. An added tag goes in its place in the order, and the array's size
// must be raised with it.
constexpr std::array<TagInfo, 72> kPanasonicNoteTags = {{
    NoteTag(0x0001, "Image quality"),
    NoteTag(0x0002, "Firmware version"),
    NoteTag(0x0003, "White balance"),
    NoteTag(0x0007, "Focus mode"),
    NoteTag(0x000F, "AF area mode"),
    NoteTag(0x001A, "Image stabilization"),
    NoteTag(0x001C, "Macro mode"),
    NoteTag(0x001F, "Shooting mode"),
    NoteTag(0x0020, "Audio"),
    NoteTag(0x0021, "Data dump"),
    NoteTag(0x0023, "White balance bias"),
    NoteTag(0x0024, "Flash bias"),
    NoteTag(0x0025, "Internal serial number"),
    NoteTag(0x0026, "Panasonic Exif version"),
    NoteTag(0x0028, "Color effect"),
    NoteTag(0x0029, "Time since power on"),
    NoteTag(0x002A, "Burst mode"),
    NoteTag(0x002B, "Sequence number"),
    NoteTag(0x002C, "Contrast mode"),
    NoteTag(0x002D, "Noise reduction"),
    NoteTag(0x002E, "Self timer"),
    NoteTag(0x0030, "Rotation"),
    NoteTag(0x0031, "AF assist lamp"),
    NoteTag(0x0032, "Color mode"),
    NoteTag(0x0033, "Baby age"),
    NoteTag(0x0034, "Optical zoom mode"),
    NoteTag(0x0035, "Conversion lens"),
    NoteTag(0x0036, "Travel day"),
    NoteTag(0x0039, "Contrast"),
    NoteTag(0x003A, "World time location"),
    NoteTag(0x003B, "Text stamp"),
    NoteTag(0x003C, "Program ISO"),
    NoteTag(0x003D, "Advanced scene type"),
    NoteTag(0x003F, "Faces detected"),
    NoteTag(0x0040, "Saturation"),
    NoteTag(0x0041, "Sharpness"),
    NoteTag(0x0042, "Film mode"),
    NoteTag(0x0044, "Color temperature in Kelvin"),
    NoteTag(0x0045, "Bracket settings"),
    NoteTag(0x0046, "White balance shift amber-blue"),
    NoteTag(0x0047, "White balance shift green-magenta"),
    NoteTag(0x0048, "Flash curtain"),
    NoteTag(0x0049, "Long exposure noise reduction"),
    NoteTag(0x004B, "Panasonic image width"),
    NoteTag(0x004C, "Panasonic image height"),
    NoteTag(0x004D, "AF point position"),
    NoteTag(0x004E, "Face detection info"),
    NoteTag(0x0051, "Lens type"),
    NoteTag(0x0052, "Lens serial number"),
    NoteTag(0x0053, "Accessory type"),
    NoteTag(0x0054, "Accessory serial number"),
    NoteTag(0x0059, "Transform"),
    NoteTag(0x005D, "Intelligent exposure"),
    NoteTag(0x0060, "Lens firmware version"),
    NoteTag(0x0061, "Face recognition info"),
    NoteTag(0x0062, "Flash warning"),
    NoteTag(0x0065, "Title"),
    NoteTag(0x0066, "Baby name"),
    NoteTag(0x0067, "Location"),
    NoteTag(0x0069, "Country"),
    NoteTag(0x006B, "State"),
    NoteTag(0x006D, "City"),
    NoteTag(0x006F, "Landmark"),
    NoteTag(0x0070, "Intelligent resolution"),
    NoteTag(0x0077, "Burst speed"),
    NoteTag(0x0079, "Intelligent D-Range"),
    NoteTag(0x0089, "Photo style"),
    NoteTag(0x008A, "Shading compensation"),
    NoteTag(0x009F, "Shutter type"),
    NoteTag(0x0E00, "Print image matching"),
    NoteTag(0x8000, "Maker note version"),
    NoteTag(0x8001, "Scene mode"),
}};
// Fails the build if StrictlyAscending rejects the order, catching a tag put out of place or
// repeated.
static_assert(StrictlyAscending(kPanasonicNoteTags));

}  // namespace

// Built from the tag table and kUnknownNoteTag only, with no image list, as no tag here locates an
// image. Tags missing from the table take kUnknownNoteTag.
constexpr Dictionary kPanasonicNoteDictionary = {kPanasonicNoteTags, kUnknownNoteTag};

}  // namespace quorrin::tags
