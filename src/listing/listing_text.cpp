#include "listing/listing_text.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "listing/text_forms.h"

namespace quorrin {

namespace {

constexpr std::size_t kFlushThreshold = 256 * 1024;
// Bytes that go into a saved cell as they are: printable ASCII.
constexpr std::uint8_t kFirstPlainByte = 0x20;
constexpr std::uint8_t kPlainByteCount = 0x7F - kFirstPlainByte;
constexpr std::uint8_t kDelete = 0x7F;
constexpr std::uint8_t kHighBit = 0x80;

template <typename Word>
Word LoadWord(const std::uint8_t* bytes) {
  Word word;
  std::memcpy(&word, bytes, sizeof word);
  return word;
}

// The high bit of some byte of the result is set when some byte of word is
// not printable ASCII: a high bit of its own, below 0x20, or 0x7F. Each test
// is exact about whether any byte fails it, which is all that is asked.
template <typename Word>
Word NonPlainBytes(Word word) {
  constexpr Word kOnes = static_cast<Word>(~Word{0}) / 0xFF;
  const Word belowSpace = (word - kOnes * kFirstPlainByte) & ~word;
  const Word deleteBytes = word ^ (kOnes * kDelete);
  const Word isDelete = (deleteBytes - kOnes) & ~deleteBytes;
  return (word | belowSpace | isDelete) & (kOnes * kHighBit);
}

// True when every byte is printable ASCII; eight bytes at a time, the last
// word overlapping the one before it.
bool AllPlain(const std::uint8_t* bytes, std::size_t size) {
  if (size >= sizeof(std::uint64_t)) {
    std::uint64_t nonPlain = NonPlainBytes(LoadWord<std::uint64_t>(bytes + size - sizeof(std::uint64_t)));
    for (std::size_t i = 0; i + sizeof(std::uint64_t) <= size; i += sizeof(std::uint64_t)) {
      nonPlain |= NonPlainBytes(LoadWord<std::uint64_t>(bytes + i));
    }
    return nonPlain == 0;
  }
  if (size >= sizeof(std::uint32_t)) {
    return (NonPlainBytes(LoadWord<std::uint32_t>(bytes)) |
            NonPlainBytes(LoadWord<std::uint32_t>(bytes + size - sizeof(std::uint32_t)))) == 0;
  }
  for (std::size_t i = 0; i < size; ++i) {
    if (static_cast<std::uint8_t>(bytes[i] - kFirstPlainByte) >= kPlainByteCount) return false;
  }
  return true;
}
constexpr std::array<std::string_view, kColumnCount> kJsonKeys = {
    "address", "tag", "type", "count", "valueOffset", "identification", "value"};

// Appends a cell to a saved line. Cells the engine writes are already safe
// and go in unchanged; any other text (a file name, a cell of any bytes) is
// shown as file text, so that no TAB or line break can split the line and
// the saved listing stays valid UTF-8.
void AppendSavedCell(std::string& out, std::string_view text) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  if (AllPlain(bytes, text.size())) {
    out += text;
  } else {
    AppendFileText(out, bytes, text.size(), SIZE_MAX);
  }
}

}  // namespace

void AppendSavedHeader(std::string& out, std::string_view title, std::string_view lineEnding) {
  out += "File: ";
  AppendSavedCell(out, title);
  out += lineEnding;
  out += ' ';
  out += lineEnding;
  for (int column = 0; column < kColumnCount; ++column) {
    if (column > 0) out += '\t';
    out += kSavedColumnHeaders[static_cast<std::size_t>(column)];
  }
  out += lineEnding;
}

void AppendSavedRow(std::string& out, const RowCells& cells, std::string_view lineEnding) {
  for (std::size_t column = 0; column < cells.size(); ++column) {
    if (column > 0) out += '\t';
    AppendSavedCell(out, cells[column]);
  }
  out += lineEnding;
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char byte = bytes[i];
    if (byte == '"' || byte == '\\') {
      out += '\\';
      out += static_cast<char>(byte);
      ++i;
    } else if (byte < 0x20) {
      out += "\\u00";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
      ++i;
    } else {
      const std::size_t length = Utf8SequenceLength(bytes + i, text.size() - i);
      if (length == 0) {
        out += "\\ufffd";
        ++i;
      } else {
        out.append(text.data() + i, length);
        i += length;
      }
    }
  }
  out += '"';
}

void AppendJsonPath(std::string& out, std::string_view path) {
  out += ",\"path\":";
  AppendJsonString(out, path);
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(path.data());
  bool valid = true;
  for (std::size_t i = 0; i < path.size() && valid;) {
    const std::size_t length = Utf8SequenceLength(bytes + i, path.size() - i);
    valid = length > 0;
    i += length;
  }
  if (valid) return;
  out += ",\"pathBytes\":\"";
  static constexpr char kDigits[] = "0123456789ABCDEF";
  for (std::size_t i = 0; i < path.size(); ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xF];
  }
  out += '"';
}

TextListingWriter::~TextListingWriter() {
  // A row still open was never finished: only whole rows go out.
  if (hasOpenRow_ && format_ == TextFormat::kTsv) used_ = rowStart_;
  Flush();
}

char* TextListingWriter::Grow(std::size_t size) {
  // Past the first call, only a row longer than the buffer gets here.
  const std::size_t capacity = std::max({kFlushThreshold * 2, capacity_ * 2, used_ + size});
  auto grown = std::make_unique_for_overwrite<char[]>(capacity);
  if (used_ > 0) std::memcpy(grown.get(), buffer_.get(), used_);
  buffer_ = std::move(grown);
  capacity_ = capacity;
  return buffer_.get() + used_;
}

void TextListingWriter::Put(std::string_view text) {
  if (text.empty()) return;
  std::memcpy(Reserve(text.size()), text.data(), text.size());
  used_ += text.size();
}

void TextListingWriter::SetTitle(std::string_view title) {
  std::string shownTitle;
  AppendFileText(shownTitle, reinterpret_cast<const std::uint8_t*>(title.data()), title.size(), SIZE_MAX);
  scratch_.clear();
  if (format_ == TextFormat::kTsv) {
    AppendSavedHeader(scratch_, shownTitle, "\n");
  } else {
    scratch_ += "{\"file\":";
    AppendJsonString(scratch_, shownTitle);
    AppendJsonPath(scratch_, path_.empty() ? title : std::string_view(path_));
    scratch_ += ",\"rows\":[";
  }
  Put(scratch_);
  rowCount_ = 0;
  written_ = 0;
  hasOpenRow_ = false;
}

void TextListingWriter::AddRow(std::string_view address) {
  WriteOpenRow();
  if (format_ == TextFormat::kTsv) {
    rowStart_ = used_;
    nextColumn_ = 0;
    AppendTsvCell(kAddress, address);
  } else {
    open_.cells[kAddress] = address;
  }
  open_.badcell = false;
  hasOpenRow_ = true;
  ++rowCount_;
}

void TextListingWriter::SetCell(std::size_t row, Column column, std::string_view text) {
  if (!hasOpenRow_ || row != rowCount_ - 1) return;
  if (format_ == TextFormat::kJson) {
    open_.cells[column] = text;
  } else if (column >= nextColumn_) {
    AppendTsvCell(column, text);
  } else {
    RewriteTsvRow(column, text);
  }
}

void TextListingWriter::AppendTsvCell(int column, std::string_view text) {
  for (; nextColumn_ < column; ++nextColumn_) {
    if (nextColumn_ > 0) Put('\t');
    cellStart_[static_cast<std::size_t>(nextColumn_)] = used_;
    cellSize_[static_cast<std::size_t>(nextColumn_)] = 0;
  }
  if (column > 0) Put('\t');
  const std::size_t start = used_;
  // Copies the cell while checking it, in one pass; a cell that needs its
  // saved form (rare: the engine writes safe text) is written again.
  char* out = Reserve(text.size());
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  if (!AllPlain(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())) {
    scratch_.clear();
    AppendSavedCell(scratch_, text);
    Put(scratch_);
  } else {
    used_ += text.size();
  }
  cellStart_[static_cast<std::size_t>(column)] = start;
  cellSize_[static_cast<std::size_t>(column)] = used_ - start;
  nextColumn_ = column + 1;
}

void TextListingWriter::RewriteTsvRow(int column, std::string_view text) {
  // The cells written so far are already in their saved form, which reads
  // back unchanged through AppendSavedCell.
  const int written = nextColumn_;
  for (int c = 0; c < written; ++c) {
    const auto index = static_cast<std::size_t>(c);
    open_.cells[index].assign(buffer_.get() + cellStart_[index], cellSize_[index]);
  }
  open_.cells[static_cast<std::size_t>(column)] = text;
  used_ = rowStart_;
  nextColumn_ = 0;
  for (int c = 0; c < written; ++c) AppendTsvCell(c, open_.cells[static_cast<std::size_t>(c)]);
}

void TextListingWriter::SetBadCell(std::size_t row, bool bad) {
  if (hasOpenRow_ && row == rowCount_ - 1) open_.badcell = bad;
}

void TextListingWriter::WriteOpenRow() {
  if (!hasOpenRow_) return;
  if (format_ == TextFormat::kTsv) {
    const auto tabs = static_cast<std::size_t>(kColumnCount - nextColumn_);
    std::memset(Reserve(tabs + 1), '\t', tabs);
    used_ += tabs;
    Put('\n');
  } else {
    scratch_ = written_ == 0 ? "\n{" : ",\n{";
    for (std::size_t column = 0; column < kJsonKeys.size(); ++column) {
      scratch_ += '"';
      scratch_ += kJsonKeys[column];
      scratch_ += "\":";
      AppendJsonString(scratch_, open_.cells[column]);
      scratch_ += ',';
    }
    scratch_ += open_.badcell ? "\"bad\":true" : "\"bad\":false";
    if (hasOpenFacts_) AppendFacts(scratch_);
    scratch_ += '}';
    hasOpenFacts_ = false;
    Put(scratch_);
    for (std::string& cell : open_.cells) cell.clear();
  }
  hasOpenRow_ = false;
  ++written_;
  if (used_ >= kFlushThreshold) Flush();
}

void TextListingWriter::Finish() { WriteOpenRow(); }

void TextListingWriter::SetFileFacts(const FileFacts& file) {
  file_ = file;
  hasFileFacts_ = true;
}

void TextListingWriter::AddDirectory(const DirectoryFacts& directory) {
  if (directory.id >= directories_.size()) directories_.resize(directory.id + 1);
  directories_[directory.id] = directory;
}

void TextListingWriter::SetFacts(std::size_t row, const RowFacts& facts) {
  if (!hasOpenRow_ || row != rowCount_ - 1) return;
  openFacts_ = facts;
  openTargets_.assign(facts.targets.begin(), facts.targets.end());
  openFacts_.targets = {};
  hasOpenFacts_ = true;
}

void AppendJsonNumber(std::string& out, std::string_view key, std::uint64_t value) {
  out += '"';
  out += key;
  out += "\":";
  AppendUnsignedText(out, value);
}

namespace {

std::string_view ByteOrderName(bool littleEndian) { return littleEndian ? "II" : "MM"; }

// The maker note a row's directory belongs to.
void AppendNoteFacts(std::string& out, const MakerNoteFacts& note) {
  out += ",\"note\":{";
  AppendJsonNumber(out, "start", note.start);
  out += ',';
  AppendJsonNumber(out, "length", note.length);
  out += ",\"form\":";
  AppendJsonString(out, note.form);
  out += ",\"shift\":";
  AppendDecimalText(out, note.shift);
  if (note.hasWrittenAt) {
    out += ',';
    AppendJsonNumber(out, "writtenAt", note.writtenAt);
  }
  out += '}';
}
std::string_view LayoutName(bool bigTiff) { return bigTiff ? "bigtiff" : "classic"; }

}  // namespace

void TextListingWriter::AppendFacts(std::string& out) const {
  out += ",\"at\":{\"kind\":\"";
  out += RowKindName(openFacts_.kind);
  out += "\",";
  AppendJsonNumber(out, "start", openFacts_.start);
  out += ',';
  AppendJsonNumber(out, "length", openFacts_.length);
  out += ",\"directory\":";
  const DirectoryFacts* directory =
      openFacts_.directory < directories_.size() ? &directories_[openFacts_.directory] : nullptr;
  AppendJsonString(out, directory != nullptr ? std::string_view(directory->path) : std::string_view());
  if (directory != nullptr && hasFileFacts_) {
    if (directory->littleEndian != file_.littleEndian) {
      out += ",\"byteOrder\":\"";
      out += ByteOrderName(directory->littleEndian);
      out += '"';
    }
    if (directory->bigTiff != file_.bigTiff) {
      out += ",\"layout\":\"";
      out += LayoutName(directory->bigTiff);
      out += '"';
    }
    if (directory->base != 0) {
      // A maker note copied to a lower offset than it was written at counts
      // its offsets from before the start of the file: a negative base, with
      // which base + offset is still where the values lie.
      out += ",\"base\":";
      AppendDecimalText(out, static_cast<std::int64_t>(directory->base));
    }
    if (directory->note.present) AppendNoteFacts(out, directory->note);
  }
  if (openFacts_.hasValues) {
    out += ",\"values\":{";
    AppendJsonNumber(out, "start", openFacts_.values.start);
    out += ',';
    AppendJsonNumber(out, "length", openFacts_.values.length);
    out += ',';
    AppendJsonNumber(out, "pastEnd", openFacts_.values.pastEnd);
    if (openFacts_.values.outsideNote) out += ",\"outsideNote\":true";
    out += '}';
  }
  if (!openTargets_.empty()) {
    out += ",\"targets\":[";
    for (std::size_t i = 0; i < openTargets_.size(); ++i) {
      if (i > 0) out += ',';
      AppendUnsignedText(out, openTargets_[i]);
    }
    out += ']';
  }
  out += '}';
}

void TextListingWriter::EndDocument(std::string_view stopMessage) {
  WriteOpenRow();
  if (format_ == TextFormat::kJson) {
    scratch_ = "\n],\"stop\":";
    if (stopMessage.empty()) {
      scratch_ += "null";
    } else {
      AppendJsonString(scratch_, stopMessage);
    }
    if (hasFileFacts_) {
      scratch_ += ',';
      AppendJsonNumber(scratch_, "size", file_.size);
      scratch_ += ",\"layout\":\"";
      scratch_ += LayoutName(file_.bigTiff);
      scratch_ += "\",\"byteOrder\":\"";
      scratch_ += ByteOrderName(file_.littleEndian);
      scratch_ += '"';
    }
    scratch_ += "}\n";
    Put(scratch_);
  }
  Flush();
}

void TextListingWriter::Flush() {
  // An open tab-separated row stays in the buffer, where it is composed.
  const bool keepOpenRow = hasOpenRow_ && format_ == TextFormat::kTsv;
  const std::size_t complete = keepOpenRow ? rowStart_ : used_;
  if (complete > 0 && output_ != nullptr) std::fwrite(buffer_.get(), 1, complete, output_);
  if (keepOpenRow && complete > 0) {
    std::memmove(buffer_.get(), buffer_.get() + complete, used_ - complete);
    for (std::size_t& start : cellStart_) start -= std::min(start, complete);
    rowStart_ = 0;
  }
  used_ -= complete;
}

}  // namespace quorrin
