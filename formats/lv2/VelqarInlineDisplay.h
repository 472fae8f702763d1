#pragma once
// Velqar's inline display: the EQ curve as the graph of the editor draws it (the sum of the bands,
// every dynamic band at its current gain), small, for the host's own window.
//
// The curve is read with the graph's response query (Velqar::ComputeDisplayResponse) from what the
// audio side publishes: the coefficients the audio bands run with, a dynamic band's at the gain of
// the last block. The curve of the bands on all channels is drawn, and that of the left, right, mid
// or side channel where a band works on it alone, in the graph's colours.
//
// The picture goes stale when the band settings change (Velqar::BandPictureVersion: edits from the
// editor or the host, automation, presets, state), when a dynamic band's gain moves by more than
// kGainStepDb, and when the processing is bypassed or resumes.

#include "formats/lv2/EqThumbnail.h"
#include "platform/lv2/Lv2InlineDisplay.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

class Velqar;

namespace velqar::lv2 {

class VelqarInlineDisplay final : public iplug::Lv2InlineDisplay {
public:
    /// The smallest move of a dynamic band's gain that asks for a new picture.
    static constexpr double kGainStepDb = 0.05;
    static constexpr int kNumBands = 8;

    VelqarInlineDisplay(Velqar& plug, const LV2_Feature* const* features);

    /// The curves of the last Paint, in their painting order (the bands on all channels last).
    const std::vector<EqThumbnailCurve>& Curves() const { return mCurves; }

private:
    void Paint(unsigned char* pixels, int width, int height, int stride) override;
    bool PictureStale() const noexcept override;
    /// Whether the picture is painted grey: the filters or the whole processing bypassed.
    bool Dimmed() const noexcept;
    /// Reads the curves at width columns.
    void ReadCurves(int width);

    Velqar& mPlug;
    /// kGainStepDb as a ratio of magnitudes.
    const double mGainStep;
    std::vector<EqThumbnailCurve> mCurves;

    // What the last Paint showed (written on the user-interface thread, read on the audio thread).
    std::atomic<bool> mPainted{false};
    std::atomic<uint32_t> mPaintedVersion{0};
    std::atomic<bool> mPaintedDimmed{false};
    std::array<std::atomic<double>, kNumBands> mPaintedGain{};
};

} // namespace velqar::lv2
