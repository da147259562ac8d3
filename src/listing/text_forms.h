#pragma once
// The text forms of numbers and of bytes taken from the listed file.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace quorrin {

// A rendering cut short (end of file, or too much text for one cell) ends in this.
inline constexpr std::string_view kEllipsis = "\xE2\x80\xA6";  // U+2026
// Cell text beyond this many bytes is cut and ends in kEllipsis.
inline constexpr std::size_t kMaxCellText = 65536;

// Upper-case hexadecimal, no leading zeros, no prefix; a negative number shows
// its 64-bit two's complement.
std::string HexText(std::uint64_t value);
// HexText left-filled with "0" to eight characters.
std::string Hex8Text(std::uint64_t value);
std::string DecimalText(std::int64_t value);
// An address in the file as the check and the byte map write it, where it
// stands beside sizes in decimal: HexText after "0x", "0x1A0".
std::string AddressText(std::uint64_t value);
void AppendAddressText(std::string& out, std::uint64_t value);
// The shortest text that reads back to the same double, "." as decimal
// separator; a whole value as its integer digits, without exponent or
// separator (15000000); "inf", "-inf", "nan".
std::string DoubleText(double value);

void AppendHexText(std::string& out, std::uint64_t value);
void AppendHex8Text(std::string& out, std::uint64_t value);
// HexText left-filled with "0" to sixteen characters.
void AppendHex16Text(std::string& out, std::uint64_t value);
void AppendDecimalText(std::string& out, std::int64_t value);
// DecimalText of an unsigned number: counts up to 2^64 - 1.
void AppendUnsignedText(std::string& out, std::uint64_t value);
// An unsigned number with "," between groups of three digits: "1,232".
// Inline: the listing groups a number in most Value cells.
inline void AppendGroupedText(std::string& out, std::uint64_t value) {
  constexpr int kDigitsPerGroup = 3;
  // Written from the last digit on, then turned round.
  const auto firstDigit = static_cast<std::ptrdiff_t>(out.size());
  int digitsInGroup = 0;
  do {
    if (digitsInGroup == kDigitsPerGroup) {
      out += ',';
      digitsInGroup = 0;
    }
    out += static_cast<char>('0' + value % 10);
    value /= 10;
    ++digitsInGroup;
  } while (value != 0);
  std::reverse(out.begin() + firstDigit, out.end());
}
std::string GroupedText(std::uint64_t value);
void AppendDoubleText(std::string& out, double value);

// The length of the UTF-8 sequence that byte lead begins (1 to 4), or 0
// when no valid sequence begins with it (a continuation byte, C0, C1, F5-FF).
std::size_t Utf8LeadLength(std::uint8_t lead);

// Length of the valid UTF-8 sequence that begins at bytes (1 for ASCII), or 0
// when the bytes there are not valid UTF-8.
std::size_t Utf8SequenceLength(const std::uint8_t* bytes, std::size_t available);

// Appends bytes taken from the file so that no byte can break a saved listing
// or a terminal: printable ASCII as is; TAB, LF, CR as \t \n \r; other
// control bytes and DEL as \xNN; valid UTF-8 as is, except C1 controls, which
// show their bytes as \xC2\x9B and the like; every other byte as \xNN.
// Stops before the text would grow past maxSize bytes and then returns false.
bool AppendFileText(std::string& out, const std::uint8_t* bytes, std::size_t length,
                    std::size_t maxSize = kMaxCellText);

}  // namespace quorrin
