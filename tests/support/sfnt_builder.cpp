#include "sfnt_builder.h"

#include <algorithm>
#include <fstream>
#include <iterator>

namespace sfnt {

void Put16(Bytes& out, std::uint32_t value) {
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
}

void Put32(Bytes& out, std::uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

void Set16(Bytes& out, std::size_t at, std::uint32_t value) {
    out.at(at) = static_cast<std::uint8_t>(value >> 8);
    out.at(at + 1) = static_cast<std::uint8_t>(value);
}

void Set32(Bytes& out, std::size_t at, std::uint32_t value) {
    Set16(out, at, value >> 16);
    Set16(out, at + 2, value & 0xFFFF);
}

std::uint16_t Get16(const Bytes& in, std::size_t at) {
    return static_cast<std::uint16_t>((in.at(at) << 8) | in.at(at + 1));
}

std::uint32_t Get32(const Bytes& in, std::size_t at) {
    return (static_cast<std::uint32_t>(Get16(in, at)) << 16) | Get16(in, at + 2);
}

std::uint32_t TableChecksum(const Bytes& data) {
    std::uint32_t sum = 0;
    for (std::size_t i = 0; i < data.size(); i += 4) {
        std::uint32_t word = 0;
        for (std::size_t b = 0; b < 4; ++b) {
            word = (word << 8) | (i + b < data.size() ? data[i + b] : 0);
        }
        sum += word;
    }
    return sum;
}

Bytes BoxGlyph(std::int16_t xMin, std::int16_t yMin, std::int16_t xMax, std::int16_t yMax) {
    Bytes g;
    Put16(g, 1);
    for (std::int16_t v : {xMin, yMin, xMax, yMax}) {
        Put16(g, static_cast<std::uint16_t>(v));
    }
    Put16(g, 3);  // end point of the contour
    Put16(g, 0);  // no instructions
    for (int i = 0; i < 4; ++i) {
        g.push_back(0x01);  // on curve, word deltas
    }
    // Counter-clockwise would be a hole: clockwise from the bottom left.
    const std::int16_t xs[4] = {xMin, xMin, xMax, xMax};
    const std::int16_t ys[4] = {yMin, yMax, yMax, yMin};
    std::int16_t last = 0;
    for (std::int16_t x : xs) {
        Put16(g, static_cast<std::uint16_t>(x - last));
        last = x;
    }
    last = 0;
    for (std::int16_t y : ys) {
        Put16(g, static_cast<std::uint16_t>(y - last));
        last = y;
    }
    return g;
}

Bytes CompositeGlyph(const std::vector<Component>& components) {
    Bytes g;
    Put16(g, 0xFFFF);  // numberOfContours -1
    for (int i = 0; i < 4; ++i) {
        Put16(g, 0);
    }
    for (std::size_t i = 0; i < components.size(); ++i) {
        std::uint16_t flags = 0x0001 | 0x0002;  // word arguments, offsets
        if (i + 1 < components.size()) {
            flags |= 0x0020;
        }
        Put16(g, flags);
        Put16(g, components[i].glyph);
        Put16(g, static_cast<std::uint16_t>(components[i].dx));
        Put16(g, static_cast<std::uint16_t>(components[i].dy));
    }
    return g;
}

namespace {

Bytes NameTable(const FontPlan& plan) {
    const std::pair<std::uint16_t, std::u16string> names[] = {
        {1, plan.family}, {2, u"Regular"}, {3, plan.fullName + u" Unique"}, {4, plan.fullName}};
    Bytes storage;
    Bytes t;
    Put16(t, 0);
    Put16(t, 4);
    Put16(t, 6 + 12 * 4);
    for (const auto& [id, text] : names) {
        Put16(t, 3);
        Put16(t, 1);
        Put16(t, 0x409);
        Put16(t, id);
        Put16(t, static_cast<std::uint32_t>(text.size() * 2));
        Put16(t, static_cast<std::uint32_t>(storage.size()));
        for (char16_t c : text) {
            Put16(storage, c);
        }
    }
    t.insert(t.end(), storage.begin(), storage.end());
    return t;
}

// Format 4 with one segment per character and the closing 0xFFFF one.
Bytes CmapTable(const FontPlan& plan) {
    Bytes sub;
    const std::uint16_t segments = static_cast<std::uint16_t>(plan.characters.size() + 1);
    Put16(sub, 4);
    Put16(sub, 0);  // length, set below
    Put16(sub, 0);
    Put16(sub, segments * 2);
    std::uint16_t range = 1;
    std::uint16_t selector = 0;
    while (range * 2 <= segments) {
        range *= 2;
        ++selector;
    }
    Put16(sub, range * 2);
    Put16(sub, selector);
    Put16(sub, segments * 2 - range * 2);
    for (const auto& [ch, glyph] : plan.characters) {
        Put16(sub, ch);
    }
    Put16(sub, 0xFFFF);
    Put16(sub, 0);
    for (const auto& [ch, glyph] : plan.characters) {
        Put16(sub, ch);
    }
    Put16(sub, 0xFFFF);
    for (const auto& [ch, glyph] : plan.characters) {
        Put16(sub, static_cast<std::uint16_t>(glyph - ch));
    }
    Put16(sub, 1);
    for (std::uint16_t i = 0; i < segments; ++i) {
        Put16(sub, 0);
    }
    Set16(sub, 2, static_cast<std::uint32_t>(sub.size()));
    Bytes t;
    Put16(t, 0);
    Put16(t, 1);
    Put16(t, 3);
    Put16(t, 1);
    Put32(t, 12);
    t.insert(t.end(), sub.begin(), sub.end());
    return t;
}

}  // namespace

std::vector<Table> BuildTables(const FontPlan& plan) {
    const std::uint16_t numGlyphs = static_cast<std::uint16_t>(plan.glyphs.size());
    std::vector<Table> tables;
    Bytes glyf;
    Bytes loca;
    for (std::size_t i = 0; i <= plan.glyphs.size(); ++i) {
        if (plan.shortLoca) {
            Put16(loca, static_cast<std::uint32_t>(glyf.size() / 2));
        } else {
            Put32(loca, static_cast<std::uint32_t>(glyf.size()));
        }
        if (i < plan.glyphs.size()) {
            glyf.insert(glyf.end(), plan.glyphs[i].begin(), plan.glyphs[i].end());
            while (glyf.size() % 4 != 0) {
                glyf.push_back(0);
            }
        }
    }
    // Every glyph empty: one padding word, so that the last offset is not 0.
    if (glyf.empty()) {
        glyf.assign(4, 0);
    }

    Bytes head;
    Put32(head, 0x00010000);
    Put32(head, 0x00010000);
    Put32(head, 0);  // checksum adjustment
    Put32(head, 0x5F0F3CF5);
    Put16(head, 0x000B);
    Put16(head, plan.unitsPerEm);
    for (int i = 0; i < 4; ++i) {
        Put32(head, 0);  // created, modified
    }
    Put16(head, 0);
    Put16(head, static_cast<std::uint16_t>(-200));
    Put16(head, 1800);
    Put16(head, 1600);
    Put16(head, 0);  // macStyle
    Put16(head, 8);  // lowestRecPPEM
    Put16(head, 2);  // fontDirectionHint
    Put16(head, plan.shortLoca ? 0 : 1);
    Put16(head, 0);
    tables.push_back({"head", head});

    Bytes hhea;
    Put32(hhea, 0x00010000);
    Put16(hhea, 1600);
    Put16(hhea, static_cast<std::uint16_t>(-400));
    Put16(hhea, 0);
    Put16(hhea, plan.advance);                      // advanceWidthMax
    Put16(hhea, static_cast<std::uint16_t>(-100));  // minLeftSideBearing
    Put16(hhea, static_cast<std::uint16_t>(-50));   // minRightSideBearing
    Put16(hhea, 1800);
    Put16(hhea, 1);
    Put16(hhea, 0);
    Put16(hhea, 0);
    for (int i = 0; i < 4; ++i) {
        Put16(hhea, 0);
    }
    Put16(hhea, 0);
    Put16(hhea, numGlyphs);  // every glyph has its own metrics
    tables.push_back({"hhea", hhea});

    Bytes hmtx;
    for (std::uint16_t i = 0; i < numGlyphs; ++i) {
        Put16(hmtx, plan.advance);
        Put16(hmtx, 0);
    }
    tables.push_back({"hmtx", hmtx});

    Bytes maxp;
    Put32(maxp, 0x00010000);
    Put16(maxp, numGlyphs);
    for (int i = 0; i < 13; ++i) {
        Put16(maxp, i == 0 || i == 1 ? 64 : 2);
    }
    Set16(maxp, 30, plan.maxComponentDepth);
    tables.push_back({"maxp", maxp});

    tables.push_back({"glyf", glyf});
    tables.push_back({"loca", loca});
    tables.push_back({"name", NameTable(plan)});

    Bytes post;
    Put32(post, 0x00030000);
    Put32(post, 0);
    Put16(post, static_cast<std::uint16_t>(-150));
    Put16(post, 100);
    Put32(post, plan.fixedPitch ? 1 : 0);
    for (int i = 0; i < 4; ++i) {
        Put32(post, 0);
    }
    tables.push_back({"post", post});

    if (plan.os2) {
        Bytes os2;
        Put16(os2, 3);
        Put16(os2, plan.advance / 2);  // xAvgCharWidth
        Put16(os2, plan.weightClass);
        Put16(os2, plan.widthClass);
        Put16(os2, 0);  // fsType
        for (int i = 0; i < 10; ++i) {
            Put16(os2, 100);  // sub/superscript sizes, offsets, strikeout
        }
        Put16(os2, 0);  // family class
        const std::uint8_t panose[10] = {2, 11, 6, 3, 3, 8, 4, 2, 2, 4};
        os2.insert(os2.end(), panose, panose + 10);
        for (int i = 0; i < 4; ++i) {
            Put32(os2, 0);
        }
        os2.insert(os2.end(), {'T', 'E', 'S', 'T'});
        Put16(os2, plan.fsSelection);
        Put16(os2, 0x20);
        Put16(os2, 0xFFFF);
        Put16(os2, 1600);
        Put16(os2, static_cast<std::uint16_t>(-400));
        Put16(os2, 0);
        Put16(os2, 1800);
        Put16(os2, 400);
        Put32(os2, 1);
        Put32(os2, 0);
        Put16(os2, 1000);  // sxHeight
        Put16(os2, 1400);  // sCapHeight
        Put16(os2, 0);
        Put16(os2, 0x20);
        Put16(os2, 1);
        tables.push_back({"OS/2", os2});
    }
    if (plan.cmap) {
        tables.push_back({"cmap", CmapTable(plan)});
    }
    if (plan.hinting) {
        tables.push_back({"cvt ", Bytes{0, 10, 0, 20, 0, 30}});
        // PUSHB[0] n, POP: programs that run and do nothing.
        tables.push_back({"fpgm", Bytes{0xB0, 0x01, 0x21}});
        tables.push_back({"prep", Bytes{0xB0, 0x02, 0x21, 0x00}});
    }
    std::sort(tables.begin(), tables.end(), [](const Table& a, const Table& b) { return a.tag < b.tag; });
    if (!plan.directoryOrder.empty()) {
        std::vector<Table> ordered;
        for (const std::string& tag : plan.directoryOrder) {
            for (Table& t : tables) {
                if (t.tag == tag) {
                    ordered.push_back(t);
                    t.tag.clear();
                }
            }
        }
        for (Table& t : tables) {
            if (!t.tag.empty()) {
                ordered.push_back(t);
            }
        }
        tables = ordered;
    }
    return tables;
}

namespace {

// Writes one member's directory at `at` and its tables' data at the end of
// out, in the data order.
void WriteMember(Bytes& out, std::size_t at, const std::vector<Table>& tables,
                 const std::vector<std::string>& dataOrder) {
    const std::uint16_t n = static_cast<std::uint16_t>(tables.size());
    std::uint16_t range = 1;
    std::uint16_t selector = 0;
    while (range * 2 <= n) {
        range *= 2;
        ++selector;
    }
    Set32(out, at, 0x00010000);
    Set16(out, at + 4, n);
    Set16(out, at + 6, range * 16);
    Set16(out, at + 8, selector);
    Set16(out, at + 10, n * 16 - range * 16);
    // Data in dataOrder's tags first, then the rest by tag.
    std::map<std::string, std::size_t> rank;
    for (std::size_t i = 0; i < dataOrder.size(); ++i) {
        rank.emplace(dataOrder[i], i);
    }
    std::vector<std::size_t> order(tables.size());
    for (std::size_t j = 0; j < order.size(); ++j) {
        order[j] = j;
    }
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        auto ra = rank.find(tables[a].tag);
        auto rb = rank.find(tables[b].tag);
        const std::size_t ka = ra != rank.end() ? ra->second : dataOrder.size();
        const std::size_t kb = rb != rank.end() ? rb->second : dataOrder.size();
        return ka != kb ? ka < kb : tables[a].tag < tables[b].tag;
    });
    for (std::size_t j : order) {
        const std::string& tag = tables[j].tag;
        const std::size_t record = at + 12 + 16 * j;
        for (std::size_t b = 0; b < 4; ++b) {
            out[record + b] = static_cast<std::uint8_t>(b < tag.size() ? tag[b] : ' ');
        }
        Set32(out, record + 4, TableChecksum(tables[j].data));
        Set32(out, record + 8, static_cast<std::uint32_t>(out.size()));
        Set32(out, record + 12, static_cast<std::uint32_t>(tables[j].data.size()));
        out.insert(out.end(), tables[j].data.begin(), tables[j].data.end());
        while (out.size() % 4 != 0) {
            out.push_back(0);
        }
    }
}

}  // namespace

Bytes Assemble(const std::vector<Table>& tables, const std::vector<std::string>& dataOrder) {
    Bytes out(12 + 16 * tables.size(), 0);
    WriteMember(out, 0, tables, dataOrder);
    return out;
}

Bytes Collection(const std::vector<std::vector<Table>>& members) {
    std::size_t header = 12 + 4 * members.size();
    std::vector<std::size_t> directories;
    for (const auto& member : members) {
        directories.push_back(header);
        header += 12 + 16 * member.size();
    }
    Bytes out(header, 0);
    out[0] = 't';
    out[1] = 't';
    out[2] = 'c';
    out[3] = 'f';
    Set32(out, 4, 0x00010000);
    Set32(out, 8, static_cast<std::uint32_t>(members.size()));
    for (std::size_t m = 0; m < members.size(); ++m) {
        Set32(out, 12 + 4 * m, static_cast<std::uint32_t>(directories[m]));
        WriteMember(out, directories[m], members[m], {});
    }
    return out;
}

std::vector<Table> ReadTables(const Bytes& file, std::uint32_t directory) {
    std::vector<Table> tables;
    const std::uint16_t n = Get16(file, directory + 4);
    for (std::uint16_t j = 0; j < n; ++j) {
        const std::size_t record = directory + 12 + 16 * j;
        Table t;
        t.tag.assign(file.begin() + static_cast<std::ptrdiff_t>(record),
                     file.begin() + static_cast<std::ptrdiff_t>(record + 4));
        const std::uint32_t offset = Get32(file, record + 8);
        const std::uint32_t length = Get32(file, record + 12);
        t.data.assign(file.begin() + offset, file.begin() + offset + length);
        tables.push_back(t);
    }
    return tables;
}

Table* FindTable(std::vector<Table>& tables, const std::string& tag) {
    for (Table& t : tables) {
        if (t.tag == tag) {
            return &t;
        }
    }
    return nullptr;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace sfnt
