// The rules of Exif and GPS directories: their versions.

#include <algorithm>

#include "check/checker.h"

namespace quorrin::check::internal {

// Checks only the version entry of an Exif or a GPS directory and adds at most one warning for
// each directory. Other kinds of directory draw nothing. A missing entry is reported at the
// directory's count field, because there is no entry to point at. A malformed entry is reported at
// its own address.
void Checker::CheckExifAndGps(const Directory& directory) {
  const std::string& path = directory.facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  if (directory.kind == Kind::kExif) {
    const Entry* version = directory.Find(tag::kExifVersion);
    bool digits = false;
    // The digit test runs only when the entry holds exactly 4 readable values. A shorter, longer
    // or unreadable entry keeps digits false and so draws the second warning.
    if (version != nullptr && version->count == 4 && version->readable) {
      digits = std::all_of(version->field.begin(), version->field.begin() + 4,
                           [](std::uint8_t c) { return c >= '0' && c <= '9'; });
    }
    if (version == nullptr) {
      Add("exif-version", Severity::kWarning, directory.facts.offset, sizes.entryCount, path,
          path + " has no Exif version (36864).", kExifVersionReference);
    } else if (!digits) {
      Add("exif-version", Severity::kWarning, version->address, sizes.entry, path,
          "The Exif version (36864) is not 4 ASCII digits.", kExifVersionReference);
    }
  } else if (directory.kind == Kind::kGps) {
    const Entry* version = directory.Find(tag::kGpsVersionId);
    if (version == nullptr) {
      Add("gps-version", Severity::kWarning, directory.facts.offset, sizes.entryCount, path,
          path + " has no GPS version (0).", kGpsReference);
    } else if (version->count != 4 || version->type != kByte) {
      Add("gps-version", Severity::kWarning, version->address, sizes.entry, path,
          "The GPS version (0) is not 4 bytes.", kGpsReference);
    }
  }
}

}  // namespace quorrin::check::internal
