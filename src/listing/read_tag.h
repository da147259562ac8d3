#pragma once

#include "listing/ifd_entry.h"
#include "listing/read_file.h"

namespace quorrin {

// Reads the entry at the stream's position into entry and renders its value.
// Returns true when the entry cannot be read (its 12 bytes do not lie wholly
// within the file); otherwise false, with the stream at the entry's start + 12.
bool ReadTag(ReadFile& file, IfdEntry& entry);

// True when the entry's values are too many for its 4-byte value field, which
// then holds their offset: ValueOffset is that whole word, whatever the type.
bool ValueFieldHoldsOffset(const IfdEntry& entry);

}  // namespace quorrin
