#include "state_cache.h"

#include <cstring>
#include <limits>

#include "xl_writers.h"

namespace vdra::pclxl {
namespace {

// The length of a name up to its terminator, at most XL_FONT_NAME_SIZE.
std::size_t BoundedLength(const char* text) {
    std::size_t n = 0;
    while (n < XL_FONT_NAME_SIZE && text[n] != 0) {
        ++n;
    }
    return n;
}

}  // namespace

void ResetXLStateCache(PDEV* pdev) {
    XL_STATE_CACHE& cache = pdev->dm.dmPrivate.XL_STATE_CACHE;
    XL_CheckFontCache(pdev, nullptr, 0.0f, 0);
    cache.bCharBold = 0xFF;
    cache.bCharShear = 0xFF;
    cache.bWritingMode = 0xFF;
    cache.iCharAngle = -500;
    cache.fCharScaleX = 0.0f;
    cache.fCharScaleY = 0.0f;
    cache.sRop3 = -1;
    cache.sGrayLevel = -1;
    cache.bClipKind = XL_CLIP_INVALID;
}

LONG XL_CheckFontCache(PDEV* pdev, const char* name, FLOATL size, LONG symbolSet) {
    XL_STATE_CACHE& cache = pdev->dm.dmPrivate.XL_STATE_CACHE;
    if (name == nullptr) {
        cache.szFontName[0] = 0;
        cache.fCharSize = 0.0f;
        cache.iSymbolSet = 0;
        return 1;
    }
    // The cache may come from a caller's settings record: its name is only
    // read within the field.
    const std::size_t length = BoundedLength(name);
    const bool fits = length < XL_FONT_NAME_SIZE;
    if (fits && BoundedLength(cache.szFontName) == length && std::memcmp(cache.szFontName, name, length) == 0 &&
        cache.fCharSize == size && cache.iSymbolSet == symbolSet) {
        return 0;
    }
    if (fits) {
        std::memcpy(cache.szFontName, name, length + 1);
    } else {
        // Too long to record: a size that equals nothing keeps every later
        // font from matching.
        cache.szFontName[0] = 0;
        cache.fCharSize = std::numeric_limits<FLOATL>::quiet_NaN();
        cache.iSymbolSet = symbolSet;
        return 1;
    }
    cache.fCharSize = size;
    cache.iSymbolSet = symbolSet;
    return 1;
}

void XL_SetROPCached(PDEV* pdev, LONG rop3) {
    XL_STATE_CACHE& cache = pdev->dm.dmPrivate.XL_STATE_CACHE;
    if (cache.sRop3 != rop3) {
        cache.sRop3 = static_cast<SHORT>(rop3);
        XL_SetROP(pdev->pStream, rop3);
    }
}

LONG XL_CheckClipCache(PDEV* pdev, BYTE kind, const void* object) {
    XL_STATE_CACHE& cache = pdev->dm.dmPrivate.XL_STATE_CACHE;
    switch (kind) {
        case XL_CLIP_RECTANGLE: {
            const auto* rect = static_cast<const RECTL*>(object);
            // Without a rectangle nothing can be compared later, so the next clip counts as
            // changed.
            if (rect == nullptr) {
                cache.bClipKind = XL_CLIP_INVALID;
                return 1;
            }
            if (cache.bClipKind == XL_CLIP_RECTANGLE && std::memcmp(&cache.rclClip, rect, sizeof(RECTL)) == 0) {
                return 0;
            }
            cache.bClipKind = XL_CLIP_RECTANGLE;
            cache.rclClip = *rect;
            return 1;
        }
        case XL_CLIP_PAGE:
            if (cache.bClipKind == XL_CLIP_PAGE) {
                return 0;
            }
            cache.bClipKind = XL_CLIP_PAGE;
            return 1;
        case XL_CLIP_PATH: {
            const auto* clip = static_cast<const CLIPOBJ*>(object);
            // A region with iUniq 0 is never the same as one sent before.
            if (clip != nullptr && clip->iUniq != 0 && cache.bClipKind == XL_CLIP_PATH &&
                cache.iClipUniq == clip->iUniq) {
                return 0;
            }
            cache.bClipKind = clip != nullptr ? XL_CLIP_PATH : XL_CLIP_INVALID;
            cache.iClipUniq = clip != nullptr ? clip->iUniq : 0;
            return 1;
        }
        default:
            // XL_CLIP_INVALID also lands here, which lets a caller forget the recorded clip.
            cache.bClipKind = kind;
            return 1;
    }
}

}  // namespace vdra::pclxl
