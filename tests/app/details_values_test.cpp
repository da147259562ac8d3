// Every value of an entry in the details pane: the type by name, each value
// decoded by its type in either byte order and layout, the cap on the bytes
// read, values past the end of the file, and the names later documents give.

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <bit>

#include "app_test_support.h"
#include "listing/dictionary.h"
#include "listing/tag_numbers.h"
#include "tags/later_names.h"
#include "tags/value_tables.h"

using namespace quorrin;
using namespace quorrin::testing;

namespace {

using Entry = TiffBuilder::Entry;

// One directory with an entry of each kind of value, and an Exif directory
// with an offset-time tag.
std::vector<std::uint8_t> ValuesFile(bool littleEndian, bool bigTiff) {
  // Each data row picks the byte order and whether the file is BigTIFF, so the same entries are
  // checked in every layout.
  TiffBuilder tiff(littleEndian, bigTiff);
  // The Exif directory is added first so that its offset is known when the main directory's 34665
  // entry points at it.
  const std::uint32_t exif = tiff.AddIfd({tiff.Ascii(36881, "+01:00")});
  // The value bytes hold the bit pattern of -2.5, so "-2.5" shows only if the pane reads them as a
  // DOUBLE.
  const Entry doubleEntry{51, kDouble, 1, tiff.Encode64({std::bit_cast<std::uint64_t>(-2.5)})};
  // Tag 52553 takes its later name from the main table; the last test requires the Exif table to
  // have no name for it.
  const Entry floatEntry{52553, kFloat, 1, tiff.Encode32({std::bit_cast<std::uint32_t>(1.5F)})};
  // The entries are listed in ascending tag order, so none is marked out of order. 273 holds nine
  // values to test the wrap after eight per line. 305's five characters plus the closing NUL give
  // "Values: 6".
  const std::uint32_t main = tiff.AddIfd({
      tiff.SRational(50, {{-7, 2}}),
      doubleEntry,
      tiff.Bytes(52, kUndefined, {0x49, 0x2A, 0xFF, 0x00, 0x10}),
      tiff.RawWord(53, 99, 1, 0),
      tiff.Short(258, {8, 16, 32, 65535}),
      tiff.Short(259, {8}),
      tiff.Long(273, {8, 1032, 2056, 70000, 5, 6, 7, 8, 9}),
      tiff.Rational(282, {{72, 1}, {1, 4}, {5, 0}}),
      tiff.Ascii(305, std::string_view("ab\0cd", 5)),
      tiff.Long(34665, {exif}),
      floatEntry,
  });
  // The Exif directory was added before this one, so the header is pointed at the main directory
  // explicitly.
  tiff.SetFirstIfd(main);
  return tiff.Bytes();
}

}  // namespace

class DetailsValuesTest : public QObject {
  Q_OBJECT

 private:
  // One folder serves every test of the object; each listing rewrites "values.tif" in it.
  QTemporaryDir dir_;
  FakeDialogs dialogs_;

  std::unique_ptr<WinList> ListedWindow(const std::vector<std::uint8_t>& bytes) {
    auto window = ShownListing(dialogs_, WriteTestFile(dir_, "values.tif", bytes));
    // The details pane is opened before any row is chosen, so DetailsOf only has to select a row.
    window->ShowDetails(true);
    return window;
  }
  // The details of the first entry with tag.
  static QString DetailsOf(WinList& window, std::uint16_t tag) {
    // Scans for the first entry row whose tag cell matches. When none matches it returns a message
    // instead of failing, so QVERIFY2 prints what was looked for.
    const RowStore& rows = window.Model().Store();
    for (std::size_t row = 0; row < rows.RowCount(); ++row) {
      if (rows.Facts(row).kind == RowKind::kEntry && rows.Cell(row, kTag) == std::to_string(tag)) {
        window.SelectRow(row);
        return window.DetailsText()->toPlainText();
      }
    }
    return "no entry with tag " + QString::number(tag);
  }

 private slots:
  // Clears the stored layout so that the pane settings of one test do not carry over to the next.
  void init() { ForgetStoredLayout(); }
  // Eleven cases in three layouts give 33 rows.
  void everyValueIsDecodedByItsType_data() {
    QTest::addColumn<bool>("littleEndian");
    QTest::addColumn<bool>("bigTiff");
    QTest::addColumn<int>("tag");
    QTest::addColumn<QStringList>("shown");
    struct Case {
      const char* name;
      int tag;
      QStringList shown;
    };
    const Case cases[] = {
        {"SHORT array", 258, {"Type: SHORT (3)", "Values: 4", "  [0] 8  [1] 16  [2] 32  [3] 65535\n"}},
        {"LONG strip offsets",
         273,
         {"Type: LONG (4)", "Values: 9\n",
          "  [0] 8  [1] 1032  [2] 2056  [3] 70000  [4] 5  [5] 6  [6] 7  [7] 8\n", "  [8] 9\n"}},
        {"RATIONAL",
         282,
         {"Type: RATIONAL (5)", "  [0] 72/1 = 72\n", "  [1] 1/4 = 0.25\n", "  [2] 5/0 (no quotient"}},
        {"SRATIONAL negative", 50, {"Type: SRATIONAL (10)", "  [0] -7/2 = -3.5\n"}},
        {"DOUBLE", 51, {"Type: DOUBLE (12)", "  [0] -2.5\n"}},
        {"ASCII with NULs", 305, {"Type: ASCII (2)", "Values: 6", "  \"ab\\x00cd\\x00\"\n"}},
        {"UNDEFINED as hex", 52, {"Type: UNDEFINED (7)", "  [0]  49 2A FF 00 10\n"}},
        {"unknown type", 53, {"Type: 99 (an unknown type)", "not decoded"}},
        {"later value name", 259, {"Value 8: Deflate (name from a later document)"}},
        {"DNG 1.7 tag",
         52553,
         {"Name: JXLDistance (name from a later document)", "Type: FLOAT (11)", "[0] 1.5\n"}},
        {"Exif offset time",
         36881,
         {"Name: OffsetTimeOriginal (name from a later document)", "\"+01:00\\x00\""}},
    };
    const struct {
      const char* name;
      bool littleEndian;
      bool bigTiff;
    } layouts[] = {{"II", true, false}, {"MM", false, false}, {"MM BigTIFF", false, true}};
    for (const auto& layout : layouts) {
      for (const Case& c : cases) {
        QTest::addRow("%s, %s", c.name, layout.name)
            << layout.littleEndian << layout.bigTiff << c.tag << c.shown;
      }
    }
  }
  void everyValueIsDecodedByItsType() {
    QFETCH(bool, littleEndian);
    QFETCH(bool, bigTiff);
    QFETCH(int, tag);
    QFETCH(QStringList, shown);
    auto window = ListedWindow(ValuesFile(littleEndian, bigTiff));
    const QString details = DetailsOf(*window, static_cast<std::uint16_t>(tag));
    for (const QString& text : shown)
      QVERIFY2(details.contains(text), qPrintable(text + "\n---\n" + details));
    // Names from a later document only where the dictionaries have none.
    if (tag == 258 || tag == 273) QVERIFY(!details.contains("later document"));
  }

  // Ten million LONGs make 40,000,000 bytes. Only 64 KiB, or 16384 values, are decoded: indices 0
  // to 16383. Value i is i*16, so [16383] is 262128, and 10,000,000 − 16384 = 9,983,616 values are
  // left. With eight values per line, [16376] starts the last line.
  void tenMillionStripOffsetsAreCutAt64KiB() {
    constexpr std::uint32_t kCount = 10'000'000;
    TiffBuilder tiff;
    Entry offsets{273, kLong, kCount, {}};
    offsets.value.resize(std::size_t{kCount} * 4);
    for (std::uint32_t i = 0; i < kCount; ++i) {
      const std::uint32_t value = i * 16;
      std::memcpy(offsets.value.data() + std::size_t{i} * 4, &value,
                  4);  // the builder's order is little-endian
    }
    tiff.AddIfd({tiff.Short(256, {1}), offsets});
    auto window = ListedWindow(tiff.Bytes());
    // Only the selection and the text it fills are timed; building and listing the file are not.
    QElapsedTimer timer;
    timer.start();
    const QString details = DetailsOf(*window, 273);
    const qint64 elapsed = timer.elapsed();
    QVERIFY2(elapsed < 1000, qPrintable(QString::number(elapsed) + " ms"));
    QVERIFY(details.contains("Values: 10000000\n"));
    QVERIFY(details.contains("  [16376] 262016  "));
    QVERIFY2(details.contains("  [16383] 262128\nand 9983616 more values\n"), qPrintable(details.right(300)));
    QVERIFY(!details.contains("[16384]"));
  }

  void valuesPastTheEndOfTheFileSaySo() {
    TiffBuilder tiff;
    const std::uint32_t ifd = tiff.AddIfd({tiff.Long(273, {1, 2, 3, 4}), tiff.Long(279, {5, 6, 7, 8})});
    // Ten bytes decode as 17 and 34, then leave two bytes of a third LONG. Pointing four values at
    // them leaves [2] and [3] past the end, and the end is shown in uppercase hex.
    tiff.Append({0x11, 0, 0, 0, 0x22, 0, 0, 0, 0x33, 0});
    // Strip offsets: four values of which two and a half lie inside the file.
    tiff.SetEntry(ifd, 0, 4, tiff.Size() - 10);
    // Byte counts: a hundred million values far past the end.
    tiff.SetEntry(ifd, 1, 100'000'000, 0x00FFFFF0);
    auto window = ListedWindow(tiff.Bytes());
    const QString cut = DetailsOf(*window, 273);
    QVERIFY2(
        cut.contains("  [0] 17  [1] 34\nThe values from [2] on, 2 of them, lie past the end of the file, "
                     "which ends at " +
                     QString::number(tiff.Size(), 16).toUpper() + ".\n"),
        qPrintable(cut));
    // All hundred million byte counts start beyond the file, so the cut begins at [0].
    const QString far = DetailsOf(*window, 279);
    QVERIFY2(far.contains("Values: 100000000\nThe values from [0] on, 100000000 of them, lie past the end"),
             qPrintable(far));
  }

  void laterNamesAreOnlyForWhatTheDictionariesLeaveUnnamed() {
    using tags::LaterNameTable;
    // A later tag name may only fill a gap in its dictionary, and tags must strictly increase,
    // which also rules out duplicates.
    for (const auto& [table, dictionary] : {std::pair{LaterNameTable::kMain, &tags::kMainDictionary},
                                            std::pair{LaterNameTable::kExif, &tags::kExifDictionary}}) {
      const auto names = tags::LaterTagNames(table);
      QVERIFY(!names.empty());
      for (std::size_t i = 0; i < names.size(); ++i) {
        QVERIFY2(tags::FindTag(*dictionary, names[i].tag) == nullptr,
                 qPrintable(QString::number(names[i].tag)));
        if (i > 0) QVERIFY(names[i - 1].tag < names[i].tag);  // looked up by binary search
      }
    }
    // Every later value name belongs to Compression and must be one that kCompression leaves
    // unknown.
    for (const tags::LaterValueName& name : tags::LaterValueNames(LaterNameTable::kMain)) {
      QCOMPARE(std::int64_t{name.tag}, tag::kCompression);
      QVERIFY(tags::LookUpValue(tags::values::kCompression, name.value) == tags::kUnknownValue);
    }
    QVERIFY(tags::FindLaterTagName(LaterNameTable::kExif, 52553).empty());
  }
};

// The moc include that follows is needed because Q_OBJECT sits in a .cpp file.
QTEST_MAIN(DetailsValuesTest)
#include "details_values_test.moc"
