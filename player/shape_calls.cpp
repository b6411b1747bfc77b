#include "shape_calls.h"

#include <cmath>
#include <cstdlib>
#include <map>

namespace player {
namespace {

// Page coordinates far beyond any page, yet well inside 28.4.
constexpr double kCoordinateLimit = 1000000;

const std::map<std::string, ULONG>& HatchNames() {
    static const std::map<std::string, ULONG> names{{"horizontal", HS_HORIZONTAL}, {"vertical", HS_VERTICAL},
                                                    {"fdiagonal", HS_FDIAGONAL},   {"bdiagonal", HS_BDIAGONAL},
                                                    {"cross", HS_CROSS},           {"diagcross", HS_DIAGCROSS}};
    return names;
}

// The numbers are GDI's R2_ codes, 1 to 16, the same range that ParseMix accepts as plain digits.
const std::map<std::string, ULONG>& MixNames() {
    static const std::map<std::string, ULONG> names{
        {"black", 1},      {"notmergepen", 2},  {"masknotpen", 3}, {"notcopypen", 4},
        {"maskpennot", 5}, {"not", 6},          {"xorpen", 7},     {"notmaskpen", 8},
        {"maskpen", 9},    {"notxorpen", 10},   {"nop", 11},       {"mergenotpen", 12},
        {"copypen", 13},   {"mergepennot", 14}, {"mergepen", 15},  {"white", 16}};
    return names;
}

std::string Where(int line) { return "line " + std::to_string(line) + ": "; }

// "RRGGBB" as a device colour 0x00BBGGRR.
bool ReadColor(const std::string& word, ULONG& color) {
    // strtoul alone would also take a sign, leading spaces or "0x", so length and digits are
    // checked first.
    if (word.size() != 6 || word.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
        return false;
    }
    const ULONG rgb = static_cast<ULONG>(std::strtoul(word.c_str(), nullptr, 16));
    // Red and blue change places while green stays: "FF8000" is read as 0xFF8000 and becomes
    // 0x0080FF.
    color = ((rgb >> 16) & 0xFF) | (rgb & 0xFF00) | ((rgb & 0xFF) << 16);
    return true;
}

// Fails at the end of the line, on a word that is not a number and on a value beyond the limit.
// The limit is what lets ToFix and the rounding in ReadRect fit into 32 bits.
bool ReadCoordinate(std::istringstream& words, double& v) {
    return static_cast<bool>(words >> v) && std::isfinite(v) && std::fabs(v) <= kCoordinateLimit;
}

// A FIX holds sixteenths of a pixel, so 10.5 becomes 168. At the coordinate limit the result is
// 16000000, well within a 32-bit value.
FIX ToFix(double v) { return static_cast<FIX>(std::lround(v * 16)); }

bool ReadPoint(std::istringstream& words, POINTFIX& p) {
    double x = 0;
    double y = 0;
    if (!ReadCoordinate(words, x) || !ReadCoordinate(words, y)) {
        return false;
    }
    p = POINTFIX{ToFix(x), ToFix(y)};
    return true;
}

bool ReadRect(std::istringstream& words, RECTL& r) {
    double v[4];
    for (double& c : v) {
        if (!ReadCoordinate(words, c)) {
            return false;
        }
    }
    r = RECTL{static_cast<LONG>(std::lround(v[0])), static_cast<LONG>(std::lround(v[1])),
              static_cast<LONG>(std::lround(v[2])), static_cast<LONG>(std::lround(v[3]))};
    return true;
}

// Right and bottom edges are exclusive, so equal edges already mean no pixels. Swapped edges count
// as empty too and are not put in order.
bool Empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// The comparisons are strict because edges are exclusive: rectangles spanning 0 to 10 and 10 to 20
// touch but share no pixel.
bool Overlap(const RECTL& a, const RECTL& b) {
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

bool ParseBrush(std::istringstream& words, int line, ShapeState& state, std::string& error) {
    std::string kind;
    std::string value;
    words >> kind;
    ShapeBrush brush;
    // The value is extracted only if the kind matches, so for "hatch" the stream still stands
    // before the hatch's name when the next condition reads it.
    const bool solid = kind == "solid" && (words >> value) && ReadColor(value, brush.color);
    if (solid) {
        // The colour is all a solid brush has.
    } else if (kind == "hatch" && (words >> value) && HatchNames().count(value) != 0) {
        brush.hatch = true;
        brush.hatchKind = HatchNames().at(value);
        std::string color;
        // The colour is optional: when no word is left the extraction fails, the check is skipped
        // and the default 0, black, stays.
        if ((words >> color) && !ReadColor(color, brush.color)) {
            error = Where(line) + "a hatch's colour is RRGGBB in hex";
            return false;
        }
    } else {
        error = Where(line) + "brush takes 'solid RRGGBB' or 'hatch KIND [RRGGBB]'";
        return false;
    }
    state.brush = brush;
    return true;
}

bool ParsePen(std::istringstream& words, int line, ShapeState& state, std::string& error) {
    std::string kind;
    words >> kind;
    // Starts from the defaults, not from the pen in force, so a pen line resets whatever it does
    // not mention. After "pen width 5 cap butt", the line "pen width 5" has round caps again.
    ShapePen pen;
    if (kind == "cosmetic") {
        std::string word;
        if (words >> word) {
            if (word != "style") {
                error = Where(line) + "a cosmetic pen takes only 'style N N ...'";
                return false;
            }
            LONG entry = 0;
            while (words >> entry) {
                if (entry <= 0 || entry > 10000) {
                    error = Where(line) + "style entries lie between 1 and 10000";
                    return false;
                }
                pen.style.push_back(entry);
            }
            // The loop ends at the first thing that is not a whole number. If that was not the end
            // of the line, as in "style 4 x", eof is still false and the line is refused.
            if (pen.style.empty() || pen.style.size() > 16 || !words.eof()) {
                error = Where(line) + "a style has 1 to 16 whole numbers";
                return false;
            }
        }
        state.pen = pen;
        return true;
    }
    // The range is written as a negated condition so that a NaN, which fails both comparisons,
    // would be refused as well.
    if (kind != "width" || !(words >> pen.width) || !(pen.width > 0 && pen.width <= 1000)) {
        error = Where(line) + "pen takes 'cosmetic [style ...]' or 'width W' with W above 0 and up to 1000";
        return false;
    }
    pen.geometric = true;
    std::string option;
    // Options may come in any order, and a repeated one overrides the earlier. The miter branch is
    // empty because its condition has already read the number into the pen. A bad value cannot
    // leak out, since state.pen is assigned after the loop.
    while (words >> option) {
        std::string value;
        if (option == "cap" && (words >> value) && (value == "round" || value == "square" || value == "butt")) {
            pen.endCap = value == "round" ? ENDCAP_ROUND : value == "square" ? ENDCAP_SQUARE : ENDCAP_BUTT;
        } else if (option == "join" && (words >> value) && (value == "round" || value == "bevel" || value == "miter")) {
            pen.join = value == "round" ? JOIN_ROUND : value == "bevel" ? JOIN_BEVEL : JOIN_MITER;
        } else if (option == "miter" && (words >> pen.miterLimit) && pen.miterLimit >= 1 && pen.miterLimit <= 100) {
        } else {
            error = Where(line) + "a wide pen takes 'cap round|square|butt', 'join round|bevel|miter', 'miter M'";
            return false;
        }
    }
    state.pen = pen;
    return true;
}

bool ParseMix(std::istringstream& words, int line, ShapeState& state, std::string& error) {
    std::string word;
    words >> word;
    ULONG mix = 0;
    if (MixNames().count(word) != 0) {
        mix = MixNames().at(word);
    } else {
        char* end = nullptr;
        mix = static_cast<ULONG>(std::strtoul(word.c_str(), &end, 10));
        if (word.empty() || *end != 0 || mix < 1 || mix > 16) {
            error = Where(line) + "mix takes a mix name (copypen, xorpen, ...) or a number from 1 to 16";
            return false;
        }
    }
    // A MIX carries the foreground mix in its low byte and the background mix in the next. Both
    // get the same code, so copypen, 13, becomes 0x0D0D.
    state.mix = mix | (mix << 8);
    return true;
}

bool ParseClip(std::istringstream& words, int line, ShapeState& state, std::string& error) {
    // Skipping the blanks first lets peek see the first letter of the argument. It tells "none"
    // from a number without consuming anything ReadRect needs.
    words >> std::ws;
    std::vector<RECTL> rects;
    if (words.peek() == 'n') {
        std::string none;
        words >> none;
        if (none != "none") {
            error = Where(line) + "clip takes 'none' or rectangles L T R B";
            return false;
        }
    } else {
        RECTL r{};
        while (ReadRect(words, r)) {
            if (Empty(r)) {
                error = Where(line) + "a clip rectangle must not be empty";
                return false;
            }
            // Each new rectangle is compared with those accepted before it, so the finished list
            // is disjoint.
            for (const RECTL& other : rects) {
                if (Overlap(r, other)) {
                    error = Where(line) + "clip rectangles must not overlap";
                    return false;
                }
            }
            rects.push_back(r);
        }
        if (rects.empty() || !words.eof()) {
            error = Where(line) + "clip takes 'none' or rectangles L T R B";
            return false;
        }
    }
    // For "none" the list is empty, which is how a call says that it has no clip.
    state.clip = rects;
    return true;
}

// Steps act on the last subpath in the list, so M must come first and again after Z. Points are
// stored as they are read, but an error does no harm: the path belongs to a call that is then not
// appended.
bool ParsePath(std::istringstream& words, int line, std::vector<ShapeSubpath>& path, std::string& error) {
    std::string op;
    while (words >> op) {
        if (op == "M") {
            ShapeSubpath sub;
            if (!ReadPoint(words, sub.start)) {
                error = Where(line) + "M takes a point x y";
                return false;
            }
            path.push_back(sub);
            continue;
        }
        if (path.empty()) {
            error = Where(line) + "a path starts with M x y";
            return false;
        }
        // Fetched anew for each step, because the push_back under M can move the subpaths and
        // would leave an older reference dangling.
        ShapeSubpath& sub = path.back();
        if (sub.closed) {
            error = Where(line) + "after Z a new subpath starts with M";
            return false;
        }
        if (op == "Z") {
            sub.closed = true;
            continue;
        }
        const bool curve = op == "C";
        if (op != "L" && !curve) {
            error = Where(line) + "unknown path step '" + op + "' (M, L, C or Z)";
            return false;
        }
        // Neighbouring steps of one type share a part. "M 0 0 L 5 0 L 5 5 C ..." gives a line part
        // with two points and then a curve part.
        if (sub.parts.empty() || sub.parts.back().curve != curve) {
            sub.parts.push_back(ShapeSubpath::Part{curve, {}});
        }
        // A curve adds its two control points and its end, so a curve part that parses fully holds
        // a multiple of three points.
        for (int i = 0; i < (curve ? 3 : 1); ++i) {
            POINTFIX p{};
            if (!ReadPoint(words, p)) {
                error = Where(line) + (curve ? "C takes three points" : "L takes a point x y");
                return false;
            }
            sub.parts.back().points.push_back(p);
        }
    }
    if (path.empty()) {
        error = Where(line) + "the path has no points";
        return false;
    }
    return true;
}

}  // namespace

bool ParseShapeLine(const std::string& command, std::istringstream& words, int lineNumber, ShapeState& state,
                    std::vector<ShapeCall>& calls, bool& handled, std::string& error) {
    handled = true;
    if (command == "brush") {
        return ParseBrush(words, lineNumber, state, error);
    }
    if (command == "pen") {
        return ParsePen(words, lineNumber, state, error);
    }
    if (command == "mix") {
        return ParseMix(words, lineNumber, state, error);
    }
    if (command == "clip") {
        return ParseClip(words, lineNumber, state, error);
    }
    ShapeCall call;
    call.line = lineNumber;
    call.brush = state.brush;
    call.pen = state.pen;
    call.mix = state.mix;
    call.clip = state.clip;
    if (command == "rect") {
        call.kind = ShapeKind::Rect;
        if (!ReadRect(words, call.rect)) {
            error = Where(lineNumber) + "rect takes L T R B [rop HH]";
            return false;
        }
        if (Empty(call.rect)) {
            error = Where(lineNumber) + "a rectangle needs L below R and T below B";
            return false;
        }
        std::string word;
        if (words >> word) {
            std::string hex;
            // One or two hexadecimal digits: strtoul alone would take a sign
            // and make "-1" the ROP FF.
            if (word != "rop" || !(words >> hex) || hex.empty() || hex.size() > 2 ||
                hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos || (words >> word)) {
                error = Where(lineNumber) + "rect takes L T R B [rop HH], HH a ROP from 00 to FF";
                return false;
            }
            call.rop3 = static_cast<BYTE>(std::strtoul(hex.c_str(), nullptr, 16));
        }
        calls.push_back(call);
        return true;
    }
    if (command == "line") {
        call.kind = ShapeKind::Stroke;
        ShapeSubpath sub;
        POINTFIX end{};
        if (!ReadPoint(words, sub.start) || !ReadPoint(words, end)) {
            error = Where(lineNumber) + "line takes X1 Y1 X2 Y2";
            return false;
        }
        std::string extra;
        if (words >> extra) {
            error = Where(lineNumber) + "unexpected '" + extra + "' after the line's end";
            return false;
        }
        sub.parts.push_back(ShapeSubpath::Part{false, {end}});
        call.path.push_back(sub);
        calls.push_back(call);
        return true;
    }
    if (command == "stroke" || command == "fill" || command == "strokefill") {
        call.kind = command == "stroke" ? ShapeKind::Stroke
                    : command == "fill" ? ShapeKind::Fill
                                        : ShapeKind::StrokeFill;
        words >> std::ws;
        if (call.kind != ShapeKind::Stroke && words.peek() == 'w') {
            std::string winding;
            words >> winding;
            if (winding != "winding") {
                error = Where(lineNumber) + command + " takes [winding] and a path";
                return false;
            }
            call.winding = true;
        }
        if (!ParsePath(words, lineNumber, call.path, error)) {
            return false;
        }
        calls.push_back(call);
        return true;
    }
    handled = false;
    return false;
}

}  // namespace player
