/*
 * Gives the preset selector access to the plug-in's preset tables. Counts and names come from the
 * factory and user lists; a chosen record, or the init record, is copied into slot 0;
 * RestorePresetSlot applies a slot, and PushAllParamsToHost then reports each parameter to the
 * host. IBPresetMenuQV::Recall calls these in that order. Indices outside a list give an empty
 * name or copy nothing.
 */
#include "editor/VelqarPresetLink.h"

#include "core/Velqar.h"

namespace velqar::editor {

namespace {
// Returns null for a negative index or one past the end; works for any list of pointers that offer
// get().
template <typename Pointer> const PresetRecord* At(const std::vector<Pointer>& list, int index) {
    return index >= 0 && index < static_cast<int>(list.size()) ? list[static_cast<size_t>(index)].get()
                                                               : nullptr;
}
} // namespace

int VelqarPresetLink::NumFactoryPresets() const {
    return static_cast<int>(mPlug.Presets().factoryPresets.size());
}

void VelqarPresetLink::SetPresetRestrict(bool on) {
    // An atomic store on the plug-in's preset tables.
    mPlug.Presets().restrictToTable.store(on);
}

void VelqarPresetLink::CopyFactoryPresetToSlot(int index) {
    // Slot 0 is the slot RestorePresetSlot(0) in Recall applies afterwards.
    if (const PresetRecord* r = At(mPlug.Presets().factoryPresets, index)) mPlug.CopyPresetToSlot(*r, 0);
}

void VelqarPresetLink::RestorePresetSlot(int slot) {
    mPlug.RestorePreset(slot);
}

void VelqarPresetLink::PushAllParamsToHost() {
    // The user chose the preset: each value is an edit of the user's (begin, value, end), as a file's
    // values are.
    for (int i = 0; i < mPlug.NParams(); ++i) {
        mPlug.BeginInformHostOfParamChange(i);
        mPlug.InformHostOfParamChange(i, mPlug.GetParam(i)->GetNormalized());
        mPlug.EndInformHostOfParamChange(i);
    }
}

std::string VelqarPresetLink::CurrentPresetName() const {
    return mPlug.GetPresetName(mPlug.GetCurrentPresetIdx());
}

std::string VelqarPresetLink::FactoryPresetName(int index) const {
    const PresetRecord* r = At(mPlug.Presets().factoryPresets, index);
    return r ? r->name : std::string();
}

int VelqarPresetLink::NumUserPresets() const {
    return static_cast<int>(mPlug.Presets().userPresets.size());
}

std::string VelqarPresetLink::UserPresetName(int index) const {
    const PresetRecord* r = At(mPlug.Presets().userPresets, index);
    return r ? r->name : std::string();
}

void VelqarPresetLink::CopyUserPresetToSlot(int index) {
    if (const PresetRecord* r = At(mPlug.Presets().userPresets, index)) mPlug.CopyPresetToSlot(*r, 0);
}

void VelqarPresetLink::CopyInitPresetToSlot() {
    // There is no index here, so this copy needs no range check.
    mPlug.CopyPresetToSlot(mPlug.Presets().initRecord, 0);
}

} // namespace velqar::editor
