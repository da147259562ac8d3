// Save As: the listing written as tab-separated text, byte for byte, through a
// temporary file so that a failed save leaves an existing file as it was.

#include <QDir>
#include <csignal>
#include <cstdio>

#include "app/file_types.h"
#include "app_test_support.h"
#include "listing/listing_text.h"

#ifdef Q_OS_UNIX
#include <sys/resource.h>
#endif

using namespace quorrin;
using namespace quorrin::testing;

namespace {

const QByteArray kHeaderLine = "Address\tTag\tType\tCount\tV/Off.\tIdentification\tValue\n";

#ifdef Q_OS_UNIX
// Caps the size of files this process writes, as a full disk would; root is
// held to it too. Writes past the cap fail with EFBIG instead of a signal.
class FileSizeCap {
 public:
  explicit FileSizeCap(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &previous_);
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    const rlimit capped{bytes, previous_.rlim_max};
    setrlimit(RLIMIT_FSIZE, &capped);
  }
  ~FileSizeCap() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

 private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};
#endif

}  // namespace

class SavingTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<QTemporaryDir> folder_;
  FakeDialogs dialogs_;

  const QTemporaryDir& Dir() const { return *folder_; }
  std::unique_ptr<WinList> Window() { return KeptWindow(dialogs_); }
  std::unique_ptr<WinList> ListedWindow(const QString& name, const std::vector<std::uint8_t>& bytes) {
    auto window = Window();
    window->SetListFile(WriteTestFile(Dir(), name, bytes));
    window->ListTIFF();
    return window;
  }
  // Saves through the command, answering the dialog with target.
  QByteArray SaveAs(WinList& window, const QString& target) {
    dialogs_.saveAnswers = {target};
    if (!window.FileSaveAs_Action()) return "handler did not report the command as handled";
    return ReadTestFile(target);
  }

 private slots:
  void init() {
    ForgetStoredLayout();
    dialogs_ = FakeDialogs();
    folder_ = std::make_unique<QTemporaryDir>();  // each test sees only its own files
  }

  void headerOnlyListingSavesFiveLines() {
    // A file whose first IFD offset is 0 lists its three header rows only.
    auto window = ListedWindow("a.tif", TiffBuilder().Bytes());
    const QByteArray saved = SaveAs(*window, Dir().filePath("a.txt"));
    QCOMPARE(saved,
             "File: a.tif\n"
             " \n" +
                 kHeaderLine +
                 "0\t4949\t\t\t\tLittle Endian\t\n"
                 "2\t2A0\t\t\t\tTIFF identifier\t\n"
                 "4\t\t\t\t\tFirst IFD offset\t0\n");
    QVERIFY(dialogs_.messages.empty());
  }

  void dialogSuggestsTheTitleWithTxtBesideTheFile() {
    auto window = ListedWindow("photo.tif", SmallTiff());
    SaveAs(*window, Dir().filePath("out.txt"));
    QCOMPARE(dialogs_.saveRequests.size(), std::size_t{1});
    QCOMPARE(dialogs_.saveRequests[0].suggestedPath, QDir(Dir().path()).filePath("photo.tif.txt"));
    QCOMPARE(dialogs_.saveRequests[0].filter, SaveDialogFilter());
  }

  void emptyListSavesTheThreeHeadLines() {
    auto window = Window();
    window->SetTitle("empty.tif");
    QCOMPARE(SaveAs(*window, Dir().filePath("empty.txt")), "File: empty.tif\n \n" + kHeaderLine);
  }

  void cellsAreWrittenAsTheyStand() {
    auto window = Window();
    window->SetTitle("x, y z.tif");
    ListingSink& rows = window->Rows();
    rows.AddRow("0");
    rows.SetCell(0, kIdentification, "Some name, with blanks");
    rows.SetCell(0, kValue, " a, b ");
    rows.AddRow("1");
    rows.SetCell(1, kValue, "caf\xC3\xA9 \xE2\x80\xA6");  // UTF-8 stays UTF-8
    rows.Finish();
    QCOMPARE(SaveAs(*window, Dir().filePath("cells.txt")), "File: x, y z.tif\n \n" + kHeaderLine +
                                                               "0\t\t\t\t\tSome name, with blanks\t a, b \n"
                                                               "1\t\t\t\t\t\tcaf\xC3\xA9 \xE2\x80\xA6\n");
  }

  void savedTextMatchesTheListerOutputForALongListing() {
    // Over a megabyte of rows, so the text goes out in several pieces, with
    // a flagged entry and a second directory.
    TiffBuilder tiff;
    std::vector<TiffBuilder::Entry> entries;
    for (int i = 0; i < 30'000; ++i)
      entries.push_back(tiff.Long(static_cast<std::uint16_t>(300 + i), {std::uint32_t(i)}));
    entries.push_back(tiff.Short(256, {1}));
    const std::uint32_t first = tiff.AddIfd(entries);
    tiff.SetNextIfd(first, tiff.AddIfd({tiff.Ascii(270, "second, directory")}));
    auto window = ListedWindow("long.tif", tiff.Bytes());
    const QByteArray saved = SaveAs(*window, Dir().filePath("long.txt"));
    QVERIFY(saved.size() > 1'000'000);

    std::FILE* output = std::tmpfile();
    QVERIFY(output != nullptr);
    {
      TextListingWriter writer(output, TextFormat::kTsv);
      ListTIFF(QFile::encodeName(window->wlistfile()).toStdString(), writer);
      writer.EndDocument({});
    }
    QByteArray listed(static_cast<qsizetype>(std::ftell(output)), '\0');
    std::rewind(output);
    QCOMPARE(std::fread(listed.data(), 1, static_cast<std::size_t>(listed.size()), output),
             static_cast<std::size_t>(listed.size()));
    std::fclose(output);
    QCOMPARE(saved.size(), listed.size());
    QVERIFY(saved == listed);
  }

  void cancelledDialogWritesNothing() {
    auto window = ListedWindow("c.tif", SmallTiff());
    dialogs_.saveAnswers = {};
    QVERIFY(window->FileSaveAs_Action());
    QCOMPARE(dialogs_.saveRequests.size(), std::size_t{1});
    QVERIFY(dialogs_.messages.empty());
    QCOMPARE(QDir(Dir().path()).entryList({"*.txt"}), QStringList());
  }

  void unwritableTargetIsReported() {
    // A path below a regular file cannot be created, whoever runs the test.
    auto window = ListedWindow("u.tif", SmallTiff());
    const int rows = window->Model().rowCount();
    const QString target = Dir().filePath("u.tif") + "/listing.txt";
    SaveAs(*window, target);
    QCOMPARE(dialogs_.messages.size(), std::size_t{1});
    QCOMPARE(dialogs_.messages[0].parent.data(), window.get());
    QVERIFY2(dialogs_.messages[0].text.contains(QDir::toNativeSeparators(target)),
             qPrintable(dialogs_.messages[0].text));
    QCOMPARE(window->Model().rowCount(), rows);
    QCOMPARE(window->Title(), QString("u.tif"));
  }

  void failedWriteKeepsTheExistingFile() {
#ifdef Q_OS_UNIX
    auto window = ListedWindow("k.tif", SmallTiff());
    const QString target = WriteTestFile(Dir(), "keep.txt", {'k', 'e', 'e', 'p'});
    const QStringList before = QDir(Dir().path()).entryList(QDir::Files);
    {
      const FileSizeCap cap(64);
      SaveAs(*window, target);
    }
    QCOMPARE(ReadTestFile(target), QByteArray("keep"));
    QCOMPARE(QDir(Dir().path()).entryList(QDir::Files), before);  // no temporary file left
    QCOMPARE(dialogs_.messages.size(), std::size_t{1});
    const QString text = dialogs_.messages[0].text;
    QVERIFY2(text.contains(QDir::toNativeSeparators(target)), qPrintable(text));
    QVERIFY2(text.size() > QDir::toNativeSeparators(target).size() + 30, qPrintable(text));  // and the reason

    // The same save goes through once the disk has room.
    dialogs_.messages.clear();
    QVERIFY(SaveAs(*window, target).startsWith("File: k.tif\n"));
    QVERIFY(dialogs_.messages.empty());
#else
    QSKIP("needs a file size limit");
#endif
  }
};

QTEST_MAIN(SavingTest)
#include "saving_test.moc"
