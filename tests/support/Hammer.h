#pragma once
// Runs blocks on an audio thread while the calling thread works the plug-in as a host, its editor and
// the user do at the same time: "OS Mode" switches and band drags from the editor, preset recalls,
// state loads, meter and loudness-matcher modes, and resets that set processing up afresh. Used by
// the lock-free tests (AudioThreadWaits.h counts what the audio thread does) and the benchmark.
//
// Nothing waits on time: the audio thread runs at least the given number of blocks and goes on until
// the hammering thread has made the given number of steps; that thread goes on until the audio thread
// is done. How far the two overlap depends on the machine; what the tests check holds for any overlap.

#include "core/Velqar.h"
#include "core/VelqarParams.h"

#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstddef>
#include <functional>
#include <thread>
#include <vector>

namespace velqar_test {

/// The "OS Mode" the blocks start with: its list index (Off, 2x, 4x) and the test's name for it.
struct FactorCase {
    const char* name;
    int osMode;
    double Normalised() const { return osMode / 2.0; }
};
inline constexpr FactorCase kEveryFactor[] = {{"Off", 0}, {"2x", 1}, {"4x", 2}};

/// Block i of a channel's input: a quiet tone that goes on from block to block.
template <typename Sample>
void FillTone(std::vector<Sample>& channel, long block) {
    const long first = block * static_cast<long>(channel.size());
    for (std::size_t k = 0; k < channel.size(); ++k)
        channel[k] = Sample(0.25) * std::sin(Sample(0.05) * static_cast<Sample>(first + static_cast<long>(k)));
}

template <typename Sample>
bool AllFinite(const std::vector<Sample>& channel) {
    for (Sample x : channel)
        if (!std::isfinite(x)) return false;
    return true;
}

struct HammerCounts {
    long blocks = 0;
    long steps = 0;
};

/// block(i) runs block i on a thread named "velqar-audio"; step(i) makes step i on this thread.
template <typename Block, typename Step>
HammerCounts RunHammered(Block&& block, Step&& step, long minBlocks, long minSteps) {
    std::atomic<long> steps{0};
    std::atomic<bool> audioDone{false};
    long blocks = 0;
    std::thread audio([&] {
        pthread_setname_np(pthread_self(), "velqar-audio");
        while (blocks < minBlocks || steps.load() < minSteps) block(blocks++);
        audioDone.store(true);
    });
    long made = 0;
    while (!audioDone.load()) {
        step(made++);
        steps.store(made);
    }
    audio.join();
    return {blocks, made};
}

/// One step of the hammering on the plug-in, as its editor, the user and the host make them; the
/// state load is the format's (loadState), the rest go through the plug-in's own entry points.
inline void HammerStep(Velqar& plug, long i, const std::function<void()>& loadState) {
    const auto fromEditor = [&](int idx, double normalized) {
        plug.BeginInformHostOfParamChangeFromUI(idx);
        plug.SendParameterValueFromUI(idx, normalized);
        plug.EndInformHostOfParamChangeFromUI(idx);
    };
    const int band = static_cast<int>(i % kNumBands);
    switch (i % 8) {
    case 0: // "OS Mode": Off, 2x, 4x in turn
        fromEditor(kos_mode, static_cast<double>((i / 8) % 3) / 2.0);
        break;
    case 1: // a drag of a band's point: frequency and gain in small steps
        plug.BeginInformHostOfParamChangeFromUI(BandParam(band, kFilter_Freq));
        for (int k = 0; k < 6; ++k) {
            plug.SendParameterValueFromUI(BandParam(band, kFilter_Freq), 0.2 + 0.05 * k);
            plug.SendParameterValueFromUI(BandParam(band, kFilter_Gain), 0.3 + 0.06 * k);
        }
        plug.EndInformHostOfParamChangeFromUI(BandParam(band, kFilter_Freq));
        break;
    case 2:
        plug.RecallFactoryPreset(static_cast<int>((i / 8) % 11));
        break;
    case 3:
        if (loadState) loadState();
        break;
    case 4: // type, dynamics and activity of a band
        fromEditor(BandParam(band, kFilter_Type), static_cast<double>((i / 8) % 11) / 10.0);
        fromEditor(BandParam(band, kFilter_Threshold), 0.4);
        fromEditor(BandParam(band, kFilter_Active), 1.0);
        break;
    case 5: // meter modes (their storage) and the loudness matcher
        fromEditor(kMainMeterMode, static_cast<double>((i / 8) % 4) / 3.0);
        fromEditor(kVarnelLiteMode, static_cast<double>((i / 8) % 2));
        break;
    case 6: { // processing set up afresh: a new block size makes every buffer again
        plug.SetBlockSize((i / 8) % 2 == 0 ? 512 : 1024);
        plug.ResetProcessor();
        break;
    }
    default: // the editor's requests
        fromEditor(kMix, static_cast<double>((i / 8) % 5) / 4.0);
        break;
    }
}

} // namespace velqar_test
