#pragma once
// FileTypes1: the kinds of file the program knows. The two image types filter
// the open dialog; the text type is the kind of a saved listing.

#include <QString>
#include <array>
#include <string_view>

namespace quorrin {

struct FileType {
  std::string_view name;
  std::string_view extensions;  // ";"-separated, each with its dot
  std::string_view macType;
  std::string_view macCreator;
  std::string_view mimeType;
  std::string_view description;  // what a file dialog calls the type
};

struct FileTypeSet {
  FileType ImageTiff;
  FileType ImageDng;
  FileType ApplicationText;
};

inline constexpr FileTypeSet FileTypes1 = {
    {"image/tiff", ".jfx;.tif;.tiff", "TIFF", "????", "", "TIFF images"},
    {"image/dng", ".dng", "DNG", "????", "", "DNG images"},
    {"application/text", "", "TEXT", "????", "", "Text files"},
};

// "TIFF and DNG images (*.jfx *.JFX ...);;TIFF images (...);;DNG images (...);;
// TIFF-based files (... *.btf *.nef ...);;All files (*)".
// Each extension is offered in lower and upper case, since file names on most
// systems are case-sensitive and cameras write ".TIF" and ".DNG".
QString OpenDialogFilter();
// The save dialog's filter: text files, then all files.
QString SaveDialogFilter();

}  // namespace quorrin
