// A PCL XL stream decoder for the tests: the PJL envelope, the stream
// header, every data type, attribute lists and embedded data, a schema of
// the attributes each operator takes, and the session / data source / page
// nesting with the begin-read-end groups of images, patterns and fonts.
//
// Written from the published stream format, not from the encoder: only the
// wire values are shared. Every read is bounds-checked against the input;
// each problem is reported with the byte offset where it was found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace xlcheck {

enum class ElementType : std::uint8_t { UByte, UInt16, UInt32, SInt16, SInt32, Real32 };
enum class Shape : std::uint8_t { Scalar, Array, XY, Box };

struct Value {
    std::uint8_t tag = 0;
    ElementType type = ElementType::UByte;
    Shape shape = Shape::Scalar;
    // Arrays: the tag of the element count (ubyte or uint16).
    std::uint8_t countTag = 0;
    // The elements' bits as read, so that nothing is lost for re-encoding.
    std::vector<std::uint32_t> raw;

    std::size_t size() const { return raw.size(); }
    // An element as a number: signed types sign-extended, reals as floats.
    double Number(std::size_t i) const;
    std::int64_t Int(std::size_t i) const;
    float Real(std::size_t i) const;
    // A ubyte array's bytes.
    std::vector<std::uint8_t> Bytes() const;
};

struct Attribute {
    std::uint16_t id = 0;
    // F8 (one-byte id) or F9 (two-byte id).
    std::uint8_t idTag = 0;
    Value value;
    std::size_t offset = 0;
};

struct Operation {
    std::uint8_t op = 0;
    std::size_t offset = 0;
    std::vector<Attribute> attributes;
    bool hasData = false;
    // FA (four-byte length) or FB (one-byte length).
    std::uint8_t dataTag = 0;
    std::vector<std::uint8_t> data;
    std::size_t dataOffset = 0;

    const Attribute* Find(std::uint16_t id) const;
    const Value* Get(std::uint16_t id) const;
};

struct StreamHeader {
    char binding = 0;
    int protocolClass = -1;
    int revision = -1;
    // Everything between the ';' after the revision and the line feed.
    std::string comment;
    std::size_t offset = 0;
    std::size_t length = 0;
};

struct Diagnostic {
    std::size_t offset = 0;
    std::string message;
};

struct DecodeOptions {
    // Session, data source and page nesting, the groups, and the end of the
    // stream after EndSession. Off for fragments.
    bool checkStructure = true;
    // The attributes each operator takes, their types and values.
    bool checkSchema = true;
    // Not empty: the printer's resident font names; with the structure
    // checked, every SetFont must name one of them or a font the stream
    // downloaded and did not remove.
    std::vector<std::string> residentFonts = {};

    static DecodeOptions Fragment() { return {false, true, {}}; }
};

struct Decoded {
    std::vector<std::string> pjlLines;
    bool hasHeader = false;
    StreamHeader header;
    std::vector<Operation> operations;
    std::size_t pages = 0;
    std::vector<Diagnostic> errors;

    bool ok() const { return errors.empty(); }
    // Every error, one per line, as "offset N: message".
    std::string Report() const;
    std::vector<std::uint8_t> Operators() const;
};

// A whole job: universal exit, PJL lines up to the language switch, the
// stream header, the stream, and the universal exit after EndSession.
Decoded DecodeJob(std::span<const std::uint8_t> bytes, DecodeOptions options = {});
// The stream header followed by the stream.
Decoded DecodeStream(std::span<const std::uint8_t> bytes, DecodeOptions options = {});
// Operators only, from the first byte to the last.
Decoded DecodeBody(std::span<const std::uint8_t> bytes, DecodeOptions options = DecodeOptions::Fragment());

// The operators again, in the encoding they were read in.
std::vector<std::uint8_t> Encode(const std::vector<Operation>& operations);

// Published names, or nullptr for an id this decoder does not know.
const char* OperatorName(std::uint8_t op);
const char* AttributeName(std::uint16_t id);

}  // namespace xlcheck
