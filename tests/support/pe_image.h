// A reader of 64-bit Windows PE files, enough to check what the resource
// libraries hold: headers, sections, the export and import directories and
// the resource tree down to each resource's bytes.
//
// Every read is bounds-checked against the file; a truncated or corrupt file
// raises pe::FormatError and never reads outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace pe {

class FormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Little-endian reads from a byte range; throws FormatError when a read
// would leave the range.
class ByteView {
public:
    ByteView() = default;
    explicit ByteView(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    std::size_t size() const { return bytes_.size(); }
    std::span<const std::uint8_t> Bytes() const { return bytes_; }

    std::uint8_t U8(std::size_t offset) const;
    std::uint16_t U16(std::size_t offset) const;
    std::uint32_t U32(std::size_t offset) const;
    std::uint64_t U64(std::size_t offset) const;
    std::int16_t I16(std::size_t offset) const { return static_cast<std::int16_t>(U16(offset)); }
    ByteView Sub(std::size_t offset, std::size_t length) const;

private:
    void Check(std::size_t offset, std::size_t length) const;
    std::span<const std::uint8_t> bytes_;
};

// A resource type or name: a number, or a string.
struct ResourceId {
    bool isNumber = true;
    std::uint16_t number = 0;
    std::u16string name;

    static ResourceId Of(std::uint16_t n) { return {true, n, {}}; }
    friend bool operator==(const ResourceId&, const ResourceId&) = default;
    friend auto operator<=>(const ResourceId&, const ResourceId&) = default;
};

struct Resource {
    ResourceId type;
    ResourceId name;
    std::uint16_t language = 0;
    std::uint32_t codePage = 0;
    std::vector<std::uint8_t> data;
};

struct Section {
    std::string name;
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawOffset = 0;
    std::uint32_t rawSize = 0;
};

struct Export {
    std::uint32_t ordinal = 0;  // biased by the directory's ordinal base
    std::uint32_t rva = 0;
    std::string name;  // empty for an export by ordinal only
};

// Resource type numbers.
inline constexpr std::uint16_t kRtIcon = 3;
inline constexpr std::uint16_t kRtBitmap = 2;
inline constexpr std::uint16_t kRtDialog = 5;
inline constexpr std::uint16_t kRtString = 6;
inline constexpr std::uint16_t kRtGroupIcon = 14;
inline constexpr std::uint16_t kRtVersion = 16;

class Image {
public:
    static Image Parse(std::vector<std::uint8_t> file);
    static Image Load(const std::filesystem::path& path);

    std::uint16_t Machine() const { return machine_; }
    std::uint16_t Characteristics() const { return characteristics_; }
    std::uint16_t OptionalMagic() const { return optionalMagic_; }
    std::uint16_t Subsystem() const { return subsystem_; }
    std::uint32_t Timestamp() const { return timestamp_; }
    std::uint32_t EntryPoint() const { return entryPoint_; }
    const std::vector<Section>& Sections() const { return sections_; }

    bool HasExports() const { return hasExports_; }
    const std::string& ExportName() const { return exportName_; }
    std::uint32_t OrdinalBase() const { return ordinalBase_; }
    // The non-empty slots of the export address table.
    const std::vector<Export>& Exports() const { return exports_; }

    // Names of the imported libraries; one per import descriptor.
    const std::vector<std::string>& Imports() const { return imports_; }

    // Types of the debug directory entries (16: the reproducible-build hash
    // that stands in for the link time; 2: a CodeView record naming a PDB).
    const std::vector<std::uint32_t>& DebugTypes() const { return debugTypes_; }

    const std::vector<Resource>& Resources() const { return resources_; }
    const Resource* Find(std::uint16_t type, std::uint16_t name, std::uint16_t language) const;
    // All languages of one resource.
    std::vector<const Resource*> FindAll(std::uint16_t type, std::uint16_t name) const;

    // Bytes at a virtual address, as mapped from the file.
    ByteView AtRva(std::uint32_t rva, std::uint32_t length) const;
    const std::vector<std::uint8_t>& File() const { return file_; }

private:
    void ParseHeaders();
    void ParseExports(std::uint32_t rva, std::uint32_t size);
    void ParseImports(std::uint32_t rva, std::uint32_t size);
    void ParseResources(std::uint32_t rva, std::uint32_t size);
    void ParseDebug(std::uint32_t rva, std::uint32_t size);
    std::string CStringAt(std::uint32_t rva) const;

    std::vector<std::uint8_t> file_;
    std::uint16_t machine_ = 0, characteristics_ = 0, optionalMagic_ = 0, subsystem_ = 0;
    std::uint32_t timestamp_ = 0, entryPoint_ = 0;
    std::vector<Section> sections_;
    bool hasExports_ = false;
    std::string exportName_;
    std::uint32_t ordinalBase_ = 0;
    std::vector<Export> exports_;
    std::vector<std::string> imports_;
    std::vector<std::uint32_t> debugTypes_;
    std::vector<Resource> resources_;
};

}  // namespace pe
