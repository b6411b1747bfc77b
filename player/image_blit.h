// Pictures as the engine hands them to a driver: the engine bitmap each was
// decoded into, with its colour translation, goes to DrvBitBlt unscaled
// (ROP4 0xCCCC) in every page or band it reaches.
#pragma once

#include <string>

#include "ddi_table.h"
#include "job_script.h"
#include "platform/gdi.h"
#include "platform/standin.h"

namespace player {

class ImageBlits {
public:
    explicit ImageBlits(const DdiTable& ddi) : m_ddi(ddi) {}

    // Draws the call with its coordinates moved up by bandTop, clipped to
    // surface (the page, or the band in band coordinates). False with a
    // message when the picture cannot be made or the driver refuses it.
    bool Draw(SURFOBJ* pso, const ImageCall& call, LONG bandTop, RECTL surface, std::string& message);

private:
    const DdiTable& m_ddi;
};

}  // namespace player
