// The PE reader and the resource decoders on damaged input: each must refuse
// a truncated or corrupt file with FormatError and never read past its
// buffer (the sanitizer build turns any stray read into a failure).
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "uires_test_support.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

void put16(Bytes& b, std::size_t at, std::uint32_t v) {
    b.at(at) = static_cast<std::uint8_t>(v);
    b.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v & 0xFFFF);
    put16(b, at + 2, v >> 16);
}

// File offsets of the fields that the corruptions below change, found by
// walking the headers by hand rather than through the reader under test.
struct Layout {
    std::size_t pe = 0, coff = 0, sections = 0, lastSection = 0;
    std::size_t exportDirectory = 0;
    std::size_t resourceRoot = 0, firstTypeEntry = 0, firstNameEntry = 0, firstDataEntry = 0;
};

Layout FindLayout(const Bytes& file) {
    const pe::ByteView f(file);
    Layout l;
    l.pe = f.U32(0x3C);
    l.coff = l.pe + 4;
    const std::size_t opt = l.coff + 20;
    const std::size_t section_count = f.U16(l.coff + 2);
    l.sections = opt + f.U16(l.coff + 16);
    l.lastSection = l.sections + (section_count - 1) * 40;
    auto file_offset = [&](std::uint32_t rva) {
        for (std::size_t s = 0; s < section_count; ++s) {
            const std::size_t at = l.sections + s * 40;
            const std::uint32_t va = f.U32(at + 12), raw_size = f.U32(at + 16);
            if (rva >= va && rva < va + raw_size) return std::size_t{f.U32(at + 20)} + (rva - va);
        }
        throw std::runtime_error("RVA in no section");
    };
    l.exportDirectory = file_offset(f.U32(opt + 112));
    const std::uint32_t resource_rva = f.U32(opt + 112 + 16);
    l.resourceRoot = file_offset(resource_rva);
    l.firstTypeEntry = l.resourceRoot + 16;
    const std::size_t name_dir = l.resourceRoot + (f.U32(l.firstTypeEntry + 4) & 0x7FFFFFFF);
    l.firstNameEntry = name_dir + 16;
    const std::size_t lang_dir = l.resourceRoot + (f.U32(l.firstNameEntry + 4) & 0x7FFFFFFF);
    l.firstDataEntry = l.resourceRoot + f.U32(lang_dir + 16 + 4);
    return l;
}

class DamagedLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        original_ = uirestest::Library("vdru5a").File();
        layout_ = FindLayout(original_);
    }
    Bytes original_;
    Layout layout_;
};

TEST_F(DamagedLibrary, IntactFileParses) {
    const pe::Image image = pe::Image::Parse(original_);
    EXPECT_EQ(image.Resources().size(), 217u);
}

TEST_F(DamagedLibrary, EveryTruncationIsRefused) {
    // Every byte of the headers, then a stride through the sections: a file
    // cut anywhere loses part of a section, which the reader must notice.
    std::vector<std::size_t> lengths;
    for (std::size_t n = 0; n < 1024; ++n) lengths.push_back(n);
    for (std::size_t n = 1024; n < original_.size(); n += 509) lengths.push_back(n);
    lengths.push_back(original_.size() - 1);
    for (std::size_t n : lengths) {
        Bytes cut(original_.begin(), original_.begin() + static_cast<std::ptrdiff_t>(n));
        EXPECT_THROW(pe::Image::Parse(std::move(cut)), pe::FormatError) << "file cut to " << n << " bytes";
    }
}

struct Corruption {
    const char* what;
    std::function<void(Bytes&, const Layout&)> apply;
};

TEST_F(DamagedLibrary, CorruptFieldsAreRefused) {
    const Corruption cases[] = {
        {"PE header offset past the end",
         [](Bytes& b, const Layout&) { put32(b, 0x3C, static_cast<std::uint32_t>(b.size()) + 16); }},
        {"PE signature", [](Bytes& b, const Layout& l) { b.at(l.pe) = 'X'; }},
        {"optional header magic", [](Bytes& b, const Layout& l) { put16(b, l.coff + 20, 0x1234); }},
        {"section table longer than the file", [](Bytes& b, const Layout& l) { put16(b, l.coff + 2, 0xFFFF); }},
        {"section data past the end",
         [](Bytes& b, const Layout& l) { put32(b, l.lastSection + 20, static_cast<std::uint32_t>(b.size())); }},
        {"export name outside the image",
         [](Bytes& b, const Layout& l) { put32(b, l.exportDirectory + 12, 0x7FFFFFF0); }},
        {"export table larger than an image",
         [](Bytes& b, const Layout& l) { put32(b, l.exportDirectory + 20, 0x40000000); }},
        {"resource directory with more entries than it holds",
         [](Bytes& b, const Layout& l) { put16(b, l.resourceRoot + 14, 0xFFFF); }},
        {"resource tree looping back to its root",
         [](Bytes& b, const Layout& l) { put32(b, l.firstTypeEntry + 4, 0x80000000); }},
        {"resource name string outside the tree",
         [](Bytes& b, const Layout& l) { put32(b, l.firstNameEntry, 0x80000000 | 0x7FFFFFF0); }},
        {"resource data outside every section",
         [](Bytes& b, const Layout& l) { put32(b, l.firstDataEntry, 0x7FFFFFF0); }},
        {"resource data longer than its section",
         [](Bytes& b, const Layout& l) { put32(b, l.firstDataEntry + 4, 0x7FFFFFFF); }},
    };
    for (const Corruption& c : cases) {
        Bytes damaged = original_;
        c.apply(damaged, layout_);
        EXPECT_THROW(pe::Image::Parse(std::move(damaged)), pe::FormatError) << c.what;
    }
}

struct DecoderCase {
    const char* what;
    std::uint16_t type, name, language;
    std::function<void(std::span<const std::uint8_t>)> decode;
};

// Each decoder accepts its resource whole and refuses every shorter prefix.
TEST(ResourceDecoders, RefuseTruncatedData) {
    using namespace uirestest;
    const DecoderCase cases[] = {
        {"string block", pe::kRtString, 1, kItalian, [](auto d) { pe::DecodeStringBlock(d); }},
        {"classic dialog", pe::kRtDialog, 104, kEnglish, [](auto d) { pe::DecodeDialog(d); }},
        {"extended dialog", pe::kRtDialog, 132, kJapanese, [](auto d) { pe::DecodeDialog(d); }},
        {"version block", pe::kRtVersion, 1, kEnglish, [](auto d) { pe::DecodeVersion(d); }},
        {"dialog init list", kRtDialogInit, 2000, kJapanese, [](auto d) { pe::DecodeDialogInit(d); }},
        {"bitmap", pe::kRtBitmap, 219, kEnglish, [](auto d) { pe::DecodeBitmapInfo(d); }},
        {"icon image", pe::kRtIcon, 5, kEnglish, [](auto d) { pe::DecodeBitmapInfo(d, true); }},
        {"icon group", pe::kRtGroupIcon, 105, kEnglish, [](auto d) { pe::DecodeGroupIcon(d); }},
    };
    const pe::Image& image = Library("vdru5a");
    for (const DecoderCase& c : cases) {
        const pe::Resource* r = image.Find(c.type, c.name, c.language);
        ASSERT_NE(r, nullptr) << c.what;
        const std::span<const std::uint8_t> whole(r->data);
        EXPECT_NO_THROW(c.decode(whole)) << c.what;
        for (std::size_t n = 0; n < whole.size(); ++n)
            EXPECT_THROW(c.decode(whole.first(n)), pe::FormatError) << c.what << " cut to " << n << " bytes";
    }
}

TEST(ResourceDecoders, RefuseCorruptLengths) {
    // A version node claiming more bytes than there are, a dialog-init entry
    // whose length runs off the end, a string count past the block.
    const Bytes version = {0xFF, 0x7F, 0, 0, 0, 0, 'V', 0, 0, 0};
    EXPECT_THROW(pe::DecodeVersion(version), pe::FormatError);
    const Bytes shorter_than_header = {4, 0, 0, 0, 0, 0};
    EXPECT_THROW(pe::DecodeVersion(shorter_than_header), pe::FormatError);
    const Bytes init = {0x10, 0x00, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 0, 0, 0};
    EXPECT_THROW(pe::DecodeDialogInit(init), pe::FormatError);
    Bytes block(32, 0);
    block[0] = 0xFF;
    EXPECT_THROW(pe::DecodeStringBlock(block), pe::FormatError);
}

}  // namespace
