// make-bench-files DIR: writes the generated benchmark files into DIR and
// prints the path of each.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench_files.h"

int main(int argc, char** argv) {
  // An argument starting with '-' is taken as an option and rejected; an empty DIR passes and
  // gives paths such as /million-rows.tif.
  if (argc != 2 || argv[1][0] == '-') {
    std::fputs("Usage: make-bench-files DIR\nWrites the generated benchmark files into DIR.\n", stderr);
    return 2;
  }
  const std::string directory = argv[1];
  for (const quorrin::bench::BenchFile& file : quorrin::bench::AllBenchFiles()) {
    const std::string path = directory + "/" + file.name;
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) {
      std::fprintf(stderr, "make-bench-files: %s: %s\n", path.c_str(), std::strerror(errno));
      return 1;
    }
    const bool written = std::fwrite(file.bytes.data(), 1, file.bytes.size(), out) == file.bytes.size();
    // fclose is checked even after a short write, so the file is always closed; the first failure
    // stops the run and leaves the earlier files written.
    if (std::fclose(out) != 0 || !written) {
      std::fprintf(stderr, "make-bench-files: %s: write failed\n", path.c_str());
      return 1;
    }
    std::printf("%s\n", path.c_str());
  }
  return 0;
}
