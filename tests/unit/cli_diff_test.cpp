// quorrin-list --diff as a whole process: its exit status for files that
// differ, that only moved, that cannot be read, and for arguments that do
// not make a diff; what it prints in either form.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/run_lister.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::ListerRun;
using testing::RunLister;
using testing::TiffBuilder;

// These tag numbers are written as ASCII fields; the diff cases expect tag 270 to be named "Image
// description" in a changed row.
constexpr std::uint16_t kImageDescription = 270;
constexpr std::uint16_t kSoftware = 305;

class DiffProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("quorrin-cli-diff-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    TiffBuilder a;
    // "before" and "after!" are both six characters plus a NUL, so both fields are type 2 with
    // count 7 and only the value text differs, as the expected changed row shows.
    a.AddIfd({a.Ascii(kImageDescription, "before"), a.Ascii(kSoftware, "writer")});
    // These bytes are kept so that the standard-input test can feed a.tif's bytes to the process.
    original_ = a.Bytes();
    Write("a.tif", original_);
    TiffBuilder b;
    b.AddIfd({b.Ascii(kImageDescription, "after!"), b.Ascii(kSoftware, "writer")});
    Write("b.tif", b.Bytes());
    // The same directory written again at the end: only places change.
    TiffBuilder moved = a;
    moved.SetFirstIfd(
        moved.AddIfd({moved.Ascii(kImageDescription, "before"), moved.Ascii(kSoftware, "writer")}));
    Write("moved.tif", moved.Bytes());
  }
  // This removes the directory together with every file SetUp wrote.
  void TearDown() override { std::filesystem::remove_all(dir_); }

  void Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(dir_ / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // This is the full path, and the JSON case and error messages expect it verbatim, while the text
  // header shows only the file name.
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  std::filesystem::path dir_;
  std::vector<std::uint8_t> original_;
};

// Exit status 1 means the entries differ and 0 means nothing changed or only places did; stderr
// stays empty in both.
TEST_F(DiffProcessTest, ExitStatusSaysWhetherAnythingButPlacesChanged) {
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string printed;     // a line the output holds
    std::string notPrinted;  // one it does not; empty: no such line
  };
  // The cases are: a against b gives status 1 and one changed row. a against itself gives zero
  // changes and no moved row. a against moved counts one moved directory but prints a moved row
  // only under --moves. JSON names B by its path.
  const std::vector<Case> cases = {
      {{"--diff", Path("a.tif"), Path("b.tif")},
       1,
       "changed\tIFD0\ttag 270\tImage description\ttype 2, count 7: before\ttype 2, count 7: after!\n",
       ""},
      {{"--diff", Path("a.tif"), Path("a.tif")}, 0, "Entries changed\t0\n", "\nmoved\t"},
      {{"--diff", Path("a.tif"), Path("moved.tif")}, 0, "Directories moved\t1\n", "moved\tIFD0"},
      {{"--diff", "--moves", Path("a.tif"), Path("moved.tif")},
       0,
       "moved\tIFD0\tdirectory\t\t0x8, 2 entries\t",
       ""},
      {{"--format", "json", "--diff", Path("a.tif"), Path("b.tif")},
       1,
       "\"path\":\"" + Path("b.tif") + "\"",
       ""},
      // Sub-IFDs and maker notes are always compared: the options change nothing.
      {{"--diff", "--sub-ifds", "--maker-notes", Path("a.tif"), Path("moved.tif")},
       0,
       "Entries moved\t2\n",
       ""},
  };
  for (const Case& c : cases) {
    const ListerRun run = RunLister(c.arguments);
    const std::string shown = ::testing::PrintToString(c.arguments);
    EXPECT_EQ(run.status, c.status) << shown << run.err;
    // An empty stderr even at status 1 shows that 1 reports a difference, not an error.
    EXPECT_EQ(run.err, "") << shown;
    EXPECT_NE(run.out.find(c.printed), std::string::npos) << shown << run.out;
    // Skipping an empty notPrinted is needed because find("") returns 0, never npos, so the check
    // would always fail.
    if (!c.notPrinted.empty()) {
      EXPECT_EQ(run.out.find(c.notPrinted), std::string::npos) << shown << run.out;
    }
  }
}

TEST_F(DiffProcessTest, ReadsStandardInputAsEitherFile) {
  const std::string input(original_.begin(), original_.end());
  // The text of a.tif is passed for "-", so A is read from standard input while B is a real file.
  const ListerRun run = RunLister({"--diff", "-", Path("moved.tif")}, false, QUORRIN_LIST_BINARY, &input);
  EXPECT_EQ(run.status, 0) << run.err;
  // The header names A as "-" and B by its file name only, although the full path was given.
  EXPECT_TRUE(run.out.starts_with("A: -\nB: moved.tif\n")) << run.out;
}

// Status 2 covers both an unreadable file and arguments that cannot form a diff, unlike the 1 that
// reports a difference.
TEST_F(DiffProcessTest, AFileThatCannotBeReadOrArgumentsThatMakeNoDiffExitWith2) {
  struct Case {
    std::vector<std::string> arguments;
    std::string message;
  };
  const std::vector<Case> cases = {
      {{"--diff", Path("a.tif"), Path("missing.tif")},
       "quorrin-list: " + Path("missing.tif") + ": No such file or directory\n"},
      {{"--diff", Path("a.tif")}, "quorrin-list: --diff compares two files: A and B\n"},
      {{"--diff", Path("a.tif"), Path("b.tif"), Path("a.tif")},
       "quorrin-list: --diff compares two files: A and B\n"},
      {{"--moves", Path("a.tif")}, "quorrin-list: --moves goes with --diff\n"},
      {{"--diff", "--map", Path("a.tif"), Path("b.tif")},
       "quorrin-list: --diff and --map do not go together\n"},
  };
  for (const Case& c : cases) {
    const ListerRun run = RunLister(c.arguments);
    // Each failure prints nothing on stdout; starts_with lets the message be followed by more
    // text.
    EXPECT_EQ(run.status, 2) << c.message;
    EXPECT_EQ(run.out, "") << c.message;
    EXPECT_TRUE(run.err.starts_with(c.message)) << run.err;
  }
}

}  // namespace
}  // namespace quorrin
