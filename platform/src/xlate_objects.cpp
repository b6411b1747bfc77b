// Colour translations from a source format and palette to the device's
// colours 0x00BBGGRR.
#include <algorithm>
#include <list>
#include <vector>

#include "platform/objects.h"
#include "platform/standin.h"

namespace {

// Holds colour translations and applies them: a created record owns copies of its table and source
// palette, and the XLATEOBJ inside it is what callers get. Translating reads only that public
// part, while reading the palette back must first find the record around it. The list keeps each
// record at its address until it is deleted.
struct XlateRecord {
    XLATEOBJ xlo{};
    std::vector<ULONG> table;
    std::vector<ULONG> sourcePalette;
};

std::list<XlateRecord>& Xlates() {
    static std::list<XlateRecord> xlates;
    return xlates;
}

ULONG gNextXlateUniq = 1;

const XlateRecord* FindXlate(const XLATEOBJ* pxlo) {
    for (const XlateRecord& record : Xlates()) {
        if (&record.xlo == pxlo) {
            return &record;
        }
    }
    return nullptr;
}

ULONG Widen5(ULONG v) { return (v << 3) | (v >> 2); }

}  // namespace

// XO_TRIVIAL wins over XO_TABLE, and the source type counts only when neither is set. An index
// past the table gives 0.
ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor) {
    if (pxlo == nullptr || (pxlo->flXlate & XO_TRIVIAL) != 0) {
        return iColor;
    }
    if ((pxlo->flXlate & XO_TABLE) != 0) {
        if (pxlo->pulXlate == nullptr || iColor >= pxlo->cEntries) {
            return 0;
        }
        return pxlo->pulXlate[iColor];
    }
    switch (pxlo->iSrcType) {
        case PAL_BGR:
            // Swaps the outer bytes and keeps the middle one: 0x112233 becomes 0x332211.
            return ((iColor & 0xFF) << 16) | (iColor & 0xFF00) | ((iColor >> 16) & 0xFF);
        case PAL_BITFIELDS: {
            // Blue sits in the lowest five bits and red in the highest: 0x7C00 has red 31 alone
            // and gives 0x0000FF.
            const ULONG blue = Widen5(iColor & 31);
            const ULONG green = Widen5((iColor >> 5) & 31);
            const ULONG red = Widen5((iColor >> 10) & 31);
            return red | (green << 8) | (blue << 16);
        }
        default:
            return iColor & 0xFFFFFF;
    }
}

ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal) {
    const XlateRecord* record = FindXlate(pxlo);
    if (record == nullptr || pPal == nullptr || iPal != XO_SRCPALETTE) {
        return 0;
    }
    // The smaller of the caller's room and the palette size, so neither array is overrun.
    const auto count = static_cast<ULONG>(std::min<std::size_t>(cPal, record->sourcePalette.size()));
    std::copy_n(record->sourcePalette.begin(), count, pPal);
    return count;
}

namespace standin {

XLATEOBJ* CreateXlateObject(const XlateConfig& config) {
    Xlates().emplace_back();
    XlateRecord& record = Xlates().back();
    record.table = config.table;
    record.sourcePalette = config.sourcePalette;
    record.xlo.iUniq = gNextXlateUniq++;
    record.xlo.flXlate = config.flXlate;
    record.xlo.iSrcType = config.iSrcType;
    record.xlo.iDstType = config.iDstType;
    record.xlo.cEntries = static_cast<ULONG>(record.table.size());
    // Points into the record's own table, which must not be resized while the object lives.
    record.xlo.pulXlate = record.table.empty() ? nullptr : record.table.data();
    return &record.xlo;
}

bool DeleteXlateObject(XLATEOBJ* pxlo) {
    auto& xlates = Xlates();
    for (auto it = xlates.begin(); it != xlates.end(); ++it) {
        if (&it->xlo == pxlo) {
            xlates.erase(it);
            return true;
        }
    }
    return false;
}

long LiveXlateObjects() { return static_cast<long>(Xlates().size()); }

}  // namespace standin
