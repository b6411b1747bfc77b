// The list of resources of every library: each type, id and language, and
// nothing else.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <tuple>
#include <vector>

#include "uires_test_support.h"

namespace {

using namespace uirestest;
using Key = std::tuple<std::uint16_t, std::uint16_t, std::uint16_t>;  // type, name, language

void AddRange(std::vector<Key>& keys, std::uint16_t type, int first, int last, std::uint16_t language) {
    for (int id = first; id <= last; ++id) keys.emplace_back(type, static_cast<std::uint16_t>(id), language);
}

void AddIds(std::vector<Key>& keys, std::uint16_t type, std::initializer_list<int> ids, std::uint16_t language) {
    for (int id : ids) keys.emplace_back(type, static_cast<std::uint16_t>(id), language);
}

std::vector<Key> ExpectedResources() {
    std::vector<Key> k;
    // String blocks: string n lies in block n / 16 + 1.
    AddIds(k, pe::kRtString,
           {1,   7,   8,   9,   10,  11,  12,  13,  14,  15,  16,  17,  18,  19,  69,  70,  76,  77,  78,  79,  80,
            81,  82,  83,  88,  89,  95,  96,  101, 107, 108, 127, 128, 129, 191, 192, 193, 280, 377, 378, 379, 380,
            381, 438, 439, 440, 441, 469, 470, 471, 472, 473, 626, 627, 628, 629, 630, 631, 632, 751, 905, 938},
           kItalian);
    AddIds(k, pe::kRtDialog,
           {100, 104, 107, 133, 135, 137, 140, 141, 146, 156, 158, 211, 212, 215, 216, 217, 1310, 1502, 4029},
           kEnglish);
    AddIds(k, pe::kRtDialog, {132, 134, 138, 139}, kJapanese);
    AddIds(k, kRtDialogInit, {138, 2000, 4025}, kJapanese);

    AddIds(k, pe::kRtBitmap, {102, 116, 131, 132, 133, 134, 135, 213, 214, 206, 159, 161, 198, 200, 201}, kEnglish);
    AddIds(k, pe::kRtBitmap, {199, 213}, kNeutral);
    AddRange(k, pe::kRtBitmap, 202, 205, kEnglish);
    AddIds(k, pe::kRtBitmap, {207, 208, 209, 210, 218, 219, 220, 221, 222, 223, 224}, kEnglish);
    AddRange(k, pe::kRtBitmap, 300, 317, kEnglish);
    AddRange(k, pe::kRtBitmap, 420, 437, kEnglish);
    AddRange(k, pe::kRtBitmap, 11000, 11019, kEnglish);

    AddIds(k, pe::kRtGroupIcon, {111, 112, 121, 295}, kNeutral);
    AddIds(k, pe::kRtGroupIcon, {105, 106, 108, 109, 110, 113, 114, 115, 117, 118, 119, 120, 122, 123, 124, 125},
           kEnglish);
    AddRange(k, pe::kRtIcon, 1, 4, kNeutral);
    AddRange(k, pe::kRtIcon, 5, 20, kEnglish);
    AddIds(k, pe::kRtVersion, {1}, kEnglish);
    std::sort(k.begin(), k.end());
    return k;
}

class ResourceList : public ::testing::TestWithParam<Variant> {};

TEST_P(ResourceList, IsExactlyTheExpectedTypesIdsAndLanguages) {
    const std::vector<Key> expected = ExpectedResources();
    ASSERT_EQ(expected.size(), 217u);

    std::vector<Key> actual;
    for (const pe::Resource& r : Library(GetParam().library).Resources()) {
        ASSERT_TRUE(r.type.isNumber && r.name.isNumber) << "resource named by a string";
        actual.emplace_back(r.type.number, r.name.number, r.language);
    }
    std::sort(actual.begin(), actual.end());
    std::vector<Key> missing, extra;
    std::set_difference(expected.begin(), expected.end(), actual.begin(), actual.end(), std::back_inserter(missing));
    std::set_difference(actual.begin(), actual.end(), expected.begin(), expected.end(), std::back_inserter(extra));
    for (const auto& [type, name, language] : missing)
        ADD_FAILURE() << "missing: type " << type << ", id " << name << ", language " << language;
    for (const auto& [type, name, language] : extra)
        ADD_FAILURE() << "unexpected: type " << type << ", id " << name << ", language " << language;
    EXPECT_EQ(actual.size(), expected.size()) << "a resource appears twice";
}

INSTANTIATE_TEST_SUITE_P(Libraries, ResourceList, ::testing::ValuesIn(kVariants),
                         [](const auto& p) { return std::string(p.param.library); });

}  // namespace
