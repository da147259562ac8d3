#pragma once
// The one directory walk: every kind of directory (the main chain, Exif, GPS,
// sub-IFDs, Interoperability) is listed by the same loop, which differs only
// by the kind's dictionary, order check, tail and V/Off. form, and by the
// file's layout.

#include <cstddef>
#include <cstdint>

#include "listing/directory_kind.h"
#include "listing/listing.h"

namespace quorrin {

// Lists the main directory at offset, the index-th of the chain: its count
// row, its entries with any blocks they point to, and its next-offset row.
// Sets nextOffset.
Stop ListMainDirectory(Listing& listing, std::uint64_t offset, std::int64_t index, std::uint64_t& nextOffset);

// Lists the directory of kind at offset as a block of rows, as if an entry
// of a main directory pointed to it (number: its place in a list of offsets).
Stop ListDirectoryBlock(Listing& listing, std::uint64_t offset, const DirectoryKind& kind,
                        std::int64_t number = 0);

// The one row that stands for a directory listed earlier, in place of
// listing it again.
[[nodiscard]] bool AddAlreadyListedRow(Listing& listing, std::uint64_t directoryOffset);

}  // namespace quorrin
