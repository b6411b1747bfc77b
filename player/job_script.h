// Job scripts: one drawing call a line, pages separated by "page" lines.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/standin.h"
#include "shape_calls.h"

namespace player {

// A string in one of the printer's resident fonts, or in a TrueType font
// from a file, at a baseline origin in page pixels.
struct TextCall {
    int line = 0;
    std::string face;
    double points = 0;
    int x = 0;
    int y = 0;
    std::string text;  // UTF-8
    // TrueType: the font file, the baseline's angle counter-clockwise, the
    // engine's simulations, and a face name reported instead of the font's
    // own (face, empty for none).
    bool truetype = false;
    std::string file;
    double angle = 0;
    bool bold = false;
    bool italic = false;
    // A line under the text, from the font's underline metrics.
    bool underline = false;
};

// A setting changed between two pages: the engine makes a new device for
// the pages from here on and resets the old one into it.
struct SettingChange {
    int line = 0;
    std::string name;
    std::string value;
};

// A decoded picture, shared by the lines that show it (script_pictures.h).
struct Picture;

// A picture from a PNM or PNG file, unscaled, its top-left corner in page
// pixels. The file is read after the script (LoadScriptPictures).
struct ImageCall {
    int line = 0;
    std::string file;
    int x = 0;
    int y = 0;
    std::shared_ptr<const Picture> picture;
};

struct ScriptPage {
    int line = 0;                         // the script line that starts the page
    std::vector<SettingChange> settings;  // applied before this page starts
    std::vector<TextCall> texts;
    std::vector<ImageCall> images;
    std::vector<ShapeCall> shapes;  // rectangles, lines and paths
};

struct JobScript {
    std::vector<ScriptPage> pages;
};

// Reads a script from its text alone; false with "line N: ..." in error.
bool ParseJobScript(const std::string& text, JobScript& script, std::string& error);

// The built-in demo job; with drawing for a driver that prints drawing
// calls, blank pages otherwise.
const char* DemoJobText(bool drawing);

}  // namespace player
