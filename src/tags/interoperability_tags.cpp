// The Interoperability dictionary: the tags of the Interoperability directory
// that an Exif directory points to.

#include "listing/dictionary.h"

namespace quorrin::tags {

namespace {

using enum Rendering;

constexpr std::array<TagInfo, 5> kInteroperabilityTags = {{
    {1, "Interoperability index", kRenderedText},
    {2, "Interoperability version", kVersionCharacters},
    {4096, "Related image file format", kRenderedText},
    {4097, "Related image width", kGroupedNumber},
    {4098, "Related image length", kGroupedNumber},
}};
static_assert(StrictlyAscending(kInteroperabilityTags));

}  // namespace

constexpr Dictionary kInteroperabilityDictionary = {kInteroperabilityTags, "Unknown Interoperability tag"};

}  // namespace quorrin::tags
