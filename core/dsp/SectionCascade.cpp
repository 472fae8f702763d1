/*
 * Drives the five biquad sections of a cut filter. DesignCut designs section 0 as the first-order
 * stage and section 1 as the second-order stage, then copies section 1's design into sections 2 to
 * 4. It records the slope index both as the running value and as a shared display value.
 * CopyDesign takes all of this from another cascade. ProcessPair runs two cascades over two
 * channel blocks, one section at a time, when both slopes match.
 */
#include "core/dsp/SectionCascade.h"

namespace {
struct SlopeEntry {
    int count;
    int sections[4];
};
// Worked row: slope 5 has count 3, so ProcessPair passes the whole blocks through sections 1, 2
// and 3 in that order.
constexpr SlopeEntry kSlopeTable[8] = {{1, {0}},       {1, {1}},       {2, {0, 1}},       {2, {1, 2}},
                                       {3, {0, 1, 2}}, {3, {1, 2, 3}}, {4, {0, 1, 2, 3}}, {4, {1, 2, 3, 4}}};
} // namespace

int SectionCascade::RunCount(int slope) noexcept {
    // A count of 0 for an out-of-range slope makes ProcessPair zero both blocks, which matches the
    // 0.0 from Process's default branch.
    return slope >= 0 && slope < 8 ? kSlopeTable[slope].count : 0;
}

int SectionCascade::RunSection(int slope, int i) noexcept {
    return kSlopeTable[slope].sections[i];
}

void SectionCascade::Reset() noexcept {
    for (auto& s : mSections) s.Reset();
}

void SectionCascade::DesignCut(int direction, double freq, double gainDb, double q, double fs,
                               int slope) noexcept {
    mSlope.Set(slope);
    mRunSlope = slope;
    if (direction != kLowCut && direction != kHighCut) return;
    const int first = direction == kLowCut ? BiquadSection::kHighPass1 : BiquadSection::kLowPass1HalfAngle;
    const int second =
        direction == kLowCut ? BiquadSection::kMatchedHighPass : BiquadSection::kMatchedLowPass;
    mSections[0].Design(first, freq, gainDb, q, fs);
    // The four second-order sections share one design.
    mSections[1].Design(second, freq, gainDb, q, fs);
    for (std::size_t i = 2; i < kSections; ++i) mSections[i].CopyDesign(mSections[1]);
}

void SectionCascade::CopyDesign(const SectionCascade& from) noexcept {
    mSlope.Set(from.mRunSlope);
    mRunSlope = from.mRunSlope;
    for (std::size_t i = 0; i < kSections; ++i) mSections[i].CopyDesign(from.mSections[i]);
}

void SectionCascade::ProcessPair(SectionCascade& other, double* a, double* b, int n) noexcept {
    // With different slopes the two cascades do not run the same sections, so each channel falls
    // back to per-sample Process.
    if (mRunSlope != other.mRunSlope) {
        for (int i = 0; i < n; ++i) a[i] = Process(a[i]);
        for (int i = 0; i < n; ++i) b[i] = other.Process(b[i]);
        return;
    }
    const int count = RunCount(mRunSlope);
    if (count == 0) {
        for (int i = 0; i < n; ++i) a[i] = b[i] = 0.0;
        return;
    }
    // A section's outputs depend only on its inputs and state: each section can take the whole
    // block before the next.
    for (int k = 0; k < count; ++k) {
        const std::size_t s = static_cast<std::size_t>(RunSection(mRunSlope, k));
        BiquadSection::ProcessPair(mSections[s], other.mSections[s], a, b, n);
    }
}
