#include "listing/read_tag.h"

#include <algorithm>
#include <array>

#include "listing/tag_numbers.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

constexpr std::size_t kChunkSize = 4096;

// The number of bytes at the end of bytes[0, size) that begin a UTF-8
// character the next bytes would complete (0 to 3).
std::size_t IncompleteCharacterAtEnd(const std::uint8_t* bytes, std::size_t size) {
  constexpr std::size_t kMaxHeld = 3;
  for (std::size_t held = 1; held <= kMaxHeld && held <= size; ++held) {
    const std::uint8_t byte = bytes[size - held];
    if (byte >= 0x80 && byte < 0xC0) continue;  // a continuation byte: look further back
    const std::size_t length = Utf8LeadLength(byte);
    return held < length ? held : 0;
  }
  return 0;
}

}  // namespace

void AppendTextAt(ReadFile& file, std::uint64_t offset, std::uint64_t count, std::string& out) {
  file.SetPosition(offset);
  const std::uint64_t available = file.BytesFrom(offset);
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

namespace {

// Count unsigned pairs at offset, each as its quotient, joined by ",". A
// value that would take the text past the cell limit is left out.
void RenderRationals(ReadFile& file, std::uint64_t offset, std::uint64_t count, IfdEntry& entry) {
  constexpr std::uint64_t kPairSize = 8;
  // The pairs that begin inside the file; counted so that nothing wraps.
  const std::uint64_t pairsInFile = file.ValuesBeginningInFile(offset, kPairSize);
  std::string value;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (i >= pairsInFile) {
      entry.ValueText += kEllipsis;
      return;
    }
    file.SetPosition(offset + kPairSize * i);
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

// word: the whole value field, as wide as the layout makes it.
std::int64_t ValueOffsetOf(const ReadFile& file, const IfdEntry& entry, std::uint64_t word) {
  const std::uint8_t* field = entry.Field.data();
  // An offset is shown whole and unsigned: its first half, or its first
  // byte sign-extended, would hide where the values are.
  if (ValueFieldHoldsOffset(entry)) return static_cast<std::int64_t>(word);
  switch (entry.FieldType) {
    case kShort:
      // Bits per sample and Subject area show their whole value field, in
      // whatever directory they stand.
      return tag::ShowsWholeWord(entry.TagId) ? static_cast<std::int64_t>(word) : file.Decode16(field);
    case kSByte:
      return static_cast<std::int8_t>(field[0]);
    case kSShort:
      return static_cast<std::int16_t>(file.Decode16(field));
    case kSLong:
      return static_cast<std::int32_t>(file.Decode32(field));
    case kLong:
    case kIfd:
      return file.Decode32(field);
    default:
      return static_cast<std::int64_t>(word);  // the whole field; LONG8, SLONG8 and IFD8 are that wide
  }
}

// How many values of each field type a value field of fieldBytes holds;
// UINT64_MAX for codes that name no known type, whose field is never taken
// for an offset.
template <std::uint64_t kFieldBytes>
constexpr std::array<std::uint64_t, kIfd8 + 1> ValuesInFieldTable() {
  std::array<std::uint64_t, kIfd8 + 1> table{};
  for (std::int64_t type = 0; type <= kIfd8; ++type) {
    const std::uint64_t size = FieldTypeSize(type);
    table[static_cast<std::size_t>(type)] = size == 0 ? UINT64_MAX : kFieldBytes / size;
  }
  return table;
}

// A look-up, as this runs for every entry.
std::uint64_t ValuesInField(std::int64_t fieldType, Layout layout) {
  static constexpr auto kClassicField = ValuesInFieldTable<4>();
  static constexpr auto kBigTiffField = ValuesInFieldTable<8>();
  if (fieldType < 0 || fieldType > kIfd8) return UINT64_MAX;
  const auto& table = layout == Layout::kClassic ? kClassicField : kBigTiffField;
  return table[static_cast<std::size_t>(fieldType)];
}

// The renderings that the field type alone decides.
void Render(ReadFile& file, IfdEntry& entry) {
  const std::uint64_t count = entry.Count;
  switch (entry.FieldType) {
    case kAscii:
      if (count <= SizesOf(entry.layout).offset) {
        AppendInlineText(entry.Field.data(), static_cast<std::size_t>(count), entry.ValueText);
      } else {
        AppendTextAt(file, ValuesAddress(entry), count, entry.ValueText);
      }
      return;
    case kRational:
      RenderRationals(file, ValuesAddress(entry), count, entry);
      return;
    case kSRational:
      RenderSignedRational(file, ValuesAddress(entry), entry);
      return;
    default:
      return;
  }
}

}  // namespace

bool ValueFieldHoldsOffset(const IfdEntry& entry) {
  return entry.Count > ValuesInField(entry.FieldType, entry.layout);
}

std::uint64_t ValuesAddress(const IfdEntry& entry) {
  if (entry.layout == Layout::kClassic || ValueFieldHoldsOffset(entry)) {
    return entry.Base + static_cast<std::uint64_t>(entry.ValueOffset);
  }
  return entry.FieldAddress;
}

std::uint64_t ReadU64(ReadFile& file) {
  std::uint8_t bytes[8];
  file.ReadBytes(bytes, sizeof bytes);
  return file.Decode64(bytes);
}

std::uint64_t ReadOffset(ReadFile& file, Layout layout) {
  return layout == Layout::kClassic ? file.ReadU32() : ReadU64(file);
}

std::uint64_t FieldWord(const ReadFile& file, const IfdEntry& entry) {
  return entry.layout == Layout::kClassic ? file.Decode32(entry.Field.data())
                                          : file.Decode64(entry.Field.data());
}

bool ReadTag(ReadFile& file, IfdEntry& entry, Layout layout, bool render) {
  entry.ValueText.clear();
  entry.ValueNumber = 0;
  entry.layout = layout;
  const std::uint64_t start = file.Position();
  // Each layout reads its entries at a size fixed at compile time: this is
  // the listing's hottest path.
  std::uint64_t word = 0;
  std::uint64_t entrySize = 0;
  if (layout == Layout::kClassic) {
    constexpr LayoutSizes kSizes = SizesOf(Layout::kClassic);
    constexpr std::size_t kEntrySize = kSizes.entry;
    constexpr std::size_t kFieldStart = kSizes.FieldStart();
    if (!file.Contains(start, kEntrySize)) return true;
    std::array<std::uint8_t, kEntrySize> raw;
    file.ReadBytes(raw.data(), raw.size());
    entry.TagId = file.Decode16(raw.data());
    entry.FieldType = file.Decode16(raw.data() + 2);
    entry.Count = file.Decode32(raw.data() + kSizes.CountStart());
    entry.Field = {
        raw[kFieldStart], raw[kFieldStart + 1], raw[kFieldStart + 2], raw[kFieldStart + 3], 0, 0, 0, 0};
    entry.FieldAddress = start + kFieldStart;
    word = file.Decode32(raw.data() + kFieldStart);
    entrySize = kEntrySize;
  } else {
    constexpr LayoutSizes kSizes = SizesOf(Layout::kBigTiff);
    constexpr std::size_t kEntrySize = kSizes.entry;
    constexpr std::size_t kFieldStart = kSizes.FieldStart();
    if (!file.Contains(start, kEntrySize)) return true;
    std::array<std::uint8_t, kEntrySize> raw;
    file.ReadBytes(raw.data(), raw.size());
    entry.TagId = file.Decode16(raw.data());
    entry.FieldType = file.Decode16(raw.data() + 2);
    entry.Count = file.Decode64(raw.data() + kSizes.CountStart());
    std::copy_n(raw.data() + kFieldStart, entry.Field.size(), entry.Field.data());
    entry.FieldAddress = start + kFieldStart;
    word = file.Decode64(raw.data() + kFieldStart);
    entrySize = kEntrySize;
  }
  entry.ValueOffset = ValueOffsetOf(file, entry, word);

  if (render || entry.TagId == tag::kMake) Render(file, entry);
  file.SetPosition(start + entrySize);
  return false;
}

}  // namespace quorrin
