// The file-layout checks, read off the file's byte map: the pairs of ranges
// that share bytes, the bytes nothing points to, the directories found in
// them and the bytes after the last one anything points to. The map decides
// every byte once, so a byte is unused, trailing, orphaned or shared here
// exactly when the map says so.

#include <algorithm>
#include <cctype>

#include "check/check.h"
#include "listing/dictionary.h"
#include "listing/text_forms.h"
#include "model/byte_map.h"

namespace quorrin::check {

namespace {

constexpr std::string_view kTiffIfd = "TIFF 6.0, Section 2";
constexpr std::string_view kTiffImage = "TIFF 6.0, Section 3";

// What a range is to the layout codes.
enum class Part : std::uint8_t { kHeader, kDirectory, kValue, kData };

// Folds the byte map's kinds into the four parts that choose an overlap's code; any kind not
// listed counts as a directory.
Part PartOf(MapKind kind) {
  switch (kind) {
    case MapKind::kHeader:
      return Part::kHeader;
    case MapKind::kValues:
      return Part::kValue;
    case MapKind::kStrips:
    case MapKind::kTiles:
    case MapKind::kImageData:
    case MapKind::kFree:
    case MapKind::kNotePreview:
      return Part::kData;
    default:  // counts, entries, next offsets, a maker note's header, orphan directories
      return Part::kDirectory;
  }
}

// Counted(1, "byte", "bytes") gives "1 byte"; any other count takes the plural form.
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
  return GroupedText(count) + " " + std::string(count == 1 ? one : many);
}

// "strip 3", "strips 0-41".
std::string Indexed(std::string_view one, std::string_view many, const MapRange& range) {
  // A range that covers one index uses the singular word, as in "strip 3"; otherwise it gives
  // "strips 0-41".
  std::string text(range.first == range.last ? one : many);
  text += ' ';
  text += GroupedText(range.first);
  if (range.last != range.first) {
    text += '-';
    text += GroupedText(range.last);
  }
  return text;
}

// Turns a ByteMap into findings through the add callback. It holds references to the map and both
// callbacks, so they must outlive it. LayoutFindings calls Overlaps and then Unclaimed, so
// findings arrive in that order.
class Layouts {
 public:
  Layouts(const ByteMap& map, const AddFinding& add, const SummedUp& summedUp)
      : map_(map), add_(add), summedUp_(summedUp) {}

  void Overlaps() {
    for (const MapOverlap& overlap : map_.overlaps) {
      Overlap(map_.ranges[overlap.first], map_.ranges[overlap.second], overlap);
    }
    // The list of overlaps is capped while overlapCount counts every pair, so one info finding
    // says how many were left out.
    if (map_.overlapCount > map_.overlaps.size()) {
      add_({"ifd-limit", Severity::kInfo, 0, 0, "",
            "Only the first " + GroupedText(map_.overlaps.size()) + " of the " +
                GroupedText(map_.overlapCount) + " pairs of ranges that share bytes are reported.",
            kTiffIfd});
    }
  }

  // One pass over the ranges gives each orphan directory and each trailing range its own finding.
  // Unused ranges are summed into a single finding placed at the first of them.
  void Unclaimed(const MapLimits& limits) {
    std::uint64_t unused = 0;
    std::uint64_t places = 0;
    const MapRange* first = nullptr;
    std::uint64_t orphans = 0;
    for (const MapRange& range : map_.ranges) {
      switch (range.kind) {
        case MapKind::kUnused:
          unused += range.length;
          // places++ == 0 is true only for the first unused range, whose place the finding points
          // to.
          if (places++ == 0) first = &range;
          break;
        case MapKind::kOrphanDirectory:
          ++orphans;
          add_({"orphan-directory", Severity::kWarning, range.start, range.length, "",
                "Bytes at " + AddressText(range.start) + " that nothing points to parse as a directory of " +
                    Counted(range.first, "entry", "entries") + CopyOf(range) + ".",
                kTiffIfd});
          break;
        case MapKind::kTrailing:
          add_({"trailing-data", Severity::kInfo, range.start, range.length, "",
                GroupedText(range.length) + " bytes follow the last byte anything points to, at " +
                    AddressText(range.start) + ".",
                kTiffIfd});
          break;
        default:
          break;
      }
    }
    if (first != nullptr) {
      add_({"unused-bytes", Severity::kInfo, first->start, first->length, "",
            GroupedText(unused) + " bytes in " + Counted(places, "place", "places") +
                " are not pointed to by anything; the first " + GroupedText(first->length) + " at " +
                AddressText(first->start) + ".",
            kTiffIfd});
    }
    if (map_.unsearched > 0) {
      add_({"ifd-limit", Severity::kInfo, 0, 0, "",
            "The search for directories that nothing points to stopped after " +
                (orphans >= limits.maxOrphans ? "finding " + GroupedText(limits.maxOrphans)
                                              : "trying " + GroupedText(limits.maxProbes) + " places") +
                "; " + GroupedText(map_.unsearched) + " bytes were not searched.",
            kTiffIfd});
    }
    if (map_.rangesLeftOut > 0) {
      add_({"ifd-limit", Severity::kInfo, 0, 0, "",
            Counted(map_.rangesLeftOut, "range", "ranges") +
                " of image data were left out of the layout checks: the limit of ranges read for one file.",
            kTiffIfd});
    }
  }

 private:
  std::string PathOf(const MapRange& range) const { return std::string(map_.DirectoryPath(range)); }

  // ": an earlier copy of IFD0; Image description and Date Time differ",
  // where the orphan is one: its old values stay readable in the file.
  std::string CopyOf(const MapRange& orphan) const {
    const auto copy = std::find_if(map_.copies.begin(), map_.copies.end(),
                                   [&](const OrphanCopy& c) { return c.orphan == orphan.directory; });
    // Gives no copy text when there is no match or when the live index is outside the directory
    // list.
    if (copy == map_.copies.end() || copy->live >= map_.directories.size()) return {};
    std::string text = ": an earlier copy of " + map_.directories[copy->live];
    if (copy->differ.empty()) return text + ", with the same values";
    text += "; ";
    for (std::size_t i = 0; i < copy->differ.size(); ++i) {
      // Joins the differing names as "A", "A and B" or "A, B and C".
      if (i > 0) text += i + 1 == copy->differ.size() ? " and " : ", ";
      const tags::TagInfo* info = tags::FindTag(tags::kMainDictionary, copy->differ[i]);
      if (info != nullptr) {
        text += info->name;
      } else {
        // A tag missing from the main dictionary is named by its number.
        text += "Tag " + std::to_string(copy->differ[i]);
      }
    }
    return text + (copy->differ.size() == 1 ? " differs" : " differ");
  }

  // The range as a message names it.
  std::string Label(const MapRange& range) const {
    switch (range.kind) {
      case MapKind::kHeader:
        return "the header";
      case MapKind::kValues:
        return "the values of tag " + std::to_string(range.first) + " in " + PathOf(range);
      case MapKind::kNoteHeader:
        return "the maker note header of " + PathOf(range);
      case MapKind::kStrips:
        return Indexed("strip", "strips", range) + " of " + PathOf(range);
      case MapKind::kTiles:
        return Indexed("tile", "tiles", range) + " of " + PathOf(range);
      case MapKind::kFree:
        return Indexed("free block", "free blocks", range) + " of " + PathOf(range);
      case MapKind::kImageData:
        return "the JPEG data of " + PathOf(range);
      case MapKind::kNotePreview:
        return "the preview image of " + PathOf(range);
      default:
        // A directory past the end of the file, which no walk entered, has no path.
        return range.directory == kNoDirectory ? "the directory at " + AddressText(range.start) : PathOf(range);
    }
  }

  // Whether the label names more than one thing: "the values", "strips 0-41".
  static bool Plural(const MapRange& range) {
    switch (range.kind) {
      case MapKind::kValues:
        return true;
      case MapKind::kStrips:
      case MapKind::kTiles:
      case MapKind::kFree:
        return range.first != range.last;
      default:
        return false;
    }
  }

  // Chooses the most specific code for the pair. Any data range gives data-overlap. Values against
  // the header are skipped. Values against a directory give value-overlaps-ifd. Two value ranges
  // with equal start and length give info value-shared, and other value pairs give value-overlap.
  // The remaining header and directory pairs give ifd-overlap.
  void Overlap(const MapRange& earlier, const MapRange& later, const MapOverlap& overlap) {
    // When a SummedUp callback is set and claims the pair, no finding is added here.
    if (summedUp_ && summedUp_(earlier, later)) return;
    const Part a = PartOf(earlier.kind);
    const Part b = PartOf(later.kind);
    const auto either = [&](Part part) { return a == part || b == part; };
    std::string_view code;
    Severity severity = Severity::kError;
    std::string_view reference = kTiffIfd;
    if (either(Part::kData)) {
      code = "data-overlap";
      reference = kTiffImage;
    } else if (either(Part::kValue)) {
      if (either(Part::kHeader)) return;  // value-in-header says so
      if (either(Part::kDirectory)) {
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
      message = "The values of tag " + std::to_string(later.first) + " in " + PathOf(later) +
                " are the values of tag " + std::to_string(earlier.first) + " in " + PathOf(earlier) + ".";
    } else {
      message = Label(later) + (Plural(later) ? " share " : " shares ") +
                Counted(overlap.length, "byte", "bytes") + " with " + Label(earlier) + ".";
      // Labels start in lower case, so the first letter is raised: "strips 0-41 of IFD0 share…"
      // becomes "Strips…".
      message[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(message[0])));
    }
    // The finding covers just the shared bytes and is filed under the later range's path.
    add_({code, severity, overlap.start, overlap.length, PathOf(later), std::move(message), reference});
  }

  const ByteMap& map_;
  const AddFinding& add_;
  const SummedUp& summedUp_;
};

}  // namespace

// True for the kinds located through entries' values: values, strips, tiles, JPEG data, free
// blocks and note previews. Every other kind gives false.
bool PointedToByEntries(const MapRange& range) {
  switch (range.kind) {
    case MapKind::kValues:
    case MapKind::kStrips:
    case MapKind::kTiles:
    case MapKind::kImageData:
    case MapKind::kFree:
    case MapKind::kNotePreview:
      return true;
    default:
      return false;
  }
}

// Runs the overlap findings first and the unclaimed-byte findings second, all through add.
void LayoutFindings(const ByteMap& map, const MapLimits& limits, const AddFinding& add,
                    const SummedUp& summedUp) {
  Layouts layouts(map, add, summedUp);
  layouts.Overlaps();
  layouts.Unclaimed(limits);
}

}  // namespace quorrin::check
