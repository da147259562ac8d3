// quorrin-check as a whole process: its lines, its exit status, folders and
// their order, which files of a folder are checked, unreadable files and
// folders, a folder loop, the codes at hand (--explain, --ignore), and
// Ctrl+C in a batch.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "listing/tag_numbers.h"
#include "support/run_lister.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::ListerRun;
using testing::TiffBuilder;

// Exit statuses the process tests expect: 0 when no finding reaches the failing severity, 1 when
// one does, 2 for a command line that cannot be used, and 130 (128 plus SIGINT's number 2, the
// shell convention) when a batch is stopped by Ctrl+C.
constexpr int kExitSound = 0;
constexpr int kExitFindings = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

// Runs the checker binary under test with these arguments. The false flag keeps the run under the
// test's own user; the folder-permission test passes true only when it is root and must run the
// checker as "nobody".
ListerRun RunCheck(const std::vector<std::string>& arguments) {
  return testing::RunLister(arguments, false, QUORRIN_CHECK_BINARY);
}

// A classic TIFF whose 4 pixel bytes come first, so their offset from Append can go into entry 273
// with length 4 in entry 279. Its nine entries are in ascending tag order, and the text test
// expects it to check as "0 errors, 0 warnings, 0 notes".
std::vector<std::uint8_t> SoundFile() {
  TiffBuilder b;
  const std::uint32_t data = b.Append(std::vector<std::uint8_t>(4, 0));
  b.AddIfd({b.Short(256, {2}), b.Short(257, {2}), b.Short(258, {8}), b.Short(259, {1}), b.Short(262, {1}),
            b.Long(273, {data}), b.Short(277, {1}), b.Short(278, {2}), b.Long(279, {4})});
  return b.Bytes();
}

// The sound file with its first two entries swapped: one entry-order error.
std::vector<std::uint8_t> FaultyFile() {
  std::vector<std::uint8_t> bytes = SoundFile();
  // The 8-byte header plus the 4 data bytes put the directory at 12. Its 2-byte entry count puts
  // the first 12-byte entry at 14, so the second starts at 26 = 0x1A, the address the text test
  // expects for the entry-order error.
  const std::size_t first = 12 + 2;  // the directory follows the 4 data bytes
  // The swap saves the first entry, moves the second into its slot, then writes the saved one into
  // the second slot. Tag 257 then comes before tag 256.
  std::vector<std::uint8_t> entry(bytes.begin() + first, bytes.begin() + first + 12);
  std::copy(bytes.begin() + first + 12, bytes.begin() + first + 24, bytes.begin() + first);
  std::copy(entry.begin(), entry.end(), bytes.begin() + first + 12);
  return bytes;
}

// The sound file with an unterminated Software string: one warning only.
std::vector<std::uint8_t> WarningFile() {
  // The same nine entries as SoundFile, plus tag 305 last so the tags still ascend. Only the
  // missing terminator is left for the checker to report, as a warning.
  TiffBuilder b;
  const std::uint32_t data = b.Append(std::vector<std::uint8_t>(4, 0));
  b.AddIfd({b.Short(256, {2}), b.Short(257, {2}), b.Short(258, {8}), b.Short(259, {1}), b.Short(262, {1}),
            b.Long(273, {data}), b.Short(277, {1}), b.Short(278, {2}), b.Long(279, {4}),
            b.Ascii(305, "abc", false)});
  return b.Bytes();
}

// Each test gets a scratch folder under the temp directory, named with the process id so that test
// processes running side by side do not share one. TearDown removes it whole.
class CheckerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("quorrin-check-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Creates any parent folders first, so names such as "sub/c.tif" work. Returns the full path,
  // which is the form the checker prints when it is given that path.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  // Splits on '\n' and drops the newlines. A final newline adds no empty element, so back() is the
  // checker's total line.
  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::filesystem::path dir_;
};

// Compiler-style lines: a finding as "path:address: severity: message [code]", then one summary
// per file in argument order, then the total for the batch.
TEST_F(CheckerProcessTest, TextLinesAsCompilersWriteThem) {
  const std::string faulty = Write("faulty.tif", FaultyFile());
  const std::string sound = Write("sound.tif", SoundFile());
  const ListerRun run = RunCheck({faulty, sound});
  ASSERT_EQ(run.startError, "");
  EXPECT_EQ(run.status, kExitFindings);
  // 0x1A is where the second, out-of-order entry begins (see FaultyFile). The total uses "error"
  // in the singular for a count of one.
  EXPECT_EQ(run.out, faulty +
                         ":0x1A: error: Tag 256 is not greater than the tag before it, 257. [entry-order]\n" +
                         faulty + ": 1 error, 0 warnings, 0 notes\n" + sound +
                         ": 0 errors, 0 warnings, 0 notes\n2 files: 1 error, 0 warnings, 0 notes\n");
  EXPECT_EQ(run.err, "");
  // The total counts in the singular where it counts one.
  const ListerRun single = RunCheck({sound});
  // With one file the total says "1 file", and a file with no findings exits 0.
  EXPECT_EQ(Lines(single.out).back(), "1 file: 0 errors, 0 warnings, 0 notes");
  EXPECT_EQ(single.status, kExitSound);
}

// WarningFile has one warning and no error. By default only errors fail, so the status is 0.
// --fail-on warning lowers the bar and the status becomes 1. The value is accepted both as a
// separate argument and after "=".
TEST_F(CheckerProcessTest, FailOnSetsTheSeverityThatFails) {
  const std::string file = Write("warning.tif", WarningFile());
  EXPECT_EQ(RunCheck({file}).status, kExitSound);
  EXPECT_EQ(RunCheck({"--fail-on", "warning", file}).status, kExitFindings);
  EXPECT_EQ(RunCheck({"--fail-on=error", file}).status, kExitSound);
}

// Each command line is unusable: no paths, an unknown --format, --fail-on or --profile value, a
// job count of zero or not a number, --format with no value, and an unknown option.
TEST_F(CheckerProcessTest, UsageErrors) {
  const std::string file = Write("sound.tif", SoundFile());
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{},
                                             {"--format", "xml", file},
                                             {"--fail-on", "info", file},
                                             {"--profile", "strict", file},
                                             {"-j", "0", file},
                                             {"-j", "x", file},
                                             {"--format"},
                                             {"--bogus", file}}) {
    const ListerRun run = RunCheck(arguments);
    // Usage errors go only to standard error, with a hint to --help; nothing is written to
    // standard output.
    EXPECT_EQ(run.status, kExitUsage) << ::testing::PrintToString(arguments);
    EXPECT_NE(run.err.find("Try 'quorrin-check --help'"), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
  // --help itself is not a usage error.
  EXPECT_EQ(RunCheck({"--help"}).status, kExitSound);
}

// A missing file is reported as a file-unreadable error at address 0 with length 0. The next file
// is still checked, and the status is 1.
TEST_F(CheckerProcessTest, AnUnreadableFileIsAFindingAndTheBatchGoesOn) {
  const std::string sound = Write("sound.tif", SoundFile());
  const std::string missing = (dir_ / "missing.tif").string();
  const ListerRun run = RunCheck({"--format", "tsv", missing, sound});
  EXPECT_EQ(run.status, kExitFindings);
  const std::vector<std::string> lines = Lines(run.out);
  // TSV prints a header row and then one row per finding, with no summaries. The sound file adds
  // no row, so only the header and the missing file's row are left.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "file\taddress\tlength\tseverity\tcode\tdirectory\tmessage\treference");
  EXPECT_EQ(lines[1], missing + "\t0x0\t0\terror\tfile-unreadable\t\tNo such file or directory.\t");
  // In text form the sound file's summary still follows the missing file's finding, which shows
  // the batch went on.
  const ListerRun text = RunCheck({missing, sound});
  EXPECT_NE(text.out.find(sound + ": 0 errors"), std::string::npos);
}

// b.tif is written before a.tif, so the sorted output does not just follow creation order.
// sub/loop links back to the scratch folder and forms a cycle for the recursive walk.
TEST_F(CheckerProcessTest, FoldersInOrderRecursivelyAndThroughALoopOnce) {
  Write("b.tif", SoundFile());
  Write("a.tif", SoundFile());
  Write("sub/c.tif", FaultyFile());
  std::filesystem::create_directory_symlink(dir_, dir_ / "sub" / "loop");
  // The files in the order their summary lines come.
  const auto summaries = [](const std::string& out) {
    // Keeps per-file summary lines: they end in " notes", contain ": ", and are not the plural
    // total. The last ": " splits off the path, so a path that itself holds ": " is still cut
    // right.
    std::vector<std::string> names;
    for (const std::string& line : Lines(out)) {
      const std::size_t colon = line.rfind(": ");
      if (line.find(" files: ") == std::string::npos && line.ends_with(" notes") &&
          colon != std::string::npos) {
        names.push_back(line.substr(0, colon));
      }
    }
    return names;
  };
  // Without -r, sub is not entered. Only a.tif and b.tif are checked, both sound, so the status is
  // 0.
  const ListerRun flat = RunCheck({dir_.string()});
  EXPECT_EQ(flat.status, kExitSound);
  const std::vector<std::string> flatNames = summaries(flat.out);
  ASSERT_EQ(flatNames.size(), 2u) << flat.out;
  EXPECT_EQ(flatNames[0], (dir_ / "a.tif").string());
  EXPECT_EQ(flatNames[1], (dir_ / "b.tif").string());

  // With -r and three jobs, the run must end without the harness timeout. Exactly three summaries
  // means nothing was checked a second time through sub/loop.
  const ListerRun deep = RunCheck({"-r", "-j", "3", dir_.string()});
  EXPECT_FALSE(deep.timedOut);
  EXPECT_EQ(deep.status, kExitFindings);
  const std::vector<std::string> deepNames = summaries(deep.out);
  ASSERT_EQ(deepNames.size(), 3u) << deep.out;
  // sub/c.tif comes after both top-level files, and its single entry-order error is the one error
  // in the total.
  EXPECT_EQ(deepNames[2], (dir_ / "sub" / "c.tif").string());
  EXPECT_NE(deep.out.find("3 files: 1 error, 0 warnings, 0 notes"), std::string::npos);
}

// The names of the files checked, in the order of their summary lines (text).
std::vector<std::string> CheckedNames(const std::string& out, const std::filesystem::path& folder) {
  // Keeps lines that start with "folder/" and have " notes" after their last ": " (per-file
  // summaries), and returns the path between that prefix and the colon. For example,
  // "<folder>/a.tif: 0 errors, 0 warnings, 0 notes" gives "a.tif". Finding lines fail the test
  // because their last ": " follows "error".
  std::vector<std::string> names;
  std::istringstream in(out);
  const std::string prefix = folder.string() + "/";
  for (std::string line; std::getline(in, line);) {
    const std::size_t colon = line.rfind(": ");
    if (line.starts_with(prefix) && colon != std::string::npos && line.find(" notes", colon) != std::string::npos)
      names.push_back(line.substr(prefix.size(), colon - prefix.size()));
  }
  return names;
}

// In a walked folder, only files whose first bytes start a TIFF header are checked. The last three
// comments mark big.btf and motorola as checked, and their cut-short structure gives the 2 errors.
// The README, the empty file, the cut header and the wrong-order header are counted as skipped.
TEST_F(CheckerProcessTest, AFolderChecksOnlyTiffFilesAndCountsTheOthers) {
  Write("sound.tif", SoundFile());
  Write("README.md", {'#', ' ', 'S', 'c', 'a', 'n', 's', '\n'});
  Write("empty.tif", {});
  Write("short", {'I', 'I', 42});                                 // a header cut before its identifier
  Write("big.btf", {'I', 'I', 43, 0, 8, 0, 0, 0, 0, 0, 0, 0});    // BigTIFF, cut short: checked
  Write("motorola", {'M', 'M', 0, 42, 0, 0, 0, 0});               // big-endian, first IFD 0: checked
  Write("wrong-order", {'M', 'M', 42, 0, 0, 0, 0, 8});            // 42 in the other byte order
  const ListerRun run = RunCheck({dir_.string()});
  EXPECT_EQ(run.status, kExitFindings);
  EXPECT_EQ(CheckedNames(run.out, dir_), (std::vector<std::string>{"big.btf", "motorola", "sound.tif"}));
  EXPECT_EQ(Lines(run.out).back(), "3 files: 2 errors, 0 warnings, 0 notes; 4 other files skipped (not TIFF)")
      << run.out;
  // Named on the command line, a file is checked whatever it begins with.
  const std::string readme = (dir_ / "README.md").string();
  // Named directly, the README is not skipped. It is checked and fails at address 0.
  const ListerRun named = RunCheck({readme});
  EXPECT_EQ(named.status, kExitFindings);
  EXPECT_NE(named.out.find(readme + ":0x0: error: "), std::string::npos) << named.out;
  EXPECT_EQ(Lines(named.out).back(), "1 file: 1 error, 0 warnings, 0 notes");
  // JSON counts them too.
  const ListerRun json = RunCheck({"--format", "json", dir_.string()});
  // The JSON total carries the same count of 4 skipped files.
  EXPECT_NE(json.out.find("\"skipped\":4,"), std::string::npos) << json.out;
}

// --list-files names exactly the paths whose records a run prints, so that
// checking them named (as quorrin-archive does, in batches) gives those records.
TEST_F(CheckerProcessTest, ListFilesNamesThePathsARunReports) {
  // sound.tif and the README sit at the top level. The sub folder holds a name with a newline in
  // it, a 4-byte file that is not checked, and a .dng file.
  const std::string sound = Write("sound.tif", SoundFile());
  const std::string readme = Write("README.md", {'#', '\n'});
  const std::string odd = Write("sub/line\nbreak.tif", FaultyFile());
  Write("sub/skipped.tif", {'M', 'M', 42, 0});
  Write("sub/other.dng", SoundFile());
  // other.dng is left out by --exclude, skipped.tif because its header is not a TIFF header, and
  // the folder's README for the same reason. The README is still listed last because it is named
  // on the command line.
  const ListerRun lines = RunCheck({"--list-files", "-r", "--exclude", "*.dng", dir_.string(), readme});
  EXPECT_EQ(lines.status, kExitSound) << lines.err;
  EXPECT_EQ(lines.out, sound + "\n" + odd + "\n" + readme + "\n");
  // With --null each path ends in '\0', so the name holding a newline stays one entry. Without
  // --exclude, other.dng is listed too.
  const ListerRun ended = RunCheck({"--null", "--list-files", "-r", dir_.string()});
  EXPECT_EQ(ended.out, sound + '\0' + odd + '\0' +
                           (dir_ / "sub" / "other.dng").string() + '\0');
  // The recursive run's JSON Lines must equal a run naming the same three paths, in the same
  // order.
  const ListerRun checked = RunCheck({"--format", "jsonl", "-r", dir_.string()});
  const ListerRun named = RunCheck({"--format", "jsonl", sound, odd, (dir_ / "sub" / "other.dng").string()});
  EXPECT_EQ(checked.out, named.out);
}

TEST_F(CheckerProcessTest, IncludeAndExcludeChooseTheFilesOfFolders) {
  Write("a.tif", SoundFile());
  Write("b.TIF", SoundFile());
  Write("c.dng", SoundFile());
  Write("raw/d.dng", SoundFile());
  Write("raw/old/e.tif", SoundFile());
  struct Case {
    std::vector<std::string> options;
    std::vector<std::string> checked;
  };
  const Case cases[] = {
      {{}, {"a.tif", "b.TIF", "c.dng", "raw/d.dng", "raw/old/e.tif"}},
      // Without "/", a pattern matches the name, in any folder; case counts.
      {{"--include", "*.tif"}, {"a.tif", "raw/old/e.tif"}},
      {{"--include", "*.[tT][iI][fF]"}, {"a.tif", "b.TIF", "raw/old/e.tif"}},
      {{"--include=*.dng", "--include", "?.tif"}, {"a.tif", "c.dng", "raw/d.dng", "raw/old/e.tif"}},
      {{"--exclude", "*.dng"}, {"a.tif", "b.TIF", "raw/old/e.tif"}},
      // With "/", the path below the folder given: "*" stops at "/", "**" does not.
      {{"--include", "raw/*"}, {"raw/d.dng"}},
      {{"--include", "raw/**"}, {"raw/d.dng", "raw/old/e.tif"}},
      {{"--exclude", "**/old/*"}, {"a.tif", "b.TIF", "c.dng", "raw/d.dng"}},
      {{"--exclude", "**/*.tif"}, {"b.TIF", "c.dng", "raw/d.dng"}},
      {{"--include", "*.tif", "--exclude", "raw/**"}, {"a.tif"}},
      {{"--include", "[!a]*"}, {"b.TIF", "c.dng", "raw/d.dng", "raw/old/e.tif"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    // -r is needed for the raw and raw/old files to be reached at all.
    arguments.insert(arguments.end(), {"-r", dir_.string()});
    const ListerRun run = RunCheck(arguments);
    // Every file here is sound, so each case exits 0 whatever set of files it checks.
    EXPECT_EQ(run.status, kExitSound) << run.err;
    EXPECT_EQ(CheckedNames(run.out, dir_), c.checked) << ::testing::PrintToString(c.options);
  }
  // A file named on the command line is checked whatever the patterns say.
  const ListerRun named = RunCheck({"--exclude", "*", (dir_ / "a.tif").string()});
  // "*" would exclude every file of a folder, but a named file is still checked.
  EXPECT_EQ(Lines(named.out).back(), "1 file: 0 errors, 0 warnings, 0 notes");
}

TEST_F(CheckerProcessTest, AFolderThatCannotBeReadIsAFinding) {
  Write("open/sound.tif", SoundFile());
  Write("closed/sound.tif", SoundFile());
  // Removing every permission from closed makes it unreadable for any user but root.
  const std::filesystem::path closed = dir_ / "closed";
  std::filesystem::permissions(closed, std::filesystem::perms::none);
  std::string checker = QUORRIN_CHECK_BINARY;
  // Root bypasses folder permissions, so the case is only meaningful for a process without them.
  const bool root = geteuid() == 0;
  if (root) {
    // Root reads any folder: run the checker as "nobody", from a copy it may
    // run (it may not enter the checkout).
    checker = (dir_ / "quorrin-check").string();
    // The copy goes into the scratch folder so that "nobody" can run it. The --version probe
    // checks that such a run starts at all, and the test is skipped if it does not.
    std::filesystem::copy_file(QUORRIN_CHECK_BINARY, checker);
    const ListerRun probe = testing::RunLister({"--version"}, true, checker);
    if (!probe.startError.empty() || probe.status != 0) GTEST_SKIP() << "cannot run as \"nobody\"";
  } else if (std::filesystem::directory_iterator(closed, std::filesystem::directory_options::skip_permission_denied) !=
             std::filesystem::directory_iterator()) {
    // If this process, not root, can still list the closed folder, the file system ignores the
    // permissions and there is nothing to test.
    GTEST_SKIP() << "this file system lets us read a folder without permissions";
  }
  // Listed as a path of its own, whose check names the folder.
  const ListerRun listed = testing::RunLister({"--list-files", "-r", dir_.string()}, root, checker);
  // The unreadable folder is listed as a path of its own, in sorted order before open/sound.tif,
  // and the file inside it is not listed.
  EXPECT_EQ(listed.out, closed.string() + "\n" + (dir_ / "open" / "sound.tif").string() + "\n");
  // The folder is reported the same way whether it is named directly or reached by the recursive
  // walk.
  for (const std::vector<std::string>& arguments :
       std::vector<std::vector<std::string>>{{closed.string()}, {"-r", dir_.string()}}) {
    const ListerRun run = testing::RunLister(arguments, root, checker);
    EXPECT_EQ(run.status, kExitFindings) << ::testing::PrintToString(arguments);
    EXPECT_NE(run.out.find(closed.string() +
                           ":0x0: error: The folder cannot be read: Permission denied. [file-unreadable]\n"),
              std::string::npos)
        << run.out;
  }
  // Restoring owner permissions lets TearDown's remove_all enter closed and delete the file inside
  // it.
  std::filesystem::permissions(closed, std::filesystem::perms::owner_all);
}

TEST_F(CheckerProcessTest, ExplainSaysWhatACodeMeans) {
  // Both "--explain code" and "--explain=code" are accepted, and the codes are explained in the
  // order given.
  const ListerRun run = RunCheck({"--explain", "ifd-shared", "--explain=entry-order"});
  EXPECT_EQ(run.status, kExitSound);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_FALSE(lines.empty());
  // Each explanation opens with "code (severity): summary", followed by indented Reference and
  // "What to do" lines. A blank line separates one code from the next.
  EXPECT_EQ(lines.front(), "ifd-shared (info): A directory is reached along two paths.");
  EXPECT_NE(run.out.find("\n  Reference: TIFF 6.0, Section 2\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n  What to do: "), std::string::npos);
  EXPECT_NE(run.out.find("\n\nentry-order (error): "), std::string::npos);
  // Every output line fits in 78 columns.
  for (const std::string& line : lines) EXPECT_LE(line.size(), 78u) << line;
}

TEST_F(CheckerProcessTest, UnknownCodesAreUsageErrors) {
  const std::string file = Write("sound.tif", SoundFile());
  for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
           {"--explain", "ifd-lop"}, {"--ignore", "ifd-lop", file}, {"--ignore"}, {"--explain"}}) {
    // An unknown code for --explain or --ignore, or either option with no value, is a usage error:
    // status 2 and nothing on standard output.
    const ListerRun run = RunCheck(arguments);
    EXPECT_EQ(run.status, kExitUsage) << ::testing::PrintToString(arguments);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("Try 'quorrin-check --help'"), std::string::npos);
  }
  // The message names the unknown code and suggests known codes that look like it.
  EXPECT_NE(RunCheck({"--explain", "ifd-lop"}).err.find("unknown code 'ifd-lop' (codes like it: ifd-empty,"),
            std::string::npos);
}

// faulty.tif gives one entry-order error, warning.tif one ascii-unterminated warning, and
// missing.tif one file-unreadable error.
TEST_F(CheckerProcessTest, IgnoredCodesAreNeitherPrintedNorCountedNorFailing) {
  const std::string faulty = Write("faulty.tif", FaultyFile());
  const std::string warning = Write("warning.tif", WarningFile());
  const std::string missing = (dir_ / "missing.tif").string();
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string total;
  };
  // Ignoring entry-order leaves the missing file's error, so the status stays 1. Ignoring
  // file-unreadable as well leaves only the warning, which does not fail by default. In the last
  // case --fail-on warning would fail, but the warning is ignored too. The missing file is counted
  // among the 3 files in every case.
  const Case cases[] = {
      {{}, kExitFindings, "3 files: 2 errors, 1 warning, 0 notes"},
      {{"--ignore", "entry-order"}, kExitFindings, "3 files: 1 error, 1 warning, 0 notes"},
      {{"--ignore", "entry-order", "--ignore=file-unreadable"}, kExitSound, "3 files: 0 errors, 1 warning, 0 notes"},
      {{"--ignore", "ascii-unterminated", "--fail-on", "warning", "--ignore", "entry-order", "--ignore",
        "file-unreadable"},
       kExitSound, "3 files: 0 errors, 0 warnings, 0 notes"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = c.options;
    arguments.insert(arguments.end(), {faulty, warning, missing});
    const ListerRun run = RunCheck(arguments);
    EXPECT_EQ(run.status, c.status) << ::testing::PrintToString(c.options);
    EXPECT_EQ(Lines(run.out).back(), c.total);
  }
  // An ignored code's findings are also left out of the printed lines.
  EXPECT_EQ(RunCheck({"--ignore", "entry-order", faulty}).out.find("[entry-order]"), std::string::npos);
  // --all-findings adds findings only where a directory is nonsense.
  EXPECT_EQ(RunCheck({"--all-findings", warning}).out, RunCheck({warning}).out);
}

TEST_F(CheckerProcessTest, ManyThreadsPrintWhatOneThreadPrints) {
  // The names f100 to f139 all have three digits, so their sorted order matches i. Every third
  // file (i = 0, 3, ..., 39, fourteen in all) is faulty.
  for (int i = 0; i < 40; ++i) {
    // Built by appending: a literal + a temporary string trips gcc 12's -Wrestrict at -O3.
    std::string name = "f";
    name += std::to_string(100 + i);
    name += ".tif";
    Write(name, i % 3 ? SoundFile() : FaultyFile());
  }
  // JSON Lines prints one line per file, which makes the 40-line count below exact.
  const ListerRun one = RunCheck({"--format", "jsonl", "-j", "1", dir_.string()});
  const ListerRun four = RunCheck({"--format", "jsonl", "-j", "4", dir_.string()});
  EXPECT_EQ(one.status, kExitFindings);
  EXPECT_EQ(Lines(one.out).size(), 40u);
  // Byte-identical output shows that four jobs print files in the same order and form as one job.
  EXPECT_EQ(one.out, four.out);
}

TEST_F(CheckerProcessTest, CtrlCEndsCleanlyAfterPrintingWhatWasDone) {
  const std::string original = Write("original.tif", SoundFile());
  std::filesystem::create_directories(dir_ / "many");
  // 20000 hard links to one small file are cheap to make and give a batch long enough to interrupt
  // midway. "%06d" pads the names so that their sorted order matches i.
  constexpr int kFiles = 20000;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.tif", i);
    std::filesystem::create_hard_link(original, dir_ / "many" / name);
  }
  const std::string out = (dir_ / "out.txt").string();
  // In the child, standard output goes to out.txt, which the parent can watch grow. Standard error
  // goes to /dev/null. One job makes files finish in name order.
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    execl(QUORRIN_CHECK_BINARY, QUORRIN_CHECK_BINARY, "-j", "1", (dir_ / "many").c_str(), nullptr);
    // Reached only if execl fails. _exit leaves the child without running the test framework's
    // exit handlers.
    _exit(127);
  }
  // Once some files are printed, interrupt.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // The error_code overload of file_size returns the all-ones value when it fails, for instance
  // before the child has created the file. "|| error" keeps the loop waiting instead of taking
  // that value as large enough.
  std::error_code error;
  while ((std::filesystem::file_size(out, error) < 100 * 1024 || error) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  // SIGINT goes to the child once about 100 KiB of summaries are written, or after 20 s, whichever
  // comes first.
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  // The checker must catch the signal and exit on its own, not be killed by it.
  ASSERT_TRUE(WIFEXITED(status));
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> lines = Lines(text);
  ASSERT_FALSE(lines.empty());
  // Status 0 means the checker finished all 20000 files before the signal arrived, so there is no
  // interrupted run to check.
  if (WEXITSTATUS(status) == kExitSound) GTEST_SKIP() << "the batch ended before the interrupt";
  EXPECT_EQ(WEXITSTATUS(status), kExitInterrupted);
  // Every file before the last line printed whole and in order; the last
  // line says how many.
  const std::size_t done = lines.size() - 1;
  // The files are all sound, so there are no finding lines. Every line but the last is a per-file
  // summary, and the count of them is the number of files done.
  EXPECT_LT(done, static_cast<std::size_t>(kFiles));
  EXPECT_EQ(lines.back(), "Interrupted; " + std::to_string(done) + " files: 0 errors, 0 warnings, 0 notes");
  char name[32];
  // The last summary line must belong to file done-1. For example, done = 3000 makes "002999.tif"
  // line index 2999. %zu matches the size_t.
  std::snprintf(name, sizeof name, "%06zu.tif", done - 1);
  EXPECT_EQ(lines[done - 1], (dir_ / "many" / name).string() + ": 0 errors, 0 warnings, 0 notes");
}

}  // namespace
}  // namespace quorrin
