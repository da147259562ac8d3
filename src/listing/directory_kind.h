#pragma once
// What sets one kind of directory apart from another: its dictionary, its
// order check, its tail, its layout, its byte order, the base its offsets
// count from, and any bytes before its entry count. Every directory, of the
// main chain or below a pointer, is listed through its kind; a new kind is a
// row of kDirectoryKinds and a constant here.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listing/listing.h"

namespace quorrin {

namespace tags {
struct Dictionary;
}

enum class DirectoryKindId : std::uint8_t {
  kMain,
  kExif,
  kGps,
  kSubIfd,
  kInteroperability,
};

// Where a directory's numbers take their byte order from.
enum class ByteOrderRule : std::uint8_t { kFile, kLittle, kBig };

// What the offsets inside a directory count from: the start of the file, or
// the offset the directory's block was found at (a prologue may move it).
enum class OffsetBase : std::uint8_t { kFile, kBlock };

// Whether a directory has the file's layout or is always a classic one.
enum class LayoutRule : std::uint8_t { kFile, kClassic };

// Lists the bytes that come before a directory's entry count as rows, from
// cursor.offset; moves cursor.offset to the count and may set the cursor's
// base and byte order from what it read.
using Prologue = Stop (*)(Listing& listing, DirectoryCursor& cursor);

struct DirectoryKind {
  std::string_view pathElement;  // "IFD", "/Exif", "/SubIFD", ...
  bool numbered;                 // the element takes the directory's number
  const tags::Dictionary* dictionary;
  bool checksOrder;         // entries out of order are flagged and counted
  bool hasNextOffset;       // a next-offset row ends each directory; a block follows its chain
  std::string_view endRow;  // the row that closes a block
  bool paddedValueOffset;   // V/Off. as wide as the value field
  // Listed only when sub-IFDs are walked; its offsets are then checked
  // before they are followed, and a row says why one is not.
  bool onRequest;
  // The pointer's values are a list of offsets, one block each, rather
  // than the one offset of its value field.
  bool offsetList;
  ByteOrderRule byteOrder = ByteOrderRule::kFile;
  OffsetBase base = OffsetBase::kFile;
  LayoutRule layout = LayoutRule::kFile;
  Prologue prologue = nullptr;
};

const DirectoryKind& KindOf(DirectoryKindId id);

}  // namespace quorrin
