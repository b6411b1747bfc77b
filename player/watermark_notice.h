// What the player says about watermarks the driver will not draw.
#pragma once

#include <string>
#include <vector>

#include "common/devmode_private.h"
#include "job_script.h"

namespace player {

// One line for each face that asks for a watermark on some page of the job
// (the settings at the start and after each page's changes) and matches
// none of the driver's fonts, so that no watermark is drawn. The settings
// are known to be valid.
std::vector<std::string> UndrawnWatermarkNotices(const std::string& driver, const vdra::DRIVER_DEVMODE& dm,
                                                 const JobScript& script);

}  // namespace player
