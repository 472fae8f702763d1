#pragma once

// The band-pass with which the user auditions one frequency: the bilinear
// transform of e*s / (s^2 + e*s + 1) centred on the listen frequency, with an
// output gain.
class ListenFilter {
public:
    // width: relative bandwidth (e = 0.999 * width + 0.001); level in dB.
    void Design(double width, double freq, double levelDb, double fs) noexcept;
    // Clears the state and sets the output gain to 1.
    void Clear() noexcept;

    double Process(double x) noexcept {
        const double w = mB0 * x - mA1 * mW1 - mA2 * mW2;
        const double d = w - mW2;
        const double y = mGain * d;
        mW2 = mW1;
        mW1 = w;
        mLastW = w;
        mLastDiff = d;
        return y;
    }

    double Bandwidth() const noexcept { return mE; }
    double WarpFactor() const noexcept { return mK; }
    double Gain() const noexcept { return mGain; }

private:
    double mE = 0.001, mK = 0.0, mN = 1.0;
    double mA1 = 0.0, mA2 = 0.0, mB0 = 0.0;
    double mGain = 1.0;
    double mW1 = 0.0, mW2 = 0.0, mLastW = 0.0, mLastDiff = 0.0;
};
