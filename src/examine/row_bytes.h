#pragma once
// The bytes behind a row of the listing: where a row's fields lie in the file,
// the offset a row points to, and the texts that show those bytes in the
// details pane. What a row stands for comes from its facts, never from its
// cells; only the bytes shown are read, through the listing's stream.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_row.h"
#include "listing/read_file.h"
#include "listing/row_store.h"

namespace quorrin {

// The bytes a row stands for and what they mean, all from the facts the
// listing gave the row.
struct RowBytes {
  enum class Kind {
    kNone,   // a row without bytes of its own (the end of a block, a directory not listed)
    kField,  // a header field, a directory count or a next-IFD offset
    kEntry,  // a directory entry
  };
  Kind kind = Kind::kNone;
  std::uint64_t address = 0;
  std::uint64_t size = 0;
  // The layout of the row's directory (the file's, for the header rows):
  // a directory keeps its own, which may differ from the file's.
  bool bigTiff = false;
  // Entries: the value bytes, when they lie outside the entry.
  std::optional<ValueBytes> values;
  // Where Go to Offset leads: the first offset the row points to (a first
  // or next IFD, the directories of a pointer), else its values outside it.
  std::optional<std::uint64_t> target;
};

RowBytes DescribeRow(const RowStore& rows, std::size_t row);

// The details pane's text of a row's bytes: the fields of an entry or a
// header field told apart, and, where the values lie outside the entry, the
// first kDumpBytes of them as a dump.
std::string RowBytesText(const RowBytes& bytes, ReadFile& file);

// A dump of up to size bytes at offset: address, hexadecimal, printable
// characters, sixteen bytes a line; says where the file ends.
std::string DumpText(std::uint64_t offset, std::uint64_t size, ReadFile& file);
inline constexpr std::uint64_t kDumpBytes = 256;

// Why a Tag cell is red: "Tag 272 is not greater than the tag before it, 305."
// or "Tag 272 repeats the entry at 5C.".
std::string BadTagText(const BadTagNote& note);

// Reads size bytes at offset, keeping the stream's position.
std::vector<std::uint8_t> ReadAt(ReadFile& file, std::uint64_t offset, std::size_t size);

// A byte as two upper-case hexadecimal digits: "4D".
void AppendByte(std::string& out, std::uint8_t byte);

// Parses upper- or lower-case hexadecimal without prefix; empty or invalid: nothing.
std::optional<std::uint64_t> ParseHex(std::string_view text);

}  // namespace quorrin
