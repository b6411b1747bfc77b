#include "watermark_notice.h"

#include <algorithm>
#include <cstring>

#include "common/device_fonts.h"
#include "settings_fields.h"

namespace player {
namespace {

constexpr std::size_t kFaceUnits = sizeof(vdra::PRIVATE_DEVMODE::wszWatermarkFont) / sizeof(WCHAR);

// Faces both drivers take for a resident font of another name.
const char* const kAliases[] = {"CourierPS", "SymbolPS"};

std::u16string FaceOf(const vdra::DRIVER_DEVMODE& dm) {
    const WCHAR* field = dm.dmPrivate.wszWatermarkFont;
    std::size_t n = 0;
    while (n + 1 < kFaceUnits && field[n] != 0) {
        ++n;
    }
    return std::u16string(field, n);
}

bool WideEquals(const std::u16string& face, const WCHAR* name) { return face == std::u16string(name); }

// The PCL5e driver matches the low byte of each character against the
// resident names, the PCL XL driver the characters themselves; both match
// the Japanese fonts by their UTF-16 names.
bool MatchesAFont(bool pcl5e, const std::u16string& face) {
    std::string narrow;
    bool wide = false;
    for (char16_t c : face) {
        if (pcl5e && (c & 0xFF) == 0) {
            break;
        }
        wide = wide || c > 0xFF;
        narrow += static_cast<char>(c & 0xFF);
    }
    if (pcl5e || !wide) {
        for (const vdra::DEVFONTTYPEFACE& row : vdra::DeviceFontTypefaceTable) {
            if (narrow == row.name) {
                return true;
            }
        }
        for (const char* alias : kAliases) {
            if (narrow == alias) {
                return true;
            }
        }
    }
    for (int k = 0; k < vdra::NUM_JAPANESE_FONTS; ++k) {
        if (WideEquals(face, vdra::JapaneseFontTable.latinScript[k].name) ||
            WideEquals(face, vdra::JapaneseFontTable.japaneseScript[k].name)) {
            return true;
        }
    }
    return false;
}

std::string Utf8(const std::u16string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        unsigned long c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> UndrawnWatermarkNotices(const std::string& driver, const vdra::DRIVER_DEVMODE& dm,
                                                 const JobScript& script) {
    const bool pcl5e = driver.compare(0, 5, "vdra5") == 0;
    std::vector<std::u16string> told;
    std::vector<std::string> notices;
    vdra::DRIVER_DEVMODE settings = dm;
    for (const ScriptPage& page : script.pages) {
        std::string ignored;
        for (const SettingChange& change : page.settings) {
            SetField(settings, change.name, change.value, ignored);
        }
        if (settings.dmPrivate.bWatermark == 0) {
            continue;
        }
        const std::u16string face = FaceOf(settings);
        if (MatchesAFont(pcl5e, face) || std::find(told.begin(), told.end(), face) != told.end()) {
            continue;
        }
        told.push_back(face);
        notices.push_back("the watermark face '" + Utf8(face) +
                          "' matches none of the printer's fonts: no watermark is drawn");
    }
    return notices;
}

}  // namespace player
