// The constants in which the model variants of a driver differ. Each driver
// library links one variant unit that defines gVariant.
#pragma once

#include "platform/types.h"

namespace vdra {

struct VARIANT_INFO {
    const WCHAR* pwszModuleName;  // the library's own module name
    LONG iModelOption;            // the one private default that differs
};

extern const VARIANT_INFO gVariant;

}  // namespace vdra
