#include "settings_fields.h"

#include <cerrno>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace player {
namespace {

// The kind fixes both how the text is parsed and how many bytes SetField writes, so it has to
// agree with the member's declared type.
enum class Kind { Int16, Int32, Uint32, Float, Byte, Wide };

struct Field {
    const char* name;
    std::size_t offset;
    Kind kind;
    std::size_t units;  // characters of a wide text field, with its NUL
    DWORD flag;         // dmFields flag of a public field
};

#define PUB(name, kind, flag) \
    Field { #name, offsetof(vdra::DRIVER_DEVMODE, dmPublic.name), Kind::kind, 0, flag }
#define PUBW(name, units, flag) \
    Field { #name, offsetof(vdra::DRIVER_DEVMODE, dmPublic.name), Kind::Wide, units, flag }
#define PRIV(name, kind) \
    Field { #name, offsetof(vdra::DRIVER_DEVMODE, dmPrivate.name), Kind::kind, 0, 0 }
#define PRIVW(name, units) \
    Field { #name, offsetof(vdra::DRIVER_DEVMODE, dmPrivate.name), Kind::Wide, units, 0 }

const Field kFields[] = {
    PUB(dmOrientation, Int16, DM_ORIENTATION),
    PUB(dmPaperSize, Int16, DM_PAPERSIZE),
    PUB(dmPaperLength, Int16, DM_PAPERLENGTH),
    PUB(dmPaperWidth, Int16, DM_PAPERWIDTH),
    PUB(dmScale, Int16, DM_SCALE),
    PUB(dmCopies, Int16, DM_COPIES),
    PUB(dmDefaultSource, Int16, DM_DEFAULTSOURCE),
    PUB(dmPrintQuality, Int16, DM_PRINTQUALITY),
    PUB(dmColor, Int16, DM_COLOR),
    PUB(dmDuplex, Int16, DM_DUPLEX),
    PUB(dmTTOption, Int16, DM_TTOPTION),
    PUB(dmCollate, Int16, DM_COLLATE),
    PUBW(dmFormName, CCHFORMNAME, DM_FORMNAME),
    PRIV(bFirstPageSource, Int32),
    PRIV(iInputTray, Int32),
    PRIV(iMediaType, Int32),
    PRIV(iFirstPageSource, Int32),
    PRIV(iOutputBin, Int32),
    PRIVW(wszEasySetName, 16),
    PRIV(iEconoMode, Int32),
    PRIV(TrueTypeMode, Int32),
    PRIV(bFontSubstitution, Int32),
    PRIV(iModelOption, Int32),
    PRIV(bFitToPaper, Int32),
    PRIV(iFitPaperSize, Int32),
    PRIV(iFitPaperIndex, Int32),
    PRIV(iFitPaperWidth, Int32),
    PRIV(iFitPaperLength, Int32),
    PRIV(iZoom, Int32),
    PRIV(iFitMode, Int32),
    PRIV(iGraphicsMode, Int32),
    PRIV(iPagesPerSheet, Int32),
    PRIV(iNupOrder, Int32),
    PRIV(iNupOption, Int32),
    PRIV(bNupBorder, Int32),
    PRIV(bWatermark, Int32),
    PRIV(bWatermarkFirstPage, Int32),
    PRIV(bWatermarkBehind, Int32),
    PRIVW(wszWatermarkText, 50),
    PRIV(iWatermarkColor, Int32),
    PRIVW(wszWatermarkFont, 52),
    PRIV(iWatermarkSize, Int32),
    PRIV(bWatermarkBold, Int32),
    PRIV(bWatermarkItalic, Byte),
    PRIV(iWatermarkAngle, Int32),
    PRIV(iWatermarkPosition, Int32),
    PRIV(iWatermarkX, Int32),
    PRIV(iWatermarkY, Int32),
    PRIV(bWatermarkAutoAngle, Int32),
    PRIV(bUiNoXlWatermarkText, Int32),
    PRIV(bBooklet, Int32),
    PRIV(iBookletPaperSize, Int32),
    PRIV(iStackingMode, Int32),
    PRIV(bShift, Int32),
    PRIV(iStaple, Int32),
    PRIV(iPunch, Int32),
    PRIV(bTray3Installed, Int32),
    PRIV(bTray4Installed, Int32),
    PRIV(bLargeTrayInstalled, Int32),
    PRIV(iGutterUnit, Int32),
    PRIV(fFrontGutter, Float),
    PRIV(fBackGutter, Float),
    PRIV(bCollate, Int32),
    PRIV(iDensity, Int32),
    PRIV(iBindingSide, Int32),
    PRIV(bReversePrint, Int32),
    PRIV(bCrissCross, Int32),
    PRIV(FDuplex, Int16),
    PRIV(sPrivateDuplex, Int16),
};
#undef PUB
#undef PUBW
#undef PRIV
#undef PRIVW

// Base 0 lets the prefix choose the radix: "16", "0x10" and "020" all give 16. The value is parsed
// as long long so that the caller's limits can be tested before it is narrowed. On failure out
// keeps its old value.
bool ParseInteger(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty()) {
        return false;
    }
    // strtoll sets errno on overflow but does not clear it on success, so a stale error from an
    // earlier call would reject a good number.
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 0);
    // Stopping short of the NUL means trailing characters, as in "12x", or no number at all, as in
    // "abc".
    if (errno != 0 || *end != '\0' || value < low || value > high) {
        return false;
    }
    out = value;
    return true;
}

bool ParseFloat(const std::string& text, float& out) {
    if (text.empty()) {
        return false;
    }
    errno = 0;
    char* end = nullptr;
    double value = std::strtod(text.c_str(), &end);
    // strtod accepts "inf" and "nan" without an error, hence the isfinite test. The size is
    // compared while the value is still a double, because converting one beyond float's range is
    // undefined.
    if (errno != 0 || *end != '\0' || !std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) {
        return false;
    }
    out = static_cast<float>(value);
    return true;
}

// The text as UTF-16; false for text that is not valid UTF-8: a stray or
// missing continuation byte, an overlong form, a surrogate, a value past
// U+10FFFF, or a NUL, which would cut the setting short.
bool Utf8ToUtf16(const std::string& text, std::u16string& out) {
    static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
    out.clear();
    for (std::size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        char32_t cp;
        std::size_t length;
        if (c < 0x80) {
            cp = c;
            length = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            length = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            length = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            length = 4;
        } else {
            return false;
        }
        if (i + length > text.size()) {
            return false;
        }
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) {
                return false;
            }
            cp = (cp << 6) | (next & 0x3F);
        }
        if (cp == 0 || (length > 1 && cp < kSmallest[length]) || (cp >= 0xD800 && cp < 0xE000) || cp > 0x10FFFF) {
            return false;
        }
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += length;
    }
    return true;
}

}  // namespace

bool SplitSetting(const std::string& setting, std::string& name, std::string& value) {
    // The first '=' divides the text, so "a=b=c" gives "a" and "b=c". An empty value passes, but
    // an empty name does not.
    std::size_t equals = setting.find('=');
    if (equals == std::string::npos || equals == 0) {
        return false;
    }
    name = setting.substr(0, equals);
    value = setting.substr(equals + 1);
    return true;
}

// CustomForms[k].fWidth, .fLength and .iUnit, for k 0 to 49.
bool FindCustomFormField(const std::string& name, Field& out) {
    const std::string prefix = "CustomForms[";
    if (name.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    std::size_t close = name.find("].", prefix.size());
    // The index must have one or two characters, which also keeps the sum below from overflowing.
    if (close == std::string::npos || close == prefix.size() || close - prefix.size() > 2) {
        return false;
    }
    int index = 0;
    for (std::size_t i = prefix.size(); i < close; ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
        index = index * 10 + (name[i] - '0');
    }
    // The index is checked before it enters the offset, since SetField writes wherever the offset
    // points.
    if (index >= vdra::NUM_CUSTOM_FORMS) {
        return false;
    }
    std::string member = name.substr(close + 2);
    // Entries lie one after another, so CustomForms[7] starts seven whole CUSTOM_FORM sizes into
    // the array. The member's own offset is added below.
    std::size_t base = offsetof(vdra::DRIVER_DEVMODE, dmPrivate.CustomForms) +
                       static_cast<std::size_t>(index) * sizeof(vdra::CUSTOM_FORM);
    if (member == "fWidth") {
        out = Field{"", base + offsetof(vdra::CUSTOM_FORM, fWidth), Kind::Float, 0, 0};
    } else if (member == "fLength") {
        out = Field{"", base + offsetof(vdra::CUSTOM_FORM, fLength), Kind::Float, 0, 0};
    } else if (member == "iUnit") {
        out = Field{"", base + offsetof(vdra::CUSTOM_FORM, iUnit), Kind::Int32, 0, 0};
    } else {
        return false;
    }
    return true;
}

// aiWatermarkAdvances[k], for k 0 to 30: the advances of a Japanese
// watermark's characters.
bool FindWatermarkAdvanceField(const std::string& name, Field& out) {
    const std::string prefix = "aiWatermarkAdvances[";
    constexpr std::size_t count = sizeof(vdra::PRIVATE_DEVMODE::aiWatermarkAdvances) / sizeof(LONG);
    if (name.compare(0, prefix.size(), prefix) != 0 || name.size() < prefix.size() + 2 || name.back() != ']' ||
        name.size() - prefix.size() - 1 > 2) {
        return false;
    }
    std::size_t index = 0;
    for (std::size_t i = prefix.size(); i + 1 < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') {
            return false;
        }
        index = index * 10 + static_cast<std::size_t>(name[i] - '0');
    }
    if (index >= count) {
        return false;
    }
    out = Field{"", offsetof(vdra::DRIVER_DEVMODE, dmPrivate.aiWatermarkAdvances) + index * sizeof(LONG), Kind::Int32,
                0, 0};
    return true;
}

bool SetField(vdra::DRIVER_DEVMODE& dm, const std::string& name, const std::string& value, std::string& error) {
    const Field* field = nullptr;
    for (const Field& candidate : kFields) {
        if (name == candidate.name) {
            field = &candidate;
            break;
        }
    }
    Field customForm{};
    if (field == nullptr && FindCustomFormField(name, customForm)) {
        field = &customForm;
    }
    Field advance{};
    if (field == nullptr && FindWatermarkAdvanceField(name, advance)) {
        field = &advance;
    }
    if (field == nullptr) {
        error = "unknown setting '" + name + "'";
        return false;
    }
    // A NUL inside a value (a script line can hold one) would end the text
    // the number or string is read from before its end.
    if (value.find('\0') != std::string::npos) {
        error = "bad value '" + value + "' for setting " + name + " (it holds a NUL byte)";
        return false;
    }
    auto* base = reinterpret_cast<unsigned char*>(&dm) + field->offset;
    long long integer = 0;
    bool ok = true;
    switch (field->kind) {
        case Kind::Int16:
            ok = ParseInteger(value, INT16_MIN, INT16_MAX, integer);
            if (ok) {
                auto v = static_cast<SHORT>(integer);
                std::memcpy(base, &v, sizeof(v));
            }
            break;
        case Kind::Int32:
            ok = ParseInteger(value, INT32_MIN, INT32_MAX, integer);
            if (ok) {
                auto v = static_cast<LONG>(integer);
                std::memcpy(base, &v, sizeof(v));
            }
            break;
        case Kind::Uint32:
            ok = ParseInteger(value, 0, UINT32_MAX, integer);
            if (ok) {
                auto v = static_cast<DWORD>(integer);
                std::memcpy(base, &v, sizeof(v));
            }
            break;
        case Kind::Byte:
            ok = ParseInteger(value, 0, 255, integer);
            if (ok) {
                *base = static_cast<unsigned char>(integer);
            }
            break;
        case Kind::Float: {
            float v = 0;
            ok = ParseFloat(value, v);
            if (ok) {
                std::memcpy(base, &v, sizeof(v));
            }
            break;
        }
        case Kind::Wide: {
            std::u16string wide;
            ok = Utf8ToUtf16(value, wide) && wide.size() < field->units;
            if (ok) {
                std::memset(base, 0, field->units * sizeof(char16_t));
                std::memcpy(base, wide.data(), wide.size() * sizeof(char16_t));
            }
            break;
        }
    }
    if (!ok) {
        error = "bad value '" + value + "' for setting " + name;
        if (field->kind == Kind::Wide) {
            error += " (valid UTF-8 of at most " + std::to_string(field->units - 1) + " characters)";
        }
        return false;
    }
    dm.dmPublic.dmFields |= field->flag;
    return true;
}

}  // namespace player
