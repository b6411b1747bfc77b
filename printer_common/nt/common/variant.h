// The model variants of both drivers, one row each: the variant units take
// their constants from here, and the job player its facts about a library.
// Each driver library links one variant unit that defines gVariant.
#pragma once

#include <string_view>

#include "platform/types.h"

namespace vdra {

enum class DriverLanguage { Pcl5e, PclXl };

struct VARIANT_FACTS {
    const char* pszName;          // the library's name, as the player is given it
    const WCHAR* pwszModuleName;  // the library's own module name
    DriverLanguage language;
    LONG iModelOption;  // the one private default that differs
};

// clang-format off
inline constexpr VARIANT_FACTS kVariants[] = {
    {"vdra5a", u"vdra5a", DriverLanguage::Pcl5e, 1},
    {"vdra5b", u"vdra5b", DriverLanguage::Pcl5e, 0},
    {"vdra5c", u"vdra5c", DriverLanguage::Pcl5e, 0},
    {"vdraxa", u"vdraxa", DriverLanguage::PclXl, 1},
    {"vdraxb", u"vdraxb", DriverLanguage::PclXl, 0},
    {"vdraxc", u"vdraxc", DriverLanguage::PclXl, 0},
};
// clang-format on

// The row of a library name; nullptr for a name that is no variant.
constexpr const VARIANT_FACTS* FindVariant(std::string_view name) {
    for (const VARIANT_FACTS& row : kVariants) {
        if (name == row.pszName) {
            return &row;
        }
    }
    return nullptr;
}

struct VARIANT_INFO {
    const WCHAR* pwszModuleName;  // the library's own module name
    LONG iModelOption;            // the one private default that differs
};

// A variant unit's constants from its row; a name with no row does not
// compile.
consteval VARIANT_INFO VariantInfo(std::string_view name) {
    const VARIANT_FACTS& row = *FindVariant(name);
    return VARIANT_INFO{row.pwszModuleName, row.iModelOption};
}

extern const VARIANT_INFO gVariant;

}  // namespace vdra
