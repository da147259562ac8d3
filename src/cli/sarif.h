#pragma once
// What quorrin-check's SARIF 2.1.0 log holds besides its results: the rules
// (every code of the catalogue), the invocation (how the run ended), and
// the files as URIs: relative paths relative to the base SRCROOT, the
// folder the run started in, and absolute ones as file:/// URIs.

#include <cstdint>
#include <string>
#include <string_view>

namespace quorrin::cli {

#ifdef _WIN32
inline constexpr bool kWindowsPaths = true;
#else
inline constexpr bool kWindowsPaths = false;
#endif

// The base that relative paths' URIs are relative to.
inline constexpr std::string_view kSarifBase = "SRCROOT";

struct FileUri {
  std::string uri;        // percent-encoded as RFC 3986 asks: "sp%20%C3%A9%20%231.tif"
  bool relative = false;  // relative to kSarifBase
};

// The URI of path (UTF-8, or any bytes): every byte but letters, digits,
// "-", ".", "_", "~" and the "/" between folders percent-encoded. With
// windows, "\" separates folders too, "C:\a" is file:///C:/a and
// "\\server\share\a" file://server/share/a.
FileUri UriOfPath(std::string_view path, bool windows);

// The file:/// URI of the absolute folder, ending in "/".
std::string FolderUri(std::string_view folder, bool windows);

// How a run ended, for its log's invocation.
struct SarifInvocation {
  int exitCode = 0;
  std::uint64_t files = 0;    // checked
  std::uint64_t skipped = 0;  // found in folders, not TIFF
  std::uint64_t given = 0;    // files the run was to check
  // "SIGINT", "SIGTERM": the signal that interrupted the run; empty when it
  // ran to its end.
  std::string signal;
  int signalNumber = 0;
};

// The log up to its first result: the tool with its rules, the base of
// relative paths (baseUri, or none where empty) and the opening of the
// results.
std::string SarifOpening(std::string_view version, std::string_view baseUri);
// The end of the results and the invocation.
std::string SarifClosing(const SarifInvocation& invocation);

}  // namespace quorrin::cli
