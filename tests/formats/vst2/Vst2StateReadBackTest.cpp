// What a host reads of every parameter through getParameter, before it saves a program chunk and
// after it restores it, is the same, whatever random values it set before.

#include "Vst2TestHost.h"

#include "core/Velqar.h"
#include "support/StateReadBack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

using namespace vst2_test;

namespace {

TEST(Vst2StateReadBack, TheHostReadsBackWhatItReadBeforeSaving) {
    // Eight seeds, each with a fresh data home, host and effect, so one seed's state cannot carry
    // into the next.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        velqar_test::TempDataHome home;
        FakeHost fakeHost;
        Effect e;
        ASSERT_NE(e.Record(), nullptr);
        const int n = e->numParams;
        auto setAll = [&](unsigned s) {
            const std::vector<double> values = velqar_test::RandomNormalizedValues(s, n);
            for (int i = 0; i < n; ++i)
                e->setParameter(e.Record(), i, static_cast<float>(values[static_cast<std::size_t>(i)]));
        };
        auto readAll = [&] {
            std::vector<double> reading(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) reading[static_cast<std::size_t>(i)] = e->getParameter(e.Record(), i);
            return reading;
        };

        setAll(seed);
        const std::vector<double> before = readAll();
        void* data = nullptr;
        // Index 1 asks for the program chunk; the bytes are copied at once since the pointer
        // belongs to the plug-in and may not survive the next calls.
        const std::intptr_t size = e.Call(effGetChunk, 1, 0, &data);
        ASSERT_GT(size, 0);
        std::vector<std::uint8_t> chunk(static_cast<const std::uint8_t*>(data),
                                        static_cast<const std::uint8_t*>(data) + size);
        // A second random set with another seed moves the parameters away, so only the restore can
        // bring the earlier readings back.
        setAll(seed + 1000);
        ASSERT_EQ(e.Call(effSetChunk, 1, size, chunk.data()), 1);
        const std::vector<double> after = readAll();

        // One float epsilon, about 1.19e-7, is the tolerance handed to SameAfterRestore, since
        // getParameter answers in float.
        const double floatUnit = std::numeric_limits<float>::epsilon();
        for (int i = 0; i < n; ++i) {
            const iplug::IParam& p = *e.Plug().GetParam(i);
            const auto at = static_cast<std::size_t>(i);
            EXPECT_TRUE(velqar_test::SameAfterRestore(p, before[at], after[at], floatUnit))
                << p.GetName() << ": " << before[at] << " before saving, " << after[at] << " restored";
        }
    }
}

} // namespace
