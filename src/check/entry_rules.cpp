// The rules of one entry: its field type, its count, where its values lie,
// values a BigTIFF should have kept in the entry, ASCII values and dates.

#include <algorithm>
#include <array>
#include <cstring>

#include "check/checker.h"

namespace quorrin::check::internal {

namespace {

// These three tags are the ones whose text is checked against the date-and-time form.
constexpr bool IsDateTime(std::int64_t tagId) {
  return tagId == tag::kDateTime || tagId == tag::kDateTimeOriginal || tagId == tag::kDateTimeDigitized;
}

}  // namespace

// A pointer to a directory must be of a type that holds an offset.
void Checker::AddPointerType(const Directory& directory, const Entry& entry) {
  // The message lists LONG8 and IFD8 only for a BigTIFF, the layout that has them.
  const bool bigTiff = directory.layout == Layout::kBigTiff;
  // The type field follows the 2-byte tag, so the finding covers entry.address + 2 for 2 bytes.
  Add(
      "pointer-type", Severity::kError, entry.address + 2, 2, directory.facts.path,
      [&] {
        return TagName(*directory.dictionary, entry.tag) + " has type " + Decimal(entry.type) +
               "; a pointer must be LONG or IFD" + (bigTiff ? ", LONG8 or IFD8." : ".");
      },
      kTiffIfd);
}

// Sets valueSize, valueStart, inField and readable. The calls at the end, and later readers of the
// kept entries, depend on these, so they must come before those calls.
void Checker::CheckEntry(Directory& directory, Entry& entry) {
  const DirectoryFacts& facts = directory.facts;
  const std::string& path = facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  const std::uint64_t typeSize = TypeSize(entry.type);
  const bool bigTiff = directory.layout == Layout::kBigTiff;
  // An unknown type has no size, so nothing else about the entry can be judged. A pointer tag
  // additionally gets the pointer-type finding.
  if (!KnownType(entry.type, directory.layout)) {
    Add(
        "entry-type-unknown", Severity::kError, entry.address + 2, 2, path,
        [&] {
          return "Tag " + Decimal(entry.tag) + " has field type " + Decimal(entry.type) +
                 ", which is not a " + (bigTiff ? "BigTIFF" : "TIFF") + " field type.";
        },
        bigTiff ? kBigTiff : kTiffIfd);
    if (IsPointer(entry.tag)) {
      AddPointerType(directory, entry);
    }
    return;
  }
  // A count of 0 is reported but checking goes on: a value size of 0 fits in the field.
  if (entry.count == 0) {
    Add(
        "entry-count-zero", Severity::kWarning, entry.address + sizes.CountStart(), sizes.offset, path,
        [&] { return "Tag " + Decimal(entry.tag) + " has a count of 0."; }, kTiffIfd);
  }
  // Classic TIFF counts value bytes in 32 bits. Dividing before multiplying catches overflow. For
  // example, LONG (4 bytes) with a count of 0x40000000 exceeds 0xFFFFFFFF / 4, so valueSize
  // becomes UINT64_MAX.
  const std::uint64_t sizeLimit = bigTiff ? UINT64_MAX : UINT32_MAX;
  const bool overflows = entry.count > sizeLimit / typeSize;
  entry.valueSize = overflows ? UINT64_MAX : entry.count * typeSize;
  if (overflows || entry.valueSize > file_.Length()) {
    Add(
        "entry-size-overflow", Severity::kError, entry.address + sizes.CountStart(), sizes.offset, path,
        [&] {
          return "Tag " + Decimal(entry.tag) + " has " + GroupedText(entry.count) + " values of " +
                 Plural(typeSize, "byte", "bytes") + (overflows ? ", more than " : ", more bytes than ") +
                 (overflows ? (bigTiff ? "64 bits can count." : "32 bits can count.")
                            : "the file holds (" + GroupedText(file_.Length()) + ").");
        },
        bigTiff ? kBigTiff : kTiffIfd);
  } else if (entry.valueSize <= sizes.offset) {
    entry.valueStart = entry.fieldAddress;
    entry.inField = true;
    entry.readable = true;
  } else {
    // The field holds an offset relative to the directory's base. A sum that would pass UINT64_MAX
    // is pinned there instead of wrapping round to a small address.
    const std::uint64_t offset = DecodeUnsigned(entry.field.data(), sizes.offset, facts.littleEndian);
    const bool wraps = offset > UINT64_MAX - facts.base;
    entry.valueStart = wraps ? UINT64_MAX : facts.base + offset;
    const std::uint64_t inFile = file_.BytesFrom(entry.valueStart);
    if (entry.valueStart < HeaderSize()) {
      Add(
          "value-in-header", Severity::kError, entry.fieldAddress, sizes.offset, path,
          [&] {
            return "The values of tag " + Decimal(entry.tag) + " start at " + AddressText(entry.valueStart) +
                   ", inside the header.";
          },
          kTiffIfd);
    }
    // missing is computed only when fewer bytes remain than are needed, so it cannot underflow.
    // readable is set only when every value byte lies in the file, which later reads rely on.
    if (inFile < entry.valueSize) {
      const std::uint64_t missing = entry.valueSize - inFile;
      Add(
          "value-past-end", Severity::kError, entry.fieldAddress, sizes.offset, path,
          [&] {
            return "The " + Plural(entry.valueSize, "byte", "bytes") + " of values of tag " +
                   Decimal(entry.tag) + " at " + AddressText(entry.valueStart) +
                   (inFile == 0 ? " start past the end of the file."
                                : " run " + Plural(missing, "byte", "bytes") + " past the end of the file.");
          },
          kTiffIfd);
    } else {
      entry.readable = true;
    }
    // An odd start is a warning in either layout. An even start that is not a multiple of 8 is
    // only noted, and only in a BigTIFF.
    if (entry.valueStart % 2 != 0) {
      Add(
          "value-odd-offset", Severity::kWarning, entry.fieldAddress, sizes.offset, path,
          [&] {
            return "The values of tag " + Decimal(entry.tag) + " start at an odd offset, " +
                   AddressText(entry.valueStart) + ".";
          },
          kTiffIfd);
    } else if (bigTiff && entry.valueStart % 8 != 0) {
      Add(
          "value-odd-offset", Severity::kInfo, entry.fieldAddress, sizes.offset, path,
          [&] {
            return "The values of tag " + Decimal(entry.tag) + " start at " + AddressText(entry.valueStart) +
                   ", not on an 8-byte boundary.";
          },
          kBigTiff);
    }
  }
  // Only a BigTIFF value found in its field can be an offset written where the values belong.
  if (bigTiff && entry.readable && entry.inField) CheckNotInline(directory, entry);
  CheckKnownTag(directory, entry);
  if (entry.readable) CheckAsciiAndDate(directory, entry);
  if (IsPointer(entry.tag)) CollectPointer(directory, entry);
}

// In a BigTIFF, values of 8 bytes or less lie in the entry. A writer that
// put them elsewhere wrote their offset in the value field; that is told
// only where it is near certain: for known tags whose values, read in place,
// are impossible (a resolution, exposure time or f-number with a 0 in its
// fraction; bits per sample of 0 or above 64), while the field, read as an
// offset, leads to values that make sense.
void Checker::CheckNotInline(const Directory& directory, const Entry& entry) {
  const bool image = directory.kind == Kind::kMain || directory.kind == Kind::kSubIfd;
  const bool rational =
      entry.type == kRational && entry.count == 1 &&
      ((image && (entry.tag == tag::kXResolution || entry.tag == tag::kYResolution)) ||
       (directory.kind == Kind::kExif && (entry.tag == tag::kExposureTime || entry.tag == tag::kFNumber)));
  const bool bits = image && entry.tag == tag::kBitsPerSample && entry.type == kShort && entry.count >= 2;
  if (!rational && !bits) return;
  const bool little = directory.facts.littleEndian;
  // The whole 8-byte field is read as an offset. start < offset catches base + offset wrapping.
  // The values must lie wholly in the file, past the header and at an even address.
  const std::uint64_t offset = DecodeUnsigned<8>(entry.field.data(), little);
  const std::uint64_t start = directory.facts.base + offset;
  if (offset < kBigTiffHeaderSize || start % 2 != 0 || start < offset ||
      !file_.Contains(start, entry.valueSize)) {
    return;
  }
  std::array<std::uint8_t, 8> there{};
  file_.SetPosition(start);
  // The entry was in its field, so valueSize is at most 8 and fits in there.
  file_.ReadBytes(there.data(), static_cast<std::size_t>(entry.valueSize));
  const auto impossible = [&](const std::uint8_t* bytes) {
    // A rational is impossible when its numerator or denominator is 0. A bits value is impossible
    // when any SHORT is 0 or above 64.
    if (rational) return DecodeUnsigned<4>(bytes, little) == 0 || DecodeUnsigned<4>(bytes + 4, little) == 0;
    for (std::uint64_t i = 0; i < entry.count; ++i) {
      const std::uint64_t value = DecodeUnsigned<2>(bytes + 2 * i, little);
      if (value == 0 || value > 64) return true;
    }
    return false;
  };
  // Reported only when the field is impossible and the bytes at the offset are not. For example, a
  // little-endian field 00 10 00 00 ... reads as SHORT 4096 (> 64), while 8, 8, 8 at offset 0x1000
  // makes sense.
  if (!impossible(entry.field.data()) || impossible(there.data())) return;
  Add(
      "value-not-inline", Severity::kWarning, entry.fieldAddress, 8, directory.facts.path,
      [&] {
        return TagName(*directory.dictionary, entry.tag) + " has " +
               Plural(entry.valueSize, "byte", "bytes") +
               " of values, which a BigTIFF keeps in the entry, but its value field holds their offset, " +
               AddressText(start) + ": the values make sense there and not in the field.";
      },
      kBigTiff);
}

void Checker::CheckAsciiAndDate(const Directory& directory, const Entry& entry) {
  // With a count of at least 1, the index count - 1 used below is valid.
  if ((entry.type != kAscii && entry.type != kUtf8) || entry.count == 0) return;
  const std::string& path = directory.facts.path;
  constexpr std::size_t kDateLength = 19;
  std::array<std::uint8_t, kDateLength + 1> text{};
  const bool inField = entry.inField;
  std::uint8_t last = 0;
  // Only the last byte of the count is read: from the field when the values are inline, otherwise
  // from the file, which readable guarantees holds it.
  if (inField) {
    last = entry.field[entry.count - 1];
  } else {
    file_.SetPosition(entry.valueStart + entry.count - 1);
    last = file_.ReadU8();
  }
  if (last != 0) {
    Add(
        "ascii-unterminated", Severity::kWarning, entry.valueStart, entry.valueSize, path,
        [&] {
          return TagName(*directory.dictionary, entry.tag) + " holds ASCII values that do not end in NUL.";
        },
        kTiffFields);
  }
  if (!IsDateTime(entry.tag) || directory.kind == Kind::kGps) return;
  // At most 20 bytes are read. text starts zeroed, so a shorter value leaves zeros after it.
  const std::size_t length = static_cast<std::size_t>(std::min<std::uint64_t>(entry.count, text.size()));
  if (inField) {
    std::memcpy(text.data(), entry.field.data(), length);
  } else {
    file_.SetPosition(entry.valueStart);
    file_.ReadBytes(text.data(), length);
  }
  // "YYYY:MM:DD HH:MM:SS"; an unknown date may be blanks with its colons,
  // or all blanks.
  constexpr std::string_view kPattern = "DDDD:DD:DD DD:DD:DD";
  // Fewer than 19 bytes cannot be formed or blank and are reported. The loop ends at the first
  // character that breaks the pattern; if that character is a blank, the value counts as an
  // unknown date and nothing is reported.
  bool formed = entry.count >= kDateLength;
  bool blank = formed;
  for (std::size_t i = 0; formed && i < kDateLength; ++i) {
    const char c = static_cast<char>(text[i]);
    if (kPattern[i] == 'D') {
      if (c < '0' || c > '9') formed = false;
      if (c != ' ') blank = false;
    } else if (c != kPattern[i]) {
      formed = false;
      if (c != ' ') blank = false;
    }
  }
  if (!formed && blank) return;
  if (formed) {
    // Reads two digits at the given index: month at 5, day at 8, hour at 11, minute at 14, second
    // at 17. A month of 13, for example, is not formed.
    const auto number = [&](std::size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    const int month = number(5);
    const int day = number(8);
    const int hour = number(11);
    const int minute = number(14);
    const int second = number(17);
    // A month and day both of 0 pass, but the hour, minute and second are still checked. An hour
    // of 24 and a second of 60 are allowed.
    const bool zeroDate = month == 0 && day == 0;  // an unknown date written as zeros
    if ((!zeroDate && (month < 1 || month > 12 || day < 1 || day > 31)) || hour > 24 || minute > 59 ||
        second > 60) {
      formed = false;
    }
  }
  if (!formed) {
    std::string shown;
    // The message shows at most the first 19 bytes that were read.
    AppendFileText(shown, text.data(), std::min<std::size_t>(length, kDateLength), kDateLength);
    Add(
        "datetime-format", Severity::kWarning, entry.valueStart, entry.valueSize, path,
        [&] {
          return TagName(*directory.dictionary, entry.tag) + " is \"" + shown +
                 "\", not a date and time of the form "
                 "\"YYYY:MM:DD HH:MM:SS\".";
        },
        directory.kind == Kind::kExif ? kExifDateTime : kTiffFields);
  }
}

}  // namespace quorrin::check::internal
