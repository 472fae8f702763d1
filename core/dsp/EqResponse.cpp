/*
 * Answers the EQ display's queries for the magnitude in dB at one frequency. EvaluateEqResponse
 * picks a path by command. Begin and end toggle the audio bands' display-read flag. A negative
 * frequency refreshes display copies instead of measuring. Otherwise one band (0..7, from the
 * display bands) or the sum over the taking-part bands of one channel is evaluated. Every
 * measuring path ends in CoefficientSetMagnitudeDb at the oversampled rate, and sums of dB over
 * sections and bands multiply their magnitudes.
 */
#include "core/dsp/EqResponse.h"

#include <algorithm>
#include <cmath>
#include <numbers>

int OversamplingFactor(int modeIndex) noexcept {
    // Indices 0..8 map to 2^index, e.g. 3 gives 8; anything else falls back to no oversampling.
    if (modeIndex < 0 || modeIndex > 8) return 1;
    return 1 << modeIndex;
}

double CoefficientSetMagnitudeDb(const CoefficientSet& c, double f, double fs) noexcept {
    // s = sin(pi f / fs), so m = 4 sin²(w/2) with w = 2 pi f / fs, and n and d are |B(e^jw)|² and
    // |A(e^jw)|² written in m alone. At f = 0, m = 0 and the result is 20 log10|sb/sa|; at f =
    // fs/2, m = 4 and n reduces to (b0 - b1 + b2)².
    const double s = std::sin(f / (fs * 0.5) * std::numbers::pi * 0.5);
    const double m = 4.0 * s * s;
    const double sb = c.b0 + c.b1 + c.b2;
    const double sa = c.a0 + c.a1 + c.a2;
    const double n = sb * sb + m * (c.b0 * c.b2 * m - (c.b1 * (c.b0 + c.b2) + 4.0 * c.b0 * c.b2));
    const double d = sa * sa + m * (c.a0 * c.a2 * m - (c.a1 * (c.a0 + c.a2) + 4.0 * c.a0 * c.a2));
    // Both squared magnitudes are floored at 1e-24, so a zero of either gives -240 dB rather than
    // an infinite value; 10 log10 of a squared magnitude is 20 log10 of the magnitude.
    return 10.0 * std::log10(std::max(n, 1e-24)) - 10.0 * std::log10(std::max(d, 1e-24));
}

double BiquadMagnitudeDb(BiquadSection& section, double f, double fs) noexcept {
    // A negative frequency is a refresh request: the display copy takes the current coefficients
    // and nothing is measured.
    if (f < 0.0) {
        section.RefreshDisplayCopy();
        return 0.0;
    }
    const int kind = section.GetKind();
    // These kinds run twice per sample, so their response at f is that of their coefficients at
    // f/2.
    if (kind == BiquadSection::kLowPassHalfAngle || kind == BiquadSection::kLowPass1HalfAngle) f = f / 2.0;
    return CoefficientSetMagnitudeDb(section.DisplayCopy(), f, fs);
}

double CascadeMagnitudeDb(SectionCascade& cascade, double f, double fs) noexcept {
    // Only the sections the slope selects are summed: RunCount(k) of them, mapped by RunSection.
    const int k = cascade.Slope();
    const int n = SectionCascade::RunCount(k);
    double sum = 0.0;
    for (int i = 0; i < n; ++i)
        sum += BiquadMagnitudeDb(cascade.Section(SectionCascade::RunSection(k, i)), f, fs);
    return sum;
}

double WorkingSetMagnitudeDb(const DynamicSection& section, double f, double fs) noexcept {
    return CoefficientSetMagnitudeDb(section.WorkingSet(), f, fs);
}

double StaticSetMagnitudeDb(const DynamicSection& section, double f, double fs) noexcept {
    return CoefficientSetMagnitudeDb(section.StaticSet(), f, fs);
}

double RangeSetMagnitudeDb(const DynamicSection& section, double f, double fs) noexcept {
    return CoefficientSetMagnitudeDb(section.RangeSet(), f, fs);
}

double EvaluateEqResponse(const EqResponseSource& src, int command, double freq, int channelKey,
                          int band) noexcept {
    if (command == kResponseBeginRead || command == kResponseEndRead) {
        // Each audio band's display-read flag is set by the begin command and cleared by the end
        // command.
        for (auto& b : src.audioBands) b.SetDisplayRead(command == kResponseBeginRead);
        return 0.0;
    }

    // The filters run at the oversampled rate, e.g. osMode 2 at 48000 Hz gives fs = 192000.
    const double fs = OversamplingFactor(src.osMode) * src.sampleRate;
    const bool anySolo = std::any_of(src.solo.begin(), src.solo.end(), [](int s) { return s != 0; });
    // A band takes part when active; while any band is soloed, only soloed active bands do.
    const auto takesPart = [&](int b) {
        const auto i = static_cast<std::size_t>(b);
        return src.active[i] > 0 && (!anySolo || src.solo[i] > 0);
    };
    const bool curveCommand =
        command == kResponseCurve || command == kResponseRangeStart || command == kResponseRangeEnd;

    if (band >= 0) {
        // One band is read from the display bands and its channel is not checked; out-of-range
        // indices, bands not taking part and the begin/end commands give 0.
        if (band > 7 || !takesPart(band) || !curveCommand) return 0.0;
        BandProcessor& d = src.displayBands[static_cast<std::size_t>(band)];
        if (BandProcessor::IsCutType(d.GetType())) return CascadeMagnitudeDb(d.Cascade(0), freq, fs);
        return BiquadMagnitudeDb(d.DetectorFilter(0), freq, fs);
    }
    // Only -1 asks for the sum; any other negative band gives 0.
    if (band != -1) return 0.0;

    double sum = 0.0;
    for (int b = 0; b < 8; ++b) {
        if (!takesPart(b)) continue;
        const auto i = static_cast<std::size_t>(b);
        BandProcessor& a = src.audioBands[i];
        BandProcessor& d = src.displayBands[i];
        const bool audioCut = BandProcessor::IsCutType(a.GetType());
        const bool displayCut = BandProcessor::IsCutType(d.GetType());

        // A negative frequency refreshes every taking-part band, before the channel test, and adds
        // nothing. Where the mirrored type is a cut type, each set's cascade is refreshed if that
        // set currently runs as cut.
        if (freq < 0.0) {
            if (BandProcessor::IsCutType(src.type[i])) {
                if (audioCut) CascadeMagnitudeDb(a.Cascade(0), freq, fs);
                if (displayCut) CascadeMagnitudeDb(d.Cascade(0), freq, fs);
            } else if (displayCut) {
                CascadeMagnitudeDb(d.Cascade(0), freq, fs);
            } else {
                BiquadMagnitudeDb(d.DetectorFilter(0), freq, fs);
            }
            continue;
        }
        // Channel 0 (All) counts for every channelKey.
        if (src.channel[i] != channelKey && src.channel[i] != 0) continue;

        switch (command) {
        // The curve follows the audio bands: the cut cascade or the live section's working
        // coefficients.
        case kResponseCurve:
            sum += audioCut ? CascadeMagnitudeDb(a.Cascade(0), freq, fs)
                            : WorkingSetMagnitudeDb(a.LiveDisplaySection(), freq, fs);
            break;
        // The lower bound comes from the display bands at their static coefficients.
        case kResponseRangeStart:
            sum += displayCut ? CascadeMagnitudeDb(d.Cascade(0), freq, fs)
                              : StaticSetMagnitudeDb(d.AudioSection(0), freq, fs);
            break;
        case kResponseRangeEnd:
            // Dynamic bands (active 2) reach their range set; static bands end on the same static
            // set they start from.
            if (displayCut)
                sum += CascadeMagnitudeDb(d.Cascade(0), freq, fs);
            else if (src.active[i] == 2)
                sum += RangeSetMagnitudeDb(d.AudioSection(0), freq, fs);
            else
                sum += StaticSetMagnitudeDb(d.AudioSection(0), freq, fs);
            break;
        default:
            break;
        }
    }
    return sum;
}
