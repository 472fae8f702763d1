#include "tools/velqar-host/DemoSignal.h"

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace vhost {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

class Noise {
public:
    double Next() {
        mState ^= mState << 13;
        mState ^= mState >> 17;
        mState ^= mState << 5;
        return static_cast<double>(mState) / 2147483648.0 - 1.0;
    }

private:
    std::uint32_t mState = 0x9E3779B9u;
};

// A two-pole resonator (band-pass) at f Hz with quality q.
class Resonator {
public:
    Resonator(double f, double q, double fs) {
        const double w = kTwoPi * f / fs;
        const double alpha = std::sin(w) / (2.0 * q);
        const double a0 = 1.0 + alpha;
        mB0 = alpha / a0;
        mA1 = -2.0 * std::cos(w) / a0;
        mA2 = (1.0 - alpha) / a0;
    }
    double Process(double x) {
        const double y = mB0 * x - mB0 * mX2 - mA1 * mY1 - mA2 * mY2;
        mX2 = mX1;
        mX1 = x;
        mY2 = mY1;
        mY1 = y;
        return y;
    }

private:
    double mB0 = 0, mA1 = 0, mA2 = 0, mX1 = 0, mX2 = 0, mY1 = 0, mY2 = 0;
};

// An envelope that rises in `attack` seconds and decays exponentially with time constant `decay`.
double Envelope(double t, double attack, double decay) {
    if (t < 0.0) return 0.0;
    if (t < attack) return t / attack;
    return std::exp(-(t - attack) / decay);
}

} // namespace

AudioData MakeDemoSignal() {
    const double fs = kDemoSampleRate;
    const auto n = static_cast<std::size_t>(kDemoSeconds * fs);
    AudioData data;
    data.sampleRate = kDemoSampleRate;
    data.format = SF_FORMAT_WAV | SF_FORMAT_PCM_24;
    data.channels.assign(2, std::vector<double>(n, 0.0));

    Noise noise;
    Resonator sibilance(5600.0, 2.0, fs);
    Resonator sibilanceLow(4000.0, 3.0, fs);
    double hatPrev = 0.0, snareLow = 0.0, voiceLow = 0.0, kickPhase = 0.0, bassPhase = 0.0, voicePhase = 0.0;
    const double bassNotes[] = {55.0, 55.0, 73.42, 82.41}; // A1 A1 D2 E2, 0.75 s each
    const double sibilantStarts[] = {1.25, 2.75, 4.25, 5.5};

    for (std::size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) / fs;
        const double white = noise.Next();

        // Kick on every beat (120 bpm): a falling sine sweep.
        const double kt = std::fmod(t, 0.5);
        const double kickFreq = 45.0 + 105.0 * std::exp(-kt / 0.03);
        kickPhase += kTwoPi * kickFreq / fs;
        const double kick = 0.55 * std::sin(kickPhase) * Envelope(kt, 0.001, 0.12);

        // Snare on beats 2 and 4: noise with some body.
        const double st = std::fmod(t + 0.5, 1.0);
        snareLow += 0.2 * (white - snareLow);
        const double snare = 0.3 * (white - 0.5 * snareLow) * Envelope(st, 0.0005, 0.09);

        // Hi-hat on eighth notes: high-passed noise, short.
        const double ht = std::fmod(t, 0.25);
        const double hat = 0.12 * (white - hatPrev) * Envelope(ht, 0.0005, 0.02);
        hatPrev = white;

        // Bass line with a soft attack, two harmonics.
        const double note = bassNotes[static_cast<std::size_t>(t / 0.75) % 4];
        bassPhase += kTwoPi * note / fs;
        const double bt = std::fmod(t, 0.75);
        const double bass =
            0.32 * (std::sin(bassPhase) + 0.3 * std::sin(2.0 * bassPhase)) * Envelope(bt, 0.01, 0.5);

        // A sung tone with vibrato: a filtered sawtooth.
        voicePhase += (220.0 + 3.0 * std::sin(kTwoPi * 5.5 * t)) / fs;
        voicePhase -= std::floor(voicePhase);
        voiceLow += 0.08 * ((2.0 * voicePhase - 1.0) - voiceLow);
        const double voiceGate = 0.5 - 0.5 * std::cos(kTwoPi * std::fmod(t, 1.5) / 1.5);
        const double voice = 0.2 * voiceLow * voiceGate;

        // Sibilant "s" sounds: band-passed noise bursts around 4 to 8 kHz.
        double sGate = 0.0;
        for (double s0 : sibilantStarts) {
            const double u = (t - s0) / 0.2;
            if (u > 0.0 && u < 1.0) sGate = std::max(sGate, std::sin(std::numbers::pi * u));
        }
        const double ess = (2.4 * sibilance.Process(white) + 1.2 * sibilanceLow.Process(white)) * sGate;

        data.channels[0][i] = kick + snare + 0.7 * hat + bass + voice + ess;
        data.channels[1][i] = kick + 0.9 * snare + 1.0 * hat + bass + voice + 0.95 * ess;
    }

    double peak = 0.0;
    for (const auto& ch : data.channels)
        for (double v : ch) peak = std::max(peak, std::fabs(v));
    const double gain = peak > 0.0 ? std::pow(10.0, -1.0 / 20.0) / peak : 1.0;
    for (auto& ch : data.channels)
        for (double& v : ch) v *= gain;
    return data;
}

} // namespace vhost
