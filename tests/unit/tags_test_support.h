#pragma once
// Lists one entry placed in a main, Exif or GPS directory and gives back its row.

#include <functional>
#include <string>

#include "listing/tag_numbers.h"
#include "support/listing_helpers.h"
#include "support/tiff_builder.h"

namespace quorrin::testing {

// The pointers' tag numbers, from the engine.
inline constexpr std::uint16_t kExifPointer = tag::kExifIfd;
inline constexpr std::uint16_t kGpsPointer = tag::kGpsInfoIfd;

enum class Directory { kMain, kExif, kGps };

inline const char* ByteOrderName(bool littleEndian) { return littleEndian ? "LittleEndian" : "BigEndian"; }

// Makes an entry in the builder's byte order; it may append the bytes the
// entry points to first.
using MakeEntry = std::function<TiffBuilder::Entry(TiffBuilder&)>;

struct DescribedRow {
  std::string identification;
  std::string value;
  std::string valueOffset;
  bool complete = false;  // the listing ended at a next offset of 0
};

inline DescribedRow DescribeOne(bool littleEndian, Directory directory, const MakeEntry& make) {
  TiffBuilder builder(littleEndian);
  const TiffBuilder::Entry entry = make(builder);
  std::size_t row = 4;  // three header rows, the count row, the entry
  if (directory == Directory::kMain) {
    builder.AddIfd({entry});
  } else {
    const std::uint32_t subOffset = builder.AddIfd({entry});
    const std::uint16_t pointer = directory == Directory::kExif ? kExifPointer : kGpsPointer;
    builder.SetFirstIfd(builder.AddIfd({builder.Long(pointer, {subOffset})}));
    row = 6;  // the pointer row and the sub-directory's count row come first
  }
  const TestListing listing = ListBytes(builder.Bytes());
  return {listing.Cell(row, kIdentification), listing.Cell(row, kValue), listing.Cell(row, kValueOffset),
          listing.outcome.Complete()};
}

}  // namespace quorrin::testing
