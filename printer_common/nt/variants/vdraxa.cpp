// Model variant A of the PCL XL driver.
#include "../common/module_resources.h"
#include "../common/variant.h"

const vdra::VARIANT_INFO vdra::gVariant = {u"vdraxa", 1};

namespace {
const vdra::ModuleResources gResources(u"vdraxa");
}
