#include "listing/directory_walk.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "listing/dictionary.h"
#include "listing/position_stack.h"
#include "listing/read_tag.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

// What sets one kind of directory apart from another.
struct DirectoryKind {
  const tags::Dictionary* dictionary;
  bool checksOrder;         // entries out of order are flagged and counted
  bool hasNextOffset;       // a next-offset row ends each directory; a block follows its chain
  std::string_view endRow;  // the row that closes a block
  bool paddedValueOffset;   // V/Off. as wide as the value field
};

constexpr DirectoryKind kMainKind = {&tags::kMainDictionary, true, true, "", true};
constexpr DirectoryKind kExifKind = {&tags::kExifDictionary, false, false, "End Exif IFD", true};
constexpr DirectoryKind kGpsKind = {&tags::kGpsDictionary, false, false, "End GPS IFD", false};
constexpr DirectoryKind kSubIfdKind = {&tags::kMainDictionary, true, true, "End Sub IFD", true};
constexpr DirectoryKind kInteroperabilityKind = {&tags::kInteroperabilityDictionary, false, false,
                                                 "End Interoperability IFD", true};

// The tags before it are those of the directory's earlier entries, in order.
BadTagNote ExplainBadTag(const std::vector<std::uint16_t>& tagsBefore, std::uint16_t tag,
                         std::uint64_t firstEntryAddress, std::uint64_t entrySize) {
  BadTagNote note;
  note.tag = tag;
  note.previousTag = tagsBefore.empty() ? 0 : tagsBefore.back();
  const auto repeated = std::find(tagsBefore.begin(), tagsBefore.end(), tag);
  if (repeated != tagsBefore.end()) {
    note.repeats = true;
    note.repeatedEntryAddress =
        firstEntryAddress + static_cast<std::uint64_t>(repeated - tagsBefore.begin()) * entrySize;
  }
  return note;
}

Stop ListDirectory(Listing& listing, std::uint64_t offset, const DirectoryKind& kind, std::size_t depth,
                   std::uint64_t& nextOffset);

// Lists a directory that an entry points to, and its chain where the kind
// has one, as a block of rows that ends in the kind's end row; returns with
// the stream where it found it. When sub-IFDs are walked, a directory listed
// before is one row instead, and blocks nest no deeper than kMaxDepth.
Stop ListBlock(Listing& listing, std::uint64_t offset, const DirectoryKind& kind, std::size_t depth) {
  const bool walksSubIfds = listing.Limits().subIfds;
  if (walksSubIfds) {
    if (depth > Listing::kMaxDepth) return Stop::kNone;
    if (listing.ListedBefore(offset)) {
      return AddAlreadyListedRow(listing, offset) ? Stop::kNone : Stop::kSizeLimit;
    }
  }
  ReadFile& file = listing.File();
  SavedPosition saved(listing.Positions(), file, offset);
  std::uint64_t directory = offset;
  while (true) {
    std::uint64_t next = 0;
    const Stop stop = ListDirectory(listing, directory, kind, depth, next);
    if (stop != Stop::kNone) return stop;
    if (!kind.hasNextOffset || next == 0) break;
    if (listing.ListedBefore(next)) {
      if (!AddAlreadyListedRow(listing, next)) return Stop::kSizeLimit;
      break;
    }
    directory = next;
  }
  if (!listing.AddRow("")) return Stop::kSizeLimit;
  listing.SetCell(kIdentification, kind.endRow);
  return Stop::kNone;
}

// One block per offset of a Sub IFDs entry, in order. Offsets that the
// file does not hold end the list, so a Count of 2^64 - 1 costs no more
// than the file.
Stop ListSubIfds(Listing& listing, const IfdEntry& entry, std::size_t depth) {
  std::uint64_t size = 0;
  if (entry.FieldType == kLong || entry.FieldType == kIfd) size = 4;
  if (entry.FieldType == kLong8 || entry.FieldType == kIfd8) size = 8;
  if (size == 0) return Stop::kNone;
  ReadFile& file = listing.File();
  const bool inField = !ValueFieldHoldsOffset(entry);
  const auto offsets = static_cast<std::uint64_t>(entry.ValueOffset);
  const std::uint64_t inFile = file.ValuesBeginningInFile(offsets, size);
  for (std::uint64_t i = 0; i < entry.Count; ++i) {
    std::uint64_t subIfd = 0;
    if (inField) {
      const std::uint8_t* bytes = entry.Field.data() + size * i;
      subIfd = size == 4 ? file.Decode32(bytes) : Decode64(file, bytes);
    } else {
      if (i >= inFile) break;
      SavedPosition saved(listing.Positions(), file, offsets + size * i);
      subIfd = size == 4 ? file.ReadU32() : ReadU64(file);
    }
    const Stop stop = ListBlock(listing, subIfd, kSubIfdKind, depth);
    if (stop != Stop::kNone) return stop;
  }
  return Stop::kNone;
}

// Lists what a pointer entry asks for, below it. Exif and GPS are always
// walked; sub-IFDs and Interoperability on request.
Stop Descend(Listing& listing, const IfdEntry& entry, tags::Descent descent, std::size_t depth) {
  const bool walksSubIfds = listing.Limits().subIfds;
  const auto offset = static_cast<std::uint64_t>(entry.ValueOffset);
  switch (descent) {
    case tags::Descent::kNone:
      return Stop::kNone;
    case tags::Descent::kExif:
      return ListBlock(listing, offset, kExifKind, depth + 1);
    case tags::Descent::kGps:
      return ListBlock(listing, offset, kGpsKind, depth + 1);
    case tags::Descent::kSubIfds:
      return walksSubIfds ? ListSubIfds(listing, entry, depth + 1) : Stop::kNone;
    case tags::Descent::kInteroperability:
      return walksSubIfds ? ListBlock(listing, offset, kInteroperabilityKind, depth + 1) : Stop::kNone;
  }
  return Stop::kNone;
}

// Lists one directory: count row, entries (each with any block it points
// to), and the next-offset row where the kind has one.
Stop ListDirectory(Listing& listing, std::uint64_t offset, const DirectoryKind& kind, std::size_t depth,
                   std::uint64_t& nextOffset) {
  ReadFile& file = listing.File();
  const Layout layout = listing.FileLayout();
  const LayoutSizes sizes = SizesOf(layout);
  file.SetPosition(offset);
  if (!listing.AddRow(file.Position())) return Stop::kSizeLimit;
  const std::uint64_t entryCount = layout == Layout::kClassic ? file.ReadU16() : ReadU64(file);
  listing.SetCell(kIdentification, "Number of tags");
  std::string& countText = listing.Scratch();
  AppendUnsignedText(countText, entryCount);
  listing.SetCell(kValue, countText);
  if (kind.checksOrder) listing.Redraw();

  IfdEntry entry;
  std::int64_t previousTag = -1;
  std::vector<std::uint16_t>& tags = listing.DirectoryTags(depth);
  tags.clear();
  const std::uint64_t firstEntryAddress = file.Position();
  for (std::uint64_t counter = 0; counter < entryCount; ++counter) {
    if (!listing.AddRow(file.Position())) return Stop::kSizeLimit;
    if (ReadTag(file, entry, layout)) return Stop::kUnreadableEntry;
    const tags::TagInfo* info = tags::FindTag(*kind.dictionary, entry.TagId);
    if (tags::ShowsWholeWord(info)) tags::ApplyFieldRule(file, info, entry);
    if (kind.checksOrder) {
      const bool outOfOrder = previousTag >= entry.TagId;
      listing.SetBadCell(outOfOrder);
      if (outOfOrder) {
        listing.NoteBadTag(
            ExplainBadTag(tags, static_cast<std::uint16_t>(entry.TagId), firstEntryAddress, sizes.entry));
        if (listing.CountBadEntry()) return Stop::kTooManyBadTags;
      }
      tags.push_back(static_cast<std::uint16_t>(entry.TagId));
      previousTag = entry.TagId;
    }
    WriteRawCells(listing, entry, kind.paddedValueOffset);
    const tags::Descent descent = tags::DescribeEntry(listing, entry, info, *kind.dictionary);
    if (descent != tags::Descent::kNone) {
      const Stop stop = Descend(listing, entry, descent, depth);
      if (stop != Stop::kNone) return stop;
    }
    listing.Redraw();
  }

  if (!kind.hasNextOffset) return Stop::kNone;
  if (!listing.AddRow(file.Position())) return Stop::kSizeLimit;
  nextOffset = ReadOffset(file, layout);
  listing.SetCell(kIdentification, "Next IFD offset");
  std::string& nextText = listing.Scratch();
  AppendHexText(nextText, nextOffset);
  listing.SetCell(kValue, nextText);
  listing.Redraw();
  return Stop::kNone;
}

}  // namespace

Stop ListMainDirectory(Listing& listing, std::uint64_t offset, std::uint64_t& nextOffset) {
  return ListDirectory(listing, offset, kMainKind, 0, nextOffset);
}

bool AddAlreadyListedRow(Listing& listing, std::uint64_t directoryOffset) {
  if (!listing.AddRow("")) return false;
  listing.SetCell(kIdentification, "Directory already listed");
  std::string& text = listing.Scratch();
  AppendHexText(text, directoryOffset);
  listing.SetCell(kValue, text);
  return true;
}

}  // namespace quorrin
