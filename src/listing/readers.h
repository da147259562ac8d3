#pragma once
// The readers of the dictionaries that fetch values from elsewhere in the
// file. Each pushes the stream's position on the listing's PositionStack and
// pops it again, so the stream and the stack are left as they were found.
//
// Multi-value readers are bounded by what the file holds: they stop at the
// first value that begins at or past the end of the file and before the text
// would grow past kMaxCellText bytes, and a rendering cut short either way
// ends in kEllipsis. A Count of 4,294,967,295 thus costs no more than the file.

#include <cstdint>
#include <string>

#include "listing/ifd_entry.h"
#include "listing/position_stack.h"
#include "listing/read_file.h"

namespace quorrin::tags {

// Bits per sample: Count 16-bit values joined by ",". Values that fit in the
// value field (two in a classic file, four in a BigTIFF) are taken from the
// field itself; more are read where the field points, as signed numbers.
void AppendSampleList(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out);

// The Count signed rationals at ValueOffset, each as its quotient, joined by
// ", ", whatever the field type says.
void AppendRationalList(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out);

// The first signed rational at ValueOffset as its quotient; Count is not
// consulted.
void AppendSingleRational(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out);

// A user comment: the text of its 8-byte character code, ": ", and the text
// of the Count - 8 bytes that follow; a code of eight zero bytes shows
// "Undefined".
void AppendComment(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out);

// One value of a numeric field type from its bytes, in the stream's byte
// order: integers in decimal, signed where the type is, FLOAT, DOUBLE and
// SRATIONAL as numbers; ASCII, RATIONAL, UNDEFINED and unknown types append
// nothing.
void AppendNumberOfType(const ReadFile& file, std::int64_t fieldType, const std::uint8_t* bytes,
                        std::string& out);

// Every value of the entry as its field type reads, joined by ",": ASCII
// text and unsigned rationals as the entry reader rendered them, integers
// in decimal, FLOAT, DOUBLE and signed rationals as numbers; UNDEFINED and
// unknown types append nothing. Values that fit in the value field are taken
// from the field itself.
void AppendValuesByType(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out);

}  // namespace quorrin::tags
