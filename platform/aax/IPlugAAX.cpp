/*
 * Implements the framework's AAX side. DescribePlugConfiguration turns one PlugSetupInfo into a
 * component of an effect. The file also holds the effect-parameters and GUI objects that hosts
 * create through registered procedures. Both object classes raise a shared atomic count in their
 * constructors and lower it in their destructors; LiveObjects reads the count, and ACFCanUnloadNow
 * answers from it. The parameters object forwards every call to the plug-in instance it owns.
 */
#include "platform/aax/IPlugAAX.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace iplug {

namespace aax {

namespace {
// Count of live objects; it is atomic so that creations and deletions on different threads don't
// lose updates.
std::atomic<int> gLiveObjects{0};
} // namespace

int LiveObjects() {
    return gLiveObjects.load();
}

AAX_Result DescribePlugConfiguration(IAAXEffectDescriptor& effect, const PlugSetupInfo& setup) {
    IAAXComponentDescriptor* component = effect.NewComponentDescriptor();
    if (component == nullptr) return AAX_ERROR_NULL_OBJECT;
    AAX_Result err = AAX_SUCCESS;
    // Failures are negative and are merged by bitwise or, so err stays nonzero once any step
    // fails, but the exact code can be lost: -20001 | -20004 gives -20001.
    err |= component->AddAudioIn(setup.mInputStemFormat);
    err |= component->AddAudioOut(setup.mOutputStemFormat);
    if (setup.mNeedsSideChain) err |= component->AddSideChainIn(setup.mSideChainStemFormat);
    for (std::size_t i = 0; i < setup.mAuxOutputStemFormats.size(); ++i) {
        // There may be fewer names than formats; a stem without a matching name gets an empty one.
        const std::string name = i < setup.mAuxOutputStemNames.size() ? setup.mAuxOutputStemNames[i] : "";
        err |= component->AddAuxOutputStem(setup.mAuxOutputStemFormats[i], name);
    }
    // Describes min(mNumMeters, mMeters.size()) meters. The default mNumMeters of 0 describes
    // none, and a value of 3 with only the one default meter describes just that meter.
    for (int i = 0; i < setup.mNumMeters && static_cast<std::size_t>(i) < setup.mMeters.size(); ++i)
        err |= component->AddMeter(setup.mMeters[static_cast<std::size_t>(i)].id,
                                   setup.mMeters[static_cast<std::size_t>(i)].name);
    if (setup.mNeedsGlobalMIDI)
        err |= component->AddMIDINode(AAX_EMIDINodeType::Global, setup.mGlobalMIDINodeName,
                                      setup.mGlobalMIDIEventMask);
    if (setup.mNeedsInputMIDI)
        err |= component->AddMIDINode(AAX_EMIDINodeType::LocalInput, setup.mInputMIDINodeName,
                                      setup.mInputMIDIChannelMask);
    if (setup.mNeedsOutputMIDI)
        err |= component->AddMIDINode(AAX_EMIDINodeType::LocalOutput, setup.mOutputMIDINodeName,
                                      setup.mOutputMIDIChannelMask);
    if (setup.mNeedsTransport)
        err |= component->AddMIDINode(AAX_EMIDINodeType::Transport, setup.mTransportMIDINodeName, 0xFFFF);

    IAAXPropertyMap* properties = component->NewPropertyMap();
    // Returns without adding the component, which stays made but unlisted.
    if (properties == nullptr) return err | AAX_ERROR_NULL_OBJECT;
    // Takes int64 so that unsigned type ids and ints both reach one cast; an id above INT32_MAX
    // becomes negative in the stored 32-bit value.
    auto put = [&](AAX_EProperty id, std::int64_t value) {
        err |= properties->AddProperty(id, static_cast<std::int32_t>(value));
    };
    put(AAX_EProperty::ManufacturerID, setup.mManufacturerID);
    put(AAX_EProperty::ProductID, setup.mProductID);
    put(AAX_EProperty::PlugInID_Native, setup.mPluginID);
    // Optional properties are left out rather than stored as 0, so a reader finds no value for
    // them; the side-chain format below follows the same rule.
    if (setup.mAudioSuiteID != 0) put(AAX_EProperty::PlugInID_AudioSuite, setup.mAudioSuiteID);
    put(AAX_EProperty::InputStemFormat, setup.mInputStemFormat);
    put(AAX_EProperty::OutputStemFormat, setup.mOutputStemFormat);
    put(AAX_EProperty::SupportsSideChainInput, setup.mNeedsSideChain ? 1 : 0);
    if (setup.mNeedsSideChain) put(AAX_EProperty::SideChainStemFormat, setup.mSideChainStemFormat);
    put(AAX_EProperty::CanBypass, setup.mCanBypass ? 1 : 0);
    put(AAX_EProperty::LatencyContribution, setup.mLatency);
    put(AAX_EProperty::UsesTransport, setup.mNeedsTransport ? 1 : 0);
    err |= component->SetProperties(properties);

    // A component that could not be described whole is not offered.
    if (err == AAX_SUCCESS) err = effect.AddComponent(component);
    return err;
}

} // namespace aax

AAX_CIPlugParameters::AAX_CIPlugParameters(std::unique_ptr<IPlugAPIBase> plug) : mPlug(std::move(plug)) {
    ++aax::gLiveObjects;
}

AAX_CIPlugParameters::~AAX_CIPlugParameters() {
    --aax::gLiveObjects;
}

aax::AAX_Result AAX_CIPlugParameters::GetParameterNormalizedValue(int index, double& value) const {
    const IParam* param = mPlug->GetParam(index);
    if (param == nullptr) return aax::AAX_ERROR_INVALID_ARGUMENT;
    value = param->GetNormalized();
    return aax::AAX_SUCCESS;
}

aax::AAX_Result AAX_CIPlugParameters::SetParameterNormalizedValue(int index, double value) {
    // Non-finite values are refused before clamping, and finite ones are pinned to [0, 1], so 1.5
    // is set as 1.0. A false from the plug-in also gives INVALID_ARGUMENT.
    if (!std::isfinite(value) || !mPlug->SetParameterValueFromHost(index, std::clamp(value, 0.0, 1.0)))
        return aax::AAX_ERROR_INVALID_ARGUMENT;
    return aax::AAX_SUCCESS;
}

aax::AAX_Result AAX_CIPlugParameters::GetChunk(IByteChunk& chunk) const {
    // A serialisation failure is reported as AAX_ERROR_NULL_OBJECT.
    return mPlug->SerializeState(chunk) ? aax::AAX_SUCCESS : aax::AAX_ERROR_NULL_OBJECT;
}

aax::AAX_Result AAX_CIPlugParameters::SetChunk(const IByteChunk& chunk) {
    // All or nothing: a chunk that the plug-in's state does not fill exactly is refused before
    // anything changes.
    const int end = chunk.Size() > 0 ? mPlug->StateEnd(chunk, 0) : -1;
    if (end <= 0 || end != chunk.Size()) return aax::AAX_ERROR_INVALID_ARGUMENT;
    const int pos = mPlug->SetStateChunk(chunk, 0);
    // Even after the size check passes, a non-positive position from SetStateChunk is reported as
    // invalid.
    return pos > 0 ? aax::AAX_SUCCESS : aax::AAX_ERROR_INVALID_ARGUMENT;
}

AAX_CEffectGUI_IPlug::AAX_CEffectGUI_IPlug() {
    ++aax::gLiveObjects;
}

AAX_CEffectGUI_IPlug::~AAX_CEffectGUI_IPlug() {
    --aax::gLiveObjects;
}

aax::AAXObject* AAX_CEffectGUI_IPlug::Create() {
    try {
        // The host owns the object from here on and deletes it through its base.
        return std::make_unique<AAX_CEffectGUI_IPlug>().release();
    } catch (...) {
        return nullptr;
    }
}

} // namespace iplug
