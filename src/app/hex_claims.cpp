/*
 * Answers the hex pane's questions about bytes without reading the file: which map ranges cover a
 * byte, which listing row owns it, and which spans a row covers, plus two formats for copying
 * bytes. ByteClaims keeps the file model and a table of running reach per block of ranges, built
 * by SetModel. ForRangesMeeting uses that table to scan back from the first range that starts at
 * or past a query's end, and ClaimsIn and RangesAt are built on that scan. OwnerOf tries the row
 * at the address first, then values and image-data ranges, then the entries of enclosing
 * directories, each through RowHolding.
 */
#include "app/hex_claims.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include "app/model_job.h"
#include "examine/row_bytes.h"
#include "listing/ifd_entry.h"
#include "listing/row_store.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

// A byte held by more ranges than this is shown as shared all the same; the
// count stops there, so that a hostile file cannot make a repaint slow.
constexpr std::uint32_t kMaxCountedClaims = 64;
// The entries of a directory looked through for values that hold a byte.
constexpr std::uint64_t kMaxEntriesSearched = 65536;

// For these kinds, OwnerOf looks up the owner as the entry found through the range's from address.
bool IsImageData(MapKind kind) {
  return kind == MapKind::kStrips || kind == MapKind::kTiles || kind == MapKind::kImageData ||
         kind == MapKind::kFree;
}

// The entry whose field holds the offset at from: the entry itself, or the
// entry whose values hold it (a list of strip offsets).
std::optional<std::size_t> EntryPointingFrom(const RowStore& store, const ByteClaims& claims,
                                             std::uint64_t from) {
  // kNoAddress means the range records no origin.
  if (from == kNoAddress) return std::nullopt;
  // The from address is first tried against a row's own bytes. Failing that, it may lie inside a
  // values range, such as an offset list, whose own from address locates the entry.
  if (const std::optional<std::size_t> row = RowHolding(store, from)) return row;
  const ByteMap& map = *claims.Map();
  for (const std::uint32_t index : claims.RangesAt(from)) {
    const MapRange& values = map.ranges[index];
    if (values.kind != MapKind::kValues) continue;
    if (const std::optional<std::size_t> row = RowHolding(store, values.from)) return row;
  }
  return std::nullopt;
}

// The directory's entry whose values hold address: its entries as the map has them.
std::optional<std::size_t> EntryWithValuesAt(const RowStore& store, const ByteClaims& claims,
                                             const DirectoryFacts& directory, std::uint64_t address) {
  const LayoutSizes sizes = SizesOf(directory.bigTiff ? Layout::kBigTiff : Layout::kClassic);
  // firstEntry skips the entry-count field at the directory's offset. An entries range that starts
  // exactly there is taken as this directory's entry table.
  const std::uint64_t firstEntry = directory.offset + sizes.entryCount;
  for (const std::uint32_t index : claims.RangesAt(firstEntry)) {
    const MapRange& entries = claims.Map()->ranges[index];
    if (entries.kind != MapKind::kEntries || entries.start != firstEntry) continue;
    // entries.first is used as the number of entries, capped at kMaxEntriesSearched. Entry i is
    // looked for at firstEntry plus i times the layout's entry size.
    for (std::uint64_t i = 0; i < std::min(entries.first, kMaxEntriesSearched); ++i) {
      const std::optional<std::size_t> row = RowHolding(store, firstEntry + i * sizes.entry);
      if (!row) continue;
      const RowFacts entry = store.Facts(*row);
      // An entry matches when its values span holds the address, wherever those values lie.
      if (entry.hasValues && ByteSpan{entry.values.start, entry.values.length}.Holds(address)) return row;
    }
  }
  return std::nullopt;
}

// The entry of a listed directory whose values hold address, for a byte of
// a directory the listing does not show (a maker note's, with Maker Notes
// off): the directories above path are looked through, nearest first.
std::optional<std::size_t> EntryAbove(const RowStore& store, const ByteClaims& claims, std::string_view path,
                                      std::uint64_t address) {
  // Each pass checks every directory whose path equals path, then drops the last component.
  // Example: "a/b/c", then "a/b", then "a", after which the empty path ends the loop.
  while (!path.empty()) {
    for (std::uint32_t id = 0; id < store.DirectoryCount(); ++id) {
      const DirectoryFacts* directory = store.Directory(id);
      if (directory == nullptr || directory->path != path) continue;
      if (const std::optional<std::size_t> row = EntryWithValuesAt(store, claims, *directory, address))
        return row;
    }
    const std::size_t slash = path.rfind('/');
    path = slash == std::string_view::npos ? std::string_view() : path.substr(0, slash);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> RowHolding(const RowStore& store, std::uint64_t address) {
  // RowAtAddress only gives a candidate. The row's described bytes must contain the address, and a
  // row of kind kNone never owns a byte.
  const std::optional<std::size_t> row = store.RowAtAddress(address);
  if (!row) return std::nullopt;
  const RowBytes bytes = DescribeRow(store, *row);
  // The test subtracts rather than computing bytes.address + bytes.size, so that sum is never
  // formed and cannot overflow.
  if (bytes.kind == RowBytes::Kind::kNone || address < bytes.address ||
      address - bytes.address >= bytes.size) {
    return std::nullopt;
  }
  return row;
}

void ByteClaims::SetModel(std::shared_ptr<const FileModel> model) {
  model_ = std::move(model);
  // reach_ is rebuilt from scratch for each model, and stays empty when there is no map.
  reach_.clear();
  const ByteMap* map = Map();
  if (map == nullptr) return;
  std::uint64_t reach = 0;
  for (std::size_t i = 0; i < map->ranges.size(); ++i) {
    const MapRange& range = map->ranges[i];
    // reach is a running maximum that is not reset at block boundaries, and ranges with no bytes
    // in the file do not extend it. With blocks of 64, reach_[0] is the furthest end among ranges
    // 0–63 and reach_[1] among ranges 0–127, so reach_ never decreases.
    if (map->InFile(range) > 0) reach = std::max(reach, range.start + map->InFile(range));
    // An entry is pushed at the last range of each full block and at the final range, so a partial
    // last block still gets one.
    if (i % kBlockRanges == kBlockRanges - 1 || i + 1 == map->ranges.size()) reach_.push_back(reach);
  }
}

const ByteMap* ByteClaims::Map() const { return model_ != nullptr ? model_->map.get() : nullptr; }

template <typename Visit>
void ByteClaims::ForRangesMeeting(std::uint64_t start, std::uint64_t end, Visit visit) const {
  const ByteMap* map = Map();
  if (map == nullptr || start >= end) return;
  const std::vector<MapRange>& ranges = map->ranges;
  // Ranges are sorted by start: those that begin before end, searched back
  // until no earlier range reaches start.
  auto after =
      std::lower_bound(ranges.begin(), ranges.end(), end,
                       [](const MapRange& range, std::uint64_t value) { return range.start < value; });
  // Every range before the lower_bound position starts before end, so the scan walks back from
  // there.
  for (auto index = static_cast<std::size_t>(after - ranges.begin()); index > 0;) {
    --index;
    // Because reach_ is a running maximum, once an index's block reaches no further than start, no
    // range at or before that index can reach start, and the scan stops.
    if (reach_[index / kBlockRanges] <= start) break;
    const MapRange& range = ranges[index];
    const std::uint64_t inFile = map->InFile(range);
    // Ranges with no bytes in the file are skipped, and only indices below kNoRange are passed to
    // visit.
    if (inFile > 0 && range.start + inFile > start && index < kNoRange)
      visit(static_cast<std::uint32_t>(index));
  }
}

std::vector<ByteClaim> ByteClaims::ClaimsIn(std::uint64_t start, std::size_t count) const {
  // One ByteClaim per byte, defaulting to no range and zero claims; bytes that no range covers
  // come back that way.
  std::vector<ByteClaim> claims(count);
  const ByteMap* map = Map();
  if (map == nullptr || count == 0) return claims;
  const std::uint64_t end = start + count;
  ForRangesMeeting(start, end, [&](std::uint32_t index) {
    const MapRange& range = map->ranges[index];
    const std::uint64_t from = std::max(range.start, start);
    // Each range adds only its in-file part clipped to the window. Example: a window of 100–116
    // and a range at 90 with 20 bytes in the file cover addresses 100–109.
    const std::uint64_t to = std::min(range.start + map->InFile(range), end);
    for (std::uint64_t address = from; address < to; ++address) {
      ByteClaim& claim = claims[static_cast<std::size_t>(address - start)];
      // Past kMaxCountedClaims a byte's count and range are left as they stand.
      if (claim.claims >= kMaxCountedClaims) continue;
      ++claim.claims;
      // The shortest range wins. On equal lengths the first one visited keeps the byte, and visits
      // run from higher indices down.
      if (claim.range == kNoRange || range.length < map->ranges[claim.range].length) claim.range = index;
    }
  });
  return claims;
}

std::vector<std::uint32_t> ByteClaims::RangesAt(std::uint64_t address) const {
  std::vector<std::uint32_t> found;
  // UINT64_MAX yields nothing, because address + 1 would wrap to zero.
  if (address == UINT64_MAX) return found;
  ForRangesMeeting(address, address + 1, [&found](std::uint32_t index) {
    if (found.size() < kMaxCountedClaims) found.push_back(index);
  });
  if (found.empty()) return found;
  const std::vector<MapRange>& ranges = Map()->ranges;
  // stable_sort keeps equal-length ranges in visit order, highest index first, so the front agrees
  // with the range ClaimsIn picks.
  std::stable_sort(found.begin(), found.end(), [&ranges](std::uint32_t a, std::uint32_t b) {
    return ranges[a].length < ranges[b].length;
  });
  return found;
}

ByteOwner OwnerOf(const RowStore& store, const ByteClaims& claims, std::uint64_t address) {
  ByteOwner owner;
  // The span is the single byte until something wider claims it.
  owner.span = {address, 1};
  // The row that stands for the bytes: an entry, a count, a header field.
  if (const std::optional<std::size_t> row = RowHolding(store, address)) {
    const RowBytes bytes = DescribeRow(store, *row);
    owner.row = row;
    owner.span = {bytes.address, bytes.size};
  }
  const ByteMap* map = claims.Map();
  if (map == nullptr) return owner;
  const std::vector<std::uint32_t> ranges = claims.RangesAt(address);
  // The narrowest holding range is reported however the row is found.
  if (!ranges.empty()) owner.range = ranges.front();
  // A row whose own bytes hold the address wins over any range.
  if (owner.row) return owner;
  // The entry whose values these are, or which points to the image data.
  for (const std::uint32_t index : ranges) {
    const MapRange& range = map->ranges[index];
    std::optional<std::size_t> row;
    if (range.kind == MapKind::kValues) {
      row = range.from != kNoAddress ? RowHolding(store, range.from) : std::nullopt;
    } else if (IsImageData(range.kind)) {
      row = EntryPointingFrom(store, claims, range.from);
    }
    if (row) {
      owner.row = row;
      // The span becomes the range's in-file bytes, so a click on any of its bytes selects the
      // whole range.
      owner.span = {range.start, map->InFile(range)};
      return owner;
    }
  }
  // A directory the listing does not show: the entry above it whose values hold it.
  for (const std::uint32_t index : ranges) {
    const MapRange& range = map->ranges[index];
    if (range.orphaned) continue;
    if (const std::optional<std::size_t> row =
            EntryAbove(store, claims, map->DirectoryPath(range), address)) {
      const RowFacts entry = store.Facts(*row);
      owner.row = row;
      owner.span = {entry.values.start,
                    entry.values.length - std::min(entry.values.length, entry.values.pastEnd)};
      return owner;
    }
  }
  // When no row is found, the span falls back to the narrowest range's in-file bytes; with no
  // range at all it stays the single byte.
  if (owner.range != kNoRange) {
    const MapRange& range = map->ranges[owner.range];
    owner.span = {range.start, map->InFile(range)};
  }
  return owner;
}

std::optional<RowSpans> SpansOfRow(const RowStore& store, const FileModel* model, std::size_t row) {
  const RowBytes bytes = DescribeRow(store, row);
  // A row that stands for no bytes, or for zero bytes, has no spans.
  if (bytes.kind == RowBytes::Kind::kNone || bytes.size == 0) return std::nullopt;
  RowSpans spans;
  spans.own = {bytes.address, bytes.size};
  if (bytes.values && bytes.values->length > 0)
    spans.values = ByteSpan{bytes.values->start, bytes.values->length};
  if (model == nullptr || model->map == nullptr) return spans;
  // What the row points to from its field or from its values.
  const std::vector<MapRange>& ranges = model->map->ranges;
  // Ranges reached from the row's own bytes and from its values are gathered into one list.
  std::vector<std::uint32_t> pointed = model->RangesFrom(spans.own.start, spans.own.End());
  if (spans.values) {
    const std::vector<std::uint32_t> fromValues = model->RangesFrom(spans.values->start, spans.values->End());
    pointed.insert(pointed.end(), fromValues.begin(), fromValues.end());
  }
  // Sorting by index puts the spans in map order, which is order of start, since the ranges are
  // sorted by start.
  std::sort(pointed.begin(), pointed.end());
  for (const std::uint32_t index : pointed) {
    const ByteSpan span{ranges[index].start, ranges[index].length};
    // Empty ranges are skipped, and so is a range equal to the values span, since the values
    // already appear.
    if (span.length == 0 || (spans.values && span == *spans.values)) continue;
    // Past kMaxPointedSpans, spans are only counted in pointedLeftOut.
    if (spans.pointed.size() == kMaxPointedSpans) {
      ++spans.pointedLeftOut;
    } else {
      spans.pointed.push_back(span);
    }
  }
  return spans;
}

std::string RangeName(const ByteMap& map, const MapRange& range) {
  std::string text(MapKindName(range.kind));
  // An empty label or path leaves its part out, so a range with neither gives just the kind's
  // name.
  if (const std::string label = map.Label(range); !label.empty()) text += ": " + label;
  if (const std::string_view path = map.DirectoryPath(range); !path.empty()) {
    text += " (";
    text += path;
    text += ')';
  }
  return text;
}

std::string HexBytesText(const std::vector<std::uint8_t>& bytes) {
  constexpr std::size_t kBytesPerLine = 16;
  std::string text;
  // Reserves three characters per byte: two hex digits and one separator.
  text.reserve(bytes.size() * 3);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // A newline goes before every sixteenth byte after the first and a space otherwise, so nothing
    // trails the last byte. Example: 17 bytes give 16 on the first line and one on the second.
    if (i > 0) text += i % kBytesPerLine == 0 ? '\n' : ' ';
    AppendByte(text, bytes[i]);
  }
  return text;
}

std::string CArrayText(const std::vector<std::uint8_t>& bytes, std::uint64_t offset) {
  constexpr std::size_t kBytesPerLine = 12;
  // The name carries the offset in hexadecimal and the array carries the byte count; 3 bytes, for
  // instance, declare a [3] array.
  std::string text =
      "const unsigned char bytes_" + HexText(offset) + "[" + std::to_string(bytes.size()) + "] = {";
  text.reserve(text.size() + bytes.size() * 6 + 8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Every twelfth byte, starting with the first, begins an indented line. A comma follows every
    // byte but the last.
    text += i % kBytesPerLine == 0 ? "\n    " : " ";
    text += "0x";
    AppendByte(text, bytes[i]);
    if (i + 1 < bytes.size()) text += ',';
  }
  text += "\n};\n";
  return text;
}

}  // namespace quorrin
