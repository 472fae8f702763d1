#pragma once
// The user's default preset as an LV2 preset. In LV2 the host's controls hold every value and a new
// instance plays what they show, so a default preset saved in the editor does not set a new
// instance by itself: it goes to the host's preset list instead, as "(User default)" (first where a
// host sorts the list by name), in a bundle of its own in the user's LV2 folder. Choosing it there
// sets the host's controls, as any LV2 preset does.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace velqar::lv2 {

/// The preset's label in the host's list.
inline constexpr std::string_view kUserDefaultLabel = "(User default)";
/// The bundle's folder name in the user's LV2 folder.
inline constexpr std::string_view kUserDefaultBundle = "Velqar-default.lv2";

/// The user's LV2 folder, where hosts look for bundles of the user's own: $HOME/.lv2 (empty without
/// HOME).
std::filesystem::path UserLv2Folder();

/// The preset's Turtle: every parameter port (symbols[i]) at values[i].
std::string UserDefaultPresetTurtle(const std::vector<std::string>& symbols, const std::vector<float>& values);

/// Writes the bundle (manifest.ttl and default.ttl) into lv2Folder, unless it holds that preset
/// already. False when it could not be written.
bool WriteUserDefaultPreset(const std::filesystem::path& lv2Folder, const std::string& presetTurtle);

} // namespace velqar::lv2
