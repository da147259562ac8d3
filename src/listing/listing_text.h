#pragma once
// The listing as text: the saved tab-separated form and the JSON form.

#include <array>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/listing_row.h"

namespace quorrin {

using RowCells = std::array<std::string_view, kColumnCount>;

// "File: " and the title, a line holding one blank, the header line.
void AppendSavedHeader(std::string& out, std::string_view title, std::string_view lineEnding);
// The seven cells joined by TAB.
void AppendSavedRow(std::string& out, const RowCells& cells, std::string_view lineEnding);

// A JSON string literal; invalid UTF-8 becomes U+FFFD so the result is always valid.
void AppendJsonString(std::string& out, std::string_view text);
// The member "key": value of a JSON object.
void AppendJsonNumber(std::string& out, std::string_view key, std::uint64_t value);
// Appends the member "path", a file's path as given, to a JSON object: as
// text where it is valid UTF-8; where it is not, with each byte that is not
// as U+FFFD, and then the member "pathBytes", every byte of the path as two
// upper-case hexadecimal digits, from which the path reads back exactly.
void AppendJsonPath(std::string& out, std::string_view path);

enum class TextFormat { kTsv, kJson };

// A sink that writes each row as soon as it is complete, through a buffer,
// so that memory stays flat however long the listing. Tab-separated rows are
// composed in the buffer itself while their cells come in column order, as
// the walk writes them, so a cell is copied once.
class TextListingWriter : public ListingSink {
 public:
  TextListingWriter(std::FILE* output, TextFormat format) : output_(output), format_(format) {}
  ~TextListingWriter() override;

  void SetTitle(std::string_view title) override;
  // The path as given, which the JSON form gives beside the title (the
  // title when none is set).
  void SetPath(std::string path) { path_ = std::move(path); }
  void Clear() override {}
  void AddRow(std::string_view address) override;
  std::size_t LastIndex() const override { return rowCount_ - 1; }
  void SetCell(std::size_t row, Column column, std::string_view text) override;
  void SetBadCell(std::size_t row, bool bad) override;
  void Finish() override;
  // The JSON form gives each row its facts; the tab-separated form has none.
  bool WantsFacts() const override { return format_ == TextFormat::kJson; }
  void SetFileFacts(const FileFacts& file) override;
  void AddDirectory(const DirectoryFacts& directory) override;
  void SetFacts(std::size_t row, const RowFacts& facts) override;

  // Ends a JSON document with the stop message (empty: none). TSV writes nothing.
  void EndDocument(std::string_view stopMessage);
  // Writes out the rows completed so far.
  void Flush();

 private:
  // Room for size more bytes at the end of the buffer.
  char* Reserve(std::size_t size) { return capacity_ - used_ >= size ? buffer_.get() + used_ : Grow(size); }
  char* Grow(std::size_t size);
  void Put(std::string_view text);
  void Put(char character) {
    *Reserve(1) = character;
    ++used_;
  }
  void WriteOpenRow();
  void AppendFacts(std::string& out) const;
  // Tab-separated rows: appends the cell of column, which lies past every
  // cell written so far, to the open row.
  void AppendTsvCell(int column, std::string_view text);
  // Tab-separated rows: writes a cell of the open row that lies before one
  // already written, by composing the row anew.
  void RewriteTsvRow(int column, std::string_view text);

  std::FILE* output_;
  TextFormat format_;
  // Output not yet written: used_ bytes of capacity_.
  std::unique_ptr<char[]> buffer_;
  std::size_t used_ = 0;
  std::size_t capacity_ = 0;
  std::string scratch_;  // composes the title and JSON rows
  std::string path_;
  ListingRow open_;
  bool hasOpenRow_ = false;
  // JSON: the file, its directories, and the open row's facts.
  FileFacts file_;
  bool hasFileFacts_ = false;
  std::vector<DirectoryFacts> directories_;
  RowFacts openFacts_;
  bool hasOpenFacts_ = false;
  std::vector<std::uint64_t> openTargets_;
  std::size_t rowCount_ = 0;
  std::size_t written_ = 0;
  // Where the open tab-separated row and each of its cells lie in buffer_;
  // columns from nextColumn_ on are not written yet.
  std::size_t rowStart_ = 0;
  int nextColumn_ = 0;
  std::array<std::size_t, kColumnCount> cellStart_{};
  std::array<std::size_t, kColumnCount> cellSize_{};
};

}  // namespace quorrin
