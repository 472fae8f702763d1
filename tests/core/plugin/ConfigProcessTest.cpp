/*
 * Checks, through a TestHost that creates the plug-in for a chosen format, the configuration each
 * format reports and how audio blocks, latency reports and resets behave. Each test first builds a
 * TempDataHome, then calls Create, and calls Setup before any Process. Internals opens private
 * members such as the sample rate, block size and refresh counters, so tests can read them and
 * plant values in them.
 */
#include "support/VelqarTestAccess.h"
#include "core/Velqar.h"
#include "core/VelqarConfig.h"
#include "support/TempDataHome.h"
#include "support/TestHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using velqar_test::TempDataHome;
using velqar_test::TestHost;

TEST(Configuration, PerFormat) {
    TempDataHome home;
    struct Case {
        iplug::PluginFormat format;
        const char* io;
        int maxIn;
        int nConfigs;
    };
    // Spaces separate the channel configurations, so nConfigs is their count. Within a
    // configuration '.' separates buses, and maxIn is the largest input total: AAX "2.1-2" gives 2
    // + 1 = 3, while the other formats reach 2 + 2 = 4.
    const Case cases[] = {{iplug::PluginFormat::AAX, "1.1-1 2.1-2", 3, 2},
                          {iplug::PluginFormat::VST3, "1.1-1 1.2-1 2.2-2", 4, 3},
                          {iplug::PluginFormat::VST2, "1.1-1 2.2-2", 4, 2},
                          {iplug::PluginFormat::LV2, "2-2 2.2-2", 4, 2}};
    for (const Case& c : cases) {
        TestHost host(c.format);
        ASSERT_TRUE(host.Create());
        const Velqar& plug = host.Plug();
        EXPECT_EQ(plug.GetAPI(), c.format);
        EXPECT_EQ(plug.GetChannelIOStr(), c.io);
        EXPECT_EQ(plug.NIOConfigs(), c.nConfigs);
        EXPECT_EQ(plug.MaxNChannels(iplug::kInput), c.maxIn);
        EXPECT_EQ(plug.MaxNChannels(iplug::kOutput), 2);
        EXPECT_EQ(plug.NParams(), 164);
        EXPECT_EQ(plug.NPresets(), 1);
        // The version packs major, minor and patch into bytes, 0x04 0x04 0x00; asked for with true
        // it comes as the decimal 4400.
        EXPECT_EQ(plug.GetPluginVersion(), 0x40400);
        EXPECT_EQ(plug.GetPluginVersionStr(), "4.4.0");
        EXPECT_EQ(plug.GetPluginVersion(true), 4400);
        // Four-character codes are packed big-endian, with the first character in the top byte.
        EXPECT_EQ(plug.GetUniqueID(), 'Q' << 24 | 'V' << 16 | '6' << 8 | '4');
        EXPECT_EQ(plug.GetMfrID(), 'Q' << 24 | 'V' << 16 | 'K' << 8 | 'M');
        EXPECT_EQ(plug.GetPluginName(), "Velqar");
        EXPECT_EQ(plug.GetProductName(), "Velqar");
        EXPECT_EQ(plug.GetMfrName(), "Kelmora");
        EXPECT_EQ(plug.GetLatency(), 0);
        EXPECT_TRUE(plug.DoesStateChunks());
        EXPECT_FALSE(plug.DoesMIDIIn());
        EXPECT_FALSE(plug.DoesMIDIOut());
        EXPECT_FALSE(plug.DoesMPE());
        EXPECT_EQ(plug.GetPluginType(), 0);
        EXPECT_TRUE(plug.HasUI());
        EXPECT_EQ(plug.GetEditorWidth(), 1364);
        EXPECT_EQ(plug.GetEditorHeight(), 734);
        EXPECT_EQ(plug.GetMinWidth(), 1364);
        // Each maximum is three times its minimum, 3 × 1364 = 4092 and 3 × 734 = 2202, matching
        // the GUI Scale maximum of 3.0.
        EXPECT_EQ(plug.GetMaxWidth(), 4092);
        EXPECT_EQ(plug.GetMinHeight(), 734);
        EXPECT_EQ(plug.GetMaxHeight(), 2202);
        EXPECT_EQ(plug.GetBundleID(), "");
        // Internals takes a non-const reference, hence the const_cast on the const reference to
        // the plug-in.
        EXPECT_DOUBLE_EQ(Internals(const_cast<Velqar&>(plug)).mEditorFrameRate, 60.0);
        // 1000 ms divided by 60 frames per second is 16.667 ms.
        EXPECT_NEAR(Internals(const_cast<Velqar&>(plug)).mRefreshIntervalMs, 16.667, 0.001);
        EXPECT_EQ(plug.Capacity(), 255u);
        EXPECT_EQ(plug.Presets().initRecord.name, "Init"); // filled by the factory presets
        EXPECT_EQ(plug.Presets().paramTable, PresetParamTable);
        EXPECT_FALSE(plug.IsEditorOpen());
    }
}

TEST(Processing, MainInputPassesThroughWithChosenChannels) {
    TempDataHome home;
    TestHost host(iplug::PluginFormat::VST3);
    ASSERT_TRUE(host.Create());
    // The arguments are sample rate, block size and input and output channel counts, as the checks
    // below read back.
    host.Setup(48000.0, 64, 4, 2);
    EXPECT_EQ(Internals(host.Plug()).mSampleRate, 48000.0);
    EXPECT_EQ(Internals(host.Plug()).mBlockSize, 64);
    EXPECT_EQ(Internals(host.Plug()).mNumInputs, 4);
    EXPECT_EQ(Internals(host.Plug()).mNumOutputs, 2);
    // The refresh period in samples is the sample rate over the 60 Hz editor frame rate: 48000 /
    // 60 = 800.
    EXPECT_EQ(Internals(host.Plug()).mRefreshPeriod[0], 800);

    std::vector<std::vector<double>> in(4, std::vector<double>(64)), out;
    for (int i = 0; i < 64; ++i) {
        in[0][i] = std::sin(0.1 * i);
        in[1][i] = 0.5 * std::cos(0.2 * i);
        in[2][i] = in[3][i] = 9.0; // side chain never reaches the output
    }
    // Exact vector equality holds because default settings leave the main pair untouched.
    host.Process(in, out, 64);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[1], in[1]);

    // Mono in, stereo out: the main input goes to both outputs.
    host.SetChannels(1, 2);
    host.Process({in[0]}, out, 64);
    EXPECT_EQ(out[0], in[0]);
    EXPECT_EQ(out[1], in[0]);

    host.SetBypass(true);
    host.SetOffline(true);
    EXPECT_TRUE(host.Plug().GetBypassed());
    EXPECT_TRUE(host.Plug().GetRenderingOffline());
}

TEST(Processing, LatencyReportsWaitForTheHostsIdentity) {
    TempDataHome home;
    TestHost host;
    ASSERT_TRUE(host.Create());
    Velqar& plug = host.Plug();
    std::vector<std::vector<double>> in(2, std::vector<double>(16)), out;
    host.Setup(44100.0, 16);
    plug.SetPendingLatency(128);
    plug.RunIdleTasks(); // host not identified yet: nothing
    // An audio block before identification reports nothing either.
    host.Process(in, out, 16);
    EXPECT_TRUE(host.LatencyReports().empty());

    host.SetHostName("Pro Tools"); // not recognised: reported from the idle tasks
    plug.RunIdleTasks();
    EXPECT_EQ(host.LatencyReports(), std::vector<int>{128});
    // A second idle pass must not report the same value again.
    plug.RunIdleTasks();
    EXPECT_EQ(host.LatencyReports().size(), 1u);

    // Empties the recorded reports so the next expectation sees only the new one.
    host.ClearRecords();
    plug.SetPendingLatency(64);
    host.SetHostName("ProTools 2024"); // Pro Tools: reported from the audio block only
    plug.RunIdleTasks();
    EXPECT_TRUE(host.LatencyReports().empty());
    // For a recognised host the report waits for the next processed block, and GetLatency returns
    // the new value afterwards.
    host.Process(in, out, 16);
    EXPECT_EQ(host.LatencyReports(), std::vector<int>{64});
    EXPECT_EQ(plug.GetLatency(), 64);
}

TEST(Processing, SecondResetWithSameSettingsRebuildsNothing) {
    TempDataHome home;
    TestHost host;
    ASSERT_TRUE(host.Create());
    host.Setup(44100.0, 512);
    Velqar& plug = host.Plug();
    // 44100 / 60 = 735 samples per refresh.
    EXPECT_EQ(Internals(plug).mRefreshPeriod[0], 735);
    Internals(plug).mRefreshCounter[0] = 100;
    // A Reset with unchanged rate and block size leaves the counter planted at 100 as it was.
    host.Reset();
    EXPECT_EQ(Internals(plug).mRefreshCounter[0], 100);
    // A different block size counts as a change, so the refresh state is rebuilt and the counter
    // returns to 0.
    host.Setup(44100.0, 1024);
    EXPECT_EQ(Internals(plug).mRefreshCounter[0], 0);
    EXPECT_EQ(Internals(plug).mBlockSize, 1024);
}
