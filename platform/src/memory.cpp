// Global memory: zeroed, 16-byte aligned blocks with accounting and faults.
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_set>

#include "internal.h"
#include "platform/system.h"

namespace {

// Nothing the drivers ask for comes near this; a larger request is a
// corrupt size, and failing it is the safe answer.
constexpr SIZE_T kSanityLimit = SIZE_T{1} << 32;
constexpr SIZE_T kAlignment = 16;

std::unordered_set<void*>& LiveBlocks() {
    static std::unordered_set<void*> blocks;
    return blocks;
}

}  // namespace

HGLOBAL GlobalAlloc(UINT /*uFlags*/, SIZE_T dwBytes) {
    if (standin::ShouldFail(standin::Fault::GlobalAlloc) || dwBytes > kSanityLimit) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A zero-byte request still gets a valid block of its own.
    SIZE_T size = dwBytes == 0 ? kAlignment : (dwBytes + kAlignment - 1) / kAlignment * kAlignment;
    void* block = std::aligned_alloc(kAlignment, size);
    if (block == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    std::memset(block, 0, size);
    LiveBlocks().insert(block);
    standin::detail::CountUp(standin::Account::GlobalBlocks);
    return static_cast<HGLOBAL>(block);
}

HGLOBAL GlobalFree(HGLOBAL hMem) {
    if (hMem == nullptr) {
        return nullptr;
    }
    auto& blocks = LiveBlocks();
    auto it = blocks.find(hMem);
    if (it == blocks.end()) {
        // Freeing what was never handed out (or twice) is a driver fault;
        // the tests must hear of it.
        SetLastError(ERROR_INVALID_HANDLE);
        std::abort();
    }
    blocks.erase(it);
    std::free(hMem);
    standin::detail::CountDown(standin::Account::GlobalBlocks);
    return nullptr;
}
