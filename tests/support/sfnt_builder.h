// Builds TrueType files at test time: small fonts with exactly the tables,
// glyphs, names and layout a test needs (collections, short 'loca', no
// hinting tables, a directory not in offset order), and the tables of a
// real font read back for rebuilding.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sfnt {

using Bytes = std::vector<std::uint8_t>;

struct Table {
    std::string tag;  // four characters
    Bytes data;
};

// A glyph of one rectangular contour.
Bytes BoxGlyph(std::int16_t xMin, std::int16_t yMin, std::int16_t xMax, std::int16_t yMax);

struct Component {
    std::uint16_t glyph;
    std::int16_t dx = 0;
    std::int16_t dy = 0;
};
// A composite glyph of the components, word offsets, MORE_COMPONENTS
// between them.
Bytes CompositeGlyph(const std::vector<Component>& components);

struct FontPlan {
    std::uint16_t unitsPerEm = 2048;
    // Glyph index -> outline bytes (empty: a glyph without outline).
    std::vector<Bytes> glyphs;
    std::uint16_t advance = 1200;
    bool shortLoca = false;
    // cvt, fpgm and prep.
    bool hinting = true;
    bool os2 = true;
    std::uint16_t fsSelection = 0x0040;
    std::uint16_t widthClass = 5;
    std::uint16_t weightClass = 400;
    bool fixedPitch = false;
    // A (3, 1) format-4 cmap of these characters; no cmap when false.
    bool cmap = true;
    std::map<char16_t, std::uint16_t> characters;
    std::u16string family = u"Builder Sans";
    std::u16string fullName = u"Builder Sans";
    std::uint16_t maxComponentDepth = 1;
    // Directory order of the tags; the rest follow in tag order. Data is
    // laid out in tag order whatever the directory says.
    std::vector<std::string> directoryOrder;
};

std::vector<Table> BuildTables(const FontPlan& plan);

// A font file of the tables: records in the tables' order, data in
// dataOrder (tags; the rest after them in record order), each table padded
// to 4 bytes, checksums computed, head's checksum adjustment left 0.
Bytes Assemble(const std::vector<Table>& tables, const std::vector<std::string>& dataOrder = {});

// A collection of the members, each with its own copy of its tables.
Bytes Collection(const std::vector<std::vector<Table>>& members);

// The tables of the font whose offset table is at directory.
std::vector<Table> ReadTables(const Bytes& file, std::uint32_t directory = 0);
Table* FindTable(std::vector<Table>& tables, const std::string& tag);

Bytes ReadFile(const std::string& path);

std::uint32_t TableChecksum(const Bytes& data);

// Big-endian helpers for building and mutating fonts.
void Put16(Bytes& out, std::uint32_t value);
void Put32(Bytes& out, std::uint32_t value);
void Set16(Bytes& out, std::size_t at, std::uint32_t value);
void Set32(Bytes& out, std::size_t at, std::uint32_t value);
std::uint16_t Get16(const Bytes& in, std::size_t at);
std::uint32_t Get32(const Bytes& in, std::size_t at);

}  // namespace sfnt
