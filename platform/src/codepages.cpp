// Code pages 1252 and 932, and the conversion calls built on them.
#include <iconv.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>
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

struct CodePage {
    // Decoding: single bytes, and double bytes when lead[b] is set.
    std::array<char16_t, 256> single{};
    // Kept apart from single because 0 is a proper decoding of byte 0 and so cannot mark an
    // undefined byte.
    std::array<bool, 256> singleValid{};
    std::array<bool, 256> lead{};
    std::unordered_map<std::uint16_t, char16_t> doubles;  // (lead << 8 | trail) -> unit
    // A value above 0xFF means two bytes. This is unambiguous because every lead byte is at least
    // 0x81, so a pair's code is never below 0x8100.
    std::unordered_map<char16_t, std::uint16_t> encode;   // unit -> byte or (lead << 8 | trail)
};

// Outside 0x80 to 0x9F a byte is its own Unicode value; byte 0x80 becomes 0x20AC. All 256 units
// differ, so every byte survives decoding and encoding again.
CodePage Build1252() {
    CodePage cp;
    for (int b = 0; b < 256; ++b) {
        char16_t unit = (b >= 0x80 && b < 0xA0) ? k1252High[b - 0x80] : static_cast<char16_t>(b);
        cp.single[b] = unit;
        cp.singleValid[b] = true;
        cp.encode.emplace(unit, static_cast<std::uint16_t>(b));
    }
    return cp;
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

CodePage Build932() {
    CodePage cp;
    // Naming the byte order keeps the converter from writing a byte order mark, which would break
    // the two-byte test in DecodeWithIconv.
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        // The empty table is still a valid result: Lookup hands it out, every byte then decodes to
        // '?' and every unit encodes to the default character.
        return cp;
    }
    for (int b = 0; b < 256; ++b) {
        bool isLead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (isLead) {
            cp.lead[b] = true;
            continue;
        }
        unsigned char byte = static_cast<unsigned char>(b);
        // Byte 0 bypasses the converter because DecodeWithIconv returns 0 for failure, which would
        // look the same as a decoded NUL.
        char16_t unit = b == 0 ? u'\0' : DecodeWithIconv(cd, &byte, 1);
        if (b == 0 || unit != 0) {
            cp.single[b] = unit;
            cp.singleValid[b] = true;
            cp.encode.emplace(unit, static_cast<std::uint16_t>(b));
        }
    }
    // Codes are visited in ascending order after the single bytes, and emplace keeps an existing
    // entry. Where several codes decode to one unit, encoding therefore picks a single byte first,
    // then the lowest pair.
    for (int leadByte = 0x81; leadByte <= 0xFC; ++leadByte) {
        if (!cp.lead[leadByte]) {
            continue;
        }
        for (int trail = 0x40; trail <= 0xFC; ++trail) {
            if (trail == 0x7F) {
                continue;
            }
            unsigned char pair[2] = {static_cast<unsigned char>(leadByte), static_cast<unsigned char>(trail)};
            char16_t unit = DecodeWithIconv(cd, pair, 2);
            if (unit != 0) {
                // Lead 0x82 with trail 0xA0 gives the code 0x82A0, the same key that Decode forms
                // from the two bytes.
                auto code = static_cast<std::uint16_t>(leadByte << 8 | trail);
                cp.doubles.emplace(code, unit);
                cp.encode.emplace(unit, code);
            }
        }
    }
    iconv_close(cd);
    return cp;
}

// Returns null for a code page other than these two, including when CP_ACP stands for one. Both
// tables are built on the first call, whichever page is asked for.
const CodePage* Lookup(UINT codePage) {
    static const CodePage cp1252 = Build1252();
    static const CodePage cp932 = Build932();
    if (codePage == CP_ACP) {
        codePage = gAnsiCodePage;
    }
    if (codePage == 1252) {
        return &cp1252;
    }
    if (codePage == 932) {
        return &cp932;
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
                auto it = cp.doubles.find(static_cast<std::uint16_t>(b << 8 | bytes[i + 1]));
                if (it != cp.doubles.end()) {
                    out.push_back(it->second);
                    ++i;
                    continue;
                }
            }
            // Only the lead byte is consumed here, so a following byte that formed no pair is
            // decoded again by itself. For 0x81 0x7F the output is '?' and then whatever 0x7F
            // gives. A lead byte at the very end also becomes one '?'.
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
    auto it = cp.encode.find(unit);
    if (it == cp.encode.end()) {
        usedDefault = true;
        return std::string(1, defaultChar != nullptr ? *defaultChar : '?');
    }
    if (it->second > 0xFF) {
        // High byte first, the order Decode expects: 0x82A0 is written as 0x82, 0xA0.
        return std::string{static_cast<char>(it->second >> 8), static_cast<char>(it->second & 0xFF)};
    }
    return std::string(1, static_cast<char>(it->second));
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

USHORT AnsiCodePage() {
    return gAnsiCodePage;
}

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

INT WideCharToMultiByte(UINT codePage, DWORD /*dwFlags*/, LPCWSTR lpWideCharStr, INT cchWideChar,
                        char* lpMultiByteStr, INT cbMultiByte, const char* lpDefaultChar,
                        BOOL* lpUsedDefaultChar) {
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
    // Reported before the size checks, so the flag is also set for a size query and for a buffer
    // that is too small.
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
