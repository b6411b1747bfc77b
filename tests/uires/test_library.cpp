// The libraries as DLLs: 64-bit PE files with DllMain as the one export and
// entry point, no imports, and nothing that differs between the six but the
// three resources that name the variant.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "uires_test_support.h"

namespace {

using namespace uirestest;

class Library : public ::testing::TestWithParam<Variant> {};

TEST_P(Library, IsA64BitDll) {
    const pe::Image& image = uirestest::Library(GetParam().library);
    EXPECT_EQ(image.Machine(), 0x8664);       // x86-64
    EXPECT_EQ(image.OptionalMagic(), 0x20B);  // PE32+
    EXPECT_NE(image.Characteristics() & 0x2000, 0) << "not marked as a DLL";
    EXPECT_NE(image.Characteristics() & 0x0002, 0) << "not marked as executable";
    EXPECT_EQ(image.Subsystem(), 2);  // Windows GUI
}

TEST_P(Library, IsLinkedReproducibly) {
    // A content hash in place of the link time, and no debug record that
    // would carry a path of the build machine.
    const pe::Image& image = uirestest::Library(GetParam().library);
    EXPECT_EQ(image.DebugTypes(), std::vector<std::uint32_t>{16});
}

TEST_P(Library, ExportsOnlyDllMainWhichIsTheEntryPoint) {
    const pe::Image& image = uirestest::Library(GetParam().library);
    ASSERT_TRUE(image.HasExports());
    EXPECT_EQ(image.ExportName(), std::string(GetParam().library) + ".dll");
    ASSERT_EQ(image.Exports().size(), 1u);
    EXPECT_EQ(image.Exports()[0].name, "DllMain");
    EXPECT_EQ(image.Exports()[0].rva, image.EntryPoint());
    EXPECT_TRUE(image.Imports().empty());
    // mov eax, 1; ret: TRUE for every reason, with nothing else done.
    const pe::ByteView code = image.AtRva(image.EntryPoint(), 6);
    EXPECT_EQ(std::vector<std::uint8_t>(code.Bytes().begin(), code.Bytes().end()),
              (std::vector<std::uint8_t>{0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3}));
    // And that is all the code the library has.
    std::uint32_t codeSize = 0;
    for (const pe::Section& section : image.Sections()) {
        if (image.EntryPoint() >= section.virtualAddress &&
            image.EntryPoint() - section.virtualAddress < section.virtualSize) {
            codeSize = section.virtualSize;
        }
    }
    EXPECT_EQ(codeSize, 6u);
}

TEST_P(Library, AboutDialogsNameTheVariant) {
    const Variant& v = GetParam();
    const std::string product_line = std::string("Velmora ") + v.models + " " + v.pdl + " Printer";
    for (auto [dialog, control] : {std::pair<std::uint16_t, std::uint32_t>{100, 701}, {140, 1027}}) {
        const pe::Resource* r = uirestest::Library(v.library).Find(pe::kRtDialog, dialog, kEnglish);
        ASSERT_NE(r, nullptr) << dialog;
        const pe::DialogTemplate d = pe::DecodeDialog(r->data);
        const pe::DialogControl* c = d.Control(control);
        ASSERT_NE(c, nullptr) << dialog;
        EXPECT_EQ(Utf8(c->text.text), product_line) << dialog;
        // Variant A names its two models together, B and C one each.
        const bool two_models = Utf8(c->text.text).find('/') != std::string::npos;
        EXPECT_EQ(two_models, std::string(v.library).back() == 'a') << dialog;
    }
}

INSTANTIATE_TEST_SUITE_P(Libraries, Library, ::testing::ValuesIn(kVariants),
                         [](const auto& p) { return std::string(p.param.library); });

using Key = std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>;

std::map<Key, const pe::Resource*> ByKey(const pe::Image& image) {
    std::map<Key, const pe::Resource*> out;
    for (const pe::Resource& r : image.Resources()) out[{r.type.number, r.name.number, r.language}] = &r;
    return out;
}

std::vector<std::uint8_t> SectionBytes(const pe::Image& image, const std::string& name) {
    for (const pe::Section& s : image.Sections())
        if (s.name == name) {
            const auto& f = image.File();
            return {f.begin() + s.rawOffset, f.begin() + s.rawOffset + s.rawSize};
        }
    return {};
}

TEST(Libraries, DifferOnlyInTheThreeVariantResources) {
    const std::set<Key> variant_resources = {
        {pe::kRtDialog, 100, kEnglish}, {pe::kRtDialog, 140, kEnglish}, {pe::kRtVersion, 1, kEnglish}};
    for (std::size_t i = 0; i < std::size(kVariants); ++i)
        for (std::size_t j = i + 1; j < std::size(kVariants); ++j) {
            const pe::Image& a = uirestest::Library(kVariants[i].library);
            const pe::Image& b = uirestest::Library(kVariants[j].library);
            const std::string pair = std::string(kVariants[i].library) + " / " + kVariants[j].library;
            EXPECT_EQ(SectionBytes(a, ".text"), SectionBytes(b, ".text")) << pair;
            const auto ra = ByKey(a), rb = ByKey(b);
            ASSERT_EQ(ra.size(), rb.size()) << pair;
            std::set<Key> differing;
            for (const auto& [key, resource] : ra) {
                const auto other = rb.find(key);
                ASSERT_NE(other, rb.end()) << pair;
                if (resource->data != other->second->data) differing.insert(key);
            }
            EXPECT_EQ(differing, variant_resources) << pair;
        }
}

TEST(Libraries, AboutDialogsDifferOnlyInTheProductLine) {
    struct About {
        std::uint16_t dialog;
        std::uint32_t product_line;
    };
    for (const About about : {About{100, 701}, About{140, 1027}}) {
        const auto decode = [&](const char* lib) {
            return pe::DecodeDialog(uirestest::Library(lib).Find(pe::kRtDialog, about.dialog, kEnglish)->data);
        };
        const pe::DialogTemplate a = decode("vdru5a"), b = decode("vdruxc");
        ASSERT_EQ(a.controls.size(), b.controls.size());
        for (std::size_t k = 0; k < a.controls.size(); ++k) {
            const pe::DialogControl &ca = a.controls[k], &cb = b.controls[k];
            EXPECT_EQ(std::tie(ca.id, ca.style, ca.x, ca.y, ca.cx, ca.cy),
                      std::tie(cb.id, cb.style, cb.x, cb.y, cb.cx, cb.cy));
            if (ca.id == about.product_line) {
                EXPECT_NE(ca.text.text, cb.text.text);
            } else {
                EXPECT_EQ(ca.text.text, cb.text.text) << "control " << ca.id << " of dialog " << about.dialog;
            }
        }
    }
}

}  // namespace
