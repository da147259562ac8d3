#pragma once
// The one directory walk: every kind of directory (the main chain, Exif, GPS,
// sub-IFDs, Interoperability) is listed by the same loop, which differs only
// by the kind's dictionary, order check, tail and V/Off. form, and by the
// file's layout.

#include <cstddef>
#include <cstdint>

#include "listing/listing.h"

namespace quorrin {

// Lists the main directory at offset: its count row, its entries with any
// blocks they point to, and its next-offset row. Sets nextOffset.
Stop ListMainDirectory(Listing& listing, std::uint64_t offset, std::uint64_t& nextOffset);

// The one row that stands for a directory listed earlier, in place of
// listing it again.
[[nodiscard]] bool AddAlreadyListedRow(Listing& listing, std::uint64_t directoryOffset);

}  // namespace quorrin
