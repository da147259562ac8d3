#pragma once
// The check's rules, each judging one part of a file, as members of one
// Checker: the documents its findings name, the names of the values its
// rules read, the entries and directories it reads them from, and the small
// helpers its messages share.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "check/check.h"
#include "check/facts_collector.h"
#include "listing/dictionary.h"
#include "listing/entry_tally.h"
#include "listing/ifd_entry.h"
#include "listing/read_file.h"
#include "listing/tag_numbers.h"
#include "listing/text_forms.h"

namespace quorrin::check::internal {

// The documents a finding names.
inline constexpr std::string_view kTiffHeader = "TIFF 6.0, Section 2";
inline constexpr std::string_view kTiffIfd = "TIFF 6.0, Section 2";
inline constexpr std::string_view kTiffFields = "TIFF 6.0, Section 8";
inline constexpr std::string_view kTiffImage = "TIFF 6.0, Section 3";
inline constexpr std::string_view kTiffPalette = "TIFF 6.0, Section 5";
inline constexpr std::string_view kTiffTiles = "TIFF 6.0, Section 15";
inline constexpr std::string_view kTiffExtraSamples = "TIFF 6.0, Section 18";
inline constexpr std::string_view kTiffBaseline = "TIFF 6.0, Part 1";
inline constexpr std::string_view kBigTiff = "BigTIFF";
inline constexpr std::string_view kExifIfd = "Exif 2.32, 4.6.2";
inline constexpr std::string_view kExifVersionReference = "Exif 2.32, 4.6.5";
inline constexpr std::string_view kExifDateTime = "Exif 2.32, 4.6.4";
inline constexpr std::string_view kGpsReference = "Exif 2.32, 4.6.6";
inline constexpr std::string_view kDng = "DNG 1.7, Chapter 4";
inline constexpr std::string_view kDngImage = "DNG 1.7, Chapter 3";
inline constexpr std::string_view kMakerNoteReference = "Exif 2.32, 4.6.5";

inline constexpr std::uint64_t kClassicHeaderSize = 8;
inline constexpr std::uint64_t kBigTiffHeaderSize = 16;
inline constexpr std::int64_t kLastClassicType = kIfd;

inline constexpr std::int64_t kUncompressed = 1;
inline constexpr std::int64_t kCcittRle = 2;
inline constexpr std::int64_t kPackBits = 32773;
inline constexpr std::int64_t kWhiteIsZero = 0;
inline constexpr std::int64_t kBlackIsZero = 1;
inline constexpr std::int64_t kRgb = 2;
inline constexpr std::int64_t kPalette = 3;
inline constexpr std::int64_t kSeparated = 5;
inline constexpr std::int64_t kYCbCr = 6;
inline constexpr std::int64_t kCieLab = 8;
inline constexpr std::int64_t kCfa = 32803;
inline constexpr std::int64_t kLinearRaw = 34892;
inline constexpr std::int64_t kPlanar = 2;
inline constexpr std::int64_t kInkSetNotCmyk = 2;

// The field types a rule allows, one bit per type code.
// Exif 3.0's UTF-8 (type 129), one byte a value, has the bit of type 31,
// which no document defines.
inline constexpr std::int64_t kUtf8Bit = 31;
constexpr std::uint32_t Bit(std::int64_t type) {
  return type == kUtf8 ? std::uint32_t{1} << kUtf8Bit : type >= 0 && type < 31 ? std::uint32_t{1} << type : 0;
}

// The size of one value of a field type, Exif 3.0's UTF-8 included; 0 for a
// code that names no type.
constexpr std::uint64_t TypeSize(std::int64_t fieldType) {
  return fieldType == kUtf8 ? 1 : FieldTypeSize(fieldType);
}

constexpr bool KnownType(std::int64_t fieldType, Layout layout) { return KnownFieldType(fieldType, layout); }
inline constexpr std::uint32_t kPointerTypes = Bit(kLong) | Bit(kIfd) | Bit(kLong8) | Bit(kIfd8);

constexpr bool IsPointer(std::int64_t tagId) {
  return tagId == tag::kExifIfd || tagId == tag::kGpsInfoIfd || tagId == tag::kInteroperabilityIfd ||
         tagId == tag::kSubIfds;
}

inline std::string Decimal(std::uint64_t value) {
  std::string text;
  AppendUnsignedText(text, value);
  return text;
}

inline std::string Plural(std::uint64_t count, std::string_view one, std::string_view many) {
  return GroupedText(count) + " " + std::string(count == 1 ? one : many);
}

// The tag as messages name it: its number, and its name where the
// directory's dictionary knows one.
inline std::string TagName(const tags::Dictionary& dictionary, std::int64_t tagId) {
  std::string text = "Tag ";
  AppendDecimalText(text, tagId);
  if (const tags::TagInfo* info = tags::FindTag(dictionary, tagId)) {
    text += " (";
    text += info->name;
    text += ')';
  }
  return text;
}

struct Entry {
  std::uint16_t tag = 0;
  std::uint16_t type = 0;
  std::uint64_t count = 0;
  std::uint64_t address = 0;       // where the entry begins
  std::uint64_t fieldAddress = 0;  // where its value field begins
  std::array<std::uint8_t, 8> field{};
  std::uint64_t valueStart = 0;  // where its values begin: the value field, or where it points
  std::uint64_t valueSize = 0;   // count x the type's size
  bool readable = false;         // a known type, and every value lies in the file
  // The values are the value field itself. (Values out of line may start at
  // the field too, when the offset points at its own field: they are read
  // from the file.)
  bool inField = false;
};

struct Directory {
  DirectoryFacts facts;
  Kind kind = Kind::kMain;
  Layout layout = Layout::kClassic;
  const tags::Dictionary* dictionary = &tags::kMainDictionary;
  bool read = false;
  std::uint64_t entryCount = 0;
  std::uint64_t nextOffset = 0;
  std::uint64_t nextAddress = 0;
  bool hasNext = false;    // its next offset lies whole in the file
  bool mainImage = false;  // an image of NewSubfileType 0 (or none)
  // The entries of tags the image checks read (IsKept); once those have
  // run, kept only for IFD0 and the first main image, which the DNG checks
  // read, so that a file of many pages does not hold them all.
  std::vector<Entry> kept;

  const Entry* Find(std::int64_t tagId) const {
    for (const Entry& entry : kept) {
      if (entry.tag == tagId) return &entry;
    }
    return nullptr;
  }
};

// A pointer to a directory: a header's first offset, a next offset, or the
// value of an Exif, GPS, Interoperability or SubIFDs entry.
struct DirectoryPointer {
  std::uint64_t fieldAddress;
  std::uint64_t fieldLength;
  std::uint64_t target;
  Layout layout;            // of the directory it points to
  std::uint32_t directory;  // the directory that holds the field
  bool nextOffset;
  std::uint16_t tag = 0;  // the entry that holds it, where it is no next offset
};

class Checker {
 public:
  Checker(ReadFile& file, const CheckOptions& options, CheckReport& report)
      : file_(file), options_(options), report_(report) {
    // Values read for the image checks, beyond the listing's own reads: a
    // hostile file cannot make many directories reread one large array.
    valueBudget_ = file.Length() + (std::uint64_t{1} << 24);
  }

  void Run();

 private:
  bool Cancelled() const {
    return options_.cancel != nullptr && options_.cancel->load(std::memory_order_relaxed);
  }
  void Add(std::string_view code, Severity severity, std::uint64_t address, std::uint64_t length,
           std::string_view directory, std::string message, std::string_view reference);
  // The same, with the message made only if the finding is kept: a directory
  // of nonsense only counts its entries' findings, thousands of them.
  template <typename MakeMessage>
  requires std::is_invocable_r_v<std::string, MakeMessage>
  void Add(std::string_view code, Severity severity, std::uint64_t address, std::uint64_t length,
           std::string_view directory, MakeMessage&& makeMessage, std::string_view reference) {
    if (OnlyCounted()) return;
    Add(code, severity, address, length, directory, std::string(makeMessage()), reference);
  }
  // Whether a finding is only counted, not kept (and counts it if so).
  bool OnlyCounted();
  bool CheckHeader(std::uint64_t& firstOffset);
  // The rules of one directory and its entries, from what the walk read.
  void CheckDirectory(std::uint32_t id, FactsCollector::Walked& walked);
  void CheckEntry(Directory& directory, Entry& entry);
  void AddPointerType(const Directory& directory, const Entry& entry);
  void CheckKnownTag(const Directory& directory, const Entry& entry);
  void CheckNotInline(const Directory& directory, const Entry& entry);
  void CheckAsciiAndDate(const Directory& directory, const Entry& entry);
  void CollectPointer(const Directory& directory, const Entry& entry);
  void CheckPointers();
  void AddGarbageFindings();
  void CheckRepeats(const std::string& path, std::uint64_t entrySize);
  std::string PointerName(const DirectoryPointer& pointer) const;
  void CheckImage(const Directory& directory);
  void CheckImageData(const Directory& directory, bool tiled, std::uint64_t width, std::uint64_t length,
                      std::uint64_t samples, std::uint64_t bitsPerPixel, bool planar);
  void CheckExifAndGps(const Directory& directory);
  void CheckDng();
  void CheckBaseline(const Directory& directory);
  void CheckMakerNotes(const FactsCollector& collector);

  // Unsigned values of a BYTE, SHORT, LONG, LONG8 or IFD entry, at most max;
  // none for other types or values not wholly in the file.
  std::vector<std::uint64_t> Numbers(const Directory& directory, const Entry& entry, std::uint64_t max);
  // The same into out, whose storage is reused.
  void NumbersInto(const Directory& directory, const Entry& entry, std::uint64_t max,
                   std::vector<std::uint64_t>& out);
  // The first of those values; charged: counted against the values read.
  std::uint64_t First(const Directory& directory, const Entry* entry, std::uint64_t fallback,
                      bool charged = true);
  // Values of a rational or integer entry as real numbers.
  std::vector<double> Reals(const Directory& directory, const Entry& entry, std::uint64_t max);
  std::uint64_t HeaderSize() const { return bigTiff_ ? kBigTiffHeaderSize : kClassicHeaderSize; }

  ReadFile& file_;
  const CheckOptions& options_;
  CheckReport& report_;
  bool bigTiff_ = false;
  std::uint64_t valueBudget_ = 0;
  bool budgetSpent_ = false;
  bool anyDngVersion_ = false;
  std::vector<Directory> directories_;
  std::vector<DirectoryPointer> pointers_;
  std::vector<std::pair<std::uint16_t, std::uint64_t>> tagsSeen_;
  // A directory of nonsense: its entries' findings are counted here rather
  // than added, unless all findings are asked for.
  struct Garbage {
    std::uint32_t directory;
    std::uint64_t entries;
    std::uint64_t unknownTypes;
    std::uint64_t outOfOrder;
    std::uint64_t summedUp = 0;  // findings it stands for
    bool passedOver = false;     // the walk read no entry of it
  };
  std::vector<Garbage> garbage_;
  std::vector<bool> isGarbage_;  // by directory id
  bool muted_ = false;
  std::uint64_t mutedCount_ = 0;
  // Buffers reused from one directory to the next.
  std::vector<std::uint64_t> offsets_;
  std::vector<std::uint64_t> counts_;
};

}  // namespace quorrin::check::internal
