// Brushes as the engine makes them: a solid colour, a hatch or a pattern
// bitmap, realised on demand by the brush's driver, the realisation living
// with the brush.
#include <cstring>
#include <list>
#include <new>

#include "internal.h"
#include "platform/objects.h"
#include "platform/standin.h"

namespace {

// Keeps a list of brush records, each embedding the BRUSHOBJ whose address callers hold, so a
// pointer is matched back to its record by address. BRUSHOBJ_pvGetRbrush returns a realisation
// already present, or else calls the DrvRealizeBrush entry of the target surface's device. That
// driver code may call BRUSHOBJ_pvAllocRbrush for its memory, which the record then owns. Deleting
// the brush releases the realisation together with any hatch bitmap and translation made for it.
constexpr std::align_val_t kRealizationAlignment{16};

struct BrushRecord {
    BRUSHOBJ bo{};
    standin::BrushConfig config;
    // The engine's own hatch bitmap and its translation, for hatch brushes.
    SURFOBJ* hatchBitmap = nullptr;
    XLATEOBJ* hatchXlate = nullptr;
    // The owned block. It is freed through this field and not through bo.pvRbrush, which the
    // driver can reach and overwrite.
    void* realization = nullptr;
    unsigned realizeCalls = 0;
};

// A list, because callers keep the address of a record's bo and list nodes stay put when other
// brushes are added or erased.
std::list<BrushRecord>& Brushes() {
    static std::list<BrushRecord> brushes;
    return brushes;
}

BrushRecord* FindBrush(const BRUSHOBJ* pbo) {
    if (pbo == nullptr) {
        return nullptr;
    }
    for (BrushRecord& record : Brushes()) {
        if (&record.bo == pbo) {
            return &record;
        }
    }
    return nullptr;
}

// Leaves bo.pvRbrush as it was, so a caller that keeps the record must set that pointer itself.
void FreeRealization(BrushRecord& record) {
    if (record.realization != nullptr) {
        ::operator delete[](record.realization, kRealizationAlignment);
        record.realization = nullptr;
        standin::detail::CountDown(standin::Account::EngineBlocks);
    }
}

// The rows of the engine's 8 x 8 hatch bitmaps, top row first, a set bit
// for the hatch's lines (index 1, the foreground).
constexpr BYTE kHatchRows[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x10},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x10, 0x10, 0x10, 0xFF, 0x10, 0x10, 0x10, 0x10},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

bool MakeHatch(BrushRecord& record) {
    record.hatchBitmap = standin::CreateBitmap(SIZEL{8, 8}, BMF_1BPP);
    if (record.hatchBitmap == nullptr) {
        return false;
    }
    // Eight pixels at one bit each fill exactly one byte, so only the first byte of each row is
    // written. BitmapRow counts from the top whatever the storage order.
    for (LONG y = 0; y < 8; ++y) {
        *standin::BitmapRow(record.hatchBitmap, y) = kHatchRows[record.config.iHatch][y];
    }
    standin::XlateConfig xlate;
    xlate.flXlate = XO_TABLE;
    xlate.iSrcType = PAL_INDEXED;
    // Indexed by the bitmap's bit: a clear bit takes entry 0, the background, and a set bit entry
    // 1, the foreground.
    xlate.table = {record.config.hatchBackground, record.config.hatchForeground};
    xlate.sourcePalette = xlate.table;
    record.hatchXlate = standin::CreateXlateObject(xlate);
    record.config.pattern = record.hatchBitmap;
    record.config.xlate = record.hatchXlate;
    return true;
}

using PFN_DrvRealizeBrush = BOOL (*)(BRUSHOBJ*, SURFOBJ*, SURFOBJ*, SURFOBJ*, XLATEOBJ*, ULONG);

}  // namespace

PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj) {
    BrushRecord* record = FindBrush(pbo);
    if (record == nullptr || standin::ShouldFail(standin::Fault::RealizationMemory)) {
        return nullptr;
    }
    void* block = ::operator new[](cj == 0 ? 1 : cj, kRealizationAlignment, std::nothrow);
    if (block == nullptr) {
        return nullptr;
    }
    std::memset(block, 0, cj == 0 ? 1 : cj);
    // The old block goes only once the new one exists, so a failed allocation leaves the current
    // realisation usable. Its contents are not carried over.
    FreeRealization(*record);
    record->realization = block;
    standin::detail::CountUp(standin::Account::EngineBlocks);
    pbo->pvRbrush = block;
    return block;
}

PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo) {
    if (pbo == nullptr) {
        return nullptr;
    }
    if (pbo->pvRbrush != nullptr) {
        return pbo->pvRbrush;
    }
    BrushRecord* record = FindBrush(pbo);
    if (record == nullptr || standin::ShouldFail(standin::Fault::RealizationRefused)) {
        return nullptr;
    }
    SURFOBJ* target = record->config.target;
    auto realize =
        target != nullptr
            ? reinterpret_cast<PFN_DrvRealizeBrush>(standin::DeviceFunction(target->hdev, INDEX_DrvRealizeBrush))
            : nullptr;
    if (realize == nullptr) {
        return nullptr;
    }
    ++record->realizeCalls;
    const ULONG hatch = record->config.iHatch < HS_DDI_MAX ? record->config.iHatch : HS_DDI_MAX;
    if (!realize(pbo, target, record->config.pattern, nullptr, record->config.xlate, hatch)) {
        // A refused realisation is none, whatever the driver allocated.
        FreeRealization(*record);
        pbo->pvRbrush = nullptr;
        return nullptr;
    }
    return pbo->pvRbrush;
}

namespace standin {

BRUSHOBJ* CreateBrushObject(const BrushConfig& config) {
    Brushes().emplace_back();
    BrushRecord& record = Brushes().back();
    record.config = config;
    record.bo.iSolidColor = config.iSolidColor;
    record.bo.pvRbrush = nullptr;
    // A hatch index counts only when the colour is 0xFFFFFFFF, the value for a brush that is not
    // solid.
    const bool hatch = config.iSolidColor == 0xFFFFFFFF && config.iHatch < HS_DDI_MAX;
    if (hatch && !MakeHatch(record)) {
        Brushes().pop_back();
        return nullptr;
    }
    return &record.bo;
}

bool DeleteBrushObject(BRUSHOBJ* pbo) {
    auto& brushes = Brushes();
    for (auto it = brushes.begin(); it != brushes.end(); ++it) {
        if (&it->bo == pbo) {
            // The record has no destructor that releases these resources, so they must go before
            // the erase.
            FreeRealization(*it);
            if (it->hatchBitmap != nullptr) {
                DeleteBitmap(it->hatchBitmap);
            }
            if (it->hatchXlate != nullptr) {
                DeleteXlateObject(it->hatchXlate);
            }
            brushes.erase(it);
            return true;
        }
    }
    return false;
}

long LiveBrushObjects() { return static_cast<long>(Brushes().size()); }

bool BrushPattern(const BRUSHOBJ* pbo, SURFOBJ** pattern, XLATEOBJ** xlate) {
    const BrushRecord* record = FindBrush(pbo);
    if (record == nullptr || record->config.iSolidColor != 0xFFFFFFFF || record->config.pattern == nullptr) {
        return false;
    }
    *pattern = record->config.pattern;
    *xlate = record->config.xlate;
    return true;
}

unsigned RealizeCalls(const BRUSHOBJ* pbo) {
    BrushRecord* record = FindBrush(pbo);
    return record != nullptr ? record->realizeCalls : 0;
}

}  // namespace standin
