// Code pages 1252 and 932: the conversion calls, their sizing rules and the
// glyph sets built from them.
#include <gtest/gtest.h>
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "platform/engine.h"
#include "platform/standin.h"
#include "platform/system.h"
#include "standin_test.h"

namespace {

using standintest::StandinTest;

// Converts text between 8-bit code pages and UTF-16 in both directions, first through the system
// calls and then through the engine calls, and checks returned counts, buffer contents and the
// treatment of unmappable characters. A test that needs 932 as the active page calls SetCodePages
// first, since CP_ACP and code page 0 follow that setting; the fixture's reset restores the
// default pair. The glyph set tests build on the conversions: CheckShape maps each handle to its
// character and DecodeByte converts the same byte independently for comparison.
class CodePageTest : public StandinTest {};

// ---- 1252 ------------------------------------------------------------------

struct ByteUnit {
    unsigned char byte;
    char16_t unit;
};

// The parameter comes in through WithParamInterface, since TestWithParam would add a second Test
// base next to that of StandinTest.
class Cp1252PairTest : public StandinTest, public ::testing::WithParamInterface<ByteUnit> {};

TEST_P(Cp1252PairTest, ConvertsBothWays) {
    const ByteUnit& t = GetParam();
    const char narrow = static_cast<char>(t.byte);
    char16_t wide = 0;
    ASSERT_EQ(MultiByteToWideChar(1252, MB_PRECOMPOSED, &narrow, 1, &wide, 1), 1);
    EXPECT_EQ(wide, t.unit);

    char back = 0;
    // Starts as TRUE, so the FALSE expected below must have been written by the call.
    BOOL usedDefault = TRUE;
    ASSERT_EQ(WideCharToMultiByte(1252, WC_NO_BEST_FIT_CHARS, &t.unit, 1, &back, 1, nullptr, &usedDefault), 1);
    EXPECT_EQ(static_cast<unsigned char>(back), t.byte);
    EXPECT_EQ(usedDefault, FALSE);
}

// Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no printable character and map to the control code of
// the same value. 0x80, 0x99 and 0x9F map far from their own value, and the remaining three are
// equal in both forms.
INSTANTIATE_TEST_SUITE_P(Pairs, Cp1252PairTest,
                         ::testing::Values(ByteUnit{0x80, 0x20AC}, ByteUnit{0x81, 0x0081}, ByteUnit{0x8D, 0x008D},
                                           ByteUnit{0x8F, 0x008F}, ByteUnit{0x90, 0x0090}, ByteUnit{0x9D, 0x009D},
                                           ByteUnit{0x99, 0x2122}, ByteUnit{0x9F, 0x0178}, ByteUnit{0x41, 0x0041},
                                           ByteUnit{0xA0, 0x00A0}, ByteUnit{0xFF, 0x00FF}));

TEST_F(CodePageTest, EveryByteOf1252RoundTrips) {
    std::array<char, 256> bytes;
    for (int b = 0; b < 256; ++b) {
        bytes[b] = static_cast<char>(b);
    }
    std::array<char16_t, 256> wide{};
    ASSERT_EQ(MultiByteToWideChar(1252, 0, bytes.data(), 256, wide.data(), 256), 256);
    // The way back can restore all 256 bytes only if no two of them share a character.
    EXPECT_EQ(std::set<char16_t>(wide.begin(), wide.end()).size(), 256u) << "two bytes share a character";

    std::array<char, 256> back{};
    BOOL usedDefault = TRUE;
    ASSERT_EQ(WideCharToMultiByte(1252, 0, wide.data(), 256, back.data(), 256, nullptr, &usedDefault), 256);
    EXPECT_EQ(back, bytes);
    EXPECT_EQ(usedDefault, FALSE);
}

TEST_F(CodePageTest, UnmappableCharactersGetTheDefaultWithoutBestFit) {
    struct Case {
        std::u16string text;
        const char* defaultChar;
        std::string expected;
    };
    // U+0100 would best-fit to 'A'; it must not.
    const Case cases[] = {
        {u"\u0E01", nullptr, "?"},
        {u"a\uAC00b", nullptr, "a?b"},
        {u"\u0100", nullptr, "?"},
        {u"x\u0E01", "*", "x*"},
    };
    for (const Case& c : cases) {
        // Both flag values must give the same result: even without the flag, no best-fit letter is
        // substituted.
        for (DWORD flags : {DWORD{0}, WC_NO_BEST_FIT_CHARS}) {
            char out[8] = {};
            BOOL usedDefault = FALSE;
            INT n = WideCharToMultiByte(1252, flags, c.text.data(), static_cast<INT>(c.text.size()), out, sizeof(out),
                                        c.defaultChar, &usedDefault);
            // A failed call returns no usable length, so the count is held at zero or above before
            // a string is built from it.
            EXPECT_EQ(std::string(out, n > 0 ? n : 0), c.expected);
            EXPECT_EQ(usedDefault, TRUE);
        }
    }
}

TEST_F(CodePageTest, MultiByteToWideCharSizing) {
    char16_t out[8];
    // -1 counts the terminating NUL and converts it.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, nullptr, 0), 4);
    // With no buffer and no room the call only reports the size needed. An explicit length of 3
    // leaves out the terminator that -1 counts.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, nullptr, 0), 3);

    // Clears any earlier error, so the code read below belongs to this call.
    SetLastError(0);
    std::fill(std::begin(out), std::end(out), u'#');
    // The text needs 4 units with its NUL and has room for 3, so the call fails with 0 and does
    // not return a shortened count.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, out, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    std::fill(std::begin(out), std::end(out), u'#');
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", -1, out, 4), 4);
    // The explicit length of 5 makes the comparison cover the embedded NUL and the # after it,
    // which shows that nothing was written past the fourth unit.
    EXPECT_EQ(std::u16string(out, 5), std::u16string(u"abc\0#", 5));

    std::fill(std::begin(out), std::end(out), u'#');
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, out, 8), 3);
    EXPECT_EQ(out[3], u'#') << "an explicit length adds no terminator";
}

TEST_F(CodePageTest, WideCharToMultiByteSizing) {
    char out[8];
    // The euro sign is one byte in 1252.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u20ACc", -1, nullptr, 0, nullptr, nullptr), 4);

    SetLastError(0);
    // Four bytes are needed, 61 80 63 00, and there is room for three.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u20ACc", -1, out, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    std::fill(std::begin(out), std::end(out), '#');
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, u"a\u20ACc", -1, out, 4, nullptr, nullptr), 4);
    // The letter c is written as \x63 because a hex escape takes in every hex digit that follows;
    // \x80c would be read as one escape.
    EXPECT_EQ(std::string(out, 5), std::string("a\x80\x63\0#", 5));
}

// ---- 932 -------------------------------------------------------------------

TEST_F(CodePageTest, CurrentCodePagesFollowTheConfiguration) {
    USHORT oem = 0;
    USHORT ansi = 0;
    // Before any SetCodePages call, these are the values the reset leaves: 437 for OEM and 1252
    // for ANSI.
    EngGetCurrentCodePage(&oem, &ansi);
    EXPECT_EQ(oem, 437);
    EXPECT_EQ(ansi, 1252);
    standin::SetCodePages(932, 932);
    EngGetCurrentCodePage(&oem, &ansi);
    EXPECT_EQ(oem, 932);
    EXPECT_EQ(ansi, 932);
}

TEST_F(CodePageTest, KanaThrough932) {
    standin::SetCodePages(932, 932);
    // Hiragana A is double-byte, half-width katakana A single-byte.
    const std::u16string wide = u"\u3042\uFF71A";
    const std::string narrow = "\x82\xA0\xB1\x41";
    // CP_ACP now means 932, so both rounds must produce the same bytes.
    for (UINT cp : {UINT{932}, CP_ACP}) {
        char out[8] = {};
        // Three units become four bytes: 82 A0 for the hiragana, B1 for the katakana and 41 for
        // the letter A.
        ASSERT_EQ(WideCharToMultiByte(cp, 0, wide.data(), 3, out, sizeof(out), nullptr, nullptr), 4);
        EXPECT_EQ(std::string(out, 4), narrow);

        char16_t back[8] = {};
        ASSERT_EQ(MultiByteToWideChar(cp, 0, narrow.data(), 4, back, 8), 3);
        EXPECT_EQ(std::u16string(back, 3), wide);
    }
    // A lone lead byte is invalid input.
    char16_t lone = 0;
    // The call still succeeds with one unit; the incomplete character becomes a question mark and
    // is not reported as an error.
    ASSERT_EQ(MultiByteToWideChar(932, 0, "\x82", 1, &lone, 1), 1);
    EXPECT_EQ(lone, u'?');
}

// Every double-byte code: the unit the system converter gives that pair
// alone, '?' where it gives none; every unit encodes back to the lowest code
// that decodes to it (single bytes before double bytes). Rows with gaps,
// such as 0x85 and 0xEB, and the row ends are where a table built a row at
// a time could shift.
TEST_F(CodePageTest, EveryDoubleByteCodeOf932AsTheSystemConverterHasIt) {
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    ASSERT_NE(cd, reinterpret_cast<iconv_t>(-1));
    std::map<char16_t, unsigned> firstCode;
    for (unsigned b = 1; b < 256; ++b) {
        const char narrow = static_cast<char>(b);
        char16_t unit = 0;
        if (MultiByteToWideChar(932, 0, &narrow, 1, &unit, 1) == 1 && unit != u'?') {
            firstCode.emplace(unit, b);
        }
    }
    int assigned = 0;
    int gaps = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) {
            continue;
        }
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
            char in[2] = {pair[0], pair[1]};
            char out[8] = {};
            char* inPtr = in;
            char* outPtr = out;
            std::size_t inLeft = 2;
            std::size_t outLeft = sizeof(out);
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            const bool one = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1) &&
                             inLeft == 0 && sizeof(out) - outLeft == 2;
            char16_t expected = u'?';
            if (one) {
                std::memcpy(&expected, out, 2);
                ++assigned;
                firstCode.emplace(expected, lead << 8 | trail);
            } else {
                ++gaps;
            }
            char16_t got[2] = {};
            const int units = MultiByteToWideChar(932, 0, pair, 2, got, 2);
            // An unassigned pair is one '?' for the lead byte and the trail
            // byte read alone.
            ASSERT_EQ(units, one ? 1 : 2) << std::hex << lead << " " << trail;
            ASSERT_EQ(got[0], expected) << std::hex << lead << " " << trail;
        }
    }
    iconv_close(cd);
    EXPECT_GT(assigned, 7000);
    EXPECT_GT(gaps, 1000);
    for (const auto& [unit, code] : firstCode) {
        char back[4] = {};
        const int n = WideCharToMultiByte(932, 0, &unit, 1, back, sizeof(back), nullptr, nullptr);
        const unsigned gotCode = n == 1
                                     ? static_cast<unsigned char>(back[0])
                                     : (static_cast<unsigned char>(back[0]) << 8 | static_cast<unsigned char>(back[1]));
        ASSERT_EQ(gotCode, code) << std::hex << static_cast<unsigned>(unit);
    }
}

// ---- Engine conversions ---------------------------------------------------

TEST_F(CodePageTest, EngWideCharToMultiByteCountsBytes) {
    struct Case {
        UINT codePage;
        std::u16string text;
        INT room;
        // Failure is -1 here, whereas WideCharToMultiByte answers 0.
        INT expected;
        std::string bytes;
    };
    const Case cases[] = {
        {1252, u"A\u20AC", 8, 2, "A\x80"},
        {0, u"A\u20AC", 8, 2, "A\x80"},
        {932, u"\u3042A", 8, 3, "\x82\xA0\x41"},
        {932, u"\u3042", 2, 2, "\x82\xA0"},
        // Unmappable is no failure.
        {1252, u"\u0E01", 8, 1, "?"},
        {932, u"\uAC00", 8, 1, "?"},
        // Too little room, or a code page that is never converted.
        {932, u"\u3042", 1, -1, ""},
        {1252, u"abc", 2, -1, ""},
        {437, u"A", 8, -1, ""},
        {850, u"A", 8, -1, ""},
    };
    for (const Case& c : cases) {
        char out[8];
        std::fill(std::begin(out), std::end(out), '#');
        // The source length is in bytes, so the number of units is doubled: the two units of the
        // first case are passed as 4.
        INT n = EngWideCharToMultiByte(c.codePage, c.text.data(), static_cast<INT>(c.text.size() * 2), out, c.room);
        EXPECT_EQ(n, c.expected) << "code page " << c.codePage;
        EXPECT_EQ(std::string(out, c.bytes.size()), c.bytes) << "code page " << c.codePage;
        // Nothing beyond the count: no terminator, and nothing at all on failure.
        EXPECT_EQ(out[c.bytes.size()], '#') << "code page " << c.codePage;
    }
}

// The whole result is 41 82 A0 42. Too little room shortens the output at a character boundary
// here, where EngWideCharToMultiByte fails outright.
TEST_F(CodePageTest, EngUnicodeToMultiByteNeverSplitsADoubleByteCharacter) {
    standin::SetCodePages(932, 932);
    const std::u16string text = u"A\u3042B";
    struct Case {
        ULONG room;
        ULONG written;
    };
    // Room 2 has space for half of the hiragana only; it is left out whole.
    for (Case c : {Case{1, 1}, Case{2, 1}, Case{3, 3}, Case{4, 4}, Case{8, 4}}) {
        char out[8];
        std::fill(std::begin(out), std::end(out), '#');
        // 99 is not an expected count, so a call that did not store one would be noticed.
        ULONG written = 99;
        EngUnicodeToMultiByteN(out, c.room, &written, text.data(), static_cast<ULONG>(text.size() * 2));
        EXPECT_EQ(written, c.written) << "room " << c.room;
        // The length argument cuts the full result down to the written prefix, so one literal
        // serves every room size.
        EXPECT_EQ(std::string(out, written), std::string("A\x82\xA0\x42", written)) << "room " << c.room;
        EXPECT_EQ(out[written], '#') << "room " << c.room;
    }
}

TEST_F(CodePageTest, EngUnicodeToMultiByteMarksUnmappableCharacters) {
    const std::u16string text = u"a\u0E01\u20AC";
    char out[4] = {};
    ULONG written = 99;
    EngUnicodeToMultiByteN(out, sizeof(out), &written, text.data(), static_cast<ULONG>(text.size() * 2));
    // Three units, passed as 6 bytes, give three bytes; the unmappable Thai character in the
    // middle becomes a question mark and the conversion goes on to the euro sign.
    ASSERT_EQ(written, 3u);
    EXPECT_EQ(std::string(out, 3), "a?\x80");
}

TEST_F(CodePageTest, EngMultiByteToUnicodeNStopsAtTheRoom) {
    char16_t out[4];
    std::fill(std::begin(out), std::end(out), u'#');
    ULONG written = 99;
    // The room is counted in bytes, so 4 holds two units and the third input byte is dropped. The
    // written count is in bytes as well: 4, not 2.
    EngMultiByteToUnicodeN(out, 4, &written, "\x80\x62\x63", 3);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(std::u16string(out, 3), u"\u20ACb#");

    standin::SetCodePages(932, 932);
    std::fill(std::begin(out), std::end(out), u'#');
    // Here the room of 8 bytes is not the limit: the double-byte character and the letter make two
    // units, which is again 4 bytes.
    EngMultiByteToUnicodeN(out, sizeof(out), &written, "\x82\xA0\x41", 3);
    EXPECT_EQ(written, 4u);
    EXPECT_EQ(std::u16string(out, 3), u"\u3042A#");
}

// ---- Glyph sets --------------------------------------------------------------

struct GlyphSetFree {
    // The set comes from the engine as one allocation, so it goes back through EngFreeMem and not
    // through delete.
    void operator()(FD_GLYPHSET* set) const { EngFreeMem(set); }
};
using GlyphSetPtr = std::unique_ptr<FD_GLYPHSET, GlyphSetFree>;

// Checks the shape every glyph set must have and returns each handle's
// character.
std::map<HGLYPH, char16_t> CheckShape(const FD_GLYPHSET& set) {
    std::map<HGLYPH, char16_t> glyphs;
    EXPECT_EQ(set.flAccel, 0u);
    EXPECT_GT(set.cRuns, 0u);
    const auto* begin = reinterpret_cast<const unsigned char*>(&set);
    const auto* end = begin + set.cjThis;
    ULONG total = 0;
    for (ULONG r = 0; r < set.cRuns; ++r) {
        // Indexing starts from the address of the first element, because the runs after it
        // continue past the array as it is declared.
        const WCRUN& run = (&set.awcrun[0])[r];
        EXPECT_GT(run.cGlyphs, 0u) << "run " << r;
        if (r + 1 < set.cRuns) {
            // Sorted, and adjacent values would have been merged.
            EXPECT_LT(run.wcLow + run.cGlyphs, (&set.awcrun[0])[r + 1].wcLow) << "run " << r;
        }
        // The handles have to lie within the cjThis bytes of the set itself, since freeing the set
        // is a single call that covers them too.
        const auto* handles = reinterpret_cast<const unsigned char*>(run.phg);
        EXPECT_TRUE(handles >= begin && handles + run.cGlyphs * sizeof(HGLYPH) <= end)
            << "run " << r << " points outside the block";
        for (USHORT i = 0; i < run.cGlyphs; ++i) {
            // emplace reports false when the handle is already there, which catches a byte listed
            // in two runs.
            EXPECT_TRUE(glyphs.emplace(run.phg[i], static_cast<char16_t>(run.wcLow + i)).second)
                << "handle " << run.phg[i] << " twice";
        }
        total += run.cGlyphs;
    }
    // The count in the header must equal the sum of the run lengths.
    EXPECT_EQ(total, set.cGlyphsSupported);
    return glyphs;
}

// Handles in these sets are byte values, so converting the byte gives the character its glyph
// should have. It uses the active code page, which must be the one the set was built for.
char16_t DecodeByte(HGLYPH byte) {
    const char narrow = static_cast<char>(byte);
    char16_t wide = 0;
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, &narrow, 1, &wide, 1), 1);
    return wide;
}

TEST_F(CodePageTest, GlyphSetOf1252CoversEveryByte) {
    const long sets = standin::LiveCount(standin::Account::GlyphSets);
    // The arguments are the code page, the first byte and the number of bytes, so this asks for 0
    // to 255 of the active page.
    GlyphSetPtr set(EngComputeGlyphSet(0, 0, 256));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(standin::LiveCount(standin::Account::GlyphSets), sets + 1);

    EXPECT_EQ(set->cGlyphsSupported, 256u);
    std::map<HGLYPH, char16_t> glyphs = CheckShape(*set);
    ASSERT_EQ(glyphs.size(), 256u);
    for (const auto& [handle, unit] : glyphs) {
        ASSERT_LT(handle, 256u);
        EXPECT_EQ(unit, DecodeByte(handle)) << "handle " << handle;
    }
    const WCRUN& first = set->awcrun[0];
    EXPECT_EQ(first.wcLow, 0u);
    EXPECT_EQ(first.phg[0], 0u);
    const WCRUN& last = (&set->awcrun[0])[set->cRuns - 1];
    // Runs are ordered by character and not by byte: the highest character in 1252 is U+2122,
    // which is byte 0x99, so that handle ends the last run although larger bytes exist.
    EXPECT_EQ(last.wcLow + last.cGlyphs - 1, 0x2122);
    EXPECT_EQ(last.phg[last.cGlyphs - 1], 0x99u);

    // Freed here and not at the end of the scope, so that the account can be seen to return to its
    // earlier count.
    set.reset();
    EXPECT_EQ(standin::LiveCount(standin::Account::GlyphSets), sets);
}

TEST_F(CodePageTest, GlyphSetOfAPartialRange) {
    // Three bytes from 0x41 are A, B and C. Their characters are adjacent, so they share one run
    // with the handles 0x41 to 0x43.
    GlyphSetPtr set(EngComputeGlyphSet(1252, 0x41, 3));
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(set->cRuns, 1u);
    EXPECT_EQ(set->awcrun[0].wcLow, u'A');
    ASSERT_EQ(set->awcrun[0].cGlyphs, 3u);
    EXPECT_EQ(set->awcrun[0].phg[2], 0x43u);
}

TEST_F(CodePageTest, GlyphSetOf932LeavesOutLeadBytes) {
    standin::SetCodePages(932, 932);
    GlyphSetPtr set(EngComputeGlyphSet(0, 0, 256));
    ASSERT_NE(set, nullptr);
    std::map<HGLYPH, char16_t> glyphs = CheckShape(*set);
    EXPECT_EQ(glyphs.size(), set->cGlyphsSupported);
    for (const auto& [handle, unit] : glyphs) {
        // These two ranges start double-byte characters in 932; alone such a byte stands for no
        // character and must have no handle.
        const bool lead = (handle >= 0x81 && handle <= 0x9F) || (handle >= 0xE0 && handle <= 0xFC);
        EXPECT_FALSE(lead) << "lead byte " << handle;
        EXPECT_EQ(unit, DecodeByte(handle)) << "handle " << handle;
    }
    // ASCII and the half-width katakana are single bytes.
    for (HGLYPH b = 0x20; b < 0x7F; ++b) {
        EXPECT_EQ(glyphs.count(b), 1u) << "byte " << b;
    }
    for (HGLYPH b = 0xA1; b <= 0xDF; ++b) {
        EXPECT_EQ(glyphs.count(b), 1u) << "byte " << b;
    }
    // Half-width katakana keep their order from byte 0xA1 at U+FF61, so 0xB1, which is 0x10
    // further on, is U+FF71. A missing handle would read as 0 here and fail too.
    EXPECT_EQ(glyphs[0xB1], u'\uFF71');
}

TEST_F(CodePageTest, GlyphSetFault) {
    // The number picks the call that fails, counted from now: the first succeeds, the second
    // returns null and the third succeeds again.
    standin::ArmFault(standin::Fault::GlyphSet, 2);
    GlyphSetPtr first(EngComputeGlyphSet(0, 0, 256));
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(EngComputeGlyphSet(0, 0, 256), nullptr);
    GlyphSetPtr third(EngComputeGlyphSet(0, 0, 256));
    EXPECT_NE(third, nullptr);
    // Only the two sets that were made are live.
    const long start = before_.counts[static_cast<int>(standin::Account::GlyphSets)];
    // The starting count comes from the snapshot taken in SetUp; the failed call must not add to
    // it.
    EXPECT_EQ(standin::LiveCount(standin::Account::GlyphSets), start + 2);
}

}  // namespace
