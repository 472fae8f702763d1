#pragma once
// The framework's AAX side on the stand-in: the setup record a product fills
// per channel configuration, the description of one configuration into an
// effect, the effect-parameters object around a plug-in instance, and the
// effect GUI object.

#include "platform/aax/AAXDescriptors.h"
#include "platform/plug/IByteChunk.h"
#include "platform/plug/IPlugAPIBase.h"

#include <memory>
#include <string>
#include <vector>

namespace iplug {

namespace aax {

/// What one configuration of an effect consists of. The defaults are the framework's.
struct PlugSetupInfo {
    AAX_EStemFormat mInputStemFormat = AAX_eStemFormat_Mono;
    AAX_EStemFormat mOutputStemFormat = AAX_eStemFormat_Mono;
    bool mNeedsSideChain = false;
    AAX_EStemFormat mSideChainStemFormat = AAX_eStemFormat_Mono;
    std::vector<AAX_EStemFormat> mAuxOutputStemFormats;
    std::vector<std::string> mAuxOutputStemNames;
    AAX_CTypeID mManufacturerID = 0;
    AAX_CTypeID mProductID = 0;
    AAX_CTypeID mPluginID = 0;     ///< native type ID
    AAX_CTypeID mAudioSuiteID = 0; ///< AudioSuite type ID, 0 for none
    bool mCanBypass = true;
    int mLatency = 0;
    bool mNeedsGlobalMIDI = false;
    std::string mGlobalMIDINodeName = "GlobalMIDI";
    std::uint32_t mGlobalMIDIEventMask = 0xFFFF;
    bool mNeedsInputMIDI = false;
    std::string mInputMIDINodeName = "InputMIDI";
    std::uint32_t mInputMIDIChannelMask = 0xFFFF;
    bool mNeedsOutputMIDI = false;
    std::string mOutputMIDINodeName = "OutputMIDI";
    std::uint32_t mOutputMIDIChannelMask = 0xFFFF;
    bool mNeedsTransport = false;
    std::string mTransportMIDINodeName = "Transport";
    /// Meters offered; the first mNumMeters are described.
    std::vector<AAXMeter> mMeters = {{FourCharCode("GRMt"), "Gain Reduction Meter"}};
    int mNumMeters = 0;
};

/// Describes one configuration into the effect: a new component with the stems, side chain, meters,
/// MIDI nodes and properties of the setup record, added to the effect when every step succeeded.
/// Returns the failures met, combined by bitwise or.
AAX_Result DescribePlugConfiguration(IAAXEffectDescriptor& effect, const PlugSetupInfo& setup);

/// Objects made through the registered procedures and not yet deleted.
int LiveObjects();

} // namespace aax

/// The effect-parameters object of an AAX instance: the plug-in's parameters and state as the host sees
/// them (normalised values, the state chunk handed over bare).
class AAX_CIPlugParameters : public aax::AAXObject {
public:
    explicit AAX_CIPlugParameters(std::unique_ptr<IPlugAPIBase> plug);
    ~AAX_CIPlugParameters() override;
    AAX_CIPlugParameters(const AAX_CIPlugParameters&) = delete;
    AAX_CIPlugParameters& operator=(const AAX_CIPlugParameters&) = delete;

    IPlugAPIBase& Plug() { return *mPlug; }
    int GetNumberOfParameters() const { return mPlug->NParams(); }
    aax::AAX_Result GetParameterNormalizedValue(int index, double& value) const;
    aax::AAX_Result SetParameterNormalizedValue(int index, double value);
    aax::AAX_Result GetChunk(IByteChunk& chunk) const;
    aax::AAX_Result SetChunk(const IByteChunk& chunk);

private:
    std::unique_ptr<IPlugAPIBase> mPlug;
};

/// The effect GUI object. The editor cannot be shown inside an AAX host window on this platform, so the
/// object carries no view.
class AAX_CEffectGUI_IPlug : public aax::AAXObject {
public:
    AAX_CEffectGUI_IPlug();
    ~AAX_CEffectGUI_IPlug() override;
    AAX_CEffectGUI_IPlug(const AAX_CEffectGUI_IPlug&) = delete;
    AAX_CEffectGUI_IPlug& operator=(const AAX_CEffectGUI_IPlug&) = delete;

    /// The framework's editor creation, registered as an effect's GUI procedure.
    static aax::AAXObject* Create();
};

} // namespace iplug
