// The page store on its own: what each section state does with its bytes,
// the kept sequences that grow without limit, the page files and their
// names, and a failing page file failing the document.
#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <string>

#include "booklet_support.h"
#include "common/booklet_store.h"
#include "frame_fixture.h"

namespace {

using namespace booklettest;
using vdra::BOOKLET_REVERSE_INFO;
using vdra::STORE_SETTINGS;

constexpr STORE_SETTINGS kReverseSimplex{vdra::DriverLanguage::Pcl5e, 0, 1, 1, 1};
constexpr STORE_SETTINGS kBooklet{vdra::DriverLanguage::Pcl5e, 1, 0, 2, 2};

class StoreTest : public testsupport::FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        standin::SetAllUsersFolder(allUsers_.Wide().c_str());
    }
    void TearDown() override {
        vdra::DiscardBookletReverseStore(info_);
        FrameTest::TearDown();
        EXPECT_EQ(Join(allUsers_.Entries()), "") << "left behind";
    }

    void Make(const STORE_SETTINGS& settings) {
        info_ = vdra::CreateBookletReverseStore(settings);
        ASSERT_NE(info_, nullptr);
    }
    BOOL Store(LONG state, const std::string& bytes) {
        return vdra::StoreBookletReverseData(info_, state, reinterpret_cast<const BYTE*>(bytes.data()),
                                             static_cast<DWORD>(bytes.size()));
    }
    BOOL GivePrinter(HANDLE printer) {
        return vdra::StoreBookletReverseData(info_, vdra::BOOKLET_REVERSE_HANDLE_PRINTER,
                                             reinterpret_cast<const BYTE*>(&printer), sizeof(printer));
    }
    // One stored page: its page start, its content and the frame's end.
    void StorePage(const std::string& start, const std::string& content) {
        EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_PAGE, start));
        EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_PAGE_DATA, content));
        EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_NEW_FRAME, ""));
    }
    std::filesystem::path PageFile(int page) const {
        return SystemPath(info_->prefix).string() + std::to_string(page) + ".txt";
    }
    static std::string Kept(const vdra::STORE_BUFFER& buffer) {
        return std::string(reinterpret_cast<const char*>(buffer.pData), buffer.cb);
    }
    std::string Printed() const {
        const auto& bytes = standin::JobBytes(job_);
        return std::string(bytes.begin(), bytes.end());
    }

    ScratchFolder allUsers_;
    BOOKLET_REVERSE_INFO* info_ = nullptr;
};

TEST_F(StoreTest, EachSectionStateFilesItsBytesWhereTheyBelong) {
    Make(kReverseSimplex);
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_DOC, "H1"));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_DOC, "H2"));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_PAGE, "<"));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_PAGE, "s"));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_PAGE_DATA, "1"));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_END_PAGE, ">"));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_END_PAGE, "e"));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_NEW_FRAME, ""));
    EXPECT_EQ(ReadFile(PageFile(1)), "<s1>e");
    EXPECT_EQ(info_->pageCounter, 2);

    // A page start without bytes opens the next page file all the same.
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_PAGE, ""));
    EXPECT_TRUE(std::filesystem::exists(PageFile(2)));
    EXPECT_EQ(info_->pageCounter, 3);
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_PAGE_DATA, "2"));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_NEW_FRAME, ""));
    EXPECT_TRUE(Store(9, "zz")) << "an unknown state is accepted and ignored";
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_PAGE_DATA, "x")) << "no page is open: the bytes go nowhere";

    EXPECT_EQ(Kept(info_->header), "H1H2");
    EXPECT_EQ(Kept(info_->startPage), "<") << "the first page-start chunk only";
    EXPECT_EQ(Kept(info_->endPage), ">") << "the first page-end chunk only";

    // A handle of the wrong size is no handle; the right one is where the
    // replay goes.
    const DWORD bogus = 0x1234;
    EXPECT_TRUE(vdra::StoreBookletReverseData(info_, vdra::BOOKLET_REVERSE_HANDLE_PRINTER,
                                              reinterpret_cast<const BYTE*>(&bogus), sizeof(bogus)));
    EXPECT_EQ(info_->hPrinter, nullptr);
    EXPECT_TRUE(GivePrinter(job_));

    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_END_DOC, "T"));
    EXPECT_EQ(info_, nullptr) << "the record goes with the replay";
    EXPECT_EQ(Printed(),
              "H1H2"
              "2"
              "<s1>e"
              "T");
}

TEST_F(StoreTest, KeptSequencesGrowPastTheirOldSizes) {
    Make(kBooklet);
    const std::string big(600, 'h');
    const std::string half(300, 'i');
    const std::string start(300, 'S');
    const std::string end(300, 'E');
    const std::string trailer(300, 'T');
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_DOC, big));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_DOC, half));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_DOC, half));
    StorePage(start, "1");
    // The end of a partly filled last sheet, with no page file open.
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_END_PAGE, end));
    EXPECT_TRUE(GivePrinter(job_));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_END_DOC, trailer));
    // One page on a sheet of four: page 1, then page 4 and page 2 ended by
    // the page-end sequence and page 3 begun by the page-start sequence.
    EXPECT_EQ(Printed(), big + half + half + start + "1" + end + start + end + trailer);
}

TEST_F(StoreTest, EveryPageHasAFileNamedByItsCounter) {
    Make(kBooklet);
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_DOC, "H"));
    for (int page = 1; page <= 8; ++page) {
        StorePage("", std::string("[") + std::to_string(page) + "]");
    }
    EXPECT_EQ(info_->pageCounter, 9);
    const std::filesystem::path prefix = SystemPath(info_->prefix);
    ASSERT_EQ(prefix.filename().string().rfind("BKT", 0), 0u) << prefix;
    const auto files =
        std::distance(std::filesystem::directory_iterator(prefix.parent_path()), std::filesystem::directory_iterator());
    EXPECT_EQ(files, 8);
    for (int page = 1; page <= 8; ++page) {
        EXPECT_EQ(ReadFile(PageFile(page)), std::string("[") + std::to_string(page) + "]") << page;
        EXPECT_EQ(Mode(PageFile(page)), 0600u) << page;
    }
    EXPECT_TRUE(GivePrinter(job_));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_END_DOC, "T"));
    EXPECT_EQ(Printed(), "H[1][8][7][2][3][6][5][4]T");
}

// A spooler write that fails while a page is copied does not stop the
// replay: only the page-start sequence standing in for a missing page fails
// its place, and only when that write itself fails.
TEST_F(StoreTest, ASpoolerFailureDoesNotStopTheReplay) {
    Make(kBooklet);
    // Larger than the replay's buffer: sending the header is the spooler's
    // first call, which fails and loses the header.
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_DOC, std::string(1200, 'h')));
    StorePage("<", "[1]");
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_PAGE, ""));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_PAGE_DATA, "[2]"));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_END_PAGE, ">"));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_NEW_FRAME, ""));
    for (int page = 3; page <= 5; ++page) {
        StorePage("", std::string("[") + std::to_string(page) + "]");
    }
    EXPECT_TRUE(GivePrinter(job_));
    standin::ArmFault(standin::Fault::WritePrinter, 1);
    EXPECT_FALSE(Store(vdra::BOOKLET_REVERSE_END_DOC, "T")) << "the header did not reach the printer";
    standin::ClearFaults();
    // Five pages on two sheets: 1, 8 (page end), 7 (page start), 2, then
    // 3, 6 (page end), 5, 4.
    EXPECT_EQ(Printed(),
              "<[1]"
              ">"
              "<"
              "[2]>"
              "[3]"
              ">"
              "[5]"
              "[4]"
              "T");
}

TEST_F(StoreTest, ADocumentWithoutACompletedPageReplaysNothing) {
    BOOKLET_REVERSE_INFO* none = nullptr;
    EXPECT_FALSE(
        vdra::StoreBookletReverseData(none, vdra::BOOKLET_REVERSE_START_DOC, reinterpret_cast<const BYTE*>("x"), 1));
    Make(kReverseSimplex);
    EXPECT_TRUE(GivePrinter(job_));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_DOC, "H"));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_PAGE, "x"));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_END_DOC, "T"));
    EXPECT_EQ(info_, nullptr);
    EXPECT_EQ(Printed(), "");
    EXPECT_EQ(Join(allUsers_.Entries()), "");
}

struct PageFileFault {
    const char* name;
    standin::Fault fault;
    unsigned ordinal;
};

class StoreFaultTest : public StoreTest, public ::testing::WithParamInterface<PageFileFault> {};

TEST_P(StoreFaultTest, APageThatCannotBeStoredFailsTheDocument) {
    const PageFileFault& c = GetParam();
    Make(kReverseSimplex);
    EXPECT_TRUE(GivePrinter(job_));
    EXPECT_TRUE(Store(vdra::BOOKLET_REVERSE_START_DOC, "H"));
    standin::ArmFault(c.fault, c.ordinal);
    bool refused = false;
    for (int page = 1; page <= 3; ++page) {
        refused = !Store(vdra::BOOKLET_REVERSE_START_PAGE, "<") || refused;
        refused = !Store(vdra::BOOKLET_REVERSE_PAGE_DATA, std::to_string(page)) || refused;
        refused = !Store(vdra::BOOKLET_REVERSE_NEW_FRAME, "") || refused;
    }
    standin::ClearFaults();
    EXPECT_TRUE(refused) << "the failing call says so";
    EXPECT_EQ(info_->pageCounter, 4) << "a page whose file failed still counts";
    EXPECT_FALSE(Store(vdra::BOOKLET_REVERSE_END_DOC, "T"));
    EXPECT_EQ(info_, nullptr);
    EXPECT_EQ(Printed(), "") << "a document with a lost page is not printed";
}

INSTANTIATE_TEST_SUITE_P(Faults, StoreFaultTest,
                         ::testing::Values(PageFileFault{"create", standin::Fault::FileCreate, 2},
                                           PageFileFault{"write", standin::Fault::FileWrite, 4},
                                           PageFileFault{"short_write", standin::Fault::FileShortWrite, 1}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
