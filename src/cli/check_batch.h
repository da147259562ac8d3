#pragma once
// The batch of quorrin-check: worker threads check the files in order, and
// the calling thread prints each file's findings, in the run's format, as
// soon as those before it are printed. A fault thrown while a file is
// checked is caught on its worker and becomes that file's file-unreadable
// finding; the batch goes on with the next file.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "check/check.h"
#include "cli/check_files.h"

namespace quorrin::cli {

enum class CheckFormat { kText, kTsv, kJson, kJsonl, kSarif };

struct CheckTotals {
  std::uint64_t files = 0;
  std::uint64_t errors = 0;
  std::uint64_t warnings = 0;
  std::uint64_t notes = 0;
  std::uint64_t unreadable = 0;
  std::uint64_t skipped = 0;  // found in folders and not TIFF files
};

// The file's name as a line of text shows it: a name holding a line break or
// a terminal's control bytes must not split the line or drive the terminal.
std::string ShownName(const std::string& file);
// text as a JSON string, quotes included.
std::string JsonText(std::string_view text);
// value in decimal.
std::string DecimalText(std::uint64_t value);
// "1 error", "2 errors".
std::string Counted(std::uint64_t count, std::string_view one, std::string_view many);

// How one file is checked: check::CheckTIFF, unless a test stands in for it.
using FileChecker = std::function<check::CheckReport(const std::string& path, const check::CheckOptions&)>;

class CheckBatch {
 public:
  // Checks files on threads threads and prints to out; stops taking files
  // once interrupted is set. A file found in a folder that does not begin
  // with a TIFF header is skipped: not checked, not printed, counted.
  CheckBatch(const std::vector<BatchFile>& files, const check::CheckOptions& options, CheckFormat format,
             unsigned threads, std::FILE* out, const std::atomic<bool>& interrupted,
             FileChecker checker = nullptr);

  // Prints every file's findings in order, as far as an interruption lets
  // it; failed is set when a file's findings reach failOn or it cannot be
  // read. Progress goes to standard error when progress is set.
  CheckTotals Run(check::Severity failOn, bool& failed, bool progress);

  // Leaves out the findings of these codes: not printed, not counted, and
  // never a reason to fail.
  void Ignore(std::vector<std::string> codes) { ignored_ = std::move(codes); }

 private:
  // One file's findings in the run's format and what they add up to.
  struct FileResult {
    std::string text;
    std::uint64_t errors = 0;
    std::uint64_t warnings = 0;
    std::uint64_t notes = 0;
    bool unreadable = false;
    bool skipped = false;
  };

  void Work();
  FileResult CheckFile(const BatchFile& file) const;
  FileResult FormatFindings(const std::string& file, const check::CheckReport& report) const;
  // The file-unreadable finding of a file whose check failed with fault.
  FileResult Failed(const std::string& file, std::string_view fault) const;
  void ShowProgress(std::size_t done, std::chrono::steady_clock::time_point started);

  const std::vector<BatchFile>& files_;
  const check::CheckOptions& options_;
  CheckFormat format_;
  unsigned threads_;
  std::FILE* out_;
  const std::atomic<bool>& interrupted_;
  FileChecker checker_;
  std::vector<std::string> ignored_;
  std::size_t window_;
  std::mutex mutex_;
  std::condition_variable ready_;
  std::condition_variable room_;
  std::map<std::size_t, FileResult> results_;
  std::size_t next_ = 0;
  std::size_t printed_ = 0;  // results taken by the printer
  bool stopping_ = false;
};

}  // namespace quorrin::cli
