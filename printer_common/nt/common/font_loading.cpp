/*
 * Builds the PDEV's table of resident fonts by walking resource ids 1 to cFonts, opening each
 * record as a PFM view and sizing its metric and kerning buffers from it. The PDEV's hFontModule
 * and hHeap must be set beforehand. Blocks come from the PDEV's list, so a failed load frees
 * nothing itself and leaves that to the list's release.
 */
#include "font_loading.h"

#include <cstring>

#include "device_fonts.h"
#include "pfm.h"
#include "platform/system.h"

namespace vdra {

BOOL LoadDeviceFonts(PDEV_CORE* pdev) {
    const LONG count = pdev->cFonts;
    // Entry 0 stays zeroed and unused, so a face number indexes the table directly.
    auto* entries = static_cast<DEVICE_FONT_ENTRY*>(
        HEAPALLOC(pdev->hHeap, sizeof(DEVICE_FONT_ENTRY) * static_cast<std::size_t>(count + 1)));
    if (entries == nullptr) {
        return FALSE;
    }
    std::memset(entries, 0, sizeof(DEVICE_FONT_ENTRY) * static_cast<std::size_t>(count + 1));
    pdev->pDeviceFonts = entries;
    for (LONG n = 1; n <= count; ++n) {
        HRSRC resource = FindResourceW(pdev->hFontModule, MAKEINTRESOURCEW(static_cast<ULONG_PTR>(n)),
                                       MAKEINTRESOURCEW(FONT_METRICS_RESOURCE_TYPE));
        if (resource == nullptr) {
            return FALSE;
        }
        auto* data = reinterpret_cast<const BYTE*>(LoadResource(pdev->hFontModule, resource));
        DWORD size = SizeofResource(pdev->hFontModule, resource);
        PFM_VIEW view;
        if (data == nullptr || !OpenPfmRecord(data, size, view)) {
            return FALSE;
        }
        DEVICE_FONT_ENTRY& entry = entries[n];
        entry.pPfmResource = data;
        entry.cbPfmResource = size;
        // The size grows by two bytes per face name character: a 7-character name gives 2 * 7 +
        // 210 = 224.
        entry.cbIfiMetrics = static_cast<DWORD>(2 * std::strlen(PfmFaceName(view)) + 210);
        entry.pIfiMetrics = static_cast<BYTE*>(HEAPALLOC(pdev->hHeap, entry.cbIfiMetrics));
        // With zero pairs HEAPALLOC still returns a non-null pointer just past its header, so the
        // check below fails only on a real allocation failure.
        entry.pKernPairs = static_cast<FD_KERNINGPAIR*>(
            HEAPALLOC(pdev->hHeap, sizeof(FD_KERNINGPAIR) * static_cast<std::size_t>(view.etmKernPairs)));
        if (entry.pIfiMetrics == nullptr || entry.pKernPairs == nullptr) {
            return FALSE;
        }
        // When only the watermark uses the fonts DrvQueryFont is never
        // answered, yet the glyph queries read the widths.
        FillDeviceFontWidths(pdev, static_cast<ULONG>(n));
    }
    return TRUE;
}

}  // namespace vdra
