// Maker notes on request: every form of note in either file byte order, its
// header rows, its directory read with the note's base and byte order, and
// the notes that do not fit: shifted offsets, a moved Canon note, a count
// that runs past the note, a note that points at itself, a note in a
// BigTIFF, a DNG's copy of a note, and notes not in directory form.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing.h"
#include "listing/row_store.h"
#include "listing/text_forms.h"
#include "support/golden.h"
#include "support/listing_helpers.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::ExpectGolden;
using testing::FileWithMakerNote;
using testing::ListBytes;
using testing::MakerNoteFile;
using testing::MakerNoteForm;
using testing::MakerNotePlace;
using testing::NoteEntries;
using testing::SavedListing;
using testing::TestListing;
using testing::TiffBuilder;
using Base = MakerNoteForm::Base;
using Entry = TiffBuilder::Entry;

constexpr std::uint16_t kMake = 271;
constexpr std::uint16_t kExifPointer = 34665;
constexpr std::uint16_t kMakerNote = 37500;
constexpr std::uint16_t kDngPrivateData = 50740;
constexpr std::string_view kNotePath = "IFD0/Exif/MakerNote";

std::vector<std::uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }
std::vector<std::uint8_t> Mark(bool littleEndian) {
  return littleEndian ? std::vector<std::uint8_t>{'I', 'I'} : std::vector<std::uint8_t>{'M', 'M'};
}
std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

TestListing ListWithNotes(const std::vector<std::uint8_t>& bytes, bool subIfds = false) {
  ListingLimits limits;
  limits.makerNotes = true;
  limits.subIfds = subIfds;
  return ListBytes(bytes, limits);
}

std::string OrderText(bool littleEndian) { return littleEndian ? "little-endian" : "big-endian"; }

MakerNoteForm FileOrderForm(std::vector<std::uint8_t> header, bool fileLittleEndian, bool nextOffset = true) {
  return {std::move(header), fileLittleEndian, Base::kFile, 0, nextOffset};
}

// The samples of the builder, by their place in its list.
constexpr std::size_t kCanon = 0;
constexpr std::size_t kNikon = 1;
constexpr std::size_t kOlympus = 6;
constexpr std::size_t kFujifilm = 12;
MakerNoteForm FormOf(std::size_t sample, bool fileLittleEndian) {
  return testing::MakerNoteSamples(fileLittleEndian)[sample].form;
}

class NoteForms : public ::testing::TestWithParam<std::tuple<std::size_t, bool>> {};

std::string NoteFormsTestName(const ::testing::TestParamInfo<NoteForms::ParamType>& test) {
  const bool littleEndian = std::get<1>(test.param);
  const std::string_view form = testing::MakerNoteSamples(littleEndian)[std::get<0>(test.param)].name;
  std::string name;
  for (const char c : form) {
    if (std::isalnum(static_cast<unsigned char>(c))) name += c;
  }
  return name + (littleEndian ? "InLittleEndianFile" : "InBigEndianFile");
}

INSTANTIATE_TEST_SUITE_P(
    , NoteForms,
    ::testing::Combine(::testing::Range<std::size_t>(0, testing::MakerNoteSamples(true).size()),
                       ::testing::Bool()),
    NoteFormsTestName);

TEST_P(NoteForms, ListsTheHeaderAndTheDirectoryWithTheNotesBaseAndByteOrder) {
  const auto [sample, fileLittleEndian] = GetParam();
  const testing::MakerNoteSample noteCase = testing::MakerNoteSamples(fileLittleEndian)[sample];
  const MakerNoteForm& form = noteCase.form;
  const MakerNoteFile file =
      FileWithMakerNote(fileLittleEndian, noteCase.make, form, NoteEntries(form.littleEndian));

  // Without the option the Maker note entry is one row.
  const TestListing plain = ListBytes(file.bytes);
  ASSERT_TRUE(plain.outcome.Complete()) << plain.outcome.Message();
  EXPECT_EQ(plain.Find("Maker note header"), std::string::npos);

  const TestListing listing = ListWithNotes(file.bytes);
  ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
  const std::size_t header = listing.Find("Maker note header");
  ASSERT_NE(header, std::string::npos);
  EXPECT_EQ(listing.Cell(header - 1, kIdentification), "Manufacturer notes");
  EXPECT_EQ(listing.Cell(header, kAddress), HexText(file.note.offset));
  EXPECT_EQ(listing.Cell(header, kValue), std::string(noteCase.name) + ", " + OrderText(form.littleEndian));

  const std::size_t count = listing.Find("Number of tags", header);
  ASSERT_NE(count, std::string::npos);
  EXPECT_EQ(listing.Cell(count, kAddress), HexText(file.note.directory));
  EXPECT_EQ(listing.Cell(count, kValue), "3");
  // Raw cells as stored, relative to the note's base; values read there in
  // the note's byte order.
  EXPECT_EQ(listing.Cell(count + 1, kTag), "1");
  EXPECT_EQ(listing.Cell(count + 1, kValue), "7");
  EXPECT_EQ(listing.Cell(count + 2, kAddress), HexText(file.note.directory + 2 + 12));
  // An entry-based form counts the offset from the entry's own address.
  const std::uint64_t base = form.entryBased ? file.note.directory + 2 + 12 : file.note.base;
  EXPECT_EQ(listing.Cell(count + 2, kValueOffset), Hex8Text(file.note.values - base));
  EXPECT_EQ(listing.Cell(count + 2, kValue), "inside the note");
  EXPECT_EQ(listing.Cell(count + 3, kValue), "1.5");
  std::size_t end = count + 4;
  if (form.nextOffset) {
    EXPECT_EQ(listing.Cell(end, kIdentification), "Next IFD offset");
    EXPECT_EQ(listing.Cell(end, kValue), "0");
    ++end;
  }
  EXPECT_EQ(listing.Cell(end, kIdentification), "End Maker Note IFD");
  EXPECT_EQ(listing.Cell(end + 1, kIdentification), "End Exif IFD");

  const RowFacts facts = listing.rows.Facts(count + 2);
  const DirectoryFacts* directory = listing.rows.Directory(facts.directory);
  ASSERT_NE(directory, nullptr);
  EXPECT_EQ(directory->path, kNotePath);
  EXPECT_EQ(directory->offset, file.note.directory);
  EXPECT_EQ(directory->base, file.note.base);
  EXPECT_EQ(directory->littleEndian, form.littleEndian);
  EXPECT_TRUE(directory->note.present);
  EXPECT_EQ(directory->note.start, file.note.offset);
  EXPECT_EQ(directory->note.length, file.note.size);
  EXPECT_EQ(directory->note.form, noteCase.name);
  EXPECT_EQ(directory->note.shift, 0);
  ASSERT_TRUE(facts.hasValues);
  EXPECT_EQ(facts.values.start, file.note.values);
  EXPECT_FALSE(facts.values.outsideNote);
  EXPECT_EQ(listing.rows.Facts(header).kind, RowKind::kNoteHeader);
}

// The header rows of the forms that have more than a signature.
TEST(MakerNoteHeader, EmbeddedTiffHeaderByteOrderMarkVersionAndDirectoryOffset) {
  const auto rowsFrom = [](const TestListing& listing) {
    std::vector<std::string> rows;
    for (std::size_t row = listing.Find("Maker note header"); row < listing.rows.RowCount(); ++row) {
      if (listing.Cell(row, kIdentification) == "Number of tags") break;
      rows.push_back(listing.Line(row));
    }
    return rows;
  };
  const MakerNoteForm nikon = FormOf(kNikon, true);  // a big-endian note in a little-endian file
  const MakerNoteFile nikonFile = FileWithMakerNote(true, "NIKON", nikon, NoteEntries(false));
  const std::string at = HexText(nikonFile.note.offset);
  EXPECT_EQ(
      rowsFrom(ListWithNotes(nikonFile.bytes)),
      (std::vector<std::string>{at + "\t\t\t\t\tMaker note header\tNikon, own TIFF header, big-endian",
                                HexText(nikonFile.note.offset + 10) + "\t4D4D\t\t\t\tBig Endian\t",
                                HexText(nikonFile.note.offset + 12) + "\t02A\t\t\t\tTIFF identifier\t",
                                HexText(nikonFile.note.offset + 14) + "\t\t\t\t\tMaker note IFD offset\t8"}));

  const MakerNoteForm olympus = FormOf(kOlympus, false);
  const MakerNoteFile olympusFile = FileWithMakerNote(false, "OLYMPUS", olympus, NoteEntries(true));
  EXPECT_EQ(rowsFrom(ListWithNotes(olympusFile.bytes)),
            (std::vector<std::string>{
                HexText(olympusFile.note.offset) +
                    "\t\t\t\t\tMaker note header\tOlympus, new header, little-endian",
                HexText(olympusFile.note.offset + 8) + "\t4949\t\t\t\tLittle Endian\t",
                HexText(olympusFile.note.offset + 10) + "\t\t\t\t\tMaker note version\t03 00"}));

  const MakerNoteForm fujifilm = FormOf(kFujifilm, false);
  const MakerNoteFile fujifilmFile = FileWithMakerNote(false, "FUJIFILM", fujifilm, NoteEntries(true));
  EXPECT_EQ(rowsFrom(ListWithNotes(fujifilmFile.bytes)),
            (std::vector<std::string>{
                HexText(fujifilmFile.note.offset) + "\t\t\t\t\tMaker note header\tFujifilm, little-endian",
                HexText(fujifilmFile.note.offset + 8) + "\t\t\t\t\tMaker note IFD offset\tC"}));
}

// Some writers mark one byte order and write the directory in the other (a
// Pentax note marked "MM" in a little-endian file, written little-endian):
// the directory is read as written, and the header row says the mark
// disagrees. A directory that reads in neither order stays a block of bytes.
TEST(MakerNoteHeader, AMarkThatDisagreesWithTheDirectory) {
  for (const bool fileLittleEndian : {true, false}) {
    const MakerNoteForm form{Join({Text({"AOC\0", 4}), Mark(!fileLittleEndian)}), fileLittleEndian,
                             Base::kFile};
    const MakerNoteFile file =
        FileWithMakerNote(fileLittleEndian, "PENTAX Corporation", form, NoteEntries(fileLittleEndian));
    const TestListing listing = ListWithNotes(file.bytes);
    const std::size_t header = listing.Find("Maker note header");
    ASSERT_LT(header, listing.rows.RowCount());
    EXPECT_EQ(listing.Cell(header, kValue), "Pentax, AOC header, " + OrderText(fileLittleEndian) +
                                                " (marked " + OrderText(!fileLittleEndian) + ")");
    // The mark's row names the order the mark says.
    EXPECT_EQ(listing.Cell(header + 1, kIdentification), fileLittleEndian ? "Big Endian" : "Little Endian");
    const std::size_t count = listing.Find("Number of tags", header);
    ASSERT_LT(count, listing.rows.RowCount());
    EXPECT_EQ(listing.Cell(count, kValue), "3");
    EXPECT_EQ(listing.Cell(count + 1, kValue), "7");
  }
  // The count read either way does not fit the note.
  const MakerNoteForm garbage{Join({Text({"AOC\0", 4}), Mark(false)}), true, Base::kFile};
  const MakerNoteFile file = FileWithMakerNote(true, "PENTAX Corporation", garbage, {});
  const TestListing listing = ListWithNotes(file.bytes);
  EXPECT_EQ(listing.Find("Maker note header"), std::string::npos);
  EXPECT_NE(listing.Find("Maker note not in directory form"), std::string::npos);
}

// A note's signature wins over the make: a note of one maker's software can
// stand in another maker's file; and the make is matched without regard to
// case.
TEST(MakerNoteHeader, SignatureBeforeMake) {
  const MakerNoteFile nikonInCanon =
      FileWithMakerNote(true, "Canon", FormOf(kNikon, true), NoteEntries(false));
  const TestListing listing = ListWithNotes(nikonInCanon.bytes);
  EXPECT_EQ(listing.Cell(listing.Find("Maker note header"), kValue), "Nikon, own TIFF header, big-endian");
  const MakerNoteFile lowerCase = FileWithMakerNote(true, "canon", FormOf(kCanon, true), NoteEntries(true));
  const TestListing canon = ListWithNotes(lowerCase.bytes);
  EXPECT_EQ(canon.Cell(canon.Find("Maker note header"), kValue), "Canon, no header, little-endian");
}

// A Canon note whose offsets were written for another place: the first value
// would lie outside the note, so the header row says by how much the offsets
// seem shifted, and the values are read where they lie, the shift in the
// directory's base.
TEST(MakerNoteShift, OffsetsThatMissTheNoteSayByHowMuch) {
  // Values 80 bytes after where the offsets put them, and 4096 before.
  for (const std::int64_t shift : {80, -4096}) {
    for (const bool littleEndian : {true, false}) {
      const MakerNoteFile file = FileWithMakerNote(littleEndian, "Canon", FileOrderForm({}, littleEndian),
                                                   NoteEntries(littleEndian), false, 0, shift);
      const TestListing listing = ListWithNotes(file.bytes);
      ASSERT_TRUE(listing.outcome.Complete());
      const std::size_t header = listing.Find("Maker note header");
      EXPECT_EQ(listing.Cell(header, kValue), "Canon, no header, " + OrderText(littleEndian) +
                                                  "; offsets seem shifted by " + std::to_string(shift) +
                                                  " bytes");
      const std::size_t text = listing.Find("Focal length");  // tag 2 of the Canon dictionary
      EXPECT_EQ(listing.Cell(text - 1, kIdentification), "Camera settings");
      // The raw cell as stored; the values where they lie.
      EXPECT_EQ(listing.Cell(text, kValueOffset),
                Hex8Text(file.note.values - static_cast<std::uint64_t>(shift)));
      const RowFacts facts = listing.rows.Facts(text);
      EXPECT_FALSE(facts.values.outsideNote);
      EXPECT_EQ(facts.values.start, file.note.values);
      const DirectoryFacts* directory = listing.rows.Directory(facts.directory);
      EXPECT_EQ(directory->note.shift, shift);
      EXPECT_EQ(directory->base, static_cast<std::uint64_t>(shift));
    }
  }
  // Values that begin further after the directory than most makers put them
  // but inside the note are not a shift.
  const MakerNoteFile gap =
      FileWithMakerNote(true, "Canon", FileOrderForm({}, true), NoteEntries(true), false, 28);
  const TestListing listing = ListWithNotes(gap.bytes);
  EXPECT_EQ(listing.Cell(listing.Find("Maker note header"), kValue), "Canon, no header, little-endian");
}

// Every form whose offsets were written for another place (a rewrite moved
// the note and kept its offsets, or counted them from the other usual base)
// is read where its values lie, and says by how much they are shifted.
TEST_P(NoteForms, OffsetsWrittenForAnotherPlaceAreReadWhereTheValuesLie) {
  const auto [sample, fileLittleEndian] = GetParam();
  const testing::MakerNoteSample noteCase = testing::MakerNoteSamples(fileLittleEndian)[sample];
  const MakerNoteForm& form = noteCase.form;
  if (form.entryBased) GTEST_SKIP() << "each offset counts from its own entry: no base to shift";
  const std::vector<Entry> entries = NoteEntries(form.littleEndian);
  const MakerNoteFile sound = FileWithMakerNote(fileLittleEndian, noteCase.make, form, entries);
  // Offsets 4096 bytes too far, and offsets from the other usual base: the
  // file's for a note's own base, the note's start for the file's.
  const std::int64_t otherBase = form.base == Base::kFile ? static_cast<std::int64_t>(sound.note.offset)
                                                          : -static_cast<std::int64_t>(sound.note.base);
  for (const std::int64_t shift : {std::int64_t{-4096}, otherBase}) {
    const MakerNoteFile file =
        FileWithMakerNote(fileLittleEndian, noteCase.make, form, entries, false, 0, shift);
    const TestListing listing = ListWithNotes(file.bytes);
    ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
    const std::size_t header = listing.Find("Maker note header");
    ASSERT_NE(header, std::string::npos) << shift;
    EXPECT_EQ(listing.Cell(header, kValue), std::string(noteCase.name) + ", " + OrderText(form.littleEndian) +
                                                "; offsets seem shifted by " + std::to_string(shift) + " bytes");
    const std::size_t count = listing.Find("Number of tags", header);
    EXPECT_EQ(listing.Cell(count + 2, kValue), "inside the note");
    const RowFacts facts = listing.rows.Facts(count + 2);
    EXPECT_EQ(facts.values.start, file.note.values);
    EXPECT_FALSE(facts.values.outsideNote);
    EXPECT_EQ(listing.rows.Directory(facts.directory)->note.shift, shift);
  }
}

// A footer that names an offset past the end of the file says so, and no
// shift is taken from it.
TEST(MakerNoteShift, AFooterThatNamesAnOffsetPastTheEndOfTheFile) {
  for (const bool littleEndian : {true, false}) {
    const MakerNoteFile file = FileWithMakerNote(littleEndian, "Canon", testing::CanonNoteForm(littleEndian),
                                                 NoteEntries(littleEndian), false, 0, 0, 0xFFFFFFF0);
    const TestListing listing = ListWithNotes(file.bytes);
    ASSERT_TRUE(listing.outcome.Complete());
    const std::size_t header = listing.Find("Maker note header");
    EXPECT_EQ(listing.Cell(header, kValue), "Canon, no header, " + OrderText(littleEndian) +
                                                "; the footer names an offset past the end of the file");
    const MakerNoteFacts& facts = listing.rows.Directory(listing.rows.Facts(header).directory)->note;
    EXPECT_EQ(facts.shift, 0);
    EXPECT_TRUE(facts.writtenAtPastEnd);
    EXPECT_EQ(listing.Cell(listing.Find("Focal length"), kValue), "inside the note");
  }
}

// The footer of a Canon note says where it was first written; a note moved
// since, whose offsets were not rewritten, has them shifted by the move.
TEST(MakerNoteShift, AMovedCanonNoteSaysSoInItsFooter) {
  for (const bool littleEndian : {true, false}) {
    const MakerNoteForm form = testing::CanonNoteForm(littleEndian);
    // The note lies 32 bytes after where it was written, and its offsets
    // are those of the old place.
    MakerNoteFile file =
        FileWithMakerNote(littleEndian, "Canon", form, NoteEntries(littleEndian), false, 0, 32);
    const TiffBuilder note(littleEndian);
    const std::vector<std::uint8_t> writtenAt = note.Encode32({file.note.offset - 32});
    std::copy(writtenAt.begin(), writtenAt.end(), file.bytes.end() - 4);
    const TestListing listing = ListWithNotes(file.bytes);
    ASSERT_TRUE(listing.outcome.Complete());
    const std::size_t header = listing.Find("Maker note header");
    EXPECT_EQ(listing.Cell(header, kValue),
              "Canon, no header, " + OrderText(littleEndian) + "; offsets seem shifted by 32 bytes");
    EXPECT_EQ(listing.Line(header + 1), HexText(file.note.offset + file.note.size - 8) + "\t" +
                                            (littleEndian ? "4949" : "4D4D") + "\t\t\t\tMaker note footer\t" +
                                            HexText(file.note.offset - 32));
    const MakerNoteFacts& facts = listing.rows.Directory(listing.rows.Facts(header).directory)->note;
    EXPECT_EQ(facts.shift, 32);
    EXPECT_TRUE(facts.hasWrittenAt);
    EXPECT_EQ(facts.writtenAt, file.note.offset - 32);
  }
}

// A count that runs past the note's end: the entries that lie in the note
// are listed, the rest are not read, and the listing goes on after the note.
TEST(MakerNoteFaults, ACountThatRunsPastTheNote) {
  for (const bool littleEndian : {true, false}) {
    MakerNoteFile file =
        FileWithMakerNote(littleEndian, "Canon", FileOrderForm({}, littleEndian), NoteEntries(littleEndian));
    const TiffBuilder note(littleEndian);
    const std::vector<std::uint8_t> count = note.Encode16({400});
    std::copy(count.begin(), count.end(), file.bytes.begin() + file.note.directory);
    const TestListing listing = ListWithNotes(file.bytes);
    ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
    const std::size_t past = listing.Find("Directory runs past the end of the maker note");
    ASSERT_NE(past, std::string::npos);
    // The note holds its three entries, its next offset and 24 bytes of
    // values: five whole entries.
    EXPECT_EQ(listing.Cell(past - 6, kIdentification), "Number of tags");
    EXPECT_EQ(listing.Cell(past, kValue), "entries not listed: 395");
    EXPECT_EQ(listing.rows.Facts(past).kind, RowKind::kEntriesPastNote);
    EXPECT_EQ(listing.rows.Facts(past).start, file.note.directory + 2 + 5 * 12);
    EXPECT_EQ(listing.Cell(past + 1, kIdentification), "End Maker Note IFD");
    EXPECT_EQ(listing.Cell(past + 2, kIdentification), "End Exif IFD");
  }
}

// A note whose preview directory is the note's own directory is listed
// once: the pointer's block is one row.
TEST(MakerNoteFaults, ANotePointingAtItself) {
  const TiffBuilder note(false);
  std::vector<Entry> entries = NoteEntries(false);
  entries.insert(entries.begin() + 1, note.Long(0x11, {8}));  // the note's own directory
  const MakerNoteFile file = FileWithMakerNote(true, "NIKON", FormOf(kNikon, true), entries);
  const TestListing listing = ListWithNotes(file.bytes);
  ASSERT_TRUE(listing.outcome.Complete());
  const std::size_t preview = listing.Find("Preview IFD");
  ASSERT_NE(preview, std::string::npos);
  EXPECT_EQ(listing.Cell(preview + 1, kIdentification), "Directory already listed");
  EXPECT_EQ(listing.Cell(preview + 1, kValue), HexText(file.note.directory));
  EXPECT_EQ(listing.Cell(preview + 2, kTag), "2");

  // A Maker note entry that points at its own Exif directory: read as a
  // Canon note, whose dictionary has no pointer, it is listed once.
  TiffBuilder b(true);
  const std::uint32_t exif = b.AddIfd({b.RawField(kMakerNote, kUndefined, 0, 0)});
  b.SetFirstIfd(b.AddIfd({b.Ascii(kMake, "Canon"), b.Long(kExifPointer, {exif})}));
  b.SetEntry(exif, 0, 18, exif);
  const TestListing self = ListWithNotes(b.Bytes());
  ASSERT_TRUE(self.outcome.Complete());
  const std::size_t header = self.Find("Maker note header");
  ASSERT_NE(header, std::string::npos);
  EXPECT_EQ(self.Cell(header + 1, kAddress), HexText(exif));
  EXPECT_EQ(self.Cell(header + 2, kIdentification), "Unknown maker note tag");
  // Walking sub-IFDs, the Exif directory was listed already.
  const TestListing withSubIfds = ListWithNotes(b.Bytes(), true);
  ASSERT_TRUE(withSubIfds.outcome.Complete());
  const std::size_t entry = withSubIfds.Find("Manufacturer notes");
  EXPECT_EQ(withSubIfds.Cell(entry + 1, kIdentification), "Directory already listed");
  EXPECT_EQ(withSubIfds.Cell(entry + 1, kValue), HexText(exif));
}

// A directory inside a note that points outside it, or at bytes that are no
// directory, is not listed.
TEST(MakerNoteFaults, SubDirectoriesThatAreNotThere) {
  const TiffBuilder note(true);
  std::vector<Entry> entries = NoteEntries(true);
  // The note's header (12 bytes), count, five entries and next offset come
  // before its values: Equipment points at the text "inside the note".
  constexpr std::uint32_t kText = 12 + 2 + 5 * 12 + 4;
  entries.push_back(note.Long(0x2010, {kText}));
  entries.push_back(note.Long(0x2020, {0x100000}));
  const MakerNoteFile file = FileWithMakerNote(true, "OLYMPUS", FormOf(kOlympus, false), entries);
  ASSERT_EQ(file.note.values, file.note.offset + kText);
  const TestListing listing = ListWithNotes(file.bytes);
  ASSERT_TRUE(listing.outcome.Complete());
  const std::size_t equipment = listing.Find("Equipment");
  EXPECT_EQ(listing.Cell(equipment + 1, kIdentification), "Directory not plausible; not listed");
  EXPECT_EQ(listing.Cell(equipment + 1, kValue), HexText(file.note.values));
  EXPECT_EQ(listing.Cell(equipment + 2, kIdentification), "Camera settings");
  EXPECT_EQ(listing.Cell(equipment + 3, kIdentification), "Directory offset points outside the maker note");
  EXPECT_EQ(listing.Cell(equipment + 3, kValue), HexText(file.note.offset + 0x100000));
  EXPECT_EQ(listing.rows.Facts(equipment + 3).kind, RowKind::kOutsideNote);
}

// In a BigTIFF the Maker note entry has the BigTIFF layout; the note's own
// directory keeps the classic one.
TEST(MakerNoteLayout, ANoteInsideABigTiff) {
  for (const bool littleEndian : {true, false}) {
    const MakerNoteFile file = FileWithMakerNote(littleEndian, "Canon", FileOrderForm({}, littleEndian),
                                                 NoteEntries(littleEndian), true);
    const TestListing listing = ListWithNotes(file.bytes);
    ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
    const std::size_t entry = listing.Find("Manufacturer notes");
    EXPECT_EQ(listing.Cell(entry, kValueOffset), "00000000" + Hex8Text(file.note.offset));
    const std::size_t count = listing.Find("Number of tags", entry);
    EXPECT_EQ(listing.Cell(count, kAddress), HexText(file.note.directory));
    EXPECT_EQ(listing.Cell(count + 2, kAddress), HexText(file.note.directory + 2 + 12));
    EXPECT_EQ(listing.Cell(count + 2, kValueOffset), Hex8Text(file.note.values));
    EXPECT_EQ(listing.Cell(count + 2, kValue), "inside the note");
    EXPECT_EQ(listing.Cell(count + 4, kAddress), HexText(file.note.directory + 2 + 36));
    const DirectoryFacts* directory = listing.rows.Directory(listing.rows.Facts(count).directory);
    EXPECT_FALSE(directory->bigTiff);
  }
}

// A DNG keeps the camera's note in DNGPrivateData, with the original byte
// order and the offset the note had in the original file, whose offsets its
// values keep.
struct DngCopy {
  std::vector<std::uint8_t> bytes;
  std::uint32_t record = 0;
  std::uint32_t noteSize = 0;
};

DngCopy DngWithCanonNote(bool littleEndian, bool originalLittleEndian, std::uint32_t originalOffset) {
  // The note as it stood in the original file.
  TiffBuilder original(originalLittleEndian);
  original.Append(std::vector<std::uint8_t>(originalOffset - original.Size(), 0));
  const MakerNotePlace place =
      original.AddMakerNote(testing::CanonNoteForm(originalLittleEndian), NoteEntries(originalLittleEndian));
  const std::vector<std::uint8_t> note(original.Bytes().begin() + place.offset, original.Bytes().end());

  TiffBuilder b(littleEndian);
  b.SetFirstIfd(b.AddIfd({b.Ascii(kMake, "Canon"), b.RawField(kDngPrivateData, kByte, 0, 0)}));
  b.Align();
  const std::vector<std::uint8_t> record = testing::DngNoteRecord(note, originalLittleEndian, originalOffset);
  const std::uint32_t at = b.Append(record);
  b.SetEntry(8, 1, record.size(), at);
  return {b.Bytes(), at, static_cast<std::uint32_t>(note.size())};
}

TEST(MakerNoteDng, ACopyOfACanonNoteFindsItsValuesWhereTheCameraWroteThem) {
  for (const bool littleEndian : {true, false}) {
    const DngCopy dng = DngWithCanonNote(littleEndian, !littleEndian, 0x4000);
    const TestListing listing = ListWithNotes(dng.bytes);
    ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
    const std::size_t record = listing.Find("DNG maker note record");
    ASSERT_NE(record, std::string::npos);
    EXPECT_EQ(listing.Cell(record - 1, kIdentification), "DNG private data");
    const std::string mark = littleEndian ? "4D4D" : "4949";
    const std::string order = littleEndian ? "Big Endian" : "Little Endian";
    const std::vector<std::string> expected = {
        HexText(dng.record) + "\t\t\t\t\tDNG maker note record\tAdobe MakN",
        HexText(dng.record + 10) + "\t\t\t\t\tRecord length\t" + std::to_string(dng.noteSize + 6),
        HexText(dng.record + 14) + "\t" + mark + "\t\t\t\tOriginal byte order\t" + order,
        HexText(dng.record + 16) + "\t\t\t\t\tOriginal offset\t4000",
        HexText(dng.record + 20) + "\t\t\t\t\tMaker note header\tCanon, no header, " +
            OrderText(!littleEndian),
        HexText(dng.record + 20 + dng.noteSize - 8) + "\t" + mark + "\t\t\t\tMaker note footer\t4000",
        HexText(dng.record + 20) + "\t\t\t\t\tNumber of tags\t3"};
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(listing.Line(record + i), expected[i]);
    EXPECT_EQ(listing.Cell(record + 8, kValue), "inside the note");
    EXPECT_EQ(listing.Cell(record + 9, kValue), "1.5");
    const DirectoryFacts* directory = listing.rows.Directory(listing.rows.Facts(record + 6).directory);
    EXPECT_EQ(directory->path, "IFD0/MakerNote");
    // The original file's header would lie before this file's start: the
    // base wraps, and base + offset is still where the values lie.
    EXPECT_EQ(directory->base, std::uint64_t{dng.record} + 20 - 0x4000);
    EXPECT_EQ(directory->littleEndian, !littleEndian);
    EXPECT_EQ(directory->note.shift, 0);
    EXPECT_EQ(directory->note.writtenAt, 0x4000u);
    EXPECT_EQ(listing.Cell(record + 11, kIdentification), "End Maker Note IFD");
  }
}

// DNGPrivateData without the maker note record lists nothing below it.
TEST(MakerNoteDng, OtherPrivateDataListsNothing) {
  TiffBuilder b(true);
  b.SetFirstIfd(
      b.AddIfd({b.Ascii(kMake, "Canon"),
                b.Bytes(kDngPrivateData, kByte, Text(std::string_view("Adobe\0CRW something else", 24)))}));
  const TestListing listing = ListWithNotes(b.Bytes());
  ASSERT_TRUE(listing.outcome.Complete());
  EXPECT_EQ(listing.Lines(), ListBytes(b.Bytes()).Lines());
}

// A note not recognised, or whose directory does not fit it, or whose bytes
// the file does not hold, is one row with its length.
TEST(MakerNoteFaults, NotesNotInDirectoryForm) {
  const auto noteRows = [](const std::vector<std::uint8_t>& bytes) {
    const TestListing listing = ListWithNotes(bytes);
    EXPECT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
    std::vector<std::string> rows;
    const std::size_t first = listing.Find("Manufacturer notes") + 1;
    for (std::size_t row = first; row < listing.Find("End Exif IFD"); ++row)
      rows.push_back(listing.Line(row));
    return rows;
  };
  // Unknown signature and make.
  TiffBuilder unknown(true);
  const std::uint32_t exif =
      unknown.AddIfd({unknown.Bytes(kMakerNote, kUndefined, Text("HDRP\x02 some bytes"))});
  unknown.SetFirstIfd(unknown.AddIfd({unknown.Ascii(kMake, "Google"), unknown.Long(kExifPointer, {exif})}));
  const std::uint32_t at = exif + 2 + 12 + 4;
  EXPECT_EQ(noteRows(unknown.Bytes()),
            (std::vector<std::string>{HexText(at) + "\t\t\t\t\tMaker note not in directory form\t16 bytes"}));

  // A Nikon signature whose TIFF header is garbage.
  MakerNoteFile nikon = FileWithMakerNote(true, "NIKON", FormOf(kNikon, true), NoteEntries(false));
  nikon.bytes[nikon.note.offset + 12] = 0x2B;
  EXPECT_EQ(noteRows(nikon.bytes), (std::vector<std::string>{HexText(nikon.note.offset) +
                                                             "\t\t\t\t\tMaker note not in directory form\t" +
                                                             std::to_string(nikon.note.size) + " bytes"}));

  // A Canon note whose directory holds entries of no known type.
  MakerNoteFile garbage = FileWithMakerNote(true, "Canon", FileOrderForm({}, true), NoteEntries(true));
  for (std::size_t i = 0; i < 3; ++i) garbage.bytes[garbage.note.directory + 2 + 12 * i + 2] = 0x63;
  EXPECT_EQ(noteRows(garbage.bytes),
            (std::vector<std::string>{HexText(garbage.note.offset) +
                                      "\t\t\t\t\tMaker note not in directory form\t" +
                                      std::to_string(garbage.note.size) + " bytes"}));

  // A note past the end of the file: none of its bytes are there.
  MakerNoteFile cut = FileWithMakerNote(true, "Canon", FileOrderForm({}, true), NoteEntries(true));
  cut.bytes.resize(cut.note.offset);
  EXPECT_EQ(noteRows(cut.bytes),
            (std::vector<std::string>{HexText(cut.note.offset) +
                                      "\t\t\t\t\tMaker note not in directory form\t0 bytes"}));
  const TestListing cutListing = ListWithNotes(cut.bytes);
  EXPECT_EQ(cutListing.rows.Facts(cutListing.Find("Maker note not in directory form")).kind,
            RowKind::kNoteBytes);
}

// A note whose signature and make nothing knows, holding a directory at a
// small even offset: found by its shape, in either byte order, its offsets
// counting from the note's start or from the file's.
TEST(MakerNoteShape, ADirectoryOfAnUnknownFormIsFoundByItsShape) {
  struct Case {
    std::size_t at;  // bytes of header before the directory
    Base base;
    std::string_view says;
  };
  const std::vector<Case> cases = {
      {0, Base::kNote, "note + 0, offsets from the note's start"},
      {8, Base::kNote, "note + 8, offsets from the note's start"},
      {22, Base::kFile, "note + 22, offsets from the file's start"},
      {64, Base::kFile, "note + 64, offsets from the file's start"},
  };
  for (const Case& c : cases) {
    for (const bool fileLittleEndian : {true, false}) {
      for (const bool noteLittleEndian : {true, false}) {
        SCOPED_TRACE(std::string(c.says) + (fileLittleEndian ? ", LE file" : ", BE file") +
                     (noteLittleEndian ? ", LE note" : ", BE note"));
        std::vector<std::uint8_t> header = Text("ACME CAM");
        header.resize(c.at, 0xEE);
        const MakerNoteForm form{header, noteLittleEndian, c.base};
        const MakerNoteFile file =
            FileWithMakerNote(fileLittleEndian, "Acme", form, NoteEntries(noteLittleEndian));
        const TestListing listing = ListWithNotes(file.bytes);
        ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
        const std::size_t headerRow = listing.Find("Maker note header");
        ASSERT_NE(headerRow, std::string::npos);
        EXPECT_EQ(listing.Line(headerRow), HexText(file.note.offset) +
                                             "\t\t\t\t\tMaker note header\tform not recognised; directory found at " +
                                             std::string(c.says));
        EXPECT_EQ(listing.rows.Facts(headerRow).length, c.at);
        const std::size_t count = listing.Find("Number of tags", headerRow);
        EXPECT_EQ(listing.Cell(count, kAddress), HexText(file.note.directory));
        EXPECT_EQ(listing.Cell(count + 1, kValue), "7");
        EXPECT_EQ(listing.Cell(count + 2, kValue), "inside the note");
        EXPECT_EQ(listing.Cell(count + 3, kValue), "1.5");
        EXPECT_EQ(listing.Cell(count + 4, kIdentification), "Next IFD offset");
        const DirectoryFacts* directory = listing.rows.Directory(listing.rows.Facts(count).directory);
        EXPECT_EQ(directory->base, file.note.base);
        EXPECT_EQ(directory->littleEndian, noteLittleEndian);
        EXPECT_EQ(directory->note.form, "form not recognised");
        EXPECT_EQ(directory->note.shift, 0);
      }
    }
  }
}

// What is not found by its shape stays one block: a directory further in
// than the search looks, text, a single entry, entries of unknown types,
// values that lie nowhere in the file; and a note of a known signature
// whose directory does not read is not searched.
TEST(MakerNoteShape, NotesWithoutTheShapeOfADirectoryStayOneBlock) {
  const auto noteRow = [](const MakerNoteFile& file) {
    const TestListing listing = ListWithNotes(file.bytes);
    EXPECT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
    EXPECT_EQ(listing.Find("Maker note header"), std::string::npos);
    return listing.Cell(listing.Find("Manufacturer notes") + 1, kIdentification);
  };
  const std::string block = "Maker note not in directory form";
  const TiffBuilder note(true);
  std::vector<std::uint8_t> far = Text("ACME CAM");
  far.resize(66, 0);
  EXPECT_EQ(noteRow(FileWithMakerNote(true, "Acme", {far, true, Base::kNote}, NoteEntries(true))), block);
  const MakerNoteForm acme{Text("ACME CAM"), true, Base::kNote};
  EXPECT_EQ(noteRow(FileWithMakerNote(true, "Acme", acme, {note.Short(1, {7})})), block);
  MakerNoteFile unknownTypes = FileWithMakerNote(true, "Acme", acme, NoteEntries(true));
  unknownTypes.bytes[unknownTypes.note.directory + 2 + 12 + 2] = 0x63;
  EXPECT_EQ(noteRow(unknownTypes), block);
  MakerNoteFile nowhere = FileWithMakerNote(true, "Acme", acme, NoteEntries(true));
  const std::vector<std::uint8_t> farOffset = note.Encode32({0x7FFFFFF0});
  std::copy(farOffset.begin(), farOffset.end(), nowhere.bytes.begin() + nowhere.note.directory + 2 + 12 + 8);
  EXPECT_EQ(noteRow(nowhere), block);
  TiffBuilder text(true);
  const std::uint32_t exif = text.AddIfd(
      {text.Bytes(kMakerNote, kUndefined, Text("Version 1.0; quality fine; white balance auto; flash off"))});
  text.SetFirstIfd(text.AddIfd({text.Ascii(kMake, "Acme"), text.Long(kExifPointer, {exif})}));
  const TestListing textListing = ListWithNotes(text.Bytes());
  EXPECT_NE(textListing.Find(block), std::string::npos);
  // A Nikon signature with a broken TIFF header of its own.
  MakerNoteFile nikon = FileWithMakerNote(true, "NIKON", FormOf(kNikon, true), NoteEntries(false));
  nikon.bytes[nikon.note.offset + 12] = 0x2B;
  EXPECT_EQ(noteRow(nikon), block);
}

// A note known only by the make whose directory is not where the make's
// form puts it (another maker's note in the camera's file) is searched.
TEST(MakerNoteShape, ANoteOfAKnownMakeInAnotherFormIsFoundByItsShape) {
  const MakerNoteForm headed{Text("ACME CAM"), true, Base::kNote};
  const MakerNoteFile file = FileWithMakerNote(true, "Canon", headed, NoteEntries(true));
  const TestListing listing = ListWithNotes(file.bytes);
  EXPECT_EQ(listing.Cell(listing.Find("Maker note header"), kValue),
            "form not recognised; directory found at note + 8, offsets from the note's start");
}

// The whole listing of a note found by its shape and of a shifted note, as
// the desktop program saves it.
TEST(MakerNoteGolden, ANoteFoundByItsShapeAndAShiftedNote) {
  std::vector<std::uint8_t> header = Text("ACME CAM");
  header.resize(12, 0);
  const MakerNoteFile shape =
      FileWithMakerNote(false, "Acme", {header, true, Base::kFile}, NoteEntries(true));
  const TestListing shapeListing = ListWithNotes(shape.bytes);
  ASSERT_TRUE(shapeListing.outcome.Complete());
  ExpectGolden("notes-found-by-shape.tsv", SavedListing(shapeListing));

  // An Olympus note whose offsets count from the file's start, not the note's.
  const MakerNoteForm olympus = FormOf(kOlympus, true);
  const MakerNoteFile sound = FileWithMakerNote(true, "OLYMPUS", olympus, NoteEntries(false));
  const MakerNoteFile shifted = FileWithMakerNote(true, "OLYMPUS", olympus, NoteEntries(false), false, 0,
                                                  -static_cast<std::int64_t>(sound.note.offset));
  const TestListing shiftedListing = ListWithNotes(shifted.bytes);
  ASSERT_TRUE(shiftedListing.outcome.Complete());
  ExpectGolden("notes-shifted.tsv", SavedListing(shiftedListing));
}

// --sub-ifds and --maker-notes combine: a note in the Exif directory of a
// sub-IFD is listed in place.
TEST(MakerNoteLayout, ANoteInsideASubIfdsExif) {
  TiffBuilder b(true);
  const std::uint32_t exif = b.AddIfd({b.RawField(kMakerNote, kUndefined, 0, 0)});
  const std::uint32_t sub = b.AddIfd({b.Long(kExifPointer, {exif})});
  b.SetFirstIfd(b.AddIfd({b.Ascii(kMake, "Canon"), b.Long(330, {sub})}));
  const MakerNotePlace note = b.AddMakerNote(FileOrderForm({}, true), NoteEntries(true));
  b.SetEntry(exif, 0, note.size, note.offset);
  ListingLimits both;
  both.subIfds = true;
  both.makerNotes = true;
  const TestListing listing = ListBytes(b.Bytes(), both);
  ASSERT_TRUE(listing.outcome.Complete());
  const std::size_t count = listing.Find("Number of tags", listing.Find("Maker note header"));
  EXPECT_EQ(listing.rows.Directory(listing.rows.Facts(count).directory)->path, "IFD0/SubIFD0/Exif/MakerNote");
  EXPECT_EQ(ListWithNotes(b.Bytes()).Find("Maker note header"), std::string::npos);
}

}  // namespace
}  // namespace quorrin
