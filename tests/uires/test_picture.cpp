// Bitmaps and icons: each at its id and language with its size and depth,
// and drawn: no blank or duplicated pictures, highlights where options are
// chosen.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "uires_test_support.h"

namespace {

using namespace uirestest;

struct BitmapCase {
    std::uint16_t id;
    std::uint16_t language;
    int width, height, bits;
};

std::vector<BitmapCase> BitmapCases() {
    std::vector<BitmapCase> c = {
        {102, kEnglish, 150, 150, 4}, {206, kEnglish, 114, 195, 4}, {213, kNeutral, 96, 96, 4},
        {159, kEnglish, 64, 64, 4},   {161, kEnglish, 64, 64, 4},   {198, kEnglish, 48, 68, 4},
        {199, kNeutral, 48, 68, 4},   {200, kEnglish, 48, 68, 4},   {201, kEnglish, 48, 68, 4},
        {202, kEnglish, 31, 40, 24},  {203, kEnglish, 31, 40, 24},  {204, kEnglish, 31, 39, 24},
        {205, kEnglish, 31, 39, 24},  {207, kEnglish, 75, 22, 4},   {209, kEnglish, 75, 41, 4},
        {210, kEnglish, 12, 26, 4},   {208, kEnglish, 13, 6, 4},    {218, kEnglish, 56, 29, 4},
        {219, kEnglish, 45, 25, 8},   {220, kEnglish, 45, 25, 8},   {221, kEnglish, 32, 32, 8},
        {222, kEnglish, 32, 32, 8},   {223, kEnglish, 25, 24, 24},  {224, kEnglish, 25, 24, 24},
        {420, kEnglish, 31, 39, 8},   {421, kEnglish, 39, 31, 8},   {11016, kEnglish, 50, 50, 8},
        {11017, kEnglish, 50, 50, 8}, {11018, kEnglish, 50, 50, 8}, {11019, kEnglish, 50, 50, 8},
    };
    for (std::uint16_t id : {116, 131, 132, 133, 134, 135, 213, 214}) c.push_back({id, kEnglish, 120, 140, 4});
    for (std::uint16_t id = 300; id <= 303; ++id) c.push_back({id, kEnglish, 39, 31, 24});
    // Staples: portrait and landscape in groups of three, then four.
    for (std::uint16_t id = 304; id <= 317; ++id) {
        const bool portrait = id <= 306 || (id >= 310 && id <= 313);
        c.push_back({id, kEnglish, portrait ? 31 : 39, portrait ? 39 : 31, 24});
    }
    for (std::uint16_t id = 422; id <= 437; ++id)
        c.push_back({id, kEnglish, id <= 429 ? 31 : 39, id <= 429 ? 39 : 31, 8});
    for (std::uint16_t id = 11000; id <= 11003; ++id)
        c.push_back({id, kEnglish, id <= 11001 ? 47 : 37, id <= 11001 ? 37 : 47, 4});
    for (std::uint16_t id = 11004; id <= 11007; ++id) c.push_back({id, kEnglish, 68, 48, 4});
    for (std::uint16_t id = 11008; id <= 11015; ++id)
        c.push_back({id, kEnglish, id % 2 == 0 ? 86 : 68, id % 2 == 0 ? 68 : 86, 4});
    return c;
}

struct Rgb {
    std::uint8_t r, g, b;
    auto operator<=>(const Rgb&) const = default;
};

// The colour of one pixel of an uncompressed bottom-up bitmap resource.
Rgb pixel(const std::vector<std::uint8_t>& data, const pe::BitmapInfo& info, int x, int y) {
    const pe::ByteView v(data);
    const std::size_t palette = v.U32(0);
    const std::size_t pixels = palette + std::size_t{info.paletteEntries} * 4;
    const std::size_t stride = (static_cast<std::size_t>(info.width) * info.bitCount + 31) / 32 * 4;
    const std::size_t row = pixels + static_cast<std::size_t>(info.height - 1 - y) * stride;
    const auto ux = static_cast<std::size_t>(x);
    auto entry = [&](std::size_t index) {
        const std::size_t at = palette + index * 4;
        return Rgb{v.U8(at + 2), v.U8(at + 1), v.U8(at)};
    };
    switch (info.bitCount) {
        case 4:
            return entry(ux % 2 == 0 ? v.U8(row + ux / 2) >> 4 : v.U8(row + ux / 2) & 0xF);
        case 8:
            return entry(v.U8(row + ux));
        default:
            return Rgb{v.U8(row + ux * 3 + 2), v.U8(row + ux * 3 + 1), v.U8(row + ux * 3)};
    }
}

std::map<Rgb, int> ColourCounts(const pe::Resource& r) {
    const pe::BitmapInfo info = pe::DecodeBitmapInfo(r.data);
    std::map<Rgb, int> counts;
    for (int y = 0; y < info.height; ++y)
        for (int x = 0; x < info.width; ++x) ++counts[pixel(r.data, info, x, y)];
    return counts;
}

// Byte strings as keys, ordered with an explicit comparison: through the
// library's three-way comparison of vectors GCC 12 warns at -O3 of a memcmp
// bound it cannot rule out.
struct ByteOrder {
    bool operator()(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b) const {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end());
    }
};

TEST(Bitmaps, HaveTheirSizeAndDepth) {
    const std::vector<BitmapCase> cases = BitmapCases();
    ASSERT_EQ(cases.size(), 88u);
    const pe::Image& image = Library("vdru5a");
    for (const BitmapCase& c : cases) {
        const pe::Resource* r = image.Find(pe::kRtBitmap, c.id, c.language);
        ASSERT_NE(r, nullptr) << "bitmap " << c.id << " in language " << c.language;
        const pe::BitmapInfo info = pe::DecodeBitmapInfo(r->data);
        EXPECT_EQ(info.width, c.width) << c.id;
        EXPECT_EQ(info.height, c.height) << c.id << " (positive: stored bottom-up)";
        EXPECT_EQ(info.planes, 1) << c.id;
        EXPECT_EQ(info.bitCount, c.bits) << c.id;
        EXPECT_EQ(info.compression, 0u) << c.id;
        EXPECT_EQ(info.paletteEntries, c.bits == 4 ? 16u : c.bits == 8 ? 256u : 0u) << c.id;
    }
}

TEST(Bitmaps, AreDistinctDrawnPictures) {
    std::map<std::vector<std::uint8_t>, std::uint16_t, ByteOrder> seen;
    for (const pe::Resource& r : Library("vdru5a").Resources()) {
        if (!(r.type == pe::ResourceId::Of(pe::kRtBitmap))) continue;
        const auto [it, fresh] = seen.emplace(r.data, r.name.number);
        EXPECT_TRUE(fresh) << "bitmap " << r.name.number << " repeats bitmap " << it->second;
        EXPECT_GE(ColourCounts(r).size(), 3u) << "bitmap " << r.name.number << " is nearly blank";
    }
    EXPECT_EQ(seen.size(), 88u);
}

TEST(Bitmaps, ShowChosenOptionPartsInCyan) {
    // The printer without options has nothing to highlight; every other
    // combination, and the output tray of the desktop printer, does.
    const Rgb cyan{0, 255, 255};
    const pe::Image& image = Library("vdru5a");
    for (std::uint16_t id : {116, 131, 132, 133, 134, 135, 213, 214, 102}) {
        const pe::Resource* r = image.Find(pe::kRtBitmap, id, kEnglish);
        ASSERT_NE(r, nullptr) << id;
        const auto counts = ColourCounts(*r);
        const auto it = counts.find(cyan);
        const int highlighted = it == counts.end() ? 0 : it->second;
        if (id == 116) {
            EXPECT_EQ(highlighted, 0) << id;
        } else {
            EXPECT_GT(highlighted, 0) << id;
        }
    }
}

TEST(Icons, EachGroupHoldsOne32x32ImageOf16Colours) {
    const std::vector<std::pair<std::uint16_t, std::uint16_t>> groups = {
        {111, kNeutral}, {112, kNeutral}, {121, kNeutral}, {295, kNeutral}, {105, kEnglish},
        {106, kEnglish}, {108, kEnglish}, {109, kEnglish}, {110, kEnglish}, {113, kEnglish},
        {114, kEnglish}, {115, kEnglish}, {117, kEnglish}, {118, kEnglish}, {119, kEnglish},
        {120, kEnglish}, {122, kEnglish}, {123, kEnglish}, {124, kEnglish}, {125, kEnglish}};
    const pe::Image& image = Library("vdru5a");
    std::set<std::uint16_t> images;
    std::set<std::vector<std::uint8_t>, ByteOrder> pictures;
    for (const auto& [group_id, language] : groups) {
        const pe::Resource* group = image.Find(pe::kRtGroupIcon, group_id, language);
        ASSERT_NE(group, nullptr) << "icon group " << group_id;
        const auto entries = pe::DecodeGroupIcon(group->data);
        ASSERT_EQ(entries.size(), 1u) << group_id;
        const pe::GroupIconEntry& e = entries[0];
        EXPECT_EQ(e.width, 32) << group_id;
        EXPECT_EQ(e.height, 32) << group_id;
        EXPECT_EQ(e.colourCount, 16) << group_id;
        EXPECT_EQ(e.planes, 1) << group_id;
        EXPECT_EQ(e.bitCount, 4) << group_id;
        EXPECT_TRUE(images.insert(e.iconId).second) << "image " << e.iconId << " shared";

        // The image sits in the group's language and is what the group says.
        const pe::Resource* icon = image.Find(pe::kRtIcon, e.iconId, language);
        ASSERT_NE(icon, nullptr) << "group " << group_id << " names image " << e.iconId;
        EXPECT_EQ(icon->data.size(), e.bytesInResource) << group_id;
        const pe::BitmapInfo info = pe::DecodeBitmapInfo(icon->data, true);
        EXPECT_EQ(info.width, 32) << group_id;
        EXPECT_EQ(info.height, 64) << group_id << " (colour image and mask)";
        EXPECT_EQ(info.bitCount, 4) << group_id;
        EXPECT_TRUE(pictures.insert(icon->data).second) << "icon " << group_id << " repeats another";

        // Drawn on a transparent ground: the mask has both kinds of pixel.
        const std::size_t mask = 40 + 16 * 4 + 32 * 32 / 2;
        int transparent = 0;
        for (std::size_t k = mask; k < mask + 128; ++k)
            for (int bit = 0; bit < 8; ++bit) transparent += (icon->data.at(k) >> bit) & 1;
        EXPECT_GT(transparent, 0) << group_id;
        EXPECT_LT(transparent, 32 * 32) << group_id;
    }
    EXPECT_EQ(images, (std::set<std::uint16_t>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20}));
}

}  // namespace
