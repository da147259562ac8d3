#pragma once
// The byte map as text: tab-separated sections (the ranges, the overlaps, the
// totals) or one JSON document, written through a buffer so that a map of
// millions of ranges streams out in flat memory.

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "model/byte_map.h"
#include "listing/listing_text.h"

namespace quorrin {

// Column headers of the ranges section.
inline constexpr std::array<std::string_view, 8> kMapColumnHeaders = {
    "Start", "End", "Length", "Kind", "Directory", "Label", "From", "Past end"};

// Writes the map to output.
void WriteByteMap(std::FILE* output, const ByteMap& map, TextFormat format);
// The same text as a string, for tests.
std::string ByteMapText(const ByteMap& map, TextFormat format);

}  // namespace quorrin
