// The rules of an image directory: its required tags, strips or tiles, bits
// per sample, samples against the photometric interpretation, the palette
// and the tile size; a JPEG stream's end.

#include <algorithm>
#include <functional>

#include "check/checker.h"

namespace quorrin::check::internal {

// Checks one image directory's tags against each other. When the directory uses exactly one of
// strips or tiles, it then passes the data to CheckImageData. Values read with First fall back to
// defaults when absent: width and length 0, samples 1, photometric UINT16_MAX. Later checks treat
// those defaults as unknown. A directory whose only data is a JPEG interchange stream stops after
// the stream's end check.
void Checker::CheckImage(const Directory& directory) {
  const std::string& path = directory.facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  // Any single tile tag marks the directory as tiled, even without offsets.
  const bool tiled = directory.Find(tag::kTileOffsets) || directory.Find(tag::kTileByteCounts) ||
                     directory.Find(tag::kTileWidth) || directory.Find(tag::kTileLength);
  const bool striped = directory.Find(tag::kStripOffsets) || directory.Find(tag::kStripByteCounts);
  const bool jpeg = directory.Find(tag::kJpegInterchangeFormat) != nullptr;
  const std::uint64_t countAddress = directory.facts.offset;

  if (const Entry* interchange = directory.Find(tag::kJpegInterchangeFormat)) {
    // The stream start is relative to the directory's base. A zero start or length skips the end
    // check.
    const std::uint64_t start = directory.facts.base + First(directory, interchange, 0);
    const std::uint64_t length = First(directory, directory.Find(tag::kJpegInterchangeFormatLength), 0);
    if (start != 0 && length != 0) {
      if (!file_.Contains(start, length)) {
        // The bytes missing are the length minus the bytes left from the start, clamped at 0.
        const std::uint64_t missing = length - std::min(length, file_.BytesFrom(start));
        Add("data-past-end", Severity::kError, interchange->fieldAddress, sizes.offset, path,
            "The JPEG stream of " + path + " runs " + Plural(missing, "byte", "bytes") +
                " past the end of the file.",
            kTiffFields);
      }
    }
  }
  if (jpeg && !tiled && !striped) return;  // a JPEG-only directory: a thumbnail

  // Reports an absent tag at the directory's count field, since there is no entry to point at.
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
  // When both kinds of tag are present, only the tile tags are required.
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
  // Up to 1024 values are read, and an empty read falls back to one bit. Of the three problems,
  // only the first that applies is reported.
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
  // Sums each sample's bits, capped at 64, for up to 1024 samples. A list shorter than the sample
  // count reuses its last value, so 3 samples with BitsPerSample {8} give 24. bits is never empty
  // here.
  for (std::uint64_t i = 0; i < samples && i < 1024; ++i)
    bitsPerPixel += std::min<std::uint64_t>(bits[std::min<std::size_t>(i, bits.size() - 1)], 64);

  // Samples against the photometric interpretation.
  const Entry* extraEntry = directory.Find(tag::kExtraSamples);
  const std::uint64_t extra = extraEntry ? extraEntry->count : 0;
  std::vector<std::uint64_t> expected;
  // Sets how many colour samples each interpretation allows, with extra samples allowed on top.
  // Separated data is held to 4 unless InkSet is kInkSetNotCmyk. An interpretation not listed
  // leaves expected empty and draws no check.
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
  // The samples < extra test keeps the subtraction from wrapping. For example, RGB with 4 samples
  // and 1 extra gives 3 and passes, while 4 samples with no extra fail.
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
    // The palette size comes from the first bits value, capped at 16: 8 bits need 3 x 256 = 768
    // values.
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
    // A missing tile size reads as 0 and passes, because 0 % 16 is 0. When both sizes are off, the
    // width entry is blamed.
    if (tileWidth % 16 != 0 || tileLength % 16 != 0) {
      const Entry* at = directory.Find(tileWidth % 16 != 0 ? tag::kTileWidth : tag::kTileLength);
      Add("tile-size", Severity::kWarning, at ? at->address : countAddress, sizes.entry, path,
          "Tiles are " + GroupedText(tileWidth) + " x " + GroupedText(tileLength) +
              "; their width and length should be multiples of 16.",
          kTiffTiles);
    }
  }
  // Only one kind of data is checked, so a directory with both kinds or neither never reaches the
  // per-piece checks.
  if (tiled != striped) CheckImageData(directory, tiled, width, length, samples, bitsPerPixel, planar);
}

}  // namespace quorrin::check::internal
