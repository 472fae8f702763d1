// The effect record as VSTPluginMain and main hand it to a host, in-process and
// from the built module, with the editor on and off through "plugin.ini".

#include "support/TestPaths.h"
#include "Vst2TestHost.h"

#include "core/Velqar.h"

#include "support/ExportedSymbols.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <set>
#include <sstream>

using namespace vst2_test;

namespace {

// Fields every record of this plug-in carries, from the in-process Effect and from the built
// module alike; only the flags depend on whether an editor is offered.
void ExpectVelqarRecord(const VST2EffectRecord& r, bool hasEditor) {
    EXPECT_EQ(r.magic, FourCC('V', 's', 't', 'P'));
    EXPECT_NE(r.dispatcher, nullptr);
    EXPECT_NE(r.process, nullptr);
    EXPECT_NE(r.processReplacing, nullptr);
    EXPECT_NE(r.processDoubleReplacing, nullptr);
    EXPECT_NE(r.setParameter, nullptr);
    EXPECT_NE(r.getParameter, nullptr);
    EXPECT_EQ(r.numPrograms, 1);
    EXPECT_EQ(r.numParams, 164);
    EXPECT_EQ(r.numInputs, 4);
    EXPECT_EQ(r.numOutputs, 2);
    // The two expected values differ only in the lowest bit, set when an editor is offered.
    EXPECT_EQ(r.flags, hasEditor ? 0x1031 : 0x1030);
    EXPECT_EQ(r.uniqueID, FourCC('Q', 'V', '6', '4'));
    EXPECT_EQ(r.version, 4400);
    EXPECT_EQ(r.ioRatio, 1.0f);
    EXPECT_EQ(r.initialDelay, 0);
    EXPECT_NE(r.object, nullptr);
    // user stays null: the field is left for the host.
    EXPECT_EQ(r.user, nullptr);
}

TEST(Vst2Record, FieldsWithTheEditorOnAndOff) {
    // An empty string writes no ini at all; only "HasUI=0" turns the editor off, so a missing ini
    // and HasUI=1 both expect one.
    for (const char* ini : {"", "HasUI=1\n", "HasUI=0\n"}) {
        velqar_test::TempDataHome home;
        if (*ini) home.WriteIni(ini);
        FakeHost host;
        Effect e;
        ASSERT_NE(e.Record(), nullptr);
        const bool editor = std::strcmp(ini, "HasUI=0\n") != 0;
        ExpectVelqarRecord(*e.Record(), editor);
        // No editor is offered while none can open in the host's window.
        e.Wrapper().SetEditorInHostWindow(false);
        // effGetVstVersion serves as an opcode with no effect of its own, after which the flags
        // are read again.
        e.Call(effGetVstVersion);
        EXPECT_EQ(e->flags & effFlagsHasEditor, 0);
        e.Wrapper().SetEditorInHostWindow(true);
        // The flag follows the plug-in's setting before every opcode.
        e.Plug().SetHasUI(!editor);
        e.Call(effGetVstVersion);
        EXPECT_EQ(e->flags & effFlagsHasEditor, editor ? 0 : 1);
    }
}

// A single program slot, named "Init" and marked initialized.
TEST(Vst2Record, TheOnlySlotKeepsItsFactoryName) {
    velqar_test::TempDataHome home;
    FakeHost host;
    Effect e;
    EXPECT_EQ(e.Plug().GetPresetName(0), "Init");
    EXPECT_TRUE(e.Plug().GetPreset(0)->mInitialized);
}

// Path of the built shared module; both module tests skip when it is absent.
const std::string kModule = std::string(velqar_test::BinaryDir()) + "/vst2/Velqar.so";

TEST(Vst2Module, ExportsOnlyItsEntryPoints) {
    if (!std::filesystem::exists(kModule)) GTEST_SKIP() << "the module is not built in this configuration";
    const auto symbols = velqar_test::ExportedSymbols(kModule);
    ASSERT_TRUE(symbols.has_value()) << "nm could not read the module";
    // Exactly these two exported names; any other dynamic symbol fails the test.
    EXPECT_EQ(*symbols, (std::set<std::string>{"VSTPluginMain", "main"}));
}

TEST(Vst2Module, MainAndVSTPluginMainGiveTheSameRecord) {
    if (!std::filesystem::exists(kModule)) GTEST_SKIP() << "the module is not built in this configuration";
    velqar_test::TempDataHome home;
    FakeHost host;
    // RTLD_NOW resolves every symbol at load, so an unresolved one fails here; RTLD_LOCAL keeps
    // the module's symbols out of later lookups.
    void* handle = dlopen(kModule.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    using Entry = VST2EffectRecord* (*)(HostCallback);
    auto pluginMain = reinterpret_cast<Entry>(dlsym(handle, "VSTPluginMain"));
    auto legacyMain = reinterpret_cast<Entry>(dlsym(handle, "main"));
    ASSERT_TRUE(pluginMain && legacyMain);
    VST2EffectRecord* a = pluginMain(&FakeHost::Callback);
    VST2EffectRecord* b = legacyMain(&FakeHost::Callback);
    ASSERT_TRUE(a && b);
    EXPECT_NE(a, b) << "every call makes an instance of its own";
    ExpectVelqarRecord(*a, true);
    // Copying b and giving it a's object lets one byte comparison of the whole record check that
    // every other field is equal.
    VST2EffectRecord copy = *b;
    copy.object = a->object; // the only field that differs
    EXPECT_EQ(std::memcmp(&copy, a, sizeof copy), 0);

    char name[64] = {};
    EXPECT_EQ(b->dispatcher(b, effGetEffectName, 0, 0, name, 0.0f), 1);
    EXPECT_STREQ(name, "Velqar");
    // Both effects are closed before dlclose, since their dispatcher code lives in the module.
    a->dispatcher(a, effClose, 0, 0, nullptr, 0.0f);
    b->dispatcher(b, effClose, 0, 0, nullptr, 0.0f);
    dlclose(handle);
}

} // namespace
