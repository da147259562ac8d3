/*
 * Renders IFD entry values as cell text: numbers by field type, 16-bit sample lists, signed
 * rational lists, a single signed rational and user comments. Values that fit in the entry's value
 * field are decoded from the field bytes already read. Other values are read from the stream after
 * SavedPosition moves it to ValuesAddress. BoundedList joins values and stops before the text
 * passes kMaxCellText, while AppendValuesAt stops at the end of the file; either cut appends
 * kEllipsis.
 */
#include "listing/readers.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

#include "listing/read_tag.h"
#include "listing/text_forms.h"

namespace quorrin::tags {

namespace {

// A user comment's character code fills this many bytes ahead of its text.
constexpr std::size_t kCommentCodeSize = 8;
constexpr std::size_t kShortSize = 2;

// Appends value texts joined by a separator, bounded by the cell limit.
class BoundedList {
 public:
  // Both members are references or views, so out and the separator must outlive the list; callers
  // pass string literals as separators.
  BoundedList(std::string& out, std::string_view separator) : out_(out), separator_(separator) {}

  // Appends one value's text; false (and the list ended by kEllipsis) when
  // the cell has no room for it.
  bool Append(std::string_view value) {
    // empty_ tracks this list rather than out, so no separator goes before the first value even
    // when out already holds text. With out at 10 bytes, ", " and "1.5", the check is 10 + 2 + 3 =
    // 15 against the limit.
    const std::size_t separatorSize = empty_ ? 0 : separator_.size();
    if (out_.size() + separatorSize + value.size() > kMaxCellText) {
      CutShort();
      return false;
    }
    if (!empty_) out_ += separator_;
    out_ += value;
    empty_ = false;
    return true;
  }
  // No room check is made here, so the finished text can pass kMaxCellText by the size of
  // kEllipsis.
  void CutShort() { out_ += kEllipsis; }

 private:
  std::string& out_;
  std::string_view separator_;
  bool empty_ = true;
};

// Reads count values from the stream's position, each appended by
// appendValue, until the file or the cell runs out.
template <typename AppendValue>
void AppendValuesAt(ReadFile& file, std::uint64_t count, BoundedList& list, AppendValue appendValue) {
  std::string value;
  for (std::uint64_t i = 0; i < count; ++i) {
    // Only the start of each value is checked; a value that begins inside the file is still handed
    // to appendValue.
    if (file.Position() >= file.Length()) {
      list.CutShort();
      return;
    }
    value.clear();
    // appendValue reads from the stream itself, and its advance is what moves the loop on to the
    // next value.
    appendValue(value);
    if (!list.Append(value)) return;
  }
}

double ReadSignedRational(ReadFile& file) {
  const std::int32_t numerator = file.ReadS32();
  const std::int32_t denominator = file.ReadS32();
  return static_cast<double>(numerator) / static_cast<double>(denominator);
}

}  // namespace

// bytes must hold the type's full width: 8 bytes for SRATIONAL, DOUBLE and the 64-bit types.
void AppendNumberOfType(const ReadFile& file, std::int64_t fieldType, const std::uint8_t* bytes,
                        std::string& out) {
  switch (fieldType) {
    case kByte:
      AppendDecimalText(out, bytes[0]);
      return;
    case kSByte:
      AppendDecimalText(out, static_cast<std::int8_t>(bytes[0]));
      return;
    case kShort:
      AppendDecimalText(out, file.Decode16(bytes));
      return;
    case kSShort:
      AppendDecimalText(out, static_cast<std::int16_t>(file.Decode16(bytes)));
      return;
    case kLong:
    case kIfd:
      AppendDecimalText(out, file.Decode32(bytes));
      return;
    case kSLong:
      AppendDecimalText(out, static_cast<std::int32_t>(file.Decode32(bytes)));
      return;
    case kSRational: {
      const auto numerator = static_cast<std::int32_t>(file.Decode32(bytes));
      const auto denominator = static_cast<std::int32_t>(file.Decode32(bytes + 4));
      AppendDoubleText(out, static_cast<double>(numerator) / static_cast<double>(denominator));
      return;
    }
    // Byte order is applied to the 32-bit word before bit_cast reinterprets its bits as a float.
    case kFloat:
      AppendDoubleText(out, std::bit_cast<float>(file.Decode32(bytes)));
      return;
    case kDouble:
      AppendDoubleText(out, std::bit_cast<double>(file.Decode64(bytes)));
      return;
    // Printed unsigned, so values above INT64_MAX keep their magnitude.
    case kLong8:
    case kIfd8:
      AppendUnsignedText(out, file.Decode64(bytes));
      return;
    case kSLong8:
      AppendDecimalText(out, static_cast<std::int64_t>(file.Decode64(bytes)));
      return;
    default:
      return;
  }
}

void AppendSampleList(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out) {
  if (entry.Count == 0) return;
  // With an 8-byte Field this is 8 / 2 / 2 = 2 values in a classic file and 8 / 2 / 1 = 4 in a
  // BigTIFF.
  const std::size_t inField = entry.Field.size() / kShortSize / (entry.layout == Layout::kClassic ? 2 : 1);
  if (entry.Count <= inField) {
    // Values that fit are taken from the field itself, whatever the type.
    for (std::size_t i = 0; i < entry.Count; ++i) {
      if (i > 0) out += ',';
      AppendDecimalText(out, file.Decode16(entry.Field.data() + kShortSize * i));
    }
    return;
  }
  // saved must live until the reads below finish, because they depend on the position it sets.
  SavedPosition saved(positions, file, ValuesAddress(entry));
  BoundedList list(out, ",");
  AppendValuesAt(file, entry.Count, list,
                 [&file](std::string& value) { AppendDecimalText(value, file.ReadS16()); });
}

void AppendRationalList(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out) {
  if (entry.Count == 0) return;
  SavedPosition saved(positions, file, ValuesAddress(entry));
  BoundedList list(out, ", ");
  AppendValuesAt(file, entry.Count, list,
                 [&file](std::string& value) { AppendDoubleText(value, ReadSignedRational(file)); });
}

void AppendSingleRational(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out) {
  SavedPosition saved(positions, file, ValuesAddress(entry));
  // An address at or past the end of the file shows only kEllipsis.
  if (file.Position() >= file.Length()) {
    out += kEllipsis;  // no value begins inside the file
    return;
  }
  AppendDoubleText(out, ReadSignedRational(file));
}

void AppendComment(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out) {
  const std::uint64_t offset = ValuesAddress(entry);
  SavedPosition saved(positions, file, offset);
  std::array<std::uint8_t, kCommentCodeSize> code;
  file.ReadBytes(code.data(), code.size());
  // The eight bytes are tested as read, before any text conversion.
  if (std::all_of(code.begin(), code.end(), [](std::uint8_t byte) { return byte == 0; })) {
    out += "Undefined";
    return;
  }
  // A code that was read holds a byte of the file, so offset + 8 cannot wrap.
  AppendInlineText(code.data(), code.size(), out);
  out += ": ";
  // A Count of 8 or less shows just the code and ": ". A Count of 20 reads 12 text bytes from
  // offset + 8.
  if (entry.Count > kCommentCodeSize) {
    AppendTextAt(file, offset + kCommentCodeSize, entry.Count - kCommentCodeSize, out);
  }
}

void AppendValuesByType(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out) {
  // The entry reader has already rendered these types into ValueText.
  if (entry.FieldType == kAscii || entry.FieldType == kRational) {
    out += entry.ValueText;
    return;
  }
  const std::uint64_t size = FieldTypeSize(entry.FieldType);
  // A size of 0 marks an unknown type code.
  if (entry.FieldType == kUndefined || size == 0 || entry.Count == 0) return;
  BoundedList list(out, ",");
  std::string value;
  if (!ValueFieldHoldsOffset(entry)) {
    for (std::uint64_t i = 0; i < entry.Count; ++i) {
      value.clear();
      // Value i starts size * i bytes into the field. A classic SHORT with Count 2 reads its
      // values at bytes 0 and 2.
      AppendNumberOfType(file, entry.FieldType, entry.Field.data() + size * i, value);
      if (!list.Append(value)) return;
    }
    return;
  }
  SavedPosition saved(positions, file, ValuesAddress(entry));
  // Eight bytes is the widest field type's size, so the buffer can hold any one value.
  std::array<std::uint8_t, 8> bytes{};
  AppendValuesAt(file, entry.Count, list, [&](std::string& text) {
    file.ReadBytes(bytes.data(), static_cast<std::size_t>(size));
    AppendNumberOfType(file, entry.FieldType, bytes.data(), text);
  });
}

}  // namespace quorrin::tags
