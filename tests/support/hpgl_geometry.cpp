#include "hpgl_geometry.h"

#include <cmath>

namespace pclreader {
namespace {

std::string Join(const Token& token) {
    std::string text = token.mnemonic;
    for (std::size_t i = 0; i < token.numbers.size(); ++i) {
        text += (i == 0 ? "" : ",") + token.numbers[i].text;
    }
    return text;
}

class Interpreter {
public:
    HpglDrawing run(const std::vector<Token>& tokens) {
        for (std::size_t i = 0; i < tokens.size(); ++i) {
            const Token& token = tokens[i];
            if (token.kind == TokenKind::PclEscape && token.parameterized == 0 && token.command == 'E') {
                reset();
            }
            if (token.kind != TokenKind::HpglCommand) {
                continue;
            }
            index_ = i;
            command(token);
        }
        out_.polygonModeOpen = polygon_;
        return std::move(out_);
    }

private:
    // Restores the drawing state, pen and polygon buffer but keeps out_, so marks and errors
    // collected before an IN or a reset stay in the result.
    void reset() {
        state_ = DrawState{};
        pen_ = Point{};
        pen_down_ = false;
        relative_ = false;
        polygon_ = false;
        buffer_.clear();
        user_line_type_.clear();
    }

    void fail(const Token& token, const std::string& message) {
        out_.errors.push_back(Error{token.offset, token.mnemonic + ": " + message});
    }

    void command(const Token& t) {
        const std::string& m = t.mnemonic;
        const auto& n = t.numbers;
        if (m == "IN") {
            // IN leaves the selected pen as it is; only ESC E selects pen 1.
            const int pen = state_.pen;
            reset();
            state_.pen = pen;
        } else if (m == "PU" || m == "PD") {
            pen_down_ = m == "PD";
            moves(t, relative_);
        } else if (m == "PA" || m == "PR") {
            relative_ = m == "PR";
            moves(t, relative_);
        } else if (m == "PE") {
            encoded(t);
        } else if (m == "BZ" || m == "BR") {
            curves(t, m == "BR");
        } else if (m == "PM") {
            polygon_mode(t, n.empty() ? 0 : static_cast<int>(n[0].value));
        } else if (m == "FP") {
            Mark mark = make(MarkKind::Fill);
            mark.subpaths = buffer_;
            mark.winding = !n.empty() && n[0].value == 1;
            out_.marks.push_back(std::move(mark));
        } else if (m == "EP") {
            Mark mark = make(MarkKind::Edge);
            mark.subpaths = buffer_;
            out_.marks.push_back(std::move(mark));
        } else if (m == "RR" || m == "RA" || m == "ER" || m == "EA") {
            rectangle(t, m[0] == 'R', m[1] == 'R');
        } else if (m == "IW") {
            if (n.size() >= 4) {
                state_.window = Window{n[0].value, n[1].value, n[2].value, n[3].value};
            } else {
                state_.window.reset();
            }
        } else if (m == "MC") {
            state_.mergeBackground = n.empty() ? 0 : static_cast<int>(n[0].value);
            state_.mergeRop = n.size() >= 2 ? static_cast<int>(n[1].value) : 252;
        } else if (m == "FT") {
            state_.fillType = Join(t);
        } else if (m == "SV") {
            state_.screenedVector = n.empty() ? "" : Join(t);
        } else if (m == "SP") {
            state_.pen = n.empty() ? 0 : static_cast<int>(n[0].value);
        } else if (m == "PW") {
            state_.penWidth = n.empty() ? 0 : n[0].value;
        } else if (m == "UL") {
            user_line_type_ = Join(t);
        } else if (m == "LT") {
            state_.lineType = Join(t);
            if (!n.empty() && n[0].value == 8 && !user_line_type_.empty()) {
                state_.lineType = user_line_type_ + " " + state_.lineType;
            }
        } else if (m == "LA") {
            state_.lineAttributes = Join(t);
        }
    }

    Mark make(MarkKind kind) const {
        Mark mark;
        mark.kind = kind;
        mark.state = state_;
        mark.token = index_;
        return mark;
    }

    // The pen goes to p: a line when the pen is down, a subpath break of the
    // polygon buffer when it is up.
    void move_to(Point p, bool down) {
        // In polygon mode even a line to the current position is stored; outside it such a line
        // leaves no mark.
        if (down) {
            if (polygon_) {
                buffer_.back().segments.push_back(Segment{false, {}, {}, p});
            } else if (!(p == pen_)) {
                Mark mark = make(MarkKind::Line);
                mark.subpaths.push_back(Subpath{pen_, {Segment{false, {}, {}, p}}});
                out_.marks.push_back(std::move(mark));
            }
        } else if (polygon_) {
            // Successive pen-up moves only shift the start of a subpath that has no segments yet;
            // a new subpath is opened once the current one holds something.
            if (!buffer_.back().segments.empty()) {
                buffer_.push_back(Subpath{p, {}});
            } else {
                buffer_.back().start = p;
            }
        }
        pen_ = p;
    }

    void moves(const Token& t, bool relative) {
        const auto& n = t.numbers;
        // The error is recorded, but complete pairs are still followed; the loop bound leaves out
        // the unpaired last number.
        if (n.size() % 2 != 0) {
            fail(t, "odd number of coordinates");
        }
        for (std::size_t i = 0; i + 1 < n.size(); i += 2) {
            Point p{n[i].value, n[i + 1].value};
            // Each offset counts from the point before it, because move_to updates pen_. From
            // (10,10), PR5,0,0,5 goes to (15,10) and then (15,15).
            if (relative) {
                p = Point{pen_.x + p.x, pen_.y + p.y};
            }
            move_to(p, pen_down_);
        }
    }

    void encoded(const Token& t) {
        const PeData data = DecodePe(t.text);
        if (data.error) {
            fail(t, data.error->message);
            return;
        }
        bool up_next = false;
        bool absolute_next = false;
        double scale = 1;
        // A plain double and a flag: GCC 12 at -O3 takes an optional's value
        // here for one that may be unset.
        double x = 0;
        bool have_x = false;
        for (std::size_t i = 0; i < data.items.size(); ++i) {
            const PeItem& item = data.items[i];
            if (item.flag == '<') {
                up_next = true;
            } else if (item.flag == '=') {
                absolute_next = true;
            } else if (item.flag == ':' && i + 1 < data.items.size()) {
                state_.pen = static_cast<int>(data.items[++i].number);
            } else if (item.flag == '>' && i + 1 < data.items.size()) {
                scale = std::ldexp(1.0, -static_cast<int>(data.items[++i].number));
            } else if (item.flag == 0) {
                if (!have_x) {
                    x = static_cast<double>(item.number) * scale;
                    have_x = true;
                    continue;
                }
                Point p{x, static_cast<double>(item.number) * scale};
                have_x = false;
                if (!absolute_next) {
                    p = Point{pen_.x + p.x, pen_.y + p.y};
                }
                // A PE point is drawn with the pen down unless flagged.
                pen_down_ = !up_next;
                move_to(p, pen_down_);
                up_next = false;
                absolute_next = false;
            }
        }
    }

    void curves(const Token& t, bool relative) {
        const auto& n = t.numbers;
        if (n.size() % 6 != 0) {
            fail(t, "curves need six numbers each");
        }
        for (std::size_t i = 0; i + 5 < n.size(); i += 6) {
            Point c1{n[i].value, n[i + 1].value};
            Point c2{n[i + 2].value, n[i + 3].value};
            Point end{n[i + 4].value, n[i + 5].value};
            // Both controls and the end are offsets from the pen at the curve's start, not from
            // each other. With the pen at (10,10), BR0,5,5,10,10,10 has controls (10,15) and
            // (15,20) and ends at (20,20).
            if (relative) {
                c1 = Point{pen_.x + c1.x, pen_.y + c1.y};
                c2 = Point{pen_.x + c2.x, pen_.y + c2.y};
                end = Point{pen_.x + end.x, pen_.y + end.y};
            }
            if (pen_down_) {
                Segment curve{true, c1, c2, end};
                if (polygon_) {
                    buffer_.back().segments.push_back(curve);
                } else {
                    Mark mark = make(MarkKind::Line);
                    mark.subpaths.push_back(Subpath{pen_, {curve}});
                    out_.marks.push_back(std::move(mark));
                }
            } else if (polygon_) {
                // A curve with the pen up is only a move to its end, which in polygon mode may
                // start a new subpath.
                move_to(end, false);
            }
            pen_ = end;
        }
    }

    void polygon_mode(const Token& t, int mode) {
        if (mode == 0) {
            if (polygon_) {
                fail(t, "polygon mode entered twice");
            }
            polygon_ = true;
            // Polygon mode starts with one subpath at the pen, so the buffer has a last element
            // for as long as polygon_ is set; the code that appends segments relies on this.
            buffer_.assign(1, Subpath{pen_, {}});
        } else if (mode == 1) {
            if (!polygon_) {
                return;  // closes nothing outside polygon mode
            }
            buffer_.push_back(Subpath{pen_, {}});
        } else if (mode == 2) {
            if (!polygon_) {
                fail(t, "polygon mode closed while not open");
            }
            // Only the mode ends here; the buffer is kept for the FP and EP that follow.
            polygon_ = false;
            // Empty subpaths (a break right before the end) hold nothing.
            std::erase_if(buffer_, [](const Subpath& s) { return s.segments.empty(); });
        }
    }

    // Builds the outline from the pen to the opposite corner without moving the pen or touching
    // the polygon buffer. With the pen at (10,20), RR30,40 has its corner at (40,60) and runs
    // through (40,20), (40,60), (10,60) and back to (10,20). EA and ER give an Edge mark that
    // holds this rectangle instead of the buffer.
    void rectangle(const Token& t, bool fill, bool relative) {
        const auto& n = t.numbers;
        if (n.size() < 2) {
            fail(t, "rectangle without its corner");
            return;
        }
        Point corner{n[0].value, n[1].value};
        if (relative) {
            corner = Point{pen_.x + corner.x, pen_.y + corner.y};
        }
        Mark mark = make(fill ? MarkKind::FillRect : MarkKind::Edge);
        mark.subpaths.push_back(
            Subpath{pen_,
                    {Segment{false, {}, {}, Point{corner.x, pen_.y}}, Segment{false, {}, {}, corner},
                     Segment{false, {}, {}, Point{pen_.x, corner.y}}, Segment{false, {}, {}, pen_}}});
        out_.marks.push_back(std::move(mark));
    }

    DrawState state_;
    Point pen_;
    bool pen_down_ = false;
    bool relative_ = false;
    bool polygon_ = false;
    std::vector<Subpath> buffer_;
    std::string user_line_type_;
    std::size_t index_ = 0;
    HpglDrawing out_;
};

}  // namespace

HpglDrawing ReadHpglDrawing(const std::vector<Token>& tokens) { return Interpreter().run(tokens); }

std::vector<std::vector<Point>> JoinedLines(const HpglDrawing& drawing) {
    std::vector<std::vector<Point>> lines;
    for (const Mark& mark : drawing.marks) {
        if (mark.kind != MarkKind::Line || mark.subpaths.empty() || mark.subpaths[0].segments.empty()) {
            continue;
        }
        const Subpath& s = mark.subpaths[0];
        if (lines.empty() || !(lines.back().back() == s.start)) {
            lines.push_back({s.start});
        }
        lines.back().push_back(s.segments[0].end);
    }
    return lines;
}

Ink InkOf(const Mark& mark) {
    if (mark.state.pen == 0) {
        return Ink::White;
    }
    const auto starts = [](const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; };
    if (mark.kind == MarkKind::Line || mark.kind == MarkKind::Edge) {
        const std::string& sv = mark.state.screenedVector;
        return starts(sv, "SV21") || starts(sv, "SV22") ? Ink::Pattern : Ink::Black;
    }
    const std::string& ft = mark.state.fillType;
    if (ft == "FT10,0") {
        return Ink::White;
    }
    if (starts(ft, "FT10") && ft != "FT10,100") {
        return Ink::Pattern;
    }
    return starts(ft, "FT21") || starts(ft, "FT22") ? Ink::Pattern : Ink::Black;
}

std::ostream& operator<<(std::ostream& out, Ink ink) {
    return out << (ink == Ink::White ? "white" : ink == Ink::Black ? "black" : "pattern");
}

}  // namespace pclreader
