#include "core/dsp/EqResponse.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <mutex>
#include <thread>

// The audio thread runs eight dynamic bands under the main lock while the
// user-interface thread draws curves (begin read, preparation, curve, range
// bounds, end read), reads the band meters and resets them, and a host
// thread reconfigures bands (the audio set under the lock, the display set
// outside it). Run under ThreadSanitizer this must stay quiet; the curves
// must stay finite and plausible throughout.
TEST(BandThreads, AudioProcessingWhileCurvesAreRead) {
    struct Plugin {
        std::array<BandProcessor, 8> audio;
        std::array<BandProcessor, 8> display;
        std::mutex mainLock;
    };
    auto p = std::make_unique<Plugin>();
    const double fs = 48000;
    const auto configure = [&](BandProcessor& b, int i, double gain) {
        b.Configure(-30, 3, 1, 50, -12, i % 3 == 2 ? BandProcessor::kHighShelf : i % 3, 100.0 * (i + 1), 1.0,
                    gain);
    };
    for (int i = 0; i < 8; ++i) {
        for (BandProcessor* b : {&p->audio[i], &p->display[i]}) {
            b->Prepare(fs);
            configure(*b, i, 3.0);
        }
    }
    p->audio[7].Configure(-30, 3, 1, 50, -12, BandProcessor::kLowCut24, 40, 0.7, 0);
    p->display[7].Configure(-30, 3, 1, 50, -12, BandProcessor::kLowCut24, 40, 0.7, 0);

    EqResponseSource src{p->audio, p->display};
    src.sampleRate = fs;
    src.active = {2, 2, 2, 2, 2, 2, 2, 1};
    src.type = {0, 1, 2, 0, 1, 2, 0, BandProcessor::kLowCut24};

    std::atomic<bool> stop{false};
    std::thread audio([&] {
        double phase = 0.0;
        for (int block = 0; block < 400; ++block) {
            std::lock_guard<std::mutex> lock(p->mainLock);
            for (int i = 0; i < 64; ++i) {
                phase += 0.05;
                double x = std::sin(phase) * (block % 2 ? 1.0 : 0.01), y = x;
                for (auto& b : p->audio) {
                    b.ProcessSample(x, y, x, y, 0, false, false, true);
                    x = b.OutputA();
                    y = b.OutputB();
                }
            }
        }
        stop.store(true);
    });
    std::thread host([&] {
        for (int n = 0; !stop.load(); ++n) {
            const int i = n % 7;
            {
                std::lock_guard<std::mutex> lock(p->mainLock);
                configure(p->audio[i], i, 3.0 + (n % 5));
            }
            configure(p->display[i], i, 3.0 + (n % 5));
            std::this_thread::yield();
        }
    });
    bool finite = true;
    double meters = 0.0;
    int reads = 0;
    // At least a few rounds of reads whenever the audio thread finishes.
    while (reads < 8 || !stop.load()) {
        EvaluateEqResponse(src, kResponseBeginRead, 0, 0, 0);
        for (int cmd : {kResponseCurve, kResponseRangeStart, kResponseRangeEnd}) {
            EvaluateEqResponse(src, kResponseCurve, -1, 0, -1);
            for (double f = 20; f < 20000; f *= 1.5) {
                const double v = EvaluateEqResponse(src, cmd, f, 0, -1);
                finite = finite && std::isfinite(v) && std::fabs(v) < 300.0;
            }
        }
        EvaluateEqResponse(src, kResponseCurve, -1, 0, 3);
        finite = finite && std::isfinite(EvaluateEqResponse(src, kResponseCurve, 500, 0, 3));
        EvaluateEqResponse(src, kResponseEndRead, 0, 0, 0);
        for (const auto& b : p->audio)
            meters += b.DetectorLevel() + b.DetectorHold().HeldValue() + b.GainReductionMeter() +
                      b.GainReductionHold().HeldValue() + b.DetectorMaximum() + b.GainPeak();
        if (++reads % 4 == 0)
            for (auto& b : p->audio) b.ResetState();
    }
    audio.join();
    host.join();
    EXPECT_TRUE(finite);
    EXPECT_TRUE(std::isfinite(meters));
    EXPECT_GT(reads, 0);
}
