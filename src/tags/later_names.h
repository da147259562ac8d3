#pragma once
// Names of tags and values that the listing's dictionaries leave unnamed
// but that newer documents of the format name: the DNG 1.7 tags, the Exif
// offset-time tags and a few Compression codes. The listing's cells keep
// the dictionaries' names; only the details pane shows these, marked as
// names from a later document.

#include <cstdint>
#include <span>
#include <string_view>

namespace quorrin::tags {

// The directories whose tags a later name may belong to.
enum class LaterNameTable : std::uint8_t { kNone, kMain, kExif };

struct LaterTagName {
  std::uint16_t tag;
  std::string_view name;
};
struct LaterValueName {
  std::uint16_t tag;
  std::int64_t value;
  std::string_view name;
};

// Ascending by tag; for the tests, which check that no dictionary names them.
std::span<const LaterTagName> LaterTagNames(LaterNameTable table);
std::span<const LaterValueName> LaterValueNames(LaterNameTable table);

// The later name of tag in a directory of the table's kind; empty for none.
std::string_view FindLaterTagName(LaterNameTable table, std::uint16_t tag);
// The later name of value of tag; empty for none.
std::string_view FindLaterValueName(LaterNameTable table, std::uint16_t tag, std::int64_t value);

}  // namespace quorrin::tags
