#pragma once
// The Exif and GPS walks: list a sub-directory as a block of rows below the
// entry that points to it, then return with the stream where it stood.

#include <cstdint>

#include "listing/listing.h"

namespace quorrin::tags {

// Lists the Exif directory at exifOffset: a count row, one row per entry
// named by the Exif dictionary, and the row "End Exif IFD". Returns the stop
// that ends the listing (an entry that cannot be read, the size limit), or
// Stop::kNone with the stream and the position stack as they were.
Stop ListExifIFD(Listing& listing, std::int64_t exifOffset);

// The same for the GPS directory, named by the GPS dictionary; its entry
// rows show V/Off. without leading zeros, and it ends with "End GPS IFD".
Stop ListGPSIFD(Listing& listing, std::int64_t gpsOffset);

}  // namespace quorrin::tags
