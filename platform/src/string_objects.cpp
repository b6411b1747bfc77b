// String objects as the engine hands them to the drivers: glyph positions
// given whole through pgp, or served in batches.
#include <algorithm>
#include <memory>
#include <unordered_map>
#include <vector>

#include "internal.h"
#include "platform/objects.h"
#include "platform/standin.h"

namespace {

struct StringRecord {
    STROBJ so{};
    // Given whole: pgp points here, and batches are slices of it, so that a
    // driver's change to a position lasts across walks.
    std::vector<GLYPHPOS> glyphs;
    std::u16string text;
    bool whole = true;
    ULONG batch = 0;
    std::size_t next = 0;
    // Served in batches: a fresh block per batch, so that a driver reading a
    // batch after the next call reads freed memory, which AddressSanitizer
    // reports.
    std::unique_ptr<GLYPHPOS[]> block;
    // The glyphs' bitmaps that pgdf points at, for strings of TrueType fonts.
    std::vector<std::vector<ULONG>> bits;
    std::vector<GLYPHDEF> defs;
};

std::unordered_map<const STROBJ*, std::unique_ptr<StringRecord>>& Strings() {
    static std::unordered_map<const STROBJ*, std::unique_ptr<StringRecord>> strings;
    return strings;
}

StringRecord* FindString(const STROBJ* pstro) {
    auto& strings = Strings();
    auto it = strings.find(pstro);
    return it == strings.end() ? nullptr : it->second.get();
}

constexpr BOOL kEnumError = -1;

}  // namespace

void STROBJ_vEnumStart(STROBJ* pstro) {
    StringRecord* record = FindString(pstro);
    if (record == nullptr) {
        return;
    }
    record->next = 0;
    record->block.reset();
}

BOOL STROBJ_bEnum(STROBJ* pstro, ULONG* pc, GLYPHPOS** ppgpos) {
    if (pc == nullptr || ppgpos == nullptr) {
        return kEnumError;
    }
    *pc = 0;
    *ppgpos = nullptr;
    StringRecord* record = FindString(pstro);
    if (record == nullptr) {
        // A record the engine never made (a driver's own): its array, if it
        // has one, is the only batch.
        if (pstro == nullptr || pstro->pgp == nullptr) {
            return kEnumError;
        }
        *pc = pstro->cGlyphs;
        *ppgpos = pstro->pgp;
        return FALSE;
    }
    record->block.reset();
    if (standin::ShouldFail(standin::Fault::StringEnumError)) {
        return kEnumError;
    }
    const std::size_t remaining = record->glyphs.size() - record->next;
    if (remaining == 0) {
        return FALSE;
    }
    std::size_t take = record->batch == 0 ? remaining : std::min<std::size_t>(remaining, record->batch);
    if (standin::ShouldFail(standin::Fault::StringBatchOne)) {
        take = 1;
    }
    GLYPHPOS* first = record->glyphs.data() + record->next;
    if (!record->whole) {
        record->block = std::make_unique<GLYPHPOS[]>(take);
        std::copy_n(first, take, record->block.get());
        first = record->block.get();
    }
    record->next += take;
    *pc = static_cast<ULONG>(take);
    *ppgpos = first;
    if (record->next < record->glyphs.size()) {
        return TRUE;
    }
    // The last glyphs: FALSE with them, or TRUE and an empty batch next.
    return standin::ShouldFail(standin::Fault::StringEmptyLastBatch) ? TRUE : FALSE;
}

namespace standin {

STROBJ* CreateStringObject(const StringObjectConfig& config) { return detail::CreateStringWithBits(config, {}); }

STROBJ* detail::CreateStringWithBits(const StringObjectConfig& config, std::vector<std::vector<ULONG>> bits) {
    auto record = std::make_unique<StringRecord>();
    record->glyphs = config.glyphs;
    record->bits = std::move(bits);
    record->defs.resize(record->bits.size());
    for (std::size_t i = 0; i < record->bits.size() && i < record->glyphs.size(); ++i) {
        if (!record->bits[i].empty()) {
            record->defs[i].pgb = reinterpret_cast<GLYPHBITS*>(record->bits[i].data());
            record->glyphs[i].pgdf = &record->defs[i];
        }
    }
    record->text = config.text;
    record->whole = config.whole;
    record->batch = config.batch;
    STROBJ& so = record->so;
    so.cGlyphs = static_cast<ULONG>(record->glyphs.size());
    so.flAccel = config.flAccel;
    so.ulCharInc = config.ulCharInc;
    so.rclBkGround = config.rclBkGround;
    so.pgp = config.whole && !record->glyphs.empty() ? record->glyphs.data() : nullptr;
    so.pwszOrg = record->text.empty() ? nullptr : record->text.data();
    STROBJ* pstro = &record->so;
    Strings().emplace(pstro, std::move(record));
    return pstro;
}

bool DeleteStringObject(STROBJ* pstro) { return Strings().erase(pstro) == 1; }

long LiveStringObjects() { return static_cast<long>(Strings().size()); }

}  // namespace standin
