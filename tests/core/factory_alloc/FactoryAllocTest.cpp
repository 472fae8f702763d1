// Allocation failures at every point of construction: the factory answers null, releases its
// lock and leaks nothing (the leak checker of the sanitizer build confirms the last part).

#include "core/Velqar.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>
#include <algorithm>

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

namespace {

// How many allocations one complete construction makes.
long CountConstructionAllocations() {
    constexpr long kPlenty = 1L << 40;
    gFailAfter = kPlenty;
    std::unique_ptr<Velqar> plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST2, nullptr});
    const long used = kPlenty - gFailAfter.load();
    gFailAfter = -1;
    return plug ? used : -1;
}

} // namespace

TEST(FactoryAllocation, FailedAllocationsThroughoutConstructionGiveNull) {
    velqar_test::TempDataHome home;
    // Build the process-wide tables once, so that each round fails inside the instance.
    ASSERT_NE(CreateVelqarInstance(iplug::InstanceInfo{}), nullptr);

    const long total = CountConstructionAllocations();
    ASSERT_GT(total, 100);

    // Every one of the first and last allocations, and evenly spread points in between: each
    // phase of construction fails at least once without building thousands of instances.
    std::vector<long> points;
    for (long n = 0; n < total; ++n) {
        const bool edge = n < 200 || n >= total - 50;
        if (edge || n % std::max(1L, total / 400) == 0) points.push_back(n);
    }
    int failures = 0;
    for (long n : points) {
        gFailAfter = n;
        std::unique_ptr<Velqar> plug =
            CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST2, nullptr});
        gFailAfter = -1;
        // Either no instance, or (where the failed allocation was one construction can do
        // without, such as reading an optional file) a complete one.
        if (plug) {
            EXPECT_EQ(plug->NParams(), 164) << "allocation " << n << " of " << total;
        } else {
            ++failures;
        }
        if (n < 200) {
            EXPECT_EQ(plug, nullptr) << "allocation " << n << " failed, yet an instance came back";
        }
    }
    EXPECT_GT(failures, 300);
    // With one allocation more than construction needs, it completes.
    gFailAfter = total;
    std::unique_ptr<Velqar> plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST2, nullptr});
    gFailAfter = -1;
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(plug->NParams(), 164);
    RecordProperty("allocations", static_cast<int>(total));
    // The lock was released every time: creation still works.
    EXPECT_NE(CreateVelqarInstance(iplug::InstanceInfo{}), nullptr);
}
