#pragma once
// Golden files: a test's text compared with a file under tests/golden.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace quorrin::testing {

// Compares text byte for byte with the golden file tests/golden/NAME, or
// rewrites that file when QUORRIN_UPDATE_GOLDEN is set (check the
// difference by eye before keeping it).
inline void ExpectGolden(const std::string& name, const std::string& text) {
  const std::string path = std::string(QUORRIN_SOURCE_DIR) + "/tests/golden/" + name;
  if (std::getenv("QUORRIN_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << text;
    GTEST_SKIP() << "rewrote " << path;
  }
  std::ifstream golden(path, std::ios::binary);
  ASSERT_TRUE(golden) << "missing " << path;
  std::stringstream expected;
  expected << golden.rdbuf();
  EXPECT_EQ(text, expected.str());
}

}  // namespace quorrin::testing
