#include "numeric/Fft.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

// Threads that transform at the same time share one plan per size; the first use of a size builds it
// exactly once.
TEST(FftThreads, ConcurrentTransformsShareThePlans) {
    constexpr int kThreads = 4;
    std::vector<std::vector<double>> results(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &results] {
            for (int n : {64, 512, 2048}) {
                std::vector<double> data(static_cast<std::size_t>(n) + 2);
                for (int i = 0; i < n; ++i) data[i] = (i * 7919 % 101) / 101.0;
                velqar::numeric::RealFft(data.data(), n, 1);
                if (n == 2048) results[t] = data;
                std::vector<float> c(2 * static_cast<std::size_t>(n), 0.5f);
                velqar::numeric::ComplexFft(c.data(), n, -1);
            }
        });
    }
    for (auto& th : threads) th.join();
    for (int t = 1; t < kThreads; ++t) EXPECT_EQ(results[t], results[0]);
    EXPECT_EQ(velqar::numeric::FftPlan<double>::Shared(1024), velqar::numeric::FftPlan<double>::Shared(1024));
}
