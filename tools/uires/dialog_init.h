// Dialog initialisation data: the combo-box entries that the Japanese
// templates carry, as the resource type 240 that the resource compiler has
// no statement for.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace uires {

struct DialogInitFile {
    std::string file;
    std::vector<std::uint8_t> bytes;
};

std::vector<DialogInitFile> build_dialog_init();

// Shift-JIS (code page 932) for the characters these lists use; throws on any
// other character.
std::vector<std::uint8_t> to_shift_jis(std::u8string_view utf8);

}  // namespace uires
