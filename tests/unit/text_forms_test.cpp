/*
 * Tests the text forms used for listing cells: hexadecimal and decimal numbers, doubles in a short
 * text that reads back, and file bytes turned into text. AppendFileText copies well-formed
 * characters and escapes the rest, so no tab, newline, control character or broken UTF-8 reaches a
 * line or terminal as it stands. Its size limit counts what the output already held, and cuts only
 * between whole characters. It returns whether all the input fit.
 */
#include "listing/text_forms.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace quorrin {
namespace {

// HexText gives uppercase digits with no padding, and a negative int64 cast to unsigned shows all
// sixteen digits. Hex8Text pads to eight digits but never cuts a longer value, so 0x123456789
// shows nine.
TEST(TextForms, NumbersInTheirForms) {
  EXPECT_EQ(HexText(0), "0");
  EXPECT_EQ(HexText(10), "A");
  EXPECT_EQ(HexText(4096), "1000");
  EXPECT_EQ(HexText(static_cast<std::uint64_t>(std::int64_t{-1})), "FFFFFFFFFFFFFFFF");
  EXPECT_EQ(HexText(static_cast<std::uint64_t>(std::int64_t{-2})), "FFFFFFFFFFFFFFFE");
  EXPECT_EQ(Hex8Text(0), "00000000");
  EXPECT_EQ(Hex8Text(26), "0000001A");
  EXPECT_EQ(Hex8Text(0xFFFFFFFF), "FFFFFFFF");
  EXPECT_EQ(Hex8Text(0x123456789), "123456789");
  EXPECT_EQ(DecimalText(18), "18");
  EXPECT_EQ(DecimalText(-2), "-2");
  EXPECT_EQ(DecimalText(4294967295), "4294967295");
}

// Whole values come out as plain digits, never in exponent form, while 1e-7 keeps its exponent.
// NaN of either sign shows as "nan".
TEST(TextForms, DoubleTextIsShortestRoundTripAndWholeValuesAreDigits) {
  const std::vector<std::pair<double, std::string>> cases = {
      {72.0, "72"},
      {15000000.0 / 1.0, "15000000"},  // not 1.5e+07
      {1e7, "10000000"},
      {9007199254740992.0, "9007199254740992"},  // 2^53
      {-1e16, "-10000000000000000"},
      {1e-7, "1e-07"},
      {0.1 + 0.2, "0.30000000000000004"},
      {2.5, "2.5"},
      {0.5, "0.5"},
      {12.34, "12.34"},
      {-0.5, "-0.5"},
      {4294967295.0, "4294967295"},
      {1.0 / 3.0, "0.3333333333333333"},
      {std::numeric_limits<double>::infinity(), "inf"},
      {-std::numeric_limits<double>::infinity(), "-inf"},
      {std::numeric_limits<double>::quiet_NaN(), "nan"},
      {-std::numeric_limits<double>::quiet_NaN(), "nan"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(DoubleText(value), text) << value;
  for (const auto& [value, text] : cases) {
    // The round trip is checked only for finite values, since NaN never compares equal to itself.
    if (std::isfinite(value)) {
      EXPECT_EQ(std::stod(DoubleText(value)), value) << text;  // reads back
    }
  }
  // Every double past 2^53 is whole: it shows as the digits of its exact value.
  for (const double huge : {1e300, 1.5e300 / 7, -1e300, std::numeric_limits<double>::max()}) {
    const std::string text = DoubleText(huge);
    EXPECT_EQ(text.find_first_not_of("-0123456789"), std::string::npos) << text;
    // A whole number has floor(log10|x|)+1 digits, plus one for a minus sign. For 1e300 that is
    // 301 characters.
    EXPECT_EQ(text.size(), static_cast<std::size_t>(std::floor(std::log10(std::fabs(huge)))) + 1 + (huge < 0))
        << text;
    EXPECT_EQ(std::stod(text), huge);
  }
  // The double nearest 1e300 is not exactly ten to the 300th. The text gives the exact digits of
  // the stored binary value, so nonzero digits follow the leading 1.
  EXPECT_TRUE(DoubleText(1e300).starts_with("10000000000000000525047602552044202487"));
}

// Appends the raw bytes to an empty string under the given limit, by default the cell limit.
std::string Shown(const std::string& raw, std::size_t maxSize = kMaxCellText) {
  std::string out;
  AppendFileText(out, reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size(), maxSize);
  return out;
}

TEST(TextForms, FileTextCannotBreakALineOrATerminal) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Camera 1.0", "Camera 1.0"},
      {"a\tb\nc\rd", "a\\tb\\nc\\rd"},
      {std::string("\x01\x1b\x7f", 3), "\\x01\\x1B\\x7F"},
      {"caf\xC3\xA9", "caf\xC3\xA9"},                  // valid UTF-8 stays
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},                // three-byte sequence
      {"\xF0\x9F\x93\xB7", "\xF0\x9F\x93\xB7"},        // four-byte sequence
      {"\xC2\x9B", "\\xC2\\x9B"},                      // C1 control (CSI)
      {"\xC2\x85", "\\xC2\\x85"},                      // C1 control (NEL)
      {"\xC2\xA0", "\xC2\xA0"},                        // first character after C1
      {"\xE9t\xE9", "\\xE9t\\xE9"},                    // Latin-1, not UTF-8
      {"\xC0\xAF", "\\xC0\\xAF"},                      // overlong
      {"\xED\xA0\x80", "\\xED\\xA0\\x80"},             // surrogate
      {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},    // past U+10FFFF
      {"\xE2\x82", "\\xE2\\x82"},                      // cut short
  };
  // Tab, newline and return get their short escapes. Valid UTF-8 other than C1 controls passes
  // unchanged. Every byte of a C1 control, overlong form, surrogate, code point past U+10FFFF or
  // cut-short sequence becomes \xHH.
  for (const auto& [raw, shown] : cases) EXPECT_EQ(Shown(raw), shown);
}

TEST(TextForms, FileTextStopsAtItsLimitOnACharacterBoundary) {
  std::string out;
  const std::string raw = "ab\xC3\xA9";
  // With a limit of 3, the two-byte character would end at byte 4, so it is left out whole. The
  // output holds "ab" and the call returns false.
  EXPECT_FALSE(AppendFileText(out, reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size(), 3));
  EXPECT_EQ(out, "ab");
  out.clear();
  EXPECT_TRUE(AppendFileText(out, reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size(), 4));
  EXPECT_EQ(out, raw);
}

TEST(TextForms, FileTextLimitCountsWhatTheTextHeldBefore) {
  // The limit falls inside a run of plain characters, after text already there.
  const std::string raw = "Camera model";
  struct Case {
    std::string before;
    std::size_t maxSize;
    bool whole;
    std::string after;
  };
  // "V: " already holds 3 bytes, so a limit of 9 leaves room for six letters, "Camera". A limit of
  // 15 fits all twelve. With a limit of 2 the output is already past it, so nothing is added.
  const std::vector<Case> cases = {
      {"", 6, false, "Camera"},
      {"V: ", 9, false, "V: Camera"},
      {"V: ", 15, true, "V: Camera model"},
      {"V: ", 2, false, "V: "},  // already past the limit: nothing added
  };
  for (const Case& c : cases) {
    std::string out = c.before;
    EXPECT_EQ(AppendFileText(out, reinterpret_cast<const std::uint8_t*>(raw.data()), raw.size(), c.maxSize), c.whole);
    EXPECT_EQ(out, c.after) << c.maxSize;
  }
}

}  // namespace
}  // namespace quorrin
