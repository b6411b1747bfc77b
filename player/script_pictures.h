// The pictures a job script names, read once per job and shared by every
// line that shows them, whatever name a line gives the file.
#pragma once

#include <string>

#include "job_script.h"
#include "platform/standin.h"

namespace player {

// A picture decoded into the engine bitmap the drivers get; it lives as
// long as a line of the script holds it.
struct Picture {
    Picture() = default;
    ~Picture() { standin::DeleteImageBitmap(bitmap); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    standin::ImageBitmap bitmap;
    standin::Image::Kind kind = standin::Image::Kind::Colour;
    LONG width = 0;
    LONG height = 0;
};

// Reads each picture file of the script once; false with "line N: ..." in
// error for the first one that cannot be read.
bool LoadScriptPictures(JobScript& script, std::string& error);

}  // namespace player
