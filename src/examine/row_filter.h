#pragma once
// Display filters: a small expression language over the listing's rows and
// their facts, which the window's filter bar shows rows by.
//
//   tag == 273             tag in {273, 0x117}        count > 1000
//   type == RATIONAL       kind == values             address >= 0x1000
//   dir == IFD0/Exif       dir ^= IFD0/SubIFD         (prefix)
//   name ~ "date"          value ~ "Canon"            (substring, any case)
//   bad    problem    pastend
//   joined by && (and), || (or), ! (not) and parentheses.
//
// A row without a field (the tag of a count row, the directory of a header
// row) fails every comparison of that field, != included. A wrong expression
// is an error at a place of the text, with a plain message.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "listing/listing_row.h"
#include "listing/row_store.h"

namespace quorrin {

// Where an expression goes wrong: the bytes of the text at fault (length 0
// at its end), and why.
struct FilterError {
  std::size_t position = 0;
  std::size_t length = 0;
  std::string message;
};

// Letters A to Z folded to lower case; other bytes stay as they are.
std::string FoldedText(std::string_view text);
// Whether text holds foldedNeedle (folded already), letters compared without
// regard to case: the filter's `~` and the find bar alike.
bool ContainsFolded(std::string_view text, std::string_view foldedNeedle);

// Whether bytes [start, start + length) meet a range of the file that
// begins at rangeStart and takes rangeLength bytes (at least one).
bool BytesMeet(std::uint64_t start, std::uint64_t length, std::uint64_t rangeStart, std::uint64_t rangeLength);
// Whether a range meets a row's own bytes or its values outside it: the one
// rule by which a finding of the check belongs to a row.
bool RowMeets(const RowFacts& facts, std::uint64_t rangeStart, std::uint64_t rangeLength);

// The bytes of the check's findings, for `problem`: whether any of them
// meets given bytes, in logarithmic time however many there are.
class FindingRanges {
 public:
  FindingRanges() = default;
  // Each pair is a finding's address and length.
  explicit FindingRanges(std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges);
  bool Meet(std::uint64_t start, std::uint64_t length) const;
  bool MeetRow(const RowFacts& facts) const;
  std::size_t Size() const { return starts_.size(); }

 private:
  std::vector<std::uint64_t> starts_;    // sorted
  std::vector<std::uint64_t> reachEnd_;  // the furthest end among the ranges up to each
};

class RowFilter {
 public:
  // The filter of text, or where it goes wrong. Empty text is an error too.
  static std::variant<RowFilter, FilterError> Parse(std::string_view text);

  // The expression asks for the check's findings.
  bool UsesProblems() const { return usesProblems_; }
  // problems may be nullptr when the expression does not use them; a row
  // then has none.
  bool Matches(const RowStore& rows, std::size_t row, const FindingRanges* problems) const;

  // Parts of the language, named as the expression names them.
  enum class Field : std::uint8_t { kTag, kType, kCount, kAddress, kKind, kDir, kName, kValue };
  enum class Op : std::uint8_t { kEqual, kNotEqual, kLess, kLessOrEqual, kGreater, kGreaterOrEqual, kPrefix, kContains };
  enum class Flag : std::uint8_t { kBad, kProblem, kPastEnd };
  // The kinds `kind ==` takes: the listing's JSON kinds, and the map's
  // "header", "entries" and "values" for the rows that stand for them.
  static std::vector<std::string_view> KindNames();

 private:
  struct Node {
    enum class Type : std::uint8_t { kAnd, kOr, kNot, kFlag, kCompare };
    explicit Node(Type nodeType) : type(nodeType) {}
    Type type;
    std::uint32_t left = 0;  // children, by index in nodes_
    std::uint32_t right = 0;
    Flag flag = Flag::kBad;
    Field field = Field::kTag;
    Op op = Op::kEqual;
    // The values compared with: numbers, or texts (folded to lower case
    // for the text fields), any of which may match (`in`).
    std::vector<std::uint64_t> numbers;
    std::vector<std::string> texts;
  };
  class Parser;

  bool Evaluate(std::uint32_t node, const RowStore& rows, std::size_t row, const RowFacts& facts,
                const FindingRanges* problems) const;
  bool Compare(const Node& node, const RowStore& rows, std::size_t row, const RowFacts& facts) const;

  std::vector<Node> nodes_;
  std::uint32_t root_ = 0;
  bool usesProblems_ = false;
};

}  // namespace quorrin
