#include "pe_resource_formats.h"

#include <cctype>
#include <cstdlib>

namespace pe {

namespace {

constexpr std::uint32_t kDsSetFont = 0x40;
constexpr std::uint32_t kDsShellFont = 0x48;  // DS_SETFONT | DS_FIXEDSYS

// Rounds up to a multiple of 4, so 38 becomes 40 and 40 stays. Offsets count from the start of the
// resource, not from a memory address, so callers must pass views that begin there.
std::size_t align4(std::size_t offset) { return (offset + 3) & ~std::size_t{3}; }

// A NUL-terminated UTF-16 string; `offset` moves past the terminator.
std::u16string read_wide(const ByteView& v, std::size_t& offset) {
    std::u16string s;
    for (;;) {
        const char16_t c = static_cast<char16_t>(v.U16(offset));
        offset += 2;
        if (c == 0) return s;
        s.push_back(c);
    }
}

NameOrNumber read_name_or_number(const ByteView& v, std::size_t& offset) {
    NameOrNumber n;
    const std::uint16_t first = v.U16(offset);
    if (first == 0xFFFF) {
        n.isNumber = true;
        n.number = v.U16(offset + 2);
        offset += 4;
    } else {
        n.text = read_wide(v, offset);
    }
    return n;
}

VersionNode read_version_node(const ByteView& v, std::size_t offset, std::size_t& end) {
    const std::uint16_t length = v.U16(offset);
    const std::uint16_t value_length = v.U16(offset + 2);
    VersionNode node;
    node.type = v.U16(offset + 4);
    if (length < 6) throw FormatError("version node shorter than its header");
    v.Sub(offset, length);  // the whole node must be there
    std::size_t at = offset + 6;
    node.key = read_wide(v, at);
    if (at > offset + length) throw FormatError("version key runs past its node");
    at = align4(at);
    // Text values count characters, binary values bytes.
    const std::size_t value_bytes = node.type == 1 ? std::size_t{value_length} * 2 : value_length;
    if (value_bytes != 0) {
        if (at + value_bytes > offset + length) throw FormatError("version value runs past its node");
        const ByteView value = v.Sub(at, value_bytes);
        node.value.assign(value.Bytes().begin(), value.Bytes().end());
        at += value_bytes;
    }
    at = align4(at);
    while (at < offset + length) {
        std::size_t child_end = 0;
        node.children.push_back(read_version_node(v, at, child_end));
        if (child_end > offset + length) throw FormatError("version child runs past its parent");
        at = align4(child_end);
    }
    end = offset + length;
    return node;
}

}  // namespace

std::array<std::u16string, 16> DecodeStringBlock(std::span<const std::uint8_t> data) {
    const ByteView v(data);
    std::array<std::u16string, 16> out;
    std::size_t at = 0;
    for (std::u16string& s : out) {
        const std::uint16_t count = v.U16(at);
        const ByteView chars = v.Sub(at + 2, std::size_t{count} * 2);
        for (std::size_t k = 0; k < count; ++k) s.push_back(static_cast<char16_t>(chars.U16(k * 2)));
        at += 2 + std::size_t{count} * 2;
    }
    return out;
}

std::string DialogControl::ClassName() const {
    if (windowClass.isNumber) {
        switch (windowClass.number) {
            case 0x80:
                return "button";
            case 0x81:
                return "edit";
            case 0x82:
                return "static";
            case 0x83:
                return "listbox";
            case 0x84:
                return "scrollbar";
            case 0x85:
                return "combobox";
            default: {
                // Appended, not added: GCC 12 at -O3 warns of an overlap in
                // operator+ that cannot happen.
                std::string name = "#";
                name += std::to_string(windowClass.number);
                return name;
            }
        }
    }
    std::string s;
    for (char16_t c : windowClass.text)
        s.push_back(c < 0x80 ? static_cast<char>(std::tolower(static_cast<unsigned char>(c))) : '?');
    return s;
}

const DialogControl* DialogTemplate::Control(std::uint32_t id) const {
    for (const DialogControl& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}

DialogTemplate DecodeDialog(std::span<const std::uint8_t> data) {
    const ByteView v(data);
    DialogTemplate d;
    std::size_t at = 0;
    std::uint16_t count = 0;
    d.extended = v.U16(0) == 1 && v.U16(2) == 0xFFFF;
    if (d.extended) {
        d.helpId = v.U32(4);
        d.exStyle = v.U32(8);
        d.style = v.U32(12);
        count = v.U16(16);
        at = 18;
    } else {
        d.style = v.U32(0);
        d.exStyle = v.U32(4);
        count = v.U16(8);
        at = 10;
    }
    d.x = v.I16(at);
    d.y = v.I16(at + 2);
    d.cx = v.I16(at + 4);
    d.cy = v.I16(at + 6);
    at += 8;
    d.menu = read_name_or_number(v, at);
    d.windowClass = read_name_or_number(v, at);
    d.caption = read_wide(v, at);
    if ((d.style & (d.extended ? kDsShellFont : kDsSetFont)) != 0) {
        d.hasFont = true;
        d.pointSize = v.U16(at);
        at += 2;
        if (d.extended) {
            d.weight = v.U16(at);
            d.italic = v.U8(at + 2);
            d.charset = v.U8(at + 3);
            at += 4;
        }
        d.typeface = read_wide(v, at);
    }

    for (std::uint16_t i = 0; i < count; ++i) {
        at = align4(at);
        DialogControl c;
        if (d.extended) {
            c.helpId = v.U32(at);
            c.exStyle = v.U32(at + 4);
            c.style = v.U32(at + 8);
            at += 12;
        } else {
            c.style = v.U32(at);
            c.exStyle = v.U32(at + 4);
            at += 8;
        }
        c.x = v.I16(at);
        c.y = v.I16(at + 2);
        c.cx = v.I16(at + 4);
        c.cy = v.I16(at + 6);
        at += 8;
        if (d.extended) {
            c.id = v.U32(at);
            at += 4;
        } else {
            c.id = v.U16(at);
            at += 2;
        }
        c.windowClass = read_name_or_number(v, at);
        c.text = read_name_or_number(v, at);
        const std::uint16_t extra = v.U16(at);
        at += 2;
        // A classic template counts the size word in its creation data.
        std::size_t extra_bytes = extra;
        if (!d.extended && extra != 0) {
            if (extra < 2) throw FormatError("creation data shorter than its size word");
            extra_bytes = extra - 2u;
        }
        const ByteView creation = v.Sub(at, extra_bytes);
        c.creationData.assign(creation.Bytes().begin(), creation.Bytes().end());
        at += extra_bytes;
        d.controls.push_back(std::move(c));
    }
    return d;
}

const VersionNode* VersionNode::Child(std::u16string_view k) const {
    for (const VersionNode& c : children)
        if (c.key == k) return &c;
    return nullptr;
}

std::optional<std::u16string> VersionNode::Text() const {
    if (type != 1 || value.size() < 2 || value.size() % 2 != 0) return std::nullopt;
    std::u16string s;
    for (std::size_t k = 0; k < value.size(); k += 2) s.push_back(static_cast<char16_t>(value[k] | value[k + 1] << 8));
    if (s.back() != u'\0') return std::nullopt;
    s.pop_back();
    return s;
}

VersionNode DecodeVersion(std::span<const std::uint8_t> data) {
    std::size_t end = 0;
    return read_version_node(ByteView(data), 0, end);
}

FixedFileInfo DecodeFixedFileInfo(const VersionNode& root) {
    if (root.value.size() != 52) throw FormatError("fixed file info is not 52 bytes");
    const ByteView v(root.value);
    FixedFileInfo f;
    f.signature = v.U32(0);
    f.structVersion = v.U32(4);
    f.fileVersionMs = v.U32(8);
    f.fileVersionLs = v.U32(12);
    f.productVersionMs = v.U32(16);
    f.productVersionLs = v.U32(20);
    f.fileFlagsMask = v.U32(24);
    f.fileFlags = v.U32(28);
    f.fileOs = v.U32(32);
    f.fileType = v.U32(36);
    f.fileSubtype = v.U32(40);
    f.fileDateMs = v.U32(44);
    f.fileDateLs = v.U32(48);
    return f;
}

std::vector<DialogInitEntry> DecodeDialogInit(std::span<const std::uint8_t> data) {
    const ByteView v(data);
    std::vector<DialogInitEntry> out;
    for (std::size_t at = 0;;) {
        DialogInitEntry e;
        e.control = v.U16(at);
        if (e.control == 0) return out;
        e.message = v.U16(at + 2);
        const std::uint32_t length = v.U32(at + 4);
        const ByteView bytes = v.Sub(at + 8, length);
        e.bytes.assign(bytes.Bytes().begin(), bytes.Bytes().end());
        at += 8 + std::size_t{length};
        out.push_back(std::move(e));
    }
}

BitmapInfo DecodeBitmapInfo(std::span<const std::uint8_t> data, bool icon) {
    const ByteView v(data);
    const std::uint32_t header_size = v.U32(0);
    if (header_size < 40) throw FormatError("bitmap header shorter than BITMAPINFOHEADER");
    BitmapInfo b;
    b.width = static_cast<std::int32_t>(v.U32(4));
    b.height = static_cast<std::int32_t>(v.U32(8));
    b.planes = v.U16(12);
    b.bitCount = v.U16(14);
    b.compression = v.U32(16);
    b.coloursUsed = v.U32(32);
    if (b.width <= 0 || b.width > 0x8000 || b.height == 0 || std::abs(b.height) > 0x8000)
        throw FormatError("bitmap size out of range");
    if (b.bitCount <= 8)
        b.paletteEntries = b.coloursUsed != 0 ? b.coloursUsed : 1u << b.bitCount;
    else
        b.paletteEntries = b.coloursUsed;
    if (b.compression == 0) {
        const std::size_t rows = static_cast<std::size_t>(std::abs(b.height)) / (icon ? 2 : 1);
        const std::size_t stride = (static_cast<std::size_t>(b.width) * b.bitCount + 31) / 32 * 4;
        const std::size_t mask_stride = (static_cast<std::size_t>(b.width) + 31) / 32 * 4;
        const std::size_t needed =
            header_size + std::size_t{b.paletteEntries} * 4 + stride * rows + (icon ? mask_stride * rows : 0);
        v.Sub(0, needed);  // the pixels must all be there
    }
    return b;
}

std::vector<GroupIconEntry> DecodeGroupIcon(std::span<const std::uint8_t> data) {
    const ByteView v(data);
    if (v.U16(0) != 0 || v.U16(2) != 1) throw FormatError("not an icon group");
    const std::uint16_t count = v.U16(4);
    std::vector<GroupIconEntry> out;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t at = 6 + k * 14;
        GroupIconEntry e;
        e.width = v.U8(at);
        e.height = v.U8(at + 1);
        e.colourCount = v.U8(at + 2);
        e.planes = v.U16(at + 4);
        e.bitCount = v.U16(at + 6);
        e.bytesInResource = v.U32(at + 8);
        e.iconId = v.U16(at + 12);
        out.push_back(e);
    }
    return out;
}

}  // namespace pe
