#include "job_script.h"

#include <cctype>
#include <sstream>

namespace player {
namespace {

// Cutting \r as well lets scripts with CRLF line ends parse the same. A text of blanks alone gives
// an empty string.
std::string Trim(const std::string& text) {
    std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) {
        return "";
    }
    std::size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// A double-quoted string with \" and \\ escapes.
bool ReadQuoted(std::istringstream& in, std::string& out) {
    in >> std::ws;
    // The character is consumed even when it is not a quote, so callers give up on the line after
    // a failure.
    if (in.get() != '"') {
        return false;
    }
    out.clear();
    for (int c = in.get(); c != EOF; c = in.get()) {
        if (c == '"') {
            return true;
        }
        // The character after a backslash is taken as it stands, so \n gives a plain n. A
        // backslash at the end of the line fails.
        if (c == '\\') {
            c = in.get();
            if (c == EOF) {
                return false;
            }
        }
        out.push_back(static_cast<char>(c));
    }
    return false;
}

// FIELD=VALUE, or FIELD="TEXT" for a text with blanks; nothing after it.
bool ParseSetting(std::istringstream& words, SettingChange& change) {
    std::string name;
    words >> std::ws;
    for (int c = words.peek(); c != EOF && c != '=' && !std::isspace(c); c = words.peek()) {
        name.push_back(static_cast<char>(words.get()));
    }
    if (name.empty() || words.get() != '=') {
        return false;
    }
    std::string value;
    if (words.peek() == '"') {
        if (!ReadQuoted(words, value)) {
            return false;
        }
    } else {
        for (int c = words.peek(); c != EOF && !std::isspace(c); c = words.peek()) {
            value.push_back(static_cast<char>(words.get()));
        }
    }
    std::string extra;
    if (words >> extra) {
        return false;
    }
    change.name = name;
    change.value = value;
    return true;
}

// text resident "FACE" POINTS X Y "TEXT"
// text truetype "FILE" POINTS X Y "TEXT" [angle DEGREES] [bold] [italic] [underline] [face "NAME"]
bool ParseText(std::istringstream& words, int lineNumber, TextCall& call, std::string& error) {
    const std::string where = "line " + std::to_string(lineNumber) + ": ";
    const std::string usage = where +
                              "text takes 'resident \"FACE\" POINTS X Y \"TEXT\"' or 'truetype \"FILE\" POINTS X Y "
                              "\"TEXT\" [angle DEGREES] [bold] [italic] [underline] [face \"NAME\"]'";
    std::string kind;
    words >> kind;
    if (kind != "resident" && kind != "truetype") {
        error = usage;
        return false;
    }
    call.line = lineNumber;
    call.truetype = kind == "truetype";
    std::string& first = call.truetype ? call.file : call.face;
    if (!ReadQuoted(words, first) || !(words >> call.points >> call.x >> call.y) || !ReadQuoted(words, call.text)) {
        error = usage;
        return false;
    }
    if (!(call.points > 0 && call.points <= 1000)) {
        error = where + "the point size must lie above 0 and up to 1000";
        return false;
    }
    if (call.x < -100000 || call.x > 100000 || call.y < -100000 || call.y > 100000) {
        error = where + "the origin lies too far off the page";
        return false;
    }
    std::string extra;
    while (words >> extra) {
        if (!call.truetype) {
            error = where + "unexpected '" + extra + "' after the text";
            return false;
        }
        if (extra == "angle") {
            if (!(words >> call.angle) || !(call.angle >= -3600 && call.angle <= 3600)) {
                error = where + "angle takes degrees from -3600 to 3600";
                return false;
            }
        } else if (extra == "bold") {
            call.bold = true;
        } else if (extra == "italic") {
            call.italic = true;
        } else if (extra == "underline") {
            call.underline = true;
        } else if (extra == "face") {
            if (!ReadQuoted(words, call.face) || call.face.empty() || call.face.size() > 31) {
                error = where + "face takes a name of 1 to 31 bytes in double quotes";
                return false;
            }
        } else {
            error = where + "unexpected '" + extra + "' after the text";
            return false;
        }
    }
    return true;
}

// image FILE X Y, FILE in double quotes when it holds blanks.
bool ParseImage(std::istringstream& words, int lineNumber, ImageCall& call, std::string& error) {
    const std::string usage = "line " + std::to_string(lineNumber) + ": image takes 'FILE X Y'";
    call.line = lineNumber;
    words >> std::ws;
    bool named = words.peek() == '"' ? ReadQuoted(words, call.file) : static_cast<bool>(words >> call.file);
    if (!named || call.file.empty() || !(words >> call.x >> call.y)) {
        error = usage;
        return false;
    }
    std::string extra;
    if (words >> extra) {
        error = "line " + std::to_string(lineNumber) + ": unexpected '" + extra + "' after the image's corner";
        return false;
    }
    if (call.x < -100000 || call.x > 100000 || call.y < -100000 || call.y > 100000) {
        error = "line " + std::to_string(lineNumber) + ": the corner lies too far off the page";
        return false;
    }
    return true;
}

}  // namespace

bool ParseJobScript(const std::string& text, JobScript& script, std::string& error) {
    script = JobScript{};
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    std::vector<SettingChange> pending;
    ShapeState shapeState;
    while (std::getline(in, raw)) {
        ++lineNumber;
        std::string line = Trim(raw);
        if (line.empty() || line[0] == '#') {
            continue;
        }
        std::istringstream words(line);
        std::string command;
        words >> command;
        if (command == "page") {
            std::string extra;
            if (words >> extra) {
                error = "line " + std::to_string(lineNumber) + ": 'page' takes no arguments";
                return false;
            }
            ScriptPage page;
            page.line = lineNumber;
            page.settings.swap(pending);
            script.pages.push_back(page);
            shapeState = ShapeState{};
            continue;
        }
        if (command == "set") {
            SettingChange change;
            change.line = lineNumber;
            if (!ParseSetting(words, change)) {
                error = "line " + std::to_string(lineNumber) + ": set takes one FIELD=VALUE or FIELD=\"TEXT\"";
                return false;
            }
            if (script.pages.empty()) {
                error = "line " + std::to_string(lineNumber) +
                        ": settings before the first page belong on the command line (--set)";
                return false;
            }
            pending.push_back(change);
            continue;
        }
        if (command == "text") {
            if (script.pages.empty()) {
                error = "line " + std::to_string(lineNumber) + ": drawing before the first 'page' line";
                return false;
            }
            TextCall call;
            if (!ParseText(words, lineNumber, call, error)) {
                return false;
            }
            script.pages.back().texts.push_back(call);
            continue;
        }
        if (command == "image") {
            if (script.pages.empty()) {
                error = "line " + std::to_string(lineNumber) + ": drawing before the first 'page' line";
                return false;
            }
            ImageCall call;
            if (!ParseImage(words, lineNumber, call, error)) {
                return false;
            }
            script.pages.back().images.push_back(call);
            continue;
        }
        bool handled = false;
        std::vector<ShapeCall> shapes;
        const bool parsed = ParseShapeLine(command, words, lineNumber, shapeState, shapes, handled, error);
        if (handled) {
            if (script.pages.empty()) {
                error = "line " + std::to_string(lineNumber) + ": drawing before the first 'page' line";
                return false;
            }
            if (!parsed) {
                return false;
            }
            script.pages.back().shapes.insert(script.pages.back().shapes.end(), shapes.begin(), shapes.end());
            continue;
        }
        error = "line " + std::to_string(lineNumber) + ": unknown command '" + command + "'";
        return false;
    }
    if (script.pages.empty()) {
        error = "the job has no pages (a page starts with a 'page' line)";
        return false;
    }
    if (!pending.empty()) {
        error = "line " + std::to_string(pending.front().line) + ": a setting after the last page changes nothing";
        return false;
    }
    return true;
}

namespace {

#ifndef VDRA_DEMO_FONT_DIR
#define VDRA_DEMO_FONT_DIR ""
#endif

// The four demo pages with what the driver draws: fills in grey levels and
// hatches, lines, curves, wide and styled strokes, clipped fills, and text
// on every page in resident and TrueType fonts. The TrueType lines need the
// DejaVu fonts and are left out without them.
std::string DrawingDemo() {
    const std::string dir = VDRA_DEMO_FONT_DIR;
    const std::string font = "\"" + dir + "/DejaVuSans.ttf\"";
    auto truetype = [&](const std::string& rest) {
        return dir.empty() ? std::string() : "text truetype " + font + " " + rest + "\n";
    };
    return "# The built-in demo job.\n"
           "page\n"
           "brush solid 000000\n"
           "rect 300 300 4600 420\n"
           "brush solid 808080\n"
           "rect 300 600 2300 1600\n"
           "brush solid C0C0C0\n"
           "rect 2600 600 4600 1600\n"
           "brush hatch cross 000000\n"
           "rect 300 1800 2300 2800\n"
           "brush hatch fdiagonal 000000\n"
           "rect 2600 1800 4600 2800\n"
           "brush solid 000000\n"
           "line 300 3200 4600 3200\n"
           "line 300 3300 4600 5800\n"
           "text resident \"Courier\" 12 300 6050 \"Courier 12: resident, fixed pitch\"\n"
           "text resident \"Arial\" 12 300 6200 \"Arial 12: a resident proportional font\"\n" +
           truetype("12 2700 6050 \"DejaVu Sans 12: an outline soft font\"") +
           truetype("12 2700 6200 \"Underlined TrueType text\" underline") +
           "set dmOrientation=2\n"
           "page\n"
           "pen width 12 cap round join round\n"
           "stroke M 500 500 C 1500 100 2500 1900 3500 500 L 5500 500\n"
           "pen cosmetic style 24 12\n"
           "stroke M 500 2000 L 5800 2000 L 5800 4000 Z\n"
           "brush solid 404040\n"
           "fill winding M 1000 2500 L 2000 4200 L 3000 2500 Z\n"
           "text resident \"Courier\" 10 600 4700 \"Courier 10 on a landscape page\"\n" +
           truetype("20 6250 4400 \"Turned a quarter\" angle 90") +
           truetype("16 -150 4900 \"Cut by the left edge of the page: labels in an input window\"") +
           "set dmOrientation=1\n"
           "set dmPaperSize=9\n"
           "page\n"
           "clip 400 400 2400 2400 2600 400 4400 2400\n"
           "brush solid 606060\n"
           "rect 200 200 4600 2600\n"
           "clip none\n"
           "brush solid 000000\n"
           "strokefill M 600 3000 L 4200 3000 L 2400 6000 Z\n"
           "text resident \"Arial\" 14 400 6400 \"Arial 14 on A4\"\n" +
           truetype("14 2400 6700 \"Turned an eighth\" angle 45") +
           "set dmCopies=2\n"
           "set TrueTypeMode=2\n"
           "set bWatermark=1\n"
           "set wszWatermarkFont=Helvetica-Bold\n"
           "set wszWatermarkText=DRAFT\n"
           "set iWatermarkColor=160\n"
           "set bWatermarkAutoAngle=1\n"
           "page\n"
           "brush hatch diagcross 000000\n"
           "fill M 400 400 C 4000 400 4000 4000 400 4000 Z\n"
           "brush solid 000000\n"
           "pen width 6\n"
           "line 400 5000 4400 5000\n" +
           truetype("14 400 5400 \"DejaVu Sans 14 as a bitmap soft font\"") +
           truetype("14 400 5700 \"Bitmap soft-font text, underlined\" underline");
}

}  // namespace

const char* DemoJobText(bool drawing) {
    // Four pages, each set up differently: the changes between pages take
    // the engine through a device reset in the middle of the document. The
    // last one has a watermark.
    if (!drawing) {
        return "# The built-in demo job.\n"
               "page\n"
               "set dmOrientation=2\n"
               "page\n"
               "set dmOrientation=1\n"
               "set dmPaperSize=9\n"
               "page\n"
               "set dmCopies=2\n"
               "set bWatermark=1\n"
               "set wszWatermarkFont=Helvetica-Bold\n"
               "set wszWatermarkText=DRAFT\n"
               "set iWatermarkColor=160\n"
               "set bWatermarkAutoAngle=1\n"
               "page\n";
    }
    static const std::string demo = DrawingDemo();
    return demo.c_str();
}

}  // namespace player
