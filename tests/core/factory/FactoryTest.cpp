/*
 * Tests the instance factory under threads. While iplug::FactoryLock is held elsewhere, no
 * construction finishes, and the instances built afterwards come out complete for each of three
 * plugin formats. Eight instances can be created and used side by side, a hundred can be created
 * and destroyed in turn, and one instance can take audio blocks and host automation on two
 * threads. ExpectComplete is the shared check of a finished instance: it reads counts, names and
 * values at fixed indexes.
 */
#include "core/Velqar.h"
#include "platform/plug/Locks.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using velqar_test::TempDataHome;

namespace {

// An instance is complete when its table, mirrors, folders and undo history are all set up.
void ExpectComplete(const Velqar& plug, iplug::PluginFormat format) {
    // ASSERT rather than EXPECT, so a short table stops here before indexes 163 and 116 are read.
    ASSERT_EQ(plug.NParams(), 164);
    EXPECT_EQ(plug.GetAPI(), format);
    EXPECT_EQ(plug.GetParam(163)->GetName(), "Analyzer resolution");
    EXPECT_EQ(plug.GetParam(116)->GetName(), "ExtSC 8");
    // 13 + 13 * band + 3 is the index form the last test compares with bandFreq, here for band 3;
    // a fresh instance holds 800 there.
    EXPECT_DOUBLE_EQ(plug.GetParam(13 + 13 * 3 + 3)->Value(), 800.0);
    EXPECT_EQ(plug.Settings().guiWidth, 1364);
    EXPECT_EQ(plug.FirstUiParamIdx(), 208);
    EXPECT_EQ(plug.Capacity(), 255u);
    EXPECT_TRUE(std::filesystem::is_directory(plug.FormatFolder()));
}

} // namespace

TEST(Factory, EightThreadsCreateOneAtATime) {
    TempDataHome home;
    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<Velqar>> plugs(kThreads);
    std::atomic<int> created{0};
    std::vector<std::thread> threads;
    {
        // While the factory lock is held elsewhere no construction may run.
        std::unique_lock<std::mutex> hold(iplug::FactoryLock());
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([&, t] {
                // t % 3 cycles through the first three plugin formats, and the same value is
                // checked again later.
                const auto format = static_cast<iplug::PluginFormat>(t % 3);
                plugs[static_cast<size_t>(t)] = CreateVelqarInstance(iplug::InstanceInfo{format, nullptr});
                ++created;
            });
        }
        // After 50 ms nothing may have finished; this shows only that no thread got past the lock
        // within that window.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_EQ(created.load(), 0);
    }
    // The lock was released at the end of the scope above, so the threads can now run to
    // completion.
    for (auto& t : threads) t.join();
    EXPECT_EQ(created.load(), kThreads);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_NE(plugs[static_cast<size_t>(t)], nullptr);
        ExpectComplete(*plugs[static_cast<size_t>(t)], static_cast<iplug::PluginFormat>(t % 3));
    }
}

TEST(Factory, EightThreadsCreateAndUseInstancesAtOnce) {
    TempDataHome home;
    std::vector<std::thread> threads;
    std::atomic<int> complete{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            auto plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
            // A failed creation returns without counting, so complete falls short of 8.
            if (!plug) return;
            plug->SetHostInfo("REAPER");
            plug->SetSampleRate(48000.0);
            plug->SetBlockSize(32);
            plug->ResetProcessor();
            plug->SetParameterValueFromHost(10, 0.75, 0);
            // An instance counts only when the REAPER host name reads back as host code 1 and
            // parameter 10 at normalized 0.75 reads back as an output gain of 24.
            if (plug->GetHostCode() == 1 && plug->Settings().outputGain == 24.0) ++complete;
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(complete.load(), 8);
}

TEST(Factory, CreateAndDestroyHundredInstances) {
    TempDataHome home;
    for (int i = 0; i < 100; ++i) {
        // Each instance is destroyed at the end of its iteration, before the next one is built.
        auto plug =
            CreateVelqarInstance(iplug::InstanceInfo{static_cast<iplug::PluginFormat>(i % 3), nullptr});
        ASSERT_NE(plug, nullptr);
        EXPECT_EQ(plug->NParams(), 164);
    }
}

// Audio blocks and host automation on two threads of one instance.
TEST(Factory, AudioAndAutomationThreadsShareAnInstance) {
    TempDataHome home;
    auto plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
    ASSERT_NE(plug, nullptr);
    plug->SetSampleRate(44100.0);
    plug->SetBlockSize(64);
    // Two channels are connected, yet ProcessBuffers is still handed four input pointers, the last
    // two on zero-filled buffers.
    plug->SetChannelConnections(iplug::kInput, 2);
    plug->SetChannelConnections(iplug::kOutput, 2);
    plug->ResetProcessor();
    std::atomic<bool> stop{false};
    std::thread audio([&] {
        std::vector<double> a(64, 0.25), b(64, -0.25), c(64), d(64), e(64), f(64);
        double* in[4] = {a.data(), b.data(), e.data(), f.data()};
        double* out[2] = {c.data(), d.data()};
        while (!stop.load()) {
            plug->ProcessBuffers(in, out, 64);
            (void)plug->Settings().bandFreq[2].Get();
        }
    });
    for (int i = 0; i < 2000; ++i)
        plug->SetParameterValueFromHost(13 + 13 * 2 + 3, (i % 100) / 100.0, i % 64);
    // The host info changes while blocks are still running.
    plug->SetHostInfo("Cubase");
    stop = true;
    audio.join();
    // Once both threads are done, the settings mirror must equal the parameter's value exactly,
    // with zero tolerance.
    EXPECT_NEAR(plug->Settings().bandFreq[2], plug->GetParam(13 + 13 * 2 + 3)->Value(), 0.0);
}
