#include "tags/main_dictionary.h"

namespace quorrin::tags {

Stop DescribeMainEntry(Listing& listing, const IfdEntry& entry) {
  (void)entry;
  listing.SetCell(kIdentification, "Unknown tag");
  return Stop::kNone;
}

}  // namespace quorrin::tags
