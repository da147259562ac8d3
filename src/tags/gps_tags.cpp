// The GPS dictionary: GPS tags 0 to 30. Values are shown as the entry reader
// rendered them: a coordinate is its three stored numbers, not one angle.

#include "listing/dictionary.h"
#include "tags/value_tables.h"

namespace quorrin::tags {

namespace {

using enum Rendering;

// The numbers run 0 to 30 with none missing, so row i holds tag i and the size is 31. Rows 0, 5,
// 27 and 28 give no rendering and take the default kNameOnly, which leaves their Value empty. Row
// 30 shows a label from the value table. Every other row copies the entry reader's ValueText.
constexpr std::array<TagInfo, 31> kGpsTags = {{
    {0, "GPS tag version"},
    {1, "North or South Latitude", kRenderedText},
    {2, "Latitude", kRenderedText},
    {3, "East or West Longitude", kRenderedText},
    {4, "Longitude", kRenderedText},
    {5, "Altitude reference"},
    {6, "Altitude", kRenderedText},
    {7, "GPS time (atomic clock)", kRenderedText},
    {8, "GPS satellites used for measurement", kRenderedText},
    {9, "GPS receiver status", kRenderedText},
    {10, "GPS measurement mode", kRenderedText},
    {11, "Measurement precision", kRenderedText},
    {12, "Speed unit", kRenderedText},
    {13, "Speed of GPS receiver", kRenderedText},
    {14, "Reference for direction of movement", kRenderedText},
    {15, "Direction of movement", kRenderedText},
    {16, "Reference for direction of image", kRenderedText},
    {17, "Direction of image", kRenderedText},
    {18, "Geodetic survey data used", kRenderedText},
    {19, "Reference for latitude of destination", kRenderedText},
    {20, "Latitude of destination", kRenderedText},
    {21, "Reference for longitude of destination", kRenderedText},
    {22, "Longitude of destination", kRenderedText},
    {23, "Reference for bearing of destination", kRenderedText},
    {24, "Bearing of destination", kRenderedText},
    {25, "Reference for distance to destination", kRenderedText},
    {26, "Distance to destination", kRenderedText},
    {27, "GPS processing method"},
    {28, "GPS information area"},
    {29, "GPS date", kRenderedText},
    {30, "GPS differential correction", kValueTable, values::kGpsDifferential},
}};
// The order check stops the build if a row is inserted out of sequence.
static_assert(StrictlyAscending(kGpsTags));

}  // namespace

// Any GPS tag above 30 is named "Unknown GPS tag" and gets no Value cell.
constexpr Dictionary kGpsDictionary = {kGpsTags, "Unknown GPS tag"};

}  // namespace quorrin::tags
