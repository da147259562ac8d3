#pragma once
// The main-IFD dictionary: names an entry of a main directory and renders its
// value into the row just added; the pointer tags list their sub-directories.

#include "listing/ifd_entry.h"
#include "listing/listing.h"

namespace quorrin::tags {

// Writes the Identification and Value cells of the row just added. Returns
// the stop of a sub-directory walk, or Stop::kNone.
Stop DescribeMainEntry(Listing& listing, const IfdEntry& entry);

}  // namespace quorrin::tags
