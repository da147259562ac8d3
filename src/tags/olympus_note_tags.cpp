// The Olympus maker notes (old and new headers, and OM System's, which
// keeps the Olympus tags): the tags of the note's directory, the directories
// that some of its tags point to, and the tags of the Equipment directory.

#include "listing/dictionary.h"

namespace quorrin::tags {

namespace {

// Tag table of the note's own directory, rising by tag with no tag repeated. Names repeat across
// preview sets (Preview image start at 0x0088 and 0x1036), so only the tag tells them apart. The
// seven entries from 0x2010 to 0x3000 are Pointer entries, each carrying the DirectoryKindId of
// the directory it leads to, while 0x4000 stays a plain NoteTag. The array's size must be raised
// with each added tag.
constexpr std::array<TagInfo, 75> kOlympusNoteTags = {{
    NoteTag(0x0000, "Maker note version"),
    NoteTag(0x0040, "Compressed image size"),
    NoteTag(0x0081, "Preview image data"),
    NoteTag(0x0088, "Preview image start"),
    NoteTag(0x0089, "Preview image length"),
    NoteTag(0x0100, "Thumbnail image"),
    NoteTag(0x0104, "Body firmware version"),
    NoteTag(0x0200, "Special mode"),
    NoteTag(0x0201, "Quality"),
    NoteTag(0x0202, "Macro"),
    NoteTag(0x0203, "Black and white mode"),
    NoteTag(0x0204, "Digital zoom"),
    NoteTag(0x0205, "Focal plane diagonal"),
    NoteTag(0x0206, "Lens distortion parameters"),
    NoteTag(0x0207, "Camera type"),
    NoteTag(0x0208, "Text info"),
    NoteTag(0x0209, "Camera ID"),
    NoteTag(0x020B, "Epson image width"),
    NoteTag(0x020C, "Epson image height"),
    NoteTag(0x020D, "Epson software"),
    NoteTag(0x0280, "Preview image"),
    NoteTag(0x0300, "Pre-capture frames"),
    NoteTag(0x0301, "White board"),
    NoteTag(0x0302, "One touch white balance"),
    NoteTag(0x0303, "White balance bracket"),
    NoteTag(0x0304, "White balance bias"),
    NoteTag(0x0E00, "Print image matching"),
    NoteTag(0x0F00, "Data dump"),
    NoteTag(0x0F04, "Zoomed preview start"),
    NoteTag(0x0F05, "Zoomed preview length"),
    NoteTag(0x1000, "Shutter speed value"),
    NoteTag(0x1001, "ISO value"),
    NoteTag(0x1002, "Aperture value"),
    NoteTag(0x1003, "Brightness value"),
    NoteTag(0x1004, "Flash mode"),
    NoteTag(0x1005, "Flash device"),
    NoteTag(0x1006, "Exposure compensation"),
    NoteTag(0x1007, "Sensor temperature"),
    NoteTag(0x1008, "Lens temperature"),
    NoteTag(0x100B, "Focus mode"),
    NoteTag(0x100C, "Manual focus distance"),
    NoteTag(0x100D, "Zoom step count"),
    NoteTag(0x100E, "Focus step count"),
    NoteTag(0x100F, "Sharpness"),
    NoteTag(0x1010, "Flash charge level"),
    NoteTag(0x1011, "Color matrix"),
    NoteTag(0x1012, "Black level"),
    NoteTag(0x1015, "White balance mode"),
    NoteTag(0x1017, "Red balance"),
    NoteTag(0x1018, "Blue balance"),
    NoteTag(0x101A, "Serial number"),
    NoteTag(0x1023, "Flash exposure compensation"),
    NoteTag(0x1029, "Contrast"),
    NoteTag(0x102A, "Sharpness factor"),
    NoteTag(0x102B, "Color control"),
    NoteTag(0x102C, "Valid bits"),
    NoteTag(0x102D, "Coring filter"),
    NoteTag(0x102E, "Olympus image width"),
    NoteTag(0x102F, "Olympus image height"),
    NoteTag(0x1034, "Compression ratio"),
    NoteTag(0x1035, "Preview image valid"),
    NoteTag(0x1036, "Preview image start"),
    NoteTag(0x1037, "Preview image length"),
    NoteTag(0x1039, "CCD scan mode"),
    NoteTag(0x103A, "Noise reduction"),
    NoteTag(0x103B, "Focus step infinity"),
    NoteTag(0x103C, "Focus step near"),
    Pointer(0x2010, "Equipment", DirectoryKindId::kOlympusEquipment),
    Pointer(0x2020, "Camera settings", DirectoryKindId::kOlympusCameraSettings),
    Pointer(0x2030, "Raw development", DirectoryKindId::kOlympusRawDevelopment),
    Pointer(0x2031, "Raw development 2", DirectoryKindId::kOlympusRawDevelopment2),
    Pointer(0x2040, "Image processing", DirectoryKindId::kOlympusImageProcessing),
    Pointer(0x2050, "Focus info", DirectoryKindId::kOlympusFocusInfo),
    Pointer(0x3000, "Raw info", DirectoryKindId::kOlympusRawInfo),
    NoteTag(0x4000, "Main info"),
}};
// Compile-time check that fails the build if StrictlyAscending rejects the table's order.
static_assert(StrictlyAscending(kOlympusNoteTags));

// Tags of the directory that the 0x2010 Pointer leads to. Their numbers restart at 0x0000 and
// overlap the main table's: 0x0104 is Body firmware version in both, but 0x0100 is Thumbnail image
// there and Camera type here. A tag is therefore named right only under the dictionary of its own
// directory.
constexpr std::array<TagInfo, 24> kOlympusEquipmentTags = {{
    NoteTag(0x0000, "Equipment version"),
    NoteTag(0x0100, "Camera type"),
    NoteTag(0x0101, "Serial number"),
    NoteTag(0x0102, "Internal serial number"),
    NoteTag(0x0103, "Focal plane diagonal"),
    NoteTag(0x0104, "Body firmware version"),
    NoteTag(0x0201, "Lens type"),
    NoteTag(0x0202, "Lens serial number"),
    NoteTag(0x0203, "Lens model"),
    NoteTag(0x0204, "Lens firmware version"),
    NoteTag(0x0205, "Max aperture at min focal"),
    NoteTag(0x0206, "Max aperture at max focal"),
    NoteTag(0x0207, "Min focal length"),
    NoteTag(0x0208, "Max focal length"),
    NoteTag(0x020A, "Max aperture"),
    NoteTag(0x020B, "Lens properties"),
    NoteTag(0x0301, "Extender"),
    NoteTag(0x0302, "Extender serial number"),
    NoteTag(0x0303, "Extender model"),
    NoteTag(0x0304, "Extender firmware version"),
    NoteTag(0x1000, "Flash type"),
    NoteTag(0x1001, "Flash model"),
    NoteTag(0x1002, "Flash firmware version"),
    NoteTag(0x1003, "Flash serial number"),
}};
static_assert(StrictlyAscending(kOlympusEquipmentTags));

// The Camera settings directory: its preview image's place, and no more yet.
constexpr std::array<TagInfo, 4> kOlympusCameraSettingsTags = {{
    NoteTag(0x0000, "Camera settings version"),
    NoteTag(0x0100, "Preview image valid"),
    NoteTag(0x0101, "Preview image start"),
    NoteTag(0x0102, "Preview image length"),
}};
static_assert(StrictlyAscending(kOlympusCameraSettingsTags));

// The images of the note's directory (exiftool Olympus::Main): a preview
// and a thumbnail held in the note, and three previews it points to.
constexpr std::array<NoteImage, 6> kOlympusNoteImages = {{
    {0x0081},
    {0x0100},
    {0x0280},
    {0x0088, 0x0089},
    {0x0F04, 0x0F05},
    {0x1036, 0x1037},
}};
// One pointed-to image, with start tag 0x0101 and length tag 0x0102; 0x0100, Preview image valid,
// is not part of the pair.
constexpr std::array<NoteImage, 1> kOlympusCameraSettingsImages = {{{0x0101, 0x0102}}};

}  // namespace

// The note's dictionary hands over the six-image list. In it, one-tag entries are images held in
// an entry, and two-tag entries are start-then-length pairs.
constexpr Dictionary kOlympusNoteDictionary = {kOlympusNoteTags, kUnknownNoteTag, kOlympusNoteImages};
// Equipment has no image tags, so its dictionary takes no image list; tags outside its table fall
// to kUnknownNoteTag.
constexpr Dictionary kOlympusEquipmentDictionary = {kOlympusEquipmentTags, kUnknownNoteTag};
// Camera settings pairs its four tags with the one-image list above.
constexpr Dictionary kOlympusCameraSettingsDictionary = {kOlympusCameraSettingsTags, kUnknownNoteTag,
                                                         kOlympusCameraSettingsImages};

}  // namespace quorrin::tags
