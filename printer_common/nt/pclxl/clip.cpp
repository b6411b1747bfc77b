// The printer's clip from an engine clip object.
#include "brushes.h"
#include "debug_trace.h"
#include "paths.h"
#include "platform/objects.h"
#include "state_cache.h"
#include "xl_writers.h"

namespace vdra::pclxl {
namespace {

void ClipToPage(PDEV* pdev) {
    if (XL_CheckClipCache(pdev, XL_CLIP_PAGE, nullptr) == 1) {
        XL_WriteOperator(pdev->pStream, op::SetClipToPage);
    }
}

// A rectangle clip, in page coordinates; NULL is the whole page.
void ClipToRectangle(PDEV* pdev, const RECTL* rect, LONG yOffset) {
    if (rect == nullptr) {
        ClipToPage(pdev);
        return;
    }
    RECTL r = *rect;
    r.top = XL_Low16(static_cast<long long>(r.top) + yOffset);
    r.bottom = XL_Low16(static_cast<long long>(r.bottom) + yOffset);
    r.left = XL_Low16(r.left);
    r.right = XL_Low16(r.right);
    if (XL_CheckClipCache(pdev, XL_CLIP_RECTANGLE, &r) == 1) {
        XL_SetClipRectangle(pdev->pStream, r.left, r.top, r.right, r.bottom);
    }
}

BOOL ClipToPath(CLIPOBJ* pco, PDEV* pdev, LONG yOffset) {
    // The cache knows a region by its iUniq alone; a region moved down by a
    // band offset is sent again each time and then recorded as unknown.
    if (yOffset == 0) {
        if (XL_CheckClipCache(pdev, XL_CLIP_PATH, pco) == 0) {
            return TRUE;
        }
    } else {
        XL_CheckClipCache(pdev, XL_CLIP_INVALID, nullptr);
    }
    PATHOBJ* path = CLIPOBJ_ppoGetPath(pco);
    if (path == nullptr) {
        DebugTrace("GetPath Failed\n");
        XL_CheckClipCache(pdev, XL_CLIP_INVALID, nullptr);
        return FALSE;
    }
    XL_STREAM* s = pdev->pStream;
    XL_WriteOperator(s, op::NewPath);
    XL_SetGrayColorSpace(s);
    pdev->bGraySpaceSet = 1;
    XL_SetNullBrush(s);
    pdev->dm.dmPrivate.XL_STATE_CACHE.sGrayLevel = -1;
    XL_AttrReal32(s, 0.0f, attr::GrayLevel);
    XL_WriteOperator(s, op::SetPenSource);
    XL_AttrUInt16(s, 1, attr::PenWidth);
    XL_WriteOperator(s, op::SetPenWidth);
    if (!DrvCommonPath(path, nullptr, nullptr, pdev, FALSE, yOffset)) {
        DebugTrace("DrvCommonPath\n");
        XL_CheckClipCache(pdev, XL_CLIP_INVALID, nullptr);
        EngDeletePath(path);
        return FALSE;
    }
    XL_AttrUByte(s, enums::ClipRegion::eInterior, attr::ClipRegion);
    XL_WriteOperator(s, op::SetClipReplace);
    EngDeletePath(path);
    if (yOffset != 0) {
        XL_CheckClipCache(pdev, XL_CLIP_INVALID, nullptr);
    }
    return TRUE;
}

}  // namespace

BOOL SetClip(CLIPOBJ* pco, const RECTL* rect, PDEV* pdev, LONG yOffset) {
    DebugTrace("Entering SetClip\n");
    if (pdev == nullptr) {
        return FALSE;
    }
    if (pco == nullptr) {
        ClipToRectangle(pdev, rect, yOffset);
    } else {
        switch (pco->iDComplexity) {
            case DC_TRIVIAL:
                ClipToPage(pdev);
                break;
            case DC_RECT:
                ClipToRectangle(pdev, &pco->rclBounds, yOffset);
                break;
            case DC_COMPLEX:
                if (!ClipToPath(pco, pdev, yOffset)) {
                    return FALSE;
                }
                break;
            default:
                ClipToRectangle(pdev, rect, yOffset);
                break;
        }
    }
    DebugTrace("Exiting SetClip\n");
    return TRUE;
}

}  // namespace vdra::pclxl
