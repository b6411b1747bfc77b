// The one owner of a zeroed global block (GlobalAlloc): it frees the block
// when it goes, moves but never copies, and counts sizes in elements of T.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

#include "platform/system.h"

namespace vdra {

template <typename T>
class HEAP_BLOCK {
public:
    HEAP_BLOCK() = default;
    HEAP_BLOCK(const HEAP_BLOCK&) = delete;
    HEAP_BLOCK& operator=(const HEAP_BLOCK&) = delete;
    HEAP_BLOCK(HEAP_BLOCK&& other) noexcept : m_block(std::exchange(other.m_block, nullptr)) {}
    HEAP_BLOCK& operator=(HEAP_BLOCK&& other) noexcept {
        if (this != &other) {
            Free();
            m_block = std::exchange(other.m_block, nullptr);
        }
        return *this;
    }
    ~HEAP_BLOCK() { Free(); }

    // A fresh zeroed block of count elements in place of the one held;
    // false (holding none) when the size does not fit or the memory is not
    // there.
    bool Allocate(std::size_t count) {
        Free();
        if (count > SIZE_MAX / sizeof(T)) {
            return false;
        }
        m_block = static_cast<T*>(static_cast<void*>(GlobalAlloc(GPTR, count * sizeof(T))));
        return m_block != nullptr;
    }

    void Free() {
        if (m_block != nullptr) {
            GlobalFree(static_cast<HGLOBAL>(static_cast<void*>(m_block)));
            m_block = nullptr;
        }
    }

    T* Get() const { return m_block; }
    explicit operator bool() const { return m_block != nullptr; }

    // The held pointer itself, for a call that frees the block there and
    // leaves a new one or none; the owner frees whatever it holds at the end.
    T** Slot() { return &m_block; }

private:
    T* m_block = nullptr;
};

}  // namespace vdra
