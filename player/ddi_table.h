// The driver's functions by their index in the table DrvEnableDriver hands
// over.
#pragma once

#include <map>

#include "platform/gdi.h"

namespace player {

class DdiTable {
public:
    void Load(const DRVENABLEDATA& ded) {
        for (ULONG i = 0; i < ded.c; ++i) {
            m_functions[ded.pdrvfn[i].iFunc] = ded.pdrvfn[i].pfn;
        }
    }
    template <typename F>
    F Get(ULONG index) const {
        auto it = m_functions.find(index);
        return it == m_functions.end() ? nullptr : reinterpret_cast<F>(it->second);
    }

private:
    std::map<ULONG, PFN> m_functions;
};

}  // namespace player
