/*
 * Formats one file's findings in text, TSV, JSON, JSON Lines or SARIF, and runs the batch that
 * produces them. Workers take file indices in order, but no further than window_ past what the
 * printer has taken. Each worker checks its file outside the lock and posts the formatted result
 * into results_ under mutex_. Run, on the calling thread, waits on ready_ for the next index in
 * order, writes it, adds it to the totals and wakes the workers on room_ so they may take more.
 * Run always ends by setting stopping_ and joining the workers, whether every file was printed or
 * interrupted_ cut the batch short.
 */
#include "cli/check_batch.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <thread>
#include <utility>

#include "check/codes.h"
#include "cli/sarif.h"
#include "listing/listing_text.h"
#include "listing/text_forms.h"

namespace quorrin::cli {

namespace {

using check::CheckReport;
using check::Finding;
using check::Severity;

std::string Json(std::string_view text) { return JsonText(text); }
std::string Number(std::uint64_t value) { return DecimalText(value); }

// Info findings are shown as "note"; every other severity keeps the name SeverityName gives it.
std::string_view TextSeverity(Severity severity) {
  return severity == Severity::kInfo ? "note" : check::SeverityName(severity);
}

std::string_view SarifLevel(Severity severity) { return TextSeverity(severity); }

// The file's location in the SARIF log. On Windows, "\\a" and "C:a" name a
// file relative to the current drive or its folder there: the absolute path
// says which.
FileUri SarifUri(const std::string& file) {
  if constexpr (kWindowsPaths) {
    const std::filesystem::path path = std::filesystem::u8path(file);
    std::error_code error;
    // Only a path that has a root name without a root directory ("C:a"), or the reverse ("\\a"),
    // is made absolute; if that fails, the path is used as given.
    if (path.has_root_name() != path.has_root_directory()) {
      const std::u8string absolute = std::filesystem::absolute(path, error).u8string();
      if (!error) return UriOfPath(std::string(absolute.begin(), absolute.end()), true);
    }
  }
  return UriOfPath(file, kWindowsPaths);
}

}  // namespace

std::string ShownName(const std::string& file) {
  std::string shown;
  AppendFileText(shown, reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), SIZE_MAX);
  return shown;
}

std::string JsonText(std::string_view text) {
  std::string out;
  AppendJsonString(out, text);
  return out;
}

std::string DecimalText(std::uint64_t value) {
  std::string out;
  AppendUnsignedText(out, value);
  return out;
}

std::string Counted(std::uint64_t count, std::string_view one, std::string_view many) {
  // Only a count of exactly one takes the singular, so zero reads "0 errors".
  return Number(count) + " " + std::string(count == 1 ? one : many);
}

CheckBatch::CheckBatch(const std::vector<BatchFile>& files, const check::CheckOptions& options,
                       CheckFormat format, unsigned threads, std::FILE* out,
                       const std::atomic<bool>& interrupted, FileChecker checker)
    : files_(files),
      options_(options),
      format_(format),
      threads_(threads),
      out_(out),
      interrupted_(interrupted),
      checker_(checker ? std::move(checker)
                       : FileChecker([](const std::string& path, const check::CheckOptions& checkOptions) {
                           return check::CheckTIFF(path, checkOptions);
                         })),
      window_(threads * 4) {}

CheckBatch::FileResult CheckBatch::CheckFile(const BatchFile& file) const {
  // Nothing thrown here may leave the worker: an uncaught fault would end
  // the whole run, and with it the findings of every other file.
  try {
    // A file whose error was set while the list was built, such as a folder that could not be
    // read, becomes that error's file-unreadable finding and is never opened.
    if (!file.error.empty()) {
      CheckReport report;
      report.opened = false;
      report.openError = file.error;
      return FormatFindings(file.path, report);
    }
    // Only files found by walking a folder are sniffed for a header; a file named directly is
    // always checked, and so is one MayBeTiff cannot open.
    if (file.found && !MayBeTiff(file.path)) {
      FileResult result;
      result.skipped = true;
      return result;
    }
    return FormatFindings(file.path, checker_(file.path, options_));
  } catch (const std::exception& fault) {
    // The message of a standard exception becomes the text of the file's file-unreadable finding.
    return Failed(file.path, fault.what());
  } catch (...) {
    return Failed(file.path, "an unknown fault");
  }
}

CheckBatch::FileResult CheckBatch::Failed(const std::string& file, std::string_view fault) const {
  CheckReport report;
  report.opened = false;
  // Reads, for example, "a.tif could not be checked: " followed by the fault's text, using the
  // shown form of the name.
  report.openError = ShownName(file) + " could not be checked: " + std::string(fault);
  // Formatting allocates too and may throw again, so it is guarded a second time.
  try {
    return FormatFindings(file, report);
  } catch (...) {
    // Out of memory even for that: the file still counts as unreadable.
    FileResult result;
    // With no text at all, the file still adds one error and one unreadable file, so Run counts it
    // and fails the batch.
    result.errors = 1;
    result.unreadable = true;
    return result;
  }
}

CheckBatch::FileResult CheckBatch::FormatFindings(const std::string& file, const CheckReport& report) const {
  FileResult result;
  // A linear search of the ignored codes, done once for each finding.
  const auto ignored = [&](std::string_view code) {
    return std::find(ignored_.begin(), ignored_.end(), code) != ignored_.end();
  };
  // The findings to print, by pointer: a file of many findings is not copied.
  std::vector<const Finding*> findings;
  findings.reserve(report.findings.size() + 1);
  for (const Finding& finding : report.findings) {
    if (!ignored(finding.code)) findings.push_back(&finding);
  }
  // Declared outside the if, so the pointer pushed into findings stays valid until formatting is
  // done.
  Finding unreadable;
  if (!report.opened && !ignored("file-unreadable")) {
    // Sits at address 0 with length 0 and has no directory or reference; openError gets a closing
    // period. If this code is ignored, the file is neither marked unreadable nor given an error.
    unreadable = {"file-unreadable", Severity::kError, 0, 0, "", report.openError + ".", ""};
    findings.push_back(&unreadable);
    result.unreadable = true;
  }
  // Counted after the filtering, so an ignored code never adds to the totals or causes a failure.
  for (const Finding* finding : findings) {
    if (finding->severity == Severity::kError) ++result.errors;
    if (finding->severity == Severity::kWarning) ++result.warnings;
    if (finding->severity == Severity::kInfo) ++result.notes;
  }
  const std::string shown = ShownName(file);
  std::string& out = result.text;
  // Called only after the counts are final; the notes go out under the key "infos".
  const auto summary = [&] {
    return "{\"errors\":" + Number(result.errors) + ",\"warnings\":" + Number(result.warnings) +
           ",\"infos\":" + Number(result.notes) + ",\"omitted\":" + Number(report.omitted) + "}";
  };
  const auto jsonFinding = [&](const Finding& finding) {
    return "{\"code\":" + Json(finding.code) +
           ",\"severity\":" + Json(check::SeverityName(finding.severity)) +
           ",\"address\":" + Number(finding.address) + ",\"length\":" + Number(finding.length) +
           ",\"directory\":" + Json(finding.directory) + ",\"message\":" + Json(finding.message) +
           ",\"reference\":" + Json(finding.reference) + "}";
  };
  switch (format_) {
    // One line for each finding, "name:address: severity: message [code]", and then always a
    // summary line, for example "a.tif: 1 error, 0 warnings, 2 notes; 5 more findings not listed".
    case CheckFormat::kText:
      for (const Finding* finding : findings) {
        // Appended piece by piece: a batch may print millions of these lines.
        out += shown;
        out += ':';
        out += AddressText(finding->address);
        out += ": ";
        out += TextSeverity(finding->severity);
        out += ": ";
        out += finding->message;
        out += " [";
        out += finding->code;
        out += "]\n";
      }
      out += shown + ": " + Counted(result.errors, "error", "errors") + ", " +
             Counted(result.warnings, "warning", "warnings") + ", " + Counted(result.notes, "note", "notes");
      if (report.omitted > 0) out += "; " + Number(report.omitted) + " more findings not listed";
      out += "\n";
      break;
    // Eight tab-separated columns for each finding and no summary line, so a file with no findings
    // prints nothing.
    case CheckFormat::kTsv:
      for (const Finding* pointer : findings) {
        const Finding& finding = *pointer;
        out += shown + "\t" + AddressText(finding.address) + "\t" + Number(finding.length) + "\t" +
               std::string(check::SeverityName(finding.severity)) + "\t" + std::string(finding.code) + "\t" +
               finding.directory + "\t" + finding.message + "\t" + std::string(finding.reference) + "\n";
      }
      break;
    case CheckFormat::kJson:
    case CheckFormat::kJsonl: {
      out += "{\"file\":" + Json(file);
      AppendJsonPath(out, file);
      out += ",\"size\":" + Number(report.size);
      // Layout and byte order are written only when the header was read; otherwise both are null.
      if (report.opened && report.headerRead) {
        out += std::string(",\"layout\":") + (report.bigTiff ? "\"bigtiff\"" : "\"classic\"") +
               ",\"byteOrder\":" + (report.littleEndian ? "\"II\"" : "\"MM\"");
      } else {
        out += ",\"layout\":null,\"byteOrder\":null";
      }
      out += ",\"findings\":[";
      for (std::size_t i = 0; i < findings.size(); ++i) {
        // Appended apart: a literal + a string here trips gcc 12's -Wrestrict at -O3.
        if (i > 0) out += ',';
        out += jsonFinding(*findings[i]);
      }
      out += "],\"summary\":" + summary() + "}";
      // JSON Lines ends each file's object with a newline, while plain JSON leaves the joining to
      // Run.
      if (format_ == CheckFormat::kJsonl) out += "\n";
      break;
    }
    case CheckFormat::kSarif: {
      const FileUri uri = SarifUri(file);
      const std::string location =
          "{\"artifactLocation\":{\"uri\":" + Json(uri.uri) +
          (uri.relative ? ",\"uriBaseId\":" + Json(kSarifBase) : std::string()) + "}";
      for (const Finding* pointer : findings) {
        const Finding& finding = *pointer;
        // The comma goes before every result but the first. With no findings, the text stays empty
        // and Run adds no comma for this file.
        if (pointer != findings.front()) out += ",\n";
        out += "{\"ruleId\":" + Json(finding.code);
        // ruleIndex is written only when the code is among Codes(); any other code carries its
        // ruleId alone.
        if (const std::size_t index = check::CodeIndex(finding.code); index < check::Codes().size()) {
          out += ",\"ruleIndex\":" + Number(index);
        }
        out += ",\"level\":" + Json(SarifLevel(finding.severity)) +
               ",\"message\":{\"text\":" + Json(finding.message) + "},\"locations\":[{\"physicalLocation\":" +
               location + ",\"region\":{\"byteOffset\":" + Number(finding.address) +
               ",\"byteLength\":" + Number(finding.length) + "}}";
        if (!finding.directory.empty()) {
          out += ",\"logicalLocations\":[{\"fullyQualifiedName\":" + Json(finding.directory) + "}]";
        }
        out += "}]";
        if (!finding.reference.empty())
          out += ",\"properties\":{\"reference\":" + Json(finding.reference) + "}";
        out += "}";
      }
      break;
    }
  }
  return result;
}

CheckTotals CheckBatch::Run(Severity failOn, bool& failed, bool progress) {
  std::vector<std::thread> workers;
  for (unsigned i = 0; i < threads_; ++i) workers.emplace_back([this] { Work(); });
  CheckTotals totals;
  const auto started = std::chrono::steady_clock::now();
  auto lastProgress = started;
  bool progressShown = false;
  bool printedAny = false;
  // Results are taken strictly by index, so the output follows the order of the files, whichever
  // worker finishes first.
  for (std::size_t printed = 0; printed < files_.size(); ++printed) {
    FileResult result;
    {
      std::unique_lock lock(mutex_);
      while (!results_.contains(printed) && !interrupted_.load()) {
        // A timed wait lets the loop notice interrupted_ and redraw the progress line even when no
        // result arrives.
        ready_.wait_for(lock, std::chrono::milliseconds(100));
        if (progress) {
          const auto now = std::chrono::steady_clock::now();
          if (now - lastProgress > std::chrono::milliseconds(200)) {
            lastProgress = now;
            ShowProgress(printed, started);
            progressShown = true;
          }
        }
      }
      // Reached only on interruption with the next result still missing; any later results already
      // finished are not printed.
      if (!results_.contains(printed)) break;  // interrupted
      result = std::move(results_[printed]);
      results_.erase(printed);
      // Advanced under the lock and followed by a wake on room_, which slides the workers' window
      // on by one.
      printed_ = printed + 1;
    }
    room_.notify_all();
    // JSON and SARIF join the files' pieces with commas.
    const bool joined = format_ == CheckFormat::kJson || format_ == CheckFormat::kSarif;
    // The comma goes only between pieces that have text. A skipped file has none, so files A,
    // skipped B and C print "A,\nC".
    if (joined && !result.text.empty() && printedAny) std::fputs(",\n", out_);
    printedAny = printedAny || !result.text.empty();
    std::fwrite(result.text.data(), 1, result.text.size(), out_);
    ++(result.skipped ? totals.skipped : totals.files);
    totals.errors += result.errors;
    totals.warnings += result.warnings;
    totals.notes += result.notes;
    totals.unreadable += result.unreadable ? 1 : 0;
    // failOn kWarning also fails on warnings; for any other failOn, only errors and unreadable
    // files fail the run.
    if (result.unreadable || result.errors > 0 || (failOn == Severity::kWarning && result.warnings > 0)) {
      failed = true;
    }
    if (progress) {
      const auto now = std::chrono::steady_clock::now();
      if (now - lastProgress > std::chrono::milliseconds(200)) {
        lastProgress = now;
        // Flushed first, so the findings already written reach the output before the progress line
        // is redrawn on standard error.
        std::fflush(out_);
        ShowProgress(printed + 1, started);
        progressShown = true;
      }
    }
  }
  {
    std::lock_guard lock(mutex_);
    // Set under the lock so that the workers' wait predicate sees it when room_ wakes them.
    stopping_ = true;
  }
  room_.notify_all();
  for (std::thread& worker : workers) worker.join();
  // The carriage return and erase-line sequence clear the last progress line.
  if (progressShown) std::fputs("\r\033[K", stderr);
  return totals;
}

void CheckBatch::ShowProgress(std::size_t done, std::chrono::steady_clock::time_point started) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // For example, 300 files done in 12 seconds shows "300 of N files, 25 files a second".
  std::fprintf(stderr, "\r%zu of %zu files, %.0f files a second\033[K", done, files_.size(),
               seconds > 0 ? static_cast<double>(done) / seconds : 0.0);
  std::fflush(stderr);
}

void CheckBatch::Work() {
  for (;;) {
    std::size_t index = 0;
    {
      std::unique_lock lock(mutex_);
      // A worker may take an index only within window_ of printed_: with a window of 16 and
      // printed_ at 10, indices up to 25.
      room_.wait(lock, [&] { return stopping_ || interrupted_.load() || next_ < printed_ + window_; });
      // Once next_ passes the last file, each worker returns when it next wakes.
      if (stopping_ || interrupted_.load() || next_ >= files_.size()) return;
      index = next_++;
    }
    // Checked outside the lock, so files are checked in parallel while the printer and the other
    // workers go on.
    FileResult result = CheckFile(files_[index]);
    {
      std::lock_guard lock(mutex_);
      results_.emplace(index, std::move(result));
    }
    ready_.notify_all();
  }
}

}  // namespace quorrin::cli
