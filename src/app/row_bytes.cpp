/*
 * Works out and prints the file bytes behind a listing row. FileLayout takes classic or BigTIFF
 * sizes from the identifier row's Tag cell. DescribeRow parses a row's Address, decides whether
 * the row is a header field or a directory entry, and reads the entry to learn where out-of-line
 * values or a pointed-to directory lie. RowBytesText and DumpText turn that into hex text, writing
 * "--" for bytes past the end of the file or stopping there. Every read goes through ReadAt, which
 * puts the stream's position back, so callers sharing a ReadFile keep their place.
 */
#include "app/row_bytes.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include "listing/ifd_entry.h"
#include "listing/tag_numbers.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

// Pointer tags whose value field, held in the entry, is a directory offset.
constexpr std::int64_t kPointerTags[] = {tag::kSubIfds, tag::kExifIfd, tag::kGpsInfoIfd,
                                         tag::kInteroperabilityIfd};

// A BigTIFF offset, at 8 bytes, is the widest header field.
constexpr int kBytesPerDumpLine = 16;
constexpr int kLargestField = 8;

// The bytes of a field, with those past the end of the file missing.
struct FieldBytes {
  std::array<std::uint8_t, kLargestField> bytes{};
  int size = 0;
  int present = 0;
};

// Reads size bytes at offset, keeping the stream's position.
std::vector<std::uint8_t> ReadAt(ReadFile& file, std::uint64_t offset, std::size_t size) {
  // The buffer starts zeroed, and callers show only the bytes they counted as present.
  std::vector<std::uint8_t> bytes(size);
  const std::uint64_t position = file.Position();
  file.SetPosition(offset);
  file.ReadBytes(bytes.data(), bytes.size());
  file.SetPosition(position);
  return bytes;
}

// How many of size bytes at offset lie within the file.
std::uint64_t PresentBytes(const ReadFile& file, std::uint64_t offset, std::uint64_t size) {
  return std::min(size, file.BytesFrom(offset));
}

std::uint64_t Decode(const std::uint8_t* bytes, int size, bool littleEndian) {
  std::uint64_t value = 0;
  for (int i = 0; i < size; ++i) {
    // The value is built most significant byte first, so little-endian data is read from its last
    // byte backwards; the bytes 01 02 decode as 0x0201 little-endian and as 0x0102 big-endian.
    const std::uint64_t byte = bytes[littleEndian ? size - 1 - i : i];
    value = value << 8 | byte;
  }
  return value;
}

void AppendByte(std::string& out, std::uint8_t byte) {
  constexpr const char* kDigits = "0123456789ABCDEF";
  // The high nibble is written first, so 0x4F gives "4F".
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

// "49 49", with "--" for bytes past the end of the file.
void AppendBytes(std::string& out, const std::uint8_t* bytes, std::uint64_t size, std::uint64_t present) {
  // With size 4, present 2 and bytes 49 49, the text is "49 49 -- --".
  for (std::uint64_t i = 0; i < size; ++i) {
    if (i > 0) out += ' ';
    if (i < present) {
      AppendByte(out, bytes[i]);
    } else {
      out += "--";
    }
  }
}

// The identifier row's Identification; the header rows that follow it.
bool IsFieldRow(std::string_view identification) {
  constexpr std::string_view kFieldRows[] = {"Little Endian",  "Big Endian",     "TIFF identifier",
                                             "Offset size",    "Reserved",       "First IFD offset",
                                             "Number of tags", "Next IFD offset"};
  return std::find(std::begin(kFieldRows), std::end(kFieldRows), identification) != std::end(kFieldRows);
}

int FieldRowSize(std::string_view identification, const FileLayout& layout) {
  // The directory's tag count and the IFD offsets take their widths from the layout, while the
  // other header fields are 2 bytes wide.
  if (identification == "Number of tags") return layout.directoryCountSize;
  if (identification == "First IFD offset" || identification == "Next IFD offset") return layout.offsetSize;
  return 2;  // byte order, identifier, BigTIFF's offset size and reserved word
}

std::uint64_t SaturatingProduct(std::uint64_t count, std::uint64_t size) {
  // The product is clamped to the largest value rather than wrapping; a count of 2^62 with size 8
  // therefore still exceeds the value field and is treated as values stored elsewhere.
  if (size != 0 && count > std::numeric_limits<std::uint64_t>::max() / size) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return count * size;
}

}  // namespace

FileLayout FileLayout::FromIdentifier(std::string_view identifierTag) {
  // Either of the two identifier texts marks a BigTIFF file, and any other text, empty included,
  // gives the classic layout.
  const bool bigTiff = identifierTag == "2B0" || identifierTag == "02B";
  const LayoutSizes sizes = SizesOf(bigTiff ? Layout::kBigTiff : Layout::kClassic);
  FileLayout layout;
  layout.bigTiff = bigTiff;
  layout.directoryCountSize = static_cast<int>(sizes.entryCount);
  layout.entrySize = static_cast<int>(sizes.entry);
  // Offsets, value fields and an entry's Count share the layout's offset width.
  layout.entryCountSize = static_cast<int>(sizes.offset);
  layout.valueFieldSize = static_cast<int>(sizes.offset);
  layout.offsetSize = static_cast<int>(sizes.offset);
  return layout;
}

FileLayout FileLayout::Of(const RowStore& rows) {
  // The identifier is always read from the row at index 1.
  constexpr std::size_t kIdentifierRow = 1;
  return FromIdentifier(rows.Cell(kIdentifierRow, kTag));
}

RowBytes DescribeRow(const RowStore& rows, std::size_t row, const FileLayout& layout, ReadFile& file) {
  RowBytes described;
  const std::optional<std::uint64_t> address = ParseHex(rows.Cell(row, kAddress));
  // A row without a hex Address returns with only its default values.
  if (!address) return described;
  described.address = *address;
  const std::string_view identification = rows.Cell(row, kIdentification);
  // A row counts as a header field only when it has no Type, so an entry whose identification
  // happens to match a header name is still treated as an entry.
  const bool fieldRow = rows.Cell(row, kType).empty() && IsFieldRow(identification);

  if (fieldRow) {
    described.kind = RowBytes::Kind::kField;
    described.size = FieldRowSize(identification, layout);
    if (identification == "First IFD offset" || identification == "Next IFD offset") {
      const std::vector<std::uint8_t> bytes =
          ReadAt(file, *address, static_cast<std::size_t>(described.size));
      const std::uint64_t offset = Decode(bytes.data(), described.size, file.LittleEndian());
      // An offset of 0 ends the directory chain, so it gives no target.
      if (offset != 0) described.target = offset;
    }
    return described;
  }

  // An entry row; one that could not be read keeps only its Address.
  if (!rows.Cell(row, kType).empty() || identification.empty()) {
    described.kind = RowBytes::Kind::kEntry;
    described.size = layout.entrySize;
    const std::vector<std::uint8_t> bytes =
        ReadAt(file, *address, static_cast<std::size_t>(layout.entrySize));
    const bool little = file.LittleEndian();
    // An entry is laid out as 2 bytes of tag, 2 of type, then Count and the value field at the
    // layout's offset width: bytes 4–7 and 8–11 in a classic file, 4–11 and 12–19 in BigTIFF.
    const std::uint64_t tagId = Decode(bytes.data(), 2, little);
    const std::uint64_t fieldType = Decode(bytes.data() + 2, 2, little);
    const std::uint64_t count = Decode(bytes.data() + 4, layout.entryCountSize, little);
    const std::uint8_t* valueField = bytes.data() + 4 + layout.entryCountSize;
    const int typeSize = static_cast<int>(FieldTypeSize(static_cast<std::int64_t>(fieldType)));
    const std::uint64_t valuesSize = SaturatingProduct(count, static_cast<std::uint64_t>(typeSize));
    // Values too large for the value field lie elsewhere, at the offset held in that field; in a
    // classic file, 3 values of 2 bytes (6 bytes) are stored out of line, while 2 of them (4
    // bytes) fit in the entry.
    if (valuesSize > static_cast<std::uint64_t>(layout.valueFieldSize)) {
      described.valuesOffset = Decode(valueField, layout.valueFieldSize, little);
      described.valuesSize = valuesSize;
      described.target = described.valuesOffset;
    } else if (count == 1 && typeSize >= 4 && typeSize <= layout.valueFieldSize &&
               std::find(std::begin(kPointerTags), std::end(kPointerTags),
                         static_cast<std::int64_t>(tagId)) != std::end(kPointerTags)) {
      described.target = Decode(valueField, typeSize, little);
    }
  }
  return described;
}

std::string RowBytesText(const RowBytes& bytes, const FileLayout& layout, ReadFile& file) {
  std::string text;
  if (bytes.kind == RowBytes::Kind::kNone) return text;
  // present is counted once over the whole row, and the entry's parts share it out in order.
  const std::uint64_t present = PresentBytes(file, bytes.address, static_cast<std::uint64_t>(bytes.size));
  const std::vector<std::uint8_t> raw = ReadAt(file, bytes.address, static_cast<std::size_t>(bytes.size));
  if (bytes.kind == RowBytes::Kind::kField) {
    text += "Bytes at " + HexText(bytes.address) + ": ";
    AppendBytes(text, raw.data(), raw.size(), present);
    text += '\n';
  } else {
    text += "Entry at " + HexText(bytes.address) + ", " + DecimalText(bytes.size) + " bytes:\n";
    struct Part {
      const char* name;
      int size;
    };
    const Part parts[] = {{"Tag    ", 2},
                          {"Type   ", 2},
                          {"Count  ", layout.entryCountSize},
                          {"Value  ", layout.valueFieldSize}};
    std::uint64_t start = 0;
    for (const Part& part : parts) {
      text += "  ";
      text += part.name;
      const std::uint64_t partPresent =
          present > start ? std::min<std::uint64_t>(present - start, part.size) : 0;
      AppendBytes(text, raw.data() + start, static_cast<std::uint64_t>(part.size), partPresent);
      text += '\n';
      start += static_cast<std::uint64_t>(part.size);
    }
    if (bytes.valuesOffset) {
      // At most kDumpBytes of the values are dumped, and the heading gives both the total size and
      // how much is shown.
      const std::uint64_t shown = std::min(bytes.valuesSize, kDumpBytes);
      text +=
          "\nValues at " + HexText(*bytes.valuesOffset) + ", " + std::to_string(bytes.valuesSize) + " bytes";
      if (shown < bytes.valuesSize) text += ", the first " + DecimalText(static_cast<std::int64_t>(shown));
      text += ":\n";
      text += DumpText(*bytes.valuesOffset, shown, file);
    }
  }
  // A row cut off by the end of the file closes with the file's length.
  if (present < static_cast<std::uint64_t>(bytes.size))
    text += "The file ends at " + HexText(file.Length()) + ".\n";
  return text;
}

std::string DumpText(std::uint64_t offset, std::uint64_t size, ReadFile& file) {
  std::string text;
  const std::uint64_t present = PresentBytes(file, offset, size);
  // Only the bytes inside the file are read, so the dump stops at the end of the file instead of
  // padding with "--".
  const std::vector<std::uint8_t> bytes = ReadAt(file, offset, static_cast<std::size_t>(present));
  // wide is decided once for the whole dump, so every line's address has the same width: 16 hex
  // digits when the range reaches past 32 bits, 8 otherwise.
  const bool wide = offset > std::numeric_limits<std::uint32_t>::max() - size;
  for (std::uint64_t line = 0; line < present; line += kBytesPerDumpLine) {
    const std::uint64_t lineBytes = std::min<std::uint64_t>(kBytesPerDumpLine, present - line);
    if (wide) {
      AppendHex16Text(text, offset + line);
    } else {
      AppendHex8Text(text, offset + line);
    }
    text += "  ";
    for (std::uint64_t i = 0; i < kBytesPerDumpLine; ++i) {
      // An extra space splits each line into two halves of eight bytes.
      if (i == kBytesPerDumpLine / 2) text += ' ';
      if (i < lineBytes) {
        AppendByte(text, bytes[line + i]);
        text += ' ';
      } else {
        // A short last line is padded so that its text column lines up with the lines above.
        text += "   ";
      }
    }
    text += " |";
    for (std::uint64_t i = 0; i < lineBytes; ++i) {
      const std::uint8_t byte = bytes[line + i];
      // Only printable ASCII is shown as characters; every other byte prints as '.'.
      text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    }
    text += "|\n";
  }
  if (present < size) text += "The file ends at " + HexText(file.Length()) + ".\n";
  return text;
}

std::string BadTagText(const BadTagNote& note) {
  // A repeated tag names the entry it repeats; any other bad tag is compared with the tag before
  // it.
  if (note.repeats) {
    return "Tag " + DecimalText(note.tag) + " repeats the entry at " + HexText(note.repeatedEntryAddress) +
           ".";
  }
  return "Tag " + DecimalText(note.tag) + " is not greater than the tag before it, " +
         DecimalText(note.previousTag) + ".";
}

std::optional<std::uint64_t> ParseHex(std::string_view text) {
  constexpr int kMaxDigits = 16;
  // More than 16 digits would overflow 64 bits, so such text is rejected, as is empty text; a "0x"
  // prefix also fails, since 'x' is not a hex digit.
  if (text.empty() || text.size() > kMaxDigits) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    int digit = 0;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'A' && c <= 'F') {
      digit = c - 'A' + 10;
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return std::nullopt;
    }
    // Each digit shifts the value one nibble left, so "1A" gives 0x1 and then 0x1A, which is 26.
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace quorrin
