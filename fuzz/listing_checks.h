#pragma once
// Checks that hold for the listing of any input, shared by the fuzz targets and
// the regression test: the listing ends in an orderly way, every cell is safe
// to save and to show, and the text writers give well-formed output for cells
// of any bytes. Each check returns an empty string when it holds, otherwise
// what is wrong.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "model/byte_map.h"
#include "listing/listing.h"
#include "listing/listing_text.h"
#include "listing/row_store.h"

namespace quorrin::checks {

// Length of the valid UTF-8 sequence at text[i], or 0.
inline std::size_t Utf8Length(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - i < length || byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

inline bool ValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// A cell may go into a saved line or onto a terminal as it is: valid UTF-8,
// no control character (C0, DEL or C1), so no TAB or line break either.
inline bool SafeCell(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t length = Utf8Length(text, i);
    if (length == 0) return false;
    const auto lead = static_cast<unsigned char>(text[i]);
    if (length == 1 && (lead < 0x20 || lead == 0x7F)) return false;
    if (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) return false;
    i += length;
  }
  return true;
}

inline bool IsStopMessage(std::string_view message) {
  for (Stop stop : {Stop::kUnreadableEntry, Stop::kTooManyBadTags, Stop::kFirstOffsetPastEnd, Stop::kOffsetPastEnd,
                    Stop::kChainLoop, Stop::kSizeLimit, Stop::kBadBigTiffHeader}) {
    if (message == StopMessage(stop)) return true;
  }
  return false;
}

// The listing ended at a next offset of 0 (or a first offset of 0, or, with
// sub-IFDs walked, at a directory that a block listed already), or with one
// of the stop messages; its cells are all safe; it kept its limits.
inline std::string CheckListing(const RowStore& rows, const ListingOutcome& outcome, const ListingLimits& limits) {
  if (!outcome.opened) return "not opened: " + outcome.openError;
  const std::size_t count = rows.RowCount();
  if (count > limits.maxRows) return "more rows than the limit: " + std::to_string(count);
  if (count < 3 && outcome.stop != Stop::kSizeLimit) return "fewer than the three header rows";
  for (std::size_t r = 0; r < count; ++r) {
    for (int c = 0; c < kColumnCount; ++c) {
      if (!SafeCell(rows.Cell(r, c))) {
        return "unsafe cell at row " + std::to_string(r) + " column " + std::to_string(c);
      }
    }
  }
  if (outcome.stop == Stop::kNone) {
    const std::size_t last = count - 1;
    const bool endsChain = (rows.Cell(last, kValue) == "0" &&
                            (rows.Cell(last, kIdentification) == "Next IFD offset" ||
                             ((last == 2 || last == 4) && rows.Cell(last, kIdentification) == "First IFD offset"))) ||
                           (limits.subIfds && rows.Cell(last, kIdentification) == "Directory already listed");
    if (!endsChain) return "ended without a stop and without a next offset of 0";
  } else if (!IsStopMessage(outcome.Message())) {
    return "unknown stop message: " + outcome.Message();
  }
  return {};
}

// The lines of a saved listing: "File: " line, the one-blank line, the header
// line, then one line of seven cells per row; valid UTF-8 throughout.
inline std::string CheckSavedListing(std::string_view text, std::size_t rowCount, std::string_view lineEnding) {
  if (!ValidUtf8(text)) return "saved listing is not valid UTF-8";
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find(lineEnding, start);
    if (end == std::string_view::npos) return "saved listing does not end in a line ending";
    lines.push_back(text.substr(start, end - start));
    start = end + lineEnding.size();
  }
  if (lines.size() != rowCount + 3) {
    return "saved listing has " + std::to_string(lines.size()) + " lines for " + std::to_string(rowCount) + " rows";
  }
  if (!lines[0].starts_with("File: ") || lines[1] != " ") return "saved listing header is malformed";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    if (line.find_first_of("\r\n") != std::string_view::npos) return "stray line break in line " + std::to_string(i);
    std::size_t tabs = 0;
    for (char ch : line) tabs += ch == '\t';
    if (i == 0 && tabs != 0) return "TAB in the File: line";
    if (i >= 2 && tabs != kColumnCount - 1) return "line " + std::to_string(i) + " does not hold seven cells";
  }
  return {};
}

// The byte map of any input: sorted ranges, none empty; the ranges inside
// the file cover it without a gap, the derived kinds (a maker note's bytes
// among them) and orphans share no
// byte with any other range, and the lengths inside the file less the overlapping bytes
// make the file's size; each kind's total is the bytes of the file its
// ranges cover, each once, so no share passes the whole; every listed overlap is the true shared range inside the file of
// two ranges, and no more are listed than counted.
inline std::string CheckByteMap(const ByteMap& map) {
  std::uint64_t covered = 0;
  std::uint64_t inFile = 0;
  std::array<std::uint64_t, kMapKindCount> totals{};
  std::array<std::uint64_t, kMapKindCount> kindCovered{};
  for (std::size_t i = 0; i < map.ranges.size(); ++i) {
    const MapRange& range = map.ranges[i];
    const std::string where = "range " + std::to_string(i) + " (" + std::string(MapKindName(range.kind)) + ")";
    if (range.length == 0) return where + " is empty";
    if (i > 0 && map.ranges[i - 1].start > range.start) return where + " is out of order";
    const auto kind = static_cast<std::size_t>(range.kind);
    const std::uint64_t kindEnd = std::min(range.End(), map.size);
    if (kindEnd > std::max(range.start, kindCovered[kind])) {
      totals[kind] += kindEnd - std::max(range.start, kindCovered[kind]);
      kindCovered[kind] = kindEnd;
    }
    // Derived ranges, and orphans with what they point to, take only bytes
    // no other range claims.
    const bool exclusive = range.kind == MapKind::kUnused || range.kind == MapKind::kPad ||
                           range.kind == MapKind::kTrailing || range.kind == MapKind::kOrphanDirectory ||
                           range.kind == MapKind::kNoteBytes || range.orphaned;
    if (exclusive && map.PastEnd(range) != 0) return where + " runs past the end of the file";
    if (range.start >= map.size) continue;
    if (range.start > covered) return "bytes " + std::to_string(covered) + " to " + std::to_string(range.start) + " belong to no range";
    if (exclusive && range.start < covered) return where + " shares bytes with the range before it";
    if (exclusive && i + 1 < map.ranges.size() && map.ranges[i + 1].start < range.End()) {
      return where + " shares bytes with the range after it";
    }
    inFile += map.InFile(range);
    covered = std::max(covered, std::min(range.End(), map.size));
  }
  if (covered != map.size) return "the ranges end at " + std::to_string(covered) + " in a file of " + std::to_string(map.size);
  if (inFile - map.overlapBytes != map.size) {
    return "lengths inside the file " + std::to_string(inFile) + " less overlapping bytes " +
           std::to_string(map.overlapBytes) + " are not the size " + std::to_string(map.size);
  }
  if (totals != map.totals) return "the totals are not those of the ranges";
  for (const std::uint64_t total : map.totals) {
    if (total > map.size) return "a kind's bytes pass the file's size";
  }
  if (map.overlaps.size() > map.overlapCount) return "more overlaps listed than counted";
  if (map.overlapBytes > 0 && map.overlapCount == 0) return "overlapping bytes without an overlap";
  for (const MapOverlap& overlap : map.overlaps) {
    if (overlap.first >= overlap.second || overlap.second >= map.ranges.size()) return "an overlap names no pair";
    const MapRange& a = map.ranges[overlap.first];
    const MapRange& b = map.ranges[overlap.second];
    const std::uint64_t start = std::max(a.start, b.start);
    const std::uint64_t end = std::min({a.End(), b.End(), map.size});
    if (start >= end || overlap.start != start || overlap.length != end - start) {
      return "an overlap is not the bytes of the file its ranges share";
    }
  }
  return {};
}

// The check's layout findings tell the story of the byte map of the same
// file, made with the same limits: its orphan directories, trailing bytes,
// unused bytes and shared bytes, no more and no fewer. A check that never
// walked (a header it cannot read) or left findings out says nothing here.
inline std::string CheckLayoutAgrees(const ByteMap& map, const check::CheckReport& report) {
  using Spans = std::vector<std::pair<std::uint64_t, std::uint64_t>>;
  if (!report.opened || report.omitted > 0) return {};
  for (const check::Finding& finding : report.findings) {
    if (finding.code.starts_with("header-") || finding.code == "bigtiff-header" ||
        finding.code == "first-ifd-zero" || finding.code == "first-ifd-past-end")
      return {};
  }
  Spans mapOrphans, mapTrailing, mapOverlaps, checkOrphans, checkTrailing, checkOverlaps;
  std::uint64_t mapUnused = 0;
  const MapRange* firstUnused = nullptr;
  for (const MapRange& range : map.ranges) {
    if (range.kind == MapKind::kOrphanDirectory) mapOrphans.emplace_back(range.start, range.length);
    if (range.kind == MapKind::kTrailing) mapTrailing.emplace_back(range.start, range.length);
    if (range.kind == MapKind::kUnused) {
      mapUnused += range.length;
      if (firstUnused == nullptr) firstUnused = &range;
    }
  }
  // A directory of nonsense sums up the bytes its values and image data
  // share in its ifd-garbage finding.
  std::vector<std::string_view> garbage;
  for (const check::Finding& finding : report.findings) {
    if (finding.code == "ifd-garbage") garbage.push_back(finding.directory);
  }
  const auto summedUp = [&](const MapRange& range) {
    return check::PointedToByEntries(range) &&
           std::find(garbage.begin(), garbage.end(), map.DirectoryPath(range)) != garbage.end();
  };
  for (const MapOverlap& overlap : map.overlaps) {
    const MapKind a = map.ranges[overlap.first].kind;
    const MapKind b = map.ranges[overlap.second].kind;
    const bool valueInHeader = (a == MapKind::kHeader && b == MapKind::kValues) ||
                               (a == MapKind::kValues && b == MapKind::kHeader);
    if (summedUp(map.ranges[overlap.first]) || summedUp(map.ranges[overlap.second])) continue;
    if (!valueInHeader) mapOverlaps.emplace_back(overlap.start, overlap.length);
  }
  const check::Finding* unused = nullptr;
  for (const check::Finding& finding : report.findings) {
    const std::pair<std::uint64_t, std::uint64_t> span{finding.address, finding.length};
    if (finding.code == "orphan-directory") checkOrphans.push_back(span);
    if (finding.code == "trailing-data") checkTrailing.push_back(span);
    if (finding.code == "unused-bytes") unused = &finding;
    if (finding.code == "ifd-overlap" || finding.code == "value-overlaps-ifd" || finding.code == "value-overlap" ||
        finding.code == "value-shared" || finding.code == "data-overlap")
      checkOverlaps.push_back(span);
  }
  // Findings come sorted by address, then code; the map's by start.
  for (Spans* spans : {&mapOrphans, &mapTrailing, &mapOverlaps, &checkOrphans, &checkTrailing, &checkOverlaps})
    std::sort(spans->begin(), spans->end());
  if (mapOrphans != checkOrphans) return "the orphan directories differ";
  if (mapTrailing != checkTrailing) return "the trailing bytes differ";
  if (mapOverlaps != checkOverlaps) return "the shared bytes differ";
  if ((firstUnused == nullptr) != (unused == nullptr)) return "one says bytes are unused, the other not";
  if (unused != nullptr) {
    if (unused->address != firstUnused->start || unused->length != firstUnused->length)
      return "the first unused bytes differ";
    std::string total;
    for (const char ch : unused->message) {
      if (ch == ' ') break;
      if (ch != ',') total += ch;
    }
    if (total != std::to_string(mapUnused)) return "the unused bytes add up differently";
  }
  return {};
}

// A strict JSON reader (RFC 8259) for checking the writer's output.
class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  // The whole text is one JSON value, optionally followed by white space.
  std::string CheckDocument() {
    if (!ValidUtf8(text_)) return "JSON is not valid UTF-8";
    if (!Value(0)) return error_.empty() ? "malformed JSON" : error_;
    SkipSpace();
    if (at_ != text_.size()) return "text after the JSON value at " + std::to_string(at_);
    return {};
  }

  // Reads a JSON string literal at the start of the text into out.
  bool ReadString(std::string& out) { return String(&out); }

 private:
  static constexpr int kMaxDepth = 64;

  void SkipSpace() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r')) {
      ++at_;
    }
  }
  bool Fail(std::string message) {
    if (error_.empty()) error_ = message + " at " + std::to_string(at_);
    return false;
  }
  bool Literal(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return Fail("bad literal");
    at_ += word.size();
    return true;
  }
  static int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9') return ch - '0';
    if (ch >= 'a' && ch <= 'f') return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F') return ch - 'A' + 10;
    return -1;
  }
  bool Hex4(unsigned& code) {
    if (text_.size() - at_ < 4) return Fail("short \\u escape");
    code = 0;
    for (int k = 0; k < 4; ++k) {
      const int digit = HexDigit(text_[at_++]);
      if (digit < 0) return Fail("bad \\u escape");
      code = code * 16 + static_cast<unsigned>(digit);
    }
    return true;
  }
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | code >> 6);
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | code >> 12);
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | code >> 18);
      out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
      out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  bool String(std::string* out) {
    if (at_ >= text_.size() || text_[at_] != '"') return Fail("string expected");
    ++at_;
    while (at_ < text_.size()) {
      const auto ch = static_cast<unsigned char>(text_[at_]);
      if (ch == '"') {
        ++at_;
        return true;
      }
      if (ch < 0x20) return Fail("raw control character in string");
      if (ch != '\\') {
        const std::size_t length = Utf8Length(text_, at_);
        if (length == 0) return Fail("invalid UTF-8 in string");
        if (out) out->append(text_.substr(at_, length));
        at_ += length;
        continue;
      }
      if (++at_ >= text_.size()) return Fail("escape at end");
      const char escape = text_[at_++];
      unsigned code = 0;
      switch (escape) {
        case '"': code = '"'; break;
        case '\\': code = '\\'; break;
        case '/': code = '/'; break;
        case 'b': code = '\b'; break;
        case 'f': code = '\f'; break;
        case 'n': code = '\n'; break;
        case 'r': code = '\r'; break;
        case 't': code = '\t'; break;
        case 'u': {
          if (!Hex4(code)) return false;
          if (code >= 0xDC00 && code <= 0xDFFF) return Fail("lone low surrogate");
          if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (text_.substr(at_, 2) != "\\u") return Fail("lone high surrogate");
            at_ += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("bad surrogate pair");
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          break;
        }
        default:
          return Fail("unknown escape");
      }
      if (out) AppendUtf8(*out, code);
    }
    return Fail("unterminated string");
  }
  bool Number() {
    const std::size_t begin = at_;
    if (at_ < text_.size() && text_[at_] == '-') ++at_;
    if (at_ >= text_.size()) return Fail("bad number");
    if (text_[at_] == '0') {
      ++at_;
    } else if (text_[at_] >= '1' && text_[at_] <= '9') {
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    } else {
      return Fail("bad number");
    }
    const auto digits = [&] {
      const std::size_t first = at_;
      while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
      return at_ > first;
    };
    if (at_ < text_.size() && text_[at_] == '.' && (++at_, !digits())) return Fail("bad fraction");
    if (at_ < text_.size() && (text_[at_] == 'e' || text_[at_] == 'E')) {
      ++at_;
      if (at_ < text_.size() && (text_[at_] == '+' || text_[at_] == '-')) ++at_;
      if (!digits()) return Fail("bad exponent");
    }
    return at_ > begin;
  }
  bool Value(int depth) {
    if (depth > kMaxDepth) return Fail("nested too deep");
    SkipSpace();
    if (at_ >= text_.size()) return Fail("value expected");
    const char ch = text_[at_];
    if (ch == '{') return Object(depth);
    if (ch == '[') return Array(depth);
    if (ch == '"') return String(nullptr);
    if (ch == 't') return Literal("true");
    if (ch == 'f') return Literal("false");
    if (ch == 'n') return Literal("null");
    return Number();
  }
  bool Object(int depth) {
    ++at_;
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == '}') return ++at_, true;
    while (true) {
      SkipSpace();
      if (!String(nullptr)) return false;
      SkipSpace();
      if (at_ >= text_.size() || text_[at_++] != ':') return Fail("':' expected");
      if (!Value(depth + 1)) return false;
      SkipSpace();
      if (at_ >= text_.size()) return Fail("unterminated object");
      const char next = text_[at_++];
      if (next == '}') return true;
      if (next != ',') return Fail("',' or '}' expected");
    }
  }
  bool Array(int depth) {
    ++at_;
    SkipSpace();
    if (at_ < text_.size() && text_[at_] == ']') return ++at_, true;
    while (true) {
      if (!Value(depth + 1)) return false;
      SkipSpace();
      if (at_ >= text_.size()) return Fail("unterminated array");
      const char next = text_[at_++];
      if (next == ']') return true;
      if (next != ',') return Fail("',' or ']' expected");
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::string error_;
};

}  // namespace quorrin::checks
