// The Apple maker note of iPhone and iPad cameras: "Apple iOS\0", a version,
// "MM" and a big-endian directory whose offsets count from the note's start.
// Some of its values are 8-byte numbers (field type 16) in a classic file.

#include "listing/dictionary.h"

namespace quorrin::tags {

namespace {

constexpr std::array<TagInfo, 34> kAppleNoteTags = {{
    NoteTag(0x0001, "Maker note version"),
    NoteTag(0x0002, "AE matrix"),
    NoteTag(0x0003, "Run time"),
    NoteTag(0x0004, "AE stable"),
    NoteTag(0x0005, "AE target"),
    NoteTag(0x0006, "AE average"),
    NoteTag(0x0007, "AF stable"),
    NoteTag(0x0008, "Acceleration vector"),
    NoteTag(0x000A, "HDR image type"),
    NoteTag(0x000B, "Burst UUID"),
    NoteTag(0x000C, "Focus distance range"),
    NoteTag(0x000F, "OIS mode"),
    NoteTag(0x0011, "Content identifier"),
    NoteTag(0x0014, "Image capture type"),
    NoteTag(0x0015, "Image unique ID"),
    NoteTag(0x0017, "Live photo video index"),
    NoteTag(0x0019, "Image processing flags"),
    NoteTag(0x001A, "Quality hint"),
    NoteTag(0x001D, "Luminance noise amplitude"),
    NoteTag(0x001F, "Photos app feature flags"),
    NoteTag(0x0020, "Image capture request ID"),
    NoteTag(0x0021, "HDR headroom"),
    NoteTag(0x0023, "AF performance"),
    NoteTag(0x0025, "Scene flags"),
    NoteTag(0x0026, "Signal to noise ratio type"),
    NoteTag(0x0027, "Signal to noise ratio"),
    NoteTag(0x002B, "Photo identifier"),
    NoteTag(0x002D, "Color temperature"),
    NoteTag(0x002E, "Camera type"),
    NoteTag(0x002F, "Focus position"),
    NoteTag(0x0030, "HDR gain"),
    NoteTag(0x0038, "AF measured depth"),
    NoteTag(0x003D, "AF confidence"),
    NoteTag(0x0040, "Semantic style"),
}};
static_assert(StrictlyAscending(kAppleNoteTags));

}  // namespace

constexpr Dictionary kAppleNoteDictionary = {kAppleNoteTags, kUnknownNoteTag};

}  // namespace quorrin::tags
