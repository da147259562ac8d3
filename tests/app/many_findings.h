#pragma once
// A file with as many findings as the check lists (CheckOptions::maxFindings):
// one directory of entries with a count of 0, each a warning, beside the
// errors of the image tags it lacks. For the Problems pane's tests and
// benchmark.

#include <cstdint>
#include <vector>

#include "support/tiff_builder.h"

namespace quorrin::testing {

inline std::vector<std::uint8_t> ManyFindingsTiff(int entries = 10'001) {
  TiffBuilder tiff;
  std::vector<TiffBuilder::Entry> list;
  list.reserve(static_cast<std::size_t>(entries));
  for (int i = 0; i < entries; ++i)
    list.push_back(tiff.RawWord(static_cast<std::uint16_t>(40000 + i), 3, 0, 0));
  tiff.SetFirstIfd(tiff.AddIfd(list));
  return tiff.Bytes();
}

}  // namespace quorrin::testing
