// Model variant B of the PCL5e driver.
#include "../common/module_resources.h"
#include "../common/variant.h"

const vdra::VARIANT_INFO vdra::gVariant = {u"vdra5b", 0};

namespace {
const vdra::ModuleResources gResources(u"vdra5b");
}
