/*
 * Decides which files a batch reports and gathers them from folders. MayBeTiff reads a file's
 * first four bytes for a classic or BigTIFF header in either byte order, and IsReported combines
 * that with the BatchFile's found flag and error. GlobMatch matches shell-style patterns with "*",
 * "**", "?" and bracket classes, where "/" separates the levels of a path. FolderFilter applies
 * include and exclude patterns to each path relative to the folder walked. AddFolder walks a
 * folder in sorted order, recursing when asked, skips folders whose canonical path is already in
 * walked, and appends each accepted regular file and each unreadable folder to files.
 */
#include "cli/check_files.h"

#include <algorithm>
#include <memory>
#include <system_error>

#include "listing/read_file.h"

namespace quorrin::cli {

namespace fs = std::filesystem;

namespace {

char Folded(char c, bool foldCase) {
  // Folds ASCII letters only; every other byte is compared as it is.
  return foldCase && c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The class that starts at pattern[at] == '[': whether it holds c, and where
// the pattern goes on after it. A "[" that no "]" closes is no class.
bool ClassHolds(std::string_view pattern, std::size_t at, char c, bool foldCase, std::size_t& after) {
  std::size_t i = at + 1;
  // A "!" or "^" right after "[" negates the class: "[!a-c]" holds any character but a, b and c.
  const bool negated = i < pattern.size() && (pattern[i] == '!' || pattern[i] == '^');
  if (negated) ++i;
  const std::size_t first = i;
  bool holds = false;
  // A "]" in first place is a member, not the end: "[]a]" holds "]" and "a".
  for (; i < pattern.size() && (pattern[i] != ']' || i == first); ++i) {
    char low = Folded(pattern[i], foldCase);
    char high = low;
    // "a-z" is a range, but a "-" just before "]" is literal: "[a-]" holds "a" and "-".
    if (i + 2 < pattern.size() && pattern[i + 1] == '-' && pattern[i + 2] != ']') {
      high = Folded(pattern[i + 2], foldCase);
      i += 2;
    }
    const char folded = Folded(c, foldCase);
    holds = holds || (folded >= low && folded <= high);
  }
  if (i >= pattern.size()) {
    // An after of 0 tells GlobMatch to treat the "[" as a literal character.
    after = 0;  // not a class
    return false;
  }
  after = i + 1;
  return holds != negated;
}

}  // namespace

bool BeginsWithTiffHeader(const std::uint8_t* bytes, std::size_t size) {
  if (size < 4) return false;
  // 42 marks a classic TIFF and 43 a BigTIFF; the number sits in byte 2 for "II" (little-endian)
  // and in byte 3 for "MM" (big-endian).
  if (bytes[0] == 'I' && bytes[1] == 'I') return (bytes[2] == 42 || bytes[2] == 43) && bytes[3] == 0;
  if (bytes[0] == 'M' && bytes[1] == 'M') return bytes[2] == 0 && (bytes[3] == 42 || bytes[3] == 43);
  return false;
}

bool MayBeTiff(const std::string& path) {
  std::string error;
  const std::unique_ptr<ReadFile> file = ReadFile::Open(path, error);
  // A file that cannot be opened counts as possibly TIFF, so it is checked and its open error
  // reported rather than skipped.
  if (!file) return true;
  std::uint8_t bytes[4] = {};
  file->ReadBytes(bytes, sizeof bytes);
  // A file shorter than four bytes passes its true length, so it fails the size test.
  return BeginsWithTiffHeader(bytes, static_cast<std::size_t>(std::min<std::uint64_t>(file->Length(), 4)));
}

bool IsReported(const BatchFile& file) { return !file.found || !file.error.empty() || MayBeTiff(file.path); }

bool GlobMatch(std::string_view pattern, std::string_view text, bool foldCase) {
  // matches[i * width + j]: pattern from i matches text from j. Filled from
  // the ends, so that a pattern of many stars takes no more than its size
  // times the text's.
  const std::size_t width = text.size() + 1;
  // One cell for each pair of positions: a pattern of 10 characters and a text of 100 take 11 ×
  // 101 = 1111 cells.
  std::vector<char> matches((pattern.size() + 1) * width, 0);
  const auto at = [&](std::size_t i, std::size_t j) -> char& { return matches[i * width + j]; };
  // Only the end of the pattern matches the end of the text.
  at(pattern.size(), text.size()) = 1;
  for (std::size_t i = pattern.size(); i-- > 0;) {
    for (std::size_t j = text.size() + 1; j-- > 0;) {
      const char p = pattern[i];
      const bool more = j < text.size();
      bool match = false;
      if (p == '*' && i + 1 < pattern.size() && pattern[i + 1] == '*') {
        match = at(i + 2, j) || (more && at(i, j + 1)) ||
                (i + 2 < pattern.size() && pattern[i + 2] == '/' && at(i + 3, j));
      } else if (p == '*') {
        // A single "*" never crosses a "/".
        match = at(i + 1, j) || (more && text[j] != '/' && at(i, j + 1));
      } else if (p == '?') {
        match = more && text[j] != '/' && at(i + 1, j + 1);
      } else if (p == '[' && more && text[j] != '/') {
        std::size_t after = 0;
        const bool holds = ClassHolds(pattern, i, text[j], foldCase, after);
        // An unclosed "[" matches only a literal "[".
        match = after == 0 ? text[j] == '[' && at(i + 1, j + 1) : holds && at(after, j + 1);
      } else {
        match = more && Folded(p, foldCase) == Folded(text[j], foldCase) && at(i + 1, j + 1);
      }
      at(i, j) = match ? 1 : 0;
    }
  }
  return at(0, 0) != 0;
}

bool FolderFilter::Accepts(std::string_view relative) const {
  const std::size_t slash = relative.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? relative : relative.substr(slash + 1);
  const auto matches = [&](const std::string& pattern) {
    // A pattern without "/" is matched against the last name alone, so "*.tif" accepts
    // "a/b/c.tif"; one with "/" is matched against the whole relative path.
    return GlobMatch(pattern, pattern.find('/') == std::string::npos ? name : relative, foldCase);
  };
  // An empty include list accepts every file; any match in exclude rejects it.
  if (!include.empty() && std::none_of(include.begin(), include.end(), matches)) return false;
  return std::none_of(exclude.begin(), exclude.end(), matches);
}

namespace {

std::string PathText(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

void AddFolderBelow(const fs::path& folder, const std::string& relative, bool recursive,
                    const FolderFilter& filter, std::set<fs::path>& walked, std::vector<BatchFile>& files) {
  std::error_code error;
  const fs::path canonical = fs::canonical(folder, error);
  // A folder reached a second time, through a link or given twice, is not walked again; a folder
  // whose canonical path fails is still walked, so the walk reports its error.
  if (!error && !walked.insert(canonical).second) return;
  std::vector<fs::path> entries;
  if (!error) {
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
      entries.push_back(it->path());
    }
  }
  if (error) {
    // Listed with found false and the error set, so it is always reported as file-unreadable.
    files.push_back({PathText(folder), false, "The folder cannot be read: " + error.message()});
    return;
  }
  // Sorted, so the files come in the same order on every run.
  std::sort(entries.begin(), entries.end());
  for (const fs::path& entry : entries) {
    std::error_code statError;
    // The status follows links; an entry whose status cannot be read is neither a folder nor a
    // file and is left out.
    const fs::file_status status = fs::status(entry, statError);
    // The relative path is joined with "/" on every platform, as the filter's patterns expect.
    const std::string below = relative + PathText(entry.filename());
    if (fs::is_directory(status)) {
      if (recursive) AddFolderBelow(entry, below + "/", recursive, filter, walked, files);
    } else if (fs::is_regular_file(status) && filter.Accepts(below)) {
      // Marked found, so CheckFile later sniffs it for a TIFF header.
      files.push_back({PathText(entry), true, {}});
    }
  }
}

}  // namespace

void AddFolder(const fs::path& folder, bool recursive, const FolderFilter& filter, std::set<fs::path>& walked,
               std::vector<BatchFile>& files) {
  AddFolderBelow(folder, "", recursive, filter, walked, files);
}

}  // namespace quorrin::cli
