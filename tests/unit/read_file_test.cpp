// The file stream on disk, on Linux and on Windows alike: names in UTF-8,
// the one-line reasons a name is refused, and files that other programs
// write, rename or delete while they are listed.

#include "listing/read_file.h"

#include <gtest/gtest.h>

#ifndef _WIN32
#include <unistd.h>
#endif

#include <algorithm>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "listing/listing.h"
#include "listing/row_store.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::TiffBuilder;

// A path as the engine takes it: UTF-8 on every platform.
std::string Utf8(const std::filesystem::path& path) {
  // u8string keeps the bytes as UTF-8 on Windows too, where the native form is wide; copying them
  // into a std::string gives the engine the same bytes on every platform.
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class ReadFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The steady clock's tick count makes a fresh folder for each test, so runs never share or
    // inherit files.
    const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
    dir_ = std::filesystem::temp_directory_path() / ("quorrin-read-file-" + std::to_string(stamp));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // Writes a minimal TIFF under dir_ and returns its full path; the name may hold subfolders,
  // which the caller must create first.
  std::filesystem::path Write(const std::filesystem::path& name) {
    TiffBuilder b;
    // One IFD with two LONG entries, tags 256 and 257 (image width and height in TIFF), giving the
    // seven rows counted below.
    b.AddIfd({b.Long(256, {640}), b.Long(257, {480})});
    const std::vector<std::uint8_t> bytes = b.Bytes();
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  std::filesystem::path dir_;
};

TEST(ReadFileBounds, CountsWhatLiesInTheFileWithoutWrapping) {
  const std::vector<std::uint8_t> bytes(20);
  const ReadFile file(bytes);
  struct Case {
    std::uint64_t offset, size, bytesFrom, values;
  };
  // For a 20-byte file, BytesFrom is 20 minus the offset, floored at zero, and the count is the
  // values of that size starting before the end: at offset 13 seven bytes remain and only the
  // value at 13 begins inside, so one.
  const Case cases[] = {
      {0, 8, 20, 3},
      {12, 8, 8, 1},
      {13, 8, 7, 1},
      {19, 4, 1, 1},
      {20, 8, 0, 0},
      {21, 8, 0, 0},
      {UINT64_MAX - 3, 8, 0, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(file.BytesFrom(c.offset), c.bytesFrom) << c.offset;
    EXPECT_EQ(file.ValuesBeginningInFile(c.offset, c.size), c.values) << c.offset;
  }
}

TEST_F(ReadFileTest, ANameOutsideAsciiOpensAndIsTheTitle) {
  const std::filesystem::path path = Write(std::filesystem::path(u8"Ωmega-δοκιμή.tif"));
  std::filesystem::create_directories(dir_ / u8"папка");
  const std::filesystem::path inFolder = Write(std::filesystem::path(u8"папка") / u8"日本.tif");
  // The expected titles are spelled as escaped bytes so the check does not depend on how this
  // source file is encoded.
  const std::string omegaTitle = "\xCE\xA9mega-\xCE\xB4\xCE\xBF\xCE\xBA\xCE\xB9\xCE\xBC\xCE\xAE.tif";
  const std::string japaneseTitle = "\xE6\x97\xA5\xE6\x9C\xAC.tif";
  for (const auto& [file, title] : {std::pair{path, omegaTitle}, std::pair{inFolder, japaneseTitle}}) {
    RowStore rows;
    const ListingOutcome outcome = ListTIFF(Utf8(file), rows);
    EXPECT_TRUE(outcome.Complete()) << outcome.Message();
    EXPECT_EQ(rows.Title(), title);  // the name after the last separator, '\\' too on Windows
    EXPECT_EQ(rows.RowCount(), 7u);  // header, count, two entries, next offset
  }
}

TEST_F(ReadFileTest, RefusesWhatIsNoFileWithTheSameReasonsEverywhere) {
  struct Case {
    std::string path;
    std::string reason;
  };
  // The reasons are the POSIX texts, and the same strings are expected on Windows.
  const std::vector<Case> cases = {
      {Utf8(dir_ / "missing.tif"), "No such file or directory"},
      {Utf8(dir_ / "no folder" / "missing.tif"), "No such file or directory"},
      {Utf8(dir_), "Is a directory"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(ReadFile::Open(c.path, error), nullptr) << c.path;
    EXPECT_EQ(error, c.reason) << c.path;
  }
}

TEST_F(ReadFileTest, ReadsADeviceWholeIntoMemory) {
#ifdef _WIN32
  const std::string device = "NUL";
#else
  const std::string device = "/dev/null";
#endif
  std::string error;
  // Opening a device must succeed and read it whole; the null device yields zero bytes.
  const std::unique_ptr<ReadFile> file = ReadFile::Open(device, error);
  ASSERT_NE(file, nullptr) << error;
  EXPECT_EQ(file->Length(), 0u);
}

#ifndef _WIN32
// A pipe is read whole, across blocks, up to the bound and not a byte past it.
TEST_F(ReadFileTest, ReadsAPipeWholeUpToItsBound) {
  // Three full 64 KiB blocks and a partial one; the sizes cover empty, one byte past a block,
  // exactly the bound and one byte over.
  constexpr std::uint64_t kBound = 3 * 65536 + 100;
  for (const std::uint64_t size : {std::uint64_t{0}, std::uint64_t{65537}, kBound, kBound + 1}) {
    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    std::vector<std::uint8_t> bytes(size);
    // The pattern shifts every 251 bytes, so a block read at the wrong offset would not match.
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    // The writer runs in its own thread because a pipe's buffer is far smaller than these sizes
    // and a single-threaded write would block.
    std::thread writer([&] {
      for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t put = ::write(ends[1], bytes.data() + done, bytes.size() - done);
        // Once the reader has given up and closed its end, write fails, and the loop stops instead
        // of spinning.
        if (put <= 0) break;
        done += static_cast<std::size_t>(put);
      }
      ::close(ends[1]);
    });
    std::string error;
    const std::unique_ptr<ReadFile> file = ReadFile::Open("/dev/fd/" + std::to_string(ends[0]), error, kBound);
    // The stream holds its own descriptor: the writer may end and close its end.
    ::close(ends[0]);
    writer.join();
    if (size > kBound) {
      EXPECT_EQ(file, nullptr);
      EXPECT_EQ(error, ReadFile::TooLongError(kBound));
      // The bound is under 1 MiB, so the message shows it rounded down to 0.
      EXPECT_NE(error.find("longer than 0 MiB"), std::string::npos) << "the bound in MiB, rounded down";
      continue;
    }
    ASSERT_NE(file, nullptr) << size << ": " << error;
    ASSERT_EQ(file->Length(), size);
    // Three bytes past the length are read into 0xEE filler; they must come back as zeros.
    std::vector<std::uint8_t> read(size + 3, 0xEE);
    file->ReadBytes(read.data(), read.size());  // across every block and past the end
    EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), read.begin())) << size;
    EXPECT_EQ(std::vector<std::uint8_t>(read.end() - 3, read.end()), std::vector<std::uint8_t>(3, 0)) << size;
  }
}
#endif

TEST_F(ReadFileTest, OtherProgramsMayWriteRenameAndDeleteAFileBeingRead) {
  const std::filesystem::path path = Write("shared.tif");
  std::string error;
  const std::unique_ptr<ReadFile> file = ReadFile::Open(Utf8(path), error);
  ASSERT_NE(file, nullptr) << error;
  // A TIFF from the builder starts with the little-endian mark, then 42 as a 16-bit value.
  file->SetLittleEndian(true);
  EXPECT_EQ(file->ReadU16(), 0x4949);

  {
    // Appending, renaming and deleting run while the stream stays open, which on Windows succeeds
    // only if the file was opened with shared access.
    std::ofstream writer(path, std::ios::binary | std::ios::app);
    ASSERT_TRUE(writer.is_open()) << "the open stream keeps others from writing";
    writer << "more";
    EXPECT_TRUE(writer.flush().good());
  }
  std::error_code failure;
  std::filesystem::rename(path, dir_ / "renamed.tif", failure);
  EXPECT_FALSE(failure) << "the open stream keeps others from renaming: " << failure.message();
  std::filesystem::remove(dir_ / "renamed.tif", failure);
  EXPECT_FALSE(failure) << "the open stream keeps others from deleting: " << failure.message();

  // The second 16-bit value is read after the file was removed, so the stream must keep its data
  // or handle alive.
  EXPECT_EQ(file->ReadU16(), 42);  // still readable
}

}  // namespace
}  // namespace quorrin
