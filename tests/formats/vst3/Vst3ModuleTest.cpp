// The built Velqar.vst3 bundle, loaded as a host loads it: its exports, its
// factory for the module's lifetime, the class information and one instance's
// life from creation to release.

#include "support/TestPaths.h"
#include "Vst3TestObjects.h"
#include "support/ExportedSymbols.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <sstream>

using namespace vst3_test;

namespace {

const std::string kLibrary = std::string(velqar_test::BinaryDir()) + "/Velqar.vst3/Contents/x86_64-linux/Velqar.so";

class Vst3Module : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(kLibrary))
            GTEST_SKIP() << "the bundle is not built in this configuration";
        // RTLD_NOW resolves every symbol at load, so an unresolved dependency fails here with
        // dlerror's text. RTLD_LOCAL keeps the module's symbols out of the global namespace, as a
        // host loads it.
        mHandle = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(mHandle, nullptr) << dlerror();
        // ModuleEntry is only needed once, so it stays local. It runs with the dlopen handle, and
        // only after all three symbols are found.
        auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(mHandle, "ModuleEntry"));
        mExit = reinterpret_cast<bool (*)()>(dlsym(mHandle, "ModuleExit"));
        mGetFactory = reinterpret_cast<IPluginFactory* (*)()>(dlsym(mHandle, "GetPluginFactory"));
        ASSERT_TRUE(entry && mExit && mGetFactory);
        ASSERT_TRUE(entry(mHandle));
    }
    void TearDown() override {
        // ModuleExit runs before dlclose, while the module's code is still mapped. Each step is
        // skipped when SetUp did not get that far.
        if (mExit) {
            EXPECT_TRUE(mExit());
        }
        if (mHandle) dlclose(mHandle);
    }

    velqar_test::TempDataHome mDataHome;
    void* mHandle = nullptr;
    bool (*mExit)() = nullptr;
    IPluginFactory* (*mGetFactory)() = nullptr;
};

TEST_F(Vst3Module, ExportsOnlyItsThreeEntryPoints) {
    // The module's exported symbols must be exactly these three names. ExportedSymbols gives no
    // value when nm cannot read the file.
    const auto symbols = velqar_test::ExportedSymbols(kLibrary);
    ASSERT_TRUE(symbols.has_value()) << "nm could not read the module";
    EXPECT_EQ(*symbols, (std::set<std::string>{"GetPluginFactory", "ModuleEntry", "ModuleExit"}));
}

TEST_F(Vst3Module, FactoryIsOneObjectForTheModulesLifetime) {
    IPluginFactory* first = mGetFactory();
    // addRef returns the new count, so one less is the count GetPluginFactory left. For example,
    // if addRef returns 2, count is 1, and the release puts it back.
    const uint32 count = first->addRef() - 1;
    first->release();
    IPluginFactory* second = mGetFactory();
    EXPECT_EQ(first, second);
    // The second GetPluginFactory took one reference and this addRef another, so the count is the
    // first count plus two.
    EXPECT_EQ(second->addRef(), count + 2);
    second->release();
    // The host lets go of every reference; a later call still finds the factory whole.
    while (first->release() > 0) {
    }
    // After the count has been released to zero, GetPluginFactory must still hand back the same
    // object, and that object must still answer getFactoryInfo.
    IPluginFactory* again = mGetFactory();
    EXPECT_EQ(again, first);
    PFactoryInfo info{};
    ASSERT_EQ(again->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Kelmora");
    again->release();
}

TEST_F(Vst3Module, DescribesTheFactoryAndTheOneClass) {
    IPluginFactory* f = mGetFactory();
    PFactoryInfo info{};
    ASSERT_EQ(f->getFactoryInfo(&info), kResultOk);
    EXPECT_STREQ(info.vendor, "Kelmora");
    EXPECT_GT(std::strlen(info.url), 0u);
    EXPECT_NE(std::strchr(info.email, '@'), nullptr);
    // 16 is the Unicode flag of PFactoryInfo, the only flag expected.
    EXPECT_EQ(info.flags, 16);
    // Unused field bytes are zeros.
    EXPECT_EQ(info.vendor[63], 0);
    // This is the byte after the URL's terminator, so the field must be zero-filled past its
    // string.
    EXPECT_EQ(info.url[std::strlen(info.url) + 1], 0);

    ASSERT_EQ(f->countClasses(), 1);
    // These are the sixteen class-id bytes that both class-info forms must report.
    const unsigned char expectedId[16] = {0x0D, 0xE7, 0xAE, 0xF2, 0xDE, 0x00, 0x4E, 0x4F,
                                          'Q',  'V',  'K',  'M',  'Q',  'V',  '6',  '4'};
    PClassInfo c1{};
    ASSERT_EQ(f->getClassInfo(0, &c1), kResultOk);
    EXPECT_EQ(std::memcmp(c1.cid, expectedId, 16), 0);
    // 0x7FFFFFFF is the SDK's many-instances cardinality.
    EXPECT_EQ(c1.cardinality, 0x7FFFFFFF);
    EXPECT_STREQ(c1.category, "Audio Module Class");
    EXPECT_STREQ(c1.name, "Velqar");
    EXPECT_EQ(f->getClassInfo(1, &c1), kInvalidArgument);

    void* obj = nullptr;
    // This queryInterface takes its own reference, released separately from f's.
    ASSERT_EQ(f->queryInterface(iid::IPluginFactory3.data(), &obj), kResultOk);
    auto* f3 = static_cast<IPluginFactory3*>(obj);
    PClassInfo2 c2{};
    ASSERT_EQ(f3->getClassInfo2(0, &c2), kResultOk);
    EXPECT_EQ(std::memcmp(c2.cid, expectedId, 16), 0);
    EXPECT_EQ(c2.classFlags, 2u);
    EXPECT_STREQ(c2.subCategories, "Fx|EQ");
    EXPECT_STREQ(c2.vendor, "");
    EXPECT_STREQ(c2.version, "4.4.0");
    EXPECT_STREQ(c2.sdkVersion, "VST 3.6.13");
    PClassInfoW cw{};
    ASSERT_EQ(f3->getClassInfoUnicode(0, &cw), kResultOk);
    EXPECT_EQ(Utf8(cw.name), "Velqar");
    EXPECT_EQ(Utf8(cw.version), "4.4.0");
    EXPECT_STREQ(cw.subCategories, "Fx|EQ");
    f3->release();
    f->release();
}

TEST_F(Vst3Module, OneInstanceLivesFromCreationToRelease) {
    IPluginFactory* f = mGetFactory();
    PClassInfo c{};
    ASSERT_EQ(f->getClassInfo(0, &c), kResultOk);

    // The non-null start value proves that a refused createInstance writes nullptr. The first call
    // passes an interface id as the class id, and the second passes the right class with a factory
    // interface id.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_EQ(f->createInstance(iid::IComponent.data(), iid::IComponent.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);
    EXPECT_EQ(f->createInstance(c.cid, iid::IPluginFactory.data(), &obj), kNoInterface);
    EXPECT_EQ(obj, nullptr);

    ASSERT_EQ(f->createInstance(c.cid, iid::IComponent.data(), &obj), kResultOk);
    auto* component = static_cast<IComponent*>(obj);
    HostApp app("Test Host");
    ASSERT_EQ(component->initialize(&app), kResultOk);
    void* p = nullptr;
    ASSERT_EQ(component->queryInterface(iid::IAudioProcessor.data(), &p), kResultOk);
    auto* processor = static_cast<IAudioProcessor*>(p);
    void* nothing = reinterpret_cast<void*>(1);
    // An interface id made of arbitrary words must be refused, and the out pointer must be
    // cleared.
    EXPECT_EQ(component->queryInterface(Uid::FromWords(0xDEADBEEF, 1, 2, 3).data(), &nothing), kNoInterface);
    EXPECT_EQ(nothing, nullptr);

    // kSample64 matches the double buffers used below.
    ProcessSetup setup{kRealtime, kSample64, 256, 48000.0};
    ASSERT_EQ(processor->setupProcessing(setup), kResultOk);
    ASSERT_EQ(component->setActive(1), kResultOk);
    ASSERT_EQ(processor->setProcessing(1), kResultOk);
    Buffers<double> b({2, 2}, 2, 256);
    for (int i = 0; i < 256; ++i) b.in[0][i] = b.in[1][i] = 0.25 * std::sin(0.05 * i);
    ProcessData d = b.Data(256);
    ASSERT_EQ(processor->process(d), kResultOk);
    // Every default is transparent: nothing louder than the input comes out.
    for (int i = 0; i < 256; ++i) ASSERT_LE(std::fabs(b.out[0][i]), 0.2500001) << i;
    ASSERT_EQ(processor->setProcessing(0), kResultOk);
    ASSERT_EQ(component->setActive(0), kResultOk);
    // This releases the reference queryInterface took. The one from createInstance remains, hence
    // 1, and terminate comes before the last release, which must reach 0.
    EXPECT_EQ(processor->release(), 1u);
    ASSERT_EQ(component->terminate(), kResultOk);
    EXPECT_EQ(component->release(), 0u);
    // This drops the reference this test's GetPluginFactory call took.
    f->release();
}

} // namespace
