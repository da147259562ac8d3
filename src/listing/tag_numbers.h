#pragma once
// Tag numbers whose dictionary rows have a rendering of their own, and those
// whose values say where image data lies in the file.

#include <cstdint>

namespace quorrin::tag {

inline constexpr std::int64_t kBitsPerSample = 258;
inline constexpr std::int64_t kMake = 271;
inline constexpr std::int64_t kStripOffsets = 273;
inline constexpr std::int64_t kStripByteCounts = 279;
inline constexpr std::int64_t kFreeOffsets = 288;
inline constexpr std::int64_t kFreeByteCounts = 289;
inline constexpr std::int64_t kTileOffsets = 324;
inline constexpr std::int64_t kTileByteCounts = 325;
inline constexpr std::int64_t kSubIfds = 330;
inline constexpr std::int64_t kJpegInterchangeFormat = 513;
inline constexpr std::int64_t kJpegInterchangeFormatLength = 514;
inline constexpr std::int64_t kJpegQTables = 519;
inline constexpr std::int64_t kJpegDcTables = 520;
inline constexpr std::int64_t kJpegAcTables = 521;
inline constexpr std::int64_t kExifIfd = 34665;
inline constexpr std::int64_t kGpsInfoIfd = 34853;
inline constexpr std::int64_t kExifVersion = 36864;
inline constexpr std::int64_t kSubjectArea = 37396;
inline constexpr std::int64_t kMakerNote = 37500;
inline constexpr std::int64_t kUserComment = 37510;
inline constexpr std::int64_t kFlashpixVersion = 40960;
inline constexpr std::int64_t kInteroperabilityIfd = 40965;
inline constexpr std::int64_t kSubjectLocation = 41492;
inline constexpr std::int64_t kDngVersion = 50706;
inline constexpr std::int64_t kDngBackwardVersion = 50707;
inline constexpr std::int64_t kDngPrivateData = 50740;

// A SHORT value field of these tags is taken whole as ValueOffset, in every
// directory.
constexpr bool ShowsWholeWord(std::int64_t tagId) { return tagId == kBitsPerSample || tagId == kSubjectArea; }

}  // namespace quorrin::tag
