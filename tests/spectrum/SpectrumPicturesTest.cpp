// Reference pictures of the display drawn by the cairo back end: analyser curves with the EQ, the
// spectrogram, and a selected dynamic band with its gauge and read-out. Set VELQAR_UPDATE_SNAPSHOTS=1
// to write new references (then look at them before committing).
#include "support/TestPaths.h"
#include "DisplayFixture.h"
#include "support/ReferencePicture.h"

#include "editor/EditorStyles.h"
#include "platform/graphics/IControls.h"
#include "platform/graphics/IGraphicsCairo.h"

#include <cairo.h>

#include <complex>
#include <cstdlib>
#include <filesystem>

using namespace velqar::test;

namespace {

constexpr float kRate = 48000.f;

// The EQ of the bands from their analog prototypes (peaking bands), in dB.
float BandResponse(const FakeBands& b, int command, float f, int band) {
    // A command of 3 or more, or a negative frequency, gives a flat 0 dB response.
    if (command >= 3 || f < 0) return 0.f;
    double sum = 0.0;
    for (size_t i = 0; i < 8; ++i) {
        // A band of 0 or more keeps that one band alone; bands whose active value is 0 never add
        // anything.
        if ((band >= 0 && static_cast<int>(i) != band) || b.active[i] == 0) continue;
        // Under command 2 a dynamic band (active 2) is drawn 9 dB below its gain: band 3 at +5 dB
        // gives -4 dB.
        const double g = command == 2 && b.active[i] == 2 ? b.gain[i] - 9.0 : b.gain[i].Get();
        // Here A = 10^(g/40) and w is the frequency over the band's centre, so w = 1 at the
        // centre.
        const double A = std::pow(10.0, g / 40.0), w = f / b.freq[i];
        const std::complex<double> s(0.0, w);
        // At w = 1, s*s + 1 cancels and h = (jA/q)/(j/(Aq)) = A², so the centre sits at
        // 20·log10(A²) = g dB; far from the centre h tends to 1 (0 dB).
        const std::complex<double> h = (s * s + s * (A / b.q[i]) + 1.0) / (s * s + s / (A * b.q[i]) + 1.0);
        // The bands are in series, so their dB values add.
        sum += 20.0 * std::log10(std::abs(h));
    }
    return static_cast<float>(sum);
}

struct PictureTest : ::testing::Test {
    RecordingDelegate plug;
    FakeBands bands;
    IGraphicsCairo g{plug, 640, 320, 1.f};
    IVSpectrumControlExt* d = nullptr;

    PictureTest() {
        velqar::editor::UseEmbeddedResources(g);
        velqar::editor::LoadEditorFonts(g);
        g.LoadFont("Roboto-Regular", "Roboto-Regular.ttf");
        for (size_t i = 0; i < 8; ++i) {
            // Odd bands get +5 dB and even ones -4 dB; the channels cycle 0 to 4.
            bands.gain[i] = i % 2 ? 5.0 : -4.0;
            bands.channel[i] = static_cast<int>(i % 5);
        }
        // Band 6 is off and adds nothing to the curves.
        bands.active[6] = 0;
        g.AttachControl(std::make_unique<IPanelControl>(IRECT(0, 0, 640, 320), IColor(255, 25, 26, 29)));
        SpectrumBandLink link = bands.Link(3);
        // The lambda reads the fixture's bands at each call, so a test's edits of the bands show
        // in what is drawn.
        auto response = [this](Velqar*, SpectrumReponseCommand cmd, float f, float, int, int band) {
            return BandResponse(bands, cmd, f, band);
        };
        d = g.Attach(std::make_unique<IVSpectrumControlExt>(1, IRECT(0, 0, 640, 320), std::vector<int>{}, response,
                                                            nullptr, nullptr, &link, nullptr, "IVSpectrumControlQV1",
                                                            velqar::editor::kSpectrumStyle, true, false, kRate, 4096),
                     6);
        d->SetTargetAndDrawRECTs(IRECT(0, 0, 640, 320));
        d->SetChannelColor(0, IColor(255, 70, 70, 70));
        d->SetChannelColor(1, IColor(255, 100, 127, 100));
        d->SetChannelColor(2, IColor(255, 100, 100, 127));
        d->Settings().grid = true;
    }

    // Frames of a programme: a low partial, a high one that rises over time, and noise (post louder).
    void Feed(int frames, bool paintEach) {
        SpectrumDataFrame frame;
        frame.Complete(kRate);
        uint64_t noise = 7;
        for (int n = 0; n < frames; ++n) {
            // The high partial rises a semitone per frame: n = 12 gives 1600 Hz, n = 24 gives 3200
            // Hz.
            const float high = 800.f * std::pow(2.f, static_cast<float>(n) / 12.f);
            for (int c = 0; c < 3; ++c)
                for (int i = 0; i < SpectrumDataFrame::kSamples; ++i) {
                    // A 64-bit linear congruential step from the fixed seed 7, so every run draws
                    // the same noise.
                    noise = noise * 6364136223846793005ull + 1442695040888963407ull;
                    // Time runs on across frames, so each sine continues without a jump at a
                    // frame's edge.
                    const float t = static_cast<float>(n * SpectrumDataFrame::kSamples + i) / kRate;
                    // The top 24 bits over 2^24 lie in [0, 1), so the noise is centred at 0 within
                    // ±0.0015. The high partial grows with the channel: 0.03, 0.06, 0.09.
                    frame.samples[c][i] = 0.3f * std::sin(6.2831853f * 110.f * t) +
                                          0.03f * static_cast<float>(c + 1) * std::sin(6.2831853f * high * t) +
                                          0.003f * (static_cast<float>(noise >> 40) / 16777216.f - 0.5f);
                }
            d->OnMsgFromDelegate(0, sizeof(frame), &frame);
            // With paintEach, a draw follows each frame; otherwise only the final state is drawn.
            if (paintEach) g.Draw();
        }
    }

    void Compare(const char* name) {
        // The surface is drawn first so that it holds the current state before the comparison.
        g.Draw();
        velqar_test::CompareWithReferencePicture(g.GetSurface(), std::filesystem::path(velqar_test::SourceDir()) /
                                                                     "tests" / "spectrum" / "reference" /
                                                                     name);
    }
};

} // namespace

TEST_F(PictureTest, AnalyserCurvesWithTheEq) {
    auto& s = d->Settings();
    s.showChannel = {true, false, true};
    s.showMax = true;
    s.showDelta = true;
    s.showCurve = {true, true, true, false, false};
    d->SelectAnalyzerChannels();
    // After 24 frames the high partial has reached 800·2^(23/12), about 3 kHz.
    Feed(24, false);
    Compare("analyser_curves.png");
}

TEST_F(PictureTest, Spectrogram) {
    auto& s = d->Settings();
    s.showChannel = {false, false, true};
    s.showSpectrogram = true;
    s.spectrogramColorSet = 4;
    s.showFilterResponse = false;
    d->SelectAnalyzerChannels();
    d->ApplySpectrogramTimes();
    // After 48 frames the high partial has reached about 12 kHz.
    Feed(48, true);
    Compare("spectrogram.png");
}

TEST_F(PictureTest, SelectedDynamicBandWithItsGaugeAndReadout) {
    // Active 2 makes band 3 dynamic, and its level of -20 dB lies 10 dB above its threshold.
    bands.active[3] = 2;
    bands.level[3] = -20.0;
    bands.threshold[3] = -30.0;
    bands.reduction[3] = {-7.0, -10.0};
    auto& s = d->Settings();
    s.showEqInfo = true;
    s.showCurve = {true, false, false, false, false};
    s.eqCheatSheet = 2;
    // Band 3's handle is held under the pointer, so it is drawn as the selected band.
    d->Gesture().pointerDown = 1;
    d->Gesture().bandUnderPointer = 3;
    d->Pointer() = {false, false, false, true, 420.f, 120.f};
    Compare("selected_dynamic_band.png");
}
