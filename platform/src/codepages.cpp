// Code pages 1252 and 932, and the conversion calls built on them.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "internal.h"
#include "platform/engine.h"
#include "platform/standin.h"
#include "platform/system.h"

namespace {

// Converts between bytes and UTF-16 units through two tables that are built once, on the first
// lookup, and shared by all the conversion calls. Each call picks its table with Lookup, then runs
// Decode over the bytes or EncodeUnit over each unit, and differs from its siblings mainly in how
// it measures lengths and reports failure or truncation. The glyph set builder reads the same
// tables to group single-byte characters into runs of consecutive Unicode values. The two code
// page numbers are process-wide, and the ANSI one decides what CP_ACP means at the time of each
// call.
USHORT gOemCodePage = 437;
USHORT gAnsiCodePage = 1252;

// 0x80..0x9F of code page 1252. The five bytes the code page leaves
// unassigned map to the C1 controls of the same value so that every byte
// converts.
constexpr std::array<char16_t, 32> k1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Flat tables indexed by code and by unit, with no allocation per entry and
// nothing to look up or tear down. A code page's double bytes are decoded
// the first time one is asked for, or a unit without a single byte: a job
// that converts only single bytes never pays for them.
struct CodePage {
    // Decoding: single bytes, and double bytes when lead[b] is set.
    std::array<char16_t, 256> single{};
    std::array<bool, 256> singleValid{};
    std::array<bool, 256> lead{};
    // unit -> byte, where singleEncodes is set; the first byte that decodes
    // to a unit is the one it encodes to.
    std::vector<std::uint8_t> singleEncode = std::vector<std::uint8_t>(0x10000);
    std::vector<bool> singleEncodes = std::vector<bool>(0x10000);
    // Fills the double-byte tables; null for a code page without lead bytes.
    void (*buildDoubles)(const CodePage&) = nullptr;

    void AddSingle(unsigned char byte, char16_t unit) {
        single[byte] = unit;
        singleValid[byte] = true;
        if (!singleEncodes[unit]) {
            singleEncodes[unit] = true;
            singleEncode[unit] = byte;
        }
    }

    // (lead << 8 | trail) -> unit, 0 where the pair has none.
    char16_t Double(std::uint16_t code) const {
        EnsureDoubles();
        return doubles.empty() ? u'\0' : doubles[code];
    }
    // unit -> (lead << 8 | trail), 0 where none decodes to it; the lowest
    // code that does is the one it encodes to.
    std::uint16_t DoubleEncode(char16_t unit) const {
        EnsureDoubles();
        return doubleEncode.empty() ? 0 : doubleEncode[unit];
    }

    // Written once, by buildDoubles, under doublesOnce.
    mutable std::once_flag doublesOnce;
    mutable std::vector<char16_t> doubles;
    mutable std::vector<std::uint16_t> doubleEncode;

private:
    void EnsureDoubles() const {
        if (buildDoubles != nullptr) {
            std::call_once(doublesOnce, buildDoubles, *this);
        }
    }
};

std::unique_ptr<CodePage> Build1252() {
    auto page = std::make_unique<CodePage>();
    CodePage& cp = *page;
    for (int b = 0; b < 256; ++b) {
        char16_t unit = (b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : static_cast<char16_t>(b);
        cp.AddSingle(static_cast<unsigned char>(b), unit);
    }
    return page;
}

// Decodes one byte sequence with the system converter; 0 when it does not
// give exactly one UTF-16 unit.
char16_t DecodeWithIconv(iconv_t cd, const unsigned char* bytes, std::size_t count) {
    char in[2];
    std::memcpy(in, bytes, count);
    char out[8];
    char* inPtr = in;
    char* outPtr = out;
    std::size_t inLeft = count;
    std::size_t outLeft = sizeof(out);
    // Puts the converter back in its initial state, so that a sequence rejected earlier cannot
    // affect this one.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Exactly two output bytes means one UTF-16 unit. A surrogate pair would give four and is
    // rejected, since the tables hold a single unit per code.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) || inLeft != 0 ||
        sizeof(out) - outLeft != 2) {
        return 0;
    }
    char16_t unit;
    std::memcpy(&unit, out, 2);
    return unit;
}

// Decodes every pair of one lead byte (trail bytes 0x40..0xFC but 0x7F)
// into cp: as few converter calls as the row's invalid pairs allow, each
// pair getting what converting it alone would give. A stretch whose output
// is not one unit per pair is decoded pair by pair.
void DecodeRow(iconv_t cd, unsigned char leadByte, const CodePage& cp) {
    std::array<unsigned char, 2 * 188> in{};
    std::size_t pairs = 0;
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
        if (trail != 0x7F) {
            in[2 * pairs] = leadByte;
            in[2 * pairs + 1] = static_cast<unsigned char>(trail);
            ++pairs;
        }
    }
    auto record = [&](std::size_t pair, char16_t unit) {
        if (unit != 0) {
            auto code = static_cast<std::uint16_t>(leadByte << 8 | in[2 * pair + 1]);
            cp.doubles[code] = unit;
            if (cp.doubleEncode[unit] == 0) {
                cp.doubleEncode[unit] = code;
            }
        }
    };
    std::size_t next = 0;
    while (next < pairs) {
        std::array<char16_t, 188> out{};
        char* inPtr = reinterpret_cast<char*>(in.data() + 2 * next);
        char* outPtr = reinterpret_cast<char*>(out.data());
        std::size_t inLeft = 2 * (pairs - next);
        std::size_t outLeft = sizeof(out);
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        const bool stopped = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1);
        const std::size_t consumed = 2 * (pairs - next) - inLeft;
        const std::size_t units = (sizeof(out) - outLeft) / sizeof(char16_t);
        const std::size_t done = consumed / 2;
        if (consumed % 2 == 0 && units == done && (sizeof(out) - outLeft) % sizeof(char16_t) == 0) {
            for (std::size_t i = 0; i < done; ++i) {
                char16_t unit;
                std::memcpy(&unit, out.data() + i, sizeof(unit));
                record(next + i, unit);
            }
        } else {
            for (std::size_t i = 0; i < (consumed + 1) / 2; ++i) {
                record(next + i, DecodeWithIconv(cd, in.data() + 2 * (next + i), 2));
            }
        }
        next += (consumed + 1) / 2;
        if (stopped && consumed % 2 == 0 && next < pairs) {
            // The pair it stopped at: as alone.
            record(next, DecodeWithIconv(cd, in.data() + 2 * next, 2));
            ++next;
        }
    }
}

void Build932Doubles(const CodePage& cp) {
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return;
    }
    cp.doubles.assign(0x10000, u'\0');
    cp.doubleEncode.assign(0x10000, 0);
    for (int leadByte = 0x81; leadByte <= 0xFC; ++leadByte) {
        if (cp.lead[leadByte]) {
            DecodeRow(cd, static_cast<unsigned char>(leadByte), cp);
        }
    }
    iconv_close(cd);
}

std::unique_ptr<CodePage> Build932() {
    auto page = std::make_unique<CodePage>();
    CodePage& cp = *page;
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return page;
    }
    for (int b = 0; b < 256; ++b) {
        bool isLead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (isLead) {
            cp.lead[b] = true;
            continue;
        }
        unsigned char byte = static_cast<unsigned char>(b);
        char16_t unit = b == 0 ? u'\0' : DecodeWithIconv(cd, &byte, 1);
        if (b == 0 || unit != 0) {
            cp.AddSingle(byte, unit);
        }
    }
    iconv_close(cd);
    cp.buildDoubles = Build932Doubles;
    return page;
}

const CodePage* Lookup(UINT codePage) {
    static const std::unique_ptr<CodePage> cp1252 = Build1252();
    static const std::unique_ptr<CodePage> cp932 = Build932();
    if (codePage == CP_ACP) {
        codePage = gAnsiCodePage;
    }
    if (codePage == 1252) {
        return cp1252.get();
    }
    if (codePage == 932) {
        return cp932.get();
    }
    return nullptr;
}

// Decodes up to byteCount bytes; invalid input becomes '?'.
std::u16string Decode(const CodePage& cp, const unsigned char* bytes, std::size_t byteCount) {
    std::u16string out;
    for (std::size_t i = 0; i < byteCount; ++i) {
        unsigned char b = bytes[i];
        if (cp.lead[b]) {
            if (i + 1 < byteCount) {
                const char16_t unit = cp.Double(static_cast<std::uint16_t>(b << 8 | bytes[i + 1]));
                if (unit != 0) {
                    out.push_back(unit);
                    ++i;
                    continue;
                }
            }
            out.push_back(u'?');
            continue;
        }
        out.push_back(cp.singleValid[b] ? cp.single[b] : u'?');
    }
    return out;
}

// Encodes one unit: one or two bytes; '?' (or the given default) when it has
// no mapping.
std::string EncodeUnit(const CodePage& cp, char16_t unit, const char* defaultChar, bool& usedDefault) {
    if (cp.singleEncodes[unit]) {
        return std::string(1, static_cast<char>(cp.singleEncode[unit]));
    }
    if (const std::uint16_t code = cp.DoubleEncode(unit); code != 0) {
        return std::string{static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
    }
    usedDefault = true;
    return std::string(1, defaultChar != nullptr ? *defaultChar : '?');
}

std::size_t WideLength(LPCWSTR text) {
    std::size_t n = 0;
    while (text[n] != 0) {
        ++n;
    }
    return n;
}

}  // namespace

namespace standin {

// Numbers are stored unchecked. With an ANSI page that Lookup does not support, calls using CP_ACP
// fail or write nothing.
void SetCodePages(USHORT oem, USHORT ansi) {
    gOemCodePage = oem;
    gAnsiCodePage = ansi;
}

USHORT AnsiCodePage() { return gAnsiCodePage; }

}  // namespace standin

void EngGetCurrentCodePage(USHORT* pOemCodePage, USHORT* pAnsiCodePage) {
    if (pOemCodePage != nullptr) {
        *pOemCodePage = gOemCodePage;
    }
    if (pAnsiCodePage != nullptr) {
        *pAnsiCodePage = gAnsiCodePage;
    }
}

INT MultiByteToWideChar(UINT codePage, DWORD /*dwFlags*/, const char* lpMultiByteStr, INT cbMultiByte,
                        LPWSTR lpWideCharStr, INT cchWideChar) {
    const CodePage* cp = Lookup(codePage);
    if (cp == nullptr || lpMultiByteStr == nullptr || cchWideChar < 0 || cbMultiByte < -1 ||
        (cchWideChar > 0 && lpWideCharStr == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // A length of -1 means NUL-terminated text, and the terminator is converted and counted too.
    // With an explicit length, no terminator is added.
    std::size_t count = cbMultiByte == -1 ? std::strlen(lpMultiByteStr) + 1 : static_cast<std::size_t>(cbMultiByte);
    std::u16string wide = Decode(*cp, reinterpret_cast<const unsigned char*>(lpMultiByteStr), count);
    // A zero capacity asks for the size needed, in units, and writes nothing.
    if (cchWideChar == 0) {
        return static_cast<INT>(wide.size());
    }
    // Text that does not fit is refused whole; the output buffer stays untouched.
    if (wide.size() > static_cast<std::size_t>(cchWideChar)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpWideCharStr, wide.data(), wide.size() * sizeof(char16_t));
    return static_cast<INT>(wide.size());
}

INT WideCharToMultiByte(UINT codePage, DWORD /*dwFlags*/, LPCWSTR lpWideCharStr, INT cchWideChar, char* lpMultiByteStr,
                        INT cbMultiByte, const char* lpDefaultChar, BOOL* lpUsedDefaultChar) {
    const CodePage* cp = Lookup(codePage);
    if (cp == nullptr || lpWideCharStr == nullptr || cbMultiByte < 0 || cchWideChar < -1 ||
        (cbMultiByte > 0 && lpMultiByteStr == nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::size_t count = cchWideChar == -1 ? WideLength(lpWideCharStr) + 1 : static_cast<std::size_t>(cchWideChar);
    std::string narrow;
    bool usedDefault = false;
    for (std::size_t i = 0; i < count; ++i) {
        narrow += EncodeUnit(*cp, lpWideCharStr[i], lpDefaultChar, usedDefault);
    }
    if (lpUsedDefaultChar != nullptr) {
        *lpUsedDefaultChar = usedDefault ? TRUE : FALSE;
    }
    if (cbMultiByte == 0) {
        return static_cast<INT>(narrow.size());
    }
    if (narrow.size() > static_cast<std::size_t>(cbMultiByte)) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    std::memcpy(lpMultiByteStr, narrow.data(), narrow.size());
    return static_cast<INT>(narrow.size());
}

// Lengths are in bytes on both sides, and output that does not fit is cut without an error. A
// cjOut of 5 has room for two units, so 4 is reported as written.
void EngMultiByteToUnicodeN(LPWSTR pwszOut, ULONG cjOut, ULONG* pcjWritten, const char* pszIn, ULONG cjIn) {
    ULONG written = 0;
    const CodePage* cp = Lookup(CP_ACP);
    if (cp != nullptr && pwszOut != nullptr && pszIn != nullptr) {
        std::u16string wide = Decode(*cp, reinterpret_cast<const unsigned char*>(pszIn), cjIn);
        std::size_t units = std::min<std::size_t>(wide.size(), cjOut / sizeof(char16_t));
        std::memcpy(pwszOut, wide.data(), units * sizeof(char16_t));
        written = static_cast<ULONG>(units * sizeof(char16_t));
    }
    if (pcjWritten != nullptr) {
        *pcjWritten = written;
    }
}

void EngUnicodeToMultiByteN(char* pszOut, ULONG cjOut, ULONG* pcjWritten, LPCWSTR pwszIn, ULONG cjIn) {
    ULONG written = 0;
    const CodePage* cp = Lookup(CP_ACP);
    if (cp != nullptr && pszOut != nullptr && pwszIn != nullptr) {
        bool usedDefault = false;
        // cjIn is a byte count, so an odd last byte is ignored.
        for (ULONG i = 0; i < cjIn / sizeof(char16_t); ++i) {
            std::string bytes = EncodeUnit(*cp, pwszIn[i], nullptr, usedDefault);
            // A double-byte character that does not fit whole is left out.
            if (written + bytes.size() > cjOut) {
                break;
            }
            std::memcpy(pszOut + written, bytes.data(), bytes.size());
            written += static_cast<ULONG>(bytes.size());
        }
    }
    if (pcjWritten != nullptr) {
        *pcjWritten = written;
    }
}

// Signals every failure, a short buffer included, by -1 without setting the last error, which
// leaves 0 as the valid result for empty input. cjIn counts bytes, not units.
INT EngWideCharToMultiByte(UINT codePage, LPCWSTR pwszIn, INT cjIn, char* pszOut, INT cjOut) {
    const CodePage* cp = Lookup(codePage);
    if (cp == nullptr || pwszIn == nullptr || pszOut == nullptr || cjIn < 0 || cjOut < 0) {
        return -1;
    }
    std::string narrow;
    bool usedDefault = false;
    for (INT i = 0; i < cjIn / 2; ++i) {
        narrow += EncodeUnit(*cp, pwszIn[i], nullptr, usedDefault);
    }
    if (narrow.size() > static_cast<std::size_t>(cjOut)) {
        return -1;
    }
    std::memcpy(pszOut, narrow.data(), narrow.size());
    return static_cast<INT>(narrow.size());
}

FD_GLYPHSET* EngComputeGlyphSet(INT nCodePage, INT nFirstChar, INT cChars) {
    if (standin::ShouldFail(standin::Fault::GlyphSet)) {
        return nullptr;
    }
    const CodePage* cp = Lookup(static_cast<UINT>(nCodePage));
    if (cp == nullptr || nFirstChar < 0 || cChars <= 0 || nFirstChar + cChars > 256) {
        return nullptr;
    }
    // Unicode value -> glyph handle (the byte), sorted by value.
    std::vector<std::pair<char16_t, HGLYPH>> glyphs;
    for (INT b = nFirstChar; b < nFirstChar + cChars; ++b) {
        // Lead bytes and undefined bytes have no character of their own, so they get no glyph.
        if (cp->lead[b] || !cp->singleValid[b]) {
            continue;
        }
        glyphs.emplace_back(cp->single[b], static_cast<HGLYPH>(b));
    }
    std::sort(glyphs.begin(), glyphs.end());
    struct Run {
        char16_t low;
        std::size_t first;
        std::size_t count;
    };
    std::vector<Run> runs;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        // A run grows only while values are consecutive. For code page 1252 and bytes 0x7E to
        // 0x81, the sorted values are 0x7E, 0x7F, 0x81 and 0x20AC, giving runs of 2, 1 and 1
        // glyphs with handles 0x7E, 0x7F, 0x81, 0x80.
        if (!runs.empty() && glyphs[i].first == runs.back().low + runs.back().count) {
            ++runs.back().count;
        } else {
            runs.push_back(Run{glyphs[i].first, i, 1});
        }
    }
    // One block holds the set, its runs and then the handles, so a single free releases
    // everything. Measuring from awcrun counts just the runs needed, and rounding up aligns the
    // handle array behind them.
    std::size_t header = offsetof(FD_GLYPHSET, awcrun) + runs.size() * sizeof(WCRUN);
    header = (header + alignof(HGLYPH) - 1) / alignof(HGLYPH) * alignof(HGLYPH);
    std::size_t total = header + glyphs.size() * sizeof(HGLYPH);
    auto* block = static_cast<unsigned char*>(std::calloc(1, total));
    if (block == nullptr) {
        return nullptr;
    }
    auto* set = reinterpret_cast<FD_GLYPHSET*>(block);
    auto* handles = reinterpret_cast<HGLYPH*>(block + header);
    set->cjThis = static_cast<ULONG>(total);
    set->flAccel = 0;
    set->cGlyphsSupported = static_cast<ULONG>(glyphs.size());
    set->cRuns = static_cast<ULONG>(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        WCRUN* run = &set->awcrun[0] + r;
        run->wcLow = runs[r].low;
        run->cGlyphs = static_cast<USHORT>(runs[r].count);
        // Points into the same block, at the handle of the run's first glyph, so the set cannot be
        // copied elsewhere without adjusting these pointers.
        run->phg = handles + runs[r].first;
    }
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        handles[i] = glyphs[i].second;
    }
    standin::detail::CountUp(standin::Account::GlyphSets);
    return set;
}

// Pairs with EngComputeGlyphSet: free matches its calloc, and the count lowered is the one it
// raised. Null returns before either, so the count stays balanced.
void EngFreeMem(PVOID pv) {
    if (pv == nullptr) {
        return;
    }
    std::free(pv);
    standin::detail::CountDown(standin::Account::GlyphSets);
}
