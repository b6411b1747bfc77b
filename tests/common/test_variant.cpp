// The variant table against the variant and renderer a library links.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/renderer.h"
#include "common/variant.h"

namespace {

std::string Narrow(const WCHAR* text) {
    std::string out;
    for (; *text != 0; ++text) {
        out.push_back(static_cast<char>(*text));
    }
    return out;
}

TEST(Variants, EachNameOnceAndItsModuleNameTheSame) {
    std::set<std::string> names;
    for (const vdra::VARIANT_FACTS& row : vdra::kVariants) {
        EXPECT_TRUE(names.insert(row.pszName).second) << row.pszName;
        EXPECT_EQ(Narrow(row.pwszModuleName), row.pszName);
        EXPECT_EQ(vdra::FindVariant(row.pszName), &row);
    }
    for (const char* name : {"", "vdra5", "vdra5d", "VDRA5A", "vdra5a ", "vdrax"}) {
        EXPECT_EQ(vdra::FindVariant(name), nullptr) << name;
    }
}

TEST(Variants, LinkedVariantIsItsRowAndTheRenderersFamily) {
    const vdra::VARIANT_FACTS* row = vdra::FindVariant(Narrow(vdra::gVariant.pwszModuleName));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(vdra::gVariant.iModelOption, row->iModelOption);
    EXPECT_EQ(vdra::gRenderer.language, row->language) << row->pszName;
}

}  // namespace
