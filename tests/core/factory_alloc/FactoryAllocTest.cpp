// Allocation failures at every point of construction: the factory answers null, releases its
// lock and leaks nothing (the leak checker of the sanitizer build confirms the last part).

#include "core/Velqar.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<long> gFailAfter{-1}; // allocations left before one fails; -1: never

void* Allocate(std::size_t size) {
    long left = gFailAfter.load(std::memory_order_relaxed);
    if (left >= 0) {
        if (left == 0) throw std::bad_alloc();
        gFailAfter.store(left - 1, std::memory_order_relaxed);
    }
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

TEST(FactoryAllocation, EveryFailedAllocationGivesNull) {
    velqar_test::TempDataHome home;
    // Build the process-wide tables once, so that each round fails inside the instance.
    ASSERT_NE(CreateVelqarInstance(iplug::InstanceInfo{}), nullptr);

    int failures = 0;
    for (long n = 0;; ++n) {
        gFailAfter = n;
        std::unique_ptr<Velqar> plug =
            CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST2, nullptr});
        gFailAfter = -1;
        if (plug) {
            EXPECT_EQ(plug->NParams(), 164);
            break;
        }
        ++failures;
        ASSERT_LT(n, 100000) << "construction never completed";
    }
    EXPECT_GT(failures, 100);
    RecordProperty("failures", failures);
    // The lock was released every time: creation still works.
    EXPECT_NE(CreateVelqarInstance(iplug::InstanceInfo{}), nullptr);
}
