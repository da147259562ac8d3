/*
 * Maps numeric field values to display labels. Each constant is a std::array of ValueLabel rows,
 * each row a number and its text, and each array is sized to exactly its row count. Every table
 * lists its values in ascending order, with no value twice. A value skipped in a run gets no
 * label. The tests look labels up with LookUpValue, which returns kUnknownValue for a value that
 * has no row. Keep each array's size equal to its rows: a larger size adds value-initialized rows,
 * and more rows than the size fails to compile.
 */
#pragma once
// The value tables of the dictionaries: the label of each known value; every
// other value shows "Unknown value". One table may serve several tags.

#include <array>

#include "listing/dictionary.h"

namespace quorrin::tags::values {

// Value 8 has no row here on purpose: the details test requires every later-document value name
// for Compression to be unknown in this table, so adding 8 here would break that rule.
inline constexpr std::array<ValueLabel, 7> kCompression = {{
    {1, "Uncompressed"},
    {2, "CCITT 1D"},
    {3, "Group 3 Fax"},
    {4, "Group 4 Fax"},
    {5, "LZW"},
    {6, "JPEG"},
    {32773, "PackBits"},
}};

// 7 is skipped, so it shows as unknown. The last two values lie far above the 0–8 run and must
// stay after it to keep the order ascending.
inline constexpr std::array<ValueLabel, 10> kPhotometricInterpretation = {{
    {0, "WhiteIsZero"},
    {1, "BlackIsZero"},
    {2, "RGB"},
    {3, "RGB Palette"},
    {4, "Transparency Mask"},
    {5, "CMYK"},
    {6, "YCbCr"},
    {8, "CIELab"},
    {32803, "CFA (Color Filter Array)"},
    {34892, "LinearRaw"},
}};

// Values 1 to 8 in a full run, so 0 and anything above 8 get no label.
inline constexpr std::array<ValueLabel, 8> kOrientation = {{
    {1, "Top/Left"},
    {2, "Top/Right"},
    {3, "Bottom/Right"},
    {4, "Bottom/Left"},
    {5, "Left/Top"},
    {6, "Right/Top"},
    {7, "Right/Bottom"},
    {8, "Left/Bottom"},
}};

// Only 1 and 2 are known; 0 is unknown.
inline constexpr std::array<ValueLabel, 2> kPlanarConfiguration = {{
    {1, "Chunky"},
    {2, "Planar"},
}};

// Resolution unit (296) and Focal plane resolution unit (Exif 41488).
inline constexpr std::array<ValueLabel, 3> kResolutionUnit = {{
    {1, "No unit"},
    {2, "Inch"},
    {3, "Centimeter"},
}};

// A full run from 0 to 8, nine rows.
inline constexpr std::array<ValueLabel, 9> kExposureProgram = {{
    {0, "Not defined"},
    {1, "Manual"},
    {2, "Normal program"},
    {3, "Aperture priority"},
    {4, "Shutter priority"},
    {5, "Creative program (biased toward depth of field)"},
    {6, "Action program (biased toward fast shutter speed)"},
    {7, "Portrait mode (for closeup photos with the background out of focus)"},
    {8, "Landscape mode (for landscape photos with the background in focus)"},
}};

// Values 0 to 6 and then 255, so everything from 7 to 254 is unknown.
inline constexpr std::array<ValueLabel, 8> kMeteringMode = {{
    {0, "Unknown"},
    {1, "Average"},
    {2, "Center weighted average"},
    {3, "Spot"},
    {4, "Multispot"},
    {5, "Pattern"},
    {6, "Partial"},
    {255, "Other"},
}};

// Exif Light source (37384) and the DNG calibration illuminants (50778, 50779).
// The label of 13 keeps the program's historical spelling.
inline constexpr std::array<ValueLabel, 21> kLightSource = {{
    {0, "Unknown"},
    {1, "Daylight"},
    {2, "Fluorescent"},
    {3, "Tungsten"},
    {4, "Flash"},
    {9, "Fine weather"},
    {10, "Cloudy weather"},
    {11, "Shade"},
    {12, "Daylight fluorescent (D 5700-7100 K)"},
    {13, "Day white fluoresent (N 4600-5400 K)"},
    {14, "Cool white fluorescent (W 3900-4500 K)"},
    {15, "White fluorescent (WW 3200-3700 K)"},
    {17, "Standard light A"},
    {18, "Standard light B"},
    {19, "Standard light C"},
    {20, "D55"},
    {21, "D65"},
    {22, "D75"},
    {23, "D50"},
    {24, "ISO studio tungsten"},
    {255, "Other"},
}};

// The flash value is looked up whole, not taken apart into its bits.
inline constexpr std::array<ValueLabel, 22> kFlash = {{
    {0, "Flash did not fire"},
    {1, "Flash fired"},
    {5, "Strobe return light not detected"},
    {7, "Strobe return light detected"},
    {9, "Flash fired, compulsory flash mode"},
    {13, "Flash fired, compulsory flash mode, return light not detected"},
    {15, "Flash fired, compulsory flash mode, return light detected"},
    {16, "Flash did not fire, compulsory flash mode"},
    {24, "Flash did not fire, auto mode"},
    {25, "Flash fired, auto mode"},
    {29, "Flash fired, auto mode, return light not detected"},
    {31, "Flash fired, auto mode, return light detected"},
    {32, "No flash function"},
    {65, "Flash fired, red-eye reduction mode"},
    {69, "Flash fired, red-eye reduction mode, return light not detected"},
    {71, "Flash fired, red-eye reduction mode, return light detected"},
    {73, "Flash fired, compulsory flash mode, red-eye reduction mode"},
    {77, "Flash fired, compulsory flash mode, red-eye reduction mode, return light not detected"},
    {79, "Flash fired, compulsory flash mode, red-eye reduction mode, return light detected"},
    {89, "Flash fired, auto mode, red-eye reduction mode"},
    {93, "Flash fired, auto mode, return light not detected, red-eye reduction mode"},
    {95, "Flash fired, auto mode, return light detected, red-eye reduction mode"},
}};

// Only 1 and 65535 are known; any other value, 2 for instance, is unknown.
inline constexpr std::array<ValueLabel, 2> kColorSpace = {{
    {1, "sRGB"},
    {65535, "Uncalibrated"},
}};

// 6 is skipped between 5 and 7, and 0 is unknown.
inline constexpr std::array<ValueLabel, 7> kSensingMethod = {{
    {1, "Not defined"},
    {2, "One-chip color area sensor"},
    {3, "Two-chip color area sensor"},
    {4, "Three-chip color area sensor"},
    {5, "Color sequential area sensor"},
    {7, "Trilinear sensor"},
    {8, "Color sequential linear sensor"},
}};

// A single row: every value but 3 is unknown.
inline constexpr std::array<ValueLabel, 1> kFileSource = {{
    {3, "DSC"},
}};

// A single row: every value but 1 is unknown.
inline constexpr std::array<ValueLabel, 1> kSceneType = {{
    {1, "A directly photographed image"},
}};

// Only 0 and 1 are known.
inline constexpr std::array<ValueLabel, 2> kCustomImageProcessing = {{
    {0, "Normal process"},
    {1, "Custom process"},
}};

// Values 0 to 2.
inline constexpr std::array<ValueLabel, 3> kExposureMode = {{
    {0, "Auto exposure"},
    {1, "Manual exposure"},
    {2, "Auto bracket"},
}};

// Only 0 and 1 are known.
inline constexpr std::array<ValueLabel, 2> kWhiteBalance = {{
    {0, "Auto white balance"},
    {1, "Manual white balance"},
}};

// Values 0 to 3.
inline constexpr std::array<ValueLabel, 4> kSceneCaptureType = {{
    {0, "Standard"},
    {1, "Landscape"},
    {2, "Portrait"},
    {3, "Night scene"},
}};

// Values 0 to 4 in a full run.
inline constexpr std::array<ValueLabel, 5> kGainControl = {{
    {0, "None"},
    {1, "Low gain up"},
    {2, "High gain up"},
    {3, "Low gain down"},
    {4, "High gain down"},
}};

// Contrast (41992) and Sharpness (41994).
inline constexpr std::array<ValueLabel, 3> kSoftHard = {{
    {0, "Normal"},
    {1, "Soft"},
    {2, "Hard"},
}};

// Its labels differ from kSoftHard's for 1 and 2, which is why it is a table of its own.
inline constexpr std::array<ValueLabel, 3> kSaturation = {{
    {0, "Normal"},
    {1, "Low saturation"},
    {2, "High saturation"},
}};

// 0 is "Unknown", a known value; values outside the table are "Unknown value".
inline constexpr std::array<ValueLabel, 4> kSubjectDistanceRange = {{
    {0, "Unknown"},
    {1, "Macro"},
    {2, "Close view"},
    {3, "Distant view"},
}};

// Only 0 and 1 are known.
inline constexpr std::array<ValueLabel, 2> kGpsDifferential = {{
    {0, "Measurement without differential correction"},
    {1, "Differential correction applied"},
}};

}  // namespace quorrin::tags::values
