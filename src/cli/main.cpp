// quorrin-list: prints the structure listing of TIFF and DNG files.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "cli/arguments.h"
#include "model/byte_map.h"
#include "model/byte_map_text.h"
#include "listing/listing.h"
#include "listing/listing_text.h"
#include "listing/text_forms.h"

namespace {

constexpr int kExitComplete = 0;
constexpr int kExitStopped = 1;
constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* stream) {
  std::fputs(
      "Usage: quorrin-list [--format tsv|json] [--sub-ifds] [--maker-notes] FILE...\n"
      "       quorrin-list --map [--map-all] [--format tsv|json] FILE...\n"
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
      "  --help         show this help\n"
      "  --version      show the version\n"
      "\n"
      "Exit status: 0 when every listing ended at the end of its directory chain,\n"
      "1 when a listing stopped or a file could not be read, 2 for a usage error.\n"
      "\n"
      "Output is UTF-8. On Windows, file names may hold any Unicode character, and\n"
      "lines end in CR LF, as the desktop program saves them there; the line ending\n"
      "is the only difference from the output on Linux.\n",
      stream);
}

// The file's name as an error line shows it: a name holding a line break or
// a terminal's control bytes must not split the line or drive the terminal.
std::string ShownName(const std::string& file) {
  std::string shown;
  quorrin::AppendFileText(shown, reinterpret_cast<const std::uint8_t*>(file.data()), file.size(), SIZE_MAX);
  return shown;
}

int UsageError(const std::string& message) {
  std::fprintf(stderr, "quorrin-list: %s\nTry 'quorrin-list --help'.\n", message.c_str());
  return kExitUsage;
}

}  // namespace

int main(int argc, char** argv) {
  quorrin::cli::UseUnicodeArguments(argc, argv);
  quorrin::TextFormat format = quorrin::TextFormat::kTsv;
  quorrin::ListingLimits limits;
  bool map = false;
  quorrin::MapOptions mapOptions;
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
    } else if (argument == "--maker-notes") {
      limits.makerNotes = true;
    } else if (argument == "--format" || argument.starts_with("--format=")) {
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
  if (files.empty()) return UsageError("no FILE given");

  static char outputBuffer[1 << 16];
  std::setvbuf(stdout, outputBuffer, _IOFBF, sizeof outputBuffer);

  int status = kExitComplete;
  for (const std::string& file : files) {
    quorrin::ListingOutcome outcome;
    if (map) {
      const quorrin::ByteMap byteMap = quorrin::MapTIFF(file, mapOptions);
      outcome = byteMap.outcome;
      if (outcome.opened) quorrin::WriteByteMap(stdout, byteMap, format);
    } else {
      quorrin::TextListingWriter writer(stdout, format);
      outcome = quorrin::ListTIFF(file, writer, limits);
      if (outcome.opened) writer.EndDocument(outcome.Message());
    }
    if (!outcome.opened) {
      std::fflush(stdout);
      std::fprintf(stderr, "quorrin-list: %s: %s\n", ShownName(file).c_str(), outcome.openError.c_str());
      status = kExitStopped;
      continue;
    }
    if (!outcome.Complete()) {
      std::fflush(stdout);
      std::fprintf(stderr, "quorrin-list: %s: %s\n", ShownName(file).c_str(), outcome.Message().c_str());
      status = kExitStopped;
    }
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::fprintf(stderr, "quorrin-list: error writing output: %s\n", std::strerror(errno));
    return kExitStopped;
  }
  return status;
}
