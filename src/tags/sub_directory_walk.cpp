#include "tags/sub_directory_walk.h"

#include <string_view>

#include "listing/read_tag.h"
#include "listing/text_forms.h"
#include "tags/dictionary.h"

namespace quorrin::tags {

namespace {

// What sets the Exif and GPS blocks apart.
struct SubDirectoryKind {
  const Dictionary& dictionary;
  std::string_view endRow;
  bool paddedValueOffset;  // V/Off. in eight digits, as in main-directory rows
};

// One directory only: no next-IFD offset is read, no chain followed, no tag
// order checked, and the dictionaries hold no pointer that would descend
// further, so a walk can never run into itself.
Stop ListSubDirectory(Listing& listing, std::int64_t offset, const SubDirectoryKind& kind) {
  ReadFile& file = listing.File();
  SavedPosition saved(listing.Positions(), file, static_cast<std::uint64_t>(offset));

  if (!listing.AddRow(file.Position())) return Stop::kSizeLimit;
  const std::uint16_t entryCount = file.ReadU16();
  listing.SetCell(kIdentification, "Number of tags");
  listing.SetCell(kValue, DecimalText(entryCount));

  IfdEntry entry;
  for (std::uint32_t counter = 1; counter <= entryCount; ++counter) {
    if (!listing.AddRow(file.Position())) return Stop::kSizeLimit;
    if (ReadTag(file, entry)) return Stop::kUnreadableEntry;
    WriteRawCells(listing, entry, kind.paddedValueOffset);
    const Stop stop = DescribeEntry(listing, entry, kind.dictionary);
    if (stop != Stop::kNone) return stop;
    listing.Redraw();
  }

  if (!listing.AddRow("")) return Stop::kSizeLimit;
  listing.SetCell(kIdentification, kind.endRow);
  return Stop::kNone;
}

}  // namespace

Stop ListExifIFD(Listing& listing, std::int64_t exifOffset) {
  return ListSubDirectory(listing, exifOffset, {kExifDictionary, "End Exif IFD", true});
}

Stop ListGPSIFD(Listing& listing, std::int64_t gpsOffset) {
  return ListSubDirectory(listing, gpsOffset, {kGpsDictionary, "End GPS IFD", false});
}

}  // namespace quorrin::tags
