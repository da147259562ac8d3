#pragma once
// The files of a quorrin-check run: those named on the command line, always
// checked, and those found in folders, checked only where they begin with a
// TIFF or BigTIFF header and pass the --include and --exclude patterns.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quorrin::cli {

struct BatchFile {
  std::string path;  // UTF-8, as given or found
  // Found in a folder: checked only when it begins with a TIFF header,
  // counted as skipped otherwise.
  bool found = false;
  // A folder that could not be read: its file-unreadable message.
  std::string error;
};

// True when bytes (the first size bytes of a file) begin with "II" or "MM"
// and the identifier 42 or 43 in that byte order.
bool BeginsWithTiffHeader(const std::uint8_t* bytes, std::size_t size);

// Whether the file at path begins with a TIFF header; a file that cannot be
// opened counts as one, so that its check says why.
bool MayBeTiff(const std::string& path);

// Whether a run reports file: a file named, a folder that cannot be read, or
// a file found in a folder that begins with a TIFF header. Checking the path
// of each file reported, named, gives the records the run gives.
bool IsReported(const BatchFile& file);

// True when text matches the shell pattern: "*" any characters but "/",
// "**" any characters, "/" included ("**/" also none), "?" one character
// but "/", "[a-z]" and "[!a-z]" (or "[^a-z]") one of a set; everything else
// stands for itself, letters regardless of case where foldCase is set.
bool GlobMatch(std::string_view pattern, std::string_view text, bool foldCase);

// The --include and --exclude patterns. A pattern that holds "/" matches the
// path relative to the folder given on the command line ("raw/*.dng"), any
// other the file's name alone ("*.dng").
struct FolderFilter {
  std::vector<std::string> include;
  std::vector<std::string> exclude;
  // Letters match regardless of case, as Windows names files.
  bool foldCase = false;

  // relative is the path below the folder given, with "/" between folders.
  bool Accepts(std::string_view relative) const;
};

// Adds the regular files of folder (links to them included) that filter
// accepts, sorted by path, and with recursive those of its folders; a
// folder reached again (through a symbolic link, say) is not walked twice,
// and one that cannot be read is added with its error.
void AddFolder(const std::filesystem::path& folder, bool recursive, const FolderFilter& filter,
               std::set<std::filesystem::path>& walked, std::vector<BatchFile>& files);

}  // namespace quorrin::cli
