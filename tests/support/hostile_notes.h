#pragma once
// Maker notes built to hurt: a note whose directory is its own preview
// directory, a Maker note entry that points at its own Exif directory, a
// note past the end of the file, 65,535 entries (in a known form and in one
// only its shape can tell), a preview of 2^32 bytes (and previews a note
// points to over the file's header, at itself, past the end), a footer that names an
// offset past the end of the file, and bytes that look like the start of a
// directory at every offset the search for one tries. The fuzz seeds and the
// process tests list each.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/note_previews.h"
#include "support/tiff_builder.h"

namespace quorrin::testing {

inline std::vector<std::pair<std::string, std::vector<std::uint8_t>>> HostileMakerNotes(bool littleEndian) {
  constexpr std::uint16_t kMake = 271;
  constexpr std::uint16_t kExifPointer = 34665;
  constexpr std::uint16_t kMakerNote = 37500;
  using Base = MakerNoteForm::Base;
  std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files;
  const TiffBuilder inFileOrder(littleEndian);
  const MakerNoteForm canon = CanonNoteForm(littleEndian);
  const MakerNoteForm nikon = MakerNoteSamples(littleEndian)[1].form;
  const TiffBuilder inNikonOrder(nikon.littleEndian);

  {  // the preview directory is the note's own
    std::vector<TiffBuilder::Entry> entries = NoteEntries(nikon.littleEndian);
    entries.push_back(inNikonOrder.Long(0x0011, {8}));
    files.emplace_back("self", FileWithMakerNote(littleEndian, "NIKON", nikon, entries).bytes);
  }
  {  // the Maker note entry points at its own Exif directory
    TiffBuilder b(littleEndian);
    const std::uint32_t exif = b.AddIfd({b.RawField(kMakerNote, kUndefined, 0, 0)});
    b.SetFirstIfd(b.AddIfd({b.Ascii(kMake, "Canon"), b.Long(kExifPointer, {exif})}));
    b.SetEntry(exif, 0, 18, exif);
    files.emplace_back("exif", b.Bytes());
  }
  {  // the note lies past the end of the file
    TiffBuilder b(littleEndian);
    const std::uint32_t exif = b.AddIfd({b.RawField(kMakerNote, kUndefined, 4096, 0x7FFFFFF0)});
    b.SetFirstIfd(b.AddIfd({b.Ascii(kMake, "Canon"), b.Long(kExifPointer, {exif})}));
    files.emplace_back("past-end", b.Bytes());
  }
  // 65,535 entries, each a SHORT in its value field.
  std::vector<TiffBuilder::Entry> many;
  for (std::uint32_t tag = 1; tag <= 0xFFFF; ++tag) {
    many.push_back(inFileOrder.Short(static_cast<std::uint16_t>(tag), {7}));
  }
  files.emplace_back("entries-65535", FileWithMakerNote(littleEndian, "Canon", canon, many).bytes);
  files.emplace_back("entries-65535-unknown",
                     FileWithMakerNote(littleEndian, "Acme", {{'A', 'C', 'M', 'E'}, littleEndian, Base::kNote},
                                       many)
                         .bytes);
  {  // a preview directory that says its image is 2^32 - 1 bytes long
    constexpr std::uint32_t kPreview = 8 + 2 + 2 * 12 + 4;
    MakerNoteFile file = FileWithMakerNote(
        littleEndian, "NIKON", nikon,
        {inNikonOrder.Short(1, {7}), inNikonOrder.Long(0x11, {kPreview})}, false, 30);
    std::vector<std::uint8_t> preview = inNikonOrder.Encode16({2});
    for (const auto& part : {inNikonOrder.Encode16({0x201, kLong}), inNikonOrder.Encode32({1, 8}),
                             inNikonOrder.Encode16({0x202, kLong}), inNikonOrder.Encode32({1, 0xFFFFFFFF, 0})}) {
      preview.insert(preview.end(), part.begin(), part.end());
    }
    std::copy(preview.begin(), preview.end(), file.bytes.begin() + file.note.offset + 10 + kPreview);
    files.emplace_back("preview-4gb", file.bytes);
  }
  files.emplace_back("footer-past-end", FileWithMakerNote(littleEndian, "Canon", canon,
                                                          NoteEntries(littleEndian), false, 0, 0, 0xFFFFFFF0)
                                            .bytes);
  {  // 00 03 over and over: a count and SHORT entries at every even offset
    TiffBuilder b(littleEndian);
    const std::uint32_t exif = b.AddIfd({b.RawField(kMakerNote, kUndefined, 0, 0)});
    b.SetFirstIfd(b.AddIfd({b.Ascii(kMake, "Acme"), b.Long(kExifPointer, {exif})}));
    std::vector<std::uint8_t> note;
    for (int i = 0; i < 400'000; ++i) note.insert(note.end(), {0, 3});
    const std::uint32_t at = b.Append(note);
    b.SetEntry(exif, 0, note.size(), at);
    files.emplace_back("shape-scan", b.Bytes());
  }
  for (auto& preview : HostileNotePreviews(littleEndian)) files.push_back(std::move(preview));
  return files;
}

}  // namespace quorrin::testing
