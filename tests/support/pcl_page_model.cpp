#include "pcl_page_model.h"

#include <algorithm>
#include <utility>

namespace pclreader {

namespace {

// WhenPenDown commands also need parameters before they count as ink; Always commands mark the
// page by appearing.
enum class Draws { Always, WhenPenDown };

struct DrawingCommand {
    const char* mnemonic;
    Draws when;
};

// HP-GL/2 commands that put ink on the page, given parameters; the pen-down
// ones draw only while the pen is down. PD, PE and LB are decided apart.
constexpr DrawingCommand kDrawingCommands[] = {
    {"AA", Draws::WhenPenDown}, {"AR", Draws::WhenPenDown}, {"AT", Draws::WhenPenDown}, {"BR", Draws::WhenPenDown},
    {"BZ", Draws::WhenPenDown}, {"PA", Draws::WhenPenDown}, {"PR", Draws::WhenPenDown}, {"RT", Draws::WhenPenDown},
    {"CI", Draws::Always},      {"EA", Draws::Always},      {"EP", Draws::Always},      {"ER", Draws::Always},
    {"EW", Draws::Always},      {"FP", Draws::Always},      {"RA", Draws::Always},      {"RR", Draws::Always},
    {"WG", Draws::Always},
};

// Coordinate pairs of PE data not lifted by a '<' flag.
std::size_t drawn_pairs(std::string_view data) {
    const PeData pe = DecodePe(data);
    std::size_t drawn = 0;
    bool pen_up = false;
    bool number_is_value = false;  // the number after ':' or '>'
    bool half_pair = false;
    for (const PeItem& item : pe.items) {
        if (item.flag != 0) {
            if (item.flag == '<') pen_up = true;
            number_is_value = item.flag == ':' || item.flag == '>';
            continue;
        }
        if (number_is_value) {
            number_is_value = false;
        } else if (half_pair) {
            if (!pen_up) ++drawn;
            pen_up = false;
            half_pair = false;
        } else {
            half_pair = true;
        }
    }
    return drawn;
}

class Printer {
public:
    explicit Printer(PageModel& model, std::size_t stream_size) : model_(model), stream_size_(stream_size) {}

    void run() {
        for (std::size_t i = 0; i < model_.tokens.size(); ++i) take(i, model_.tokens[i]);
        // Tokens after the last eject that leave no ink make no page, such as the closing commands
        // of a job.
        if (marked_) eject(model_.tokens.size(), PageEnd::EndOfStream, stream_size_);
    }

private:
    // Tokens [first_, end) make the page; the next one starts at `end`.
    void eject(std::size_t end, PageEnd why, std::size_t offset) {
        model_.pages.push_back({setup_, why, marked_, first_, end, offset, back_side_, std::move(placements_)});
        placements_.clear();
        marked_ = false;
        first_ = end;
        back_side_ = duplex() && !back_side_;
    }
    bool duplex() const {
        if (duplex_escape_) return *duplex_escape_ != 0;
        const auto it = model_.pjlSettings.find("DUPLEX");
        return it != model_.pjlSettings.end() && it->second == "ON";
    }
    bool short_edge() const {
        if (duplex_escape_ && *duplex_escape_ != 0) return *duplex_escape_ == 2;
        const auto it = model_.pjlSettings.find("BINDING");
        return it != model_.pjlSettings.end() && it->second == "SHORTEDGE";
    }
    // The mark at the cursor, moved by the registration in force as the
    // printer applies it on this side, along the page's logical axes.
    void place(Placement::Kind kind, double width, double height) {
        double left = setup_.leftRegistration.value_or(0) * unit_ / 720.0;
        double top = setup_.topRegistration.value_or(0) * unit_ / 720.0;
        if (back_side_) {
            (short_edge() ? top : left) = -(short_edge() ? top : left);
        }
        double dx = left;
        double dy = top;
        switch (setup_.orientation.value_or(0)) {
            case 1:  // the logical x runs up the sheet, y across it
                dx = -top;
                dy = left;
                break;
            case 2:
                dx = -left;
                dy = -top;
                break;
            case 3:
                dx = top;
                dy = -left;
                break;
            default:
                break;
        }
        placements_.push_back({kind, cursor_x_ + dx, cursor_y_ + dy, width, height});
    }
    static double moved(double from, const PclParameter& p) {
        const bool relative = p.value && !p.value->text.empty() && (p.value->text[0] == '+' || p.value->text[0] == '-');
        const double value = p.value ? p.value->value : 0;
        return relative ? from + value : value;
    }
    void eject_if_marked(std::size_t end, PageEnd why, std::size_t offset) {
        if (marked_) eject(end, why, offset);
    }
    void reset() {
        setup_ = {};
        pen_down_ = false;
        back_side_ = false;
        duplex_escape_.reset();
        unit_ = 300;
        cursor_x_ = cursor_y_ = 0;
        rect_width_ = rect_height_ = 0;
    }

    void take(std::size_t i, const Token& token) {
        switch (token.kind) {
            case TokenKind::UniversalExit:
                eject_if_marked(i + 1, PageEnd::UniversalExit, token.offset);
                reset();
                break;
            case TokenKind::PjlCommand:
                if (token.mnemonic == "SET" && !token.name.empty()) model_.pjlSettings[token.name] = token.value;
                break;
            case TokenKind::Control:
                if (token.text == "\f") eject(i + 1, PageEnd::FormFeed, token.offset);
                break;
            case TokenKind::Text:
                if (std::any_of(token.text.begin(), token.text.end(), [](char c) {
                        const auto u = static_cast<unsigned char>(c);
                        return u > 0x20 && u != 0x7F;
                    })) {
                    marked_ = true;
                }
                break;
            case TokenKind::PclEscape:
                take_escape(i, token);
                break;
            case TokenKind::HpglCommand:
                take_hpgl(token);
                break;
            case TokenKind::OtherLanguage:
                break;
        }
    }

    void take_escape(std::size_t i, const Token& token) {
        if (IsTwoCharacterEscape(token, 'E')) {
            eject_if_marked(i + 1, PageEnd::Reset, token.offset);
            reset();
            return;
        }
        const auto is = [&](char parameterized, char group) {
            return token.parameterized == parameterized && token.group == group;
        };
        for (const PclParameter& p : token.parameters) {
            const char key = p.Key();
            if (is('&', 'l')) {
                take_page_control(i, token, key, p.IntValue());
            } else if (is('&', 'n') && key == 'W') {
                // The first data byte is the operation; 'd' (100) names the media type.
                if (!p.data.empty() && p.data.front() == 'd') {
                    setup_.mediaType.emplace(p.data.begin() + 1, p.data.end());
                }
            } else if (is('*', 'b') && (key == 'W' || key == 'V')) {
                if (!p.data.empty()) marked_ = true;
            } else if (is('*', 'c') && key == 'P') {
                marked_ = true;
                place(Placement::Kind::Rectangle, rect_width_, rect_height_);
            } else if (is('*', 'c') && key == 'A') {
                rect_width_ = p.value ? p.value->value : 0;
            } else if (is('*', 'c') && key == 'B') {
                rect_height_ = p.value ? p.value->value : 0;
            } else if (is('*', 'c') && key == 'T' && p.IntValue() == 0) {
                place(Placement::Kind::PictureFrame, 0, 0);
            } else if (is('*', 'p') && key == 'X') {
                cursor_x_ = moved(cursor_x_, p);
            } else if (is('*', 'p') && key == 'Y') {
                cursor_y_ = moved(cursor_y_, p);
            } else if (is('&', 'u') && key == 'D') {
                if (p.IntValue() > 0) unit_ = p.IntValue();
            } else if (is('&', 'p') && key == 'X') {
                if (!p.data.empty()) marked_ = true;
            }
        }
    }

    void take_page_control(std::size_t i, const Token& token, char key, int value) {
        switch (key) {
            case 'A':
            case 'O':
            case 'P':
            case 'H':
                // The setting belongs to the next page, so this token starts it.
                eject_if_marked(i, PageEnd::SetupChange, token.offset);
                break;
            default:
                break;
        }
        switch (key) {
            case 'X':
                setup_.copies = value;
                break;
            case 'A':
                setup_.paperSize = value;
                break;
            case 'O':
                setup_.orientation = value;
                break;
            case 'H':
                if (value != 0) {
                    // Another source feeds a new sheet: the page starts on
                    // its front, whatever side it would have had.
                    if (duplex() && setup_.paperSource != value) back_side_ = false;
                    setup_.paperSource = value;
                }
                break;
            case 'U':
                setup_.leftRegistration = value;
                break;
            case 'Z':
                setup_.topRegistration = value;
                break;
            case 'S':
                duplex_escape_ = value;
                break;
            default:
                break;
        }
    }

    void take_hpgl(const Token& token) {
        const std::string& m = token.mnemonic;
        const bool has_points = !token.numbers.empty();
        if (m == "PD") {
            pen_down_ = true;
            // Without points PD only lowers the pen; it is the later moves that mark the page.
            if (has_points) marked_ = true;
        } else if (m == "PU" || m == "IN") {
            pen_down_ = false;
        } else if (m == "PE") {
            if (drawn_pairs(token.text) > 0) marked_ = true;
        } else if (m == "LB") {
            if (!token.text.empty()) marked_ = true;
        } else {
            const auto* command = std::find_if(std::begin(kDrawingCommands), std::end(kDrawingCommands),
                                               [&](const DrawingCommand& c) { return m == c.mnemonic; });
            // Commands outside the table, such as pen and fill settings, leave the page unmarked.
            if (command == std::end(kDrawingCommands)) return;
            const bool needs_points = command->when == Draws::WhenPenDown;
            // PA10,10 marks the page after PD but not after PU, while CI marks it in either case.
            if (!needs_points || (pen_down_ && has_points)) marked_ = true;
        }
    }

    PageModel& model_;
    std::size_t stream_size_;
    PageSetup setup_;
    bool marked_ = false;
    bool pen_down_ = false;
    std::size_t first_ = 0;
    bool back_side_ = false;
    std::optional<int> duplex_escape_;  // ESC&l#S since the last reset
    int unit_ = 300;                    // dots per inch of the cursor
    double cursor_x_ = 0;
    double cursor_y_ = 0;
    double rect_width_ = 0;
    double rect_height_ = 0;
    std::vector<Placement> placements_;
};

}  // namespace

std::string_view ToString(PageEnd end) {
    switch (end) {
        case PageEnd::FormFeed:
            return "form feed";
        case PageEnd::Reset:
            return "printer reset";
        case PageEnd::UniversalExit:
            return "universal exit";
        case PageEnd::SetupChange:
            return "page setup change";
        case PageEnd::EndOfStream:
            return "end of stream";
    }
    return "?";
}

PageModel ModelPages(TokenStream stream) {
    PageModel model;
    model.tokens = std::move(stream.tokens);
    model.errors = std::move(stream.errors);
    model.languageSwitches = std::move(stream.switches);
    Printer(model, stream.size).run();
    return model;
}

PageModel ReadPrintStream(std::span<const std::uint8_t> bytes) { return ModelPages(Tokenize(bytes)); }

PageModel ReadPrintStream(std::string_view bytes) { return ModelPages(Tokenize(bytes)); }

}  // namespace pclreader
