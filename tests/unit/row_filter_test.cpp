// Display filters without a window: which rows of a built file each
// expression keeps, where a wrong one goes wrong, and how the check's
// findings meet rows. The filter bar that shows them is checked in tests/app.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "examine/row_filter.h"
#include "listing/listing.h"
#include "listing/row_store.h"
#include "listing/tag_numbers.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::TiffBuilder;

// IFD0: width, a make kept outside its entry, strips, an out-of-order tag,
// a value that runs past the end of the file, and the Exif pointer; Exif:
// an exposure time and a date; IFD1: a count of two.
class RowFilterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TiffBuilder tiff;
    const std::uint32_t exif =
        tiff.AddIfd({tiff.Rational(33434, {{1, 250}}), tiff.Ascii(36867, "2024:01:02 03:04:05")});
    const std::uint32_t ifd1 = tiff.AddIfd({tiff.Short(256, {1}), tiff.Short(257, {1})});
    const std::uint32_t ifd0 = tiff.AddIfd(
        {tiff.Short(256, {640}), tiff.Ascii(271, "Canon"), tiff.Long(273, {8}), tiff.Long(279, {100}),
         tiff.Short(262, {2}), tiff.RawWord(306, 2, 5000, 0x7FFFFFF0), tiff.Long(34665, {exif})},
        ifd1);
    tiff.SetFirstIfd(ifd0);
    bytes_ = tiff.Bytes();
    ReadFile file(bytes_);
    ListTIFF(file, "built.tif", rows_);
  }

  // The rows an expression keeps: an entry by its tag, another row by its kind.
  std::vector<std::string> Kept(std::string_view text, const FindingRanges* problems = nullptr) const {
    const auto parsed = RowFilter::Parse(text);
    if (const auto* error = std::get_if<FilterError>(&parsed)) {
      ADD_FAILURE() << text << ": " << error->message;
      return {};
    }
    std::vector<std::string> kept;
    for (std::size_t row = 0; row < rows_.RowCount(); ++row) {
      if (!std::get<RowFilter>(parsed).Matches(rows_, row, problems)) continue;
      const RowFacts facts = rows_.Facts(row);
      kept.push_back(facts.kind == RowKind::kEntry ? std::string(rows_.Cell(row, kTag))
                                                   : std::string(RowKindName(facts.kind)));
    }
    return kept;
  }

  std::vector<std::uint8_t> bytes_;
  RowStore rows_;
};

using Rows = std::vector<std::string>;

TEST_F(RowFilterTest, ExpressionsKeepTheirRowsInOrder) {
  const struct {
    std::string_view text;
    Rows kept;
  } cases[] = {
      {"tag == 273", {"273"}},
      {"tag == 0x111", {"273"}},
      {"tag in {273, 0x117}", {"273", "279"}},
      {"tag > 30000", {"34665", "33434", "36867"}},
      {"tag != 256 && dir == ifd0", {"271", "273", "279", "262", "306", "34665"}},  // the count row has no tag
      {"dir == IFD0/Exif", {"entry-count", "33434", "36867", "end"}},
      {"dir ^= IFD0/Ex && kind == entry", {"33434", "36867"}},
      {"dir ^= IFD1", {"entry-count", "256", "257", "next-ifd-offset"}},
      {"type == RATIONAL", {"33434"}},
      {"type == rational || type == 2", {"271", "306", "33434", "36867"}},
      {"count >= 5000", {"306"}},
      {"count == 2 && kind == entry-count", {"entry-count", "entry-count"}},
      {"kind == values", {"271", "306", "33434", "36867"}},
      {"kind == header", {"byte-order", "identifier", "first-ifd-offset"}},
      {"kind in {next-ifd-offset, end}", {"end", "next-ifd-offset", "next-ifd-offset"}},
      {"bad", {"262"}},
      {"pastend", {"306"}},
      {"value ~ \"canon\"", {"271"}},
      {"name ~ \"date\" && !dir ^= IFD0/Exif", {"306"}},
      {"!(dir ^= IFD || kind == header) ", {}},
      {"bad or pastend and not tag == 306", {"262"}},
      {"address < 4", {"byte-order", "identifier"}},
  };
  for (const auto& c : cases) EXPECT_EQ(Kept(c.text), c.kept) << c.text;
}

TEST_F(RowFilterTest, ProblemKeepsRowsWhoseBytesOrValuesMeetAFinding) {
  std::size_t exposure = 0;
  for (std::size_t row = 0; row < rows_.RowCount(); ++row) {
    if (rows_.Cell(row, kTag) == "33434") exposure = row;
  }
  const RowFacts facts = rows_.Facts(exposure);
  ASSERT_TRUE(facts.hasValues);
  // One finding on the last byte of the exposure time's rational, one of
  // length 0 on the first byte of the file.
  const FindingRanges problems({{facts.values.start + facts.values.length - 1, 1}, {0, 0}});
  EXPECT_EQ(Kept("problem", &problems), (Rows{"byte-order", "33434"}));
  EXPECT_EQ(Kept("problem && dir ^= IFD0/Exif", &problems), (Rows{"33434"}));
  EXPECT_EQ(Kept("problem"), Rows{});  // no findings given: no row has any
  EXPECT_TRUE(std::get<RowFilter>(RowFilter::Parse("tag == 1 || problem")).UsesProblems());
  EXPECT_FALSE(std::get<RowFilter>(RowFilter::Parse("tag == 1")).UsesProblems());
}

TEST(FindingRangesTest, BytesMeetARangeWhereTheyShareOne) {
  const FindingRanges ranges({{100, 10}, {500, 0}, {UINT64_MAX - 1, 1}, {20, 200}});
  const struct {
    std::uint64_t start;
    std::uint64_t length;
    bool meet;
  } cases[] = {
      {0, 20, false},   {0, 21, true},     {220, 10, false}, {219, 1, true},  {500, 1, true},  // length 0 is one byte
      {501, 4, false},  {499, 1, false},   {105, 0, false},  {UINT64_MAX - 1, 1, true},
  };
  for (const auto& c : cases) EXPECT_EQ(ranges.Meet(c.start, c.length), c.meet) << c.start << "+" << c.length;
  EXPECT_FALSE(FindingRanges().Meet(0, 100));
  EXPECT_TRUE(BytesMeet(10, 2, 11, 0));
  EXPECT_FALSE(BytesMeet(10, 2, 12, 4));
  EXPECT_FALSE(BytesMeet(10, 2, 0, 10));
}

TEST(RowFilterParseTest, AWrongExpressionSaysWhereAndWhy) {
  const struct {
    std::string_view text;
    std::size_t position;
    std::size_t length;
    std::string_view says;
  } cases[] = {
      {"", 0, 0, "empty"},
      {"tag ==", 6, 0, "Expected a number after \u201C==\u201D"},
      {"tag == 27x", 7, 3, "not a number"},
      {"tga == 273", 0, 3, "Unknown field \u201Ctga\u201D"},
      {"tag = 273", 4, 1, "compare with \u201C==\u201D"},
      {"tag 273", 4, 3, "Expected an operator after \u201Ctag\u201D"},
      {"name < 3", 5, 1, "\u201C<\u201D does not apply to name"},
      {"count ~ \"1\"", 6, 1, "does not apply to count"},
      {"kind ^= entry", 5, 2, "does not apply to kind"},
      {"kind == valuez", 8, 6, "Unknown kind \u201Cvaluez\u201D"},
      {"type == RATIONALS", 8, 9, "Unknown field type"},
      {"(bad || pastend", 15, 0, "Expected \u201C)\u201D to close the \u201C(\u201D at 1"},
      {"bad)", 3, 1, "closes no"},
      {"bad pastend", 4, 7, "Expected \u201C&&\u201D or \u201C||\u201D before \u201Cpastend\u201D"},
      {"bad & pastend", 4, 1, "join with \u201C&&\u201D"},
      {"bad && ", 7, 0, "at the end"},
      {"value ~ \"Canon", 8, 6, "no closing"},
      {"tag in {273 279}", 12, 3, "Expected \u201C,\u201D or \u201C}\u201D"},
      {"tag in 273", 7, 3, "Expected \u201C{\u201D"},
      {"dir == \u00E9", 7, 2, "Expected a text after \u201C==\u201D, found \u201C\u00E9\u201D"},
  };
  for (const auto& c : cases) {
    const auto parsed = RowFilter::Parse(c.text);
    const auto* error = std::get_if<FilterError>(&parsed);
    ASSERT_NE(error, nullptr) << c.text;
    EXPECT_EQ(error->position, c.position) << c.text << ": " << error->message;
    EXPECT_EQ(error->length, c.length) << c.text << ": " << error->message;
    EXPECT_NE(error->message.find(c.says), std::string::npos) << c.text << ": " << error->message;
  }
  // Nesting deep enough to exhaust a stack is refused, not followed.
  EXPECT_TRUE(std::holds_alternative<FilterError>(RowFilter::Parse(std::string(100000, '(') + "bad")));
  EXPECT_TRUE(std::holds_alternative<FilterError>(RowFilter::Parse(std::string(100000, '!') + "bad")));
}

}  // namespace
}  // namespace quorrin
