// Clip, path and string objects: how their walks end, how batches are cut,
// their fault points, and that every object made is gone again.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/objects.h"
#include "platform/standin.h"
#include "standin_test.h"

namespace {

using standin::Fault;
using standintest::StandinTest;

using Box = std::array<LONG, 4>;
using Point = std::pair<FIX, FIX>;

// RECTL has no comparison of its own; as an array a rectangle can be compared with == and printed
// by GoogleTest when a check fails.
Box BoxOf(const RECTL& r) { return {r.left, r.top, r.right, r.bottom}; }

// The deleters check the result, so an object the engine refuses to delete fails the test when its
// pointer goes out of scope. unique_ptr does not call them for null, so a failed creation is
// reported once, by the test's own assertion.
struct ClipDelete {
    void operator()(CLIPOBJ* pco) const { EXPECT_TRUE(standin::DeleteClipObject(pco)); }
};
struct PathDelete {
    void operator()(PATHOBJ* ppo) const { EXPECT_TRUE(standin::DeletePathObject(ppo)); }
};
struct StringDelete {
    void operator()(STROBJ* pstro) const { EXPECT_TRUE(standin::DeleteStringObject(pstro)); }
};
using ClipPtr = std::unique_ptr<CLIPOBJ, ClipDelete>;
using PathPtr = std::unique_ptr<PATHOBJ, PathDelete>;
using StringPtr = std::unique_ptr<STROBJ, StringDelete>;

// Besides the fixture's accounting: no object of these kinds outlives a test.
class EnumeratorTest : public StandinTest {
protected:
    // The counts are taken after the base fixture has set up, so they are the level each test has
    // to come back to.
    void SetUp() override {
        StandinTest::SetUp();
        start_ = Live();
    }
    // The smart pointers local to a test body are already destroyed when this runs. Raw pointers
    // are the test's own duty and show up here if forgotten.
    void TearDown() override {
        EXPECT_EQ(Live(), start_) << "clip objects, engine paths, clip paths, string objects";
        StandinTest::TearDown();
    }
    // The order matters to the tests that read start_ by index: 0 is clip objects, 1 engine paths,
    // 2 clip paths, 3 string objects.
    static std::array<long, 4> Live() {
        return {standin::LiveClipObjects(), standin::LivePathObjects(), standin::LiveClipPaths(),
                standin::LiveStringObjects()};
    }
    std::array<long, 4> start_{};
};

// ---- Clip objects -------------------------------------------------------------

constexpr RECTL kSurface{0, 0, 4800, 1100};

// Three rectangles of two rows, given out of order.
const std::vector<RECTL> kThree{{300, 50, 400, 90}, {10, 10, 60, 40}, {100, 50, 200, 90}};
// Sorted by top edge, then by left edge, which is what a CD_RIGHTDOWN walk must deliver whatever
// order the rectangles were given in.
const std::vector<Box> kThreeInOrder{{10, 10, 60, 40}, {100, 50, 200, 90}, {300, 50, 400, 90}};

// rects is what a CD_RIGHTDOWN walk of config must yield, rectangle by rectangle.
struct Region {
    const char* name;
    standin::ClipConfig config;
    std::vector<Box> rects;
};

// Keep the order when adding to this list: other tests take the three-rectangle region as
// Regions()[3].
std::vector<Region> Regions() {
    // A region with nothing in it is written as DC_COMPLEX with no rectangles, while a trivial one
    // walks as a single rectangle, its bounds.
    standin::ClipConfig empty;
    empty.iDComplexity = DC_COMPLEX;
    standin::ClipConfig trivial;
    trivial.rclBounds = kSurface;
    standin::ClipConfig rect;
    rect.iDComplexity = DC_RECT;
    rect.rclBounds = RECTL{5, 6, 70, 80};
    standin::ClipConfig three;
    three.iDComplexity = DC_COMPLEX;
    three.rects = kThree;
    return {{"empty", empty, {}},
            {"trivial", trivial, {BoxOf(kSurface)}},
            {"rect", rect, {{5, 6, 70, 80}}},
            {"three", three, kThreeInOrder}};
}

constexpr ULONG kSentinel = 0xA5A5A5A5;

// What one enumeration call gave back: its result, and the rectangles it wrote. FALSE in more can
// still come with rectangles, so both have to be looked at.
struct Batch {
    BOOL more;
    std::vector<Box> rects;
};

// One CLIPOBJ_bEnum call with room for that many rectangles in a larger
// block, failing the test when the call writes past its room.
Batch EnumOnce(CLIPOBJ* pco, std::size_t room) {
    // One count word and six rectangles of four words, 25 words in all. The room asked for must
    // stay below six rectangles, or no filler words are left behind it to catch an overrun.
    std::array<ULONG, 1 + 4 * 6> block;
    block.fill(kSentinel);
    // The size the call is told covers the count word and the rectangles: 20 bytes for one
    // rectangle and 68 for four, which leaves 20 and 8 words of filler.
    const ULONG cj = static_cast<ULONG>(sizeof(ULONG) + room * sizeof(RECTL));
    Batch batch;
    batch.more = CLIPOBJ_bEnum(pco, cj, reinterpret_cast<ENUMRECTS*>(block.data()));
    const ULONG c = block[0];
    EXPECT_LE(c, room);
    for (std::size_t i = cj / sizeof(ULONG); i < block.size(); ++i) {
        EXPECT_EQ(block[i], kSentinel) << "written past the room at word " << i;
    }
    // The check on the count above does not stop the function, so the loop is also bounded by room
    // and cannot read filler, or beyond the block, when the count is too large.
    for (ULONG i = 0; i < c && i < room; ++i) {
        RECTL r;
        // The rectangles lie in a block of plain words, so each is copied out by bytes and not
        // read through a cast pointer.
        std::memcpy(&r, &block[1 + 4 * i], sizeof(r));
        batch.rects.push_back(BoxOf(r));
    }
    return batch;
}

// Goes on from wherever the walk stands; a caller wanting the whole region calls
// CLIPOBJ_cEnumStart first. After 20 batches it gives up, and the last batch then still says TRUE,
// which is how a caller can tell that the walk did not end.
std::vector<Batch> EnumAll(CLIPOBJ* pco, std::size_t room) {
    std::vector<Batch> batches;
    do {
        batches.push_back(EnumOnce(pco, room));
    } while (batches.back().more && batches.size() < 20);
    return batches;
}

// Drops the cuts between batches, so that walks with different batch sizes can be compared with
// the same list.
std::vector<Box> Flatten(const std::vector<Batch>& batches) {
    std::vector<Box> all;
    for (const Batch& b : batches) {
        all.insert(all.end(), b.rects.begin(), b.rects.end());
    }
    return all;
}

class ClipTest : public EnumeratorTest {};

TEST_F(ClipTest, WalkEndsWithTheLastRectangleOrAnEmptyBatch) {
    for (const Region& region : Regions()) {
        for (std::size_t room : {1u, 4u}) {
            for (bool emptyLast : {false, true}) {
                SCOPED_TRACE(std::string(region.name) + " room " + std::to_string(room) +
                             (emptyLast ? " empty last batch" : ""));
                // Each combination starts from a reset, so that a fault armed for the one before
                // is not carried into this one. The clip object is made after it and is gone
                // before the next.
                standin::ResetForTest();
                if (emptyLast) {
                    // With true as the last argument the fault holds from the given occurrence
                    // onwards; without it, it strikes that one occurrence.
                    standin::ArmFault(Fault::ClipEmptyLastBatch, 1, true);
                }
                ClipPtr clip(standin::CreateClipObject(region.config));
                ASSERT_NE(clip, nullptr);
                EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0), region.rects.size());

                const std::vector<Batch> batches = EnumAll(clip.get(), room);
                ASSERT_FALSE(batches.back().more) << "the walk never ended";
                EXPECT_EQ(Flatten(batches), region.rects) << "each rectangle once, rows from the top";
                for (std::size_t i = 0; i + 1 < batches.size(); ++i) {
                    EXPECT_FALSE(batches[i].rects.empty()) << "an empty batch before the end, batch " << i;
                }
                // An empty region ends with an empty batch even without the fault, and the fault
                // adds no second one to it.
                const bool endsEmpty = region.rects.empty() || emptyLast;
                EXPECT_EQ(batches.back().rects.empty(), endsEmpty) << "FALSE comes with the last rectangle";
                // Rounded up: three rectangles take 3 batches with room for one and 1 with room
                // for four. The fault moves the FALSE to one more, empty batch, making it 4 and 2.
                const std::size_t full = (region.rects.size() + room - 1) / room;
                EXPECT_EQ(batches.size(), region.rects.empty() ? 1 : full + (emptyLast ? 1 : 0));

                // A driver may call again after FALSE; the call must repeat FALSE with a count of
                // zero and not start over.
                const Batch after = EnumOnce(clip.get(), room);
                EXPECT_FALSE(after.more);
                EXPECT_TRUE(after.rects.empty()) << "a rectangle after the end";
            }
        }
    }
}

TEST_F(ClipTest, StartRestartsInTheAskedDirection) {
    standin::ClipConfig config;
    config.iDComplexity = DC_COMPLEX;
    config.rects = kThree;
    ClipPtr clip(standin::CreateClipObject(config));
    ASSERT_NE(clip, nullptr);

    // The vertical part of the direction orders the rows, the horizontal part the rectangles
    // within a row. Left-up therefore starts with the lower row from its right end; left-down
    // starts with the upper row but takes the lower one from right to left.
    const std::vector<Box> leftUp{{300, 50, 400, 90}, {100, 50, 200, 90}, {10, 10, 60, 40}};
    const std::vector<Box> leftDown{{10, 10, 60, 40}, {300, 50, 400, 90}, {100, 50, 200, 90}};
    const std::pair<ULONG, std::vector<Box>> cases[] = {
        {CD_RIGHTDOWN, kThreeInOrder}, {CD_ANY, kThreeInOrder}, {CD_LEFTUP, leftUp}, {CD_LEFTDOWN, leftDown}};
    for (const auto& [direction, expected] : cases) {
        SCOPED_TRACE("direction " + std::to_string(direction));
        // Half a walk first: the start must throw its position away.
        EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0), 3u);
        // TRUE after one of three rectangles shows the walk is really under way when the next
        // start comes.
        EXPECT_TRUE(EnumOnce(clip.get(), 1).more);
        EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, direction, 0), 3u);
        EXPECT_EQ(Flatten(EnumAll(clip.get(), 4)), expected);
    }
}

TEST_F(ClipTest, BatchesAreCutBelowTheRoom) {
    standin::ClipConfig config;
    config.iDComplexity = DC_COMPLEX;
    config.rects = kThree;
    // The buffer will have room for four, but the object hands out at most two at a time, so three
    // rectangles arrive as 2 and 1.
    config.batch = 2;
    ClipPtr clip(standin::CreateClipObject(config));
    ASSERT_NE(clip, nullptr);

    CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0);
    std::vector<Batch> batches = EnumAll(clip.get(), 4);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].rects.size(), 2u);
    EXPECT_TRUE(batches[0].more);
    EXPECT_EQ(batches[1].rects.size(), 1u);
    EXPECT_FALSE(batches[1].more);

    // The fault cuts the first batch to one; the configured size holds after it.
    standin::ArmFault(Fault::ClipBatchOne, 1);
    // Without a new start the object would still be at the end of the walk above. The fault now
    // turns the cut round, from 2 and 1 into 1 and 2.
    CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_ANY, 0);
    batches = EnumAll(clip.get(), 4);
    ASSERT_EQ(batches.size(), 2u);
    EXPECT_EQ(batches[0].rects.size(), 1u);
    EXPECT_EQ(batches[1].rects.size(), 2u);
    EXPECT_EQ(Flatten(batches), kThreeInOrder);
}

TEST_F(ClipTest, RegionFieldsAndIdentities) {
    standin::ClipConfig config;
    config.iDComplexity = DC_COMPLEX;
    config.rects = kThree;
    ClipPtr first(standin::CreateClipObject(config));
    std::reverse(config.rects.begin(), config.rects.end());
    ClipPtr same(standin::CreateClipObject(config));
    // After the reversal the last rectangle is the one at x = 300, so this leaves a region that
    // really differs from the first.
    config.rects.pop_back();
    ClipPtr other(standin::CreateClipObject(config));
    // The rectangles stay as they were for other, so the iUniq of 0 checked below is due to this
    // setting alone.
    config.cacheable = false;
    ClipPtr uncached(standin::CreateClipObject(config));
    ASSERT_TRUE(first && same && other && uncached);

    EXPECT_EQ(first->iDComplexity, DC_COMPLEX);
    // The configuration gives no bounds for this region; they come from the rectangles, as the
    // smallest left and top, 10 and 10, and the largest right and bottom, 400 and 90.
    EXPECT_EQ(BoxOf(first->rclBounds), (Box{10, 10, 400, 90}));
    EXPECT_NE(first->iUniq, 0u);
    EXPECT_EQ(same->iUniq, first->iUniq) << "the same region in another order is the same region";
    EXPECT_NE(other->iUniq, 0u);
    EXPECT_NE(other->iUniq, first->iUniq);
    EXPECT_EQ(uncached->iUniq, 0u);

    // Overlapping or empty rectangles are no region the engine makes.
    config.rects = {{0, 0, 10, 10}, {9, 9, 20, 20}};
    // Right and bottom edges are exclusive, so these two share the single pixel (9, 9), the
    // smallest overlap there can be.
    EXPECT_EQ(standin::CreateClipObject(config), nullptr);
    // The first two only touch at x = 10, which is no overlap. The third has the same left and
    // right edge and so holds no pixel.
    config.rects = {{0, 0, 10, 10}, {10, 0, 20, 10}, {30, 5, 30, 9}};
    EXPECT_EQ(standin::CreateClipObject(config), nullptr);
    standin::ClipConfig rect;
    rect.iDComplexity = DC_RECT;
    // The same rule for a single rectangle: left equals right, so there is nothing in it.
    rect.rclBounds = RECTL{5, 5, 5, 9};
    EXPECT_EQ(standin::CreateClipObject(rect), nullptr);
}

TEST_F(ClipTest, CutToABandWorksOutTheComplexityAnew) {
    constexpr RECTL kBand{0, 0, 4800, 60};
    standin::ClipConfig trivial;
    trivial.rclBounds = kSurface;
    standin::ClipConfig rect;
    rect.iDComplexity = DC_RECT;
    rect.rclBounds = RECTL{5, 40, 70, 80};
    // Starts at y = 60, the first row outside the band because the bottom edge is exclusive.
    // Nothing is left after the cut, and the result must be the empty complex region, not a
    // rectangle without height.
    standin::ClipConfig below = rect;
    below.rclBounds = RECTL{5, 60, 70, 80};
    standin::ClipConfig three;
    three.iDComplexity = DC_COMPLEX;
    three.rects = kThree;
    standin::ClipConfig oneInBand = three;
    // The second rectangle starts at y = 70, below the band, so one remains and the complexity
    // must drop from DC_COMPLEX to DC_RECT.
    oneInBand.rects = {{10, 10, 60, 40}, {100, 70, 200, 90}};

    const struct {
        const char* name;
        standin::ClipConfig clip;
        BYTE complexity;
        std::vector<Box> rects;
    } cases[] = {
        {"trivial", trivial, DC_TRIVIAL, {BoxOf(kBand)}},
        {"rect across the band's end", rect, DC_RECT, {{5, 40, 70, 60}}},
        {"rect below the band", below, DC_COMPLEX, {}},
        {"three, all cut", three, DC_COMPLEX, {{10, 10, 60, 40}, {100, 50, 200, 60}, {300, 50, 400, 60}}},
        {"one left", oneInBand, DC_RECT, {{10, 10, 60, 40}}},
    };
    // Each cut configuration is also turned into an object and walked. Since creation refuses
    // empty rectangles, this shows too that the cut drops what lies outside and leaves no
    // rectangle of zero height.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const standin::ClipConfig cut = standin::CutClipToArea(c.clip, kBand);
        EXPECT_EQ(cut.iDComplexity, c.complexity);
        ClipPtr clip(standin::CreateClipObject(cut));
        ASSERT_NE(clip, nullptr);
        EXPECT_EQ(CLIPOBJ_cEnumStart(clip.get(), TRUE, CT_RECTANGLES, CD_RIGHTDOWN, 0), c.rects.size());
        EXPECT_EQ(Flatten(EnumAll(clip.get(), 4)), c.rects);
    }
}

// ---- Paths -------------------------------------------------------------------------

struct PathBatch {
    FLONG flags;
    std::vector<Point> points;
};

// Rewinds the path and collects every batch, including an empty last one. endedProperly becomes
// true if the walk reached FALSE and one more call gave FALSE and no points; that extra call
// leaves the path at its end.
std::vector<PathBatch> WalkPath(PATHOBJ* ppo, BOOL* endedProperly) {
    PATHOBJ_vEnumStart(ppo);
    std::vector<PathBatch> batches;
    BOOL more = TRUE;
    // The limit stops a walk that does not end; more is then still TRUE and endedProperly comes
    // out false.
    while (more && batches.size() < 100) {
        PATHDATA pd{};
        more = PATHOBJ_bEnum(ppo, &pd);
        PathBatch batch{pd.flags, {}};
        // The points are copied out at once, so what the tests compare does not depend on memory
        // the path object hands out.
        for (ULONG i = 0; i < pd.count; ++i) {
            batch.points.emplace_back(pd.pptfx[i].x, pd.pptfx[i].y);
        }
        batches.push_back(std::move(batch));
    }
    PATHDATA after{};
    *endedProperly = !more && !PATHOBJ_bEnum(ppo, &after) && after.count == 0;
    return batches;
}

// Path coordinates are fixed point with four fraction bits, so a whole pixel is 16 units: Fx(3, 4)
// is {48, 64}.
POINTFIX Fx(LONG x, LONG y) { return POINTFIX{x * 16, y * 16}; }

// Every segment kind: lines, curves after lines, a line after curves, a
// figure opening with a curve (and resetting the style), and a lone start
// point.
standin::PathObjectConfig EverySegmentKind(ULONG batchPoints) {
    standin::PathObjectConfig config;
    config.batchPoints = batchPoints;
    // The subpaths hold 11, 4 and 1 points, counting each start point. Several tests spell out the
    // batches that follow from this, so a change here means working out their numbers again.
    config.subpaths = {
        {Fx(0, 0),
         {{false, {Fx(10, 0), Fx(10, 10), Fx(0, 10)}},
          {true, {Fx(-5, 20), Fx(-5, 30), Fx(0, 40), Fx(5, 50), Fx(10, 50), Fx(20, 40)}},
          {false, {Fx(20, 20)}}},
         true},
        {Fx(100, 100), {{true, {Fx(110, 90), Fx(130, 90), Fx(140, 100)}}}, false, true},
        {Fx(200, 200), {}, false},
    };
    return config;
}

// What a subpath's points are and which of them are curve points.
struct Expected {
    // points and curve run in parallel, one flag for each point, so a comparison also notices a
    // point that arrived in a batch of the wrong kind.
    std::vector<Point> points;
    std::vector<bool> curve;
    bool closed;
};

std::vector<Expected> ExpectedSubpaths(const standin::PathObjectConfig& config) {
    std::vector<Expected> out;
    for (const standin::SubpathConfig& s : config.subpaths) {
        // The start point counts as a line point even when a curve follows, because a curve batch
        // holds nothing but triples.
        Expected e{{{s.start.x, s.start.y}}, {false}, s.closed};
        for (const standin::PathPart& part : s.parts) {
            for (const POINTFIX& p : part.points) {
                e.points.emplace_back(p.x, p.y);
                e.curve.push_back(part.bezier);
            }
        }
        out.push_back(std::move(e));
    }
    return out;
}

// The rules every walk keeps, whatever the batch size.
void CheckWalk(const std::vector<PathBatch>& batches, const std::vector<Expected>& expected, ULONG batchPoints) {
    // The batches are gathered into one subpath at a time; the lists are compared and emptied when
    // a batch says that the subpath ends.
    std::size_t subpath = 0;
    std::vector<Point> points;
    std::vector<bool> curve;
    for (std::size_t i = 0; i < batches.size(); ++i) {
        const PathBatch& b = batches[i];
        SCOPED_TRACE("batch " + std::to_string(i));
        // These assertions leave this helper and not the test calling it, which goes on with
        // whatever follows.
        ASSERT_LT(subpath, expected.size()) << "batches past the last subpath";
        const bool bezier = (b.flags & PD_BEZIERS) != 0;
        ASSERT_FALSE(b.points.empty());
        // The gathered points are empty exactly at the start of a subpath, so this catches both a
        // missing flag and one that comes again in the middle.
        EXPECT_EQ((b.flags & PD_BEGINSUBPATH) != 0, points.empty()) << "PD_BEGINSUBPATH on the first batch only";
        if (bezier) {
            EXPECT_EQ(b.points.size() % 3, 0u) << "curve points in triples";
            EXPECT_FALSE(points.empty()) << "a curve batch cannot hold the start point";
        }
        if (batchPoints != 0) {
            // A triple is not split to fit the batch size: with a size of 1 or 2 a curve batch
            // still has three points, and with 4 it also stops at three, since six would be too
            // many.
            EXPECT_LE(b.points.size(), bezier ? std::max<ULONG>(3, batchPoints) : batchPoints);
        }
        for (const Point& p : b.points) {
            points.push_back(p);
            curve.push_back(bezier);
        }
        const bool end = (b.flags & PD_ENDSUBPATH) != 0;
        // Compares the flag with the number of points gathered so far, so an end that comes too
        // early fails as well as one that comes too late.
        EXPECT_EQ(end, points.size() == expected[subpath].points.size()) << "PD_ENDSUBPATH on the last batch only";
        if (end) {
            EXPECT_EQ((b.flags & PD_CLOSEFIGURE) != 0, expected[subpath].closed);
            EXPECT_EQ(points, expected[subpath].points) << "subpath " << subpath;
            EXPECT_EQ(curve, expected[subpath].curve) << "line and curve points apart, subpath " << subpath;
            points.clear();
            curve.clear();
            ++subpath;
        } else {
            EXPECT_EQ(b.flags & PD_CLOSEFIGURE, 0u);
        }
    }
    // Reached without complaint by a walk that stops early, so the count of finished subpaths is
    // what shows that some are missing.
    EXPECT_EQ(subpath, expected.size()) << "subpaths missing";
}

class PathTest : public EnumeratorTest {};

TEST_F(PathTest, BatchesOfEverySize) {
    // With size 2 the first subpath gives 2 + 2 line points, 3 + 3 curve points and 1 line point,
    // which is 5 batches; the second gives 1 + 3 and the third 1, so 8 in all. Size 0 means no
    // limit. The split fault cuts as finely as size 1 and gives the same 10.
    const struct {
        ULONG batchPoints;
        bool splitFault;
        std::size_t batches;
    } cases[] = {
        {0, false, 6}, {1, false, 10}, {2, false, 8}, {4, false, 7}, {6, false, 6}, {0, true, 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("batch " + std::to_string(c.batchPoints) + (c.splitFault ? " split fault" : ""));
        standin::ResetForTest();
        if (c.splitFault) {
            standin::ArmFault(Fault::PathBatchSplit, 1, true);
        }
        const standin::PathObjectConfig config = EverySegmentKind(c.batchPoints);
        PathPtr path(standin::CreatePathObject(config));
        ASSERT_NE(path, nullptr);
        BOOL ended = FALSE;
        const std::vector<PathBatch> batches = WalkPath(path.get(), &ended);
        EXPECT_TRUE(ended) << "FALSE with the last batch and after it";
        EXPECT_EQ(batches.size(), c.batches);
        // The object was made with size 0 when the fault is on, so the limit to check against is
        // the fault's and not the configured one.
        CheckWalk(batches, ExpectedSubpaths(config), c.splitFault ? 1 : c.batchPoints);
    }
}

TEST_F(PathTest, WalkEndsWithTheLastBatchOrAnEmptyOne) {
    standin::PathObjectConfig line;
    line.subpaths = {{Fx(1, 2), {{false, {Fx(3, 4)}}}, false}};
    const struct {
        const char* name;
        standin::PathObjectConfig config;
    } paths[] = {{"empty", {}}, {"one line", line}, {"every kind", EverySegmentKind(0)}};
    for (const auto& path : paths) {
        for (ULONG batchPoints : {0u, 1u}) {
            for (bool emptyLast : {false, true}) {
                SCOPED_TRACE(std::string(path.name) + " batch " + std::to_string(batchPoints) +
                             (emptyLast ? " empty last batch" : ""));
                standin::ResetForTest();
                // A copy, because the batch size is changed for each combination while the list of
                // paths is constant.
                standin::PathObjectConfig config = path.config;
                config.batchPoints = batchPoints;
                PathPtr ppo(standin::CreatePathObject(config));
                ASSERT_NE(ppo, nullptr);
                BOOL ended = FALSE;
                // The walk before the fault is armed gives the number of batches to expect from
                // the same object; arming it earlier would put the extra batch into this number
                // too.
                const std::size_t plain = WalkPath(ppo.get(), &ended).size();
                ASSERT_TRUE(ended);

                if (emptyLast) {
                    standin::ArmFault(Fault::PathEmptyLastBatch, 1, true);
                }
                std::vector<PathBatch> batches = WalkPath(ppo.get(), &ended);
                EXPECT_TRUE(ended) << "FALSE at the end and after it";
                ASSERT_FALSE(batches.empty());
                const bool endsEmpty = config.subpaths.empty() || emptyLast;
                EXPECT_EQ(batches.back().points.empty(), endsEmpty);
                // One more batch with the fault, except for the empty path, whose single batch is
                // already empty.
                EXPECT_EQ(batches.size(), plain + (emptyLast && !config.subpaths.empty() ? 1 : 0));
                if (endsEmpty) {
                    // CheckWalk refuses batches without points, so the empty one is checked here
                    // and then taken off the list.
                    EXPECT_EQ(batches.back().flags, 0u) << "an empty batch carries no flags";
                    batches.pop_back();
                }
                CheckWalk(batches, ExpectedSubpaths(config), batchPoints);
            }
        }
    }
}

TEST_F(PathTest, EmptyLastBatchCountsOnlyLastBatches) {
    PathPtr ppo(standin::CreatePathObject(EverySegmentKind(0)));
    ASSERT_NE(ppo, nullptr);
    // The second walk's end, not the second call.
    standin::ArmFault(Fault::PathEmptyLastBatch, 2);
    // Each walk makes one extra call after its end. That call must not count as an end, or the
    // fault would strike at a different place than the second walk.
    for (bool emptyLast : {false, true, false}) {
        BOOL ended = FALSE;
        const std::vector<PathBatch> batches = WalkPath(ppo.get(), &ended);
        EXPECT_TRUE(ended);
        EXPECT_EQ(batches.size(), emptyLast ? 7u : 6u);
        EXPECT_EQ(batches.back().points.empty(), emptyLast);
    }
}

TEST_F(PathTest, WholeRunsAndTheirFlags) {
    PathPtr path(standin::CreatePathObject(EverySegmentKind(0)));
    ASSERT_NE(path, nullptr);
    EXPECT_EQ(path->fl, PO_BEZIERS);
    EXPECT_EQ(path->cCurves, 8u) << "4 lines, 2 curves and the closing line; 1 curve; none";

    // Without a size limit a batch is a whole run of one kind. The start point joins the lines
    // that follow it, 1 + 3 = 4, but stands alone before a curve. Closing a figure sets a flag and
    // adds no point.
    const std::vector<std::pair<FLONG, std::size_t>> expected{
        {PD_BEGINSUBPATH, 4},
        {PD_BEZIERS, 6},
        {PD_ENDSUBPATH | PD_CLOSEFIGURE, 1},
        {PD_BEGINSUBPATH | PD_RESETSTYLE, 1},
        {PD_BEZIERS | PD_ENDSUBPATH, 3},
        {PD_BEGINSUBPATH | PD_ENDSUBPATH, 1},
    };
    // Twice: the start rewinds.
    for (int walk = 0; walk < 2; ++walk) {
        BOOL ended = FALSE;
        std::vector<std::pair<FLONG, std::size_t>> got;
        for (const PathBatch& b : WalkPath(path.get(), &ended)) {
            got.emplace_back(b.flags, b.points.size());
        }
        EXPECT_EQ(got, expected) << "walk " << walk;
        EXPECT_TRUE(ended);
    }
}

TEST_F(PathTest, BoundsHoldTheControlPoints) {
    standin::PathObjectConfig config;
    // Away from the origin, and with control points beyond every end point.
    config.subpaths = {{Fx(50, 60), {{true, {Fx(40, 100), Fx(90, 30), Fx(70, 70)}}}, false},
                       {Fx(60, 65), {{false, {Fx(65, 62)}}}, true}};
    PathPtr path(standin::CreatePathObject(config));
    ASSERT_NE(path, nullptr);
    RECTFX bounds{};
    PATHOBJ_vGetBounds(path.get(), &bounds);
    // The first control point, (40, 100), sets the left and bottom edges and the second, (90, 30),
    // the top and right. The curve's end points lie inside, so bounds taken from end points alone
    // would fail on all four sides.
    EXPECT_EQ(bounds.xLeft, 40 * 16);
    EXPECT_EQ(bounds.yTop, 30 * 16);
    EXPECT_EQ(bounds.xRight, 90 * 16);
    EXPECT_EQ(bounds.yBottom, 100 * 16);
}

TEST_F(PathTest, PlainEmptyAndBrokenPaths) {
    standin::PathObjectConfig lines;
    lines.subpaths = {{Fx(1, 2), {{false, {Fx(3, 4)}}}, false}};
    PathPtr line(standin::CreatePathObject(lines));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->fl, 0u);
    EXPECT_EQ(line->cCurves, 1u);

    PathPtr empty(standin::CreatePathObject({}));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->cCurves, 0u);
    PATHDATA pd{};
    // No start call is made here: a path fresh from creation already stands at its first batch.
    EXPECT_FALSE(PATHOBJ_bEnum(empty.get(), &pd));
    EXPECT_EQ(pd.count, 0u);
    // Filled with ones so that the call has to write the zeros; the four values joined by OR are 0
    // when each of them is.
    RECTFX bounds{1, 1, 1, 1};
    PATHOBJ_vGetBounds(empty.get(), &bounds);
    EXPECT_EQ(bounds.xLeft | bounds.yTop | bounds.xRight | bounds.yBottom, 0);

    standin::PathObjectConfig broken;
    broken.subpaths = {{Fx(0, 0), {{true, {Fx(1, 1), Fx(2, 2)}}}, false}};
    EXPECT_EQ(standin::CreatePathObject(broken), nullptr) << "curve points not in triples";
}

TEST_F(PathTest, MalformedBatchLosesNoPoint) {
    const standin::PathObjectConfig config = EverySegmentKind(0);
    // ordinal counts curve batches, not calls. The fault makes the chosen batch one point short
    // and hands that point out in a curve batch of its own. When the chosen batch was the last of
    // its subpath, PD_ENDSUBPATH moves to the leftover, so 3 points with the flag become 2 without
    // and 1 with it.
    const struct {
        unsigned ordinal;
        std::vector<std::pair<FLONG, std::size_t>> batches;
    } cases[] = {
        // The first curve batch: five points, the sixth opens the next.
        {1,
         {{PD_BEGINSUBPATH, 4},
          {PD_BEZIERS, 5},
          {PD_BEZIERS, 1},
          {PD_ENDSUBPATH | PD_CLOSEFIGURE, 1},
          {PD_BEGINSUBPATH | PD_RESETSTYLE, 1},
          {PD_BEZIERS | PD_ENDSUBPATH, 3},
          {PD_BEGINSUBPATH | PD_ENDSUBPATH, 1}}},
        // The second curve batch, the last of its subpath.
        {2,
         {{PD_BEGINSUBPATH, 4},
          {PD_BEZIERS, 6},
          {PD_ENDSUBPATH | PD_CLOSEFIGURE, 1},
          {PD_BEGINSUBPATH | PD_RESETSTYLE, 1},
          {PD_BEZIERS, 2},
          {PD_BEZIERS | PD_ENDSUBPATH, 1},
          {PD_BEGINSUBPATH | PD_ENDSUBPATH, 1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("curve batch " + std::to_string(c.ordinal));
        standin::ResetForTest();
        standin::ArmFault(Fault::PathMalformedBatch, c.ordinal);
        PathPtr path(standin::CreatePathObject(config));
        ASSERT_NE(path, nullptr);
        BOOL ended = FALSE;
        const std::vector<PathBatch> batches = WalkPath(path.get(), &ended);
        EXPECT_TRUE(ended);
        // CheckWalk insists on triples and would reject these walks, so the sizes and flags are
        // compared apart from the points.
        std::vector<std::pair<FLONG, std::size_t>> shape;
        std::vector<Point> all;
        for (const PathBatch& b : batches) {
            shape.emplace_back(b.flags, b.points.size());
            all.insert(all.end(), b.points.begin(), b.points.end());
        }
        EXPECT_EQ(shape, c.batches);
        std::vector<Point> expected;
        for (const Expected& e : ExpectedSubpaths(config)) {
            expected.insert(expected.end(), e.points.begin(), e.points.end());
        }
        EXPECT_EQ(all, expected) << "every point exactly once";
    }
}

// ---- Clip paths ----------------------------------------------------------------------

class ClipPathTest : public EnumeratorTest {};

TEST_F(ClipPathTest, OneClosedRectanglePerRegionRectangle) {
    for (const Region& region : Regions()) {
        SCOPED_TRACE(region.name);
        ClipPtr clip(standin::CreateClipObject(region.config));
        ASSERT_NE(clip, nullptr);
        // Taken after the clip object is made, so the difference below is what the path alone
        // allocates.
        const long blocks = standin::LiveCount(standin::Account::EngineBlocks);
        PATHOBJ* path = CLIPOBJ_ppoGetPath(clip.get());
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(standin::LiveClipPaths(), start_[2] + 1);
        EXPECT_EQ(standin::LiveCount(standin::Account::EngineBlocks), blocks + 1);
        // Four edges to a rectangle, the closing one included although it brings no fourth line
        // point of its own: a batch has a start point and three more.
        EXPECT_EQ(path->cCurves, 4 * region.rects.size());
        EXPECT_EQ(path->fl, 0u);

        BOOL ended = FALSE;
        const std::vector<PathBatch> batches = WalkPath(path, &ended);
        EXPECT_TRUE(ended);
        // An empty region gives a path without curves and not null, so a driver can tell it from a
        // failure.
        if (region.rects.empty()) {
            ASSERT_EQ(batches.size(), 1u);
            EXPECT_TRUE(batches[0].points.empty());
        } else {
            ASSERT_EQ(batches.size(), region.rects.size());
            for (std::size_t i = 0; i < batches.size(); ++i) {
                // The corners run from the top left to the right, down and back, in fixed point.
                // The rectangle {10, 10, 60, 40} gives (160, 160), (960, 160), (960, 640) and
                // (160, 640).
                const auto [l, t, r, b] = region.rects[i];
                EXPECT_EQ(batches[i].flags, PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_CLOSEFIGURE);
                EXPECT_EQ(batches[i].points,
                          (std::vector<Point>{{16 * l, 16 * t}, {16 * r, 16 * t}, {16 * r, 16 * b}, {16 * l, 16 * b}}));
            }
        }
        // The refusal must leave the path whole, as EngDeletePath frees the same pointer on the
        // next line and both counts have to drop by one.
        EXPECT_FALSE(standin::DeletePathObject(path)) << "a clip path is the driver's to free";
        EngDeletePath(path);
        EXPECT_EQ(standin::LiveClipPaths(), start_[2]);
        EXPECT_EQ(standin::LiveCount(standin::Account::EngineBlocks), blocks);
    }
}

TEST_F(ClipPathTest, FailingClipPathLeavesNothing) {
    ClipPtr clip(standin::CreateClipObject(Regions()[3].config));
    ASSERT_NE(clip, nullptr);
    // The second request is the one to fail, which shows that a failure neither disturbs the path
    // already handed out nor adds to the count.
    standin::ArmFault(Fault::ClipPath, 2);
    PATHOBJ* first = CLIPOBJ_ppoGetPath(clip.get());
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(CLIPOBJ_ppoGetPath(clip.get()), nullptr);
    EXPECT_EQ(standin::LiveClipPaths(), start_[2] + 1);
    EngDeletePath(first);
}

TEST_F(ClipPathTest, FreeingAnEnginePathStops) {
    PathPtr path(standin::CreatePathObject(EverySegmentKind(0)));
    ASSERT_NE(path, nullptr);
    // The statement runs in a child process, which is the one that stops. In this process the path
    // is still alive, and its smart pointer deletes it in the regular way.
    EXPECT_DEATH(EngDeletePath(path.get()), "engine-owned");
}

// ---- Strings ---------------------------------------------------------------------------

std::vector<GLYPHPOS> FiveGlyphs() {
    // Handles 40 to 44 at x = 100, 125, 150, 175 and 200, all on one line. The tests below depend
    // on both series, for instance by working out a glyph's x from the number already seen.
    std::vector<GLYPHPOS> glyphs;
    for (ULONG i = 0; i < 5; ++i) {
        glyphs.push_back(GLYPHPOS{40 + i, nullptr, POINTL{static_cast<LONG>(100 + 25 * i), 300}});
    }
    return glyphs;
}

class StringTest : public EnumeratorTest {};

TEST_F(StringTest, BatchesEndWithFalseAndErrorsAtBatchK) {
    const std::vector<GLYPHPOS> glyphs = FiveGlyphs();
    for (bool whole : {true, false}) {
        for (ULONG batch : {0u, 2u}) {
            for (unsigned errorAt : {0u, 1u, 3u}) {
                SCOPED_TRACE(std::string(whole ? "whole" : "batched") + " batch " + std::to_string(batch) +
                             " error at " + std::to_string(errorAt));
                standin::ResetForTest();
                if (errorAt != 0) {
                    // Armed without repetition, so one call fails and the calls after it go on as
                    // usual.
                    standin::ArmFault(Fault::StringEnumError, errorAt);
                }
                standin::StringObjectConfig config;
                config.glyphs = glyphs;
                config.whole = whole;
                config.batch = batch;
                StringPtr str(standin::CreateStringObject(config));
                ASSERT_NE(str, nullptr);
                EXPECT_EQ(str->cGlyphs, 5u);
                // A string that is not whole shows no positions in the object itself; they have to
                // be fetched by enumeration.
                EXPECT_EQ(str->pgp != nullptr, whole);

                STROBJ_vEnumStart(str.get());
                std::vector<HGLYPH> seen;
                std::vector<BOOL> results;
                BOOL result = TRUE;
                // The loop goes on after -1, because here an error is followed by the rest of the
                // string; FALSE is what ends it.
                while (result != FALSE && results.size() < 20) {
                    // The outputs start with a wrong count and are checked after an error, so a
                    // call that returns without setting them is noticed.
                    ULONG count = 99;
                    GLYPHPOS* pgp = nullptr;
                    result = STROBJ_bEnum(str.get(), &count, &pgp);
                    results.push_back(result);
                    if (result == -1) {
                        EXPECT_EQ(count, 0u);
                        EXPECT_EQ(pgp, nullptr);
                        continue;
                    }
                    ASSERT_GT(count, 0u);
                    ASSERT_NE(pgp, nullptr);
                    if (batch != 0) {
                        EXPECT_LE(count, batch);
                    }
                    if (whole) {
                        // The glyphs seen so far are also the index of the next one, so a batch
                        // must point straight into the object's array and not to a copy.
                        EXPECT_EQ(pgp, str->pgp + seen.size()) << "batches are slices of pgp";
                    }
                    for (ULONG i = 0; i < count; ++i) {
                        EXPECT_EQ(pgp[i].ptl.x, static_cast<LONG>(100 + 25 * (seen.size())));
                        seen.push_back(pgp[i].hg);
                    }
                }
                EXPECT_EQ(seen, (std::vector<HGLYPH>{40, 41, 42, 43, 44})) << "each glyph once";
                // Five glyphs in twos make 2 + 2 + 1, three batches. The error takes a call of its
                // own, so it lengthens the walk by one if the walk gets that far; with a single
                // batch the third call is not reached.
                const std::size_t batches = batch == 0 ? 1 : 3;
                ASSERT_EQ(results.size(), batches + (errorAt != 0 && errorAt <= batches ? 1 : 0));
                for (std::size_t i = 0; i < results.size(); ++i) {
                    // With batches of two and the error at 3 the calls give TRUE, TRUE, -1, FALSE:
                    // the third batch is put off to the fourth call and not lost.
                    const BOOL want = i + 1 == errorAt ? -1 : (i + 1 == results.size() ? FALSE : TRUE);
                    EXPECT_EQ(results[i], want) << "call " << i + 1;
                }
                ULONG count = 99;
                GLYPHPOS* pgp = nullptr;
                EXPECT_EQ(STROBJ_bEnum(str.get(), &count, &pgp), FALSE);
                EXPECT_EQ(count, 0u) << "a glyph after the end";
            }
        }
    }
}

TEST_F(StringTest, WalkEndsWithTheLastGlyphsOrAnEmptyBatch) {
    for (std::size_t glyphCount : {0u, 5u}) {
        for (bool whole : {true, false}) {
            for (ULONG batch : {0u, 2u}) {
                for (bool emptyLast : {false, true}) {
                    SCOPED_TRACE(std::to_string(glyphCount) + " glyphs " + (whole ? "whole" : "batched") + " batch " +
                                 std::to_string(batch) + (emptyLast ? " empty last batch" : ""));
                    standin::ResetForTest();
                    if (emptyLast) {
                        standin::ArmFault(Fault::StringEmptyLastBatch, 1, true);
                    }
                    standin::StringObjectConfig config;
                    config.glyphs = FiveGlyphs();
                    // Cut to none or left at five, so the same loop covers the string without
                    // glyphs.
                    config.glyphs.resize(glyphCount);
                    config.whole = whole;
                    config.batch = batch;
                    StringPtr str(standin::CreateStringObject(config));
                    ASSERT_NE(str, nullptr);

                    STROBJ_vEnumStart(str.get());
                    std::vector<HGLYPH> seen;
                    std::vector<ULONG> counts;
                    std::vector<BOOL> results;
                    BOOL result = TRUE;
                    // Unlike the loop of the error test this one stops at anything but TRUE, so an
                    // unexpected -1 ends the walk and fails the check of its last result.
                    while (result == TRUE && results.size() < 20) {
                        ULONG count = 99;
                        GLYPHPOS* pgp = nullptr;
                        result = STROBJ_bEnum(str.get(), &count, &pgp);
                        results.push_back(result);
                        counts.push_back(count);
                        for (ULONG i = 0; i < count && pgp != nullptr; ++i) {
                            seen.push_back(pgp[i].hg);
                        }
                    }
                    std::vector<HGLYPH> expected;
                    for (const GLYPHPOS& g : config.glyphs) {
                        expected.push_back(g.hg);
                    }
                    EXPECT_EQ(seen, expected) << "each glyph once";
                    // Even no glyphs take one call, the one that says FALSE. Otherwise five glyphs
                    // take one call unlimited and (5 + 2 - 1) / 2 = 3 in twos.
                    const std::size_t full = glyphCount == 0 ? 1 : batch == 0 ? 1 : (glyphCount + batch - 1) / batch;
                    // A string without glyphs already ends with an empty batch, so the fault does
                    // not lengthen its walk.
                    const bool extra = emptyLast && glyphCount != 0;
                    ASSERT_EQ(results.size(), full + (extra ? 1 : 0));
                    for (std::size_t i = 0; i + 1 < results.size(); ++i) {
                        EXPECT_EQ(results[i], TRUE) << "call " << i + 1;
                        EXPECT_GT(counts[i], 0u) << "an empty batch before the end, call " << i + 1;
                    }
                    EXPECT_EQ(results.back(), FALSE);
                    // Without the fault the last call brings glyphs along with FALSE. A loop that
                    // drops the batch on FALSE would lose them, and one that relies on them being
                    // there would trip over the empty batch.
                    EXPECT_EQ(counts.back() == 0, glyphCount == 0 || emptyLast) << "FALSE comes with the last glyphs";

                    ULONG count = 99;
                    GLYPHPOS* pgp = nullptr;
                    EXPECT_EQ(STROBJ_bEnum(str.get(), &count, &pgp), FALSE);
                    EXPECT_EQ(count, 0u) << "a glyph after the end";
                }
            }
        }
    }
}

TEST_F(StringTest, FieldsSmallBatchesAndChangesInPlace) {
    standin::StringObjectConfig config;
    config.glyphs = FiveGlyphs();
    config.flAccel = 0x40;
    config.ulCharInc = 25;
    config.rclBkGround = RECTL{100, 280, 225, 310};
    config.text = u"abcde";
    StringPtr str(standin::CreateStringObject(config));
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(str->flAccel, 0x40u);
    EXPECT_EQ(str->ulCharInc, 25u);
    EXPECT_EQ(BoxOf(str->rclBkGround), (Box{100, 280, 225, 310}));
    ASSERT_NE(str->pwszOrg, nullptr);
    EXPECT_EQ(std::u16string(str->pwszOrg), u"abcde");

    // A driver moving a glyph sees the move on its next walk.
    str->pgp[2].ptl.x = 7;
    // The string fits in one batch, so this walk has no second call to strike and must come out
    // untouched.
    standin::ArmFault(Fault::StringBatchOne, 2);
    STROBJ_vEnumStart(str.get());
    std::vector<ULONG> counts;
    std::vector<LONG> xs;
    BOOL more = TRUE;
    while (more == TRUE && counts.size() < 10) {
        ULONG count = 0;
        GLYPHPOS* pgp = nullptr;
        more = STROBJ_bEnum(str.get(), &count, &pgp);
        counts.push_back(count);
        for (ULONG i = 0; i < count; ++i) {
            xs.push_back(pgp[i].ptl.x);
        }
    }
    EXPECT_EQ(more, FALSE);
    EXPECT_EQ(counts, (std::vector<ULONG>{5})) << "the fault is for the 2nd call";
    // Arming the fault again counts from here, so the first call of the next walk is cut to one
    // glyph and the next takes the remaining four.
    standin::ArmFault(Fault::StringBatchOne, 1);
    STROBJ_vEnumStart(str.get());
    ULONG count = 0;
    GLYPHPOS* pgp = nullptr;
    EXPECT_EQ(STROBJ_bEnum(str.get(), &count, &pgp), TRUE);
    EXPECT_EQ(count, 1u);
    EXPECT_EQ(STROBJ_bEnum(str.get(), &count, &pgp), FALSE);
    EXPECT_EQ(count, 4u);
    // These come from the first walk: the third glyph, placed at 150, shows the 7 written into the
    // object.
    EXPECT_EQ(xs, (std::vector<LONG>{100, 125, 7, 175, 200}));

    standin::StringObjectConfig none;
    none.whole = false;
    StringPtr empty(standin::CreateStringObject(none));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->pwszOrg, nullptr) << "glyph-index strings carry no text";
    count = 99;
    EXPECT_EQ(STROBJ_bEnum(empty.get(), &count, &pgp), FALSE);
    EXPECT_EQ(count, 0u);
}

// ---- Accounting and records the engine did not make ----------------------------------------

class AccountingTest : public EnumeratorTest {};

TEST_F(AccountingTest, EveryKindIsCountedUntilDeleted) {
    // Raw pointers on purpose: the test deletes each object twice by hand, and a smart pointer
    // would try once more.
    CLIPOBJ* clip = standin::CreateClipObject(Regions()[3].config);
    PATHOBJ* path = standin::CreatePathObject(EverySegmentKind(2));
    standin::StringObjectConfig text;
    text.glyphs = FiveGlyphs();
    STROBJ* str = standin::CreateStringObject(text);
    ASSERT_TRUE(clip && path && str);
    PATHOBJ* clipPath = CLIPOBJ_ppoGetPath(clip);
    ASSERT_NE(clipPath, nullptr);
    // One clip path was made besides the three objects, so every count is up by exactly one and a
    // kind entered under the wrong count would show.
    EXPECT_EQ(Live(), (std::array<long, 4>{start_[0] + 1, start_[1] + 1, start_[2] + 1, start_[3] + 1}));

    // A clip path outlives its clip object; each goes its own way.
    EXPECT_TRUE(standin::DeleteClipObject(clip));
    EXPECT_FALSE(standin::DeleteClipObject(clip));
    EXPECT_TRUE(standin::DeletePathObject(path));
    EXPECT_FALSE(standin::DeletePathObject(path));
    EXPECT_TRUE(standin::DeleteStringObject(str));
    EXPECT_FALSE(standin::DeleteStringObject(str));
    PATHDATA pd{};
    // Asked after its clip object is gone, the path still serves its first rectangle, four points,
    // and says TRUE because two more follow.
    EXPECT_TRUE(PATHOBJ_bEnum(clipPath, &pd));
    EXPECT_EQ(pd.count, 4u);
    EngDeletePath(clipPath);
    EXPECT_EQ(Live(), start_);
}

TEST_F(AccountingTest, RecordsBuiltByTheDriverWalkOnlyWhatTheyShow) {
    // A zeroed record on the stack that the engine has no data of its own for; the calls can go by
    // nothing but its public fields.
    CLIPOBJ rect{};
    rect.iDComplexity = DC_RECT;
    rect.rclBounds = RECTL{1, 2, 3, 4};
    EXPECT_EQ(CLIPOBJ_cEnumStart(&rect, TRUE, CT_RECTANGLES, CD_ANY, 0), 1u);
    const Batch batch = EnumOnce(&rect, 1);
    EXPECT_FALSE(batch.more);
    EXPECT_EQ(batch.rects, (std::vector<Box>{{1, 2, 3, 4}}));
    // No path is made for such a record, so a caller has to expect null here even without a
    // failure.
    EXPECT_EQ(CLIPOBJ_ppoGetPath(&rect), nullptr);

    std::vector<GLYPHPOS> glyphs = FiveGlyphs();
    STROBJ own{};
    own.cGlyphs = 5;
    own.pgp = glyphs.data();
    ULONG count = 0;
    GLYPHPOS* pgp = nullptr;
    // The driver's own array comes back in one batch, by address and not as a copy, with FALSE at
    // once because nothing follows.
    EXPECT_EQ(STROBJ_bEnum(&own, &count, &pgp), FALSE);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(pgp, glyphs.data());
    // cGlyphs still says 5, so this is not an empty string: glyphs are announced but cannot be
    // served, and the answer is the error value and not FALSE.
    own.pgp = nullptr;
    EXPECT_EQ(STROBJ_bEnum(&own, &count, &pgp), -1) << "no positions to serve";
}

}  // namespace
