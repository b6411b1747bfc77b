#include "pcl_tokenizer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace pclreader {

namespace {

// An ESC is tested for before anything else in the PCL and HP-GL/2 readers, and it also ends
// labels and PE data, so a language switch is still seen after a damaged command.
constexpr std::uint8_t kEsc = 0x1B;
constexpr std::uint8_t kEtx = 0x03;
constexpr std::string_view kUel = "\x1b%-12345X";

// Past this many errors the stream is not worth reading on; garbage would
// otherwise give one error per byte.
constexpr std::size_t kMaxErrors = 64;

// PCL value fields hold at most this magnitude; HP-GL/2 parameters 2^30 - 1.
constexpr double kPclValueLimit = 32767;
// Also the clamp in PclParameter::int_value. It fits a 32-bit int, which is what makes the cast
// there defined.
constexpr double kHpglValueLimit = 1073741823;

// Longest PE number taken: seven digits hold more than 32 bits in either base.
constexpr int kMaxPeDigits = 7;

// Keys are upper case because lookups pass PclParameter::key(). One entry therefore matches both
// forms of a parameter: W ending an escape and w in the middle of a combined one. An escape
// missing from this table has its binary block read as ordinary text and control codes, so the
// stream falls out of step.
constexpr DataEscape kDataEscapes[] = {
    {'*', 'b', 'W', "raster row"},
    {'*', 'b', 'V', "raster plane"},
    {'*', 'c', 'W', "user pattern"},
    {'*', 'g', 'W', "raster configuration"},
    {'*', 'i', 'W', "viewing illuminant"},
    {'*', 'l', 'W', "colour lookup table"},
    {'*', 'm', 'W', "dither matrix"},
    {'*', 'o', 'W', "driver configuration"},
    {'*', 'v', 'W', "image configuration"},
    {'(', 's', 'W', "character download"},
    {')', 's', 'W', "font header"},
    {'(', 'f', 'W', "symbol set definition"},
    {'&', 'b', 'W', "I/O configuration"},
    {'&', 'n', 'W', "alphanumeric id (media type)"},
    {'&', 'p', 'X', "transparent print data"},
};

// The escape families a PCL5e stream uses. Others are flagged: a byte lost or
// gained upstream most often turns text or data into an escape outside them.
struct Family {
    char parameterized;
    char group;  // 0: values follow the parameterized character directly
};
// Used only to report: a token of an unlisted family still reaches the caller. Escapes starting
// with % are judged by check_percent_escape instead.
constexpr Family kFamilies[] = {
    {'%', 0},   {'(', 0},   {')', 0},   {'(', 's'}, {')', 's'}, {'(', 'f'}, {'&', 'a'}, {'&', 'b'},
    {'&', 'd'}, {'&', 'f'}, {'&', 'k'}, {'&', 'l'}, {'&', 'n'}, {'&', 'p'}, {'&', 'r'}, {'&', 's'},
    {'&', 't'}, {'&', 'u'}, {'*', 'b'}, {'*', 'c'}, {'*', 'g'}, {'*', 'i'}, {'*', 'l'}, {'*', 'm'},
    {'*', 'o'}, {'*', 'p'}, {'*', 'r'}, {'*', 's'}, {'*', 't'}, {'*', 'v'},
};

// These tests take int so that the -1 which Reader::peek gives at the end of the stream can be
// passed directly. It answers false to each of them, which ends the scanning loops.
bool is_digit(int c) { return c >= '0' && c <= '9'; }
bool is_letter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_blank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The mask keeps two hex digits whatever the int holds, so the text is four characters and fits
// the buffer.
std::string hex_byte(int c) {
    char buffer[8];
    std::snprintf(buffer, sizeof(buffer), "0x%02X", static_cast<unsigned>(c) & 0xFFu);
    return buffer;
}

std::string upper(std::string_view text) {
    std::string result(text);
    for (char& c : result) c = upper(c);
    return result;
}

// Removes spaces and tabs only. The result is a view into the caller's text and lives no longer
// than that text does.
std::string_view trim(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// Upper case with runs of blanks made one blank, so "LPARM:PCL  symset" and
// "LPARM:PCL SYMSET" name the same variable.
std::string pjl_name(std::string_view text) {
    std::string result;
    // Trimming first means a run of blanks can only stand between words, so the result never ends
    // in a blank.
    for (char c : trim(text)) {
        if (c == ' ' || c == '\t') {
            if (!result.empty() && result.back() != ' ') result += ' ';
        } else {
            result += upper(c);
        }
    }
    return result;
}

void append_escaped(std::string& out, std::string_view bytes) {
    for (char c : bytes) {
        const auto u = static_cast<unsigned char>(c);
        // A backslash is escaped too, as \x5C. Otherwise the four literal characters \x41 in the
        // data would look the same as an escaped byte in the output.
        if (u >= 0x20 && u < 0x7F && c != '\\') {
            out += c;
        } else {
            char buffer[8];
            std::snprintf(buffer, sizeof(buffer), "\\x%02X", u);
            out += buffer;
        }
    }
}

// Digits, at most one point, an optional leading sign; at least one digit.
// Returns nullopt when `text` is not such a number.
std::optional<double> parse_decimal(std::string_view text) {
    // The sign is taken off by hand because std::from_chars accepts a minus but no plus.
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Rejects a lone sign or point, and also words such as "inf" and "nan", which std::from_chars
    // would accept as numbers.
    if (std::none_of(text.begin(), text.end(), is_digit)) return std::nullopt;
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec == std::errc::result_out_of_range) {
        // Infinity makes the callers' magnitude checks report the value as out of range, rather
        // than as something that is not a number.
        value = HUGE_VAL;
    } else if (ec != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : in_(bytes) { out_.size = bytes.size(); }

    // Works once per Reader, since the result is moved out of the member at the end. The stop flag
    // is looked at between steps only, so a method that reaches the error limit still finishes its
    // current token.
    TokenStream run() {
        while (pos_ < in_.size() && !stopped_) {
            const std::size_t before = pos_;
            const Language language = language_;
            switch (language_) {
                case Language::Pjl:
                    read_pjl();
                    break;
                case Language::Pcl:
                    read_pcl();
                    break;
                case Language::Hpgl2:
                    read_hpgl();
                    break;
                case Language::Other:
                    read_other();
                    break;
            }
            // A change of language counts as progress even with no byte taken: read_pjl switches
            // to PCL that way and leaves the byte for read_pcl, which does consume it.
            if (pos_ == before && language_ == language) {
                // Every reader consumes or switches; this guards the loop should one not.
                fail(pos_, "reader made no progress");
                ++pos_;
            }
        }
        return std::move(out_);
    }

private:
    // Returns int so that -1 can mean the end of the stream without clashing with a byte value of
    // 0 to 255. Loops such as "while peek() >= 0x20" stop at the end for this reason.
    int peek(std::size_t ahead = 0) const { return pos_ + ahead < in_.size() ? in_[pos_ + ahead] : -1; }
    bool at(std::size_t offset, std::string_view bytes) const {
        // The first test must come before the subtraction, which is unsigned and would wrap to a
        // huge number for an offset past the end.
        if (offset > in_.size() || in_.size() - offset < bytes.size()) return false;
        return std::equal(bytes.begin(), bytes.end(), in_.begin() + static_cast<std::ptrdiff_t>(offset),
                          [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
    }
    // A view into the input; callers that keep the bytes assign it to a std::string, which copies
    // them. Needs from <= to <= in_.size().
    std::string_view bytes(std::size_t from, std::size_t to) const {
        return {reinterpret_cast<const char*>(in_.data()) + from, to - from};
    }

    void fail(std::size_t offset, std::string message) {
        if (stopped_) return;
        out_.errors.push_back({offset, std::move(message)});
        // The 64th error adds the closing message as a 65th entry and sets the flag. Later calls
        // return at once, so the list cannot grow further.
        if (out_.errors.size() >= kMaxErrors) {
            out_.errors.push_back({offset, "too many errors; reading stopped"});
            stopped_ = true;
        }
    }

    void switch_to(Language to, std::size_t offset, std::string name = {}) {
        // The entry must be made before language_ is overwritten, because it records the old
        // language as the one switched from.
        out_.switches.push_back({offset, language_, to, std::move(name)});
        language_ = to;
    }

    // Records the language at the moment reading starts, so a token that causes a switch belongs
    // to the language it was found in.
    Token start_token(TokenKind kind, std::size_t offset) const {
        Token token;
        token.kind = kind;
        token.language = language_;
        token.offset = offset;
        return token;
    }
    // Measures the size from pos_, so every byte of the token, terminators included, must be
    // consumed before this call.
    void emit(Token token) {
        token.size = pos_ - token.offset;
        out_.tokens.push_back(std::move(token));
    }

    // ---- PJL -----------------------------------------------------------------

    void read_pjl() {
        // Only UEL is handled here. Another escape, such as ESC E after the job header, fails the
        // @PJL test below, switches to PCL and is read there.
        if (peek() == kEsc && at(pos_, kUel)) {
            read_escape_in_mode();
            return;
        }
        if (!at(pos_, "@PJL")) {
            // A printer takes whatever is not PJL as its default language.
            switch_to(Language::Pcl, pos_);
            return;
        }
        const std::size_t start = pos_;
        const auto line_end = std::find(in_.begin() + static_cast<std::ptrdiff_t>(pos_), in_.end(), '\n');
        if (line_end == in_.end()) {
            fail(start, "PJL line has no line end");
            // Without a line end nothing marks where PJL stops, so the rest of the stream is
            // dropped and no token is made for the line.
            pos_ = in_.size();
            return;
        }
        const std::size_t lf = static_cast<std::size_t>(line_end - in_.begin());
        std::size_t end = lf;
        // Takes off one CR only. Another CR before it stays in the line and is reported by the
        // loop below as a control byte.
        if (end > start && in_[end - 1] == '\r') --end;
        for (std::size_t i = start; i < end; ++i) {
            if (in_[i] < 0x20 && in_[i] != '\t') {
                fail(i, "control byte " + hex_byte(in_[i]) + " in a PJL line");
                // One report per line is enough; a line full of binary bytes would otherwise use
                // up the error limit by itself.
                break;
            }
        }
        // Set before emit so that the token's size covers the line end, although its text does
        // not.
        pos_ = lf + 1;

        Token token = start_token(TokenKind::PjlCommand, start);
        token.text = bytes(start, end);
        // The match on "@PJL" guarantees at least four characters here. This view and those cut
        // from it point into token.text, so they must not be used after the token is moved into
        // emit.
        std::string_view rest = std::string_view(token.text).substr(4);
        // A bare "@PJL" is accepted and gets an empty mnemonic. "@PJLSET X=1" is reported but
        // still parsed as SET, so its name and value are kept.
        if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t') {
            fail(start + 4, "no blank after @PJL");
        }
        rest = trim(rest);
        // For "SET COPIES = 1" the word ends at 3, giving mnemonic SET and arguments " COPIES =
        // 1". The equals sign is at 8 there, which yields name COPIES and value 1. Only the first
        // equals sign splits; later ones stay in the value.
        const std::size_t word_end = rest.find_first_of(" \t=");
        token.mnemonic = upper(rest.substr(0, word_end));
        const std::string_view arguments = word_end == std::string_view::npos ? "" : rest.substr(word_end);
        const std::size_t equals = arguments.find('=');
        if (equals != std::string_view::npos) {
            token.name = pjl_name(arguments.substr(0, equals));
            token.value = trim(arguments.substr(equals + 1));
        }
        if (token.mnemonic == "SET" && (equals == std::string_view::npos || token.name.empty())) {
            fail(start, "PJL SET without NAME = VALUE");
        }
        // Both facts are taken now because emit moves the token away, and the switch has to follow
        // the token.
        const bool enter = token.mnemonic == "ENTER";
        std::string language = upper(token.value);
        if (enter && (token.name != "LANGUAGE" || language.empty())) {
            fail(start, "PJL ENTER without LANGUAGE = name");
        }
        emit(std::move(token));
        if (enter && !language.empty()) {
            // The name was put in upper case, so "pcl" selects PCL as well. Every other name leads
            // to read_other, which skips to the next UEL. An ENTER that was reported for a wrong
            // variable name still switches if it has a value.
            const Language to = language == "PCL" ? Language::Pcl : Language::Other;
            switch_to(to, start, std::move(language));
        }
    }

    // ---- PCL -----------------------------------------------------------------

    void read_pcl() {
        const int c = peek();
        if (c == kEsc) {
            read_escape_in_mode();
            return;
        }
        const std::size_t start = pos_;
        if (c < 0x20) {
            Token token = start_token(TokenKind::Control, start);
            token.text = std::string(1, static_cast<char>(c));
            ++pos_;
            emit(std::move(token));
            return;
        }
        // Under a two-byte text parsing method a byte from 0x80 up opens a
        // two-byte character, whatever its second byte is.
        for (;;) {
            const int b = peek();
            if (two_byte_text_ && b >= 0x80 && pos_ + 1 < in_.size()) {
                pos_ += 2;
            } else if (b >= 0x20) {
                ++pos_;
            } else {
                break;
            }
        }
        Token token = start_token(TokenKind::Text, start);
        token.text = bytes(start, pos_);
        emit(std::move(token));
    }

    // Reads the escape at pos_ and acts on the switches it makes from the
    // current language.
    void read_escape_in_mode() {
        const std::size_t start = pos_;
        std::optional<Token> token = read_escape();
        if (!token) return;
        const bool uel = token->kind == TokenKind::UniversalExit;
        const bool reset = IsTwoCharacterEscape(*token, 'E');
        const bool to_pcl = FindParameter(*token, '%', 0, 'A') != nullptr;
        const bool to_hpgl = FindParameter(*token, '%', 0, 'B') != nullptr;
        if (const PclParameter* parsing = FindParameter(*token, '&', 't', 'P')) {
            two_byte_text_ = parsing->IntValue() == 21 || parsing->IntValue() == 31 || parsing->IntValue() == 38;
        }
        if (reset || uel) {
            two_byte_text_ = false;
        }
        const Language from = language_;
        if (from == Language::Hpgl2 && !uel && !reset && !to_pcl && !to_hpgl) {
            fail(start, "PCL escape " + Describe(*token) + " inside HP-GL/2 (leave it with ESC%#A first)");
        }
        emit(std::move(*token));
        if (uel) {
            if (from != Language::Pjl) switch_to(Language::Pjl, start);
        } else if (from == Language::Hpgl2 && (reset || to_pcl)) {
            switch_to(Language::Pcl, start);
        } else if (from == Language::Pcl && to_hpgl) {
            switch_to(Language::Hpgl2, start);
        }
    }

    // Reads one escape sequence at pos_ (an ESC). A malformed one is reported
    // and dropped; pos_ then rests where reading can resume.
    std::optional<Token> read_escape() {
        const std::size_t start = pos_;
        Token token = start_token(TokenKind::PclEscape, start);
        ++pos_;
        const int c = peek();
        if (c < 0) {
            fail(start, "escape sequence cut off at the end of the stream");
            return std::nullopt;
        }
        if (c >= 0x30 && c <= 0x7E) {
            token.command = static_cast<char>(c);
            ++pos_;
            token.size = pos_ - start;
            return token;
        }
        if (c < 0x21 || c > 0x2F) {
            // Resume at the byte after ESC: it is text or a control code.
            fail(start, "ESC followed by " + hex_byte(c) + ", which starts no escape sequence");
            return std::nullopt;
        }
        token.parameterized = static_cast<char>(c);
        ++pos_;
        if (peek() >= 0x60 && peek() <= 0x7E) {
            token.group = static_cast<char>(peek());
            ++pos_;
        }
        for (;;) {
            PclParameter parameter;
            const std::size_t value_start = pos_;
            read_pcl_value(parameter);
            const int letter = peek();
            if (letter < 0) {
                fail(start, "escape sequence cut off at the end of the stream");
                pos_ = in_.size();
                return std::nullopt;
            }
            if (letter < 0x40 || letter > 0x7E || letter == 0x5F) {
                fail(pos_, "expected a parameter character in the escape at " + std::to_string(start) + ", found " +
                               hex_byte(letter));
                return std::nullopt;
            }
            parameter.letter = static_cast<char>(letter);
            ++pos_;
            check_pcl_value(token, parameter, value_start);
            const DataEscape* data = FindDataEscape(token.parameterized, token.group, parameter.Key());
            if (data != nullptr && !read_data(*data, parameter, value_start)) return std::nullopt;
            token.parameters.push_back(std::move(parameter));
            if (letter < 0x60) break;
        }
        token.size = pos_ - start;
        if (token.parameterized == '%') {
            check_percent_escape(token);
        } else if (std::none_of(std::begin(kFamilies), std::end(kFamilies), [&](const Family& f) {
                       return f.parameterized == token.parameterized && f.group == token.group;
                   })) {
            fail(start, "unknown escape family in " + Describe(token));
        }
        return token;
    }

    // ESC% carries only the language switches.
    void check_percent_escape(Token& token) {
        const bool single = token.group == 0 && token.parameters.size() == 1;
        const PclParameter* p = single ? &token.parameters.front() : nullptr;
        if (p != nullptr && p->letter == 'X' && p->value && p->value->text == "-12345") {
            token.kind = TokenKind::UniversalExit;
        } else if (p == nullptr || (p->letter != 'A' && p->letter != 'B')) {
            fail(token.offset, "unknown escape " + Describe(token));
        }
    }

    // An optional sign, digits, an optional fraction. Errors in the value are
    // reported but the escape is read on, so the stream stays in step.
    void read_pcl_value(PclParameter& parameter) {
        const std::size_t start = pos_;
        if (peek() == '+' || peek() == '-') ++pos_;
        while (is_digit(peek())) ++pos_;
        if (peek() == '.') {
            ++pos_;
            while (is_digit(peek())) ++pos_;
        }
        if (pos_ == start) return;
        const std::string_view text = bytes(start, pos_);
        const std::optional<double> value = parse_decimal(text);
        if (!value) {
            fail(start, "value \"" + std::string(text) + "\" has no digits");
            return;
        }
        parameter.value = Number{*value, std::string(text)};
    }

    // Values are at most 32767; a character code (ESC*c#E) may take the
    // 16-bit codes of large soft fonts.
    void check_pcl_value(const Token& token, const PclParameter& parameter, std::size_t start) {
        if (!parameter.value) return;
        const bool code = token.parameterized == '*' && token.group == 'c' && parameter.Key() == 'E';
        const double limit = code ? 65535 : kPclValueLimit;
        const std::string& text = parameter.value->text;
        if (std::fabs(parameter.value->value) > limit) {
            fail(start, "value " + text.substr(0, 20) + (text.size() > 20 ? "..." : "") + " out of range (at most " +
                            (code ? "65535" : "32767") + ")");
        }
    }

    // Takes the data block a data-carrying parameter counts; false when the
    // stream ends before the block does.
    bool read_data(const DataEscape& escape, PclParameter& parameter, std::size_t value_start) {
        // A missing value counts as zero bytes. The value is therefore present whenever the error
        // below uses its text, since zero passes the test.
        const double count = parameter.value ? parameter.value->value : 0;
        if (count < 0 || count != std::floor(count)) {
            fail(value_start, "byte count " + parameter.value->text + " is not a whole number of bytes");
            return true;
        }
        if (count > kPclValueLimit) return true;  // reported with the value; no data taken
        const auto n = static_cast<std::size_t>(count);
        // Comparing with the bytes left avoids adding n to pos_ before it is known to fit. A block
        // that is cut short drops the whole escape, and nothing is left to read.
        if (in_.size() - pos_ < n) {
            fail(pos_, std::string(escape.what) + " of " + std::to_string(n) + " bytes cut off after " +
                           std::to_string(in_.size() - pos_));
            pos_ = in_.size();
            return false;
        }
        // For ESC&n6WdPlain the count is 6, so "dPlain" becomes data. The copy goes by count
        // alone; an ESC or a UEL inside the block is not acted on.
        parameter.data.assign(in_.begin() + static_cast<std::ptrdiff_t>(pos_),
                              in_.begin() + static_cast<std::ptrdiff_t>(pos_ + n));
        pos_ += n;
        return true;
    }

    // ---- HP-GL/2 -------------------------------------------------------------

    void read_hpgl() {
        const int c = peek();
        if (c == kEsc) {
            read_escape_in_mode();
        } else if (is_blank(c) || c == ';') {
            // Separators between commands produce no token, so a stray or doubled semicolon is not
            // an error.
            ++pos_;
        } else if (is_letter(c)) {
            read_hpgl_command();
        } else {
            const std::size_t start = pos_;
            while (peek() >= 0 && peek() != kEsc && peek() != ';' && !is_blank(peek()) && !is_letter(peek())) ++pos_;
            // The loop skips the whole run of unexpected bytes, so it gives one error naming its
            // first byte.
            fail(start, "unexpected byte " + hex_byte(c) + " in HP-GL/2");
        }
    }

    void read_hpgl_command() {
        const std::size_t start = pos_;
        ++pos_;
        if (!is_letter(peek())) {
            fail(start, std::string("HP-GL/2 mnemonic cut short after '") + static_cast<char>(in_[start]) + "'");
            return;
        }
        ++pos_;
        Token token = start_token(TokenKind::HpglCommand, start);
        token.mnemonic = {upper(static_cast<char>(in_[start])), upper(static_cast<char>(in_[start + 1]))};
        const std::string& m = token.mnemonic;
        if (m == "LB" || m == "BL") {
            read_label(token);
        } else if (m == "DT") {
            read_label_terminator(token);
        } else if (m == "SM") {
            read_symbol_mode(token);
        } else if (m == "CO") {
            read_comment(token);
        } else if (m == "PE") {
            read_pe(token);
        } else {
            read_hpgl_numbers(token);
            if (m == "IN" || m == "DF") {
                label_terminator_ = kEtx;
                sixteen_bit_labels_ = false;
            }
            if (m == "LM") {
                sixteen_bit_labels_ = !token.numbers.empty() && token.numbers[0].value == 1;
            }
        }
        emit(std::move(token));
    }

    // Numbers separated by commas or blanks, up to ';' (taken) or the next
    // mnemonic or escape (left for the next read).
    void read_hpgl_numbers(Token& token) {
        for (;;) {
            while (peek() == ',' || is_blank(peek())) ++pos_;
            const int c = peek();
            if (c == ';') {
                ++pos_;
                return;
            }
            if (!(is_digit(c) || c == '+' || c == '-' || c == '.')) return;
            const std::size_t start = pos_;
            if (c == '+' || c == '-') ++pos_;
            while (is_digit(peek())) ++pos_;
            if (peek() == '.') {
                ++pos_;
                while (is_digit(peek())) ++pos_;
            }
            const std::string_view text = bytes(start, pos_);
            const std::optional<double> value = parse_decimal(text);
            if (!value) {
                fail(start, "parameter \"" + std::string(text) + "\" of " + token.mnemonic + " has no digits");
                // At least the sign or point has been consumed, so going round again cannot loop
                // on the same byte.
                continue;
            }
            if (std::fabs(*value) > kHpglValueLimit) {
                fail(start, "parameter " + std::string(text.substr(0, 20)) + (text.size() > 20 ? "..." : "") + " of " +
                                token.mnemonic + " out of range");
            }
            token.numbers.push_back({*value, std::string(text)});
        }
    }

    void read_label(Token& token) {
        const std::size_t start = pos_;
        // Label mode 1: characters of two bytes, ended by 0 and the terminator.
        if (sixteen_bit_labels_) {
            while (pos_ + 1 < in_.size() && !(in_[pos_] == 0 && in_[pos_ + 1] == label_terminator_)) pos_ += 2;
            token.text = bytes(start, std::min(pos_, in_.size()));
            if (pos_ + 1 < in_.size()) {
                pos_ += 2;
            } else {
                fail(token.offset,
                     "16-bit label of " + token.mnemonic + " has no terminator 0x00 " + hex_byte(label_terminator_));
                pos_ = in_.size();
            }
            return;
        }
        while (peek() >= 0 && peek() != label_terminator_ && peek() != kEsc) ++pos_;
        token.text = bytes(start, pos_);
        if (peek() == label_terminator_) {
            ++pos_;
        } else if (peek() == kEsc) {
            fail(pos_, "label of " + token.mnemonic + " at " + std::to_string(token.offset) + " cut by ESC");
        } else {
            fail(token.offset, "label of " + token.mnemonic + " has no terminator " + hex_byte(label_terminator_));
        }
    }

    void read_label_terminator(Token& token) {
        const int c = peek();
        // DT without a character restores ETX. ESC cannot become the terminator, and neither can a
        // semicolon, which here just ends the command.
        if (c < 0 || c == ';' || c == kEsc) {
            label_terminator_ = kEtx;
            if (c == ';') ++pos_;
            return;
        }
        if (c == 0 || c == '\n') {
            fail(pos_, "label terminator " + hex_byte(c) + " not allowed");
            ++pos_;
            // The refused byte is skipped and the previous terminator stays in force.
            return;
        }
        label_terminator_ = static_cast<std::uint8_t>(c);
        token.text = std::string(1, static_cast<char>(c));
        ++pos_;
        if (peek() == ',') {
            ++pos_;
            // Reads what follows the comma as ordinary numbers, so "DT*,1;" leaves * in the text
            // and 1 in numbers.
            read_hpgl_numbers(token);
        } else if (peek() == ';') {
            ++pos_;
        }
    }

    void read_symbol_mode(Token& token) {
        const int c = peek();
        // Blanks, control bytes and the semicolon are not taken as a symbol; "SM;" therefore gives
        // a token with empty text.
        if (c > 0x20 && c < 0x7F && c != ';') {
            token.text = std::string(1, static_cast<char>(c));
            ++pos_;
        }
        if (peek() == ';') ++pos_;
    }

    void read_comment(Token& token) {
        while (is_blank(peek())) ++pos_;
        if (peek() == '"') {
            // Starts after the opening quote. Semicolons and even ESC inside the quotes belong to
            // the comment, so a missing closing quote takes everything to the end of the stream.
            const std::size_t start = ++pos_;
            while (peek() >= 0 && peek() != '"') ++pos_;
            if (peek() != '"') {
                fail(token.offset, "comment not closed by '\"'");
                token.text = bytes(start, pos_);
                return;
            }
            token.text = bytes(start, pos_);
            ++pos_;
        }
        if (peek() == ';') ++pos_;
    }

    // ';' and ESC never occur inside PE data, so the command's end is found
    // first and the data decoded after.
    void read_pe(Token& token) {
        const std::size_t start = pos_;
        while (peek() >= 0 && peek() != ';' && peek() != kEsc) ++pos_;
        token.text = bytes(start, pos_);
        if (peek() == ';') {
            ++pos_;
        } else {
            fail(token.offset, "PE data not ended by ';'");
        }
        const PeData data = DecodePe(token.text);
        if (data.error) fail(start + data.error->offset, data.error->message);
    }

    // ---- another language ----------------------------------------------------

    void read_other() {
        // A UEL is the only thing recognised here. Bytes up to it become a single token, and the
        // next step comes back here to read the UEL itself.
        if (at(pos_, kUel)) {
            read_escape_in_mode();
            return;
        }
        const std::size_t start = pos_;
        while (pos_ < in_.size() && !at(pos_, kUel)) ++pos_;
        Token token = start_token(TokenKind::OtherLanguage, start);
        token.text = bytes(start, pos_);
        emit(std::move(token));
    }

    std::span<const std::uint8_t> in_;
    std::size_t pos_ = 0;
    Language language_ = Language::Pcl;
    std::uint8_t label_terminator_ = kEtx;
    bool sixteen_bit_labels_ = false;
    bool two_byte_text_ = false;
    bool stopped_ = false;
    TokenStream out_;
};

std::string control_name(unsigned char c) {
    switch (c) {
        case '\b':
            return "BS";
        case '\t':
            return "HT";
        case '\n':
            return "LF";
        case '\f':
            return "FF";
        case '\r':
            return "CR";
        case 0x0E:
            return "SO";
        case 0x0F:
            return "SI";
        default:
            return "CTRL " + hex_byte(c);
    }
}

}  // namespace

char PclParameter::Key() const { return upper(letter); }

int PclParameter::IntValue() const {
    if (!value) return 0;
    const double v = std::trunc(value->value);
    if (v > kHpglValueLimit) return static_cast<int>(kHpglValueLimit);
    if (v < -kHpglValueLimit) return static_cast<int>(-kHpglValueLimit);
    return static_cast<int>(v);
}

TokenStream Tokenize(std::span<const std::uint8_t> bytes) { return Reader(bytes).run(); }

TokenStream Tokenize(std::string_view bytes) {
    return Tokenize(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

std::string Describe(const Token& token) {
    std::string out;
    switch (token.kind) {
        case TokenKind::UniversalExit:
            return "UEL";
        case TokenKind::PjlCommand:
            append_escaped(out, token.text);
            return out;
        case TokenKind::Text:
            out = "TEXT ";
            append_escaped(out, token.text);
            return out;
        case TokenKind::Control:
            return control_name(token.text.empty() ? 0 : static_cast<unsigned char>(token.text.front()));
        case TokenKind::OtherLanguage:
            return "OTHER " + std::to_string(token.text.size()) + " bytes";
        case TokenKind::HpglCommand: {
            out = "HPGL " + token.mnemonic;
            if (!token.text.empty()) {
                out += '{';
                append_escaped(out, token.text);
                out += '}';
            }
            for (std::size_t i = 0; i < token.numbers.size(); ++i) {
                if (i > 0) out += ',';
                out += token.numbers[i].text;
            }
            return out;
        }
        case TokenKind::PclEscape:
            break;
    }
    out = "ESC ";
    if (token.parameterized == 0) {
        out += token.command;
        return out;
    }
    out += token.parameterized;
    if (token.group != 0) out += token.group;
    for (const PclParameter& p : token.parameters) {
        if (p.value) out += p.value->text;
        out += p.letter;
        if (FindDataEscape(token.parameterized, token.group, p.Key()) != nullptr) {
            out += '{';
            append_escaped(out, std::string_view(reinterpret_cast<const char*>(p.data.data()), p.data.size()));
            out += '}';
        }
    }
    return out;
}

std::vector<std::string> Describe(const std::vector<Token>& tokens) {
    std::vector<std::string> lines;
    lines.reserve(tokens.size());
    for (const Token& token : tokens) lines.push_back(Describe(token));
    return lines;
}

std::string Describe(const std::vector<Error>& errors) {
    std::string out;
    for (const Error& error : errors) out += "offset " + std::to_string(error.offset) + ": " + error.message + "\n";
    return out;
}

const PclParameter* FindParameter(const Token& token, char parameterized, char group, char key) {
    if ((token.kind != TokenKind::PclEscape && token.kind != TokenKind::UniversalExit) ||
        token.parameterized != parameterized || token.group != group) {
        return nullptr;
    }
    for (const PclParameter& p : token.parameters) {
        if (p.Key() == key) return &p;
    }
    return nullptr;
}

bool IsTwoCharacterEscape(const Token& token, char command) {
    return token.kind == TokenKind::PclEscape && token.parameterized == 0 && token.command == command;
}

std::span<const DataEscape> DataEscapes() { return kDataEscapes; }

const DataEscape* FindDataEscape(char parameterized, char group, char key) {
    for (const DataEscape& e : kDataEscapes) {
        if (e.parameterized == parameterized && e.group == group && e.key == key) return &e;
    }
    return nullptr;
}

PeData DecodePe(std::string_view data) {
    PeData result;
    auto fail = [&](std::size_t offset, std::string message) {
        result.error = Error{offset, std::move(message)};
        return result;
    };
    bool seven_bit = false;
    bool number_needed = false;   // after ':' and '>'
    std::size_t coordinates = 0;  // numbers that are not pen or fraction values
    std::size_t i = 0;
    while (i < data.size()) {
        const auto c = static_cast<unsigned char>(data[i]);
        if (is_blank(c)) {
            ++i;
            continue;
        }
        if (c == ':' || c == '<' || c == '=' || c == '>' || c == '7') {
            if (number_needed) return fail(i, std::string("PE flag '") + data[i] + "' where a number belongs");
            if (coordinates % 2 != 0) return fail(i, std::string("PE flag '") + data[i] + "' inside a coordinate pair");
            result.items.push_back({static_cast<char>(c), 0});
            if (c == '7') seven_bit = true;
            number_needed = c == ':' || c == '>';
            ++i;
            continue;
        }
        // Digits: low-order first, each a non-terminator until the terminator.
        const unsigned base_bits = seven_bit ? 5 : 6;
        const unsigned terminator_low = seven_bit ? 95 : 191;
        const unsigned terminator_high = seven_bit ? 126 : 254;
        const unsigned digit_high = seven_bit ? 94 : 126;
        const std::size_t start = i;
        std::uint64_t raw = 0;
        for (int digit = 0;; ++digit) {
            if (i >= data.size()) return fail(start, "PE number without its terminating digit");
            const auto d = static_cast<unsigned char>(data[i]);
            if (digit >= kMaxPeDigits) return fail(start, "PE number too long");
            const bool terminator = d >= terminator_low && d <= terminator_high;
            const bool digit_byte = d >= 63 && d <= digit_high;
            if (!terminator && !digit_byte) {
                return fail(i, "byte " + hex_byte(d) + " is no PE digit");
            }
            raw |= static_cast<std::uint64_t>(d - (terminator ? terminator_low : 63u)) << (base_bits * digit);
            ++i;
            if (terminator) break;
        }
        const auto magnitude = static_cast<std::int64_t>(raw >> 1);
        result.items.push_back({0, (raw & 1) != 0 ? -magnitude : magnitude});
        if (number_needed) {
            number_needed = false;
        } else {
            ++coordinates;
        }
    }
    if (number_needed) return fail(data.size(), "PE flag without its number");
    if (coordinates % 2 != 0) return fail(data.size(), "PE coordinate without its pair");
    return result;
}

}  // namespace pclreader
