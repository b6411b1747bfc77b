#include "truetype_tables.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/engine.h"
#include "platform/objects.h"
#include "platform/system.h"

namespace vdra {

bool FONT_VIEW::Be16(std::uint64_t offset, USHORT& value) const {
    const BYTE* p = At(offset, 2);
    if (p == nullptr) {
        return false;
    }
    value = static_cast<USHORT>((p[0] << 8) | p[1]);
    return true;
}

bool FONT_VIEW::Be32(std::uint64_t offset, ULONG& value) const {
    const BYTE* p = At(offset, 4);
    if (p == nullptr) {
        return false;
    }
    value =
        (static_cast<ULONG>(p[0]) << 24) | (static_cast<ULONG>(p[1]) << 16) | (static_cast<ULONG>(p[2]) << 8) | p[3];
    return true;
}

FONT_VIEW TrueTypeFontView(FONTOBJ* pfo) {
    ULONG size = 0;
    const void* file = FONTOBJ_pvTrueTypeFontFile(pfo, &size);
    if (file == nullptr || size == 0) {
        return FONT_VIEW{};
    }
    return FONT_VIEW{static_cast<const BYTE*>(file), size};
}

const char* const TrueTypeTableTags[TRUETYPE_TABLE_TAG_COUNT] = {
    "cvt",  "CVT",  "cvt ", "CVT ", "fpgm", "FPGM", "head", "HEAD",
    "hhea", "HHEA", "hmtx", "HMTX", "maxp", "MAXP", "prep", "PREP",
};

namespace {

constexpr ULONG kOffsetTableSize = 12;
constexpr ULONG kTableRecordSize = 16;
constexpr ULONG kCollectionHeaderSize = 12;
constexpr std::uint64_t kCollectionRecordBudget = 1u << 16;
// A full name is compared in its first 39 characters.
constexpr std::size_t kFullNameChars = 39;

// The directory's records lie in the image.
bool ValidDirectory(const FONT_VIEW& file, ULONG directory, USHORT& numTables) {
    return file.Be16(std::uint64_t{directory} + 4, numTables) &&
           file.Range(directory, kOffsetTableSize + std::uint64_t{kTableRecordSize} * numTables);
}

std::uint64_t RecordAt(ULONG directory, ULONG index) {
    return std::uint64_t{directory} + kOffsetTableSize + std::uint64_t{kTableRecordSize} * index;
}

// The face name in UTF-16, at most what its 80 bytes hold.
std::u16string WideFaceName(const char* faceName, BOOL xl) {
    std::u16string wide;
    if (faceName == nullptr) {
        return wide;
    }
    const std::size_t length = strnlen(faceName, FACE_NAME_SIZE - 1);
    WCHAR buffer[FACE_NAME_SIZE] = {};
    ULONG written = 0;
    EngMultiByteToUnicodeN(buffer, sizeof(buffer) - sizeof(WCHAR), &written, faceName, static_cast<ULONG>(length));
    wide.assign(reinterpret_cast<const char16_t*>(buffer), written / sizeof(WCHAR));
    if (xl && !wide.empty() && wide.front() == u'@') {
        wide.erase(wide.begin());
    }
    return wide;
}

// Whether some Windows full-name record of the 'name' table holds the face.
bool NameTableHolds(const FONT_VIEW& file, const FONT_TABLE& name, const std::u16string& face, std::uint64_t& budget) {
    USHORT count = 0;
    USHORT storage = 0;
    const std::uint64_t base = name.offset;
    const std::uint64_t end = base + name.length;
    if (name.length < 6 || !file.Be16(base + 2, count) || !file.Be16(base + 4, storage)) {
        return false;
    }
    for (ULONG r = 0; r < count && budget > 0; ++r, --budget) {
        const std::uint64_t record = base + 6 + std::uint64_t{12} * r;
        if (record + 12 > end) {
            break;
        }
        USHORT platform = 0;
        USHORT nameId = 0;
        USHORT length = 0;
        USHORT offset = 0;
        file.Be16(record, platform);
        file.Be16(record + 6, nameId);
        file.Be16(record + 8, length);
        file.Be16(record + 10, offset);
        if (platform != 3 || nameId != 4) {
            continue;
        }
        const std::uint64_t text = base + storage + offset;
        const std::size_t chars = std::min<std::size_t>(length / 2, kFullNameChars);
        if (text + std::uint64_t{2} * chars > end) {
            continue;
        }
        std::u16string full;
        for (std::size_t i = 0; i < chars; ++i) {
            USHORT unit = 0;
            file.Be16(text + 2 * i, unit);
            if (unit == 0) {
                break;
            }
            full.push_back(static_cast<char16_t>(unit));
        }
        if (full.find(face) != std::u16string::npos) {
            return true;
        }
    }
    return false;
}

}  // namespace

BOOL IsTrueTypeCollection(const FONT_VIEW& file) {
    const BYTE* tag = file.At(0, 4);
    return tag != nullptr && (std::memcmp(tag, "ttcf", 4) == 0 || std::memcmp(tag, "TTCF", 4) == 0) ? TRUE : FALSE;
}

int GetTableDirectory(const FONT_VIEW& file, const TTC_HEADER& header, const char* faceName, BOOL xl) {
    const std::u16string face = WideFaceName(faceName, xl);
    bool sawName = false;
    // The walk looks at no more records than this in all, however many
    // members and tables a collection claims: every glyph look-up walks it.
    std::uint64_t budget = kCollectionRecordBudget;
    for (ULONG m = 0; m < header.ulNumFonts && budget > 0; ++m) {
        ULONG directory = 0;
        USHORT numTables = 0;
        --budget;
        if (!file.Be32(std::uint64_t{header.dpOffsets} + std::uint64_t{4} * m, directory) ||
            !ValidDirectory(file, directory, numTables)) {
            continue;
        }
        if (numTables > budget) {
            break;
        }
        budget -= numTables;
        FONT_TABLE name{};
        if (!FindTable(file, directory, "name", "NAME", name)) {
            continue;
        }
        sawName = true;
        if (NameTableHolds(file, name, face, budget)) {
            return static_cast<int>(m + 1);
        }
    }
    return sawName ? 1 : 0;
}

ULONG GetTableDirOffset(const FONT_VIEW& file, const char* faceName, BOOL xl) {
    TTC_HEADER header{};
    if (!file.Be32(0, header.ulTag) || !file.Be32(4, header.ulVersion) || !file.Be32(8, header.ulNumFonts)) {
        return 0;
    }
    // Only the offsets the image holds; they are read where they are.
    header.ulNumFonts = std::min<ULONG>(header.ulNumFonts, (file.cb - kCollectionHeaderSize) / 4);
    header.dpOffsets = kCollectionHeaderSize;
    const int index = GetTableDirectory(file, header, faceName, xl);
    ULONG offset = 0;
    if (index <= 0 || static_cast<ULONG>(index) > header.ulNumFonts ||
        !file.Be32(kCollectionHeaderSize + std::uint64_t{4} * static_cast<ULONG>(index - 1), offset)) {
        return 0;
    }
    return offset;
}

bool FindMemberDirectory(const FONT_VIEW& file, const char* faceName, BOOL xl, ULONG& directory) {
    if (file.Empty()) {
        return false;
    }
    directory = 0;
    if (IsTrueTypeCollection(file)) {
        directory = GetTableDirOffset(file, faceName, xl);
        if (directory == 0) {
            return false;
        }
    }
    USHORT numTables = 0;
    return ValidDirectory(file, directory, numTables);
}

USHORT DirectoryTableCount(const FONT_VIEW& file, ULONG directory) {
    USHORT numTables = 0;
    return ValidDirectory(file, directory, numTables) ? numTables : 0;
}

bool FindTable(const FONT_VIEW& file, ULONG directory, const char* lower, const char* upper, FONT_TABLE& table,
               bool last) {
    const USHORT numTables = DirectoryTableCount(file, directory);
    bool found = false;
    for (ULONG j = 0; j < numTables; ++j) {
        const std::uint64_t record = RecordAt(directory, j);
        const BYTE* tag = file.At(record, 4);
        if (std::memcmp(tag, lower, 4) != 0 && std::memcmp(tag, upper, 4) != 0) {
            continue;
        }
        FONT_TABLE candidate{};
        file.Be32(record + 8, candidate.offset);
        file.Be32(record + 12, candidate.length);
        found = true;
        table = candidate;
        if (!last) {
            break;
        }
    }
    return found && file.Range(table.offset, table.length);
}

USHORT FillupTableDict(const FONT_VIEW& file, TABLEDICT** dict, const char* faceName, BOOL xl) {
    if (dict == nullptr) {
        return 0;
    }
    *dict = nullptr;
    ULONG directory = 0;
    if (!FindMemberDirectory(file, faceName, xl, directory)) {
        return 0;
    }
    const USHORT numTables = DirectoryTableCount(file, directory);
    if (numTables == 0) {
        return 0;
    }
    auto* entries = reinterpret_cast<TABLEDICT*>(GlobalAlloc(GPTR, sizeof(TABLEDICT) * numTables));
    if (entries == nullptr) {
        return 0;
    }
    USHORT sent = 0;
    for (ULONG j = 0; j < numTables; ++j) {
        const std::uint64_t record = RecordAt(directory, j);
        TABLEDICT& entry = entries[j];
        std::memcpy(entry.tag, file.At(record, 4), 4);
        entry.tag[4] = '\0';
        file.Be32(record + 4, entry.checksum);
        file.Be32(record + 8, entry.offset);
        file.Be32(record + 12, entry.length);
        for (const char* tag : TrueTypeTableTags) {
            if (std::strcmp(entry.tag, tag) == 0) {
                entry.send = 1;
                ++sent;
                break;
            }
        }
        for (ULONG k = 0; k < j; ++k) {
            if (entries[j].offset < entries[k].offset) {
                std::swap(entries[j], entries[k]);
            }
        }
    }
    const bool collection = IsTrueTypeCollection(file) != FALSE;
    const bool cutToLength = !xl || collection;
    std::uint64_t nextNewOffset = std::uint64_t{kTableRecordSize} * sent + 28;
    bool usable = true;
    for (ULONG j = 0; j < numTables; ++j) {
        TABLEDICT& entry = entries[j];
        std::uint64_t download = 0;
        const std::uint64_t end = std::uint64_t{entry.offset} + entry.length;
        if (j + 1 < numTables) {
            download = entries[j + 1].offset - entry.offset;
            const std::uint64_t rounded = (std::uint64_t{entry.length} + 3) & ~std::uint64_t{3};
            if (cutToLength && rounded < download) {
                download = rounded;
            }
        } else {
            download = end < file.cb ? file.cb - entry.offset : entry.length;
        }
        // Never past the end of the image.
        download = entry.offset <= file.cb ? std::min<std::uint64_t>(download, file.cb - entry.offset) : 0;
        entry.downloadLength = static_cast<ULONG>(download);
        if (entry.send != 0) {
            if (!file.Range(entry.offset, entry.length) || nextNewOffset > 0xFFFFFFFFu) {
                usable = false;
                break;
            }
            entry.newOffset = static_cast<ULONG>(nextNewOffset);
            nextNewOffset += download;
        }
    }
    if (!usable || nextNewOffset > 0xFFFFFFFFu) {
        GlobalFree(reinterpret_cast<HGLOBAL>(entries));
        return 0;
    }
    *dict = entries;
    return sent;
}

bool PrepareGlobalTrueTypeData(const FONT_VIEW& file, const char* faceName, BOOL xl, ULONG extra,
                               GLOBAL_TRUETYPE_DATA& data) {
    data = GLOBAL_TRUETYPE_DATA{};
    if (!FindMemberDirectory(file, faceName, xl, data.directory)) {
        return false;
    }
    data.numTables = DirectoryTableCount(file, data.directory);
    data.sentTables = FillupTableDict(file, &data.dict, faceName, xl);
    if (data.dict == nullptr) {
        return false;
    }
    // The GT directory counts the sent tables and "gdir" in 16 bits.
    if (data.sentTables == 0xFFFF) {
        ReleaseGlobalTrueTypeData(data);
        return false;
    }
    std::uint64_t size = std::uint64_t{kTableRecordSize} * data.sentTables + 28;
    for (USHORT j = 0; j < data.numTables; ++j) {
        if (data.dict[j].send != 0) {
            size += data.dict[j].downloadLength;
        }
    }
    if (size + extra > 0xFFFFFFFFu) {
        ReleaseGlobalTrueTypeData(data);
        return false;
    }
    data.size = static_cast<ULONG>(size);
    return true;
}

void ReleaseGlobalTrueTypeData(GLOBAL_TRUETYPE_DATA& data) {
    if (data.dict != nullptr) {
        GlobalFree(reinterpret_cast<HGLOBAL>(data.dict));
    }
    data = GLOBAL_TRUETYPE_DATA{};
}

namespace {

void PutBe16(BYTE* p, ULONG value) {
    p[0] = static_cast<BYTE>(value >> 8);
    p[1] = static_cast<BYTE>(value);
}

void PutBe32(BYTE* p, ULONG value) {
    p[0] = static_cast<BYTE>(value >> 24);
    p[1] = static_cast<BYTE>(value >> 16);
    p[2] = static_cast<BYTE>(value >> 8);
    p[3] = static_cast<BYTE>(value);
}

constexpr DWORD kTablePiece = 32768;

}  // namespace

bool WriteGlobalTrueTypeData(const FONT_VIEW& file, const GLOBAL_TRUETYPE_DATA& data, FONT_DATA_SINK sink,
                             void* context) {
    const BYTE* directory = file.At(data.directory, kOffsetTableSize);
    if (directory == nullptr || data.dict == nullptr) {
        return false;
    }
    BYTE head[kOffsetTableSize + kTableRecordSize] = {};
    std::memcpy(head, directory, 4);
    PutBe16(head + 4, data.sentTables + 1u);
    std::memcpy(head + 6, directory + 6, 6);
    std::memcpy(head + kOffsetTableSize, "gdir", 4);
    if (!sink(context, head, sizeof(head))) {
        return false;
    }
    for (USHORT j = 0; j < data.numTables; ++j) {
        const TABLEDICT& entry = data.dict[j];
        if (entry.send == 0) {
            continue;
        }
        BYTE record[kTableRecordSize];
        std::memcpy(record, entry.tag, 4);
        PutBe32(record + 4, entry.checksum);
        PutBe32(record + 8, entry.newOffset);
        PutBe32(record + 12, entry.length);
        if (!sink(context, record, sizeof(record))) {
            return false;
        }
    }
    for (USHORT j = 0; j < data.numTables; ++j) {
        const TABLEDICT& entry = data.dict[j];
        if (entry.send == 0) {
            continue;
        }
        const BYTE* bytes = file.At(entry.offset, entry.downloadLength);
        if (bytes == nullptr) {
            return false;
        }
        for (ULONG done = 0; done < entry.downloadLength;) {
            const DWORD piece = std::min<DWORD>(kTablePiece, entry.downloadLength - done);
            if (!sink(context, bytes + done, piece)) {
                return false;
            }
            done += piece;
        }
    }
    return true;
}

const BYTE* GetGlyfData(const FONT_VIEW& file, ULONG* length, USHORT glyph, const char* faceName) {
    if (length != nullptr) {
        *length = 0;
    }
    ULONG directory = 0;
    if (!FindMemberDirectory(file, faceName, FALSE, directory) || DirectoryTableCount(file, directory) == 0) {
        return nullptr;
    }
    FONT_TABLE glyf{};
    FONT_TABLE loca{};
    FONT_TABLE maxp{};
    FONT_TABLE head{};
    if (!FindTable(file, directory, "glyf", "GLYF", glyf) || !FindTable(file, directory, "loca", "LOCA", loca) ||
        !FindTable(file, directory, "maxp", "MAXP", maxp) || !FindTable(file, directory, "head", "HEAD", head) ||
        head.length < 52) {
        return nullptr;
    }
    USHORT format = 0;
    file.Be16(std::uint64_t{head.offset} + 50, format);
    std::uint64_t start = 0;
    std::uint64_t end = 0;
    if (format == 0) {
        USHORT a = 0;
        USHORT b = 0;
        if (std::uint64_t{2} * (glyph + 2u) > loca.length || !file.Be16(loca.offset + std::uint64_t{2} * glyph, a) ||
            !file.Be16(loca.offset + std::uint64_t{2} * (glyph + 1u), b)) {
            return nullptr;
        }
        start = std::uint64_t{2} * a;
        end = std::uint64_t{2} * b;
    } else {
        ULONG a = 0;
        ULONG b = 0;
        if (std::uint64_t{4} * (glyph + 2u) > loca.length || !file.Be32(loca.offset + std::uint64_t{4} * glyph, a) ||
            !file.Be32(loca.offset + std::uint64_t{4} * (glyph + 1u), b)) {
            return nullptr;
        }
        start = a;
        end = b;
    }
    if (end == 0 || end < start || end > glyf.length) {
        return nullptr;
    }
    if (length != nullptr) {
        *length = static_cast<ULONG>(end - start);
    }
    return file.pb + glyf.offset + start;
}

USHORT MaxComponentDepth(const FONT_VIEW& file, const char* faceName) {
    ULONG directory = 0;
    FONT_TABLE maxp{};
    USHORT depth = 0;
    if (!FindMemberDirectory(file, faceName, FALSE, directory) || !FindTable(file, directory, "maxp", "MAXP", maxp) ||
        maxp.length < 32 || !file.Be16(std::uint64_t{maxp.offset} + 30, depth)) {
        return 0;
    }
    return depth;
}

bool IsCompositeGlyph(const BYTE* glyph, ULONG length) {
    return glyph != nullptr && length >= GLYPH_HEADER_SIZE && (glyph[0] & 0x80) != 0;
}

bool NextGlyphComponent(const BYTE* glyph, ULONG length, ULONG& position, GLYPH_COMPONENT& component) {
    const std::uint64_t at = position;
    if (glyph == nullptr || at + 4 > length) {
        return false;
    }
    component.flags = static_cast<USHORT>((glyph[at] << 8) | glyph[at + 1]);
    component.glyph = static_cast<USHORT>((glyph[at + 2] << 8) | glyph[at + 3]);
    std::uint64_t size = 4 + ((component.flags & COMPONENT_ARGS_ARE_WORDS) != 0 ? 4 : 2);
    if ((component.flags & COMPONENT_HAVE_SCALE) != 0) {
        size += 2;
    } else if ((component.flags & COMPONENT_HAVE_XY_SCALE) != 0) {
        size += 4;
    } else if ((component.flags & COMPONENT_HAVE_2X2) != 0) {
        size += 8;
    }
    if (at + size > length) {
        return false;
    }
    position = static_cast<ULONG>(at + size);
    return true;
}

}  // namespace vdra
