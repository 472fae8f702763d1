/*
 * Formats the packed vendor version and moves parameter state and preset slots in and out of byte
 * chunks. Parameter state is one double per parameter; UnserializeParams reads them all before
 * setting any, then reports a preset recall. Preset slots are sized at construction;
 * ModifyCurrentPreset refills the current slot through the state hook, RestorePreset replays a
 * used one, and both restores end in OnRestoreState.
 */
#include "platform/plug/IPluginBase.h"

#include <cstdio>

namespace iplug {

IPluginBase::IPluginBase(const Config& config)
    : IEditorDelegate(config.nParams), mConfig(config), mHasUI(config.plugHasUI),
      mPresets(static_cast<size_t>(config.nPresets > 0 ? config.nPresets : 0)) {}

IPluginBase::~IPluginBase() = default;

int IPluginBase::GetPluginVersion(bool decimal) const {
    const int v = mConfig.vendorVersion;
    if (!decimal) return v;
    // 0x00010203 gives 1*1000 + 2*100 + 3 = 1203.
    return (v >> 16) * 1000 + ((v >> 8) & 0xFF) * 100 + (v & 0xFF);
}

std::string IPluginBase::GetPluginVersionStr() const {
    const int v = mConfig.vendorVersion;
    char text[48];
    std::snprintf(text, sizeof text, "%d.%d.%d", v >> 16, (v >> 8) & 0xFF, v & 0xFF);
    return text;
}

bool IPluginBase::SerializeParams(IByteChunk& chunk) const {
    for (const auto& param : mParams) chunk.Put(param->Value());
    return true;
}

int IPluginBase::UnserializeParams(const IByteChunk& chunk, int startPos) {
    std::vector<double> values(mParams.size());
    int pos = startPos;
    for (double& v : values) {
        pos = chunk.Get(v, pos);
        // A failed read returns before any parameter is set, so a short chunk changes nothing.
        if (pos < 0) return -1;
    }
    for (size_t i = 0; i < values.size(); ++i) mParams[i]->Set(values[i]);
    OnParamReset(kPresetRecall);
    return pos;
}

int IPluginBase::StateEnd(const IByteChunk& chunk, int startPos, std::string* problem) const {
    // One 8-byte double per parameter, summed in long long so it cannot overflow int: 3 parameters
    // from position 4 end at 28.
    const long long end = static_cast<long long>(startPos) + 8LL * NParams();
    if (startPos >= 0 && end <= chunk.Size()) return static_cast<int>(end);
    if (problem) *problem = "it holds fewer values than the plug-in has parameters";
    return -1;
}

int IPluginBase::SetStateChunk(const IByteChunk& chunk, int startPos) {
    const int pos = UnserializeState(chunk, startPos);
    OnRestoreState();
    return pos;
}

IPreset* IPluginBase::GetPreset(int idx) {
    return idx >= 0 && idx < NPresets() ? &mPresets[static_cast<size_t>(idx)] : nullptr;
}

const IPreset* IPluginBase::GetPreset(int idx) const {
    return idx >= 0 && idx < NPresets() ? &mPresets[static_cast<size_t>(idx)] : nullptr;
}

std::string IPluginBase::GetPresetName(int idx) const {
    const IPreset* preset = GetPreset(idx);
    if (!preset) return {};
    std::lock_guard<std::mutex> guard(mPresetNameLock);
    return preset->mName;
}

bool IPluginBase::SetPresetName(int idx, std::string_view name) {
    IPreset* preset = GetPreset(idx);
    if (!preset) return false;
    std::lock_guard<std::mutex> guard(mPresetNameLock);
    preset->SetName(name);
    return true;
}

bool IPluginBase::ModifyCurrentPreset(std::string_view name) {
    IPreset* preset = GetPreset(mCurrentPresetIdx);
    if (!preset) return false;
    preset->mChunk.Clear();
    // Cleared first because SerializeState appends to the chunk.
    const bool saved = SerializeState(preset->mChunk);
    if (!name.empty()) SetPresetName(mCurrentPresetIdx, name);
    return saved;
}

bool IPluginBase::RestorePreset(int idx) {
    IPreset* preset = GetPreset(idx);
    if (!preset || !preset->mInitialized) return false;
    mCurrentPresetIdx.store(idx, std::memory_order_relaxed);
    // Restore from a copy: the state hook may rename or refill the slot it reads.
    const IByteChunk chunk = preset->mChunk;
    // Chunk plug-ins read through the state hook, others only the parameter doubles from position
    // 0.
    const int pos = DoesStateChunks() ? UnserializeState(chunk, 0) : UnserializeParams(chunk, 0);
    OnRestoreState();
    // OnRestoreState has run even if reading failed; only the result reports the failure.
    return pos >= 0;
}

void IPluginBase::OnRestoreState() {
    MarkAllParamsForEditor();
}

} // namespace iplug
