#pragma once
// The structural check of a TIFF or DNG file: every problem found, each at
// the bytes at fault, with a stable code, a severity, the directory it lies
// in, a plain message and the document it breaks. One walk of the file
// (every directory, sub-IFDs, Interoperability and maker notes included, on
// past the listing's own stops) gives both the directories' facts and the
// file's byte map, which the layout codes read.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing.h"
#include "listing/read_file.h"
#include "model/byte_map.h"

namespace quorrin::check {

enum class Severity : std::uint8_t { kError, kWarning, kInfo };

// "error", "warning", "info".
std::string_view SeverityName(Severity severity);

struct Finding {
  std::string_view code;  // "entry-order", ...: one of the codes below
  Severity severity = Severity::kError;
  std::uint64_t address = 0;  // the bytes at fault
  std::uint64_t length = 0;
  std::string directory;  // the facts' path, "IFD0/Exif"; empty for the header and the file
  std::string message;
  std::string_view reference;  // "TIFF 6.0, Section 2", ...
};

struct CheckOptions {
  bool baselineProfile = false;  // also the TIFF 6.0 Baseline rules (code profile-baseline)
  ListingLimits limits;          // the walk's bounds; sub-IFDs are always walked
  // The byte map's bounds (ranges, image data read, the orphan search),
  // which the layout codes read: the same as quorrin-list --map's.
  MapLimits mapLimits;
  // Keep the byte map in the report (CheckReport::map), for a caller that
  // shows it beside the findings.
  bool keepMap = false;
  std::string mapTitle;  // the name the kept map gives the file
  // A file yields at most this many findings; the rest are counted in
  // CheckReport::omitted.
  std::size_t maxFindings = 10'000;
  // A directory of nonsense is one ifd-garbage finding in place of the
  // findings of its entries; with this, those are listed too.
  bool allFindings = false;
  // Another thread may set this to end the check early; the report is then
  // incomplete and says nothing reliable.
  const std::atomic<bool>* cancel = nullptr;
};

struct CheckReport {
  bool opened = true;
  std::string openError;
  std::uint64_t size = 0;
  bool headerRead = false;  // byte order and layout below are the header's
  bool littleEndian = true;
  bool bigTiff = false;
  std::vector<Finding> findings;  // sorted by address, then code
  std::size_t omitted = 0;        // findings left out past CheckOptions::maxFindings
  // The byte map the layout findings were read from, where kept
  // (CheckOptions::keepMap); of a file whose header cannot be walked, the
  // map of its header and the bytes after it.
  std::shared_ptr<const ByteMap> map;

  std::size_t Count(Severity severity) const;
};

// Checks an open stream; file names the file in messages (its title).
CheckReport CheckTIFF(ReadFile& file, const CheckOptions& options = {});
// Opens and checks the file at path; a file that cannot be opened is a report
// with opened false and the reason.
CheckReport CheckTIFF(const std::string& path, const CheckOptions& options = {});

// Takes one finding; the check counts what passes its limit.
using AddFinding = std::function<void(Finding&&)>;

// Whether a finding of bytes two ranges share (earlier, later) is left out,
// summed up elsewhere.
using SummedUp = std::function<bool(const MapRange& earlier, const MapRange& later)>;

// The file-layout findings (overlaps of directories, values and image data,
// bytes nothing points to, directories found there, trailing data), all
// read off the file's byte map, whose orphan search ran within limits.
void LayoutFindings(const ByteMap& map, const MapLimits& limits, const AddFinding& add,
                    const SummedUp& summedUp = {});

// Whether the range is one of what a directory of nonsense points to (its
// values, its image data), whose shared bytes its ifd-garbage finding sums
// up with the findings of its entries.
bool PointedToByEntries(const MapRange& range);

}  // namespace quorrin::check
