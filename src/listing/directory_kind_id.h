#pragma once
// The kinds of directory the walk lists, by name: every directory's facts
// carry one, so that nothing after the walk reads a kind back out of a path.

#include <cstddef>
#include <cstdint>

namespace quorrin {

enum class DirectoryKindId : std::uint8_t {
  kMain,
  kExif,
  kGps,
  kSubIfd,
  kInteroperability,
  // A maker note (the Exif entry's), and a DNG's copy of one.
  kMakerNote,
  kDngMakerNote,
  // Directories inside maker notes.
  kNikonPreview,
  kNikonScan,
  kOlympusEquipment,
  kOlympusCameraSettings,
  kOlympusRawDevelopment,
  kOlympusRawDevelopment2,
  kOlympusImageProcessing,
  kOlympusFocusInfo,
  kOlympusRawInfo,
};
inline constexpr std::size_t kDirectoryKindCount =
    static_cast<std::size_t>(DirectoryKindId::kOlympusRawInfo) + 1;

}  // namespace quorrin
