#pragma once
// One 12-byte directory entry as the entry reader delivers it.

#include <cstdint>
#include <string>

namespace quorrin {

// TIFF field type codes.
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
};

struct IfdEntry {
  std::int64_t TagId = 0;
  std::int64_t FieldType = 0;
  std::int64_t Count = 0;
  std::int64_t ValueOffset = 0;  // the value field, read as the field type says
  std::string ValueText;         // the value as text, where the reader renders it
  double ValueNumber = 0;        // RATIONAL and SRATIONAL values; otherwise 0
};

}  // namespace quorrin
