// The catalogue of codes and what quorrin-check builds from it: every code a
// rule reports has its row, every row is complete and in the manual page; the
// files of a folder run (the header test, the patterns) and the files' URIs
// in a SARIF log.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "check/codes.h"
#include "cli/check_files.h"
#include "cli/sarif.h"

namespace quorrin {
namespace {

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Every code that the rules' sources spell out must have a catalogue row, and every row must have
// complete texts and appear in the manual page. "file-unreadable" is seeded by hand because no
// source in src/check reports it.
TEST(CheckCodesTest, EveryCodeARuleReportsHasACompleteRowInTheManual) {
  std::set<std::string> reported = {"file-unreadable"};  // the command line's own
  // Captures a double-quoted run of lowercase letters and digits with at least one hyphen.
  // "ifd-loop" yields ifd-loop, while "loop" or "IFD0" yield nothing. Any other hyphenated literal
  // in these sources is taken for a code as well.
  const std::regex code(R"re("([a-z0-9]+(?:-[a-z0-9]+)+)")re");
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(QUORRIN_SOURCE_DIR) / "src/check")) {
    // codes.cpp holds the catalogue itself, so scanning it would make every row look reported and
    // the lookup below would prove nothing.
    if (entry.path().extension() != ".cpp" || entry.path().filename() == "codes.cpp") continue;
    const std::string text = ReadText(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), code), end; it != end; ++it) reported.insert((*it)[1]);
  }
  // Guards the lookups below. If the folder was wrong or the pattern matched nothing, each lookup
  // would pass without testing anything.
  ASSERT_GT(reported.size(), 40u);
  for (const std::string& name : reported) EXPECT_NE(check::FindCode(name), nullptr) << name << " has no row";

  const std::string manual = ReadText(std::filesystem::path(QUORRIN_SOURCE_DIR) / "dist/quorrin-check.1");
  std::set<std::string_view> names;
  for (const check::CodeInfo& info : check::Codes()) {
    SCOPED_TRACE(info.code);
    // set::insert returns false in second for a name already present, which is how two rows
    // sharing a name are caught.
    EXPECT_TRUE(names.insert(info.name).second) << "two rules named " << info.name;
    for (const std::string_view text : {info.summary, info.details, info.help}) {
      EXPECT_FALSE(text.empty());
      EXPECT_TRUE(text.ends_with('.')) << text;
    }
    // CodeIndex must agree with the rows' positions in Codes(): the index of a code must land on
    // that code's own row.
    EXPECT_EQ(check::Codes()[check::CodeIndex(info.code)].code, info.code);
    std::string escaped;
    // The manual page is roff source, where a hyphen is written as a backslash and a hyphen. So
    // ifd-loop is searched for as ifd\-loop.
    for (const char c : info.code) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(manual.find(escaped), std::string::npos) << "not in the manual page";
  }
  // An unknown code maps to one past the last row, like an end iterator, rather than to a sentinel
  // row.
  EXPECT_EQ(check::CodeIndex("no-such-code"), check::Codes().size());
}

// Either byte order with identifier 42 or 43 passes. An identifier written in the other byte
// order, a mixed order mark, three bytes, no bytes, or identifier 44 fails. The five-byte BigTIFF
// case shows that four bytes are enough to decide.
TEST(CheckFilesTest, TiffHeaders) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    bool tiff;
  };
  const Case cases[] = {
      {{'I', 'I', 42, 0}, true},  {{'I', 'I', 43, 0, 8}, true}, {{'M', 'M', 0, 42}, true},
      {{'M', 'M', 0, 43}, true},  {{'I', 'I', 0, 42}, false},   {{'M', 'M', 42, 0}, false},
      {{'I', 'M', 42, 0}, false}, {{'I', 'I', 42}, false},      {{}, false},
      {{'I', 'I', 44, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cli::BeginsWithTiffHeader(c.bytes.data(), c.bytes.size()), c.tiff) << ::testing::PrintToString(c.bytes);
  }
}

TEST(CheckFilesTest, Patterns) {
  const std::string many(200, 'a');  // stars that could try each split of it
  struct Case {
    const char* pattern;
    const char* text;
    bool match;
    bool foldCase = false;
  };
  const Case cases[] = {
      {"*.tif", "a.tif", true},         {"*.tif", "a.TIF", false},       {"*.tif", "a.TIF", true, true},
      {"*.tif", "raw/a.tif", false},    {"**.tif", "raw/a.tif", true},   {"**/a.tif", "a.tif", true},
      {"**/a.tif", "x/y/a.tif", true},  {"raw/**", "raw/x/y", true},     {"raw/**", "rawx/y", false},
      {"?.tif", "ab.tif", false},       {"?", "/", false},               {"[a-c]*", "b1", true},
      {"[!a-c]*", "b1", false},         {"[^a-c]*", "d1", true},         {"[]]", "]", true},
      {"[", "[", true},                 {"[a", "[a", true},              {"*", "", true},
      {"", "", true},                   {"", "a", false},                {"a*b*c*d", "aXbXcXdX", false},
      {"*a*a*a*a*a*a*a*a*b", many.c_str(), false},
  };
  // The last case has eight stars and ends in a b the text lacks, so every split fails. The test
  // checks only the answer, not the time taken.
  for (const Case& c : cases) {
    EXPECT_EQ(cli::GlobMatch(c.pattern, c.text, c.foldCase), c.match) << c.pattern << " on " << c.text;
  }
}

TEST(CheckFilesTest, FileUris) {
  struct Case {
    const char* path;
    bool windows;
    const char* uri;
    bool relative;
  };
  const Case cases[] = {
      {"sp é #1.tif", false, "sp%20%C3%A9%20%231.tif", true},
      {"scans/a b/x.tif", false, "scans/a%20b/x.tif", true},
      {"./scans/x.tif", false, "scans/x.tif", true},
      {"../x.tif", false, "../x.tif", true},
      {"a:b?c%d.tif", false, "a%3Ab%3Fc%25d.tif", true},  // no scheme, no query
      {"/home/me/sp é.tif", false, "file:///home/me/sp%20%C3%A9.tif", false},
      {"back\\slash.tif", false, "back%5Cslash.tif", true},
      {"\xff.tif", false, "%FF.tif", true},  // a name that is no UTF-8
      {"C:\\Scans\\sp é #1.tif", true, "file:///C:/Scans/sp%20%C3%A9%20%231.tif", false},
      {"c:/x.tif", true, "file:///c:/x.tif", false},
      {"scans\\x.tif", true, "scans/x.tif", true},
      {".\\x.tif", true, "x.tif", true},
      {"\\\\server\\share\\x.tif", true, "file://server/share/x.tif", false},
      {"\\\\?\\C:\\x.tif", true, "file:///C:/x.tif", false},
      {"\\\\?\\UNC\\server\\share\\x.tif", true, "file://server/share/x.tif", false},
  };
  for (const Case& c : cases) {
    const cli::FileUri uri = cli::UriOfPath(c.path, c.windows);
    EXPECT_EQ(uri.uri, c.uri) << c.path;
    EXPECT_EQ(uri.relative, c.relative) << c.path;
  }
  EXPECT_EQ(cli::FolderUri("/work/a b", false), "file:///work/a%20b/");
  EXPECT_EQ(cli::FolderUri("/", false), "file:///");
  EXPECT_EQ(cli::FolderUri("C:\\", true), "file:///C:/");
}

}  // namespace
}  // namespace quorrin
