// Reads the soft fonts a PCL5e stream downloads (font ids, font headers,
// character downloads with their continuation blocks, deletions), checks
// their framing and checksums, and rebuilds a TrueType file from an outline
// soft font's global data and characters, so that FreeType can render what
// the printer would.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "sfnt_builder.h"

namespace softfonts {

using sfnt::Bytes;

struct TrueTypeChar {
    std::uint32_t code = 0;
    std::uint16_t glyph = 0;
    Bytes data;
};

struct BitmapChar {
    std::uint32_t code = 0;
    std::int16_t left = 0;
    std::int16_t top = 0;
    std::uint16_t width = 0;
    std::uint16_t height = 0;
    std::int16_t deltaX = 0;
    Bytes bits;
    int blocks = 0;
};

struct SoftFont {
    std::uint32_t id = 0;
    Bytes header;  // the font header command's data
    std::vector<TrueTypeChar> glyphs;
    std::vector<BitmapChar> bitmaps;
};

struct Reading {
    std::map<std::uint32_t, SoftFont> fonts;
    // In stream order: "id N", "header N", "char C", "component G",
    // "bitmap C", "delete N", "select N", "pitch P", "height H".
    std::vector<std::string> events;
    std::vector<std::string> errors;
};

Reading ReadSoftFonts(const std::string& stream);

// A format-16 header taken apart.
struct ScalableHeader {
    Bytes descriptor;  // 72 bytes
    Bytes panose;      // the PA segment's data
    Bytes global;      // the GT segment's data
    bool checksumOk = false;
    bool nullSegment = false;
};
bool ParseScalableHeader(const Bytes& header, ScalableHeader& out, std::string& error);

// The tables of the GT data, by tag ("gdir" left out).
bool GlobalTables(const Bytes& global, std::vector<sfnt::Table>& tables, std::string& error);

// A TrueType file of the GT tables with 'loca' and 'glyf' made from the
// soft font's class-15 characters and components (every other glyph
// empty); its 'head' is set to long 'loca' offsets.
bool Reassemble(const SoftFont& font, Bytes& file, std::string& error);

}  // namespace softfonts
