#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "listing/ifd_entry.h"
#include "listing/read_file.h"

namespace quorrin {

// Reads the entry at the stream's position into entry and renders what its
// field type alone decides: ASCII text and rational values, for every tag
// (without render, only the camera's make, which tells maker notes apart).
// Returns true when the entry cannot be read (its bytes do not lie wholly
// within the file); otherwise false, with the stream at the entry's end.
bool ReadTag(ReadFile& file, IfdEntry& entry, Layout layout = Layout::kClassic, bool render = true);

// True when the entry's values are too many for its value field, which then
// holds their offset: ValueOffset is that whole field, whatever the type.
bool ValueFieldHoldsOffset(const IfdEntry& entry);

// Where a rendering reads the entry's values. A classic file's renderings
// read at ValueOffset, as they always have; a BigTIFF's read the field itself
// when the values fit in it.
std::uint64_t ValuesAddress(const IfdEntry& entry);

// The value field read as one number of its width, in the file's byte order.
std::uint64_t FieldWord(const ReadFile& file, const IfdEntry& entry);

// Appends the text of the count bytes at offset, up to the first zero byte,
// as file text. Ends the text in an ellipsis when the file ends before the
// count is reached or the cell would grow past its limit.
void AppendTextAt(ReadFile& file, std::uint64_t offset, std::uint64_t count, std::string& out);
// The same for bytes already read: the first count bytes of field.
void AppendInlineText(const std::uint8_t* field, std::size_t count, std::string& out);

// A number 8 bytes wide, in the file's byte order.
std::uint64_t ReadU64(ReadFile& file);
// An offset or count of the layout's width.
std::uint64_t ReadOffset(ReadFile& file, Layout layout);

}  // namespace quorrin
