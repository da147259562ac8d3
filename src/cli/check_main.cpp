// quorrin-check: what is wrong with TIFF and DNG files, and where. Checks
// files and folders on several threads and prints the findings in the order
// the files were given or found.

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef _WIN32
#include <io.h>
#define QUORRIN_ISATTY _isatty
#define QUORRIN_FILENO _fileno
#else
#include <sys/stat.h>
#include <unistd.h>
#define QUORRIN_ISATTY isatty
#define QUORRIN_FILENO fileno
#endif

#include "check/check.h"
#include "cli/arguments.h"
#include "cli/check_batch.h"

namespace {

namespace fs = std::filesystem;
using quorrin::check::Severity;
using quorrin::cli::CheckTotals;
using quorrin::cli::Counted;
using Format = quorrin::cli::CheckFormat;

constexpr int kExitSound = 0;
constexpr int kExitFindings = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as shells report it

void PrintUsage(std::FILE* stream) {
  std::fputs(
      "Usage: quorrin-check [--format text|tsv|json|jsonl|sarif] [--fail-on error|warning]\n"
      "                     [--profile baseline] [-r] [-j N] FILE|DIR...\n"
      "Checks the structure of TIFF and DNG files and reports every problem found,\n"
      "each at the address of the bytes at fault, with a code, a severity, a\n"
      "message and the document it breaks.\n"
      "\n"
      "  --format text      FILE:ADDRESS: severity: message [code], a summary line\n"
      "                     per file and a total (default)\n"
      "  --format tsv       one tab-separated line per finding, with a header line\n"
      "  --format json      one JSON document for the whole run\n"
      "  --format jsonl     one JSON object per file, one per line\n"
      "  --format sarif     SARIF 2.1.0, with byte regions, for code-scanning tools\n"
      "  --fail-on LEVEL    exit 1 when a finding is at least this severe\n"
      "                     (error, the default, or warning)\n"
      "  --profile baseline also check the TIFF 6.0 Baseline rules\n"
      "  -r                 check folders recursively\n"
      "  -j N               check N files at a time (default: the number of cores)\n"
      "  --help             show this help\n"
      "  --version          show the version\n"
      "\n"
      "A folder stands for the files in it, sorted by name. A file that cannot be\n"
      "read is a finding (file-unreadable). Progress shows on standard error when\n"
      "it is a terminal; Ctrl+C stops after printing the files already checked.\n"
      "\n"
      "Exit status: 0 when no finding reaches --fail-on, 1 when one does or a file\n"
      "cannot be read, 2 for a usage error, 130 when interrupted.\n",
      stream);
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "quorrin-check: %s\nTry 'quorrin-check --help'.\n", message.c_str());
  return kExitUsage;
}

// ---------------------------------------------------------------------------
// The files of a run.

std::atomic<bool> gInterrupted{false};

extern "C" void OnInterrupt(int) { gInterrupted.store(true); }

// A path as UTF-8, the text the engine opens files by on every platform.
std::string PathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

// Adds the files of folder, sorted by path, and with -r those of its
// folders; a folder reached again (through a symbolic link, say) is not
// walked twice.
void AddFolder(const fs::path& folder, bool recursive, std::set<fs::path>& walked,
               std::vector<std::string>& files) {
  std::error_code error;
  const fs::path canonical = fs::canonical(folder, error);
  if (error || !walked.insert(canonical).second) return;
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(folder, fs::directory_options::skip_permission_denied, error), end;
       !error && it != end; it.increment(error)) {
    entries.push_back(it->path());
  }
  if (error) {
    files.push_back(PathText(folder));  // reported as unreadable
    return;
  }
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    std::error_code statError;
    if (fs::is_directory(entry, statError)) {
      if (recursive) AddFolder(entry, recursive, walked, files);
    } else {
      files.push_back(PathText(entry));
    }
  }
}

// ---------------------------------------------------------------------------
// Output around the files' findings.

void PrintOpening(Format format) {
  if (format == Format::kTsv)
    std::fputs("file\taddress\tlength\tseverity\tcode\tdirectory\tmessage\treference\n", stdout);
  if (format == Format::kJson) std::fputs("{\"files\":[\n", stdout);
  if (format == Format::kSarif) {
    std::printf(
        "{\"$schema\":\"https://json.schemastore.org/"
        "sarif-2.1.0.json\",\"version\":\"2.1.0\",\"runs\":[{\"tool\":"
        "{\"driver\":{\"name\":\"quorrin-check\",\"version\":\"%s\",\"informationUri\":\"https://"
        "quorrin.org\"}},"
        "\"results\":[\n",
        QUORRIN_VERSION);
  }
}

void PrintClosing(Format format, const CheckTotals& totals, bool interrupted) {
  switch (format) {
    case Format::kText: {
      const std::string line =
          std::string(interrupted ? "Interrupted; " : "") + Counted(totals.files, "file", "files") + ": " +
          Counted(totals.errors, "error", "errors") + ", " + Counted(totals.warnings, "warning", "warnings") +
          ", " + Counted(totals.notes, "note", "notes") + "\n";
      std::fputs(line.c_str(), stdout);
      break;
    }
    case Format::kJson:
      std::printf(
          "\n],\"summary\":{\"files\":%llu,\"errors\":%llu,\"warnings\":%llu,\"infos\":%llu,\"unreadable\":%"
          "llu,"
          "\"interrupted\":%s}}\n",
          static_cast<unsigned long long>(totals.files), static_cast<unsigned long long>(totals.errors),
          static_cast<unsigned long long>(totals.warnings), static_cast<unsigned long long>(totals.notes),
          static_cast<unsigned long long>(totals.unreadable), interrupted ? "true" : "false");
      break;
    case Format::kSarif:
      std::printf("\n]}]}\n");
      break;
    default:
      break;
  }
}

}  // namespace

int main(int argc, char** argv) {
  quorrin::cli::UseUnicodeArguments(argc, argv);
  Format format = Format::kText;
  Severity failOn = Severity::kError;
  quorrin::check::CheckOptions options;
  bool recursive = false;
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::string> arguments;
  bool optionsEnded = false;
  const auto valueOf = [&](int& i, std::string_view argument, std::string_view name, std::string& value) {
    if (argument == name) {
      if (i + 1 >= argc) return false;
      value = argv[++i];
    } else {
      value = std::string(argument.substr(name.size() + 1));
    }
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    std::string value;
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      arguments.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      PrintUsage(stdout);
      return kExitSound;
    } else if (argument == "--version") {
      std::printf("quorrin-check %s\n", QUORRIN_VERSION);
      return kExitSound;
    } else if (argument == "-r" || argument == "--recursive") {
      recursive = true;
    } else if (argument == "--format" || argument.starts_with("--format=")) {
      if (!valueOf(i, argument, "--format", value)) return UsageError("--format needs a value");
      if (value == "text") {
        format = Format::kText;
      } else if (value == "tsv") {
        format = Format::kTsv;
      } else if (value == "json") {
        format = Format::kJson;
      } else if (value == "jsonl") {
        format = Format::kJsonl;
      } else if (value == "sarif") {
        format = Format::kSarif;
      } else {
        return UsageError("unknown format '" + value + "': use text, tsv, json, jsonl or sarif");
      }
    } else if (argument == "--fail-on" || argument.starts_with("--fail-on=")) {
      if (!valueOf(i, argument, "--fail-on", value)) return UsageError("--fail-on needs a value");
      if (value == "error") {
        failOn = Severity::kError;
      } else if (value == "warning") {
        failOn = Severity::kWarning;
      } else {
        return UsageError("unknown severity '" + value + "': use error or warning");
      }
    } else if (argument == "--profile" || argument.starts_with("--profile=")) {
      if (!valueOf(i, argument, "--profile", value)) return UsageError("--profile needs a value");
      if (value != "baseline") return UsageError("unknown profile '" + value + "': use baseline");
      options.baselineProfile = true;
    } else if (argument == "-j" || argument.starts_with("-j")) {
      if (argument == "-j") {
        if (i + 1 >= argc) return UsageError("-j needs a number");
        value = argv[++i];
      } else {
        value = std::string(argument.substr(2));
      }
      char* end = nullptr;
      errno = 0;
      const unsigned long n = std::strtoul(value.c_str(), &end, 10);
      if (value.empty() || *end != '\0' || errno != 0 || n == 0 || n > 1024 || value[0] == '-') {
        return UsageError("-j needs a number from 1 to 1024, not '" + value + "'");
      }
      threads = static_cast<unsigned>(n);
    } else {
      return UsageError("unknown option '" + std::string(argument) + "'");
    }
  }
  if (arguments.empty()) return UsageError("no FILE or DIR given");

  std::vector<std::string> files;
  std::set<fs::path> walked;
  for (const std::string& argument : arguments) {
    std::error_code error;
    if (fs::is_directory(fs::u8path(argument), error)) {
      AddFolder(fs::u8path(argument), recursive, walked, files);
    } else {
      files.push_back(argument);
    }
  }

  static char outputBuffer[1 << 16];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  std::signal(SIGINT, OnInterrupt);
#ifndef _WIN32
  std::signal(SIGTERM, OnInterrupt);
#endif

  const bool progress = QUORRIN_ISATTY(QUORRIN_FILENO(stderr)) != 0;
  PrintOpening(format);
  bool failed = false;
  quorrin::cli::CheckBatch batch(
      files, options, format,
      std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(files.size(), 1))), stdout,
      gInterrupted);
  const CheckTotals totals = batch.Run(failOn, failed, progress);
  const bool interrupted = gInterrupted.load() && totals.files < files.size();
  PrintClosing(format, totals, interrupted);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "quorrin-check: error writing output: %s\n", std::strerror(errno));
    return kExitFindings;
  }
  if (interrupted) {
    std::fprintf(stderr, "quorrin-check: interrupted after %llu of %zu files\n",
                 static_cast<unsigned long long>(totals.files), files.size());
    return kExitInterrupted;
  }
  return failed ? kExitFindings : kExitSound;
}
