#include "tags/readers.h"

#include <cstdint>
#include <string_view>

#include "listing/text_forms.h"

namespace quorrin::tags {

namespace {

constexpr int kHalfWordBits = 16;
constexpr std::uint32_t kHalfWordMask = 0xFFFF;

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
  if (entry.Count <= 0) return;
  if (entry.Count <= 2) {
    // The value field as one 32-bit word: its first value is the low half in
    // a little-endian file and the high half in a big-endian one.
    const auto word = static_cast<std::uint32_t>(entry.ValueOffset);
    const std::uint32_t low = word & kHalfWordMask;
    const std::uint32_t high = word >> kHalfWordBits;
    AppendDecimalText(out, file.LittleEndian() ? low : high);
    if (entry.Count == 2) {
      out += ',';
      AppendDecimalText(out, file.LittleEndian() ? high : low);
    }
    return;
  }
  SavedPosition saved(positions, file, static_cast<std::uint64_t>(entry.ValueOffset));
  BoundedList list(out, ",");
  AppendValuesAt(file, static_cast<std::uint64_t>(entry.Count), list,
                 [&file](std::string& value) { AppendDecimalText(value, file.ReadS16()); });
}

void AppendRationalList(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out) {
  if (entry.Count <= 0) return;
  SavedPosition saved(positions, file, static_cast<std::uint64_t>(entry.ValueOffset));
  BoundedList list(out, ", ");
  AppendValuesAt(file, static_cast<std::uint64_t>(entry.Count), list,
                 [&file](std::string& value) { AppendDoubleText(value, ReadSignedRational(file)); });
}

void AppendSingleRational(ReadFile& file, PositionStack& positions, const IfdEntry& entry, std::string& out) {
  SavedPosition saved(positions, file, static_cast<std::uint64_t>(entry.ValueOffset));
  if (file.Position() >= file.Length()) {
    out += kEllipsis;  // no value begins inside the file
    return;
  }
  AppendDoubleText(out, ReadSignedRational(file));
}

}  // namespace quorrin::tags
