// Text helpers both drivers build unchanged.
#include "text_helpers.h"

#include <algorithm>
#include <cstring>

#include "platform/engine.h"
#include "platform/objects.h"

namespace vdra {

BOOL IsGlyphIndex(STROBJ* pstro, FONTOBJ* pfo) {
    if (pstro == nullptr || pfo == nullptr || (pfo->flFontType & FO_TYPE_TRUETYPE) == 0) {
        return FALSE;
    }
    if (pstro->pwszOrg == nullptr) {
        return TRUE;
    }
    if (pstro->pgp != nullptr) {
        for (ULONG i = 0; i < pstro->cGlyphs; ++i) {
            if (pstro->pgp[i].hg == static_cast<HGLYPH>(pstro->pwszOrg[i])) {
                return TRUE;
            }
        }
        return FALSE;
    }
    STROBJ_vEnumStart(pstro);
    ULONG position = 0;
    BOOL more = TRUE;
    while (more == TRUE) {
        ULONG count = 0;
        GLYPHPOS* batch = nullptr;
        more = STROBJ_bEnum(pstro, &count, &batch);
        if (more == -1 || batch == nullptr) {
            break;
        }
        // A batch never reaches past the characters the string has.
        for (ULONG i = 0; i < count && position < pstro->cGlyphs; ++i, ++position) {
            if (batch[i].hg == static_cast<HGLYPH>(pstro->pwszOrg[position])) {
                return TRUE;
            }
        }
    }
    return FALSE;
}

LONG GetSymbolSetValue(const char* selectString) {
    if (selectString == nullptr || selectString[0] != '\x1b' || selectString[1] != '(') {
        return 0;
    }
    // The value and its terminator, both before the next escape.
    const char* p = selectString + 2;
    long long n = 0;
    bool digits = false;
    while (*p >= '0' && *p <= '9') {
        n = n * 10 + (*p - '0');
        if (n > 100000) {
            return 0;
        }
        digits = true;
        ++p;
    }
    if (!digits || *p == '\0' || *p == '\x1b') {
        return 0;
    }
    const auto c = static_cast<unsigned char>(*p);
    return static_cast<LONG>((n - 2) * 32 + c);
}

void AnsiFaceName(const IFIMETRICS* pifi, char (&name)[FACE_NAME_SIZE]) {
    std::memset(name, 0, sizeof(name));
    if (pifi == nullptr) {
        return;
    }
    const ULONG size = std::max<ULONG>(pifi->cjThis, sizeof(IFIMETRICS));
    if (pifi->dpwszFaceName < 0 || static_cast<ULONG>(pifi->dpwszFaceName) >= size) {
        return;
    }
    const auto* base = reinterpret_cast<const BYTE*>(pifi);
    const ULONG start = static_cast<ULONG>(pifi->dpwszFaceName);
    WCHAR wide[FACE_NAME_SIZE] = {};
    ULONG chars = 0;
    while (chars + 1 < FACE_NAME_SIZE && start + (chars + 1) * sizeof(WCHAR) <= size) {
        std::memcpy(&wide[chars], base + start + chars * sizeof(WCHAR), sizeof(WCHAR));
        if (wide[chars] == 0) {
            break;
        }
        ++chars;
    }
    wide[chars] = 0;
    ULONG written = 0;
    EngUnicodeToMultiByteN(name, sizeof(name) - 1, &written, wide, chars * static_cast<ULONG>(sizeof(WCHAR)));
    name[std::min<ULONG>(written, sizeof(name) - 1)] = '\0';
}

}  // namespace vdra
