#pragma once

#include "core/dsp/BiquadSection.h"
#include "core/dsp/SharedValue.h"

#include <array>

// A cut filter of 6 to 48 dB per octave: one first-order section (0) and four
// second-order sections (1 to 4), of which the slope index selects the ones
// that run:
//   k: 0 -> 0, 1 -> 1, 2 -> 0,1, 3 -> 1,2, 4 -> 0,1,2, 5 -> 1,2,3, 6 -> 0..3, 7 -> 1..4.
// Any other slope index makes the cascade output 0.
class SectionCascade {
public:
    static constexpr int kSections = 5;
    enum Direction : int { kLowCut = 0, kHighCut = 1 };

    SectionCascade() { Reset(); }

    // Clears all five sections (state, coefficients, display copies; kind 0).
    void Reset() noexcept;
    // Designs all five sections for a low cut (direction 0) or high cut
    // (direction 1) and stores the slope index; any other direction designs
    // nothing (the slope index is still stored).
    void DesignCut(int direction, double freq, double gainDb, double q, double fs, int slope) noexcept;
    // Takes another cascade's designs and slope index (the state stays).
    void CopyDesign(const SectionCascade& from) noexcept;

    double Process(double x) noexcept {
        BiquadSection* s = mSections.data();
        switch (mRunSlope) {
        case 0:
            return s[0].Process(x);
        case 1:
            return s[1].Process(x);
        case 2:
            return s[1].Process(s[0].Process(x));
        case 3:
            return s[2].Process(s[1].Process(x));
        case 4:
            return s[2].Process(s[1].Process(s[0].Process(x)));
        case 5:
            return s[3].Process(s[2].Process(s[1].Process(x)));
        case 6:
            return s[3].Process(s[2].Process(s[1].Process(s[0].Process(x))));
        case 7:
            return s[4].Process(s[3].Process(s[2].Process(s[1].Process(x))));
        default:
            return 0.0;
        }
    }

    // Process on a[i] and, with the other cascade, on b[i] for each i < n, in place: the same
    // outputs and states, the two channels side by side and one section at a time.
    void ProcessPair(SectionCascade& other, double* a, double* b, int n) noexcept;

    int Slope() const noexcept { return mSlope.Get(); }
    int SecondOrderCount() const noexcept { return 4; }
    const BiquadSection& Section(int i) const noexcept { return mSections[static_cast<std::size_t>(i)]; }
    BiquadSection& Section(int i) noexcept { return mSections[static_cast<std::size_t>(i)]; }

    // Number of sections that a slope index runs and the i-th of them; an
    // index outside 0..7 runs none.
    static int RunCount(int slope) noexcept;
    static int RunSection(int slope, int i) noexcept;

private:
    std::array<BiquadSection, kSections> mSections;
    SharedValue<int> mSlope{0};
    int mRunSlope = 0;
};
