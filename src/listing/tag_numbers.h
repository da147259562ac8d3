/*
 * Names the numeric tag ids of the TIFF, Exif, GPS and DNG standards as std::int64_t constants, so
 * that code compares a tag id with a name rather than a bare number. A number names a tag only
 * within its own dictionary. The byte map reads the offset and length tags only in main
 * directories, and the image tags of maker notes in those notes.
 */
#pragma once
// Tag numbers the engine names: those whose dictionary rows have a rendering
// of their own, those whose values say where image data lies in the file,
// and those the structural check reads.

#include <cstdint>

namespace quorrin::tag {

// Tag 0 of a GPS directory; GPS tag numbers start again from 0, so this meaning holds only there.
inline constexpr std::int64_t kGpsVersionId = 0;
inline constexpr std::int64_t kNewSubfileType = 254;
inline constexpr std::int64_t kSubfileType = 255;
inline constexpr std::int64_t kImageWidth = 256;
inline constexpr std::int64_t kImageLength = 257;
inline constexpr std::int64_t kBitsPerSample = 258;
inline constexpr std::int64_t kCompression = 259;
inline constexpr std::int64_t kPhotometricInterpretation = 262;
// Spelt as the TIFF specification spells the tag's name.
inline constexpr std::int64_t kThreshholding = 263;
inline constexpr std::int64_t kFillOrder = 266;
inline constexpr std::int64_t kDocumentName = 269;
inline constexpr std::int64_t kImageDescription = 270;
inline constexpr std::int64_t kMake = 271;
inline constexpr std::int64_t kModel = 272;
// Paired with kStripByteCounts: the byte map maps strips only where a directory has both, reading
// each offset with the length at the same index.
inline constexpr std::int64_t kStripOffsets = 273;
inline constexpr std::int64_t kOrientation = 274;
inline constexpr std::int64_t kSamplesPerPixel = 277;
inline constexpr std::int64_t kRowsPerStrip = 278;
inline constexpr std::int64_t kStripByteCounts = 279;
inline constexpr std::int64_t kXResolution = 282;
inline constexpr std::int64_t kYResolution = 283;
inline constexpr std::int64_t kPlanarConfiguration = 284;
// Paired with kFreeByteCounts in the same way, as free blocks.
inline constexpr std::int64_t kFreeOffsets = 288;
inline constexpr std::int64_t kFreeByteCounts = 289;
inline constexpr std::int64_t kResolutionUnit = 296;
inline constexpr std::int64_t kSoftware = 305;
inline constexpr std::int64_t kDateTime = 306;
inline constexpr std::int64_t kArtist = 315;
inline constexpr std::int64_t kPredictor = 317;
inline constexpr std::int64_t kWhitePoint = 318;
inline constexpr std::int64_t kPrimaryChromaticities = 319;
inline constexpr std::int64_t kColorMap = 320;
inline constexpr std::int64_t kTileWidth = 322;
inline constexpr std::int64_t kTileLength = 323;
// Paired with kTileByteCounts, as tiles.
inline constexpr std::int64_t kTileOffsets = 324;
inline constexpr std::int64_t kTileByteCounts = 325;
// Each of its values is an offset to a directory.
inline constexpr std::int64_t kSubIfds = 330;
inline constexpr std::int64_t kInkSet = 332;
inline constexpr std::int64_t kExtraSamples = 338;
inline constexpr std::int64_t kSampleFormat = 339;
// Paired with kJpegInterchangeFormatLength: one offset and one length, mapped as image data.
inline constexpr std::int64_t kJpegInterchangeFormat = 513;
inline constexpr std::int64_t kJpegInterchangeFormatLength = 514;
// Each value of these three is the offset of one old-style JPEG table: 64 bytes for quantization,
// or 16 counts plus as many bytes as they add up to for Huffman.
inline constexpr std::int64_t kJpegQTables = 519;
inline constexpr std::int64_t kJpegDcTables = 520;
inline constexpr std::int64_t kJpegAcTables = 521;
inline constexpr std::int64_t kYCbCrCoefficients = 529;
inline constexpr std::int64_t kYCbCrSubSampling = 530;
inline constexpr std::int64_t kYCbCrPositioning = 531;
inline constexpr std::int64_t kReferenceBlackWhite = 532;
inline constexpr std::int64_t kCfaRepeatPatternDim = 33421;
inline constexpr std::int64_t kCfaPattern = 33422;
inline constexpr std::int64_t kCopyright = 33432;
inline constexpr std::int64_t kExposureTime = 33434;
inline constexpr std::int64_t kFNumber = 33437;
inline constexpr std::int64_t kDateTimeOriginal = 36867;
inline constexpr std::int64_t kDateTimeDigitized = 36868;
inline constexpr std::int64_t kColorSpace = 40961;
inline constexpr std::int64_t kPixelXDimension = 40962;
inline constexpr std::int64_t kPixelYDimension = 40963;
// These point to the Exif, GPS and Interoperability directories.
inline constexpr std::int64_t kExifIfd = 34665;
inline constexpr std::int64_t kGpsInfoIfd = 34853;
inline constexpr std::int64_t kExifVersion = 36864;
inline constexpr std::int64_t kSubjectArea = 37396;
// Its values are the bytes of a maker note, as are those of kDngPrivateData.
inline constexpr std::int64_t kMakerNote = 37500;
inline constexpr std::int64_t kUserComment = 37510;
inline constexpr std::int64_t kFlashpixVersion = 40960;
inline constexpr std::int64_t kInteroperabilityIfd = 40965;
inline constexpr std::int64_t kSubjectLocation = 41492;
inline constexpr std::int64_t kDngVersion = 50706;
inline constexpr std::int64_t kDngBackwardVersion = 50707;
inline constexpr std::int64_t kUniqueCameraModel = 50708;
inline constexpr std::int64_t kCfaPlaneColor = 50710;
inline constexpr std::int64_t kDefaultCropOrigin = 50719;
inline constexpr std::int64_t kDefaultCropSize = 50720;
inline constexpr std::int64_t kColorMatrix1 = 50721;
inline constexpr std::int64_t kDngPrivateData = 50740;
inline constexpr std::int64_t kActiveArea = 50829;

// A SHORT value field of these tags is taken whole as ValueOffset, in every
// directory.
constexpr bool ShowsWholeWord(std::int64_t tagId) { return tagId == kBitsPerSample || tagId == kSubjectArea; }

}  // namespace quorrin::tag
