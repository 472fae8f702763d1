/*
 * Velqar's VST2 wrapper gives its own answers to host queries and passes the rest to IPlugVST2.
 * These cover pin names and stereo flags, the vendor-specific calls (a gain-reduction query and
 * parameter text queries), two extra capabilities, the plug-in category and a key filter for one
 * host. CreateVst2Effect builds the Velqar instance, installs its editor callbacks, wraps it and
 * prepares its program slots. It then hands the host the effect record.
 */
#include "formats/vst2/VelqarVst2.h"

#include "core/Velqar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace velqar::vst2 {

using namespace iplug::vst2;

// The channel's own label wins, then "Output". For inputs, one connected output makes index 1 the
// side-chain; otherwise indices 2 and 3 are. With two outputs, input 2 becomes "Side-Chain 3" and
// input 0 becomes "Input 1".
std::string PinName(iplug::ERoute direction, int index, int nConnectedOutputs, std::string_view ownLabel) {
    // Whole here: the host's field cuts it where a character starts.
    std::string name;
    if (!ownLabel.empty())
        name = ownLabel;
    else if (direction == iplug::kOutput)
        name = "Output";
    else if (nConnectedOutputs == 1)
        name = index == 1 ? "Side-Chain" : "Input";
    else
        name = index == 2 || index == 3 ? "Side-Chain" : "Input";
    return name + ' ' + std::to_string(index + 1);
}

VelqarVST2::VelqarVST2(std::unique_ptr<Velqar> plug, HostCallback hostCallback)
    : IPlugVST2(std::move(plug), hostCallback), mVelqar(static_cast<Velqar&>(Plug())) {}

std::intptr_t VelqarVST2::GetPinProperties(iplug::ERoute direction, int index, VstPinProperties& props) {
    // Resets the record so that every field not set below reads as zero.
    props = VstPinProperties{};
    props.flags = kVstPinIsActive;
    // An even index with a following channel starts a stereo pair. With 3 channels, index 0 is
    // stereo but index 2 is not, since 2 < 2 fails.
    if (index % 2 == 0 && index < NChannels(direction) - 1) props.flags |= kVstPinIsStereo;
    const std::string name =
        PinName(direction, index, NChannelsConnected(iplug::kOutput), ChannelLabel(direction, index));
    iplug::CopyToHost(props.label, name, kVstMaxLabelLen);
    return 1;
}

std::intptr_t VelqarVST2::VendorSpecific(std::int32_t index, std::intptr_t value, void* ptr, float opt) {
    // The parameter a Cockos query is about, or null.
    auto paramOf = [this](std::intptr_t v) -> iplug::IParam* {
        // A negative value, or one beyond int's range, yields null instead of being narrowed.
        if (v < 0 || v > std::numeric_limits<int>::max()) return nullptr;
        return mVelqar.GetParam(static_cast<int>(v));
    };
    if (index == kPreSonusVendor) {
        // Only the gain-reduction subcall is answered: the dB value is copied into ptr as the raw
        // bytes of a float, and the call returns 1.
        if (value != kGainReductionQuery || ptr == nullptr) return 0;
        const float db = static_cast<float>(mVelqar.GainReductionDb());
        std::memcpy(ptr, &db, sizeof db);
        return 1;
    }
    if (index == effGetParamDisplay && ptr != nullptr) {
        const iplug::IParam* param = paramOf(value);
        if (param != nullptr) {
            // opt carries a normalised value. A non-finite value becomes 0, and any other is
            // clamped, so 1.7 shows as the display text of 1.0.
            const double normalized =
                std::isfinite(opt) ? std::clamp(static_cast<double>(opt), 0.0, 1.0) : 0.0;
            iplug::CopyToHost(static_cast<char*>(ptr), param->GetDisplay(param->FromNormalized(normalized)),
                              kVstParamTextLen);
        }
        // The answer is kCockosAnswer whenever ptr is non-null, whether or not the index named a
        // parameter.
        return kCockosAnswer;
    }
    if (index == effGetParamName) {
        const iplug::IParam* param = paramOf(value);
        if (param == nullptr) return 0;
        const auto type = param->Type();
        // Int and enum parameters are answered only when their range is below 1.5, that is, when
        // they take two values (range 1).
        if (type == iplug::IParam::kTypeBool) return kCockosAnswer;
        if ((type == iplug::IParam::kTypeInt || type == iplug::IParam::kTypeEnum) && param->GetRange() < 1.5)
            return kCockosAnswer;
        return 0;
    }
    if (index == effString2Parameter && ptr != nullptr) {
        const iplug::IParam* param = paramOf(value);
        if (param == nullptr) return 0;
        auto* text = static_cast<char*>(ptr);
        const std::string_view given = iplug::TextFromHost(text, kHostTextLimit);
        // Empty text is answered without touching the buffer.
        if (given.empty()) return kCockosAnswer;
        char answer[32];
        // The text is parsed to a value and normalised. "%.17f" of 0.5 gives
        // "0.50000000000000000", which is 19 characters and fills kCockosNumberLen with its
        // terminator.
        std::snprintf(answer, sizeof answer, "%.17f", param->ToNormalized(param->StringToValue(given)));
        iplug::CopyToHost(text, answer, kCockosNumberLen);
        return kCockosAnswer;
    }
    return 0;
}

std::intptr_t VelqarVST2::CanDo(std::string_view text) {
    // These two capabilities are always claimed; every other query is left to the base class.
    if (text == "wantsChannelCountNotifications" || text == "supportsGainReductionInfo") return 1;
    return IPlugVST2::CanDo(text);
}

std::intptr_t VelqarVST2::GetPlugCategory() {
    // Plug-in type 0 reports the mastering category; any other type reports synth.
    return mVelqar.GetPluginType() == 0 ? kPlugCategMastering : kPlugCategSynth;
}

std::intptr_t VelqarVST2::EditorKey(bool down, std::int32_t character, std::intptr_t virtualKey,
                                    float modifiers) {
    // This host keeps its own shortcuts: only the space bar goes to the editor.
    if (mVelqar.GetHostCode() == kHostReaper && virtualKey != VKEY_SPACE) return 0;
    // For every other host, each key goes to the base class.
    return IPlugVST2::EditorKey(down, character, virtualKey, modifiers);
}

VST2EffectRecord* CreateVst2Effect(HostCallback hostCallback) {
    // Exceptions must not cross the C entry point: any exception, from creation or wrapping,
    // yields null.
    try {
        iplug::InstanceInfo info;
        info.format = iplug::PluginFormat::VST2;
        // The function pointer goes through an integer because standard C++ has no direct
        // conversion from a function pointer to void*.
        info.hostCallback = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(hostCallback));
        std::unique_ptr<Velqar> plug = CreateVelqarInstance(info);
        if (!plug) return nullptr;
        plug->InstallEditorCallbacks();
        auto wrapper = std::make_unique<VelqarVST2>(std::move(plug), hostCallback);
        wrapper->PrepareProgramSlots();
        // The host owns the instance from here on and ends it with effClose.
        return &wrapper.release()->Effect();
    } catch (...) {
        return nullptr;
    }
}

} // namespace velqar::vst2
