#include "platform/dsp/CDSPResampler24_44k.h"

#include "platform/dsp/BlockHalfRateStages.h"
#include "platform/dsp/EquirippleLowpass.h"
#include "platform/dsp/FirstStepTaps.h"
#include "platform/dsp/KaiserLowpass.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace r8b {

namespace {

constexpr int kMaxRatioLog2 = 8;

// log2 of dst / src when it is a whole power of two within range, else a value out of range.
int RatioLog2(double src, double dst) {
    if (!(src > 0.0) || !(dst > 0.0) || !std::isfinite(src) || !std::isfinite(dst)) return kMaxRatioLog2 + 1;
    const double l = std::log2(dst / src);
    const double r = std::round(l);
    if (std::fabs(l - r) > 1e-9) return kMaxRatioLog2 + 1;
    return static_cast<int>(r);
}

// Taps of step s (1 = next to the lower rate) of a cascade, in units of the
// lower rate: the first step passes up to pass and stops from 0.5. A later
// step, at the output rate 2^s, only has to remove the images of [0, 0.5],
// which start at 2^(s-1) - 0.5; with its pass band taken up to 0.5 it is a
// half-band filter (cut-off at a quarter of its rate, every other tap zero).
//
// The first step, by far the longest, is an equal-ripple design: its pass band
// deviates at most kPassDeviation from 1 (so an up-and-down pair reproduces the
// pass band to better than -100 dB) while the stop band keeps the full
// attenuation; that takes about an eighth fewer taps than a windowed sinc.
// The half-band steps are Kaiser-windowed sincs, which keep the zero taps.
constexpr double kPassDeviation = 2e-6;

std::vector<double> StageTaps(int s, double transBand, double atten) {
    const double rate = std::ldexp(1.0, s);
    const double pass = s == 1 ? 0.5 * (1.0 - transBand / 100.0) : 0.5;
    const double stop = std::ldexp(1.0, s - 1) - 0.5;
    // Step s's delay (length - 1) / 2 is a multiple of 2^(s-1) samples of its
    // higher rate, so that the delays of all steps add up to whole samples of
    // the lower rate.
    if (s == 1) {
        std::vector<double> taps = StoredFirstStepTaps(transBand, atten, kPassDeviation);
        if (taps.empty()) taps = DesignEquirippleLowpass(pass / rate, stop / rate, kPassDeviation, atten, 2);
        return taps;
    }
    return DesignKaiserLowpass(pass / rate, stop / rate, atten, 1 << s);
}

// Long filters run in the frequency domain, in blocks of P samples at the
// step's lower rate: P = 64 for polyphase branches up to 255 taps, else 128.
// Such a step withholds 2P more samples at its higher rate than its filter
// delay. Longer blocks cost less per sample (each block reads the whole
// filter's spectra once) but delay more; at 44.1 and 48 kHz these keep an
// up-and-down pair within about a millisecond of its delay with blocks of half
// the length and the windowed-sinc filters. Short filters (the later steps of a
// cascade) stay in direct form.
constexpr int kBlockFromBranchLength = 96;

int PartitionFor(int branchLength) {
    return branchLength < 256 ? 64 : 128;
}

std::unique_ptr<HalfRateStage> MakeStage(const std::vector<double>& taps, bool up) {
    const int branch = static_cast<int>(taps.size() + 1) / 2;
    if (branch >= kBlockFromBranchLength) {
        const int partition = PartitionFor(branch);
        if (up) return std::make_unique<BlockInterpolator2x>(taps, partition);
        return std::make_unique<BlockDecimator2x>(taps, partition);
    }
    if (up) return std::make_unique<Interpolator2x>(taps);
    return std::make_unique<Decimator2x>(taps);
}

} // namespace

CDSPResampler24_44k::CDSPResampler24_44k(double srcSampleRate, double dstSampleRate, int maxInLen,
                                         double reqTransBand, double reqAtten, EDSPFilterPhaseResponse) {
    mMaxInLen = std::max(1, maxInLen);
    const int log2 = RatioLog2(srcSampleRate, dstSampleRate);
    mValid = std::abs(log2) <= kMaxRatioLog2;
    mRatioLog2 = mValid ? log2 : 0;
    const double transBand = std::clamp(reqTransBand, 0.5, 45.0);
    const int steps = std::abs(mRatioLog2);

    std::size_t scratch = 0;
    std::size_t output = static_cast<std::size_t>(mMaxInLen);
    for (int s = 1; s <= steps; ++s) {
        const std::vector<double> taps = StageTaps(s, transBand, reqAtten);
        mStageLengths.push_back(static_cast<int>(taps.size()));
        if (mRatioLog2 > 0)
            mStages.push_back(MakeStage(taps, true));
        else
            mStages.insert(mStages.begin(), MakeStage(taps, false));
    }
    if (mRatioLog2 > 0) {
        // Step s writes at most 2^s * l samples.
        output = static_cast<std::size_t>(mMaxInLen) << steps;
        scratch = output / 2;
    } else if (mRatioLog2 < 0) {
        // A decimator writes at most n / 2 + 1 samples for n in.
        std::size_t n = static_cast<std::size_t>(mMaxInLen);
        for (int s = 0; s < steps; ++s) {
            n = n / 2 + 1;
            if (s + 1 < steps) scratch = std::max(scratch, n);
        }
        output = n;
    }
    mScratchA.assign(scratch, 0.0);
    mScratchB.assign(scratch, 0.0);
    mOutput.assign(output, 0.0);
}

void CDSPResampler24_44k::clear() noexcept {
    for (auto& s : mStages) s->Clear();
}

std::vector<int> CDSPResampler24_44k::getStageDelays() const {
    std::vector<int> d;
    for (const auto& s : mStages) d.push_back(s->Delay());
    if (mRatioLog2 < 0) std::reverse(d.begin(), d.end());
    return d;
}

int CDSPResampler24_44k::process(const double* ip, int l, double*& op0) noexcept {
    op0 = mOutput.data();
    if (!mValid || l < 0 || l > mMaxInLen) return -1;
    if (mRatioLog2 == 0) {
        if (l > 0) std::memcpy(mOutput.data(), ip, static_cast<std::size_t>(l) * sizeof(double));
        return l;
    }

    // Ping-pong through the scratch buffers; the last step writes the output.
    const std::size_t steps = mStages.size();
    const double* in = ip;
    int n = l;
    for (std::size_t s = 0; s < steps; ++s) {
        double* out = s + 1 == steps ? mOutput.data() : (s % 2 == 0 ? mScratchA.data() : mScratchB.data());
        n = mStages[s]->Process(in, n, out);
        in = out;
    }
    return n;
}

} // namespace r8b
