// A tokenizer of whole PCL5e print streams: the PJL job language, PCL escape
// sequences and text, and HP-GL/2, switching between them where a printer
// switches.
//
// Every read is bounds-checked. A malformed stream gives errors that carry the
// byte offset where it goes wrong; reading goes on after an error (up to a
// limit), so one run shows every fault and a stream of garbage still ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pclreader {

enum class Language { Pjl, Pcl, Hpgl2, Other };

enum class TokenKind {
    UniversalExit,  // ESC%-12345X
    PjlCommand,     // one "@PJL ..." line
    PclEscape,      // ESC and one character, or a parameterized escape with its values
    Text,           // a run of PCL text bytes
    Control,        // one PCL control byte (CR, LF, FF, BS, HT, SI, SO, ...)
    HpglCommand,    // an HP-GL/2 mnemonic with its parameters
    OtherLanguage,  // bytes of a language entered by PJL that this reader does not parse, up to the next UEL
};

struct Number {
    double value = 0;
    std::string text;  // as written, sign and fraction included
};

struct PclParameter {
    char letter = 0;                 // as written: lower case continues the escape, upper case ends it
    std::optional<Number> value;     // absent in e.g. ESC*rB
    std::vector<std::uint8_t> data;  // the binary block of a data-carrying parameter

    char Key() const;      // the letter in upper case
    int IntValue() const;  // the value truncated toward zero; 0 when absent
};

struct Token {
    TokenKind kind = TokenKind::Text;
    Language language = Language::Pcl;  // the language the token was read in
    std::size_t offset = 0;             // first byte in the stream
    std::size_t size = 0;               // bytes taken from the stream

    // PclEscape and UniversalExit.
    char parameterized = 0;  // 0x21..0x2F; 0 for a two-character escape
    char group = 0;          // 0x60..0x7E; 0 when there is none (ESC%1B, ESC(8U)
    char command = 0;        // the second byte of a two-character escape (ESC E)
    std::vector<PclParameter> parameters;

    // HpglCommand: the upper-case mnemonic and its numeric parameters.
    // PjlCommand: the upper-case command word (SET, ENTER, JOB, ...).
    std::string mnemonic;
    std::vector<Number> numbers;

    // PjlCommand: the line without its line end. Text, Control and
    // OtherLanguage: the bytes. HpglCommand: the label of LB and BL, the
    // character of DT and SM, the comment of CO, the encoded data of PE.
    std::string text;

    // PjlCommand "NAME = VALUE": the name in upper case with single blanks,
    // the value as written without the blanks around it.
    std::string name;
    std::string value;
};

struct Error {
    std::size_t offset = 0;
    std::string message;
};

struct LanguageSwitch {
    std::size_t offset = 0;  // of the bytes that switch
    Language from = Language::Pcl;
    Language to = Language::Pcl;
    std::string name;  // the language a PJL ENTER names; empty for the other switches
};

struct TokenStream {
    std::size_t size = 0;  // bytes read
    std::vector<Token> tokens;
    std::vector<Error> errors;
    std::vector<LanguageSwitch> switches;

    bool ok() const { return errors.empty(); }
};

// The stream starts in PCL, as a printer without a job header reads it.
TokenStream Tokenize(std::span<const std::uint8_t> bytes);
TokenStream Tokenize(std::string_view bytes);

// One line per token, for comparing sequences in tests: "UEL",
// "@PJL SET COPIES = 1", "ESC E", "ESC *c5880x7680y0T", "ESC &n6W{dPlain}",
// "TEXT abc", "FF", "HPGL SC0,1.69335,0,-1.69335,2", "HPGL LB{text}".
// Bytes outside printable ASCII are written \xNN.
std::string Describe(const Token& token);
std::vector<std::string> Describe(const std::vector<Token>& tokens);
std::string Describe(const std::vector<Error>& errors);

// The parameter of a PCL escape of the given family (group 0 for none) with
// the given upper-case key, or nullptr.
const PclParameter* FindParameter(const Token& token, char parameterized, char group, char key);
bool IsTwoCharacterEscape(const Token& token, char command);

// Escapes whose value counts the binary bytes that follow their parameter
// character. The reader takes these bytes as data, whatever they contain.
struct DataEscape {
    char parameterized;
    char group;
    char key;
    const char* what;
};
std::span<const DataEscape> DataEscapes();
const DataEscape* FindDataEscape(char parameterized, char group, char key);

// Polyline-encoded (PE) data: flags and numbers in base 64 (or base 32 after
// the 7 flag) with the sign in the low bit.
struct PeItem {
    char flag = 0;  // ':' pen, '<' pen up, '=' absolute, '>' fraction bits, '7' seven-bit; 0 for a number
    std::int64_t number = 0;
};
struct PeData {
    std::vector<PeItem> items;
    std::optional<Error> error;  // offset within the data
};
PeData DecodePe(std::string_view data);

}  // namespace pclreader
