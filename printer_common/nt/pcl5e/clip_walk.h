// The one walk over the rectangles of a complex clip.
#pragma once

#include "platform/objects.h"

namespace vdra::pcl5e {

// Calls draw once for every rectangle of the clip, one rectangle a call,
// in the order asked; stops at the first call that gives FALSE, and gives
// FALSE then. The engine may hand out empty batches; they are skipped.
template <typename Draw>
BOOL ForEachClipRect(CLIPOBJ* pco, ULONG direction, Draw draw) {
    CLIPOBJ_cEnumStart(pco, FALSE, CT_RECTANGLES, direction, 0);
    BOOL more = FALSE;
    do {
        ENUMRECTS batch{};
        more = CLIPOBJ_bEnum(pco, sizeof(batch), &batch);
        if (batch.c > 0 && !draw(batch.arcl[0])) {
            return FALSE;
        }
    } while (more);
    return TRUE;
}

}  // namespace vdra::pcl5e
