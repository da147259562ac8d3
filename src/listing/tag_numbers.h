#pragma once
// Tag numbers that the entry reader and the walks treat specially.

#include <cstdint>

namespace quorrin::tag {

inline constexpr std::int64_t kBitsPerSample = 258;
inline constexpr std::int64_t kExifIfd = 34665;
inline constexpr std::int64_t kGpsInfoIfd = 34853;
inline constexpr std::int64_t kExifVersion = 36864;
inline constexpr std::int64_t kSubjectArea = 37396;
inline constexpr std::int64_t kUserComment = 37510;
inline constexpr std::int64_t kFlashpixVersion = 40960;
inline constexpr std::int64_t kSubjectLocation = 41492;
inline constexpr std::int64_t kDngVersion = 50706;
inline constexpr std::int64_t kDngBackwardVersion = 50707;

}  // namespace quorrin::tag
