#pragma once
// The plug-in side of a spectrum display's band link for tests and benchmarks: eight bands of values
// held in plain arrays, and the link that points the display at them.

#include "spectrum/SpectrumBandLink.h"

#include <array>

namespace velqar_test {

struct SpectrumBandStore {
    std::array<SharedValue<int>, 8> active{}, type{}, channel{}, solo{};
    std::array<SharedValue<double>, 8> gain{}, freq{}, q{}, level{}, threshold{};
    std::array<std::array<SharedValue<double>, 2>, 8> reduction{}; // reading, held reading
    std::array<std::array<float, 4>, 8> rects{};

    // The link over these values, with the gesture message; the parameter numbers are left unset.
    SpectrumBandLink Link(int currentBand) {
        SpectrumBandLink l;
        l.notifyMessage = 181;
        l.currentBand = currentBand;
        l.bandCount = 8;
        l.active = {active.data()};
        l.type = {type.data()};
        l.gain = {gain.data()};
        l.freq = {freq.data()};
        l.q = {q.data()};
        l.channel = {channel.data()};
        l.solo = {solo.data()};
        l.level = {level.data()};
        l.threshold = {threshold.data()};
        l.grReading = {&reduction[0][0], 2};
        l.grHeld = {&reduction[0][1], 2};
        l.handleRects = rects.data();
        return l;
    }
};

} // namespace velqar_test
