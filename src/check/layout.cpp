// The file-layout checks, from the ranges of bytes the file's structures
// claim: overlaps, bytes nothing points to, directories nothing points to,
// and data after the last byte anything points to.

#include <algorithm>

#include "check/check.h"
#include "listing/byte_map.h"
#include "listing/ifd_entry.h"
#include "listing/text_forms.h"

namespace quorrin::check {

namespace {

constexpr std::string_view kTiffIfd = "TIFF 6.0, Section 2";
constexpr std::string_view kTiffImage = "TIFF 6.0, Section 3";
// Places in bytes nothing points to tried for a directory, in one file,
// and the directories found there that are reported: bytes of a regular
// pattern (16-bit samples of 1, say) parse as a directory every few bytes.
constexpr std::uint64_t kMaxProbes = 4'000'000;
constexpr std::uint64_t kMaxOrphans = 1000;

std::uint64_t EndOf(const ByteRange& range) {
  return range.length > UINT64_MAX - range.start ? UINT64_MAX : range.start + range.length;
}

class Layouts {
 public:
  Layouts(const std::vector<std::string>& paths, ReadFile& file, const FileFacts& facts,
          std::vector<Finding>& out)
      : paths_(paths), file_(file), facts_(facts), out_(out) {}

  std::string PathOf(const ByteRange& range) const {
    return range.Directory() < paths_.size() ? paths_[range.Directory()] : std::string();
  }

  // The range as a message names it.
  std::string Label(const ByteRange& range) const {
    std::string text;
    switch (range.Kind()) {
      case RangeKind::kHeader:
        return "the header";
      case RangeKind::kDirectory:
        return PathOf(range);
      case RangeKind::kValue:
        text = "the values of tag ";
        AppendDecimalText(text, range.Tag());
        return text + " in " + PathOf(range);
      case RangeKind::kJpeg:
        return "the JPEG stream of " + PathOf(range);
      case RangeKind::kStrip:
      case RangeKind::kTile:
        text = range.Kind() == RangeKind::kTile ? "tile " : "strip ";
        return text + GroupedText(range.Index()) + " of " + PathOf(range);
    }
    return text;
  }

  void Overlap(const ByteRange& earlier, const ByteRange& later) {
    const std::uint64_t end = std::min(EndOf(earlier), EndOf(later));
    const std::uint64_t length = end - later.start;
    const auto either = [&](RangeKind kind) { return earlier.Kind() == kind || later.Kind() == kind; };
    const auto isData = [](const ByteRange& range) { return range.Kind() >= RangeKind::kStrip; };
    std::string_view code;
    Severity severity = Severity::kError;
    std::string_view reference = kTiffIfd;
    if (isData(earlier) || isData(later)) {
      code = "data-overlap";
      reference = kTiffImage;
    } else if (either(RangeKind::kValue)) {
      if (either(RangeKind::kHeader)) return;  // value-in-header says so
      if (either(RangeKind::kDirectory)) {
        code = "value-overlaps-ifd";
      } else if (earlier.start == later.start && earlier.length == later.length) {
        code = "value-shared";
        severity = Severity::kInfo;
      } else {
        code = "value-overlap";
      }
    } else {
      code = "ifd-overlap";
    }
    std::string message;
    if (code == "value-shared") {
      message = "The values of tag " + std::to_string(later.Tag()) + " in " + PathOf(later) +
                " are the values of tag " + std::to_string(earlier.Tag()) + " in " + PathOf(earlier) + ".";
    } else {
      message = Label(later) + " shares " + GroupedText(length) + (length == 1 ? " byte" : " bytes") +
                " with " + Label(earlier) + ".";
      message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    }
    out_.push_back({code, severity, later.start, length, PathOf(later), std::move(message), reference});
  }

  // Reports each directory that parses in the bytes from start to end,
  // which nothing points to: at their first byte, then at each even offset,
  // as the byte map looks for them, while places to try are left.
  void FindOrphans(std::uint64_t start, std::uint64_t end) {
    const LayoutSizes sizes = SizesOf(facts_.bigTiff ? Layout::kBigTiff : Layout::kClassic);
    const std::uint64_t smallest = sizes.entryCount + sizes.entry + sizes.offset;
    std::uint64_t offset = start;
    while (offset < end && end - offset >= smallest) {
      if (probes_ == kMaxProbes || orphans_ == kMaxOrphans) {
        unsearched_ += end - offset;
        return;
      }
      ++probes_;
      if (ParseOrphanDirectory(file_, facts_, offset, end, orphan_)) {
        ++orphans_;
        const std::uint64_t entries = orphan_.entries.size();
        out_.push_back({"orphan-directory", Severity::kWarning, offset, orphan_.length, "",
                        "Bytes at " + HexText(offset) + " that nothing points to parse as a directory of " +
                            GroupedText(entries) + (entries == 1 ? " entry." : " entries."),
                        kTiffIfd});
        offset += orphan_.length;
      } else {
        offset += offset % 2 != 0 ? 1 : 2;
      }
    }
  }

  void Unclaimed(const std::vector<ByteRange>& ranges) {
    std::uint64_t covered = 0;  // the end of the bytes claimed so far
    std::uint64_t unused = 0;
    std::uint64_t places = 0;
    std::uint64_t firstStart = 0;
    std::uint64_t firstLength = 0;
    const auto gap = [&](std::uint64_t start, std::uint64_t end) {
      if (end - start <= 1) return;  // a pad byte
      FindOrphans(start, end);
      if (end == file_.Length()) return;
      unused += end - start;
      if (places++ == 0) {
        firstStart = start;
        firstLength = end - start;
      }
    };
    for (const ByteRange& range : ranges) {
      if (range.length == 0 || range.start >= file_.Length()) continue;
      if (range.start > covered) gap(covered, range.start);
      covered = std::max(covered, std::min(EndOf(range), file_.Length()));
    }
    if (covered < file_.Length()) gap(covered, file_.Length());
    if (places > 0) {
      out_.push_back({"unused-bytes", Severity::kInfo, firstStart, firstLength, "",
                      GroupedText(unused) + " bytes in " + GroupedText(places) +
                          (places == 1 ? " place" : " places") +
                          " are not pointed to by anything; the first " + GroupedText(firstLength) + " at " +
                          HexText(firstStart) + ".",
                      kTiffIfd});
    }
    if (unsearched_ > 0) {
      out_.push_back({"ifd-limit", Severity::kInfo, 0, 0, "",
                      "The search for directories that nothing points to stopped after " +
                          (orphans_ == kMaxOrphans ? "finding " + GroupedText(kMaxOrphans)
                                                   : "trying " + GroupedText(kMaxProbes) + " places") +
                          "; " + GroupedText(unsearched_) + " bytes were not searched.",
                      kTiffIfd});
    }
    if (covered + 1 < file_.Length()) {
      const std::uint64_t trailing = file_.Length() - covered;
      out_.push_back({"trailing-data", Severity::kInfo, covered, trailing, "",
                      GroupedText(trailing) + " bytes follow the last byte anything points to, at " +
                          HexText(covered) + ".",
                      kTiffIfd});
    }
  }

 private:
  const std::vector<std::string>& paths_;
  ReadFile& file_;
  FileFacts facts_;
  std::vector<Finding>& out_;
  OrphanDirectory orphan_;
  std::uint64_t probes_ = 0;
  std::uint64_t orphans_ = 0;
  std::uint64_t unsearched_ = 0;  // bytes nothing points to left when the places ran out
};

}  // namespace

void LayoutFindings(const std::vector<ByteRange>& ranges, const std::vector<std::string>& paths,
                    ReadFile& file, const FileFacts& facts, std::vector<Finding>& out) {
  Layouts layouts(paths, file, facts, out);
  const ByteRange* widest = nullptr;
  std::uint64_t widestEnd = 0;
  for (const ByteRange& range : ranges) {
    if (range.length == 0) continue;
    if (widest != nullptr && range.start < widestEnd) layouts.Overlap(*widest, range);
    if (widest == nullptr || EndOf(range) > widestEnd) {
      widest = &range;
      widestEnd = EndOf(range);
    }
  }
  layouts.Unclaimed(ranges);
}

}  // namespace quorrin::check
