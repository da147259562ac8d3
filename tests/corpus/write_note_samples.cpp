// Writes the tests' builder's maker note of every form, in a file of either
// byte order, into a folder: "le-FORM.tif" and "be-FORM.tif", FORM the
// form's name without its spaces and punctuation. written_notes_check.py
// compares each with exiftool -v3.

#include <cctype>
#include <cstdio>
#include <fstream>
#include <string>

#include "support/tiff_builder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_note_samples FOLDER\n");
    return 2;
  }
  using namespace quorrin::testing;
  for (const bool littleEndian : {true, false}) {
    for (const MakerNoteSample& sample : MakerNoteSamples(littleEndian)) {
      std::string name = littleEndian ? "le-" : "be-";
      for (const char c : sample.name) {
        if (std::isalnum(static_cast<unsigned char>(c))) name += c;
      }
      const MakerNoteFile file =
          FileWithMakerNote(littleEndian, sample.make, sample.form, NoteEntries(sample.form.littleEndian));
      std::ofstream out(std::string(argv[1]) + "/" + name + ".tif", std::ios::binary);
      out.write(reinterpret_cast<const char*>(file.bytes.data()), static_cast<std::streamsize>(file.bytes.size()));
      if (!out) return 1;
    }
  }
  return 0;
}
