// Writes the generated seed files of the fuzz corpus into a folder: small
// files of either byte order, classic and BigTIFF, that reach every path of
// the walk (chains, Exif and GPS blocks, sub-IFD trees and Interoperability,
// maker notes of every form and DNG copies of them, each rendering of the
// entry reader and of the dictionaries) and the classic faults (loops,
// offsets past the end, huge counts, notes whose offsets do not fit).

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/hostile_notes.h"
#include "support/note_previews.h"
#include "support/tiff_builder.h"

namespace {

using quorrin::testing::FileWithMakerNote;
using quorrin::testing::MakerNoteFile;
using quorrin::testing::MakerNoteForm;
using quorrin::testing::MakerNotePlace;
using quorrin::testing::TiffBuilder;
using Entry = TiffBuilder::Entry;

using enum quorrin::FieldTypeCode;

void Write(const std::string& folder, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(folder + "/" + name, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::uint8_t> Comment(const std::string& code, const std::string& body) {
  std::vector<std::uint8_t> value(code.begin(), code.end());
  value.resize(8, 0);
  value.insert(value.end(), body.begin(), body.end());
  return value;
}

// A file with a rich main directory, an Exif block with an Interoperability
// directory, a GPS block and a chain of two directories.
std::vector<std::uint8_t> RichFile(bool littleEndian, bool dng, bool bigTiff = false) {
  TiffBuilder b(littleEndian, bigTiff);
  const std::uint32_t interoperability =
      b.AddIfd({b.Ascii(1, "R98"), b.Raw(2, kUndefined, 4, {'0', '1', '0', '0'}), b.Long(4097, {640})});
  const std::uint32_t exif = b.AddIfd({
      b.Rational(33434, {{1, 250}}),
      b.Rational(33437, {{28, 10}}),
      b.Short(34855, {200}),
      b.Raw(36864, kUndefined, 4, {'0', '2', '3', '0'}),
      b.Ascii(36867, "2024:01:02 03:04:05"),
      b.Rational(37377, {{static_cast<std::uint32_t>(-7), 1}}, kSRational),
      b.Rational(37378, {{4, 1}}),
      b.Short(37383, {5}),
      b.Short(37384, {21}),
      b.Short(37385, {0x19}),
      b.Rational(37386, {{50, 1}}),
      b.Short(37396, {100, 200, 30, 40}),
      b.Bytes(37510, kUndefined, Comment("ASCII", "Hello")),
      b.Raw(40960, kUndefined, 4, {'0', '1', '0', '0'}),
      b.Short(40961, {1}),
      b.Long(40965, {interoperability}),
      b.Short(41492, {1000, 750}),
      b.Bytes(41728, kUndefined, {3}),
      b.Bytes(41729, kUndefined, {1}),
  });
  const std::uint32_t gps = b.AddIfd({
      b.Bytes(0, kByte, {2, 3, 0, 0}),
      b.Ascii(1, "N"),
      b.Rational(2, {{52, 1}, {30, 1}, {1234, 100}}),
      b.Ascii(3, "E"),
      b.Rational(4, {{13, 1}, {24, 1}, {0, 0}}),
      b.Bytes(5, kByte, {1}),
      b.Rational(6, {{120, 1}}),
      b.Ascii(18, "WGS-84"),
      b.Ascii(29, "2024:01:02"),
      b.Short(30, {1}),
  });
  std::vector<Entry> main = {
      b.Long(254, {0}),
      b.Long(256, {64}),
      b.Long(257, {48}),
      b.Short(258, {8, 8, 8}),
      b.Short(259, {1}),
      b.Short(262, {2}),
      b.Ascii(270, "A test image"),
      b.Ascii(271, "Maker"),
      b.Ascii(272, "Model"),
      b.Long(273, {8}),
      b.Short(274, {1}),
      b.Short(277, {3}),
      b.Rational(282, {{72, 1}}),
      b.Rational(283, {{72, 1}}),
      b.Short(284, {1}),
      b.Short(296, {2}),
      b.Ascii(305, "Software"),
      b.Ascii(306, "2024:01:02 03:04:05"),
      b.Rational(318, {{313, 1000}, {329, 1000}}),
      b.Rational(529, {{299, 1000}, {587, 1000}, {114, 1000}}),
      b.Short(531, {2}),
      b.Long(34665, {exif}),
      b.Long(34853, {gps}),
  };
  if (dng) {
    main.push_back(b.Bytes(50706, kByte, {1, 4, 0, 0}));
    main.push_back(b.Bytes(50707, kByte, {1, 1, 0, 0}));
    main.push_back(b.Ascii(50708, "Camera Model"));
    main.push_back(b.Rational(50721, {{1, 2}, {static_cast<std::uint32_t>(-3), 4}, {5, 6}}, kSRational));
    main.push_back(b.Rational(50722, {{7, 8}, {9, 0}}, kSRational));
    main.push_back(b.Rational(50727, {{1, 1}, {1, 1}, {1, 1}}));
    main.push_back(b.Rational(50728, {{1, 2}, {1, 1}, {2, 3}}));
    main.push_back(b.Rational(50729, {{3127, 10000}, {3290, 10000}}));
    main.push_back(b.Rational(50730, {{static_cast<std::uint32_t>(-1), 2}}, kSRational));
    main.push_back(b.Rational(50731, {{1, 1}}));
    main.push_back(b.Rational(50732, {{3, 2}}));
    main.push_back(b.Rational(50734, {{1, 1}}));
    main.push_back(b.Ascii(50735, "SN123"));
    main.push_back(b.Short(50778, {17}));
    main.push_back(b.Short(50779, {21}));
  }
  const std::uint32_t ifd0 = b.AddIfd(main);
  b.SetFirstIfd(ifd0);
  const std::uint32_t ifd1 =
      b.AddIfd({b.Long(254, {1}), b.Long(256, {8}), b.Raw(65000, kFloat, 1, {0, 0, 0x80, 0x7F}),
                b.Rational(65001, {{1, 0}}, kDouble)});
  b.SetNextIfd(ifd0, ifd1);
  return b.Bytes();
}

// A SubIFD tree: two offsets, one of them a chain with a nested sub-IFD and an
// Exif directory, and pointers back to a directory already listed.
std::vector<std::uint8_t> SubIfdFile(bool littleEndian, bool bigTiff) {
  TiffBuilder b(littleEndian, bigTiff);
  const std::uint32_t interoperability = b.AddIfd({b.Ascii(1, "R98")});
  const std::uint32_t exif = b.AddIfd({b.Short(34855, {100}), b.Long(40965, {interoperability})});
  const std::uint32_t nested = b.AddIfd({b.Long(254, {1}), b.Long(256, {16})});
  const std::uint32_t chained = b.AddIfd({b.Long(256, {32}), b.Long(330, {nested})});
  const std::uint32_t first = b.AddIfd(
      {b.Long(256, {64}), b.Short(258, {16}), b.Long(330, {nested}), b.Long(34665, {exif})}, chained);
  const std::uint32_t second = b.AddIfd({b.Long(257, {64}), b.Long(256, {1})});
  const std::uint32_t ifd0 = b.AddIfd(
      {b.Long(256, {640}), {330, kIfd, 3, b.Encode32({first, second, first})}, b.Long(34665, {exif})});
  b.SetFirstIfd(ifd0);
  return b.Bytes();
}

// BigTIFF entries of every type with Count 2^64 - 1, and offsets past 2^63.
std::vector<std::uint8_t> BigTiffExtremes(bool littleEndian) {
  TiffBuilder b(littleEndian, true);
  std::vector<Entry> entries;
  for (std::uint16_t type = 0; type <= 18; ++type) entries.push_back(b.RawField(270, type, UINT64_MAX, 16));
  entries.push_back(b.RawField(282, kRational, UINT64_MAX, UINT64_MAX - 3));
  entries.push_back(b.RawField(330, kIfd8, UINT64_MAX, std::uint64_t{1} << 63));
  entries.push_back(b.RawField(34665, kIfd8, 1, UINT64_MAX));
  b.AddIfd(entries, std::uint64_t{1} << 63);
  return b.Bytes();
}

// A maker note's entries, in the note's byte order: a value of every field
// type, in the value field and out of it, an unknown tag, and a directory
// inside the note (as a block of bytes) under the tag that points to one in
// the forms that have such tags.
std::vector<Entry> NoteEntries(bool littleEndian, std::uint16_t subDirectoryTag) {
  const TiffBuilder note(littleEndian);
  std::vector<Entry> entries = {
      note.Short(1, {7}),
      note.Ascii(2, "inside the note"),
      note.Rational(3, {{3, 2}, {1, 3}}),
      note.Rational(4, {{static_cast<std::uint32_t>(-1), 3}, {2, 0}}, kSRational),
      note.Bytes(5, kByte, {1, 2, 3, 4, 5}),
      note.Bytes(6, kSByte, {0xFF, 0x80}),
      {7, kFloat, 2, note.Encode32({0x3FC00000, 0x7F800000})},
      {8, kDouble, 1, note.Encode64({0x3FF8000000000000})},
      {9, kLong8, 1, note.Encode64({0x123456789})},
      {10, kSLong, 2, note.Encode32({0xFFFFFFFF, 5})},
      note.Bytes(11, kUndefined, {'0', '2', '1', '0'}),
      note.Short(0x7777, {1, 2, 3}),
  };
  if (subDirectoryTag != 0) {
    std::vector<std::uint8_t> directory = note.Encode16({2});
    for (const auto& part :
         {note.Encode16({0x0103, kShort}), note.Encode32({1}), note.Encode16({6, 0}), note.Encode16({0x0201, kLong}),
          note.Encode32({1, 0x1000}), note.Encode32({0})}) {
      directory.insert(directory.end(), part.begin(), part.end());
    }
    entries.push_back(note.Bytes(subDirectoryTag, kUndefined, directory));
  }
  return entries;
}

// The maker notes: a note of every form in a file of either byte order, the
// same notes in a BigTIFF, notes whose offsets do not fit, and DNG copies.
void WriteMakerNotes(const std::string& folder, bool littleEndian) {
  const std::string order = littleEndian ? "le" : "be";
  const auto subDirectoryTag = [](std::string_view form) -> std::uint16_t {
    if (form.starts_with("Nikon, own")) return 0x0011;
    if (form.starts_with("Olympus, new") || form.starts_with("OM")) return 0x2010;
    return 0;
  };
  int index = 0;
  for (const quorrin::testing::MakerNoteSample& sample : quorrin::testing::MakerNoteSamples(littleEndian)) {
    const std::vector<Entry> entries = NoteEntries(sample.form.littleEndian, subDirectoryTag(sample.name));
    const std::string name = order + "-note-" + std::to_string(index++);
    Write(folder, name + ".tif", FileWithMakerNote(littleEndian, sample.make, sample.form, entries).bytes);
    if (index == 1 || index == 2 || index == 22) {
      Write(folder, name + "-big.tif",
            FileWithMakerNote(littleEndian, sample.make, sample.form, entries, true).bytes);
    }
  }
  const MakerNoteForm canon = quorrin::testing::MakerNoteSamples(littleEndian)[0].form;
  const std::vector<Entry> canonEntries = NoteEntries(littleEndian, 0);
  // Offsets written for a place 4096 bytes further on; a footer that says
  // the note was written 32 bytes earlier; values 28 bytes after the
  // directory.
  Write(folder, order + "-note-shifted.tif",
        FileWithMakerNote(littleEndian, "Canon", canon, canonEntries, false, 0, -4096).bytes);
  Write(folder, order + "-note-moved.tif",
        FileWithMakerNote(littleEndian, "Canon", canon, canonEntries, false, 28, 32, 40).bytes);
  {  // a count that runs past the note, and a note that runs past the file
    MakerNoteFile file = FileWithMakerNote(littleEndian, "Canon", canon, canonEntries);
    const auto count = TiffBuilder(littleEndian).Encode16({0xFFFF});
    std::copy(count.begin(), count.end(), file.bytes.begin() + file.note.directory);
    Write(folder, order + "-note-count-past-end.tif", file.bytes);
    file.bytes.resize(file.bytes.size() - 40);
    Write(folder, order + "-note-cut.tif", file.bytes);
  }
  {  // a Nikon note whose preview directory is the note's own
    const MakerNoteForm nikon = quorrin::testing::MakerNoteSamples(littleEndian)[1].form;
    std::vector<Entry> entries = NoteEntries(nikon.littleEndian, 0);
    entries.push_back(TiffBuilder(nikon.littleEndian).Long(0x0011, {8}));
    Write(folder, order + "-note-self.tif", FileWithMakerNote(littleEndian, "NIKON", nikon, entries).bytes);
  }
  // Notes of several makers with a preview they point to or hold.
  for (const quorrin::testing::NotePreviewFile& file : quorrin::testing::NotePreviewFiles(littleEndian)) {
    std::string name;
    for (const char c : file.name) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '-';
    Write(folder, order + "-note-preview-" + name + ".tif", file.bytes);
  }
  // Hostile notes small enough for the corpus; the larger ones are worst cases.
  for (const auto& [name, bytes] : quorrin::testing::HostileMakerNotes(littleEndian)) {
    if (bytes.size() <= 0x10000) Write(folder, order + "-note-hostile-" + name + ".tif", bytes);
  }
  {  // a DNG's copy of a Canon note written in the other byte order at 0x4000
    TiffBuilder original(!littleEndian);
    original.Append(std::vector<std::uint8_t>(0x4000 - original.Size(), 0));
    MakerNoteForm form = canon;
    form.littleEndian = !littleEndian;
    const MakerNotePlace place = original.AddMakerNote(form, NoteEntries(!littleEndian, 0));
    std::vector<std::uint8_t> record = {'A', 'd', 'o', 'b', 'e', 0, 'M', 'a', 'k', 'N'};
    const TiffBuilder bigEndian(false);
    const auto length = bigEndian.Encode32({place.size + 6});
    record.insert(record.end(), length.begin(), length.end());
    record.push_back(littleEndian ? 'M' : 'I');
    record.push_back(littleEndian ? 'M' : 'I');
    const auto offset = bigEndian.Encode32({place.offset});
    record.insert(record.end(), offset.begin(), offset.end());
    record.insert(record.end(), original.Bytes().begin() + place.offset, original.Bytes().end());
    TiffBuilder b(littleEndian);
    b.SetFirstIfd(b.AddIfd(
        {b.Ascii(271, "Canon"), b.Bytes(50706, kByte, {1, 4, 0, 0}), b.Bytes(50740, kByte, record)}));
    Write(folder, order + "-note-dng-copy.dng", b.Bytes());
  }
}

// The largest hostile files, for measuring the whole lister (too large for
// the fuzz corpus): rows multiplied up to the size limit, a ring of 50,000
// directories, and entries whose huge counts reach a megabyte of values.
void WriteWorstCases(const std::string& folder) {
  for (const auto& [name, bytes] : quorrin::testing::HostileMakerNotes(true)) {
    if (bytes.size() > 0x10000) Write(folder, "note-hostile-" + name + ".tif", bytes);
  }
  {
    // 10,000 SubIFD offsets to one directory of 65,535 entries: listed once.
    TiffBuilder b;
    std::vector<Entry> shared;
    for (std::uint32_t i = 0; i < 65535; ++i) shared.push_back(b.Long(static_cast<std::uint16_t>(i), {i}));
    const std::uint32_t sharedOffset = b.AddIfd(shared);
    std::vector<std::uint8_t> offsets;
    for (int i = 0; i < 10'000; ++i) {
      const auto encoded = b.Encode32({sharedOffset});
      offsets.insert(offsets.end(), encoded.begin(), encoded.end());
    }
    b.SetFirstIfd(b.AddIfd({{330, kLong, 10'000, offsets}}));
    Write(folder, "sub-ifds-10000x65535.tif", b.Bytes());
  }
  for (const bool littleEndian : {true, false}) {
    // BigTIFF: every type with Count 2^64 - 1 at the start of a megabyte of
    // values, and offsets past 2^63, in 10,000 directories.
    TiffBuilder b(littleEndian, true);
    const std::uint32_t values =
        static_cast<std::uint32_t>(b.Append(std::vector<std::uint8_t>(1 << 20, '7')));
    const auto chain = b.AddChain(10'000, [&](std::size_t) {
      std::vector<Entry> entries = {b.RawField(282, kRational, UINT64_MAX, UINT64_MAX - 3),
                                    b.RawField(330, kIfd8, UINT64_MAX, std::uint64_t{1} << 63)};
      for (std::uint16_t type = 0; type <= 18; ++type) {
        entries.push_back(b.RawField(static_cast<std::uint16_t>(1000 + type), type, UINT64_MAX, values));
      }
      entries.push_back(b.RawField(34665, kIfd8, 1, std::uint64_t{1} << 63));
      return entries;
    });
    b.SetFirstIfd(chain.front());
    b.SetNextIfd(chain.back(), UINT64_MAX - 1);
    Write(folder, std::string("big-huge-counts-") + (littleEndian ? "le" : "be") + ".tif", b.Bytes());
  }
  {
    TiffBuilder b;
    std::vector<Entry> shared;
    for (std::uint32_t i = 0; i < 65535; ++i) shared.push_back(b.Long(static_cast<std::uint16_t>(i), {i}));
    const std::uint32_t sharedOffset = b.AddIfd(shared);
    const auto chain = b.AddChain(10'000, [&](std::size_t) {
      return std::vector{b.Long(34665, {sharedOffset}), b.Long(34853, {sharedOffset})};
    });
    b.SetFirstIfd(chain.front());
    Write(folder, "multiply-10000x65535.tif", b.Bytes());
  }
  {
    // The same with text-heavy entries: the 1 GiB cell limit comes first.
    TiffBuilder b;
    const std::uint32_t sharedOffset = 8;
    std::vector<Entry> shared;
    const std::uint32_t textOffset = sharedOffset + 2 + 12 * 65535 + 4;
    for (std::uint32_t i = 0; i < 65535; ++i) {
      shared.push_back(b.RawWord(static_cast<std::uint16_t>(i), kRational, 0xFFFFFFFF, textOffset));
    }
    b.AddIfd(shared);
    b.Append(std::vector<std::uint8_t>(1 << 20, 1));
    const auto chain = b.AddChain(10'000, [&](std::size_t) {
      return std::vector{b.Long(34665, {sharedOffset}), b.Long(34853, {sharedOffset})};
    });
    b.SetFirstIfd(chain.front());
    Write(folder, "multiply-rationals.tif", b.Bytes());
  }
  {
    TiffBuilder b(false);
    const auto ring = b.AddChain(50'000, [&](std::size_t) { return std::vector{b.Short(256, {1})}; });
    b.SetNextIfd(ring.back(), ring.front());
    Write(folder, "ring-50000.tif", b.Bytes());
  }
  {
    // A chain of 10,000 directories whose entries each claim 4,294,967,295
    // values over one megabyte: text, rationals, samples, DNG lists, and an
    // Exif directory of comments.
    TiffBuilder b;
    constexpr std::uint32_t kExifOffset = 8;
    constexpr std::uint32_t kExifEntries = 1000;
    constexpr std::uint32_t kValuesOffset = kExifOffset + 2 + 12 * kExifEntries + 4;
    std::vector<Entry> comments;
    for (std::uint32_t i = 0; i < kExifEntries; ++i) {
      comments.push_back(b.RawWord(37510, kUndefined, 0xFFFFFFFF, kValuesOffset));
    }
    b.AddIfd(comments);
    std::vector<std::uint8_t> values = {'A', 'S', 'C', 'I', 'I', 0, 0, 0};
    values.resize(1 << 20, '7');
    b.Append(values);
    const auto chain = b.AddChain(10'000, [&](std::size_t) {
      return std::vector{b.RawWord(258, kShort, 0xFFFFFFFF, kValuesOffset),
                         b.RawWord(270, kAscii, 0xFFFFFFFF, kValuesOffset),
                         b.RawWord(282, kRational, 0xFFFFFFFF, kValuesOffset),
                         b.Long(34665, {kExifOffset}),
                         b.RawWord(50721, kSRational, 0xFFFFFFFF, kValuesOffset),
                         b.RawWord(50728, kRational, 0xFFFFFFFF, kValuesOffset)};
    });
    b.SetFirstIfd(chain.front());
    Write(folder, "huge-counts-chain.tif", b.Bytes());
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--worst") {
    WriteWorstCases(argv[2]);
    return 0;
  }
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_seeds FOLDER | make_seeds --worst FOLDER\n");
    return 2;
  }
  const std::string folder = argv[1];
  for (bool littleEndian : {true, false}) {
    const std::string order = littleEndian ? "le" : "be";
    Write(folder, order + "-rich.tif", RichFile(littleEndian, false));
    Write(folder, order + "-rich.dng", RichFile(littleEndian, true));
    Write(folder, order + "-big-rich.dng", RichFile(littleEndian, true, true));
    Write(folder, order + "-sub-ifds.dng", SubIfdFile(littleEndian, false));
    Write(folder, order + "-big-sub-ifds.dng", SubIfdFile(littleEndian, true));
    Write(folder, order + "-big-extremes.tif", BigTiffExtremes(littleEndian));
    WriteMakerNotes(folder, littleEndian);

    {  // a chain that loops to itself
      TiffBuilder b(littleEndian);
      const std::uint32_t ifd = b.AddIfd({b.Long(256, {1})});
      b.SetNextIfd(ifd, ifd);
      Write(folder, order + "-loop-self.tif", b.Bytes());
    }
    {  // a chain of three that returns to the first
      TiffBuilder b(littleEndian);
      const std::uint32_t a = b.AddIfd({b.Long(256, {1})});
      const std::uint32_t c = b.AddIfd({b.Long(256, {2})});
      const std::uint32_t d = b.AddIfd({b.Long(256, {3})}, a);
      b.SetNextIfd(a, c);
      b.SetNextIfd(c, d);
      Write(folder, order + "-loop-back.tif", b.Bytes());
    }
    {  // entries and pointers out of the file
      TiffBuilder b(littleEndian);
      const std::uint32_t ifd =
          b.AddIfd({b.Long(256, {1}), b.RawWord(34665, kLong, 1, 0), b.RawWord(34853, kLong, 1, 0x7FFFFFF0),
                    b.RawWord(270, kAscii, 0xFFFFFFFF, 8), b.RawWord(282, kRational, 0xFFFFFFFF, 8),
                    b.RawWord(283, kSRational, 0xFFFFFFFF, 8), b.RawWord(37510, kUndefined, 0xFFFFFFFF, 8),
                    b.RawWord(50721, kSRational, 0xFFFFFFFF, 8), b.RawWord(258, kShort, 0xFFFFFFFF, 8)},
                   0xFFFFFF00);
      (void)ifd;
      Write(folder, order + "-huge-counts.tif", b.Bytes());
    }
    {  // Exif and GPS pointers into the middle of an entry, and of type IFD
      TiffBuilder b(littleEndian);
      const std::uint32_t ifd =
          b.AddIfd({b.Long(256, {1}), b.RawWord(34665, kIfd, 1, 0), b.RawWord(34853, kLong, 1, 0)});
      b.Set32At(ifd + 2 + 12 + 8, ifd + 2 + 6);
      b.Set32At(ifd + 2 + 24 + 8, ifd + 2 + 12 + 4);
      Write(folder, order + "-pointers-mid-entry.tif", b.Bytes());
    }
    {  // a directory whose entries run past the end of the file
      TiffBuilder b(littleEndian);
      b.AddIfd({b.Long(256, {1}), b.Long(257, {2}), b.Long(258, {3})});
      auto bytes = b.Bytes();
      bytes.resize(bytes.size() - 20);
      Write(folder, order + "-entries-past-end.tif", bytes);
    }
  }
  Write(folder, "empty.tif", {});
  Write(folder, "one-byte.tif", {'I'});
  Write(folder, "seven-bytes.tif", {'I', 'I', '*', 0, 8, 0, 0});
  Write(folder, "ii-star.tif", {'I', 'I', '*', 0});
  Write(folder, "first-offset-past-end.tif", {'M', 'M', 0, '*', 0x10, 0, 0, 0});
  Write(folder, "big-bad-header.tif", {'I', 'I', '+', 0, 4, 0, 0, 0, 16, 0, 0, 0, 0, 0, 0, 0});
  return 0;
}
