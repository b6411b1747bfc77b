#include "uires_test_support.h"

#include <iconv.h>

#include <map>
#include <memory>
#include <stdexcept>

namespace uirestest {

std::string LibraryPath(std::string_view library) {
    return std::string(VDRU_LIBRARY_DIR) + "/" + std::string(library) + ".dll";
}

const pe::Image& Library(std::string_view name) {
    static std::map<std::string, pe::Image, std::less<>> loaded;
    auto it = loaded.find(name);
    if (it == loaded.end()) it = loaded.emplace(std::string(name), pe::Image::Load(LibraryPath(name))).first;
    return it->second;
}

std::string Utf8(std::u16string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size()) c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | c >> 6));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(static_cast<char>(0xE0 | c >> 12));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xF0 | c >> 18));
            out.push_back(static_cast<char>(0x80 | (c >> 12 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c >> 6 & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

std::string ShiftJisToUtf8(std::span<const std::uint8_t> bytes) {
    const iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("no CP932 converter in the C library");
    const std::unique_ptr<void, int (*)(iconv_t)> closer(cd, iconv_close);
    std::string in(bytes.begin(), bytes.end());
    std::string out(in.size() * 4 + 4, '\0');
    char* src = in.data();
    char* dst = out.data();
    std::size_t src_left = in.size(), dst_left = out.size();
    if (iconv(cd, &src, &src_left, &dst, &dst_left) == static_cast<std::size_t>(-1))
        throw std::runtime_error("bytes are not Shift-JIS");
    out.resize(out.size() - dst_left);
    return out;
}

}  // namespace uirestest
