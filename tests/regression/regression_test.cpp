// Lists every file the fuzz campaigns keep (the regression inputs and the
// minimized corpus) through the engine with the program's own limits, and
// checks that each listing ends in an orderly way, at a next offset of 0 or
// with one of the stop messages, with safe cells, and in bounded time; and
// that each file's byte map covers it exactly, also in bounded time, and
// that the structural check's layout findings tell the map's story.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "model/byte_map.h"
#include "listing/listing.h"
#include "listing/read_file.h"
#include "listing/row_store.h"
#include "listing_checks.h"

namespace quorrin {
namespace {

// Generous for a sanitizer build on a loaded machine: the worst of these
// inputs lists in milliseconds.
constexpr double kSecondsPerFile = 30;

std::vector<std::filesystem::path> KeptInputs() {
  std::vector<std::filesystem::path> files;
  for (const char* folder : {"regression/listing", "corpus/listing"}) {
    const std::filesystem::path dir = std::filesystem::path(QUORRIN_FUZZ_DIR) / folder;
    if (!std::filesystem::is_directory(dir)) continue;
    for (const auto& item : std::filesystem::directory_iterator(dir)) {
      if (item.is_regular_file()) files.push_back(item.path());
    }
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::vector<std::uint8_t> ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class KeptInput : public ::testing::TestWithParam<std::filesystem::path> {};

// Each input is listed as the program lists it by default, with sub-IFDs,
// with maker notes, and with both.
TEST_P(KeptInput, ListingEndsInAnOrderlyWay) {
  const std::vector<std::uint8_t> bytes = ReadWhole(GetParam());
  for (const int walks : {0, 1, 2, 3}) {
    ListingLimits limits;
    limits.subIfds = (walks & 1) != 0;
    limits.makerNotes = (walks & 2) != 0;
    RowStore rows;
    ReadFile file(bytes);
    const auto start = std::chrono::steady_clock::now();
    const ListingOutcome outcome = ListTIFF(file, GetParam().filename().string(), rows, limits);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(checks::CheckListing(rows, outcome, limits), "")
        << (limits.subIfds ? "with sub-IFDs " : "") << (limits.makerNotes ? "with maker notes" : "");
    EXPECT_LT(seconds, kSecondsPerFile);
  }
}

TEST_P(KeptInput, MapCoversTheFile) {
  const std::vector<std::uint8_t> bytes = ReadWhole(GetParam());
  for (const bool eachStrip : {false, true}) {
    MapOptions options;
    options.eachStrip = eachStrip;
    ReadFile file(bytes);
    const auto start = std::chrono::steady_clock::now();
    const ByteMap map = MapTIFF(file, GetParam().filename().string(), options);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(checks::CheckByteMap(map), "") << (eachStrip ? "each strip" : "");
    EXPECT_LT(seconds, kSecondsPerFile);
  }
}

// The check's layout findings and the map of the same input agree.
TEST_P(KeptInput, CheckAgreesWithMap) {
  const std::vector<std::uint8_t> bytes = ReadWhole(GetParam());
  ReadFile mapped(bytes);
  const ByteMap map = MapTIFF(mapped, GetParam().filename().string());
  ReadFile checked(bytes);
  EXPECT_EQ(checks::CheckLayoutAgrees(map, check::CheckTIFF(checked)), "");
}

std::string TestName(const ::testing::TestParamInfo<std::filesystem::path>& info) {
  std::string name = info.param.parent_path().parent_path().filename().string() + "_" + info.param.filename().string();
  std::replace_if(name.begin(), name.end(), [](char ch) { return !std::isalnum(static_cast<unsigned char>(ch)); }, '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Fuzz, KeptInput, ::testing::ValuesIn(KeptInputs()), TestName);
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(KeptInput);

}  // namespace
}  // namespace quorrin
