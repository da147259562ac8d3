#pragma once
// Builds small TIFF files in memory for tests: either byte order, classic or
// BigTIFF, entries with values inline or out of line, several directories,
// sub-directory pointers, maker notes in the makers' forms, and deliberate
// faults (raw words, offsets past the end, loops).

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "listing/ifd_entry.h"

namespace quorrin::testing {

// A maker note's form as a test writes it: the bytes before its directory
// (signature, byte-order mark, a TIFF header of its own), its byte order,
// what its offsets count from, and what follows its entries.
struct MakerNoteForm {
  enum class Base { kFile, kNote, kNoteAt };
  std::vector<std::uint8_t> header;
  bool littleEndian = true;
  Base base = Base::kFile;
  std::size_t baseAt = 0;  // kNoteAt: offsets count from the note's start + baseAt
  bool nextOffset = true;
  bool canonFooter = false;  // "II*\0" or "MM\0*" and where the note was written, at its end
  bool entryBased = false;   // each value's offset counts from its own entry's address
};

// Where AddMakerNote put a note and its parts.
struct MakerNotePlace {
  std::uint32_t offset = 0;  // the note's first byte
  std::uint32_t size = 0;
  std::uint32_t directory = 0;  // its entry count
  std::uint32_t values = 0;     // its first value
  std::uint64_t base = 0;       // what its offsets count from
};

class TiffBuilder {
 public:
  struct Entry {
    std::uint16_t tag = 0;
    std::uint16_t type = 0;
    std::uint64_t count = 0;
    std::vector<std::uint8_t> value;  // encoded in the file's byte order
    bool rawWord = false;             // value holds exactly the value field
  };

  // A BigTIFF has 8-byte offsets, counts and value fields and 20-byte entries.
  explicit TiffBuilder(bool littleEndian = true, bool bigTiff = false)
      : littleEndian_(littleEndian), bigTiff_(bigTiff) {
    bytes_ = littleEndian ? std::vector<std::uint8_t>{'I', 'I'} : std::vector<std::uint8_t>{'M', 'M'};
    if (bigTiff) {
      Put16(43);
      Put16(8);
      Put16(0);
      AppendOffset(bytes_, 0);
    } else {
      Put16(42);
      Put32(0);
    }
  }

  bool LittleEndian() const { return littleEndian_; }
  bool BigTiff() const { return bigTiff_; }
  std::size_t FieldSize() const { return bigTiff_ ? 8 : 4; }
  std::size_t EntrySize() const { return bigTiff_ ? 20 : 12; }
  std::size_t CountSize() const { return bigTiff_ ? 8 : 2; }
  // Where the first entry of the directory at ifdOffset begins.
  std::size_t FirstEntry(std::uint64_t ifdOffset) const { return ifdOffset + CountSize(); }
  std::vector<std::uint8_t>& Bytes() { return bytes_; }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::string String() const { return std::string(bytes_.begin(), bytes_.end()); }
  std::size_t Size() const { return bytes_.size(); }

  // Encoders in the file's byte order.
  std::vector<std::uint8_t> Encode16(std::initializer_list<std::uint16_t> values) const {
    std::vector<std::uint8_t> out;
    for (std::uint16_t v : values) Append16(out, v);
    return out;
  }
  std::vector<std::uint8_t> Encode32(std::initializer_list<std::uint32_t> values) const {
    std::vector<std::uint8_t> out;
    for (std::uint32_t v : values) Append32(out, v);
    return out;
  }
  std::vector<std::uint8_t> Encode64(std::initializer_list<std::uint64_t> values) const {
    std::vector<std::uint8_t> out;
    for (std::uint64_t v : values) Append64(out, v);
    return out;
  }

  // Entries.
  Entry Short(std::uint16_t tag, std::initializer_list<std::uint16_t> values) const {
    return {tag, kShort, static_cast<std::uint32_t>(values.size()), Encode16(values)};
  }
  Entry Shorts(std::uint16_t tag, const std::vector<std::uint16_t>& values) const {
    std::vector<std::uint8_t> value;
    for (std::uint16_t v : values) Append16(value, v);
    return {tag, kShort, values.size(), value};
  }
  Entry Long(std::uint16_t tag, std::initializer_list<std::uint32_t> values) const {
    return {tag, kLong, static_cast<std::uint32_t>(values.size()), Encode32(values)};
  }
  Entry Long8(std::uint16_t tag, std::initializer_list<std::uint64_t> values) const {
    return {tag, kLong8, values.size(), Encode64(values)};
  }
  Entry Ascii(std::uint16_t tag, std::string_view text, bool terminate = true) const {
    // Sized at once, the NUL included: growing it by one trips a false
    // warning of GCC 12's optimiser.
    std::vector<std::uint8_t> value(text.size() + (terminate ? 1 : 0), 0);
    std::copy(text.begin(), text.end(), value.begin());
    return {tag, kAscii, static_cast<std::uint32_t>(value.size()), value};
  }
  Entry Rational(std::uint16_t tag, std::initializer_list<std::pair<std::uint32_t, std::uint32_t>> pairs,
                 std::uint16_t type = kRational) const {
    std::vector<std::uint8_t> value;
    for (const auto& [numerator, denominator] : pairs) {
      Append32(value, numerator);
      Append32(value, denominator);
    }
    return {tag, type, static_cast<std::uint32_t>(pairs.size()), value};
  }
  // Signed pairs (SRATIONAL unless another type is given).
  Entry SRational(std::uint16_t tag, std::initializer_list<std::pair<std::int32_t, std::int32_t>> pairs,
                  std::uint16_t type = 10) const {
    std::vector<std::uint8_t> value;
    for (const auto& [numerator, denominator] : pairs) {
      Append32(value, static_cast<std::uint32_t>(numerator));
      Append32(value, static_cast<std::uint32_t>(denominator));
    }
    return {tag, type, static_cast<std::uint32_t>(pairs.size()), value};
  }
  Entry Bytes(std::uint16_t tag, std::uint16_t type, std::vector<std::uint8_t> value) const {
    return {tag, type, static_cast<std::uint32_t>(value.size()), std::move(value)};
  }
  // An entry whose value field is exactly the given bytes, zero-filled to
  // the field's width.
  static Entry Raw(std::uint16_t tag, std::uint16_t type, std::uint64_t count,
                   const std::vector<std::uint8_t>& field) {
    std::vector<std::uint8_t> padded(std::max<std::size_t>(field.size(), 4), 0);
    std::copy(field.begin(), field.end(), padded.begin());
    return {tag, type, count, std::move(padded), true};
  }
  // An entry whose value field is the given word in the file's byte order.
  Entry RawWord(std::uint16_t tag, std::uint16_t type, std::uint64_t count, std::uint32_t word) const {
    return {tag, type, count, Encode32({word}), true};
  }
  // An entry whose whole value field is the given number: 4 bytes wide in a
  // classic file, 8 in a BigTIFF.
  Entry RawField(std::uint16_t tag, std::uint16_t type, std::uint64_t count, std::uint64_t value) const {
    std::vector<std::uint8_t> field;
    AppendOffset(field, value);
    return {tag, type, count, field, true};
  }

  // Appends a directory (word-aligned) with its out-of-line values after it.
  // Returns its offset. The first directory added becomes the first IFD
  // unless SetFirstIfd says otherwise.
  std::uint32_t AddIfd(const std::vector<Entry>& entries, std::uint64_t nextOffset = 0) {
    Align();
    const auto ifdOffset = static_cast<std::uint32_t>(bytes_.size());
    const std::size_t valuesStart = ifdOffset + CountSize() + EntrySize() * entries.size() + FieldSize();
    std::vector<std::uint8_t> values;
    std::vector<std::uint8_t> ifd;
    if (bigTiff_) {
      Append64(ifd, entries.size());
    } else {
      Append16(ifd, static_cast<std::uint16_t>(entries.size()));
    }
    for (const Entry& entry : entries) {
      Append16(ifd, entry.tag);
      Append16(ifd, entry.type);
      if (bigTiff_) {
        Append64(ifd, entry.count);
      } else {
        Append32(ifd, static_cast<std::uint32_t>(entry.count));
      }
      if (entry.rawWord || entry.value.size() <= FieldSize()) {
        std::vector<std::uint8_t> field = entry.value;
        field.resize(FieldSize(), 0);
        ifd.insert(ifd.end(), field.begin(), field.end());
      } else {
        if (values.size() % 2) values.push_back(0);
        AppendOffset(ifd, valuesStart + values.size());
        values.insert(values.end(), entry.value.begin(), entry.value.end());
      }
    }
    AppendOffset(ifd, nextOffset);
    bytes_.insert(bytes_.end(), ifd.begin(), ifd.end());
    bytes_.insert(bytes_.end(), values.begin(), values.end());
    if (!hasFirstIfd_) SetFirstIfd(ifdOffset);
    return ifdOffset;
  }

  // Appends count directories chained one after another, each made by
  // entriesFor(index); returns their offsets. The last one's next offset is 0.
  template <typename EntriesFor>
  std::vector<std::uint32_t> AddChain(std::size_t count, EntriesFor entriesFor) {
    std::vector<std::uint32_t> offsets;
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t ifd = AddIfd(entriesFor(i));
      if (!offsets.empty()) SetNextIfd(offsets.back(), ifd);
      offsets.push_back(ifd);
    }
    return offsets;
  }

  void SetFirstIfd(std::uint64_t offset) {
    SetOffsetAt(bigTiff_ ? 8 : 4, offset);
    hasFirstIfd_ = true;
  }
  // Sets the next-IFD offset of the directory at ifdOffset.
  void SetNextIfd(std::uint64_t ifdOffset, std::uint64_t nextOffset) {
    const std::uint64_t count = bigTiff_ ? Get64At(ifdOffset) : Get16At(ifdOffset);
    SetOffsetAt(FirstEntry(ifdOffset) + EntrySize() * count, nextOffset);
  }
  // Writes an offset of the layout's width at position.
  void SetOffsetAt(std::size_t position, std::uint64_t offset) {
    std::vector<std::uint8_t> encoded;
    AppendOffset(encoded, offset);
    std::copy(encoded.begin(), encoded.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(position));
  }
  // Appends raw bytes; returns their offset.
  std::uint32_t Append(const std::vector<std::uint8_t>& raw) {
    const auto offset = static_cast<std::uint32_t>(bytes_.size());
    bytes_.insert(bytes_.end(), raw.begin(), raw.end());
    return offset;
  }
  void Set32At(std::size_t offset, std::uint32_t value) {
    std::vector<std::uint8_t> encoded;
    Append32(encoded, value);
    for (std::size_t i = 0; i < 4; ++i) bytes_[offset + i] = encoded[i];
  }
  std::uint16_t Get16At(std::size_t offset) const {
    return littleEndian_ ? static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8)
                         : static_cast<std::uint16_t>(bytes_[offset] << 8 | bytes_[offset + 1]);
  }
  std::uint64_t Get64At(std::size_t offset) const {
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      const std::uint64_t byte = bytes_[offset + (littleEndian_ ? 7 - i : i)];
      value = value << 8 | byte;
    }
    return value;
  }
  void Align() {
    if (aligned_ && bytes_.size() % 2) bytes_.push_back(0);
  }
  // Whether directories start on a word boundary (as they should); off, a
  // directory may start at an odd offset.
  void SetAligned(bool aligned) { aligned_ = aligned; }

  // Sets the count and the value field of the index-th entry of the
  // directory at ifdOffset.
  void SetEntry(std::uint64_t ifdOffset, std::size_t index, std::uint64_t count, std::uint64_t field) {
    const std::size_t entry = FirstEntry(ifdOffset) + EntrySize() * index;
    SetOffsetAt(entry + 4, count);
    SetOffsetAt(entry + 4 + FieldSize(), field);
  }

  // Appends a maker note (word-aligned): the form's header, a classic
  // directory of the entries in the note's byte order (make them with a
  // TiffBuilder of that order), its next offset where the form has one,
  // valueGap bytes, the values, and a Canon footer that says the note was
  // written at writtenAt (0: where it lies). Offsets count from the form's
  // base, plus shift: a note whose offsets were written for another place.
  MakerNotePlace AddMakerNote(const MakerNoteForm& form, const std::vector<Entry>& entries,
                              std::size_t valueGap = 0, std::int64_t shift = 0, std::uint64_t writtenAt = 0) {
    Align();
    const TiffBuilder note(form.littleEndian);
    MakerNotePlace place;
    place.offset = static_cast<std::uint32_t>(bytes_.size());
    place.directory = place.offset + static_cast<std::uint32_t>(form.header.size());
    place.base = form.base == MakerNoteForm::Base::kFile   ? 0
                 : form.base == MakerNoteForm::Base::kNote ? place.offset
                                                           : place.offset + form.baseAt;
    place.values = place.directory + 2 + 12 * static_cast<std::uint32_t>(entries.size()) +
                   (form.nextOffset ? 4 : 0) + static_cast<std::uint32_t>(valueGap);
    std::vector<std::uint8_t> out = form.header;
    std::vector<std::uint8_t> values;
    const auto append = [&out](const std::vector<std::uint8_t>& bytes) {
      out.insert(out.end(), bytes.begin(), bytes.end());
    };
    append(note.Encode16({static_cast<std::uint16_t>(entries.size())}));
    for (const Entry& entry : entries) {
      const std::uint64_t entryAddress = place.offset + out.size();
      append(note.Encode16({entry.tag, entry.type}));
      append(note.Encode32({static_cast<std::uint32_t>(entry.count)}));
      if (entry.rawWord || entry.value.size() <= 4) {
        std::vector<std::uint8_t> field = entry.value;
        field.resize(4, 0);
        append(field);
      } else {
        if (values.size() % 2) values.push_back(0);
        const std::uint64_t at = place.values + values.size();
        const std::uint64_t base = form.entryBased ? entryAddress : place.base;
        append(note.Encode32({static_cast<std::uint32_t>(at - base - static_cast<std::uint64_t>(shift))}));
        values.insert(values.end(), entry.value.begin(), entry.value.end());
      }
    }
    if (form.nextOffset) append(note.Encode32({0}));
    out.resize(out.size() + valueGap, 0);
    append(values);
    if (form.canonFooter) {
      append(form.littleEndian ? std::vector<std::uint8_t>{'I', 'I', 0x2A, 0}
                               : std::vector<std::uint8_t>{'M', 'M', 0, 0x2A});
      append(note.Encode32({static_cast<std::uint32_t>(writtenAt != 0 ? writtenAt : place.offset)}));
    }
    place.size = static_cast<std::uint32_t>(out.size());
    bytes_.insert(bytes_.end(), out.begin(), out.end());
    return place;
  }

 private:
  void Put16(std::uint16_t v) { Append16(bytes_, v); }
  void Put32(std::uint32_t v) { Append32(bytes_, v); }
  void Append16(std::vector<std::uint8_t>& out, std::uint16_t v) const {
    if (littleEndian_) {
      out.push_back(static_cast<std::uint8_t>(v));
      out.push_back(static_cast<std::uint8_t>(v >> 8));
    } else {
      out.push_back(static_cast<std::uint8_t>(v >> 8));
      out.push_back(static_cast<std::uint8_t>(v));
    }
  }
  void Append32(std::vector<std::uint8_t>& out, std::uint32_t v) const {
    if (littleEndian_) {
      for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    } else {
      for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }

  void Append64(std::vector<std::uint8_t>& out, std::uint64_t v) const {
    if (littleEndian_) {
      for (int shift = 0; shift < 64; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    } else {
      for (int shift = 56; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    }
  }
  void AppendOffset(std::vector<std::uint8_t>& out, std::uint64_t v) const {
    if (bigTiff_) {
      Append64(out, v);
    } else {
      Append32(out, static_cast<std::uint32_t>(v));
    }
  }

  bool littleEndian_;
  bool bigTiff_ = false;
  bool hasFirstIfd_ = false;
  bool aligned_ = true;
  std::vector<std::uint8_t> bytes_;
};

// A file whose IFD0 names the camera's make (none when empty) and points to
// an Exif directory whose one entry is the Maker note, written after them;
// AddMakerNote says what the other arguments do.
struct MakerNoteFile {
  std::vector<std::uint8_t> bytes;
  MakerNotePlace note;
};
inline MakerNoteFile FileWithMakerNote(bool littleEndian, std::string_view make, const MakerNoteForm& form,
                                       const std::vector<TiffBuilder::Entry>& entries, bool bigTiff = false,
                                       std::size_t valueGap = 0, std::int64_t shift = 0,
                                       std::uint64_t writtenAt = 0) {
  constexpr std::uint16_t kMake = 271;
  constexpr std::uint16_t kExifPointer = 34665;
  constexpr std::uint16_t kMakerNote = 37500;
  TiffBuilder b(littleEndian, bigTiff);
  const std::uint32_t exif = b.AddIfd({TiffBuilder::Raw(kMakerNote, kUndefined, 0, {})});
  std::vector<TiffBuilder::Entry> main;
  if (!make.empty()) main.push_back(b.Ascii(kMake, make));
  main.push_back(b.Long(kExifPointer, {exif}));
  b.SetFirstIfd(b.AddIfd(main));
  const MakerNotePlace note = b.AddMakerNote(form, entries, valueGap, shift, writtenAt);
  b.SetEntry(exif, 0, note.size, note.offset);
  return {b.Bytes(), note};
}

// Canon's form: a directory at the note's first byte, offsets from the
// file's start, in the file's byte order, and a footer that says where the
// note was written.
inline MakerNoteForm CanonNoteForm(bool fileLittleEndian) {
  MakerNoteForm form{{}, fileLittleEndian, MakerNoteForm::Base::kFile, 0, true};
  form.canonFooter = true;
  return form;
}

// A maker note's entries: a SHORT in its value field, then ASCII text (16
// bytes, the first value) and a RATIONAL out of line.
inline std::vector<TiffBuilder::Entry> NoteEntries(bool littleEndian) {
  const TiffBuilder note(littleEndian);
  return {note.Short(1, {7}), note.Ascii(2, "inside the note"), note.Rational(3, {{3, 2}})};
}

// A DNG's private data that holds a copy of a maker note: "Adobe", "MakN",
// the length of what follows (big-endian), the original file's byte-order
// mark and the note's offset in that file, then the note's bytes.
inline std::vector<std::uint8_t> DngNoteRecord(const std::vector<std::uint8_t>& note,
                                               bool originalLittleEndian, std::uint32_t originalOffset) {
  std::vector<std::uint8_t> record = {'A', 'd', 'o', 'b', 'e', 0, 'M', 'a', 'k', 'N'};
  const TiffBuilder bigEndian(false);
  for (const auto& part :
       {bigEndian.Encode32({static_cast<std::uint32_t>(note.size() + 6)}),
        originalLittleEndian ? std::vector<std::uint8_t>{'I', 'I'} : std::vector<std::uint8_t>{'M', 'M'},
        bigEndian.Encode32({originalOffset})}) {
    record.insert(record.end(), part.begin(), part.end());
  }
  record.insert(record.end(), note.begin(), note.end());
  return record;
}

// The makers' forms of note, each as a file of the given byte order holds it
// (a form with a byte order of its own takes the other one), with the name
// the listing gives the form and a make of the camera.
struct MakerNoteSample {
  std::string_view name;
  std::string_view make;
  MakerNoteForm form;
};

inline std::vector<MakerNoteSample> MakerNoteSamples(bool fileLittleEndian) {
  using Base = MakerNoteForm::Base;
  const bool own = !fileLittleEndian;  // the byte order of a form that has its own
  const TiffBuilder inOwnOrder(own);
  const auto bytes = [](std::initializer_list<std::string_view> parts) {
    std::vector<std::uint8_t> out;
    for (const std::string_view part : parts) out.insert(out.end(), part.begin(), part.end());
    return out;
  };
  const std::string_view ownMark = own ? "II" : "MM";
  const auto inFileOrder = [&](std::vector<std::uint8_t> header, bool nextOffset = true) {
    return MakerNoteForm{std::move(header), fileLittleEndian, Base::kFile, 0, nextOffset};
  };
  using namespace std::string_view_literals;
  const MakerNoteForm canon = CanonNoteForm(fileLittleEndian);
  std::vector<std::uint8_t> nikon = bytes({"Nikon\0\x02\x10\0\0"sv, ownMark});
  // A TIFF header of the note's own, in the note's byte order.
  std::vector<std::uint8_t> kodak = bytes({ownMark});
  for (const auto& part : {inOwnOrder.Encode16({42}), inOwnOrder.Encode32({8})}) {
    kodak.insert(kodak.end(), part.begin(), part.end());
  }
  nikon.insert(nikon.end(), kodak.begin() + 2, kodak.end());
  std::vector<std::uint8_t> ge = bytes({std::string_view("GE\0\0\0\0\0\0\0\0", 10)});
  ge.insert(ge.end(), kodak.begin(), kodak.end());
  MakerNoteForm kyocera{bytes({std::string_view("KYOCERA\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 22)}),
                        fileLittleEndian, Base::kNoteAt, 2};
  kyocera.entryBased = true;
  return {
      {"Canon, no header", "Canon", canon},
      {"Nikon, own TIFF header", "NIKON CORPORATION", {nikon, own, Base::kNoteAt, 10}},
      {"Nikon type 2", "NIKON", inFileOrder(bytes({"Nikon\0\x01\0"sv}))},
      {"Nikon type 1, no header", "NIKON", inFileOrder({})},
      {"Olympus, old header", "OLYMPUS OPTICAL CO.,LTD", inFileOrder(bytes({"OLYMP\0\x01\0"sv}))},
      {"Epson, old header", "SEIKO EPSON CORP.", inFileOrder(bytes({"EPSON\0\x01\0"sv}))},
      {"Olympus, new header",
       "OLYMPUS IMAGING CORP.",
       {bytes({"OLYMPUS\0"sv, ownMark, "\x03\0"sv}), own, Base::kNote}},
      {"OM System", "OM Digital Solutions", {bytes({"OM SYSTEM\0\0\0II\x04\0"sv}), true, Base::kNote}},
      {"Panasonic", "Panasonic", inFileOrder(bytes({"Panasonic\0\0\0"sv}), false)},
      {"Pentax, AOC header", "PENTAX Corporation", {bytes({"AOC\0"sv, ownMark}), own, Base::kFile}},
      {"Pentax", "RICOH IMAGING COMPANY, LTD.", {bytes({"PENTAX \0"sv, ownMark}), own, Base::kNote}},
      {"Ricoh", "RICOH", {bytes({"RICOH\0"sv, ownMark}), own, Base::kNote}},
      {"Fujifilm", "FUJIFILM", {bytes({"FUJIFILM\x0C\0\0\0"sv}), true, Base::kNote}},
      {"Sony, DSC header", "SONY", inFileOrder(bytes({"SONY DSC \0\0\0"sv}), false)},
      {"Sony, no header", "SONY", inFileOrder({})},
      {"Sigma", "SIGMA", inFileOrder(bytes({"SIGMA\0\0\0\x01\0"sv}))},
      {"Foveon", "SIGMA", inFileOrder(bytes({"FOVEON\0\0\x01\0"sv}))},
      {"Samsung, no header", "SAMSUNG", {{}, fileLittleEndian, Base::kNote}},
      {"Casio type 1, no header", "CASIO COMPUTER CO.,LTD.", inFileOrder({}, false)},
      {"Casio type 2", "CASIO COMPUTER CO.,LTD.", {bytes({"QVC\0\0\0"sv}), false, Base::kFile}},
      {"Minolta, no header", "KONICA MINOLTA", inFileOrder({})},
      {"Apple iOS", "Apple", {bytes({"Apple iOS\0\0\x01MM"sv}), false, Base::kNote}},
      {"Sony, PIC header", "SONY", inFileOrder(bytes({"\0\0SONY PIC\0\0"sv}), false)},
      {"Hasselblad, VHAB header", "HASSELBLAD", inFileOrder(bytes({"VHAB     \0\0\0"sv}), false)},
      {"Sony, PI header", "SONY", inFileOrder(bytes({"SONY PI\0\0\0\0\0"sv}))},
      {"Sony, PREMI header", "SONY", inFileOrder(bytes({"PREMI\0\0\0"sv}))},
      {"Sony Ericsson",
       "Sony Ericsson",
       {bytes({"SEMC MS\0"sv, std::string_view("\0\0\0\0\0\0\0\0\0\0\0\0", 12)}), fileLittleEndian,
        Base::kNoteAt, 12}},
      {"Leica, LEICA CAMERA AG header", "LEICA CAMERA AG",
       inFileOrder(bytes({"LEICA CAMERA AG\0\0\0"sv}), false)},
      {"Leica M9", "Leica Camera AG", {bytes({"LEICA0\x03\0"sv}), fileLittleEndian, Base::kNote}},
      {"Leica S2, M (Typ 240)", "Leica Camera AG", inFileOrder(bytes({"LEICA\0\x02\xFF"sv}))},
      {"Leica M10, S", "Leica Camera AG", inFileOrder(bytes({"LEICA\0\x02\0"sv}))},
      {"Leica Q", "LEICA CAMERA AG", inFileOrder(bytes({"LEICA\0\x08\0"sv}))},
      {"Leica SL, CL", "LEICA CAMERA AG", inFileOrder(bytes({"LEICA\0\x09\0"sv}))},
      {"Leica X1", "LEICA CAMERA AG", {bytes({"LEICA\0\x01\0"sv}), fileLittleEndian, Base::kNote}},
      {"Leica X Vario", "LEICA CAMERA AG", {bytes({"LEICA\0\x04\0"sv}), fileLittleEndian, Base::kNote}},
      {"Leica X2", "LEICA CAMERA AG", {bytes({"LEICA\0\x05\0"sv}), fileLittleEndian, Base::kNote}},
      {"Leica T", "LEICA CAMERA AG", {bytes({"LEICA\0\x06\0"sv}), fileLittleEndian, Base::kNote}},
      {"Leica X (Typ 113)", "LEICA CAMERA AG", {bytes({"LEICA\0\x07\0"sv}), fileLittleEndian, Base::kNote}},
      {"Leica X-U", "LEICA CAMERA AG", {bytes({"LEICA\0\x10\0"sv}), fileLittleEndian, Base::kNote}},
      {"Leica, type 1A header", "LEICA CAMERA AG", {bytes({"LEICA\0\x1A\0"sv}), fileLittleEndian, Base::kNote}},
      {"Leica M8", "Leica Camera AG", {bytes({"LEICA\0\0\0"sv}), fileLittleEndian, Base::kNoteAt, 8}},
      {"Leica, Panasonic-made", "LEICA", inFileOrder(bytes({"LEICA\0\0\0"sv}), false)},
      // Written in the file's byte order: read big-endian first, then the other.
      {"Ricoh, old header", "RICOH", inFileOrder(bytes({"Ricoh\0\0\0"sv}))},
      {"Sanyo", "SANYO Electric Co.,Ltd.", inFileOrder(bytes({"SANYO\0\x01\0"sv}))},
      {"JVC", "JVC", inFileOrder(bytes({"JVC "sv}))},
      {"GE, own TIFF header", "General Imaging Co.", {ge, own, Base::kNoteAt, 10}},
      {"GE, Fujifilm header", "General Imaging Co.", {bytes({"GENERALE\x0C\0\0\0"sv}), true, Base::kNote}},
      {"Motorola", "Motorola", {bytes({"MOT\0\0\0\0\0"sv}), fileLittleEndian, Base::kNote}},
      {"Kyocera", "KYOCERA", kyocera},
      {"Kodak, own TIFF header", "EASTMAN KODAK COMPANY", {kodak, own, Base::kNote}},
      {"Kodak, byte-order mark", "KODAK", {bytes({ownMark}), own, Base::kFile}},
      {"Leica R8, R9, no header", "Leica Camera AG", inFileOrder({})},
      {"Kodak, no header", "EASTMAN KODAK COMPANY", inFileOrder({})},
      {"Nintendo, no header", "Nintendo", inFileOrder({})},
      {"Hasselblad, no header", "Hasselblad", inFileOrder({})},
      {"FLIR, no header", "FLIR Systems AB", inFileOrder({})},
      {"DJI, no header", "DJI", inFileOrder({})},
  };
}

}  // namespace quorrin::testing
