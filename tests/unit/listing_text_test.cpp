// The tab-separated writer gives the same text as the saved form of the rows
// in memory, whatever order the cells of a row are written in.

#include "listing/listing_text.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "listing/row_store.h"
#include "listing/text_forms.h"

namespace quorrin {
namespace {

struct CellWrite {
  Column column;
  std::string text;
};
using RowWrites = std::vector<CellWrite>;  // the first write is the Address

// Plays the writes into sink; between writes calls betweenWrites, if given.
void Replay(ListingSink& sink, const std::vector<RowWrites>& rows, void (*betweenWrites)(ListingSink&) = nullptr) {
  sink.SetTitle("rows.tif");
  sink.Clear();
  for (const RowWrites& row : rows) {
    sink.AddRow(row.front().text);
    for (std::size_t i = 1; i < row.size(); ++i) {
      if (betweenWrites != nullptr) betweenWrites(sink);
      sink.SetCell(sink.LastIndex(), row[i].column, row[i].text);
    }
  }
  sink.Finish();
}

// What is written to a C stream, collected: in memory where the C library
// can (POSIX), through a temporary binary file where it cannot (Windows).
class CapturedStream {
 public:
#ifdef _WIN32
  CapturedStream() : stream_(std::tmpfile()) {}
#else
  CapturedStream() : stream_(open_memstream(&buffer_, &size_)) {}
#endif
  ~CapturedStream() {
    if (stream_ != nullptr) std::fclose(stream_);
    std::free(buffer_);
  }
  CapturedStream(const CapturedStream&) = delete;
  CapturedStream& operator=(const CapturedStream&) = delete;

  std::FILE* File() const { return stream_; }
  // Everything written; the stream is closed.
  std::string Text() {
    std::string text;
#ifdef _WIN32
    std::rewind(stream_);
    char chunk[4096];
    for (std::size_t got; (got = std::fread(chunk, 1, sizeof chunk, stream_)) > 0;) text.append(chunk, got);
    std::fclose(stream_);
#else
    std::fclose(stream_);
    text.assign(buffer_, size_);
#endif
    stream_ = nullptr;
    return text;
  }

 private:
  std::FILE* stream_;
  char* buffer_ = nullptr;
  std::size_t size_ = 0;
};

std::string WrittenText(const std::vector<RowWrites>& rows, bool flushBetweenWrites = false) {
  CapturedStream stream;
  {
    TextListingWriter writer(stream.File(), TextFormat::kTsv);
    void (*flush)(ListingSink&) = [](ListingSink& sink) { static_cast<TextListingWriter&>(sink).Flush(); };
    Replay(writer, rows, flushBetweenWrites ? flush : nullptr);
    writer.EndDocument({});
  }
  return stream.Text();
}

std::string SavedText(const std::vector<RowWrites>& rows) {
  RowStore store;
  Replay(store, rows);
  std::string text;
  AppendSavedHeader(text, "rows.tif", "\n");
  for (std::size_t r = 0; r < store.RowCount(); ++r) {
    RowCells cells;
    for (int c = 0; c < kColumnCount; ++c) cells[static_cast<std::size_t>(c)] = store.Cell(r, c);
    AppendSavedRow(text, cells, "\n");
  }
  return text;
}

TEST(TextListingWriter, RowsMatchTheSavedFormInAnyWriteOrder) {
  const std::string unsafe = "tab\there\nline \x01 \xFF end \xE2\x80\xA6";
  const std::vector<std::pair<const char*, std::vector<RowWrites>>> cases = {
      {"columns in order",
       {{{kAddress, "8"}, {kTag, "256"}, {kType, "3"}, {kCount, "1"}, {kValueOffset, "00000040"},
         {kIdentification, "Image width"}, {kValue, "64"}}}},
      {"address only", {{{kAddress, "0"}}, {{kAddress, "2"}}}},
      {"columns skipped", {{{kAddress, "4"}, {kIdentification, "First IFD offset"}, {kValue, "8"}}}},
      {"value before identification",
       {{{kAddress, "A"}, {kTag, "34665"}, {kValue, "late"}, {kIdentification, "Exif IFD"}}}},
      {"a cell written twice", {{{kAddress, "16"}, {kTag, "1"}, {kValue, "first"}, {kValue, "second"}}}},
      {"an earlier cell written after a later one, twice",
       {{{kAddress, "1C"}, {kValue, "v"}, {kCount, "3"}, {kTag, "7"}, {kValue, "w"}, {kAddress, "1D"}}}},
      {"unsafe bytes rewritten",
       {{{kAddress, "22"}, {kValue, unsafe}, {kTag, unsafe}, {kIdentification, unsafe}},
        {{kAddress, "2E"}, {kTag, "x"}}}},
  };
  for (const auto& [what, rows] : cases) {
    EXPECT_EQ(WrittenText(rows), SavedText(rows)) << what;
    // A flush while a row is open writes only the rows before it.
    EXPECT_EQ(WrittenText(rows, true), SavedText(rows)) << what << ", flushed between writes";
  }
}

TEST(SavedRow, EveryByteOutsidePrintableAsciiIsShownAsFileText) {
  // Each byte value at the edges of printable ASCII, at every position of
  // cells of every length up to two words, against the file-text form.
  const std::vector<std::uint8_t> edges = {0x00, 0x1F, 0x20, 0x41, 0x7E, 0x7F, 0x80, 0xC3, 0xFF};
  for (std::size_t length = 1; length <= 17; ++length) {
    for (std::size_t position = 0; position < length; ++position) {
      for (std::uint8_t edge : edges) {
        std::string cell(length, 'a');
        cell[position] = static_cast<char>(edge);
        std::string expected;
        AppendFileText(expected, reinterpret_cast<const std::uint8_t*>(cell.data()), cell.size(), SIZE_MAX);
        std::string line;
        AppendSavedRow(line, {cell, "", "", "", "", "", ""}, "");
        ASSERT_EQ(line, expected + "\t\t\t\t\t\t") << "length " << length << ", byte " << int{edge} << " at "
                                                     << position;
      }
    }
  }
}

TEST(TextListingWriter, ARowNeverFinishedIsNotWritten) {
  CapturedStream stream;
  {
    TextListingWriter writer(stream.File(), TextFormat::kTsv);
    writer.SetTitle("open.tif");
    writer.AddRow("0");
    writer.SetCell(0, kTag, "4949");
    writer.AddRow("2");
    writer.SetCell(1, kTag, "2A0");
    writer.Flush();
  }
  const std::string text = stream.Text();
  std::string expected;
  AppendSavedHeader(expected, "open.tif", "\n");
  AppendSavedRow(expected, {"0", "4949", "", "", "", "", ""}, "\n");
  EXPECT_EQ(text, expected);
}

TEST(TextListingWriter, ManyRowsGoOutWhole) {
  // More text than one buffer holds, so that rows go out in several pieces.
  std::vector<RowWrites> rows;
  for (int r = 0; r < 20000; ++r) {
    rows.push_back({{kAddress, std::to_string(r)}, {kValue, std::string(r % 40, 'v')},
                    {kIdentification, "Unknown tag"}, {kTag, std::to_string(r % 65536)}});
  }
  EXPECT_EQ(WrittenText(rows), SavedText(rows));
}

}  // namespace
}  // namespace quorrin
