// Shared helpers of the settings-UI library tests: the six libraries, loaded
// once, and text conversions for readable comparisons.
#pragma once

#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "pe_image.h"
#include "pe_resource_formats.h"

namespace uirestest {

inline constexpr std::uint16_t kNeutral = 1024;
inline constexpr std::uint16_t kEnglish = 1033;
inline constexpr std::uint16_t kItalian = 1040;
inline constexpr std::uint16_t kJapanese = 1041;
inline constexpr std::uint16_t kRtDialogInit = 240;

struct Variant {
    const char* library;
    const char* pdl;     // page-description language named in the texts
    const char* models;  // model designation
};

inline constexpr Variant kVariants[] = {
    {"vdru5a", "PCL5e", "Laser 3520/3525"}, {"vdru5b", "PCL5e", "Laser 4030"}, {"vdru5c", "PCL5e", "Laser 4535"},
    {"vdruxa", "PCL6", "Laser 3520/3525"},  {"vdruxb", "PCL6", "Laser 4030"},  {"vdruxc", "PCL6", "Laser 4535"},
};

// Names parameterised tests by library instead of by bytes.
inline void PrintTo(const Variant& v, std::ostream* os) { *os << v.library; }

std::string LibraryPath(std::string_view library);
// Loaded once per test program.
const pe::Image& Library(std::string_view library);

std::string Utf8(std::u16string_view text);
// Shift-JIS (code page 932) to UTF-8, through the C library's converter.
std::string ShiftJisToUtf8(std::span<const std::uint8_t> bytes);

}  // namespace uirestest
