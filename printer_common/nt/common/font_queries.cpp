// The font queries of the resident fonts. The metric records are loaded
// with the PDEV; answering the queries from them is not built yet, so each
// query gives its failure value.
#include "ddi.h"
#include "pdev_core.h"

IFIMETRICS* DrvQueryFont(DHPDEV /*dhpdev*/, ULONG_PTR /*iFile*/, ULONG /*iFace*/, ULONG_PTR* /*pid*/) {
    return nullptr;
}

PVOID DrvQueryFontTree(DHPDEV /*dhpdev*/, ULONG_PTR /*iFile*/, ULONG /*iFace*/, ULONG /*iMode*/, ULONG_PTR* /*pid*/) {
    return nullptr;
}

LONG DrvQueryFontData(DHPDEV /*dhpdev*/, FONTOBJ* /*pfo*/, ULONG /*iMode*/, HGLYPH /*hg*/, GLYPHDATA* /*pgd*/,
                      PVOID /*pv*/, ULONG /*cjSize*/) {
    return FD_ERROR;
}
