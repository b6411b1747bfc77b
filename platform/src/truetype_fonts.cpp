// TrueType fonts as the engine realises them, through FreeType: the metrics
// from the font's own tables, glyph bitmaps and outlines at the transform,
// and strings laid out with the font's advances.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SFNT_NAMES_H
#include FT_TRUETYPE_IDS_H
#include FT_TRUETYPE_TABLES_H
#include FT_ADVANCES_H

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "font_records.h"
#include "internal.h"
#include "platform/engine.h"
#include "platform/fonts.h"
#include "platform/objects.h"
#include "platform/standin.h"

namespace standin::detail {

namespace {

FT_Library Library() {
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

// One iTTUniq per file and member for the life of the process, so that
// every realisation of a face shares it.
ULONG_PTR TrueTypeIdentity(const std::string& key, ULONG faceIndex) {
    static std::map<std::pair<std::string, ULONG>, ULONG_PTR> identities;
    static ULONG_PTR next = 1;
    auto [it, added] = identities.try_emplace({key, faceIndex}, next);
    if (added) {
        ++next;
    }
    return it->second;
}

// The largest font file taken; its size must fit the engine's 32 bits.
constexpr std::uint64_t kFontFileLimit = 256u << 20;

// Files read once while any realisation of them lives.
std::map<std::string, std::weak_ptr<FontFileBlock>>& OpenFiles() {
    static std::map<std::string, std::weak_ptr<FontFileBlock>> files;
    return files;
}

std::shared_ptr<FontFileBlock> LoadFile(const std::string& key, const standin::TrueTypeFontConfig& config,
                                        std::string& error) {
    auto& files = OpenFiles();
    if (auto it = files.find(key); it != files.end()) {
        if (auto block = it->second.lock()) {
            return block;
        }
    }
    std::shared_ptr<FontFileBlock> block;
    if (config.image.size() > kFontFileLimit) {
        error = "the font image is too large";
        return nullptr;
    }
    if (!config.image.empty()) {
        block = CopyToFileBlock(config.image.data(), config.image.size());
    } else {
        std::string contents;
        if (!standin::ReadWholeFile(config.path, contents, error, kFontFileLimit)) {
            return nullptr;
        }
        if (contents.empty()) {
            error = config.path + ": the font file is empty";
            return nullptr;
        }
        block = CopyToFileBlock(reinterpret_cast<const std::uint8_t*>(contents.data()), contents.size());
    }
    files[key] = block;
    return block;
}

FT_Fixed ToFixed(double value) { return static_cast<FT_Fixed>(std::lround(value * 65536.0)); }

// Exact at the quarter turns, as the transform is.
void CosSin(double degrees, double& c, double& s) {
    const XFORML m = standin::FontTransform(1.0, degrees);
    c = m.eM11;
    s = -m.eM12;
    if (std::fabs(c) != 1.0 && c != 0.0) {
        const double radians = degrees * (std::acos(-1.0) / 180.0);
        c = std::cos(radians);
        s = std::sin(radians);
    }
}

// The slant of simulated italics: one unit across for five up.
constexpr double kItalicShear = 0.2;

}  // namespace

class TrueTypeFace {
public:
    std::shared_ptr<const FontFileBlock> file;
    FT_Face face = nullptr;
    double pixelsPerEm = 0.0;
    double cosAngle = 1.0;
    double sinAngle = 0.0;
    bool bold = false;
    // The bits each glyph rendered to, for the strings laid out in this
    // realisation: a page of text renders each glyph once, not per use.
    std::unordered_map<HGLYPH, std::vector<ULONG>> stringBits;
    // Each glyph's advance, asked of FreeType once per realisation.
    mutable std::unordered_map<HGLYPH, double> advances;

    ~TrueTypeFace() {
        if (face != nullptr) {
            FT_Done_Face(face);
        }
    }

    // Loads the glyph's outline at the realisation: scaled, slanted, turned
    // and emboldened as asked.
    bool Load(HGLYPH glyph) {
        if (glyph >= static_cast<HGLYPH>(face->num_glyphs)) {
            return false;
        }
        if (FT_Load_Glyph(face, glyph, FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) != 0 ||
            face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) {
            return false;
        }
        if (bold) {
            FT_Outline_Embolden(&face->glyph->outline, static_cast<FT_Pos>(std::lround(pixelsPerEm * 64.0 / 24.0)));
        }
        return true;
    }

    double Advance(HGLYPH glyph) const {
        if (auto known = advances.find(glyph); known != advances.end()) {
            return known->second;
        }
        FT_Fixed advance = 0;
        if (glyph >= static_cast<HGLYPH>(face->num_glyphs) ||
            FT_Get_Advance(face, glyph, FT_LOAD_NO_HINTING, &advance) != 0) {
            return 0.0;
        }
        const double pixels = static_cast<double>(advance) / 65536.0;
        advances.emplace(glyph, pixels);
        return pixels;
    }

    // The metrics every glyph call gives, along the baseline.
    void FillMetrics(HGLYPH glyph, GLYPHDATA& data) const {
        const double advance = Advance(glyph);
        const FT_Glyph_Metrics& m = face->glyph->metrics;
        data.hg = glyph;
        data.fxD = static_cast<FIX>(std::lround(advance * 16.0));
        data.fxA = static_cast<FIX>(m.horiBearingX / 4);
        data.fxAB = static_cast<FIX>((m.horiBearingX + m.width) / 4);
        data.fxInkTop = static_cast<FIX>(m.horiBearingY / 4);
        data.fxInkBottom = static_cast<FIX>((m.horiBearingY - m.height) / 4);
        data.ptqD.x = static_cast<std::int64_t>(std::llround(advance * cosAngle * 4294967296.0));
        data.ptqD.y = static_cast<std::int64_t>(std::llround(-advance * sinAngle * 4294967296.0));
    }
};

ULONG GlyphCount(const TrueTypeFace& face) { return static_cast<ULONG>(face.face->num_glyphs); }

bool RenderGlyph(TrueTypeFace& face, HGLYPH glyph, GLYPHDATA& data, std::vector<ULONG>& bits) {
    if (!face.Load(glyph) || FT_Render_Glyph(face.face->glyph, FT_RENDER_MODE_MONO) != 0) {
        return false;
    }
    const FT_GlyphSlot slot = face.face->glyph;
    const FT_Bitmap& bitmap = slot->bitmap;
    const bool blank = bitmap.width == 0 || bitmap.rows == 0;
    const LONG cx = blank ? 1 : static_cast<LONG>(bitmap.width);
    const LONG cy = blank ? 1 : static_cast<LONG>(bitmap.rows);
    const std::size_t rowBytes = (static_cast<std::size_t>(cx) + 7) / 8;
    const std::size_t header = offsetof(GLYPHBITS, aj);
    const std::size_t total = header + rowBytes * static_cast<std::size_t>(cy);
    bits.assign((total + sizeof(ULONG) - 1) / sizeof(ULONG), 0);
    auto* pgb = reinterpret_cast<GLYPHBITS*>(bits.data());
    pgb->ptlOrigin = blank ? POINTL{0, 0} : POINTL{slot->bitmap_left, -slot->bitmap_top};
    pgb->sizlBitmap = SIZEL{cx, cy};
    if (!blank) {
        BYTE* rows = reinterpret_cast<BYTE*>(bits.data()) + header;
        const unsigned pitch = static_cast<unsigned>(std::abs(bitmap.pitch));
        for (unsigned y = 0; y < bitmap.rows; ++y) {
            // A negative pitch stores the rows bottom up.
            const unsigned source = bitmap.pitch < 0 ? bitmap.rows - 1 - y : y;
            std::memcpy(rows + y * rowBytes, bitmap.buffer + static_cast<std::size_t>(source) * pitch,
                        std::min<std::size_t>(rowBytes, pitch));
        }
    }
    face.FillMetrics(glyph, data);
    data.rclInk = RECTL{pgb->ptlOrigin.x, pgb->ptlOrigin.y, pgb->ptlOrigin.x + (blank ? 0 : cx),
                        pgb->ptlOrigin.y + (blank ? 0 : cy)};
    return true;
}

namespace {

// Collects an outline as subpaths in 28.4 with y down.
struct OutlineBuilder {
    std::vector<standin::SubpathConfig> subpaths;
    POINTFIX current{};

    // FreeType's 26.6 pixels to 28.4, to the nearest sixteenth, y down.
    static FIX ToFix(FT_Pos v) { return static_cast<FIX>((v + 2) >> 2); }
    static POINTFIX ToFix(const FT_Vector* v) { return POINTFIX{ToFix(v->x), ToFix(-v->y)}; }
    standin::PathPart& Part(bool bezier) {
        auto& parts = subpaths.back().parts;
        if (parts.empty() || parts.back().bezier != bezier) {
            parts.push_back(standin::PathPart{bezier, {}});
        }
        return parts.back();
    }
    static int MoveTo(const FT_Vector* to, void* user) {
        auto* self = static_cast<OutlineBuilder*>(user);
        self->current = ToFix(to);
        standin::SubpathConfig subpath;
        subpath.start = self->current;
        subpath.closed = true;
        self->subpaths.push_back(subpath);
        return 0;
    }
    static int LineTo(const FT_Vector* to, void* user) {
        auto* self = static_cast<OutlineBuilder*>(user);
        self->current = ToFix(to);
        self->Part(false).points.push_back(self->current);
        return 0;
    }
    // A quadratic segment raised to a cubic: each control point two thirds of
    // the way from its end towards the quadratic control point.
    static int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
        auto* self = static_cast<OutlineBuilder*>(user);
        const POINTFIX p0 = self->current;
        const POINTFIX q = ToFix(control);
        const POINTFIX p1 = ToFix(to);
        auto third = [](FIX from, FIX towards) {
            return static_cast<FIX>(from + std::lround(2.0 * (towards - from) / 3.0));
        };
        auto& points = self->Part(true).points;
        points.push_back(POINTFIX{third(p0.x, q.x), third(p0.y, q.y)});
        points.push_back(POINTFIX{third(p1.x, q.x), third(p1.y, q.y)});
        points.push_back(p1);
        self->current = p1;
        return 0;
    }
    static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
        auto* self = static_cast<OutlineBuilder*>(user);
        auto& points = self->Part(true).points;
        points.push_back(ToFix(c1));
        points.push_back(ToFix(c2));
        self->current = ToFix(to);
        points.push_back(self->current);
        return 0;
    }
    // The closing line of a closed subpath is the path's own; a last line
    // back to the start is dropped.
    void TrimClosingLines() {
        for (auto& subpath : subpaths) {
            auto& parts = subpath.parts;
            if (!parts.empty() && !parts.back().bezier && !parts.back().points.empty()) {
                const POINTFIX last = parts.back().points.back();
                if (last.x == subpath.start.x && last.y == subpath.start.y) {
                    parts.back().points.pop_back();
                    if (parts.back().points.empty()) {
                        parts.pop_back();
                    }
                }
            }
        }
    }
};

}  // namespace

PATHOBJ* GlyphOutline(TrueTypeFace& face, HGLYPH glyph, GLYPHDATA& data) {
    if (!face.Load(glyph)) {
        return nullptr;
    }
    OutlineBuilder builder;
    FT_Outline_Funcs funcs{};
    funcs.move_to = &OutlineBuilder::MoveTo;
    funcs.line_to = &OutlineBuilder::LineTo;
    funcs.conic_to = &OutlineBuilder::ConicTo;
    funcs.cubic_to = &OutlineBuilder::CubicTo;
    if (FT_Outline_Decompose(&face.face->glyph->outline, &funcs, &builder) != 0) {
        return nullptr;
    }
    builder.TrimClosingLines();
    FT_BBox box{};
    FT_Outline_Get_CBox(&face.face->glyph->outline, &box);
    face.FillMetrics(glyph, data);
    data.rclInk = RECTL{static_cast<LONG>(box.xMin >> 6), static_cast<LONG>(-((box.yMax + 63) >> 6)),
                        static_cast<LONG>((box.xMax + 63) >> 6), static_cast<LONG>(-(box.yMin >> 6))};
    standin::PathObjectConfig config;
    config.subpaths = std::move(builder.subpaths);
    return standin::CreatePathObject(config);
}

namespace {

// ---- Metrics from the font's tables ----------------------------------------------

// A name from the 'name' table: the Windows Unicode record (US English
// first), else a Macintosh Roman one read as Latin-1.
std::u16string SfntName(FT_Face face, FT_UShort nameId) {
    std::u16string best;
    int bestRank = 0;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name{};
        if (FT_Get_Sfnt_Name(face, i, &name) != 0 || name.name_id != nameId) {
            continue;
        }
        int rank = 0;
        std::u16string text;
        if (name.platform_id == TT_PLATFORM_MICROSOFT &&
            (name.encoding_id == TT_MS_ID_UNICODE_CS || name.encoding_id == TT_MS_ID_SYMBOL_CS)) {
            rank = name.language_id == 0x0409 ? 3 : 2;
            for (FT_UInt b = 0; b + 1 < name.string_len; b += 2) {
                text.push_back(static_cast<char16_t>((name.string[b] << 8) | name.string[b + 1]));
            }
        } else if (name.platform_id == TT_PLATFORM_MACINTOSH && name.encoding_id == TT_MAC_ID_ROMAN) {
            rank = 1;
            for (FT_UInt b = 0; b < name.string_len; ++b) {
                text.push_back(static_cast<char16_t>(name.string[b]));
            }
        }
        if (rank > bestRank) {
            bestRank = rank;
            best = text;
        }
    }
    return best;
}

BYTE FamilyNibble(const BYTE* panose) {
    switch (panose[0]) {
        case 2:  // Latin text
            if (panose[3] == PAN_PROP_MONOSPACED) {
                return FF_MODERN;
            }
            return panose[1] >= PAN_SERIF_NORMAL_SANS && panose[1] <= 13 ? FF_SWISS : FF_ROMAN;
        case 3:
            return FF_SCRIPT;
        case 4:
            return FF_DECORATIVE;
        default:
            return FF_DONTCARE;
    }
}

FWORD Fword(long value) { return static_cast<FWORD>(std::clamp<long>(value, -32768, 32767)); }

// The record and its names; substitutes for missing tables are named where
// they are taken.
std::vector<ULONG> BuildMetrics(FT_Face face, const standin::TrueTypeFontConfig& config, bool symbolCmap) {
    const auto* head = static_cast<const TT_Header*>(FT_Get_Sfnt_Table(face, FT_SFNT_HEAD));
    const auto* hhea = static_cast<const TT_HoriHeader*>(FT_Get_Sfnt_Table(face, FT_SFNT_HHEA));
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    const auto* post = static_cast<const TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    const long upem = face->units_per_EM != 0 ? face->units_per_EM : 2048;

    std::u16string family = SfntName(face, TT_NAME_ID_FONT_FAMILY);
    std::u16string style = SfntName(face, TT_NAME_ID_FONT_SUBFAMILY);
    std::u16string unique = SfntName(face, TT_NAME_ID_UNIQUE_ID);
    std::u16string full = config.faceName.empty() ? SfntName(face, TT_NAME_ID_FULL_NAME) : config.faceName;
    if (family.empty() && face->family_name != nullptr) {
        for (const char* p = face->family_name; *p != '\0'; ++p) {
            family.push_back(static_cast<unsigned char>(*p));
        }
    }
    if (full.empty()) {
        full = family;
    }
    if (config.vertical) {
        for (std::u16string* name : {&family, &style, &unique, &full}) {
            name->insert(name->begin(), u'@');
        }
    }

    std::vector<char16_t> names;
    PTRDIFF offsets[4] = {};
    const std::u16string* ordered[4] = {&family, &style, &full, &unique};
    for (int i = 0; i < 4; ++i) {
        offsets[i] = static_cast<PTRDIFF>(sizeof(IFIMETRICS) + names.size() * sizeof(char16_t));
        names.insert(names.end(), ordered[i]->begin(), ordered[i]->end());
        names.push_back(u'\0');
    }
    const std::size_t bytes = sizeof(IFIMETRICS) + names.size() * sizeof(char16_t);
    std::vector<ULONG> cells((bytes + 7) / 8 * 2, 0);
    auto* ifi = reinterpret_cast<IFIMETRICS*>(cells.data());
    std::memcpy(reinterpret_cast<BYTE*>(cells.data()) + sizeof(IFIMETRICS), names.data(),
                names.size() * sizeof(char16_t));
    ifi->cjThis = static_cast<ULONG>(cells.size() * sizeof(ULONG));
    ifi->dpwszFamilyName = offsets[0];
    ifi->dpwszStyleName = offsets[1];
    ifi->dpwszFaceName = offsets[2];
    ifi->dpwszUniqueName = offsets[3];

    const bool fixedPitch = FT_IS_FIXED_WIDTH(face) || (post != nullptr && post->isFixedPitch != 0);
    BYTE panose[10] = {};
    if (os2 != nullptr) {
        std::memcpy(panose, os2->panose, sizeof(panose));
    }
    std::memcpy(&ifi->panose, panose, sizeof(panose));
    ifi->jWinCharSet = symbolCmap ? SYMBOL_CHARSET : ANSI_CHARSET;
    ifi->jWinPitchAndFamily = static_cast<BYTE>((fixedPitch ? FIXED_PITCH : VARIABLE_PITCH) | FamilyNibble(panose));
    // No OS/2 table: a regular weight and no selection bits but what the
    // head table's style says.
    ifi->usWinWeight = os2 != nullptr ? os2->usWeightClass : 400;
    ifi->fsSelection = os2 != nullptr
                           ? os2->fsSelection
                           : static_cast<USHORT>(((head != nullptr && (head->Mac_Style & 2)) ? FM_SEL_ITALIC : 0) |
                                                 ((head != nullptr && (head->Mac_Style & 1)) ? FM_SEL_BOLD : 0));
    ifi->fsType = os2 != nullptr ? os2->fsType : 0;
    ifi->flInfo = (config.rasterFont ? FM_INFO_TECH_BITMAP
                                     : FM_INFO_TECH_TRUETYPE | FM_INFO_ARB_XFORMS | FM_INFO_RETURNS_OUTLINES) |
                  FM_INFO_1BPP | FM_INFO_RETURNS_BITMAPS | FM_INFO_RIGHT_HANDED |
                  (fixedPitch ? FM_INFO_CONSTANT_WIDTH : 0);
    ifi->lItalicAngle = post != nullptr ? static_cast<LONG>(std::lround(post->italicAngle / 65536.0 * 10.0)) : 0;

    ifi->fwdUnitsPerEm = Fword(upem);
    ifi->fwdLowestPPEm = head != nullptr ? Fword(head->Lowest_Rec_PPEM) : 0;
    if (hhea != nullptr) {
        ifi->fwdMacAscender = Fword(hhea->Ascender);
        ifi->fwdMacDescender = Fword(hhea->Descender);
        ifi->fwdMacLineGap = Fword(hhea->Line_Gap);
        ifi->fwdMaxCharInc = Fword(hhea->advance_Width_Max);
        ifi->ptlCaret = POINTL{hhea->caret_Slope_Run, hhea->caret_Slope_Rise};
    } else {
        ifi->fwdMaxCharInc = Fword(face->max_advance_width);
        ifi->ptlCaret = POINTL{0, 1};
    }
    if (os2 != nullptr) {
        ifi->fwdWinAscender = Fword(os2->usWinAscent);
        ifi->fwdWinDescender = Fword(os2->usWinDescent);
        ifi->fwdTypoAscender = Fword(os2->sTypoAscender);
        ifi->fwdTypoDescender = Fword(os2->sTypoDescender);
        ifi->fwdTypoLineGap = Fword(os2->sTypoLineGap);
        ifi->fwdAveCharWidth = Fword(os2->xAvgCharWidth);
        ifi->fwdSubscriptXSize = Fword(os2->ySubscriptXSize);
        ifi->fwdSubscriptYSize = Fword(os2->ySubscriptYSize);
        ifi->fwdSubscriptXOffset = Fword(os2->ySubscriptXOffset);
        ifi->fwdSubscriptYOffset = Fword(os2->ySubscriptYOffset);
        ifi->fwdSuperscriptXSize = Fword(os2->ySuperscriptXSize);
        ifi->fwdSuperscriptYSize = Fword(os2->ySuperscriptYSize);
        ifi->fwdSuperscriptXOffset = Fword(os2->ySuperscriptXOffset);
        ifi->fwdSuperscriptYOffset = Fword(os2->ySuperscriptYOffset);
        ifi->fwdStrikeoutSize = Fword(os2->yStrikeoutSize);
        ifi->fwdStrikeoutPosition = Fword(os2->yStrikeoutPosition);
        std::memcpy(ifi->achVendId, os2->achVendID, 4);
    } else {
        // Substitutes: the face's ascender and descender, half an em for the
        // average width, a twentieth of an em for strokes.
        ifi->fwdWinAscender = Fword(face->ascender);
        ifi->fwdWinDescender = Fword(-face->descender);
        ifi->fwdTypoAscender = Fword(face->ascender);
        ifi->fwdTypoDescender = Fword(face->descender);
        ifi->fwdAveCharWidth = Fword(upem / 2);
        ifi->fwdStrikeoutSize = Fword(upem / 20);
        ifi->fwdStrikeoutPosition = Fword(upem / 4);
    }
    // OS/2 versions before 2 have no heights: 0.7 and 0.5 of an em.
    const bool heights = os2 != nullptr && os2->version >= 2 && os2->version != 0xFFFF;
    ifi->fwdCapHeight = heights ? Fword(os2->sCapHeight) : Fword(upem * 7 / 10);
    ifi->fwdXHeight = heights ? Fword(os2->sxHeight) : Fword(upem / 2);
    if (post != nullptr) {
        ifi->fwdUnderscoreSize = Fword(post->underlineThickness);
        ifi->fwdUnderscorePosition = Fword(post->underlinePosition);
    } else {
        ifi->fwdUnderscoreSize = Fword(upem / 20);
        ifi->fwdUnderscorePosition = Fword(-upem / 10);
    }

    // The ANSI range that has glyphs.
    int first = -1;
    int last = -1;
    for (int byte = 0; byte < 256; ++byte) {
        const char in = static_cast<char>(byte);
        WCHAR wide = 0;
        ULONG written = 0;
        EngMultiByteToUnicodeN(&wide, sizeof(wide), &written, &in, 1);
        FT_ULong code = wide;
        if (symbolCmap) {
            code = 0xF000 + static_cast<FT_ULong>(byte);
        }
        if (written == sizeof(wide) && FT_Get_Char_Index(face, code) != 0) {
            first = first < 0 ? byte : first;
            last = byte;
        }
    }
    ifi->chFirstChar = static_cast<BYTE>(first < 0 ? 0x20 : first);
    ifi->chLastChar = static_cast<BYTE>(last < 0 ? 0xFF : last);
    ifi->chBreakChar = 0x20;
    ifi->chDefaultChar = static_cast<BYTE>(ifi->chFirstChar <= '.' && ifi->chLastChar >= '.' ? '.' : ifi->chFirstChar);
    if (os2 != nullptr) {
        ifi->wcFirstChar = os2->usFirstCharIndex;
        ifi->wcLastChar = os2->usLastCharIndex;
        ifi->wcDefaultChar = os2->version >= 2 && os2->version != 0xFFFF ? os2->usDefaultChar : 0;
        ifi->wcBreakChar = os2->version >= 2 && os2->version != 0xFFFF ? os2->usBreakChar : 0x20;
    } else {
        ifi->wcFirstChar = 0x20;
        ifi->wcLastChar = 0xFFFD;
        ifi->wcBreakChar = 0x20;
    }
    ifi->ptlBaseline = POINTL{1, 0};
    ifi->ptlAspect = POINTL{1, 1};
    if (head != nullptr) {
        ifi->rclFontBox = RECTL{head->xMin, head->yMax, head->xMax, head->yMin};
    } else {
        ifi->rclFontBox = RECTL{static_cast<LONG>(face->bbox.xMin), static_cast<LONG>(face->bbox.yMax),
                                static_cast<LONG>(face->bbox.xMax), static_cast<LONG>(face->bbox.yMin)};
    }
    return cells;
}

TrueTypeFace* FaceOf(FONTOBJ* pfo) {
    FontRecord* record = FindFontRecord(pfo);
    return record != nullptr ? record->face.get() : nullptr;
}

FT_ULong CharCode(FT_Face face, char32_t ch) {
    FT_UInt index = FT_Get_Char_Index(face, ch);
    // A symbol cmap keeps its characters at U+F000 and up.
    if (index == 0 && face->charmap != nullptr && face->charmap->encoding == FT_ENCODING_MS_SYMBOL && ch < 0x100) {
        index = FT_Get_Char_Index(face, 0xF000 + ch);
    }
    return index;
}

// An origin moved by an offset in pixels, held to the 32-bit plane so that
// a string placed at its edge does not wrap around.
LONG Place(LONG origin, double offset) {
    const double place = static_cast<double>(origin) + std::round(offset);
    return static_cast<LONG>(std::clamp(place, static_cast<double>(std::numeric_limits<LONG>::min()),
                                        static_cast<double>(std::numeric_limits<LONG>::max())));
}

STROBJ* LayOut(FONTOBJ* pfo, const std::vector<HGLYPH>& glyphs, const std::u16string& text,
               const standin::FontStringConfig& config) {
    TrueTypeFace* face = FaceOf(pfo);
    if (face == nullptr) {
        return nullptr;
    }
    standin::StringObjectConfig strings;
    strings.whole = config.whole;
    strings.batch = config.batch;
    strings.text = text;
    std::vector<std::vector<ULONG>> bits(glyphs.size());
    double along = 0.0;
    for (std::size_t i = 0; i < glyphs.size(); ++i) {
        GLYPHPOS pos{};
        pos.hg = glyphs[i];
        pos.ptl =
            POINTL{Place(config.origin.x, along * face->cosAngle), Place(config.origin.y, -along * face->sinAngle)};
        auto cached = face->stringBits.find(glyphs[i]);
        if (cached == face->stringBits.end()) {
            std::vector<ULONG> rendered;
            GLYPHDATA data{};
            if (!RenderGlyph(*face, glyphs[i], data, rendered)) {
                rendered.clear();
            }
            cached = face->stringBits.emplace(glyphs[i], std::move(rendered)).first;
        }
        bits[i] = cached->second;
        strings.glyphs.push_back(pos);
        along += face->Advance(glyphs[i]);
    }
    // The background: along the baseline from the origin to the end of the
    // last advance, from the ascender down to the descender.
    const double scale = face->pixelsPerEm / face->face->units_per_EM;
    const double ascent = face->face->ascender * scale;
    const double descent = -face->face->descender * scale;
    const double corners[4][2] = {{0.0, ascent}, {along, ascent}, {0.0, -descent}, {along, -descent}};
    double left = 0.0;
    double right = 0.0;
    double top = 0.0;
    double bottom = 0.0;
    for (int i = 0; i < 4; ++i) {
        const double x = corners[i][0] * face->cosAngle - corners[i][1] * face->sinAngle;
        const double y = -(corners[i][0] * face->sinAngle + corners[i][1] * face->cosAngle);
        left = i == 0 ? x : std::min(left, x);
        right = i == 0 ? x : std::max(right, x);
        top = i == 0 ? y : std::min(top, y);
        bottom = i == 0 ? y : std::max(bottom, y);
    }
    strings.rclBkGround = RECTL{Place(config.origin.x, std::floor(left)), Place(config.origin.y, std::floor(top)),
                                Place(config.origin.x, std::ceil(right)), Place(config.origin.y, std::ceil(bottom))};
    return CreateStringWithBits(strings, std::move(bits));
}

}  // namespace

}  // namespace standin::detail

namespace standin {

double PixelsPerEm(double points, LONG dpi) { return points * dpi / 72.0; }

FONTOBJ* CreateTrueTypeFont(const TrueTypeFontConfig& config, std::string* error) {
    std::string message;
    auto fail = [&](const std::string& text) -> FONTOBJ* {
        if (error != nullptr) {
            *error = text;
        }
        return nullptr;
    };
    FT_Library library = detail::Library();
    if (library == nullptr) {
        return fail("FreeType cannot be started");
    }
    if (!(config.pixelsPerEm > 0.0 && config.pixelsPerEm < 32768.0)) {
        return fail("the font size is out of range");
    }
    const std::string key =
        config.image.empty() ? "file:" + config.path : "image:" + std::string(config.image.begin(), config.image.end());
    std::shared_ptr<detail::FontFileBlock> file = detail::LoadFile(key, config, message);
    if (!file) {
        return fail(message);
    }
    auto face = std::make_shared<detail::TrueTypeFace>();
    face->file = file;
    if (FT_New_Memory_Face(library, file->bytes.get(), static_cast<FT_Long>(file->size),
                           static_cast<FT_Long>(config.faceIndex), &face->face) != 0) {
        face->face = nullptr;
        return fail("FreeType cannot open face " + std::to_string(config.faceIndex) + " of the font");
    }
    if (!FT_IS_SFNT(face->face) || !FT_IS_SCALABLE(face->face)) {
        return fail("the font is no TrueType font");
    }
    bool symbol = false;
    if (FT_Select_Charmap(face->face, FT_ENCODING_UNICODE) != 0) {
        symbol = FT_Select_Charmap(face->face, FT_ENCODING_MS_SYMBOL) == 0;
    }
    if (FT_Set_Char_Size(face->face, 0, static_cast<FT_F26Dot6>(std::lround(config.pixelsPerEm * 64.0)), 72, 72) != 0) {
        return fail("FreeType cannot scale the font to this size");
    }
    face->pixelsPerEm = config.pixelsPerEm;
    face->bold = config.simulateBold;
    detail::CosSin(config.angleDegrees, face->cosAngle, face->sinAngle);
    // Slant first, in the glyph's own space, then turn.
    const double k = config.simulateItalic ? detail::kItalicShear : 0.0;
    FT_Matrix matrix{detail::ToFixed(face->cosAngle), detail::ToFixed(face->cosAngle * k - face->sinAngle),
                     detail::ToFixed(face->sinAngle), detail::ToFixed(face->sinAngle * k + face->cosAngle)};
    FT_Set_Transform(face->face, &matrix, nullptr);

    detail::FontRecord record;
    record.ifi = detail::BuildMetrics(face->face, config, symbol);
    const double upem = face->face->units_per_EM != 0 ? face->face->units_per_EM : 2048.0;
    record.fo.iFace = config.faceIndex + 1;
    record.fo.cxMax = static_cast<ULONG>(std::ceil(face->face->max_advance_width * config.pixelsPerEm / upem));
    record.fo.flFontType = (config.rasterFont ? FO_TYPE_RASTER : FO_TYPE_TRUETYPE) |
                           (config.simulateBold ? FO_SIM_BOLD : 0) | (config.simulateItalic ? FO_SIM_ITALIC : 0);
    record.fo.iTTUniq = detail::TrueTypeIdentity(key, config.faceIndex);
    record.fo.iFile = record.fo.iTTUniq;
    record.fo.sizLogResPpi = SIZEL{config.dpi, config.dpi};
    // The face keeps the file alive; a raster font hands it to nobody.
    record.file = config.rasterFont ? nullptr : file;
    record.face = face;
    return detail::AddFontRecord(std::move(record), FontTransform(config.pixelsPerEm / upem, config.angleDegrees));
}

HGLYPH TrueTypeGlyphIndex(FONTOBJ* pfo, char32_t ch) {
    detail::TrueTypeFace* face = detail::FaceOf(pfo);
    return face != nullptr ? static_cast<HGLYPH>(detail::CharCode(face->face, ch)) : 0;
}

double TrueTypeAdvance(FONTOBJ* pfo, HGLYPH glyph) {
    detail::TrueTypeFace* face = detail::FaceOf(pfo);
    return face != nullptr ? face->Advance(glyph) : 0.0;
}

STROBJ* CreateTextString(FONTOBJ* pfo, const std::u16string& text, const FontStringConfig& config) {
    detail::TrueTypeFace* face = detail::FaceOf(pfo);
    if (face == nullptr) {
        return nullptr;
    }
    std::vector<HGLYPH> glyphs;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t ch = text[i];
        if (ch >= 0xD800 && ch < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
            ch = 0x10000 + ((ch - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        glyphs.push_back(static_cast<HGLYPH>(detail::CharCode(face->face, ch)));
    }
    return detail::LayOut(pfo, glyphs, text, config);
}

STROBJ* CreateGlyphString(FONTOBJ* pfo, const std::vector<HGLYPH>& glyphs, const FontStringConfig& config) {
    return detail::LayOut(pfo, glyphs, std::u16string(), config);
}

}  // namespace standin
