#pragma once
// Every value of a directory entry, for the details pane: the field type by
// name and number, each value decoded by its type, read through the
// listing's stream, and the names that later documents give tags and values
// the listing's dictionaries leave unnamed. At most kMaxValueBytes of
// values are read, however large the entry's count.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "listing/read_file.h"
#include "listing/row_store.h"

namespace quorrin {

inline constexpr std::uint64_t kMaxValueBytes = std::uint64_t{64} << 10;

// "SHORT (3)", "LONG8 (16)"; "99 (an unknown type)" for a code that names none.
std::string FieldTypeText(std::uint16_t fieldType);
// "SHORT", "LONG8"; empty for a code that names none.
std::string_view FieldTypeName(std::uint16_t fieldType);

// The text of an entry row's type and values; empty for other rows.
std::string EntryValuesText(const RowStore& rows, std::size_t row, ReadFile& file);

}  // namespace quorrin
