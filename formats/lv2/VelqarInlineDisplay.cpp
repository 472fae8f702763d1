#include "formats/lv2/VelqarInlineDisplay.h"

#include "core/Velqar.h"
#include "core/dsp/EqResponse.h"

#include <cmath>

namespace velqar::lv2 {

namespace {

/// The graph's curve colours by channel key: all, left, right, mid, side.
constexpr std::array<std::array<uint8_t, 3>, 5> kCurveColours{{
    {245, 186, 43},
    {170, 170, 255},
    {255, 170, 170},
    {255, 255, 170},
    {170, 255, 170},
}};

} // namespace

VelqarInlineDisplay::VelqarInlineDisplay(Velqar& plug, const LV2_Feature* const* features)
    : Lv2InlineDisplay(features), mPlug(plug), mGainStep(std::pow(10.0, kGainStepDb / 20.0)) {
    for (auto& gain : mPaintedGain) gain.store(1.0, std::memory_order_relaxed);
}

bool VelqarInlineDisplay::Dimmed() const noexcept {
    return mPlug.GetBypassed() || mPlug.Settings().filterBypass.Get() > 0;
}

void VelqarInlineDisplay::ReadCurves(int width) {
    const VelqarSettings& s = mPlug.Settings();
    // The bands on all channels always; a channel of its own where a band works on it.
    std::array<bool, 5> shown{true, false, false, false, false};
    for (int b = 0; b < kNumBands; ++b) {
        const auto i = static_cast<std::size_t>(b);
        const int channel = s.bandChannelMode[i].Get();
        if (s.bandActive[i].Get() > 0 && channel > 0 && channel < 5) shown[static_cast<std::size_t>(channel)] = true;
    }
    constexpr std::array<int, 5> kOrder{1, 2, 3, 4, 0};
    std::size_t count = 0;
    for (const int key : kOrder) {
        if (!shown[static_cast<std::size_t>(key)]) continue;
        if (mCurves.size() == count) mCurves.emplace_back();
        EqThumbnailCurve& curve = mCurves[count++];
        curve.rgb = kCurveColours[static_cast<std::size_t>(key)];
        curve.fill = key == 0;
        curve.db.resize(static_cast<std::size_t>(width));
        // A negative frequency takes the coefficients for the reads that follow.
        Velqar::ComputeDisplayResponse(&mPlug, kResponseCurve, -1.0, key, -1);
        for (int x = 0; x < width; ++x)
            curve.db[static_cast<std::size_t>(x)] =
                Velqar::ComputeDisplayResponse(&mPlug, kResponseCurve, EqThumbnail::FrequencyOfColumn(x, width), key, -1);
    }
    mCurves.resize(count);
}

void VelqarInlineDisplay::Paint(unsigned char* pixels, int width, int height, int stride) {
    // The query designs the display bands that waited for it (a new version) as the read begins.
    Velqar::ComputeDisplayResponse(&mPlug, kResponseBeginRead, -1.0, 0, -1);
    // What is about to be shown is noted before it is read: a change meanwhile makes a new picture.
    mPaintedVersion.store(mPlug.BandPictureVersion(), std::memory_order_relaxed);
    for (int b = 0; b < kNumBands; ++b)
        mPaintedGain[static_cast<std::size_t>(b)].store(mPlug.BandCurrentGain(b), std::memory_order_relaxed);
    const bool dimmed = Dimmed();
    mPaintedDimmed.store(dimmed, std::memory_order_relaxed);
    mPainted.store(true, std::memory_order_release);

    ReadCurves(width);
    Velqar::ComputeDisplayResponse(&mPlug, kResponseEndRead, -1.0, 0, -1);
    EqThumbnail::Paint(pixels, width, height, stride, mCurves, dimmed);
}

bool VelqarInlineDisplay::PictureStale() const noexcept {
    if (!mPainted.load(std::memory_order_acquire)) return true;
    if (mPlug.BandPictureVersion() != mPaintedVersion.load(std::memory_order_relaxed)) return true;
    if (Dimmed() != mPaintedDimmed.load(std::memory_order_relaxed)) return true;
    // A gain step of kGainStepDb either way, as a ratio of the magnitudes.
    const double step = mGainStep;
    for (int b = 0; b < kNumBands; ++b) {
        const double now = std::fabs(mPlug.BandCurrentGain(b));
        const double shown = std::fabs(mPaintedGain[static_cast<std::size_t>(b)].load(std::memory_order_relaxed));
        if (now > shown * step || now * step < shown) return true;
    }
    return false;
}

} // namespace velqar::lv2
