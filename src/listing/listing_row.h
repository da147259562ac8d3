#pragma once
// One row of a listing and the operations through which the walk writes rows.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "listing/directory_kind_id.h"

namespace quorrin {

namespace tags {
struct Dictionary;
}

enum Column : int {
  kAddress = 0,
  kTag = 1,
  kType = 2,
  kCount = 3,
  kValueOffset = 4,
  kIdentification = 5,
  kValue = 6,
};
inline constexpr int kColumnCount = 7;

// Header texts of the list; the saved text names column 4 "V/Off." instead.
inline constexpr std::array<std::string_view, kColumnCount> kColumnHeaders = {
    "Address", "Tag", "Type", "Count", "Value/Offset", "Identification", "Value"};
inline constexpr std::array<std::string_view, kColumnCount> kSavedColumnHeaders = {
    "Address", "Tag", "Type", "Count", "V/Off.", "Identification", "Value"};

struct ListingRow {
  std::array<std::string, kColumnCount> cells;
  bool badcell = false;  // the entry's tag number breaks the directory's ascending order
};

// Why an entry's Tag cell is marked: its tag is not greater than the tag of
// the entry listed before it in its directory; it may also repeat an earlier
// entry of that directory.
struct BadTagNote {
  std::uint16_t tag = 0;
  std::uint16_t previousTag = 0;
  bool repeats = false;
  std::uint64_t repeatedEntryAddress = 0;  // the first entry of the directory with the same tag
};

// What a row stands for in the file, from what the walk read.
enum class RowKind : std::uint8_t {
  kNone,  // a row the walk did not describe
  kByteOrder,
  kIdentifier,
  kOffsetSize,
  kReserved,
  kFirstIfdOffset,
  kEntryCount,
  kEntry,
  kNextIfdOffset,
  kEnd,            // the end row of a block
  kAlreadyListed,  // a directory listed earlier, not listed again
  kOffsetPastEnd,  // a directory offset that lies past the end of the file
  kNestedTooDeep,  // a directory nested too deep to be listed
  // Maker notes.
  kNoteHeader,       // a field of a note's header or footer, or of the record of a DNG copy
  kNoteBytes,        // a note listed as one block of bytes: not in directory form, or not recognised
  kOutsideNote,      // a directory offset inside a note that points outside it
  kEntriesPastNote,  // where the entries of a note's directory run past its end
  kImplausible,      // a directory inside a note whose bytes do not look like one
};
inline constexpr std::size_t kRowKindCount = static_cast<std::size_t>(RowKind::kImplausible) + 1;

// The kind's name in the JSON listing: "entry", "next-ifd-offset", ...
std::string_view RowKindName(RowKind kind);

// Where an entry's values lie when the value field holds their offset.
struct ValueBytes {
  std::uint64_t start = 0;
  std::uint64_t length = 0;   // count x the size of one value
  std::uint64_t pastEnd = 0;  // bytes of them beyond the end of the file
  bool outsideNote = false;   // an entry of a maker note whose values lie (partly) outside the note
};

// The facts of one row: the bytes it stands for and the directory it
// belongs to. Rows of the header belong to no directory.
inline constexpr std::uint32_t kNoDirectory = UINT32_MAX;
struct RowFacts {
  RowKind kind = RowKind::kNone;
  std::uint64_t start = 0;
  std::uint64_t length = 0;
  std::uint32_t directory = kNoDirectory;  // the id of a DirectoryFacts the sink was given
  bool hasValues = false;
  ValueBytes values;
  // An entry's tag, field type and count as it was read (0 for an entry
  // that could not be read); the entry count of a count row; 0 otherwise.
  std::uint16_t tag = 0;
  std::uint16_t fieldType = 0;
  std::uint64_t count = 0;
  // An entry whose tag its directory's dictionary names.
  bool knownTag = false;
  // A count row of a directory whose entries are mostly nonsense, which a
  // walk that summarises such directories does not list
  // (ListingLimits::summariseNonsense).
  bool nonsense = false;
  // An entry's value field as it stands in the file (4 bytes of it in a
  // classic directory, 8 in a BigTIFF one), in its directory's byte order.
  std::array<std::uint8_t, 8> field{};
  // Offsets the row points to; valid only during the call that hands it over.
  std::span<const std::uint64_t> targets;
};

// The maker note a directory belongs to: where the note lies, and whether
// its offsets seem to have been written for another place. A note's
// directory and the directories below it carry the same.
struct MakerNoteFacts {
  bool present = false;
  std::uint64_t start = 0;   // the note's first byte (for a DNG copy, of the note, not of its record)
  std::uint64_t length = 0;  // the note's bytes that lie in the file
  std::string_view form;     // the form it was read as: "Nikon, own TIFF header", ...
  // By how many bytes the values seem to lie after where base + offset puts
  // them; 0 when the offsets fit the note.
  std::int64_t shift = 0;
  // Where a Canon footer or a DNG record says the note was first written,
  // counted as its offsets count.
  bool hasWrittenAt = false;
  std::uint64_t writtenAt = 0;
  // That place lies past the end of the file: no shift is taken from it.
  bool writtenAtPastEnd = false;
};

// A directory as the walk found it. Offsets inside it count from base, and
// its numbers are in its own byte order, which may differ from the file's.
struct DirectoryFacts {
  std::uint32_t id = 0;      // 0, 1, 2, ... in the order the walk meets them
  std::string path;          // "IFD0", "IFD0/Exif", "IFD0/SubIFD0.1", ...
  // The kind of the block it belongs to; a chain's later directories take
  // the kind of the first, a maker note's directory kMakerNote or
  // kDngMakerNote whatever its form.
  DirectoryKindId kind = DirectoryKindId::kMain;
  std::uint64_t offset = 0;  // where its entry count lies
  // A DNG's copy of a maker note may count its offsets from a place before
  // the file's start: base then wraps, and base + offset, modulo 2^64, is
  // still where the values lie.
  std::uint64_t base = 0;
  bool littleEndian = true;
  bool bigTiff = false;
  MakerNoteFacts note;  // present for the directories of a maker note
  // The dictionary its entries are named from (a maker note's: its form's).
  const tags::Dictionary* dictionary = nullptr;
};

// The file as its header describes it.
struct FileFacts {
  std::uint64_t size = 0;
  bool littleEndian = false;
  bool bigTiff = false;
};

// Receives a listing as it is produced. Rows are only appended, and only the
// row added last is ever written to, so a sink may hand a row on as soon as
// the next one is added (or the listing finishes).
class ListingSink {
 public:
  virtual ~ListingSink() = default;

  virtual void SetTitle(std::string_view title) = 0;
  virtual void Clear() = 0;
  virtual void AddRow(std::string_view address) = 0;
  // The row number of the row added last.
  virtual std::size_t LastIndex() const = 0;
  virtual void SetCell(std::size_t row, Column column, std::string_view text) = 0;
  virtual void SetBadCell(std::size_t row, bool bad) = 0;
  // Follows SetBadCell(row, true) with the reason; most sinks need not keep it.
  virtual void NoteBadTag(std::size_t /*row*/, const BadTagNote& /*note*/) {}
  // The rows written so far may be shown now; the listing is still running.
  // Returning false stops the listing (Stop::kCancelled).
  virtual bool RedrawNow() { return true; }
  // Sinks that keep the rows' facts say so; the walk then hands each
  // directory over before its rows, and each row's facts once the row is
  // complete. Others cost the walk nothing for them.
  virtual bool WantsFacts() const { return false; }
  // Sinks that read only the rows' facts and their Identification say so;
  // the walk then composes no other cell text, the rows' addresses included.
  virtual bool WantsCellText() const { return true; }
  virtual void SetFileFacts(const FileFacts& /*file*/) {}
  // A directory with an id given before replaces what was said of it.
  virtual void AddDirectory(const DirectoryFacts& /*directory*/) {}
  virtual void SetFacts(std::size_t /*row*/, const RowFacts& /*facts*/) {}
  // The listing has ended; no more rows come.
  virtual void Finish() {}
};

}  // namespace quorrin
