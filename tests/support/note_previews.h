#pragma once
// Maker notes with a preview image: notes of several makers whose directory
// (or a directory inside the note) points to a preview, by an offset from
// the note's base and a length, or holds one as an entry's values. A
// preview a note points to lies after the note, at the end of the file,
// where nothing else points. The map tests, the check tests and the fuzz
// seeds share them.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "support/tiff_builder.h"

namespace quorrin::testing {

struct NotePreviewFile {
  std::string name;
  std::vector<std::uint8_t> bytes;
  std::uint64_t preview = 0;  // where the preview lies
  std::uint64_t length = 0;
  std::string directory;  // the path of the directory that names it
};

inline MakerNoteSample NoteSampleNamed(bool fileLittleEndian, std::string_view name) {
  for (const MakerNoteSample& sample : MakerNoteSamples(fileLittleEndian)) {
    if (sample.name == name) return sample;
  }
  return {};
}

// A JPEG's first and last markers around filler, as readers of previews
// look for them.
inline std::vector<std::uint8_t> PreviewBytes(std::size_t length) {
  std::vector<std::uint8_t> bytes(length, 0x5A);
  bytes[0] = 0xFF;
  bytes[1] = 0xD8;
  bytes[2] = 0xFF;
  bytes[length - 2] = 0xFF;
  bytes[length - 1] = 0xD9;
  return bytes;
}

inline std::vector<NotePreviewFile> NotePreviewFiles(bool fileLittleEndian) {
  constexpr std::uint32_t kLength = 24;
  constexpr std::string_view kNotePath = "IFD0/Exif/MakerNote";
  std::vector<NotePreviewFile> files;

  // The note's own directory points to a preview after the note: the file
  // is written once to learn where the note ends, then again with the
  // preview's offset, which takes the same bytes.
  const auto pointed = [&](std::string_view form, std::uint16_t offsetTag, std::uint16_t lengthTag) {
    const MakerNoteSample sample = NoteSampleNamed(fileLittleEndian, form);
    const TiffBuilder note(sample.form.littleEndian);
    const auto write = [&](std::uint32_t offset) {
      std::vector<TiffBuilder::Entry> entries = {note.Long(offsetTag, {offset}), note.Long(lengthTag, {kLength})};
      std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.tag < b.tag; });
      return FileWithMakerNote(fileLittleEndian, sample.make, sample.form, entries);
    };
    const MakerNoteFile first = write(0);
    const std::uint64_t at = first.bytes.size();
    MakerNoteFile file = write(static_cast<std::uint32_t>(at - first.note.base));
    const std::vector<std::uint8_t> preview = PreviewBytes(kLength);
    file.bytes.insert(file.bytes.end(), preview.begin(), preview.end());
    files.push_back({std::string(form), file.bytes, at, kLength, std::string(kNotePath)});
  };
  pointed("Pentax, AOC header", 0x0004, 0x0003);
  pointed("Pentax", 0x0004, 0x0003);
  pointed("Olympus, old header", 0x0088, 0x0089);
  pointed("Minolta, no header", 0x0088, 0x0089);
  pointed("Sony Ericsson", 0x0201, 0x0202);

  // The note holds the preview as an entry's values.
  const auto held = [&](std::string_view form, std::uint16_t tag) {
    const MakerNoteSample sample = NoteSampleNamed(fileLittleEndian, form);
    const TiffBuilder note(sample.form.littleEndian);
    const MakerNoteFile file = FileWithMakerNote(fileLittleEndian, sample.make, sample.form,
                                                 {note.Short(1, {7}), {tag, kUndefined, kLength, PreviewBytes(kLength)}});
    files.push_back({std::string(form) + ", held", file.bytes, file.note.values, kLength, std::string(kNotePath)});
  };
  held("Sony, no header", 0x2001);
  held("Olympus, new header", 0x0100);
  held("Sanyo", 0x0100);

  // A directory inside the note names a preview inside the note: it lies in
  // the gap after the note's directory, then the preview after it (offsets
  // from the note's base).
  const auto nested = [&](std::string_view form, std::uint16_t pointer, std::string_view element,
                          std::uint16_t offsetTag, std::uint16_t lengthTag, std::size_t headerSize) {
    const MakerNoteSample sample = NoteSampleNamed(fileLittleEndian, form);
    const TiffBuilder note(sample.form.littleEndian);
    constexpr std::uint32_t kInner = 2 + 2 * 12 + 4;
    const std::uint32_t inner = static_cast<std::uint32_t>(headerSize) + 2 + 12 + 4;  // from the base
    MakerNoteFile file = FileWithMakerNote(fileLittleEndian, sample.make, sample.form,
                                           {note.Long(pointer, {inner})}, false, kInner + kLength);
    std::vector<std::uint8_t> bytes = note.Encode16({2});
    for (const auto& part : {note.Encode16({offsetTag, kLong}), note.Encode32({1, inner + kInner}),
                             note.Encode16({lengthTag, kLong}), note.Encode32({1, kLength, 0}), PreviewBytes(kLength)}) {
      bytes.insert(bytes.end(), part.begin(), part.end());
    }
    std::copy(bytes.begin(), bytes.end(), file.bytes.begin() + static_cast<std::ptrdiff_t>(file.note.base + inner));
    const std::string path = std::string(kNotePath) + std::string(element);
    files.push_back({std::string(form) + ", " + std::string(element.substr(1)) + " directory", file.bytes, file.note.base + inner + kInner, kLength, path});
  };
  // Nikon's TIFF header of its own: the directory 8 bytes after it.
  nested("Nikon, own TIFF header", 0x0011, "/Preview", 0x0201, 0x0202, 8);
  // Olympus's new header: the directory 12 bytes after the note's start.
  nested("Olympus, new header", 0x2020, "/CameraSettings", 0x0101, 0x0102, 12);
  return files;
}

// A Pentax note (offsets from the file's start) whose preview offset and
// length are the given words: a preview of 2^32 - 1 bytes over the file's
// header, one that is the note's own directory, one past the end.
inline std::vector<std::pair<std::string, std::vector<std::uint8_t>>> HostileNotePreviews(bool fileLittleEndian) {
  const MakerNoteSample sample = NoteSampleNamed(fileLittleEndian, "Pentax, AOC header");
  const TiffBuilder note(sample.form.littleEndian);
  const auto file = [&](std::uint32_t offset, std::uint32_t length) {
    return FileWithMakerNote(fileLittleEndian, sample.make, sample.form,
                             {note.Long(0x0003, {length}), note.Long(0x0004, {offset})});
  };
  const MakerNotePlace place = file(0, 0).note;
  return {{"preview-over-header-4gb", file(0, 0xFFFFFFFF).bytes},
          {"preview-self", file(place.directory, place.size - 6).bytes},
          {"preview-past-end", file(0xFFFFFFF0, 0x100).bytes}};
}

}  // namespace quorrin::testing
