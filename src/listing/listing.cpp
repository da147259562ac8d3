#include "listing/listing.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

#include "listing/read_tag.h"
#include "listing/text_forms.h"
#include "tags/main_dictionary.h"

namespace quorrin {

namespace {

constexpr std::uint16_t kLittleEndianMark = 0x4949;  // "II"
constexpr std::uint64_t kEntrySize = 12;

// The byte-order, identifier and first-offset rows. Returns the first IFD
// offset, or nothing when the size limit stops the listing.
std::optional<std::uint64_t> ListHeader(Listing& listing) {
  ReadFile& file = listing.File();
  file.SetPosition(0);

  if (!listing.AddRow(file.Position())) return std::nullopt;
  // Read first byte high: "II" and "MM" read the same either way, and any
  // other word shows as its bytes in file order.
  file.SetLittleEndian(false);
  const std::uint16_t byteOrder = file.ReadU16();
  listing.SetCell(kTag, HexText(byteOrder));
  const bool littleEndian = byteOrder == kLittleEndianMark;
  file.SetLittleEndian(littleEndian);
  listing.SetCell(kIdentification, littleEndian ? "Little Endian" : "Big Endian");

  if (!listing.AddRow(file.Position())) return std::nullopt;
  std::string& identifier = listing.Scratch();
  AppendHexText(identifier, file.ReadU8());
  AppendHexText(identifier, file.ReadU8());
  listing.SetCell(kTag, identifier);
  listing.SetCell(kIdentification, "TIFF identifier");

  if (!listing.AddRow(file.Position())) return std::nullopt;
  const std::uint64_t firstOffset = file.ReadU32();
  listing.SetCell(kIdentification, "First IFD offset");
  listing.SetCell(kValue, HexText(firstOffset));
  listing.Redraw();
  return firstOffset;
}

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

// Lists one main directory: count row, entries, next-offset row.
Stop ListDirectory(Listing& listing, std::uint64_t ifdOffset, std::uint64_t& nextOffset) {
  ReadFile& file = listing.File();
  file.SetPosition(ifdOffset);
  if (!listing.AddRow(file.Position())) return Stop::kSizeLimit;
  const std::uint16_t entryCount = file.ReadU16();
  listing.SetCell(kIdentification, "Number of tags");
  listing.SetCell(kValue, DecimalText(entryCount));
  listing.Redraw();

  IfdEntry entry;
  std::int64_t previousTag = -1;
  std::vector<std::uint16_t>& tags = listing.DirectoryTags();
  tags.clear();
  const std::uint64_t firstEntryAddress = file.Position();
  for (std::uint32_t counter = 1; counter <= entryCount; ++counter) {
    if (!listing.AddRow(file.Position())) return Stop::kSizeLimit;
    if (ReadTag(file, entry)) return Stop::kUnreadableEntry;
    const bool outOfOrder = previousTag >= entry.TagId;
    listing.SetBadCell(outOfOrder);
    if (outOfOrder) {
      listing.NoteBadTag(
          ExplainBadTag(tags, static_cast<std::uint16_t>(entry.TagId), firstEntryAddress, kEntrySize));
      if (listing.CountBadEntry()) return Stop::kTooManyBadTags;
    }
    tags.push_back(static_cast<std::uint16_t>(entry.TagId));
    WriteRawCells(listing, entry);
    const Stop stop = tags::DescribeMainEntry(listing, entry);
    if (stop != Stop::kNone) return stop;
    listing.Redraw();
    previousTag = entry.TagId;
  }

  if (!listing.AddRow(file.Position())) return Stop::kSizeLimit;
  nextOffset = file.ReadU32();
  listing.SetCell(kIdentification, "Next IFD offset");
  listing.SetCell(kValue, HexText(nextOffset));
  listing.Redraw();
  return Stop::kNone;
}

Stop WalkFile(Listing& listing) {
  listing.Clear();
  const std::optional<std::uint64_t> firstOffset = ListHeader(listing);
  if (!firstOffset) return Stop::kSizeLimit;

  std::unordered_set<std::uint64_t> listedDirectories;
  std::uint64_t ifdOffset = *firstOffset;
  while (ifdOffset != 0) {
    if (!listing.File().Contains(ifdOffset, 2)) return Stop::kOffsetPastEnd;
    if (!listedDirectories.insert(ifdOffset).second) return Stop::kChainLoop;
    const Stop stop = ListDirectory(listing, ifdOffset, ifdOffset);
    if (stop != Stop::kNone) return stop;
  }
  return Stop::kNone;
}

std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of(kPathSeparators);
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string_view StopMessage(Stop stop) {
  switch (stop) {
    case Stop::kNone:
      return {};
    case Stop::kUnreadableEntry:
      return "A really bad error occurred reading a tag. Processing has stopped.";
    case Stop::kTooManyBadTags:
      return "The number of bad tags has exceeded 100. Processing has stopped.";
    case Stop::kOffsetPastEnd:
      return "The next IFD offset points past the end of the file. Processing has stopped.";
    case Stop::kChainLoop:
      return "The IFD chain returns to a directory already listed. Processing has stopped.";
    case Stop::kSizeLimit:
      return "The listing has reached its size limit. Processing has stopped.";
  }
  return {};
}

Listing::Listing(ReadFile& file, ListingSink& sink, const ListingLimits& limits)
    : file_(file), sink_(sink), limits_(limits) {}

bool Listing::AddRow(std::string_view address) {
  if (rows_ >= limits_.maxRows || cellBytes_ > limits_.maxCellBytes ||
      file_.ReadCost() > limits_.maxReadCost) {
    return false;
  }
  ++rows_;
  cellBytes_ += address.size();
  sink_.AddRow(address);
  lastIndex_ = sink_.LastIndex();
  return true;
}

bool Listing::AddRow(std::uint64_t position) {
  std::string& address = Scratch();
  AppendHexText(address, position);
  return AddRow(std::string_view(address));
}

void Listing::SetCell(Column column, std::string_view text) {
  cellBytes_ += text.size();
  sink_.SetCell(lastIndex_, column, text);
}

void WriteRawCells(Listing& listing, const IfdEntry& entry, bool paddedValueOffset) {
  std::string& text = listing.Scratch();
  AppendDecimalText(text, entry.TagId);
  listing.SetCell(kTag, text);
  text.clear();
  AppendDecimalText(text, entry.FieldType);
  listing.SetCell(kType, text);
  text.clear();
  AppendDecimalText(text, entry.Count);
  listing.SetCell(kCount, text);
  text.clear();
  if (paddedValueOffset) {
    AppendHex8Text(text, static_cast<std::uint64_t>(entry.ValueOffset));
  } else {
    AppendHexText(text, static_cast<std::uint64_t>(entry.ValueOffset));
  }
  listing.SetCell(kValueOffset, text);
}

ListingOutcome ListTIFF(ReadFile& file, std::string_view title, ListingSink& sink,
                        const ListingLimits& limits) {
  sink.SetTitle(title);
  Listing listing(file, sink, limits);
  ListingOutcome outcome;
  outcome.stop = WalkFile(listing);
  sink.Finish();
  return outcome;
}

ListingOutcome ListTIFF(const std::string& path, ListingSink& sink, const ListingLimits& limits) {
  ListingOutcome outcome;
  std::unique_ptr<ReadFile> file = ReadFile::Open(path, outcome.openError);
  if (!file) {
    outcome.opened = false;
    return outcome;
  }
  outcome = ListTIFF(*file, FileNameOf(path), sink, limits);
  file->Close();
  return outcome;
}

}  // namespace quorrin
