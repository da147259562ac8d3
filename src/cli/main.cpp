// quorrin-list: prints the structure listing of TIFF and DNG files.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/arguments.h"
#include "model/byte_map.h"
#include "model/byte_map_text.h"
#include "model/structure_diff.h"
#include "model/structure_diff_text.h"
#include "listing/listing.h"
#include "listing/listing_text.h"
#include "listing/read_file.h"
#include "listing/text_forms.h"

namespace {

// kExitStopped also means "something changed" for --diff, and kExitUsage means an unreadable file
// there.
constexpr int kExitComplete = 0;
constexpr int kExitStopped = 1;
constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* stream) {
  std::fputs(
      "Usage: quorrin-list [--format tsv|json] [--sub-ifds] [--maker-notes] FILE...\n"
      "       quorrin-list --map [--map-all] [--format tsv|json] FILE...\n"
      "       quorrin-list --diff [--moves] [--format tsv|json] A B\n"
      "Lists the structure of TIFF and DNG files: the header, every directory of\n"
      "the chain, every entry with its raw fields, tag name and decoded value.\n"
      "\n"
      "  --format tsv   tab-separated text, as the desktop program saves it (default)\n"
      "  --format json  one JSON document per file\n"
      "  --sub-ifds     also list, below their entries, the SubIFD trees, the\n"
      "                 Interoperability directory of Exif, and Exif and GPS\n"
      "                 inside sub-IFDs\n"
      "  --maker-notes  also list, below their entries, the maker notes of Exif\n"
      "                 and a DNG's copy of one: the note's header and its\n"
      "                 directories, with the note's own base and byte order\n"
      "  --map          print the file's byte map instead of the listing: where the\n"
      "                 header, directories, values and image data lie, what\n"
      "                 nothing points to, what two structures share, what lies\n"
      "                 past the end; sub-IFDs are always walked\n"
      "  --map-all      the map with every strip, tile and free block on a line of\n"
      "                 its own, rather than each run of contiguous ones\n"
      "  --diff         compare the structures of two files A and B: directories\n"
      "                 and entries added, removed or changed, image data that\n"
      "                 changed, the sizes of the layout; sub-IFDs and maker\n"
      "                 notes are always compared\n"
      "  --moves        with --diff, also list what only moved (it is counted\n"
      "                 in any case)\n"
      "  --help         show this help\n"
      "  --version      show the version\n"
      "\n"
      "A FILE of - is standard input; it and other files that are not regular\n"
      "(pipes, devices) are read whole into memory, up to 512 MiB.\n"
      "\n"
      "Exit status: 0 when every listing ended at the end of its directory chain,\n"
      "1 when a listing stopped, a file could not be read, was empty or was no\n"
      "TIFF file, 2 for a usage error. With --diff: 0 when nothing but places\n"
      "changed, 1 when something did, 2 when a file could not be read.\n"
      "\n"
      "Output is UTF-8. On Windows, file names may hold any Unicode character, and\n"
      "lines end in CR LF, as the desktop program saves them there; the line ending\n"
      "is the only difference from the output on Linux.\n",
      stream);
}

// The file's name as an error line shows it: a name holding a line break or
// a terminal's control bytes must not split the line or drive the terminal.
std::string ShownName(const std::string& file) {
  // The name is converted through AppendFileText, so control bytes in it cannot break the error
  // line.
  std::string shown;
  quorrin::AppendFileText(shown, reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), SIZE_MAX);
  return shown;
}

// notTiff makes the command's status 1. A note without it is only informational.
struct HeaderNote {
  std::string text;     // empty: nothing to say
  bool notTiff = false;  // the file is empty or has no byte-order mark
};

// What the command says of a file's first bytes beside its listing, which
// lists any bytes as a header: an empty file, one that does not begin with
// a byte-order mark, and a TIFF identifier other than 42 and 43, as raw
// formats built on TIFF have (0x55 in Panasonic's, "RO" and "RS" in
// Olympus'), which is listed as a classic TIFF.
HeaderNote NoteOnHeader(quorrin::ReadFile& stream) {
  // At most four bytes are read, the byte-order mark and the identifier. SetPosition(0) is needed
  // because this runs after the listing has moved the stream.
  std::uint8_t bytes[4] = {};
  const std::size_t size = stream.Length() < sizeof bytes ? static_cast<std::size_t>(stream.Length()) : sizeof bytes;
  stream.SetPosition(0);
  stream.ReadBytes(bytes, size);
  // An empty file gets its own message instead of an empty hex list.
  if (size == 0) return {"the file is empty", true};
  const bool little = size >= 2 && bytes[0] == 'I' && bytes[1] == 'I';
  const bool big = size >= 2 && bytes[0] == 'M' && bytes[1] == 'M';
  // Without "II" or "MM", the bytes read are shown in hex. A file beginning 00 01 02 03 gives "not
  // a TIFF file (it begins 00 01 02 03)", and a one-byte file shows that byte alone.
  if (!little && !big) {
    std::string text = "not a TIFF file (it begins";
    for (std::size_t i = 0; i < size; ++i) {
      char byte[4];
      std::snprintf(byte, sizeof byte, " %02X", bytes[i]);
      text += byte;
    }
    return {text + ")", true};
  }
  // Two or three bytes with a valid mark leave no identifier to judge, so nothing is said.
  if (size < 4) return {};
  // The identifier is decoded in the byte order the mark names, so "II" followed by 2A 00 reads as
  // 42.
  const auto identifier = static_cast<std::uint16_t>(quorrin::DecodeUnsigned<2>(bytes + 2, little));
  if (identifier == 42 || identifier == 43) return {};
  std::string text = "note: TIFF identifier " + quorrin::AddressText(identifier);
  // Space and control bytes are excluded, so the identifier is quoted as text only when both bytes
  // are visible ASCII.
  const auto printable = [](std::uint8_t byte) { return byte > 0x20 && byte < 0x7F; };
  if (printable(bytes[2]) && printable(bytes[3])) {
    text += " (\"";
    text.append(reinterpret_cast<const char*>(bytes + 2), 2);
    text += "\")";
  }
  return {text + ", not 42 or 43; listed as a classic TIFF", false};
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "quorrin-list: %s\nTry 'quorrin-list --help'.\n", message.c_str());
  return kExitUsage;
}

// --diff A B: 0 when nothing but places changed, 1 when something did, 2
// when a file cannot be read (1 being taken).
int Diff(const std::vector<std::string>& files, quorrin::TextFormat format,
         const quorrin::DiffOptions& options) {
  // Both files are opened before any output, so an unreadable A or B gives status 2 and prints
  // nothing to standard output.
  std::unique_ptr<quorrin::ReadFile> streams[2];
  for (int i = 0; i < 2; ++i) {
    std::string openError;
    streams[i] = quorrin::ReadFile::Open(files[i], openError);
    if (!streams[i]) {
      std::fprintf(stderr, "quorrin-list: %s: %s\n", ShownName(files[i]).c_str(), openError.c_str());
      return kExitUsage;
    }
  }
  // The diff is computed with the files' names as titles, and the full paths are stored in the
  // result afterwards.
  quorrin::StructureDiff diff = quorrin::DiffTIFF(*streams[0], quorrin::FileNameOf(files[0]), *streams[1],
                                                  quorrin::FileNameOf(files[1]), options);
  diff.a.path = files[0];
  diff.b.path = files[1];
  quorrin::WriteStructureDiff(stdout, diff, format);
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "quorrin-list: error writing output: %s\n", std::strerror(errno));
    return kExitUsage;
  }
  // Changed() decides between 0 and 1, and the usage text says a change in places alone leaves the
  // status at 0.
  return diff.Changed() ? kExitStopped : kExitComplete;
}

}  // namespace

int main(int argc, char** argv) {
  quorrin::cli::UseUnicodeArguments(argc, argv);
  quorrin::TextFormat format = quorrin::TextFormat::kTsv;
  quorrin::ListingLimits limits;
  bool map = false;
  quorrin::MapOptions mapOptions;
  bool diff = false;
  quorrin::DiffOptions diffOptions;
  std::vector<std::string> files;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (optionsEnded || argument.empty() || argument[0] != '-' || argument == "-") {
      files.emplace_back(argument);
    } else if (argument == "--") {
      optionsEnded = true;
    } else if (argument == "--help" || argument == "-h") {
      PrintUsage(stdout);
      return kExitComplete;
    } else if (argument == "--version") {
      std::printf("quorrin-list %s\n", QUORRIN_VERSION);
      return kExitComplete;
    } else if (argument == "--sub-ifds") {
      limits.subIfds = true;
    } else if (argument == "--map") {
      map = true;
    } else if (argument == "--map-all") {
      map = true;
      mapOptions.eachStrip = true;
    } else if (argument == "--diff") {
      diff = true;
    } else if (argument == "--moves") {
      diffOptions.listMoves = true;
    } else if (argument == "--maker-notes") {
      limits.makerNotes = true;
    } else if (argument == "--format" || argument.starts_with("--format=")) {
      // The value views argv, which lives as long as the program.
      std::string_view value;
      if (argument == "--format") {
        if (i + 1 >= argc) return UsageError("--format needs a value: tsv or json");
        value = argv[++i];
      } else {
        value = argument.substr(std::strlen("--format="));
      }
      if (value == "tsv") {
        format = quorrin::TextFormat::kTsv;
      } else if (value == "json") {
        format = quorrin::TextFormat::kJson;
      } else {
        return UsageError("unknown format '" + std::string(value) + "': use tsv or json");
      }
    } else {
      return UsageError("unknown option '" + std::string(argument) + "'");
    }
  }
  // The combinations are checked in order, so the first rule broken is the one reported.
  if (files.empty()) return UsageError("no FILE given");
  if (diff && map) return UsageError("--diff and --map do not go together");
  if (diffOptions.listMoves && !diff) return UsageError("--moves goes with --diff");
  if (diff && files.size() != 2) return UsageError("--diff compares two files: A and B");

  // Standard output is fully buffered in 64 KiB, set before any listing is written, as setvbuf
  // requires.
  static char outputBuffer[1 << 16];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);
  if (diff) return Diff(files, format, diffOptions);

  int status = kExitComplete;
  for (const std::string& file : files) {
    std::string openError;
    const std::unique_ptr<quorrin::ReadFile> stream = quorrin::ReadFile::Open(file, openError);
    if (!stream) {
      // Flushing first keeps earlier listings ahead of this error when both streams go to one
      // terminal. A file that cannot be opened makes the status 1 but does not stop the others.
      std::fflush(stdout);
      std::fprintf(stderr, "quorrin-list: %s: %s\n", ShownName(file).c_str(), openError.c_str());
      status = kExitStopped;
      continue;
    }
    const std::string_view title = quorrin::FileNameOf(file);
    quorrin::ListingOutcome outcome;
    // Both the map and the listing give an outcome, judged the same way below.
    if (map) {
      quorrin::ByteMap byteMap = quorrin::MapTIFF(*stream, title, mapOptions);
      byteMap.path = file;
      outcome = byteMap.outcome;
      quorrin::WriteByteMap(stdout, byteMap, format);
    } else {
      quorrin::TextListingWriter writer(stdout, format);
      writer.SetPath(file);
      outcome = quorrin::ListTIFF(*stream, title, writer, limits);
      writer.EndDocument(outcome.Message());
    }
    // Flushed before the header note and outcome go to standard error, again to keep the order.
    std::fflush(stdout);
    const HeaderNote note = NoteOnHeader(*stream);
    if (!note.text.empty()) {
      std::fprintf(stderr, "quorrin-list: %s: %s\n", ShownName(file).c_str(), note.text.c_str());
      // Only an empty file or a missing byte-order mark changes the status. An unusual identifier
      // is a note only.
      if (note.notTiff) status = kExitStopped;
    }
    // A listing that stopped before the end of its directory chain makes the status 1, and its
    // message is repeated on standard error.
    if (!outcome.Complete()) {
      std::fprintf(stderr, "quorrin-list: %s: %s\n", ShownName(file).c_str(), outcome.Message().c_str());
      status = kExitStopped;
    }
  }
  // Unlike the per-file flushes, this final one is checked, so a failed write returns 1 even when
  // every listing completed.
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "quorrin-list: error writing output: %s\n", std::strerror(errno));
    return kExitStopped;
  }
  return status;
}
