// Global memory: zeroed, 16-byte aligned blocks with accounting and faults.
#include <sys/mman.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "internal.h"
#include "platform/system.h"

namespace {

// Nothing the drivers ask for comes near this; a larger request is a
// corrupt size, and failing it is the safe answer.
constexpr SIZE_T kSanityLimit = SIZE_T{1} << 32;
constexpr SIZE_T kAlignment = 16;

// Blocks of this size and more come straight from the system as the real
// one's large blocks do: fresh pages, zero already, in large pages where
// the system has them, so that a page-sized image does not cost thousands
// of page faults. Under AddressSanitizer they stay on the checked heap.
#if defined(__SANITIZE_ADDRESS__)
#define VDRA_STANDIN_CHECKED_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VDRA_STANDIN_CHECKED_HEAP 1
#endif
#endif
constexpr SIZE_T kLargePage = SIZE_T{2} << 20;

// Each live block with the length of its own mapping (0 for the heap's).
std::unordered_map<void*, SIZE_T>& LiveBlocks() {
    static std::unordered_map<void*, SIZE_T> blocks;
    return blocks;
}

// A zeroed mapping of at least size bytes that starts on a large page;
// NULL when the system has none. Its length goes to mapped.
void* MapLarge(SIZE_T size, SIZE_T& mapped) {
#ifdef VDRA_STANDIN_CHECKED_HEAP
    (void)size;
    (void)mapped;
    return nullptr;
#else
    const SIZE_T length = (size + kLargePage - 1) / kLargePage * kLargePage;
    void* raw = mmap(nullptr, length + kLargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) {
        return nullptr;
    }
    // Only the aligned part is kept.
    const auto start = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (start + kLargePage - 1) / kLargePage * kLargePage;
    const SIZE_T head = aligned - start;
    if (head != 0) {
        munmap(raw, head);
    }
    const SIZE_T tail = kLargePage - head;
    if (tail != 0) {
        munmap(reinterpret_cast<void*>(aligned + length), tail);
    }
    void* block = reinterpret_cast<void*>(aligned);
#ifdef MADV_HUGEPAGE
    madvise(block, length, MADV_HUGEPAGE);
#endif
    mapped = length;
    return block;
#endif
}

}  // namespace

HGLOBAL GlobalAlloc(UINT /*uFlags*/, SIZE_T dwBytes) {
    if (standin::ShouldFail(standin::Fault::GlobalAlloc) || dwBytes > kSanityLimit) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // A zero-byte request still gets a valid block of its own.
    SIZE_T size = dwBytes == 0 ? kAlignment : (dwBytes + kAlignment - 1) / kAlignment * kAlignment;
    SIZE_T mapped = 0;
    void* block = size >= kLargePage ? MapLarge(size, mapped) : nullptr;
    if (block == nullptr) {
        block = std::aligned_alloc(kAlignment, size);
        if (block == nullptr) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return nullptr;
        }
        std::memset(block, 0, size);
    }
    LiveBlocks().emplace(block, mapped);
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
    const SIZE_T mapped = it->second;
    blocks.erase(it);
    if (mapped != 0) {
        munmap(hMem, mapped);
    } else {
        std::free(hMem);
    }
    standin::detail::CountDown(standin::Account::GlobalBlocks);
    return nullptr;
}
