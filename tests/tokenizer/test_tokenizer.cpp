// The tokenizer: the framing of a one-page job, the escape, PJL and HP-GL/2
// forms it must accept, malformed streams, and random bytes.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "one_page_job.h"
#include "pcl_page_model.h"
#include "pcl_tokenizer.h"

namespace {

using namespace pclreader;

TEST(OnePageJob, TokenizesToTheFramingSequence) {
    const TokenStream stream = Tokenize(pcltest::OnePageJob());
    ASSERT_TRUE(stream.ok()) << Describe(stream.errors);

    std::vector<std::string> expected = {"UEL"};
    for (const char* line : pcltest::kOnePageJobPjl) expected.push_back(line);
    const std::vector<std::string> rest = {
        "@PJL ENTER LANGUAGE=PCL",
        "ESC E",
        "ESC *t600R",
        "ESC &u600D",
        "ESC *r0F",
        "ESC &l2A",
        "ESC &l7H",
        "ESC &n6W{dPlain}",
        "ESC &l0O",
        "ESC &b1M",
        "ESC &l1E",
        "ESC &a1L",
        "ESC &l48U",
        "ESC &l0Z",
        "ESC %0B",
        "HPGL IN",
        "HPGL WU0",
        "HPGL PW0,0",
        "HPGL PW0,1",
        "HPGL SP1",
        "HPGL TD1",
        "HPGL LO21",
        "HPGL TR0",
        "HPGL CF",
        "ESC %0A",
        "ESC *p0x0Y",
        "ESC *c5880x7680y0T",
        "ESC %1B",
        "HPGL IN",
        "HPGL TR0",
        "HPGL SC0,1.69335,0,-1.69335,2",
        "HPGL IR0,100,0,100",
        "HPGL PU0,0",
        "ESC %1A",
        "ESC *v1N",
        "ESC *v1O",
        "ESC %1B",
        "HPGL IW",
        "ESC %1A",
        "ESC &l1X",
        "FF",
        "UEL",
    };
    expected.insert(expected.end(), rest.begin(), rest.end());
    EXPECT_EQ(Describe(stream.tokens), expected);
}

TEST(OnePageJob, TokensTileTheStreamInTheirLanguages) {
    const std::string job = pcltest::OnePageJob();
    const TokenStream stream = Tokenize(job);
    ASSERT_TRUE(stream.ok()) << Describe(stream.errors);
    ASSERT_FALSE(stream.tokens.empty());

    std::size_t next = 0;
    for (const Token& token : stream.tokens) {
        EXPECT_EQ(token.offset, next) << Describe(token);
        next = token.offset + token.size;
        if (token.kind == TokenKind::PjlCommand) {
            EXPECT_EQ(token.language, Language::Pjl) << Describe(token);
        }
        if (token.kind == TokenKind::HpglCommand) {
            EXPECT_EQ(token.language, Language::Hpgl2) << Describe(token);
        }
    }
    EXPECT_EQ(next, job.size());
    EXPECT_EQ(stream.tokens.front().size, 9u);

    struct Expected {
        Language from, to;
        std::string name;
    };
    const std::vector<Expected> expected = {
        {Language::Pcl, Language::Pjl, ""},   {Language::Pjl, Language::Pcl, "PCL"},
        {Language::Pcl, Language::Hpgl2, ""}, {Language::Hpgl2, Language::Pcl, ""},
        {Language::Pcl, Language::Hpgl2, ""}, {Language::Hpgl2, Language::Pcl, ""},
        {Language::Pcl, Language::Hpgl2, ""}, {Language::Hpgl2, Language::Pcl, ""},
        {Language::Pcl, Language::Pjl, ""},
    };
    ASSERT_EQ(stream.switches.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(stream.switches[i].from, expected[i].from);
        EXPECT_EQ(stream.switches[i].to, expected[i].to);
        EXPECT_EQ(stream.switches[i].name, expected[i].name);
    }
    EXPECT_EQ(stream.switches[1].offset, job.find("@PJL ENTER"));
    EXPECT_EQ(stream.switches.back().offset, job.size() - 9);
}

TEST(OnePageJob, ValuesAndDataAreParsed) {
    const TokenStream stream = Tokenize(pcltest::OnePageJob());
    ASSERT_TRUE(stream.ok()) << Describe(stream.errors);

    const Token* frame = nullptr;
    const Token* media = nullptr;
    const Token* scale = nullptr;
    const Token* tray = nullptr;
    for (const Token& token : stream.tokens) {
        if (FindParameter(token, '*', 'c', 'T')) frame = &token;
        if (FindParameter(token, '&', 'n', 'W')) media = &token;
        if (token.kind == TokenKind::HpglCommand && token.mnemonic == "SC") scale = &token;
        if (token.kind == TokenKind::PjlCommand && token.name == "INTRAY") tray = &token;
    }
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(frame->parameters.size(), 3u);
    EXPECT_EQ(frame->parameters[0].letter, 'x');
    EXPECT_EQ(frame->parameters[0].IntValue(), 5880);
    EXPECT_EQ(frame->parameters[1].letter, 'y');
    EXPECT_EQ(frame->parameters[1].IntValue(), 7680);
    EXPECT_EQ(frame->parameters[2].letter, 'T');
    EXPECT_EQ(frame->parameters[2].IntValue(), 0);

    ASSERT_NE(media, nullptr);
    EXPECT_EQ(std::string(media->parameters[0].data.begin(), media->parameters[0].data.end()), "dPlain");

    ASSERT_NE(scale, nullptr);
    ASSERT_EQ(scale->numbers.size(), 5u);
    EXPECT_DOUBLE_EQ(scale->numbers[1].value, 1.69335);
    EXPECT_DOUBLE_EQ(scale->numbers[3].value, -1.69335);
    EXPECT_DOUBLE_EQ(scale->numbers[4].value, 2);

    ASSERT_NE(tray, nullptr);
    EXPECT_EQ(tray->mnemonic, "SET");
    EXPECT_EQ(tray->value, "AUTO");
}

struct Accepted {
    const char* what;
    std::string bytes;
    std::vector<std::string> tokens;
};

void PrintTo(const Accepted& c, std::ostream* os) { *os << c.what; }

class AcceptedStream : public ::testing::TestWithParam<Accepted> {};

TEST_P(AcceptedStream, TokenizesWithoutError) {
    const TokenStream stream = Tokenize(GetParam().bytes);
    EXPECT_TRUE(stream.ok()) << Describe(stream.errors);
    EXPECT_EQ(Describe(stream.tokens), GetParam().tokens);
}

// clang-format off
const Accepted kAccepted[] = {
    {"value forms: none, plus sign, fraction",
     "\033*rB\033*p+1038Y\033(s12.50V",
     {"ESC *rB", "ESC *p+1038Y", "ESC (s12.50V"}},
    {"values straight after the parameterized character",
     "\033(8U\033(3@\033&d@\033)s1W\001",
     {"ESC (8U", "ESC (3@", "ESC &d@", "ESC )s1W{\\x01}"}},
    {"data holding ESC and FF is data",
     std::string("\033*b4W\033\014E\033") + "\f",
     {"ESC *b4W{\\x1B\\x0CE\\x1B}", "FF"}},
    {"data after a lower-case parameter, then the escape goes on",
     "\033*b3m2w\xAA\xBB"
     "1W\xCC"
     "x",
     {"ESC *b3m2w{\\xAA\\xBB}1W{\\xCC}", "TEXT x"}},
    {"an empty data block", "\033*b0Wx", {"ESC *b0W{}", "TEXT x"}},
    {"text and control codes", "ab c\r\n\f\xE9", {"TEXT ab c", "CR", "LF", "FF", "TEXT \\xE9"}},
    {"PJL line ends, blanks and case",
     "\033%-12345X@PJL\n@PJL SET LPARM:PCL  symset = ROMAN8\n@PJL enter language = pcl\r\nx",
     {"UEL", "@PJL", "@PJL SET LPARM:PCL  symset = ROMAN8", "@PJL enter language = pcl", "TEXT x"}},
    {"no PJL after the UEL: the default language", "\033%-12345X\033Ex", {"UEL", "ESC E", "TEXT x"}},
    {"HP-GL/2 terminators and separators",
     "\033%1BIN;SP1PU10,20PD 30 -40.5;PA+1,.5\033%0A",
     {"ESC %1B", "HPGL IN", "HPGL SP1", "HPGL PU10,20", "HPGL PD30,-40.5", "HPGL PA+1,.5", "ESC %0A"}},
    {"labels end at the terminator DT sets",
     "\033%1BLBHello; PD\003DT@,1;LBa\003b@SP1\033%0A",
     {"ESC %1B", "HPGL LB{Hello; PD}", "HPGL DT{@}1", "HPGL LB{a\\x03b}", "HPGL SP1", "ESC %0A"}},
    {"IN restores the label terminator",
     "\033%1BDT@;INLBx\003\033%0A",
     {"ESC %1B", "HPGL DT{@}", "HPGL IN", "HPGL LB{x}", "ESC %0A"}},
    {"16-bit labels are read in pairs up to 0 and the terminator",
     std::string("\033%1BLM1;LB\x80\x03\x00\x03;LM0;LBa\003\033%0A", 27),
     {"ESC %1B", "HPGL LM1", "HPGL LB{\\x80\\x03}", "HPGL LM0", "HPGL LB{a}", "ESC %0A"}},
    {"two-byte text parsing pairs a byte from 0x80 up with the next",
     std::string("\033&t38P\x80\x0C" "a\033&t1P\x80\x0C", 16),
     {"ESC &t38P", "TEXT \\x80\\x0Ca", "ESC &t1P", "TEXT \\x80", "FF"}},
    {"PE digits that spell mnemonics stay data",
     "\033%1BPE=<\xBF\xBFLB\xC1\xC1;SP1\033%0A",
     {"ESC %1B", "HPGL PE{=<\\xBF\\xBFLB\\xC1\\xC1}", "HPGL SP1", "ESC %0A"}},
    {"comments and symbol mode",
     "\033%1BCO\"a;b\";SM*;SM;\033%0A",
     {"ESC %1B", "HPGL CO{a;b}", "HPGL SM{*}", "HPGL SM", "ESC %0A"}},
    {"UEL leaves HP-GL/2 for PJL", "\033%1BPU;\033%-12345X@PJL\r\n", {"ESC %1B", "HPGL PU", "UEL", "@PJL"}},
    {"ESC E leaves HP-GL/2 for PCL", "\033%1BPU;\033Eabc", {"ESC %1B", "HPGL PU", "ESC E", "TEXT abc"}},
    {"a language this reader does not parse runs to the next UEL",
     "\033%-12345X@PJL ENTER LANGUAGE=POSTSCRIPT\r\n%!PS\nshowpage\n\033%-12345X",
     {"UEL", "@PJL ENTER LANGUAGE=POSTSCRIPT", "OTHER 14 bytes", "UEL"}},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Forms, AcceptedStream, ::testing::ValuesIn(kAccepted));

TEST(DataEscapes, EveryEntryTakesItsBytesAsData) {
    ASSERT_FALSE(DataEscapes().empty());
    for (const DataEscape& escape : DataEscapes()) {
        SCOPED_TRACE(escape.what);
        // The data bytes are an ESC and a form feed, which only a data read leaves alone.
        const std::string bytes =
            std::string("\033") + escape.parameterized + escape.group + "2" + escape.key + "\033\f" + "x";
        const TokenStream stream = Tokenize(bytes);
        EXPECT_TRUE(stream.ok()) << Describe(stream.errors);
        ASSERT_EQ(stream.tokens.size(), 2u) << ::testing::PrintToString(Describe(stream.tokens));
        const PclParameter* p = FindParameter(stream.tokens[0], escape.parameterized, escape.group, escape.key);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->data, (std::vector<std::uint8_t>{0x1B, 0x0C}));
        EXPECT_EQ(Describe(stream.tokens[1]), "TEXT x");
    }
}

TEST(PeData, DecodesNumbersFlagsAndSevenBitMode) {
    // 0, 1, -1 and 32 in eight-bit mode; 32 and 1 after the seven-bit flag.
    const PeData data = DecodePe(
        ":\xC1=<\xBF\xC1\xC2?\xC0"
        "7?aa");
    ASSERT_FALSE(data.error) << data.error->message;
    const std::vector<std::pair<char, std::int64_t>> expected = {
        {':', 0}, {0, 1}, {'=', 0}, {'<', 0}, {0, 0}, {0, 1}, {0, -1}, {0, 32}, {'7', 0}, {0, 32}, {0, 1},
    };
    ASSERT_EQ(data.items.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(data.items[i].flag, expected[i].first);
        EXPECT_EQ(data.items[i].number, expected[i].second);
    }
}

TEST(PeData, RejectsBrokenData) {
    const struct {
        std::string data;
        std::size_t offset;
        const char* message;
    } cases[] = {
        {"\xC1", 1, "without its pair"},
        {"\xC1<\xC1", 1, "inside a coordinate pair"},
        {"\x80\xBF", 0, "no PE digit"},
        {"\xBF?", 1, "without its terminating digit"},
        {":", 1, "flag without its number"},
        {":<", 1, "where a number belongs"},
        {"????????\xBF\xBF", 0, "too long"},
        {"7\xC1\xC1", 1, "no PE digit"},  // an eight-bit terminator is no seven-bit digit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const PeData data = DecodePe(c.data);
        ASSERT_TRUE(data.error);
        EXPECT_EQ(data.error->offset, c.offset);
        EXPECT_NE(data.error->message.find(c.message), std::string::npos) << data.error->message;
    }
}

struct Malformed {
    const char* what;
    std::string bytes;
    std::size_t offset;  // of the first error
    const char* message;
};

void PrintTo(const Malformed& c, std::ostream* os) { *os << c.what; }

class MalformedStream : public ::testing::TestWithParam<Malformed> {};

TEST_P(MalformedStream, IsReportedAtItsOffset) {
    const Malformed& c = GetParam();
    const TokenStream stream = Tokenize(c.bytes);
    ASSERT_FALSE(stream.ok());
    EXPECT_EQ(stream.errors.front().offset, c.offset) << Describe(stream.errors);
    EXPECT_NE(stream.errors.front().message.find(c.message), std::string::npos) << Describe(stream.errors);
    for (const Error& error : stream.errors) EXPECT_LE(error.offset, c.bytes.size());
    for (const Token& token : stream.tokens) EXPECT_LE(token.offset + token.size, c.bytes.size());
}

const Malformed kMalformed[] = {
    {"ESC at the end", "abc\033", 3, "cut off"},
    {"parameterized character at the end", "\033&", 0, "cut off"},
    {"value at the end", "\033&l26", 0, "cut off"},
    {"raster row shorter than its count", "\033*b5W\001\002\003", 5, "5 bytes cut off after 3"},
    {"font header shorter than its count", "\033)s64W\001", 6, "64 bytes cut off after 1"},
    {"value overflow", "\033&l99999X", 3, "out of range"},
    {"a run of 400 digits", "\033&l" + std::string(400, '9') + "X", 3, "out of range"},
    {"byte count overflow", "\033*b40000W", 3, "out of range"},
    {"character code past 16 bits", "\033*c65536E", 3, "at most 65535"},
    {"16-bit character code in another escape", "\033*c65535D", 3, "at most 32767"},
    {"negative byte count", "\033*b-2W\001\002", 3, "whole number"},
    {"fractional byte count", "\033*b1.5W\001", 3, "whole number"},
    {"no parameter character", std::string("\033&l2\001", 5), 4, "parameter character"},
    {"ESC before a control byte", std::string("\033\001", 2), 0, "starts no escape"},
    {"sign without digits", "\033&l-X", 3, "no digits"},
    {"unknown group", "\033&q1X", 0, "unknown escape family"},
    {"unknown parameterized character", "\033!1X", 0, "unknown escape family"},
    {"ESC% that is no switch", "\033%5X", 0, "unknown escape"},
    {"PJL line without its end", "\033%-12345X@PJL SET A = B", 9, "no line end"},
    {"control byte in a PJL line", "\033%-12345X@PJL SET A\001 = B\n", 19, "control byte"},
    {"PJL SET without a value", "\033%-12345X@PJL SET COPIES\r\n", 9, "without NAME = VALUE"},
    {"PJL ENTER without a language", "\033%-12345X@PJL ENTER\r\n", 9, "without LANGUAGE"},
    {"label without its terminator", "\033%1BLBabc", 4, "no terminator"},
    {"byte that is no PE digit", "\033%1BPE\x80\xBF;", 6, "no PE digit"},
    {"PE coordinate without its pair", "\033%1BPE\xC1;", 7, "without its pair"},
    {"PE without ';'", "\033%1BPE\xC1\xC1", 4, "not ended by ';'"},
    {"HP-GL/2 parameter overflow", "\033%1BPA2000000000,0;", 6, "out of range"},
    {"stray byte in HP-GL/2", "\033%1B#\033%0A", 4, "unexpected byte"},
    {"one-letter mnemonic", "\033%1BP1;", 4, "cut short"},
    {"PCL escape inside HP-GL/2", "\033%1B\033*p0X\033%0A", 4, "inside HP-GL/2"},
};

INSTANTIATE_TEST_SUITE_P(Faults, MalformedStream, ::testing::ValuesIn(kMalformed));

TEST(SoftFontCommands, SixteenBitCodesAndContinuationBlocksAreRead) {
    const std::string stream =
        std::string("\033*c65535E") + std::string("\033(s6W\004\000abcd", 11) + std::string("\033(s4W\004\001ef", 9);
    const TokenStream tokens = Tokenize(stream);
    EXPECT_TRUE(tokens.ok()) << Describe(tokens.errors);
    ASSERT_EQ(tokens.tokens.size(), 3u);
    EXPECT_EQ(FindParameter(tokens.tokens[0], '*', 'c', 'E')->IntValue(), 65535);
    EXPECT_EQ(FindParameter(tokens.tokens[1], '(', 's', 'W')->data.size(), 6u);
    const PclParameter* continuation = FindParameter(tokens.tokens[2], '(', 's', 'W');
    ASSERT_NE(continuation, nullptr);
    EXPECT_EQ(std::string(continuation->data.begin(), continuation->data.end()), std::string("\004\001ef", 4));
}

TEST(MalformedStream, AShortRasterRowDoesNotSwallowBytesItDoesNotHave) {
    const TokenStream stream = Tokenize(std::string("\033*b5W\001\002\003"));
    for (const Token& token : stream.tokens) {
        EXPECT_FALSE(FindParameter(token, '*', 'b', 'W')) << "a cut-off row must not become a token";
    }
}

TEST(MalformedStream, GarbageGivesBoundedErrorsAndStops) {
    std::string garbage;
    for (int i = 0; i < 5000; ++i) garbage += std::string("\033\001", 2);
    const TokenStream stream = Tokenize(garbage);
    ASSERT_FALSE(stream.ok());
    EXPECT_LE(stream.errors.size(), 65u);
    EXPECT_NE(stream.errors.back().message.find("too many errors"), std::string::npos);
    EXPECT_LT(stream.errors.back().offset, 200u) << "reading stops once the limit is reached";
}

// Invariants every read keeps, whatever the input: nothing points outside
// the stream, tokens come in stream order, pages cover known tokens.
void expect_bounded(const std::string& bytes) {
    const TokenStream stream = Tokenize(bytes);
    std::size_t last = 0;
    for (const Token& token : stream.tokens) {
        ASSERT_LE(token.offset + token.size, bytes.size());
        ASSERT_GE(token.offset, last);
        last = token.offset + token.size;
        for (const PclParameter& p : token.parameters) ASSERT_LE(p.data.size(), bytes.size());
    }
    for (const Error& error : stream.errors) ASSERT_LE(error.offset, bytes.size());
    for (const LanguageSwitch& s : stream.switches) ASSERT_LT(s.offset, bytes.size());
    const PageModel model = ModelPages(stream);
    for (const Page& page : model.pages) {
        ASSERT_LE(page.firstToken, page.endToken);
        ASSERT_LE(page.endToken, model.tokens.size());
    }
}

TEST(RandomStreams, NeverReadOutsideTheStream) {
    // The fixed seed gives the same engine output on each run, so with the same standard library a
    // failing round can be repeated by its number.
    std::mt19937 random(20240611u);
    // Bytes that steer the reader into escapes, data blocks, PJL and HP-GL/2
    // half of the time; any byte the other half.
    const std::string steering = "\033%&*()-+.0123456789;,@PJLSETNRwbWBXAEezlPDPEL\f\r\n\003<=>:7 \xBF\xC1";
    // The openers put the reader straight into a PJL line, HP-GL/2, PE data, a raster escape or a
    // label, states that random bytes alone would seldom reach.
    const std::string openers[] = {"", "\033%-12345X@PJL ", "\033%1B", "\033%1BPE", "\033*b", "\033%1BLB"};
    std::uniform_int_distribution<int> coin(0, 1);
    std::uniform_int_distribution<int> any_byte(0, 255);
    // Both bounds of the distribution are inclusive, hence the size minus one.
    std::uniform_int_distribution<std::size_t> steer(0, steering.size() - 1);
    std::uniform_int_distribution<std::size_t> opener(0, std::size(openers) - 1);
    // Length 0 is drawn as well, which leaves a bare opener or, with the empty one, an empty
    // stream.
    std::uniform_int_distribution<std::size_t> length(0, 200);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes = openers[opener(random)];
        const std::size_t n = length(random);
        for (std::size_t i = 0; i < n; ++i) {
            bytes += coin(random) ? steering[steer(random)] : static_cast<char>(any_byte(random));
        }
        SCOPED_TRACE(round);
        expect_bounded(bytes);
        // A failed ASSERT in expect_bounded returns only from that function, so without this check
        // the remaining rounds would go on and flood the report.
        if (HasFatalFailure()) return;
    }
}

TEST(RandomStreams, EveryCutAndFlippedByteOfTheJobIsReadSafely) {
    const std::string job = pcltest::OnePageJob();
    for (std::size_t cut = 0; cut <= job.size(); ++cut) {
        SCOPED_TRACE(cut);
        expect_bounded(job.substr(0, cut));
        std::string flipped = job;
        if (cut < job.size()) flipped[cut] = static_cast<char>(flipped[cut] ^ 0x40);
        expect_bounded(flipped);
        if (HasFatalFailure()) return;
    }
}

}  // namespace
