// Font objects as the engine makes them for the drivers: the record's
// fields, the face's metrics and the notional-to-device transform.
#include <algorithm>
#include <cstring>
#include <list>
#include <vector>

#include "platform/fonts.h"
#include "platform/objects.h"
#include "platform/standin.h"

namespace {

// Keeps a process-wide list of font records and hands out the address of each record's FONTOBJ as
// the font. Every lookup compares addresses along that list, so an unknown pointer is never
// dereferenced and yields null or false. CreateFontObject copies the metrics and makes a transform
// object, which the record then owns until DeleteFontObject.
struct FontRecord {
    FONTOBJ fo{};
    XFORMOBJ* pxo = nullptr;
    // The metrics and their names; ULONG cells keep the record aligned.
    std::vector<ULONG> ifi;
};

std::list<FontRecord>& Fonts() {
    // A list, because callers hold pointers into the records: adding or erasing one font must not
    // move the others.
    static std::list<FontRecord> fonts;
    return fonts;
}

ULONG gNextFontUniq = 1;

FontRecord* FindFont(const FONTOBJ* pfo) {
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

}  // namespace

IFIMETRICS* FONTOBJ_pifi(FONTOBJ* pfo) {
    FontRecord* record = FindFont(pfo);
    // The fault is asked last, so calls for unknown fonts or fonts without metrics are not
    // counted.
    if (record == nullptr || record->ifi.empty() || standin::ShouldFail(standin::Fault::FontPifi)) {
        return nullptr;
    }
    return reinterpret_cast<IFIMETRICS*>(record->ifi.data());
}

XFORMOBJ* FONTOBJ_pxoGetXform(FONTOBJ* pfo) {
    FontRecord* record = FindFont(pfo);
    if (record == nullptr || standin::ShouldFail(standin::Fault::FontTransform)) {
        return nullptr;
    }
    return record->pxo;
}

namespace standin {

FONTOBJ* CreateFontObject(const FontObjectConfig& config) {
    FontRecord record;
    record.fo.iUniq = gNextFontUniq++;
    record.fo.iFace = config.iFace;
    record.fo.cxMax = config.cxMax;
    record.fo.flFontType = config.flFontType;
    record.fo.iTTUniq = config.iTTUniq;
    record.fo.iFile = config.iFile;
    record.fo.sizLogResPpi = config.sizLogResPpi;
    if (config.pifi != nullptr) {
        // At least a whole IFIMETRICS is copied even if cjThis is smaller, so the caller's block
        // must be that long.
        const std::size_t bytes = std::max<std::size_t>(sizeof(IFIMETRICS), config.pifi->cjThis);
        // Rounds up to whole cells: with four-byte cells, 210 bytes take 53.
        record.ifi.assign((bytes + sizeof(ULONG) - 1) / sizeof(ULONG), 0);
        std::memcpy(record.ifi.data(), config.pifi, bytes);
    }
    record.pxo = CreateXformObject(config.xform);
    Fonts().push_back(std::move(record));
    return &Fonts().back().fo;
}

bool DeleteFontObject(FONTOBJ* pfo) {
    auto& fonts = Fonts();
    for (auto it = fonts.begin(); it != fonts.end(); ++it) {
        if (&it->fo == pfo) {
            DeleteXformObject(it->pxo);
            fonts.erase(it);
            return true;
        }
    }
    return false;
}

long LiveFontObjects() { return static_cast<long>(Fonts().size()); }

}  // namespace standin
