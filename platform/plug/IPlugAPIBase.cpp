/*
 * Carries parameter values between the host, the editor and the attached IPlugHost. Values from
 * the host are stored, run OnParamChange with kHost and are marked for the editor. Values from the
 * editor are stored first and then reported to the host, wrapped in a begin, perform and end
 * gesture unless one is already open on that parameter. A per-parameter atomic counter of open
 * gestures, sized at construction, lets HostGestureOpen answer from any thread. Each call that
 * would reach the host is skipped while no host is attached.
 */
#include "platform/plug/IPlugAPIBase.h"

#include <algorithm>

namespace iplug {

// Bases are built before members, so NParams is already usable here; the max with 0 keeps a
// negative count from turning into a huge array size.
IPlugAPIBase::IPlugAPIBase(const Config& config)
    : IPluginBase(config), IPlugProcessor(config),
      mOpenGestures(std::make_unique<std::atomic<int>[]>(static_cast<std::size_t>(std::max(NParams(), 0)))) {}

IPlugAPIBase::~IPlugAPIBase() = default;

void IPlugAPIBase::SetHostInfo(std::string_view name, int version) {
    {
        // The name is a std::string and cannot be stored atomically, so GetHostName takes the same
        // lock to read it.
        std::lock_guard<std::mutex> guard(mHostNameLock);
        mHostName.assign(name);
    }
    mHostVersion.store(version, std::memory_order_relaxed);
    // The code is stored last with release, so a reader that sees it through GetHostCode's acquire
    // also sees the version stored before it.
    mHostCode.store(IdentifyHostName(name), std::memory_order_release);
}

std::string IPlugAPIBase::GetHostName() const {
    std::lock_guard<std::mutex> guard(mHostNameLock);
    return mHostName;
}

bool IPlugAPIBase::SetParameterValueFromHost(int paramIdx, double normalizedValue, int sampleOffset) {
    IParam* param = GetParam(paramIdx);
    if (!param) return false;
    // Compared at single precision: if the current normalised value is 0.3 and the host echoes it
    // back as a float, both sides round to the same float, the stored double stays as it is, and
    // OnParamChange still runs.
    if (static_cast<float>(normalizedValue) != static_cast<float>(param->GetNormalized()))
        param->SetFromHost(param->FromNormalized(normalizedValue));
    OnParamChange(paramIdx, kHost, sampleOffset);
    MarkParamForEditor(paramIdx);
    return true;
}

bool IPlugAPIBase::SetPlainParameterValueFromHost(int paramIdx, double plainValue, int sampleOffset) {
    IParam* param = GetParam(paramIdx);
    if (!param) return false;
    // SetFromHost constrains again; this check only avoids rewriting a value that would come out
    // the same.
    if (param->Constrain(plainValue) != param->Value()) param->SetFromHost(plainValue);
    OnParamChange(paramIdx, kHost, sampleOffset);
    MarkParamForEditor(paramIdx);
    return true;
}

void IPlugAPIBase::BeginInformHostOfParamChange(int paramIdx) {
    if (!GetParam(paramIdx)) return;
    // The count is raised before the host hears the begin, so HostGestureOpen is already true for
    // any value the host sends back during BeginParamEdit.
    mOpenGestures[static_cast<std::size_t>(paramIdx)].fetch_add(1, std::memory_order_relaxed);
    if (IPlugHost* host = GetHost()) host->BeginParamEdit(paramIdx);
}

void IPlugAPIBase::InformHostOfParamChange(int paramIdx, double normalizedValue) {
    if (IPlugHost* host = GetHost(); host && GetParam(paramIdx))
        host->PerformParamEdit(paramIdx, normalizedValue);
}

void IPlugAPIBase::EndInformHostOfParamChange(int paramIdx) {
    if (!GetParam(paramIdx)) return;
    // An end without its begin leaves the count at 0.
    auto& open = mOpenGestures[static_cast<std::size_t>(paramIdx)];
    int n = open.load(std::memory_order_relaxed);
    // On failure compare_exchange_weak reloads n, so the loop retries until it decrements a
    // positive count or sees 0.
    while (n > 0 && !open.compare_exchange_weak(n, n - 1, std::memory_order_relaxed)) {
    }
    if (IPlugHost* host = GetHost()) host->EndParamEdit(paramIdx);
}

bool IPlugAPIBase::HostGestureOpen(int paramIdx) const {
    return GetParam(paramIdx) &&
           mOpenGestures[static_cast<std::size_t>(paramIdx)].load(std::memory_order_relaxed) > 0;
}

void IPlugAPIBase::InformHostOfEditorChange(int paramIdx, double normalizedValue) {
    // Inside an open gesture only the value is performed, so a drag reaches the host as one edit.
    if (HostGestureOpen(paramIdx)) {
        InformHostOfParamChange(paramIdx, normalizedValue);
        return;
    }
    BeginInformHostOfParamChange(paramIdx);
    InformHostOfParamChange(paramIdx, normalizedValue);
    EndInformHostOfParamChange(paramIdx);
}

void IPlugAPIBase::InformHostOfIOChanged() {
    if (IPlugHost* host = GetHost()) host->IOChanged();
}

void IPlugAPIBase::SetLatency(int samples) {
    IPlugProcessor::SetLatency(samples);
    if (IPlugHost* host = GetHost()) host->LatencyChanged(samples);
}

void IPlugAPIBase::BeginInformHostOfParamChangeFromUI(int paramIdx) {
    BeginInformHostOfParamChange(paramIdx);
    IPluginBase::BeginInformHostOfParamChangeFromUI(paramIdx);
}

void IPlugAPIBase::EndInformHostOfParamChangeFromUI(int paramIdx) {
    EndInformHostOfParamChange(paramIdx);
    IPluginBase::EndInformHostOfParamChangeFromUI(paramIdx);
}

void IPlugAPIBase::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
    IParam* param = GetParam(paramIdx);
    if (!param) return;
    param->SetNormalized(normalizedValue);
    // The host receives the normalised form of the stored value after clamping and stepping, not
    // the value the editor sent.
    InformHostOfEditorChange(paramIdx, param->GetNormalized());
    OnParamChange(paramIdx, kUI, -1);
}

void IPlugAPIBase::SetPlainValueFromUIWithoutHandler(int paramIdx, double plainValue) {
    IParam* param = GetParam(paramIdx);
    if (!param) return;
    // Set keeps the previous value, and OnParamChange is not run here.
    param->Set(plainValue);
    InformHostOfEditorChange(paramIdx, param->GetNormalized());
}

bool IPlugAPIBase::EditorResizeFromUI(int width, int height) {
    IPlugHost* host = GetHost();
    return host ? host->EditorResizeRequested(width, height) : false;
}

void IPlugAPIBase::OnRestoreState() {
    IPluginBase::OnRestoreState();
    // After a restore every value may differ, so the host is told once for all parameters.
    if (IPlugHost* host = GetHost()) host->ParametersChanged();
}

} // namespace iplug
