// The preset selector's view of Velqar: the preset library's lists and the framework's preset slot 0.
#pragma once

#include "editor/MenuControls.h"

class Velqar;

namespace velqar::editor {

class VelqarPresetLink : public IPresetSelectorLink {
public:
    explicit VelqarPresetLink(Velqar& plug) : mPlug(plug) {}

    int NumFactoryPresets() const override;
    void SetPresetRestrict(bool on) override;
    void CopyFactoryPresetToSlot(int index) override;
    void RestorePresetSlot(int slot) override;
    void PushAllParamsToHost() override;
    std::string CurrentPresetName() const override;
    std::string FactoryPresetName(int index) const override;
    int NumUserPresets() const override;
    std::string UserPresetName(int index) const override;
    void CopyUserPresetToSlot(int index) override;
    void CopyInitPresetToSlot() override;

private:
    Velqar& mPlug;
};

} // namespace velqar::editor
