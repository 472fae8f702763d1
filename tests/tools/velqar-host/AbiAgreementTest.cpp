// The host's and the plug-in's definitions of the binary interface were
// written apart, in different forms (registry text and C tables on the host
// side, 32-bit words and C++ classes on the plug-in side). They must agree.

#include "platform/vst3/Vst3Interfaces.h"
#include "tools/velqar-host/HostAbi.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace p = iplug::vst3;

// Compares the host GUID's 16 raw bytes with the plug-in's identifier. memcmp gives 0 only when
// all 16 bytes match, and the name labels any failure in the output.
void ExpectSame(const vhost::Guid& host, const p::Uid& plug, const char* name) {
    EXPECT_EQ(std::memcmp(host.b, plug.data(), 16), 0) << name;
}

// Uses EXPECT rather than ASSERT, so a mismatch fails only its own line and every other pair is
// still checked and reported in one run.
TEST(AbiAgreement, InterfaceIdentifiers) {
    ExpectSame(vhost::guid::FUnknown, p::iid::FUnknown, "FUnknown");
    ExpectSame(vhost::guid::PluginBase, p::iid::IPluginBase, "IPluginBase");
    ExpectSame(vhost::guid::PluginFactory, p::iid::IPluginFactory, "IPluginFactory");
    ExpectSame(vhost::guid::PluginFactory2, p::iid::IPluginFactory2, "IPluginFactory2");
    ExpectSame(vhost::guid::PluginFactory3, p::iid::IPluginFactory3, "IPluginFactory3");
    ExpectSame(vhost::guid::Component, p::iid::IComponent, "IComponent");
    ExpectSame(vhost::guid::AudioProcessor, p::iid::IAudioProcessor, "IAudioProcessor");
    ExpectSame(vhost::guid::EditController, p::iid::IEditController, "IEditController");
    ExpectSame(vhost::guid::ComponentHandler, p::iid::IComponentHandler, "IComponentHandler");
    ExpectSame(vhost::guid::BStream, p::iid::IBStream, "IBStream");
    ExpectSame(vhost::guid::ParameterChanges, p::iid::IParameterChanges, "IParameterChanges");
    ExpectSame(vhost::guid::ParamValueQueue, p::iid::IParamValueQueue, "IParamValueQueue");
    ExpectSame(vhost::guid::HostApplication, p::iid::IHostApplication, "IHostApplication");
    ExpectSame(vhost::guid::UnitInfo, p::iid::IUnitInfo, "IUnitInfo");
    ExpectSame(vhost::guid::GainReductionInfo, p::iid::IGainReductionInfo, "IGainReductionInfo");
}

// The table below is compared only after being reordered. No byte is altered, only moved.
TEST(AbiAgreement, GainReductionIdentifierIsTheWindowsBytesInLinuxOrder) {
    // Published as it lies in memory on Windows, where the first three groups are little-endian.
    const unsigned char windows[16] = {0x2C, 0x29, 0x3C, 0x8E, 0x92, 0x95, 0x9D, 0x4F,
                                       0xB2, 0x59, 0x0B, 0x1E, 0x10, 0x0E, 0x41, 0x98};
    // Reverses the first group of four bytes, then each of the next two groups of two, and leaves
    // the last eight as they are. For example, windows[3] comes first and windows[0] fourth;
    // windows[5] and windows[4] swap places.
    const unsigned char linuxOrder[16] = {
        windows[3], windows[2], windows[1],  windows[0],  windows[5],  windows[4],  windows[7],  windows[6],
        windows[8], windows[9], windows[10], windows[11], windows[12], windows[13], windows[14], windows[15]};
    // The plug-in's constant must equal this reordered form byte for byte.
    EXPECT_EQ(std::memcmp(linuxOrder, p::iid::IGainReductionInfo.data(), 16), 0);
}

// Equal sizes catch a field that is missing, extra or padded differently on one side. The two
// offset checks catch a field that moved while the total size stayed the same.
TEST(AbiAgreement, RecordLayouts) {
    EXPECT_EQ(sizeof(vhost::FactoryInfoRec), sizeof(p::PFactoryInfo));
    EXPECT_EQ(sizeof(vhost::ClassInfo1Rec), sizeof(p::PClassInfo));
    EXPECT_EQ(sizeof(vhost::ClassInfo2Rec), sizeof(p::PClassInfo2));
    EXPECT_EQ(sizeof(vhost::BusInfoRec), sizeof(p::BusInfo));
    EXPECT_EQ(sizeof(vhost::ProcessSetupRec), sizeof(p::ProcessSetup));
    EXPECT_EQ(sizeof(vhost::AudioBusBuffersRec), sizeof(p::AudioBusBuffers));
    EXPECT_EQ(sizeof(vhost::ProcessDataRec), sizeof(p::ProcessData));
    EXPECT_EQ(sizeof(vhost::ParameterInfoRec), sizeof(p::ParameterInfo));
    EXPECT_EQ(sizeof(vhost::UnitInfoRec), sizeof(p::UnitInfo));
    EXPECT_EQ(sizeof(vhost::ProgramListInfoRec), sizeof(p::ProgramListInfo));
    // offsetof here compares the position of one named field in each pair of records.
    EXPECT_EQ(offsetof(vhost::ParameterInfoRec, flags), offsetof(p::ParameterInfo, flags));
    EXPECT_EQ(offsetof(vhost::ProcessDataRec, processContext), offsetof(p::ProcessData, processContext));
}

} // namespace
