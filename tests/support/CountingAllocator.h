#pragma once
// Replaces the program's global allocation functions with ones that count, while counting is on,
// every allocation and free. Include it in exactly one file of a test program.

#include <atomic>
#include <cstdlib>
#include <new>

namespace velqar_test {
inline std::atomic<bool> gCounting{false};
inline std::atomic<long> gAllocations{0};
inline std::atomic<long> gFrees{0};

/// Counts the allocations and frees made during its life.
class AllocationCount {
public:
    AllocationCount() {
        gAllocations = 0;
        gFrees = 0;
        gCounting = true;
    }
    ~AllocationCount() { gCounting = false; }
    AllocationCount(const AllocationCount&) = delete;
    AllocationCount& operator=(const AllocationCount&) = delete;
    long Allocations() const { return gAllocations.load(); }
    long Frees() const { return gFrees.load(); }
};

inline void* Allocate(std::size_t size) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

inline void* AllocateAligned(std::size_t size, std::align_val_t align) {
    if (gCounting.load(std::memory_order_relaxed)) gAllocations.fetch_add(1, std::memory_order_relaxed);
    void* p = nullptr;
    if (posix_memalign(&p, static_cast<std::size_t>(align), size == 0 ? 1 : size) == 0) return p;
    throw std::bad_alloc();
}

// Kept out of line so that the compiler does not pair the free with a new above.
__attribute__((noinline)) inline void Free(void* p) noexcept {
    if (p != nullptr && gCounting.load(std::memory_order_relaxed)) gFrees.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
} // namespace velqar_test

void* operator new(std::size_t size) {
    return velqar_test::Allocate(size);
}
void* operator new[](std::size_t size) {
    return velqar_test::Allocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return velqar_test::AllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return velqar_test::AllocateAligned(size, align);
}
void operator delete(void* p) noexcept {
    velqar_test::Free(p);
}
void operator delete[](void* p) noexcept {
    velqar_test::Free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    velqar_test::Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    velqar_test::Free(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    velqar_test::Free(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    velqar_test::Free(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    velqar_test::Free(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    velqar_test::Free(p);
}

