// Booklet and reverse-order documents through the PCL XL driver in-process:
// every page sets the cursor to a point of its own number, and the job read
// back by the stream decoder shows the sheets and the pages on them in the
// order of the replay.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "booklet_support.h"
#include "common/booklet_store.h"
#include "common/settings.h"
#include "document_fixture.h"
#include "frame_fixture.h"
#include "pclxl/framing.h"
#include "pclxl/pdev.h"
#include "pclxl/xl_stream.h"
#include "pclxl/xl_wire.h"
#include "pclxl/xl_writers.h"
#include "pclxl_decoder.h"

namespace {

using namespace booklettest;
using vdra::DRIVER_DEVMODE;
namespace op = vdra::pclxl::op;
namespace attr = vdra::pclxl::attr;

// The job as events: B and E for the begin and end of a sheet side, page
// markers by number, R for a font removal.
std::vector<std::string> EventList(const xlcheck::Decoded& decoded) {
    std::vector<std::string> events;
    for (const xlcheck::Operation& o : decoded.operations) {
        if (o.op == op::BeginPage) {
            events.push_back("B");
        } else if (o.op == op::EndPage) {
            events.push_back("E");
        } else if (o.op == op::RemoveFont) {
            events.push_back("R");
        } else if (o.op == op::SetCursor) {
            const xlcheck::Value* point = o.Get(attr::Point);
            // The cursor that every sheet starts at is no marker.
            if (point != nullptr && point->size() == 2 && point->Int(0) == point->Int(1) && point->Int(0) > 0) {
                events.push_back(std::to_string(point->Int(0)));
            }
        }
    }
    return events;
}

std::string Events(const xlcheck::Decoded& decoded) { return Join(EventList(decoded)); }

// Only the page markers, in the order they were printed.
std::string Markers(const xlcheck::Decoded& decoded) {
    std::vector<std::string> markers;
    for (const std::string& event : EventList(decoded)) {
        if (event.find_first_not_of("0123456789") == std::string::npos) {
            markers.push_back(event);
        }
    }
    return Join(markers);
}

class XlDocumentTest : public DocumentTest {
protected:
    XlDocumentTest() : DocumentTest(0) {}

    static vdra::pclxl::PDEV* Pdev(DHPDEV dhpdev) { return vdra::pclxl::PdevOf(vdra::CoreOf(dhpdev)); }

    // One page with its marker; with a font, a soft font the page
    // downloaded.
    void Page(DHPDEV dhpdev, int page, bool font = false) {
        ASSERT_TRUE(DrvStartPage(Surface(dhpdev))) << page;
        vdra::pclxl::XL_STREAM* stream = Pdev(dhpdev)->pStream;
        vdra::pclxl::XL_AttrSInt16XY(stream, page, page, attr::Point);
        vdra::pclxl::XL_WriteOperator(stream, op::SetCursor);
        if (font) {
            auto* fonts = static_cast<vdra::pclxl::DLFONT*>(Pdev(dhpdev)->pDLFonts);
            ASSERT_NE(fonts, nullptr);
            std::strcpy(fonts[0].szFaceName, "Marker");
            fonts[0].iUniq = static_cast<ULONG>(page);
            fonts[0].bHeaderSent = 1;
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
        vdra::pclxl::XL_STREAM* stream = Pdev(dhpdev)->pStream;
        const vdra::BOOKLET_REVERSE_INFO* info = stream != nullptr ? stream->Route.pBooklet_Reverse_Info : nullptr;
        EXPECT_NE(info, nullptr);
        if (info == nullptr) {
            return {};
        }
        return SystemPath(info->prefix).string() + std::to_string(page) + ".txt";
    }
    std::vector<std::uint8_t> Printed() const { return standin::JobBytes(job_); }
    // The document goes on in a new PDEV of the layout's settings, as after
    // a reset between its pages; the old PDEV is gone.
    DHPDEV ResetTo(DHPDEV old, const Layout& layout) {
        DHPDEV fresh = Open(layout);
        if (fresh == nullptr) {
            return nullptr;
        }
        EXPECT_TRUE(DrvResetPDEV(old, fresh));
        Close(old);
        return fresh;
    }
};

struct OrderCase {
    const char* name;
    Layout layout;
    int pages;
    const char* events;
};

class XlOrderTest : public XlDocumentTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(XlOrderTest, PagesComeInTheOrderOfTheSheets) {
    const OrderCase& c = GetParam();
    DHPDEV dhpdev = Open(c.layout);
    ASSERT_NE(dhpdev, nullptr);
    StartDoc(dhpdev);
    Pages(dhpdev, 1, c.pages);
    EXPECT_TRUE(std::filesystem::exists(PageFile(dhpdev, c.pages))) << "every page is held back";
    EXPECT_TRUE(Printed().empty()) << "nothing reaches the spooler before the end";
    EXPECT_TRUE(DrvEndDoc(Surface(dhpdev), 0));
    // The whole job decodes: header, session, well-nested sheet sides.
    xlcheck::Decoded decoded = xlcheck::DecodeJob(Printed());
    EXPECT_TRUE(decoded.ok()) << decoded.Report();
    EXPECT_TRUE(decoded.hasHeader);
    EXPECT_EQ(Events(decoded), c.events);
    EXPECT_EQ(Join(allUsers_.Entries()), "") << "the replay deletes every page file and the folder";
}

// A booklet sheet takes four pages: the first and third begin a side, the
// second and fourth end it. A missing page at the last place of a side is
// the page-end sequence, at the third the page-start sequence.
INSTANTIATE_TEST_SUITE_P(Booklet, XlOrderTest,
                         ::testing::Values(OrderCase{"pages_1", kBooklet, 1, "B 1 E B E"},
                                           OrderCase{"pages_3", kBooklet, 3, "B 1 E B 3 2 E"},
                                           OrderCase{"pages_5", kBooklet, 5, "B 1 E B 2 E B 3 E B 5 4 E"},
                                           OrderCase{"pages_8", kBooklet, 8, "B 1 8 E B 7 2 E B 3 6 E B 5 4 E"},
                                           OrderCase{"reverse_pages_5", kBookletReverse, 5,
                                                     "B 2 E B 1 E B 5 4 E B 3 E"}),
                         [](const auto& param) { return std::string(param.param.name); });

// Reverse order from the last sheet side to the first; the blank back of an
// odd last sheet is a whole empty side.
INSTANTIATE_TEST_SUITE_P(
    Reverse, XlOrderTest,
    ::testing::Values(OrderCase{"simplex", kReverse1Simplex, 3, "B 3 E B 2 E B 1 E"},
                      OrderCase{"duplex_odd", kReverse1Duplex, 3, "B E B 3 E B 2 E B 1 E"},
                      OrderCase{"duplex_even", kReverse1Duplex, 2, "B 2 E B 1 E"},
                      OrderCase{"two_up_simplex", kReverse2Simplex, 3, "B 3 E B 1 2 E"},
                      OrderCase{"two_up_duplex_1", kReverse2Duplex, 1, "B E B 1 E"},
                      OrderCase{"two_up_duplex_5", kReverse2Duplex, 5, "B E B 5 E B 3 4 E B 1 2 E"},
                      OrderCase{"two_up_duplex_6", kReverse2Duplex, 6, "B E B 5 6 E B 3 4 E B 1 2 E"},
                      OrderCase{"four_up_simplex", kReverse4Simplex, 5, "B 5 E B 1 2 3 4 E"},
                      OrderCase{"six_up_simplex", kReverse6Simplex, 7, "B 7 E B 1 2 3 4 5 6 E"},
                      OrderCase{"nine_up_duplex", kReverse9Duplex, 10, "B 10 E B 1 2 3 4 5 6 7 8 9 E"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(XlDocumentTest, FontRemovalsTravelWithTheirPage) {
    for (const Layout& layout : {kBooklet, kReverse1Simplex}) {
        UseJob({});
        DHPDEV dhpdev = Open(layout);
        ASSERT_NE(dhpdev, nullptr);
        StartDoc(dhpdev);
        Page(dhpdev, 1, true);
        Page(dhpdev, 2, true);
        EXPECT_TRUE(DrvEndDoc(Surface(dhpdev), 0));
        // The fonts themselves were never downloaded: no structure check.
        xlcheck::Decoded decoded = xlcheck::DecodeJob(Printed(), {false, true});
        EXPECT_EQ(Events(decoded), layout.booklet ? "B 1 R E B 2 R E" : "B 2 R E B 1 R E");
        Close(dhpdev);
    }
}

TEST_F(XlDocumentTest, AHeaderOfAnySizeIsKept) {
    DRIVER_DEVMODE dm = Settings(kBooklet);
    // Finishing and toner settings lengthen the PJL part of the header.
    dm.dmPrivate.iStaple = 4;
    dm.dmPrivate.iPunch = 2;
    dm.dmPrivate.iEconoMode = 1;
    devmodes_.push_back(dm);
    DHPDEV dhpdev = Enable(&devmodes_.back().dmPublic);
    ASSERT_NE(dhpdev, nullptr);
    ASSERT_NE(DrvEnableSurface(dhpdev), nullptr);
    surfaces_.push_back(dhpdev);
    StartDoc(dhpdev);
    Pages(dhpdev, 1, 2);
    EXPECT_TRUE(DrvEndDoc(Surface(dhpdev), 0));
    const std::vector<std::uint8_t> printed = Printed();
    xlcheck::Decoded decoded = xlcheck::DecodeJob(printed);
    EXPECT_TRUE(decoded.ok()) << decoded.Report();
    ASSERT_FALSE(decoded.operations.empty());
    EXPECT_EQ(decoded.operations.front().op, op::BeginSession);
    std::size_t firstPage = 0;
    for (const xlcheck::Operation& o : decoded.operations) {
        if (o.op == op::BeginPage) {
            firstPage = o.offset;
            break;
        }
    }
    EXPECT_GT(firstPage, 512u) << "a header this long used to be dropped whole";
    EXPECT_EQ(Events(decoded), "B 1 E B 2 E");
}

TEST_F(XlDocumentTest, AResetInTheMiddleOfABookletKeepsEveryPage) {
    DHPDEV first = Open(kBooklet);
    ASSERT_NE(first, nullptr);
    StartDoc(first);
    Pages(first, 1, 3);
    DHPDEV second = ResetTo(first, kBooklet);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(std::filesystem::exists(PageFile(second, 3)));
    StartDoc(second);
    Pages(second, 4, 5);
    EXPECT_TRUE(DrvEndDoc(Surface(second), 0));
    xlcheck::Decoded decoded = xlcheck::DecodeJob(Printed());
    EXPECT_TRUE(decoded.ok()) << decoded.Report();
    EXPECT_EQ(Events(decoded), "B 1 E B 2 E B 3 E B 5 4 E");
}

// A reset within a document to settings that lay its pages out otherwise
// (booklet on or off, another pages per sheet) is refused before anything
// moves: the document goes on with the PDEV it began with, and no page is
// lost or framed apart.
TEST_F(XlDocumentTest, AResetToAnotherLayoutIsRefusedAndTheDocumentGoesOn) {
    constexpr Layout kPlain{false, false, 1, 1};
    struct Case {
        Layout before;
        Layout after;
        const char* events;
    };
    for (const Case& c : {Case{kPlain, kBooklet, "B 1 E B 2 E B 3 E B 4 E"}, Case{kBooklet, kPlain, "B 1 4 E B 3 2 E"},
                          Case{kReverse2Simplex, kReverse1Simplex, "B 3 4 E B 1 2 E"}}) {
        UseJob(standin::JobConfig{});
        DHPDEV first = Open(c.before);
        ASSERT_NE(first, nullptr);
        StartDoc(first);
        Pages(first, 1, 2);
        DHPDEV second = Open(c.after);
        ASSERT_NE(second, nullptr);
        EXPECT_FALSE(DrvResetPDEV(first, second));
        EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_PARAMETER));
        Close(second);
        Pages(first, 3, 4);
        EXPECT_TRUE(DrvEndDoc(Surface(first), 0));
        Close(first);
        xlcheck::Decoded decoded = xlcheck::DecodeJob(Printed());
        EXPECT_TRUE(decoded.ok()) << decoded.Report();
        EXPECT_EQ(Events(decoded), c.events);
        ASSERT_FALSE(decoded.operations.empty());
        EXPECT_EQ(decoded.operations.back().op, op::EndSession);
    }
}

// What the framing files in the page store, chunk by chunk, on its way to
// the store.
struct StoredChunk {
    LONG state;
    std::vector<std::uint8_t> bytes;
};
std::vector<StoredChunk> gStoredChunks;

BOOL RecordAndStore(vdra::pclxl::XL_OUTPUT_ROUTE* route, LONG state, const BYTE* bytes, DWORD n) {
    gStoredChunks.push_back({state, std::vector<std::uint8_t>(bytes, bytes + (bytes != nullptr ? n : 0))});
    return vdra::pclxl::XL_StorePageData(route, state, bytes, n);
}

// Each group of bytes goes to the store in a chunk of its own, under the
// section it belongs to: the job header, each page's start, its data, the
// end of each sheet, the frame after every page, the printer and the job's
// end.
TEST_F(XlDocumentTest, EachSectionReachesTheStoreInChunksOfItsOwn) {
    DHPDEV dhpdev = Open(kReverse2Simplex);
    ASSERT_NE(dhpdev, nullptr);
    StartDoc(dhpdev);
    gStoredChunks.clear();
    Pdev(dhpdev)->pStream->Route.pfnStoreData = RecordAndStore;
    Pages(dhpdev, 1, 3);
    const HANDLE printer = Pdev(dhpdev)->hPrinter;
    EXPECT_TRUE(DrvEndDoc(Surface(dhpdev), 0));
    using B = std::vector<std::uint8_t>;
    const B uel = {0x1B, 0x25, 0x2D, 0x31, 0x32, 0x33, 0x34, 0x35, 0x58};
    auto marker = [](std::uint8_t page) { return B{0xD3, page, 0x00, page, 0x00, 0xF8, 0x4C, 0x6B}; };
    const B sheetStart = {0xC0, 0x01, 0xF8, 0x28};  // BeginPage's orientation: 2-up turns the sheet
    const B pageStart = {0x74};                     // SetPageDefaultCTM
    const B sheetEnd = {0xC1, 0x01, 0x00, 0xF8, 0x31, 0x44};
    B endDoc = {0x49, 0x42};
    endDoc.insert(endDoc.end(), uel.begin(), uel.end());
    B handle(sizeof(HANDLE));
    std::memcpy(handle.data(), &printer, sizeof(HANDLE));
    struct Expected {
        LONG state;
        B bytes;  // the whole chunk, or for a page's start its first bytes
    };
    using namespace vdra;
    const Expected expected[] = {
        {BOOKLET_REVERSE_START_PAGE, sheetStart}, {BOOKLET_REVERSE_PAGE_DATA, marker(1)},
        {BOOKLET_REVERSE_NEW_FRAME, {}},          {BOOKLET_REVERSE_START_PAGE, pageStart},
        {BOOKLET_REVERSE_PAGE_DATA, marker(2)},   {BOOKLET_REVERSE_END_PAGE, sheetEnd},
        {BOOKLET_REVERSE_NEW_FRAME, {}},          {BOOKLET_REVERSE_START_PAGE, sheetStart},
        {BOOKLET_REVERSE_PAGE_DATA, marker(3)},   {BOOKLET_REVERSE_NEW_FRAME, {}},
        {BOOKLET_REVERSE_END_PAGE, sheetEnd},     {BOOKLET_REVERSE_HANDLE_PRINTER, handle},
        {BOOKLET_REVERSE_END_DOC, endDoc},
    };
    ASSERT_FALSE(gStoredChunks.empty());
    const StoredChunk& header = gStoredChunks.front();
    EXPECT_EQ(header.state, BOOKLET_REVERSE_START_DOC);
    ASSERT_GT(header.bytes.size(), uel.size());
    EXPECT_TRUE(std::equal(uel.begin(), uel.end(), header.bytes.begin())) << "the job header starts the store";
    EXPECT_EQ(header.bytes.back(), op::OpenDataSource) << "and ends with the data source opened";
    std::vector<const StoredChunk*> sections;
    for (std::size_t i = 1; i < gStoredChunks.size(); ++i) {
        const StoredChunk& c = gStoredChunks[i];
        // A flush with nothing to file may leave an empty data chunk.
        if (c.state != BOOKLET_REVERSE_PAGE_DATA || !c.bytes.empty()) {
            sections.push_back(&c);
        }
    }
    ASSERT_EQ(sections.size(), std::size(expected));
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const StoredChunk& c = *sections[i];
        EXPECT_EQ(c.state, expected[i].state) << "chunk " << i + 1;
        if (c.state == BOOKLET_REVERSE_START_PAGE) {
            ASSERT_GE(c.bytes.size(), expected[i].bytes.size());
            EXPECT_TRUE(std::equal(expected[i].bytes.begin(), expected[i].bytes.end(), c.bytes.begin()))
                << "chunk " << i + 1;
        } else {
            EXPECT_EQ(c.bytes, expected[i].bytes) << "chunk " << i + 1;
        }
    }
}

// The stream and store a document started with are replaced when it starts
// again before its first page; the fixture sees that nothing is left.
TEST_F(XlDocumentTest, AStoreReplacedBeforeTheFirstPageLeavesNothing) {
    DHPDEV first = Open(kReverse1Simplex);
    ASSERT_NE(first, nullptr);
    StartDoc(first);
    StartDoc(first);
    DHPDEV second = ResetTo(first, kReverse1Simplex);
    ASSERT_NE(second, nullptr);
    StartDoc(second);
    Pages(second, 1, 2);
    EXPECT_TRUE(DrvEndDoc(Surface(second), 0));
    xlcheck::Decoded decoded = xlcheck::DecodeJob(Printed());
    EXPECT_TRUE(decoded.ok()) << decoded.Report();
    EXPECT_EQ(Markers(decoded), "2 1");
}

TEST_F(XlDocumentTest, ADeviceDisabledWithoutEndDocLeavesNoPageFile) {
    for (const Layout& layout : {kBooklet, kReverse2Duplex}) {
        DHPDEV dhpdev = Open(layout);
        ASSERT_NE(dhpdev, nullptr);
        StartDoc(dhpdev);
        Pages(dhpdev, 1, 3);
        EXPECT_NE(Join(allUsers_.Entries()), "");
        Close(dhpdev);
        EXPECT_EQ(Join(allUsers_.Entries()), "");
    }
    EXPECT_TRUE(Printed().empty());
}

TEST_F(XlDocumentTest, TheRouteFormRefusesOnlyAMissingRecord) {
    const BYTE bytes[] = {'x'};
    EXPECT_TRUE(vdra::pclxl::XL_StorePageData(nullptr, vdra::BOOKLET_REVERSE_START_DOC, bytes, 1));
    vdra::pclxl::XL_OUTPUT_ROUTE route{};
    EXPECT_FALSE(vdra::pclxl::XL_StorePageData(&route, vdra::BOOKLET_REVERSE_START_DOC, bytes, 1));
    EXPECT_FALSE(vdra::pclxl::InitBooklet_Reverseprint(nullptr));
}

enum class Strike { DuringDocument, DuringReplay, FileDeleted, Spooler };

struct FailureCase {
    const char* name;
    Layout layout;
    int pages;
    Strike strike;
    standin::Fault fault;
    unsigned ordinal;
    const char* markers;
};

class XlFailureTest : public XlDocumentTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(XlFailureTest, AFailureFailsTheDocumentAndLeavesNoFile) {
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
        if (!DrvStartPage(Surface(dhpdev))) {
            break;
        }
        vdra::pclxl::XL_AttrSInt16XY(Pdev(dhpdev)->pStream, page, page, attr::Point);
        vdra::pclxl::XL_WriteOperator(Pdev(dhpdev)->pStream, op::SetCursor);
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
    switch (c.strike) {
        case Strike::DuringDocument:
            EXPECT_TRUE(Printed().empty()) << "a document with a lost page is not printed";
            break;
        case Strike::DuringReplay:
        case Strike::FileDeleted: {
            xlcheck::Decoded decoded = xlcheck::DecodeJob(Printed(), {false, true});
            EXPECT_EQ(Markers(decoded), c.markers) << "the replay stops at the failed page";
            ASSERT_FALSE(decoded.operations.empty());
            EXPECT_EQ(decoded.operations.back().op, op::EndSession) << "and still ends the job";
            break;
        }
        case Strike::Spooler:
            EXPECT_TRUE(standin::JobHadWriteFailure(job_));
            EXPECT_GE(standin::CallCount(standin::Fault::FileRead), static_cast<unsigned>(c.pages))
                << "a failing spooler does not stop the replay of the pages";
            break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Failures, XlFailureTest,
    ::testing::Values(
        FailureCase{"booklet_page_write", kBooklet, 4, Strike::DuringDocument, standin::Fault::FileWrite, 3, ""},
        FailureCase{"reverse_page_create", kReverse1Simplex, 3, Strike::DuringDocument, standin::Fault::FileCreate, 2,
                    ""},
        FailureCase{"booklet_read", kBooklet, 4, Strike::DuringReplay, standin::Fault::FileRead, 3, "1 4"},
        FailureCase{"reverse_read", kReverse1Simplex, 3, Strike::DuringReplay, standin::Fault::FileRead, 2, "3"},
        FailureCase{"reverse_deleted", kReverse2Duplex, 6, Strike::FileDeleted, standin::Fault::Count, 4, "5 6 3"},
        FailureCase{"reverse_spooler", kReverse1Duplex, 3, Strike::Spooler, standin::Fault::Count, 0, ""}),
    [](const auto& param) { return std::string(param.param.name); });

}  // namespace
