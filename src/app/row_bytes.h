#pragma once
// The bytes behind a row of the listing: where a row's fields lie in the file,
// the offset a row points to, and the texts that show those bytes in the
// details pane. Only the bytes shown are read, through the listing's stream.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "listing/listing_row.h"
#include "listing/read_file.h"
#include "listing/row_store.h"

namespace quorrin {

// How a file lays out its header, directories and entries: classic TIFF, or
// BigTIFF with 8-byte counts and offsets. Told by the identifier row.
struct FileLayout {
  bool bigTiff = false;
  int directoryCountSize = 2;
  int entrySize = 12;
  int entryCountSize = 4;  // the Count field of an entry
  int valueFieldSize = 4;
  int offsetSize = 4;  // first and next IFD offsets

  // From the identifier row's Tag cell: "2B0" or "02B" is BigTIFF.
  static FileLayout FromIdentifier(std::string_view identifierTag);
  static FileLayout Of(const RowStore& rows);
};

// The bytes a row stands for, and what they mean.
struct RowBytes {
  enum class Kind {
    kNone,   // a row without bytes of its own (the end of an Exif or GPS block)
    kField,  // a header field, a directory count or a next-IFD offset
    kEntry,  // a directory entry
  };
  Kind kind = Kind::kNone;
  std::uint64_t address = 0;
  int size = 0;
  // Entries: the value bytes, when they lie outside the entry.
  std::optional<std::uint64_t> valuesOffset;
  std::uint64_t valuesSize = 0;
  // The offset the row points to: a first or next IFD, a sub-directory, or
  // values stored outside the entry.
  std::optional<std::uint64_t> target;
};

// Reads what a row's bytes hold, through file, whose position is kept.
RowBytes DescribeRow(const RowStore& rows, std::size_t row, const FileLayout& layout, ReadFile& file);

// The details pane's text of a row's bytes: the fields of an entry or a
// header field told apart, and, where the values lie outside the entry, the
// first kDumpBytes of them as a dump.
std::string RowBytesText(const RowBytes& bytes, const FileLayout& layout, ReadFile& file);

// A dump of up to size bytes at offset: address, hexadecimal, printable
// characters, sixteen bytes a line; says where the file ends.
std::string DumpText(std::uint64_t offset, std::uint64_t size, ReadFile& file);
inline constexpr std::uint64_t kDumpBytes = 256;

// Why a Tag cell is red: "Tag 272 is not greater than the tag before it, 305."
// or "Tag 272 repeats the entry at 5C.".
std::string BadTagText(const BadTagNote& note);

// Parses upper- or lower-case hexadecimal without prefix; empty or invalid: nothing.
std::optional<std::uint64_t> ParseHex(std::string_view text);

}  // namespace quorrin
