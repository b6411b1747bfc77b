// The font queries with whatever the engine may hand them: face indices 0,
// -1, past the end and huge, every query mode, glyph handles out of range,
// font objects without metrics or transform or with wild ones, buffers of
// size 0, 1 and just short, NULL buffers with sizes. Every buffer is a
// block of exactly the size the call states, so that a write past it shows
// under the address sanitizer; what the driver answers is the failure value
// or the size asked, and a refused query writes nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/device_fonts.h"
#include "font_query_fixture.h"
#include "platform/fonts.h"
#include "platform/objects.h"
#include "platform/standin.h"

namespace {

// A caller's block of exactly n bytes, filled with a marker so that what
// the driver writes shows; n may be 0, which is still a block of its own.
class Block {
public:
    explicit Block(std::size_t n, BYTE fill) : size_(n), data_(new BYTE[n]) { std::memset(data_.get(), fill, n); }
    BYTE* data() const { return data_.get(); }
    std::size_t size() const { return size_; }
    // Returns a copy, so a snapshot taken before a query stays as it was while the driver writes
    // into the block.
    std::vector<BYTE> Bytes() const { return std::vector<BYTE>(data_.get(), data_.get() + size_); }

private:
    std::size_t size_;
    std::unique_ptr<BYTE[]> data_;
};

// One PDEV is enabled for each row; trueTypeMode and watermark decide which queries it answers, as
// Offered and Measured work out.
struct Settings {
    LONG trueTypeMode;
    LONG watermark;
    SHORT dpi;
};

// Offered: DrvQueryFont answers; measured: the glyph queries do.
constexpr Settings kSettings[] = {{0, 0, 600}, {0, 1, 300}, {1, 0, 600}, {2, 1, 600}, {3, 1, 300}};
// Faces count from 1, so this is also the last valid index.
constexpr ULONG kFaces = 78;

// ULONG has no negative values: a face of -1 arrives as 0xFFFFFFFF and fails the upper bound.
bool InTable(ULONG face) { return face >= 1 && face <= kFaces; }
bool Offered(const Settings& s, ULONG face) { return s.trueTypeMode == 0 && InTable(face); }
// Wider than Offered: with {2, 1, 600} DrvQueryFont refuses face 7 while the glyph queries answer
// for it; with {1, 0, 600} both refuse.
bool Measured(const Settings& s, ULONG face) { return (s.trueTypeMode == 0 || s.watermark != 0) && InTable(face); }

// Draws arguments at random and works out beside each call what the driver must answer, from the
// settings row, the face and the mode. Where the font itself is wild, either the answer or the
// failure value is accepted.
class OutsideFontQueries : public testsupport::FontQueryFixture {
protected:
    void SetUp() override {
        FontQueryFixture::SetUp();
        for (const Settings& s : kSettings) {
            DHPDEV pdev = EnableFonts(s.trueTypeMode, s.watermark, s.dpi);
            ASSERT_NE(pdev, nullptr);
            // Kept in the order of kSettings, because the random test uses one index for both. The
            // first entry offers every face in the table, which Metrics and the pinned queries
            // rely on.
            settingsPdevs_.push_back(pdev);
        }
    }

    // True about once in oneIn draws. Every helper draws from the same random_, so an added or
    // moved draw changes all the queries after it.
    bool Chance(unsigned oneIn) { return random_() % oneIn == 0; }
    // Gives 0 to limit - 1; limit must not be 0, since it is the divisor.
    std::size_t Below(std::size_t limit) { return static_cast<std::size_t>(random_() % limit); }
    template <typename T, std::size_t N>
    T OneOf(const T (&values)[N]) {
        return values[Below(N)];
    }

    ULONG Face() {
        static constexpr ULONG kEdges[] = {0,  1,  2,   7,          28,         77,         78,
                                           79, 80, 256, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFE, 0xFFFFFFFF};
        // A third of the faces are surely valid; of the rest, one in six is any 32-bit value and
        // the others are edges, with 77 to 79 around the end of the table.
        if (Chance(3)) {
            return static_cast<ULONG>(1 + Below(kFaces));
        }
        return Chance(6) ? static_cast<ULONG>(random_()) : OneOf(kEdges);
    }

    ULONG Wild32() {
        static constexpr ULONG kEdges[] = {0, 1, 7, 8, 104, 4096, 0x7FFFFFFF, 0x80000000, 0xFFFFFFF8, 0xFFFFFFFF};
        return Chance(3) ? static_cast<ULONG>(random_()) : OneOf(kEdges);
    }

    FLOATL WildFloat() {
        // Covers both zeros, a denormal, the largest float, both infinities and NaN, which
        // compares false with everything and so slips through plain range checks.
        static constexpr FLOATL kEdges[] = {0.0f,
                                            -0.0f,
                                            1e-45f,
                                            1e-30f,
                                            1e-6f,
                                            0.05f,
                                            1.0f,
                                            -1.0f,
                                            30000.0f,
                                            1e9f,
                                            std::numeric_limits<float>::max(),
                                            std::numeric_limits<float>::infinity(),
                                            -std::numeric_limits<float>::infinity(),
                                            std::numeric_limits<float>::quiet_NaN()};
        return OneOf(kEdges);
    }

    // A font's transform: a point size as the engine makes it (sound when
    // between 0.01 and 50 device units per font unit), or any matrix.
    XFORML Transform(bool& sound) {
        static constexpr double kScales[] = {0.01, 0.05, 0.3, 1.0, 4.0, 50.0};
        static constexpr double kWildScales[] = {0.0, 1e-9, -1.0, 1000.0, 30000.0, 1e9, 1e30};
        const double angle = static_cast<double>(Below(360));
        // Half the transforms are sound, a quarter have a wild scale with a proper rotation, and a
        // quarter are six unrelated floats.
        if (Chance(2)) {
            sound = true;
            return standin::FontTransform(OneOf(kScales), angle);
        }
        sound = false;
        if (Chance(2)) {
            return standin::FontTransform(OneOf(kWildScales), angle);
        }
        return XFORML{WildFloat(), WildFloat(), WildFloat(), WildFloat(), WildFloat(), WildFloat()};
    }

    // The metrics the engine serves for a font object: the face's own, none,
    // random bytes or the face's own with fields at their edges.
    std::vector<ULONG> Metrics(ULONG face, bool& sound) {
        // ULONG cells keep the record aligned for its LONG fields. The size is rounded up to whole
        // cells, and 64 more leave 256 bytes for data behind the fixed part.
        std::vector<ULONG> cells((sizeof(IFIMETRICS) + 3) / 4 + 64, 0);
        sound = false;
        ULONG_PTR id = 0;
        // A face outside the table has no metrics of its own, so those of a random valid face are
        // lent to it; such a font never counts as sound.
        const ULONG source = InTable(face) ? face : static_cast<ULONG>(1 + Below(kFaces));
        const IFIMETRICS* own = DrvQueryFont(settingsPdevs_.front(), 0, source, &id);
        EXPECT_NE(own, nullptr);
        // A quarter of the draws give no metrics and a quarter random bytes; the other half copy
        // real ones, and half of those copies are then altered.
        switch (Below(4)) {
            case 0:
                return {};
            case 1:
                for (ULONG& c : cells) {
                    c = static_cast<ULONG>(random_());
                }
                break;
            default:
                // A record too large for the cells is served as none, so the copy below cannot run
                // past them.
                if (own == nullptr || own->cjThis > 4 * cells.size()) {
                    return {};
                }
                std::memcpy(cells.data(), own, own->cjThis);
                sound = source == face;
                if (Chance(2)) {
                    sound = false;
                    auto* ifi = reinterpret_cast<IFIMETRICS*>(cells.data());
                    static constexpr SHORT kWords[] = {0, 1, -1, 32767, -32768};
                    static constexpr LONG kLongs[] = {0, 1, -1, INT32_MAX, INT32_MIN};
                    // One of these six words, one of the four box edges and the family byte are
                    // changed together, so values that no longer fit each other meet in one
                    // record.
                    FWORD* words[] = {&ifi->fwdUnitsPerEm,         &ifi->fwdCapHeight,     &ifi->fwdUnderscoreSize,
                                      &ifi->fwdUnderscorePosition, &ifi->fwdStrikeoutSize, &ifi->fwdStrikeoutPosition};
                    LONG* longs[] = {&ifi->rclFontBox.top, &ifi->rclFontBox.bottom, &ifi->rclFontBox.left,
                                     &ifi->rclFontBox.right};
                    *words[Below(std::size(words))] = OneOf(kWords);
                    *longs[Below(std::size(longs))] = OneOf(kLongs);
                    ifi->jWinPitchAndFamily = static_cast<BYTE>(random_());
                }
                break;
        }
        // Random bytes would leave a random size here, so the record is made to claim just the
        // fixed part, which the cells always hold. Only unaltered metrics get their full size back
        // below.
        reinterpret_cast<IFIMETRICS*>(cells.data())->cjThis = static_cast<ULONG>(sizeof(IFIMETRICS));
        if (sound) {
            reinterpret_cast<IFIMETRICS*>(cells.data())->cjThis = own->cjThis;
        }
        return cells;
    }

    // The metrics, the advance width and the transform are drawn apart, so one wild part can come
    // with sound others. sound is set only when all three are, and the query must then succeed.
    FONTOBJ* Font(ULONG face, bool& sound) {
        bool soundMetrics = false;
        bool soundTransform = false;
        const std::vector<ULONG> metrics = Metrics(face, soundMetrics);
        const ULONG cxMax = Chance(2) ? static_cast<ULONG>(Below(200)) : Wild32();
        const XFORML xform = Transform(soundTransform);
        // Wild32 can also yield a width that passes here, such as 4096; only from 10000 on does
        // the width alone make the font unsound.
        sound = soundMetrics && soundTransform && cxMax < 10000;
        // An empty vector stands for a font object without metrics and becomes a null pointer.
        return DeviceFont(face, xform, metrics.empty() ? nullptr : reinterpret_cast<const IFIMETRICS*>(metrics.data()),
                          cxMax);
    }

    void QueryFont(DHPDEV pdev, const Settings& s) {
        const ULONG face = Face();
        SCOPED_TRACE("DrvQueryFont face " + std::to_string(face));
        std::unique_ptr<ULONG_PTR> id(Chance(3) ? nullptr : new ULONG_PTR(0x1234));
        IFIMETRICS* ifi = DrvQueryFont(pdev, static_cast<ULONG_PTR>(random_()), face, id.get());
        // Checked in both directions: a valid face must be answered and any other refused. ASSERT
        // leaves the function, so nothing below runs after a mismatch.
        ASSERT_EQ(ifi != nullptr, pdev != nullptr && Offered(s, face));
        if (ifi != nullptr) {
            const vdra::DEVICE_FONT_ENTRY& entry = vdra::CoreOf(pdev)->pDeviceFonts[face];
            // The answer must be the PDEV's own record and not a copy. The table is indexed by the
            // face itself, with no shift by one.
            EXPECT_EQ(reinterpret_cast<BYTE*>(ifi), entry.pIfiMetrics);
            EXPECT_LE(ifi->cjThis, entry.cbIfiMetrics);
        }
    }

    void QueryFontTree(DHPDEV pdev, const Settings& s) {
        static constexpr ULONG kModes[] = {0, QFT_LIGATURES, QFT_KERNPAIRS, QFT_GLYPHSET, 4, 0x7FFFFFFF, 0xFFFFFFFF};
        const ULONG face = Face();
        const ULONG mode = Chance(5) ? static_cast<ULONG>(random_()) : OneOf(kModes);
        SCOPED_TRACE("DrvQueryFontTree face " + std::to_string(face) + " mode " + std::to_string(mode));
        std::unique_ptr<ULONG_PTR> id(Chance(3) ? nullptr : new ULONG_PTR(0x1234));
        const PVOID tree = DrvQueryFontTree(pdev, static_cast<ULONG_PTR>(random_()), face, mode, id.get());
        // Worked out from the mode's value and not from how it was drawn, since a random mode may
        // happen to be QFT_GLYPHSET. The answer is one glyph set shared by all faces and PDEVs.
        const bool answered = pdev != nullptr && mode == QFT_GLYPHSET && Measured(s, face);
        EXPECT_EQ(tree, answered ? static_cast<PVOID>(vdra::gpGlyphSet) : nullptr);
    }

    void QueryFontData(DHPDEV pdev, const Settings& s) {
        static constexpr ULONG kModes[] = {0, QFD_GLYPHANDBITMAP, QFD_GLYPHANDOUTLINE, QFD_MAXEXTENTS, 4,
                                           5, 0xFFFFFFFF};
        static constexpr HGLYPH kGlyphs[] = {0,      1,       'A',        255,        256,       257,
                                             0xFFFF, 0x10041, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF};
        // Sizes one below, at and one above the record show an off-by-one in the driver's size
        // check.
        static constexpr std::size_t kSizes[] = {
            0, 1, 2, sizeof(FD_DEVICEMETRICS) - 1, sizeof(FD_DEVICEMETRICS), sizeof(FD_DEVICEMETRICS) + 1, 4096};
        // Three quarters of the draws go evenly to the two modes that reach the deeper checks; the
        // rest take any mode, unknown ones included.
        const ULONG mode = Chance(4) ? OneOf(kModes) : (Chance(2) ? QFD_GLYPHANDBITMAP : QFD_MAXEXTENTS);
        const HGLYPH hg = Chance(2) ? static_cast<HGLYPH>(Below(256)) : OneOf(kGlyphs);

        // The font object: none, one the engine never made, or the engine's.
        FONTOBJ stranger{};
        FONTOBJ* pfo = nullptr;
        // Stays false for a missing or foreign font object, so those are never required to
        // succeed.
        bool sound = false;
        ULONG face = Face();
        if (Chance(12)) {
            pfo = nullptr;
        } else if (Chance(12)) {
            // Only the face is filled in; everything else is zero, so the driver finds a valid
            // face with no engine data behind it.
            stranger.iFace = face;
            pfo = &stranger;
        } else {
            face = Chance(2) ? static_cast<ULONG>(1 + Below(kFaces)) : face;
            pfo = Font(face, sound);
        }
        SCOPED_TRACE("DrvQueryFontData face " + std::to_string(face) + " mode " + std::to_string(mode) + " glyph " +
                     std::to_string(hg) + (sound ? " sound" : ""));

        std::unique_ptr<GLYPHDATA> gd(Chance(2) ? new GLYPHDATA(testsupport::Untouched()) : nullptr);
        // Taken before the call, as the comparison has to be with what the driver was handed.
        const GLYPHDATA gdBefore = gd != nullptr ? *gd : GLYPHDATA{};
        std::unique_ptr<Block> buffer;
        ULONG cj = static_cast<ULONG>(OneOf(kSizes));
        if (Chance(3)) {
            // The buffer is null here, so the size must not be believed, not even 0xFFFFFFFF.
            cj = Chance(2) ? 0xFFFFFFFFu : cj;  // a size with no buffer
        } else {
            buffer = std::make_unique<Block>(cj, 0xA5);
        }
        const std::vector<BYTE> pvBefore = buffer != nullptr ? buffer->Bytes() : std::vector<BYTE>{};
        PVOID pv = buffer != nullptr ? buffer->data() : nullptr;

        const LONG result = DrvQueryFontData(pdev, pfo, mode, hg, gd.get(), pv, cj);
        // A missing record counts as untouched, so callers need no null check of their own.
        auto gdUntouched = [&] { return gd == nullptr || std::memcmp(gd.get(), &gdBefore, sizeof(GLYPHDATA)) == 0; };
        auto pvUntouched = [&] { return buffer == nullptr || buffer->Bytes() == pvBefore; };
        const LONG metricsSize = static_cast<LONG>(sizeof(FD_DEVICEMETRICS));

        // Uses the face in the font object, which is what the driver sees. The null checks come
        // first because the last term reads through pfo.
        const bool measured = pdev != nullptr && pfo != nullptr && Measured(s, pfo->iFace);
        if (!measured || (mode != QFD_GLYPHANDBITMAP && mode != QFD_GLYPHANDOUTLINE && mode != QFD_MAXEXTENTS)) {
            EXPECT_EQ(result, FD_ERROR);
            EXPECT_TRUE(gdUntouched());
            EXPECT_TRUE(pvUntouched());
            return;
        }
        if (mode == QFD_MAXEXTENTS) {
            EXPECT_TRUE(gdUntouched()) << "the glyph record is not this mode's";
            // The order of these branches is the rule for this mode: a glyph record is refused
            // even without a buffer, a null buffer gets the size whatever cj says, and only then
            // does cj count.
            if (gd != nullptr) {
                EXPECT_EQ(result, FD_ERROR);
                EXPECT_TRUE(pvUntouched());
            } else if (pv == nullptr) {
                EXPECT_EQ(result, metricsSize) << "the size asked";
            } else if (cj < sizeof(FD_DEVICEMETRICS)) {
                EXPECT_EQ(result, FD_ERROR);
                EXPECT_TRUE(pvUntouched());
            } else {
                EXPECT_TRUE(result == metricsSize || result == FD_ERROR) << result;
                if (sound) {
                    EXPECT_EQ(result, metricsSize);
                }
                const std::vector<BYTE> after = buffer->Bytes();
                if (result == FD_ERROR) {
                    EXPECT_EQ(after, pvBefore) << "a refused query writes nothing";
                } else {
                    // Compares only what lies behind the record; when cj is exactly the record's
                    // size that range is empty.
                    EXPECT_TRUE(std::equal(after.begin() + metricsSize, after.end(), pvBefore.begin() + metricsSize))
                        << "written past the record";
                }
            }
            return;
        }
        // The glyph modes give metrics only: nothing goes into pv.
        EXPECT_TRUE(pvUntouched());
        // Tested before the buffer, since a handle past 255 is refused with or without one. HGLYPH
        // is unsigned, so -1 lands here too.
        if (hg >= 256) {
            EXPECT_EQ(result, FD_ERROR);
            EXPECT_TRUE(gdUntouched());
        } else if (pv != nullptr) {
            // Also holds for a block of size 0, whose pointer is not null.
            EXPECT_EQ(result, FD_ERROR);
        } else {
            // Success is 0 and not a size, as there are no glyph bits to report.
            EXPECT_TRUE(result == 0 || result == FD_ERROR) << result;
            if (sound) {
                EXPECT_EQ(result, 0);
            }
            if (result == FD_ERROR) {
                EXPECT_TRUE(gdUntouched()) << "a refused query writes nothing";
            } else if (gd != nullptr) {
                EXPECT_EQ(gd->hg, hg);
            }
        }
    }

    // The seed is fixed and each test gets a new fixture, so the query number in a failure's trace
    // leads to the same arguments on the next run.
    std::mt19937 random_{0xF0A7};
    std::vector<DHPDEV> settingsPdevs_;
};

TEST_F(OutsideFontQueries, AnyArgumentsGiveTheFailureValueOrTheAnswerAndWriteNoFurther) {
    constexpr int kQueries = 900;
    for (int i = 0; i < kQueries; ++i) {
        SCOPED_TRACE("query " + std::to_string(i));
        // One index picks both the settings row and its PDEV; taken apart, the expectations would
        // describe another device.
        const std::size_t which = Below(std::size(kSettings));
        const Settings& s = kSettings[which];
        // One query in twenty has no PDEV, and the helpers then expect a refusal whatever the
        // settings are.
        DHPDEV pdev = Chance(20) ? nullptr : settingsPdevs_[which];
        // Half of the queries go to DrvQueryFontData, which has the most arguments to combine; the
        // other two share the rest.
        switch (Below(4)) {
            case 0:
                QueryFont(pdev, s);
                break;
            case 1:
                QueryFontTree(pdev, s);
                break;
            default:
                QueryFontData(pdev, s);
                break;
        }
        // A failed ASSERT in a helper leaves only that helper, so the loop has to stop here to
        // keep one fault from repeating.
        if (HasFailure()) {
            return;
        }
    }
}

// Faults the random queries found, pinned.
struct PinnedGlyphQuery {
    const char* name;
    ULONG mode;
    HGLYPH hg;
    bool withRecord;  // a GLYPHDATA to fill, or only the size asked
    // FD_ERROR for a handle past 255, 0 for one the font has.
    LONG expected;
};

// GoogleTest finds this by argument lookup and shows the case's name in place of its raw bytes.
void PrintTo(const PinnedGlyphQuery& q, std::ostream* os) { *os << q.name; }

// A glyph handle past the codes was answered 0 when no GLYPHDATA came
// with it, as if the glyph existed.
constexpr PinnedGlyphQuery kPinnedGlyphQueries[] = {
    {"bitmap size of glyph 256", QFD_GLYPHANDBITMAP, 256, false, FD_ERROR},
    {"outline size of glyph 256", QFD_GLYPHANDOUTLINE, 256, false, FD_ERROR},
    {"bitmap size of glyph 0x80000000", QFD_GLYPHANDBITMAP, 0x80000000, false, FD_ERROR},
    {"outline size of glyph -1", QFD_GLYPHANDOUTLINE, 0xFFFFFFFF, false, FD_ERROR},
    {"metrics of glyph 0x10041", QFD_GLYPHANDBITMAP, 0x10041, true, FD_ERROR},
    {"bitmap size of glyph 255", QFD_GLYPHANDBITMAP, 255, false, 0},
    {"outline size of glyph 0", QFD_GLYPHANDOUTLINE, 0, false, 0},
    {"metrics of glyph 255", QFD_GLYPHANDBITMAP, 255, true, 0},
};

// Takes the PDEVs from the random fixture's SetUp but draws nothing from random_, so these cases
// do not depend on the seed.
class PinnedGlyphQueries : public OutsideFontQueries, public ::testing::WithParamInterface<PinnedGlyphQuery> {};

TEST_P(PinnedGlyphQueries, AnswerOnlyForTheCodesOfTheFont) {
    const PinnedGlyphQuery& q = GetParam();
    DHPDEV pdev = settingsPdevs_.front();
    // A valid face, scale 1.0 and no rotation: nothing but the glyph handle can be the ground for
    // a refusal.
    FONTOBJ* pfo = QueriedFont(pdev, 7, standin::FontTransform(1.0, 0.0));
    std::unique_ptr<GLYPHDATA> gd(q.withRecord ? new GLYPHDATA(testsupport::Untouched()) : nullptr);
    EXPECT_EQ(DrvQueryFontData(pdev, pfo, q.mode, q.hg, gd.get(), nullptr, 0), q.expected);
    // The record came marked, so a refusal that still wrote part of it shows here.
    if (gd != nullptr && q.expected == FD_ERROR) {
        const GLYPHDATA untouched = testsupport::Untouched();
        EXPECT_EQ(std::memcmp(gd.get(), &untouched, sizeof(untouched)), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Faults, PinnedGlyphQueries, ::testing::ValuesIn(kPinnedGlyphQueries));

}  // namespace
