// Test doubles for the editor layer: a plug-in side that records what the editor asks of it, and a
// small parameter set covering the kinds the controls meet.
#pragma once

#include "platform/graphics/IGraphics.h"
#include "platform/plug/IEditorDelegate.h"

#include <string>
#include <vector>

namespace velqar::test {

// Parameters: 0 continuous -90..0 dB step 0.1 ("Threshold"), 1 enumerated "Off"/"Static"/"Dynamic",
// 2 integer 0..10 (stepped), 3 frequency 10..20000 Hz exponential, 4 Range -60..0 dB with "off" at -60,
// 5 enumerated two values ("off", "on"), 6 percentage 0..100.
class RecordingDelegate : public iplug::IEditorDelegate {
public:
    enum { kThreshold = 0, kMode, kSteps, kFreq, kRange, kToggle, kMix, kNumParams };

    RecordingDelegate() : iplug::IEditorDelegate(kNumParams) {
        GetParam(kThreshold)->InitDouble("Threshold 1", 0.0, -90.0, 0.0, 0.1, "dB");
        GetParam(kMode)->InitEnum("Active 1", 0, {"Off", "Static", "Dynamic"}, iplug::IParam::kFlagStepped);
        GetParam(kSteps)->InitInt("Steps", 5, 0, 10, "", iplug::IParam::kFlagStepped);
        GetParam(kFreq)->InitDouble("Freq 1", 1000.0, 10.0, 20000.0, 0.01, "Hz", 0, "",
                                    iplug::IParam::ShapeExp{});
        GetParam(kRange)->InitDouble("Range 1", -9.0, -60.0, 0.0, 0.1, "dB");
        GetParam(kRange)->SetDisplayText(-60.0, "off");
        GetParam(kToggle)->InitEnum("Hold", 0, {"off", "on"}, iplug::IParam::kFlagStepped);
        GetParam(kMix)->InitDouble("Mix", 100.0, 0.0, 100.0, 1.0, "%");
    }

    struct Change {
        int index;
        int source;
        bool operator==(const Change&) const = default;
    };
    void OnParamChange(int paramIdx, iplug::ParamChangeSource source, int) override {
        changes.push_back({paramIdx, static_cast<int>(source)});
        if (onChange) onChange(paramIdx);
    }
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override {
        gestures.push_back("begin " + std::to_string(paramIdx));
    }
    void EndInformHostOfParamChangeFromUI(int paramIdx) override {
        gestures.push_back("end " + std::to_string(paramIdx));
    }
    bool EditorResizeFromUI(int width, int height) override {
        resizes.push_back({width, height});
        return true;
    }
    void OnEditorResizedByHost(int width, int height) override { hostResizes.push_back({width, height}); }

    // Messages (ids at or above 165) sent by controls.
    std::vector<int> Messages() const {
        std::vector<int> m;
        for (const Change& c : changes)
            if (c.index >= 165) m.push_back(c.index);
        return m;
    }

    std::vector<Change> changes;
    std::vector<std::string> gestures;
    std::vector<std::pair<int, int>> resizes;     // the editor asked the host
    std::vector<std::pair<int, int>> hostResizes; // the host sized the editor (design pixels)
    std::function<void(int)> onChange;
};

} // namespace velqar::test
