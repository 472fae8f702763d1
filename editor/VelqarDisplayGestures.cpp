// The spectrum display's gesture message: the band command or drag step that the gesture the display
// recorded asks for. The first case that matches decides; a release always ends listening.
//
// The host hears every parameter a gesture changes as its own edit: a drag begins the host's gesture on
// each parameter at its first change and ends them all at the release (DragParamFromUI); a click, a
// double-click, a wheel notch or a menu choice changes each parameter as one edit (begin, the value,
// end) through the setters.

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "core/dsp/EqResponse.h"
#include "editor/VelqarEditorMessages.h"
#include "spectrum/IVSpectrumControlExt.h"

#include <cmath>
#include <mutex>

namespace velqar::editor {

namespace {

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

    // A release ends listening whatever else is recorded, and the host's gestures of the drag.
    if (g.release) {
        plug.StopListening();
        g.listening = 0;
        plug.ReleaseDragGestures();
        return;
    }
    // A press starts a new gesture: a drag whose release never came ends here for the host.
    if (g.press || g.doubleClick) plug.ReleaseDragGestures();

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
        // A right press on a band: the display reports the choice made in its band menu.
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
        if (mod.C) {
            plug.DragBandRange(false, work);
        } else if (mod.A) {
            plug.DragBandThreshold(false, work);
        } else {
            // Gain (shelves and peaks only) and frequency: one undo entry for both, merged over the drag.
            const int gainIndex = plug.DragBandGain(false, work);
            const int freqIndex = plug.DragBandFreq(false, work);
            plug.RecordChange(gainIndex, freqIndex);
        }
        return;
    }
    if (g.wheel && b >= 0) {
        if (mod.S) {
            plug.StepBandQ(true, work);
        } else if (mod.C) {
            plug.StepBandChannel(work);
        } else if (mod.A) {
            // Rebuilt whether the band is on or not.
            plug.StepBandRange(false, work);
        } else {
            plug.StepBandQ(false, work);
        }
    }
}

} // namespace velqar::editor
