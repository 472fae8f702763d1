// The audio-thread paths allocate nothing: the global allocation functions of
// this test program count their calls while those paths run.

#include "core/dsp/LevelMeter.h"
#include "core/dsp/LoudnessMatcher.h"
#include "core/dsp/MainMeterFeed.h"
#include "core/dsp/Oversampler.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <vector>

namespace {
// Incremented by each call to the replaced operator new. The test compares its value just before
// and just after the audio-thread loop.
std::atomic<long> gAllocations{0};

// Kept out of line so that the compiler does not pair the free with the new above.
__attribute__((noinline)) void Release(void* p) noexcept {
    std::free(p);
}
} // namespace

// Replaces the global throwing new for the whole test program, so any allocation on the measured
// paths is counted. A zero size is rounded to one byte so malloc returns a usable pointer, and a
// failed malloc throws as the standard requires.
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    Release(p);
}
// The sized delete is replaced too, so that sized deallocation also returns memory from the
// counting new through free.
void operator delete(void* p, std::size_t) noexcept {
    Release(p);
}

TEST(NoAllocation, AudioPathsAllocateNothing) {
    Oversampler os;
    os.Build(4, 4, 44100.0, 256, 4, 2, 2);
    LevelMeter m1, m2;
    PeakHold c1, c2;
    m1.SetMode(LevelMeter::kEbuShortTerm, 44100.0);
    m2.SetMode(LevelMeter::kVu, 44100.0);
    MainMeters meters{m1, m2, c1, c2};
    LoudnessMatcher matcher;
    matcher.Setup(LoudnessMatcher::kSlow, 100, 44100.0, 12.0);
    std::vector<double> in(256);
    for (int i = 0; i < 256; ++i) in[static_cast<std::size_t>(i)] = std::sin(0.1 * i);

    // Read only after every Build, SetMode and Setup has run, so allocations made during setup are
    // not counted.
    const long before = gAllocations.load();
    for (int block = 0; block < 20; ++block) {
        // 256 is the built block size; 1 and 100 vary the lengths within it, since UpConvert
        // refuses anything longer.
        for (const int n : {256, 1, 100}) {
            int count = 0;
            for (int ch = 0; ch < 4; ++ch) count = os.UpConvert(ch, in.data(), n);
            for (int ch = 0; ch < 2; ++ch) {
                // Identity bands: the oversampled input is copied into each output channel's
                // buffer before down conversion.
                std::copy(os.UpOutput(ch), os.UpOutput(ch) + count, os.OutputBuffer(ch));
                os.DownConvert(ch, count);
            }
            for (int i = 0; i < n; ++i) {
                meters.FeedInput(MainMeters::kInOut, in[static_cast<std::size_t>(i)], 0.0);
                meters.FeedOutput(MainMeters::kInOut, in[static_cast<std::size_t>(i)], 0.0);
                matcher.Process(in[static_cast<std::size_t>(i)], 0.0, 0.5, 0.0, true);
            }
            for (const int channelMode :
                 {MainMeters::kInOut, MainMeters::kInMidSide, MainMeters::kOutLeftRight}) {
                meters.FeedInputBlock(channelMode, in.data(), in.data(), n);
                meters.FeedOutputBlock(channelMode, in.data(), in.data(), n);
            }
        }
        // Reset requests and the factor changes below fall inside the counted region, so their
        // handling on the audio side must not allocate either.
        m1.RequestReset();
    }
    os.SetFactor(2); // a factor change only resets
    os.SetFactor(4);
    EXPECT_EQ(gAllocations.load() - before, 0);
}
