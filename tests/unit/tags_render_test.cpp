// The renderings of the Value cell, the value tables at their edges, the APEX
// values and the readers that fetch values elsewhere in the file, each in
// both byte orders.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "listing/dictionary.h"
#include "listing/text_forms.h"
#include "tags_test_support.h"

namespace quorrin::testing {
namespace {

using Entry = TiffBuilder::Entry;

// One expected row: the kind of directory to list the entry in, the function that builds the
// entry, and the Identification and Value cells it must produce.
struct RenderCase {
  Directory directory;
  MakeEntry make;
  std::string identification;
  std::string value;
};

// The parameter is the byte order, true for little-endian as LongListsStopAtTheCellLimit reads it,
// so every case runs once in each order.
class TagRendering : public ::testing::TestWithParam<bool> {
 protected:
  // Builds and lists a one-entry file per case with DescribeOne. EXPECT rather than ASSERT lets
  // every failing case report, and each message carries the case index because all the cases share
  // one vector.
  void Check(const std::vector<RenderCase>& cases) {
    for (std::size_t i = 0; i < cases.size(); ++i) {
      const RenderCase& c = cases[i];
      const DescribedRow row = DescribeOne(GetParam(), c.directory, c.make);
      EXPECT_EQ(row.identification, c.identification) << "case " << i;
      EXPECT_EQ(row.value, c.value) << "case " << i << " (" << c.identification << ")";
      // A listing that stops early fails here even when both cells match.
      EXPECT_TRUE(row.complete) << "case " << i;
    }
  }
};

// The empty prefix leaves the instance names to ByteOrderName, so each run is named by its byte
// order.
INSTANTIATE_TEST_SUITE_P(, TagRendering, ::testing::Bool(),
                         [](const auto& byteOrder) { return ByteOrderName(byteOrder.param); });

// These helpers defer the entry: they return a function that DescribeOne later calls with its own
// builder, so the values are encoded in that builder's byte order.
MakeEntry Short(std::uint16_t tag, std::initializer_list<std::uint16_t> values) {
  return [=](TiffBuilder& b) { return b.Short(tag, values); };
}
MakeEntry Long(std::uint16_t tag, std::uint32_t value) {
  return [=](TiffBuilder& b) { return b.Long(tag, {value}); };
}
MakeEntry Ascii(std::uint16_t tag, std::string text) {
  return [=](TiffBuilder& b) { return b.Ascii(tag, text); };
}
// The type argument writes the same signed pair under another field type code, as the APEX cases
// do with 5.
MakeEntry SRational(std::uint16_t tag, std::int32_t numerator, std::int32_t denominator,
                    std::uint16_t type = 10) {
  return [=](TiffBuilder& b) { return b.SRational(tag, {{numerator, denominator}}, type); };
}
MakeEntry Undefined(std::uint16_t tag, std::vector<std::uint8_t> bytes) {
  return [=](TiffBuilder& b) { return b.Bytes(tag, 7, bytes); };
}
// An entry whose value field holds the offset of bytes appended to the file.
MakeEntry At(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
             std::function<std::vector<std::uint8_t>(const TiffBuilder&)> data) {
  // Aligns first so that the appended bytes start at an aligned offset. It then appends them and
  // writes that offset into the value field, with the count written as given whatever the size of
  // the data.
  return [=](TiffBuilder& b) {
    b.Align();
    const std::uint32_t offset = b.Append(data(b));
    return b.RawWord(tag, type, count, offset);
  };
}
// An entry whose values are stored after its directory: for a main directory
// listed alone, at the very end of the file. The count may promise more.
MakeEntry Tail(std::uint16_t tag, std::uint16_t type, std::uint32_t count,
               std::function<std::vector<std::uint8_t>(const TiffBuilder&)> data) {
  // data is called with the builder so that it encodes in the file's byte order. A count larger
  // than the data, such as 4294967295, leaves the reader to stop at the end of the file.
  return [=](TiffBuilder& b) { return Entry{tag, type, count, data(b)}; };
}
// An entry whose value field holds an offset past the end of the file.
MakeEntry PastEnd(std::uint16_t tag, std::uint16_t type, std::uint32_t count) {
  // The offset lies far past any file these tests build, so a reader that follows it finds no
  // bytes.
  return [=](TiffBuilder& b) { return b.RawWord(tag, type, count, 0x7FFFFFF0); };
}

// Writes each number as one 32-bit word in the builder's byte order, a negative number as its
// two's-complement bits. Consecutive numbers form a numerator and a denominator, so {3, 2} reads
// as 1.5.
std::vector<std::uint8_t> Pairs(const TiffBuilder& b, std::initializer_list<std::int32_t> numbers) {
  std::vector<std::uint8_t> out;
  for (std::int32_t n : numbers) {
    const std::vector<std::uint8_t> word = b.Encode32({static_cast<std::uint32_t>(n)});
    out.insert(out.end(), word.begin(), word.end());
  }
  return out;
}

// A std::string copy of kEllipsis, so that expected values can be joined with +, as in "8,8,8" +
// kEllipsisText.
const std::string kEllipsisText(kEllipsis);

TEST_P(TagRendering, EachKindOfRendering) {
  // Tag 273 renders 4096 as "1000", its hexadecimal form, while widths, heights and byte counts
  // group their decimal digits, so 1024 becomes "1,024". Below 1000, as with 800, no separator
  // appears.
  Check({
      {Directory::kMain, Short(263, {5}), "Thresholding", ""},  // name only
      {Directory::kMain, Ascii(271, "Camera"), "Make", "Camera"},
      {Directory::kMain, Short(277, {3}), "Samples per pixel", "3"},
      {Directory::kMain, Long(273, 4096), "Strip offsets", "1000"},
      {Directory::kMain, Short(256, {1024}), "Image width", "1,024"},
      {Directory::kMain, Long(257, 3000000), "Image height", "3,000,000"},
      {Directory::kMain, Short(256, {800}), "Image width", "800"},
      {Directory::kMain, Long(278, 0), "Rows per strip", "0"},
      {Directory::kMain, Long(279, 4294967295), "Strip byte counts", "4,294,967,295"},
      {Directory::kMain,
       [](TiffBuilder& b) {
         return b.Rational(282, {{72, 1}});
       },
       "X resolution", "72"},
      {Directory::kMain,
       [](TiffBuilder& b) {
         return b.Bytes(50706, 1, {1, 4, 0, 0});
       },
       "DNG version", "1.4.0.0"},
      {Directory::kMain, Short(259, {32773}), "Compression", "PackBits"},
      {Directory::kMain, Short(275, {1}), "Unknown tag", ""},
      {Directory::kMain, Long(33434, 1), "Unknown tag", ""},  // an Exif tag outside its directory
      // Blocks that are only named are not read, whatever they point to.
      {Directory::kMain, PastEnd(34675, 7, 4294967295), "ICC profile", ""},
      {Directory::kMain, PastEnd(50828, 7, 4294967295), "Original raw file data", ""},
      {Directory::kExif, Ascii(42016, "ID-1"), "Unique image ID", "ID-1"},
      {Directory::kExif, Short(34855, {100, 200}), "ISO speed ratings", "100"},
      {Directory::kExif, Long(40962, 4032), "Valid image width", "4032"},
      {Directory::kExif, Short(37390, {300}), "Focal plane x resolution", ""},
      {Directory::kExif,
       [](TiffBuilder& b) {
         // RATIONAL 300/1 renders as "300", with no fractional part.
         return b.Rational(41486, {{300, 1}});
       },
       "Focal plane X resolution", "300"},
      {Directory::kExif, Undefined(37500, {1, 2, 3, 4, 5, 6}), "Manufacturer notes", ""},
      {Directory::kExif, Short(37398, {1}), "Unknown Exif tag", ""},  // a TIFF/EP tag
      {Directory::kExif, Short(256, {1}), "Unknown Exif tag", ""},
      {Directory::kGps, Ascii(1, "N"), "North or South Latitude", "N"},
      {Directory::kGps,
       [](TiffBuilder& b) {
         // Each rational is divided and the three results are joined by commas with no space, so
         // 3459/100 gives 34.59.
         return b.Rational(2, {{34, 1}, {3, 1}, {3459, 100}});
       },
       "Latitude", "34,3,34.59"},
      {Directory::kGps,
       [](TiffBuilder& b) {
         // The GPS version is only named, so its bytes leave the Value cell empty.
         return b.Bytes(0, 1, {2, 2, 0, 0});
       },
       "GPS tag version", ""},
      {Directory::kGps, Short(31, {1}), "Unknown GPS tag", ""},
      {Directory::kGps, Short(271, {1}), "Unknown GPS tag", ""},
  });
}

TEST_P(TagRendering, ValueTablesAtTheirEdges) {
  // Each table is probed at or just past its ends. A number outside the table gives "Unknown
  // value", which differs from a table's own 0 label "Unknown", and some tables also hold a
  // distant number, such as 255 for "Other".
  Check({
      {Directory::kMain, Short(259, {1}), "Compression", "Uncompressed"},
      {Directory::kMain, Short(259, {7}), "Compression", "Unknown value"},
      {Directory::kMain, Short(262, {32803}), "Photometric interpretation", "CFA (Color Filter Array)"},
      {Directory::kMain, Short(262, {7}), "Photometric interpretation", "Unknown value"},
      {Directory::kMain, Short(274, {0}), "Orientation", "Unknown value"},
      {Directory::kMain, Short(274, {8}), "Orientation", "Left/Bottom"},
      {Directory::kMain, Short(284, {2}), "Planar configuration", "Planar"},
      {Directory::kMain, Short(296, {0}), "Resolution unit", "Unknown value"},
      {Directory::kMain, Short(296, {3}), "Resolution unit", "Centimeter"},
      // The whole value is compared: no masking to 16 bits.
      {Directory::kMain, Long(259, 0x10001), "Compression", "Unknown value"},
      // One light-source table for Exif 37384 and the DNG illuminants.
      {Directory::kExif, Short(37384, {0}), "Light source", "Unknown"},
      {Directory::kExif, Short(37384, {13}), "Light source", "Day white fluoresent (N 4600-5400 K)"},
      {Directory::kExif, Short(37384, {16}), "Light source", "Unknown value"},
      {Directory::kExif, Short(37384, {255}), "Light source", "Other"},
      {Directory::kMain, Short(50778, {21}), "Calibration illuminant 1", "D65"},
      {Directory::kMain, Short(50778, {16}), "Calibration illuminant 1", "Unknown value"},
      {Directory::kMain, Short(50779, {17}), "Calibration illuminant 2", "Standard light A"},
      {Directory::kMain, Short(50779, {0}), "Calibration illuminant 2", "Unknown"},
      {Directory::kExif, Short(37385, {2}), "Flash", "Unknown value"},
      {Directory::kExif, Short(37385, {88}), "Flash", "Unknown value"},
      {Directory::kExif, Short(37385, {95}), "Flash",
       "Flash fired, auto mode, return light detected, red-eye reduction mode"},
      {Directory::kExif, Short(37383, {7}), "Metering mode", "Unknown value"},
      {Directory::kExif, Short(37383, {255}), "Metering mode", "Other"},
      {Directory::kExif, Short(34850, {0}), "Exposure program", "Not defined"},
      {Directory::kExif, Short(34850, {9}), "Exposure program", "Unknown value"},
      {Directory::kExif, Short(40961, {65535}), "Color space", "Uncalibrated"},
      {Directory::kExif, Short(40961, {2}), "Color space", "Unknown value"},
      {Directory::kExif, Short(41495, {6}), "Sensing method", "Unknown value"},
      {Directory::kExif, Short(41488, {3}), "Focal plane resolution unit", "Centimeter"},
      {Directory::kExif, Short(41996, {0}), "Subject distance range", "Unknown"},
      {Directory::kExif, Short(41996, {4}), "Subject distance range", "Unknown value"},
      {Directory::kExif, Short(41994, {2}), "Sharpness", "Hard"},
      {Directory::kExif, Short(41993, {2}), "Saturation", "High saturation"},
      {Directory::kGps, Short(30, {1}), "GPS differential correction", "Differential correction applied"},
      {Directory::kGps, Short(30, {2}), "GPS differential correction", "Unknown value"},
  });
}

// File source and Scene type are one-byte UNDEFINED fields, looked up by the
// field's first byte so that either byte order shows the label.
TEST_P(TagRendering, FileSourceAndSceneTypeByTheirFirstByte) {
  // Only the first byte decides: {1, 1} shows the same label as {1}, and {0, 1} is unknown because
  // its first byte is 0.
  Check({
      {Directory::kExif, Undefined(41728, {3}), "File source", "DSC"},
      {Directory::kExif, Undefined(41728, {2}), "File source", "Unknown value"},
      {Directory::kExif, Undefined(41729, {1}), "Scene type", "A directly photographed image"},
      {Directory::kExif, Undefined(41729, {1, 1}), "Scene type", "A directly photographed image"},
      {Directory::kExif, Undefined(41729, {0, 1}), "Scene type", "Unknown value"},
  });
}

TEST_P(TagRendering, ApexValues) {
  // Shutter speed renders 2 to the power of minus the value, so 8 gives 1/256 = 0.00390625 and -2
  // gives 4. Aperture and max aperture render 2 to half the value, so 5 gives 2^2.5 =
  // 5.656854249492381. Exposure index is the plain quotient, 3/2 = 1.5. A reader's 0 therefore
  // shows "1" for the powers and "0" for exposure index.
  Check({
      {Directory::kExif, SRational(37377, 8, 1), "Shutter speed value", "0.00390625"},
      {Directory::kExif, SRational(37377, 0, 1), "Shutter speed value", "1"},
      {Directory::kExif, SRational(37377, -1, 1), "Shutter speed value", "2"},
      {Directory::kExif, SRational(37377, -2, 1), "Shutter speed value", "4"},
      {Directory::kExif, SRational(37377, 1, 2), "Shutter speed value", DoubleText(std::exp2(-0.5))},
      {Directory::kExif, SRational(37378, 2, 1, 5), "Aperture value", "2"},
      {Directory::kExif, SRational(37378, 4, 1, 5), "Aperture value", "4"},
      {Directory::kExif, SRational(37378, 5, 1, 5), "Aperture value", "5.656854249492381"},
      {Directory::kExif, SRational(37378, 0, 1, 5), "Aperture value", "1"},
      {Directory::kExif, SRational(37381, 0, 1, 5), "Max aperture value", "1"},
      {Directory::kExif, SRational(37381, 3, 1, 5), "Max aperture value", DoubleText(std::exp2(1.5))},
      {Directory::kExif, SRational(37397, 3, 2, 5), "Exposure index", "1.5"},
      // Other field types give the reader's number 0.
      {Directory::kExif, Short(37377, {8}), "Shutter speed value", "1"},
      {Directory::kExif, Short(37378, {4}), "Aperture value", "1"},
      {Directory::kExif, Short(37397, {7}), "Exposure index", "0"},
      {Directory::kExif,
       [](TiffBuilder& b) {
         // Written as RATIONAL under 41493, the same 3/2 also shows 1.5.
         return b.Rational(41493, {{3, 2}});
       },
       "Exposure index", "1.5"},
  });
}

// A tag's own form is its row: it applies to the field type it is for, and
// any other type shows what the entry reader rendered.
TEST_P(TagRendering, TagsWithAFormOfTheirOwn) {
  // Raw is static and does not use the builder's byte order, so the four field bytes appear as
  // given in either order, with count 4.
  const auto raw = [](std::uint16_t tag, std::uint16_t type, std::vector<std::uint8_t> field) -> MakeEntry {
    return [=](TiffBuilder&) { return TiffBuilder::Raw(tag, type, 4, field); };
  };
  // User comment entries as UNDEFINED bytes; the first eight bytes are a code read before the
  // text, so "ASCII" and three NULs followed by Hello show as "ASCII: Hello".
  const auto comment = [](std::vector<std::uint8_t> bytes) { return Undefined(37510, bytes); };
  Check({
      {Directory::kMain, raw(50706, 1, {1, 3, 2, 0}), "DNG version", "1.3.2.0"},
      {Directory::kMain, raw(50707, 1, {1, 1, 0, 0}), "DNG backward version", "1.1"},
      {Directory::kMain, raw(50706, 7, {1, 4, 0, 0}), "DNG version", ""},
      {Directory::kMain, Ascii(50706, "1.4"), "DNG version", "1.4"},
      {Directory::kExif, raw(36864, 7, {'0', '2', '3', '0'}), "Exif version", "02.3.0"},
      {Directory::kExif, raw(40960, 7, {'0', '1', '0', '0'}), "Supported Flashpix version", "01.0.0"},
      {Directory::kExif, raw(40960, 7, {'0', 9, '0', 0}), "Supported Flashpix version", "0\\t.0.\\x00"},
      {Directory::kExif, Ascii(36864, "0230"), "Exif version", "0230"},
      {Directory::kExif, Short(41492, {1000, 750}), "Subject location", "X: 1000,  Y: 750"},
      {Directory::kExif, Long(41492, 7), "Subject location", ""},
      {Directory::kExif, comment({'A', 'S', 'C', 'I', 'I', 0, 0, 0, 'H', 'e', 'l', 'l', 'o', 0, 0, 0}),
       "User comments", "ASCII: Hello"},
      {Directory::kExif, comment({0, 0, 0, 0, 0, 0, 0, 0, 'H', 'i', 0, 0}), "User comments", "Undefined"},
      {Directory::kExif, comment({'U', 'N', 'I', 'C', 'O', 'D', 'E', 0}), "User comments", "UNICODE: "},
      {Directory::kExif, PastEnd(37510, 7, 4294967295), "User comments", "Undefined"},
      {Directory::kExif, Ascii(37510, "plain"), "User comments", "plain"},
  });
}

// SHORT 6 with the rest of the field zero: Bits per sample and Subject area
// show the whole word in V/Off., 393216 big-endian and 6 little-endian;
// another tag shows its first value.
TEST_P(TagRendering, BitsPerSampleAndSubjectAreaShowTheWholeWord) {
  // The SHORT 6 fills the first two bytes of the four-byte field. Read as one 32-bit word, the
  // little-endian bytes 06 00 00 00 give 00000006 and the big-endian bytes 00 06 00 00 give
  // 00060000.
  const std::string whole = GetParam() ? "00000006" : "00060000";
  EXPECT_EQ(DescribeOne(GetParam(), Directory::kMain, Short(258, {6})).valueOffset, whole);
  EXPECT_EQ(DescribeOne(GetParam(), Directory::kExif, Short(37396, {6})).valueOffset, whole);
  // Compression shows its first value, 6, which is the same in both orders.
  EXPECT_EQ(DescribeOne(GetParam(), Directory::kMain, Short(259, {6})).valueOffset, "00000006");
}

TEST_P(TagRendering, BitsPerSample) {
  // Encodes the values as 16-bit words in the builder's byte order, for the At and Tail entries
  // below.
  const auto samples = [](std::initializer_list<std::uint16_t> values) {
    return [=](const TiffBuilder& b) { return b.Encode16(values); };
  };
  // Values show as signed 16-bit numbers, so 0xFFFF is -1 and 32768 is -32768. A count of 0 shows
  // nothing, and an offset past the end shows only the ellipsis. With count 5 and three stored
  // values, the three read before the file ends are followed by the ellipsis.
  Check({
      {Directory::kMain, Short(258, {8}), "Bits per sample", "8"},
      {Directory::kMain, Short(258, {8, 16}), "Bits per sample", "8,16"},
      {Directory::kMain, Short(258, {16, 16}), "Bits per sample", "16,16"},
      {Directory::kMain, [](TiffBuilder& b) { return b.RawWord(258, 3, 0, 8); }, "Bits per sample", ""},
      {Directory::kMain, At(258, 3, 3, samples({8, 8, 8})), "Bits per sample", "8,8,8"},
      {Directory::kMain, At(258, 3, 4, samples({0xFFFF, 32768, 32767, 0})), "Bits per sample",
       "-1,-32768,32767,0"},
      {Directory::kMain, PastEnd(258, 3, 3), "Bits per sample", kEllipsisText},
      // The values run off the end of the file, or the count is absurd.
      {Directory::kMain, Tail(258, 3, 5, samples({8, 8, 8})), "Bits per sample", "8,8,8" + kEllipsisText},
      {Directory::kMain, Tail(258, 3, 4294967295, samples({1, 2, 3})), "Bits per sample",
       "1,2,3" + kEllipsisText},
  });
}

TEST_P(TagRendering, DngRationalReaders) {
  // Encodes numerator and denominator words with Pairs, in the builder's byte order.
  const auto pairs = [](std::initializer_list<std::int32_t> numbers) {
    return [=](const TiffBuilder& b) { return Pairs(b, numbers); };
  };
  // Values are joined with ", ". -2147483647 - 1 spells the lowest int32 because the literal
  // 2147483648 does not fit in an int. Single-valued tags read only their first pair whatever the
  // count: Baseline exposure with count 3 shows -1/3, Baseline noise with count 0 shows 5/4 =
  // 1.25, and a huge count shows 2 with no ellipsis.
  Check({
      {Directory::kMain, At(50721, 10, 0, pairs({1, 1})), "Color matrix 1", ""},
      {Directory::kMain, At(50721, 10, 1, pairs({3, 2})), "Color matrix 1", "1.5"},
      {Directory::kMain,
       At(50722, 10, 9, pairs({1, 1, -1, 2, 3, 2, 2, 1, 0, 5, -7, 4, 1, 3, 100, 10, -2147483647 - 1, 1})),
       "Color matrix 2", "1, -0.5, 1.5, 2, 0, -1.75, 0.3333333333333333, 10, -2147483648"},
      // Signed whatever the field type says; a zero denominator divides as doubles do.
      {Directory::kMain, At(50727, 5, 3, pairs({-1, 2, 1, 0, 0, 0})), "Analog balance", "-0.5, inf, nan"},
      {Directory::kMain, Tail(50728, 5, 4294967295, pairs({1, 2, 3, 4})), "As shot neutral",
       "0.5, 0.75" + kEllipsisText},
      {Directory::kMain, PastEnd(50729, 5, 2), "As shot white xy", kEllipsisText},
      {Directory::kMain, At(50730, 10, 3, pairs({-1, 3, 5, 1})), "Baseline exposure", DoubleText(-1.0 / 3.0)},
      {Directory::kMain, At(50731, 5, 0, pairs({5, 4})), "Baseline noise", "1.25"},
      {Directory::kMain, Tail(50734, 5, 4294967295, pairs({4, 2})), "Linear response limit", "2"},
      {Directory::kMain, PastEnd(50732, 5, 1), "Baseline sharpness", kEllipsisText},
  });
}

// However many values a count promises, a cell holds at most kMaxCellText bytes.
TEST_P(TagRendering, LongListsStopAtTheCellLimit) {
  // Uncut, the lists would run to 80,000 and 84,000 characters. Each of the 4000 values of 1/3
  // renders as "0.3333333333333333" plus ", ", 20 characters, and each of the 12000 samples of
  // 32768 renders as "-32768" plus ",", 7 characters.
  const bool littleEndian = GetParam();
  const auto manyPairs = [](const TiffBuilder& b) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < 4000; ++i) {
      const std::vector<std::uint8_t> pair = b.Encode32({1, 3});
      out.insert(out.end(), pair.begin(), pair.end());
    }
    return out;
  };
  const auto manySamples = [](const TiffBuilder& b) {
    std::vector<std::uint8_t> out;
    for (int i = 0; i < 12000; ++i) {
      const std::vector<std::uint8_t> sample = b.Encode16({32768});
      out.insert(out.end(), sample.begin(), sample.end());
    }
    return out;
  };
  for (const MakeEntry& make : {At(50721, 10, 4000, manyPairs), Tail(258, 3, 4294967295, manySamples)}) {
    const DescribedRow row = DescribeOne(littleEndian, Directory::kMain, make);
    // The lower bound shows that the cell was filled toward the limit, not cut after a few values.
    ASSERT_GT(row.value.size(), kMaxCellText / 2);
    // The text before the ellipsis may use the whole limit, and the ellipsis is allowed on top of
    // it.
    EXPECT_LE(row.value.size(), kMaxCellText + kEllipsis.size());
    EXPECT_TRUE(row.value.ends_with(kEllipsis));
    // Strips the ellipsis so that the check below sees exactly where the cut fell.
    const std::string beforeEllipsis = row.value.substr(0, row.value.size() - kEllipsis.size());
    EXPECT_FALSE(beforeEllipsis.ends_with(",") || beforeEllipsis.ends_with(", "))
        << "no separator is left dangling";
  }
}

// AppendGroupedNumber appends to the string it is given, and starting from "x" checks that the
// earlier text is kept. The lowest int64 is included because its magnitude has no int64 form.
TEST(GroupedNumber, GroupsOfThreeDigits) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {0, "0"},
      {7, "7"},
      {999, "999"},
      {1000, "1,000"},
      {1024, "1,024"},
      {999999, "999,999"},
      {3000000, "3,000,000"},
      {4294967295, "4,294,967,295"},
      {-2, "-2"},
      {-1234, "-1,234"},
      {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
  };
  for (const auto& [value, text] : cases) {
    std::string out = "x";
    tags::AppendGroupedNumber(out, value);
    EXPECT_EQ(out, "x" + text) << value;
  }
}

}  // namespace
}  // namespace quorrin::testing
