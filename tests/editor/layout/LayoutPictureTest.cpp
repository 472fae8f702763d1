// The whole editor drawn by the cairo back end, with a programme processed into the analyser and two
// active bands, compared with the reference pictures kept in the tree. Set VELQAR_UPDATE_SNAPSHOTS=1 to
// write new references (then look at them before committing).
#include "support/TestPaths.h"
#include "support/ReferencePicture.h"
#include "tests/editor/layout/LayoutFixture.h"

#include "platform/graphics/IGraphicsCairo.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

namespace {

using iplug::igraphics::IGraphics;
using iplug::igraphics::IGraphicsCairo;

// A short deterministic programme: a bass line with harmonics, a three-note chord, a hi-hat of filtered
// noise on the off-beats and a quiet noise floor, slightly different in the two channels.
class Programme {
public:
    explicit Programme(double rate) : mRate(rate) {}

    void Fill(std::vector<std::vector<double>>& in, int nFrames) {
        in.assign(2, std::vector<double>(static_cast<size_t>(nFrames)));
        constexpr double twoPi = 2.0 * std::numbers::pi;
        const double bassNotes[] = {55.0, 55.0, 73.42, 65.41};
        for (int i = 0; i < nFrames; ++i, ++mSample) {
            const double t = static_cast<double>(mSample) / mRate;
            const double beat = t * 2.0; // 120 beats a minute
            const double bass = bassNotes[static_cast<int>(beat / 2.0) % 4];
            const double phaseInBeat = beat - std::floor(beat);
            const double bassEnv = std::exp(-3.0 * phaseInBeat);
            double s = 0.0;
            for (int h = 1; h <= 6; ++h) s += 0.25 / h * std::sin(twoPi * bass * h * t) * bassEnv;
            for (double f : {220.0, 277.18, 329.63}) s += 0.06 * std::sin(twoPi * f * t + f);
            s += 0.03 * std::sin(twoPi * 2637.0 * t) * (0.5 + 0.5 * std::sin(twoPi * 0.5 * t));
            const double noise = Noise();
            mHat = 0.6 * (noise - mHatLast) + 0.4 * mHat; // a crude high-pass
            mHatLast = noise;
            const double hatEnv = phaseInBeat > 0.5 ? std::exp(-30.0 * (phaseInBeat - 0.5)) : 0.0;
            s += 0.25 * mHat * hatEnv + 0.004 * noise;
            in[0][static_cast<size_t>(i)] = s;
            in[1][static_cast<size_t>(i)] = 0.9 * s + 0.004 * Noise();
        }
    }

private:
    double Noise() {
        mSeed = mSeed * 1664525u + 1013904223u;
        return static_cast<double>(mSeed >> 8) / static_cast<double>(1u << 24) * 2.0 - 1.0;
    }
    double mRate;
    int64_t mSample = 0;
    uint32_t mSeed = 12345u;
    double mHat = 0.0, mHatLast = 0.0;
};

struct LayoutPicture : velqar_test::LayoutFixture {
    // Two active bands: band 2 a dynamic low shelf lifting the bass, band 5 a static peak cutting the
    // upper mids; band 2 is the chosen band.
    void SetUpBands() {
        const double plain[][2] = {
            {BandParam(1, kFilter_Active), 2},        {BandParam(1, kFilter_Gain), 5.0},
            {BandParam(1, kFilter_Threshold), -30.0}, {BandParam(1, kFilter_Ratio), 3.0},
            {BandParam(4, kFilter_Active), 1},        {BandParam(4, kFilter_Gain), -6.0},
            {BandParam(4, kFilter_Q), 1.4},           {kCurrentFilterNr, 1},
        };
        for (const auto& p : plain) Automate(static_cast<int>(p[0]), p[1]);
    }

    // Processes about three seconds, running the idle tick after every 1024 samples.
    void RunProgramme() {
        Programme programme(48000.0);
        std::vector<std::vector<double>> in, out;
        for (int block = 0; block < 280; ++block) {
            programme.Fill(in, 512);
            host.Process(in, out, 512);
            if (block % 2 == 1) Plug().OnIdleTick();
        }
        Plug().OnIdleTick();
    }

    // Processes half a second of silence, running the idle tick after every 1024 samples.
    void RunSilence() {
        std::vector<std::vector<double>> in(2, std::vector<double>(512)), out;
        for (int block = 0; block < 48; ++block) {
            host.Process(in, out, 512);
            if (block % 2 == 1) Plug().OnIdleTick();
        }
        Plug().OnIdleTick();
    }

    void CompareWithReference(IGraphics& graphics, const std::string& name) {
        auto* g = dynamic_cast<IGraphicsCairo*>(&graphics);
        ASSERT_NE(g, nullptr);
        g->Draw();
        velqar_test::CompareWithReferencePicture(g->GetSurface(), std::filesystem::path(velqar_test::SourceDir()) /
                                                                      "tests" / "editor" / "reference" /
                                                                      name);
    }
};

TEST_F(LayoutPicture, DesignSizeMatchesTheReference) {
    SetUpBands();
    IGraphics& g = Open(1364, 734);
    RunProgramme();
    CompareWithReference(g, "editor_1364x734.png");
}

TEST_F(LayoutPicture, LargeSizeMatchesTheReference) {
    SetUpBands();
    IGraphics& g = Open(2000, 1000);
    RunProgramme();
    CompareWithReference(g, "editor_2000x1000.png");
}

// The picture velqar-host's snapshot of the editor is compared with: the same bands with band 1 chosen,
// silence played.
TEST_F(LayoutPicture, DesignSizeInSilenceMatchesTheReference) {
    SetUpBands();
    Automate(kCurrentFilterNr, 0);
    IGraphics& g = Open(1364, 734);
    RunSilence();
    CompareWithReference(g, "editor_1364x734_silence.png");
}

} // namespace
