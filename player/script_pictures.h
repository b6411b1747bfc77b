// The pictures a job script names, read once per job and shared by every
// line that shows them.
#pragma once

#include <string>

#include "job_script.h"

namespace player {

// Reads each picture file of the script once; false with "line N: ..." in
// error for the first one that cannot be read.
bool LoadScriptPictures(JobScript& script, std::string& error);

}  // namespace player
