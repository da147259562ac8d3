// quorrin-list as a whole process: its output byte for byte, its messages
// and its exit status.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "listing/tag_numbers.h"
#include "support/run_lister.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using testing::ListerRun;
using testing::RunLister;
using testing::TiffBuilder;

// Each test writes into a directory under the temp path, named by the process id and removed whole
// afterwards.
class ListerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("quorrin-cli-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }

  // This returns the full path, which the JSON "path" field repeats verbatim, while "File:" lines
  // show only the name.
  std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
    const std::filesystem::path path = dir_ / name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path.string();
  }

  std::filesystem::path dir_;
};

// The header takes 8 bytes and the count sits at 8, so the two 12-byte entries start at 0xA and
// 0x16, and the next-IFD offset is at 0x22. "tab\there" is 8 characters plus a NUL, count 9, too
// long for the field, so it lies just after the directory at 0x22 + 4 = 0x26. The LONG 256 fits
// and shows as 00000100.
TEST_F(ListerTest, PrintsTheSavedListingByteForByte) {
  TiffBuilder b;
  b.AddIfd({b.Long(1000, {256}), b.Ascii(1001, "tab\there")});
  const std::string file = Write("small.tif", b.Bytes());
  const ListerRun run = RunLister({file});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            "File: small.tif\n"
            " \n"
            "Address\tTag\tType\tCount\tV/Off.\tIdentification\tValue\n"
            "0\t4949\t\t\t\tLittle Endian\t\n"
            "2\t2A0\t\t\t\tTIFF identifier\t\n"
            "4\t\t\t\t\tFirst IFD offset\t8\n"
            "8\t\t\t\t\tNumber of tags\t2\n"
            "A\t1000\t4\t1\t00000100\tUnknown tag\t\n"
            "16\t1001\t2\t9\t00000026\tUnknown tag\t\n"
            "22\t\t\t\t\tNext IFD offset\t0\n");
}

// The directory names itself as next, so the walk stops with status 1. Its 10-byte value ("say
// \"hi\"\\" plus a NUL) lies at 8 + 2 + 12 + 4 = 26, so the entry is at 10 with length 12 and the
// file is 36 bytes.
TEST_F(ListerTest, JsonHasTheRowsAndTheStop) {
  TiffBuilder b;
  const std::uint32_t ifd = b.AddIfd({b.Ascii(1000, "say \"hi\"\\")});
  b.SetNextIfd(ifd, ifd);
  const std::string file = Write("loop.tif", b.Bytes());
  const ListerRun run = RunLister({"--format", "json", file});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("{\"file\":\"loop.tif\",\"path\":\"" + file + "\",\"rows\":[\n{\"address\":\"0\",\"tag\":\"4949\""),
            std::string::npos);
  EXPECT_NE(run.out.find("\"tag\":\"1000\",\"type\":\"2\",\"count\":\"10\",\"valueOffset\":\"0000001A\","
                         "\"identification\":\"Unknown tag\",\"value\":\"\",\"bad\":false,"
                         "\"at\":{\"kind\":\"entry\",\"start\":10,\"length\":12,\"directory\":\"IFD0\","
                         "\"values\":{\"start\":26,\"length\":10,\"pastEnd\":0}}}"),
            std::string::npos);
  // The stop reason and file facts close the object after the rows.
  EXPECT_TRUE(run.out.ends_with(
      "\n],\"stop\":\"The IFD chain returns to a directory already listed. Processing has stopped.\","
      "\"size\":36,\"layout\":\"classic\",\"byteOrder\":\"II\"}\n"));
}

// The missing file and the looping file each add one stderr line in argument order, the loop file
// is still listed, and the good one after them is too; the status is 1 overall.
TEST_F(ListerTest, ReportsEachFailureAndListsTheOtherFiles) {
  TiffBuilder good;
  const std::string goodFile = Write("good.tif", good.Bytes());
  TiffBuilder loop;
  const std::uint32_t ifd = loop.AddIfd({});
  loop.SetNextIfd(ifd, ifd);
  const std::string loopFile = Write("loop.tif", loop.Bytes());
  const std::string missing = (dir_ / "missing.tif").string();

  const ListerRun run = RunLister({missing, loopFile, goodFile});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "quorrin-list: " + missing + ": No such file or directory\n" +
                         "quorrin-list: " + loopFile +
                         ": The IFD chain returns to a directory already listed. Processing has stopped.\n");
  EXPECT_NE(run.out.find("File: loop.tif\n"), std::string::npos);
  EXPECT_NE(run.out.find("File: good.tif\n"), std::string::npos);
}

// No arguments, an unknown format and an unknown option each exit with 2; version and help exit
// with 0.
TEST_F(ListerTest, UsageVersionAndHelp) {
  EXPECT_EQ(RunLister({}).status, 2);
  EXPECT_EQ(RunLister({"--format", "xml", "x.tif"}).status, 2);
  EXPECT_EQ(RunLister({"--bogus"}).status, 2);
  const ListerRun version = RunLister({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "quorrin-list 2.0.3\n");
  const ListerRun help = RunLister({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Usage: quorrin-list [--format tsv|json] [--sub-ifds] [--maker-notes] FILE..."),
            std::string::npos);
  EXPECT_NE(help.out.find("quorrin-list --map [--map-all] [--format tsv|json] FILE..."), std::string::npos);
}

// --map prints the map in place of the listing, of each file in turn; a walk
// that stops still prints its map, and says why as a listing does.
TEST_F(ListerTest, MapsEachFileInEitherForm) {
  TiffBuilder b;
  // The 8 strip bytes land at 0x8, right after the header, split into two strips of 4 at 0x8 and
  // 0xC.
  const std::uint32_t strips = b.Append(std::vector<std::uint8_t>(8, 1));
  // The directory sits at 0x10 with entries at 0x12 and 0x1E and next offset at 0x2A, so the
  // offsets array is at 0x2E and the counts at 0x36, ending at 62. This is the Size the map prints
  // and the 0x2E in its From column.
  const std::uint32_t ifd = b.AddIfd({b.Long(273, {strips, strips + 4}), b.Long(279, {4, 4})});
  b.SetNextIfd(ifd, ifd);
  const std::string loop = Write("loop.tif", b.Bytes());
  // An empty builder writes only the 8-byte header, so its map has one range.
  const std::string good = Write("good.tif", TiffBuilder().Bytes());

  const ListerRun tsv = RunLister({"--map", loop, good});
  EXPECT_EQ(tsv.status, 1);
  EXPECT_EQ(tsv.err, "quorrin-list: " + loop +
                         ": The IFD chain returns to a directory already listed. Processing has stopped.\n");
  EXPECT_TRUE(tsv.out.starts_with(
      "File: loop.tif\nSize: 62\n \nStart\tEnd\tLength\tKind\tDirectory\tLabel\tFrom\tPast end\n"
      "0x0\t0x7\t8\theader\t\tHeader\t\t\n0x8\t0xF\t8\tstrips\tIFD0\tStrips 0-1\t0x2E\t\n"))
      << tsv.out;
  EXPECT_NE(tsv.out.find("File: good.tif\nSize: 8\n"), std::string::npos);
  // No "Address" column header shows that the listing is not printed alongside the map.
  EXPECT_EQ(tsv.out.find("Address\t"), std::string::npos);

  // --map-all alone yields the map, with the merged "Strips 0-1" split into one range per strip,
  // each with its own From offset 0x2E and 0x32.
  const ListerRun all = RunLister({"--map-all", loop});
  EXPECT_NE(all.out.find("\n0x8\t0xB\t4\tstrips\tIFD0\tStrip 0\t0x2E\t\n0xC\t0xF\t4\tstrips\tIFD0\tStrip 1\t0x32\t\n"),
            std::string::npos)
      << all.out;

  const ListerRun json = RunLister({"--format", "json", "--map", good});
  EXPECT_EQ(json.status, 0);
  EXPECT_TRUE(json.out.starts_with(
      "{\"file\":\"good.tif\",\"path\":\"" + good + "\",\"size\":8,\"stop\":null,\"ranges\":[\n"
      "{\"start\":0,\"length\":8,\"kind\":\"header\",\"directory\":\"\",\"label\":\"Header\"}\n]"))
      << json.out;

  // A missing file still gives status 1 but puts no map header on stdout.
  const ListerRun missing = RunLister({"--map", (dir_ / "missing.tif").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
}

TEST_F(ListerTest, ListsSubIfdsOnRequestInEitherFormat) {
  TiffBuilder b;
  const std::uint32_t sub = b.AddIfd({b.Long(256, {1})});
  // The sub-directory is written first; the directory pointing to it through the SubIFDs tag is
  // then made first in the chain.
  b.SetFirstIfd(b.AddIfd({b.Long(tag::kSubIfds, {sub})}));
  const std::string path = Write("sub-ifds.tif", b.Bytes());
  const ListerRun tsv = RunLister({"--sub-ifds", path});
  EXPECT_EQ(tsv.status, 0);
  EXPECT_NE(tsv.out.find("\tEnd Sub IFD\t"), std::string::npos);
  const ListerRun json = RunLister({"--format", "json", "--sub-ifds", path});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"End Sub IFD\""), std::string::npos);
  EXPECT_EQ(RunLister({path}).out.find("End Sub IFD"), std::string::npos);
}

TEST_F(ListerTest, ListsMakerNotesOnRequestWithSubIfdsAndInEitherFormat) {
  // A Nikon note in the Exif directory of a sub-IFD.
  const testing::MakerNoteSample nikon = testing::MakerNoteSamples(true)[1];
  const TiffBuilder note(nikon.form.littleEndian);
  TiffBuilder b;
  // The maker-note entry starts with count 0 and no offset; it is patched below once the note's
  // place is known.
  const std::uint32_t exif = b.AddIfd({TiffBuilder::Raw(37500, kUndefined, 0, {})});
  const std::uint32_t sub = b.AddIfd({b.Long(34665, {exif})});
  // Tag 330 in IFD0 points to the sub-directory, whose tag 34665 points to the Exif directory, so
  // the note is reached only through a sub-IFD.
  b.SetFirstIfd(b.AddIfd({b.Ascii(271, "NIKON"), b.Long(330, {sub})}));
  const testing::MakerNotePlace place = b.AddMakerNote(nikon.form, {note.Short(2, {100, 200})});
  // Entry 0 of the Exif directory gets the note's size as its count and the note's offset as its
  // value field.
  b.SetEntry(exif, 0, place.size, place.offset);
  const std::string path = Write("note.nef", b.Bytes());

  const ListerRun both = RunLister({"--sub-ifds", "--maker-notes", path});
  EXPECT_EQ(both.status, 0);
  EXPECT_NE(both.out.find("\tMaker note header\tNikon, own TIFF header, big-endian\n"), std::string::npos);
  // ISO is two SHORTs, 100 and 200, which fit in the field, so V/Off. shows 100 as 00000064.
  EXPECT_NE(both.out.find("\t2\t3\t2\t00000064\tISO\t100,200\n"), std::string::npos);
  EXPECT_NE(both.out.find("\tEnd Maker Note IFD\t\n"), std::string::npos);
  const ListerRun json = RunLister({"--format", "json", "--maker-notes", "--sub-ifds", path});
  EXPECT_EQ(json.status, 0);
  EXPECT_NE(json.out.find("\"directory\":\"IFD0/SubIFD0/Exif/MakerNote\""), std::string::npos);
  // Either option alone lists no note here.
  EXPECT_EQ(RunLister({"--sub-ifds", path}).out.find("Maker note header"), std::string::npos);
  // The note is reached through a sub-IFD, so --maker-notes without --sub-ifds never reaches it.
  EXPECT_EQ(RunLister({"--maker-notes", path}).out.find("Maker note header"), std::string::npos);
}

}  // namespace
}  // namespace quorrin
