// The entry reader: raw fields by field type, renderings, and the stream
// standing at the entry's start + 12 afterwards.

#include "listing/read_tag.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "listing/tag_numbers.h"
#include "listing/text_forms.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::TiffBuilder;

// Builds a file with one directory holding the entry and reads that entry.
struct ReadResult {
  bool failed = false;
  IfdEntry entry;
  std::uint64_t positionAfter = 0;
  std::uint64_t entryStart = 0;
};

ReadResult ReadOne(TiffBuilder& builder, const TiffBuilder::Entry& entry) {
  const std::uint32_t ifd = builder.AddIfd({entry});
  ReadResult result;
  ReadFile file(builder.Bytes());
  file.SetLittleEndian(builder.LittleEndian());
  result.entryStart = ifd + 2;
  file.SetPosition(result.entryStart);
  result.failed = ReadTag(file, result.entry);
  result.positionAfter = file.Position();
  return result;
}

ReadResult ReadOne(bool littleEndian, const TiffBuilder::Entry& entry) {
  TiffBuilder builder(littleEndian);
  return ReadOne(builder, entry);
}

class BothByteOrders : public ::testing::TestWithParam<bool> {};
INSTANTIATE_TEST_SUITE_P(ReadTag, BothByteOrders, ::testing::Values(true, false),
                         [](const auto& order) { return order.param ? "LittleEndian" : "BigEndian"; });

TEST_P(BothByteOrders, RawFieldsAndValueOffsetByFieldType) {
  TiffBuilder b(GetParam());
  struct Case {
    TiffBuilder::Entry entry;
    std::int64_t valueOffset;
  };
  const std::vector<Case> cases = {
      {b.Long(256, {256}), 256},
      {b.Short(256, {6}), 6},
      {b.Short(256, {6, 7}), 6},
      {TiffBuilder::Raw(300, 6, 1, {0xFF, 1, 2, 3}), -1},            // SBYTE, sign-extended
      {b.RawWord(300, 1, 1, 0x01020304), 0x01020304},                // BYTE: the word
      {b.RawWord(300, 7, 4, 0x30323330), 0x30323330},                // UNDEFINED: the word
      {b.RawWord(300, 9, 1, 0xFFFFFFFE), -2},                        // SLONG
      {b.RawWord(300, 11, 1, 0x3F800000), 0x3F800000},               // FLOAT: the word
      {b.RawWord(300, 12, 1, 0x00000040), 0x40},                     // DOUBLE: the word
      {b.RawWord(300, 0, 1, 0x12345678), 0x12345678},                // unknown type code
      {b.RawWord(300, 13, 1, 0x12345678), 0x12345678},               // IFD type code
      {b.RawWord(300, 65535, 4294967295u, 0xFFFFFFFF), 0xFFFFFFFF},  // extreme raw fields
  };
  for (const Case& c : cases) {
    TiffBuilder builder(GetParam());
    const ReadResult r = ReadOne(builder, c.entry);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(r.entry.TagId, c.entry.tag);
    EXPECT_EQ(r.entry.FieldType, c.entry.type);
    EXPECT_EQ(r.entry.Count, c.entry.count);
    EXPECT_EQ(r.entry.ValueOffset, c.valueOffset) << "type " << c.entry.type;
    EXPECT_EQ(r.positionAfter, r.entryStart + 12);
  }
  // SSHORT 0xFFFE is -2 in either byte order.
  const ReadResult sshort = ReadOne(GetParam(), {300, 8, 1, b.Encode16({0xFFFE})});
  EXPECT_EQ(sshort.entry.ValueOffset, -2);
}

TEST(ReadTag, KeepsTheValueFieldBytesAndWhereTheyStand) {
  TiffBuilder b(false);
  const ReadResult r = ReadOne(b, TiffBuilder::Raw(50706, 1, 4, {1, 4, 0, 0}));
  EXPECT_EQ(r.entry.FieldAddress, r.entryStart + 8);
  EXPECT_EQ(r.entry.Field[0], 1);
  EXPECT_EQ(r.entry.Field[1], 4);
  EXPECT_EQ(r.entry.ValueOffset, 0x01040000);
  // Bits per sample and Subject area take the whole word of a SHORT field
  // in any directory; other SHORTs their first value.
  EXPECT_EQ(ReadOne(false, b.Short(tag::kBitsPerSample, {6})).entry.ValueOffset, 393216);
  EXPECT_EQ(ReadOne(false, b.Short(tag::kSubjectArea, {6})).entry.ValueOffset, 393216);
  EXPECT_EQ(ReadOne(true, TiffBuilder(true).Short(tag::kBitsPerSample, {6})).entry.ValueOffset, 6);
  EXPECT_EQ(ReadOne(false, b.Short(tag::kBitsPerSample + 1, {6})).entry.ValueOffset, 6);
}

TEST_P(BothByteOrders, TextRenderings) {
  TiffBuilder b(GetParam());
  struct Case {
    TiffBuilder::Entry entry;
    std::string text;
  };
  const std::vector<Case> cases = {
      {TiffBuilder::Raw(271, 2, 2, {'N', 0}), "N"},
      {b.Ascii(271, "Camera"), "Camera"},
      {b.Ascii(271, "Camera", false), "Camera"},  // no zero byte: all Count bytes
      {b.Ascii(271, "abc"), "abc"},               // Count 4, inline
      {TiffBuilder::Raw(271, 2, 0, {'x'}), ""},   // Count 0
      {b.Ascii(271, "Line\tone\nTwo"), "Line\\tone\\nTwo"},
      {b.Ascii(271, "caf\xC3\xA9 \x9B"), "caf\xC3\xA9 \\x9B"},
      {b.Rational(282, {{72, 1}}), "72"},
      {b.Rational(282, {{35, 1}, {40, 1}, {1234, 100}}), "35,40,12.34"},
      {b.Rational(282, {{4294967295u, 1}}), "4294967295"},
      {b.Rational(282, {{1, 0}}), "inf"},
      {b.Rational(282, {{0, 0}}), "nan"},
      {b.Rational(37377, {{0xFFFFFFFF, 2}}, 10), "-0.5"},          // SRATIONAL -1/2
      {b.Rational(37377, {{0xFFFFFFFF, 2}, {5, 1}}, 10), "-0.5"},  // only the first pair
      {b.Rational(37377, {{0xFFFFFFFF, 0}}, 10), "-inf"},
      // Types that no rule names get no text; a tag's own forms belong to
      // its dictionary row, not to the reader.
      {b.RawWord(300, 12, 1, 0x40), ""},
      {b.Short(256, {6}), ""},
      {TiffBuilder::Raw(50706, 1, 4, {1, 4, 0, 0}), ""},
      {b.Bytes(37510, 7, {'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'H', 'e', 'l', 'l', 'o', 0, 0, 0}), ""},
  };
  for (const Case& c : cases) {
    TiffBuilder builder(GetParam());
    const ReadResult r = ReadOne(builder, c.entry);
    ASSERT_FALSE(r.failed);
    EXPECT_EQ(r.entry.ValueText, c.text) << "tag " << c.entry.tag << " type " << c.entry.type;
    EXPECT_EQ(r.positionAfter, r.entryStart + 12);
  }
}

TEST(ReadTag, ValueNumberIsTheLastRationalRead) {
  TiffBuilder b;
  EXPECT_EQ(ReadOne(true, b.Rational(282, {{72, 1}})).entry.ValueNumber, 72.0);
  EXPECT_EQ(ReadOne(true, b.Rational(282, {{35, 1}, {1234, 100}})).entry.ValueNumber, 12.34);
  EXPECT_EQ(ReadOne(true, b.Rational(282, {{1, 4}}, 10)).entry.ValueNumber, 0.25);
  const ReadResult none = ReadOne(true, TiffBuilder::Raw(282, 5, 0, {}));
  EXPECT_EQ(none.entry.ValueText, "");
  EXPECT_EQ(none.entry.ValueNumber, 0.0);
  EXPECT_EQ(ReadOne(true, b.Short(256, {7})).entry.ValueNumber, 0.0);
}

TEST(ReadTag, HugeCountsCostNoMoreThanTheFileHolds) {
  // One entry with Count 4,294,967,295 whose values are the last bytes of the
  // file (or lie past its end): the rendering stops where the file does.
  const std::string cut(kEllipsis);
  struct Case {
    std::uint16_t tag;
    std::uint16_t type;
    std::vector<std::uint8_t> tail;  // the file's last bytes, where the value points
    bool pastEnd;                    // point past the end of the file instead
    std::string text;
  };
  const std::vector<Case> cases = {
      {270, 2, {'a', 'b', 'c'}, false, "abc" + cut},
      {270, 2, {'a', 0, 'c'}, false, "a"},
      {270, 2, {}, true, cut},
      {282,
       5,
       {3, 0, 0, 0, 2, 0, 0, 0, 1, 0},
       false,
       "1.5,inf" + cut},  // the second pair straddles the end: its denominator reads 0
      {282, 5, {}, true, cut},
      {37377, 10, {}, true, "nan"},  // one pair only, read as zeros
  };
  for (const Case& c : cases) {
    TiffBuilder builder;
    const std::uint32_t tailOffset = 8 + 2 + 12 + 4;
    const std::uint32_t word = c.pastEnd ? 0xFFFFFF00 : tailOffset;
    builder.AddIfd({builder.RawWord(c.tag, c.type, 4294967295u, word)});
    ASSERT_EQ(builder.Append(c.tail), tailOffset);
    ReadFile file(builder.Bytes());
    file.SetLittleEndian(true);
    file.SetPosition(10);
    IfdEntry entry;
    ASSERT_FALSE(ReadTag(file, entry));
    EXPECT_EQ(entry.ValueText, c.text) << "tag " << c.tag;
    EXPECT_EQ(file.Position(), 22u);
  }
}

TEST(ReadTag, CellTextIsCappedWithAnEllipsis) {
  TiffBuilder b;
  const std::string longText(200000, 'x');
  const ReadResult ascii = ReadOne(true, b.Ascii(270, longText));
  EXPECT_EQ(ascii.entry.ValueText, std::string(kMaxCellText, 'x') + std::string(kEllipsis));

  std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs(20000, {1, 3});
  TiffBuilder::Entry many{282, 5, static_cast<std::uint32_t>(pairs.size()), {}};
  for (const auto& [n, d] : pairs) {
    const auto encoded = b.Encode32({n, d});
    many.value.insert(many.value.end(), encoded.begin(), encoded.end());
  }
  const ReadResult rationals = ReadOne(true, many);
  EXPECT_LE(rationals.entry.ValueText.size(), kMaxCellText + 64);
  EXPECT_TRUE(rationals.entry.ValueText.ends_with(kEllipsis));
  EXPECT_TRUE(rationals.entry.ValueText.starts_with("0.3333333333333333,0.3333333333333333,"));
}

TEST(ReadTag, AnEntryRunningPastTheEndCannotBeRead) {
  TiffBuilder b;
  const std::uint32_t ifd = b.AddIfd({b.Long(256, {1})});
  const auto cut = static_cast<std::ptrdiff_t>(ifd + 2 + 11);  // one byte short of the entry
  const std::vector<std::uint8_t> bytes(b.Bytes().begin(), b.Bytes().begin() + cut);
  ReadFile file(bytes);
  file.SetLittleEndian(true);
  file.SetPosition(ifd + 2);
  IfdEntry entry;
  EXPECT_TRUE(ReadTag(file, entry));
}

}  // namespace
}  // namespace quorrin
