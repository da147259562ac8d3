#pragma once
// The structural check of a TIFF or DNG file: every problem found, each at
// the bytes at fault, with a stable code, a severity, the directory it lies
// in, a plain message and the document it breaks. The check walks the file
// with the listing (every directory, sub-IFDs and Interoperability included)
// and reads again, from the facts, what each directory holds.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing.h"
#include "listing/read_file.h"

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
  // A file yields at most this many findings; the rest are counted in
  // CheckReport::omitted.
  std::size_t maxFindings = 10'000;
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

  std::size_t Count(Severity severity) const;
};

// Checks an open stream; file names the file in messages (its title).
CheckReport CheckTIFF(ReadFile& file, const CheckOptions& options = {});
// Opens and checks the file at path; a file that cannot be opened is a report
// with opened false and the reason.
CheckReport CheckTIFF(const std::string& path, const CheckOptions& options = {});

// One range of bytes the file's structures claim, for the layout checks:
// the header, a directory, an entry's values, or image data (a strip, a
// tile, a JPEG stream). 24 bytes, since a file may claim millions of them.
enum class RangeKind : std::uint8_t { kHeader, kDirectory, kValue, kStrip, kTile, kJpeg };
struct ByteRange {
  std::uint64_t start = 0;
  std::uint64_t length = 0;

  ByteRange() = default;
  // directory: the id of the directory it belongs to; detail: a value's
  // tag, or a strip's or tile's number (kept up to 2^32 - 1).
  ByteRange(std::uint64_t at, std::uint64_t size, RangeKind kind, std::uint32_t directory,
            std::uint64_t detail = 0)
      : start(at),
        length(size),
        packed_(static_cast<std::uint32_t>(kind) << kDirectoryBits | std::min(directory, kDirectoryMask)),
        detail_(static_cast<std::uint32_t>(std::min<std::uint64_t>(detail, UINT32_MAX))) {}

  RangeKind Kind() const { return static_cast<RangeKind>(packed_ >> kDirectoryBits); }
  // kNoDirectory for the header (and past 2^29 - 2 directories).
  std::uint32_t Directory() const {
    const std::uint32_t id = packed_ & kDirectoryMask;
    return id == kDirectoryMask ? kNoDirectory : id;
  }
  std::uint16_t Tag() const { return static_cast<std::uint16_t>(detail_); }
  std::uint32_t Index() const { return detail_; }

 private:
  static constexpr unsigned kDirectoryBits = 29;
  static constexpr std::uint32_t kDirectoryMask = (std::uint32_t{1} << kDirectoryBits) - 1;
  std::uint32_t packed_ = kDirectoryMask;
  std::uint32_t detail_ = 0;
};
static_assert(sizeof(ByteRange) == 24);

// The file-layout findings (overlaps of directories, values and image data,
// bytes nothing points to, trailing data) from every range the file's
// structures claim, sorted by start (longer first); paths names the
// directories by id. Everything the layout codes say comes from here, so
// that another map of the file's bytes can take its place.
void LayoutFindings(const std::vector<ByteRange>& ranges, const std::vector<std::string>& paths,
                    ReadFile& file, const FileFacts& facts, std::vector<Finding>& out);

}  // namespace quorrin::check
