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
#include <string_view>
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
#include "check/codes.h"
#include "cli/arguments.h"
#include "cli/check_batch.h"
#include "cli/check_files.h"
#include "cli/sarif.h"

namespace {

namespace fs = std::filesystem;
using quorrin::check::Severity;
using quorrin::cli::CheckTotals;
using quorrin::cli::Counted;
using Format = quorrin::cli::CheckFormat;

// Exit statuses as the usage text gives them. kExitFindings also reports a failed write to
// standard output, and kExitInterrupted is returned only when a signal left files unchecked.
constexpr int kExitSound = 0;
constexpr int kExitFindings = 1;
constexpr int kExitUsage = 2;
constexpr int kExitInterrupted = 130;  // 128 + SIGINT, as shells report it

// Prints the help to the given stream. --help sends it to standard output and then exits with 0.
void PrintUsage(std::FILE* stream) {
  std::fputs(
      "Usage: quorrin-check [--format text|tsv|json|jsonl|sarif] [--fail-on error|warning]\n"
      "                     [--profile baseline] [--ignore CODE]... [--all-findings]\n"
      "                     [-r] [--include GLOB]... [--exclude GLOB]... [-j N] FILE|DIR...\n"
      "       quorrin-check --list-files [--null] [-r] [--include GLOB]... [--exclude GLOB]... FILE|DIR...\n"
      "       quorrin-check --explain CODE\n"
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
      "  --ignore CODE      leave out the findings of CODE (repeatable)\n"
      "  --all-findings     also list each finding that ifd-garbage sums up\n"
      "  --explain CODE     say what CODE means, what triggers it and what to do\n"
      "  -r                 check folders recursively\n"
      "  --include GLOB     in folders, check only files that match GLOB (repeatable)\n"
      "  --exclude GLOB     in folders, leave out files that match GLOB (repeatable)\n"
      "  -j N               check N files at a time (default: the number of cores)\n"
      "  --list-files       print the path of each file a run would report, one per\n"
      "                     line, and check none\n"
      "  --null             with --list-files, end each path with a NUL byte\n"
      "  --help             show this help\n"
      "  --version          show the version\n"
      "\n"
      "A folder stands for the files in it that begin with a TIFF or BigTIFF header,\n"
      "sorted by name; the others are counted as skipped. A GLOB without '/' matches\n"
      "a file's name, one with '/' its path below the folder given ('*' and '?' stop\n"
      "at '/', '**' does not). A file named on the command line is always checked.\n"
      "A file or folder that cannot be read is a finding (file-unreadable), and\n"
      "--list-files lists its path: checking each path it lists, named, gives the\n"
      "findings of the run. Progress shows on standard error when it is a terminal;\n"
      "Ctrl+C stops after printing the files already checked.\n"
      "\n"
      "Exit status: 0 when no finding reaches --fail-on, 1 when one does or a file\n"
      "cannot be read, 2 for a usage error, 130 when interrupted.\n",
      stream);
}

// Writes the message and a hint to standard error and returns kExitUsage, so that main can return
// its result directly.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "quorrin-check: %s\nTry 'quorrin-check --help'.\n", message.c_str());
  return kExitUsage;
}

// A code that is none of the catalogue's, with those that share its first
// word, where any do.
int UnknownCode(const std::string& code) {
  // The first word is everything before the first '-', or the whole code when it has none, since
  // find gives npos and substr then takes the rest. For an unknown "ifd-junk", every catalogue
  // code whose first word is "ifd", such as ifd-garbage, is suggested.
  const std::string_view word = std::string_view(code).substr(0, code.find('-'));
  std::string alike;
  for (const quorrin::check::CodeInfo& known : quorrin::check::Codes()) {
    // An empty first word, from a code that is empty or begins with '-', suggests nothing.
    if (!word.empty() && known.code.substr(0, known.code.find('-')) == word) {
      alike += (alike.empty() ? "" : ", ") + std::string(known.code);
    }
  }
  return UsageError("unknown code '" + code + "'" + (alike.empty() ? "" : " (codes like it: " + alike + ")"));
}

// ---------------------------------------------------------------------------
// The files of a run.

std::atomic<bool> gInterrupted{false};
// The signal that arrived, kept as volatile sig_atomic_t because that is the type a handler may
// write. PrintClosing reads it for the SARIF invocation.
volatile std::sig_atomic_t gSignal = 0;

// The handler only stores two values. gInterrupted is handed to CheckBatch, and main reads both
// values after Run returns.
extern "C" void OnInterrupt(int signal) {
  gSignal = signal;
  gInterrupted.store(true);
}

// A signal number of 0 means the flag was set without a number being recorded, and it is named
// SIGINT. SIGTERM is named only where its handler is installed.
std::string SignalName(int signal) {
#ifndef _WIN32
  if (signal == SIGTERM) return "SIGTERM";
#endif
  return signal == SIGINT || signal == 0 ? "SIGINT" : "signal " + std::to_string(signal);
}

// The folder the run started in as the base of relative paths' URIs, or
// empty where it cannot be known.
std::string BaseUri() {
  // The error_code overload reports failure instead of throwing, so a run whose working folder
  // cannot be found still prints SARIF, only with an empty base. The UTF-8 bytes are copied as
  // they are.
  std::error_code error;
  const std::u8string folder = fs::current_path(error).u8string();
  if (error) return {};
  return quorrin::cli::FolderUri(std::string(folder.begin(), folder.end()), quorrin::cli::kWindowsPaths);
}

// ---------------------------------------------------------------------------
// The codes at hand.

// text wrapped at 78 columns, each line after indent.
std::string Wrapped(std::string_view text, std::string_view indent) {
  // Greedy wrapping on single spaces. With indent "  " a line starts at column 2, and a word joins
  // the current line only while column + 1 + its length stays within 78. At column 70, an 8-letter
  // word gives 79 and starts a new line.
  std::string out;
  std::size_t column = 0;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // Once no space is left, the last word empties text, which ends the loop.
    text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
    // The column > 0 test places a word longer than a line alone on a fresh line instead of
    // breaking it.
    if (column > 0 && column + 1 + word.size() > 78) {
      out += '\n';
      column = 0;
    }
    if (column == 0) {
      out += indent;
      column = indent.size();
    } else {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
  }
  // The result always ends in a newline, so an empty text yields just "\n".
  return out + "\n";
}

// Layout: "code (severity): summary", then the wrapped details, a Reference line only when the
// catalogue gives one, and the wrapped advice, all indented two spaces.
void Explain(const quorrin::check::CodeInfo& code) {
  std::string out = std::string(code.code) + " (" + std::string(quorrin::check::SeverityName(code.severity)) +
                    "): " + std::string(code.summary) + "\n";
  out += Wrapped(code.details, "  ");
  if (!code.reference.empty()) out += "  Reference: " + std::string(code.reference) + "\n";
  out += Wrapped("What to do: " + std::string(code.help), "  ");
  std::fputs(out.c_str(), stdout);
}

// ---------------------------------------------------------------------------
// Output around the files' findings.

void PrintOpening(Format format) {
  // Only TSV, JSON and SARIF print anything before the first file. Text and JSON Lines need no
  // opening.
  if (format == Format::kTsv)
    std::fputs("file\taddress\tlength\tseverity\tcode\tdirectory\tmessage\treference\n", stdout);
  if (format == Format::kJson) std::fputs("{\"files\":[\n", stdout);
  // The base URI may be empty when the working folder is unknown.
  if (format == Format::kSarif) std::fputs(quorrin::cli::SarifOpening(QUORRIN_VERSION, BaseUri()).c_str(), stdout);
}

// Text, JSON and SARIF end with totals. TSV and JSON Lines fall to the default and print nothing
// after the last file.
void PrintClosing(Format format, const CheckTotals& totals, bool interrupted, int exitCode, std::size_t given) {
  switch (format) {
    case Format::kText: {
      std::string line = std::string(interrupted ? "Interrupted; " : "") + Counted(totals.files, "file", "files") +
                         ": " + Counted(totals.errors, "error", "errors") + ", " +
                         Counted(totals.warnings, "warning", "warnings") + ", " +
                         Counted(totals.notes, "note", "notes");
      // The skipped part appears only when at least one found file lacked a TIFF header.
      if (totals.skipped > 0) {
        line += "; " + Counted(totals.skipped, "other file", "other files") + " skipped (not TIFF)";
      }
      line += "\n";
      std::fputs(line.c_str(), stdout);
      break;
    }
    case Format::kJson:
      // The leading "\n]" closes the files array that PrintOpening began. The JSON key "infos"
      // carries the notes count, and the split "%" "llu" literals join into one %llu.
      std::printf(
          "\n],\"summary\":{\"files\":%llu,\"errors\":%llu,\"warnings\":%llu,\"infos\":%llu,\"unreadable\":%"
          "llu,"
          "\"skipped\":%llu,\"interrupted\":%s}}\n",
          static_cast<unsigned long long>(totals.files), static_cast<unsigned long long>(totals.errors),
          static_cast<unsigned long long>(totals.warnings), static_cast<unsigned long long>(totals.notes),
          static_cast<unsigned long long>(totals.unreadable), static_cast<unsigned long long>(totals.skipped),
          interrupted ? "true" : "false");
      break;
    case Format::kSarif: {
      quorrin::cli::SarifInvocation invocation;
      invocation.exitCode = exitCode;
      invocation.files = totals.files;
      invocation.skipped = totals.skipped;
      invocation.given = given;
      // The signal name is taken before the number is set, so a zero from the handler still reads
      // "SIGINT" and is then reported with SIGINT's number.
      if (interrupted) {
        invocation.signalNumber = static_cast<int>(gSignal);
        invocation.signal = SignalName(invocation.signalNumber);
        if (invocation.signalNumber == 0) invocation.signalNumber = SIGINT;
      }
      std::fputs(quorrin::cli::SarifClosing(invocation).c_str(), stdout);
      break;
    }
    default:
      break;
  }
}

// Prints the path of each file the run would report, each ended by end.
int ListFiles(const std::vector<quorrin::cli::BatchFile>& files, char end) {
  // fwrite with the path's size writes the bytes unchanged. With --null each path ends in a NUL
  // byte, so a path holding a newline stays one entry.
  for (const quorrin::cli::BatchFile& file : files) {
    if (!quorrin::cli::IsReported(file)) continue;
    std::fwrite(file.path.data(), 1, file.path.size(), stdout);
    std::fputc(end, stdout);
  }
  // The writes are buffered, so a failure may surface only at the flush. Both the flush result and
  // the stream's error flag are checked, and a failure gives status 1.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "quorrin-check: error writing output: %s\n", std::strerror(errno));
    return kExitFindings;
  }
  return kExitSound;
}

}  // namespace

int main(int argc, char** argv) {
  quorrin::cli::UseUnicodeArguments(argc, argv);
  Format format = Format::kText;
  Severity failOn = Severity::kError;
  quorrin::check::CheckOptions options;
  bool recursive = false;
  // hardware_concurrency may return 0 when the count is unknown, and max keeps at least one
  // thread.
  unsigned threads = std::max(1u, std::thread::hardware_concurrency());
  std::vector<std::string> arguments;
  quorrin::cli::FolderFilter filter;
  // Include and exclude patterns fold case only where paths are Windows paths.
  filter.foldCase = quorrin::cli::kWindowsPaths;
  std::vector<std::string> ignored;
  std::vector<const quorrin::check::CodeInfo*> explained;
  bool listFiles = false;
  bool nullEnded = false;
  bool optionsEnded = false;
  // Reads an option's value either from the next argument ("--format json") or after the '='
  // ("--format=json", where substr(9) gives "json"). It fails only when the separate form is the
  // last argument. "--format=" yields an empty value.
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
    // Plain words, an empty argument, a lone "-" and anything after "--" are files or folders.
    // Everything else beginning with '-' is an option.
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
    } else if (argument == "--include" || argument.starts_with("--include=")) {
      if (!valueOf(i, argument, "--include", value)) return UsageError("--include needs a pattern");
      filter.include.push_back(value);
    } else if (argument == "--exclude" || argument.starts_with("--exclude=")) {
      if (!valueOf(i, argument, "--exclude", value)) return UsageError("--exclude needs a pattern");
      filter.exclude.push_back(value);
    } else if (argument == "--ignore" || argument.starts_with("--ignore=")) {
      if (!valueOf(i, argument, "--ignore", value)) return UsageError("--ignore needs a code");
      // Codes are checked against the catalogue while parsing, so a mistyped --ignore is a usage
      // error with suggestions instead of silently ignoring nothing.
      if (quorrin::check::FindCode(value) == nullptr) return UnknownCode(value);
      ignored.push_back(value);
    } else if (argument == "--explain" || argument.starts_with("--explain=")) {
      if (!valueOf(i, argument, "--explain", value)) return UsageError("--explain needs a code");
      const quorrin::check::CodeInfo* code = quorrin::check::FindCode(value);
      if (code == nullptr) return UnknownCode(value);
      explained.push_back(code);
    } else if (argument == "--list-files") {
      listFiles = true;
    } else if (argument == "--null") {
      nullEnded = true;
    } else if (argument == "--all-findings") {
      options.allFindings = true;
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
      // strtoul stops at the first non-digit (caught by *end), sets ERANGE on overflow (caught by
      // errno) and accepts a leading minus, so a value beginning with '-' is refused outright.
      // Zero and values above 1024 are out of range.
      if (value.empty() || *end != '\0' || errno != 0 || n == 0 || n > 1024 || value[0] == '-') {
        return UsageError("-j needs a number from 1 to 1024, not '" + value + "'");
      }
      threads = static_cast<unsigned>(n);
    } else {
      return UsageError("unknown option '" + std::string(argument) + "'");
    }
  }
  // --explain answers alone: no files are needed, and any given are not checked. A newline
  // separates each explanation from the one before.
  if (!explained.empty()) {
    for (const quorrin::check::CodeInfo* code : explained) {
      if (code != explained.front()) std::fputs("\n", stdout);
      Explain(*code);
    }
    return kExitSound;
  }
  if (arguments.empty()) return UsageError("no FILE or DIR given");

  std::vector<quorrin::cli::BatchFile> files;
  std::set<fs::path> walked;
  for (const std::string& argument : arguments) {
    std::error_code error;
    // The error_code overload returns false for a path that is missing or cannot be examined. Such
    // a path is added as a named file, whose check then reports why it cannot be read.
    if (fs::is_directory(fs::u8path(argument), error)) {
      quorrin::cli::AddFolder(fs::u8path(argument), recursive, filter, walked, files);
    } else {
      // found=false marks a named file, which is checked whatever its header.
      files.push_back({argument, false, {}});
    }
  }

  // Listing checks nothing, so it returns before the output buffer and signal handlers are set up.
  if (listFiles) return ListFiles(files, nullEnded ? '\0' : '\n');

  // setvbuf must come before any output on stdout, which is why PrintOpening follows it. The
  // buffer is static so that it outlives main while stdout is flushed at exit.
  static char outputBuffer[1 << 16];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  std::signal(SIGINT, OnInterrupt);
#ifndef _WIN32
  std::signal(SIGTERM, OnInterrupt);
#endif

  // Progress goes to standard error only when that is a terminal.
  const bool progress = QUORRIN_ISATTY(QUORRIN_FILENO(stderr)) != 0;
  PrintOpening(format);
  bool failed = false;
  // Threads are capped at the number of files and kept at least 1 when folders gave none. For
  // example, -j 8 with 3 files starts 3 threads.
  quorrin::cli::CheckBatch batch(
      files, options, format,
      std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(files.size(), 1))), stdout,
      gInterrupted);
  batch.Ignore(ignored);
  const CheckTotals totals = batch.Run(failOn, failed, progress);
  // A signal that arrives after every file was checked or skipped does not count. With 10 files
  // and 10 handled, the run ends with its normal status.
  const bool interrupted = gInterrupted.load() && totals.files + totals.skipped < files.size();
  // Interruption takes precedence over findings.
  const int exitCode = interrupted ? kExitInterrupted : failed ? kExitFindings : kExitSound;
  PrintClosing(format, totals, interrupted, exitCode, files.size());
  // A write failure overrides any other status with 1, after the closing has been attempted.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "quorrin-check: error writing output: %s\n", std::strerror(errno));
    return kExitFindings;
  }
  if (interrupted) {
    std::fprintf(stderr, "quorrin-check: interrupted after %llu of %zu files\n",
                 static_cast<unsigned long long>(totals.files + totals.skipped), files.size());
    return kExitInterrupted;
  }
  return exitCode;
}
