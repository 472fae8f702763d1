// Velqar's AAX description read back field by field, its failure handling, the
// instances its procedure makes, and the built module's entry points.

#include "support/TestPaths.h"
#include "formats/aax/AAXDescription.h"
#include "core/Velqar.h"
#include "platform/aax/AAXModule.h"
#include "platform/aax/IPlugAAX.h"
#include "support/DamagedStates.h"
#include "support/ExportedSymbols.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace iplug::aax;

namespace {

// Collects what the assertion trace reports while it lives.
struct TraceRecorder {
    // The sink captures this, so failed checks are appended to this object's own lines for as long
    // as it lives, and no copy of it collects anything.
    TraceRecorder() {
        SetTraceSink([this](std::string_view condition) { lines.emplace_back(condition); });
    }
    // Clearing the sink here keeps a later failed check from writing into the vector after the
    // recorder is gone.
    ~TraceRecorder() { SetTraceSink(nullptr); }
    std::vector<std::string> lines;
};

TEST(AAXDescription, DescribesOneEffectWithTwoConfigurations) {
    velqar_test::TempDataHome home;
    TraceRecorder trace;
    AAXCollection collection;
    // ASSERT rather than EXPECT because every check below reads what this call put into the
    // collection; an empty trace also means no internal check failed along the way.
    ASSERT_EQ(DescribeAAXEffect(&collection), AAX_SUCCESS);
    EXPECT_TRUE(trace.lines.empty());

    EXPECT_EQ(collection.ManufacturerName(), "Kelmora");
    EXPECT_EQ(collection.PackageVersion(), 0x40400u);
    EXPECT_EQ(collection.PackageNames(), std::vector<std::string>{"Velqar"});
    ASSERT_EQ(collection.Effects().size(), 1u);
    EXPECT_EQ(collection.Effects()[0].id, "com.Kelmora.aax.Velqar");
    const AAXEffectDescriptor& effect = *collection.Effects()[0].descriptor;
    EXPECT_EQ(effect.Names(), std::vector<std::string>{"Velqar"});
    EXPECT_EQ(effect.Categories(), std::vector<std::uint32_t>{1});
    // The procedure pointers are compared by address: the descriptor holds the creation functions
    // themselves, so a host that calls ProcPtr gets exactly CreateAAXEffectParameters, which the
    // tests below exercise directly.
    EXPECT_EQ(effect.ProcPtr(kAAX_ProcPtrID_Create_EffectParameters), &CreateAAXEffectParameters);
    EXPECT_EQ(effect.ProcPtr(kAAX_ProcPtrID_Create_EffectGUI), &iplug::AAX_CEffectGUI_IPlug::Create);

    // One stem format serves as both input and output of a configuration, next to that
    // configuration's Native and AudioSuite plug-in IDs; the table is matched to Components() by
    // index, so their order matters.
    struct Expected {
        AAX_EStemFormat stem;
        std::uint32_t native, audioSuite;
    };
    const Expected expected[] = {{0x00000001, 0x49454631, 0x49454131}, {0x00010002, 0x49454632, 0x49454132}};
    ASSERT_EQ(effect.Components().size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        // Failures are labelled with a 1-based configuration number, so index 0 reports as
        // configuration 1.
        SCOPED_TRACE("configuration " + std::to_string(i + 1));
        const AAXComponentDescriptor& c = *effect.Components()[i];
        EXPECT_EQ(c.AudioIn(), expected[i].stem);
        EXPECT_EQ(c.AudioOut(), expected[i].stem);
        EXPECT_EQ(c.SideChainIn(), AAX_eStemFormat_Mono);
        EXPECT_TRUE(c.AuxOutputStems().empty());
        EXPECT_TRUE(c.Meters().empty()) << "no gain-reduction meter";
        // No MIDI node: only the transport.
        EXPECT_EQ(c.MIDINodes(),
                  (std::vector<AAXMIDINode>{{AAX_EMIDINodeType::Transport, "Transport", 0xFFFF}}));
        // Checked before the dereference on the next line; a missing property map would otherwise
        // crash the loop.
        ASSERT_NE(c.Properties(), nullptr);
        const AAXPropertyMap& p = *c.Properties();
        // The manufacturer and product codes are the same in both configurations. The cast to
        // int32 matches the signed value that Get is compared against.
        EXPECT_EQ(p.Get(AAX_EProperty::ManufacturerID), static_cast<std::int32_t>(FourCharCode("QVKM")));
        EXPECT_EQ(p.Get(AAX_EProperty::ProductID), static_cast<std::int32_t>(FourCharCode("QV64")));
        // Only the plug-in IDs and the stem formats differ from one configuration to the next.
        EXPECT_EQ(p.Get(AAX_EProperty::PlugInID_Native), static_cast<std::int32_t>(expected[i].native));
        EXPECT_EQ(p.Get(AAX_EProperty::PlugInID_AudioSuite),
                  static_cast<std::int32_t>(expected[i].audioSuite));
        EXPECT_EQ(p.Get(AAX_EProperty::InputStemFormat), expected[i].stem);
        EXPECT_EQ(p.Get(AAX_EProperty::OutputStemFormat), expected[i].stem);
        // Side-chain support is declared in every configuration, which agrees with the mono
        // SideChainIn checked above.
        EXPECT_EQ(p.Get(AAX_EProperty::SupportsSideChainInput), 1);
        EXPECT_EQ(p.Get(AAX_EProperty::UsesTransport), 1);
    }
    // FourCharCode and iplug::MakeFourCC must turn the same four characters into the same number;
    // otherwise the AAX IDs would drift from the codes the other formats derive.
    EXPECT_EQ(FourCharCode("QVKM"), static_cast<std::uint32_t>(iplug::MakeFourCC("QVKM")))
        << "the same codes as the other deliverables";
}

// An effect whose second component is refused, and a collection that hands it out (or none).
class RefusingEffect : public AAXEffectDescriptor {
public:
    // ++mCalls runs before the && on every call, so calls are counted even when nothing is
    // refused. When the flag is set, the second call returns INVALID_ARGUMENT without reaching the
    // base class, so only the first component is stored.
    AAX_Result AddComponent(IAAXComponentDescriptor* component) override {
        return ++mCalls == 2 && refuseSecondComponent ? AAX_ERROR_INVALID_ARGUMENT
                                                      : AAXEffectDescriptor::AddComponent(component);
    }
    // When refuseProcs is set, every procedure registration fails, so the effect cannot record any
    // creation function.
    AAX_Result AddProcPtr(CreateObjectProc proc, AAX_EProcPtrID kind) override {
        return refuseProcs ? AAX_ERROR_UNIMPLEMENTED : AAXEffectDescriptor::AddProcPtr(proc, kind);
    }
    bool refuseProcs = false;
    bool refuseSecondComponent = false;

private:
    // Counts attempted additions, refused ones included, so the second attempt is the one refused.
    int mCalls = 0;
};

class TestCollection : public AAXCollection {
public:
    enum class Mode { NoDescriptor, RefuseComponent, RefuseProcs };
    explicit TestCollection(Mode mode) : mMode(mode) {}
    // NoDescriptor models a collection that cannot supply a descriptor. Every other mode builds a
    // fresh effect and assigns it to mEffect, which destroys any earlier one; the collection keeps
    // ownership and hands out only a raw pointer.
    IAAXEffectDescriptor* NewDescriptor() override {
        if (mMode == Mode::NoDescriptor) return nullptr;
        mEffect = std::make_unique<RefusingEffect>();
        mEffect->refuseProcs = mMode == Mode::RefuseProcs;
        mEffect->refuseSecondComponent = mMode == Mode::RefuseComponent;
        return mEffect.get();
    }
    // Public and owned here, so the descriptor outlives a failed description and the test can
    // still count its components after Effects() comes back empty.
    std::unique_ptr<RefusingEffect> mEffect;

private:
    Mode mMode;
};

TEST(AAXDescription, FailuresLeaveTheEffectOutButSetTheMaker) {
    velqar_test::TempDataHome home;
    // Each mode gets its own trace and collection, so lines and components from one run never
    // reach the other.
    for (auto mode : {TestCollection::Mode::RefuseComponent, TestCollection::Mode::RefuseProcs}) {
        TraceRecorder trace;
        TestCollection collection(mode);
        const AAX_Result result = DescribeAAXEffect(&collection);
        EXPECT_NE(result, AAX_SUCCESS);
        EXPECT_TRUE(collection.Effects().empty());
        // The maker name and version survive the failure, so they are written before the effect is
        // described.
        EXPECT_EQ(collection.ManufacturerName(), "Kelmora");
        EXPECT_EQ(collection.PackageVersion(), 0x40400u);
        ASSERT_FALSE(trace.lines.empty());
        // Every trace line must carry the same condition text; any other failed check would show
        // up as a different line.
        for (const std::string& line : trace.lines) EXPECT_EQ(line, "err == AAX_SUCCESS");
        if (mode == TestCollection::Mode::RefuseComponent) {
            EXPECT_EQ(result, AAX_ERROR_INVALID_ARGUMENT);
            // One line where the configuration's addition fails and one where the effect as a
            // whole fails.
            EXPECT_EQ(trace.lines.size(), 2u) << "the configuration and the effect";
            EXPECT_EQ(collection.mEffect->Components().size(), 1u) << "the other configuration is described";
        } else {
            // The descriptor's refusal code reaches the caller unchanged.
            EXPECT_EQ(result, AAX_ERROR_UNIMPLEMENTED);
        }
    }
}

TEST(AAXDescription, NoEffectDescriptorDescribesNothing) {
    TestCollection collection(TestCollection::Mode::NoDescriptor);
    // A missing descriptor and a null collection give the same code, and nothing at all is
    // written: no package names, no maker and no version. The descriptor check therefore comes
    // before any setter.
    EXPECT_EQ(DescribeAAXEffect(&collection), -20004);
    EXPECT_TRUE(collection.PackageNames().empty());
    EXPECT_TRUE(collection.ManufacturerName().empty());
    EXPECT_FALSE(collection.PackageVersion().has_value());
    EXPECT_EQ(DescribeAAXEffect(nullptr), -20004);
}

TEST(AAXDescription, EveryCreationMakesAnIndependentInstance) {
    velqar_test::TempDataHome home;
    // Counts are taken relative to this baseline, so objects still alive from elsewhere do not
    // affect the check.
    const int before = LiveObjects();
    std::unique_ptr<AAXObject> a(CreateAAXEffectParameters());
    std::unique_ptr<AAXObject> b(CreateAAXEffectParameters());
    ASSERT_TRUE(a && b);
    EXPECT_EQ(LiveObjects(), before + 2);
    // A reference dynamic_cast throws std::bad_cast on the wrong type, which fails the test
    // instead of touching a bad object.
    auto& pa = dynamic_cast<iplug::AAX_CIPlugParameters&>(*a);
    auto& pb = dynamic_cast<iplug::AAX_CIPlugParameters&>(*b);
    EXPECT_NE(&pa.Plug(), &pb.Plug());
    EXPECT_EQ(pa.Plug().GetAPI(), iplug::PluginFormat::AAX);
    EXPECT_EQ(pa.Plug().GetChannelIOStr(), "1.1-1 2.1-2");
    // With 164 parameters the valid indices are 0 to 163, which is why index 164 is refused
    // further down.
    EXPECT_EQ(pa.GetNumberOfParameters(), 164);

    double va = 0.0, vb = 0.0;
    // b's value is read before a changes, so the exact comparison below shows that a's edit did
    // not leak into b.
    ASSERT_EQ(pb.GetParameterNormalizedValue(10, vb), AAX_SUCCESS);
    ASSERT_EQ(pa.SetParameterNormalizedValue(10, 0.1), AAX_SUCCESS);
    pa.GetParameterNormalizedValue(10, va);
    double vbAfter = 0.0;
    pb.GetParameterNormalizedValue(10, vbAfter);
    EXPECT_NEAR(va, 0.1, 1e-6);
    EXPECT_EQ(vbAfter, vb);
    EXPECT_NE(pa.SetParameterNormalizedValue(164, 0.5), AAX_SUCCESS);

    // The state travels bare between instances.
    iplug::IByteChunk state;
    ASSERT_EQ(pa.GetChunk(state), AAX_SUCCESS);
    ASSERT_EQ(pb.SetChunk(state), AAX_SUCCESS);
    pb.GetParameterNormalizedValue(10, vbAfter);
    EXPECT_NEAR(vbAfter, va, 1e-6);
    // An empty chunk is refused outright rather than resetting b.
    EXPECT_NE(pb.SetChunk(iplug::IByteChunk{}), AAX_SUCCESS);

    // A damaged state is refused whole: the state read afterwards is the one read before.
    iplug::IByteChunk kept;
    // kept is b's state after it took a's chunk; every damaged chunk below must leave exactly
    // these bytes.
    ASSERT_EQ(pb.GetChunk(kept), AAX_SUCCESS);
    // The chunk is copied into a string so DamagedStatesOf can derive its broken variants from it.
    const std::string sound(reinterpret_cast<const char*>(state.GetData()), static_cast<size_t>(state.Size()));
    for (const velqar_test::DamagedState& d : velqar_test::DamagedStatesOf(sound)) {
        SCOPED_TRACE(d.what);
        ASSERT_FALSE(d.chunk.empty());
        iplug::IByteChunk damaged;
        damaged.PutBytes(d.chunk.data(), static_cast<int>(d.chunk.size()));
        // The refusal must be INVALID_ARGUMENT in particular, not just any failure code.
        EXPECT_EQ(pb.SetChunk(damaged), AAX_ERROR_INVALID_ARGUMENT);
        iplug::IByteChunk after;
        ASSERT_EQ(pb.GetChunk(after), AAX_SUCCESS);
        // Sizes are compared before the memcmp so that it never reads past the shorter buffer.
        ASSERT_EQ(after.Size(), kept.Size());
        EXPECT_EQ(std::memcmp(after.GetData(), kept.GetData(), static_cast<size_t>(kept.Size())), 0);
    }

    // Both instances are released, and the count must return to the baseline, so each creation
    // adds exactly one live object and each destruction removes it.
    a.reset();
    b.reset();
    EXPECT_EQ(LiveObjects(), before);
}

// The bundle is built only in some configurations, which is why both module tests skip when the
// file is absent.
const std::string kModule =
    std::string(velqar_test::BinaryDir()) + "/Velqar.aaxplugin/Contents/x86_64-linux/Velqar.aaxplugin";

TEST(AAXModule, ExportsOnlyTheACFEntryPoints) {
    if (!std::filesystem::exists(kModule)) GTEST_SKIP() << "the module is not built in this configuration";
    // An empty optional means nm could not read the file; an empty set would instead mean no
    // exports.
    const auto symbols = velqar_test::ExportedSymbols(kModule);
    ASSERT_TRUE(symbols.has_value()) << "nm could not read the module";
    // Exactly these seven ACF names are exported, no more and no fewer.
    EXPECT_EQ(*symbols, (std::set<std::string>{"ACFCanUnloadNow", "ACFGetClassFactory", "ACFGetSDKVersion",
                                              "ACFRegisterComponent", "ACFRegisterPlugin", "ACFShutdown",
                                              "ACFStartup"}));
}

TEST(AAXModule, RegistersItsDescriptionAndCreatesInstances) {
    if (!std::filesystem::exists(kModule)) GTEST_SKIP() << "the module is not built in this configuration";
    velqar_test::TempDataHome home;
    // RTLD_NOW resolves every symbol at load time, so an unresolved dependency fails here rather
    // than mid-test; RTLD_LOCAL keeps the module's symbols out of the test binary's namespace.
    void* handle = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using HostFn = AAX_Result (*)(void*);
    auto startup = reinterpret_cast<HostFn>(dlsym(handle, "ACFStartup"));
    auto shutdown = reinterpret_cast<HostFn>(dlsym(handle, "ACFShutdown"));
    auto canUnload = reinterpret_cast<HostFn>(dlsym(handle, "ACFCanUnloadNow"));
    auto registerPlugin = reinterpret_cast<AAX_Result (*)(void*, void**)>(dlsym(handle, "ACFRegisterPlugin"));
    auto registerComponent =
        reinterpret_cast<AAX_Result (*)(void*, std::uint32_t, void**)>(dlsym(handle, "ACFRegisterComponent"));
    auto classFactory = reinterpret_cast<AAX_Result (*)(void*, const void*, const void*, void**)>(
        dlsym(handle, "ACFGetClassFactory"));
    auto sdkVersion = reinterpret_cast<AAX_Result (*)(std::uint64_t*)>(dlsym(handle, "ACFGetSDKVersion"));
    // All seven must resolve before any of them is called.
    ASSERT_TRUE(startup && shutdown && canUnload && registerPlugin && registerComponent && classFactory &&
                sdkVersion);

    // Startup goes first; the calls that follow depend on it.
    EXPECT_EQ(startup(nullptr), AAX_SUCCESS);
    std::uint64_t version = 0;
    EXPECT_EQ(sdkVersion(&version), AAX_SUCCESS);
    EXPECT_EQ(version, kStandInSDKVersion);
    // A null output pointer is refused rather than written through.
    EXPECT_NE(sdkVersion(nullptr), AAX_SUCCESS);

    void* definition = nullptr;
    // The definition handed back is the module's AAXCollection, passed as void*, so the cast below
    // reads it directly.
    ASSERT_EQ(registerPlugin(nullptr, &definition), AAX_SUCCESS);
    ASSERT_NE(definition, nullptr);
    const auto& collection = *static_cast<const AAXCollection*>(definition);
    ASSERT_EQ(collection.Effects().size(), 1u);
    EXPECT_EQ(collection.Effects()[0].id, "com.Kelmora.aax.Velqar");
    EXPECT_EQ(collection.ManufacturerName(), "Kelmora");

    void* component = nullptr;
    ASSERT_EQ(registerComponent(nullptr, 0, &component), AAX_SUCCESS);
    // Index 0 yields the very descriptor pointer stored in the collection, not a copy.
    EXPECT_EQ(component, collection.Effects()[0].descriptor);
    // Index 1 is past the single effect; the call fails and also clears the out pointer.
    EXPECT_NE(registerComponent(nullptr, 1, &component), AAX_SUCCESS);
    EXPECT_EQ(component, nullptr);
    // The pointer is preset to a non-null address, so the check afterwards shows the call actively
    // set it to null.
    void* factory = &version;
    EXPECT_NE(classFactory(nullptr, nullptr, nullptr, &factory), AAX_SUCCESS);
    EXPECT_EQ(factory, nullptr);

    // The host creates an instance through the registered procedure.
    const auto* effect = collection.Effects()[0].descriptor;
    CreateObjectProc create = effect->ProcPtr(kAAX_ProcPtrID_Create_EffectParameters);
    ASSERT_NE(create, nullptr);
    // canUnload returns 0 with no instance alive and 1 while one exists, so it tracks the
    // instances made through the registered procedure.
    EXPECT_EQ(canUnload(nullptr), 0);
    std::unique_ptr<AAXObject> instance(create());
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(canUnload(nullptr), 1) << "an instance is alive";
    instance.reset();
    EXPECT_EQ(canUnload(nullptr), 0);

    EXPECT_EQ(shutdown(nullptr), AAX_SUCCESS);
    // After shutdown the same index-0 request that succeeded above fails, so shutdown drops the
    // description.
    EXPECT_NE(registerComponent(nullptr, 0, &component), AAX_SUCCESS) << "the description is gone";
    // Closed only after the last call into the module.
    dlclose(handle);
}

} // namespace
