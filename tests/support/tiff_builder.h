#pragma once
// Builds small TIFF files in memory for tests: either byte order, classic or
// BigTIFF, entries with values inline or out of line, several directories,
// sub-directory pointers, and deliberate faults (raw words, offsets past the
// end, loops).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/ifd_entry.h"

namespace quorrin::testing {

class TiffBuilder {
 public:
  struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint64_t count = 0;
    std::vector<std::uint8_t> value;  // encoded in the file's byte order
    bool rawWord = false;             // value holds exactly the value field
  };

  // A BigTIFF has 8-byte offsets, counts and value fields and 20-byte entries.
  explicit TiffBuilder(bool littleEndian = true, bool bigTiff = false)
      : littleEndian_(littleEndian), bigTiff_(bigTiff) {
    bytes_ = littleEndian ? std::vector<std::uint8_t>{'I', 'I'} : std::vector<std::uint8_t>{'M', 'M'};
    if (bigTiff) {
      Put16(43);
      Put16(8);
      Put16(0);
      AppendOffset(bytes_, 0);
    } else {
      Put16(42);
      Put32(0);
    }
  }

  bool LittleEndian() const { return littleEndian_; }
  bool BigTiff() const { return bigTiff_; }
  std::size_t FieldSize() const { return bigTiff_ ? 8 : 4; }
  std::size_t EntrySize() const { return bigTiff_ ? 20 : 12; }
  std::size_t CountSize() const { return bigTiff_ ? 8 : 2; }
  // Where the first entry of the directory at ifdOffset begins.
  std::size_t FirstEntry(std::uint64_t ifdOffset) const { return ifdOffset + CountSize(); }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::string String() const { return std::string(bytes_.begin(), bytes_.end()); }
  std::size_t Size() const { return bytes_.size(); }

  // Encoders in the file's byte order.
  std::vector<std::uint8_t> Encode16(std::initializer_list<std::uint16_t> values) const {
    std::vector<std::uint8_t> out;
    for (std::uint16_t v : values) Append16(out, v);
    return out;
  }
  std::vector<std::uint8_t> Encode32(std::initializer_list<std::uint32_t> values) const {
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : values) Append32(out, v);
    return out;
  }
  std::vector<std::uint8_t> Encode64(std::initializer_list<std::uint64_t> values) const {
    std::vector<std::uint8_t> out;
    for (std::uint64_t v : values) Append64(out, v);
    return out;
  }

  // Entries.
  Entry Short(std::uint16_t tag, std::initializer_list<std::uint16_t> values) const {
    return {tag, kShort, static_cast<std::uint32_t>(values.size()), Encode16(values)};
  }
  Entry Shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values) const {
    std::vector<std::uint8_t> value;
    for (std::uint16_t v : values) Append16(value, v);
    return {tag, kShort, values.size(), value};
  }
  Entry Long(std::uint16_t tag, std::initializer_list<std::uint32_t> values) const {
    return {tag, kLong, static_cast<std::uint32_t>(values.size()), Encode32(values)};
  }
  Entry Ascii(std::uint16_t tag, std::string_view text, bool terminate = true) const {
    std::vector<std::uint8_t> value(text.begin(), text.end());
    if (terminate) value.push_back(0);
    return {tag, kAscii, static_cast<std::uint32_t>(value.size()), value};
  }
  Entry Rational(std::uint16_t tag, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> pairs,
                 std::uint16_t type = kRational) const {
    std::vector<std::uint8_t> value;
    for (const auto& [numerator, denominator] : pairs) {
      Append32(value, numerator);
      Append32(value, denominator);
    }
    return {tag, type, static_cast<std::uint32_t>(pairs.size()), value};
  }
  // Signed pairs (SRATIONAL unless another type is given).
  Entry SRational(std::uint16_t tag, std::initializer_list<std::pair<std::int32_t, std::int32_t>> pairs,
                  std::uint16_t type = 10) const {
    std::vector<std::uint8_t> value;
    for (const auto& [numerator, denominator] : pairs) {
      Append32(value, static_cast<std::uint32_t>(numerator));
      Append32(value, static_cast<std::uint32_t>(denominator));
    }
    return {tag, type, static_cast<std::uint32_t>(pairs.size()), value};
  }
  Entry Bytes(std::uint16_t tag, std::uint16_t type, std::vector<std::uint8_t> value) const {
    return {tag, type, static_cast<std::uint32_t>(value.size()), std::move(value)};
  }
  // An entry whose value field is exactly the given bytes, zero-filled to
  // the field's width.
  static Entry Raw(std::uint16_t tag, std::uint16_t type, std::uint64_t count,
                   const std::vector<std::uint8_t>& field) {
    std::vector<std::uint8_t> padded(std::max<std::size_t>(field.size(), 4), 0);
    std::copy(field.begin(), field.end(), padded.begin());
    return {tag, type, count, std::move(padded), true};
  }
  // An entry whose value field is the given word in the file's byte order.
  Entry RawWord(std::uint16_t tag, std::uint16_t type, std::uint64_t count, std::uint32_t word) const {
    return {tag, type, count, Encode32({word}), true};
  }
  // An entry whose whole value field is the given number: 4 bytes wide in a
  // classic file, 8 in a BigTIFF.
  Entry RawField(std::uint16_t tag, std::uint16_t type, std::uint64_t count, std::uint64_t value) const {
    std::vector<std::uint8_t> field;
    AppendOffset(field, value);
    return {tag, type, count, field, true};
  }

  // Appends a directory (word-aligned) with its out-of-line values after it.
  // Returns its offset. The first directory added becomes the first IFD
  // unless SetFirstIfd says otherwise.
  std::uint32_t AddIfd(const std::vector<Entry>& entries, std::uint64_t nextOffset = 0) {
    Align();
    const auto ifdOffset = static_cast<std::uint32_t>(bytes_.size());
    const std::size_t valuesStart = ifdOffset + CountSize() + EntrySize() * entries.size() + FieldSize();
    std::vector<std::uint8_t> values;
    std::vector<std::uint8_t> ifd;
    if (bigTiff_) {
      Append64(ifd, entries.size());
    } else {
      Append16(ifd, static_cast<std::uint16_t>(entries.size()));
    }
    for (const Entry& entry : entries) {
      Append16(ifd, entry.tag);
      Append16(ifd, entry.type);
      if (bigTiff_) {
        Append64(ifd, entry.count);
      } else {
        Append32(ifd, static_cast<std::uint32_t>(entry.count));
      }
      if (entry.rawWord || entry.value.size() <= FieldSize()) {
        std::vector<std::uint8_t> field = entry.value;
        field.resize(FieldSize(), 0);
        ifd.insert(ifd.end(), field.begin(), field.end());
      } else {
        if (values.size() % 2) values.push_back(0);
        AppendOffset(ifd, valuesStart + values.size());
        values.insert(values.end(), entry.value.begin(), entry.value.end());
      }
    }
    AppendOffset(ifd, nextOffset);
    bytes_.insert(bytes_.end(), ifd.begin(), ifd.end());
    bytes_.insert(bytes_.end(), values.begin(), values.end());
    if (!hasFirstIfd_) SetFirstIfd(ifdOffset);
    return ifdOffset;
  }

  // Appends count directories chained one after another, each made by
  // entriesFor(index); returns their offsets. The last one's next offset is 0.
  template <typename EntriesFor>
  std::vector<std::uint32_t> AddChain(std::size_t count, EntriesFor entriesFor) {
    std::vector<std::uint32_t> offsets;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t ifd = AddIfd(entriesFor(i));
      if (!offsets.empty()) SetNextIfd(offsets.back(), ifd);
      offsets.push_back(ifd);
    }
    return offsets;
  }

  void SetFirstIfd(std::uint64_t offset) {
    SetOffsetAt(bigTiff_ ? 8 : 4, offset);
    hasFirstIfd_ = true;
  }
  // Sets the next-IFD offset of the directory at ifdOffset.
  void SetNextIfd(std::uint64_t ifdOffset, std::uint64_t nextOffset) {
    const std::uint64_t count = bigTiff_ ? Get64At(ifdOffset) : Get16At(ifdOffset);
    SetOffsetAt(FirstEntry(ifdOffset) + EntrySize() * count, nextOffset);
  }
  // Writes an offset of the layout's width at position.
  void SetOffsetAt(std::size_t position, std::uint64_t offset) {
    std::vector<std::uint8_t> encoded;
    AppendOffset(encoded, offset);
    std::copy(encoded.begin(), encoded.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position));
  }
  // Appends raw bytes; returns their offset.
  std::uint32_t Append(const std::vector<std::uint8_t>& raw) {
    const auto offset = static_cast<std::uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return offset;
  }
  void Set32At(std::size_t offset, std::uint32_t value) {
    std::vector<std::uint8_t> encoded;
    Append32(encoded, value);
    for (std::size_t i = 0; i < 4; ++i) bytes_[offset + i] = encoded[i];
  }
  std::uint16_t Get16At(std::size_t offset) const {
    return littleEndian_ ? static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8)
                         : static_cast<std::uint16_t>(bytes_[offset] << 8 | bytes_[offset + 1]);
  }
  std::uint64_t Get64At(std::size_t offset) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      const std::uint64_t byte = bytes_[offset + (littleEndian_ ? 7 - i : i)];
      value = value << 8 | byte;
    }
    return value;
  }
  void Align() {
    if (aligned_ && bytes_.size() % 2) bytes_.push_back(0);
  }
  // Whether directories start on a word boundary (as they should); off, a
  // directory may start at an odd offset.
  void SetAligned(bool aligned) { aligned_ = aligned; }

 private:
  void Put16(std::uint16_t v) { Append16(bytes_, v); }
  void Put32(std::uint32_t v) { Append32(bytes_, v); }
  void Append16(std::vector<std::uint8_t>& out, std::uint16_t v) const {
    if (littleEndian_) {
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    } else {
      out.push_back(static_cast<std::uint8_t>(v >> 8));
      out.push_back(static_cast<std::uint8_t>(v));
    }
  }
  void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) const {
    if (littleEndian_) {
      for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    } else {
      for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }

  void Append64(std::vector<std::uint8_t>& out, std::uint64_t v) const {
    if (littleEndian_) {
      for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    } else {
      for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }
  void AppendOffset(std::vector<std::uint8_t>& out, std::uint64_t v) const {
    if (bigTiff_) {
      Append64(out, v);
    } else {
      Append32(out, static_cast<std::uint32_t>(v));
    }
  }

  bool littleEndian_;
  bool bigTiff_ = false;
  bool hasFirstIfd_ = false;
  bool aligned_ = true;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace quorrin::testing
