// A font file of any bytes through the font-file reader and the PCL5e soft
// fonts: the member of a collection, the tables of a font header in both
// drivers' forms, glyph look-up and component walks, and a whole outline
// download (header, characters, composites) into a memory job. The image is
// served in a block of exactly its size, so a read past it shows under the
// address sanitizer; nothing may leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "common/ddi.h"
#include "common/truetype_tables.h"
#include "pcl5e/pdev.h"
#include "pcl5e/softfont_cache.h"
#include "platform/objects.h"
#include "platform/standin.h"
#include "platform/system.h"

namespace {

using namespace vdra;

void Check(bool ok) {
    if (!ok) {
        std::abort();
    }
}

// Every glyph's bytes lie inside the image, and so do its components'.
void ReadGlyphs(const FONT_VIEW& file, const char* face) {
    ULONG directory = 0;
    FONT_TABLE maxp{};
    USHORT glyphs = 64;
    if (FindMemberDirectory(file, face, FALSE, directory) && FindTable(file, directory, "maxp", "MAXP", maxp)) {
        file.Be16(std::uint64_t{maxp.offset} + 4, glyphs);
    }
    for (ULONG g = 0; g < glyphs && g < 48; ++g) {
        ULONG length = 0;
        const BYTE* data = GetGlyfData(file, &length, static_cast<USHORT>(g), face);
        if (data == nullptr) {
            continue;
        }
        Check(data >= file.pb && std::uint64_t(data - file.pb) + length <= file.cb);
        ULONG position = GLYPH_HEADER_SIZE;
        GLYPH_COMPONENT component{};
        while (IsCompositeGlyph(data, length) && NextGlyphComponent(data, length, position, component)) {
            Check(position <= length);
            ULONG componentLength = 0;
            GetGlyfData(file, &componentLength, component.glyph, face);
            if ((component.flags & COMPONENT_MORE) == 0) {
                break;
            }
        }
    }
    MaxComponentDepth(file, face);
}

void ReadTables(const FONT_VIEW& file, const char* face, BOOL xl) {
    GLOBAL_TRUETYPE_DATA data{};
    if (PrepareGlobalTrueTypeData(file, face, xl, 102, data)) {
        std::uint64_t sent = 0;
        for (USHORT j = 0; j < data.numTables; ++j) {
            const TABLEDICT& entry = data.dict[j];
            if (entry.send != 0) {
                Check(std::uint64_t{entry.offset} + entry.downloadLength <= file.cb);
                sent += entry.downloadLength;
            }
        }
        Check(std::uint64_t{16} * data.sentTables + 28 + sent == data.size);
        std::uint64_t written = 0;
        auto count = [](void* context, const BYTE*, DWORD n) -> BOOL {
            *static_cast<std::uint64_t*>(context) += n;
            return TRUE;
        };
        Check(WriteGlobalTrueTypeData(file, data, count, &written));
        Check(written == data.size);
        ReleaseGlobalTrueTypeData(data);
    }
}

// The metrics a TrueType font object would carry, with a face name.
std::vector<ULONG> Metrics() {
    std::vector<ULONG> cells((sizeof(IFIMETRICS) + 64) / sizeof(ULONG), 0);
    auto* ifi = reinterpret_cast<IFIMETRICS*>(cells.data());
    ifi->cjThis = static_cast<ULONG>(cells.size() * sizeof(ULONG));
    ifi->dpwszFaceName = sizeof(IFIMETRICS);
    const char16_t name[] = u"DejaVu Sans";
    std::memcpy(reinterpret_cast<BYTE*>(cells.data()) + sizeof(IFIMETRICS), name, sizeof(name));
    ifi->fwdUnitsPerEm = 2048;
    ifi->fwdAveCharWidth = 1038;
    ifi->fwdXHeight = 1120;
    ifi->fwdWinAscender = 1901;
    ifi->usWinWeight = 400;
    ifi->jWinPitchAndFamily = VARIABLE_PITCH;
    ifi->rclFontBox = RECTL{-2090, 3673, 3673, -770};
    return cells;
}

void Download(const std::uint8_t* bytes, std::size_t size) {
    DRVENABLEDATA ded{};
    Check(DrvEnableDriver(0x30000, sizeof(ded), &ded));
    HANDLE job = standin::CreateJob(standin::JobConfig{});
    HDEV hdev = standin::CreateDevice();
    GDIINFO gdi{};
    DEVINFO devinfo{};
    HSURF patterns[6] = {};
    char16_t port[] = u"LPT1:";
    DHPDEV dhpdev = DrvEnablePDEV(nullptr, port, 6, patterns, sizeof(gdi), reinterpret_cast<ULONG*>(&gdi),
                                  sizeof(devinfo), &devinfo, hdev, nullptr, job);
    Check(dhpdev != nullptr);
    standin::SetDevicePdev(hdev, dhpdev);
    DrvCompletePDEV(dhpdev, hdev);
    pcl5e::PDEV* pdev = pcl5e::PdevOf(dhpdev);
    pdev->iFontPointSize = 12 * 256;

    const std::vector<ULONG> metrics = Metrics();
    standin::FontObjectConfig config;
    config.flFontType = FO_TYPE_TRUETYPE;
    config.iTTUniq = 1;
    config.pifi = reinterpret_cast<const IFIMETRICS*>(metrics.data());
    config.xform = standin::FontTransform(100.0 / 2048.0, 0.0);
    config.fileImage.assign(bytes, bytes + size);
    // Handles past what the font has; for half the inputs a font as large
    // as the code space, whose arrays cost most of a run.
    config.glyphHandles = (size & 1) != 0 ? 65535 : 300;
    FONTOBJ* pfo = standin::CreateFontObject(config);
    standin::StringObjectConfig text;
    for (HGLYPH hg : {0u, 1u, 3u, 36u, 226u, 227u, 267u, 65506u, 65507u, 65534u}) {
        text.glyphs.push_back(GLYPHPOS{hg, nullptr, POINTL{static_cast<LONG>(hg), 100}});
    }
    STROBJ* pstro = standin::CreateStringObject(text);
    pcl5e::DownLoadFont(pdev, pfo, pstro, pcl5e::DOWNLOAD_OUTLINE);
    pcl5e::DownLoadFont(pdev, pfo, pstro, pcl5e::DOWNLOAD_BITMAP);
    pcl5e::DeleteDownloadedFonts(pdev);
    standin::DeleteStringObject(pstro);
    standin::DeleteFontObject(pfo);
    DrvDisablePDEV(dhpdev);
    standin::DeleteDevice(hdev);
    standin::CloseJob(job, false);
    DrvDisableDriver();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > (64u << 20)) {
        return 0;
    }
    const standin::AccountSnapshot before = standin::TakeSnapshot();
    {
        // The image in a block of its own size.
        std::vector<BYTE> image(data, data + size);
        const FONT_VIEW file{image.data(), static_cast<ULONG>(image.size())};
        IsTrueTypeCollection(file);
        for (const char* face : {"DejaVu Sans", "@DejaVu Sans Mono", "", "Beta"}) {
            GetTableDirOffset(file, face, FALSE);
            GetTableDirOffset(file, face, TRUE);
            ReadTables(file, face, FALSE);
            ReadTables(file, face, TRUE);
        }
        ReadGlyphs(file, "DejaVu Sans");
    }
    Download(data, size);
    Check(before == standin::TakeSnapshot());
    return 0;
}
