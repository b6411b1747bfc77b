// Rectangles, lines and paths as the engine hands them to a driver: fresh
// clip, brush, path and line-attribute objects for every call, the call
// made only through what the surface hooks, and what the driver refuses
// drawn by other means (a wide stroke as its outline filled, anything still
// refused rendered into a bitmap and copied to the device).
#pragma once

#include <string>

#include "ddi_table.h"
#include "platform/gdi.h"
#include "shape_calls.h"

namespace player {

class ShapeDrawing {
public:
    // hooks: the surface's hook set; caps: DEVINFO's graphics capabilities;
    // page: the whole page in pixels.
    ShapeDrawing(const DdiTable& ddi, FLONG hooks, FLONG caps, RECTL page)
        : m_ddi(ddi), m_hooks(hooks), m_caps(caps), m_page(page) {}

    // Draws the call with its coordinates moved up by bandTop, clipped to
    // surface (the page, or the band in band coordinates). A band the call
    // does not reach gets no call. False with a message when the driver and
    // the engine's own drawing both fail.
    bool Draw(SURFOBJ* pso, const ShapeCall& call, LONG bandTop, RECTL surface, std::string& message);

private:
    const DdiTable& m_ddi;
    FLONG m_hooks;
    FLONG m_caps;
    RECTL m_page;
};

}  // namespace player
