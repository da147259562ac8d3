// The rules of the file's header: its byte order, its identifier, BigTIFF's
// offset size, and where its first IFD offset points.

#include <array>

#include "check/checker.h"

namespace quorrin::check::internal {

namespace {

constexpr std::uint16_t kLittleEndianMark = 0x4949;
constexpr std::uint16_t kBigEndianMark = 0x4D4D;
constexpr std::uint16_t kClassicIdentifier = 42;
constexpr std::uint16_t kBigTiffIdentifier = 43;

}  // namespace

// Validates the header in order: mark, identifier, size, BigTIFF fields, then the first offset. It
// returns false at the first fault that leaves no first IFD to walk. On true, firstOffset is
// nonzero and the file holds at least its directory's count field. An offset inside the header is
// reported but still returned.
bool Checker::CheckHeader(std::uint64_t& firstOffset) {
  const std::uint64_t size = file_.Length();
  // The buffer is zero-filled, so any bytes the read does not fill decode as 0.
  std::array<std::uint8_t, kBigTiffHeaderSize> header{};
  file_.SetPosition(0);
  file_.ReadBytes(header.data(), header.size());
  // A 2- or 3-byte file gets the short-header error but still has its mark read, so a wrong mark
  // is reported as well. Below 2 bytes there is no mark to read.
  if (size < 4) {
    Add("header-short", Severity::kError, 0, size, "",
        "The file is " + Plural(size, "byte", "bytes") + " long, shorter than a TIFF header (8 bytes).",
        kTiffHeader);
    if (size < 2) return false;
  }
  // Both marks repeat one byte, so the byte order used to decode them does not change the
  // comparison.
  const auto mark = static_cast<std::uint16_t>(DecodeUnsigned<2>(header.data(), false));
  if (mark != kLittleEndianMark && mark != kBigEndianMark) {
    std::string message = "The file starts with ";
    AppendHexText(message, mark);
    message += ", neither \"II\" (little-endian) nor \"MM\" (big-endian).";
    Add("header-byte-order", Severity::kError, 0, 2, "", std::move(message), kTiffHeader);
    return false;
  }
  // A file of 2 or 3 bytes with a valid mark was already reported as short, and there is nothing
  // more to read.
  if (size < 4) return false;
  const bool little = mark == kLittleEndianMark;
  report_.headerRead = true;
  report_.littleEndian = little;
  const auto identifier = static_cast<std::uint16_t>(DecodeUnsigned<2>(header.data() + 2, little));
  if (identifier != kClassicIdentifier && identifier != kBigTiffIdentifier) {
    Add("header-identifier", Severity::kError, 2, 2, "",
        "The identifier is " + GroupedText(identifier) + ", neither 42 (TIFF) nor 43 (BigTIFF).",
        kTiffHeader);
    return false;
  }
  bigTiff_ = identifier == kBigTiffIdentifier;
  report_.bigTiff = bigTiff_;
  if (size < HeaderSize()) {
    if (size >= 4) {
      Add("header-short", Severity::kError, 0, size, "",
          "The file is " + Plural(size, "byte", "bytes") + " long, shorter than " +
              (bigTiff_ ? "a BigTIFF header (16 bytes)." : "a TIFF header (8 bytes)."),
          bigTiff_ ? kBigTiff : kTiffHeader);
    }
    return false;
  }
  if (bigTiff_) {
    const std::uint64_t offsetSize = DecodeUnsigned<2>(header.data() + 4, little);
    const std::uint64_t reserved = DecodeUnsigned<2>(header.data() + 6, little);
    // Bytes 4-5 must hold 8 and bytes 6-7 must hold 0. Either mismatch reports both values in one
    // finding.
    if (offsetSize != 8 || reserved != 0) {
      Add("bigtiff-header", Severity::kError, 4, 4, "",
          "The BigTIFF offset size is " + GroupedText(offsetSize) + " (must be 8) and the reserved word " +
              GroupedText(reserved) + " (must be 0).",
          kBigTiff);
      return false;
    }
    firstOffset = DecodeUnsigned<8>(header.data() + 8, little);
  } else {
    firstOffset = DecodeUnsigned<4>(header.data() + 4, little);
  }
  // The first-offset field starts where its length ends: 4 bytes at 4 in classic TIFF, 8 bytes at
  // 8 in BigTIFF.
  const std::uint64_t fieldAddress = bigTiff_ ? 8 : 4;
  const std::uint64_t fieldLength = bigTiff_ ? 8 : 4;
  const LayoutSizes sizes = SizesOf(bigTiff_ ? Layout::kBigTiff : Layout::kClassic);
  if (firstOffset == 0) {
    Add("first-ifd-zero", Severity::kError, fieldAddress, fieldLength, "",
        "The first IFD offset is 0: the file holds no image.", kTiffHeader);
    return false;
  }
  if (firstOffset < HeaderSize()) {
    Add("first-ifd-in-header", Severity::kError, fieldAddress, fieldLength, "",
        "The first IFD offset, " + AddressText(firstOffset) + ", points inside the header.", kTiffHeader);
  }
  // Only the directory's entry count has to fit at firstOffset for the header to pass.
  if (!file_.Contains(firstOffset, sizes.entryCount)) {
    Add("first-ifd-past-end", Severity::kError, fieldAddress, fieldLength, "",
        "The first IFD offset, " + AddressText(firstOffset) + ", points past the end of the file (" +
            Plural(size, "byte", "bytes") + ").",
        kTiffHeader);
    return false;
  }
  return true;
}

}  // namespace quorrin::check::internal
