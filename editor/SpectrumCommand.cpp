// The spectrum display's gesture message: which band command or drag step the gesture the display
// recorded leads to. The first rule that matches decides; a release always ends listening.

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "core/dsp/EqResponse.h"
#include "editor/VelqarEditorMessages.h"
#include "spectrum/IVSpectrumControlExt.h"

#include <cmath>
#include <mutex>

namespace velqar::editor {

namespace {

double RoundTo(double v, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::floor(v * scale + 0.5) / scale;
}

// Starts the audition filter at the pointer and designs the four listen filters for it.
void ListenAtPointer(Velqar& plug) {
    if (!plug.StartListenAtPointer()) return;
    plug.DesignListenFilters();
}

} // namespace

void HandleSpectrumCommand(Velqar& plug, const EditorMessageContext& context, ParamChangeWork& work) {
    auto* display = plug.SpectrumControl();
    if (display == nullptr) return;
    SpectrumGesture& g = display->Gesture();
    const iplug::igraphics::IMouseMod& mod = g.mod;
    const bool noModifier = !mod.S && !mod.C && !mod.A;
    const int b = g.bandUnderPointer >= 0 && g.bandUnderPointer < kNumBands ? g.bandUnderPointer : -1;
    VelqarSettings& s = plug.Settings();

    // A release ends listening whatever else is recorded.
    if (g.release) {
        plug.StopListening();
        g.listening = 0;
        return;
    }

    if (g.press && mod.L) {
        if (b >= 0) {
            if (!noModifier) return;
            // Select the band.
            plug.SyncCurveSwitches(b);
            plug.SetIntParamFromUI(kCurrentFilterNr, b);
            s.currentFilterNr = plug.GetParam(kCurrentFilterNr)->Int();
            display->BandLink().currentBand = s.currentFilterNr;
            plug.ApplySpectrumSettings();
            plug.RefreshControlStates();
        } else if (g.emptySpace && mod.A) {
            ListenAtPointer(plug);
        } else {
            plug.SyncCurveSwitches(-1);
        }
        return;
    }
    if (g.press && mod.R) {
        // The state in which the display reports a choice of its band menu.
        if (b >= 0 && noModifier) plug.RunSpectrumMenuCommand(work);
        return;
    }
    if (g.doubleClick && mod.L) {
        if (b < 0 || mod.S) return;
        if (mod.C)
            plug.ResetBand(work);
        else if (!mod.A)
            plug.CycleBandActive(work);
        return;
    }
    if (g.drag && mod.L) {
        if (b < 0) {
            if (g.emptySpace && mod.A) ListenAtPointer(plug);
            return;
        }
        if (mod.S) return;
        const auto slot = static_cast<std::size_t>(b);
        if (mod.C) {
            // Range drag.
            const int index = BandParam(b, kFilter_MaxGR);
            plug.SetParamFromUI(index, plug.GetParam(index)->Value() - g.magnitudeDelta, false);
            plug.RecordChange(index, -1);
            s.bandRange[slot] = RoundTo(plug.GetParam(index)->Value(), 1);
        } else if (mod.A) {
            // Threshold drag.
            const int index = BandParam(b, kFilter_Threshold);
            plug.SetParamFromUI(index, plug.GetParam(index)->Value() - g.magnitudeDelta, false);
            plug.RecordChange(index, -1);
            s.bandThreshold[slot] = plug.GetParam(index)->Value();
        } else {
            // Gain and frequency drag: one undo entry for both, merged over the drag. Cuts keep their gain.
            int gainIndex = -1;
            if (s.bandType[slot] <= 2) {
                gainIndex = BandParam(b, kFilter_Gain);
                plug.SetParamFromUI(gainIndex, plug.GetParam(gainIndex)->Value() - g.magnitudeDelta, false);
                s.bandGain[slot] = RoundTo(plug.GetParam(gainIndex)->Value(), 2);
            }
            const int freqIndex = BandParam(b, kFilter_Freq);
            const double freq = plug.GetParam(freqIndex)->Value();
            plug.SetParamFromUI(freqIndex, std::pow(10.0, std::log10(freq) + g.frequencyDelta), false);
            s.bandFreq[slot] = RoundTo(plug.GetParam(freqIndex)->Value(), 3);
            plug.RecordChange(gainIndex, freqIndex);
        }
        // Only band b is rebuilt; a band that is Off only has its display filter redone.
        if (s.bandActive[slot] != 0) work.redesign = true;
        work.display = true;
        work.band = b;
        return;
    }
    if (g.wheel && b >= 0) {
        if (mod.S) {
            plug.StepBandQ(true, work);
        } else if (mod.C) {
            plug.StepBandChannel(work);
        } else if (mod.A) {
            const int index = BandParam(b, kFilter_MaxGR);
            plug.SetParamFromUI(index, plug.GetParam(index)->Value() - g.wheelValue, false);
            plug.RecordChange(index, -1);
            s.bandRange[static_cast<std::size_t>(b)] = plug.GetParam(index)->Value();
            // Rebuilt whether the band is active or not.
            work.display = true;
            work.band = b;
            work.rebuild = true;
        } else {
            plug.StepBandQ(false, work);
        }
    }
}

} // namespace velqar::editor
