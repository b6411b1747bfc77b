// The command formatter and the small helpers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "common/helpers.h"
#include "common/sprintf.h"
#include "common/wide_rect.h"
#include "platform/standin.h"

namespace {

using vdra::DrvSprintf;

// Returns the formatted text so that a table row can compare whole strings. A refusal is -1, which
// is swapped for a marker text because casting it to size_t would give a huge length.
template <typename... Args>
std::string Format(const char* format, const Args&... args) {
    char buffer[128];
    LONG n = DrvSprintf(buffer, format, args...);
    // The result has to be the length without the terminator, so a refusal fails here as well: -1
    // matches no string length.
    EXPECT_EQ(n, static_cast<LONG>(std::strlen(buffer))) << format;
    return n < 0 ? "<error>" : std::string(buffer, static_cast<std::size_t>(n));
}

TEST(DrvSprintf, Conversions) {
    struct Case {
        std::string got;
        const char* expected;
    };
    // The rows pin the odd rules. %l is complete by itself, so "%ld" with 4 gives "4d". Hex is
    // padded to two digits only, so 5 gives "05" but 291 (0x123) stays "123". %c keeps the low
    // byte, so 0x142 prints as 0x42, "B".
    const Case cases[] = {
        {Format("\x1b*p%dX", -12), "\x1b*p-12X"},
        {Format("%d", 0), "0"},
        {Format("%l,%l", 7, -3), "7,-3"},
        {Format("%d", INT32_MIN), "-2147483648"},
        {Format("%u", 0xFFFFFFFFu), "4294967295"},
        {Format("%x", 0), "00"},
        {Format("%x", 5), "05"},
        {Format("%X", 2748), "ABC"},
        {Format("%x", 291), "123"},
        {Format("%x", 16777216), "1000000"},
        {Format("%X", 0xFFFFFFFFu), "FFFFFFFF"},
        {Format("%c%c", 'A', 0x142), "AB"},
        {Format("%s|%s", "abc", ""), "abc|"},
        {Format("%b %b", 0, 5), "false true"},
        {Format("100%%"), "100%"},
        {Format("end%"), "end"},
        {Format("%q"), "q"},
        {Format("%ld", 4), "4d"},
        // Integer conversions take the low 32 bits.
        {Format("%d", std::int64_t{0x100000005}), "5"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.got, c.expected);
    }
    char buffer[16];
    // ESC counts as one byte: ESC, *, p, -, 1, 2 and X make 7.
    EXPECT_EQ(DrvSprintf(buffer, "\x1b*p%dX", -12), 7);
}

TEST(DrvSprintf, FixedPointFractionsRoundHalfUp) {
    // The argument counts 256ths: 11328 / 256 = 44.25.
    EXPECT_EQ(Format("%f", 11328), "44.25");
    EXPECT_EQ(Format("%f", 255), "0.996");
    EXPECT_EQ(Format("%f", 0), "0");
    EXPECT_EQ(Format("%f", 4480), "17.5");
    EXPECT_EQ(Format("%f", 4608), "18");
    EXPECT_EQ(Format("%f", -384), "-1.5");
    EXPECT_EQ(Format("%f", 1), "0.004");
    EXPECT_EQ(Format("%f", 16), "0.063") << "ties round up, not to even";
    // The magnitude of INT32_MIN does not fit a signed 32-bit value, so negating it first would
    // overflow.
    EXPECT_EQ(Format("%f", INT32_MIN), "-8388608");
    // Every fraction: the thousandths rounded half up, trailing zeros dropped.
    for (int f = 1; f < 256; ++f) {
        // Adding half the divisor rounds half up: 16 gives 16128 / 256 = 63. The largest fraction,
        // 255, gives 996, so no carry into the whole part occurs.
        int thousandths = (f * 1000 + 128) / 256;
        // Adding 1000 and dropping the first digit keeps leading zeros: 63 becomes "1063", then
        // "063".
        std::string digits = std::to_string(1000 + thousandths).substr(1);
        while (!digits.empty() && digits.back() == '0') {
            digits.pop_back();
        }
        EXPECT_EQ(Format("%f", 3 * 256 + f), "3." + digits) << f;
    }
}

TEST(DrvSprintf, RefusesWhatItCannotFormat) {
    char small[6];
    // The full text needs nine bytes with its terminator; five characters and a terminator fit in
    // six.
    EXPECT_EQ(DrvSprintf(small, "%d%d", 1234, 5678), -1);
    EXPECT_EQ(std::string(small), "12345") << "a terminated prefix";
    char buffer[32];
    EXPECT_EQ(DrvSprintf(buffer, "%d %d", 1), -1) << "missing argument";
    EXPECT_EQ(DrvSprintf(buffer, "%s", 5), -1) << "wrong kind";
    EXPECT_EQ(DrvSprintf(buffer, "%d", "text"), -1) << "wrong kind";
    const char* none = nullptr;
    // A null string prints as nothing, which leaves the two brackets.
    EXPECT_EQ(DrvSprintf(buffer, "[%s]", none), 2);
    char exact[4];
    // Three characters and the terminator fill the array exactly; one more is refused.
    EXPECT_EQ(DrvSprintf(exact, "abc"), 3);
    EXPECT_EQ(DrvSprintf(exact, "abcd"), -1);
}

TEST(IntersectRectl, EmptyWhenTheyDoNotOverlap) {
    RECTL touching = vdra::IntersectRectl(RECTL{0, 0, 10, 10}, RECTL{10, 0, 20, 10});
    // Right and bottom edges are exclusive, so sharing x = 10 is no overlap. The OR is 0 only if
    // all four fields are.
    EXPECT_EQ(touching.left | touching.top | touching.right | touching.bottom, 0);
    RECTL overlap = vdra::IntersectRectl(RECTL{0, 0, 10, 10}, RECTL{5, 5, 20, 20});
    EXPECT_EQ(overlap.left, 5);
    EXPECT_EQ(overlap.top, 5);
    EXPECT_EQ(overlap.right, 10);
    EXPECT_EQ(overlap.bottom, 10);
    RECTL stacked = vdra::IntersectRectl(RECTL{0, 0, 10, 10}, RECTL{0, 10, 10, 20});
    EXPECT_EQ(stacked.right, 0);
}

TEST(GetVectorLength, IsTheCeilingOfTheLength) {
    EXPECT_EQ(vdra::GetVectorLength(3, 4), 5);
    EXPECT_EQ(vdra::GetVectorLength(1, 1), 2);
    EXPECT_EQ(vdra::GetVectorLength(0, -7), 7);
    EXPECT_EQ(vdra::GetVectorLength(-9, 0), 9);
    EXPECT_EQ(vdra::GetVectorLength(0, 0), 0);
    for (LONG x = -300; x <= 300; x += 7) {
        for (LONG y = -300; y <= 300; y += 3) {
            long long sum = static_cast<long long>(x) * x + static_cast<long long>(y) * y;
            LONG r = vdra::GetVectorLength(x, y);
            ASSERT_GE(static_cast<long long>(r) * r, sum) << x << "," << y;
            // Together the two bounds define the ceiling: r squared reaches the sum and (r - 1)
            // squared stays below it.
            ASSERT_LT(static_cast<long long>(r - 1) * (r - 1), sum + (r == 0 ? 1 : 0)) << x << "," << y;
        }
    }
    // Beyond what 32-bit squares hold.
    EXPECT_EQ(vdra::GetVectorLength(100000, 100000), 141422);
    // The true length, 2147483648, is one more than a LONG holds, so the result stops at
    // INT32_MAX.
    EXPECT_EQ(vdra::GetVectorLength(INT32_MIN, 0), INT32_MAX);
    EXPECT_EQ(vdra::GetVectorLength(INT32_MAX, INT32_MAX), INT32_MAX);
}

TEST(WStrCopyPad, KeepsCountLessOneAndFillsTheField) {
    std::u16string forty(40, u'x');
    WCHAR field[32];
    // The filler makes a missing terminator or an unpadded cell show up.
    std::fill(std::begin(field), std::end(field), u'#');
    vdra::WStrCopyPad(field, forty.c_str(), 32);
    EXPECT_EQ(std::u16string(field), std::u16string(31, u'x'));
    WCHAR padded[8];
    std::fill(std::begin(padded), std::end(padded), u'#');
    vdra::WStrCopyPad(padded, u"ab", 8);
    for (int i = 2; i < 8; ++i) {
        EXPECT_EQ(padded[i], 0) << i;
    }
    vdra::WStrCopyPad(padded, u"ab", 0);  // nothing to write into
    EXPECT_EQ(padded[0], u'a');
}

TEST(CodePageText, ConvertsWithinTheRoomGiven) {
    standin::ResetForTest();
    WCHAR wide[8];
    EXPECT_TRUE(vdra::AnsiToWide(wide, 8, "A\x80z"));
    EXPECT_EQ(std::u16string(wide), u"A\u20ACz");
    // Four characters need five cells with the terminator.
    EXPECT_FALSE(vdra::AnsiToWide(wide, 3, "abcd"));
    char narrow[8];
    EXPECT_TRUE(vdra::WideToAnsi(narrow, 8, u"C:\\x\u20AC"));
    EXPECT_EQ(std::string(narrow), "C:\\x\x80");
    EXPECT_FALSE(vdra::WideToAnsi(narrow, 8, u"\u0E01")) << "no character may stand in for another";
    EXPECT_FALSE(vdra::WideToAnsi(narrow, 3, u"abcd"));
}

}  // namespace
