// The command-line programs as other Unix tools are used: standard input and
// pipes, what quorrin-list says of files that are no TIFF, the path as given
// in every JSON form, and addresses in hexadecimal beside decimal sizes.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/run_lister.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::ListerRun;
using testing::RunLister;
using testing::TiffBuilder;

// Exit status of quorrin-list when a file stops the listing, as an empty file or one that is not
// TIFF does.
constexpr int kExitStopped = 1;

// The same bytes as a std::string, so they can be written to a file and also fed to standard
// input.
std::string Text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Per-process scratch folder, as in the check tests. Write does not create parent folders, so
// tests that use subfolders create them first.
class ConventionsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("quorrin-conventions-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::string& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  std::filesystem::path dir_;
};

// A small file with a value out of line, so that the map has a from column.
std::string SmallTiff() {
  // The "a program" string takes 10 bytes with its terminator, more than the 4 bytes an entry's
  // value field holds in classic TIFF, so it is stored elsewhere and the map shows where it comes
  // from.
  TiffBuilder b;
  b.AddIfd({b.Long(256, {1}), b.Ascii(305, "a program")});
  return Text(b.Bytes());
}

TEST_F(ConventionsTest, StandardInputAndPipesListAsTheFileDoes) {
  const std::string bytes = SmallTiff();
  const std::string file = Write("small.tif", bytes);
  // The text listing, the JSON listing and the map are each compared.
  for (const std::vector<std::string>& options : {std::vector<std::string>{}, {"--format", "json"}, {"--map"}}) {
    std::vector<std::string> arguments = options;
    arguments.push_back(file);
    const ListerRun fromFile = RunLister(arguments);
    ASSERT_EQ(fromFile.status, 0) << fromFile.err;
    // "-" is standard input; /dev/stdin, a pipe here, is a file that is not regular.
    for (const std::string& input : {std::string("-"), std::string("/dev/stdin")}) {
      // The file's own output is the reference; then the same bytes are fed as standard input,
      // under each of the two names for it.
      arguments.back() = input;
      // The fourth argument gives the bytes that the child reads on standard input.
      const ListerRun piped = RunLister(arguments, false, QUORRIN_LIST_BINARY, &bytes);
      EXPECT_EQ(piped.status, 0) << input << ": " << piped.err;
      EXPECT_EQ(piped.err, "") << input;
      // The same output but for the name and the path.
      const std::string title = std::filesystem::path(input).filename().string();
      // The filename of "-" is "-" and of "/dev/stdin" is "stdin". That title and the path are the
      // only things allowed to differ, and only their first occurrence is replaced.
      std::string expected = fromFile.out;
      for (const auto& [from, to] :
           {std::pair<std::string, std::string>{"File: small.tif\n", "File: " + title + "\n"},
            std::pair<std::string, std::string>{"\"file\":\"small.tif\",\"path\":\"" + file + "\"",
                      "\"file\":\"" + title + "\",\"path\":\"" + input + "\""}}) {
        if (const std::size_t at = expected.find(from); at != std::string::npos) expected.replace(at, from.size(), to);
      }
      EXPECT_EQ(piped.out, expected) << input;
    }
  }
}

TEST_F(ConventionsTest, StandardInputBetweenFilesAndEmptyOnceRead) {
  const std::string bytes = SmallTiff();
  const std::string file = Write("small.tif", bytes);
  // The second "-" finds standard input at its end: an empty file.
  const ListerRun run = RunLister({file, "-", "-", file}, false, QUORRIN_LIST_BINARY, &bytes);
  // Standard input is supplied once. The first "-" reads all of it, and the second finds it empty,
  // which sets status 1 and a message on standard error.
  EXPECT_EQ(run.status, kExitStopped);
  EXPECT_EQ(run.err, "quorrin-list: -: the file is empty\n");
  // The next "File: small.tif" after the second "File: -" must be the last one, so the file named
  // after both dashes is still listed.
  EXPECT_EQ(run.out.find("File: small.tif\n", run.out.find("File: -\n", run.out.find("File: -\n") + 1)),
            run.out.rfind("File: small.tif\n"));
}

TEST_F(ConventionsTest, TheCheckReadsStandardInputAsTheFile) {
  const std::string bytes = SmallTiff();
  const std::string file = Write("small.tif", bytes);
  const ListerRun fromFile = RunLister({"--format", "tsv", file}, false, QUORRIN_CHECK_BINARY);
  // The checker reads "-" as standard input too. Its TSV rows should differ from the file's only
  // in the first column.
  const ListerRun piped = RunLister({"--format", "tsv", "-"}, false, QUORRIN_CHECK_BINARY, &bytes);
  EXPECT_EQ(piped.status, fromFile.status);
  std::string expected = fromFile.out;
  // Replacing each "path\t" with "-\t" turns every row of the file's run into the row expected
  // from standard input.
  for (std::size_t at; (at = expected.find(file + "\t")) != std::string::npos;) expected.replace(at, file.size(), "-");
  EXPECT_EQ(piped.out, expected);
  // At least one row must start with "-", so the comparison covers a finding and not just the
  // header.
  EXPECT_NE(expected.find("\n-\t0x"), std::string::npos) << "a finding to compare: " << expected;
}

TEST_F(ConventionsTest, SaysWhatIsNoTiffAndNamesOtherIdentifiers) {
  struct Case {
    std::string name;
    std::string bytes;
    std::string note;  // what the command adds on standard error, if anything
    bool stopped;      // exit status 1 for the file
  };
  // Padding appended after a 4-byte header start, so that the case files other than the first four
  // end their directory chain.
  const std::string tail("\x08\0\0\0\0\0\0\0\0\0", 10);  // first IFD at 8, no entries, no next
  // The first four cases have no TIFF header and stop with status 1. The three with identifiers
  // other than 42 or 43 are listed as classic TIFF, with only a note. The last two give no note
  // and exit 0.
  const std::vector<Case> cases = {
      {"empty.tif", "", "the file is empty", true},
      {"one.tif", "I", "not a TIFF file (it begins 49)", true},
      {"notes.txt", "hello there", "not a TIFF file (it begins 68 65 6C 6C)", true},
      {"mixed.tif", "IM*" + tail, "not a TIFF file (it begins 49 4D 2A 08)", true},
      {"panasonic.rw2", std::string("IIU\0", 4) + tail, "note: TIFF identifier 0x55, not 42 or 43; listed as a classic TIFF", false},
      {"olympus.orf", "IIRO" + tail, "note: TIFF identifier 0x4F52 (\"RO\"), not 42 or 43; listed as a classic TIFF", false},
      {"olympus-s.orf", "IIRS" + tail, "note: TIFF identifier 0x5352 (\"RS\"), not 42 or 43; listed as a classic TIFF", false},
      {"big-endian.tif", std::string("MM\0*\0\0\0\x08\0\0\0\0\0\0", 14), "", false},
      {"short.tif", "II", "", false},
  };
  for (const Case& c : cases) {
    const std::string file = Write(c.name, c.bytes);
    // Each file is run under both the TSV listing and the map.
    for (const std::string form : {"--format=tsv", "--map"}) {
      const ListerRun run = RunLister({form, file});
      // A note is prefixed by the program name and the path. An empty note gives an empty prefix,
      // which any standard error starts with.
      const std::string note = c.note.empty() ? "" : "quorrin-list: " + file + ": " + c.note + "\n";
      EXPECT_TRUE(run.err.starts_with(note)) << c.name << " " << form << ": " << run.err;
      // The listing is what it always was: rows for whatever bytes there are.
      EXPECT_TRUE(run.out.starts_with("File: " + c.name + "\n")) << c.name << " " << form;
      // For a stopped file only the start of standard error is checked. For a listed file standard
      // error must be exactly the note, or empty.
      if (c.stopped) {
        EXPECT_EQ(run.status, kExitStopped) << c.name << " " << form;
      } else {
        // The note does not change the status: these files end their chains.
        EXPECT_EQ(run.status, 0) << c.name << " " << form;
        EXPECT_EQ(run.err, note) << c.name << " " << form;
      }
    }
  }
}

// The bytes a "pathBytes" member gives, read back from its hexadecimal.
std::string FromHex(const std::string& hex) {
  // Reads two hex digits per byte. A trailing odd digit is ignored.
  std::string bytes;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// The text of a member holding a string without escapes, or "(absent)".
std::string Member(const std::string& json, const std::string& key) {
  // A key is matched together with its closing quote and colon, so "path" does not match
  // "pathBytes".
  const std::string start = "\"" + key + "\":\"";
  const std::size_t at = json.find(start);
  if (at == std::string::npos) return "(absent)";
  // The value runs to the next quote, so a value holding an escaped quote would be cut short.
  return json.substr(at + start.size(), json.find('"', at + start.size()) - at - start.size());
}

// a/x.tif and b/x.tif share a name, so only the path tells them apart. The third name holds byte
// 0xFF, which is not valid UTF-8.
TEST_F(ConventionsTest, EveryJsonFormGivesThePathAsGivenAndReversibly) {
  std::filesystem::create_directories(dir_ / "a");
  std::filesystem::create_directories(dir_ / "b");
  const std::string bytes = SmallTiff();
  const std::string first = Write("a/x.tif", bytes);
  const std::string second = Write("b/x.tif", bytes);
  const std::string bad = Write("bad\xFFname.tif", bytes);
  struct Form {
    std::string binary;
    std::vector<std::string> options;
  };
  // Two JSON forms of each program, each expected to give one document per file, starting with
  // "{\"file\":".
  const std::vector<Form> forms = {{QUORRIN_LIST_BINARY, {"--format", "json"}},
                                   {QUORRIN_LIST_BINARY, {"--map", "--format", "json"}},
                                   {QUORRIN_CHECK_BINARY, {"--format", "jsonl", "-j", "1"}},
                                   {QUORRIN_CHECK_BINARY, {"--format", "json", "-j", "1"}}};
  for (const Form& form : forms) {
    std::vector<std::string> arguments = form.options;
    arguments.insert(arguments.end(), {first, second, bad});
    const ListerRun run = RunLister(arguments, false, form.binary);
    ASSERT_NE(run.out, "") << form.options[0] << run.err;
    std::vector<std::string> documents;
    for (std::size_t at = run.out.find("{\"file\":"); at != std::string::npos;
         at = run.out.find("{\"file\":", at + 1)) {
      // Each document runs to the start of the next, or to the end of the output for the last one.
      documents.push_back(run.out.substr(at, run.out.find("{\"file\":", at + 1) - at));
    }
    ASSERT_EQ(documents.size(), 3u) << form.options[0] << " " << form.options[1];
    EXPECT_EQ(Member(documents[0], "path"), first);
    EXPECT_EQ(Member(documents[1], "path"), second);
    // A path that is valid UTF-8 has no "pathBytes" member.
    EXPECT_EQ(Member(documents[0], "pathBytes"), "(absent)") << "a valid name is given once";
    // Not UTF-8: the text with U+FFFD for the byte, and the bytes themselves.
    EXPECT_EQ(Member(documents[2], "path"), (dir_ / "bad\\ufffdname.tif").string());
    // Decoding the hex must give back the exact name bytes, including the 0xFF.
    EXPECT_EQ(FromHex(Member(documents[2], "pathBytes")), bad);
    // The absolute path begins with '/', so its hex begins "2F" and must use upper-case digits.
    EXPECT_NE(documents[2].find("\"pathBytes\":\"2F"), std::string::npos) << "upper-case hexadecimal";
  }
}

// The header takes 8 bytes, the entry count 2, the one entry 12, and the next-directory offset 4,
// so the file proper ends at 26 = 0x1A. The 20 padding bytes fill 0x1A to 0x2D.
TEST_F(ConventionsTest, CheckAndMapTextMarkAddressesAsHexAndSizesAsDecimal) {
  TiffBuilder b;
  b.AddIfd({b.Long(256, {1})});
  std::string bytes = Text(b.Bytes());
  bytes += std::string(20, '\0');  // trailing bytes past everything, at 0x1A
  const std::string file = Write("trailing.tif", bytes);

  // The text format writes the address in hexadecimal after the path.
  const ListerRun text = RunLister({"--format", "text", file}, false, QUORRIN_CHECK_BINARY);
  EXPECT_NE(text.out.find(file + ":0x1A: "), std::string::npos) << text.out;
  const ListerRun tsv = RunLister({"--format", "tsv", file}, false, QUORRIN_CHECK_BINARY);
  // TSV gives the address in hexadecimal and the length, 20, in decimal.
  EXPECT_NE(tsv.out.find(file + "\t0x1A\t20\t"), std::string::npos) << tsv.out;
  const ListerRun json = RunLister({"--format", "jsonl", file}, false, QUORRIN_CHECK_BINARY);
  // JSON has no hexadecimal: the address appears as the number 26.
  EXPECT_NE(json.out.find("\"address\":26,\"length\":20,"), std::string::npos) << json.out;

  const ListerRun map = RunLister({"--map", file});
  // Map rows give the start and an inclusive end in hexadecimal, then the length in decimal. The
  // header runs 0x0 to 0x7 (8 bytes), and the entry count holding 0x4 sits at 0x8 to 0x9.
  EXPECT_NE(map.out.find("\n0x0\t0x7\t8\theader\t\tHeader\t\t\n"), std::string::npos) << map.out;
  EXPECT_NE(map.out.find("\n0x8\t0x9\t2\tentry-count\tIFD0\tNumber of tags\t0x4\t\n"), std::string::npos);
  // The trailing bytes run from 0x1A to 0x2D, which is 26 + 20 - 1 = 45.
  EXPECT_NE(map.out.find("\n0x1A\t0x2D\t20\ttrailing\t"), std::string::npos) << map.out;
}

}  // namespace
}  // namespace quorrin
