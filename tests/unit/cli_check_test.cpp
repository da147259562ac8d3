// quorrin-check as a whole process: its lines, its exit status, folders and
// their order, unreadable files, a folder loop, and Ctrl+C in a batch.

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

constexpr int kExitSound = 0;
constexpr int kExitFindings = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;

ListerRun RunCheck(const std::vector<std::string>& arguments) {
  return testing::RunLister(arguments, false, QUORRIN_CHECK_BINARY);
}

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
  const std::size_t first = 12 + 2;  // the directory follows the 4 data bytes
  std::vector<std::uint8_t> entry(bytes.begin() + first, bytes.begin() + first + 12);
  std::copy(bytes.begin() + first + 12, bytes.begin() + first + 24, bytes.begin() + first);
  std::copy(entry.begin(), entry.end(), bytes.begin() + first + 12);
  return bytes;
}

// The sound file with an unterminated Software string: one warning only.
std::vector<std::uint8_t> WarningFile() {
  TiffBuilder b;
  const std::uint32_t data = b.Append(std::vector<std::uint8_t>(4, 0));
  b.AddIfd({b.Short(256, {2}), b.Short(257, {2}), b.Short(258, {8}), b.Short(259, {1}), b.Short(262, {1}),
            b.Long(273, {data}), b.Short(277, {1}), b.Short(278, {2}), b.Long(279, {4}),
            b.Ascii(305, "abc", false)});
  return b.Bytes();
}

class CheckerProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("quorrin-check-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  static std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  std::filesystem::path dir_;
};

TEST_F(CheckerProcessTest, TextLinesAsCompilersWriteThem) {
  const std::string faulty = Write("faulty.tif", FaultyFile());
  const std::string sound = Write("sound.tif", SoundFile());
  const ListerRun run = RunCheck({faulty, sound});
  ASSERT_EQ(run.startError, "");
  EXPECT_EQ(run.status, kExitFindings);
  EXPECT_EQ(run.out, faulty +
                         ":0x1A: error: Tag 256 is not greater than the tag before it, 257. [entry-order]\n" +
                         faulty + ": 1 error, 0 warnings, 0 notes\n" + sound +
                         ": 0 errors, 0 warnings, 0 notes\n2 files: 1 error, 0 warnings, 0 notes\n");
  EXPECT_EQ(run.err, "");
  // The total counts in the singular where it counts one.
  const ListerRun single = RunCheck({sound});
  EXPECT_EQ(Lines(single.out).back(), "1 file: 0 errors, 0 warnings, 0 notes");
  EXPECT_EQ(single.status, kExitSound);
}

TEST_F(CheckerProcessTest, FailOnSetsTheSeverityThatFails) {
  const std::string file = Write("warning.tif", WarningFile());
  EXPECT_EQ(RunCheck({file}).status, kExitSound);
  EXPECT_EQ(RunCheck({"--fail-on", "warning", file}).status, kExitFindings);
  EXPECT_EQ(RunCheck({"--fail-on=error", file}).status, kExitSound);
}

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
    EXPECT_EQ(run.status, kExitUsage) << ::testing::PrintToString(arguments);
    EXPECT_NE(run.err.find("Try 'quorrin-check --help'"), std::string::npos);
    EXPECT_EQ(run.out, "");
  }
  EXPECT_EQ(RunCheck({"--help"}).status, kExitSound);
}

TEST_F(CheckerProcessTest, AnUnreadableFileIsAFindingAndTheBatchGoesOn) {
  const std::string sound = Write("sound.tif", SoundFile());
  const std::string missing = (dir_ / "missing.tif").string();
  const ListerRun run = RunCheck({"--format", "tsv", missing, sound});
  EXPECT_EQ(run.status, kExitFindings);
  const std::vector<std::string> lines = Lines(run.out);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "file\taddress\tlength\tseverity\tcode\tdirectory\tmessage\treference");
  EXPECT_EQ(lines[1], missing + "\t0x0\t0\terror\tfile-unreadable\t\tNo such file or directory.\t");
  const ListerRun text = RunCheck({missing, sound});
  EXPECT_NE(text.out.find(sound + ": 0 errors"), std::string::npos);
}

TEST_F(CheckerProcessTest, FoldersInOrderRecursivelyAndThroughALoopOnce) {
  Write("b.tif", SoundFile());
  Write("a.tif", SoundFile());
  Write("sub/c.tif", FaultyFile());
  std::filesystem::create_directory_symlink(dir_, dir_ / "sub" / "loop");
  // The files in the order their summary lines come.
  const auto summaries = [](const std::string& out) {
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
  const ListerRun flat = RunCheck({dir_.string()});
  EXPECT_EQ(flat.status, kExitSound);
  const std::vector<std::string> flatNames = summaries(flat.out);
  ASSERT_EQ(flatNames.size(), 2u) << flat.out;
  EXPECT_EQ(flatNames[0], (dir_ / "a.tif").string());
  EXPECT_EQ(flatNames[1], (dir_ / "b.tif").string());

  const ListerRun deep = RunCheck({"-r", "-j", "3", dir_.string()});
  EXPECT_FALSE(deep.timedOut);
  EXPECT_EQ(deep.status, kExitFindings);
  const std::vector<std::string> deepNames = summaries(deep.out);
  ASSERT_EQ(deepNames.size(), 3u) << deep.out;
  EXPECT_EQ(deepNames[2], (dir_ / "sub" / "c.tif").string());
  EXPECT_NE(deep.out.find("3 files: 1 error, 0 warnings, 0 notes"), std::string::npos);
}

TEST_F(CheckerProcessTest, ManyThreadsPrintWhatOneThreadPrints) {
  for (int i = 0; i < 40; ++i) {
    // Built by appending: a literal + a temporary string trips gcc 12's -Wrestrict at -O3.
    std::string name = "f";
    name += std::to_string(100 + i);
    name += ".tif";
    Write(name, i % 3 ? SoundFile() : FaultyFile());
  }
  const ListerRun one = RunCheck({"--format", "jsonl", "-j", "1", dir_.string()});
  const ListerRun four = RunCheck({"--format", "jsonl", "-j", "4", dir_.string()});
  EXPECT_EQ(one.status, kExitFindings);
  EXPECT_EQ(Lines(one.out).size(), 40u);
  EXPECT_EQ(one.out, four.out);
}

TEST_F(CheckerProcessTest, CtrlCEndsCleanlyAfterPrintingWhatWasDone) {
  const std::string original = Write("original.tif", SoundFile());
  std::filesystem::create_directories(dir_ / "many");
  constexpr int kFiles = 20000;
  for (int i = 0; i < kFiles; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "%06d.tif", i);
    std::filesystem::create_hard_link(original, dir_ / "many" / name);
  }
  const std::string out = (dir_ / "out.txt").string();
  const pid_t child = fork();
  if (child == 0) {
    const int fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(fd, STDOUT_FILENO);
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    execl(QUORRIN_CHECK_BINARY, QUORRIN_CHECK_BINARY, "-j", "1", (dir_ / "many").c_str(), nullptr);
    _exit(127);
  }
  // Once some files are printed, interrupt.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  std::error_code error;
  while ((std::filesystem::file_size(out, error) < 100 * 1024 || error) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  kill(child, SIGINT);
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  std::ifstream in(out);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::vector<std::string> lines = Lines(text);
  ASSERT_FALSE(lines.empty());
  if (WEXITSTATUS(status) == kExitSound) GTEST_SKIP() << "the batch ended before the interrupt";
  EXPECT_EQ(WEXITSTATUS(status), kExitInterrupted);
  // Every file before the last line printed whole and in order; the last
  // line says how many.
  const std::size_t done = lines.size() - 1;
  EXPECT_LT(done, static_cast<std::size_t>(kFiles));
  EXPECT_EQ(lines.back(), "Interrupted; " + std::to_string(done) + " files: 0 errors, 0 warnings, 0 notes");
  char name[32];
  std::snprintf(name, sizeof name, "%06zu.tif", done - 1);
  EXPECT_EQ(lines[done - 1], (dir_ / "many" / name).string() + ": 0 errors, 0 warnings, 0 notes");
}

}  // namespace
}  // namespace quorrin
