/*
 * Turns a band's settings and rate into coefficients and filter designs, redesigning only the
 * parts whose inputs changed. Compare picks those parts, and Design computes them and then records
 * the settings for the next comparison. CopyFrom takes another design whole, so a design made on
 * one thread can be handed to another.
 */
#include "core/dsp/BandDesign.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace {

// ln 10 / 20, so exp(dB * kDbToGain) equals 10^(dB/20); for example, 6 dB gives about 1.995.
constexpr double kDbToGain = std::numbers::ln10 / 20.0;

// Indexed by band type. Rows 0 to 2 are not cuts (direction -1); rows 4 to 6 and 8 to 10 differ
// only in slope index.
constexpr BandDesign::TypeDesign kTypeDesigns[11] = {
    {BiquadSection::kMatchedLowPass, 0.0, -1, 0},  {BiquadSection::kMatchedBandPass, 1.0, -1, 0},
    {BiquadSection::kMatchedHighPass, 2.0, -1, 0}, {BiquadSection::kHighPass, 3.0, 0, 0},
    {BiquadSection::kHighPass, 4.0, 0, 1},         {BiquadSection::kHighPass, 4.0, 0, 3},
    {BiquadSection::kHighPass, 4.0, 0, 7},         {BiquadSection::kLowPass, 5.0, 1, 0},
    {BiquadSection::kLowPass, 6.0, 1, 1},          {BiquadSection::kLowPass, 6.0, 1, 3},
    {BiquadSection::kLowPass, 6.0, 1, 7},
};

// Compares bit patterns, so -0.0 and 0.0 count as different, and two NaNs with the same pattern
// count as equal.
bool Differs(double a, double b) noexcept {
    return std::bit_cast<std::uint64_t>(a) != std::bit_cast<std::uint64_t>(b);
}

// A ratio below 1 negates the range, so the dynamic section is designed with the opposite sign.
double SignedRange(const BandDesign::Settings& s) noexcept {
    return s.ratio < 1.0 ? -s.rangeDb : s.rangeDb;
}

} // namespace

BandDesign::TypeDesign BandDesign::DesignOfType(int type) noexcept {
    if (type >= 0 && type <= 10) return kTypeDesigns[type];
    return {-1, -1.0, -1, 0};
}

BandDesign::Changes BandDesign::Compare(const Settings& next, const Settings& last, bool known) noexcept {
    // Without a known last design, every part counts as changed.
    const auto changed = [&](double Settings::*field) { return !known || Differs(next.*field, last.*field); };
    Changes c{};
    c.freq = changed(&Settings::freq);
    c.thresholdOrRatio = changed(&Settings::thresholdDb) || changed(&Settings::ratio);
    c.attack = changed(&Settings::attackMs);
    c.release = changed(&Settings::releaseMs);
    c.range = changed(&Settings::rangeDb);
    c.gain = changed(&Settings::gainDb);
    // Shape also follows freq, so a frequency change redesigns the cascade and detector. Dynamic
    // follows shape, gain and the signed range, so moving the ratio across 1 redesigns it even
    // when the range is unchanged.
    c.shape = !known || next.type != last.type || c.freq || changed(&Settings::q);
    c.dynamic = c.shape || c.gain || Differs(SignedRange(next), SignedRange(last));
    return c;
}

void BandDesign::Design(const Settings& s, double fs) {
    // Designs made at another rate are made again whole.
    const bool known = mValid && !Differs(fs, mFs);
    const Changes c = Compare(s, mSettings, known);
    // A new rate re-prepares the dynamic section before it is designed.
    if (!known) {
        mFs = fs;
        dynamic.Prepare(fs);
    }
    if (!known || c.freq || c.thresholdOrRatio || c.attack || c.release || c.range || c.dynamic)
        if (auto observer = sObserver.load(std::memory_order_acquire)) observer();

    // Example: freq 1000 at fs 48000 gives 10^(-1/48), about 0.953.
    if (c.freq) smoothing = std::pow(10.0, -s.freq / fs);
    if (c.thresholdOrRatio) {
        threshold = std::pow(10.0, s.thresholdDb / 20.0);
        ratio = s.ratio;
        // With ratio 2, slopeExponent is -0.5 and kneeFactor is the square root of the threshold.
        slopeExponent = 1.0 / s.ratio - 1.0;
        kneeFactor = 1.0 * std::pow(threshold, 1.0 - 1.0 / s.ratio);
    }
    // Zero milliseconds gives coefficient 0 (instant); 10 ms at 48000 gives exp(-1/480), about
    // 0.998.
    if (c.attack) attackCoefficient = s.attackMs == 0.0 ? 0.0 : std::exp(-1.0 / (s.attackMs / 1000.0 * fs));
    if (c.release) releaseCoefficient = s.releaseMs == 0.0 ? 0.0 : std::exp(-1.0 / (s.releaseMs / 1000.0 * fs));
    if (c.range) {
        rangeLimit = std::pow(10.0, s.rangeDb / 20.0);
        rangeLimitInverse = 1.0 / rangeLimit;
    }

    // A design frequency at or above half the processing rate would make the
    // filters unstable (low host rates without oversampling).
    const double f = std::min(s.freq, 0.499 * fs);
    const TypeDesign d = DesignOfType(s.type);
    if (c.shape) {
        if (d.cutDirection >= 0) cascade.DesignCut(d.cutDirection, f, 0.0, s.q, fs, d.cutSlope);
        detector.Design(d.detectorKind, f, 0.0, s.q, fs);
    }
    if (c.dynamic) dynamic.Design(d.dynamicMode, f, s.q, s.gainDb, SignedRange(s));
    if (c.gain) staticGain = std::exp(s.gainDb * kDbToGain);

    // Stored only after every part is designed, so the next Compare measures against these
    // settings.
    mSettings = s;
    mValid = true;
}

void BandDesign::CopyFrom(const BandDesign& from) {
    smoothing = from.smoothing;
    threshold = from.threshold;
    ratio = from.ratio;
    slopeExponent = from.slopeExponent;
    kneeFactor = from.kneeFactor;
    attackCoefficient = from.attackCoefficient;
    releaseCoefficient = from.releaseCoefficient;
    rangeLimit = from.rangeLimit;
    rangeLimitInverse = from.rangeLimitInverse;
    staticGain = from.staticGain;
    cascade.CopyDesign(from.cascade);
    detector.CopyDesign(from.detector);
    // The dynamic section is re-prepared only when its rate differs, before its design is copied.
    if (Differs(dynamic.SampleRate(), from.dynamic.SampleRate())) dynamic.Prepare(from.dynamic.SampleRate());
    dynamic.CopyDesign(from.dynamic);
    mSettings = from.mSettings;
    mFs = from.mFs;
    mValid = from.mValid;
}
