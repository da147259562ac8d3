// The values the rules read beyond the walk's own reads: an entry's unsigned
// numbers and its reals, counted against what one file may make the check
// read.

#include <algorithm>
#include <array>

#include "check/checker.h"

namespace quorrin::check::internal {

namespace {

// NumbersInto and First decode these types as unsigned integers of FieldTypeSize bytes; for any
// other type they yield no numbers or the fallback.
constexpr bool IsUnsignedType(std::int64_t type) {
  return type == kByte || type == kShort || type == kLong || type == kLong8 || type == kIfd ||
         type == kIfd8 || type == kUndefined;
}

}  // namespace

std::vector<std::uint64_t> Checker::Numbers(const Directory& directory, const Entry& entry,
                                            std::uint64_t max) {
  std::vector<std::uint64_t> out;
  NumbersInto(directory, entry, max, out);
  return out;
}

void Checker::NumbersInto(const Directory& directory, const Entry& entry, std::uint64_t max,
                          std::vector<std::uint64_t>& out) {
  // Cleared first, so each early return leaves out empty: a type that is not unsigned, an
  // unreadable entry or a spent budget.
  out.clear();
  const std::uint64_t size = FieldTypeSize(entry.type);
  if (!IsUnsignedType(entry.type) || !entry.readable) return;
  // max caps both the read and the charge: an entry of 1,000,000 values asked for with max 16
  // reads 16 values and costs 16.
  const std::uint64_t count = std::min(entry.count, max);
  // The whole capped count must fit in the budget. With 10 values left, a count of 11 reads
  // nothing and marks the budget spent rather than reading part.
  if (count > valueBudget_) {
    budgetSpent_ = true;
    return;
  }
  valueBudget_ -= count;
  out.reserve(count);
  const bool little = directory.facts.littleEndian;
  // Values kept inside the entry's field are decoded from its bytes, and the file is not read.
  if (entry.inField) {
    for (std::uint64_t i = 0; i < count; ++i) {
      out.push_back(DecodeUnsigned(entry.field.data() + i * size, size, little));
    }
    return;
  }
  // The position is set once; the loop sets none again, so each ReadBytes goes on from the bytes
  // before it.
  file_.SetPosition(entry.valueStart);
  std::array<std::uint8_t, 4096> buffer;
  // One buffer per read: with 4-byte values, 1024 at a time, so a count of 3000 takes reads of
  // 1024, 1024 and 952.
  const std::uint64_t perBuffer = buffer.size() / size;
  for (std::uint64_t done = 0; done < count;) {
    const std::uint64_t now = std::min(perBuffer, count - done);
    file_.ReadBytes(buffer.data(), now * size);
    for (std::uint64_t i = 0; i < now; ++i)
      out.push_back(DecodeUnsigned(buffer.data() + i * size, size, little));
    done += now;
  }
}

std::uint64_t Checker::First(const Directory& directory, const Entry* entry, std::uint64_t fallback,
                             bool charged) {
  // None of these cases reads the file or charges the budget.
  if (entry == nullptr || !IsUnsignedType(entry->type) || !entry->readable || entry->count == 0) {
    return fallback;
  }
  // An uncharged read costs nothing; a charged one counts as one value against the budget.
  if (charged && valueBudget_ == 0) {
    budgetSpent_ = true;
    return fallback;
  }
  if (charged) --valueBudget_;
  const std::uint64_t size = FieldTypeSize(entry->type);
  const bool little = directory.facts.littleEndian;
  if (entry->inField) return DecodeUnsigned(entry->field.data(), size, little);
  std::array<std::uint8_t, 8> bytes{};
  file_.SetPosition(entry->valueStart);
  file_.ReadBytes(bytes.data(), size);
  return DecodeUnsigned(bytes.data(), size, little);
}

std::vector<double> Checker::Reals(const Directory& directory, const Entry& entry, std::uint64_t max) {
  std::vector<double> out;
  if (!entry.readable) return out;
  // Each rational is two 4-byte numbers, numerator then denominator, read one pair at a time.
  if (entry.type == kRational || entry.type == kSRational) {
    const std::uint64_t count = std::min(entry.count, max);
    const bool little = directory.facts.littleEndian;
    file_.SetPosition(entry.valueStart);
    for (std::uint64_t i = 0; i < count; ++i) {
      std::uint8_t bytes[8];
      file_.ReadBytes(bytes, sizeof bytes);
      const std::uint64_t numerator = DecodeUnsigned<4>(bytes, little);
      const std::uint64_t denominator = DecodeUnsigned<4>(bytes + 4, little);
      double value = 0;
      if (entry.type == kRational) {
        // A zero denominator gives 0 rather than infinity or NaN: 3/0 reads as 0.
        value = denominator == 0 ? 0 : static_cast<double>(numerator) / static_cast<double>(denominator);
      } else {
        // The same 32 bits taken as signed: 0xFFFFFFFF over 2 gives -1/2, that is -0.5.
        const auto n = static_cast<std::int32_t>(static_cast<std::uint32_t>(numerator));
        const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(denominator));
        value = d == 0 ? 0 : static_cast<double>(n) / static_cast<double>(d);
      }
      out.push_back(value);
    }
    return out;
  }
  // Every other type goes through Numbers, budget and all, so a type that is neither unsigned nor
  // rational yields an empty list.
  for (std::uint64_t value : Numbers(directory, entry, max)) out.push_back(static_cast<double>(value));
  return out;
}

}  // namespace quorrin::check::internal
