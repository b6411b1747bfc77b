// Reads the soft fonts a PCL XL stream downloads and its Text runs: each font's header blocks
// (descriptor and segments), its characters (TrueType glyphs or bitmaps) and
// its removal, checks their framing, and rebuilds a TrueType file from an
// outline font's GT segment and characters, so that FreeType can render
// what the printer would.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "pclxl_decoder.h"
#include "sfnt_builder.h"

namespace xlfonts {

using sfnt::Bytes;

struct TrueTypeChar {
    std::uint16_t code = 0;
    std::uint16_t glyph = 0;
    Bytes data;
};

struct BitmapChar {
    std::uint16_t code = 0;
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    Bytes bits;
};

struct SoftFont {
    std::string name;
    // The header's blocks, as sent, and their data joined.
    std::vector<std::size_t> blocks;
    Bytes header;
    // From the 8-byte descriptor.
    int mapping = 0;
    int scaling = 0;
    std::uint16_t characters = 0;
    // Segments by their two-letter id ("GT", "BR"); the null segment ends
    // them.
    std::map<std::string, Bytes> segments;
    bool nullSegment = false;
    std::vector<TrueTypeChar> glyphs;
    std::vector<BitmapChar> bitmaps;
};

struct Reading {
    // Every download in stream order (a name sent again is a new entry).
    std::vector<SoftFont> fonts;
    // "header NAME", "char NAME CODE", "remove NAME", "select NAME".
    std::vector<std::string> events;
    std::vector<std::string> errors;
};

Reading ReadSoftFonts(const xlcheck::Decoded& decoded);

// A Text operator with the state it prints in: the font, size and symbol
// set of the last SetFont, the character angle, the cursor, the codes and
// the origin of each character (the cursor moved by the advances).
struct TextRun {
    std::size_t operation = 0;  // of the Text operator
    std::string font;
    double size = 0;
    std::int64_t symbolSet = 0;
    std::int64_t angle = 0;
    std::vector<std::uint32_t> codes;
    std::vector<std::int64_t> x;
    std::vector<std::int64_t> y;
};

std::vector<TextRun> ReadTextRuns(const xlcheck::Decoded& decoded);

// The last download of that name, or nullptr.
const SoftFont* Find(const Reading& reading, const std::string& name);

// A TrueType file of the GT segment's tables with 'loca' and 'glyf' made
// from the TrueType characters (every other glyph empty).
bool Reassemble(const SoftFont& font, Bytes& file, std::string& error);

}  // namespace xlfonts
