#pragma once
// Maker notes: the camera makers' own directories inside the Exif entry
// Maker note (37500) and inside a DNG's copy of one (DNGPrivateData, 50740).
// Each maker writes its note in a form of its own: a signature or none, the
// directory at some place in the note, offsets that count from the file's
// TIFF header, from the note's start or from a TIFF header of the note's
// own, and a byte order that may differ from the file's. The prologues here
// find the form, list the note's header as rows and point the walk at the
// note's directory.

#include <string_view>

#include "listing/listing.h"

namespace quorrin {

inline constexpr std::string_view kMakerNoteEndRow = "End Maker Note IFD";

// The prologue of a maker note, whose bytes run from cursor.offset to
// cursor.end: recognises the note by its signature, or by the camera's make
// where it has none, lists its header (and a Canon footer) as rows, and moves
// the cursor to its directory with the base, byte order and kind of its form.
// A note not recognised, or whose directory does not fit it, is one row.
Stop ListMakerNoteHeader(Listing& listing, DirectoryCursor& cursor);

// The same for DNGPrivateData: the fields of its "Adobe\0MakN" record, then
// the note it holds, whose offsets count from where the original file's
// header would lie. Private data without that record lists nothing.
Stop ListDngMakerNoteHeader(Listing& listing, DirectoryCursor& cursor);

// The prologue of a directory inside a maker note: a directory whose bytes
// do not look like one (no entries, or entries of unknown field types) is one
// row instead.
Stop CheckNoteDirectory(Listing& listing, DirectoryCursor& cursor);

}  // namespace quorrin
