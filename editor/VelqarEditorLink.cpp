/*
 * Carries plug-in calls into the editor: a call on the thread that EditorCreated recorded runs at
 * once, and a call from another thread sets atomic bits (request flags, curve-switch bands, one
 * encoded activation per band, editor message ids). RunIdleTasks calls DeliverQueued first, which
 * takes each store and clears it, then carries the notes out in a fixed order before the plug-in's
 * own idle steps run.
 */
#include "editor/VelqarEditorLink.h"

#include "core/Velqar.h"
#include "platform/graphics/IGraphics.h"

namespace velqar::editor {

VelqarEditorLink::VelqarEditorLink(Velqar& plugin) : mPlugin(plugin) {}

void VelqarEditorLink::EditorCreated() {
    // Release pairs with the acquire in OnEditorThread. Until this first runs, the stored id is
    // the default one, which equals no running thread's id, so every call queues.
    mEditorThread.store(std::this_thread::get_id(), std::memory_order_release);
    mRequests.store(0, std::memory_order_relaxed);
    mCurveSwitchBands.store(0, std::memory_order_relaxed);
    mMessages.store(0, std::memory_order_relaxed);
    for (auto& a : mActivations) a.store(0, std::memory_order_relaxed);
}

bool VelqarEditorLink::OnEditorThread() const {
    return mEditorThread.load(std::memory_order_acquire) == std::this_thread::get_id();
}

void VelqarEditorLink::PushParamValue(int paramIdx, double value, bool normalized) {
    if (OnEditorThread())
        mPlugin.SendParameterValueFromDelegate(paramIdx, value, normalized);
    else
        mPlugin.MarkParamForEditor(paramIdx); // the tick shows the parameter's value then
}

// Gives -1 off the user-interface thread, with no editor, or when the interaction index yields no
// control.
int VelqarEditorLink::CapturedParam() const {
    if (!OnEditorThread()) return -1;
    const iplug::igraphics::IGraphics* g = mPlugin.GetUI();
    if (!g) return -1;
    const iplug::igraphics::IControl* c = g->GetControl(g->GetInteractionControlIdx());
    return c ? c->GetParamIdx() : -1;
}

// On the user-interface thread the answer comes at once: true for index -1 or when the held
// control's parameter is index. Elsewhere the answer is always false and the request waits for the
// tick.
bool VelqarEditorLink::ClaimsBandActivation(int index, int activeParamIdx, int mode) {
    if (OnEditorThread()) return index == -1 || CapturedParam() == index;
    const int band = (activeParamIdx - kFirstBandParam) / FILTER_PARAM;
    // Integer division rounds toward zero, so a parameter index just below the first band
    // parameter would also give band 0. Comparing with the band's own Active parameter rejects it,
    // and any other parameter of a band.
    if (band < 0 || band >= kNumBands || BandParam(band, kFilter_Active) != activeParamIdx) return false;
    // A later request for the same band overwrites an earlier one. Example: index 12 with mode 2
    // stores 13 * 4 + 2 = 54.
    mActivations[static_cast<std::size_t>(band)].store((index + 1) * 4 + mode, std::memory_order_release);
    return false;
}

void VelqarEditorLink::EnableTooltips(bool enable) {
    // When queued, the enable argument is dropped; delivery reads the toggleTooltips setting
    // instead.
    if (!OnEditorThread()) return Request(kTooltips);
    if (auto* g = mPlugin.GetUI()) g->EnableTooltips(enable);
}

void VelqarEditorLink::ResetSpectrum() {
    if (!OnEditorThread()) return Request(kResetSpectrum);
    mPlugin.ResetSpectrumNow();
}

void VelqarEditorLink::RefreshControlStates() {
    if (!OnEditorThread()) return Request(kRefreshControls);
    mPlugin.RefreshControlStatesNow();
}

void VelqarEditorLink::ApplySpectrumSettings() {
    if (!OnEditorThread()) return Request(kSpectrumSettings);
    mPlugin.ApplySpectrumSettingsNow();
}

void VelqarEditorLink::SyncCurveSwitches(int band) {
    if (OnEditorThread()) return mPlugin.SyncCurveSwitchesNow(band);
    // Band 3 sets 1u << 3; -1 or any band outside the range asks for all bands.
    const uint32_t bit = band >= 0 && band < kNumBands ? 1u << band : kAllBandsBit;
    mCurveSwitchBands.fetch_or(bit, std::memory_order_release);
}

void VelqarEditorLink::HandleEditorMessage(int msgId, ParamChangeWork& work) {
    // Ids outside the range are ignored on every thread, which also keeps the shift below 64.
    if (msgId < kFirstEditorMessage || msgId > kLastEditorMessage) return;
    if (OnEditorThread()) return mPlugin.RunEditorMessage(msgId, work);
    // The message runs through the handler again on the user-interface thread, end steps included.
    mMessages.fetch_or(uint64_t{1} << (msgId - kFirstEditorMessage), std::memory_order_release);
}

void VelqarEditorLink::RunIdleTasks() {
    DeliverQueued();
    mPlugin.RunEditorIdleTasks();
}

void VelqarEditorLink::DeliverQueued() {
    // Exchange takes and clears in one step, so a note set during delivery waits for the next tick
    // instead of being lost.
    const uint32_t requests = mRequests.exchange(0, std::memory_order_acquire);
    if (requests & kTooltips)
        if (auto* g = mPlugin.GetUI()) g->EnableTooltips(mPlugin.Settings().toggleTooltips > 0);
    if (requests & kRefreshControls) mPlugin.RefreshControlStatesNow();
    if (requests & kSpectrumSettings) mPlugin.ApplySpectrumSettingsNow();

    const uint32_t bands = mCurveSwitchBands.exchange(0, std::memory_order_acquire);
    // The all-bands bit makes single band bits redundant: one call with -1 covers them.
    if (bands & kAllBandsBit) {
        mPlugin.SyncCurveSwitchesNow(-1);
    } else {
        for (int b = 0; b < kNumBands; ++b)
            if (bands & (1u << b)) mPlugin.SyncCurveSwitchesNow(b);
    }
    if (requests & kResetSpectrum) mPlugin.ResetSpectrumNow();

    // A band switches on when the change that asked for it came from the control the user holds.
    for (int b = 0; b < kNumBands; ++b) {
        const int request = mActivations[static_cast<std::size_t>(b)].exchange(0, std::memory_order_acquire);
        if (request == 0) continue;
        // Decoding 54 gives index 54 / 4 - 1 = 12 and mode 2.
        const int index = request / 4 - 1;
        const int mode = request % 4;
        const int activeParam = BandParam(b, kFilter_Active);
        iplug::IParam* param = mPlugin.ParamAt(activeParam);
        if (!param || mPlugin.Settings().bandActive[static_cast<std::size_t>(b)] > 0) continue;
        // The held control is checked again now, since it may have changed after the request.
        if (index != -1 && CapturedParam() != index) continue;
        mPlugin.SendParameterValueFromUI(activeParam, param->ToNormalized(static_cast<double>(mode)));
        if (index != -1) mPlugin.NoteBandActivation(activeParam, index);
    }

    uint64_t messages = mMessages.exchange(0, std::memory_order_acquire);
    // Bit i stands for message kFirstEditorMessage + i, and the lowest id runs first. Several
    // notes of one id run once.
    for (int i = 0; messages != 0; ++i, messages >>= 1)
        if (messages & 1u) mPlugin.OnParamChange(kFirstEditorMessage + i, iplug::kUI, -1);
}

} // namespace velqar::editor
