// Engine bitmaps, laid out as the platform lays them out: stored bottom row
// first unless made top-down, so that storage order through pvBits and
// top-row-first order through pvScan0 and lDelta reach the same pixels.
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <new>

#include "internal.h"
#include "platform/standin.h"

namespace {

struct Bitmap {
    SURFOBJ so{};
    // Exactly cjBits bytes, so that a read past the end is caught under
    // AddressSanitizer.
    std::unique_ptr<BYTE[]> bits;
};

std::list<Bitmap>& Bitmaps() {
    static std::list<Bitmap> bitmaps;
    return bitmaps;
}

// Apart from the device surfaces' counter, and far from it, so that the two
// never give one iUniq to two surfaces.
ULONG gNextBitmapUniq = 0x40000000;

std::map<HDEV, std::map<ULONG, PFN>>& DeviceTables() {
    static std::map<HDEV, std::map<ULONG, PFN>> tables;
    return tables;
}

}  // namespace

namespace standin {

void SetDeviceFunctions(HDEV hdev, const DRVENABLEDATA& ded) {
    std::map<ULONG, PFN>& table = DeviceTables()[hdev];
    table.clear();
    for (ULONG i = 0; ded.pdrvfn != nullptr && i < ded.c; ++i) {
        table[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
    }
}

void ClearDeviceFunctions(HDEV hdev) { DeviceTables().erase(hdev); }

PFN DeviceFunction(HDEV hdev, ULONG index) {
    auto device = DeviceTables().find(hdev);
    if (device == DeviceTables().end()) {
        return nullptr;
    }
    auto entry = device->second.find(index);
    return entry == device->second.end() ? nullptr : entry->second;
}

ULONG BitsPerPixel(ULONG iFormat) {
    switch (iFormat) {
        case BMF_1BPP:
            return 1;
        case BMF_4BPP:
            return 4;
        case BMF_8BPP:
            return 8;
        case BMF_16BPP:
            return 16;
        case BMF_24BPP:
            return 24;
        case BMF_32BPP:
            return 32;
        default:
            return 0;
    }
}

SURFOBJ* CreateBitmap(SIZEL size, ULONG iFormat, bool topDown) {
    const ULONG bpp = BitsPerPixel(iFormat);
    if (bpp == 0 || size.cx <= 0 || size.cy <= 0) {
        return nullptr;
    }
    const auto stride = (static_cast<std::uint64_t>(size.cx) * bpp + 31) / 32 * 4;
    const std::uint64_t bytes = stride * static_cast<std::uint64_t>(size.cy);
    if (bytes >= (std::uint64_t{1} << 32)) {
        return nullptr;
    }
    Bitmap bitmap;
    bitmap.bits.reset(new (std::nothrow) BYTE[bytes]());
    if (bitmap.bits == nullptr) {
        return nullptr;
    }
    Bitmaps().push_back(std::move(bitmap));
    Bitmap& made = Bitmaps().back();
    SURFOBJ& so = made.so;
    so.hsurf = reinterpret_cast<HSURF>(&made);
    so.sizlBitmap = size;
    so.cjBits = static_cast<ULONG>(bytes);
    so.pvBits = made.bits.get();
    so.iUniq = gNextBitmapUniq++;
    so.iBitmapFormat = iFormat;
    so.iType = STYPE_BITMAP;
    if (topDown) {
        so.pvScan0 = made.bits.get();
        so.lDelta = static_cast<LONG>(stride);
        so.fjBitmap = BMF_TOPDOWN;
    } else {
        so.pvScan0 = made.bits.get() + stride * static_cast<std::uint64_t>(size.cy - 1);
        so.lDelta = -static_cast<LONG>(stride);
        so.fjBitmap = 0;
    }
    detail::CountUp(Account::Surfaces);
    return &so;
}

bool DeleteBitmap(SURFOBJ* pso) {
    auto& bitmaps = Bitmaps();
    for (auto it = bitmaps.begin(); it != bitmaps.end(); ++it) {
        if (&it->so == pso) {
            bitmaps.erase(it);
            detail::CountDown(Account::Surfaces);
            return true;
        }
    }
    return false;
}

BYTE* BitmapRow(const SURFOBJ* pso, LONG y) {
    if (pso == nullptr || pso->pvScan0 == nullptr || y < 0 || y >= pso->sizlBitmap.cy) {
        return nullptr;
    }
    return static_cast<BYTE*>(pso->pvScan0) + static_cast<std::ptrdiff_t>(y) * pso->lDelta;
}

}  // namespace standin
