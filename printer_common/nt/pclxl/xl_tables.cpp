// The operator and attribute validity tables, built from their id ranges.
#include <array>
#include <cstddef>

#include "xl_stream.h"
#include "xl_wire.h"

namespace vdra::pclxl {
namespace {

// Both ends are inclusive, so a single id is written with first equal to last, as in {0x91, 0x91}.
struct IdRange {
    BYTE first;
    BYTE last;
};

// The ids a class 2.0 stream may carry, in ascending order.
constexpr IdRange kOperatorRanges[] = {
    {0x41, 0x44}, {0x46, 0x4C}, {0x4F, 0x56}, {0x5B, 0x82}, {0x84, 0x86}, {0x91, 0x91}, {0x93, 0x93},
    {0x95, 0x99}, {0x9B, 0x9B}, {0x9D, 0xA3}, {0xA8, 0xAA}, {0xB0, 0xB6}, {0xB8, 0xB9}, {0xBF, 0xBF},
};

constexpr IdRange kAttributeRanges[] = {
    {0x01, 0x1C}, {0x21, 0x2D}, {0x2F, 0x36}, {0x41, 0x54}, {0x61, 0x69}, {0x6B, 0x73},
    {0x81, 0x82}, {0x86, 0x86}, {0x88, 0x8C}, {0x8F, 0x8F}, {0x91, 0xAD}, {0xAF, 0xB1},
};

template <std::size_t N>
constexpr std::array<BYTE, 256> BuildTable(const IdRange (&ranges)[N]) {
    std::array<BYTE, 256> table{};
    for (const IdRange& range : ranges) {
        // The counter is wider than BYTE: with a last of 0xFF, a BYTE counter would wrap to 0 and
        // the loop would not end.
        for (unsigned id = range.first; id <= range.last; ++id) {
            table[id] = static_cast<BYTE>(id);
        }
    }
    return table;
}

constexpr std::size_t CountAccepted(const std::array<BYTE, 256>& table) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < table.size(); ++i) {
        if (table[i] != 0) {
            ++n;
        }
    }
    return n;
}

template <std::size_t N>
constexpr bool AllAccepted(const std::array<BYTE, 256>& table, const BYTE (&ids)[N]) {
    for (BYTE id : ids) {
        if (table[id] != id) {
            return false;
        }
    }
    return true;
}

template <std::size_t N>
constexpr bool Ascending(const BYTE (&ids)[N]) {
    for (std::size_t i = 1; i < N; ++i) {
        if (ids[i - 1] >= ids[i]) {
            return false;
        }
    }
    return true;
}

template <std::size_t N, std::size_t M>
constexpr bool Within(const BYTE (&subset)[N], const BYTE (&ids)[M]) {
    for (BYTE id : subset) {
        bool found = false;
        for (BYTE other : ids) {
            found = found || other == id;
        }
        if (!found) {
            return false;
        }
    }
    return true;
}

// The language lists name each id once, and the driver writes only ids of
// the language.
static_assert(Ascending(kLanguageOperators) && Ascending(kLanguageAttributes));
static_assert(Within(kDriverOperators, kLanguageOperators) && Within(kDriverAttributes, kLanguageAttributes));

constexpr std::array<BYTE, 256> kOperators = BuildTable(kOperatorRanges);
constexpr std::array<BYTE, 256> kAttributes = BuildTable(kAttributeRanges);

// The totals catch a slip in a range: widening {0x84, 0x86} by one id gives 91 and stops the
// build. A deliberate change to the ranges must change the total with it.
static_assert(CountAccepted(kOperators) == 90);
static_assert(CountAccepted(kAttributes) == 128);
static_assert(AllAccepted(kOperators, kDriverOperators));
static_assert(AllAccepted(kAttributes, kDriverAttributes));

}  // namespace

// Constant-initialised copies of the checked tables.
constinit const std::array<BYTE, 256> XLOperatorTable = kOperators;
// The extern declarations in xl_stream.h give these const arrays external linkage; without that
// include they would be local to this file.
constinit const std::array<BYTE, 256> XLAttributeTable = kAttributes;

}  // namespace vdra::pclxl
