// The TIFF 6.0 Baseline rules of a main image (--profile baseline): its
// resolution tags, compression, photometric interpretation and bits per
// sample.

#include "check/checker.h"

namespace quorrin::check::internal {

// Reports each TIFF Baseline breach of a main image as a profile-baseline error, in three steps:
// the resolution tags must be present, the compression must be allowed, and the photometric
// interpretation must fit its bits per sample; Run calls it only for kMain directories, and only
// when baselineProfile is set.
void Checker::CheckBaseline(const Directory& directory) {
  const std::string& path = directory.facts.path;
  const LayoutSizes sizes = SizesOf(directory.layout);
  // A finding with an entry points at that entry's bytes; with none (an absent tag), it points at
  // the directory's start with the length of its entry count field.
  const auto rule = [&](const Entry* at, std::string message) {
    Add("profile-baseline", Severity::kError, at ? at->address : directory.facts.offset,
        at ? sizes.entry : sizes.entryCount, path, std::move(message), kTiffBaseline);
  };
  // Each missing tag gives its own finding, so a directory with none of the three gets three.
  for (std::int64_t required : {tag::kXResolution, tag::kYResolution, tag::kResolutionUnit}) {
    if (directory.Find(required) == nullptr) {
      rule(nullptr, "Baseline requires " + TagName(tags::kMainDictionary, required) + ".");
    }
  }
  const Entry* compressionEntry = directory.Find(tag::kCompression);
  // An absent Compression counts as uncompressed, an absent PhotometricInterpretation as 0, and an
  // absent BitsPerSample as one 1-bit sample; at most 16 bit values are read.
  const std::uint64_t compression = First(directory, compressionEntry, kUncompressed);
  const Entry* photometricEntry = directory.Find(tag::kPhotometricInterpretation);
  const std::uint64_t photometric = First(directory, photometricEntry, 0);
  const Entry* bitsEntry = directory.Find(tag::kBitsPerSample);
  const std::vector<std::uint64_t> bits =
      bitsEntry ? Numbers(directory, *bitsEntry, 16) : std::vector<std::uint64_t>{1};
  // CCITT RLE is allowed only for bilevel images, meaning photometric 0 or 1 with bits exactly
  // {1}: photometric 1, bits {1}, compression 2 passes, while bits {8} with compression 2 is
  // reported.
  const bool bilevel = photometric <= kBlackIsZero && bits == std::vector<std::uint64_t>{1};
  if (compression != kUncompressed && compression != kPackBits && !(bilevel && compression == kCcittRle)) {
    rule(compressionEntry, "Baseline allows Compression 1, 32773, and 2 for bilevel images; this is " +
                               GroupedText(compression) + ".");
  }
  // Above 3, only the photometric finding is made, and the bits go unjudged.
  if (photometric > kPalette) {
    rule(photometricEntry,
         "Baseline allows photometric interpretations 0 to 3; this is " + GroupedText(photometric) + ".");
  } else {
    bool allowed = false;
    if (photometric == kRgb) {
      allowed = bits == std::vector<std::uint64_t>{8, 8, 8};
    } else {
      // Gray and palette images take one sample of 4 or 8 bits; 1 bit is allowed only for 0 or 1,
      // so a palette with bits {1} is reported.
      allowed =
          bits.size() == 1 && (bits[0] == 4 || bits[0] == 8 || (photometric <= kBlackIsZero && bits[0] == 1));
    }
    if (!allowed) {
      // Joins the values with commas, so bits {8,8} appear as "8,8".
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

}  // namespace quorrin::check::internal
