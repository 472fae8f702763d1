#pragma once

#include "core/PresetParamTable.h"
#include "platform/plug/IByteChunk.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// A preset: used flag, a name of at most 255 characters and a state chunk. The same fields as
/// a preset slot of the framework, so records and slots copy into each other.
struct PresetRecord {
    static constexpr size_t kMaxNameLength = 255;

    bool used = false;
    std::string name = "empty";
    iplug::IByteChunk chunk;

    void SetName(std::string_view text) { name.assign(text.substr(0, kMaxNameLength)); }
};

/// The factory and user presets with the "Init" record.
struct PresetLibrary {
    std::vector<std::unique_ptr<PresetRecord>> factoryPresets;
    std::vector<std::unique_ptr<PresetRecord>> userPresets;
    PresetRecord initRecord;
    /// Factory presets go into the factory list (else into the framework's first unused slot).
    bool ownList = true;
    /// The preset parameter table is in use.
    bool useParamTable = false;
    /// Set while the editor's preset selector recalls a preset: only the table's parameters change.
    bool restrictToTable = false;
    const PresetParamRow* paramTable = nullptr;
};
