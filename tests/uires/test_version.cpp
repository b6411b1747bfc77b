// The version block of each library.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "uires_test_support.h"

namespace {

using namespace uirestest;

class VersionBlock : public ::testing::TestWithParam<Variant> {
protected:
    pe::VersionNode root() const {
        const pe::Resource* r = Library(GetParam().library).Find(pe::kRtVersion, 1, kEnglish);
        if (r == nullptr) throw std::runtime_error("no version block");
        return pe::DecodeVersion(r->data);
    }
};

TEST_P(VersionBlock, FixedPart) {
    const pe::VersionNode v = root();
    EXPECT_EQ(Utf8(v.key), "VS_VERSION_INFO");
    const pe::FixedFileInfo f = pe::DecodeFixedFileInfo(v);
    EXPECT_EQ(f.signature, 0xFEEF04BDu);
    EXPECT_EQ(f.fileVersionMs, 0x00010000u);  // 1.0
    EXPECT_EQ(f.fileVersionLs, 0u);           // .0.0
    EXPECT_EQ(f.productVersionMs, 0u);
    EXPECT_EQ(f.productVersionLs, 0u);
    EXPECT_EQ(f.fileFlagsMask, 0x3Fu);
    EXPECT_EQ(f.fileFlags, 0x8u);   // private build
    EXPECT_EQ(f.fileOs, 0x40004u);  // Windows NT, 32-bit interface
    EXPECT_EQ(f.fileType, 2u);      // DLL
    EXPECT_EQ(f.fileSubtype, 1u);
    EXPECT_EQ(f.fileDateMs, 0u);
    EXPECT_EQ(f.fileDateLs, 0u);
}

TEST_P(VersionBlock, StringsNameTheVariantInOrder) {
    const Variant& variant = GetParam();
    const std::string product = std::string("Velmora ") + variant.models + " " + variant.pdl;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"CompanyName", "Velmora, Inc."},
        {"FileDescription", product + " Driver User Interface"},
        {"FileVersion", "1.0.0"},
        {"InternalName", product + " Driver for Windows Vista"},
        {"LegalCopyright", "Copyright (C) 2007 Velmora, Inc."},
        {"OriginalFilename", std::string(variant.library) + ".dll"},
        {"ProductName", "Velmora Laser Series"},
        {"ProductVersion", "1.0.0"},
    };
    const pe::VersionNode v = root();
    const pe::VersionNode* file_info = v.Child(u"StringFileInfo");
    ASSERT_NE(file_info, nullptr);
    ASSERT_EQ(file_info->children.size(), 1u);
    const pe::VersionNode& table = file_info->children[0];
    EXPECT_EQ(Utf8(table.key), "040904B0");  // US English, Unicode
    std::vector<std::pair<std::string, std::string>> actual;
    for (const pe::VersionNode& value : table.children) {
        const auto text = value.Text();
        ASSERT_TRUE(text.has_value()) << Utf8(value.key) << " is not a terminated text";
        actual.emplace_back(Utf8(value.key), Utf8(*text));
    }
    EXPECT_EQ(actual, expected);
}

TEST_P(VersionBlock, Translation) {
    const pe::VersionNode v = root();
    const pe::VersionNode* var = v.Child(u"VarFileInfo");
    ASSERT_NE(var, nullptr);
    const pe::VersionNode* translation = var->Child(u"Translation");
    ASSERT_NE(translation, nullptr);
    EXPECT_EQ(translation->value, (std::vector<std::uint8_t>{0x09, 0x04, 0xB0, 0x04}));
}

INSTANTIATE_TEST_SUITE_P(Libraries, VersionBlock, ::testing::ValuesIn(kVariants),
                         [](const auto& p) { return std::string(p.param.library); });

}  // namespace
