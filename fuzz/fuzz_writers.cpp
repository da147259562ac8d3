// Fuzz target: the save writer and the JSON output of quorrin-list, given a
// title and cells of arbitrary bytes. The saved listing must keep one line per
// row with seven cells and be valid UTF-8; the JSON document must be valid
// JSON in valid UTF-8, and give back every cell that was valid UTF-8.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "listing/listing_text.h"
#include "listing_checks.h"

namespace {

[[noreturn]] void Fail(const std::string& what) {
  std::fprintf(stderr, "writer check failed: %s\n", what.c_str());
  std::abort();
}

// Takes the input apart: a mode byte, then texts ended by a 0xFF byte (a byte
// that never appears in valid UTF-8, so every other byte can).
class Pieces {
 public:
  Pieces(const std::uint8_t* data, std::size_t size)
      : text_(reinterpret_cast<const char*>(data), size) {}
  bool Empty() const { return at_ >= text_.size(); }
  std::uint8_t Byte() { return Empty() ? 0 : static_cast<std::uint8_t>(text_[at_++]); }
  std::string_view Text() {
    if (Empty()) return {};
    const std::size_t end = std::min(text_.find('\xFF', at_), text_.size());
    const std::string_view piece = text_.substr(at_, end - at_);
    at_ = end + 1;
    return piece;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Pieces pieces(data, size);
  const std::uint8_t mode = pieces.Byte();
  const std::string_view lineEnding = (mode & 1) ? "\r\n" : "\n";
  const std::string_view title = pieces.Text();
  std::vector<std::array<std::string, quorrin::kColumnCount>> rows;
  while (!pieces.Empty()) {
    auto& row = rows.emplace_back();
    for (std::string& cell : row) cell = pieces.Text();
  }

  // The saved listing, as the desktop program writes it.
  std::string saved;
  quorrin::AppendSavedHeader(saved, title, lineEnding);
  for (const auto& row : rows) {
    quorrin::RowCells cells;
    for (std::size_t c = 0; c < cells.size(); ++c) cells[c] = row[c];
    quorrin::AppendSavedRow(saved, cells, lineEnding);
  }
  if (std::string problem = quorrin::checks::CheckSavedListing(saved, rows.size(), lineEnding); !problem.empty()) {
    Fail(problem);
  }

  // A JSON string gives back a valid UTF-8 text unchanged.
  for (const auto& row : rows) {
    for (const std::string& cell : row) {
      std::string literal;
      quorrin::AppendJsonString(literal, cell);
      std::string back;
      if (!quorrin::checks::JsonReader(literal).ReadString(back)) Fail("JSON string unreadable");
      if (quorrin::checks::ValidUtf8(cell) && back != cell) Fail("JSON string changed a valid text");
    }
  }

  // The whole output of quorrin-list, in the format the mode byte chooses.
  char* buffer = nullptr;
  std::size_t bufferSize = 0;
  std::FILE* stream = open_memstream(&buffer, &bufferSize);
  if (stream == nullptr) return 0;
  const bool json = (mode & 2) != 0;
  {
    quorrin::TextListingWriter writer(stream, json ? quorrin::TextFormat::kJson : quorrin::TextFormat::kTsv);
    writer.SetTitle(title);
    writer.Clear();
    for (const auto& row : rows) {
      writer.AddRow(row[quorrin::kAddress]);
      for (int c = 1; c < quorrin::kColumnCount; ++c) {
        writer.SetCell(writer.LastIndex(), static_cast<quorrin::Column>(c), row[static_cast<std::size_t>(c)]);
      }
      writer.SetBadCell(writer.LastIndex(), (mode & 4) != 0);
    }
    writer.Finish();
    writer.EndDocument((mode & 8) ? std::string_view(title) : std::string_view());
  }
  std::fclose(stream);
  const std::string output(buffer, bufferSize);
  std::free(buffer);
  const std::string problem = json ? quorrin::checks::JsonReader(output).CheckDocument()
                                   : quorrin::checks::CheckSavedListing(output, rows.size(), "\n");
  if (!problem.empty()) Fail(problem);
  return 0;
}
