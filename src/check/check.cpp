// The structural check: one walk of the file gives the directories' facts
// and the byte map; the rules of every directory, image, maker note and of
// the DNG run over those facts, the layout rules over the map, and the
// findings come back sorted by address.

#include "check/check.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "check/checker.h"
#include "listing/tee_sink.h"
#include "model/byte_map.h"

namespace quorrin::check::internal {

namespace {

// How the check reads a directory, from the kind the walk listed it as. A
// maker note's directories (also a DNG's private data that holds no note)
// are the maker's.
Kind KindOf(const DirectoryFacts& facts) {
  if (facts.note.present) return Kind::kMakerNote;
  switch (facts.kind) {
    case DirectoryKindId::kMain:
      return Kind::kMain;
    case DirectoryKindId::kExif:
      return Kind::kExif;
    case DirectoryKindId::kGps:
      return Kind::kGps;
    case DirectoryKindId::kSubIfd:
      return Kind::kSubIfd;
    case DirectoryKindId::kInteroperability:
      return Kind::kInteroperability;
    default:
      return Kind::kMakerNote;
  }
}

bool IsNoteDirectory(const DirectoryFacts& facts) { return KindOf(facts) == Kind::kMakerNote; }

const tags::Dictionary& DictionaryOf(Kind kind) {
  switch (kind) {
    case Kind::kExif:
      return tags::kExifDictionary;
    case Kind::kGps:
      return tags::kGpsDictionary;
    case Kind::kInteroperability:
      return tags::kInteroperabilityDictionary;
    default:
      return tags::kMainDictionary;
  }
}

}  // namespace

void FactsCollector::SetFacts(std::size_t, const RowFacts& facts) {
  switch (facts.kind) {
    case RowKind::kNestedTooDeep:
      notListed.push_back(facts);
      break;
    case RowKind::kEntryCount:
      if (Walked* read = WalkedOf(facts.directory)) {
        read->counted = true;
        read->count = facts.count;
        // Room for the entries the file can hold, made once.
        const std::uint64_t entrySize =
            SizesOf(directories[facts.directory].bigTiff ? Layout::kBigTiff : Layout::kClassic).entry;
        const std::uint64_t end = facts.start + facts.length;
        read->entries.reserve(static_cast<std::size_t>(
            std::min(facts.count, end < fileSize_ ? (fileSize_ - end) / entrySize : 0)));
      }
      break;
    case RowKind::kEntry:
      lastEntry_ = facts.start;
      lastTag_ = facts.tag;
      if (facts.hasValues && facts.values.outsideNote) {
        Outside(facts.directory, facts.start, facts.tag, facts.values.start, false);
      }
      // An entry that runs past the end of the file was not read.
      if (Walked* read = WalkedOf(facts.directory);
          read != nullptr && facts.start < fileSize_ && facts.length <= fileSize_ - facts.start) {
        read->entries.push_back({facts.start, facts.count, facts.field, facts.tag, facts.fieldType});
      }
      break;
    case RowKind::kNextIfdOffset:
      if (Walked* read = WalkedOf(facts.directory)) {
        read->nextListed = true;
        read->nextTarget = facts.targets.empty() ? 0 : facts.targets.front();
      }
      break;
    case RowKind::kOutsideNote:
      Outside(facts.directory, lastEntry_, lastTag_, facts.start, true);
      break;
    case RowKind::kNoteBytes:
      noteBytes.push_back(facts);
      break;
    default:
      break;
  }
}

void FactsCollector::Outside(std::uint32_t directory, std::uint64_t entry, std::uint16_t tag,
                             std::uint64_t target, bool directoryOffset) {
  const auto [at, added] = outsideIndex_.try_emplace(directory, outside.size());
  if (added) {
    outside.push_back({directory, 1, entry, target, tag, directoryOffset});
  } else {
    ++outside[at->second].count;
  }
}

FactsCollector::Walked* FactsCollector::WalkedOf(std::uint32_t directory) {
  if (directory >= directories.size() || IsNoteDirectory(directories[directory])) return nullptr;
  if (directory >= walked.size()) walked.resize(directory + 1);
  return &walked[directory];
}

void Checker::Add(std::string_view code, Severity severity, std::uint64_t address, std::uint64_t length,
                  std::string_view directory, std::string message, std::string_view reference) {
  if (report_.findings.size() >= options_.maxFindings) {
    ++report_.omitted;
    return;
  }
  report_.findings.push_back(
      {code, severity, address, length, std::string(directory), std::move(message), reference});
}

void Checker::CheckImage(const Directory& directory) {
  const std::string& path = directory.facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  const bool tiled = directory.Find(tag::kTileOffsets) || directory.Find(tag::kTileByteCounts) ||
                     directory.Find(tag::kTileWidth) || directory.Find(tag::kTileLength);
  const bool striped = directory.Find(tag::kStripOffsets) || directory.Find(tag::kStripByteCounts);
  const bool jpeg = directory.Find(tag::kJpegInterchangeFormat) != nullptr;
  const std::uint64_t countAddress = directory.facts.offset;

  if (const Entry* interchange = directory.Find(tag::kJpegInterchangeFormat)) {
    const std::uint64_t start = directory.facts.base + First(directory, interchange, 0);
    const std::uint64_t length = First(directory, directory.Find(tag::kJpegInterchangeFormatLength), 0);
    if (start != 0 && length != 0) {
      if (!file_.Contains(start, length)) {
        const std::uint64_t missing = length - std::min(length, file_.BytesFrom(start));
        Add("data-past-end", Severity::kError, interchange->fieldAddress, sizes.offset, path,
            "The JPEG stream of " + path + " runs " + Plural(missing, "byte", "bytes") +
                " past the end of the file.",
            kTiffFields);
      }
    }
  }
  if (jpeg && !tiled && !striped) return;  // a JPEG-only directory: a thumbnail

  const auto missing = [&](std::int64_t tagId) {
    if (directory.Find(tagId) != nullptr) return;
    Add("required-missing", Severity::kError, countAddress, sizes.entryCount, path,
        path + " has no " + TagName(tags::kMainDictionary, tagId) + ".", tiled ? kTiffTiles : kTiffImage);
  };
  missing(tag::kImageWidth);
  missing(tag::kImageLength);
  missing(tag::kPhotometricInterpretation);
  if (tiled && striped) {
    Add("strips-and-tiles", Severity::kError, countAddress, sizes.entryCount, path,
        path + " has both strip and tile tags.", kTiffTiles);
  } else if (!tiled && !striped) {
    Add("strips-and-tiles", Severity::kError, countAddress, sizes.entryCount, path,
        path + " has neither strip nor tile tags: it locates no image data.", kTiffImage);
  }
  if (tiled) {
    missing(tag::kTileWidth);
    missing(tag::kTileLength);
    missing(tag::kTileOffsets);
    missing(tag::kTileByteCounts);
  } else if (striped) {
    missing(tag::kStripOffsets);
    missing(tag::kStripByteCounts);
  }

  const std::uint64_t width = First(directory, directory.Find(tag::kImageWidth), 0);
  const std::uint64_t length = First(directory, directory.Find(tag::kImageLength), 0);
  const std::uint64_t samples = First(directory, directory.Find(tag::kSamplesPerPixel), 1);
  const std::int64_t photometric = static_cast<std::int64_t>(
      First(directory, directory.Find(tag::kPhotometricInterpretation), UINT16_MAX));
  const bool planar = First(directory, directory.Find(tag::kPlanarConfiguration), 1) == kPlanar;

  // Bits per sample.
  std::vector<std::uint64_t> bits = {1};
  if (const Entry* bitsEntry = directory.Find(tag::kBitsPerSample)) {
    bits = Numbers(directory, *bitsEntry, 1024);
    if (bits.empty()) bits = {1};
    std::string problem;
    if (bitsEntry->count != samples) {
      problem = "has " + Plural(bitsEntry->count, "value", "values") + " for " +
                Plural(samples, "sample", "samples") + " per pixel";
    } else if (std::any_of(bits.begin(), bits.end(), [](std::uint64_t b) { return b == 0 || b > 64; })) {
      problem = "has a value of 0 or above 64";
    } else if (std::adjacent_find(bits.begin(), bits.end(), std::not_equal_to<>()) != bits.end()) {
      problem = "has values that differ from sample to sample";
    }
    if (!problem.empty()) {
      Add("bits-per-sample", Severity::kWarning, bitsEntry->address, sizes.entry, path,
          "Bits per sample (258) " + problem + ".", kTiffFields);
    }
  }
  std::uint64_t bitsPerPixel = 0;
  for (std::uint64_t i = 0; i < samples && i < 1024; ++i)
    bitsPerPixel += std::min<std::uint64_t>(bits[std::min<std::size_t>(i, bits.size() - 1)], 64);

  // Samples against the photometric interpretation.
  const Entry* extraEntry = directory.Find(tag::kExtraSamples);
  const std::uint64_t extra = extraEntry ? extraEntry->count : 0;
  std::vector<std::uint64_t> expected;
  switch (photometric) {
    case kWhiteIsZero:
    case kBlackIsZero:
    case kPalette:
      expected = {1};
      break;
    case kRgb:
    case kYCbCr:
      expected = {3};
      break;
    case kSeparated:
      if (First(directory, directory.Find(tag::kInkSet), 1) != kInkSetNotCmyk) expected = {4};
      break;
    case kCieLab:
      expected = {1, 3};
      break;
    default:
      break;
  }
  if (!expected.empty() &&
      (samples < extra || std::find(expected.begin(), expected.end(), samples - extra) == expected.end())) {
    const Entry* at = directory.Find(tag::kSamplesPerPixel);
    Add("samples-photometric", Severity::kError, at ? at->address : countAddress,
        at ? sizes.entry : sizes.entryCount, path,
        "Samples per pixel is " + GroupedText(samples) + " with " +
            Plural(extra, "extra sample", "extra samples") + "; photometric interpretation " +
            Decimal(static_cast<std::uint64_t>(photometric)) + " needs " + GroupedText(expected.front()) +
            (expected.size() > 1 ? " or " + GroupedText(expected.back()) : "") + " plus the extra samples.",
        extra > 0 ? kTiffExtraSamples : kTiffImage);
  }

  // Palette.
  const Entry* colorMap = directory.Find(tag::kColorMap);
  if (photometric == kPalette) {
    const std::uint64_t paletteBits = std::min<std::uint64_t>(bits.front(), 16);
    const std::uint64_t needed = 3 * (std::uint64_t{1} << paletteBits);
    if (colorMap == nullptr) {
      Add("palette", Severity::kError, countAddress, sizes.entryCount, path,
          path + " is a palette image without a Color map (320).", kTiffPalette);
    } else if (colorMap->count != needed) {
      Add("palette", Severity::kError, colorMap->address, sizes.entry, path,
          "Color map (320) has " + Plural(colorMap->count, "value", "values") + "; " +
              GroupedText(paletteBits) + " bits per sample need 3 x 2^" + GroupedText(paletteBits) + " = " +
              GroupedText(needed) + ".",
          kTiffPalette);
    }
  } else if (colorMap != nullptr && photometric != UINT16_MAX) {
    Add("palette", Severity::kError, colorMap->address, sizes.entry, path,
        path + " has a Color map (320) but is not a palette image.", kTiffPalette);
  }

  if (tiled) {
    const std::uint64_t tileWidth = First(directory, directory.Find(tag::kTileWidth), 0);
    const std::uint64_t tileLength = First(directory, directory.Find(tag::kTileLength), 0);
    if (tileWidth % 16 != 0 || tileLength % 16 != 0) {
      const Entry* at = directory.Find(tileWidth % 16 != 0 ? tag::kTileWidth : tag::kTileLength);
      Add("tile-size", Severity::kWarning, at ? at->address : countAddress, sizes.entry, path,
          "Tiles are " + GroupedText(tileWidth) + " x " + GroupedText(tileLength) +
              "; their width and length should be multiples of 16.",
          kTiffTiles);
    }
  }
  if (tiled != striped) CheckImageData(directory, tiled, width, length, samples, bitsPerPixel, planar);
}

void Checker::CheckImageData(const Directory& directory, bool tiled, std::uint64_t width,
                             std::uint64_t length, std::uint64_t samples, std::uint64_t bitsPerPixel,
                             bool planar) {
  const std::string& path = directory.facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  const Entry* offsetsEntry = directory.Find(tiled ? tag::kTileOffsets : tag::kStripOffsets);
  const Entry* countsEntry = directory.Find(tiled ? tag::kTileByteCounts : tag::kStripByteCounts);
  const std::string_view piece = tiled ? "tile" : "strip";
  const std::string_view pieces = tiled ? "tiles" : "strips";
  if (offsetsEntry == nullptr || countsEntry == nullptr) return;
  if (offsetsEntry->count != countsEntry->count) {
    Add("data-count-mismatch", Severity::kError, countsEntry->address, sizes.entry, path,
        path + " has " + GroupedText(offsetsEntry->count) + " " + std::string(piece) + " offsets but " +
            GroupedText(countsEntry->count) + " byte counts.",
        tiled ? kTiffTiles : kTiffImage);
  }
  // How many pieces the geometry needs.
  const auto ceilDiv = [](std::uint64_t a, std::uint64_t b) { return b == 0 ? 0 : a / b + (a % b != 0); };
  std::uint64_t pieceWidth = width;
  std::uint64_t pieceRows = 0;
  std::uint64_t needed = 0;
  std::uint64_t perPlane = 0;
  const std::uint64_t planes = planar ? samples : 1;
  if (tiled) {
    pieceWidth = First(directory, directory.Find(tag::kTileWidth), 0);
    pieceRows = First(directory, directory.Find(tag::kTileLength), 0);
    perPlane = ceilDiv(width, pieceWidth) * ceilDiv(length, pieceRows);
  } else {
    pieceRows = std::min(First(directory, directory.Find(tag::kRowsPerStrip), UINT32_MAX),
                         std::max<std::uint64_t>(length, 1));
    perPlane = ceilDiv(length, pieceRows);
  }
  needed = perPlane * planes;
  const bool geometryKnown = width != 0 && length != 0 && pieceRows != 0 && pieceWidth != 0 && samples != 0;
  if (geometryKnown && offsetsEntry->count != needed) {
    const bool fewer = offsetsEntry->count < needed;
    Add("data-count-geometry", fewer ? Severity::kError : Severity::kWarning, offsetsEntry->address,
        sizes.entry, path,
        path + " has " + Plural(offsetsEntry->count, std::string(piece), std::string(pieces)) +
            "; its geometry needs " + GroupedText(needed) + ".",
        tiled ? kTiffTiles : kTiffImage);
  }
  NumbersInto(directory, *offsetsEntry, options_.limits.maxRows, offsets_);
  NumbersInto(directory, *countsEntry, options_.limits.maxRows, counts_);
  const std::vector<std::uint64_t>& offsets = offsets_;
  const std::vector<std::uint64_t>& counts = counts_;
  if (budgetSpent_) return;
  const std::size_t n = std::min(offsets.size(), counts.size());
  const std::uint64_t compression = First(directory, directory.Find(tag::kCompression), kUncompressed);
  const std::int64_t photometric = static_cast<std::int64_t>(
      First(directory, directory.Find(tag::kPhotometricInterpretation), UINT16_MAX));
  const bool sizeKnown =
      geometryKnown && compression == kUncompressed && photometric != kYCbCr && bitsPerPixel > 0;
  const std::uint64_t rowBits = planar ? bitsPerPixel / std::max<std::uint64_t>(samples, 1) : bitsPerPixel;
  const std::uint64_t rowBytes =
      pieceWidth > UINT64_MAX / 64 / 1024 ? UINT64_MAX : ceilDiv(pieceWidth * rowBits, 8);

  std::uint64_t zero = 0, firstZero = 0, pastEnd = 0, missingBytes = 0, firstPastEnd = 0;
  std::uint64_t shortCount = 0, firstShort = 0, longCount = 0, firstLong = 0, shortNeed = 0, longNeed = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint64_t start = offsets[i] == 0 ? 0 : directory.facts.base + offsets[i];
    const std::uint64_t size = counts[i];
    if (offsets[i] == 0 || size == 0) {
      if (zero++ == 0) firstZero = i;
      continue;
    }
    const std::uint64_t inFile = file_.BytesFrom(start);
    if (inFile < size) {
      if (pastEnd++ == 0) firstPastEnd = i;
      missingBytes += size - inFile;
    }
    if (sizeKnown && rowBytes != UINT64_MAX) {
      std::uint64_t rows = pieceRows;
      if (!tiled) {
        const std::uint64_t inPlane = i % std::max<std::uint64_t>(perPlane, 1);
        rows = std::min(pieceRows, length - std::min(length, inPlane * pieceRows));
      }
      const std::uint64_t need =
          rows > UINT64_MAX / std::max<std::uint64_t>(rowBytes, 1) ? UINT64_MAX : rows * rowBytes;
      if (size < need) {
        if (shortCount++ == 0) {
          firstShort = i;
          shortNeed = need;
        }
      } else if (size > need) {
        if (longCount++ == 0) {
          firstLong = i;
          longNeed = need;
        }
      }
    }
  }
  const auto pieceAt = [&](std::uint64_t i) {
    return std::string(tiled ? "Tile " : "Strip ") + GroupedText(i);
  };
  const auto entryOf = [&](std::uint64_t i, const Entry& entry) {
    const std::uint64_t size = FieldTypeSize(entry.type);
    return entry.valueStart + i * size;
  };
  const auto more = [](std::uint64_t count, std::string_view what) {
    return count > 1 ? "; " + GroupedText(count) + " " + std::string(what) + " in all" : std::string();
  };
  if (zero > 0) {
    Add("data-zero", Severity::kWarning,
        entryOf(firstZero, offsets[firstZero] == 0 ? *offsetsEntry : *countsEntry),
        FieldTypeSize(offsetsEntry->type), path,
        pieceAt(firstZero) + " has an offset or byte count of 0" + more(zero, pieces) + ".",
        tiled ? kTiffTiles : kTiffImage);
  }
  if (pastEnd > 0) {
    const std::uint64_t start = directory.facts.base + offsets[firstPastEnd];
    Add("data-past-end", Severity::kError, start, counts[firstPastEnd], path,
        pieceAt(firstPastEnd) + " runs " +
            Plural(counts[firstPastEnd] - std::min(counts[firstPastEnd], file_.BytesFrom(start)), "byte",
                   "bytes") +
            " past the end of the file" + more(pastEnd, pieces) + ", " +
            Plural(missingBytes, "byte", "bytes") + " missing.",
        tiled ? kTiffTiles : kTiffImage);
  }
  if (shortCount > 0) {
    Add("data-size-short", Severity::kError, entryOf(firstShort, *countsEntry),
        FieldTypeSize(countsEntry->type), path,
        pieceAt(firstShort) + " holds " + Plural(counts[firstShort], "byte", "bytes") +
            "; its uncompressed rows need " + GroupedText(shortNeed) +
            more(shortCount, std::string(pieces) + " short") + ".",
        tiled ? kTiffTiles : kTiffImage);
  }
  if (longCount > 0) {
    Add("data-size-long", Severity::kInfo, entryOf(firstLong, *countsEntry), FieldTypeSize(countsEntry->type),
        path,
        pieceAt(firstLong) + " holds " + Plural(counts[firstLong], "byte", "bytes") +
            "; its uncompressed rows need " + GroupedText(longNeed) +
            more(longCount, std::string(pieces) + " longer") + ".",
        tiled ? kTiffTiles : kTiffImage);
  }
}

void Checker::CheckExifAndGps(const Directory& directory) {
  const std::string& path = directory.facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  if (directory.kind == Kind::kExif) {
    const Entry* version = directory.Find(tag::kExifVersion);
    bool digits = false;
    if (version != nullptr && version->count == 4 && version->readable) {
      digits = std::all_of(version->field.begin(), version->field.begin() + 4,
                           [](std::uint8_t c) { return c >= '0' && c <= '9'; });
    }
    if (version == nullptr) {
      Add("exif-version", Severity::kWarning, directory.facts.offset, sizes.entryCount, path,
          path + " has no Exif version (36864).", kExifVersionReference);
    } else if (!digits) {
      Add("exif-version", Severity::kWarning, version->address, sizes.entry, path,
          "The Exif version (36864) is not 4 ASCII digits.", kExifVersionReference);
    }
  } else if (directory.kind == Kind::kGps) {
    const Entry* version = directory.Find(tag::kGpsVersionId);
    if (version == nullptr) {
      Add("gps-version", Severity::kWarning, directory.facts.offset, sizes.entryCount, path,
          path + " has no GPS version (0).", kGpsReference);
    } else if (version->count != 4 || version->type != kByte) {
      Add("gps-version", Severity::kWarning, version->address, sizes.entry, path,
          "The GPS version (0) is not 4 bytes.", kGpsReference);
    }
  }
}

void Checker::CheckDng() {
  if (directories_.empty() || !directories_.front().read) return;
  const Directory& ifd0 = directories_.front();
  if (!anyDngVersion_) return;
  const std::string& path = ifd0.facts.path;
  const LayoutSizes sizes = SizesOf(ifd0.layout);
  const Entry* version = ifd0.Find(tag::kDngVersion);
  if (version == nullptr) {
    Add("dng-version", Severity::kError, ifd0.facts.offset, sizes.entryCount, path,
        "DNGVersion (50706) is not in IFD0.", kDng);
  } else {
    const std::vector<std::uint64_t> numbers = Numbers(ifd0, *version, 4);
    const Entry* backward = ifd0.Find(tag::kDngBackwardVersion);
    const std::vector<std::uint64_t> back =
        backward ? Numbers(ifd0, *backward, 4) : std::vector<std::uint64_t>{};
    if (numbers.size() == 4 && numbers[0] < 1) {
      Add("dng-version", Severity::kError, version->address, sizes.entry, path,
          "DNGVersion is below 1.0.0.0.", kDng);
    } else if (numbers.size() == 4 && back.size() == 4 && back > numbers) {
      Add("dng-version", Severity::kError, backward->address, sizes.entry, path,
          "DNGBackwardVersion is above DNGVersion.", kDng);
    }
  }
  if (ifd0.Find(tag::kUniqueCameraModel) == nullptr) {
    Add("dng-camera-model", Severity::kError, ifd0.facts.offset, sizes.entryCount, path,
        "UniqueCameraModel (50708) is not in IFD0.", kDng);
  }
  std::vector<const Directory*> mainImages;
  for (Directory& directory : directories_) {
    if (!directory.read || (directory.kind != Kind::kMain && directory.kind != Kind::kSubIfd)) continue;
    if (directory.mainImage) mainImages.push_back(&directory);
  }
  if (mainImages.size() != 1) {
    Add("dng-main-image", Severity::kError, ifd0.facts.offset, sizes.entryCount, path,
        "The file has " + Plural(mainImages.size(), "directory", "directories") +
            " with NewSubfileType 0; a DNG has exactly one main image.",
        kDng);
  }
  if (mainImages.empty()) return;
  const Directory& raw = *mainImages.front();
  const std::string& rawPath = raw.facts.path;
  const LayoutSizes rawSizes = SizesOf(raw.layout);
  const std::uint64_t photometric = First(raw, raw.Find(tag::kPhotometricInterpretation), 0);
  if (photometric != kCfa && photometric != kLinearRaw) {
    Add("dng-raw-photometric", Severity::kError, raw.facts.offset, rawSizes.entryCount, rawPath,
        "The main image's photometric interpretation is " + GroupedText(photometric) +
            ", neither 32803 (CFA) nor 34892 (linear raw).",
        kDngImage);
  }
  std::uint64_t colourPlanes = First(raw, raw.Find(tag::kSamplesPerPixel), 1);
  if (photometric == kCfa) {
    const Entry* dim = raw.Find(tag::kCfaRepeatPatternDim);
    const Entry* pattern = raw.Find(tag::kCfaPattern);
    const std::vector<std::uint64_t> dims = dim ? Numbers(raw, *dim, 2) : std::vector<std::uint64_t>{};
    if (dims.size() != 2 || pattern == nullptr || pattern->count != dims[0] * dims[1]) {
      Add("dng-cfa", Severity::kError, raw.facts.offset, rawSizes.entryCount, rawPath,
          "The CFA image lacks CFARepeatPatternDim (33421) or a CFAPattern (33422) of as many values as it "
          "says.",
          kDng);
    }
    const Entry* planeColor = raw.Find(tag::kCfaPlaneColor);
    colourPlanes = planeColor ? planeColor->count : 3;
  }
  if (colourPlanes > 1) {
    const Entry* matrix = ifd0.Find(tag::kColorMatrix1);
    if (matrix == nullptr) {
      Add("dng-color-matrix", Severity::kError, ifd0.facts.offset, sizes.entryCount, path,
          "The colour image has no ColorMatrix1 (50721).", kDng);
    } else if (matrix->count != 3 * colourPlanes) {
      Add("dng-color-matrix", Severity::kError, matrix->address, sizes.entry, path,
          "ColorMatrix1 has " + Plural(matrix->count, "value", "values") + "; " +
              Plural(colourPlanes, "colour plane needs", "colour planes need") + " " +
              GroupedText(3 * colourPlanes) + ".",
          kDng);
    }
  }
  const Entry* origin = raw.Find(tag::kDefaultCropOrigin);
  const Entry* size = raw.Find(tag::kDefaultCropSize);
  if (origin != nullptr && size != nullptr) {
    const std::vector<double> o = Reals(raw, *origin, 2);
    const std::vector<double> s = Reals(raw, *size, 2);
    double width = static_cast<double>(First(raw, raw.Find(tag::kImageWidth), 0));
    double height = static_cast<double>(First(raw, raw.Find(tag::kImageLength), 0));
    if (const Entry* area = raw.Find(tag::kActiveArea)) {
      const std::vector<std::uint64_t> a = Numbers(raw, *area, 4);  // top, left, bottom, right
      if (a.size() == 4 && a[2] >= a[0] && a[3] >= a[1]) {
        height = static_cast<double>(a[2] - a[0]);
        width = static_cast<double>(a[3] - a[1]);
      }
    }
    if (o.size() == 2 && s.size() == 2 && width > 0 && height > 0 &&
        (o[0] + s[0] > width || o[1] + s[1] > height)) {
      Add("dng-crop", Severity::kError, size->address, rawSizes.entry, rawPath,
          "The default crop (" + DoubleText(o[0]) + ", " + DoubleText(o[1]) + ") + " + DoubleText(s[0]) +
              " x " + DoubleText(s[1]) + " lies outside the " + DoubleText(width) + " x " +
              DoubleText(height) + " image.",
          kDng);
    }
  }
}

void Checker::CheckBaseline(const Directory& directory) {
  const std::string& path = directory.facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  const auto rule = [&](const Entry* at, std::string message) {
    Add("profile-baseline", Severity::kError, at ? at->address : directory.facts.offset,
        at ? sizes.entry : sizes.entryCount, path, std::move(message), kTiffBaseline);
  };
  for (std::int64_t required : {tag::kXResolution, tag::kYResolution, tag::kResolutionUnit}) {
    if (directory.Find(required) == nullptr) {
      rule(nullptr, "Baseline requires " + TagName(tags::kMainDictionary, required) + ".");
    }
  }
  const Entry* compressionEntry = directory.Find(tag::kCompression);
  const std::uint64_t compression = First(directory, compressionEntry, kUncompressed);
  const Entry* photometricEntry = directory.Find(tag::kPhotometricInterpretation);
  const std::uint64_t photometric = First(directory, photometricEntry, 0);
  const Entry* bitsEntry = directory.Find(tag::kBitsPerSample);
  const std::vector<std::uint64_t> bits =
      bitsEntry ? Numbers(directory, *bitsEntry, 16) : std::vector<std::uint64_t>{1};
  const bool bilevel = photometric <= kBlackIsZero && bits == std::vector<std::uint64_t>{1};
  if (compression != kUncompressed && compression != kPackBits && !(bilevel && compression == kCcittRle)) {
    rule(compressionEntry, "Baseline allows Compression 1, 32773, and 2 for bilevel images; this is " +
                               GroupedText(compression) + ".");
  }
  if (photometric > kPalette) {
    rule(photometricEntry,
         "Baseline allows photometric interpretations 0 to 3; this is " + GroupedText(photometric) + ".");
  } else {
    bool allowed = false;
    if (photometric == kRgb) {
      allowed = bits == std::vector<std::uint64_t>{8, 8, 8};
    } else {
      allowed =
          bits.size() == 1 && (bits[0] == 4 || bits[0] == 8 || (photometric <= kBlackIsZero && bits[0] == 1));
    }
    if (!allowed) {
      std::string shown;
      for (std::uint64_t b : bits) {
        if (!shown.empty()) shown += ',';
        AppendUnsignedText(shown, b);
      }
      rule(bitsEntry,
           "Baseline allows bits per sample 1 (bilevel), 4 or 8 (gray, palette), 8,8,8 (RGB); this is " +
               shown + ".");
    }
  }
}

void Checker::CheckMakerNotes(const FactsCollector& collector) {
  const auto pathOf = [&](std::uint32_t id) {
    return id < directories_.size() ? directories_[id].facts.path : std::string();
  };
  // Notes listed as one block of bytes.
  std::unordered_set<std::uint64_t> notDirectories;
  for (const RowFacts& row : collector.noteBytes) {
    notDirectories.insert(row.start);
    const std::string_view form = row.directory < directories_.size()
                                      ? directories_[row.directory].facts.note.form
                                      : std::string_view();
    std::string message =
        "The maker note of " + Plural(row.length, "byte", "bytes") + " at " + HexText(row.start);
    if (form.empty()) {
      message += " is in no form this program knows; it is listed as one block of bytes.";
    } else {
      message += " begins as a note of the form \"" + std::string(form) +
                 "\" but holds no directory that can be read; it is listed as one block of bytes.";
    }
    Add("maker-note-unknown", Severity::kInfo, row.start, row.length, pathOf(row.directory),
        std::move(message), kMakerNoteReference);
  }
  // Offsets that do not fit: once for each note, at its first directory.
  std::unordered_set<std::uint64_t> seen;
  for (const Directory& directory : directories_) {
    const DirectoryFacts& facts = directory.facts;
    const MakerNoteFacts& note = facts.note;
    if (!note.present || notDirectories.contains(note.start) || !seen.insert(note.start).second) continue;
    const std::string& path = facts.path;
    // Where the note lies now, counted as its offsets count.
    const std::uint64_t liesAt = note.start - facts.base;
    if (note.hasWrittenAt && liesAt != note.writtenAt) {
      const auto moved = static_cast<std::int64_t>(liesAt - note.writtenAt);
      std::string message = "The maker note's footer says it was written at " + HexText(note.writtenAt) +
                            "; it now lies at " + HexText(liesAt) + ", so its offsets are ";
      AppendDecimalText(message, moved);
      message += " bytes off.";
      Add("maker-note-moved", Severity::kWarning, facts.offset, 2, path, std::move(message),
          kMakerNoteReference);
    } else if (note.shift != 0) {
      std::string message = "The offsets of " + path + " do not fit the note: its values seem shifted by ";
      AppendDecimalText(message, note.shift);
      message += " bytes.";
      Add("maker-note-offsets", Severity::kWarning, facts.offset, 2, path, std::move(message),
          kMakerNoteReference);
    }
  }
  for (const FactsCollector::OutsideNote& outside : collector.outside) {
    const std::string path = pathOf(outside.directory);
    std::string message = "Tag " + Decimal(outside.tag) + " in " + path +
                          (outside.directoryOffset ? " points to a directory at " : " has its values at ") +
                          HexText(outside.target) + ", outside the maker note";
    if (outside.count > 1) message += "; " + GroupedText(outside.count) + " entries of " + path + " in all";
    message += '.';
    Add("maker-note-outside", Severity::kWarning, outside.entry, 12, path, std::move(message),
        kMakerNoteReference);
  }
}

void Checker::Run() {
  report_.size = file_.Length();
  std::uint64_t firstOffset = 0;
  const bool walkable = CheckHeader(firstOffset);
  if (!walkable) return;

  // One walk gives the directories' facts and the byte map alike.
  FactsCollector collector(options_.cancel);
  MapOptions mapOptions;
  mapOptions.listing = options_.limits;
  mapOptions.limits = options_.mapLimits;
  ByteMapMaker mapMaker(file_, mapOptions);
  TeeSink sink(collector, mapMaker.Sink());
  const ListingOutcome outcome = ListTIFF(file_, options_.mapTitle, sink, MapWalkLimits(mapOptions));
  if (Cancelled()) return;
  const Stop stop = outcome.stop;
  if (stop == Stop::kSizeLimit || stop == Stop::kCancelled) {
    Add("ifd-limit", Severity::kInfo, 0, 0, "",
        "The walk ended early: " + outcome.Message() + " Directories after that point are not checked.",
        kTiffIfd);
  }
  for (const RowFacts& row : collector.notListed) {
    const bool known = row.directory < collector.directories.size();
    if (known && IsNoteDirectory(collector.directories[row.directory])) continue;
    const std::string path = known ? collector.directories[row.directory].path : std::string();
    Add("ifd-limit", Severity::kInfo, row.start, 0, path,
        "A directory at " + HexText(row.start) + " lies deeper than " + GroupedText(Listing::kMaxDepth) +
            " levels and is not checked.",
        kTiffIfd);
  }

  directories_.reserve(collector.directories.size());
  for (DirectoryFacts& facts : collector.directories) {
    Directory directory;
    directory.kind = KindOf(facts);
    directory.layout = facts.bigTiff ? Layout::kBigTiff : Layout::kClassic;
    directory.dictionary = &DictionaryOf(directory.kind);
    directory.facts = std::move(facts);
    directories_.push_back(std::move(directory));
  }
  std::vector<DirectoryFacts>().swap(collector.directories);  // moved from; its storage freed
  bool mainImageKept = false;
  for (std::uint32_t id = 0; id < directories_.size(); ++id) {
    if (Cancelled()) return;
    Directory& directory = directories_[id];
    if (directory.kind == Kind::kMakerNote || id >= collector.walked.size()) continue;
    CheckDirectory(id, collector.walked[id]);
    if (!directory.read) continue;
    anyDngVersion_ |= directory.Find(tag::kDngVersion) != nullptr;
    if (directory.kind == Kind::kMain || directory.kind == Kind::kSubIfd) {
      CheckImage(directory);
      if (options_.baselineProfile && directory.kind == Kind::kMain) CheckBaseline(directory);
      directory.mainImage = First(directory, directory.Find(tag::kNewSubfileType), 0, false) == 0;
    } else {
      CheckExifAndGps(directory);
    }
    if (directory.mainImage && !mainImageKept) {
      mainImageKept = true;
    } else if (id != 0) {
      directory.kept = std::vector<Entry>();  // frees its storage, as "= {}" would not
    }
  }
  CheckMakerNotes(collector);
  CheckPointers();
  CheckDng();
  if (budgetSpent_) {
    Add("ifd-limit", Severity::kInfo, 0, 0, "",
        "The image data's offsets and byte counts exceed the number of values read for one file; some are "
        "not "
        "checked.",
        kTiffIfd);
  }
  if (Cancelled()) return;
  ByteMap map = mapMaker.Finish(options_.mapTitle, outcome);
  LayoutFindings(map, mapOptions.limits, [this](Finding&& finding) {
    Add(finding.code, finding.severity, finding.address, finding.length, finding.directory,
        std::move(finding.message), finding.reference);
  });
  if (options_.keepMap) report_.map = std::make_shared<const ByteMap>(std::move(map));
}

}  // namespace quorrin::check::internal

namespace quorrin::check {

std::string_view SeverityName(Severity severity) {
  switch (severity) {
    case Severity::kError:
      return "error";
    case Severity::kWarning:
      return "warning";
    case Severity::kInfo:
      break;
  }
  return "info";
}

std::size_t CheckReport::Count(Severity severity) const {
  return static_cast<std::size_t>(std::count_if(findings.begin(), findings.end(),
                                                [&](const Finding& f) { return f.severity == severity; }));
}

CheckReport CheckTIFF(ReadFile& file, const CheckOptions& options) {
  CheckReport report;
  internal::Checker checker(file, options, report);
  checker.Run();
  if (report.findings.size() > options.maxFindings) {
    report.omitted += report.findings.size() - options.maxFindings;
  }
  std::stable_sort(report.findings.begin(), report.findings.end(), [](const Finding& a, const Finding& b) {
    return a.address != b.address ? a.address < b.address : a.code < b.code;
  });
  if (report.findings.size() > options.maxFindings) report.findings.resize(options.maxFindings);
  return report;
}

CheckReport CheckTIFF(const std::string& path, const CheckOptions& options) {
  std::string error;
  const std::unique_ptr<ReadFile> file = ReadFile::Open(path, error);
  if (!file) {
    CheckReport report;
    report.opened = false;
    report.openError = error;
    return report;
  }
  return CheckTIFF(*file, options);
}

}  // namespace quorrin::check
