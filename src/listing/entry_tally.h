#pragma once
// Whether a directory's entries are mostly nonsense, as bytes that are no
// directory (a pointer into image data finds them) read: most field types
// unknown, or most tags not above the tag before. One rule for the walk of
// the byte map and the check, which reads such a directory as its entries'
// bytes only, and for the check's ifd-garbage finding, which counts them.

#include <algorithm>
#include <array>
#include <cstdint>

#include "listing/ifd_entry.h"
#include "listing/read_file.h"

namespace quorrin {

// Exif 3.0's UTF-8, one byte a value, which the listing's reader does not
// read but the check knows.
inline constexpr std::int64_t kUtf8 = 129;

// A field type of the layout: 1-13 in a classic file, and BigTIFF's 16-18
// in a BigTIFF; Exif 3.0's UTF-8 in either.
constexpr bool KnownFieldType(std::int64_t fieldType, Layout layout) {
  return fieldType == kUtf8 || (FieldTypeSize(fieldType) != 0 && (layout == Layout::kBigTiff || fieldType <= kIfd));
}

// A directory of fewer entries is judged entry by entry.
inline constexpr std::uint64_t kFewestNonsenseEntries = 4;

struct EntryTally {
  std::uint64_t entries = 0;  // judged: those that lie whole in the file
  std::uint64_t unknownTypes = 0;
  std::uint64_t outOfOrder = 0;  // tags not greater than the tag before

  bool Nonsense() const {
    return entries >= kFewestNonsenseEntries && (2 * unknownTypes > entries || 2 * outOfOrder > entries);
  }
};

// Tallies the first `entries` entries from firstEntry, which lie whole in the
// file, in the stream's byte order; moves the stream. It stops once neither
// count can pass half (the directory is then no nonsense, whatever the
// rest), so that a sound directory costs a glance at its first half.
inline EntryTally TallyEntries(ReadFile& file, std::uint64_t firstEntry, std::uint64_t entries, Layout layout) {
  EntryTally tally;
  tally.entries = entries;
  if (entries < kFewestNonsenseEntries) return tally;
  const std::uint64_t entrySize = SizesOf(layout).entry;
  constexpr std::uint64_t kEntriesPerRead = 256;
  std::array<std::uint8_t, kEntriesPerRead * SizesOf(Layout::kBigTiff).entry> buffer;
  file.SetPosition(firstEntry);
  std::uint32_t previousTag = 0;
  for (std::uint64_t done = 0; done < entries;) {
    if (2 * (std::max(tally.unknownTypes, tally.outOfOrder) + entries - done) <= entries) break;
    const std::uint64_t chunk = std::min(entries - done, kEntriesPerRead);
    file.ReadBytes(buffer.data(), static_cast<std::size_t>(chunk * entrySize));
    for (std::uint64_t i = 0; i < chunk; ++i) {
      const std::uint8_t* entry = buffer.data() + i * entrySize;
      const std::uint16_t tag = file.Decode16(entry);
      if (!KnownFieldType(file.Decode16(entry + 2), layout)) ++tally.unknownTypes;
      if (done + i > 0 && tag <= previousTag) ++tally.outOfOrder;
      previousTag = tag;
    }
    done += chunk;
  }
  return tally;
}

}  // namespace quorrin
