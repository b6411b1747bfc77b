// Dialog initialisation lists: combo-box entries in Shift-JIS for the
// Japanese pages.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "uires_test_support.h"

namespace {

using namespace uirestest;

constexpr std::uint16_t kAddString = 0x0403;

using Entries = std::vector<std::pair<std::uint16_t, std::string>>;

Entries DecodeList(std::uint16_t id) {
    const pe::Resource* r = Library("vdru5a").Find(kRtDialogInit, id, kJapanese);
    if (r == nullptr) throw std::runtime_error("no dialog init list " + std::to_string(id));
    Entries out;
    for (const pe::DialogInitEntry& e : pe::DecodeDialogInit(r->data)) {
        EXPECT_EQ(e.message, kAddString) << "list " << id << ", control " << e.control;
        if (e.bytes.empty() || e.bytes.back() != 0) {
            ADD_FAILURE() << "list " << id << ", control " << e.control << ": text without its terminator";
            continue;
        }
        const std::span<const std::uint8_t> text(e.bytes.data(), e.bytes.size() - 1);
        out.emplace_back(e.control, ShiftJisToUtf8(text));
    }
    return out;
}

Entries each(std::uint16_t control, std::initializer_list<const char*> texts) {
    Entries out;
    for (const char* t : texts) out.emplace_back(control, t);
    return out;
}

Entries operator+(Entries a, const Entries& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(DialogInit, FinishingPageBindingChoices) {
    const Entries expected = each(1421, {"上とじ", "左とじ", "右とじ"}) + each(1425, {"上とじ", "左とじ", "右とじ"});
    EXPECT_EQ(DecodeList(138), expected);
}

TEST(DialogInit, PaperPageChoices) {
    const Entries expected =
        each(9008, {"1", "2", "3", "4", "5", "6", "7"}) + each(3006, {"縦", "横", "Portrait", "Landscape"}) +
        each(9010, {"手差しﾄﾚｲ", "自動給紙", "ｶｾｯﾄ1", "ｶｾｯﾄ2", "ｶｾｯﾄ3", "給紙ｷｬﾋﾞﾈｯﾄ"}) + each(1022, {"用紙排出ﾄﾚｲ"}) +
        each(9011, {"普通紙", "厚紙", "OHP", "封筒/はがき"}) + each(1003, {"1", "2", "3", "4", "5", "6", "7"});
    EXPECT_EQ(DecodeList(2000), expected);
}

TEST(DialogInit, LayoutPageChoices) {
    const Entries expected =
        each(1302, {"Off", "2枚", "4枚", "8枚"}) + each(1102, {"無効"}) + each(1403, {"上とじ", "左とじ", "右とじ"});
    EXPECT_EQ(DecodeList(4025), expected);
}

TEST(DialogInit, HalfWidthKatakanaAreSingleBytes) {
    // "手差しﾄﾚｲ": three double-byte characters, then three single bytes.
    const pe::Resource* r = Library("vdru5a").Find(kRtDialogInit, 2000, kJapanese);
    ASSERT_NE(r, nullptr);
    for (const pe::DialogInitEntry& e : pe::DecodeDialogInit(r->data))
        if (e.control == 9010) {
            const std::vector<std::uint8_t> manual_tray = {0x8E, 0xE8, 0x8D, 0xB7, 0x82, 0xB5, 0xC4, 0xDA, 0xB2, 0x00};
            EXPECT_EQ(e.bytes, manual_tray);
            return;
        }
    FAIL() << "no entry for control 9010";
}

TEST(DialogInit, ListsWithoutADialogAreNotAppliedByTheSystem) {
    // The dialog manager applies a list only to the dialog of the same id.
    const pe::Image& image = Library("vdru5a");
    EXPECT_FALSE(image.FindAll(pe::kRtDialog, 138).empty());
    EXPECT_TRUE(image.FindAll(pe::kRtDialog, 2000).empty());
    EXPECT_TRUE(image.FindAll(pe::kRtDialog, 4025).empty());

    // The lists the settings UI applies itself name controls of its pages.
    auto controls = [&](std::uint16_t dialog) {
        std::set<std::uint32_t> ids;
        for (const pe::DialogControl& c : pe::DecodeDialog(image.Find(pe::kRtDialog, dialog, kJapanese)->data).controls)
            ids.insert(c.id);
        return ids;
    };
    const std::set<std::uint32_t> layout = controls(139);
    for (const auto& [control, text] : DecodeList(4025)) EXPECT_TRUE(layout.count(control)) << control;
    const std::set<std::uint32_t> finishing = controls(138);
    for (const auto& [control, text] : DecodeList(138)) EXPECT_TRUE(finishing.count(control)) << control;
}

}  // namespace
