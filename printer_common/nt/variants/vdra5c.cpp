// Model variant C of the PCL5e driver.
#include "../common/module_resources.h"
#include "../common/variant.h"

const vdra::VARIANT_INFO vdra::gVariant = vdra::VariantInfo("vdra5c");

namespace {
const vdra::ModuleResources gResources(vdra::gVariant.pwszModuleName);
}
