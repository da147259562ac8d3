/*
 * Decodes every value of one directory entry for the details pane. EntryValuesText rereads the
 * entry at the row's start, using its directory's byte order and layout, and names its type with
 * FieldTypeText. It takes the value bytes either from the entry's own value field or from where
 * that field points, capped by kMaxValueBytes and by the file's end. AppendValueLines then formats
 * those bytes according to the field type. Names from later documents come from the table that
 * LaterTableOf picks for the entry's directory.
 */
#include "examine/entry_values.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "examine/row_bytes.h"
#include "listing/ifd_entry.h"
#include "listing/position_stack.h"
#include "listing/read_tag.h"
#include "listing/readers.h"
#include "listing/text_forms.h"
#include "tags/later_names.h"

namespace quorrin {

namespace {

// Appended after every name found in the later-name tables, so a reader can tell it apart from the
// listing's own names.
constexpr std::string_view kLaterName = " (name from a later document)";

// How many values share a line: small numbers many, wide ones fewer.
constexpr std::uint64_t kNumbersPerLine = 8;
constexpr std::uint64_t kWideNumbersPerLine = 4;
// BYTE and UNDEFINED values are shown as hexadecimal bytes rather than as numbers.
constexpr std::uint64_t kBytesPerLine = 16;

// The field types by code, 1 to 18; empty where a code names none.
constexpr std::array<std::string_view, kIfd8 + 1> kTypeNames = {
    "",          "BYTE",  "ASCII",  "SHORT", "LONG", "RATIONAL", "SBYTE", "UNDEFINED", "SSHORT", "SLONG",
    "SRATIONAL", "FLOAT", "DOUBLE", "IFD",   "",     "",         "LONG8", "SLONG8",    "IFD8"};

// Which directories' later names apply: the main chain's and sub-IFDs', or
// the Exif directory's; none inside maker notes.
tags::LaterNameTable LaterTableOf(const DirectoryFacts* directory) {
  if (directory == nullptr || directory->note.present) return tags::LaterNameTable::kNone;
  switch (directory->kind) {
    case DirectoryKindId::kExif:
      return tags::LaterNameTable::kExif;
    case DirectoryKindId::kMain:
    case DirectoryKindId::kSubIfd:
      return tags::LaterNameTable::kMain;
    default:
      return tags::LaterNameTable::kNone;
  }
}

// Writes the prefix "[12] " ahead of a value or a line of values.
void AppendIndex(std::string& out, std::uint64_t index) {
  out += '[';
  AppendUnsignedText(out, index);
  out += "] ";
}

// A rational as "n/d = quotient"; the quotient of a zero denominator is not given.
void AppendRational(std::string& out, std::int64_t numerator, std::int64_t denominator) {
  AppendDecimalText(out, numerator);
  out += '/';
  AppendDecimalText(out, denominator);
  // Only the division needs a non-zero denominator; the fraction itself is printed either way,
  // e.g. "5/0".
  if (denominator == 0) {
    out += " (no quotient: the denominator is 0)";
    return;
  }
  out += " = ";
  AppendDoubleText(out, static_cast<double>(numerator) / static_cast<double>(denominator));
}

// Lines of values, several to a line, each with its index.
void AppendValueLines(std::string& out, const ReadFile& file, std::uint16_t fieldType,
                      const std::vector<std::uint8_t>& bytes, std::uint64_t size, std::uint64_t values) {
  const std::uint8_t* data = bytes.data();
  switch (fieldType) {
    case kAscii: {
      out += "  \"";
      // Every byte shown: a NUL as \x00, so that several strings stay apart.
      AppendFileText(out, data, static_cast<std::size_t>(values), SIZE_MAX);
      out += "\"\n";
      return;
    }
    case kByte:
    case kUndefined:
      // Each line starts with the index of its first byte, so 20 bytes give a line "[0]" with 16
      // bytes and a line "[16]" with 4.
      for (std::uint64_t line = 0; line < values; line += kBytesPerLine) {
        out += "  ";
        AppendIndex(out, line);
        for (std::uint64_t i = line; i < std::min(values, line + kBytesPerLine); ++i) {
          out += ' ';
          AppendByte(out, data[i]);
        }
        out += '\n';
      }
      return;
    case kRational:
    case kSRational:
      for (std::uint64_t i = 0; i < values; ++i) {
        out += "  ";
        AppendIndex(out, i);
        // Each RATIONAL is two four-byte words at size * i, where size is 8. The numerator comes
        // first, decoded in the byte order the stream was set to.
        const std::uint32_t numerator = file.Decode32(data + size * i);
        const std::uint32_t denominator = file.Decode32(data + size * i + 4);
        if (fieldType == kRational) {
          AppendRational(out, numerator, denominator);
        } else {
          // SRATIONAL reinterprets the same two words as signed, so the words FFFFFFFF and 2 show
          // as -1/2.
          AppendRational(out, static_cast<std::int32_t>(numerator), static_cast<std::int32_t>(denominator));
        }
        out += '\n';
      }
      return;
    default: {
      // Types eight bytes wide take four values to a line; narrower types take eight.
      const std::uint64_t perLine = size == 8 ? kWideNumbersPerLine : kNumbersPerLine;
      for (std::uint64_t i = 0; i < values; ++i) {
        out += "  ";
        AppendIndex(out, i);
        tags::AppendNumberOfType(file, fieldType, data + size * i, out);
        // A line ends after every perLine-th value or after the last one. Ten SHORTs therefore
        // break after [7] and after [9].
        if (i % perLine == perLine - 1 || i + 1 == values) out += '\n';
      }
      return;
    }
  }
}

}  // namespace

std::string_view FieldTypeName(std::uint16_t fieldType) {
  // Codes past 18 fall outside the table and get the empty name, as do codes 0, 14 and 15.
  return fieldType < kTypeNames.size() ? kTypeNames[fieldType] : std::string_view();
}

std::string FieldTypeText(std::uint16_t fieldType) {
  std::string text = DecimalText(fieldType);
  if (const std::string_view name = FieldTypeName(fieldType); !name.empty()) {
    return std::string(name) + " (" + text + ")";
  }
  return text + " (an unknown type)";
}

std::string EntryValuesText(const RowStore& rows, std::size_t row, ReadFile& file) {
  const RowFacts facts = rows.Facts(row);
  if (facts.kind != RowKind::kEntry) return {};
  const DirectoryFacts* directory = rows.Directory(facts.directory);
  // Byte order and layout come from the entry's directory, which may differ from the file header.
  // The header's values are used only when the row has no directory.
  const bool littleEndian = directory != nullptr ? directory->littleEndian : rows.File().littleEndian;
  const bool bigTiff = directory != nullptr ? directory->bigTiff : rows.File().bigTiff;
  const tags::LaterNameTable later = LaterTableOf(directory);

  // The entry read again as the listing read it, in its directory's byte
  // order; the stream's position and byte order are kept.
  PositionStack positions;
  const SavedPosition saved(positions, file, facts.start);
  file.SetLittleEndian(littleEndian);
  IfdEntry entry;
  entry.Base = directory != nullptr ? directory->base : 0;
  // A true result from ReadTag is reported as the entry running past the end of the file, and
  // nothing more is shown.
  if (ReadTag(file, entry, bigTiff ? Layout::kBigTiff : Layout::kClassic, false)) {
    return "The entry runs past the end of the file.\n";
  }
  const auto fieldType = static_cast<std::uint16_t>(entry.FieldType);
  const auto tag = static_cast<std::uint16_t>(entry.TagId);
  std::string text = "Type: " + FieldTypeText(fieldType) + "\n";
  if (const std::string_view name = tags::FindLaterTagName(later, tag); !name.empty()) {
    text += "Name: ";
    text += name;
    text += kLaterName;
    text += '\n';
  }
  const std::uint64_t size = FieldTypeSize(fieldType);
  // Without a known size the bytes cannot be split into values, so the text stops after the type
  // and any name.
  if (size == 0) {
    text += "The values are not decoded: the type is not known.\n";
    return text;
  }
  const std::uint64_t count = entry.Count;
  text += "Values: " + std::to_string(count) + "\n";

  // Values in the value field are taken from the entry; others are read
  // where the field points, no more than kMaxValueBytes of them.
  const bool outside = ValueFieldHoldsOffset(entry);
  const std::uint64_t start = facts.hasValues ? facts.values.start : ValuesAddress(entry);
  // The byte cap is turned into a count of values: LONGs of 4 bytes are capped at 65536 / 4 =
  // 16384 values.
  const std::uint64_t shown = std::min(count, kMaxValueBytes / size);
  // Only whole values count: 10 bytes left before the end hold two LONGs, not two and a half.
  const std::uint64_t inFile = outside ? file.BytesFrom(start) / size : count;  // values wholly inside
  const std::uint64_t read = std::min(shown, inFile);
  std::vector<std::uint8_t> bytes;
  if (outside) {
    bytes = ReadAt(file, start, static_cast<std::size_t>(read * size));
  } else {
    // Values held in the value field are all in the entry just read, so exactly read * size bytes
    // are copied from it.
    bytes.assign(entry.Field.begin(), entry.Field.begin() + static_cast<std::ptrdiff_t>(read * size));
  }
  AppendValueLines(text, file, fieldType, bytes, size, read);
  // A single value that is not a rational is decoded as one unsigned number and looked up for a
  // later value name. A rational has two numbers, so it is never looked up.
  if (read == 1 && fieldType != kRational && fieldType != kSRational) {
    const auto value = static_cast<std::int64_t>(DecodeUnsigned(bytes.data(), size, littleEndian));
    if (const std::string_view name = tags::FindLaterValueName(later, tag, value); !name.empty()) {
      text += "Value " + std::to_string(value) + ": ";
      text += name;
      text += kLaterName;
      text += '\n';
    }
  }

  // With 20000 LONGs of which only 100 lie inside the file, read is 100 and shown is 16384. The
  // message then starts at [100] and counts 19900 values.
  if (read < shown) {
    text += "The values from [" + std::to_string(read) + "] on, " + std::to_string(count - read) +
            " of them, lie past the end of the file, which ends at " + HexText(file.Length()) + ".\n";
  } else if (shown < count) {
    text += "and " + std::to_string(count - shown) + " more values";
    if (inFile < count) text += ", " + std::to_string(count - inFile) + " of them past the end of the file";
    text += '\n';
  }
  return text;
}

}  // namespace quorrin
