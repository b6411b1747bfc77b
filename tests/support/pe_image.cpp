#include "pe_image.h"

#include <fstream>
#include <iterator>

namespace pe {

namespace {

// In a resource tree this bit is a flag on both halves of an entry: on the id it means a string
// name, on the target it means a subdirectory. The other 31 bits are then an offset from the start
// of the tree.
constexpr std::uint32_t kHighBit = 0x80000000u;

// Longest C string we accept in a header: far beyond any real name, short
// enough that a missing terminator fails fast.
constexpr std::size_t kMaxName = 4096;

// Bound on the entries of a resource tree: directories that point back at
// each other could otherwise multiply into billions of visits.
constexpr std::size_t kMaxTreeEntries = 1 << 16;

// Byte length of a table whose count comes from the file. A count of 0x40000000 with unit 4 gives
// 0x100000000, which throws; plainly cast to 32 bits it would become 0, and the range check on the
// table would pass for an empty view.
std::uint32_t checked_length(std::uint64_t count, std::uint64_t unit) {
    const std::uint64_t total = count * unit;
    if (count != 0 && total / count != unit) throw FormatError("table size overflows");
    if (total > 0xFFFFFFFFu) throw FormatError("table larger than an image");
    return static_cast<std::uint32_t>(total);
}

}  // namespace

void ByteView::Check(std::size_t offset, std::size_t length) const {
    if (offset > bytes_.size() || length > bytes_.size() - offset)
        throw FormatError("read of " + std::to_string(length) + " bytes at " + std::to_string(offset) +
                          " runs past the end of " + std::to_string(bytes_.size()) + " bytes");
}

std::uint8_t ByteView::U8(std::size_t offset) const {
    Check(offset, 1);
    return bytes_[offset];
}

std::uint16_t ByteView::U16(std::size_t offset) const {
    Check(offset, 2);
    return static_cast<std::uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
}

std::uint32_t ByteView::U32(std::size_t offset) const {
    Check(offset, 4);
    return static_cast<std::uint32_t>(bytes_[offset]) | static_cast<std::uint32_t>(bytes_[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes_[offset + 2]) << 16 | static_cast<std::uint32_t>(bytes_[offset + 3]) << 24;
}

std::uint64_t ByteView::U64(std::size_t offset) const {
    return static_cast<std::uint64_t>(U32(offset)) | static_cast<std::uint64_t>(U32(offset + 4)) << 32;
}

ByteView ByteView::Sub(std::size_t offset, std::size_t length) const {
    Check(offset, length);
    return ByteView(bytes_.subspan(offset, length));
}

Image Image::Load(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return Parse(std::move(bytes));
}

Image Image::Parse(std::vector<std::uint8_t> file) {
    Image image;
    image.file_ = std::move(file);
    image.ParseHeaders();
    return image;
}

void Image::ParseHeaders() {
    const ByteView f(file_);
    if (f.U16(0) != 0x5A4D) throw FormatError("no MZ signature");
    const std::uint32_t pe_offset = f.U32(0x3C);
    if (f.U32(pe_offset) != 0x00004550) throw FormatError("no PE signature");
    const std::size_t coff = std::size_t{pe_offset} + 4;
    machine_ = f.U16(coff);
    const std::uint16_t section_count = f.U16(coff + 2);
    timestamp_ = f.U32(coff + 4);
    const std::uint16_t optional_size = f.U16(coff + 16);
    characteristics_ = f.U16(coff + 18);

    const std::size_t opt = coff + 20;
    const ByteView optional = f.Sub(opt, optional_size);
    optionalMagic_ = optional.U16(0);
    std::size_t directory_count_at = 0;
    if (optionalMagic_ == 0x20B)
        directory_count_at = 108;
    else if (optionalMagic_ == 0x10B)
        directory_count_at = 92;
    else
        throw FormatError("unknown optional header magic");
    entryPoint_ = optional.U32(16);
    subsystem_ = optional.U16(68);
    const std::uint32_t directory_count = optional.U32(directory_count_at);
    auto directory = [&](std::uint32_t index, std::uint32_t& rva, std::uint32_t& size) {
        rva = size = 0;
        if (index >= directory_count) return;
        const std::size_t at = directory_count_at + 4 + std::size_t{index} * 8;
        rva = optional.U32(at);
        size = optional.U32(at + 4);
    };

    const ByteView table = f.Sub(opt + optional_size, std::size_t{section_count} * 40);
    for (std::uint16_t i = 0; i < section_count; ++i) {
        const std::size_t s = std::size_t{i} * 40;
        Section section;
        for (std::size_t k = 0; k < 8 && table.U8(s + k) != 0; ++k)
            section.name.push_back(static_cast<char>(table.U8(s + k)));
        section.virtualSize = table.U32(s + 8);
        section.virtualAddress = table.U32(s + 12);
        section.rawSize = table.U32(s + 16);
        section.rawOffset = table.U32(s + 20);
        f.Sub(section.rawOffset, section.rawSize);  // the raw data must lie in the file
        sections_.push_back(section);
    }

    std::uint32_t rva = 0, size = 0;
    directory(0, rva, size);
    if (rva != 0) ParseExports(rva, size);
    directory(1, rva, size);
    if (rva != 0) ParseImports(rva, size);
    directory(2, rva, size);
    if (rva != 0) ParseResources(rva, size);
    directory(6, rva, size);
    if (rva != 0) ParseDebug(rva, size);
}

ByteView Image::AtRva(std::uint32_t rva, std::uint32_t length) const {
    for (const Section& s : sections_) {
        if (rva < s.virtualAddress) continue;
        const std::uint64_t offset = std::uint64_t{rva} - s.virtualAddress;
        if (offset >= s.rawSize) continue;
        if (length > s.rawSize - offset)
            throw FormatError("data at RVA " + std::to_string(rva) + " runs past its section");
        return ByteView(file_).Sub(s.rawOffset + offset, length);
    }
    throw FormatError("RVA " + std::to_string(rva) + " lies in no section");
}

std::string Image::CStringAt(std::uint32_t rva) const {
    std::string s;
    for (std::uint32_t k = 0;; ++k) {
        if (k == kMaxName) throw FormatError("unterminated name");
        const std::uint8_t c = AtRva(rva + k, 1).U8(0);
        if (c == 0) return s;
        s.push_back(static_cast<char>(c));
    }
}

void Image::ParseExports(std::uint32_t rva, std::uint32_t /*size*/) {
    const ByteView d = AtRva(rva, 40);
    hasExports_ = true;
    exportName_ = CStringAt(d.U32(12));
    ordinalBase_ = d.U32(16);
    const std::uint32_t function_count = d.U32(20);
    const std::uint32_t name_count = d.U32(24);
    const ByteView functions = AtRva(d.U32(28), checked_length(function_count, 4));
    const ByteView names = name_count ? AtRva(d.U32(32), checked_length(name_count, 4)) : ByteView();
    const ByteView ordinals = name_count ? AtRva(d.U32(36), checked_length(name_count, 2)) : ByteView();
    for (std::uint32_t i = 0; i < function_count; ++i) {
        const std::uint32_t target = functions.U32(std::size_t{i} * 4);
        if (target == 0) continue;  // an unused slot
        Export e{ordinalBase_ + i, target, {}};
        for (std::uint32_t n = 0; n < name_count; ++n)
            if (ordinals.U16(std::size_t{n} * 2) == i) e.name = CStringAt(names.U32(std::size_t{n} * 4));
        exports_.push_back(e);
    }
}

void Image::ParseImports(std::uint32_t rva, std::uint32_t /*size*/) {
    // The descriptor list ends with an all-zero entry; AtRva stops a list
    // that runs off its section.
    for (std::uint32_t at = rva;; at += 20) {
        const ByteView d = AtRva(at, 20);
        bool zero = true;
        for (std::size_t k = 0; k < 20; ++k) zero = zero && d.U8(k) == 0;
        if (zero) return;
        imports_.push_back(CStringAt(d.U32(12)));
    }
}

void Image::ParseDebug(std::uint32_t rva, std::uint32_t size) {
    constexpr std::uint32_t kEntrySize = 28;
    if (size % kEntrySize != 0) throw FormatError("debug directory is not a whole number of entries");
    const ByteView entries = AtRva(rva, size);
    for (std::size_t at = 0; at < size; at += kEntrySize) debugTypes_.push_back(entries.U32(at + 12));
}

void Image::ParseResources(std::uint32_t rva, std::uint32_t size) {
    const ByteView tree = AtRva(rva, size);

    auto read_id = [&](std::uint32_t raw) {
        if ((raw & kHighBit) == 0) return ResourceId::Of(static_cast<std::uint16_t>(raw));
        const std::size_t at = raw & ~kHighBit;
        const std::uint16_t length = tree.U16(at);
        const ByteView chars = tree.Sub(at + 2, std::size_t{length} * 2);
        ResourceId id{false, 0, {}};
        for (std::size_t k = 0; k < length; ++k) id.name.push_back(static_cast<char16_t>(chars.U16(k * 2)));
        return id;
    };
    // Calls visit(id, offset_to_data) for each entry of the directory at
    // `offset`.
    std::size_t visited = 0;
    auto each_entry = [&](std::size_t offset, auto&& visit) {
        const std::size_t count = std::size_t{tree.U16(offset + 12)} + tree.U16(offset + 14);
        const ByteView entries = tree.Sub(offset + 16, count * 8);
        for (std::size_t k = 0; k < count; ++k) {
            if (++visited > kMaxTreeEntries) throw FormatError("resource tree has too many entries");
            visit(entries.U32(k * 8), entries.U32(k * 8 + 4));
        }
    };
    auto subdirectory = [](std::uint32_t target) {
        if ((target & kHighBit) == 0) throw FormatError("resource tree has data where a directory belongs");
        return std::size_t{target & ~kHighBit};
    };

    each_entry(0, [&](std::uint32_t type_raw, std::uint32_t type_target) {
        const ResourceId type = read_id(type_raw);
        each_entry(subdirectory(type_target), [&](std::uint32_t name_raw, std::uint32_t name_target) {
            const ResourceId name = read_id(name_raw);
            each_entry(subdirectory(name_target), [&](std::uint32_t lang_raw, std::uint32_t data_at) {
                if ((lang_raw & kHighBit) != 0 || (data_at & kHighBit) != 0)
                    throw FormatError("resource tree deeper than type, name, language");
                const ByteView entry = tree.Sub(data_at, 16);
                Resource r;
                r.type = type;
                r.name = name;
                r.language = static_cast<std::uint16_t>(lang_raw);
                r.codePage = entry.U32(8);
                const ByteView data = AtRva(entry.U32(0), entry.U32(4));
                r.data.assign(data.Bytes().begin(), data.Bytes().end());
                resources_.push_back(std::move(r));
            });
        });
    });
}

const Resource* Image::Find(std::uint16_t type, std::uint16_t name, std::uint16_t language) const {
    for (const Resource& r : resources_)
        if (r.type == ResourceId::Of(type) && r.name == ResourceId::Of(name) && r.language == language) return &r;
    return nullptr;
}

std::vector<const Resource*> Image::FindAll(std::uint16_t type, std::uint16_t name) const {
    std::vector<const Resource*> out;
    for (const Resource& r : resources_)
        if (r.type == ResourceId::Of(type) && r.name == ResourceId::Of(name)) out.push_back(&r);
    return out;
}

}  // namespace pe
