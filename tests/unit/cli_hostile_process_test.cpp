// quorrin-check and quorrin-list --map as whole processes on hostile files
// the builder writes: millions of strips that all cover the same bytes, tens
// of thousands of directories that nothing points to, and hostile maker
// notes (with quorrin-list --maker-notes too). Each run must
// stay within its CPU time and memory, as the kernel counts them for the
// child process. Sanitizer and unoptimized builds are slower and larger by
// design; there the runs must only end in an orderly way.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "listing/ifd_entry.h"
#include "listing/tag_numbers.h"
#include "support/hostile_notes.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::TiffBuilder;

constexpr double kMostCpuSeconds = 5;
constexpr long kMostKilobytes = 400 * 1024;
// A hostile maker note is small: each run on one stays far below these.
constexpr double kMostCpuSecondsForANote = 1;
constexpr long kMostKilobytesForANote = 100 * 1024;

#if defined(__SANITIZE_ADDRESS__) || !defined(__OPTIMIZE__)
constexpr bool kBoundsHold = false;
#else
constexpr bool kBoundsHold = true;
#endif

struct Usage {
  int status = -1;
  double cpuSeconds = 0;
  long kilobytes = 0;  // the most resident memory
};

// Runs program with arguments, its output thrown away, and reports what it used.
Usage RunMeasured(const std::vector<std::string>& arguments) {
  const pid_t child = ::fork();
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  Usage usage;
  rusage used{};
  int status = 0;
  if (child < 0 || ::wait4(child, &status, 0, &used) != child) return usage;
  usage.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  const auto seconds = [](const timeval& time) { return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6; };
  usage.cpuSeconds = seconds(used.ru_utime) + seconds(used.ru_stime);
  usage.kilobytes = used.ru_maxrss;
  return usage;
}

std::vector<std::uint8_t> Longs(const TiffBuilder& b, std::size_t count, std::uint32_t value) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(count * 4);
  const std::vector<std::uint8_t> one = b.Encode32({value});
  for (std::size_t i = 0; i < count; ++i) bytes.insert(bytes.end(), one.begin(), one.end());
  return bytes;
}

// One image of 4 million strips, each the same 64 bytes: 32 MB of offsets
// and byte counts, and trillions of overlapping pairs.
std::vector<std::uint8_t> SameStripsFile() {
  constexpr std::uint32_t kStrips = 4'000'000;
  TiffBuilder b;
  const std::uint32_t data = b.Append(std::vector<std::uint8_t>(64, 0));
  const std::uint32_t offsets = b.Append(Longs(b, kStrips, data));
  const std::uint32_t counts = b.Append(Longs(b, kStrips, 64));
  b.AddIfd({b.Long(tag::kImageWidth, {64}), b.Long(tag::kImageLength, {kStrips}),
            b.Short(tag::kBitsPerSample, {8}), b.Short(tag::kCompression, {1}),
            b.Short(tag::kPhotometricInterpretation, {1}),
            b.RawField(tag::kStripOffsets, kLong, kStrips, offsets), b.Long(tag::kRowsPerStrip, {1}),
            b.RawField(tag::kStripByteCounts, kLong, kStrips, counts)});
  return b.Bytes();
}

// One directory the chain holds, then 50,000 of two entries each that
// nothing points to, two bytes apart.
std::vector<std::uint8_t> OrphansFile() {
  TiffBuilder b;
  b.AddIfd({b.Short(tag::kImageWidth, {1})});
  for (int i = 0; i < 50'000; ++i) {
    b.Append({0xFF, 0xFF});
    b.AddIfd({b.Short(tag::kImageWidth, {1}), b.Short(tag::kImageLength, {1})});
  }
  return b.Bytes();
}

class HostileProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    path_ = (std::filesystem::temp_directory_path() / ("quorrin-hostile-" + std::to_string(::getpid()))).string();
  }
  void TearDown() override { std::filesystem::remove(path_); }

  void Write(const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }

  // The check, the map and the diff with itself of the file written (and,
  // for a maker note, its listing), each within the bounds.
  void ExpectBounded(bool makerNote = false) {
    std::vector<std::vector<std::string>> commands = {{QUORRIN_CHECK_BINARY, path_},
                                                      {QUORRIN_LIST_BINARY, "--map", path_},
                                                      {QUORRIN_LIST_BINARY, "--diff", path_, path_}};
    if (makerNote) commands.push_back({QUORRIN_LIST_BINARY, "--maker-notes", path_});
    for (const std::vector<std::string>& command : commands) {
      const Usage usage = RunMeasured(command);
      const std::string what = command[0] + (command.size() > 2 ? " " + command[1] : "");
      EXPECT_TRUE(usage.status == 0 || usage.status == 1) << what << " ended with " << usage.status;
      if (!kBoundsHold) continue;
      // The diff walks two files.
      const int files = command[1] == "--diff" ? 2 : 1;
      EXPECT_LT(usage.cpuSeconds, files * (makerNote ? kMostCpuSecondsForANote : kMostCpuSeconds)) << what;
      EXPECT_LT(usage.kilobytes, files * (makerNote ? kMostKilobytesForANote : kMostKilobytes)) << what;
    }
  }

  std::string path_;
};

TEST_F(HostileProcessTest, MillionsOfStripsOnTheSameBytes) {
  Write(SameStripsFile());
  ExpectBounded();
}

TEST_F(HostileProcessTest, TensOfThousandsOfOrphanDirectories) {
  Write(OrphansFile());
  ExpectBounded();
}

TEST_F(HostileProcessTest, HostileMakerNotes) {
  for (const bool littleEndian : {true, false}) {
    for (const auto& [name, bytes] : testing::HostileMakerNotes(littleEndian)) {
      SCOPED_TRACE(name + (littleEndian ? " (little-endian)" : " (big-endian)"));
      Write(bytes);
      ExpectBounded(true);
    }
  }
}

}  // namespace
}  // namespace quorrin
