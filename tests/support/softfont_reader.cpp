#include "softfont_reader.h"

#include <algorithm>

#include "pcl_tokenizer.h"

namespace softfonts {
namespace {

std::uint16_t Be16(const Bytes& b, std::size_t at) { return sfnt::Get16(b, at); }

int ValueOf(const pclreader::PclParameter& p) { return p.IntValue(); }

}  // namespace

Reading ReadSoftFonts(const std::string& stream) {
    Reading r;
    const pclreader::TokenStream tokens = pclreader::Tokenize(stream);
    for (const auto& e : tokens.errors) {
        r.errors.push_back("stream at " + std::to_string(e.offset) + ": " + e.message);
    }
    std::uint32_t currentId = 0;
    std::uint32_t currentCode = 0;
    BitmapChar* open = nullptr;
    for (const pclreader::Token& t : tokens.tokens) {
        if (t.kind != pclreader::TokenKind::PclEscape) {
            continue;
        }
        for (const pclreader::PclParameter& p : t.parameters) {
            const char key = p.Key();
            if (t.parameterized == '*' && t.group == 'c') {
                if (key == 'D' && pclreader::FindParameter(t, '*', 'c', 'F') == nullptr) {
                    currentId = static_cast<std::uint32_t>(ValueOf(p));
                    r.events.push_back("id " + std::to_string(currentId));
                } else if (key == 'E') {
                    currentCode = static_cast<std::uint32_t>(p.value ? static_cast<std::int64_t>(p.value->value) : 0);
                } else if (key == 'F' && ValueOf(p) == 2) {
                    const pclreader::PclParameter* d = pclreader::FindParameter(t, '*', 'c', 'D');
                    r.events.push_back("delete " + std::to_string(d != nullptr ? ValueOf(*d) : -1));
                }
            } else if (t.parameterized == ')' && t.group == 's' && key == 'W') {
                SoftFont& font = r.fonts[currentId];
                font.id = currentId;
                font.header = p.data;
                r.events.push_back("header " + std::to_string(currentId));
            } else if (t.parameterized == '(' && t.group == 's' && key == 'W') {
                const Bytes& d = p.data;
                SoftFont& font = r.fonts[currentId];
                font.id = currentId;
                if (d.size() < 2) {
                    r.errors.push_back("character download of " + std::to_string(d.size()) + " bytes");
                    continue;
                }
                if (d[1] == 1) {
                    if (open == nullptr) {
                        r.errors.push_back("continuation block without a character");
                        continue;
                    }
                    open->bits.insert(open->bits.end(), d.begin() + 2, d.end());
                    ++open->blocks;
                    continue;
                }
                open = nullptr;
                if (d[0] == 15) {
                    if (d.size() < 10 || d[2] != 2 || d[3] != 15) {
                        r.errors.push_back("malformed class-15 character");
                        continue;
                    }
                    const std::uint16_t size = Be16(d, 4);
                    TrueTypeChar c;
                    c.code = currentCode;
                    c.glyph = Be16(d, 6);
                    if (size < 4 || static_cast<std::size_t>(size) + 6 != d.size()) {
                        r.errors.push_back("class-15 size " + std::to_string(size) + " in " + std::to_string(d.size()) +
                                           " bytes");
                        continue;
                    }
                    c.data.assign(d.begin() + 8, d.end() - 2);
                    unsigned sum = 0;
                    for (std::size_t i = 4; i < d.size(); ++i) {
                        if (i != d.size() - 2) {
                            sum += d[i];
                        }
                    }
                    if (d[d.size() - 2] != 0 || sum % 256 != 0) {
                        r.errors.push_back("class-15 checksum of glyph " + std::to_string(c.glyph));
                    }
                    r.events.push_back((currentCode == 65535 ? "component " + std::to_string(c.glyph)
                                                             : "char " + std::to_string(currentCode)));
                    font.glyphs.push_back(c);
                } else if (d[0] == 4) {
                    if (d.size() < 16 || d[2] != 14 || d[3] != 1) {
                        r.errors.push_back("malformed bitmap character");
                        continue;
                    }
                    BitmapChar c;
                    c.code = currentCode;
                    c.left = static_cast<std::int16_t>(Be16(d, 6));
                    c.top = static_cast<std::int16_t>(Be16(d, 8));
                    c.width = Be16(d, 10);
                    c.height = Be16(d, 12);
                    c.deltaX = static_cast<std::int16_t>(Be16(d, 14));
                    c.bits.assign(d.begin() + 16, d.end());
                    c.blocks = 1;
                    font.bitmaps.push_back(c);
                    open = &font.bitmaps.back();
                    r.events.push_back("bitmap " + std::to_string(currentCode));
                } else {
                    r.errors.push_back("character format " + std::to_string(d[0]));
                }
            } else if (t.parameterized == '(' && t.group == 0 && key == 'X') {
                r.events.push_back("select " + std::to_string(ValueOf(p)));
            } else if (t.parameterized == '(' && t.group == 's' && key == 'H') {
                r.events.push_back("pitch " + p.value->text);
            } else if (t.parameterized == '(' && t.group == 's' && key == 'V') {
                r.events.push_back("height " + p.value->text);
            }
        }
    }
    return r;
}

bool ParseScalableHeader(const Bytes& header, ScalableHeader& out, std::string& error) {
    if (header.size() < 72 + 2) {
        error = "header of " + std::to_string(header.size()) + " bytes";
        return false;
    }
    out.descriptor.assign(header.begin(), header.begin() + 72);
    if (Be16(header, 0) != 72 || header[2] != 16) {
        error = "not a format-16 descriptor";
        return false;
    }
    std::size_t at = 72;
    while (at + 6 <= header.size()) {
        const std::uint16_t id = Be16(header, at);
        const std::uint32_t size = sfnt::Get32(header, at + 2);
        if (id == 0xFFFF) {
            out.nullSegment = size == 0;
            at += 6;
            break;
        }
        if (at + 6 + size > header.size()) {
            error = "segment passes the header's end";
            return false;
        }
        Bytes data(header.begin() + static_cast<std::ptrdiff_t>(at + 6),
                   header.begin() + static_cast<std::ptrdiff_t>(at + 6 + size));
        if (id == ('P' << 8 | 'A')) {
            out.panose = data;
        } else if (id == ('G' << 8 | 'T')) {
            out.global = data;
        } else {
            error = "unknown segment";
            return false;
        }
        at += 6 + size;
    }
    if (!out.nullSegment || at + 2 != header.size()) {
        error = "no null segment, reserved and checksum byte at the end";
        return false;
    }
    unsigned sum = 0;
    for (std::size_t i = 64; i < header.size(); ++i) {
        sum += header[i];
    }
    out.checksumOk = header[header.size() - 2] == 0 && sum % 256 == 0;
    return true;
}

bool GlobalTables(const Bytes& global, std::vector<sfnt::Table>& tables, std::string& error) {
    if (global.size() < 12) {
        error = "GT data too short";
        return false;
    }
    const std::uint16_t n = Be16(global, 4);
    if (12 + 16u * n > global.size()) {
        error = "GT directory passes its data";
        return false;
    }
    for (std::uint16_t j = 0; j < n; ++j) {
        const std::size_t record = 12 + 16u * j;
        sfnt::Table t;
        t.tag.assign(global.begin() + static_cast<std::ptrdiff_t>(record),
                     global.begin() + static_cast<std::ptrdiff_t>(record + 4));
        if (t.tag == "gdir") {
            continue;
        }
        const std::uint32_t offset = sfnt::Get32(global, record + 8);
        const std::uint32_t length = sfnt::Get32(global, record + 12);
        if (std::uint64_t{offset} + length > global.size()) {
            error = "table " + t.tag + " passes the GT data";
            return false;
        }
        t.data.assign(global.begin() + offset, global.begin() + offset + length);
        tables.push_back(t);
    }
    return true;
}

bool Reassemble(const SoftFont& font, Bytes& file, std::string& error) {
    ScalableHeader header;
    if (!ParseScalableHeader(font.header, header, error)) {
        return false;
    }
    std::vector<sfnt::Table> tables;
    if (!GlobalTables(header.global, tables, error)) {
        return false;
    }
    sfnt::Table* head = sfnt::FindTable(tables, "head");
    sfnt::Table* maxp = sfnt::FindTable(tables, "maxp");
    if (head == nullptr || maxp == nullptr || head->data.size() < 54 || maxp->data.size() < 6) {
        error = "no head or maxp in the GT data";
        return false;
    }
    sfnt::Set16(head->data, 50, 1);
    const std::uint16_t numGlyphs = Be16(maxp->data, 4);
    std::map<std::uint16_t, Bytes> glyphs;
    for (const TrueTypeChar& c : font.glyphs) {
        glyphs.emplace(c.glyph, c.data);
    }
    Bytes glyf;
    Bytes loca;
    for (std::uint32_t g = 0; g <= numGlyphs; ++g) {
        sfnt::Put32(loca, static_cast<std::uint32_t>(glyf.size()));
        if (g < numGlyphs) {
            auto it = glyphs.find(static_cast<std::uint16_t>(g));
            if (it != glyphs.end()) {
                glyf.insert(glyf.end(), it->second.begin(), it->second.end());
                while (glyf.size() % 4 != 0) {
                    glyf.push_back(0);
                }
            }
        }
    }
    if (glyf.empty()) {
        glyf.assign(4, 0);
    }
    tables.push_back({"glyf", glyf});
    tables.push_back({"loca", loca});
    std::sort(tables.begin(), tables.end(), [](const sfnt::Table& a, const sfnt::Table& b) { return a.tag < b.tag; });
    file = sfnt::Assemble(tables);
    return true;
}

}  // namespace softfonts
