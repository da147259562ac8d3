// One file that holds every tag of the main, Exif and GPS dictionaries, and
// the numbers around them, listed and compared byte for byte with a listing
// checked by eye: a changed name or rendering shows as a changed line.
//
// To rewrite the golden listing after a deliberate change, run the test with
// QUORRIN_UPDATE_GOLDEN=1 and check the difference by eye before keeping it.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "listing/dictionary.h"
#include "listing/listing_text.h"
#include "support/golden.h"
#include "tags_test_support.h"

namespace quorrin::testing {
namespace {

using Entry = TiffBuilder::Entry;
using Range = std::pair<std::uint16_t, std::uint16_t>;

// The dictionaries' tag numbers and their neighbours, so that the numbers in
// the gaps show as unknown.
const std::vector<Range> kMainTags = {
    {254, 293},     {296, 342},     {512, 532},     {700, 700},     {32803, 32803},
    {33421, 33423}, {33432, 33432}, {33434, 33434}, {33723, 33723}, {34377, 34377},
    {34665, 34665}, {34675, 34675}, {34853, 34853}, {34857, 34859}, {34892, 34892},
    {37389, 37398}, {50706, 50742}, {50777, 50782}, {50826, 50835},
};
// Each pair is an inclusive first and last tag, so {34850, 34856} stands for seven entries. The
// ranges run upward and do not overlap, so the directories built from them list their tags in
// ascending order.
const std::vector<Range> kExifTags = {
    {33434, 33434}, {33437, 33437}, {34665, 34665}, {34850, 34856}, {36864, 36868},
    {37121, 37122}, {37377, 37398}, {37500, 37500}, {37510, 37510}, {37520, 37522},
    {40960, 40965}, {41483, 41496}, {41728, 41730}, {41985, 41996}, {42016, 42017},
};
// The range runs to 31, one past the last GPS value given below, so tag 31 is written as a filler
// entry that must list as unknown.
const std::vector<Range> kGpsTags = {{0, 31}};

// Copies the characters as bytes with no terminator. Callers pass a string_view with an explicit
// length where the text holds NUL bytes, as in the 13-byte "ASCII\0\0\0Hello", since a plain
// literal would stop at its first NUL.
std::vector<std::uint8_t> Text(std::string_view text) { return {text.begin(), text.end()}; }

// Builds one entry per tag of every range, in range order. A tag found in values takes that
// prepared entry, and any other tag gets a SHORT with count 1 and value 1, so the gaps appear as
// real entries that the listing must call unknown. A value whose tag lies in no range is never
// written.
std::vector<Entry> EntriesOf(const TiffBuilder& b, const std::vector<Range>& ranges,
                             const std::map<std::uint16_t, Entry>& values) {
  std::vector<Entry> entries;
  for (const auto& [first, last] : ranges) {
    // The counter is 32-bit so that a range ending at 65535 still ends: a 16-bit counter would
    // wrap to 0 and stay at or below last forever.
    for (std::uint32_t tag = first; tag <= last; ++tag) {
      const auto found = values.find(static_cast<std::uint16_t>(tag));
      entries.push_back(found != values.end() ? found->second
                                              : b.Short(static_cast<std::uint16_t>(tag), {1}));
    }
  }
  return entries;
}

// Builds the test file in the chosen byte order. The Exif and GPS directories are added first so
// that their offsets exist. The main directory, whose 34665 and 34853 entries hold those offsets,
// is added last and becomes the first directory. One builder b makes every entry, so all of them
// share its byte order.
std::vector<std::uint8_t> EveryTagFile(bool littleEndian) {
  TiffBuilder b(littleEndian);
  // The prepared Exif entries, looked up by tag when EntriesOf walks kExifTags.
  std::map<std::uint16_t, Entry> exifValues;
  for (const Entry& e : std::vector<Entry>{
           b.Rational(33434, {{1, 250}}),
           b.Rational(33437, {{28, 10}}),
           b.Long(34665, {8}),
           b.Short(34850, {7}),
           b.Ascii(34852, "Sensitivity"),
           b.Short(34855, {400, 800}),
           b.Bytes(36864, 7, Text("0232")),
           b.Ascii(36867, "2026:12:13 10:00:00"),
           b.Ascii(36868, "2026:12:13 10:00:01"),
           b.Bytes(37121, 7, {1, 2, 3, 0}),
           b.Rational(37122, {{4, 1}}),
           b.SRational(37377, {{8, 1}}),
           b.Rational(37378, {{5, 1}}),
           b.SRational(37379, {{-3, 2}}),
           b.SRational(37380, {{-1, 3}}),
           b.Rational(37381, {{3, 1}}),
           b.Rational(37382, {{15, 10}}),
           b.Short(37383, {5}),
           b.Short(37384, {13}),
           b.Short(37385, {93}),
           b.Rational(37386, {{50, 1}}),
           b.Rational(37387, {{2, 1}}),
           b.Rational(37390, {{3000, 1}}),
           b.Short(37396, {10, 20, 30, 40}),
           b.Rational(37397, {{3, 2}}),
           b.Bytes(37500, 7, Text("Maker note")),
           b.Bytes(37510, 7, Text(std::string_view("ASCII\0\0\0Hello", 13))),
           b.Ascii(37520, "123"),
           b.Ascii(37521, "45"),
           b.Ascii(37522, "6"),
           b.Bytes(40960, 7, Text("0100")),
           b.Short(40961, {65535}),
           b.Long(40962, {4032}),
           b.Long(40963, {3024}),
           b.Ascii(40964, "AUDIO001.WAV"),
           b.Long(40965, {8}),
           b.Rational(41483, {{2, 1}}),
           b.Rational(41486, {{3000, 1}}),
           b.Rational(41487, {{1500, 1}}),
           b.Short(41488, {3}),
           b.Short(41492, {1000, 750}),
           b.Rational(41493, {{200, 1}}),
           b.Short(41495, {8}),
           b.Bytes(41728, 7, {3}),
           b.Bytes(41729, 7, {1}),
           b.Bytes(41730, 7, {0, 2, 0, 2, 0, 1, 1, 2}),
           b.Short(41985, {1}),
           b.Short(41986, {2}),
           b.Short(41987, {1}),
           b.Rational(41988, {{3, 2}}),
           b.Short(41989, {28}),
           b.Short(41990, {3}),
           b.Short(41991, {4}),
           b.Short(41992, {2}),
           b.Short(41993, {1}),
           b.Short(41994, {0}),
           b.Short(41996, {3}),
           b.Ascii(42016, "0123456789ABCDEF0123456789ABCDEF"),
       }) {
    // Assignment by tag, so a tag listed twice would keep only its last entry.
    exifValues[e.tag] = e;
  }
  // The prepared GPS entries, looked up the same way against kGpsTags.
  std::map<std::uint16_t, Entry> gpsValues;
  for (const Entry& e : std::vector<Entry>{
           b.Bytes(0, 1, {2, 3, 0, 0}),
           b.Ascii(1, "N"),
           b.Rational(2, {{34, 1}, {3, 1}, {3459, 100}}),
           b.Ascii(3, "W"),
           b.Rational(4, {{84, 1}, {40, 1}, {5421, 100}}),
           b.Bytes(5, 1, {0}),
           b.Rational(6, {{2610165, 10000}}),
           b.Rational(7, {{14, 1}, {24, 1}, {45, 1}}),
           b.Ascii(8, "07"),
           b.Ascii(9, "A"),
           b.Ascii(10, "3"),
           b.Rational(11, {{12, 10}}),
           b.Ascii(12, "K"),
           b.Rational(13, {{0, 1}}),
           b.Ascii(14, "T"),
           b.Rational(15, {{1438, 10}}),
           b.Ascii(16, "M"),
           b.Rational(17, {{2705, 10}}),
           b.Ascii(18, "WGS-84"),
           b.Ascii(19, "S"),
           b.Rational(20, {{33, 1}, {51, 1}, {54, 1}}),
           b.Ascii(21, "E"),
           b.Rational(22, {{151, 1}, {12, 1}, {5, 10}}),
           b.Ascii(23, "M"),
           b.Rational(24, {{90, 1}}),
           b.Ascii(25, "N"),
           b.Rational(26, {{12, 4}}),
           b.Bytes(27, 7, Text(std::string_view("ASCII\0\0\0GPS", 11))),
           b.Bytes(28, 7, Text(std::string_view("ASCII\0\0\0Area", 12))),
           b.Ascii(29, "2026:12:13"),
           b.Short(30, {1}),
       }) {
    gpsValues[e.tag] = e;
  }
  // AddIfd returns the offset of the directory it adds. These two must come before the main
  // directory so that its pointer entries can carry their offsets.
  const std::uint32_t exif = b.AddIfd(EntriesOf(b, kExifTags, exifValues));
  const std::uint32_t gps = b.AddIfd(EntriesOf(b, kGpsTags, gpsValues));

  // Besides the tags' own values, the 34665 and 34853 entries below carry the Exif and GPS offsets
  // from above.
  std::map<std::uint16_t, Entry> mainValues;
  for (const Entry& e : std::vector<Entry>{
           b.Long(254, {0}),
           b.Long(256, {4032}),
           b.Long(257, {3024}),
           b.Short(258, {16, 16, 16}),
           b.Short(259, {32773}),
           b.Short(262, {32803}),
           b.Ascii(269, "Document"),
           b.Ascii(270, "Description"),
           b.Ascii(271, "Maker"),
           b.Ascii(272, "Model 1"),
           b.Long(273, {0x1000}),
           b.Short(274, {6}),
           b.Short(277, {3}),
           b.Long(278, {3024}),
           b.Long(279, {36578304}),
           b.Rational(282, {{300, 1}}),
           b.Rational(283, {{150, 1}}),
           b.Short(284, {2}),
           b.Ascii(285, "Page"),
           b.Short(296, {2}),
           b.Ascii(305, "Quorrin 2.0.3"),
           b.Ascii(306, "2026:12:13 10:00:00"),
           b.Ascii(315, "Artist"),
           b.Ascii(316, "Host"),
           b.Rational(318, {{3127, 10000}, {329, 1000}}),
           b.Rational(319, {{64, 100}, {33, 100}, {3, 10}, {6, 10}, {15, 100}, {6, 100}}),
           b.Rational(529, {{299, 1000}, {587, 1000}, {114, 1000}}),
           b.Rational(532, {{0, 1}, {255, 1}, {128, 1}, {255, 1}, {128, 1}, {255, 1}}),
           b.Ascii(33432, "Copyright"),
           b.Long(34665, {exif}),
           b.Long(34853, {gps}),
           b.Ascii(37394, "Unclassified"),
           b.Ascii(37395, "History"),
           b.Bytes(37398, 1, {1, 0, 0, 0}),
           b.Bytes(50706, 1, {1, 4, 0, 0}),
           b.Bytes(50707, 1, {1, 1, 0, 0}),
           b.Ascii(50708, "Unique camera"),
           b.Ascii(50709, "Localized camera"),
           b.SRational(50721, {{1, 1}, {-1, 2}, {1, 4}, {-1, 8}, {3, 2}, {0, 1}, {1, 3}, {-2, 3}, {5, 4}}),
           b.SRational(
               50722, {{9, 10}, {-3, 10}, {-1, 10}, {-4, 10}, {13, 10}, {1, 10}, {-1, 10}, {2, 10}, {4, 10}}),
           b.SRational(50723, {{1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}}),
           b.Rational(50727, {{1, 1}, {1, 1}, {1, 1}}),
           b.Rational(50728, {{4489, 10000}, {1, 1}, {5409, 10000}}),
           b.Rational(50729, {{3127, 10000}, {329, 1000}}),
           b.SRational(50730, {{-1, 2}}),
           b.Rational(50731, {{4, 3}}),
           b.Rational(50732, {{3, 2}}),
           b.Rational(50734, {{1, 1}}),
           b.Ascii(50735, "SN-0042"),
           b.Rational(50736, {{24, 1}, {70, 1}, {28, 10}, {28, 10}}),
           b.Short(50778, {17}),
           b.Short(50779, {21}),
           b.Ascii(50827, "IMG_0001.CR2"),
           b.Long(50829, {0, 0, 3024, 4032}),
       }) {
    mainValues[e.tag] = e;
  }
  // The main directory is added last and set as the first directory, the one the listing starts
  // from and from which it reaches the Exif and GPS directories.
  b.SetFirstIfd(b.AddIfd(EntriesOf(b, kMainTags, mainValues)));
  return b.Bytes();
}

TEST(EveryTag, ListingMatchesTheGoldenListing) {
  // Only the little-endian file is kept as golden; the big-endian file is checked against it row
  // by row in BothByteOrdersShowTheSameValues.
  const TestListing listing = ListBytes(EveryTagFile(true));
  // A listing that stops ends the test here with the outcome's message, before the golden
  // comparison could report the stop as a long difference.
  ASSERT_TRUE(listing.outcome.Complete()) << listing.outcome.Message();
  ExpectGolden("every-tag.tsv", SavedListing(listing));
}

// Every row of each dictionary is in the file, in the directory of its
// kind, named as its row names it; the tags the dictionaries lack show as
// unknown.
TEST(EveryTag, FileHoldsEveryTagOfEachDictionary) {
  const TestListing listing = ListBytes(EveryTagFile(true));
  std::map<std::string, std::map<std::int64_t, std::string>> listed;  // directory path: tag, name
  for (std::size_t r = 0; r < listing.rows.RowCount(); ++r) {
    const RowFacts facts = listing.rows.Facts(r);
    // Only entry rows carry a tag and a name; every other row kind is skipped.
    if (facts.kind != RowKind::kEntry) continue;
    const DirectoryFacts* directory = listing.rows.Directory(facts.directory);
    ASSERT_NE(directory, nullptr);
    const std::string name = listing.Cell(r, kIdentification);
    // Gap tags are left out, so any gap tag that the listing did name would appear as an extra tag
    // in the comparison below.
    if (name.starts_with("Unknown ")) continue;
    // The Tag cell is read as a decimal number.
    listed[directory->path][std::stoll(listing.Cell(r, kTag))] = name;
  }
  // Each dictionary is paired with the directory path it is listed under, so a known tag listed in
  // the wrong kind of directory shows up as missing from its table.
  const std::vector<std::pair<std::string, const tags::Dictionary*>> dictionaries = {
      {"IFD0", &tags::kMainDictionary},
      {"IFD0/Exif", &tags::kExifDictionary},
      {"IFD0/GPS", &tags::kGpsDictionary}};
  for (const auto& [path, dictionary] : dictionaries) {
    std::map<std::int64_t, std::string> table;
    // Both sides are maps from tag to name, so the comparison is exact both ways: a missing, extra
    // or renamed tag fails it.
    for (const tags::TagInfo& info : dictionary->tags) table[info.tag] = std::string(info.name);
    // Indexing listed inserts an empty map for a path that never appeared, so a missing directory
    // fails this check instead of the lookup.
    EXPECT_EQ(listed[path], table) << path;
  }
}

// The same file in big-endian order names and renders every entry alike.
TEST(EveryTag, BothByteOrdersShowTheSameValues) {
  const TestListing little = ListBytes(EveryTagFile(true));
  const TestListing big = ListBytes(EveryTagFile(false));
  // Rows are compared by index, so both listings must have the same number of rows before the loop
  // can pair them.
  ASSERT_EQ(little.rows.RowCount(), big.rows.RowCount());
  for (std::size_t r = 2; r < little.rows.RowCount(); ++r) {
    // The Address column is compared too, so both byte orders must place each entry at the same
    // offset.
    for (int column : {kAddress, kTag, kType, kCount, kIdentification, kValue}) {
      EXPECT_EQ(little.Cell(r, column), big.Cell(r, column)) << "row " << r << " column " << column;
    }
  }
}

}  // namespace
}  // namespace quorrin::testing
