// A spectrum display on the recording back end with eight bands of its own and a response callback that
// notes every query in the drawing log, between the drawing calls.
#pragma once

#include "platform/graphics/GraphicsTestSupport.h"
#include "platform/graphics/IGraphicsRecorder.h"
#include "spectrum/IVSpectrumControlExt.h"
#include "support/SpectrumBandStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velqar::test {

using namespace iplug::igraphics;

// The plug-in side of the band link: eight bands, with band 1's Mode, Type and Channel parameters.
struct FakeBands : velqar_test::SpectrumBandStore {
    FakeBands() {
        for (size_t i = 0; i < 8; ++i) {
            active[i] = 1;
            type[i] = 1;
            freq[i] = 50.0 * std::pow(2.0, static_cast<double>(i));
            q[i] = 1.0;
            level[i] = -144.0;
        }
    }
    SpectrumBandLink Link(int currentBand) {
        SpectrumBandLink l = SpectrumBandStore::Link(currentBand);
        l.typeParam = 14;
        l.channelParam = 15;
        l.modeParam = 13;
        return l;
    }
};

struct DisplayFixture : ::testing::Test {
    RecordingDelegate plug;
    std::unique_ptr<IGraphicsRecorder> g;
    FakeBands bands;
    IVSpectrumControlExt* d = nullptr;
    int queries = 0;
    // What the response callback answers (dB) for the curve and the two range bounds.
    float curveDb = 0.f, rangeStartDb = 0.f, rangeEndDb = 0.f;
    // When set, the curve's answer (dB) at a frequency instead of curveDb.
    std::function<float(float)> curveAt;

    static constexpr IRECT kBounds{92, 84, 1266, 428};

    DisplayFixture() { Build(1.f, true); }

    void Build(float scale, bool withLink, int currentBand = 2) {
        g = std::make_unique<IGraphicsRecorder>(plug, 1364, 734, scale);
        SpectrumBandLink link = bands.Link(currentBand);
        auto response = [this](Velqar*, SpectrumReponseCommand cmd, float f, float, int key, int band) {
            ++queries;
            char buf[96];
            std::snprintf(buf, sizeof(buf), "response %d %g %d %d", static_cast<int>(cmd), f, key, band);
            g->Note(buf);
            if (cmd == kResponseCurve && curveAt && f > 0.f) return curveAt(f);
            return cmd == kResponseRangeStart ? rangeStartDb : cmd == kResponseRangeEnd ? rangeEndDb : curveDb;
        };
        d = g->Attach(std::make_unique<IVSpectrumControlExt>(
                          1, kBounds, std::vector<int>{118, 117, 159, 119, 123}, response, nullptr, nullptr,
                          withLink ? &link : nullptr, nullptr, "IVSpectrumControlQV1", DEFAULT_STYLE, true, false,
                          48000.f, 4096),
                      6);
        d->SetTargetAndDrawRECTs(kBounds);
    }

    std::vector<DrawOp> Paint() { return g->DrawControl(*d); }

    static std::vector<DrawOp> Only(const std::vector<DrawOp>& ops, const std::string& op) {
        std::vector<DrawOp> out;
        for (const DrawOp& o : ops)
            if (o.op == op) out.push_back(o);
        return out;
    }
    static std::vector<std::string> Texts(const std::vector<DrawOp>& ops) {
        std::vector<std::string> out;
        for (const DrawOp& o : ops)
            if (o.op == "Text") out.push_back(o.text);
        return out;
    }
    static int Count(const std::vector<DrawOp>& ops, const std::string& op) {
        int n = 0;
        for (const DrawOp& o : ops) n += o.op == op;
        return n;
    }
    static bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

    const IRECT& P() const { return d->PlotRect(); }
    // Independent of the display: x of a frequency for the default frequency view (10 Hz to 24 kHz).
    float DefaultX(double f) const {
        return static_cast<float>((std::log10(f) - 1.0) / (std::log10(24000.0) - 1.0) * P().W());
    }
};

} // namespace velqar::test
