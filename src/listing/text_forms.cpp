/*
 * Turns numbers into hexadecimal, decimal, grouped and double text, and bytes from the listed file
 * into printable, bounded cell text. Each string-returning form wraps its Append form, and the hex
 * forms share HexDigitsBefore, which writes backwards into a 16-byte stack buffer. AppendFileText
 * walks the bytes once, taking printable ASCII runs whole and escaping the rest, and checks the
 * room left before each piece so the text never passes maxSize.
 */
#include "listing/text_forms.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quorrin {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendByteEscape(std::string& out, std::uint8_t byte) {
  // Always four characters: 0x1B gives \x1B.
  const char escape[4] = {'\\', 'x', kHexDigits[byte >> 4], kHexDigits[byte & 0xF]};
  out.append(escape, 4);
}

}  // namespace

std::size_t Utf8LeadLength(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  // C0 and C1 could only begin overlong two-byte forms of values below 0x80.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

std::size_t Utf8SequenceLength(const std::uint8_t* bytes, std::size_t available) {
  const std::uint8_t lead = bytes[0];
  const std::size_t length = Utf8LeadLength(lead);
  if (length <= 1) return length;
  std::uint8_t secondLow = 0x80;
  std::uint8_t secondHigh = 0xBF;
  // E0 80 80 would spell U+0000 in three bytes; a second byte of at least A0 keeps E0 sequences at
  // U+0800 and up, as 90 does F0's at U+10000.
  if (lead == 0xE0) secondLow = 0xA0;   // no overlong forms
  if (lead == 0xED) secondHigh = 0x9F;  // no surrogates
  if (lead == 0xF0) secondLow = 0x90;
  if (lead == 0xF4) secondHigh = 0x8F;  // nothing past U+10FFFF
  // Checked before any byte past the lead is read: a sequence cut by the end is invalid.
  if (available < length) return 0;
  if (bytes[1] < secondLow || bytes[1] > secondHigh) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (bytes[i] < 0x80 || bytes[i] > 0xBF) return 0;
  }
  return length;
}

namespace {

// Writes the hexadecimal digits of value backwards from end, at least
// minDigits of them; returns where they begin.
char* HexDigitsBefore(char* end, std::uint64_t value, std::ptrdiff_t minDigits) {
  char* begin = end;
  do {
    *--begin = kHexDigits[value & 0xF];
    value >>= 4;
  } while (value != 0);
  while (end - begin < minDigits) *--begin = '0';
  return begin;
}

}  // namespace

void AppendHexText(std::string& out, std::uint64_t value) {
  char buffer[16];
  char* end = buffer + sizeof buffer;
  out.append(HexDigitsBefore(end, value, 1), end);
}

void AppendHex8Text(std::string& out, std::uint64_t value) {
  char buffer[16];
  char* end = buffer + sizeof buffer;
  // 0x1A0 gives "000001A0"; a wider value gets more digits, never cut.
  out.append(HexDigitsBefore(end, value, 8), end);
}

void AppendHex16Text(std::string& out, std::uint64_t value) {
  char buffer[16];
  char* end = buffer + sizeof buffer;
  out.append(HexDigitsBefore(end, value, 16), end);
}

void AppendDecimalText(std::string& out, std::int64_t value) {
  // 24 bytes hold the longest int64, -9223372036854775808, at 20 characters.
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void AppendUnsignedText(std::string& out, std::uint64_t value) {
  char buffer[24];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

std::string GroupedText(std::uint64_t value) {
  std::string out;
  AppendGroupedText(out, value);
  return out;
}

void AppendDoubleText(std::string& out, double value) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  if (std::isinf(value)) {
    out += value < 0 ? "-inf" : "inf";
    return;
  }
  // A whole value prints as its digits (15000000, not 1.5e+07): the shortest
  // fixed form that reads back to the same double, at most 309 digits.
  char buffer[330];
  // NaN and infinity are gone by here; 1.5e7 gives "15000000" and 0.1 gives "0.1". The largest
  // double has 309 whole digits, which with a sign fit in 330 bytes.
  const auto result = value == std::trunc(value)
                          ? std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed)
                          : std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

std::string HexText(std::uint64_t value) {
  std::string text;
  AppendHexText(text, value);
  return text;
}

void AppendAddressText(std::string& out, std::uint64_t value) {
  out += "0x";
  AppendHexText(out, value);
}

std::string AddressText(std::uint64_t value) {
  std::string text;
  AppendAddressText(text, value);
  return text;
}

std::string Hex8Text(std::uint64_t value) {
  std::string text;
  AppendHex8Text(text, value);
  return text;
}

std::string DecimalText(std::int64_t value) {
  std::string text;
  AppendDecimalText(text, value);
  return text;
}

std::string DoubleText(double value) {
  std::string text;
  AppendDoubleText(text, value);
  return text;
}

bool AppendFileText(std::string& out, const std::uint8_t* bytes, std::size_t length, std::size_t maxSize) {
  std::size_t i = 0;
  while (i < length) {
    const std::uint8_t byte = bytes[i];
    if (byte >= 0x20 && byte < 0x7F) {
      // A run of printable ASCII, the usual text, goes in as one piece.
      std::size_t end = i + 1;
      while (end < length && bytes[end] >= 0x20 && bytes[end] < 0x7F) ++end;
      // Room is 0 once out reaches maxSize, so the run appends nothing and false is returned.
      const std::size_t room = maxSize > out.size() ? maxSize - out.size() : 0;
      const std::size_t take = std::min(end - i, room);
      out.append(reinterpret_cast<const char*>(bytes + i), take);
      if (take < end - i) return false;
      i = end;
      continue;
    }
    if (byte < 0x80) {
      // Four bytes of room are asked even for the two-character \t, \n and \r.
      if (out.size() + 4 > maxSize) return false;
      switch (byte) {
        case '\t':
          out += "\\t";
          break;
        case '\n':
          out += "\\n";
          break;
        case '\r':
          out += "\\r";
          break;
        default:
          AppendByteEscape(out, byte);
          break;
      }
      ++i;
      continue;
    }
    const std::size_t sequence = Utf8SequenceLength(bytes + i, length - i);
    // C2 80 to C2 9F are valid UTF-8 for the C1 controls U+0080 to U+009F; both bytes are escaped,
    // giving eight characters.
    const bool c1Control = sequence == 2 && byte == 0xC2 && bytes[i + 1] <= 0x9F;
    if (sequence == 0 || c1Control) {
      // An invalid lead is escaped alone and the walk resumes at the next byte: E2 41 gives \xE2
      // then A.
      const std::size_t escaped = c1Control ? 2 : 1;
      if (out.size() + 4 * escaped > maxSize) return false;
      for (std::size_t k = 0; k < escaped; ++k) AppendByteEscape(out, bytes[i + k]);
      i += escaped;
      continue;
    }
    // A valid sequence goes in whole or not at all, so a cut never splits a character.
    if (out.size() + sequence > maxSize) return false;
    out.append(reinterpret_cast<const char*>(bytes + i), sequence);
    i += sequence;
  }
  return true;
}

}  // namespace quorrin
