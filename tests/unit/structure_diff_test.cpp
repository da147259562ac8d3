// The structural diff: pairs of files as writers change them (a tag edited
// by rewriting the directory at the end, a value grown, strips recompressed
// or rewritten, a sub-IFD added, a maker note moved, the byte order turned),
// each diffed as text and JSON against golden files; what counts as a
// change; and the bound on bytes compared when ranges overlap.

#include "model/structure_diff.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "listing/read_file.h"
#include "model/structure_diff_text.h"
#include "support/golden.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::ExpectGolden;
using testing::TiffBuilder;

constexpr std::uint16_t kImageWidth = 256;
constexpr std::uint16_t kImageLength = 257;
constexpr std::uint16_t kBitsPerSample = 258;
constexpr std::uint16_t kCompression = 259;
constexpr std::uint16_t kImageDescription = 270;
constexpr std::uint16_t kMake = 271;
constexpr std::uint16_t kStripOffsets = 273;
constexpr std::uint16_t kRowsPerStrip = 278;
constexpr std::uint16_t kStripByteCounts = 279;
constexpr std::uint16_t kSoftware = 305;
constexpr std::uint16_t kSubIfds = 330;
constexpr std::uint16_t kExifIfd = 34665;
constexpr std::uint16_t kMakerNote = 37500;

// An image of two strips, written before its directory as most writers do.
struct Image {
  std::string description = "first version";
  std::vector<std::uint8_t> strip0 = std::vector<std::uint8_t>(8, 0x11);
  std::vector<std::uint8_t> strip1 = std::vector<std::uint8_t>(8, 0x22);
  bool subIfd = false;
  bool littleEndian = true;
};

std::vector<TiffBuilder::Entry> ImageEntries(const TiffBuilder& b, const Image& image, std::uint32_t strip0,
                                             std::uint32_t strip1, std::uint32_t subIfd) {
  std::vector<TiffBuilder::Entry> entries = {
      b.Long(kImageWidth, {4}),
      b.Long(kImageLength, {4}),
      b.Short(kBitsPerSample, {8}),
      b.Short(kCompression, {1}),
      b.Ascii(kImageDescription, image.description),
      b.Long(kStripOffsets, {strip0, strip1}),
      b.Long(kRowsPerStrip, {2}),
      b.Long(kStripByteCounts, {static_cast<std::uint32_t>(image.strip0.size()),
                                static_cast<std::uint32_t>(image.strip1.size())}),
      b.Ascii(kSoftware, "writer 1.0"),
  };
  if (subIfd) entries.push_back(b.Long(kSubIfds, {subIfd}));
  return entries;
}

TiffBuilder ImageBuilder(const Image& image) {
  TiffBuilder b(image.littleEndian);
  const std::uint32_t strip0 = b.Append(image.strip0);
  const std::uint32_t strip1 = b.Append(image.strip1);
  std::uint32_t sub = 0;
  if (image.subIfd) {
    const std::uint32_t reduced = b.Append(std::vector<std::uint8_t>(4, 0x33));
    sub =
        b.AddIfd({b.Long(kImageWidth, {2}), b.Long(kStripOffsets, {reduced}), b.Long(kStripByteCounts, {4})});
  }
  b.SetFirstIfd(b.AddIfd(ImageEntries(b, image, strip0, strip1, sub)));
  return b;
}

// A tag edited as an editor that keeps the file's bytes does it: the
// directory written anew at the end, the old one left where it was.
std::vector<std::uint8_t> EditedAtEnd(const Image& image, const std::string& description) {
  TiffBuilder b = ImageBuilder(image);
  Image edited = image;
  edited.description = description;
  constexpr std::uint32_t kFirstStrip = 8;
  const auto secondStrip = static_cast<std::uint32_t>(kFirstStrip + image.strip0.size());
  b.SetFirstIfd(b.AddIfd(ImageEntries(b, edited, kFirstStrip, secondStrip, 0)));
  return b.Bytes();
}

// A file whose Exif directory holds a Nikon note with a TIFF header of its
// own, its offsets counting from the note: gap bytes before it move it.
std::vector<std::uint8_t> NoteFile(std::size_t gap) {
  const testing::MakerNoteSample nikon = testing::MakerNoteSamples(true)[1];
  TiffBuilder b;
  const std::uint32_t exif = b.AddIfd({TiffBuilder::Raw(kMakerNote, kUndefined, 0, {})});
  b.SetFirstIfd(b.AddIfd({b.Ascii(kMake, nikon.make), b.Long(kExifIfd, {exif})}));
  b.Append(std::vector<std::uint8_t>(gap, 0));
  const testing::MakerNotePlace note =
      b.AddMakerNote(nikon.form, testing::NoteEntries(nikon.form.littleEndian));
  b.SetEntry(exif, 0, note.size, note.offset);
  return b.Bytes();
}

DiffOptions ListingMoves() {
  DiffOptions options;
  options.listMoves = true;
  return options;
}

// A maker note of no known form, compared as the bytes it is.
std::vector<std::uint8_t> UnknownNoteFile(std::string_view note) {
  TiffBuilder b;
  const std::uint32_t exif = b.AddIfd({b.Bytes(kMakerNote, kUndefined, {note.begin(), note.end()})});
  b.SetFirstIfd(b.AddIfd({b.Long(kExifIfd, {exif})}));
  return b.Bytes();
}

StructureDiff Diff(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b,
                   const DiffOptions& options = ListingMoves()) {
  ReadFile fileA(a);
  ReadFile fileB(b);
  return DiffTIFF(fileA, "a.tif", fileB, "b.tif", options);
}

struct Pair {
  std::string name;
  std::vector<std::uint8_t> a;
  std::vector<std::uint8_t> b;
  bool changed;  // anything but places
};

std::vector<Pair> Pairs() {
  const Image image;
  Image grown;
  grown.description = "first version, now with a description that needs many more bytes";
  Image recompressed;
  recompressed.strip1 = {0x22, 0x80, 0x05};
  Image rewritten;
  rewritten.strip0[3] = 0x99;
  Image withSubIfd;
  withSubIfd.subIfd = true;
  Image bigEndian;
  bigEndian.littleEndian = false;
  return {
      {"identical", ImageBuilder(image).Bytes(), ImageBuilder(image).Bytes(), false},
      {"edited at the end", ImageBuilder(image).Bytes(), EditedAtEnd(image, "second version"), true},
      {"only rewritten at the end", ImageBuilder(image).Bytes(), EditedAtEnd(image, image.description),
       false},
      {"value grown", ImageBuilder(image).Bytes(), ImageBuilder(grown).Bytes(), true},
      {"strip recompressed", ImageBuilder(image).Bytes(), ImageBuilder(recompressed).Bytes(), true},
      {"strip bytes changed", ImageBuilder(image).Bytes(), ImageBuilder(rewritten).Bytes(), true},
      {"sub-IFD added", ImageBuilder(image).Bytes(), ImageBuilder(withSubIfd).Bytes(), true},
      {"maker note moved", NoteFile(0), NoteFile(40), false},
      {"unknown maker note changed", UnknownNoteFile("no known form, version 1"),
       UnknownNoteFile("no known form, version 2"), true},
      {"byte order turned", ImageBuilder(image).Bytes(), ImageBuilder(bigEndian).Bytes(), true},
  };
}

TEST(StructureDiffTest, PairsAsWritersChangeThemMatchTheirGoldenText) {
  std::string tsv;
  std::string json;
  for (const Pair& pair : Pairs()) {
    const StructureDiff diff = Diff(pair.a, pair.b);
    EXPECT_EQ(diff.Changed(), pair.changed) << pair.name;
    tsv += "== " + pair.name + "\n" + StructureDiffText(diff, TextFormat::kTsv);
    json += StructureDiffText(diff, TextFormat::kJson);
  }
  ExpectGolden("diff-pairs.tsv", tsv);
  ExpectGolden("diff-pairs.json", json);
}

TEST(StructureDiffTest, MovesAreCountedAlwaysAndListedOnRequest) {
  for (const Pair& pair : Pairs()) {
    const StructureDiff listed = Diff(pair.a, pair.b);
    const StructureDiff counted = Diff(pair.a, pair.b, {});
    EXPECT_EQ(counted.counts.entriesMoved, listed.counts.entriesMoved) << pair.name;
    EXPECT_EQ(counted.counts.directoriesMoved, listed.counts.directoriesMoved) << pair.name;
    EXPECT_EQ(counted.counts.imageDataMoved, listed.counts.imageDataMoved) << pair.name;
    EXPECT_EQ(counted.Changed(), listed.Changed()) << pair.name;
    for (const DiffEntry& entry : counted.entries) EXPECT_NE(entry.change, DiffChange::kMoved) << pair.name;
    for (const DiffDirectory& directory : counted.directories)
      EXPECT_NE(directory.change, DiffChange::kMoved) << pair.name;
    for (const DiffImageData& data : counted.imageData)
      EXPECT_NE(data.change, DiffChange::kMoved) << pair.name;
  }
}

// A repeated tag pairs up by occurrence: the second one changed is reported
// as the second, not as one removed and one added.
TEST(StructureDiffTest, RepeatedTagsPairByOccurrence) {
  TiffBuilder a;
  a.AddIfd({a.Ascii(kSoftware, "one"), a.Ascii(kSoftware, "two"), a.Long(kImageWidth, {1})});
  TiffBuilder b;
  b.AddIfd({b.Ascii(kSoftware, "one"), b.Ascii(kSoftware, "2"), b.Long(kImageWidth, {1}),
            b.Ascii(kSoftware, "three")});
  const StructureDiff diff = Diff(a.Bytes(), b.Bytes(), {});
  ASSERT_EQ(diff.entries.size(), 2u);
  EXPECT_EQ(diff.entries[0].change, DiffChange::kChanged);
  EXPECT_EQ(diff.entries[0].occurrence, 1u);
  EXPECT_EQ(diff.entries[0].a.value, "two");
  EXPECT_EQ(diff.entries[0].b.value, "2");
  EXPECT_EQ(diff.entries[1].change, DiffChange::kAdded);
  EXPECT_EQ(diff.entries[1].occurrence, 2u);
}

// Hostile files stay bounded: a chain that loops, and a thousand entries
// and a thousand strips over the same bytes, compared within the bound and
// then values by their text, strips not at all.
TEST(StructureDiffTest, OverlappingRangesAreComparedWithinTheBound) {
  constexpr std::uint32_t kCopies = 1000;
  constexpr std::uint32_t kBlobSize = 4096;
  TiffBuilder b;
  const std::uint32_t blob = b.Append(std::vector<std::uint8_t>(kBlobSize, 'x'));
  std::vector<std::uint8_t> offsets;
  std::vector<std::uint8_t> lengths;
  for (std::uint32_t i = 0; i < kCopies; ++i) {
    for (const std::uint8_t byte : b.Encode32({blob})) offsets.push_back(byte);
    for (const std::uint8_t byte : b.Encode32({kBlobSize})) lengths.push_back(byte);
  }
  std::vector<TiffBuilder::Entry> entries = {{kStripOffsets, kLong, kCopies, offsets},
                                             {kStripByteCounts, kLong, kCopies, lengths}};
  for (std::uint16_t i = 0; i < kCopies; ++i) entries.push_back(b.RawWord(1000 + i, kByte, kBlobSize, blob));
  const std::uint32_t ifd = b.AddIfd(entries);
  b.SetFirstIfd(ifd);
  b.SetNextIfd(ifd, ifd);
  DiffOptions options;
  options.extraComparedBytes = 0;
  const StructureDiff diff = Diff(b.Bytes(), b.Bytes(), options);
  EXPECT_GT(diff.counts.valuesComparedAsText, kCopies / 2);
  EXPECT_LT(diff.counts.valuesComparedAsText, kCopies);
  EXPECT_EQ(diff.counts.imageDataNotCompared, kCopies);
  EXPECT_EQ(diff.counts.entriesChanged, 0u);
  // What was not compared may differ.
  EXPECT_TRUE(diff.Changed());
}

}  // namespace
}  // namespace quorrin
