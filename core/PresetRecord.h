#pragma once

#include "core/PresetNameText.h"
#include "core/PresetParamTable.h"
#include "platform/plug/IByteChunk.h"

#include <atomic>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

/// A preset: used flag, a name of at most 255 bytes and a state chunk. The same fields as a preset
/// slot of the framework, so records and slots copy into each other.
struct PresetRecord {
    static constexpr size_t kMaxNameLength = 255;

    bool used = false;
    std::string name = "empty";
    iplug::IByteChunk chunk;

    /// Keeps at most kMaxNameLength bytes, cut at a character boundary.
    void SetName(std::string_view text) { name.assign(CutAtCharacterBoundary(text, kMaxNameLength)); }
};

/// A value slot that still holds this mark after a preset was read takes the parameter's default.
inline constexpr double kMissingParamValue = 9.999e-8;

/// One value of a named-parameter preset: a host parameter index and its plain value.
struct NamedParamValue {
    int index;
    double value;
};

/// The factory and user presets with the "Init" record. The factory records are the same for every
/// instance: built once per process and shared, never changed.
struct PresetLibrary {
    std::vector<std::shared_ptr<const PresetRecord>> factoryPresets;
    std::vector<std::unique_ptr<PresetRecord>> userPresets;
    PresetRecord initRecord;
    /// Factory presets go into the factory list (else into the framework's first unused slot).
    bool ownList = true;
    /// The preset parameter table is in use.
    bool useParamTable = false;
    /// Set while the editor's preset selector recalls a preset: a state restore then changes only the
    /// table's parameters. Set on the user-interface thread, read by the state hook on the host's.
    std::atomic<bool> restrictToTable{false};
    /// The factory preset last copied into the framework's preset slot 0, or -1 when another record was
    /// copied there since (a preset of the user's, the default). Where the slot's values came from,
    /// whatever their name.
    std::atomic<int> slotFactoryPreset{-1};
    const PresetParamRow* paramTable = nullptr;
};
