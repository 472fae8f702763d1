// Where a VST2 host hears from Velqar while its processing thread runs: the processing thread automates
// "OS Mode" (the latency changes) and the solos (an exclusive solo switches the others off by itself)
// through setParameter before each block, as Ardour does, and processes; the host's other thread sets
// the same parameters and restores a state. The host's callback records every call with its thread and
// fails the test for a notice from inside a call into the plug-in (Vst2TestHost.h); none may come from
// the processing thread, and every kind arrives all the same, from the plug-in's message thread. A host
// that processes without switching the plug-in on (no effMainsChanged) gets them too: its process calls
// never start the message thread, its next call from its user-interface thread does.

#include "formats/vst2/Vst2TestHost.h"

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "platform/plug/MessageThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <latch>
#include <thread>
#include <vector>

using namespace vst2_test;

namespace {

TEST(Vst2NoticeThreads, NoNoticeFromTheProcessingThreadOrInsideAHostCall) {
    velqar_test::TempDataHome home;
    FakeHost host;
    Effect e;
    ASSERT_NE(e.Record(), nullptr);
    e.Start(48000.0f, 128);
    const std::vector<std::uint8_t> saved = e.ProgramChunk();
    ASSERT_FALSE(saved.empty());
    ASSERT_TRUE(NoticesDelivered());
    host.Clear();

    const int solo2 = BandParam(1, kFilter_Solo), solo6 = BandParam(5, kFilter_Solo);
    constexpr int kBlocks = 300;
    constexpr int kRounds = 40;
    std::atomic<bool> hostDone{false};
    std::thread audio([&] {
        std::vector<std::vector<double>> in(4, std::vector<double>(128)), out(2, std::vector<double>(128));
        std::vector<double*> ins, outs;
        for (auto& ch : in) ins.push_back(ch.data());
        for (auto& ch : out) outs.push_back(ch.data());
        long long t = 0;
        for (int block = 0; block < kBlocks || !hostDone; ++block) {
            for (auto& ch : in)
                for (double& v : ch) v = 0.5 * std::sin(0.05 * static_cast<double>(t++));
            e.SetParameter(kos_mode, static_cast<float>((block / 10) % 3) / 2.0f);
            e.SetParameter(block % 2 ? solo2 : solo6, 1.0f);
            HostCallInto("process", [&] { e->processDoubleReplacing(e.Record(), ins.data(), outs.data(), 128); });
        }
    });
    const std::thread::id processing = audio.get_id();
    for (int round = 0; round < kRounds || !hostDone; ++round) {
        e.SetParameter(kos_mode, static_cast<float>(round % 3) / 2.0f);
        e.SetParameter(round % 2 ? solo6 : solo2, 1.0f);
        if (round % 10 == 0) e.Call(effSetChunk, 1, static_cast<std::intptr_t>(saved.size()), const_cast<std::uint8_t*>(saved.data()));
        if (round + 1 >= kRounds) hostDone = true;
        std::this_thread::yield();
    }
    audio.join();
    ASSERT_TRUE(NoticesDelivered());

    bool ioChanged = false, display = false, automate = false;
    for (const HostCall& c : host.Calls()) {
        if (!IsNotice(c.opcode)) continue;
        EXPECT_NE(c.thread, processing) << "host opcode " << c.opcode << " from the processing thread";
        EXPECT_NE(c.thread, std::this_thread::get_id()) << "host opcode " << c.opcode << ": from the message thread";
        ioChanged = ioChanged || c.opcode == audioMasterIOChanged;
        display = display || c.opcode == audioMasterUpdateDisplay;
        automate = automate || (c.opcode == audioMasterAutomate && (c.index == solo2 || c.index == solo6) && c.opt == 0.0f);
    }
    EXPECT_TRUE(ioChanged);
    EXPECT_TRUE(display);
    EXPECT_TRUE(automate) << "the solo the plug-in switched off";
    EXPECT_EQ(e->initialDelay, static_cast<int>(e.Plug().GetLatency()));
    e.Call(effMainsChanged, 0, 0);
}

TEST(Vst2NoticeThreads, WithoutMainsOnTheHostsNextCallStartsTheMessageThreadNotAProcessCall) {
    velqar_test::TempDataHome home;
    // The module as freshly loaded: its message thread has not run yet.
    iplug::MessageThread& messageThread = iplug::MessageThread::Get();
    messageThread.Stop();
    FakeHost host;
    Effect e;
    ASSERT_NE(e.Record(), nullptr);
    e.Call(effOpen);
    e.Call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    e.Call(effSetBlockSize, 0, 128);
    host.Clear();

    const int solo2 = BandParam(1, kFilter_Solo), solo6 = BandParam(5, kFilter_Solo);
    std::latch firstBlocksDone(1), idleCalled(1);
    std::thread audio([&] {
        std::vector<std::vector<double>> in(4, std::vector<double>(128, 0.1)),
            out(2, std::vector<double>(128));
        std::vector<double*> ins, outs;
        for (auto& ch : in) ins.push_back(ch.data());
        for (auto& ch : out) outs.push_back(ch.data());
        const auto blocks = [&](int first, int count) {
            for (int block = first; block < first + count; ++block) {
                HostCallInto("process",
                             [&] { e->processDoubleReplacing(e.Record(), ins.data(), outs.data(), 128); });
                e.SetParameter(kos_mode, static_cast<float>(block % 3) / 2.0f);
                e.SetParameter(block % 2 ? solo2 : solo6, 1.0f);
            }
        };
        blocks(0, 20);
        firstBlocksDone.count_down();
        // Processing goes on while the host's user-interface thread calls and the notices go out.
        idleCalled.wait();
        blocks(20, 40);
    });
    const std::thread::id processing = audio.get_id();

    firstBlocksDone.wait();
    EXPECT_FALSE(messageThread.Running()) << "a process call started the message thread";
    for (const HostCall& c : host.Calls())
        EXPECT_FALSE(IsNotice(c.opcode)) << "host opcode " << c.opcode << " before the message thread ran";
    e.Call(effEditIdle);
    EXPECT_TRUE(messageThread.Running());
    idleCalled.count_down();
    audio.join();
    ASSERT_TRUE(NoticesDelivered());

    bool ioChanged = false, soloOff = false;
    for (const HostCall& c : host.Calls()) {
        if (!IsNotice(c.opcode)) continue;
        EXPECT_NE(c.thread, processing) << "host opcode " << c.opcode << " from the processing thread";
        EXPECT_NE(c.thread, std::this_thread::get_id())
            << "host opcode " << c.opcode << " from the idle call";
        ioChanged = ioChanged || c.opcode == audioMasterIOChanged;
        soloOff = soloOff || (c.opcode == audioMasterAutomate && (c.index == solo2 || c.index == solo6) &&
                              c.opt == 0.0f);
    }
    EXPECT_TRUE(ioChanged);
    EXPECT_TRUE(soloOff) << "the solo the plug-in switched off";
    EXPECT_EQ(e->initialDelay, static_cast<int>(e.Plug().GetLatency()));
}

} // namespace
