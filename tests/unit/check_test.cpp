// The structural check: for every code, a built file that shows the fault
// and the nearest sound file, which must not; the findings' fields; and the
// findings of real files.

#include "check/check.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "listing/row_store.h"
#include "listing/tag_numbers.h"
#include "listing/text_forms.h"
#include "listing_checks.h"
#include "model/byte_map_text.h"
#include "support/tiff_builder.h"

namespace quorrin {
namespace {

using check::CheckReport;
using check::Finding;
using check::Severity;
using testing::TiffBuilder;
using Entry = TiffBuilder::Entry;

// Narrows a tag id to the 16 bits an entry's tag field holds. The tag constants are 64-bit, and a
// larger id would wrap modulo 65536.
constexpr std::uint16_t T(std::int64_t tagId) { return static_cast<std::uint16_t>(tagId); }

// Wraps the bytes in a ReadFile and runs the whole check on them, with default options unless a
// test passes its own.
CheckReport Check(const std::vector<std::uint8_t>& bytes, const check::CheckOptions& options = {}) {
  ReadFile file(bytes);
  return check::CheckTIFF(file, options);
}

// The findings' codes in report order, used only to print what was found when an expectation
// fails.
std::vector<std::string> Codes(const CheckReport& report) {
  std::vector<std::string> codes;
  for (const Finding& finding : report.findings) codes.emplace_back(finding.code);
  return codes;
}

bool Has(const CheckReport& report, std::string_view code) {
  return std::any_of(report.findings.begin(), report.findings.end(),
                     [&](const Finding& f) { return f.code == code; });
}

std::size_t CountOf(const CheckReport& report, std::string_view code) {
  return static_cast<std::size_t>(std::count_if(report.findings.begin(), report.findings.end(),
                                                [&](const Finding& f) { return f.code == code; }));
}

// Returns the first finding of the code in report order, or nullptr when there is none.
const Finding* FindingOf(const CheckReport& report, std::string_view code) {
  for (const Finding& finding : report.findings) {
    if (finding.code == code) return &finding;
  }
  return nullptr;
}

// A sound 4 x 2 grayscale image of one uncompressed strip at data.
std::vector<Entry> GrayImage(const TiffBuilder& b, std::uint32_t data) {
  // Four pixels by two at 8 bits and one sample make 4 × 2 × 1 = 8 bytes. So one strip of
  // RowsPerStrip 2 covers the image and its byte count is 8. The entries are in ascending tag
  // order, which Set relies on.
  return {b.Short(T(tag::kImageWidth), {4}),
          b.Short(T(tag::kImageLength), {2}),
          b.Short(T(tag::kBitsPerSample), {8}),
          b.Short(T(tag::kCompression), {1}),
          b.Short(T(tag::kPhotometricInterpretation), {1}),
          b.Long(T(tag::kStripOffsets), {data}),
          b.Short(T(tag::kSamplesPerPixel), {1}),
          b.Short(T(tag::kRowsPerStrip), {2}),
          b.Long(T(tag::kStripByteCounts), {8})};
}

// Replaces the entry of the same tag, or inserts it in tag order.
void Set(std::vector<Entry>& entries, Entry entry) {
  // Finds the first entry whose tag is not smaller than the new one. This keeps a sorted list
  // sorted, and only the first of two equal tags is replaced.
  const auto at =
      std::find_if(entries.begin(), entries.end(), [&](const Entry& e) { return e.tag >= entry.tag; });
  if (at != entries.end() && at->tag == entry.tag) {
    *at = std::move(entry);
  } else {
    // Inserting before the first larger tag keeps ascending order; at end() the entry is appended.
    entries.insert(at, std::move(entry));
  }
}

void Drop(std::vector<Entry>& entries, std::int64_t tagId) {
  // Removes every entry with the tag; an absent tag leaves the list as it was.
  std::erase_if(entries, [&](const Entry& e) { return e.tag == tagId; });
}

std::uint32_t Data(TiffBuilder& b, std::size_t size = 8) {
  // Appends size bytes of 0x55 and returns their offset. The default of 8 is exactly one GrayImage
  // strip.
  return b.Append(std::vector<std::uint8_t>(size, 0x55));
}

// Where the next directory AddIfd appends will start.
std::uint32_t NextIfd(const TiffBuilder& b) { return static_cast<std::uint32_t>(b.Size() + b.Size() % 2); }

// A gray image with one entry changed, added or dropped.
std::vector<std::uint8_t> Gray(bool littleEndian, bool bigTiff,
                               const std::function<void(TiffBuilder&, std::vector<Entry>&)>& change) {
  // The strip is appended first, so it lies right after the header and before the directory. The
  // change gets the builder so it can append out-of-line values before AddIfd writes the entries.
  TiffBuilder b(littleEndian, bigTiff);
  std::vector<Entry> entries = GrayImage(b, Data(b));
  change(b, entries);
  b.AddIfd(entries);
  return b.Bytes();
}

// Little-endian classic TIFF, the layout most cases use.
std::vector<std::uint8_t> Gray(const std::function<void(TiffBuilder&, std::vector<Entry>&)>& change) {
  return Gray(true, false, change);
}

// A sound DNG: IFD0 the CFA raw image itself.
std::vector<std::uint8_t> Dng(const std::function<void(TiffBuilder&, std::vector<Entry>&)>& change) {
  // Each dng-* case below undoes one of these settings. The crop size 4 × 2 equals the image's
  // size, the CFA pattern has 2 × 2 = 4 values for its repeat dimensions, and the colour matrix
  // has 9 values.
  TiffBuilder b;
  std::vector<Entry> entries = GrayImage(b, Data(b));
  Set(entries, b.Long(T(tag::kNewSubfileType), {0}));
  Set(entries, b.Short(T(tag::kPhotometricInterpretation), {32803}));
  Set(entries, b.Short(T(tag::kCfaRepeatPatternDim), {2, 2}));
  Set(entries, b.Bytes(T(tag::kCfaPattern), kByte, {0, 1, 1, 2}));
  Set(entries, b.Bytes(T(tag::kDngVersion), kByte, {1, 4, 0, 0}));
  Set(entries, b.Ascii(T(tag::kUniqueCameraModel), "Camera"));
  Set(entries, b.Long(T(tag::kDefaultCropOrigin), {0, 0}));
  Set(entries, b.Long(T(tag::kDefaultCropSize), {4, 2}));
  Set(entries, b.SRational(T(tag::kColorMatrix1),
                           {{1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}, {0, 1}, {0, 1}, {0, 1}, {1, 1}}));
  change(b, entries);
  b.AddIfd(entries);
  return b.Bytes();
}

// A gray image with a sub-directory of the given kind, made by sub.
std::vector<std::uint8_t> WithSubDirectory(std::int64_t pointerTag, const std::vector<Entry>& sub,
                                           std::uint64_t subNext = 0) {
  // The sub-directory is written first so its offset is known when the pointer entry is set. IFD0
  // is written last and then made the first directory. A nonzero subNext gives the sub-directory a
  // next offset, as the ifd-next-nonzero case needs.
  TiffBuilder b;
  std::vector<Entry> entries = GrayImage(b, Data(b));
  const std::uint32_t subOffset = b.AddIfd(sub, subNext);
  Set(entries, b.Long(T(pointerTag), {subOffset}));
  b.SetFirstIfd(b.AddIfd(entries));
  return b.Bytes();
}

// A Canon note (no header, offsets from the file's start, a footer) of a
// SHORT, a text and a RATIONAL in a file of either byte order, made faulty
// by the fault: the camera's make not one of a known note, offsets written
// for a place 80 bytes before, a footer that says the note was written 32
// bytes before (its offsets those of the old place), or a fourth entry
// whose text lies after the note (else on the note's own text).
enum class NoteFault { kNone, kUnknownMake, kShifted, kMoved, kValueOutside };

testing::MakerNoteFile CanonNoteFile(NoteFault fault, bool littleEndian = true) {
  // The note's entries are SHORT, text and RATIONAL, plus a raw fourth ASCII entry of 8 characters
  // whose offset is left at 0 here and patched once the file's layout is known.
  const testing::MakerNoteForm form = testing::CanonNoteForm(littleEndian);
  const TiffBuilder note(littleEndian);
  std::vector<Entry> entries = {note.Short(1, {7}), note.Ascii(2, "inside the note"),
                                note.Rational(3, {{3, 2}}), note.RawWord(4, kAscii, 8, 0)};
  // The same shift is handed to FileWithMakerNote so that every offset the note holds is displaced
  // by it: 80 bytes for kShifted, 32 for kMoved, none otherwise.
  const std::int64_t shift = fault == NoteFault::kShifted ? 80 : fault == NoteFault::kMoved ? 32 : 0;
  testing::MakerNoteFile file = testing::FileWithMakerNote(
      littleEndian, fault == NoteFault::kUnknownMake ? "Google" : "Canon", form, entries, false, 0, shift);
  // Overwrites four bytes at an absolute file position with a word in the note's byte order. First
  // it patches the fourth entry's offset, at the directory plus a 2-byte count, three 12-byte
  // entries and 8 bytes into the entry. That offset is set 16 bytes past the note's end for
  // kValueOutside, or to the note's values less the shift. Then it patches the footer.
  const auto put = [&](std::size_t at, std::uint32_t word) {
    const std::vector<std::uint8_t> bytes = note.Encode32({word});
    std::copy(bytes.begin(), bytes.end(), file.bytes.begin() + static_cast<std::ptrdiff_t>(at));
  };
  // The fourth entry's offset, and the footer's.
  put(file.note.directory + 2 + 3 * 12 + 8, fault == NoteFault::kValueOutside
                                                ? file.note.offset + file.note.size + 16
                                                : file.note.values - static_cast<std::uint32_t>(shift));
  // The footer names where the note was written. For kMoved that is 32 bytes before its real
  // place, which matches offsets shifted by 32. Otherwise it is the note's own offset.
  const std::uint32_t writtenAt = fault == NoteFault::kMoved ? file.note.offset - 32 : file.note.offset;
  // The footer is the note's last four bytes.
  put(file.note.offset + file.note.size - 4, writtenAt);
  // A note of an unknown make whose entries have no known field type: not
  // a directory by its shape either.
  if (fault == NoteFault::kUnknownMake) {
    // An entry's type is the 2 bytes after its 2-byte tag. So each is at the directory plus its
    // count's 2 bytes, plus 12 per entry, plus 2.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      file.bytes[file.note.directory + 2 + 12 * i + 2] = 0x63;
      file.bytes[file.note.directory + 2 + 12 * i + 3] = 0x63;
    }
  }
  return file;
}

// A BigTIFF gray image with an X resolution of 72/1: in its entry, as
// BigTIFF has it, or out of line with its offset in the field, or the
// offset of 8 bytes of zeros.
enum class Stored { kInline, kOutOfLine, kOffsetOfZeros };

// A RATIONAL takes 8 bytes, which fits the 8-byte value field of a BigTIFF entry. So the inline
// form is the sound one. kOffsetOfZeros points the field at zeros, which would be no sensible
// rational if followed.
std::vector<std::uint8_t> BigTiffResolution(Stored stored, bool littleEndian) {
  return Gray(littleEndian, true, [&](TiffBuilder& b, std::vector<Entry>& entries) {
    if (stored == Stored::kInline) {
      Set(entries, b.Rational(T(tag::kXResolution), {{72, 1}}));
      return;
    }
    // Aligns the value first, so that an odd offset cannot add a finding of its own to the one
    // under test.
    b.Align();
    const std::uint32_t at =
        b.Append(stored == Stored::kOutOfLine ? b.Encode32({72, 1}) : std::vector<std::uint8_t>(8, 0));
    // Writes the offset itself into the field, with count 1, instead of letting the builder place
    // the value.
    Set(entries, b.RawField(T(tag::kXResolution), kRational, 1, at));
  });
}

// One builder serves both files of a code, so the faulty and the sound file differ only in the
// fault.
struct Case {
  std::string_view code;
  std::function<std::vector<std::uint8_t>(bool faulty)> build;
};

// Every code, each with a file that shows it and the nearest sound one.
const std::vector<Case>& Cases() {
  // Built once on first use and shared by every later call.
  static const std::vector<Case> cases = {
      {"header-short",
       [](bool faulty) {
         std::vector<std::uint8_t> bytes = Gray([](TiffBuilder&, std::vector<Entry>&) {});
         // Six bytes cut the file inside its 8-byte header.
         if (faulty) bytes.resize(6);
         return bytes;
       }},
      {"header-byte-order",
       [](bool faulty) {
         std::vector<std::uint8_t> bytes = Gray([](TiffBuilder&, std::vector<Entry>&) {});
         // Turns the order mark into 'I' followed by 'M', which names neither byte order.
         if (faulty) bytes[1] = 'M';
         return bytes;
       }},
      {"header-identifier",
       [](bool faulty) {
         std::vector<std::uint8_t> bytes = Gray([](TiffBuilder&, std::vector<Entry>&) {});
         // In this little-endian file the identifier's low byte is now 44, which is neither 42 nor
         // 43.
         if (faulty) bytes[2] = 44;
         return bytes;
       }},
      {"bigtiff-header",
       [](bool faulty) {
         std::vector<std::uint8_t> bytes = Gray(true, true, [](TiffBuilder&, std::vector<Entry>&) {});
         // Byte 4 of a BigTIFF header gives the size of its offsets, which is 8 in BigTIFF. A 4
         // contradicts it.
         if (faulty) bytes[4] = 4;
         return bytes;
       }},
      {"first-ifd-zero",
       [](bool faulty) {
         TiffBuilder b;
         b.AddIfd(GrayImage(b, Data(b)));
         // A first offset of 0 leaves the file with no directory at all.
         if (faulty) b.SetFirstIfd(0);
         return b.Bytes();
       }},
      {"first-ifd-in-header",
       [](bool faulty) {
         TiffBuilder b;
         b.AddIfd(GrayImage(b, Data(b)));
         // Offset 2 points inside the 8-byte header.
         if (faulty) b.SetFirstIfd(2);
         return b.Bytes();
       }},
      {"first-ifd-past-end",
       [](bool faulty) {
         TiffBuilder b;
         b.AddIfd(GrayImage(b, Data(b)));
         // Points 100 bytes past the last byte of the file.
         if (faulty) b.SetFirstIfd(b.Size() + 100);
         return b.Bytes();
       }},
      {"ifd-empty",
       [](bool faulty) {
         TiffBuilder b;
         const std::uint32_t first = b.AddIfd(GrayImage(b, Data(b)));
         // Both variants chain a second directory to the first. The sound one reuses the strip at
         // offset 8, where Data put it right after the classic header, so only the empty directory
         // differs.
         b.SetNextIfd(first, faulty ? b.AddIfd({}) : b.AddIfd(GrayImage(b, 8)));
         return b.Bytes();
       }},
      {"ifd-truncated",
       [](bool faulty) {
         std::vector<std::uint8_t> bytes = Gray([](TiffBuilder&, std::vector<Entry>&) {});
         // The directory is the last thing written. Cutting two bytes leaves its 4-byte next
         // offset incomplete.
         if (faulty) bytes.resize(bytes.size() - 2);
         return bytes;
       }},
      {"ifd-past-end",
       [](bool faulty) {
         TiffBuilder b;
         const std::uint32_t first = b.AddIfd(GrayImage(b, Data(b)));
         // The next offset points 64 bytes past the end.
         if (faulty) b.SetNextIfd(first, b.Size() + 64);
         return b.Bytes();
       }},
      {"ifd-loop",
       [](bool faulty) {
         TiffBuilder b;
         const std::uint32_t first = b.AddIfd(GrayImage(b, Data(b)));
         // The directory names itself as the next one, which is a loop of length one.
         if (faulty) b.SetNextIfd(first, first);
         return b.Bytes();
       }},
      {"ifd-shared",
       [](bool faulty) {
         TiffBuilder b;
         const std::uint32_t data = Data(b);
         std::vector<Entry> reduced = GrayImage(b, data);
         // Both reduced images are marked as subfiles and share the strip. The sound file has two
         // distinct copies, while the faulty one lists the first copy twice in its SubIFDs array.
         Set(reduced, b.Long(T(tag::kNewSubfileType), {1}));
         const std::uint32_t sub = b.AddIfd(reduced);
         const std::uint32_t other = b.AddIfd(reduced);
         std::vector<Entry> entries = GrayImage(b, data);
         Set(entries, b.Long(T(tag::kSubIfds), {sub, faulty ? sub : other}));
         b.SetFirstIfd(b.AddIfd(entries));
         return b.Bytes();
       }},
      {"ifd-garbage",
       [](bool faulty) {
         TiffBuilder b;
         const std::uint32_t first = b.AddIfd(GrayImage(b, Data(b)));
         std::vector<Entry> odd;
         for (std::uint16_t i = 0; i < 6; ++i) {
           // Six entries with type 99, or the SHORT type 3 in the sound file. When every entry of
           // a directory is of an unknown type, one garbage finding is expected, not six.
           odd.push_back(b.RawWord(static_cast<std::uint16_t>(40000 + i), static_cast<std::uint16_t>(faulty ? 99 : 3), 1, 0));
         }
         b.SetNextIfd(first, b.AddIfd(odd));
         return b.Bytes();
       }},
      {"ifd-overlap",
       [](bool faulty) {
         TiffBuilder b;
         const std::uint32_t first = b.AddIfd(GrayImage(b, Data(b)));
         const std::uint32_t second = b.AddIfd(GrayImage(b, 8));
         // first + 24 lands 24 bytes into the first directory, inside the entries that follow its
         // 2-byte count. The second directory would then overlap the first.
         b.SetNextIfd(first, faulty ? first + 2 * 12 : second);
         return b.Bytes();
       }},
      {"ifd-odd-offset",
       [](bool faulty) {
         TiffBuilder b;
         // A 9-byte strip at offset 8 ends at 17. With alignment turned off, the directory starts
         // there at an odd offset; 8 bytes would end at 16.
         const std::uint32_t data = Data(b, faulty ? 9 : 8);
         b.SetAligned(false);
         std::vector<Entry> entries = GrayImage(b, data);
         b.AddIfd(entries);
         return b.Bytes();
       }},
      {"ifd-next-nonzero",
       [](bool faulty) {
         TiffBuilder b;
         // The Exif directory holds only its version. A next offset of 8 chains it onward, which a
         // sub-directory should not do.
         return WithSubDirectory(tag::kExifIfd,
                                 {b.Bytes(T(tag::kExifVersion), kUndefined, {'0', '2', '3', '2'})},
                                 faulty ? 8 : 0);
       }},
      {"ifd-limit",
       [](bool faulty) {
         TiffBuilder b;
         const std::uint32_t data = Data(b);
         // A chain of sub-IFDs, each the parent of the next.
         std::uint32_t child = 0;
         // Twelve nested reduced images plus IFD0 give 13 levels, against 4 in the sound file. The
         // check's depth bound lies somewhere between.
         const int depth = faulty ? 12 : 3;
         for (int i = 0; i < depth; ++i) {
           std::vector<Entry> entries = GrayImage(b, data);
           Set(entries, b.Long(T(tag::kNewSubfileType), {1}));
           // The innermost directory, built first, points to no child.
           if (child != 0) Set(entries, b.Long(T(tag::kSubIfds), {child}));
           child = b.AddIfd(entries);
         }
         std::vector<Entry> entries = GrayImage(b, data);
         Set(entries, b.Long(T(tag::kSubIfds), {child}));
         b.SetFirstIfd(b.AddIfd(entries));
         return b.Bytes();
       }},
      {"entry-order",
       [](bool faulty) {
         return Gray([&](TiffBuilder&, std::vector<Entry>& entries) {
           // ImageLength now comes before ImageWidth.
           if (faulty) std::swap(entries[0], entries[1]);
         });
       }},
      {"entry-duplicate",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // A second ImageWidth follows the first, so the tag repeats.
           if (faulty) entries.insert(entries.begin() + 1, b.Short(T(tag::kImageWidth), {4}));
         });
       }},
      {"entry-type-unknown",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // Type 14 is unknown, while 3 in the sound file is SHORT. The count is 1 and the value
           // 1 in both.
           Set(entries, b.RawWord(T(tag::kOrientation), static_cast<std::uint16_t>(faulty ? 14 : 3), 1, 1));
         });
       }},
      {"entry-count-zero",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // An ASCII entry with count 0 holds no characters at all, not even the terminating NUL.
           Set(entries, b.RawWord(T(tag::kSoftware), kAscii, faulty ? 0 : 1, 0));
         });
       }},
      {"entry-size-overflow",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           const std::uint32_t text = b.Append({'a', 'b', 'c', 'd', 'e', 0});
           // A count of 0x40000000 characters claims far more bytes than the file holds, against
           // the 6 bytes the text really has.
           Set(entries, b.RawWord(T(tag::kSoftware), kAscii, faulty ? 0x40000000 : 6, text));
         });
       }},
      {"value-past-end",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           const std::uint32_t text = b.Append({'a', 'b', 'c', 'd', 'e', 0});
           // Offset 0x10000 lies beyond the end of this small file.
           Set(entries, b.RawWord(T(tag::kSoftware), kAscii, 6, faulty ? 0x10000 : text));
         });
       }},
      {"value-in-header",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           const std::uint32_t text = b.Append({'a', 'b', 'c', 'd', 'e', 0});
           // Offset 2 puts the text inside the header.
           Set(entries, b.RawWord(T(tag::kSoftware), kAscii, 6, faulty ? 2 : text));
         });
       }},
      {"value-odd-offset",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // The leading zero lets the faulty offset, text + 1, be odd. The sound offset, text +
           // 2, is even, and the 6 bytes read from there still end in a NUL.
           const std::uint32_t text = b.Append({0, 'a', 'b', 'c', 'd', 'e', 0, 0});
           Set(entries, b.RawWord(T(tag::kSoftware), kAscii, 6, faulty ? text + 1 : text + 2));
         });
       }},
      {"value-overlaps-ifd",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           const std::uint32_t text = b.Append({'a', 'b', 'c', 'd', 'e', 0});
           // NextIfd is called before AddIfd, so it gives the offset of the very directory this
           // entry will be written in.
           Set(entries, b.RawWord(T(tag::kSoftware), kAscii, 6, faulty ? NextIfd(b) : text));
         });
       }},
      {"value-overlap",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           const std::uint32_t text = b.Append({'a', 'b', 'c', 'd', 'e', 0, 'f', 'g', 'h', 'i', 'j', 0});
           Set(entries, b.RawWord(T(tag::kSoftware), kAscii, 6, text));
           // Software takes text..text+5, so Artist at text + 2 overlaps it. At text + 6 it starts
           // on the second string, just after.
           Set(entries, b.RawWord(T(tag::kArtist), kAscii, 6, faulty ? text + 2 : text + 6));
         });
       }},
      {"value-shared",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           const std::uint32_t text = b.Append({'a', 'b', 'c', 'd', 'e', 0, 'f', 'g', 'h', 'i', 'j', 0});
           Set(entries, b.RawWord(T(tag::kSoftware), kAscii, 6, text));
           // Both entries point at the same six bytes, against two separate strings in the sound
           // file.
           Set(entries, b.RawWord(T(tag::kArtist), kAscii, 6, faulty ? text : text + 6));
         });
       }},
      {"entry-type-mismatch",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // Compression is written as LONG instead of SHORT; the value is the same.
           Set(entries, faulty ? b.Long(T(tag::kCompression), {1}) : b.Short(T(tag::kCompression), {1}));
         });
       }},
      {"entry-count-mismatch",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // Compression holds two values instead of one.
           Set(entries, faulty ? b.Short(T(tag::kCompression), {1, 1}) : b.Short(T(tag::kCompression), {1}));
         });
       }},
      {"entry-value-unknown",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // Orientation 9 is a value the check does not know; 1 is one it does.
           Set(entries, b.Short(T(tag::kOrientation), {static_cast<std::uint16_t>(faulty ? 9 : 1)}));
         });
       }},
      {"entry-wrong-directory",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           if (faulty) Set(entries, b.Short(41990, {0}));  // Scene capture type, an Exif tag
         });
       }},
      {"ascii-unterminated",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // The third argument says whether the text gets its terminating NUL, and only the sound
           // file has one.
           Set(entries, b.Ascii(T(tag::kSoftware), "Quorrin", !faulty));
         });
       }},
      {"datetime-format",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // Dashes instead of colons in the date part; the time part is the same in both.
           Set(entries, b.Ascii(T(tag::kDateTime), faulty ? "2024-01-02 03:04:05" : "2024:01:02 03:04:05"));
         });
       }},
      {"pointer-type",
       [](bool faulty) {
         TiffBuilder b;
         std::vector<Entry> entries = GrayImage(b, Data(b));
         const std::uint32_t exif =
             b.AddIfd({b.Bytes(T(tag::kExifVersion), kUndefined, {'0', '2', '3', '2'})});
         // The Exif pointer is written as SHORT, narrowed to 16 bits, which still holds the offset
         // in this small file. The sound file uses LONG.
         Set(entries, faulty ? b.Short(T(tag::kExifIfd), {static_cast<std::uint16_t>(exif)})
                             : b.Long(T(tag::kExifIfd), {exif}));
         b.SetFirstIfd(b.AddIfd(entries));
         return b.Bytes();
       }},
      {"required-missing",
       [](bool faulty) {
         return Gray([&](TiffBuilder&, std::vector<Entry>& entries) {
           if (faulty) Drop(entries, tag::kImageWidth);
         });
       }},
      {"strips-and-tiles",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // A tile width added to an image laid out in strips.
           if (faulty) Set(entries, b.Short(T(tag::kTileWidth), {16}));
         });
       }},
      {"data-count-mismatch",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // Two byte counts for the one strip offset.
           if (faulty) Set(entries, b.Long(T(tag::kStripByteCounts), {4, 4}));
         });
       }},
      {"data-count-geometry",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // With one row per strip, the two rows need two strips, but only one offset and one
           // count are given.
           if (faulty) Set(entries, b.Short(T(tag::kRowsPerStrip), {1}));
         });
       }},
      {"data-past-end",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           if (faulty) Set(entries, b.Long(T(tag::kStripOffsets), {0x10000}));
         });
       }},
      {"data-zero",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // A strip at offset 0 starts on the header.
           if (faulty) Set(entries, b.Long(T(tag::kStripOffsets), {0}));
         });
       }},
      {"data-size-short",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // Six bytes for a strip that needs 4 × 2 = 8.
           if (faulty) Set(entries, b.Long(T(tag::kStripByteCounts), {6}));
         });
       }},
      {"data-size-long",
       [](bool faulty) {
         TiffBuilder b;
         std::vector<Entry> entries = GrayImage(b, Data(b, 10));
         // Ten bytes are written, and the faulty count claims all 10 where the geometry needs only
         // 8.
         Set(entries, b.Long(T(tag::kStripByteCounts), {faulty ? 10u : 8u}));
         b.AddIfd(entries);
         return b.Bytes();
       }},
      {"data-overlap",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // The strip offset points at where the directory itself will be written.
           if (faulty) Set(entries, b.Long(T(tag::kStripOffsets), {NextIfd(b)}));
         });
       }},
      {"bits-per-sample",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // Two BitsPerSample values for an image of one sample per pixel.
           if (faulty) Set(entries, b.Short(T(tag::kBitsPerSample), {8, 8}));
         });
       }},
      {"samples-photometric",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // The photometric interpretation is changed to one that does not fit a single 8-bit
           // sample per pixel.
           if (faulty) Set(entries, b.Short(T(tag::kPhotometricInterpretation), {2}));
         });
       }},
      {"palette",
       [](bool faulty) {
         return Gray([&](TiffBuilder& b, std::vector<Entry>& entries) {
           Set(entries, b.Short(T(tag::kPhotometricInterpretation), {3}));
           // A colour map needs 3 × 2^bits values. At 8 bits that is 3 × 256 = 768, while 3 × 16
           // would fit only 4 bits.
           Set(entries,
               b.Shorts(T(tag::kColorMap), std::vector<std::uint16_t>(faulty ? 3 * 16 : 3 * 256, 0)));
         });
       }},
      {"tile-size",
       [](bool faulty) {
         TiffBuilder b;
         // Both files hold 16 × 16 = 256 bytes of data. The faulty image and its one tile are 8 ×
         // 8 with a byte count of 64, while the sound ones are 16 × 16.
         const std::uint16_t side = faulty ? 8 : 16;
         const std::uint32_t data = Data(b, 16 * 16);
         std::vector<Entry> entries = GrayImage(b, data);
         Set(entries, b.Short(T(tag::kImageWidth), {side}));
         Set(entries, b.Short(T(tag::kImageLength), {side}));
         // The strip tags are dropped so that only the tile layout remains.
         Drop(entries, tag::kStripOffsets);
         Drop(entries, tag::kStripByteCounts);
         Drop(entries, tag::kRowsPerStrip);
         Set(entries, b.Short(T(tag::kTileWidth), {side}));
         Set(entries, b.Short(T(tag::kTileLength), {side}));
         Set(entries, b.Long(T(tag::kTileOffsets), {data}));
         Set(entries, b.Long(T(tag::kTileByteCounts), {static_cast<std::uint32_t>(side * side)}));
         b.AddIfd(entries);
         return b.Bytes();
       }},
      {"orphan-directory",
       [](bool faulty) {
         TiffBuilder b;
         const std::uint32_t data = Data(b);
         // A two-entry directory is written before IFD0, and no offset in the file leads to it.
         if (faulty) b.AddIfd({b.Short(T(tag::kImageWidth), {1}), b.Short(T(tag::kImageLength), {1})});
         b.SetFirstIfd(b.AddIfd(GrayImage(b, data)));
         return b.Bytes();
       }},
      {"unused-bytes",
       [](bool faulty) {
         TiffBuilder b;
         const std::uint32_t data = Data(b);
         // Sixteen bytes between the strip and the directory that nothing refers to.
         if (faulty) Data(b, 16);
         b.AddIfd(GrayImage(b, data));
         return b.Bytes();
       }},
      {"trailing-data",
       [](bool faulty) {
         TiffBuilder b;
         b.AddIfd(GrayImage(b, Data(b)));
         // Sixteen bytes after the directory, at the end of the file.
         if (faulty) Data(b, 16);
         return b.Bytes();
       }},
      {"exif-version",
       [](bool faulty) {
         TiffBuilder b;
         return WithSubDirectory(tag::kExifIfd,
                                 {faulty ? b.Short(T(tag::kColorSpace), {1})
                                         : b.Bytes(T(tag::kExifVersion), kUndefined, {'0', '2', '3', '2'})});
       }},
      {"gps-version",
       [](bool faulty) {
         TiffBuilder b;
         return WithSubDirectory(tag::kGpsInfoIfd,
                                 {faulty ? b.Ascii(1, "N") : b.Bytes(0, kByte, {2, 3, 0, 0})});
       }},
      {"dng-version",
       [](bool faulty) {
         return Dng([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // Version bytes 0, 9, 0, 0 instead of 1, 4, 0, 0.
           if (faulty) Set(entries, b.Bytes(T(tag::kDngVersion), kByte, {0, 9, 0, 0}));
         });
       }},
      {"dng-camera-model",
       [](bool faulty) {
         return Dng([&](TiffBuilder&, std::vector<Entry>& entries) {
           if (faulty) Drop(entries, tag::kUniqueCameraModel);
         });
       }},
      {"dng-main-image",
       [](bool faulty) {
         return Dng([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // NewSubfileType 1 in place of 0, which Dng set for the main image.
           if (faulty) Set(entries, b.Long(T(tag::kNewSubfileType), {1}));
         });
       }},
      {"dng-raw-photometric",
       [](bool faulty) {
         return Dng([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // The photometric interpretation of the gray image, in place of the CFA value Dng set.
           if (faulty) Set(entries, b.Short(T(tag::kPhotometricInterpretation), {1}));
         });
       }},
      {"dng-cfa",
       [](bool faulty) {
         return Dng([&](TiffBuilder&, std::vector<Entry>& entries) {
           if (faulty) Drop(entries, tag::kCfaPattern);
         });
       }},
      {"dng-color-matrix",
       [](bool faulty) {
         return Dng([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // Three values where the colour matrix had nine.
           if (faulty) Set(entries, b.SRational(T(tag::kColorMatrix1), {{1, 1}, {0, 1}, {0, 1}}));
         });
       }},
      {"dng-crop",
       [](bool faulty) {
         return Dng([&](TiffBuilder& b, std::vector<Entry>& entries) {
           // A crop width of 5 from origin 0 reaches past the image's width of 4.
           if (faulty) Set(entries, b.Long(T(tag::kDefaultCropSize), {5, 2}));
         });
       }},
      {"value-not-inline",
       [](bool faulty) { return BigTiffResolution(faulty ? Stored::kOutOfLine : Stored::kInline, true); }},
      {"maker-note-unknown",
       [](bool faulty) { return CanonNoteFile(faulty ? NoteFault::kUnknownMake : NoteFault::kNone).bytes; }},
      {"maker-note-offsets",
       [](bool faulty) { return CanonNoteFile(faulty ? NoteFault::kShifted : NoteFault::kNone).bytes; }},
      {"maker-note-moved",
       [](bool faulty) { return CanonNoteFile(faulty ? NoteFault::kMoved : NoteFault::kNone).bytes; }},
      {"maker-note-outside",
       [](bool faulty) { return CanonNoteFile(faulty ? NoteFault::kValueOutside : NoteFault::kNone).bytes; }},
  };
  return cases;
}

// Each code must show on its faulty file and must not show on the sound one. A code whose sound
// file still triggers it fails here as surely as one that goes unfound.
TEST(CheckTest, EveryCodeShowsOnItsFaultAndNotOnTheNearestSoundFile) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(std::string(c.code));
    const CheckReport faulty = Check(c.build(true));
    const CheckReport sound = Check(c.build(false));
    EXPECT_TRUE(Has(faulty, c.code)) << ::testing::PrintToString(Codes(faulty));
    EXPECT_FALSE(Has(sound, c.code)) << ::testing::PrintToString(Codes(sound));
  }
}

// The unchanged gray image is built in all four layouts: little- and big-endian, classic and
// BigTIFF. The report must give no finding and must name the layout it read.
TEST(CheckTest, TheSoundFilesHaveNoFindingInEitherByteOrderAndLayout) {
  for (const bool little : {true, false}) {
    for (const bool big : {false, true}) {
      SCOPED_TRACE(std::to_string(little) + std::to_string(big));
      const CheckReport report = Check(Gray(little, big, [](TiffBuilder&, std::vector<Entry>&) {}));
      EXPECT_TRUE(report.findings.empty()) << ::testing::PrintToString(Codes(report));
      EXPECT_EQ(report.bigTiff, big);
      EXPECT_EQ(report.littleEndian, little);
    }
  }
  const CheckReport dng = Check(Dng([](TiffBuilder&, std::vector<Entry>&) {}));
  EXPECT_TRUE(dng.findings.empty()) << ::testing::PrintToString(Codes(dng));
}

TEST(CheckTest, AFindingGivesTheBytesAtFaultItsDirectoryAndItsReference) {
  TiffBuilder b;
  std::vector<Entry> entries = GrayImage(b, Data(b));
  // The entries at index 2 and 3 hold tags 258 and 259, so the swap leaves tag 258 as the fourth
  // entry.
  std::swap(entries[2], entries[3]);  // 259 before 258
  const std::uint32_t ifd = b.AddIfd(entries);
  const CheckReport report = Check(b.Bytes());
  const Finding* order = FindingOf(report, "entry-order");
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->severity, Severity::kError);
  // The finding points at the fourth entry, 3 × 12 bytes past the first one. Its length of 2
  // covers just the tag field that breaks the order.
  EXPECT_EQ(order->address, b.FirstEntry(ifd) + 3 * 12);
  EXPECT_EQ(order->length, 2u);
  EXPECT_EQ(order->directory, "IFD0");
  EXPECT_EQ(order->message, "Tag 258 is not greater than the tag before it, 259.");
  EXPECT_EQ(order->reference, "TIFF 6.0, Section 2");
}

// The same code can carry different severities, as the catalogue assigns them per case.
TEST(CheckTest, SeveritiesFollowTheCatalogue) {
  // A wrong type is a warning, but an error for the offsets of strips.
  const CheckReport compression = Check(Gray(
      [](TiffBuilder& b, std::vector<Entry>& entries) { Set(entries, b.Long(T(tag::kCompression), {1})); }));
  EXPECT_EQ(FindingOf(compression, "entry-type-mismatch")->severity, Severity::kWarning);
  const CheckReport offsets = Check(Gray([](TiffBuilder& b, std::vector<Entry>& entries) {
    Set(entries, b.Rational(T(tag::kStripOffsets), {{8, 1}}));
  }));
  ASSERT_NE(FindingOf(offsets, "entry-type-mismatch"), nullptr);
  EXPECT_EQ(FindingOf(offsets, "entry-type-mismatch")->severity, Severity::kError);
  // Fewer strips than the geometry needs is an error, more a warning.
  const CheckReport fewer = Check(Gray([](TiffBuilder& b, std::vector<Entry>& entries) {
    Set(entries, b.Short(T(tag::kRowsPerStrip), {1}));
  }));
  EXPECT_EQ(FindingOf(fewer, "data-count-geometry")->severity, Severity::kError);
  const CheckReport more = Check(Gray([](TiffBuilder& b, std::vector<Entry>& entries) {
    // Two strips of 4 bytes, at 8 and 12, both inside the 8-byte strip Data wrote. Two rows at two
    // rows per strip need only one.
    Set(entries, b.Long(T(tag::kStripOffsets), {8, 12}));
    Set(entries, b.Long(T(tag::kStripByteCounts), {4, 4}));
  }));
  EXPECT_EQ(FindingOf(more, "data-count-geometry")->severity, Severity::kWarning);
}

TEST(CheckTest, ChecksAreIndependent) {
  // One entry out of order, repeated, of an unknown type and with values
  // past the end: every fault is reported, and the rest of the file checked.
  TiffBuilder b;
  // One directory is given several faults at once, to show that each is reported and none hides
  // another.
  std::vector<Entry> entries = GrayImage(b, Data(b));
  // The tag's trailing ImageWidth, after StripByteCounts, is out of order, duplicated and of type
  // 99 at once.
  entries.push_back(b.RawWord(T(tag::kImageWidth), 99, 1, 4));
  // Forty characters at 0x9000, well past the end of the file.
  entries.push_back(b.RawWord(T(tag::kSoftware), kAscii, 40, 0x9000));
  const std::uint32_t first = b.AddIfd(entries);
  // An empty second directory, so the check must still go on past IFD0's faults.
  b.SetNextIfd(first, b.AddIfd({}));
  const std::vector<std::string> codes = Codes(Check(b.Bytes()));
  for (const std::string_view code :
       {"entry-order", "entry-duplicate", "entry-type-unknown", "value-past-end", "ifd-empty"}) {
    EXPECT_NE(std::find(codes.begin(), codes.end(), code), codes.end()) << code;
  }
}

// Values out of line whose offset points at their own value field lie in
// the file from there on: they are read from the file, never from the
// entry's field, whatever their size (a DateTime of 20 characters, strip
// offsets of many values).
TEST(CheckTest, ValuesThatStartAtTheirOwnField) {
  // Run in both byte orders, since the value must be read from the file, not taken from the
  // entry's own bytes.
  for (const bool little : {true, false}) {
    TiffBuilder b(little);
    std::vector<Entry> entries = GrayImage(b, Data(b));
    entries.push_back(b.RawWord(T(tag::kDateTime), kAscii, 20, 0));
    // The added DateTime must be sorted in, or an entry-order finding would also appear.
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.tag < y.tag; });
    const std::uint32_t ifd = b.AddIfd(entries);
    std::size_t index = 0;
    while (entries[index].tag != T(tag::kDateTime)) ++index;
    // The entry's value field lies past the directory's 2-byte count, 12 bytes per earlier entry,
    // and the entry's own 8 bytes of tag, type and count.
    const std::uint64_t field = ifd + 2 + 12 * index + 8;
    // Rewrites the entry as 20 characters at its own value field, so the text runs on through the
    // entries after it.
    b.SetEntry(ifd, index, 20, field);
    b.Append(std::vector<std::uint8_t>(32, 'x'));  // the 20 bytes from the field on lie in the file
    b.SetFirstIfd(ifd);
    const CheckReport report = Check(b.Bytes());
    std::string codes;
    for (const std::string& code : Codes(report)) codes += code + " ";
    // A datetime-format finding shows that the 20 bytes were read and judged as a date.
    EXPECT_TRUE(Has(report, "datetime-format")) << little << ": " << codes;
  }
}

// Out-of-line values of 8 bytes in a BigTIFF are told only where the field,
// read in place, is impossible and, read as an offset, leads to values that
// make sense.
TEST(CheckTest, ValuesNotInlineOnlyWhereNearCertain) {
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little);
    // The X resolution is written out of line in a BigTIFF, although its 8 bytes would fit in the
    // entry.
    const std::vector<std::uint8_t> bytes = BigTiffResolution(Stored::kOutOfLine, little);
    const CheckReport report = Check(bytes);
    const Finding* finding = FindingOf(report, "value-not-inline");
    ASSERT_NE(finding, nullptr) << ::testing::PrintToString(Codes(report));
    EXPECT_EQ(finding->severity, Severity::kWarning);
    // The finding covers the entry's 8-byte value field.
    EXPECT_EQ(finding->length, 8u);
    EXPECT_EQ(finding->reference, "BigTIFF");
    EXPECT_FALSE(Has(Check(BigTiffResolution(Stored::kInline, little)), "value-not-inline"));
    // An offset that leads only to zeros is not taken as proof that the value was moved out of
    // line.
    EXPECT_FALSE(Has(Check(BigTiffResolution(Stored::kOffsetOfZeros, little)), "value-not-inline"));
    // Bits per sample 8,8,8 out of line: in place, the offset reads as a 0.
    const CheckReport bits = Check(Gray(little, true, [](TiffBuilder& b, std::vector<Entry>& entries) {
      // The case repeats with three SHORTs. Their 6 bytes would fit a BigTIFF field, yet here the
      // field holds an offset.
      b.Align();
      const std::uint32_t at = b.Append(b.Encode16({8, 8, 8}));
      Set(entries, b.RawField(T(tag::kBitsPerSample), kShort, 3, at));
      // Three samples per pixel with a matching photometric interpretation, so that only the
      // placement of the values is at fault.
      Set(entries, b.Short(T(tag::kSamplesPerPixel), {3}));
      Set(entries, b.Short(T(tag::kPhotometricInterpretation), {2}));
      // 4 × 2 pixels × 3 samples × 1 byte = 24 bytes.
      Set(entries, b.Long(T(tag::kStripByteCounts), {24}));
    }));
    EXPECT_TRUE(Has(bits, "value-not-inline")) << ::testing::PrintToString(Codes(bits));
  }
  // In a classic TIFF the same 8 bytes are out of line by right.
  const CheckReport classic = Check(Gray([](TiffBuilder& b, std::vector<Entry>& entries) {
    // A classic entry's field is 4 bytes, so an 8-byte rational must lie elsewhere and nothing
    // should be reported.
    Set(entries, b.Rational(T(tag::kXResolution), {{72, 1}}));
  }));
  EXPECT_FALSE(Has(classic, "value-not-inline"));
}

bool HasMakerNoteFinding(const CheckReport& report) {
  // Any code of the maker-note family counts.
  return std::any_of(report.findings.begin(), report.findings.end(),
                     [](const Finding& f) { return f.code.starts_with("maker-note-"); });
}

// A chain cut off by a loop, as the byte map finds it: the bytes nothing
// points to begin with the cut-off image's strip, then hold two directories
// one after the other, each reported at its own offset and length.
TEST(CheckTest, OrphanDirectoriesAnywhereInBytesNothingPointsTo) {
  TiffBuilder b;
  // IFD0 is first, and its next offset stays 0, so the chain ends there.
  const std::uint32_t first = b.AddIfd(GrayImage(b, Data(b)));
  // Ten bytes of strip for the cut-off images, lying between IFD0 and them.
  const std::uint32_t cutData = Data(b, 10);
  const std::uint32_t cut1 = NextIfd(b);
  // A 9-entry directory takes 2 + 9 × 12 + 4 = 114 bytes. So the next offset given here names
  // where the second cut-off directory will start, right after this one.
  b.AddIfd(GrayImage(b, cutData), NextIfd(b) + 2 + 9 * 12 + 4);
  const std::uint32_t cut2 = NextIfd(b);
  // Confirms the predicted place: the first cut-off directory leads to the second, and nothing
  // leads to the first.
  ASSERT_EQ(b.AddIfd(GrayImage(b, cutData)), cut2);
  b.SetFirstIfd(first);
  const std::vector<std::uint8_t> bytes = b.Bytes();

  std::vector<std::pair<std::uint64_t, std::uint64_t>> orphans;
  for (const Finding& finding : Check(bytes).findings) {
    if (finding.code == "orphan-directory") orphans.emplace_back(finding.address, finding.length);
  }
  const std::uint64_t length = 2 + 9 * 12 + 4;
  // Each orphan is reported at its own start with its full 114-byte length, in file order.
  EXPECT_EQ(orphans, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{cut1, length}, {cut2, length}}));
  ASSERT_GT(cut1, cutData);  // the search did not stop at the first byte nothing points to

  // Bytes that only look like a directory in part are none.
  std::vector<std::uint8_t> broken = bytes;
  // An unknown type in each cut-off directory's first entry makes the bytes fail as directories,
  // so none may be reported.
  broken[cut1 + 2 + 2] = 0xFF;  // the first entry's type
  broken[cut2 + 2 + 2] = 0xFF;
  EXPECT_FALSE(Has(Check(broken), "orphan-directory")) << ::testing::PrintToString(Codes(Check(broken)));
}

// Bytes of a regular pattern parse as a directory every few bytes (the
// words 1, 0, 1, 0, ...): the search stops at the map's bound of orphans,
// and a note says so and how much it left; the map says the same.
// The map a check keeps is the map quorrin-list --map makes of the file.
TEST(CheckTest, KeepsTheMapItReadsTheLayoutFrom) {
  TiffBuilder b;
  b.AddIfd(GrayImage(b, Data(b)));
  // Forty zero bytes after the directory give the map an unclaimed range to show.
  b.Append(std::vector<std::uint8_t>(40, 0));
  check::CheckOptions options;
  options.keepMap = true;
  options.mapTitle = "kept.tif";
  const CheckReport report = Check(b.Bytes(), options);
  ASSERT_NE(report.map, nullptr);
  ReadFile file(b.Bytes());
  // The kept map, printed as TSV, must match the map MapTIFF makes of the same bytes under the
  // same title.
  EXPECT_EQ(ByteMapText(*report.map, TextFormat::kTsv), ByteMapText(MapTIFF(file, "kept.tif"), TextFormat::kTsv));
  // Without keepMap the report carries no map.
  EXPECT_EQ(Check(b.Bytes()).map, nullptr);

  // A header the check cannot walk: no layout findings, but the map of it.
  const std::vector<std::uint8_t> notTiff = {'n', 'o', 't', ' ', 'a', ' ', 'T', 'I', 'F', 'F'};
  // Bytes that are no TIFF give no layout findings, yet the map is still kept.
  const CheckReport unwalked = Check(notTiff, options);
  ASSERT_NE(unwalked.map, nullptr);
  ReadFile raw(notTiff);
  EXPECT_EQ(ByteMapText(*unwalked.map, TextFormat::kTsv), ByteMapText(MapTIFF(raw, "kept.tif"), TextFormat::kTsv));
}

TEST(CheckTest, OrphanDirectoriesOfAPatternAreBounded) {
  TiffBuilder b;
  b.AddIfd(GrayImage(b, Data(b)));
  // 70,000 bytes alternating 1 and 0, which parse as a possible directory at many offsets.
  std::vector<std::uint8_t> pattern(70'000, 0);
  for (std::size_t i = 0; i < pattern.size(); i += 2) pattern[i] = 1;
  b.Append(pattern);
  check::CheckOptions options;
  // The orphan bound is lowered to 1000 for the test.
  options.mapLimits.maxOrphans = 1000;
  const CheckReport report = Check(b.Bytes(), options);
  // The check stops at exactly the bound and says so in one ifd-limit finding. Its count is
  // written with a thousands separator.
  EXPECT_EQ(CountOf(report, "orphan-directory"), 1000u);
  const Finding* limit = FindingOf(report, "ifd-limit");
  ASSERT_NE(limit, nullptr);
  EXPECT_NE(limit->message.find("stopped after finding 1,000;"), std::string::npos) << limit->message;

  // The map is made with the same limits, so its count of unsearched bytes must be the number the
  // message reports.
  MapOptions mapOptions;
  mapOptions.limits = options.mapLimits;
  ReadFile file(b.Bytes());
  const ByteMap map = MapTIFF(file, "pattern.tif", mapOptions);
  EXPECT_NE(limit->message.find(GroupedText(map.unsearched) + " bytes were not searched"), std::string::npos)
      << limit->message;
}

TEST(CheckTest, MakerNoteFindingsSayWhereAndByHowMuch) {
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little);
    // The sound note of either byte order must give no maker-note finding.
    EXPECT_FALSE(HasMakerNoteFinding(Check(CanonNoteFile(NoteFault::kNone, little).bytes)));

    const testing::MakerNoteFile moved = CanonNoteFile(NoteFault::kMoved, little);
    const CheckReport movedReport = Check(moved.bytes);
    const Finding* footer = FindingOf(movedReport, "maker-note-moved");
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->severity, Severity::kWarning);
    // The moved note is reported at its directory.
    EXPECT_EQ(footer->address, moved.note.directory);
    EXPECT_EQ(footer->directory, "IFD0/Exif/MakerNote");
    // The message gives both places and their 32-byte difference, with addresses formatted by
    // AddressText.
    EXPECT_EQ(footer->message, "The maker note's footer says it was written at " +
                                   AddressText(moved.note.offset - 32) + "; it now lies at " +
                                   AddressText(moved.note.offset) + ", so its offsets are 32 bytes off.");
    EXPECT_EQ(footer->reference, "Exif 2.32, 4.6.5");
    // The move explains the shift: it is not reported twice.
    EXPECT_FALSE(Has(movedReport, "maker-note-offsets"));

    // A shift of 80 bytes with a footer naming the note's own place is reported as offsets, not as
    // a move.
    const CheckReport shiftedReport = Check(CanonNoteFile(NoteFault::kShifted, little).bytes);
    const Finding* shifted = FindingOf(shiftedReport, "maker-note-offsets");
    ASSERT_NE(shifted, nullptr);
    EXPECT_EQ(shifted->message,
              "The offsets of IFD0/Exif/MakerNote do not fit the note: its values seem shifted by 80 bytes.");

    const testing::MakerNoteFile outside = CanonNoteFile(NoteFault::kValueOutside, little);
    const CheckReport outsideReport = Check(outside.bytes);
    const Finding* far = FindingOf(outsideReport, "maker-note-outside");
    ASSERT_NE(far, nullptr);
    // The fourth entry starts after the note directory's 2-byte count and three 12-byte entries.
    // The finding covers all 12 bytes of that entry.
    EXPECT_EQ(far->address, outside.note.directory + 2 + 3 * 12);
    EXPECT_EQ(far->length, 12u);
    EXPECT_EQ(far->message, "Tag 4 in IFD0/Exif/MakerNote has its values at " +
                                AddressText(outside.note.offset + outside.note.size + 16) +
                                ", outside the maker note.");
    // A single entry outside the note is not taken for a shift of the whole note.
    EXPECT_FALSE(Has(outsideReport, "maker-note-offsets"));

    const testing::MakerNoteFile unknown = CanonNoteFile(NoteFault::kUnknownMake, little);
    const CheckReport unknownReport = Check(unknown.bytes);
    const Finding* block = FindingOf(unknownReport, "maker-note-unknown");
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->severity, Severity::kInfo);
    // The note of unknown form is reported as a whole, from its first byte over its full size, as
    // information only.
    EXPECT_EQ(block->address, unknown.note.offset);
    EXPECT_EQ(block->length, unknown.note.size);
    EXPECT_EQ(block->directory, "IFD0/Exif/MakerNote");
  }
}

// A note of no known form whose directory its shape tells is read, not
// unknown; a footer that names an offset past the end of the file says so,
// not a move of four billion bytes.
TEST(CheckTest, NotesFoundByTheirShapeAndFootersPastTheEnd) {
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little);
    const TiffBuilder note(little);
    // A form with an 8-byte header of this text and offsets counted from the note, under a make no
    // known form uses.
    const testing::MakerNoteForm acme{{'A', 'C', 'M', 'E', ' ', 'C', 'A', 'M'}, little,
                                      testing::MakerNoteForm::Base::kNote};
    const CheckReport shape = Check(
        testing::FileWithMakerNote(little, "Acme", acme, {note.Short(1, {7}), note.Ascii(2, "inside the note")})
            .bytes);
    EXPECT_FALSE(HasMakerNoteFinding(shape)) << ::testing::PrintToString(Codes(shape));

    const testing::MakerNoteFile pastEnd =
        testing::FileWithMakerNote(little, "Canon", testing::CanonNoteForm(little),
                                   {note.Short(1, {7}), note.Ascii(2, "inside the note")}, false, 0, 0, 0xFFFFFFF0);
    const CheckReport report = Check(pastEnd.bytes);
    const Finding* moved = FindingOf(report, "maker-note-moved");
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->message,
              "The maker note's footer or record says it was written at FFFFFFF0, past the end of the file.");
    // A footer past the end is not also read as shifted offsets.
    EXPECT_FALSE(Has(report, "maker-note-offsets"));
  }
}

// A DNG's copy of a Canon note: its record says where the note was first
// written, and its offsets count from there. That is how a DNG keeps a
// note, not a move to report; a record that names another place than the
// note's footer is.
TEST(CheckTest, ADngCopyOfASoundNoteHasNoMakerNoteFinding) {
  constexpr std::uint32_t kOriginalOffset = 0x4000;
  // Builds a DNG whose private data holds a copy of a Canon note taken from another file of the
  // opposite byte order. The copy comes with a record naming recordOffset as the place it was
  // written.
  const auto dngCopy = [](bool little, std::uint32_t recordOffset) {
    TiffBuilder original(!little);
    // Pads the other file so that the note is placed at 0x4000 onward.
    original.Append(std::vector<std::uint8_t>(kOriginalOffset - original.Size(), 0));
    const TiffBuilder note(!little);
    const testing::MakerNotePlace place = original.AddMakerNote(
        testing::CanonNoteForm(!little), {note.Short(1, {7}), note.Ascii(2, "inside the note")});
    const std::vector<std::uint8_t> record = testing::DngNoteRecord(
        {original.Bytes().begin() + place.offset, original.Bytes().end()}, !little, recordOffset);
    TiffBuilder b(little);
    std::vector<Entry> entries = GrayImage(b, Data(b));
    Set(entries, b.Ascii(T(tag::kMake), "Canon"));
    Set(entries, b.Bytes(50740, kByte, record));  // DNGPrivateData
    b.AddIfd(entries);
    return Check(b.Bytes());
  };
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little);
    const CheckReport report = dngCopy(little, kOriginalOffset);
    EXPECT_FALSE(HasMakerNoteFinding(report)) << ::testing::PrintToString(Codes(report));
    // A record naming 32 bytes later than the footer's place disagrees with the note and must be
    // reported.
    const CheckReport moved = dngCopy(little, kOriginalOffset + 32);
    EXPECT_TRUE(HasMakerNoteFinding(moved)) << ::testing::PrintToString(Codes(moved));
  }
}

TEST(CheckTest, TheBaselineProfileIsOptIn) {
  const std::vector<std::uint8_t> bytes = Gray(
      [](TiffBuilder& b, std::vector<Entry>& entries) { Set(entries, b.Short(T(tag::kCompression), {5})); });
  // Without the option, the profile is not applied at all.
  EXPECT_FALSE(Has(Check(bytes), "profile-baseline"));
  check::CheckOptions options;
  options.baselineProfile = true;
  const CheckReport report = Check(bytes, options);
  // Four findings: three for the resolution tags the gray image lacks, and one for compression 5.
  EXPECT_EQ(CountOf(report, "profile-baseline"),
            4u);  // XResolution, YResolution, ResolutionUnit, Compression
  const std::vector<std::uint8_t> baseline = Gray([](TiffBuilder& b, std::vector<Entry>& entries) {
    Set(entries, b.Rational(T(tag::kXResolution), {{72, 1}}));
    Set(entries, b.Rational(T(tag::kYResolution), {{72, 1}}));
    Set(entries, b.Short(T(tag::kResolutionUnit), {2}));
  });
  // With the resolution tags added and compression back to 1, the same image meets the profile.
  EXPECT_FALSE(Has(Check(baseline, options), "profile-baseline"));
}

TEST(CheckTest, FindingsPastTheLimitAreCountedNotLost) {
  TiffBuilder b;
  std::vector<Entry> entries;
  // Fifty tags in descending order, 1000 down to 951, each a SHORT of 1.
  for (std::uint16_t i = 0; i < 50; ++i)
    entries.push_back(b.Short(static_cast<std::uint16_t>(1000 - i), {1}));
  b.AddIfd(entries);
  // Every finding of its entries, which its ifd-garbage finding would sum up.
  check::CheckOptions all;
  // allFindings asks for each entry's own findings instead of the one summary of the directory.
  all.allFindings = true;
  check::CheckOptions options = all;
  options.maxFindings = 10;
  const CheckReport limited = Check(b.Bytes(), options);
  const CheckReport whole = Check(b.Bytes(), all);
  EXPECT_EQ(limited.findings.size(), 10u);
  // Findings past maxFindings are dropped from the list but counted in omitted. Together they
  // equal the unlimited total.
  EXPECT_EQ(limited.findings.size() + limited.omitted, whole.findings.size());
}

// Real files: what the check must find and must not.
class CheckCorpusTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The corpus is optional; without the folder every test of this fixture is skipped, not
    // failed.
    if (!std::filesystem::is_directory(QUORRIN_CORPUS_DIR)) GTEST_SKIP() << "no corpus";
  }
  static CheckReport CheckFile(const std::string& name) {
    return check::CheckTIFF(std::string(QUORRIN_CORPUS_DIR) + "/" + name);
  }
};

// To the end: the check's walk is cut short by nothing the listing stops at
// (too many bad tags among them; until the check goes past that stop,
// imagetiff_graydepth-invert-overflow-5a0aad50.tiff fails here with "the
// walk ended early"), and where the file's own fault ends the listing, the
// check reports that fault.
TEST_F(CheckCorpusTest, EveryFileIsCheckedToTheEnd) {
  // The listing stops that are faults of the file itself, each paired with the code the check must
  // report for it.
  const std::pair<Stop, std::string_view> faultCodes[] = {
      {Stop::kUnreadableEntry, "ifd-truncated"},
      {Stop::kFirstOffsetPastEnd, "first-ifd-past-end"},
      {Stop::kOffsetPastEnd, "ifd-past-end"},
      {Stop::kChainLoop, "ifd-loop"},
  };
  for (const auto& entry : std::filesystem::directory_iterator(QUORRIN_CORPUS_DIR)) {
    // The manifest describes the corpus and is no TIFF.
    if (entry.path().filename() == "MANIFEST.tsv") continue;
    SCOPED_TRACE(entry.path().filename().string());
    const CheckReport report = check::CheckTIFF(entry.path().string());
    EXPECT_TRUE(report.opened);
    for (const Finding& finding : report.findings) {
      EXPECT_FALSE(finding.message.empty());
      EXPECT_FALSE(finding.reference.empty());
      // Only an ifd-limit finding about an early end of the walk fails here; other ifd-limit
      // findings are allowed.
      EXPECT_FALSE(finding.code == "ifd-limit" && finding.message.starts_with("The walk ended early"))
          << "the check stopped where the listing did: " << finding.message;
    }
    std::string error;
    const std::unique_ptr<ReadFile> file = ReadFile::Open(entry.path().string(), error);
    ASSERT_TRUE(file) << error;
    RowStore rows;
    ListingLimits limits;
    // The listing walks sub-IFDs and maker notes, so it reaches as far as the check does.
    limits.subIfds = true;
    limits.makerNotes = true;
    const Stop stop = ListTIFF(*file, "", rows, limits).stop;
    for (const auto& [fault, code] : faultCodes) {
      // Only when the listing stopped for one of these faults must the check report the matching
      // code.
      if (stop == fault) {
        EXPECT_GT(CountOf(report, code), 0u) << "the listing stopped: " << StopMessage(stop);
      }
    }
  }
}

TEST_F(CheckCorpusTest, ExpectedFindings) {
  struct Expectation {
    std::string_view file;
    std::string_view code;
    std::size_t count;
  };
  // A count of 0 means the code must not be reported at all for that file.
  const Expectation expectations[] = {
      {"commonsimaging_bad-offsets-lengths.tiff", "entry-order", 3},
      {"libtiff_palette-1c-4b.tiff", "data-size-short", 0},
      {"libtiff_palette-1c-4b.tiff", "data-size-long", 0},
      {"libtiff_palette-1c-4b.tiff", "palette", 0},
      {"pillow_tiff_tiled_planar_lzw.tiff", "required-missing", 0},
      {"libtiff_quad-tile.jpg.tiff", "required-missing", 0},
      {"twelvemonkeys_sm_colors_pb_tile.tif", "required-missing", 0},
      {"libtiff_test_ifd_loop_to_self.tif", "ifd-loop", 1},
      {"pillow_multipage_single_frame_loop.tiff", "ifd-loop", 1},
      // The two directories its loop cuts off the chain, as the byte map finds them.
      {"pillow_multipage_single_frame_loop.tiff", "orphan-directory", 2},
      {"twelvemonkeys_exif-loop.bin.tif", "ifd-loop", 1},
      {"twelvemonkeys_value-beyond-eof.tif", "value-past-end", 1},
      {"exiv2_IMG_1361.dng", "data-past-end", 3},
      {"oiio_bad-exif-type.dng", "entry-type-unknown", 1},
      {"exiftool_Nikon.nef", "entry-wrong-directory", 0},
      {"libtiff_custom_dir_EXIF_GPS.tiff", "maker-note-unknown", 1},  // a note of 6 bytes
      // Gain control written as a RATIONAL; Exif has it a SHORT.
      {"libtiff_custom_dir_EXIF_GPS.tiff", "entry-type-mismatch", 1},
      // A directory of nonsense each: one finding in place of one per entry.
      {"exiv2_issue_1830_poc.tiff", "ifd-garbage", 1},
      {"exiv2_issue_1830_poc.tiff", "entry-type-unknown", 0},
      {"exiv2_cve_2017_18005_reproducer.tiff", "ifd-garbage", 1},
      {"imagetiff_graydepth-invert-overflow-5a0aad50.tiff", "ifd-garbage", 1},
      // DNG 1.6's semantic mask is a photometric interpretation the check knows.
      {"exiv2_IMG_1361.dng", "entry-value-unknown", 0},
      // The Nikon note's dummy preview of 26 bytes is the note's, not trailing.
      {"exiftool_Nikon.nef", "trailing-data", 0},
      {"exiftool_Nikon.nef", "unused-bytes", 0},
      // The loops are single cycles, and nothing is shared.
      {"libtiff_tiff_with_subifd_chain.tif", "ifd-shared", 0},
      {"imagetiff_subsubifds.tif", "ifd-shared", 0},
  };
  for (const Expectation& e : expectations) {
    SCOPED_TRACE(std::string(e.file) + " " + std::string(e.code));
    // Each expectation checks its file again, so a file with several rows is read once per row.
    EXPECT_EQ(CountOf(CheckFile(std::string(e.file)), e.code), e.count);
  }
}

// The notes of these files are sound (their directories as exiftool -v3
// reads them): the Nikon NEF's own TIFF header, the Apple DNG's note.
TEST_F(CheckCorpusTest, SoundMakerNotesHaveNoMakerNoteFinding) {
  for (const std::string_view file : {"exiftool_Nikon.nef", "exiv2_IMG_1361.dng"}) {
    SCOPED_TRACE(std::string(file));
    const CheckReport report = CheckFile(std::string(file));
    EXPECT_FALSE(HasMakerNoteFinding(report)) << ::testing::PrintToString(Codes(report));
  }
}

TEST_F(CheckCorpusTest, SoundFilesHaveNoError) {
  for (const std::string_view file :
       {"exiftool_BigTIFF.btf", "exiv2_Reagan.tiff", "libtiff_palette-1c-4b.tiff", "libtiff_rgb-3c-16b.tiff",
        "libtiff_testfax4.tiff", "pillow_hopper.Lab.tif", "pillow_multipage.tiff",
        "pillow_tiff_tiled_planar_lzw.tiff", "photoprism_canon_eos_6d.dng", "twelvemonkeys_test.dng",
        "libtiff_tiff_with_subifd_chain.tif", "imagetiff_flower-separated-contig-08.tif",
        "geotiff_epsg_27563_allgeokeys.tif"}) {
    SCOPED_TRACE(std::string(file));
    const CheckReport report = CheckFile(std::string(file));
    EXPECT_EQ(report.Count(Severity::kError), 0u) << ::testing::PrintToString(Codes(report));
  }
}

}  // namespace
}  // namespace quorrin

namespace quorrin {
namespace {

// Pointers between directories: a real cycle is one ifd-loop at the field
// that closes it; a directory reached again along another path is shared.
TEST(CheckDirectoriesTest, ADirectoryInASubIfdsArrayAndAChainIsSharedNotALoop) {
  // Both byte orders, since the pointers are read from the file's words.
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little);
    TiffBuilder b(little);
    std::vector<Entry> reduced = GrayImage(b, Data(b));
    Set(reduced, b.Long(T(tag::kNewSubfileType), {1}));
    // The second reduced image is written first so that the first can chain to it.
    const std::uint32_t second = b.AddIfd(reduced);
    // The first reduced image gets a strip of its own, so that only the directory is shared, not
    // data.
    Set(reduced, b.Long(T(tag::kStripOffsets), {Data(b)}));
    const std::uint32_t first = b.AddIfd(reduced, second);  // chained to the second, as tifffile writes
    std::vector<Entry> main = GrayImage(b, Data(b));
    // IFD0's SubIFDs array lists both directories, so the second is reached both through the array
    // and through the first's next offset.
    Set(main, b.Long(T(tag::kSubIfds), {first, second}));
    const std::uint32_t ifd0 = b.AddIfd(main);
    b.SetFirstIfd(ifd0);
    const CheckReport report = Check(b.Bytes());
    // Reaching a directory twice is no error, and only one info finding is expected.
    EXPECT_EQ(report.Count(Severity::kError), 0u) << ::testing::PrintToString(Codes(report));
    ASSERT_EQ(CountOf(report, "ifd-shared"), 1u) << ::testing::PrintToString(Codes(report));
    const Finding* shared = FindingOf(report, "ifd-shared");
    EXPECT_EQ(shared->severity, Severity::kInfo);
    // At the pointer met second, naming the one that led there first: the
    // first sub-IFD's next offset, walked before the array's second value.
    EXPECT_EQ(shared->address, ifd0 + 2 + 10 * 12 + 4 + 4);  // the array's second value
    EXPECT_NE(shared->message.find("Tag 330 (Sub IFDs) of IFD0"), std::string::npos) << shared->message;
    EXPECT_NE(shared->message.find("the next IFD offset of IFD0/SubIFD0 at"), std::string::npos)
        << shared->message;
  }
}

TEST(CheckDirectoriesTest, ASubIfdChainWithOneCycleIsOneLoopAtTheFieldThatClosesIt) {
  // IFD0 -> A -> B -> C -> B through SubIFDs, then next offsets.
  TiffBuilder b;
  const std::uint32_t data = Data(b);
  std::vector<Entry> reduced = GrayImage(b, data);
  Set(reduced, b.Long(T(tag::kNewSubfileType), {1}));
  // C is written first, B chains to C and A to B. Then C's next offset is turned back to B,
  // closing a single cycle.
  const std::uint32_t c = b.AddIfd(reduced);
  const std::uint32_t bIfd = b.AddIfd(reduced, c);
  const std::uint32_t a = b.AddIfd(reduced, bIfd);
  b.SetNextIfd(c, bIfd);
  std::vector<Entry> main = GrayImage(b, data);
  Set(main, b.Long(T(tag::kSubIfds), {a}));
  b.SetFirstIfd(b.AddIfd(main));
  const CheckReport report = Check(b.Bytes());
  ASSERT_EQ(CountOf(report, "ifd-loop"), 1u) << ::testing::PrintToString(Codes(report));
  const Finding* loop = FindingOf(report, "ifd-loop");
  // C's next offset follows its entries: ten of them, nine from GrayImage plus NewSubfileType.
  EXPECT_EQ(loop->address, b.FirstEntry(c) + b.EntrySize() * reduced.size());  // C's next offset
  EXPECT_EQ(loop->length, 4u);
  EXPECT_FALSE(Has(report, "ifd-shared"));
}

// Bytes that are no directory (a sub-IFD offset into image data): one
// finding for the directory, its entries' findings only where asked for.
TEST(CheckDirectoriesTest, ADirectoryOfRandomBytesIsOneGarbageFinding) {
  TiffBuilder b;
  // 2 + 200 × 12 + 4 = 2,406 bytes, the size of a 200-entry classic directory.
  std::vector<std::uint8_t> noise(2 + 200 * 12 + 4);
  // A fixed seed and linear congruential steps make the same noise on every run. Each byte is
  // taken from bits 16 to 23 of the state.
  std::uint32_t state = 12345;
  for (std::uint8_t& byte : noise) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>(state >> 16);
  }
  // The first two bytes give the count of 200 in little-endian order, the order this builder
  // writes by default.
  noise[0] = 200;  // its count
  noise[1] = 0;
  const std::uint32_t data = Data(b);
  b.Align();
  const std::uint32_t garbage = b.Append(noise);
  std::vector<Entry> main = GrayImage(b, data);
  // The noise is reached only through a SubIFDs pointer.
  Set(main, b.Long(T(tag::kSubIfds), {garbage}));
  b.SetFirstIfd(b.AddIfd(main));
  const CheckReport report = Check(b.Bytes());
  ASSERT_EQ(CountOf(report, "ifd-garbage"), 1u) << ::testing::PrintToString(Codes(report));
  const Finding* summary = FindingOf(report, "ifd-garbage");
  EXPECT_EQ(summary->address, garbage);
  EXPECT_EQ(summary->directory, "IFD0/SubIFD0");
  EXPECT_NE(summary->message.find("of its 200 entries"), std::string::npos) << summary->message;
  EXPECT_NE(summary->message.find("not read one by one"), std::string::npos) << summary->message;
  for (const std::string_view code :
       {"entry-type-unknown", "entry-order", "entry-duplicate", "value-past-end", "required-missing"}) {
    EXPECT_FALSE(Has(report, code)) << code;
  }
  // The noise yields a handful of findings at most, not one per entry.
  EXPECT_LT(report.findings.size(), 10u) << ::testing::PrintToString(Codes(report));

  check::CheckOptions all;
  all.allFindings = true;
  const CheckReport listed = Check(b.Bytes(), all);
  EXPECT_EQ(CountOf(listed, "ifd-garbage"), 1u);
  // With allFindings the same directory also yields its entries' own findings, more than a hundred
  // of them unknown types.
  EXPECT_GT(CountOf(listed, "entry-type-unknown"), 100u);
  ReadFile file(b.Bytes());
  // CheckLayoutAgrees returns an empty string when the map's account of the bytes matches the
  // report.
  EXPECT_EQ(checks::CheckLayoutAgrees(MapTIFF(file, ""), report), "");

  // Tags out of order, each with values: the map has the directory's
  // count, its entries as one range and its next offset, and its entries'
  // values only where they are read one by one; either way it tells the
  // check's story of the file's bytes.
  TiffBuilder d;
  std::vector<Entry> descending;
  // Six ASCII tags, 40006 down to 40001, each with text too long for the field, so each has values
  // out of line.
  for (std::uint16_t tag = 40006; tag > 40000; --tag) descending.push_back(d.Ascii(tag, "out of line text"));
  const std::uint32_t ifd0 = d.AddIfd(GrayImage(d, Data(d)));
  d.SetNextIfd(ifd0, d.AddIfd(descending));
  const auto rangesOf = [](const ByteMap& map) {
    std::vector<MapKind> kinds;
    for (const MapRange& range : map.ranges) {
      // Only IFD1's ranges matter here; IFD0's are sound.
      if (map.DirectoryPath(range) != "IFD1") continue;
      kinds.push_back(range.kind);
      if (range.kind == MapKind::kEntries) {
        // The entries range records 6 in its first field, matching the directory's six entries.
        EXPECT_EQ(range.first, 6u);
      }
    }
    return kinds;
  };
  const CheckReport outOfOrder = Check(d.Bytes());
  EXPECT_EQ(CountOf(outOfOrder, "ifd-garbage"), 1u);
  EXPECT_FALSE(Has(outOfOrder, "entry-order"));
  const CheckReport eachEntry = Check(d.Bytes(), all);
  // In descending order each of the five entries after the first breaks the order once.
  EXPECT_EQ(CountOf(eachEntry, "entry-order"), 5u);
  ReadFile outOfOrderFile(d.Bytes());
  const ByteMap map = MapTIFF(outOfOrderFile, "");
  EXPECT_EQ(rangesOf(map),
            (std::vector<MapKind>{MapKind::kEntryCount, MapKind::kEntries, MapKind::kNextIfdOffset}));
  EXPECT_EQ(checks::CheckLayoutAgrees(map, outOfOrder), "");
  MapOptions readEntries;
  // nonsenseEntries makes the map read such entries one by one, adding a values range for each of
  // the six texts.
  readEntries.nonsenseEntries = true;
  const ByteMap entriesMap = MapTIFF(outOfOrderFile, "", readEntries);
  const std::vector<MapKind> entriesKinds = rangesOf(entriesMap);
  EXPECT_EQ(std::count(entriesKinds.begin(), entriesKinds.end(), MapKind::kValues), 6);
  EXPECT_EQ(checks::CheckLayoutAgrees(entriesMap, eachEntry), "");

  // A few bad entries in a sound directory are each their own finding.
  const CheckReport few = Check(Gray([](TiffBuilder& b2, std::vector<Entry>& entries) {
    // A single entry of type 99 in an otherwise sound directory.
    Set(entries, b2.RawWord(T(tag::kOrientation), 99, 1, 1));
  }));
  EXPECT_FALSE(Has(few, "ifd-garbage"));
  EXPECT_TRUE(Has(few, "entry-type-unknown"));
}

// An earlier save left behind (as tiffset leaves it): an orphan, named as
// a copy with the values that differ, and no directory inside its values.
TEST(CheckDirectoriesTest, AnEarlierSaveIsOneOrphanNamedAsACopy) {
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little);
    TiffBuilder b(little);
    const std::uint32_t data = Data(b);
    std::vector<Entry> entries = GrayImage(b, data);
    // Values that parse as small directories where nothing else claims them.
    const TiffBuilder words(little);
    // The words are 1, 0x0100 and the SHORT type, followed by 1, 0 and 0 as 32-bit words: 6 + 12 =
    // 18 bytes.
    std::vector<std::uint8_t> tricky = words.Encode16({1, 0x0100, kShort});
    const std::vector<std::uint8_t> rest = words.Encode32({1, 0, 0});
    tricky.insert(tricky.end(), rest.begin(), rest.end());
    // The 18 bytes are repeated, giving two such patterns one after the other.
    tricky.insert(tricky.end(), tricky.begin(), tricky.end());
    // Before the directory, as the search meets them first.
    b.Align();
    const std::uint32_t text = b.Append(tricky);
    // The pattern is the old image's description, as undefined bytes.
    Set(entries, b.RawWord(T(tag::kImageDescription), kUndefined, tricky.size(), text));
    Set(entries, b.Ascii(T(tag::kDateTime), "2020:01:02 03:04:05"));
    // The old directory is written with the 2020 date and the pattern as its description.
    const std::uint32_t old = b.AddIfd(entries);
    Set(entries, b.Ascii(T(tag::kImageDescription), "rewritten"));
    Set(entries, b.Ascii(T(tag::kDateTime), "2024:01:02 03:04:05"));
    // The new IFD0, with another description and date, becomes the first directory. The old one
    // and its values are left unreferenced.
    b.SetFirstIfd(b.AddIfd(entries));
    const CheckReport report = Check(b.Bytes());
    // One orphan only: the pattern in the old values is not reported as directories of its own.
    ASSERT_EQ(CountOf(report, "orphan-directory"), 1u) << ::testing::PrintToString(Codes(report));
    const Finding* orphan = FindingOf(report, "orphan-directory");
    EXPECT_EQ(orphan->address, old);
    // The orphan is named as a copy of IFD0, and the two tags whose values differ are listed.
    EXPECT_NE(orphan->message.find(": an earlier copy of IFD0; Image description and Date Time differ."),
              std::string::npos)
        << orphan->message;
    ReadFile file(b.Bytes());
    EXPECT_EQ(checks::CheckLayoutAgrees(MapTIFF(file, ""), report), "");
  }
}

// The listing's stop at 100 entries out of order stops no check: the
// directory after it is checked.
TEST(CheckDirectoriesTest, TheListingsStopsDoNotStopTheCheck) {
  TiffBuilder b;
  std::vector<Entry> entries;
  // 150 SHORT entries in descending order, from 60000 down to 59851.
  for (std::uint16_t i = 0; i < 150; ++i) entries.push_back(b.Short(static_cast<std::uint16_t>(60000 - i), {1}));
  const std::uint32_t first = b.AddIfd(entries);
  const std::uint32_t empty = b.AddIfd({});
  b.SetNextIfd(first, empty);
  const CheckReport report = Check(b.Bytes());
  const Finding* later = FindingOf(report, "ifd-empty");
  ASSERT_NE(later, nullptr) << ::testing::PrintToString(Codes(report));
  // The empty directory is still reached and reported at its own offset, as IFD1.
  EXPECT_EQ(later->address, empty);
  EXPECT_EQ(later->directory, "IFD1");
}

// What the check knows of later documents than the listing's names.
TEST(CheckKnowledgeTest, TagsTypesAndValuesOfTheCurrentDocuments) {
  struct Known {
    std::string_view what;
    std::function<void(TiffBuilder&, std::vector<Entry>&)> change;
    // Cases with an empty code must give no finding of any kind.
    std::string_view code;  // expected; empty: no finding at all
  };
  const Known cases[] = {
      {"DNG 1.6 semantic mask",
       [](TiffBuilder& b, std::vector<Entry>& e) { Set(e, b.Short(T(tag::kPhotometricInterpretation), {52527})); },
       ""},
      {"an unknown photometric interpretation",
       [](TiffBuilder& b, std::vector<Entry>& e) { Set(e, b.Short(T(tag::kPhotometricInterpretation), {52528})); },
       "entry-value-unknown"},
      {"Exif 3.0 UTF-8 text", [](TiffBuilder& b, std::vector<Entry>& e) { Set(e, b.Bytes(T(tag::kSoftware), 129, {'Q', 0})); },
       ""},
      {"an Exif 2.32 lens model in IFD0",
       [](TiffBuilder& b, std::vector<Entry>& e) { Set(e, b.Ascii(42036, "Lens")); }, "entry-wrong-directory"},
      {"an Exif 2.32 temperature in IFD0",
       [](TiffBuilder& b, std::vector<Entry>& e) { Set(e, b.SRational(37888, {{20, 1}})); }, "entry-wrong-directory"},
      {"an uncompressed strip of 0 bytes",
       [](TiffBuilder& b, std::vector<Entry>& e) { Set(e, b.Long(T(tag::kStripByteCounts), {0})); }, "data-size-short"},
      {"JPEG XL compression of DNG 1.7",
       [](TiffBuilder& b, std::vector<Entry>& e) { Set(e, b.Short(T(tag::kCompression), {52546})); }, ""},
  };
  for (const Known& known : cases) {
    SCOPED_TRACE(std::string(known.what));
    const CheckReport report = Check(Gray(known.change));
    if (known.code.empty()) {
      EXPECT_TRUE(report.findings.empty()) << ::testing::PrintToString(Codes(report));
    } else {
      EXPECT_TRUE(Has(report, known.code)) << ::testing::PrintToString(Codes(report));
    }
  }
  const CheckReport zero = Check(Gray([](TiffBuilder& b, std::vector<Entry>& e) {
    Set(e, b.Long(T(tag::kStripByteCounts), {0}));
  }));
  // A zero byte count for an uncompressed strip is an error, not a warning.
  EXPECT_EQ(FindingOf(zero, "data-size-short")->severity, Severity::kError);
  // Exif: Gain control is a SHORT; stored as RATIONAL it is a wrong type.
  TiffBuilder b;
  const std::vector<std::uint8_t> gain = WithSubDirectory(
      tag::kExifIfd, {b.Bytes(T(tag::kExifVersion), kUndefined, {'0', '3', '0', '0'}), b.Rational(41991, {{1, 1}})});
  const CheckReport exif = Check(gain);
  ASSERT_TRUE(Has(exif, "entry-type-mismatch")) << ::testing::PrintToString(Codes(exif));
  EXPECT_EQ(FindingOf(exif, "entry-type-mismatch")->directory, "IFD0/Exif");
  // A version 0232 Exif directory with an ASCII tag and a four-value RATIONAL tag, both of which
  // the check must accept.
  const std::vector<std::uint8_t> owner = WithSubDirectory(
      tag::kExifIfd, {b.Bytes(T(tag::kExifVersion), kUndefined, {'0', '2', '3', '2'}), b.Ascii(42032, "Owner"),
                      b.Rational(42034, {{24, 1}, {70, 1}, {28, 10}, {28, 10}})});
  EXPECT_TRUE(Check(owner).findings.empty()) << ::testing::PrintToString(Codes(Check(owner)));
}

// DNG's and TIFF/EP's tags: their types, counts and directories. Raw data
// tags may lie in IFD0 or in a SubIFD; colour tags only in IFD0; none of
// them in Exif.
TEST(CheckKnowledgeTest, DngAndTiffEpTagsHaveTheirTypesCountsAndDirectories) {
  struct Placed {
    std::string_view what;
    // Any value other than 0 is the pointer tag under which a sub-directory is built.
    std::int64_t directory;  // 0: IFD0; else the pointer to the directory
    std::function<Entry(TiffBuilder&)> entry;
    std::string_view code;  // expected; empty: none of the three
  };
  const Placed cases[] = {
      {"a black level in IFD0", 0, [](TiffBuilder& b) { return b.Short(50714, {64}); }, ""},
      {"a black level in a SubIFD", tag::kSubIfds, [](TiffBuilder& b) { return b.Rational(50714, {{64, 1}}); }, ""},
      {"a white level in a SubIFD", tag::kSubIfds, [](TiffBuilder& b) { return b.Long(50717, {4095}); }, ""},
      {"a default crop origin in a SubIFD", tag::kSubIfds,
       [](TiffBuilder& b) { return b.Short(T(tag::kDefaultCropOrigin), {8, 8}); }, ""},
      {"the DNG version in IFD0", 0, [](TiffBuilder& b) { return b.Bytes(T(tag::kDngVersion), kByte, {1, 7, 0, 0}); },
       ""},
      {"a colour matrix in IFD0", 0, [](TiffBuilder& b) { return b.SRational(50722, {{1, 1}, {0, 1}, {0, 1}}); }, ""},
      {"a JPEG XL effort in a SubIFD", tag::kSubIfds, [](TiffBuilder& b) { return b.Long(52554, {7}); }, ""},
      {"a TIFF/EP standard ID in IFD0", 0, [](TiffBuilder& b) { return b.Bytes(37398, kByte, {1, 0, 0, 0}); }, ""},
      {"a TIFF/EP image number in IFD0", 0, [](TiffBuilder& b) { return b.Long(37393, {12}); }, ""},
      {"a TIFF/EP exposure time in IFD0", 0, [](TiffBuilder& b) { return b.Rational(33434, {{1, 125}}); }, ""},
      {"a black level as text", 0, [](TiffBuilder& b) { return b.Ascii(50714, "64"); }, "entry-type-mismatch"},
      {"a CFA layout as LONG", tag::kSubIfds, [](TiffBuilder& b) { return b.Long(50711, {1}); },
       "entry-type-mismatch"},
      {"a TIFF/EP sensing method as LONG", 0, [](TiffBuilder& b) { return b.Long(37399, {2}); },
       "entry-type-mismatch"},
      {"a DNG version of 3 bytes", 0, [](TiffBuilder& b) { return b.Bytes(T(tag::kDngVersion), kByte, {1, 7, 0}); },
       "entry-count-mismatch"},
      {"a default scale of 1 value", tag::kSubIfds, [](TiffBuilder& b) { return b.Rational(50718, {{1, 1}}); },
       "entry-count-mismatch"},
      {"a colour matrix in a SubIFD", tag::kSubIfds,
       [](TiffBuilder& b) { return b.SRational(T(tag::kColorMatrix1), {{1, 1}, {0, 1}, {0, 1}}); },
       "entry-wrong-directory"},
      {"the as-shot neutral in a SubIFD", tag::kSubIfds,
       [](TiffBuilder& b) { return b.Rational(50728, {{1, 2}, {1, 1}, {1, 2}}); }, "entry-wrong-directory"},
      {"a white level in Exif", tag::kExifIfd, [](TiffBuilder& b) { return b.Long(50717, {4095}); },
       "entry-wrong-directory"},
  };
  // Each case must give exactly its expected code of these three and none of the others.
  constexpr std::string_view kCodes[] = {"entry-type-mismatch", "entry-count-mismatch", "entry-wrong-directory"};
  for (const Placed& placed : cases) {
    SCOPED_TRACE(std::string(placed.what));
    TiffBuilder b;
    const Entry entry = placed.entry(b);
    std::vector<Entry> sub = {entry};
    // Exif gets its version entry, so that no finding about the directory itself gets in the way.
    if (placed.directory == tag::kExifIfd) sub.push_back(b.Bytes(T(tag::kExifVersion), kUndefined, {'0', '2', '3', '2'}));
    // For IFD0 the entry is set into the gray image itself. Otherwise it goes alone, or with the
    // Exif version, into a sub-directory.
    const CheckReport report = placed.directory == 0
                                   ? Check(Gray([&](TiffBuilder&, std::vector<Entry>& e) { Set(e, entry); }))
                                   : Check(WithSubDirectory(placed.directory, sub));
    for (const std::string_view code : kCodes) {
      EXPECT_EQ(Has(report, code), code == placed.code) << code << " " << ::testing::PrintToString(Codes(report));
    }
  }
}

}  // namespace
}  // namespace quorrin

namespace quorrin {
namespace {

// A sound file (a gray image, its Software text out of line and an Exif
// directory) damaged in one known way: the damage is reported with its
// code at the bytes at fault, and no error it does not explain.
struct Planted {
  TiffBuilder b;
  std::uint32_t data = 0;  // the strip
  std::uint32_t ifd0 = 0;
  std::uint32_t exif = 0;
  std::vector<Entry> entries;  // IFD0's, as written

  Planted(bool little, bool big) : b(little, big) {}
  // The address of the tag's entry in IFD0 as written, or 0 when IFD0 has no such entry.
  std::uint64_t EntryAt(std::int64_t tagId) const {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].tag == tagId) return b.FirstEntry(ifd0) + b.EntrySize() * i;
    }
    return 0;
  }
  // The value field is the last FieldSize bytes of the entry. The entry's tag, type and count come
  // before it.
  std::uint64_t FieldOf(std::int64_t tagId) const { return EntryAt(tagId) + b.EntrySize() - b.FieldSize(); }
  // The next offset follows IFD0's last entry.
  std::uint64_t NextOffset() const { return b.FirstEntry(ifd0) + b.EntrySize() * entries.size(); }
};

// Lays out strip, IFD0 and its values, then the Exif directory (or the
// strip last); change edits IFD0's entries before they are written.
Planted MakePlanted(bool little, bool big, bool dataLast,
                    const std::function<void(Planted&, std::vector<Entry>&)>& change) {
  Planted p(little, big);
  TiffBuilder& b = p.b;
  // Offsets are LONG8 in BigTIFF and LONG in a classic file, so the entries match the layout.
  const auto offset = [&](std::int64_t tagId, std::uint64_t value) {
    return big ? b.Long8(T(tagId), {value}) : b.Long(T(tagId), {static_cast<std::uint32_t>(value)});
  };
  // By default the strip comes first, right after the header.
  if (!dataLast) p.data = Data(b);
  // Offset 0 is a placeholder; StripOffsets is rewritten at once with the type of this layout.
  std::vector<Entry> entries = GrayImage(b, 0);
  Set(entries, offset(tag::kStripOffsets, p.data));
  Set(entries, b.Ascii(T(tag::kSoftware), "Quorrin planted"));
  // A zero Exif pointer is a placeholder, patched once the Exif directory's offset is known.
  Set(entries, offset(tag::kExifIfd, 0));
  change(p, entries);
  // A copy of the entries as written, which EntryAt and the faults use to find addresses.
  p.entries = entries;
  p.ifd0 = b.AddIfd(entries);
  // Returns entries.size() for a tag the change removed, which the Exif patch checks for.
  const auto indexOf = [&](std::int64_t tagId) {
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i].tag == tagId) return i;
    }
    return entries.size();
  };
  p.exif = b.AddIfd({b.Bytes(T(tag::kExifVersion), kUndefined, {'0', '2', '3', '2'}),
                     b.Short(T(tag::kColorSpace), {1})});
  // The pointer is patched only when the change kept the placeholder. A pointer the change wrote
  // itself stays as set.
  if (const std::size_t at = indexOf(tag::kExifIfd); at < entries.size() && entries[at].value == offset(tag::kExifIfd, 0).value) {
    b.SetEntry(p.ifd0, at, 1, p.exif);
  }
  // With dataLast, the strip follows everything else, so that cutting the file can land inside it.
  if (dataLast) {
    p.data = Data(b);
    b.SetEntry(p.ifd0, indexOf(tag::kStripOffsets), 1, p.data);
  }
  return p;
}

TEST(CheckPlantedFaultsTest, EachDamageIsReportedAtItsBytesAndExplainsEveryError) {
  struct Fault {
    std::string_view what;
    std::string_view code;
    bool dataLast = false;
    std::function<void(Planted&, std::vector<Entry>&)> change;  // before IFD0 is written
    // After the file is written: damages it; returns the address at fault.
    std::function<std::uint64_t(Planted&)> damage;
    // Errors other than the fault's own code that the damage may cause without failing the test.
    std::vector<std::string_view> explained = {};  // other errors the damage explains
  };
  const auto none = [](Planted&, std::vector<Entry>&) {};
  const Fault faults[] = {
      {"truncated in a strip", "data-past-end", true, none,
       [](Planted& p) {
         // The file is cut 3 bytes into its 8-byte strip.
         p.b.Bytes().resize(p.data + 3);
         return p.data;
       }},
      {"two entries swapped", "entry-order", false,
       [](Planted&, std::vector<Entry>& e) { std::swap(e[1], e[2]); },
       [](Planted& p) { return p.b.FirstEntry(p.ifd0) + p.b.EntrySize() * 2; }},
      {"a strip past the end", "data-past-end", false, none,
       [](Planted& p) {
         const std::uint64_t past = p.b.Size() + 100;
         p.b.SetOffsetAt(p.FieldOf(tag::kStripOffsets), past);
         // The fault is reported at the address the strip offset names.
         return past;
       }},
      {"a duplicated tag", "entry-duplicate", false,
       [](Planted& p, std::vector<Entry>& e) { e.insert(e.begin() + 1, p.b.Short(T(tag::kImageWidth), {4})); },
       [](Planted& p) { return p.b.FirstEntry(p.ifd0) + p.b.EntrySize(); }, {"entry-order"}},
      {"a chain that loops", "ifd-loop", false, none,
       [](Planted& p) {
         p.b.SetNextIfd(p.ifd0, p.ifd0);
         // The loop is reported at IFD0's next offset.
         return p.NextOffset();
       }},
      {"overlapping strips", "data-overlap", false,
       [](Planted& p, std::vector<Entry>& e) {
         // One row per strip makes two strips fit the 2-row image.
         Set(e, p.b.Short(T(tag::kRowsPerStrip), {1}));
         // The second strip starts 2 bytes into the first, so the two 4-byte strips share 2 bytes.
         Set(e, p.b.BigTiff() ? p.b.Long8(T(tag::kStripOffsets), {p.data, p.data + 2})
                              : p.b.Long(T(tag::kStripOffsets), {p.data, p.data + 2}));
         Set(e, p.b.Long(T(tag::kStripByteCounts), {4, 4}));
       },
       [](Planted& p) { return std::uint64_t{p.data} + 2; }},
      {"a zero byte count, uncompressed", "data-size-short", false,
       [](Planted& p, std::vector<Entry>& e) { Set(e, p.b.Long(T(tag::kStripByteCounts), {0})); },
       [](Planted& p) { return p.FieldOf(tag::kStripByteCounts); }},
      {"a zero byte count, compressed", "data-zero", false,
       [](Planted& p, std::vector<Entry>& e) {
         Set(e, p.b.Long(T(tag::kStripByteCounts), {0}));
         // With a compression other than none, the same zero count is data-zero instead of
         // data-size-short.
         Set(e, p.b.Short(T(tag::kCompression), {32773}));
       },
       [](Planted& p) { return p.FieldOf(tag::kStripByteCounts); }},
      {"an odd value offset", "value-odd-offset", false,
       [](Planted& p, std::vector<Entry>& e) {
         // After the strip the file size is even in both layouts, so text + 1 is odd. The 14 bytes
         // from there end with the NUL.
         const std::uint32_t text = p.b.Append({0, 'Q', 'u', 'o', 'r', 'r', 'i', 'n', ' ', 'p', 'l', 'a', 'n', 't', 0});
         Set(e, p.b.RawField(T(tag::kSoftware), kAscii, 14, text + 1));
       },
       [](Planted& p) { return p.FieldOf(tag::kSoftware); }},
      {"a wrong type for ImageWidth", "entry-type-mismatch", false,
       [](Planted& p, std::vector<Entry>& e) { Set(e, p.b.Bytes(T(tag::kImageWidth), kSShort, p.b.Encode16({4}))); },
       [](Planted& p) { return p.EntryAt(tag::kImageWidth) + 2; }},
      {"a required tag removed", "required-missing", false,
       [](Planted&, std::vector<Entry>& e) { Drop(e, tag::kPhotometricInterpretation); },
       [](Planted& p) { return std::uint64_t{p.ifd0}; }},
      {"an Exif pointer past the end", "ifd-past-end", false, none,
       [](Planted& p) {
         // The Exif pointer now names 64 bytes past the end, and the finding is at the pointer's
         // field.
         p.b.SetOffsetAt(p.FieldOf(tag::kExifIfd), p.b.Size() + 64);
         return p.FieldOf(tag::kExifIfd);
       }},
      {"a directory cut short", "ifd-truncated", false, none,
       [](Planted& p) {
         // The Exif directory is cut after its count, one whole entry and 3 bytes of its second.
         p.b.Bytes().resize(p.exif + p.b.CountSize() + p.b.EntrySize() + 3);
         return std::uint64_t{p.exif};
       }},
      {"a directory at an odd offset", "ifd-odd-offset", false,
       [](Planted& p, std::vector<Entry>&) {
         // One byte after the strip, with alignment off, makes IFD0 start at an odd offset in both
         // layouts.
         p.b.Append({0});
         p.b.SetAligned(false);
       },
       [](Planted& p) { return std::uint64_t{p.ifd0}; }},
  };
  for (const bool little : {true, false}) {
    for (const bool big : {false, true}) {
      const Planted sound = MakePlanted(little, big, false, none);
      // Sound: no more than a BigTIFF's notes of values not on 8-byte boundaries.
      const CheckReport clean = Check(sound.b.Bytes());
      EXPECT_EQ(clean.Count(Severity::kError) + clean.Count(Severity::kWarning), 0u)
          << little << big << ::testing::PrintToString(Codes(clean));
      for (const Fault& fault : faults) {
        SCOPED_TRACE(std::string(fault.what) + (little ? " II" : " MM") + (big ? " BigTIFF" : ""));
        Planted planted = MakePlanted(little, big, fault.dataLast, fault.change);
        const std::uint64_t at = fault.damage(planted);
        const CheckReport report = Check(planted.b.Bytes());
        // The code alone is not enough: it must also be reported at the damaged bytes.
        const bool found = std::any_of(report.findings.begin(), report.findings.end(), [&](const Finding& f) {
          return f.code == fault.code && f.address == at;
        });
        EXPECT_TRUE(found) << "at " << at << ": " << ::testing::PrintToString(Codes(report));
        for (const Finding& finding : report.findings) {
          // Any other error must be one the damage is listed as explaining.
          if (finding.severity != Severity::kError || finding.code == fault.code) continue;
          EXPECT_NE(std::find(fault.explained.begin(), fault.explained.end(), finding.code), fault.explained.end())
              << finding.code << ": " << finding.message;
        }
      }
    }
  }
  // BigTIFF: a next offset beyond 2^40.
  Planted far = MakePlanted(true, true, false, none);
  // An offset of 2^40 + 8 needs more than 32 bits, so the whole 8-byte next offset must be read.
  far.b.SetNextIfd(far.ifd0, (std::uint64_t{1} << 40) + 8);
  const CheckReport report = Check(far.b.Bytes());
  const Finding* past = FindingOf(report, "ifd-past-end");
  ASSERT_NE(past, nullptr) << ::testing::PrintToString(Codes(report));
  EXPECT_EQ(past->address, far.NextOffset());
  // The finding covers all 8 bytes of the BigTIFF next offset, and it is the file's only error.
  EXPECT_EQ(past->length, 8u);
  EXPECT_EQ(report.Count(Severity::kError), 1u) << ::testing::PrintToString(Codes(report));
}

}  // namespace
}  // namespace quorrin
