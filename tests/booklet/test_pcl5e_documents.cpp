// Booklet and reverse-order documents through the PCL5e driver in-process:
// every page carries a marker, and the job read back by the stream
// tokenizer shows the pages, the padding of missing pages and the
// registration of each place in the order of the replay.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "booklet_support.h"
#include "common/booklet_store.h"
#include "common/settings.h"
#include "document_fixture.h"
#include "frame_fixture.h"
#include "pcl5e/pcl_write.h"
#include "pcl5e/pdev.h"
#include "pcl_page_model.h"
#include "pcl_tokenizer.h"

namespace {

using namespace booklettest;
using vdra::DRIVER_DEVMODE;
using Names = std::map<std::string, std::string>;

// Registration escapes (decipoints) by the place they stand for, Letter at
// 600 dpi. Booklet: a and b the fronts of the first and second page of a
// sheet side, c and d the same with the vertical offset negated.
const Names kBookletPlaces{{"510,-3948", "a"}, {"510,-108", "b"}, {"510,3948", "c"}, {"510,108", "d"}};
// Reverse order: p one page per sheet and pk its back side; f the front
// cells and k their back sides of 2-up; q the front cells and k their back
// sides of 4-up; s the cells of 6-up on a landscape sheet (x = top, y =
// -left); n the front cells and m their back sides of 9-up. The default
// binding is on the left, which is the long edge of a portrait sheet (back
// sides negate the left offset) and the short edge of a landscape one
// (back sides negate the top offset).
const Names kReversePlaces{
    {"48,0", "p"},        {"510,-108", "f1"},   {"510,-3948", "f2"},  {"510,108", "k1"},    {"510,3948", "k2"},
    {"106,78", "q1"},     {"3044,78", "q2"},    {"106,3916", "q3"},   {"3044,3916", "q4"},  {"-106,78", "k1"},
    {"-3044,78", "k2"},   {"-106,3916", "k3"},  {"-3044,3916", "k4"}, {"60,-248", "s1"},    {"60,-2808", "s2"},
    {"60,-5367", "s3"},   {"3000,-248", "s4"},  {"3000,-2808", "s5"}, {"3000,-5367", "s6"}, {"108,78", "n1"},
    {"2067,78", "n2"},    {"4027,78", "n3"},    {"108,2636", "n4"},   {"2067,2636", "n5"},  {"4027,2636", "n6"},
    {"108,5194", "n7"},   {"2067,5194", "n8"},  {"4027,5194", "n9"},  {"-108,78", "m1"},    {"-2067,78", "m2"},
    {"-4027,78", "m3"},   {"-108,2636", "m4"},  {"-2067,2636", "m5"}, {"-4027,2636", "m6"}, {"-108,5194", "m7"},
    {"-2067,5194", "m8"}, {"-4027,5194", "m9"}, {"-48,0", "pk"},
};

std::string Marker(int page) { return "<page " + std::to_string(page) + ">"; }

// The job as a line of events: page markers by number, F for a form feed,
// O for a sheet's orientation, D<id> for a soft-font deletion, and every
// registration by the name of its place.
std::string Events(const std::string& bytes, const Names& places) {
    pclreader::TokenStream stream = pclreader::Tokenize(bytes);
    EXPECT_TRUE(stream.ok()) << pclreader::Describe(stream.errors);
    std::vector<std::string> events;
    int left = 0;
    for (const pclreader::Token& token : stream.tokens) {
        if (token.kind == pclreader::TokenKind::Text) {
            if (token.text.rfind("<page ", 0) == 0 && token.text.back() == '>') {
                events.push_back(token.text.substr(6, token.text.size() - 7));
            } else {
                events.push_back("text{" + token.text + "}");
            }
        } else if (token.kind == pclreader::TokenKind::Control && token.text == "\f") {
            events.push_back("F");
        } else if (token.kind == pclreader::TokenKind::PclEscape) {
            if (pclreader::FindParameter(token, '&', 'l', 'O') != nullptr) {
                events.push_back("O");
            }
            if (const auto* u = pclreader::FindParameter(token, '&', 'l', 'U')) {
                left = u->IntValue();
            }
            if (const auto* z = pclreader::FindParameter(token, '&', 'l', 'Z')) {
                std::string key = std::to_string(left) + "," + std::to_string(z->IntValue());
                auto it = places.find(key);
                events.push_back(it != places.end() ? it->second : "r(" + key + ")");
            }
            const auto* id = pclreader::FindParameter(token, '*', 'c', 'D');
            const auto* control = pclreader::FindParameter(token, '*', 'c', 'F');
            if (id != nullptr && control != nullptr && control->IntValue() == 2) {
                events.push_back("D" + std::to_string(id->IntValue()));
            }
        }
    }
    return Join(events);
}

// Only the page markers, in the order they were printed.
std::string Markers(const std::string& bytes) {
    pclreader::TokenStream stream = pclreader::Tokenize(bytes);
    std::vector<std::string> markers;
    for (const pclreader::Token& token : stream.tokens) {
        if (token.kind == pclreader::TokenKind::Text && token.text.rfind("<page ", 0) == 0) {
            markers.push_back(token.text.substr(6, token.text.size() - 7));
        }
    }
    return Join(markers);
}

class Pcl5eDocumentTest : public DocumentTest {
protected:
    Pcl5eDocumentTest() : DocumentTest(1) {}

    static vdra::pcl5e::PDEV* Pdev(DHPDEV dhpdev) { return vdra::pcl5e::PdevOf(dhpdev); }

    // One page with its marker; with a font id, a soft font the page
    // downloaded.
    void Page(DHPDEV dhpdev, int page, ULONG fontId = 0) {
        ASSERT_TRUE(DrvStartPage(Surface(dhpdev))) << page;
        EXPECT_TRUE(vdra::pcl5e::PCL_WriteString(Pdev(dhpdev), Marker(page).c_str()));
        if (fontId != 0) {
            auto* fonts = static_cast<vdra::pcl5e::DLFONT*>(Pdev(dhpdev)->pDLFonts);
            ASSERT_NE(fonts, nullptr);
            fonts[0].iFontId = fontId;
            Pdev(dhpdev)->cDLFontsUsed = 1;
        }
        EXPECT_TRUE(DrvSendPage(Surface(dhpdev)));
    }
    void Pages(DHPDEV dhpdev, int first, int last) {
        for (int page = first; page <= last; ++page) {
            Page(dhpdev, page);
        }
    }
    std::filesystem::path PageFile(DHPDEV dhpdev, int page) {
        const vdra::BOOKLET_REVERSE_INFO* info = Pdev(dhpdev)->pBooklet_Reverse_Info;
        EXPECT_NE(info, nullptr);
        if (info == nullptr) {
            return {};
        }
        return SystemPath(info->prefix).string() + std::to_string(page) + ".txt";
    }
    std::string Printed() const {
        const auto& bytes = standin::JobBytes(job_);
        return std::string(bytes.begin(), bytes.end());
    }
};

struct OrderCase {
    const char* name;
    Layout layout;
    int pages;
    const char* events;
};

class Pcl5eOrderTest : public Pcl5eDocumentTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(Pcl5eOrderTest, PagesComeInTheOrderOfTheSheets) {
    const OrderCase& c = GetParam();
    DHPDEV dhpdev = Open(c.layout);
    ASSERT_NE(dhpdev, nullptr);
    StartDoc(dhpdev);
    Pages(dhpdev, 1, c.pages);
    EXPECT_TRUE(std::filesystem::exists(PageFile(dhpdev, c.pages))) << "every page is held back";
    EXPECT_EQ(Printed(), "") << "nothing reaches the spooler before the end";
    EXPECT_TRUE(DrvEndDoc(Surface(dhpdev), 0));
    const std::string printed = Printed();
    EXPECT_EQ(Events(printed, c.layout.booklet ? kBookletPlaces : kReversePlaces), c.events);
    // One job: its header first, its trailer last.
    EXPECT_EQ(printed.rfind("\x1b%-12345X@PJL", 0), 0u);
    ASSERT_GE(printed.size(), 9u);
    EXPECT_EQ(printed.substr(printed.size() - 9), "\x1b%-12345X");
    EXPECT_EQ(Join(allUsers_.Entries()), "") << "the replay deletes every page file and the folder";
}

// A booklet sheet takes four pages: the first and third begin a side with
// the sheet setup (O), the second and fourth end it (F). A missing page at
// the last place of a sheet side is its page-end sequence, at the third
// its page-start sequence.
INSTANTIATE_TEST_SUITE_P(
    Booklet, Pcl5eOrderTest,
    ::testing::Values(
        OrderCase{"pages_1", kBooklet, 1, "a O 1 F c O F"}, OrderCase{"pages_2", kBooklet, 2, "a O 1 b F c O d 2 F"},
        OrderCase{"pages_3", kBooklet, 3, "a O 1 b F c O 3 d 2 F"},
        OrderCase{"pages_4", kBooklet, 4, "a O 1 b 4 F c O 3 d 2 F"},
        OrderCase{"pages_5", kBooklet, 5, "a O 1 b F c O d 2 F a O 3 b F c O 5 d 4 F"},
        OrderCase{"pages_6", kBooklet, 6, "a O 1 b F c O d 2 F a O 3 b 6 F c O 5 d 4 F"},
        OrderCase{"pages_7", kBooklet, 7, "a O 1 b F c O 7 d 2 F a O 3 b 6 F c O 5 d 4 F"},
        OrderCase{"pages_8", kBooklet, 8, "a O 1 b 8 F c O 7 d 2 F a O 3 b 6 F c O 5 d 4 F"},
        OrderCase{"pages_9", kBooklet, 9, "a O 1 b F c O d 2 F a O 3 b F c O 9 d 4 F a O 5 b 8 F c O 7 d 6 F"},
        OrderCase{"reverse_pages_3", kBookletReverse, 3, "a O 3 b 2 F c O 1 d F"},
        OrderCase{"reverse_pages_5", kBookletReverse, 5, "a O b 2 F c O 1 d F a O 5 b 4 F c O 3 d F"},
        OrderCase{"reverse_pages_8", kBookletReverse, 8, "a O 7 b 2 F c O 1 d 8 F a O 5 b 4 F c O 3 d 6 F"}),
    [](const auto& param) { return std::string(param.param.name); });

// Reverse order goes from the last sheet side to the first. In simplex
// every page carries its own registration; in duplex N-up the replay writes
// the registration of the place each page takes now, the first side sent
// being a front.
INSTANTIATE_TEST_SUITE_P(
    Reverse, Pcl5eOrderTest,
    ::testing::Values(OrderCase{"one_page", kReverse1Simplex, 1, "O p 1 F"},
                      OrderCase{"simplex", kReverse1Simplex, 3, "O p 3 F O p 2 F O p 1 F"},
                      // One page per side: each page's offsets come from the
                      // slots as in N-up.
                      OrderCase{"duplex_odd", kReverse1Duplex, 3, "F pk O 3 F p O 2 F pk O 1 F"},
                      OrderCase{"duplex_even", kReverse1Duplex, 4, "p O 4 F pk O 3 F p O 2 F pk O 1 F"},
                      OrderCase{"two_up_simplex", kReverse2Simplex, 3, "O f1 3 F O f1 1 f2 2 F"},
                      OrderCase{"two_up_duplex_5", kReverse2Duplex, 5, "F k1 O 5 F f1 O 3 f2 4 F k1 O 1 k2 2 F"},
                      OrderCase{"two_up_duplex_6", kReverse2Duplex, 6, "F k1 O 5 k2 6 F f1 O 3 f2 4 F k1 O 1 k2 2 F"},
                      OrderCase{"four_up_simplex", kReverse4Simplex, 8,
                                "O q1 5 q2 6 q3 7 q4 8 F O q1 1 q2 2 q3 3 q4 4 F"},
                      OrderCase{"four_up_duplex", kReverse4Duplex, 5, "q1 O 5 F k1 O 1 k2 2 k3 3 k4 4 F"},
                      OrderCase{"six_up_simplex", kReverse6Simplex, 7, "O s1 7 F O s1 1 s2 2 s3 3 s4 4 s5 5 s6 6 F"},
                      // Both sides of a 9-up sheet: 18 places, each with its
                      // own registration.
                      OrderCase{"nine_up_duplex", kReverse9Duplex, 18,
                                "n1 O 10 n2 11 n3 12 n4 13 n5 14 n6 15 n7 16 n8 17 n9 18 F "
                                "m1 O 1 m2 2 m3 3 m4 4 m5 5 m6 6 m7 7 m8 8 m9 9 F"}),
    [](const auto& param) { return std::string(param.param.name); });

class Pcl5eFontTest : public Pcl5eDocumentTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(Pcl5eFontTest, SoftFontDeletionsTravelWithTheirPage) {
    const OrderCase& c = GetParam();
    DHPDEV dhpdev = Open(c.layout);
    ASSERT_NE(dhpdev, nullptr);
    StartDoc(dhpdev);
    for (int page = 1; page <= c.pages; ++page) {
        Page(dhpdev, page, 0x4000u - static_cast<ULONG>(page));
    }
    EXPECT_TRUE(DrvEndDoc(Surface(dhpdev), 0));
    EXPECT_EQ(Events(Printed(), c.layout.booklet ? kBookletPlaces : kReversePlaces), c.events);
}

INSTANTIATE_TEST_SUITE_P(Fonts, Pcl5eFontTest,
                         ::testing::Values(OrderCase{"booklet", kBooklet, 2, "a O 1 D16383 b F c O d 2 F D16382"},
                                           OrderCase{"reverse", kReverse1Simplex, 2, "O p 2 F D16382 O p 1 F D16383"}),
                         [](const auto& param) { return std::string(param.param.name); });

class Pcl5eResetTest : public Pcl5eDocumentTest, public ::testing::WithParamInterface<int> {};

TEST_P(Pcl5eResetTest, AResetInTheMiddleOfABookletKeepsEveryPage) {
    const int before = GetParam();
    DHPDEV first = Open(kBooklet);
    ASSERT_NE(first, nullptr);
    StartDoc(first);
    Pages(first, 1, before);
    DHPDEV second = Open(kBooklet);
    ASSERT_NE(second, nullptr);
    ASSERT_TRUE(DrvResetPDEV(first, second));
    // The old PDEV goes at once; the store and its files stay with the new.
    Close(first);
    EXPECT_TRUE(std::filesystem::exists(PageFile(second, before)));
    StartDoc(second);
    Pages(second, before + 1, 5);
    EXPECT_TRUE(DrvEndDoc(Surface(second), 0));
    EXPECT_EQ(Events(Printed(), kBookletPlaces), "a O 1 b F c O d 2 F a O 3 b F c O 5 d 4 F");
}

INSTANTIATE_TEST_SUITE_P(AfterPage, Pcl5eResetTest, ::testing::Values(2, 3));

// The settings a reset brings need not ask for reverse order, yet the
// document began in it: its header and first pages are in the page store,
// so it must end in reverse order, through the store, with every page.
TEST_F(Pcl5eDocumentTest, AResetWithinAReverseOrderDocumentKeepsTheOrder) {
    constexpr Layout kPlain{false, false, 1, 1};
    DHPDEV first = Open(kReverse1Simplex);
    ASSERT_NE(first, nullptr);
    StartDoc(first);
    Pages(first, 1, 2);
    DHPDEV second = Open(kPlain);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(Pdev(second)->dm.dmPrivate.bReversePrint, 0);
    ASSERT_TRUE(DrvResetPDEV(first, second));
    Close(first);
    EXPECT_EQ(Pdev(second)->dm.dmPrivate.bReversePrint, 1);
    StartDoc(second);
    Pages(second, 3, 3);
    EXPECT_EQ(Printed(), "") << "nothing reaches the spooler before the end";
    EXPECT_TRUE(DrvEndDoc(Surface(second), 0));
    const std::string printed = Printed();
    EXPECT_EQ(Events(printed, kReversePlaces), "O p 3 F O p 2 F O p 1 F");
    EXPECT_EQ(printed.rfind("\x1b%-12345X@PJL", 0), 0u) << "the job header comes first";
    EXPECT_EQ(Join(allUsers_.Entries()), "") << "the replay deletes every page file and the folder";
}

// A booklet binds on the short edge whatever the binding side, with both
// gutters 0 (signed on side 2), and the header announces the booklet's
// paper, not the page's.
TEST_F(Pcl5eDocumentTest, BookletHeaderBindsOnTheShortEdgeWithoutGutters) {
    struct Case {
        LONG side;
        const char* gutters;
    };
    for (Case c : {Case{0, "@PJL SET FRONTGUTTER = 0\r\n@PJL SET BACKGUTTER = 0\r\n"},
                   Case{2, "@PJL SET FRONTGUTTER = -0\r\n@PJL SET BACKGUTTER = 0\r\n"}}) {
        UseJob({});
        DHPDEV dhpdev = Open(kBooklet);
        ASSERT_NE(dhpdev, nullptr);
        vdra::PRIVATE_DEVMODE& priv = Pdev(dhpdev)->dm.dmPrivate;
        priv.iBindingSide = c.side;
        priv.fFrontGutter = 0.5f;
        priv.fBackGutter = 1.0f;
        priv.iBookletPaperSize = 9;
        StartDoc(dhpdev);
        Pages(dhpdev, 1, 1);
        EXPECT_TRUE(DrvEndDoc(Surface(dhpdev), 0));
        const std::string printed = Printed();
        EXPECT_NE(printed.find(std::string("@PJL SET DUPLEX = ON\r\n@PJL SET BINDING = SHORTEDGE\r\n") + c.gutters),
                  std::string::npos)
            << c.side << "\n"
            << printed;
        EXPECT_NE(printed.find("@PJL SET PAPER = A4\r\n"), std::string::npos) << c.side;
        EXPECT_NE(printed.find("\x1b&l26A"), std::string::npos) << c.side;
        Close(dhpdev);
    }
}

// No page, so no job header and no trailer to start a replay: the store
// still goes at the end of the document, with its folder.
TEST_F(Pcl5eDocumentTest, ADocumentWithoutPagesLeavesNoStore) {
    for (const Layout& layout : {kBooklet, kReverse1Simplex}) {
        DHPDEV dhpdev = Open(layout);
        ASSERT_NE(dhpdev, nullptr);
        StartDoc(dhpdev);
        EXPECT_NE(Join(allUsers_.Entries()), "") << "the store's folder";
        EXPECT_TRUE(DrvEndDoc(Surface(dhpdev), 0));
        EXPECT_EQ(Pdev(dhpdev)->pBooklet_Reverse_Info, nullptr);
        EXPECT_EQ(Join(allUsers_.Entries()), "") << "left behind by the document";
        Close(dhpdev);
    }
    EXPECT_EQ(Printed(), "");
}

TEST_F(Pcl5eDocumentTest, ADeviceDisabledWithoutEndDocLeavesNoPageFile) {
    for (const Layout& layout : {kBooklet, kReverse2Duplex}) {
        DHPDEV dhpdev = Open(layout);
        ASSERT_NE(dhpdev, nullptr);
        StartDoc(dhpdev);
        Pages(dhpdev, 1, 3);
        EXPECT_NE(Join(allUsers_.Entries()), "");
        Close(dhpdev);
        EXPECT_EQ(Join(allUsers_.Entries()), "");
    }
    EXPECT_EQ(Printed(), "");
}

enum class Strike { DuringDocument, DuringReplay, FileDeleted, Spooler };

struct FailureCase {
    const char* name;
    Layout layout;
    int pages;
    Strike strike;
    standin::Fault fault;
    unsigned ordinal;  // the page file deleted, for FileDeleted
    const char* markers;
};

class Pcl5eFailureTest : public Pcl5eDocumentTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(Pcl5eFailureTest, AFailureFailsTheDocumentAndLeavesNoFile) {
    const FailureCase& c = GetParam();
    if (c.strike == Strike::Spooler) {
        standin::JobConfig config;
        config.failAfterBytes = 400;
        UseJob(config);
    }
    DHPDEV dhpdev = Open(c.layout);
    ASSERT_NE(dhpdev, nullptr);
    StartDoc(dhpdev);
    if (c.strike == Strike::DuringDocument) {
        standin::ArmFault(c.fault, c.ordinal);
    }
    for (int page = 1; page <= c.pages; ++page) {
        // A page start may refuse once its bytes cannot be kept; the
        // engine then ends the document.
        if (!DrvStartPage(Surface(dhpdev))) {
            break;
        }
        vdra::pcl5e::PCL_WriteString(Pdev(dhpdev), Marker(page).c_str());
        DrvSendPage(Surface(dhpdev));
    }
    if (c.strike == Strike::DuringReplay) {
        standin::ArmFault(c.fault, c.ordinal);
    }
    if (c.strike == Strike::FileDeleted) {
        ASSERT_TRUE(std::filesystem::remove(PageFile(dhpdev, static_cast<int>(c.ordinal))));
    }
    if (c.strike == Strike::Spooler) {
        standin::ClearFaults();
    }
    EXPECT_FALSE(DrvEndDoc(Surface(dhpdev), 0));
    EXPECT_EQ(Join(allUsers_.Entries()), "") << "no page file or folder is left";
    const std::string printed = Printed();
    switch (c.strike) {
        case Strike::DuringDocument:
            EXPECT_EQ(printed, "") << "a document with a lost page is not printed";
            break;
        case Strike::DuringReplay:
        case Strike::FileDeleted:
            EXPECT_EQ(Markers(printed), c.markers) << "the replay stops at the failed page";
            ASSERT_GE(printed.size(), 9u);
            EXPECT_EQ(printed.substr(printed.size() - 9), "\x1b%-12345X") << "and still ends the job";
            break;
        case Strike::Spooler:
            EXPECT_TRUE(standin::JobHadWriteFailure(job_));
            EXPECT_GE(standin::CallCount(standin::Fault::FileRead), static_cast<unsigned>(c.pages))
                << "a failing spooler does not stop the replay of the pages";
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, Pcl5eFailureTest,
    ::testing::Values(
        FailureCase{"booklet_page_write", kBooklet, 4, Strike::DuringDocument, standin::Fault::FileWrite, 5, ""},
        FailureCase{"booklet_page_create", kBooklet, 4, Strike::DuringDocument, standin::Fault::FileCreate, 2, ""},
        FailureCase{"reverse_short_write", kReverse1Simplex, 3, Strike::DuringDocument, standin::Fault::FileShortWrite,
                    12, ""},
        FailureCase{"booklet_read", kBooklet, 4, Strike::DuringReplay, standin::Fault::FileRead, 2, "1"},
        FailureCase{"booklet_open", kBooklet, 4, Strike::DuringReplay, standin::Fault::FileCreate, 3, "1 4"},
        FailureCase{"booklet_deleted", kBooklet, 4, Strike::FileDeleted, standin::Fault::Count, 3, "1 4"},
        FailureCase{"reverse_read", kReverse1Simplex, 3, Strike::DuringReplay, standin::Fault::FileRead, 2, "3"},
        FailureCase{"reverse_duplex_deleted", kReverse2Duplex, 6, Strike::FileDeleted, standin::Fault::Count, 3, "5 6"},
        FailureCase{"booklet_spooler", kBooklet, 4, Strike::Spooler, standin::Fault::Count, 0, ""},
        FailureCase{"reverse_spooler", kReverse2Duplex, 5, Strike::Spooler, standin::Fault::Count, 0, ""}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
