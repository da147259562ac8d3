// The rules of a DNG: its version tags and camera model in IFD0, one main
// image of CFA or linear raw data, its CFA pattern, colour matrix and
// default crop.

#include "check/checker.h"

namespace quorrin::check::internal {

// Runs only when IFD0 was read and anyDngVersion_ is set. Findings on the version tags, camera
// model and colour matrix point at IFD0; findings on the raw data point at the one main image, or
// at the first one in directory order when there are several.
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
  // Only read IFD-chain and SubIFD directories whose mainImage flag is set count as main images.
  std::vector<const Directory*> mainImages;
  for (Directory& directory : directories_) {
    if (!directory.read || (directory.kind != Kind::kMain && directory.kind != Kind::kSubIfd)) continue;
    if (directory.mainImage) mainImages.push_back(&directory);
  }
  // Having none and having two or more are both reported. With several, the checks below look only
  // at the first one found.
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
  // The plane count starts from SamplesPerPixel. For a CFA image it is then replaced by the count
  // of CFAPlaneColor, or by 3 when that tag is absent.
  std::uint64_t colourPlanes = First(raw, raw.Find(tag::kSamplesPerPixel), 1);
  if (photometric == kCfa) {
    const Entry* dim = raw.Find(tag::kCfaRepeatPatternDim);
    const Entry* pattern = raw.Find(tag::kCfaPattern);
    const std::vector<std::uint64_t> dims = dim ? Numbers(raw, *dim, 2) : std::vector<std::uint64_t>{};
    // The size test comes first, so dims[0] and dims[1] are read only when both were read. A 2 x 2
    // repeat pattern, for example, needs a CFAPattern count of 4.
    if (dims.size() != 2 || pattern == nullptr || pattern->count != dims[0] * dims[1]) {
      Add("dng-cfa", Severity::kError, raw.facts.offset, rawSizes.entryCount, rawPath,
          "The CFA image lacks CFARepeatPatternDim (33421) or a CFAPattern (33422) of as many values as it "
          "says.",
          kDng);
    }
    const Entry* planeColor = raw.Find(tag::kCfaPlaneColor);
    colourPlanes = planeColor ? planeColor->count : 3;
  }
  // Three matrix values per colour plane, so three planes need 9 and four need 12. A single-plane
  // image skips this check.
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
    // A readable ActiveArea replaces the image size, as long as bottom >= top and right >= left.
    // For example, 8, 8, 4008, 6008 gives a 6000 x 4000 area.
    if (const Entry* area = raw.Find(tag::kActiveArea)) {
      const std::vector<std::uint64_t> a = Numbers(raw, *area, 4);  // top, left, bottom, right
      if (a.size() == 4 && a[2] >= a[0] && a[3] >= a[1]) {
        height = static_cast<double>(a[2] - a[0]);
        width = static_cast<double>(a[3] - a[1]);
      }
    }
    // A width or height of 0 means no size is known, so the crop is not judged. For example, an
    // origin of (12, 12) plus a size of 6000 x 4000 reaches 6012 > 6000 and is reported.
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

}  // namespace quorrin::check::internal
