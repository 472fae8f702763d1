/*
 * Owns the parameter list and the editor's lifetime, and routes values between them. The editor is
 * built on demand by the stored factory, laid out, and attached to the host window; each
 * parameter's value is then pushed to it. Calls from the editor store values and run the
 * OnParamChange hook. Any thread can mark parameters as changed; the idle tick runs on the
 * user-interface thread and delivers those marks to the editor. The per-parameter flags in
 * mParamDirty have one entry per entry of mParams.
 */
#include "platform/plug/IEditorDelegate.h"

namespace iplug {

// A negative count is treated as 0, giving an empty list and an empty flag array. The loop below
// then creates nothing.
IEditorDelegate::IEditorDelegate(int nParams)
    : mParamDirty(std::make_unique<std::atomic<bool>[]>(static_cast<size_t>(nParams > 0 ? nParams : 0))) {
    mParams.reserve(static_cast<size_t>(nParams > 0 ? nParams : 0));
    for (int i = 0; i < nParams; ++i) mParams.push_back(std::make_unique<IParam>());
}

// The editor is destroyed without running hooks: the product's part of the object is gone by now.
IEditorDelegate::~IEditorDelegate() = default;

IParam* IEditorDelegate::GetParam(int paramIdx) {
    // Out-of-range indices yield null rather than throwing, and every caller below tests for it.
    return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

const IParam* IEditorDelegate::GetParam(int paramIdx) const {
    return paramIdx >= 0 && paramIdx < NParams() ? mParams[static_cast<size_t>(paramIdx)].get() : nullptr;
}

void IEditorDelegate::OnUIOpen() {
    // Passes plain values; SendParameterValueFromDelegate converts them to normalized ones.
    for (int i = 0; i < NParams(); ++i)
        SendParameterValueFromDelegate(i, mParams[static_cast<size_t>(i)]->Value(), false);
}

void IEditorDelegate::BeginInformHostOfParamChangeFromUI(int paramIdx) {
    OnControlGestureBegin(paramIdx);
}

void IEditorDelegate::EndInformHostOfParamChangeFromUI(int paramIdx) {
    OnControlGestureEnd(paramIdx);
}

void IEditorDelegate::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
    if (IParam* param = GetParam(paramIdx)) {
        // SetNormalized is applied before the hook, so OnParamChange reads the new value. The
        // sample offset -1 marks a change that is not tied to an audio sample.
        param->SetNormalized(normalizedValue);
        OnParamChange(paramIdx, kUI, -1);
    }
}

void IEditorDelegate::SetParameterValueFromUIWithoutHandler(int paramIdx, double normalizedValue) {
    if (const IParam* param = GetParam(paramIdx))
        SetPlainValueFromUIWithoutHandler(paramIdx, param->FromNormalized(normalizedValue));
}

void IEditorDelegate::SetPlainValueFromUIWithoutHandler(int paramIdx, double plainValue) {
    if (IParam* param = GetParam(paramIdx)) param->Set(plainValue);
}

void IEditorDelegate::SendParameterValueFromDelegate(int paramIdx, double value, bool normalized) {
    const IParam* param = GetParam(paramIdx);
    if (!mEditor || !param) return;
    // A plain value is mapped through the parameter's shape first, because the editor works in the
    // 0 to 1 range.
    mEditor->SetParameterValueFromDelegate(paramIdx, normalized ? value : param->ToNormalized(value));
}

void IEditorDelegate::SendControlValueFromDelegate(int ctrlTag, double normalizedValue) {
    if (mEditor) mEditor->SendControlValueFromDelegate(ctrlTag, normalizedValue);
}

void IEditorDelegate::SendControlMsgFromDelegate(int ctrlTag, int msgTag, int dataSize, const void* data) {
    if (mEditor) mEditor->SendControlMsgFromDelegate(ctrlTag, msgTag, dataSize, data);
}

void IEditorDelegate::MarkParamForEditor(int paramIdx) {
    if (paramIdx < 0 || paramIdx >= NParams()) return;
    // The per-parameter flag is written before the summary flag. The release store pairs with the
    // acquire exchange in OnIdleTick, so the tick that sees the summary flag also sees this entry.
    mParamDirty[static_cast<size_t>(paramIdx)].store(true, std::memory_order_relaxed);
    mAnyParamDirty.store(true, std::memory_order_release);
}

void IEditorDelegate::MarkAllParamsForEditor() {
    for (int i = 0; i < NParams(); ++i)
        mParamDirty[static_cast<size_t>(i)].store(true, std::memory_order_relaxed);
    mAnyParamDirty.store(true, std::memory_order_release);
}

void IEditorDelegate::OnParamReset(ParamChangeSource source) {
    for (int i = 0; i < NParams(); ++i) {
        OnParamChange(i, source, -1);
        OnParamChangeUI(i, source);
    }
}

void* IEditorDelegate::OpenEditor(void* parent) {
    // Returns null if an editor is already open, so a second open call leaves the first editor
    // untouched.
    if (mEditor || !mEditorFactory) return nullptr;
    mEditor = mEditorFactory();
    if (!mEditor) return nullptr;
    // Size limits are set before the layout runs, and the layout runs before the window opens, so
    // the first window already has the laid-out size.
    if (int minW = 0, maxW = 0, minH = 0, maxH = 0; GetEditorSizeLimits(minW, maxW, minH, maxH))
        mEditor->SetSizeLimits(minW, maxW, minH, maxH);
    if (mEditorLayout) mEditorLayout(*mEditor);
    void* window = mEditor->OpenWindow(parent);
    // The editor counts as existing only once its window is open, and OnUIOpen then pushes every
    // current value.
    mEditorExists.store(true, std::memory_order_release);
    OnUIOpen();
    return window;
}

void IEditorDelegate::CloseEditor() {
    if (!mEditor) return;
    // OnUIClose runs while the editor can still be reached. The flag is cleared before the window
    // goes, so other threads stop counting on it first.
    OnUIClose();
    mEditorExists.store(false, std::memory_order_release);
    mEditor->CloseWindow();
    mEditor.reset();
}

void IEditorDelegate::RelayoutEditor() {
    if (mEditor && mEditorLayout) mEditorLayout(*mEditor);
}

void IEditorDelegate::OnIdleTick() {
    // The summary flag is cleared before the per-parameter flags are scanned. A mark made during
    // the scan therefore sets the summary flag again and is delivered on the next tick at the
    // latest, never lost.
    if (mAnyParamDirty.exchange(false, std::memory_order_acquire)) {
        for (int i = 0; i < NParams(); ++i) {
            if (mParamDirty[static_cast<size_t>(i)].exchange(false, std::memory_order_relaxed))
                SendParameterValueFromDelegate(i, mParams[static_cast<size_t>(i)]->Value(), false);
        }
    }
    // OnIdle runs on every tick, whether or not anything was delivered.
    OnIdle();
}

} // namespace iplug
