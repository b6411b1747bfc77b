// The stand-in's record behind each font object, shared by the plain font
// objects and the TrueType fonts served through FreeType.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi.h"
#include "platform/types.h"

namespace standin::detail {

// A font file in a block of exactly its size, so that a read past its end
// is caught under AddressSanitizer.
struct FontFileBlock {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::size_t size = 0;
};

class TrueTypeFace;

struct FontRecord {
    FONTOBJ fo{};
    XFORMOBJ* pxo = nullptr;
    // The metrics and their names; ULONG cells keep the record aligned.
    std::vector<ULONG> ifi;
    std::shared_ptr<const FontFileBlock> file;
    ULONG glyphHandles = 0;
    // NULL for a font object with no FreeType face behind it.
    std::shared_ptr<TrueTypeFace> face;
    // What the last FONTOBJ_cGetGlyphs handed out; replaced by the next one.
    GLYPHDATA glyph{};
    std::vector<ULONG> glyphBits;
    PATHOBJ* glyphPath = nullptr;
};

std::shared_ptr<FontFileBlock> CopyToFileBlock(const std::uint8_t* bytes, std::size_t size);
FontRecord* FindFontRecord(const FONTOBJ* pfo);
// Takes the record into the list of live font objects, with a new iUniq and
// a transform object for its matrix.
FONTOBJ* AddFontRecord(FontRecord record, const XFORML& xform);

// The face's glyph count.
ULONG GlyphCount(const TrueTypeFace& face);
// The glyph's monochrome bitmap as a GLYPHBITS in ULONG cells, and its
// metrics; false for an unknown glyph or a FreeType failure.
bool RenderGlyph(TrueTypeFace& face, HGLYPH glyph, GLYPHDATA& data, std::vector<ULONG>& bits);
// The glyph's outline as an engine path (the caller deletes it with
// DeletePathObject), and its metrics; NULL for an unknown glyph.
PATHOBJ* GlyphOutline(TrueTypeFace& face, HGLYPH glyph, GLYPHDATA& data);

}  // namespace standin::detail
