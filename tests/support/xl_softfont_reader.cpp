#include "xl_softfont_reader.h"

#include <algorithm>

#include "pclxl/xl_wire.h"
#include "softfont_reader.h"

namespace xlfonts {
namespace {

namespace op = vdra::pclxl::op;
namespace at = vdra::pclxl::attr;

std::uint16_t Be16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }

std::uint32_t Be32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}

std::string NameOf(const xlcheck::Operation& o) {
    const xlcheck::Value* v = o.Get(at::FontName);
    if (v == nullptr) {
        return {};
    }
    const Bytes bytes = v->Bytes();
    return std::string(bytes.begin(), bytes.end());
}

// The descriptor and the segments of a whole header.
void ParseHeader(SoftFont& font, std::vector<std::string>& errors) {
    const Bytes& h = font.header;
    if (h.size() < 8 || h[0] != 0 || h[1] != 0 || h[2] != 0 || h[5] != 0) {
        errors.push_back(font.name + ": no descriptor");
        return;
    }
    font.mapping = h[3];
    font.scaling = h[4];
    font.characters = Be16(h, 6);
    std::size_t at = 8;
    while (at + 6 <= h.size()) {
        const std::string id{static_cast<char>(h[at]), static_cast<char>(h[at + 1])};
        const std::uint32_t size = Be32(h, at + 2);
        at += 6;
        if (h[at - 6] == 0xFF && h[at - 5] == 0xFF) {
            font.nullSegment = size == 0;
            if (at != h.size()) {
                errors.push_back(font.name + ": bytes after the null segment");
            }
            return;
        }
        if (size > h.size() - at) {
            errors.push_back(font.name + ": segment " + id + " passes the header's end");
            return;
        }
        font.segments[id] =
            Bytes(h.begin() + static_cast<std::ptrdiff_t>(at), h.begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    errors.push_back(font.name + ": no null segment");
}

void ParseChar(SoftFont& font, std::uint16_t code, const Bytes& d, std::vector<std::string>& errors) {
    const std::string where = font.name + " char " + std::to_string(code);
    if (font.scaling == 1) {
        if (d.size() < 6 || d[0] != 1 || d[1] != 0 || Be16(d, 2) != d.size() - 2) {
            errors.push_back(where + ": not a TrueType character of its size");
            return;
        }
        font.glyphs.push_back({code, Be16(d, 4), Bytes(d.begin() + 6, d.end())});
        return;
    }
    if (d.size() < 10 || d[0] != 0 || d[1] != 0) {
        errors.push_back(where + ": not a bitmap character");
        return;
    }
    BitmapChar c;
    c.code = code;
    c.left = static_cast<std::int16_t>(Be16(d, 2));
    c.top = static_cast<std::int16_t>(Be16(d, 4));
    c.width = Be16(d, 6);
    c.height = Be16(d, 8);
    c.bits.assign(d.begin() + 10, d.end());
    if (c.bits.size() != std::size_t{(c.width + 7u) / 8u} * c.height) {
        errors.push_back(where + ": bits do not match the size");
    }
    font.bitmaps.push_back(std::move(c));
}

}  // namespace

Reading ReadSoftFonts(const xlcheck::Decoded& decoded) {
    Reading r;
    SoftFont* header = nullptr;
    std::string charFont;
    for (const xlcheck::Operation& o : decoded.operations) {
        switch (o.op) {
            case op::BeginFontHeader:
                r.fonts.push_back(SoftFont{});
                header = &r.fonts.back();
                header->name = NameOf(o);
                break;
            case op::ReadFontHeader:
                if (header == nullptr) {
                    r.errors.push_back("ReadFontHeader outside a header");
                    break;
                }
                header->blocks.push_back(o.data.size());
                header->header.insert(header->header.end(), o.data.begin(), o.data.end());
                break;
            case op::EndFontHeader:
                if (header != nullptr) {
                    ParseHeader(*header, r.errors);
                    r.events.push_back("header " + header->name);
                }
                header = nullptr;
                break;
            case op::BeginChar:
                charFont = NameOf(o);
                break;
            case op::ReadChar: {
                SoftFont* font = nullptr;
                for (auto it = r.fonts.rbegin(); it != r.fonts.rend() && font == nullptr; ++it) {
                    font = it->name == charFont ? &*it : nullptr;
                }
                const xlcheck::Value* code = o.Get(at::CharCode);
                if (font == nullptr || code == nullptr) {
                    r.errors.push_back("ReadChar for no font");
                    break;
                }
                const auto c = static_cast<std::uint16_t>(code->Int(0));
                ParseChar(*font, c, o.data, r.errors);
                r.events.push_back("char " + charFont + " " + std::to_string(c));
                break;
            }
            case op::EndChar:
                charFont.clear();
                break;
            case op::RemoveFont:
                r.events.push_back("remove " + NameOf(o));
                break;
            case op::SetFont:
                r.events.push_back("select " + NameOf(o));
                break;
            default:
                break;
        }
    }
    return r;
}

std::vector<TextRun> ReadTextRuns(const xlcheck::Decoded& decoded) {
    std::vector<TextRun> runs;
    TextRun state;
    std::int64_t cx = 0;
    std::int64_t cy = 0;
    for (std::size_t k = 0; k < decoded.operations.size(); ++k) {
        const xlcheck::Operation& o = decoded.operations[k];
        if (o.op == op::SetFont) {
            state.font = NameOf(o);
            state.size = o.Get(at::CharSize) != nullptr ? o.Get(at::CharSize)->Number(0) : 0;
            state.symbolSet = o.Get(at::SymbolSet) != nullptr ? o.Get(at::SymbolSet)->Int(0) : 0;
        } else if (o.op == op::SetCharAngle && o.Get(at::CharAngle) != nullptr) {
            state.angle = o.Get(at::CharAngle)->Int(0);
        } else if (o.op == op::SetCursor && o.Get(at::Point) != nullptr) {
            cx = o.Get(at::Point)->Int(0);
            cy = o.Get(at::Point)->Int(1);
        } else if (o.op == op::Text && o.Get(at::TextData) != nullptr) {
            TextRun run = state;
            run.operation = k;
            const xlcheck::Value* codes = o.Get(at::TextData);
            const xlcheck::Value* xs = o.Get(at::XSpacingData);
            const xlcheck::Value* ys = o.Get(at::YSpacingData);
            for (std::size_t i = 0; i < codes->size(); ++i) {
                run.codes.push_back(static_cast<std::uint32_t>(codes->Int(i)));
                run.x.push_back(cx);
                run.y.push_back(cy);
                cx += xs != nullptr && i < xs->size() ? xs->Int(i) : 0;
                cy += ys != nullptr && i < ys->size() ? ys->Int(i) : 0;
            }
            runs.push_back(std::move(run));
        }
    }
    return runs;
}

const SoftFont* Find(const Reading& reading, const std::string& name) {
    for (auto it = reading.fonts.rbegin(); it != reading.fonts.rend(); ++it) {
        if (it->name == name) {
            return &*it;
        }
    }
    return nullptr;
}

bool Reassemble(const SoftFont& font, Bytes& file, std::string& error) {
    auto gt = font.segments.find("GT");
    if (gt == font.segments.end()) {
        error = "no GT segment";
        return false;
    }
    std::vector<sfnt::Table> tables;
    if (!softfonts::GlobalTables(gt->second, tables, error)) {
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
        glyphs[c.glyph] = c.data;
    }
    Bytes glyf;
    Bytes loca;
    for (std::uint32_t g = 0; g <= numGlyphs; ++g) {
        sfnt::Put32(loca, static_cast<std::uint32_t>(glyf.size()));
        auto it = g < numGlyphs ? glyphs.find(static_cast<std::uint16_t>(g)) : glyphs.end();
        if (it != glyphs.end()) {
            glyf.insert(glyf.end(), it->second.begin(), it->second.end());
            while (glyf.size() % 4 != 0) {
                glyf.push_back(0);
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

}  // namespace xlfonts
