// What the raster tests share: engine objects that delete themselves, an
// independent model of the halftone (the mapping in closed form and the
// threshold formula), and a PCL5e device whose output the test reads.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "common/output_stream.h"
#include "pcl5e/halftone.h"
#include "pcl5e/pcl_write.h"
#include "pcl5e_fixture.h"
#include "platform/objects.h"
#include "platform/standin.h"
#include "raster_page.h"

namespace rastertest {

// ---- Engine objects ---------------------------------------------------------

struct BitmapDelete {
    void operator()(SURFOBJ* pso) const { standin::DeleteBitmap(pso); }
};
using BitmapPtr = std::unique_ptr<SURFOBJ, BitmapDelete>;

struct XlateDelete {
    void operator()(XLATEOBJ* pxlo) const { standin::DeleteXlateObject(pxlo); }
};
using XlatePtr = std::unique_ptr<XLATEOBJ, XlateDelete>;

struct BrushDelete {
    void operator()(BRUSHOBJ* pbo) const { standin::DeleteBrushObject(pbo); }
};
using BrushPtr = std::unique_ptr<BRUSHOBJ, BrushDelete>;

inline ULONG FormatOf(int bpp) {
    switch (bpp) {
        case 1:
            return BMF_1BPP;
        case 4:
            return BMF_4BPP;
        case 8:
            return BMF_8BPP;
        case 16:
            return BMF_16BPP;
        case 24:
            return BMF_24BPP;
        default:
            return BMF_32BPP;
    }
}

inline XlatePtr TableXlate(std::vector<ULONG> table) {
    standin::XlateConfig config;
    config.flXlate = XO_TABLE;
    config.iSrcType = PAL_INDEXED;
    config.table = std::move(table);
    return XlatePtr(standin::CreateXlateObject(config));
}

// ---- Pixels ------------------------------------------------------------------

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;
};

inline int GreyOf(const Rgb& c) { return (3 * c.red + 6 * c.green + c.blue) / 10; }

inline Rgb ColorOf(ULONG device) {
    return Rgb{static_cast<int>(device & 0xFF), static_cast<int>((device >> 8) & 0xFF),
               static_cast<int>((device >> 16) & 0xFF)};
}

// The raw value of pixel (x, y) of an engine bitmap, y counted from the top.
inline ULONG PixelValue(const SURFOBJ* pso, int x, int y) {
    const BYTE* row = standin::BitmapRow(pso, y);
    switch (standin::BitsPerPixel(pso->iBitmapFormat)) {
        case 1:
            return (row[x / 8] >> (7 - x % 8)) & 1;
        case 4:
            return (row[x / 2] >> (x % 2 == 0 ? 4 : 0)) & 0xF;
        case 8:
            return row[x];
        case 16:
            return row[2 * x] | (row[2 * x + 1] << 8);
        case 24:
            return row[3 * x] | (row[3 * x + 1] << 8) | (row[3 * x + 2] << 16);
        default:
            return row[4 * x] | (row[4 * x + 1] << 8) | (row[4 * x + 2] << 16) |
                   (static_cast<ULONG>(row[4 * x + 3]) << 24);
    }
}

inline void SetPixelValue(SURFOBJ* pso, int x, int y, ULONG v) {
    BYTE* row = standin::BitmapRow(pso, y);
    switch (standin::BitsPerPixel(pso->iBitmapFormat)) {
        case 1:
            row[x / 8] = static_cast<BYTE>((row[x / 8] & ~(0x80 >> (x % 8))) | ((v & 1) << (7 - x % 8)));
            break;
        case 4: {
            const int shift = x % 2 == 0 ? 4 : 0;
            row[x / 2] = static_cast<BYTE>((row[x / 2] & ~(0xF << shift)) | ((v & 0xF) << shift));
            break;
        }
        case 8:
            row[x] = static_cast<BYTE>(v);
            break;
        case 16:
            row[2 * x] = static_cast<BYTE>(v);
            row[2 * x + 1] = static_cast<BYTE>(v >> 8);
            break;
        case 24:
            for (int k = 0; k < 3; ++k) row[3 * x + k] = static_cast<BYTE>(v >> (8 * k));
            break;
        default:
            for (int k = 0; k < 4; ++k) row[4 * x + k] = static_cast<BYTE>(v >> (8 * k));
            break;
    }
}

// The colour a pixel value stands for: through the colour table for 1, 4 and
// 8 bits (entries beyond it black), the 5-5-5 channels times 8 for 16 bits,
// the bytes blue, green, red otherwise.
inline Rgb ColorOfValue(ULONG v, int bpp, const std::vector<ULONG>& table) {
    if (bpp <= 8) return v < table.size() ? ColorOf(table[v]) : Rgb{};
    if (bpp == 16) {
        return Rgb{static_cast<int>((v >> 10) & 31) * 8, static_cast<int>((v >> 5) & 31) * 8,
                   static_cast<int>(v & 31) * 8};
    }
    return Rgb{static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF), static_cast<int>(v & 0xFF)};
}

// A bitmap of random pixels; values of indexed formats cover the whole table.
inline BitmapPtr RandomBitmap(int bpp, int width, int height, bool topDown, std::uint32_t seed) {
    BitmapPtr bitmap(standin::CreateBitmap(SIZEL{width, height}, FormatOf(bpp), topDown));
    std::mt19937 random(seed);
    const ULONG mask = bpp >= 32 ? 0xFFFFFFFFu : ((1u << bpp) - 1);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) SetPixelValue(bitmap.get(), x, y, random() & mask);
    }
    return bitmap;
}

inline std::vector<ULONG> RandomTable(int bpp, std::uint32_t seed) {
    std::vector<ULONG> table;
    if (bpp > 8) return table;
    std::mt19937 random(seed);
    for (int i = 0; i < (1 << bpp); ++i) table.push_back(random() & 0xFFFFFF);
    return table;
}

// ---- The halftone in closed form ----------------------------------------------

inline std::array<int, 144> Thresholds(long long density) {
    std::array<int, 144> t{};
    for (int i = 0; i < 144; ++i) {
        long long v = vdra::pcl5e::DitherTable.tone[vdra::pcl5e::DitherTable.order[i]] + density;
        t[i] = static_cast<int>(v > 254 ? 254 : (v < 1 ? 1 : v));
    }
    return t;
}

// The source index (0 ... src - 1) each destination index takes.
inline std::vector<int> MappedIndices(int src, int dst) {
    std::vector<int> out;
    if (dst >= src) {
        const long long p = dst / src;
        const long long r = dst % src;
        for (long long i = 0; i < src; ++i) {
            const long long covers = p + (i + 1) * r / src - i * r / src;
            for (long long k = 0; k < covers; ++k) out.push_back(static_cast<int>(i));
        }
    } else {
        const long long q = src / dst;
        const long long r = src % dst;
        for (long long j = 0; j < dst; ++j) out.push_back(static_cast<int>(j * q + (j + 1) * r / dst));
    }
    return out;
}

inline int Mod12(long long v) { return static_cast<int>(((v % 12) + 12) % 12); }

// What the halftoner must make of a source rectangle: grey(column, row) with
// both counted from the rectangle's top-left pixel as displayed; storage
// order decides which destination row each stored row fills.
template <typename GreyAt>
rastercheck::MonoBitmap ExpectedHalftone(GreyAt grey, int srcWidth, int srcHeight, bool topDown, int dstWidth,
                                         int dstHeight, long long xOrigin, long long yOrigin,
                                         const std::array<int, 144>& thresholds) {
    rastercheck::MonoBitmap out(dstWidth, dstHeight);
    const std::vector<int> columns = MappedIndices(srcWidth, dstWidth);
    const std::vector<int> rows = MappedIndices(srcHeight, dstHeight);
    for (int fill = 0; fill < dstHeight; ++fill) {
        // The fill-th destination row filled takes the stored row rows[fill].
        const int y = topDown ? fill : dstHeight - 1 - fill;
        const int stored = rows[fill];
        const int displayed = topDown ? stored : srcHeight - 1 - stored;
        for (int x = 0; x < dstWidth; ++x) {
            const int t = thresholds[Mod12(yOrigin + y) * 12 + Mod12(xOrigin + x)];
            out.Set(x, y, grey(columns[x], displayed) < t);
        }
    }
    return out;
}

// The pixels of a 1-bit buffer, rows of stride bytes.
inline rastercheck::MonoBitmap FromBuffer(const BYTE* bits, int stride, int width, int height) {
    rastercheck::MonoBitmap out(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) out.Set(x, y, (bits[y * stride + x / 8] >> (7 - x % 8) & 1) != 0);
    }
    return out;
}

// ---- A device ----------------------------------------------------------------

class RasterJobTest : public testsupport::Pcl5eJobTest {
protected:
    void SetUp() override {
        Pcl5eJobTest::SetUp();
        OpenDevice(testsupport::DefaultUserDevmode());
    }

    void OpenDevice(const vdra::DRIVER_DEVMODE& dm) {
        pdev_ = Open(dm);
        ASSERT_NE(pdev_, nullptr);
        // The engine realises brushes through the device's own driver.
        standin::SetDeviceFunctions(hdev_, ded_);
    }

    void TearDown() override {
        standin::ClearDeviceFunctions(hdev_);
        Pcl5eJobTest::TearDown();
    }

    // What the driver wrote since the last call.
    std::string Sent() {
        vdra::pcl5e::FlushOutput(pdev_);
        std::string all = Output();
        std::string fresh = all.substr(seen_);
        seen_ = all.size();
        return fresh;
    }

    // The driver's write that starts at this offset of what the next call
    // writes fails; the writes before it succeed, and so do those after it.
    void FailWriteAt(std::size_t offset) {
        Sent();
        testsupport::FailWriteAt(pdev_, offset);
    }

    vdra::pcl5e::PDEV* pdev_ = nullptr;
    std::size_t seen_ = 0;
};

inline std::string Esc(const std::string& rest) { return "\x1b" + rest; }

}  // namespace rastertest
