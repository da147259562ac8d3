/*
 * Renders a StructureDiff as tab-separated text or as JSON, either streamed to a C FILE or
 * gathered into one string. Both public entry points wrap a DiffOutput around Write, which picks
 * the form by TextFormat. Each writer appends to the DiffOutput's single string and calls LineDone
 * after every table row or array object, so a file receives the text in large chunks. The
 * tab-separated form has a title block, then the change table (file fields, directories, entries,
 * image data), then byte totals by kind with the file size, then the counts. kCountRows supplies
 * the count names for both forms.
 */
#include "model/structure_diff_text.h"

#include <cstdint>
#include <utility>

#include "listing/text_forms.h"

namespace quorrin {

namespace {

// LineDone writes only once the buffered text reaches 256 KiB (262144 bytes), so the file gets a
// few large writes rather than one per line.
constexpr std::size_t kFlushThreshold = 256 * 1024;

// Appends to a string and hands it to the file whenever a line leaves it
// large; without a file the string keeps everything.
class DiffOutput {
 public:
  explicit DiffOutput(std::FILE* file) : file_(file) {}
  // A threshold of 0 passes the size check, so the destructor writes whatever is still buffered,
  // including text appended without a LineDone call.
  ~DiffOutput() { LineDone(0); }
  // A copy would own its own buffer and flush it from its own destructor, so the same text could
  // reach the file twice.
  DiffOutput(const DiffOutput&) = delete;
  DiffOutput& operator=(const DiffOutput&) = delete;

  std::string& Text() { return text_; }
  // Returns early with no file, with text below the threshold, or with nothing buffered; after a
  // write the string is emptied and reused.
  void LineDone(std::size_t threshold = kFlushThreshold) {
    if (file_ == nullptr || text_.size() < threshold || text_.empty()) return;
    std::fwrite(text_.data(), 1, text_.size(), file_);
    text_.clear();
  }

 private:
  std::FILE* file_;
  std::string text_;
};

// The pointer to member lets one table drive both the tab-separated names and the JSON keys;
// valuesComparedAsText is not in it and is written separately by each form.
struct CountRow {
  std::string_view text;  // the tab-separated form's name
  std::string_view key;   // the JSON form's
  std::uint64_t DiffCounts::*count;
};
constexpr std::array<CountRow, 12> kCountRows = {{
    {"Directories added", "directoriesAdded", &DiffCounts::directoriesAdded},
    {"Directories removed", "directoriesRemoved", &DiffCounts::directoriesRemoved},
    {"Directories moved", "directoriesMoved", &DiffCounts::directoriesMoved},
    {"Entries added", "entriesAdded", &DiffCounts::entriesAdded},
    {"Entries removed", "entriesRemoved", &DiffCounts::entriesRemoved},
    {"Entries changed", "entriesChanged", &DiffCounts::entriesChanged},
    {"Entries moved", "entriesMoved", &DiffCounts::entriesMoved},
    {"Image data added", "imageDataAdded", &DiffCounts::imageDataAdded},
    {"Image data removed", "imageDataRemoved", &DiffCounts::imageDataRemoved},
    {"Image data changed", "imageDataChanged", &DiffCounts::imageDataChanged},
    {"Image data moved", "imageDataMoved", &DiffCounts::imageDataMoved},
    {"Image data not compared", "imageDataNotCompared", &DiffCounts::imageDataNotCompared},
}};

// The title's characters are passed as bytes to AppendFileText, so a title is shown the way file
// text is shown.
void AppendShownText(std::string& out, std::string_view text) {
  AppendFileText(out, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), SIZE_MAX);
}

// "tag 270", the second entry of a repeated tag "tag 270 #2".
void AppendEntryItem(std::string& out, const DiffEntry& entry) {
  // occurrence counts from 0 but is shown from 1: occurrence 1 of tag 270 prints "tag 270 #2", and
  // occurrence 0 gets no suffix.
  out += "tag ";
  AppendUnsignedText(out, entry.tag);
  if (entry.occurrence > 0) {
    out += " #";
    AppendUnsignedText(out, entry.occurrence + 1);
  }
}

// "strip 3", "strips 0-41", "image data 0".
void AppendImageItem(std::string& out, const DiffImageData& data) {
  // A run is a range of more than one index: first 0 and last 41 give "strips 0-41", while first 3
  // and last 3 give "strip 3". Every kind other than strips and tiles is labelled "image data ".
  const bool run = data.first != data.last;
  switch (data.kind) {
    case MapKind::kStrips:
      out += run ? "strips " : "strip ";
      break;
    case MapKind::kTiles:
      out += run ? "tiles " : "tile ";
      break;
    default:
      out += "image data ";
      break;
  }
  AppendUnsignedText(out, data.first);
  if (run) {
    out += '-';
    AppendUnsignedText(out, data.last);
  }
}

// An entry of one file: "type 2, count 5: text" (its values' place when it
// only moved).
void AppendEntrySide(std::string& out, const DiffEntrySide& side, DiffChange change) {
  // For a moved entry only the place of its values is printed, not its type, count or value;
  // valuesAt is the value field's own address when inLine.
  if (change == DiffChange::kMoved) {
    out += side.inLine ? "in line at " : "values at ";
    AppendAddressText(out, side.valuesAt);
    return;
  }
  out += "type ";
  AppendUnsignedText(out, side.fieldType);
  out += ", count ";
  AppendUnsignedText(out, side.count);
  out += ": ";
  out += side.value;
}

// The unit follows the number directly, so callers pass it with a leading space: " entries" or "
// bytes".
void AppendPlaceAndSize(std::string& out, std::uint64_t start, std::uint64_t size, std::string_view unit) {
  AppendAddressText(out, start);
  out += ", ";
  AppendUnsignedText(out, size);
  out += unit;
}

// Prints b minus a with an explicit sign. Equal values print "0" with no sign, and a=10, b=7
// prints "-3". Splitting on b >= a keeps the unsigned subtraction from wrapping.
void AppendSigned(std::string& out, std::uint64_t a, std::uint64_t b) {
  if (b >= a) {
    if (b > a) out += '+';
    AppendUnsignedText(out, b - a);
  } else {
    out += '-';
    AppendUnsignedText(out, a - b);
  }
}

// An added item has no A side and a removed one has no B side. Their cells are left empty in the
// table and their keys are left out in JSON.
bool HasA(DiffChange change) { return change != DiffChange::kAdded; }
bool HasB(DiffChange change) { return change != DiffChange::kRemoved; }

// One line of the table: appendItem writes the Item cell, appendSide(text,
// true) the A cell and appendSide(text, false) the B cell, where the change
// has them.
template <typename ItemText, typename SideText>
void AppendChangeLine(DiffOutput& output, DiffChange change, std::string_view directory, ItemText appendItem,
                      std::string_view identification, SideText appendSide) {
  // Writes six columns (change, directory, item, identification, A, B). A missing side still gets
  // its tab, so every row keeps the same number of cells.
  std::string& out = output.Text();
  out += DiffChangeName(change);
  out += '\t';
  out += directory;
  out += '\t';
  appendItem(out);
  out += '\t';
  out += identification;
  out += '\t';
  if (HasA(change)) appendSide(out, true);
  out += '\t';
  if (HasB(change)) appendSide(out, false);
  out += '\n';
  output.LineDone();
}

void WriteTsv(DiffOutput& output, const StructureDiff& diff) {
  std::string& out = output.Text();
  out += "A: ";
  AppendShownText(out, diff.a.title);
  out += "\nB: ";
  AppendShownText(out, diff.b.title);
  // A line holding a single space separates the title block from the table; the same separator
  // recurs before the totals and before the counts.
  out += "\n \n";
  for (std::size_t column = 0; column < kDiffColumnHeaders.size(); ++column) {
    if (column > 0) out += '\t';
    out += kDiffColumnHeaders[column];
  }
  out += '\n';
  // File-wide fields fill the item cell with the field's name and leave the directory and
  // identification cells empty. These rows do not call LineDone, but they are still flushed with
  // the next row or at the end.
  for (const DiffFileField& field : diff.fileFields) {
    out += "changed\t\t";
    out += field.name;
    out += "\t\t";
    out += field.a;
    out += '\t';
    out += field.b;
    out += '\n';
  }
  for (const DiffDirectory& d : diff.directories) {
    AppendChangeLine(
        output, d.change, d.path, [](std::string& text) { text += "directory"; }, "",
        [&d](std::string& text, bool a) {
          AppendPlaceAndSize(text, a ? d.offsetA : d.offsetB, a ? d.entriesA : d.entriesB, " entries");
        });
  }
  for (const DiffEntry& entry : diff.entries) {
    AppendChangeLine(
        output, entry.change, entry.directory, [&entry](std::string& text) { AppendEntryItem(text, entry); },
        entry.name,
        [&entry](std::string& text, bool a) { AppendEntrySide(text, a ? entry.a : entry.b, entry.change); });
  }
  for (const DiffImageData& data : diff.imageData) {
    AppendChangeLine(
        output, data.change, data.directory, [&data](std::string& text) { AppendImageItem(text, data); },
        data.label,
        [&data](std::string& text, bool a) {
          AppendPlaceAndSize(text, a ? data.startA : data.startB, a ? data.bytesA : data.bytesB, " bytes");
        });
  }

  // Kinds with zero bytes in both files are skipped. The Change column is B minus A, and a final
  // size row compares the two file sizes the same way.
  out += " \nKind\tA\tB\tChange\n";
  for (std::size_t kind = 0; kind < kMapKindCount; ++kind) {
    const std::uint64_t a = diff.a.totals[kind];
    const std::uint64_t b = diff.b.totals[kind];
    if (a == 0 && b == 0) continue;
    out += MapKindName(static_cast<MapKind>(kind));
    out += '\t';
    AppendUnsignedText(out, a);
    out += '\t';
    AppendUnsignedText(out, b);
    out += '\t';
    AppendSigned(out, a, b);
    out += '\n';
  }
  out += "size\t";
  AppendUnsignedText(out, diff.a.size);
  out += '\t';
  AppendUnsignedText(out, diff.b.size);
  out += '\t';
  AppendSigned(out, diff.a.size, diff.b.size);
  out += "\n \n";
  for (const CountRow& row : kCountRows) {
    out += row.text;
    out += '\t';
    AppendUnsignedText(out, diff.counts.*row.count);
    out += '\n';
  }
  // Unlike in JSON, this row appears only when some value was compared by its rendered text.
  if (diff.counts.valuesComparedAsText > 0) {
    out += "Values compared as text\t";
    AppendUnsignedText(out, diff.counts.valuesComparedAsText);
    out += '\n';
  }
}

// The title is first rendered as shown text and then escaped as a JSON string. The path falls back
// to the title when it is empty. stop is null for a complete listing and otherwise holds the
// outcome's message.
void AppendJsonFile(std::string& out, const DiffFile& file) {
  out += "{\"file\":";
  std::string title;
  AppendShownText(title, file.title);
  AppendJsonString(out, title);
  AppendJsonPath(out, file.path.empty() ? file.title : file.path);
  out += ',';
  AppendJsonNumber(out, "size", file.size);
  out += file.bigTiff ? ",\"layout\":\"bigtiff\"" : ",\"layout\":\"classic\"";
  out += file.littleEndian ? ",\"byteOrder\":\"II\"" : ",\"byteOrder\":\"MM\"";
  out += ",\"stop\":";
  if (file.outcome.Complete()) {
    out += "null";
  } else {
    AppendJsonString(out, file.outcome.Message());
  }
  out += '}';
}

void AppendJsonEntrySide(std::string& out, const DiffEntrySide& side) {
  out += '{';
  AppendJsonNumber(out, "address", side.address);
  out += ',';
  AppendJsonNumber(out, "type", side.fieldType);
  out += ',';
  AppendJsonNumber(out, "count", side.count);
  out += side.inLine ? ",\"inLine\":true," : ",\"inLine\":false,";
  AppendJsonNumber(out, "valuesAt", side.valuesAt);
  out += ",\"value\":";
  AppendJsonString(out, side.value);
  out += '}';
}

// The start's key is chosen from sizeKey: "entries" gives "offset", as for directories, and
// anything else gives "start", as for image data. The leading comma is there because the object
// already holds its change and directory keys.
void AppendJsonPlace(std::string& out, std::string_view side, std::uint64_t start, std::string_view sizeKey,
                     std::uint64_t size) {
  out += ",\"";
  out += side;
  out += "\":{";
  AppendJsonNumber(out, sizeKey == "entries" ? "offset" : "start", start);
  out += ',';
  AppendJsonNumber(out, sizeKey, size);
  out += '}';
}

// Opens the next object of an array, a line of its own: its change and the
// directory it belongs to, under key.
void OpenChange(std::string& out, std::size_t index, DiffChange change, std::string_view key,
                std::string_view directory) {
  // Each array object begins on its own line, and only objects after the first are preceded by a
  // comma.
  out += index == 0 ? "\n{" : ",\n{";
  out += "\"change\":\"";
  out += DiffChangeName(change);
  out += "\",\"";
  out += key;
  out += "\":";
  AppendJsonString(out, directory);
}

void WriteJson(DiffOutput& output, const StructureDiff& diff) {
  std::string& out = output.Text();
  out += "{\"a\":";
  AppendJsonFile(out, diff.a);
  out += ",\"b\":";
  AppendJsonFile(out, diff.b);
  // Carries the same verdict that Changed() gives, the one behind the exit status.
  out += diff.Changed() ? ",\"changed\":true" : ",\"changed\":false";
  out += ",\"fileFields\":[";
  for (std::size_t i = 0; i < diff.fileFields.size(); ++i) {
    const DiffFileField& field = diff.fileFields[i];
    out += i == 0 ? "\n{" : ",\n{";
    out += "\"field\":";
    AppendJsonString(out, field.name);
    out += ",\"a\":";
    AppendJsonString(out, field.a);
    out += ",\"b\":";
    AppendJsonString(out, field.b);
    out += '}';
  }
  out += "\n],\"directories\":[";
  for (std::size_t i = 0; i < diff.directories.size(); ++i) {
    const DiffDirectory& directory = diff.directories[i];
    OpenChange(out, i, directory.change, "path", directory.path);
    if (HasA(directory.change)) AppendJsonPlace(out, "a", directory.offsetA, "entries", directory.entriesA);
    if (HasB(directory.change)) AppendJsonPlace(out, "b", directory.offsetB, "entries", directory.entriesB);
    out += '}';
    output.LineDone();
  }
  out += "\n],\"entries\":[";
  for (std::size_t i = 0; i < diff.entries.size(); ++i) {
    const DiffEntry& entry = diff.entries[i];
    OpenChange(out, i, entry.change, "directory", entry.directory);
    out += ',';
    AppendJsonNumber(out, "tag", entry.tag);
    out += ',';
    AppendJsonNumber(out, "occurrence", entry.occurrence);
    out += ",\"name\":";
    AppendJsonString(out, entry.name);
    // differs appears only for changed entries and lists the set flags in the order type, count,
    // value. For example, a changed count and value give ["count","value"].
    if (entry.change == DiffChange::kChanged) {
      out += ",\"differs\":[";
      bool first = true;
      for (const auto& [differs, name] :
           {std::pair{entry.typeChanged, "\"type\""}, std::pair{entry.countChanged, "\"count\""},
            std::pair{entry.valueChanged, "\"value\""}}) {
        if (!differs) continue;
        if (!first) out += ',';
        out += name;
        first = false;
      }
      out += ']';
    }
    if (HasA(entry.change)) {
      out += ",\"a\":";
      AppendJsonEntrySide(out, entry.a);
    }
    if (HasB(entry.change)) {
      out += ",\"b\":";
      AppendJsonEntrySide(out, entry.b);
    }
    out += '}';
    output.LineDone();
  }
  out += "\n],\"imageData\":[";
  for (std::size_t i = 0; i < diff.imageData.size(); ++i) {
    const DiffImageData& data = diff.imageData[i];
    OpenChange(out, i, data.change, "directory", data.directory);
    out += ",\"kind\":\"";
    out += MapKindName(data.kind);
    out += "\",\"label\":";
    AppendJsonString(out, data.label);
    out += ',';
    AppendJsonNumber(out, "first", data.first);
    out += ',';
    AppendJsonNumber(out, "last", data.last);
    if (HasA(data.change)) AppendJsonPlace(out, "a", data.startA, "bytes", data.bytesA);
    if (HasB(data.change)) AppendJsonPlace(out, "b", data.startB, "bytes", data.bytesB);
    out += '}';
    output.LineDone();
  }
  // Unlike the tab-separated totals, every kind is written here, even when both files count zero
  // bytes of it.
  out += "\n],\"layout\":{";
  for (std::size_t kind = 0; kind < kMapKindCount; ++kind) {
    if (kind > 0) out += ',';
    out += '"';
    out += MapKindName(static_cast<MapKind>(kind));
    out += "\":{";
    AppendJsonNumber(out, "a", diff.a.totals[kind]);
    out += ',';
    AppendJsonNumber(out, "b", diff.b.totals[kind]);
    out += '}';
  }
  out += "},\"counts\":{";
  // Every table count is followed by a comma, which valuesComparedAsText, always written last,
  // completes so the object ends without a trailing comma.
  for (const CountRow& row : kCountRows) {
    AppendJsonNumber(out, row.key, diff.counts.*row.count);
    out += ',';
  }
  AppendJsonNumber(out, "valuesComparedAsText", diff.counts.valuesComparedAsText);
  out += "}}\n";
}

// Any format other than kJson produces the tab-separated form.
void Write(DiffOutput& output, const StructureDiff& diff, TextFormat format) {
  if (format == TextFormat::kJson) {
    WriteJson(output, diff);
  } else {
    WriteTsv(output, diff);
  }
}

}  // namespace

// Text still below the flush threshold is written by DiffOutput's destructor when this returns.
void WriteStructureDiff(std::FILE* output, const StructureDiff& diff, TextFormat format) {
  DiffOutput out(output);
  Write(out, diff, format);
}

// With no file, nothing is ever written, so the string keeps the whole text. It is moved out
// before the destructor runs, and the destructor's LineDone then returns at the null file.
std::string StructureDiffText(const StructureDiff& diff, TextFormat format) {
  DiffOutput out(nullptr);
  Write(out, diff, format);
  return std::move(out.Text());
}

}  // namespace quorrin
