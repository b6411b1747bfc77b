// Model variant A of the PCL5e driver.
#include "../common/module_resources.h"
#include "../common/variant.h"

const vdra::VARIANT_INFO vdra::gVariant = {u"vdra5a", 1};

namespace {
const vdra::ModuleResources gResources(u"vdra5a");
}
