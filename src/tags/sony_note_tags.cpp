// The Sony maker note: the tags of the Sony cameras' directory, with or
// without the older "SONY DSC" header.

#include "listing/dictionary.h"

namespace quorrin::tags {

namespace {

// Tag table of the Sony cameras' note, rising by tag with no tag repeated, in blocks starting at
// 0x0102, 0x0E00, 0x1000, 0x2001, 0x3000 and 0xB000. Several settings appear under two tags, such
// as Focus mode at 0x201B and Focus mode 2 at 0xB042, or White balance at 0x0115 and White balance
// 2 at 0xB054, so only the tag tells them apart. The one image tag, 0x2001, holds its preview
// itself and has no start or length partner. The array's size must be raised when a tag is added.
constexpr std::array<TagInfo, 73> kSonyNoteTags = {{
    NoteTag(0x0102, "Quality"),
    NoteTag(0x0104, "Flash exposure compensation"),
    NoteTag(0x0105, "Teleconverter"),
    NoteTag(0x0112, "White balance fine tune"),
    NoteTag(0x0114, "Camera settings"),
    NoteTag(0x0115, "White balance"),
    NoteTag(0x0116, "Extra info"),
    NoteTag(0x0E00, "Print image matching"),
    NoteTag(0x1000, "Multi burst mode"),
    NoteTag(0x1001, "Multi burst image width"),
    NoteTag(0x1002, "Multi burst image height"),
    NoteTag(0x1003, "Panorama"),
    NoteTag(0x2001, "Preview image"),
    NoteTag(0x2002, "Rating"),
    NoteTag(0x2004, "Contrast"),
    NoteTag(0x2005, "Saturation"),
    NoteTag(0x2006, "Sharpness"),
    NoteTag(0x2007, "Brightness"),
    NoteTag(0x2008, "Long exposure noise reduction"),
    NoteTag(0x2009, "High ISO noise reduction"),
    NoteTag(0x200A, "HDR"),
    NoteTag(0x200B, "Multi frame noise reduction"),
    NoteTag(0x200E, "Picture effect"),
    NoteTag(0x200F, "Soft skin effect"),
    NoteTag(0x2011, "Vignetting correction"),
    NoteTag(0x2012, "Lateral chromatic aberration"),
    NoteTag(0x2013, "Distortion correction setting"),
    NoteTag(0x2014, "White balance shift amber-blue and green-magenta"),
    NoteTag(0x2016, "Auto portrait framed"),
    NoteTag(0x2017, "Flash action"),
    NoteTag(0x201A, "Electronic front curtain shutter"),
    NoteTag(0x201B, "Focus mode"),
    NoteTag(0x201C, "AF area mode setting"),
    NoteTag(0x201D, "Flexible spot position"),
    NoteTag(0x201E, "AF point selected"),
    NoteTag(0x2020, "AF points used"),
    NoteTag(0x2021, "AF tracking"),
    NoteTag(0x2022, "Focal plane AF points used"),
    NoteTag(0x2023, "Multi frame noise reduction effect"),
    NoteTag(0x2027, "Focus location"),
    NoteTag(0x2028, "Variable low pass filter"),
    NoteTag(0x2029, "Raw file type"),
    NoteTag(0x202B, "Priority set in AWB"),
    NoteTag(0x202C, "Metering mode 2"),
    NoteTag(0x202E, "Quality 2"),
    NoteTag(0x2031, "Serial number"),
    NoteTag(0x3000, "Shot info"),
    NoteTag(0xB000, "File format"),
    NoteTag(0xB001, "Sony model ID"),
    NoteTag(0xB020, "Creative style"),
    NoteTag(0xB021, "Color temperature"),
    NoteTag(0xB022, "Color compensation filter"),
    NoteTag(0xB023, "Scene mode"),
    NoteTag(0xB024, "Zone matching"),
    NoteTag(0xB025, "Dynamic range optimizer"),
    NoteTag(0xB026, "Image stabilization"),
    NoteTag(0xB027, "Lens type"),
    NoteTag(0xB029, "Color mode"),
    NoteTag(0xB02A, "Lens range and aperture"),
    NoteTag(0xB02B, "Full image size"),
    NoteTag(0xB02C, "Preview image size"),
    NoteTag(0xB040, "Macro"),
    NoteTag(0xB041, "Exposure mode"),
    NoteTag(0xB042, "Focus mode 2"),
    NoteTag(0xB043, "AF area mode"),
    NoteTag(0xB044, "AF illuminator"),
    NoteTag(0xB047, "JPEG quality"),
    NoteTag(0xB048, "Flash level"),
    NoteTag(0xB049, "Release mode"),
    NoteTag(0xB04A, "Sequence number"),
    NoteTag(0xB04B, "Anti-blur"),
    NoteTag(0xB052, "Intelligent auto"),
    NoteTag(0xB054, "White balance 2"),
}};
// Compile-time order check via StrictlyAscending on the camera table.
static_assert(StrictlyAscending(kSonyNoteTags));

// The preview image the note holds (exiftool Sony::Main).
constexpr std::array<NoteImage, 1> kSonyNoteImages = {{{0x2001}}};

// Sony Ericsson phones' note (exiftool Sony::Ericsson): the preview image it
// points to.
constexpr std::array<TagInfo, 3> kSonyEricssonNoteTags = {{
    NoteTag(0x0201, "Preview image start"),
    NoteTag(0x0202, "Preview image length"),
    NoteTag(0x2000, "Maker note version"),
}};
// Same check for the three-tag phone table, whose 0x0201 and 0x0202 come before 0x2000 to keep
// rising order.
static_assert(StrictlyAscending(kSonyEricssonNoteTags));
// One pointed-to preview: start tag 0x0201, then length tag 0x0202.
constexpr std::array<NoteImage, 1> kSonyEricssonNoteImages = {{{0x0201, 0x0202}}};

}  // namespace

// Camera note dictionary: its table, kUnknownNoteTag for tags outside it, and the one-tag image
// list for 0x2001.
constexpr Dictionary kSonyNoteDictionary = {kSonyNoteTags, kUnknownNoteTag, kSonyNoteImages};
// Phone note dictionary, with the same shape but the start-and-length pair as its image list; the
// two notes share no tag table.
constexpr Dictionary kSonyEricssonNoteDictionary = {kSonyEricssonNoteTags, kUnknownNoteTag,
                                                    kSonyEricssonNoteImages};

}  // namespace quorrin::tags
