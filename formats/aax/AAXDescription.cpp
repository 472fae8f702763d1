/*
 * Describes the plug-in to the AAX host's collection as one effect descriptor. The descriptor gets
 * the plug-in's names, the EQ category, one plug configuration per channel I/O configuration
 * parsed from the AAX build's config, and the two creation procedures; the effect is then added
 * under kAAXEffectID. Failures are folded into one result by bitwise or instead of stopping early,
 * so every step is still tried. CreateAAXEffectParameters is the procedure the host calls for each
 * new instance: it makes a Velqar for the AAX format and hands it to an AAX_CIPlugParameters.
 */
#include "formats/aax/AAXDescription.h"

#include "core/Velqar.h"
#include "core/VelqarConfig.h"
#include "platform/aax/IPlugAAX.h"
#include "platform/plug/ChannelIOSpec.h"

#include <memory>
#include <string>

using namespace iplug::aax;

namespace {

// The n-th configuration's type ID: the prefix and the digit n (1-based).
AAX_CTypeID NumberedTypeID(const char (&prefix)[4], int n) {
    // With prefix "IEF" and n 2 this is "IEF2"; the terminating null makes code a four-character C
    // string for FourCharCode.
    const char code[5] = {prefix[0], prefix[1], prefix[2], static_cast<char>('0' + n), '\0'};
    return FourCharCode(code);
}

} // namespace

AAX_Result DescribeAAXEffect(IAAXCollection* collection) {
    if (collection == nullptr) return AAX_ERROR_NULL_OBJECT;
    IAAXEffectDescriptor* effect = collection->NewDescriptor();
    if (effect == nullptr) return AAX_ERROR_NULL_OBJECT;

    const iplug::Config config = MakeVelqarConfig(iplug::PluginFormat::AAX);
    AAX_Result err = AAX_SUCCESS;

    // Every line of the plug-in name is a name of the effect and of the package.
    std::string_view names = config.pluginName;
    // A name "A\nB" adds "A", then "B". With no newline left, find gives npos, the whole rest is
    // taken and names becomes empty, which ends the loop. So a trailing newline adds no empty
    // name, and an empty plug-in name adds none at all.
    while (!names.empty()) {
        const std::size_t end = names.find('\n');
        const std::string_view line = names.substr(0, end);
        err |= effect->AddName(line);
        err |= collection->AddPackageName(line);
        names = end == std::string_view::npos ? std::string_view() : names.substr(end + 1);
    }
    err |= effect->AddCategory(AAX_ePlugInCategory_EQ);

    // A channel string that does not parse gives no configurations: the loop describes none, yet
    // the effect is still added.
    const auto configs =
        iplug::ParseChannelIOSpec(config.channelIOStr).value_or(std::vector<iplug::IOConfig>{});
    // Counted before use, so the first configuration's IDs end in '1', the second's in '2'.
    int n = 0;
    for (const iplug::IOConfig& io : configs) {
        ++n;
        PlugSetupInfo setup;
        setup.mInputStemFormat = StemFormatOfChannels(io.NChansOnBus(iplug::kInput, 0));
        setup.mOutputStemFormat = StemFormatOfChannels(io.NChansOnBus(iplug::kOutput, 0));
        setup.mAuxOutputStemFormats.clear();
        setup.mAuxOutputStemNames.clear();
        setup.mManufacturerID = static_cast<AAX_CTypeID>(config.mfrID);
        setup.mProductID = static_cast<AAX_CTypeID>(config.uniqueID);
        setup.mPluginID = NumberedTypeID("IEF", n);
        setup.mAudioSuiteID = NumberedTypeID("IEA", n);
        // Each configuration asks for a side chain; its stem format comes from the channel count
        // of input bus 1.
        setup.mNeedsSideChain = true;
        setup.mSideChainStemFormat = StemFormatOfChannels(io.NChansOnBus(iplug::kInput, 1));
        setup.mNeedsGlobalMIDI = false;
        setup.mNeedsInputMIDI = false;
        setup.mInputMIDINodeName = "Velqar Midi";
        setup.mInputMIDIChannelMask = 1;
        setup.mNeedsOutputMIDI = false;
        setup.mOutputMIDINodeName = "Velqar Midi";
        setup.mOutputMIDIChannelMask = 1;
        setup.mNeedsTransport = true;
        const AAX_Result described = DescribePlugConfiguration(*effect, setup);
        // A failed configuration is traced but the loop goes on with the next; its code is still
        // folded into err.
        if (described != AAX_SUCCESS) TraceAssertion("err == AAX_SUCCESS");
        err |= described;
    }

    err |= effect->AddProcPtr(&CreateAAXEffectParameters, kAAX_ProcPtrID_Create_EffectParameters);
    err |= effect->AddProcPtr(&iplug::AAX_CEffectGUI_IPlug::Create, kAAX_ProcPtrID_Create_EffectGUI);

    // The effect is added only when every step so far succeeded.
    if (err == AAX_SUCCESS) err = collection->AddEffect(kAAXEffectID, effect);
    if (err != AAX_SUCCESS) TraceAssertion("err == AAX_SUCCESS");

    // Set whatever err holds, as the header promises.
    collection->SetManufacturerName(kAAXManufacturerName);
    collection->SetPackageVersion(static_cast<std::uint32_t>(config.vendorVersion));
    return err;
}

AAXObject* CreateAAXEffectParameters() {
    std::unique_ptr<Velqar> plug =
        CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::AAX, nullptr});
    // A failed creation gives the host null.
    if (!plug) return nullptr;
    // Any exception while installing callbacks or building the wrapper becomes null instead of
    // leaving through the host's call.
    try {
        plug->InstallEditorCallbacks();
        // The host owns the object from here on and deletes it through its base.
        return std::make_unique<iplug::AAX_CIPlugParameters>(std::move(plug)).release();
    } catch (...) {
        return nullptr;
    }
}
