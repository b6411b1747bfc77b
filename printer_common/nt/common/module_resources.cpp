#include "module_resources.h"

#include <array>

#include "font_metric_resources.h"
#include "pdev_core.h"
#include "platform/module_image.h"

namespace vdra {
namespace {

constexpr USHORT LANGUAGE_EN_US = 1033;

std::array<standin::ResourceEntry, NUM_FONT_METRIC_RESOURCES> BuildEntries() {
    std::array<standin::ResourceEntry, NUM_FONT_METRIC_RESOURCES> entries{};
    for (int i = 0; i < NUM_FONT_METRIC_RESOURCES; ++i) {
        entries[static_cast<std::size_t>(i)] =
            standin::ResourceEntry{FONT_METRICS_RESOURCE_TYPE, static_cast<ULONG>(i + 1), LANGUAGE_EN_US,
                                   gFontMetricResources[i].pData, gFontMetricResources[i].cbData};
    }
    return entries;
}

}  // namespace

static_assert(NUM_FONT_METRIC_RESOURCES == NUM_DEVICE_FONTS);

ModuleResources::ModuleResources(const WCHAR* moduleName) : m_moduleName(moduleName) {
    // Built once and static, so the registered pointer outlives the constructor.
    static const auto entries = BuildEntries();
    standin::RegisterModule(moduleName, entries.data(), entries.size());
}

ModuleResources::~ModuleResources() { standin::UnregisterModule(m_moduleName); }

}  // namespace vdra
