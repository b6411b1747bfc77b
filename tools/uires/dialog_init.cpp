/*
 * Builds the binary lists that fill the combo boxes of three dialogs with their Japanese and
 * English entries. build_dialog_init() holds the texts as UTF-8, encode_list() writes them as
 * records, and to_shift_jis() converts each text on the way, one code point at a time. A character
 * without a known code throws std::invalid_argument, so a bad text stops the build of the lists
 * instead of reaching a dialog.
 */
#include "dialog_init.h"

#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

namespace uires {

namespace {

// The message that the dialog manager sends for each entry: add the string
// to the combo box.
constexpr std::uint16_t kAddString = 0x0403;

// Double-byte codes of the kana and kanji in the lists. Half-width katakana
// are single bytes and computed, not listed.
struct Kanji {
    char32_t code_point;
    std::uint16_t sjis;
};

// Any character used in the lists that is neither ASCII nor half-width katakana needs an entry
// here, or to_shift_jis() throws.
constexpr Kanji kDoubleByte[] = {
    {U'が', 0x82AA}, {U'き', 0x82AB}, {U'し', 0x82B5}, {U'じ', 0x82B6}, {U'と', 0x82C6}, {U'は', 0x82CD},
    {U'上', 0x8FE3}, {U'出', 0x8F6F}, {U'効', 0x8CF8}, {U'動', 0x93AE}, {U'厚', 0x8CFA}, {U'右', 0x8945},
    {U'封', 0x9595}, {U'左', 0x8DB6}, {U'差', 0x8DB7}, {U'手', 0x8EE8}, {U'排', 0x9472}, {U'普', 0x9581},
    {U'枚', 0x9687}, {U'横', 0x89A1}, {U'無', 0x96B3}, {U'用', 0x9770}, {U'筒', 0x939B}, {U'紙', 0x8E86},
    {U'給', 0x8B8B}, {U'縦', 0x8F63}, {U'自', 0x8EA9}, {U'通', 0x92CA},
};

// Reads one character and moves i past it; i must be inside s on entry. The bytes E4 B8 8A give 4,
// then 0x138, then 0x4E0A. Four-byte sequences and stray continuation bytes are refused.
char32_t next_code_point(std::u8string_view s, std::size_t& i) {
    const auto lead = static_cast<std::uint8_t>(s[i++]);
    int extra = 0;
    char32_t cp = 0;
    if (lead < 0x80) {
        return lead;
    } else if ((lead & 0xE0) == 0xC0) {
        extra = 1;
        cp = lead & 0x1F;
    } else if ((lead & 0xF0) == 0xE0) {
        extra = 2;
        cp = lead & 0x0F;
    } else {
        throw std::invalid_argument("unexpected UTF-8 sequence");
    }
    for (int k = 0; k < extra; ++k) {
        if (i >= s.size() || (static_cast<std::uint8_t>(s[i]) & 0xC0) != 0x80)
            throw std::invalid_argument("truncated UTF-8 sequence");
        cp = (cp << 6) | (static_cast<std::uint8_t>(s[i++]) & 0x3F);
    }
    return cp;
}

struct Control {
    std::uint16_t id;
    std::initializer_list<std::u8string_view> texts;
};

// A record is the control id, the message, a 32-bit length sent as two words with the low one
// first, and the text. "Off" for control 1302 becomes 16 05 03 04 04 00 00 00 4F 66 66 00.
std::vector<std::uint8_t> encode_list(std::initializer_list<Control> controls) {
    std::vector<std::uint8_t> out;
    auto u16 = [&](std::uint32_t v) {
        out.push_back(static_cast<std::uint8_t>(v));
        out.push_back(static_cast<std::uint8_t>(v >> 8));
    };
    for (const Control& c : controls)
        for (std::u8string_view text : c.texts) {
            std::vector<std::uint8_t> bytes = to_shift_jis(text);
            // The terminating zero is counted in the length, which is why it is added before the
            // size is written.
            bytes.push_back(0);
            u16(c.id);
            u16(kAddString);
            u16(static_cast<std::uint32_t>(bytes.size()) & 0xFFFF);
            u16(static_cast<std::uint32_t>(bytes.size()) >> 16);
            out.insert(out.end(), bytes.begin(), bytes.end());
        }
    // A zero in the place of the next control id ends the list, so no control may have id 0.
    u16(0);  // end of the list
    return out;
}

constexpr std::u8string_view kBindings[] = {u8"上とじ", u8"左とじ", u8"右とじ"};

}  // namespace

std::vector<std::uint8_t> to_shift_jis(std::u8string_view utf8) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t cp = next_code_point(utf8, i);
        if (cp < 0x80) {
            out.push_back(static_cast<std::uint8_t>(cp));
            continue;
        }
        // Half-width katakana lie in the same order in both codes: U+FF84 becomes 0xFF84 - 0xFF61
        // + 0xA1 = 0xC4.
        if (cp >= 0xFF61 && cp <= 0xFF9F) {
            out.push_back(static_cast<std::uint8_t>(cp - 0xFF61 + 0xA1));
            continue;
        }
        bool found = false;
        for (const Kanji& k : kDoubleByte)
            if (k.code_point == cp) {
                // Lead byte first, unlike the little-endian words of the record around it.
                out.push_back(static_cast<std::uint8_t>(k.sjis >> 8));
                out.push_back(static_cast<std::uint8_t>(k.sjis & 0xFF));
                found = true;
                break;
            }
        if (!found)
            throw std::invalid_argument("no Shift-JIS code for code point " +
                                        std::to_string(static_cast<unsigned long>(cp)));
    }
    return out;
}

std::vector<DialogInitFile> build_dialog_init() {
    // The list only refers to its strings, so it must stay a named local that outlives the
    // encode_list() calls using it.
    const std::initializer_list<std::u8string_view> one_to_seven = {u8"1", u8"2", u8"3", u8"4", u8"5", u8"6", u8"7"};
    // The numbers in the file names are the ids 138, 2000 and 4025 that the resource list test
    // expects for this type.
    return {
        {"dlginit_138.bin", encode_list({{1421, {kBindings[0], kBindings[1], kBindings[2]}},
                                         {1425, {kBindings[0], kBindings[1], kBindings[2]}}})},
        {"dlginit_2000.bin",
         encode_list({
             {9008, one_to_seven},
             {3006, {u8"縦", u8"横", u8"Portrait", u8"Landscape"}},
             {9010, {u8"手差しﾄﾚｲ", u8"自動給紙", u8"ｶｾｯﾄ1", u8"ｶｾｯﾄ2", u8"ｶｾｯﾄ3", u8"給紙ｷｬﾋﾞﾈｯﾄ"}},
             {1022, {u8"用紙排出ﾄﾚｲ"}},
             {9011, {u8"普通紙", u8"厚紙", u8"OHP", u8"封筒/はがき"}},
             {1003, one_to_seven},
         })},
        {"dlginit_4025.bin", encode_list({{1302, {u8"Off", u8"2枚", u8"4枚", u8"8枚"}},
                                          {1102, {u8"無効"}},
                                          {1403, {kBindings[0], kBindings[1], kBindings[2]}}})},
    };
}

}  // namespace uires
