// quorrin-list and the file stream under bad input: files that are missing,
// not files, unreadable, never-ending (FIFOs, devices), or shrinking while
// they are listed. Each bad file gives one line on standard error and exit
// status 1, and the files around it are still listed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "listing/listing.h"
#include "listing/read_file.h"
#include "listing/row_store.h"
#include "support/run_lister.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::ListerRun;
using testing::RunLister;
using testing::TiffBuilder;

constexpr int kExitStopped = 1;

class BadInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("quorrin-bad-input-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
    // Readable by "nobody" too, for the run without privileges.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                           std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                           std::filesystem::perms::others_exec);
    TiffBuilder b;
    b.AddIfd({b.Long(256, {1})});
    good_ = Write("good.tif", b.Bytes());
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::filesystem::permissions(path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read | std::filesystem::perms::others_read);
    return path.string();
  }

  // Lists good, bad, good and checks the one-line error, the exit status and
  // that both good files were listed in full.
  // The name shows in the error line as given unless shownName says otherwise.
  void ExpectRefused(const std::string& bad, const std::string& reason, bool unprivileged = false,
                     const std::string& shownName = "") {
    const ListerRun run = RunLister({good_, bad, good_}, unprivileged, lister_);
    ASSERT_EQ(run.startError, "") << "quorrin-list did not start";
    ASSERT_FALSE(run.timedOut) << bad << ": quorrin-list did not end";
    EXPECT_EQ(run.status, kExitStopped) << bad;
    EXPECT_EQ(run.err, "quorrin-list: " + (shownName.empty() ? bad : shownName) + ": " + reason + "\n");
    const std::string goodListing = "File: good.tif\n";
    const std::size_t first = run.out.find(goodListing);
    ASSERT_NE(first, std::string::npos) << bad;
    EXPECT_NE(run.out.find(goodListing, first + 1), std::string::npos) << bad;
    EXPECT_EQ(run.out.find("File: " + std::filesystem::path(bad).filename().string() + "\n"), std::string::npos)
        << "nothing is listed for " << bad;
  }

  std::filesystem::path dir_;
  std::string good_;
  std::string lister_ = QUORRIN_LIST_BINARY;
};

TEST_F(BadInputTest, MissingFileAndDirectory) {
  ExpectRefused((dir_ / "missing.tif").string(), "No such file or directory");
  ExpectRefused(dir_.string(), "Is a directory");
}

TEST_F(BadInputTest, ANameWithALineBreakOrEscapeStaysOnOneLine) {
  const std::string bad = (dir_ / "two\nlines\x1B[2J.tif").string();
  ExpectRefused(bad, "No such file or directory", false, (dir_ / "two\\nlines\\x1B[2J.tif").string());
}

TEST_F(BadInputTest, FifoAndDevicesEndWithoutBlockingOrExhaustingMemory) {
  // Nobody ever writes to the FIFO: a lister that opened it for reading in
  // the ordinary way would wait forever; it is read whole, empty.
  const std::string fifo = (dir_ / "pipe.tif").string();
  ASSERT_EQ(mkfifo(fifo.c_str(), 0644), 0);
  struct Case {
    std::string path;
    std::string reason;
  };
  for (const Case& c : {Case{fifo, "the file is empty"}, Case{"/dev/null", "the file is empty"},
                        Case{"/dev/zero", ReadFile::TooLongError(ReadFile::kMaxInMemory)}}) {
    const ListerRun run = RunLister({good_, c.path, good_}, false, lister_);
    ASSERT_FALSE(run.timedOut) << c.path << ": quorrin-list did not end";
    EXPECT_EQ(run.status, kExitStopped) << c.path;
    EXPECT_EQ(run.err, "quorrin-list: " + c.path + ": " + c.reason + "\n");
    const std::size_t first = run.out.find("File: good.tif\n");
    EXPECT_NE(run.out.find("File: good.tif\n", first + 1), std::string::npos) << c.path;
  }
}

TEST_F(BadInputTest, UnreadableFile) {
  const std::string file = Write("secret.tif", {'I', 'I', 42, 0, 0, 0, 0, 0});
  std::filesystem::permissions(file, std::filesystem::perms::none);
  if (geteuid() != 0) {
    if (std::ifstream(file).is_open()) GTEST_SKIP() << "this file system lets us read a file without permissions";
    ExpectRefused(file, "Permission denied");
    return;
  }
  // Root reads any file: run the lister as "nobody" instead, which the
  // permissions do stop. "nobody" may not enter the checkout (a 0700 home or
  // temporary folder), so it runs a copy of the lister from the test's folder.
  lister_ = (dir_ / "quorrin-list").string();
  std::filesystem::copy_file(QUORRIN_LIST_BINARY, lister_);
  const ListerRun probe = RunLister({"--version"}, true, lister_);
  if (!probe.startError.empty() || probe.status != 0) {
    GTEST_SKIP() << "cannot run quorrin-list as \"nobody\" from " << dir_ << ": "
                 << (probe.startError.empty() ? probe.err : probe.startError);
  }
  ExpectRefused(file, "Permission denied", true);
}

// A sink that truncates the listed file once a given row (not 0) is added,
// as if another program cut the file short while it is being listed.
class TruncatingSink : public RowStore {
 public:
  TruncatingSink(std::string path, std::size_t atRow, std::uintmax_t newSize)
      : path_(std::move(path)), atRow_(atRow), newSize_(newSize) {}
  void AddRow(std::string_view address) override {
    RowStore::AddRow(address);
    if (atRow_ > 0 && RowCount() == atRow_ + 1) std::filesystem::resize_file(path_, newSize_);
  }

 private:
  std::string path_;
  std::size_t atRow_;
  std::uintmax_t newSize_;
};

TEST_F(BadInputTest, AFileThatShrinksWhileListedReadsAsZeros) {
  // The directories and the text lie in parts of the file that the stream
  // has not read yet when the file is cut short.
  constexpr std::uint32_t kFirstIfd = 200'000;
  constexpr std::uint32_t kSecondIfd = 300'000;
  constexpr std::uint32_t kTextOffset = 400'000;
  TiffBuilder b;
  const auto padTo = [&b](std::uint32_t offset) { b.Append(std::vector<std::uint8_t>(offset - b.Size(), 0)); };
  padTo(kFirstIfd);
  ASSERT_EQ(b.AddIfd({b.RawWord(270, 2, 10, kTextOffset), b.Long(256, {1})}, kSecondIfd), kFirstIfd);
  padTo(kSecondIfd);
  ASSERT_EQ(b.AddIfd({b.Long(257, {2})}), kSecondIfd);
  padTo(kTextOffset);
  b.Append({'L', 'o', 'n', 'g', ' ', 't', 'e', 'x', 't', 0});

  // Rows: 0-2 header, 3 first count, 4 text entry, 5 width, 6 next offset,
  // 7 second count.
  struct Case {
    const char* name;
    std::size_t truncateWhenRowAdded;
    std::uintmax_t newSize;
    std::string firstCount, text, secondCount;
  };
  const std::vector<Case> cases = {
      {"unchanged", 0, b.Size(), "2", "Long text", "1"},
      // the directory reads as a count of 0, so row 4 is its next offset, 0
      {"cut before the first directory is read", 2, 8, "0", "0", ""},
      {"cut while the first directory is listed", 4, kFirstIfd + 100, "2", "", "0"},
  };
  for (const Case& c : cases) {
    const std::string path = Write("shrinking.tif", b.Bytes());
    TruncatingSink rows(path, c.truncateWhenRowAdded, c.newSize);
    const ListingOutcome outcome = ListTIFF(path, rows);
    ASSERT_TRUE(outcome.opened) << c.name;
    // The stream keeps the length it opened with: the offsets stay inside the
    // file, and what the file no longer holds reads as zero bytes.
    EXPECT_TRUE(outcome.Complete()) << c.name << ": " << outcome.Message();
    EXPECT_EQ(rows.Cell(3, kValue), c.firstCount) << c.name;
    EXPECT_EQ(rows.Cell(4, kValue), c.text) << c.name;
    EXPECT_EQ(rows.Cell(7, kValue), c.secondCount) << c.name;
  }
}

}  // namespace
}  // namespace quorrin
