#include "page_ink.h"

#include <algorithm>

namespace page_ink {
namespace {

using pclreader::PclParameter;
using pclreader::Token;
using pclreader::TokenKind;

class Reader {
public:
    InkReading Run(const std::vector<Token>& tokens) {
        out_.pages.emplace_back();
        for (const Token& t : tokens) {
            if (t.kind == TokenKind::Control && t.text == "\f") {
                out_.pages.emplace_back();
                continue;
            }
            if (pclreader::IsTwoCharacterEscape(t, 'E')) {
                raster_ = false;
                continue;
            }
            if (t.kind != TokenKind::PclEscape || t.parameterized != '*') {
                continue;
            }
            for (const PclParameter& p : t.parameters) {
                Parameter(t.group, p);
            }
        }
        return std::move(out_);
    }

private:
    InkPage& Page() { return out_.pages.back(); }

    void Fail(const std::string& message) { out_.errors.push_back(message); }

    static bool Signed(const PclParameter& p) {
        return p.value && !p.value->text.empty() && (p.value->text[0] == '+' || p.value->text[0] == '-');
    }

    void Cursor(int& coordinate, const PclParameter& p) {
        coordinate = Signed(p) ? coordinate + p.IntValue() : p.IntValue();
    }

    void Parameter(char group, const PclParameter& p) {
        const char key = p.Key();
        const int v = p.IntValue();
        if (group == 'p' && key == 'X') {
            Cursor(x_, p);
        } else if (group == 'p' && key == 'Y') {
            Cursor(y_, p);
        } else if (group == 'c' && key == 'A') {
            width_ = v;
        } else if (group == 'c' && key == 'B') {
            height_ = v;
        } else if (group == 'c' && key == 'P') {
            Fill(v);
        } else if (group == 'r' && key == 'S') {
            rasterWidth_ = v;
        } else if (group == 'r' && key == 'A') {
            raster_ = true;
            ++Page().raster_images;
            rasterX_ = v == 1 || v == 3 ? x_ : 0;
            rasterY_ = y_;
            seed_.assign(static_cast<std::size_t>((std::max(rasterWidth_, 0) + 7) / 8), 0);
        } else if (group == 'r' && (key == 'C' || key == 'B')) {
            raster_ = false;
        } else if (group == 'b' && key == 'M') {
            method_ = v;
        } else if (group == 'b' && key == 'Y') {
            rasterY_ += v;
            std::fill(seed_.begin(), seed_.end(), 0);
        } else if (group == 'b' && key == 'W') {
            Row(p.data);
        }
    }

    // Paints from the cursor over the current size without moving the cursor. Pattern 1 erases the
    // entries, so a dot painted again afterwards starts from 1.
    void Fill(int pattern) {
        ++Page().rectangles;
        for (int y = y_; y < y_ + height_; ++y) {
            for (int x = x_; x < x_ + width_; ++x) {
                if (pattern == 1) {
                    Page().dots.erase({y, x});
                } else {
                    ++Page().dots[{y, x}];
                }
            }
        }
    }

    // Updates the seed in place, paints it and steps down one row. With method 3 an empty row
    // therefore repeats the previous one, while with method 0 it comes out blank.
    void Row(const std::vector<std::uint8_t>& data) {
        if (!raster_) {
            Fail("raster row outside raster graphics");
            return;
        }
        if (method_ == 0) {
            std::copy_n(data.begin(), std::min(data.size(), seed_.size()), seed_.begin());
            std::fill(seed_.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), seed_.size())), seed_.end(), 0);
        } else if (method_ == 3) {
            std::size_t at = 0;
            std::size_t i = 0;
            while (i < data.size()) {
                const std::uint8_t command = data[i++];
                // The top three bits hold the count less one and the low five the offset: 0x20
                // replaces 2 bytes at offset 0.
                const std::size_t count = (command >> 5) + 1u;
                std::size_t offset = command & 31u;
                if (offset == 31) {
                    std::uint8_t more = 0;
                    do {
                        if (i >= data.size()) {
                            Fail("delta row offset cut off");
                            return;
                        }
                        more = data[i++];
                        offset += more;
                    } while (more == 255);
                }
                // The offset counts from the byte after the last one replaced, not from the start
                // of the row.
                at += offset;
                for (std::size_t k = 0; k < count; ++k) {
                    if (i >= data.size()) {
                        Fail("delta row bytes cut off");
                        return;
                    }
                    // Bytes past the row's end are dropped but still consumed, which keeps the
                    // next command byte in step.
                    if (at < seed_.size()) {
                        seed_[at] = data[i];
                    }
                    ++at;
                    ++i;
                }
            }
        } else {
            Fail("compression method " + std::to_string(method_) + " not read");
        }
        for (int bit = 0; bit < rasterWidth_; ++bit) {
            const auto byte = static_cast<std::size_t>(bit / 8);
            // The highest bit is the leftmost dot: dot 10 is bit 5 of byte 1.
            if (byte < seed_.size() && ((seed_[byte] >> (7 - bit % 8)) & 1) != 0) {
                ++Page().dots[{rasterY_, rasterX_ + bit}];
            }
        }
        ++rasterY_;
    }

    InkReading out_;
    int x_ = 0;
    int y_ = 0;
    int width_ = 0;
    int height_ = 0;
    bool raster_ = false;
    int rasterX_ = 0;
    int rasterY_ = 0;
    int rasterWidth_ = 0;
    int method_ = 0;
    std::vector<std::uint8_t> seed_;
};

}  // namespace

int InkPage::Times(int x, int y) const {
    auto it = dots.find({y, x});
    return it == dots.end() ? 0 : it->second;
}

int InkPage::MostTimes() const {
    int most = 0;
    for (const auto& [at, times] : dots) {
        most = std::max(most, times);
    }
    return most;
}

std::vector<std::pair<int, int>> InkPage::Dots() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& [at, times] : dots) {
        out.emplace_back(at.second, at.first);
    }
    return out;
}

InkReading ReadInk(const std::vector<Token>& tokens) { return Reader().Run(tokens); }

InkReading ReadInk(const std::string& bytes) {
    pclreader::TokenStream stream = pclreader::Tokenize(bytes);
    InkReading reading = ReadInk(stream.tokens);
    for (const pclreader::Error& e : stream.errors) {
        reading.errors.push_back("offset " + std::to_string(e.offset) + ": " + e.message);
    }
    return reading;
}

}  // namespace page_ink
