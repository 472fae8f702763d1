// Pointer handling of the spectrum display: areas, axis zoom and pan, the gesture record, the band hit
// test and the band menu. The display changes no band itself: it records the gesture and notifies the
// plug-in, which edits the band. The axes it changes through its five value slots.
#include "spectrum/IVSpectrumControlExt.h"

#include "platform/graphics/IGraphics.h"
#include "spectrum/MusicalNoteOfFrequency.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace iplug::igraphics {

namespace {

// Zoom slots are percentages: 100 shows the full axis, and the view narrows as the value falls
// toward 0.1.
constexpr float kMinZoom = 0.1f;
constexpr float kMaxZoom = 100.f;
// Spans of the level axes, in dB: magnitude -144..+12 (at least 12), EQ -84..+60.
constexpr float kMagnitudeFullSpan = 156.f;
constexpr float kMagnitudeMinSpan = 12.f;
constexpr float kMagnitudeFullLow = -144.f;

// A rectangle holds a point when left <= x < right and top <= y < bottom; an all-zero one holds nothing.
bool Holds(const IRECT& r, float x, float y) {
    return !r.Empty() && r.Contains(x, y);
}

// The array order is left, top, right, bottom, as DrawBandHandles writes handleRects.
bool Holds(const std::array<float, 4>& r, float x, float y) {
    return Holds(IRECT(r[0], r[1], r[2], r[3]), x, y);
}

// A submenu of the parameter's display texts, the current value ticked.
std::unique_ptr<IPopupMenu> ValueSubmenu(const IParam* param, int current) {
    // One item per whole value from the parameter's minimum to its maximum: min 0 and max 3 give 4
    // items. The chosen item's index comes back as the value in OnPopupMenuSelection; current is
    // compared with that index. A null parameter gives an empty submenu.
    auto menu = std::make_unique<IPopupMenu>();
    if (param == nullptr) return menu;
    const int n = static_cast<int>(std::lround(param->GetMax() - param->GetMin())) + 1;
    for (int i = 0; i < n; ++i) {
        const double v = param->GetMin() + i;
        menu->AddItem(param->GetDisplay(v), -1, i == current ? IPopupMenu::Item::kChecked : 0);
    }
    return menu;
}

} // namespace

// --- helpers -------------------------------------------------------------------------------------

void IVSpectrumControlExt::NotifyOwner() {
    // A negative message number turns notification off. The plug-in reads the mGesture flags
    // during this call, so each caller sets a flag, notifies and then clears it again.
    if (mGesture.notifyMessage < 0) return;
    if (IEditorDelegate* d = GetDelegate()) d->OnParamChange(mGesture.notifyMessage, iplug::kUI, -1);
}

void IVSpectrumControlExt::ClearGestureFlags() {
    // release, emptySpace, menuOpen and pointerDown are left as they are; the mouse handlers set
    // those themselves.
    mGesture.doubleClick = 0;
    mGesture.press = 0;
    mGesture.drag = 0;
    mGesture.wheel = 0;
    mGesture.hover = 0;
}

float IVSpectrumControlExt::FrequencyAtX(float x) const {
    // Inverse of the logarithmic frequency axis: the plot's left edge gives 10^viewLowLog.
    // Example: viewLowLog 1 and viewSpan 3 put the middle of the plot at 10^2.5 ≈ 316 Hz.
    return std::pow(10.f, mFreqAxis.viewLowLog + (x - mPlot.L) / mPlot.W() * mFreqAxis.viewSpan);
}

float IVSpectrumControlExt::MagnitudeAtY(float y) const {
    // The bottom edge gives viewLow and the top gives viewLow + viewSpan; the EQ version below is
    // the same on its own axis.
    return mMagAxis.viewLow + (mPlot.B - y) / mPlot.H() * mMagAxis.viewSpan;
}

float IVSpectrumControlExt::EqLevelAtY(float y) const {
    return mEqAxis.viewLow + (mPlot.B - y) / mPlot.H() * mEqAxis.viewSpan;
}

void IVSpectrumControlExt::StorePointerPosition(float x, float y) {
    // The level the plug-in receives is read on the EQ axis, not the magnitude axis.
    mGesture.pointerLevel = EqLevelAtY(y);
    mGesture.pointerFrequency = FrequencyAtX(x);
}

void IVSpectrumControlExt::SetSlotAndTrigger(float value, int slot) {
    // The value is clamped to the slot parameter's range first; SetDirty with true also triggers
    // the control's action for that slot.
    SetSlotRealValue(value, slot);
    SetDirty(true, slot);
}

void IVSpectrumControlExt::ResetSlotAndTrigger(int slot) {
    ResetSlotToDefault(slot);
    SetDirty(true, slot);
}

// Resets the axis of the strip the pointer is over; false when it is over none.
bool IVSpectrumControlExt::ResetStripAxis() {
    // The frequency strip is checked first, then magnitude, then EQ; the EQ axis has only a scale
    // slot to reset.
    if (mPointer.inFrequencyStrip) {
        ResetSlotAndTrigger(kSlotFScale);
        ResetSlotAndTrigger(kSlotFOffset);
    } else if (mPointer.inMagnitudeStrip) {
        ResetSlotAndTrigger(kSlotGScale);
        ResetSlotAndTrigger(kSlotGOffset);
    } else if (mPointer.inEqStrip) {
        ResetSlotAndTrigger(kSlotEqScale);
    } else {
        return false;
    }
    return true;
}

// A point may lie in several strips, and each matching strip flag is set. Being in any strip
// clears inPlot, so strips take the pointer even where they overlap the plot.
void IVSpectrumControlExt::UpdatePointerArea(float x, float y) {
    mPointer.x = x;
    mPointer.y = y;
    mPointer.inMagnitudeStrip = mPointer.inFrequencyStrip = mPointer.inEqStrip = false;
    mPointer.inPlot = Holds(mPlot, x, y);
    if (Holds(mMagStrip, x, y)) {
        mPointer.inMagnitudeStrip = true;
        mPointer.inPlot = false;
    }
    if (Holds(mFreqStrip, x, y)) {
        mPointer.inFrequencyStrip = true;
        mPointer.inPlot = false;
    }
    if (Holds(mEqStrip, x, y)) {
        mPointer.inEqStrip = true;
        mPointer.inPlot = false;
    }
}

// --- axis maths ----------------------------------------------------------------------------------

void IVSpectrumControlExt::FrequencyViewToPercent(float lowHz, float highHz, float& offset,
                                                  float& zoom) const {
    // The zoom is the view's width in decades above the minimum, as a percentage of the room up to
    // the full span. The offset is the low edge's distance from the full low as a percentage of
    // the free room F - w. With F = 3 decades, m = 1 and fullLow 10 Hz, the view 100..1000 Hz has
    // w = 1, so the zoom clamps 0 up to 0.1 and the offset is (2 - 1) * 100 / 2 = 50.
    const float F = mFreqAxis.fullSpan, m = mFreqAxis.minSpan;
    const float lowLog = std::log10(lowHz);
    const float w = std::log10(highHz) - lowLog;
    zoom = std::clamp((w - m) * 100.f / (F - m), kMinZoom, kMaxZoom);
    // A view as wide as the full range leaves no free room; the offset is 0 there instead of a
    // division by zero.
    offset = std::fabs(F - w) < 1e-6f ? 0.f : (lowLog - std::log10(mFreqAxis.fullLow)) * 100.f / (F - w);
}

void IVSpectrumControlExt::MagnitudeViewToPercent(float lowDb, float highDb, float& offset,
                                                  float& zoom) const {
    // Unlike frequency, the magnitude offset is inverted: a view reaching down to -144 dB gives
    // 100. Example: the view -96..0 has w = 96, so the zoom is 84 * 100 / 144 ≈ 58.3 and the
    // offset (1 - 48 / 60) * 100 = 20.
    const float w = highDb - lowDb;
    zoom = std::clamp((w - kMagnitudeMinSpan) * 100.f / (kMagnitudeFullSpan - kMagnitudeMinSpan), kMinZoom,
                      kMaxZoom);
    offset = std::fabs(kMagnitudeFullSpan - w) < 1e-6f
                 ? 0.f
                 : (1.f - (lowDb - kMagnitudeFullLow) / (kMagnitudeFullSpan - w)) * 100.f;
}

// The current view is scaled about log10 of the frequency by the ratio of the new span to the old
// one, so that frequency keeps its x; the scaled view is then turned back into an offset and its
// zoom is discarded. Example: F = 3, zoom 100 to 50 gives spans 3 and 2, r = 2/3; the view
// 10..10000 Hz about 100 Hz becomes 10^1.33..10^3.33.
float IVSpectrumControlExt::ZoomFrequencyOffset(float frequency, float oldZoom, float newZoom) const {
    // Zooming around a point keeps at least one decade in view.
    const float F = mFreqAxis.fullSpan;
    auto span = [F](float z) { return std::clamp((F - 1.f) * z / 100.f + 1.f, 1.f, F); };
    const float r = span(newZoom) / span(oldZoom);
    const float f = std::log10(frequency);
    const float low = std::pow(10.f, (mFreqAxis.viewLowLog - f) * r + f);
    const float high = std::pow(10.f, (mFreqAxis.viewHighLog - f) * r + f);
    float offset = 0.f, zoom = 0.f;
    FrequencyViewToPercent(low, high, offset, zoom);
    return offset;
}

// The same scaling in linear dB about the level under the pointer; it returns 0 when the new view
// spans all 156 dB.
float IVSpectrumControlExt::ZoomMagnitudeOffset(float level, float oldZoom, float newZoom) const {
    auto span = [](float z) {
        return std::clamp((kMagnitudeFullSpan - kMagnitudeMinSpan) * z / 100.f + kMagnitudeMinSpan,
                          kMagnitudeMinSpan, kMagnitudeFullSpan);
    };
    const float r = span(newZoom) / span(oldZoom);
    const float low = (mMagAxis.viewLow - level) * r + level;
    const float high = (mMagAxis.viewHigh - level) * r + level;
    const float denominator = kMagnitudeFullSpan - (high - low);
    if (std::fabs(denominator) < 1e-6f) return 0.f;
    return (1.f - (low - kMagnitudeFullLow) / denominator) * 100.f;
}

void IVSpectrumControlExt::SetSlotRealValue(float value, int slot) {
    // Without a parameter the raw value is stored unconverted; otherwise it is clamped and
    // normalized, so 150 on a 0.1..100 zoom slot stores the normalized 100.
    const IParam* p = GetParam(slot);
    if (p == nullptr) {
        SetValue(value, slot);
        return;
    }
    const double v = std::clamp(static_cast<double>(value), p->GetMin(), p->GetMax());
    SetValue(p->ToNormalized(v), slot);
}

void IVSpectrumControlExt::ResetSlotToDefault(int slot) {
    // A slot without a parameter is left unchanged.
    if (const IParam* p = GetParam(slot)) SetValue(p->GetDefaultNormalized(), slot);
}

// --- hooks ---------------------------------------------------------------------------------------

void IVSpectrumControlExt::OnMouseOver(float x, float y, const IMouseMod& mod) {
    // Hover notifies the plug-in only when the band under the pointer changes, including to or
    // from none (-1); hover testing stops while the band menu is open.
    IControl::OnMouseOver(x, y, mod);
    UpdatePointerArea(x, y);
    if (!mGesture.menuOpen && HandlesShown()) {
        const bool changed = HitTestBands(x, y);
        mGesture.hover = 1;
        mGesture.mod = mod;
        if (changed) NotifyOwner();
        mGesture.hover = 0;
    }
    // Every move repaints, for the pointer readout and the strip highlight.
    Redraw();
}

void IVSpectrumControlExt::OnMouseOut() {
    IControl::OnMouseOut();
    // Leaving clears every area and pointerDown, which removes the strip highlight and the band
    // readout.
    mPointer.inMagnitudeStrip = mPointer.inFrequencyStrip = mPointer.inEqStrip = mPointer.inPlot = false;
    mGesture.pointerDown = 0;
    mGesture.hover = 0;
    Redraw();
}

void IVSpectrumControlExt::OnMouseDown(float x, float y, const IMouseMod& mod) {
    ClearGestureFlags();
    // Control-click on a strip resets that axis and nothing else; Control-click elsewhere goes on
    // as a normal press.
    if (mod.C && ResetStripAxis()) {
        mGesture.pointerDown = 1;
        return;
    }
    StorePointerPosition(x, y);
    // The press flag stays set after the notification until ClearGestureFlags runs at the next
    // press, drag, double-click or wheel.
    mGesture.press = 1;
    mGesture.emptySpace = 0;
    mGesture.mod = mod;
    if (mod.L) {
        if (HandlesShown()) {
            HitTestBands(x, y);
            if (mGesture.bandUnderPointer < 0) mGesture.emptySpace = 1;
        } else {
            // Hidden handles cannot be hit: no band is edited unseen.
            mGesture.bandUnderPointer = -1;
            mGesture.emptySpace = 1;
        }
        NotifyOwner();
    } else if (mod.R) {
        // A right-click opens the menu only over a band. menuOpen then blocks hover tests until a
        // choice or the release, and mMenuPress keeps the modifiers for OnPopupMenuSelection to
        // replay.
        if (HandlesShown())
            HitTestBands(x, y);
        else
            mGesture.bandUnderPointer = -1;
        if (mGesture.bandUnderPointer >= 0) {
            mGesture.menuOpen = 1;
            mMenuPress = mod;
            ShowBandMenu();
        }
    }
    Redraw();
    mGesture.pointerDown = 1;
}

void IVSpectrumControlExt::OnMouseUp(float x, float y, const IMouseMod& mod) {
    // Every release notifies the plug-in, wherever it happens, and closes the menu state.
    mGesture.pointerDown = 0;
    mGesture.release = 1;
    mGesture.emptySpace = 0;
    mGesture.menuOpen = 0;
    mGesture.mod = mod;
    NotifyOwner();
    mGesture.release = 0;
    Redraw();
}

void IVSpectrumControlExt::OnMouseDrag(float x, float y, float dx, float dy, const IMouseMod& mod) {
    // Strip flags are not recomputed during a drag: a drag that began in a strip stays a strip
    // drag after the pointer leaves it, which is how dragging out of a strip zooms.
    mPointer.x = x;
    mPointer.y = y;
    ClearGestureFlags();
    mPointer.inPlot = Holds(mPlot, x, y);
    // Shift makes every drag ten times finer.
    const float fine = mod.S ? 0.1f : 1.f;

    if (mPointer.inFrequencyStrip) {
        mPointer.inPlot = false;
        const float f = FrequencyAtX(x);
        const float zoom = GetSlotRealValue(kSlotFScale);
        // Vertical motion zooms in proportion to the current zoom: zoom 50 and dy 10 give k = 5. D
        // is the horizontal motion in decades; the offset change of the view moved by -D is what
        // makes the graph follow the pointer.
        const float k = zoom * dy / 100.f * fine;
        const float sideways = dx * fine;
        const float D = sideways / mPlot.W() * mFreqAxis.viewSpan;
        float movedOffset = 0.f, currentOffset = 0.f, unused = 0.f;
        FrequencyViewToPercent(std::pow(10.f, mFreqAxis.viewLowLog - D),
                               std::pow(10.f, mFreqAxis.viewHighLog - D), movedOffset, unused);
        FrequencyViewToPercent(mFreqAxis.viewLow, mFreqAxis.viewHigh, currentOffset, unused);
        if (Holds(mFreqStrip, x, y)) {
            // Pan: the graph follows the pointer.
            SetSlotAndTrigger(GetSlotRealValue(kSlotFOffset) + movedOffset - currentOffset, kSlotFOffset);
        } else {
            // Zoom around the frequency under the pointer; a mostly sideways movement also pans.
            const float newZoom = std::clamp(zoom + k, kMinZoom, kMaxZoom);
            const float W = ZoomFrequencyOffset(f, zoom, newZoom);
            // Outside the strip, a mostly horizontal move also pans, at twice the rate.
            const float P = std::fabs(sideways) > std::fabs(k) ? 2.f * (movedOffset - currentOffset) : 0.f;
            SetSlotAndTrigger(W + P, kSlotFOffset);
            // Both values were computed from the view before either slot changes; the unclamped
            // zoom + k is passed, and SetSlotRealValue clamps it to the parameter's range.
            SetSlotAndTrigger(zoom + k, kSlotFScale);
        }
        Redraw();
        return;
    }
    if (mPointer.inMagnitudeStrip) {
        mPointer.inPlot = false;
        // Magnitude swaps the roles of the two directions: horizontal motion zooms (rightward
        // lowers the zoom percentage), vertical motion pans, with signs reversed because this
        // axis's offset is inverted.
        const float g = MagnitudeAtY(y);
        const float zoom = GetSlotRealValue(kSlotGScale);
        const float t = zoom * dx / 100.f * fine;
        const float u = dy * fine;
        const float D = u / mPlot.H() * mMagAxis.viewSpan;
        float movedOffset = 0.f, currentOffset = 0.f, unused = 0.f;
        MagnitudeViewToPercent(mMagAxis.viewLow - D, mMagAxis.viewHigh - D, movedOffset, unused);
        MagnitudeViewToPercent(mMagAxis.viewLow, mMagAxis.viewHigh, currentOffset, unused);
        if (Holds(mMagStrip, x, y)) {
            SetSlotAndTrigger(GetSlotRealValue(kSlotGOffset) + currentOffset - movedOffset, kSlotGOffset);
        } else {
            const float newZoom = std::clamp(zoom - t, kMinZoom, kMaxZoom);
            const float R = ZoomMagnitudeOffset(g, zoom, newZoom);
            const float P = std::fabs(u) > std::fabs(t) ? 2.f * (movedOffset - currentOffset) : 0.f;
            SetSlotAndTrigger(R - P, kSlotGOffset);
            SetSlotAndTrigger(zoom - t, kSlotGScale);
        }
        Redraw();
        return;
    }
    if (mPointer.inEqStrip) {
        mPointer.inPlot = false;
        // Inside the strip nothing moves; dragging out of it sideways changes the EQ range.
        if (Holds(mEqStrip, x, y)) return;
        const float zoom = GetSlotRealValue(kSlotEqScale);
        // The EQ range changes in proportion to itself: zoom 20 and dx 5 give 21.
        SetSlotAndTrigger(zoom + zoom * dx / 100.f * fine, kSlotEqScale);
        Redraw();
        return;
    }

    // A drag on the plot goes to the plug-in as deltas per pixel in screen direction: moving down
    // gives a positive level delta, moving right a positive decade delta.
    StorePointerPosition(x, y);
    mGesture.drag = 1;
    mGesture.mod = mod;
    mGesture.magnitudeDelta = mEqAxis.viewSpan / mPlot.H() * dy;
    mGesture.frequencyDelta = mFreqAxis.viewSpan / mPlot.W() * dx;
    // A drag acts on the band found at the press; it does not hit-test again.
    mGesture.emptySpace = (!HandlesShown() || mGesture.bandUnderPointer == -1) ? 1 : 0;
    NotifyOwner();
    mGesture.drag = 0;
    Redraw();
}

void IVSpectrumControlExt::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
    ClearGestureFlags();
    // A double-click on a strip resets its axis without Control; elsewhere it notifies only over a
    // band.
    if (ResetStripAxis()) return;
    mGesture.doubleClick = 1;
    mGesture.mod = mod;
    if (HandlesShown()) {
        HitTestBands(x, y);
        if (mGesture.bandUnderPointer >= 0) NotifyOwner();
    }
    mGesture.doubleClick = 0;
    Redraw();
}

void IVSpectrumControlExt::OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {
    ClearGestureFlags();
    // A wheel turn in a strip zooms around the pointer; it does nothing when the zoom minus the raw delta
    // would leave the zoom parameter's range.
    auto inRange = [this, d](int slot) {
        const IParam* p = GetParam(slot);
        const float v = GetSlotRealValue(slot) - d;
        return p == nullptr || (v > p->GetMin() && v < p->GetMax());
    };
    // Four zoom points per wheel unit, ten times that with Control, a tenth with Shift; Control
    // wins when both are held. Example: d = 1 with Control gives 40.
    const float step = 4.f * d * (mod.C ? 10.f : (mod.S ? 0.1f : 1.f));
    if (mPointer.inFrequencyStrip) {
        if (!inRange(kSlotFScale)) return;
        const float zoom = GetSlotRealValue(kSlotFScale);
        const float newZoom = std::clamp(zoom - step, kMinZoom, kMaxZoom);
        SetSlotAndTrigger(ZoomFrequencyOffset(FrequencyAtX(x), zoom, newZoom), kSlotFOffset);
        SetSlotAndTrigger(zoom - step, kSlotFScale);
        Redraw();
        return;
    }
    if (mPointer.inMagnitudeStrip) {
        if (!inRange(kSlotGScale)) return;
        const float zoom = GetSlotRealValue(kSlotGScale);
        const float newZoom = std::clamp(zoom - step, kMinZoom, kMaxZoom);
        SetSlotAndTrigger(ZoomMagnitudeOffset(MagnitudeAtY(y), zoom, newZoom), kSlotGOffset);
        SetSlotAndTrigger(zoom - step, kSlotGScale);
        Redraw();
        return;
    }
    if (mPointer.inEqStrip) {
        if (!inRange(kSlotEqScale)) return;
        SetSlotAndTrigger(GetSlotRealValue(kSlotEqScale) - step, kSlotEqScale);
        Redraw();
        return;
    }
    // Over the plot the reversed delta goes to the plug-in, and only when a band is under the
    // pointer.
    mGesture.wheelValue = -d;
    mGesture.wheel = 1;
    mGesture.mod = mod;
    if (HandlesShown()) {
        HitTestBands(x, y);
        if (mGesture.bandUnderPointer >= 0) NotifyOwner();
    }
    mGesture.wheel = 0;
    Redraw();
}

// --- bands -----------------------------------------------------------------------------------------

bool IVSpectrumControlExt::HitTestBands(float x, float y) {
    // Returns whether the band under the pointer differs from the last hit test; lastHoveredBand
    // is shared by hover, press, double-click and wheel, so any of them can change what counts as
    // a change.
    int hit = -1;
    if (mBandLink.handleRects != nullptr) {
        for (int i = 0; i < mBandLink.bandCount; ++i) {
            // A later band wins where handles overlap.
            if (Holds(mBandLink.handleRects[i], x, y)) hit = i;
        }
    }
    mGesture.bandUnderPointer = hit;
    const bool changed = hit != mGesture.lastHoveredBand;
    mGesture.lastHoveredBand = hit;
    return changed;
}

void IVSpectrumControlExt::ShowBandMenu() {
    const int b = mGesture.bandUnderPointer;
    if (b < 0 || b >= mBandLink.bandCount || !mBandLink.active) return;
    IEditorDelegate* delegate = GetDelegate();
    auto param = [delegate](int index) -> const IParam* {
        return delegate != nullptr ? delegate->GetParam(index) : nullptr;
    };
    const IParam* activeParam = param(mBandLink.modeParam);
    const IParam* typeParam = param(mBandLink.typeParam);
    const IParam* channelParam = param(mBandLink.channelParam);
    const int active = mBandLink.active[b].Get();
    const int type = mBandLink.type[b].Get();
    const int channel = mBandLink.channel[b].Get();
    const double freq = mBandLink.freq[b].Get();

    IPopupMenu& menu = mBandMenu;
    menu.Clear();
    // snprintf cuts any line longer than 40 characters.
    char text[41];
    std::snprintf(text, sizeof text, "Filter %d", b + 1);
    // Each command item's index is recorded before it is added, so OnPopupMenuSelection can match
    // the chosen index.
    mToggleItem = menu.NItems();
    menu.AddItem(text, -1, active >= 1 ? IPopupMenu::Item::kChecked : 0);
    menu.AddSeparator();

    auto info = [&menu](const char* line) { menu.AddItem(line, -1, IPopupMenu::Item::kDisabled); };
    auto displayOf = [](const IParam* p, int v) { return p != nullptr ? p->GetDisplay(v) : std::string(); };
    std::snprintf(text, sizeof text, "Type : %s", displayOf(activeParam, active).c_str());
    info(text);
    std::snprintf(text, sizeof text, "Type : %s", displayOf(typeParam, type).c_str());
    info(text);
    std::snprintf(text, sizeof text, "Channel : %s", displayOf(channelParam, channel).c_str());
    info(text);
    char note[kMusicalNoteTextSize], cents[kMusicalNoteTextSize];
    int octave = 0;
    MusicalNoteOfFrequency(note, cents, octave, freq);
    // Fewer decimals as the frequency grows, as in the band readout.
    const char* freqFormat = freq > 9999.0  ? "Freq. : %.0lf Hz (%s %s)"
                             : freq > 999.0 ? "Freq. : %.1lf Hz (%s %s)"
                             : freq > 99.0  ? "Freq. : %.2lf Hz (%s %s)"
                                            : "Freq. : %.3lf Hz (%s %s)";
    std::snprintf(text, sizeof text, freqFormat, freq, note, cents);
    info(text);
    std::snprintf(text, sizeof text, "Gain : %.2lf dB", mBandLink.gain[b].Get());
    info(text);
    std::snprintf(text, sizeof text, "Q : %.3lf", mBandLink.q[b].Get());
    info(text);
    menu.AddSeparator();

    // The submenu pointers are kept so a selection can tell which submenu it came from.
    mModeMenu = menu.AddItem("Mode", ValueSubmenu(activeParam, active))->GetSubmenu();
    mTypeMenu = menu.AddItem("Type", ValueSubmenu(typeParam, type))->GetSubmenu();
    mChannelMenu = menu.AddItem("Channel", ValueSubmenu(channelParam, channel))->GetSubmenu();
    menu.AddSeparator();
    mSoloItem = menu.NItems();
    menu.AddItem("Solo", -1, mBandLink.solo && mBandLink.solo[b].Get() == 1 ? IPopupMenu::Item::kChecked : 0);
    mResetItem = menu.NItems();
    menu.AddItem("Reset");
    menu.AddSeparator();
    mInvertGainItem = menu.NItems();
    menu.AddItem("Invert Gain");
    mInvertGainAllItem = menu.NItems();
    menu.AddItem("Invert Gain All");
    menu.AddSeparator();
    mMoveOutItem = menu.NItems();
    menu.AddItem("Move Out");

    // The pending command and the chosen index are reset so a choice from an earlier menu is not
    // taken again.
    mPendingCommand = -1;
    menu.SetChosenItemIdx(-1);
    // The menu opens at the band's handle rectangle, or at an empty rectangle without handleRects.
    // Without a UI no menu opens, and menuOpen stays set until the release.
    IRECT at;
    if (mBandLink.handleRects != nullptr) {
        const auto& r = mBandLink.handleRects[b];
        at = IRECT(r[0], r[1], r[2], r[3]);
    }
    if (IGraphics* g = GetUI()) g->CreatePopupMenu(*this, menu, at);
}

void IVSpectrumControlExt::OnPopupMenuSelection(IPopupMenu* menu, int valIdx) {
    mGesture.menuOpen = 0;
    if (menu == nullptr) return;
    // Band-menu items map to commands 0 (toggle), 4 (reset), 5 (invert gain), 6 (invert all), 7
    // (move out) and 8 (solo); submenus give 1 (type), 2 (channel) and 9 (mode) with the chosen
    // index as the value. Info items and a dismissed menu give no command and notify nothing;
    // without a value, mPendingValue keeps its earlier content.
    const int c = menu->GetChosenItemIdx();
    int command = -1, value = -1;
    if (menu == &mBandMenu) {
        if (c == mToggleItem)
            command = 0;
        else if (c == mSoloItem)
            command = 8;
        else if (c == mResetItem)
            command = 4;
        else if (c == mInvertGainItem)
            command = 5;
        else if (c == mInvertGainAllItem)
            command = 6;
        else if (c == mMoveOutItem)
            command = 7;
    } else if (c >= 0) {
        if (menu == mTypeMenu)
            command = 1;
        else if (menu == mChannelMenu)
            command = 2;
        else if (menu == mModeMenu)
            command = 9;
        value = c;
    }
    if (command < 0) return;
    mPendingCommand = command;
    if (value >= 0) mPendingValue = value;
    // The plug-in runs a menu command only in the state of the press that opened the menu: the press
    // flag with the right button. A choice that arrives after the release still finds it.
    mGesture.press = 1;
    mGesture.mod = mMenuPress;
    NotifyOwner();
}

} // namespace iplug::igraphics
