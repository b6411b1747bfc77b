// Model variant B of the PCL XL driver.
#include "../common/module_resources.h"
#include "../common/variant.h"

const vdra::VARIANT_INFO vdra::gVariant = vdra::VariantInfo("vdraxb");

namespace {
const vdra::ModuleResources gResources(vdra::gVariant.pwszModuleName);
}
