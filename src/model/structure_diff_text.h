#pragma once
// The structural diff as text: one tab-separated table of what differs, the
// layout's sizes by kind and the counts; or one JSON document.

#include <array>
#include <cstdio>
#include <string>
#include <string_view>

#include "listing/listing_text.h"
#include "model/structure_diff.h"

namespace quorrin {

// Column headers of the table of differences.
inline constexpr std::array<std::string_view, 6> kDiffColumnHeaders = {"Change",         "Directory", "Item",
                                                                       "Identification", "A",         "B"};

// Writes the diff to output.
void WriteStructureDiff(std::FILE* output, const StructureDiff& diff, TextFormat format);
// The same text as a string, for tests.
std::string StructureDiffText(const StructureDiff& diff, TextFormat format);

}  // namespace quorrin
