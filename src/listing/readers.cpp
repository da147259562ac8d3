#include "listing/readers.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string_view>

#include "listing/read_tag.h"
#include "listing/text_forms.h"

namespace quorrin::tags {

namespace {

constexpr std::size_t kCommentCodeSize = 8;
constexpr std::size_t kShortSize = 2;

// Appends value texts joined by a separator, bounded by the cell limit.
class BoundedList {
 public:
  BoundedList(std::string& out, std::string_view separator) : out_(out), separator_(separator) {}

  // Appends one value's text; false (and the list ended by kEllipsis) when
  // the cell has no room for it.
  bool Append(std::string_view value) {
    const std::size_t separatorSize = empty_ ? 0 : separator_.size();
    if (out_.size() + separatorSize + value.size() > kMaxCellText) {
      CutShort();
      return false;
    }
    if (!empty_) out_ += separator_;
    out_ += value;
    empty_ = false;
    return true;
  }
  void CutShort() { out_ += kEllipsis; }

 private:
  std::string& out_;
  std::string_view separator_;
  bool empty_ = true;
};

// Reads count values from the stream's position, each appended by
// appendValue, until the file or the cell runs out.
template <typename AppendValue>
void AppendValuesAt(ReadFile& file, std::uint64_t count, BoundedList& list, AppendValue appendValue) {
  std::string value;
  for (std::uint64_t i = 0; i < count; ++i) {
    if (file.Position() >= file.Length()) {
      list.CutShort();
      return;
    }
    value.clear();
    appendValue(value);
    if (!list.Append(value)) return;
  }
}

double ReadSignedRational(ReadFile& file) {
  const std::int32_t numerator = file.ReadS32();
  const std::int32_t denominator = file.ReadS32();
  return static_cast<double>(numerator) / static_cast<double>(denominator);
}

}  // namespace

void AppendSampleList(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out) {
  if (entry.Count == 0) return;
  const std::size_t inField = entry.Field.size() / kShortSize / (entry.layout == Layout::kClassic ? 2 : 1);
  if (entry.Count <= inField) {
    // Values that fit are taken from the field itself, whatever the type.
    for (std::size_t i = 0; i < entry.Count; ++i) {
      if (i > 0) out += ',';
      AppendDecimalText(out, file.Decode16(entry.Field.data() + kShortSize * i));
    }
    return;
  }
  SavedPosition saved(positions, file, ValuesAddress(entry));
  BoundedList list(out, ",");
  AppendValuesAt(file, entry.Count, list,
                 [&file](std::string& value) { AppendDecimalText(value, file.ReadS16()); });
}

void AppendRationalList(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out) {
  if (entry.Count == 0) return;
  SavedPosition saved(positions, file, ValuesAddress(entry));
  BoundedList list(out, ", ");
  AppendValuesAt(file, entry.Count, list,
                 [&file](std::string& value) { AppendDoubleText(value, ReadSignedRational(file)); });
}

void AppendSingleRational(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out) {
  SavedPosition saved(positions, file, ValuesAddress(entry));
  if (file.Position() >= file.Length()) {
    out += kEllipsis;  // no value begins inside the file
    return;
  }
  AppendDoubleText(out, ReadSignedRational(file));
}

void AppendComment(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out) {
  const std::uint64_t offset = ValuesAddress(entry);
  SavedPosition saved(positions, file, offset);
  std::array<std::uint8_t, kCommentCodeSize> code;
  file.ReadBytes(code.data(), code.size());
  if (std::all_of(code.begin(), code.end(), [](std::uint8_t byte) { return byte == 0; })) {
    out += "Undefined";
    return;
  }
  // A code that was read holds a byte of the file, so offset + 8 cannot wrap.
  AppendInlineText(code.data(), code.size(), out);
  out += ": ";
  if (entry.Count > kCommentCodeSize) {
    AppendTextAt(file, offset + kCommentCodeSize, entry.Count - kCommentCodeSize, out);
  }
}

}  // namespace quorrin::tags
