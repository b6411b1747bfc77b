// The one reader of TrueType font files for both drivers, and the pieces of
// a TrueType soft font that both build from it: the member of a collection,
// the tables that travel in a font header, their new directory, and one
// glyph's outline data.
//
// A font file is outside input. Every read goes through FONT_VIEW, which
// checks offset + length in 64 bits against the image's size; a font that
// fails a check is treated as a missing file, and no byte outside a checked
// table or glyph is handed out.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/gdi.h"
#include "platform/types.h"

namespace vdra {

// A read-only font image and its size.
struct FONT_VIEW {
    const BYTE* pb = nullptr;
    ULONG cb = 0;

    bool Empty() const { return pb == nullptr || cb == 0; }
    // True when [offset, offset + length) lies inside the image.
    bool Range(std::uint64_t offset, std::uint64_t length) const {
        return pb != nullptr && offset <= cb && length <= cb - offset;
    }
    // The bytes at offset when length of them lie inside the image, else NULL.
    const BYTE* At(std::uint64_t offset, std::uint64_t length) const {
        return Range(offset, length) ? pb + offset : nullptr;
    }
    bool Be16(std::uint64_t offset, USHORT& value) const;
    bool Be32(std::uint64_t offset, ULONG& value) const;
};

// The image a font object's engine hands out, as a view; empty for none.
FONT_VIEW TrueTypeFontView(FONTOBJ* pfo);

inline constexpr std::size_t FACE_NAME_SIZE = 80;

// A table as a directory record gives it, checked to lie in the image.
struct FONT_TABLE {
    ULONG offset;
    ULONG length;
};

// The collection header: tag, version, member count and where the member
// offsets start in the file. The count is capped to the offsets the image
// holds; the offsets are read in place.
struct TTC_HEADER {
    ULONG ulTag;
    ULONG ulVersion;
    ULONG ulNumFonts;
    ULONG dpOffsets;
};

BOOL IsTrueTypeCollection(const FONT_VIEW& file);

// The offset of the chosen member's offset table, 0 when none can be
// chosen (xl: the PCL XL form, which drops a leading '@' of the face).
ULONG GetTableDirOffset(const FONT_VIEW& file, const char* faceName, BOOL xl = FALSE);

// The 1-based index of the member whose full name holds the face name; the
// first member when some member has a 'name' table but none matches; 0 when
// no member has one.
int GetTableDirectory(const FONT_VIEW& file, const TTC_HEADER& header, const char* faceName, BOOL xl = FALSE);

// The member directory of the font: byte 0 of a plain file, the chosen
// member of a collection. False when it cannot be chosen or its records do
// not lie in the image.
bool FindMemberDirectory(const FONT_VIEW& file, const char* faceName, BOOL xl, ULONG& directory);

// The number of table records of a member directory found above.
USHORT DirectoryTableCount(const FONT_VIEW& file, ULONG directory);

// The table whose tag is lower or upper (four bytes each); false when the
// directory has none or its record does not lie in the image. The last
// record of the tag counts when last is set, else the first.
bool FindTable(const FONT_VIEW& file, ULONG directory, const char* lower, const char* upper, FONT_TABLE& table,
               bool last = false);

// ---- The tables of a font header ------------------------------------------------

inline constexpr int TRUETYPE_TABLE_TAG_COUNT = 16;
extern const char* const TrueTypeTableTags[TRUETYPE_TABLE_TAG_COUNT];

struct TABLEDICT {
    char tag[5];
    ULONG checksum;
    ULONG offset;
    ULONG newOffset;
    ULONG length;
    ULONG downloadLength;
    LONG send;
};

// The member directory's records in ascending file offset, with the sent
// tables' new offsets and download lengths; returns the number of sent
// tables c and the GlobalAlloc'ed array of numTables entries in *dict
// (freed by the caller with GlobalFree). 0 and no array when the member
// cannot be found, the array cannot be had, or a sent table does not lie
// in the image. xl: the PCL XL form (a plain file's download lengths are
// not cut to the length rounded up to 4).
USHORT FillupTableDict(const FONT_VIEW& file, TABLEDICT** dict, const char* faceName, BOOL xl = FALSE);

// The GT segment's data of a font header: offset table, "gdir" entry, the
// sent tables' entries and their data.
struct GLOBAL_TRUETYPE_DATA {
    ULONG directory;    // the member directory in the file
    TABLEDICT* dict;    // FillupTableDict's array
    USHORT numTables;   // its entries
    USHORT sentTables;  // c
    ULONG size;         // G = 16 c + 28 + the sent download lengths
};

// Finds the member, fills the dictionary and sizes the data; false (nothing
// to free) when the font cannot give it or G with room for a header of
// extra bytes leaves 32 bits.
bool PrepareGlobalTrueTypeData(const FONT_VIEW& file, const char* faceName, BOOL xl, ULONG extra,
                               GLOBAL_TRUETYPE_DATA& data);
void ReleaseGlobalTrueTypeData(GLOBAL_TRUETYPE_DATA& data);

// Writes the G bytes through the sink, the table data in pieces of at most
// 32768 bytes; false as soon as the sink fails.
using FONT_DATA_SINK = BOOL (*)(void* context, const BYTE* bytes, DWORD count);
bool WriteGlobalTrueTypeData(const FONT_VIEW& file, const GLOBAL_TRUETYPE_DATA& data, FONT_DATA_SINK sink,
                             void* context);

// ---- Glyphs ----------------------------------------------------------------------

// The glyph's bytes inside 'glyf' and their count, or NULL when the member,
// 'glyf', 'loca', 'maxp' or 'head' is missing or too short, the glyph has
// no room in 'loca', its range is empty at 0 or reversed, or it passes the
// end of 'glyf'. An empty glyph (start = end, not 0) gives a valid pointer
// and length 0.
const BYTE* GetGlyfData(const FONT_VIEW& file, ULONG* length, USHORT glyph, const char* faceName);

// maxp's maxComponentDepth, 0 when the table has none.
USHORT MaxComponentDepth(const FONT_VIEW& file, const char* faceName);

// One component of a composite glyph: its flags and glyph index. Walks the
// component records inside the glyph's own bytes only.
struct GLYPH_COMPONENT {
    USHORT flags;
    USHORT glyph;
};

inline constexpr USHORT COMPONENT_ARGS_ARE_WORDS = 0x0001;
inline constexpr USHORT COMPONENT_HAVE_SCALE = 0x0008;
inline constexpr USHORT COMPONENT_MORE = 0x0020;
inline constexpr USHORT COMPONENT_HAVE_XY_SCALE = 0x0040;
inline constexpr USHORT COMPONENT_HAVE_2X2 = 0x0080;

// The header of a glyph and its numberOfContours: negative for a composite.
inline constexpr ULONG GLYPH_HEADER_SIZE = 10;
bool IsCompositeGlyph(const BYTE* glyph, ULONG length);

// Reads the component at *position (10 for the first) and moves it past;
// false when the record does not lie inside the glyph's length.
bool NextGlyphComponent(const BYTE* glyph, ULONG length, ULONG& position, GLYPH_COMPONENT& component);

}  // namespace vdra
