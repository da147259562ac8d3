#pragma once
// One directory entry as the entry reader delivers it, and the two layouts
// of a directory: classic TIFF (12-byte entries) and BigTIFF (20-byte ones).

#include <array>
#include <cstdint>
#include <string>

namespace quorrin {

// TIFF field type codes, with IFD (13) and BigTIFF's 64-bit types.
enum FieldTypeCode : std::int64_t {
  kByte = 1,
  kAscii = 2,
  kShort = 3,
  kLong = 4,
  kRational = 5,
  kSByte = 6,
  kUndefined = 7,
  kSShort = 8,
  kSLong = 9,
  kSRational = 10,
  kFloat = 11,
  kDouble = 12,
  kIfd = 13,
  kLong8 = 16,
  kSLong8 = 17,
  kIfd8 = 18,
};

// The size of one value of a field type; 0 for a code that names no type.
constexpr std::uint64_t FieldTypeSize(std::int64_t fieldType) {
  switch (fieldType) {
    case kByte:
    case kAscii:
    case kSByte:
    case kUndefined:
      return 1;
    case kShort:
    case kSShort:
      return 2;
    case kLong:
    case kSLong:
    case kFloat:
    case kIfd:
      return 4;
    case kRational:
    case kSRational:
    case kDouble:
    case kLong8:
    case kSLong8:
    case kIfd8:
      return 8;
    default:
      return 0;
  }
}

// Where the sizes of a file's directories differ: its offsets, entry counts,
// value counts and value fields are 4 bytes wide in a classic file (counts of
// entries 2) and 8 bytes wide in a BigTIFF.
enum class Layout { kClassic, kBigTiff };

struct LayoutSizes {
  std::uint64_t offset;      // an IFD offset, an entry's Count, and a value field
  std::uint64_t entryCount;  // the count at the start of a directory
  std::uint64_t entry;       // one entry: tag (2), type (2), Count, value field
  // Where an entry's Count and value field begin within it.
  constexpr std::uint64_t CountStart() const { return 4; }
  constexpr std::uint64_t FieldStart() const { return entry - offset; }
};

// The one table of the two layouts' sizes.
constexpr LayoutSizes SizesOf(Layout layout) {
  return layout == Layout::kClassic ? LayoutSizes{4, 2, 12} : LayoutSizes{8, 8, 20};
}

struct IfdEntry {
  std::int64_t TagId = 0;
  std::int64_t FieldType = 0;
  std::uint64_t Count = 0;
  std::int64_t ValueOffset = 0;  // the value field, read as the field type says
  std::string ValueText;         // the value as text, where the reader renders it
  double ValueNumber = 0;        // RATIONAL and SRATIONAL values; otherwise 0

  // The value field's bytes as they stand in the file (4 of them in a classic
  // file, 8 in a BigTIFF) and where they stand, for renderings that take
  // their values from the field itself.
  std::array<std::uint8_t, 8> Field{};
  std::uint64_t FieldAddress = 0;
  Layout layout = Layout::kClassic;
  // What the value field's offsets count from: 0, but for a directory with
  // an offset base of its own.
  std::uint64_t Base = 0;
};

}  // namespace quorrin
