/*
 * Renders a byte map as text, either as tab-separated sections (ranges, overlaps, per-kind totals,
 * then summary counts) or as one JSON object. Both writers append to the string held by a
 * MapOutput. After each range or overlap line they call LineDone, which writes the string to the
 * file once it reaches the threshold and empties it. WriteByteMap streams to a FILE, and its
 * MapOutput's destructor writes whatever is left. ByteMapText gives no file, so the whole text
 * stays in the string and is moved out.
 */
#include "model/byte_map_text.h"

#include <cstdint>

#include "listing/text_forms.h"

namespace quorrin {

namespace {

// This is checked only after a whole line, so the buffer can pass it by up to one line before it
// is written.
constexpr std::size_t kFlushThreshold = 256 * 1024;
constexpr double kPercent = 100;

// Appends to a string and hands it to the file whenever it grows large;
// without a file the string keeps everything.
class MapOutput {
 public:
  explicit MapOutput(std::FILE* file) : file_(file) {}
  // Writes the tail of the text when the local MapOutput in WriteByteMap goes out of scope.
  ~MapOutput() { Flush(); }
  MapOutput(const MapOutput&) = delete;
  MapOutput& operator=(const MapOutput&) = delete;

  // Writers keep this reference across LineDone calls; Flush only clears the string, so the
  // reference stays valid.
  std::string& Text() { return text_; }
  void LineDone() {
    if (file_ != nullptr && text_.size() >= kFlushThreshold) Flush();
  }
  void Flush() {
    if (file_ == nullptr || text_.empty()) return;
    std::fwrite(text_.data(), 1, text_.size(), file_);
    text_.clear();
  }

 private:
  std::FILE* file_;
  std::string text_;
};

// The title's bytes go through AppendFileText, as other file text is shown, rather than being
// copied as they are.
std::string ShownTitle(const ByteMap& map) {
  std::string title;
  AppendFileText(title, reinterpret_cast<const std::uint8_t*>(map.title.data()), map.title.size(), SIZE_MAX);
  return title;
}

// The label as the text form shows it: an orphan's values and data say so.
void AppendShownLabel(std::string& out, const ByteMap& map, const MapRange& range) {
  map.AppendLabel(out, range);
  // An orphan directory's kind already names it an orphan, so only other orphaned ranges get the
  // suffix.
  if (range.orphaned && range.kind != MapKind::kOrphanDirectory) out += " (orphaned)";
}

// "1A0-1AF values IFD0 Strip offsets": a range of an overlap, in one cell.
void AppendRangeSummary(std::string& out, const ByteMap& map, const MapRange& range) {
  // End() is one past the last byte: start 0x1A0 with length 16 shows as "1A0-1AF".
  AppendAddressText(out, range.start);
  out += '-';
  AppendAddressText(out, range.End() - 1);
  out += ' ';
  out += MapKindName(range.kind);
  if (const std::string_view path = map.DirectoryPath(range); !path.empty()) {
    out += ' ';
    out += path;
  }
  // The label is built here only to test for emptiness; AppendShownLabel then renders it again
  // with any orphan suffix.
  if (const std::string label = map.Label(range); !label.empty()) {
    out += ' ';
    AppendShownLabel(out, map, range);
  }
}

// Gives a fraction rather than a percent, and 0 for an empty file instead of dividing by zero. For
// example, 512 of 2048 bytes gives 0.25, which AppendPercent prints as "25.00 %".
double Share(std::uint64_t bytes, std::uint64_t size) {
  return size == 0 ? 0 : static_cast<double>(bytes) / static_cast<double>(size);
}

void AppendPercent(std::string& out, double share) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f %%", share * kPercent);
  out += text;
}

void WriteTsv(MapOutput& output, const ByteMap& map) {
  std::string& out = output.Text();
  out += "File: ";
  out += ShownTitle(map);
  out += "\nSize: ";
  AppendUnsignedText(out, map.size);
  // A line holding a single space separates the sections.
  out += "\n \n";
  for (std::size_t column = 0; column < kMapColumnHeaders.size(); ++column) {
    if (column > 0) out += '\t';
    out += kMapColumnHeaders[column];
  }
  out += '\n';
  for (const MapRange& range : map.ranges) {
    AppendAddressText(out, range.start);
    out += '\t';
    AppendAddressText(out, range.End() - 1);
    out += '\t';
    AppendUnsignedText(out, range.length);
    out += '\t';
    out += MapKindName(range.kind);
    out += '\t';
    out += map.DirectoryPath(range);
    out += '\t';
    AppendShownLabel(out, map, range);
    out += '\t';
    // Empty cells still get their tab, so every row keeps the eight columns of kMapColumnHeaders.
    if (range.from != kNoAddress) AppendAddressText(out, range.from);
    out += '\t';
    if (const std::uint64_t pastEnd = map.PastEnd(range); pastEnd > 0) AppendUnsignedText(out, pastEnd);
    out += '\n';
    output.LineDone();
  }

  // First and Second summarize the two overlapping ranges, found through the overlap's indices
  // into map.ranges.
  out += " \nStart\tEnd\tLength\tFirst\tSecond\n";
  for (const MapOverlap& overlap : map.overlaps) {
    AppendAddressText(out, overlap.start);
    out += '\t';
    AppendAddressText(out, overlap.start + overlap.length - 1);
    out += '\t';
    AppendUnsignedText(out, overlap.length);
    out += '\t';
    AppendRangeSummary(out, map, map.ranges[overlap.first]);
    out += '\t';
    AppendRangeSummary(out, map, map.ranges[overlap.second]);
    out += '\n';
    output.LineDone();
  }

  out += " \nKind\tBytes\tShare\n";
  // Kinds with no bytes are left out here, whereas the JSON form lists every kind.
  for (std::size_t kind = 0; kind < kMapKindCount; ++kind) {
    if (map.totals[kind] == 0) continue;
    out += MapKindName(static_cast<MapKind>(kind));
    out += '\t';
    AppendUnsignedText(out, map.totals[kind]);
    out += '\t';
    AppendPercent(out, Share(map.totals[kind], map.size));
    out += '\n';
  }
  out += " \n";
  const auto appendCount = [&out](std::string_view name, std::uint64_t value) {
    out += name;
    out += '\t';
    AppendUnsignedText(out, value);
    out += '\n';
  };
  appendCount("Overlapping pairs", map.overlapCount);
  // The listed overlaps can be fewer than overlapCount. With 1000 pairs and 200 listed, this row
  // reports 800.
  if (map.overlapCount > map.overlaps.size())
    appendCount("Overlapping pairs not listed", map.overlapCount - map.overlaps.size());
  appendCount("Overlapping bytes", map.overlapBytes);
  appendCount("Missing bytes", map.missing);
  if (map.rangesLeftOut > 0) appendCount("Ranges left out", map.rangesLeftOut);
  if (map.unsearched > 0) appendCount("Unused bytes not searched", map.unsearched);
  if (map.outcome.listingStop != Stop::kNone) {
    out += "Listing stops at\t";
    AppendAddressText(out, map.outcome.listingStopAddress);
    out += '\t';
    out += StopMessage(map.outcome.listingStop);
    out += '\n';
  }
}

void AppendJsonNumber(std::string& out, std::string_view key, std::uint64_t value) {
  out += ",\"";
  out += key;
  out += "\":";
  AppendUnsignedText(out, value);
}

void WriteJson(MapOutput& output, const ByteMap& map) {
  std::string& out = output.Text();
  out += "{\"file\":";
  AppendJsonString(out, ShownTitle(map));
  // Falls back to the title when the map has no path.
  AppendJsonPath(out, map.path.empty() ? map.title : map.path);
  AppendJsonNumber(out, "size", map.size);
  out += ",\"stop\":";
  // "stop" is null for a complete walk, otherwise the outcome's message.
  if (map.outcome.Complete()) {
    out += "null";
  } else {
    AppendJsonString(out, map.outcome.Message());
  }
  if (map.outcome.listingStop != Stop::kNone) {
    out += ",\"listingStop\":{\"message\":";
    AppendJsonString(out, StopMessage(map.outcome.listingStop));
    AppendJsonNumber(out, "address", map.outcome.listingStopAddress);
    out += '}';
  }
  out += ",\"ranges\":[";
  for (std::size_t i = 0; i < map.ranges.size(); ++i) {
    const MapRange& range = map.ranges[i];
    // Each object starts on its own line with a leading comma after the first, so LineDone only
    // ever flushes whole objects.
    out += i == 0 ? "\n{" : ",\n{";
    out += "\"start\":";
    AppendUnsignedText(out, range.start);
    AppendJsonNumber(out, "length", range.length);
    out += ",\"kind\":\"";
    out += MapKindName(range.kind);
    out += "\",\"directory\":";
    AppendJsonString(out, map.DirectoryPath(range));
    out += ",\"label\":";
    AppendJsonString(out, map.Label(range));
    // The meaning of range.first depends on the kind. It is the tag for values, the first index
    // for strips, tiles and free ranges, and the entry count for entries and orphan directories.
    if (range.kind == MapKind::kValues) AppendJsonNumber(out, "tag", range.first);
    if (range.from != kNoAddress) AppendJsonNumber(out, "from", range.from);
    if (const std::uint64_t pastEnd = map.PastEnd(range); pastEnd > 0)
      AppendJsonNumber(out, "pastEnd", pastEnd);
    switch (range.kind) {
      case MapKind::kStrips:
      case MapKind::kTiles:
      case MapKind::kFree:
        AppendJsonNumber(out, "first", range.first);
        AppendJsonNumber(out, "last", range.last);
        break;
      case MapKind::kEntries:
      case MapKind::kOrphanDirectory:
        AppendJsonNumber(out, "entries", range.first);
        break;
      default:
        break;
    }
    if (range.orphaned) out += ",\"orphaned\":true";
    out += '}';
    output.LineDone();
  }
  out += "\n],\"overlaps\":[";
  for (std::size_t i = 0; i < map.overlaps.size(); ++i) {
    const MapOverlap& overlap = map.overlaps[i];
    out += i == 0 ? "\n{\"first\":" : ",\n{\"first\":";
    AppendUnsignedText(out, overlap.first);
    AppendJsonNumber(out, "second", overlap.second);
    AppendJsonNumber(out, "start", overlap.start);
    AppendJsonNumber(out, "length", overlap.length);
    out += '}';
    output.LineDone();
  }
  out += "\n]";
  AppendJsonNumber(out, "overlapCount", map.overlapCount);
  AppendJsonNumber(out, "overlapBytes", map.overlapBytes);
  out += ",\"totals\":{";
  for (std::size_t kind = 0; kind < kMapKindCount; ++kind) {
    if (kind > 0) out += ',';
    out += '"';
    out += MapKindName(static_cast<MapKind>(kind));
    out += "\":{\"bytes\":";
    AppendUnsignedText(out, map.totals[kind]);
    out += ",\"share\":";
    // Unlike the TSV percent, "share" is the raw fraction.
    AppendDoubleText(out, Share(map.totals[kind], map.size));
    out += '}';
  }
  out += '}';
  AppendJsonNumber(out, "missing", map.missing);
  AppendJsonNumber(out, "rangesLeftOut", map.rangesLeftOut);
  AppendJsonNumber(out, "unsearched", map.unsearched);
  out += "}\n";
}

void Write(MapOutput& output, const ByteMap& map, TextFormat format) {
  // Any format other than kJson produces the tab-separated form.
  if (format == TextFormat::kJson) {
    WriteJson(output, map);
  } else {
    WriteTsv(output, map);
  }
}

}  // namespace

void WriteByteMap(std::FILE* output, const ByteMap& map, TextFormat format) {
  MapOutput out(output);
  Write(out, map, format);
}

std::string ByteMapText(const ByteMap& map, TextFormat format) {
  MapOutput out(nullptr);
  Write(out, map, format);
  // Moving the text out leaves the destructor's Flush with nothing to do, as it also returns at
  // once without a file.
  return std::move(out.Text());
}

}  // namespace quorrin
