#include "listing/read_tag.h"

#include <algorithm>
#include <array>

#include "listing/tag_numbers.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

constexpr std::uint64_t kEntrySize = 12;
constexpr std::size_t kCommentCodeSize = 8;
constexpr std::size_t kChunkSize = 4096;

// The number of bytes at the end of bytes[0, size) that begin a UTF-8
// character the next bytes would complete (0 to 3).
std::size_t IncompleteCharacterAtEnd(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::size_t kMaxHeld = 3;
  for (std::size_t held = 1; held <= kMaxHeld && held <= size; ++held) {
    const std::uint8_t byte = bytes[size - held];
    if (byte >= 0x80 && byte < 0xC0) continue;  // a continuation byte: look further back
    std::size_t length = 0;
    if (byte >= 0xC2 && byte <= 0xDF) length = 2;
    if (byte >= 0xE0 && byte <= 0xEF) length = 3;
    if (byte >= 0xF0 && byte <= 0xF4) length = 4;
    return held < length ? held : 0;
  }
  return 0;
}

// Appends the text of the count bytes at offset, up to the first zero byte,
// as file text. Ends the text in an ellipsis when the file ends before the
// count is reached or the cell would grow past its limit.
void AppendTextAt(ReadFile& file, std::uint64_t offset, std::uint64_t count, std::string& out) {
  file.SetPosition(offset);
  const std::uint64_t available = offset < file.Length() ? file.Length() - offset : 0;
  const bool cutByEnd = count > available;
  std::uint64_t remaining = std::min(count, available);
  // Read in chunks; a character cut by a chunk's end is held back and shown
  // with the rest of its bytes from the next chunk.
  constexpr std::size_t kMaxHeld = 3;
  std::array<std::uint8_t, kMaxHeld + kChunkSize> chunk;
  std::size_t held = 0;
  // Every byte shows as at least one character, so the cell limit bounds
  // how much needs reading whatever the count says.
  while (remaining > 0) {
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, kChunkSize));
    file.ReadBytes(chunk.data() + held, take);
    remaining -= take;
    std::uint8_t* end = chunk.data() + held + take;
    const auto* zero = std::find(chunk.data() + held, end, std::uint8_t{0});
    const std::size_t textBytes = static_cast<std::size_t>(zero - chunk.data());
    const bool textEnds = zero != end || remaining == 0;
    held = textEnds ? 0 : IncompleteCharacterAtEnd(chunk.data(), textBytes);
    if (!AppendFileText(out, chunk.data(), textBytes - held)) {
      out += kEllipsis;
      return;
    }
    if (zero != end) return;  // the text ends at its zero byte
    std::copy(chunk.data() + textBytes - held, chunk.data() + textBytes, chunk.data());
  }
  if (cutByEnd) out += kEllipsis;
}

void AppendInlineText(const std::uint8_t* field, std::size_t count, std::string& out) {
  const auto* zero = std::find(field, field + count, std::uint8_t{0});
  AppendFileText(out, field, static_cast<std::size_t>(zero - field));
}

// Count unsigned pairs at offset, each as its quotient, joined by ",". A
// value that would take the text past the cell limit is left out.
void RenderRationals(ReadFile& file, std::uint64_t offset, std::uint64_t count, IfdEntry& entry) {
  std::string value;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t pairOffset = offset + 8 * i;
    if (pairOffset >= file.Length()) {
      entry.ValueText += kEllipsis;
      return;
    }
    file.SetPosition(pairOffset);
    const std::uint32_t numerator = file.ReadU32();
    const std::uint32_t denominator = file.ReadU32();
    const double number = static_cast<double>(numerator) / static_cast<double>(denominator);
    value.clear();
    if (i > 0) value += ',';
    AppendDoubleText(value, number);
    if (entry.ValueText.size() + value.size() > kMaxCellText) {
      entry.ValueText += kEllipsis;
      return;
    }
    entry.ValueText += value;
    entry.ValueNumber = number;
  }
}

void RenderSignedRational(ReadFile& file, std::uint64_t offset, IfdEntry& entry) {
  file.SetPosition(offset);
  const std::int32_t numerator = file.ReadS32();
  const std::int32_t denominator = file.ReadS32();
  entry.ValueNumber = static_cast<double>(numerator) / static_cast<double>(denominator);
  AppendDoubleText(entry.ValueText, entry.ValueNumber);
}

// The code's text, ": ", and the body that follows the 8-byte code.
void RenderComment(ReadFile& file, std::uint64_t offset, std::uint64_t count, IfdEntry& entry) {
  std::array<std::uint8_t, kCommentCodeSize> code;
  file.SetPosition(offset);
  file.ReadBytes(code.data(), code.size());
  if (std::all_of(code.begin(), code.end(), [](std::uint8_t byte) { return byte == 0; })) {
    entry.ValueText = "Undefined";
    return;
  }
  AppendInlineText(code.data(), code.size(), entry.ValueText);
  entry.ValueText += ": ";
  if (count > kCommentCodeSize) {
    AppendTextAt(file, offset + kCommentCodeSize, count - kCommentCodeSize, entry.ValueText);
  }
}

// Exif and Flashpix versions: "0230" shows "02.3.0".
void RenderVersionCharacters(const std::uint8_t* field, std::string& out) {
  AppendFileText(out, field, 2);
  out += '.';
  AppendFileText(out, field + 2, 1);
  out += '.';
  AppendFileText(out, field + 3, 1);
}

void RenderVersionBytes(const std::uint8_t* field, std::size_t count, std::string& out) {
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) out += '.';
    AppendDecimalText(out, field[i]);
  }
}

constexpr std::uint64_t kValueFieldSize = 4;

// Bytes per value of the field types of TIFF 6.0; 0 for codes it does not name.
std::uint64_t FieldTypeSize(std::int64_t fieldType) {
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
      return 4;
    case kRational:
    case kSRational:
    case kDouble:
      return 8;
    default:
      return 0;
  }
}

std::int64_t ValueOffsetOf(const ReadFile& file, const IfdEntry& entry, const std::uint8_t* field) {
  const std::uint32_t word = file.Decode32(field);
  // An offset is shown whole and unsigned: its first half, or its first
  // byte sign-extended, would hide where the values are.
  if (ValueFieldHoldsOffset(entry)) return word;
  switch (entry.FieldType) {
    case kShort:
      if (entry.TagId == tag::kBitsPerSample || entry.TagId == tag::kSubjectArea) return word;
      return file.Decode16(field);
    case kSByte:
      return static_cast<std::int8_t>(field[0]);
    case kSShort:
      return static_cast<std::int16_t>(file.Decode16(field));
    case kSLong:
      return static_cast<std::int32_t>(word);
    default:
      return word;
  }
}

void Render(ReadFile& file, IfdEntry& entry, const std::uint8_t* field) {
  const auto offset = static_cast<std::uint64_t>(entry.ValueOffset);
  const auto count = static_cast<std::uint64_t>(entry.Count);
  switch (entry.FieldType) {
    case kByte:
      if (entry.TagId == tag::kDngVersion) RenderVersionBytes(field, 4, entry.ValueText);
      if (entry.TagId == tag::kDngBackwardVersion) RenderVersionBytes(field, 2, entry.ValueText);
      return;
    case kAscii:
      if (count <= 4) {
        AppendInlineText(field, static_cast<std::size_t>(count), entry.ValueText);
      } else {
        AppendTextAt(file, offset, count, entry.ValueText);
      }
      return;
    case kShort:
      if (entry.TagId == tag::kSubjectLocation) {
        entry.ValueText = "X: ";
        AppendDecimalText(entry.ValueText, file.Decode16(field));
        entry.ValueText += ",  Y: ";
        AppendDecimalText(entry.ValueText, file.Decode16(field + 2));
      }
      return;
    case kRational:
      RenderRationals(file, offset, count, entry);
      return;
    case kSRational:
      RenderSignedRational(file, offset, entry);
      return;
    case kUndefined:
      if (entry.TagId == tag::kExifVersion || entry.TagId == tag::kFlashpixVersion) {
        RenderVersionCharacters(field, entry.ValueText);
      } else if (entry.TagId == tag::kUserComment) {
        RenderComment(file, offset, count, entry);
      }
      return;
    default:
      return;
  }
}

}  // namespace

bool ValueFieldHoldsOffset(const IfdEntry& entry) {
  const std::uint64_t size = FieldTypeSize(entry.FieldType);
  return size != 0 && static_cast<std::uint64_t>(entry.Count) > kValueFieldSize / size;
}

bool ReadTag(ReadFile& file, IfdEntry& entry) {
  entry.ValueText.clear();
  entry.ValueNumber = 0;
  const std::uint64_t start = file.Position();
  if (!file.Contains(start, kEntrySize)) return true;

  std::array<std::uint8_t, kEntrySize> raw;
  file.ReadBytes(raw.data(), raw.size());
  const std::uint8_t* field = raw.data() + 8;
  entry.TagId = file.Decode16(raw.data());
  entry.FieldType = file.Decode16(raw.data() + 2);
  entry.Count = file.Decode32(raw.data() + 4);
  entry.ValueOffset = ValueOffsetOf(file, entry, field);

  Render(file, entry, field);
  file.SetPosition(start + kEntrySize);
  return false;
}

}  // namespace quorrin
