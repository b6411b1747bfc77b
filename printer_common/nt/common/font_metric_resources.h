// The metric records of the 78 resident fonts in the PFM layout, which every driver
// library carries as resources of type 258, ids 1 to 78. The data file is generated
// by tools/fontmetrics.
#pragma once

namespace vdra {

struct FONT_METRIC_RESOURCE {
    const unsigned char* pData;
    unsigned int cbData;
};

inline constexpr int NUM_FONT_METRIC_RESOURCES = 78;

// index 0 is resource id 1
extern const FONT_METRIC_RESOURCE gFontMetricResources[NUM_FONT_METRIC_RESOURCES];

}  // namespace vdra
