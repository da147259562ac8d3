#pragma once
// What sets one kind of directory apart from another: its dictionary, its
// order check, its tail, its layout, its byte order, the base its offsets
// count from, and any bytes before its entry count. Every directory, of the
// main chain or below a pointer, is listed through its kind; a new kind is a
// row of kDirectoryKinds and a constant here.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "listing/directory_kind_id.h"
#include "listing/listing.h"

namespace quorrin {

namespace tags {
struct Dictionary;
}

// When a kind's directories are listed: always, or only when the listing
// walks sub-IFDs or maker notes. A kind listed on request has its offsets
// checked before they are followed, and a row says why one is not.
enum class ListedWhen : std::uint8_t { kAlways, kWithSubIfds, kWithMakerNotes };

// What a pointer entry's value field holds: the one offset of a directory,
// a list of offsets (one block each), or the offset of bytes that are the
// block itself (a maker note, whose prologue finds its directory).
enum class PointerHolds : std::uint8_t { kOffset, kOffsetList, kBlockBytes };

// Where a directory's numbers take their byte order from: kFile, from the
// directory whose entry points to it (the file's, but inside a maker note).
enum class ByteOrderRule : std::uint8_t { kFile, kLittle, kBig };

// What the offsets inside a directory count from: the start of the file,
// the offset the directory's block was found at (a prologue may move it), or
// the base of the directory whose entry points to it.
enum class OffsetBase : std::uint8_t { kFile, kBlock, kEnclosing };

// Whether a directory has the file's layout or is always a classic one.
enum class LayoutRule : std::uint8_t { kFile, kClassic };

// Lists the bytes that come before a directory's entry count as rows, from
// cursor.offset; moves cursor.offset to the count and may set the cursor's
// base and byte order from what it read, choose the kind that lists the
// directory (cursor.body), or find no directory and list the block's bytes
// as they are (cursor.listsDirectory false).
using Prologue = Stop (*)(Listing& listing, DirectoryCursor& cursor);

struct DirectoryKind {
  std::string_view pathElement;  // "IFD", "/Exif", "/SubIFD", ...
  bool numbered;                 // the element takes the directory's number
  const tags::Dictionary* dictionary;
  bool checksOrder;         // entries out of order are flagged and counted
  bool hasNextOffset;       // a next-offset row ends each directory; a block follows its chain
  std::string_view endRow;  // the row that closes a block
  bool paddedValueOffset;   // V/Off. as wide as the value field
  ListedWhen listed;
  PointerHolds pointer;
  ByteOrderRule byteOrder = ByteOrderRule::kFile;
  OffsetBase base = OffsetBase::kFile;
  LayoutRule layout = LayoutRule::kFile;
  Prologue prologue = nullptr;
  // A block follows its chain; a maker note's next offset is only listed.
  bool followsChain = true;
};

const DirectoryKind& KindOf(DirectoryKindId id);
// The id of a kind of the table; kinds made elsewhere (a maker note's form)
// have none, and give fallback.
DirectoryKindId IdOf(const DirectoryKind& kind, DirectoryKindId fallback);

}  // namespace quorrin
