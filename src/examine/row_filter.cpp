/*
 * Parses and evaluates the listing's row filter, a small boolean language of tests on a row's
 * fields and flags, such as tag == 0x110 && !bad. RowFilter::Parse runs the Parser, which
 * tokenizes the text, descends through it recursively and appends nodes to the filter's node
 * array. It returns either the filter or a FilterError carrying the byte position and length of
 * the offending token. Matches then walks the nodes from root_ for one row, reading its facts, its
 * raw cells and, for the problem test, a FindingRanges. Text comparisons ignore ASCII case: values
 * are folded once when parsed, and cells are folded byte by byte when compared.
 */
#include "examine/row_filter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "examine/entry_values.h"

namespace quorrin {

namespace {

// Only ASCII A to Z fold; every other byte, UTF-8 included, is compared as it is.
char Folded(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only text is folded here, so the prefix must already be folded: "tiff" matches the text "TiFf",
// but the prefix "TIFF" matches nothing.
bool StartsWithFolded(std::string_view text, std::string_view foldedPrefix) {
  if (foldedPrefix.size() > text.size()) return false;
  for (std::size_t at = 0; at < foldedPrefix.size(); ++at) {
    if (Folded(text[at]) != foldedPrefix[at]) return false;
  }
  return true;
}

// Besides letters, digits and "_", the characters ".", "/" and "-" stay inside a word. Thus "0x1F"
// and "a/b.c" are single tokens, while spaces, quotes and operator characters end a word.
bool IsWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
         c == '/' || c == '-';
}

// The header's rows, as the map's "header" range holds them.
bool IsHeaderKind(RowKind kind) {
  switch (kind) {
    case RowKind::kByteOrder:
    case RowKind::kIdentifier:
    case RowKind::kOffsetSize:
    case RowKind::kReserved:
    case RowKind::kFirstIfdOffset:
      return true;
    default:
      return false;
  }
}

// The map's kinds that rows stand for, besides the listing's own kind names.
constexpr std::string_view kHeaderKind = "header";
constexpr std::string_view kEntriesKind = "entries";
constexpr std::string_view kValuesKind = "values";

// The three map kinds are tried first; any other name is compared with RowKindName. A kNone row
// never matches.
bool KindMatches(std::string_view name, const RowFacts& facts) {
  if (name == kHeaderKind) return IsHeaderKind(facts.kind);
  if (name == kEntriesKind) return facts.kind == RowKind::kEntry;
  if (name == kValuesKind) return facts.kind == RowKind::kEntry && facts.hasValues;
  return facts.kind != RowKind::kNone && RowKindName(facts.kind) == name;
}

struct FieldName {
  std::string_view name;
  RowFilter::Field field;
};
// ParseComparison's error message indexes this array by a Field's numeric value, so the entries
// must stay in the order of RowFilter::Field.
constexpr std::array<FieldName, 8> kFields = {{{"tag", RowFilter::Field::kTag},
                                               {"type", RowFilter::Field::kType},
                                               {"count", RowFilter::Field::kCount},
                                               {"address", RowFilter::Field::kAddress},
                                               {"kind", RowFilter::Field::kKind},
                                               {"dir", RowFilter::Field::kDir},
                                               {"name", RowFilter::Field::kName},
                                               {"value", RowFilter::Field::kValue}}};

struct FlagName {
  std::string_view name;
  RowFilter::Flag flag;
};
// ParseWord checks flags before fields, so a flag's name can never be read as a field.
constexpr std::array<FlagName, 3> kFlags = {
    {{"bad", RowFilter::Flag::kBad}, {"problem", RowFilter::Flag::kProblem}, {"pastend", RowFilter::Flag::kPastEnd}}};

// Only these four fields accept "<", "<=", ">" and ">=".
bool IsNumberField(RowFilter::Field field) {
  return field == RowFilter::Field::kTag || field == RowFilter::Field::kType ||
         field == RowFilter::Field::kCount || field == RowFilter::Field::kAddress;
}

// Only these three fields accept "^=" and "~". Kind, being neither a number nor a text field,
// accepts only ==, != and in.
bool IsTextField(RowFilter::Field field) {
  return field == RowFilter::Field::kDir || field == RowFilter::Field::kName || field == RowFilter::Field::kValue;
}

std::optional<std::uint64_t> ParseNumber(std::string_view text) {
  int base = 10;
  // Hexadecimal needs at least one digit after "0x". A bare "0x" stays in base 10 and fails,
  // because from_chars stops after the "0".
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  // Leftover characters such as "12a", values past 2^64 - 1, a sign and empty text all give
  // nothing.
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

// A raw cell's decimal number; nothing for a cell that holds none.
std::optional<std::uint64_t> CellNumber(std::string_view cell) {
  // Cells are read as decimal only. Unlike ParseNumber, this accepts no "0x".
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(cell.data(), cell.data() + cell.size(), value);
  if (error != std::errc() || end != cell.data() + cell.size() || cell.empty()) return std::nullopt;
  return value;
}

std::optional<std::uint16_t> ParseTypeName(std::string_view folded) {
  // Only codes that have a name can match, so "short" gives 3 and "ifd8" gives 18. Codes past 18
  // name nothing, so they never match.
  for (std::uint16_t code = 1; code < 256; ++code) {
    const std::string_view name = FieldTypeName(code);
    if (!name.empty() && FoldedText(name) == folded) return code;
  }
  return std::nullopt;
}

// Wraps the text in curly quotes, U+201C and U+201D, for error messages.
std::string Quoted(std::string_view text) { return "\u201C" + std::string(text) + "\u201D"; }

}  // namespace

std::string FoldedText(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = Folded(c);
  return folded;
}

bool ContainsFolded(std::string_view text, std::string_view foldedNeedle) {
  // An empty needle is found in any text.
  if (foldedNeedle.empty()) return true;
  if (foldedNeedle.size() > text.size()) return false;
  const char first = foldedNeedle.front();
  const std::size_t lastStart = text.size() - foldedNeedle.size();
  // Every start position is tried in turn, and the first-character test skips most of them
  // cheaply. "IFD0/Exif" contains "exif" at start 5.
  for (std::size_t start = 0; start <= lastStart; ++start) {
    if (Folded(text[start]) == first && StartsWithFolded(text.substr(start), foldedNeedle)) return true;
  }
  return false;
}

bool BytesMeet(std::uint64_t start, std::uint64_t length, std::uint64_t rangeStart, std::uint64_t rangeLength) {
  // A zero-length range counts as one byte, so a finding at a single offset still meets the row
  // covering it. A zero-length row meets nothing.
  const std::uint64_t rangeBytes = std::max<std::uint64_t>(rangeLength, 1);
  // Compared as distances, so that ranges near 2^64 do not wrap.
  if (length == 0) return false;
  // Row 0x100 with length 12 meets a range at 0x108, since 8 < 12. A range at 0xF0 with length
  // 0x10 does not, since 0x10 is not less than 0x10.
  return rangeStart >= start ? rangeStart - start < length : start - rangeStart < rangeBytes;
}

bool RowMeets(const RowFacts& facts, std::uint64_t rangeStart, std::uint64_t rangeLength) {
  return BytesMeet(facts.start, facts.length, rangeStart, rangeLength) ||
         (facts.hasValues && BytesMeet(facts.values.start, facts.values.length, rangeStart, rangeLength));
}

FindingRanges::FindingRanges(std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges) {
  // The ranges are sorted by start so Meet can binary-search them. reachEnd_[i] holds the furthest
  // end among the first i + 1 ranges, so one lookup tells whether any earlier range reaches an
  // address.
  std::sort(ranges.begin(), ranges.end());
  starts_.reserve(ranges.size());
  reachEnd_.reserve(ranges.size());
  std::uint64_t reach = 0;
  for (const auto& [start, length] : ranges) {
    const std::uint64_t bytes = std::max<std::uint64_t>(length, 1);
    // An end beyond 2^64 - 1 is held at UINT64_MAX rather than wrapping.
    const std::uint64_t end = bytes > UINT64_MAX - start ? UINT64_MAX : start + bytes;
    reach = std::max(reach, end);
    starts_.push_back(start);
    reachEnd_.push_back(reach);
  }
}

bool FindingRanges::Meet(std::uint64_t start, std::uint64_t length) const {
  if (length == 0 || starts_.empty()) return false;
  // The end of the queried bytes saturates the same way.
  const std::uint64_t end = length > UINT64_MAX - start ? UINT64_MAX : start + length;
  // The ranges that begin before the bytes end; one of them meets them when
  // the furthest of their ends lies past the bytes' start.
  const auto before = std::lower_bound(starts_.begin(), starts_.end(), end);
  if (before == starts_.begin()) return false;
  // With ranges (0, 4) and (10, 2), starts are 0 and 10 and reaches are 4 and 12. Bytes 5 to 8
  // find one earlier range reaching 4, which is not past 5, so they miss. Byte 11 finds reach 12,
  // which is past 11, so it meets.
  return reachEnd_[static_cast<std::size_t>(before - starts_.begin()) - 1] > start;
}

bool FindingRanges::MeetRow(const RowFacts& facts) const {
  return Meet(facts.start, facts.length) || (facts.hasValues && Meet(facts.values.start, facts.values.length));
}

std::vector<std::string_view> RowFilter::KindNames() {
  std::vector<std::string_view> names;
  // Kinds are listed from number 1 up to kRowKindCount - 1, leaving out the kind numbered 0, and
  // the three map names are appended after them.
  for (std::size_t kind = 1; kind < kRowKindCount; ++kind) names.push_back(RowKindName(static_cast<RowKind>(kind)));
  names.insert(names.end(), {kHeaderKind, kEntriesKind, kValuesKind});
  return names;
}

// A recursive descent over the text, one token ahead:
//   or   := and { ("||" | "or") and }
//   and  := not { ("&&" | "and") not }
//   not  := ("!" | "not") not | "(" or ")" | flag | field op value | field "in" "{" value {"," value} "}"
class RowFilter::Parser {
 public:
  // Reading the first token here means token_ is always the current lookahead token.
  Parser(std::string_view text, RowFilter& filter) : text_(text), filter_(filter) { Next(); }

  // The parse succeeds only if ParseOr uses the whole text. A ")" left over or any other trailing
  // token is an error, and only a full parse sets root_.
  std::optional<FilterError> Run() {
    if (token_.kind == Token::kEnd) {
      Fail("The expression is empty.");
    } else if (const std::optional<std::uint32_t> root = ParseOr(); root && token_.kind == Token::kClose) {
      Fail("This \u201C)\u201D closes no \u201C(\u201D.");
    } else if (root && token_.kind != Token::kEnd) {
      FailOnToken("Expected \u201C&&\u201D or \u201C||\u201D before ");
    } else if (root) {
      filter_.root_ = *root;
    }
    return error_;
  }

 private:
  struct Token {
    // kOp covers the comparison operators and "in". kBad is any character outside the language, or
    // an unclosed string.
    enum Kind { kEnd, kWord, kString, kOpen, kClose, kOpenSet, kCloseSet, kComma, kAnd, kOr, kNot, kOp, kBad } kind;
    // Byte offsets into the text, which FilterError carries to mark the token.
    std::size_t position = 0;
    std::size_t length = 0;
    std::string text;  // a word as written; a string without its quotes and escapes
    Op op = Op::kEqual;
  };

  void Next() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t')) ++at_;
    token_ = Token{Token::kEnd, at_, 0, {}, Op::kEqual};
    if (at_ >= text_.size()) return;
    const auto two = [this](std::string_view pair) { return text_.substr(at_, 2) == pair; };
    const auto take = [this](Token::Kind kind, std::size_t length, Op op = Op::kEqual) {
      token_.kind = kind;
      token_.length = length;
      token_.text = std::string(text_.substr(at_, length));
      token_.op = op;
      at_ += length;
    };
    const char c = text_[at_];
    // Two-character operators are tried before one-character ones, so "<=" is one token and not
    // "<" followed by "=".
    if (two("&&")) return take(Token::kAnd, 2);
    if (two("||")) return take(Token::kOr, 2);
    if (two("==")) return take(Token::kOp, 2, Op::kEqual);
    if (two("!=")) return take(Token::kOp, 2, Op::kNotEqual);
    if (two("<=")) return take(Token::kOp, 2, Op::kLessOrEqual);
    if (two(">=")) return take(Token::kOp, 2, Op::kGreaterOrEqual);
    if (two("^=")) return take(Token::kOp, 2, Op::kPrefix);
    switch (c) {
      case '<':
        return take(Token::kOp, 1, Op::kLess);
      case '>':
        return take(Token::kOp, 1, Op::kGreater);
      case '~':
        return take(Token::kOp, 1, Op::kContains);
      case '!':
        return take(Token::kNot, 1);
      case '(':
        return take(Token::kOpen, 1);
      case ')':
        return take(Token::kClose, 1);
      case '{':
        return take(Token::kOpenSet, 1);
      case '}':
        return take(Token::kCloseSet, 1);
      case ',':
        return take(Token::kComma, 1);
      case '"':
        return TakeString();
      default:
        break;
    }
    // A lone "=", "&" or "|" reaches this point and becomes a kBad token, which FailOnToken then
    // explains.
    if (!IsWordCharacter(c)) {
      // One character, or one whole UTF-8 sequence.
      std::size_t length = 1;
      // Continuation bytes, 10xxxxxx, are taken along, so an error marks a whole non-ASCII
      // character.
      while (at_ + length < text_.size() && (static_cast<unsigned char>(text_[at_ + length]) & 0xC0) == 0x80) {
        ++length;
      }
      return take(Token::kBad, length);
    }
    std::size_t length = 0;
    while (at_ + length < text_.size() && IsWordCharacter(text_[at_ + length])) ++length;
    take(Token::kWord, length);
    // Keywords are recognized without regard to case, so "AND" joins like "&&". A value spelled
    // and, or, not or in must therefore be quoted. "in" keeps the default op and is told apart
    // later by its text.
    const std::string folded = FoldedText(token_.text);
    if (folded == "and") token_.kind = Token::kAnd;
    if (folded == "or") token_.kind = Token::kOr;
    if (folded == "not") token_.kind = Token::kNot;
    if (folded == "in") token_.kind = Token::kOp;
  }

  void TakeString() {
    const std::size_t start = at_;
    std::string text;
    std::size_t at = at_ + 1;
    while (at < text_.size() && text_[at] != '"') {
      if (text_[at] == '\\' && at + 1 < text_.size()) ++at;
      text += text_[at];
      ++at;
    }
    // An unclosed string becomes one kBad token from its quote to the end, with text "\"". Moving
    // at_ to the end means the next token is kEnd.
    if (at >= text_.size()) {
      token_ = Token{Token::kBad, start, text_.size() - start, "\"", Op::kEqual};
      unclosedString_ = true;
      at_ = text_.size();
      return;
    }
    at_ = at + 1;
    token_ = Token{Token::kString, start, at_ - start, std::move(text), Op::kEqual};
  }

  static std::string Describe(const Token& token) {
    return token.kind == Token::kEnd ? "the end" : Quoted(token.text);
  }

  std::optional<std::uint32_t> Fail(std::string message) { return Fail(token_, std::move(message)); }
  std::optional<std::uint32_t> Fail(const Token& at, std::string message) {
    // Only the first error is kept, so later failures while the recursion unwinds cannot replace
    // its message or position. Returning nothing lets callers write return Fail(...).
    if (!error_) error_ = FilterError{at.position, at.length, std::move(message)};
    return std::nullopt;
  }

  std::uint32_t Add(Node node) {
    filter_.nodes_.push_back(std::move(node));
    // Children are always added before their parents, and nodes refer to one another by index into
    // nodes_.
    return static_cast<std::uint32_t>(filter_.nodes_.size() - 1);
  }

  template <typename Operand>
  std::optional<std::uint32_t> ParseJoined(Token::Kind joiner, Node::Type type, Operand operand) {
    // The operand is a member-function pointer. Joins fold to the left: "a || b || c" becomes
    // Or(Or(a, b), c).
    std::optional<std::uint32_t> left = (this->*operand)();
    while (left && token_.kind == joiner) {
      Next();
      const std::optional<std::uint32_t> right = (this->*operand)();
      // A failed right operand abandons the whole chain, and the error already recorded stands.
      if (!right) return std::nullopt;
      Node node{type};
      node.left = *left;
      node.right = *right;
      left = Add(std::move(node));
    }
    return left;
  }
  std::optional<std::uint32_t> ParseOr() { return ParseJoined(Token::kOr, Node::Type::kOr, &Parser::ParseAnd); }
  std::optional<std::uint32_t> ParseAnd() { return ParseJoined(Token::kAnd, Node::Type::kAnd, &Parser::ParseNot); }

  std::optional<std::uint32_t> ParseNot() {
    // depth_ counts the ParseNot calls still open, one per nested "!" or "(". This bounds the
    // parser's recursion to kMaxDepth levels.
    if (++depth_ > kMaxDepth) return Fail("The expression nests too deep.");
    std::optional<std::uint32_t> node = ParseTerm();
    --depth_;
    return node;
  }

  std::optional<std::uint32_t> ParseTerm() {
    const Token first = token_;
    switch (first.kind) {
      case Token::kNot: {
        Next();
        // "!" binds only to the term that follows it, so "!a && b" is And(Not(a), b).
        const std::optional<std::uint32_t> operand = ParseNot();
        if (!operand) return std::nullopt;
        Node node{Node::Type::kNot};
        node.left = *operand;
        return Add(std::move(node));
      }
      case Token::kOpen: {
        Next();
        const std::optional<std::uint32_t> inner = ParseOr();
        if (!inner) return std::nullopt;
        if (token_.kind != Token::kClose) {
          // position + 1 gives the "(" a one-based position for the message.
          return Fail("Expected \u201C)\u201D to close the \u201C(\u201D at " + std::to_string(first.position + 1) +
                      ", found " + Describe(token_) + ".");
        }
        Next();
        // Parentheses add no node of their own; the inner expression's index is returned.
        return inner;
      }
      case Token::kWord:
        return ParseWord();
      case Token::kEnd:
        return Fail("Expected a test (a field such as tag or dir, or bad, problem, pastend) at the end.");
      default:
        return FailOnToken("Expected a test (a field such as tag or dir, or bad, problem, pastend), found ");
    }
  }

  // A token that cannot stand where it stands; an unfinished string or a
  // lone "=", "&" or "|" says what was meant.
  std::optional<std::uint32_t> FailOnToken(const std::string& expected) {
    // The unclosed string is checked first, because its kBad token's text is "\"", which no other
    // message fits.
    if (unclosedString_) return Fail("This text has no closing \u201C\"\u201D.");
    if (token_.text == "=") return Fail("\u201C=\u201D is not an operator: compare with \u201C==\u201D.");
    if (token_.text == "&") return Fail("\u201C&\u201D is not an operator: join with \u201C&&\u201D.");
    if (token_.text == "|") return Fail("\u201C|\u201D is not an operator: join with \u201C||\u201D.");
    return Fail(expected + Describe(token_) + ".");
  }

  std::optional<std::uint32_t> ParseWord() {
    const Token word = token_;
    const std::string folded = FoldedText(word.text);
    for (const FlagName& flag : kFlags) {
      if (folded != flag.name) continue;
      Next();
      Node node{Node::Type::kFlag};
      node.flag = flag.flag;
      // Only a problem test sets usesProblems_, marking the filter as one that reads
      // FindingRanges.
      if (flag.flag == Flag::kProblem) filter_.usesProblems_ = true;
      return Add(std::move(node));
    }
    const auto field = std::find_if(kFields.begin(), kFields.end(),
                                    [&folded](const FieldName& known) { return known.name == folded; });
    if (field == kFields.end()) {
      return Fail("Unknown field " + Quoted(word.text) +
                  ": the fields are tag, type, count, address, kind, dir, name and value, the tests bad, "
                  "problem and pastend.");
    }
    Next();
    return ParseComparison(word, field->field);
  }

  std::optional<std::uint32_t> ParseComparison(const Token& word, Field field) {
    // The list of operators that the messages below quote for this field.
    const std::string operators = IsNumberField(field) ? "==, !=, <, <=, >, >= or in"
                                  : IsTextField(field) ? "==, !=, ^=, ~ or in"
                                                       : "==, != or in";
    if (token_.kind != Token::kOp) {
      if (token_.kind == Token::kEnd) {
        return Fail("Expected an operator after " + Quoted(word.text) + " (" + operators + ").");
      }
      return FailOnToken("Expected an operator after " + Quoted(word.text) + " (" + operators + "), found ");
    }
    const Token op = token_;
    const bool in = FoldedText(op.text) == "in";
    const bool orders = op.op == Op::kLess || op.op == Op::kLessOrEqual || op.op == Op::kGreater ||
                        op.op == Op::kGreaterOrEqual;
    const bool textOnly = op.op == Op::kPrefix || op.op == Op::kContains;
    // "in" applies to every field and == and != to every field. Order operators apply only to
    // number fields, "^=" and "~" only to text fields.
    if (!in && ((orders && !IsNumberField(field)) || (textOnly && !IsTextField(field)))) {
      return Fail(Quoted(op.text) + " does not apply to " + std::string(kFields[static_cast<std::size_t>(field)].name) +
                  ": use " + operators + ".");
    }
    Next();
    Node node{Node::Type::kCompare};
    node.field = field;
    // "in" is stored as kEqual with several values, so tag in {1, 2} tests the same as tag == 1 ||
    // tag == 2.
    node.op = in ? Op::kEqual : op.op;
    if (!in) {
      if (!ParseValue(node, op)) return std::nullopt;
      return Add(std::move(node));
    }
    if (token_.kind != Token::kOpenSet) return FailOnToken("Expected \u201C{\u201D after \u201Cin\u201D, found ");
    const Token open = token_;
    Next();
    while (true) {
      // Every value in the set is parsed after the "{" token, which messages quote. A set needs at
      // least one value, so "{}" fails at the "}".
      if (!ParseValue(node, open)) return std::nullopt;
      if (token_.kind == Token::kCloseSet) break;
      if (token_.kind != Token::kComma) {
        return FailOnToken("Expected \u201C,\u201D or \u201C}\u201D in the set, found ");
      }
      Next();
    }
    // Consumes the closing "}".
    Next();
    return Add(std::move(node));
  }

  // One value for node's field after the token before it.
  bool ParseValue(Node& node, const Token& before) {
    const Token value = token_;
    const std::string after = "after " + Quoted(before.text);
    // A value may be a word or a quoted string; quoting lets it hold spaces, keywords or operator
    // characters.
    if (value.kind != Token::kWord && value.kind != Token::kString) {
      const std::string expected = node.field == Field::kKind   ? "a kind"
                                   : node.field == Field::kType ? "a field type"
                                   : IsNumberField(node.field)  ? "a number"
                                                                : "a text";
      if (value.kind == Token::kEnd) return !Fail("Expected " + expected + " " + after + ".");
      return !FailOnToken("Expected " + expected + " " + after + ", found ");
    }
    Next();
    const std::string folded = FoldedText(value.text);
    switch (node.field) {
      case Field::kKind: {
        const std::vector<std::string_view> kinds = KindNames();
        // A kind must be one of KindNames, compared after folding.
        if (std::find(kinds.begin(), kinds.end(), folded) == kinds.end()) {
          std::string known;
          for (const std::string_view kind : kinds) known += (known.empty() ? "" : ", ") + std::string(kind);
          return !Fail(value, "Unknown kind " + Quoted(value.text) + ": the kinds are " + known + ".");
        }
        node.texts.push_back(folded);
        return true;
      }
      case Field::kType:
        // A type is tried as a name first, then as a number, so "long", "4" and "0x4" all give
        // code 4. Any number is kept, named or not.
        if (const std::optional<std::uint16_t> type = ParseTypeName(folded)) {
          node.numbers.push_back(*type);
          return true;
        }
        if (const std::optional<std::uint64_t> number = ParseNumber(value.text)) {
          node.numbers.push_back(*number);
          return true;
        }
        return !Fail(value, "Unknown field type " + Quoted(value.text) +
                                ": give its name (BYTE, ASCII, SHORT, LONG, RATIONAL, ..., IFD8) or its number.");
      case Field::kTag:
      case Field::kCount:
      case Field::kAddress:
        if (const std::optional<std::uint64_t> number = ParseNumber(value.text)) {
          node.numbers.push_back(*number);
          return true;
        }
        return !Fail(value, Quoted(value.text) + " is not a number: write it in decimal, or in hexadecimal after 0x.");
      case Field::kDir:
      case Field::kName:
      case Field::kValue:
        // Text values are stored folded; Compare folds the cell's bytes as it goes.
        node.texts.push_back(folded);
        return true;
    }
    return false;
  }

  static constexpr int kMaxDepth = 200;

  std::string_view text_;
  RowFilter& filter_;
  std::size_t at_ = 0;
  Token token_{Token::kEnd, 0, 0, {}, Op::kEqual};
  bool unclosedString_ = false;
  int depth_ = 0;
  std::optional<FilterError> error_;
};

std::variant<RowFilter, FilterError> RowFilter::Parse(std::string_view text) {
  RowFilter filter;
  // The Parser builds into filter directly. On an error, that partly built filter is dropped and
  // only the error is returned.
  if (std::optional<FilterError> error = Parser(text, filter).Run()) return *std::move(error);
  return filter;
}

bool RowFilter::Matches(const RowStore& rows, std::size_t row, const FindingRanges* problems) const {
  // The row's facts are fetched once and passed down to every node.
  return Evaluate(root_, rows, row, rows.Facts(row), problems);
}

bool RowFilter::Evaluate(std::uint32_t index, const RowStore& rows, std::size_t row, const RowFacts& facts,
                         const FindingRanges* problems) const {
  const Node& node = nodes_[index];
  switch (node.type) {
    case Node::Type::kAnd:
      // && and || short-circuit, so the right side is not evaluated once the left side decides.
      return Evaluate(node.left, rows, row, facts, problems) && Evaluate(node.right, rows, row, facts, problems);
    case Node::Type::kOr:
      return Evaluate(node.left, rows, row, facts, problems) || Evaluate(node.right, rows, row, facts, problems);
    case Node::Type::kNot:
      return !Evaluate(node.left, rows, row, facts, problems);
    case Node::Type::kFlag:
      switch (node.flag) {
        case Flag::kBad:
          return rows.BadCell(row);
        case Flag::kProblem:
          // Without FindingRanges, or for a kNone row, the problem test is false.
          return problems != nullptr && facts.kind != RowKind::kNone && problems->MeetRow(facts);
        case Flag::kPastEnd: {
          const std::uint64_t size = rows.File().size;
          // The test avoids overflow: with size 1000, start 996 and length 8, 8 > 4 puts the row
          // past the end. A zero-length row never counts.
          const bool ownPastEnd = facts.length > 0 && (facts.start >= size || facts.length > size - facts.start);
          return facts.kind == RowKind::kOffsetPastEnd || (facts.hasValues && facts.values.pastEnd > 0) ||
                 (facts.kind != RowKind::kNone && ownPastEnd);
        }
      }
      return false;
    case Node::Type::kCompare:
      return Compare(node, rows, row, facts);
  }
  return false;
}

bool RowFilter::Compare(const Node& node, const RowStore& rows, std::size_t row, const RowFacts& facts) const {
  // != holds when the field equals none of the values.
  const auto anyOf = [&node](const auto& test) {
    const bool any = std::any_of(node.texts.begin(), node.texts.end(), test);
    return node.op == Op::kNotEqual ? !any : any;
  };
  switch (node.field) {
    case Field::kKind:
      // A kNone row fails every kind test, "!=" included.
      if (facts.kind == RowKind::kNone) return false;
      return anyOf([&facts](const std::string& kind) { return KindMatches(kind, facts); });
    case Field::kDir:
    case Field::kName:
    case Field::kValue: {
      std::string_view text;
      if (node.field == Field::kDir) {
        const DirectoryFacts* directory = rows.Directory(facts.directory);
        // A row without a directory fails every dir test, "!=" included.
        if (directory == nullptr) return false;
        text = directory->path;
      } else {
        // Name tests read the Identification cell, and value tests the Value cell.
        text = rows.Cell(row, node.field == Field::kName ? kIdentification : kValue);
      }
      return anyOf([&node, text](const std::string& value) {
        switch (node.op) {
          case Op::kPrefix:
            return StartsWithFolded(text, value);
          case Op::kContains:
            return ContainsFolded(text, value);
          default:
            // Equality requires the same length and a folded prefix match, which together mean the
            // folded texts are equal.
            return text.size() == value.size() && StartsWithFolded(text, value);
        }
      });
    }
    default:
      break;
  }
  // The store keeps no tag, type or count apart from the row's raw cells,
  // which hold them in decimal; a count row's Value cell holds its count.
  std::optional<std::uint64_t> number;
  switch (node.field) {
    case Field::kTag:
    case Field::kType:
      // Only entry rows have a tag and a type. A cell that is not a plain decimal number leaves
      // number empty.
      if (facts.kind == RowKind::kEntry) number = CellNumber(rows.Cell(row, node.field == Field::kTag ? kTag : kType));
      break;
    case Field::kCount:
      if (facts.kind == RowKind::kEntry) number = CellNumber(rows.Cell(row, kCount));
      // Entry rows take their count from the Count cell, and entry-count rows from their Value
      // cell.
      if (facts.kind == RowKind::kEntryCount) number = CellNumber(rows.Cell(row, kValue));
      break;
    default:  // the address
      // The address test applies to every row with a kind, using the start of its own bytes.
      if (facts.kind != RowKind::kNone) number = facts.start;
      break;
  }
  // A row without the number fails every numeric test, "!=" included.
  if (!number) return false;
  // Order operators reach here with exactly one value, because "in" is the only way to give
  // several and it is stored as ==.
  const std::uint64_t value = node.numbers.front();
  switch (node.op) {
    case Op::kLess:
      return *number < value;
    case Op::kLessOrEqual:
      return *number <= value;
    case Op::kGreater:
      return *number > value;
    case Op::kGreaterOrEqual:
      return *number >= value;
    case Op::kNotEqual:
      // "!=" holds when the number equals none of the values.
      return std::find(node.numbers.begin(), node.numbers.end(), *number) == node.numbers.end();
    default:
      return std::find(node.numbers.begin(), node.numbers.end(), *number) != node.numbers.end();
  }
}

}  // namespace quorrin
