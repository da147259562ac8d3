/*
 * Shows the raw bytes behind a row of the listing. DescribeRow turns the row's facts into a
 * RowBytes: its kind, address, size, layout, value bytes and Go to Offset target. RowBytesText
 * reads only those bytes through ReadAt and prints them. It splits an entry into tag, type, count
 * and value field, and dumps outside values with DumpText. Bytes past the file's end show as "--"
 * or are cut from the dump, with a line giving the end. BadTagText words a red Tag cell's note,
 * and ParseHex reads a typed offset.
 */
#include "examine/row_bytes.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "listing/ifd_entry.h"
#include "listing/text_forms.h"

namespace quorrin {

namespace {

constexpr int kBytesPerDumpLine = 16;

// How many of size bytes at offset lie within the file.
std::uint64_t PresentBytes(const ReadFile& file, std::uint64_t offset, std::uint64_t size) {
  // BytesFrom gives the bytes left from offset to the file's end; the min caps that at size.
  return std::min(size, file.BytesFrom(offset));
}

// "49 49", with "--" for bytes past the end of the file.
void AppendBytes(std::string& out, const std::uint8_t* bytes, std::uint64_t size, std::uint64_t present) {
  // Slots from present on become "--", so four slots with two present print "49 49 -- --".
  for (std::uint64_t i = 0; i < size; ++i) {
    if (i > 0) out += ' ';
    if (i < present) {
      AppendByte(out, bytes[i]);
    } else {
      out += "--";
    }
  }
}

// Header fields, counts, next-IFD offsets and maker-note headers and bytes get one plain byte
// line. Rows that mark an end, a repeat or a rejected offset have no bytes of their own. The
// return after the switch covers a value outside the enumerators.
RowBytes::Kind KindOf(RowKind kind) {
  switch (kind) {
    case RowKind::kByteOrder:
    case RowKind::kIdentifier:
    case RowKind::kOffsetSize:
    case RowKind::kReserved:
    case RowKind::kFirstIfdOffset:
    case RowKind::kEntryCount:
    case RowKind::kNextIfdOffset:
    case RowKind::kNoteHeader:
    case RowKind::kNoteBytes:
      return RowBytes::Kind::kField;
    case RowKind::kEntry:
      return RowBytes::Kind::kEntry;
    case RowKind::kNone:
    case RowKind::kEnd:
    case RowKind::kAlreadyListed:
    case RowKind::kOffsetPastEnd:
    case RowKind::kNestedTooDeep:
    case RowKind::kOutsideNote:
    case RowKind::kEntriesPastNote:
    case RowKind::kImplausible:
      return RowBytes::Kind::kNone;
  }
  return RowBytes::Kind::kNone;
}

}  // namespace

std::vector<std::uint8_t> ReadAt(ReadFile& file, std::uint64_t offset, std::size_t size) {
  std::vector<std::uint8_t> bytes(size);
  // The position is put back after the read, so a caller in the middle of reading the stream keeps
  // its place.
  const std::uint64_t position = file.Position();
  file.SetPosition(offset);
  file.ReadBytes(bytes.data(), bytes.size());
  file.SetPosition(position);
  return bytes;
}

void AppendByte(std::string& out, std::uint8_t byte) {
  constexpr const char* kDigits = "0123456789ABCDEF";
  out += kDigits[byte >> 4];
  out += kDigits[byte & 0xF];
}

RowBytes DescribeRow(const RowStore& rows, std::size_t row) {
  RowBytes described;
  const RowFacts facts = rows.Facts(row);
  described.kind = KindOf(facts.kind);
  // A row with no bytes of its own gets no address, size, values or target.
  if (described.kind == RowBytes::Kind::kNone) return described;
  described.address = facts.start;
  described.size = facts.length;
  const DirectoryFacts* directory = rows.Directory(facts.directory);
  // The layout comes from the row's directory when it has one, otherwise from the file header.
  described.bigTiff = directory != nullptr ? directory->bigTiff : rows.File().bigTiff;
  if (facts.hasValues) described.values = facts.values;
  // The first offset the row points to wins. The values' start is the fallback, and a row with
  // neither has no target.
  if (!facts.targets.empty()) {
    described.target = facts.targets.front();
  } else if (facts.hasValues) {
    described.target = facts.values.start;
  }
  return described;
}

std::string RowBytesText(const RowBytes& bytes, ReadFile& file) {
  std::string text;
  if (bytes.kind == RowBytes::Kind::kNone) return text;
  const std::uint64_t present = PresentBytes(file, bytes.address, bytes.size);
  // An entry's fields, told apart: a tag and a type of two bytes each, a
  // count and a value field as wide as the directory's offsets.
  const LayoutSizes sizes = SizesOf(bytes.bigTiff ? Layout::kBigTiff : Layout::kClassic);
  // An entry is always read at least a full entry long, so every part below indexes inside raw
  // even when the row's length is shorter. present still counts only the row's own bytes, so the
  // extra bytes print as "--".
  const std::uint64_t shown =
      bytes.kind == RowBytes::Kind::kEntry ? std::max(bytes.size, sizes.entry) : bytes.size;
  const std::vector<std::uint8_t> raw = ReadAt(file, bytes.address, static_cast<std::size_t>(shown));
  if (bytes.kind == RowBytes::Kind::kField) {
    text += "Bytes at " + HexText(bytes.address) + ": ";
    AppendBytes(text, raw.data(), raw.size(), present);
    text += '\n';
  } else {
    text += "Entry at " + HexText(bytes.address) + ", " + DecimalText(static_cast<std::int64_t>(bytes.size)) +
            " bytes:\n";
    struct Part {
      const char* name;
      std::uint64_t size;
    };
    const Part parts[] = {
        {"Tag    ", 2}, {"Type   ", 2}, {"Count  ", sizes.offset}, {"Value  ", sizes.offset}};
    std::uint64_t start = 0;
    for (const Part& part : parts) {
      text += "  ";
      text += part.name;
      // With four-byte offsets and present at 7, tag and type print whole. The count prints three
      // bytes and one "--", and the value field prints four "--".
      const std::uint64_t partPresent = present > start ? std::min(present - start, part.size) : 0;
      AppendBytes(text, raw.data() + start, part.size, partPresent);
      text += '\n';
      start += part.size;
    }
    if (bytes.values) {
      const ValueBytes& values = *bytes.values;
      // At most kDumpBytes of the values are dumped. A longer run is announced together with how
      // many of its bytes are shown.
      const std::uint64_t dumped = std::min(values.length, kDumpBytes);
      text += "\nValues at " + HexText(values.start) + ", " + std::to_string(values.length) + " bytes";
      if (dumped < values.length) text += ", the first " + DecimalText(static_cast<std::int64_t>(dumped));
      text += ":\n";
      text += DumpText(values.start, dumped, file);
    }
  }
  // This line appears only when the row's own bytes, not the extra ones read for an entry, pass
  // the end.
  if (present < bytes.size) text += "The file ends at " + HexText(file.Length()) + ".\n";
  return text;
}

std::string DumpText(std::uint64_t offset, std::uint64_t size, ReadFile& file) {
  std::string text;
  const std::uint64_t present = PresentBytes(file, offset, size);
  const std::vector<std::uint8_t> bytes = ReadAt(file, offset, static_cast<std::size_t>(present));
  // Addresses get sixteen hex digits once the dumped range may reach beyond what 32 bits hold, and
  // eight otherwise.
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
      // An extra space after the eighth byte splits each line into halves. On a short last line,
      // each missing byte is padded with three spaces so the character column stays aligned.
      if (i == kBytesPerDumpLine / 2) text += ' ';
      if (i < lineBytes) {
        AppendByte(text, bytes[line + i]);
        text += ' ';
      } else {
        text += "   ";
      }
    }
    text += " |";
    for (std::uint64_t i = 0; i < lineBytes; ++i) {
      const std::uint8_t byte = bytes[line + i];
      // Only printable ASCII from 0x20 to 0x7E shows as itself; every other byte, UTF-8 included,
      // shows as ".".
      text += byte >= 0x20 && byte < 0x7F ? static_cast<char>(byte) : '.';
    }
    text += "|\n";
  }
  if (present < size) text += "The file ends at " + HexText(file.Length()) + ".\n";
  return text;
}

std::string BadTagText(const BadTagNote& note) {
  // A repeat note names the address of the earlier entry with the same tag. Any other note is
  // about a tag out of ascending order.
  if (note.repeats) {
    return "Tag " + DecimalText(note.tag) + " repeats the entry at " + HexText(note.repeatedEntryAddress) +
           ".";
  }
  return "Tag " + DecimalText(note.tag) + " is not greater than the tag before it, " +
         DecimalText(note.previousTag) + ".";
}

std::optional<std::uint64_t> ParseHex(std::string_view text) {
  constexpr int kMaxDigits = 16;
  // Sixteen digits fill 64 bits exactly, so the shifts never drop a digit. A "0x" prefix is
  // rejected, since "x" is not a digit.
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
    value = value << 4 | static_cast<std::uint64_t>(digit);
  }
  return value;
}

}  // namespace quorrin
