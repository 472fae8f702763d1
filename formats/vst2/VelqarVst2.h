#pragma once
// Velqar in the VST2 format: the wrapper with Velqar's own answers (pin
// names, the gain-reduction call, vendor queries, capabilities, category and
// the key rule) and the body of the module's entry point.

#include "platform/plug/IPlugConstants.h"
#include "platform/vst2/IPlugVST2.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class Velqar;

namespace velqar::vst2 {

/// The vendor call of the gain-reduction query: index 'PreS', value 'GRdB'.
inline constexpr std::int32_t kPreSonusVendor = iplug::vst2::FourCC('P', 'r', 'e', 'S');
inline constexpr std::int32_t kGainReductionQuery = iplug::vst2::FourCC('G', 'R', 'd', 'B');
/// The answer of the Cockos vendor queries.
inline constexpr std::intptr_t kCockosAnswer = 0xbeef;
/// The room the Cockos text-to-value query's answer (a normalised value as text) takes of the host's
/// buffer, terminator included.
inline constexpr std::size_t kCockosNumberLen = 20;
/// The host that keeps its own key shortcuts (HostCode of "reaper").
inline constexpr int kHostReaper = 1;

/// A pin's name: the channel's own label with its number, else "Output %d", or for inputs "Input %d"
/// and "Side-Chain %d" by the number of connected output channels.
std::string PinName(iplug::ERoute direction, int index, int nConnectedOutputs, std::string_view ownLabel);

class VelqarVST2 final : public iplug::IPlugVST2 {
public:
    VelqarVST2(std::unique_ptr<Velqar> plug, iplug::vst2::HostCallback hostCallback);

    Velqar& Product() { return mVelqar; }

protected:
    std::intptr_t GetPinProperties(iplug::ERoute direction, int index,
                                   iplug::vst2::VstPinProperties& props) override;
    std::intptr_t VendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt) override;
    std::intptr_t CanDo(std::string_view text) override;
    std::intptr_t GetPlugCategory() override;
    std::intptr_t EditorKey(bool down, std::int32_t character, std::intptr_t virtualKey,
                            float modifiers) override;

private:
    Velqar& mVelqar;
};

/// What VSTPluginMain does: a new instance of the VST2 build with the host callback, wrapped, its
/// program slots prepared; its effect record, or null when no instance could be made.
iplug::vst2::VST2EffectRecord* CreateVst2Effect(iplug::vst2::HostCallback hostCallback);

} // namespace velqar::vst2
