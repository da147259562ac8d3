/*
 * Builds quorrin-check's SARIF 2.1.0 log as JSON text in two pieces. SarifOpening writes the tool,
 * its rules taken from check::Codes() and the base of relative URIs, then leaves the results array
 * open. The caller appends results after it, and SarifClosing closes the array and writes the
 * invocation. UriOfPath turns a path into a percent-encoded URI, either absolute or relative to
 * kSarifBase. FolderUri gives a folder's URI with a trailing slash, for use as that base.
 */
#include "cli/sarif.h"

#include "check/codes.h"
#include "cli/check_batch.h"

namespace quorrin::cli {

namespace {

// The test works on bytes, so every byte of a non-ASCII character fails it and gets encoded.
bool Unreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
         c == '_' || c == '~';
}

// Appends path byte by byte. "/" and unreserved bytes are copied as they are, and with windows "\"
// becomes "/". Every other byte becomes "%" and two upper-case hex digits: "a b" gives "a%20b",
// and the two UTF-8 bytes of "é" give "%C3%A9".
void AppendEncoded(std::string& out, std::string_view path, bool windows) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (Unreserved(byte) || c == '/') {
      out += c;
    } else if (windows && c == '\\') {
      out += '/';
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 15];
    }
  }
}

bool IsSeparator(char c, bool windows) { return c == '/' || (windows && c == '\\'); }

bool IsDriveAbsolute(std::string_view path, bool windows) {
  const auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
  // A drive path counts as absolute only with a separator after the colon. "C:a", which has none,
  // is not.
  return windows && path.size() >= 3 && letter(path[0]) && path[1] == ':' && IsSeparator(path[2], true);
}

std::string Json(std::string_view text) { return JsonText(text); }
std::string Number(std::uint64_t value) { return DecimalText(value); }

std::string Text(std::string_view text) { return "{\"text\":" + Json(text) + "}"; }

std::string_view Level(check::Severity severity) {
  // SARIF calls its lowest level "note", so kInfo maps to it. Every other severity keeps the name
  // SeverityName gives it.
  return severity == check::Severity::kInfo ? "note" : check::SeverityName(severity);
}

}  // namespace

FileUri UriOfPath(std::string_view path, bool windows) {
  FileUri result;
  if (windows) {
    // A long path's prefix: "\\?\C:\a", "\\?\UNC\server\share\a".
    if (path.starts_with("\\\\?\\UNC\\")) {
      result.uri = "file://";
      AppendEncoded(result.uri, path.substr(8), true);
      return result;
    }
    // Once the four-character "\\?\" is dropped, "\\?\C:\a" goes through the drive and UNC tests
    // like "C:\a".
    if (path.starts_with("\\\\?\\")) path.remove_prefix(4);
    if (IsDriveAbsolute(path, windows)) {
      result.uri = "file:///";
      // The drive letter and colon are copied raw; passed through AppendEncoded, ":" would become
      // "%3A".
      result.uri += path.substr(0, 2);
      AppendEncoded(result.uri, path.substr(2), true);
      return result;
    }
    if (path.size() >= 2 && IsSeparator(path[0], true) && IsSeparator(path[1], true)) {
      result.uri = "file://";
      AppendEncoded(result.uri, path.substr(2), true);
      return result;
    }
  }
  if (!path.empty() && IsSeparator(path[0], windows)) {
    result.uri = "file://";
    AppendEncoded(result.uri, path, windows);
    return result;
  }
  // "./a" is "a", as a URI resolved against the base says it anyway.
  while (path.size() > 2 && path[0] == '.' && IsSeparator(path[1], windows)) path.remove_prefix(2);
  // The stripping loop needs more than two characters, so a bare "./" stays and is encoded as it
  // is. A relative result holds only the encoded path, with no scheme.
  result.relative = true;
  AppendEncoded(result.uri, path, windows);
  return result;
}

std::string FolderUri(std::string_view folder, bool windows) {
  std::string uri = UriOfPath(folder, windows).uri;
  if (!uri.ends_with('/')) uri += '/';
  return uri;
}

std::string SarifOpening(std::string_view version, std::string_view baseUri) {
  std::string out =
      "{\"$schema\":\"https://json.schemastore.org/sarif-2.1.0.json\",\"version\":\"2.1.0\",\"runs\":[{"
      "\"tool\":{\"driver\":{\"name\":\"quorrin-check\",\"version\":" +
      Json(version) + ",\"informationUri\":\"https://quorrin.org\",\"rules\":[";
  // Rules are separated by commas, and each one starts on its own line after "\n".
  bool first = true;
  for (const check::CodeInfo& code : check::Codes()) {
    if (!first) out += ',';
    first = false;
    out += "\n{\"id\":" + Json(code.code) + ",\"name\":" + Json(code.name) +
           ",\"shortDescription\":" + Text(code.summary) + ",\"fullDescription\":" + Text(code.details) +
           ",\"help\":" + Text(code.help) + ",\"defaultConfiguration\":{\"level\":" + Json(Level(code.severity)) +
           "}";
    // The properties object is written only for a code that has a reference.
    if (!code.reference.empty()) out += ",\"properties\":{\"reference\":" + Json(code.reference) + "}";
    out += "}";
  }
  out += "]}}";
  // The originalUriBaseIds object is written only for a non-empty baseUri. It is keyed by
  // kSarifBase, the name that relative results refer to.
  if (!baseUri.empty()) {
    out += ",\"originalUriBaseIds\":{" + Json(kSarifBase) + ":{\"uri\":" + Json(baseUri) + "}}";
  }
  // The log ends here inside the open results array. SarifClosing's leading "\n]" closes it.
  out += ",\"results\":[\n";
  return out;
}

std::string SarifClosing(const SarifInvocation& invocation) {
  // A non-empty signal name alone marks the run as interrupted. The signal's name, its number and
  // the error notification are written only then.
  const bool interrupted = !invocation.signal.empty();
  std::string out = "\n],\"invocations\":[{\"executionSuccessful\":";
  out += interrupted ? "false" : "true";
  out += ",\"exitCode\":" + std::to_string(invocation.exitCode);
  if (interrupted) {
    out += ",\"exitCodeDescription\":\"interrupted\",\"exitSignalName\":" + Json(invocation.signal) +
           ",\"exitSignalNumber\":" + std::to_string(invocation.signalNumber) +
           ",\"toolExecutionNotifications\":[{\"level\":\"error\",\"message\":" +
           Text("Interrupted by " + invocation.signal + " after " + Number(invocation.files + invocation.skipped) +
                " of " + Number(invocation.given) + " files; the results are incomplete.") +
           "}]";
  }
  out += ",\"properties\":{\"files\":" + Number(invocation.files) + ",\"skipped\":" + Number(invocation.skipped) +
         "}}]}]}\n";
  return out;
}

}  // namespace quorrin::cli
