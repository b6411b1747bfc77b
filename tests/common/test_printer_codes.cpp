// The paper and tray values both drivers send, from the core's one table.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/pjl_header.h"
#include "common/printer_codes.h"
#include "frame_fixture.h"

namespace {

TEST(PaperCodes, EachPaperHasOneRowAndEachCodeOnePaper) {
    std::set<SHORT> papers;
    std::set<LONG> pclCodes;
    std::set<BYTE> xlCodes;
    std::set<std::string> pjlNames;
    for (const vdra::PAPER_CODE& row : vdra::kPaperCodes) {
        EXPECT_TRUE(papers.insert(row.paper).second) << row.paper;
        EXPECT_TRUE(pclCodes.insert(row.pclPageSize).second) << row.paper;
        EXPECT_TRUE(xlCodes.insert(row.xlMediaSize).second) << row.paper;
        ASSERT_NE(row.pjlName, nullptr) << row.paper;
        EXPECT_TRUE(pjlNames.insert(row.pjlName).second) << row.paper;
        EXPECT_EQ(vdra::FindPaperCode(row.paper), &row);
        EXPECT_STREQ(vdra::PjlPaperName(row.paper), row.pjlName);
    }
}

TEST(PaperCodes, CustomAndUnknownPapersHaveNoName) {
    for (SHORT paper : {SHORT{0}, SHORT{2}, SHORT{256}, SHORT{261}, SHORT{-1}}) {
        EXPECT_EQ(vdra::FindPaperCode(paper), nullptr) << paper;
    }
    // A code beyond 16 bits is no paper, not the one of its low bits.
    EXPECT_STREQ(vdra::PjlPaperName(65536 + 4), "LETTER");
    EXPECT_STREQ(vdra::PjlPaperName(-65536 + 9), "LETTER");
}

struct TrayCase {
    SHORT defaultSource;
    LONG firstPageSource;  // negative: none set
    LONG pageCount;
    LONG tray3, tray4, large;
    LONG pclSource;
    BYTE xlMediaSource;
};

TEST(SelectTray, TrayNumbersOptionalTraysAndTheFirstPage) {
    // clang-format off
    const TrayCase cases[] = {
        {257, -1, 0, 0, 0, 0, 7, 1},   {258, -1, 0, 0, 0, 0, 2, 2},   {259, -1, 0, 0, 0, 0, 1, 4},
        {260, -1, 0, 0, 0, 0, 4, 5},   {261, -1, 0, 1, 0, 0, 5, 6},   {261, -1, 0, 0, 1, 1, 7, 1},
        {262, -1, 0, 0, 1, 0, 8, 7},   {262, -1, 0, 1, 0, 1, 7, 1},   {263, -1, 0, 0, 0, 1, 10, 9},
        {263, -1, 0, 1, 1, 0, 7, 1},   {264, -1, 0, 1, 1, 1, 7, 1},   {256, -1, 0, 1, 1, 1, 7, 1},
        {258, 2, 0, 0, 0, 0, 1, 4},    {258, 2, 1, 0, 0, 0, 2, 2},    {258, 4, 0, 0, 0, 0, 7, 1},
        {258, 9, 0, 0, 0, 0, 7, 1},
    };
    // clang-format on
    for (const TrayCase& c : cases) {
        vdra::DRIVER_DEVMODE dm = testsupport::DefaultUserDevmode();
        dm.dmPublic.dmDefaultSource = c.defaultSource;
        dm.dmPrivate.bFirstPageSource = c.firstPageSource >= 0 ? 1 : 0;
        dm.dmPrivate.iFirstPageSource = c.firstPageSource >= 0 ? c.firstPageSource : 0;
        dm.dmPrivate.bTray3Installed = c.tray3;
        dm.dmPrivate.bTray4Installed = c.tray4;
        dm.dmPrivate.bLargeTrayInstalled = c.large;
        const vdra::TRAY_CODE& tray = vdra::SelectTray(dm.dmPrivate, dm.dmPublic, c.pageCount);
        EXPECT_EQ(tray.pclSource, c.pclSource) << c.defaultSource << " first " << c.firstPageSource;
        EXPECT_EQ(tray.xlMediaSource, c.xlMediaSource) << c.defaultSource << " first " << c.firstPageSource;
        EXPECT_EQ(dm.dmPrivate.iInputTray, c.defaultSource - 257);
    }
}

}  // namespace
