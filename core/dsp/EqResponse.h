#pragma once

#include "core/dsp/BandProcessor.h"
#include "core/dsp/BiquadSection.h"
#include "core/dsp/CoefficientSet.h"
#include "core/dsp/DynamicSection.h"
#include "core/dsp/SectionCascade.h"

#include <array>
#include <span>

// The EQ display's queries: the magnitude of the band filters in dB at one
// frequency, read from the coefficients the bands run with.

// The command of a response query.
enum SpectrumReponseCommand : int {
    kResponseCurve = 0,      // the EQ curve: sum over the bands of a channel, or one band
    kResponseRangeStart = 1, // lower bound of the range area: the bands at their static gain
    kResponseRangeEnd = 2,   // upper bound: dynamic bands at their gain plus their range
    kResponseBeginRead = 3,  // a group of curve reads begins
    kResponseEndRead = 4,    // the group of curve reads has ended
};

// "OS Mode" index to oversampling factor: 0..8 -> 1, 2, 4, ... 256; any other index -> 1.
int OversamplingFactor(int modeIndex) noexcept;

// Magnitude in dB of one coefficient set at frequency f for the sample rate fs.
double CoefficientSetMagnitudeDb(const CoefficientSet& c, double f, double fs) noexcept;

// Magnitude of a section from its display copy. A negative frequency copies
// the raw coefficients into the display copy and returns 0. The half-angle
// kinds (which run twice per sample) are evaluated at f/2.
double BiquadMagnitudeDb(BiquadSection& section, double f, double fs) noexcept;

// Sum of BiquadMagnitudeDb over the sections the slope index runs; 0 for a
// slope index outside 0..7.
double CascadeMagnitudeDb(SectionCascade& cascade, double f, double fs) noexcept;

double WorkingSetMagnitudeDb(const DynamicSection& section, double f, double fs) noexcept;
double StaticSetMagnitudeDb(const DynamicSection& section, double f, double fs) noexcept;
double RangeSetMagnitudeDb(const DynamicSection& section, double f, double fs) noexcept;

// What the evaluation reads of the plug-in: its two sets of eight bands, the
// host sample rate, the "OS Mode" mirror and four of the band mirrors.
struct EqResponseSource {
    std::span<BandProcessor, 8> audioBands;
    std::span<BandProcessor, 8> displayBands;
    double sampleRate = 44100.0;
    int osMode = 0;
    std::array<int, 8> active{};  // 0 off, 1 static, 2 dynamic
    std::array<int, 8> type{};    // 0..10
    std::array<int, 8> channel{}; // 0 All, 1 Left, 2 Right, 3 Mid, 4 Side
    std::array<int, 8> solo{};
};

// One response query: the magnitude in dB, or 0 for the begin/end commands
// and for a negative frequency (which prepares the display copies that the
// following reads use). band -1 asks for the sum over the bands of the
// channel channelKey; 0..7 for one band.
double EvaluateEqResponse(const EqResponseSource& source, int command, double freq, int channelKey,
                          int band) noexcept;
