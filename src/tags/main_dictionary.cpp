/*
 * Forwards main-directory entries to DescribeEntry with the main dictionary.
 */
#include "tags/main_dictionary.h"

#include "tags/dictionary.h"

namespace quorrin::tags {

Stop DescribeMainEntry(Listing& listing, const IfdEntry& entry) {
  return DescribeEntry(listing, entry, kMainDictionary);
}

}  // namespace quorrin::tags
