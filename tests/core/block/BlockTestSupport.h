#pragma once

#include "core/Velqar.h"
#include "support/SilentEditorView.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

namespace velqar_test {

/// Records what the plug-in asks of the editor.
class RecordingEditorLink : public IVelqarEditorLink {
public:
    struct Push {
        int paramIdx;
        double value;
        bool normalized;
    };
    int captured = -1;
    std::vector<Push> pushes;
    std::vector<int> curveSyncs;
    std::vector<int> messages;
    int controlRefreshes = 0;
    int spectrumApplies = 0;
    int spectrumResets = 0;
    int tooltipCalls = 0;
    bool tooltips = true;

    void PushParamValue(int paramIdx, double value, bool normalized) override {
        pushes.push_back({paramIdx, value, normalized});
    }
    int CapturedParam() const override { return captured; }
    void EnableTooltips(bool enable) override {
        ++tooltipCalls;
        tooltips = enable;
    }
    void ResetSpectrum() override { ++spectrumResets; }
    void RefreshControlStates() override { ++controlRefreshes; }
    void ApplySpectrumSettings() override { ++spectrumApplies; }
    void SyncCurveSwitches(int band) override { curveSyncs.push_back(band); }
    void HandleEditorMessage(int msgId, ParamChangeWork&) override { messages.push_back(msgId); }
};

using Buffers = std::vector<std::vector<double>>;

inline double Sine(double freq, double fs, long i, double amplitude = 1.0) {
    return amplitude * std::sin(2.0 * std::numbers::pi * freq * static_cast<double>(i) / fs);
}

/// Amplitude of the frequency component of x[start, start + length) (a whole number of periods
/// is best).
inline double Amplitude(const std::vector<double>& x, std::size_t start, std::size_t length, double freq,
                        double fs) {
    double re = 0.0, im = 0.0;
    for (std::size_t i = start; i < start + length; ++i) {
        const double w = 2.0 * std::numbers::pi * freq * static_cast<double>(i) / fs;
        re += x[i] * std::cos(w);
        im += x[i] * std::sin(w);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(length);
}

/// One plug-in at 48 kHz, 512-sample blocks, stereo, driven by the in-process host.
class PlugTest : public ::testing::Test {
protected:
    static constexpr double kRate = 48000.0;
    static constexpr int kBlock = 512;

    void SetUp() override {
        ASSERT_TRUE(host.Create());
        host.Setup(kRate, kBlock, 2, 2);
    }

    Velqar& Plug() { return host.Plug(); }
    iplug::IParam& P(int idx) { return *Plug().GetParam(idx); }
    VelqarSettings& S() { return Plug().Settings(); }

    /// Host automation with a plain value.
    void Automate(int idx, double plain) { host.Automate(idx, P(idx).ToNormalized(plain)); }
    /// An editor control changing a parameter (plain value).
    void FromEditor(int idx, double plain) {
        Plug().SendParameterValueFromUI(idx, P(idx).ToNormalized(plain));
    }
    /// A preset or state restore of one parameter.
    void FromPreset(int idx, double plain) {
        P(idx).Set(plain);
        Plug().OnParamChange(idx, iplug::kPresetRecall, -1);
    }

    /// Opens an editor that shows nothing and installs a recording link.
    std::shared_ptr<RecordingEditorLink> OpenEditor() {
        Plug().SetEditorFactory([] { return std::make_unique<SilentEditorView>(); });
        Plug().SetEditorLayout([](iplug::IEditorView&) {});
        Plug().OpenEditor(nullptr);
        auto link = std::make_shared<RecordingEditorLink>();
        Plug().SetEditorLink(link);
        return link;
    }

    /// Processes n samples in host blocks of at most kBlock; returns the outputs.
    Buffers Run(const Buffers& in, int n, int block = kBlock) {
        const int nOut = Plug().NOutChansConnected();
        Buffers result(static_cast<std::size_t>(nOut), std::vector<double>(static_cast<std::size_t>(n)));
        Buffers chunkIn(in.size()), chunkOut;
        for (int done = 0; done < n; done += block) {
            const int len = std::min(block, n - done);
            for (std::size_t c = 0; c < in.size(); ++c)
                chunkIn[c].assign(in[c].begin() + done, in[c].begin() + done + len);
            host.Process(chunkIn, chunkOut, len);
            for (int c = 0; c < nOut; ++c)
                std::copy(chunkOut[static_cast<std::size_t>(c)].begin(),
                          chunkOut[static_cast<std::size_t>(c)].end(),
                          result[static_cast<std::size_t>(c)].begin() + done);
        }
        return result;
    }

public:
    /// Channels of n samples, each filled by f(channel, i).
    template <typename F> static Buffers Make(int channels, int n, F f) {
        Buffers b(static_cast<std::size_t>(channels), std::vector<double>(static_cast<std::size_t>(n)));
        for (int c = 0; c < channels; ++c)
            for (int i = 0; i < n; ++i) b[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = f(c, i);
        return b;
    }

protected:
    /// Band b (0-based) on as a static peak band.
    void StaticPeak(int band, double freq, double gainDb) {
        Automate(BandParam(band, kFilter_Type), 1);
        Automate(BandParam(band, kFilter_Freq), freq);
        Automate(BandParam(band, kFilter_Gain), gainDb);
        Automate(BandParam(band, kFilter_Active), 1);
    }

    TempDataHome home;
    TestHost host;
};

} // namespace velqar_test
