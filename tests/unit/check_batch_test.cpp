// quorrin-check's batch: a file whose check throws on its worker thread is a
// file-unreadable finding that names the file and the fault, and the batch
// goes on with the files after it, in order, on one thread or several.

#include "cli/check_batch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

namespace quorrin {
namespace {

using check::CheckOptions;
using check::CheckReport;
using check::Severity;
using cli::CheckBatch;
using cli::CheckFormat;

// Every file has one warning, but for the ones whose checks throw.
CheckReport CheckOrThrow(const std::string& path, const CheckOptions&) {
  if (path == "c.tif") throw std::runtime_error("the disk went away");
  if (path == "d.tif") throw 42;  // not even a std::exception
  CheckReport report;
  report.findings.push_back(
      {"entry-order", Severity::kWarning, 8, 12, "IFD0", "Checked " + path + ".", "TIFF 6.0, Section 2"});
  return report;
}

struct Printed {
  std::string text;
  cli::CheckTotals totals;
  bool failed = false;
};

Printed RunBatch(const std::vector<std::string>& names, CheckFormat format, unsigned threads) {
  std::vector<cli::BatchFile> files;
  for (const std::string& name : names) files.push_back({name, false, {}});
  std::FILE* out = std::tmpfile();
  EXPECT_NE(out, nullptr);
  if (out == nullptr) return {};
  const CheckOptions options;
  const std::atomic<bool> interrupted{false};
  CheckBatch batch(files, options, format, threads, out, interrupted, CheckOrThrow);
  Printed printed;
  printed.totals = batch.Run(Severity::kError, printed.failed, false);
  std::fflush(out);
  std::rewind(out);
  char buffer[4096];
  for (std::size_t read; (read = std::fread(buffer, 1, sizeof buffer, out)) > 0;)
    printed.text.append(buffer, read);
  std::fclose(out);
  return printed;
}

TEST(CheckBatchTest, AFileWhoseCheckThrowsIsUnreadableAndTheBatchGoesOn) {
  const std::vector<std::string> files{"a.tif", "b.tif", "c.tif", "d.tif", "e.tif", "f.tif", "g.tif"};
  struct Case {
    CheckFormat format;
    unsigned threads;
    // What the findings of c.tif and d.tif and those of a file checked look like.
    std::string failedC;
    std::string failedD;
    std::string checked;  // with %s for the file's name
  };
  const Case cases[] = {
      {CheckFormat::kText, 1,
       "c.tif:0x0: error: c.tif could not be checked: the disk went away. [file-unreadable]",
       "d.tif:0x0: error: d.tif could not be checked: an unknown fault. [file-unreadable]",
       "%s:0x8: warning: Checked %s. [entry-order]"},
      {CheckFormat::kTsv, 4,
       "c.tif\t0x0\t0\terror\tfile-unreadable\t\tc.tif could not be checked: the disk went away.\t",
       "d.tif\t0x0\t0\terror\tfile-unreadable\t\td.tif could not be checked: an unknown fault.\t",
       "%s\t0x8\t12\twarning\tentry-order\tIFD0\tChecked %s.\tTIFF 6.0, Section 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threads);
    const Printed printed = RunBatch(files, c.format, c.threads);
    EXPECT_TRUE(printed.failed);
    EXPECT_EQ(printed.totals.files, files.size());
    EXPECT_EQ(printed.totals.unreadable, 2u);
    EXPECT_EQ(printed.totals.errors, 2u);
    EXPECT_EQ(printed.totals.warnings, files.size() - 2);
    // Every file in the order given: the faults in their places, the others checked.
    std::size_t at = 0;
    for (const std::string& file : files) {
      std::string expected = file == "c.tif" ? c.failedC : file == "d.tif" ? c.failedD : c.checked;
      for (std::size_t mark; (mark = expected.find("%s")) != std::string::npos;)
        expected.replace(mark, 2, file);
      const std::size_t found = printed.text.find(expected + "\n", at);
      ASSERT_NE(found, std::string::npos) << file << " not found in order in:\n" << printed.text;
      at = found + expected.size();
    }
  }
}

}  // namespace
}  // namespace quorrin
