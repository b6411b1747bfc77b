// Font objects as the engine makes them for the drivers: the record's
// fields, the face's metrics, the notional-to-device transform, the glyph
// handles, the glyphs and the TrueType file.
#include <algorithm>
#include <cstring>
#include <list>
#include <vector>

#include "font_records.h"
#include "platform/fonts.h"
#include "platform/objects.h"
#include "platform/standin.h"

namespace standin::detail {
namespace {

std::list<FontRecord>& Fonts() {
    // A list, because callers hold pointers into the records: adding or erasing one font must not
    // move the others.
    static std::list<FontRecord> fonts;
    return fonts;
}

ULONG gNextFontUniq = 1;

void DropGlyph(FontRecord& record) {
    if (record.glyphPath != nullptr) {
        DeletePathObject(record.glyphPath);
        record.glyphPath = nullptr;
    }
    record.glyphBits.clear();
    record.glyph = GLYPHDATA{};
}

}  // namespace

std::shared_ptr<FontFileBlock> CopyToFileBlock(const std::uint8_t* bytes, std::size_t size) {
    auto block = std::make_shared<FontFileBlock>();
    block->bytes.reset(new std::uint8_t[size]);
    block->size = size;
    if (size != 0) {
        std::memcpy(block->bytes.get(), bytes, size);
    }
    return block;
}

FontRecord* FindFontRecord(const FONTOBJ* pfo) {
    if (pfo == nullptr) {
        return nullptr;
    }
    for (FontRecord& record : Fonts()) {
        if (&record.fo == pfo) {
            return &record;
        }
    }
    return nullptr;
}

FONTOBJ* AddFontRecord(FontRecord record, const XFORML& xform) {
    record.fo.iUniq = gNextFontUniq++;
    record.pxo = CreateXformObject(xform);
    Fonts().push_back(std::move(record));
    return &Fonts().back().fo;
}

}  // namespace standin::detail

using standin::detail::FindFontRecord;
using standin::detail::FontRecord;

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
    FontRecord* record = FindFontRecord(pfo);
    if (record == nullptr || record->ifi.empty() || standin::ShouldFail(standin::Fault::FontPifi)) {
        return nullptr;
    }
    return reinterpret_cast<IFIMETRICS*>(record->ifi.data());
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
    FontRecord* record = FindFontRecord(pfo);
    if (record == nullptr || standin::ShouldFail(standin::Fault::FontTransform)) {
        return nullptr;
    }
    return record->pxo;
}

ULONG FONTOBJ_cGetAllGlyphHandles(FONTOBJ* pfo, HGLYPH* phg) {
    FontRecord* record = FindFontRecord(pfo);
    if (record == nullptr || standin::ShouldFail(standin::Fault::GlyphHandles)) {
        return 0;
    }
    const ULONG count = record->face ? standin::detail::GlyphCount(*record->face) : record->glyphHandles;
    if (phg != nullptr) {
        for (ULONG i = 0; i < count; ++i) {
            phg[i] = i;
        }
    }
    return count;
}

ULONG FONTOBJ_cGetGlyphs(FONTOBJ* pfo, ULONG iMode, ULONG cGlyph, HGLYPH* phg, PVOID* ppvGlyph) {
    FontRecord* record = FindFontRecord(pfo);
    if (record == nullptr || cGlyph != 1 || phg == nullptr || ppvGlyph == nullptr ||
        (iMode != FO_GLYPHBITS && iMode != FO_PATHOBJ)) {
        return 0;
    }
    standin::detail::DropGlyph(*record);
    if (!record->face || standin::ShouldFail(standin::Fault::GlyphData)) {
        return 0;
    }
    GLYPHDATA data{};
    if (iMode == FO_GLYPHBITS) {
        if (!standin::detail::RenderGlyph(*record->face, *phg, data, record->glyphBits)) {
            return 0;
        }
        data.gdf.pgb = reinterpret_cast<GLYPHBITS*>(record->glyphBits.data());
    } else {
        record->glyphPath = standin::detail::GlyphOutline(*record->face, *phg, data);
        if (record->glyphPath == nullptr) {
            return 0;
        }
        data.gdf.ppo = record->glyphPath;
    }
    record->glyph = data;
    *ppvGlyph = &record->glyph;
    return 1;
}

PVOID FONTOBJ_pvTrueTypeFontFile(FONTOBJ* pfo, ULONG* pcjFile) {
    FontRecord* record = FindFontRecord(pfo);
    if (pcjFile != nullptr) {
        *pcjFile = 0;
    }
    if (record == nullptr || !record->file || standin::ShouldFail(standin::Fault::TrueTypeFile)) {
        return nullptr;
    }
    if (pcjFile != nullptr) {
        *pcjFile = static_cast<ULONG>(record->file->size);
    }
    return record->file->bytes.get();
}

namespace standin {

FONTOBJ* CreateFontObject(const FontObjectConfig& config) {
    FontRecord record;
    record.fo.iFace = config.iFace;
    record.fo.cxMax = config.cxMax;
    record.fo.flFontType = config.flFontType;
    record.fo.iTTUniq = config.iTTUniq;
    record.fo.iFile = config.iFile;
    record.fo.sizLogResPpi = config.sizLogResPpi;
    if (config.pifi != nullptr) {
        const std::size_t bytes = std::max<std::size_t>(sizeof(IFIMETRICS), config.pifi->cjThis);
        record.ifi.assign((bytes + sizeof(ULONG) - 1) / sizeof(ULONG), 0);
        std::memcpy(record.ifi.data(), config.pifi, bytes);
    }
    if (!config.fileImage.empty()) {
        record.file = detail::CopyToFileBlock(config.fileImage.data(), config.fileImage.size());
    }
    record.glyphHandles = config.glyphHandles;
    return detail::AddFontRecord(std::move(record), config.xform);
}

bool DeleteFontObject(FONTOBJ* pfo) {
    auto& fonts = detail::Fonts();
    for (auto it = fonts.begin(); it != fonts.end(); ++it) {
        if (&it->fo == pfo) {
            detail::DropGlyph(*it);
            DeleteXformObject(it->pxo);
            fonts.erase(it);
            return true;
        }
    }
    return false;
}

long LiveFontObjects() { return static_cast<long>(detail::Fonts().size()); }

}  // namespace standin
