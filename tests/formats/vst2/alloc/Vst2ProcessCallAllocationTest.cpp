// A VST2 process call allocates and frees nothing, and starts no thread:
// - hosts send automation through setParameter on the thread that processes: there every automatable
//   parameter, "OS Mode" and "Main Meter Mode" included, changes without allocating or freeing;
// - a host that processes without switching the plug-in on (no effMainsChanged) gets notices from the
//   process calls all the same, once a call of its own starts the message thread.

#include "formats/vst2/Vst2TestHost.h"
#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "platform/plug/MessageThread.h"
#include "support/CountingAllocator.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <random>
#include <thread>

using namespace vst2_test;

namespace {

struct Case {
    const char* name;
    float osMode; // normalised "OS Mode" set before processing starts
    bool automateOsMode;
};

class Vst2AutomationAllocation : public ::testing::TestWithParam<Case> {};

TEST_P(Vst2AutomationAllocation, SetParameterOnTheProcessThreadAllocatesNothing) {
    const Case& c = GetParam();
    velqar_test::TempDataHome home;
    Effect e(&QuietHost);
    ASSERT_NE(e.Record(), nullptr);
    constexpr int kBlock = 256;
    e.Call(effOpen);
    e.Call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    e.Call(effSetBlockSize, 0, kBlock);
    e->setParameter(e.Record(), kos_mode, c.osMode);
    e.Call(effMainsChanged, 0, 1);

    std::vector<int> automated;
    for (int i = 0; i < e->numParams; ++i) {
        if (e.Call(effCanBeAutomated, i) != 1) continue;
        if (i == kos_mode && !c.automateOsMode) continue;
        automated.push_back(i);
    }
    ASSERT_GT(automated.size(), 150u);

    std::vector<std::vector<float>> in(4, std::vector<float>(kBlock)), out(2, std::vector<float>(kBlock));
    std::vector<float*> ins, outs;
    for (auto& ch : in) ins.push_back(ch.data());
    for (auto& ch : out) outs.push_back(ch.data());
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    long allocations = 0, frees = 0;
    for (int block = 0; block < 120; ++block) {
        for (auto& ch : in)
            for (float& x : ch) x = block % 2 == 0 ? 0.0f : 0.5f * unit(rng) - 0.25f;
        e->processReplacing(e.Record(), ins.data(), outs.data(), kBlock);
        std::vector<float> values(automated.size());
        for (float& v : values) v = unit(rng);
        velqar_test::AllocationCount count;
        for (std::size_t k = 0; k < automated.size(); ++k)
            e->setParameter(e.Record(), automated[k], values[k]);
        allocations += count.Allocations();
        frees += count.Frees();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    e.Call(effMainsChanged, 0, 0);
}

INSTANTIATE_TEST_SUITE_P(EveryFactor, Vst2AutomationAllocation,
                         ::testing::Values(Case{"Off", 0.0f, false}, Case{"2x", 0.5f, false},
                                           Case{"4x", 1.0f, false}, Case{"Switching", 0.0f, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that answers without allocating and counts, without allocating, the notices it hears and
// those that come from the thread it processes on. It names itself, so that the plug-in reports its
// latency to it.
struct NoticeCount {
    std::atomic<int> ioChanged{0};
    std::atomic<int> soloOff{0}; // audioMasterAutomate of a solo with the value 0
    std::atomic<int> fromProcessThread{0};
    std::atomic<std::thread::id> processThread{};
    void Clear() {
        ioChanged = 0;
        soloOff = 0;
        fromProcessThread = 0;
    }
};
NoticeCount gNotices;

bool IsSolo(int index) {
    for (int b = 0; b < kNumBands; ++b)
        if (index == BandParam(b, kFilter_Solo)) return true;
    return false;
}

std::intptr_t CountingHost(VST2EffectRecord*, std::int32_t opcode, std::int32_t index, std::intptr_t,
                           void* ptr, float opt) {
    if (IsNotice(opcode) && std::this_thread::get_id() == gNotices.processThread.load())
        ++gNotices.fromProcessThread;
    switch (opcode) {
    case audioMasterVersion:
        return kVstVersion;
    case audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), "Counting Host");
        return 1;
    case audioMasterGetCurrentProcessLevel:
        return kVstProcessLevelRealtime;
    case audioMasterIOChanged:
        ++gNotices.ioChanged;
        return 1;
    case audioMasterAutomate:
        if (IsSolo(index) && opt == 0.0f) ++gNotices.soloOff;
        return 0;
    default:
        return 0;
    }
}

// The threads of this process.
int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

enum class ProcessKind { Replacing, DoubleReplacing, Accumulating };

struct StartCase {
    const char* name;
    bool setsBlockSize; // effSetBlockSize before processing
    ProcessKind kind;
    int frames;          // per process call; more than the default scratch holds runs in pieces
    std::int32_t opcode; // the host's next call off the audio thread
    std::intptr_t value;
};

void PrintTo(const StartCase& c, std::ostream* os) {
    *os << c.name;
}

class Vst2ProcessWithoutMainsOn : public ::testing::TestWithParam<StartCase> {};

TEST_P(Vst2ProcessWithoutMainsOn, NoThreadNorAllocationUntilTheHostsNextCallStartsTheMessageThread) {
    const StartCase& c = GetParam();
    velqar_test::TempDataHome home;
    // The module as freshly loaded: its message thread has not run yet.
    iplug::MessageThread& messageThread = iplug::MessageThread::Get();
    messageThread.Stop();
    gNotices.Clear();
    gNotices.processThread = std::this_thread::get_id();

    Effect e(&CountingHost);
    ASSERT_NE(e.Record(), nullptr);
    e.Call(effOpen);
    e.Call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
    if (c.setsBlockSize) e.Call(effSetBlockSize, 0, 256);

    const auto n = static_cast<std::size_t>(c.frames);
    std::vector<std::vector<float>> in(4, std::vector<float>(n, 0.1f)), out(2, std::vector<float>(n));
    std::vector<std::vector<double>> inD(4, std::vector<double>(n, 0.1)), outD(2, std::vector<double>(n));
    std::vector<float*> ins, outs;
    std::vector<double*> insD, outsD;
    for (auto& ch : in) ins.push_back(ch.data());
    for (auto& ch : out) outs.push_back(ch.data());
    for (auto& ch : inD) insD.push_back(ch.data());
    for (auto& ch : outD) outsD.push_back(ch.data());
    const auto process = [&] {
        switch (c.kind) {
        case ProcessKind::Replacing:
            e->processReplacing(e.Record(), ins.data(), outs.data(), c.frames);
            break;
        case ProcessKind::DoubleReplacing:
            e->processDoubleReplacing(e.Record(), insD.data(), outsD.data(), c.frames);
            break;
        case ProcessKind::Accumulating:
            e->process(e.Record(), ins.data(), outs.data(), c.frames);
            break;
        }
    };

    const int threadsBefore = ThreadCount();
    const int solo2 = BandParam(1, kFilter_Solo), solo6 = BandParam(5, kFilter_Solo);
    long allocations = 0, frees = 0;
    {
        velqar_test::AllocationCount count;
        // Automation on the thread that processes, as the host sends it between blocks: "OS Mode"
        // changes the latency, and each solo switches the other off by itself.
        process();
        for (int block = 0; block < 12; ++block) {
            e->setParameter(e.Record(), kos_mode, static_cast<float>(block % 3) / 2.0f);
            e->setParameter(e.Record(), block % 2 ? solo2 : solo6, 1.0f);
            process();
        }
        allocations = count.Allocations();
        frees = count.Frees();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
    EXPECT_FALSE(messageThread.Running()) << "a process call started the message thread";
    EXPECT_EQ(ThreadCount(), threadsBefore);
    EXPECT_EQ(gNotices.ioChanged.load(), 0);
    EXPECT_EQ(gNotices.soloOff.load(), 0);

    // The host's next call of its own hands the notices to the message thread.
    e.Call(c.opcode, 0, c.value);
    EXPECT_TRUE(messageThread.Running());
    ASSERT_TRUE(NoticesDelivered());
    EXPECT_GE(gNotices.ioChanged.load(), 1) << "the latency changed";
    EXPECT_GE(gNotices.soloOff.load(), 1) << "the solo the plug-in switched off";
    EXPECT_EQ(gNotices.fromProcessThread.load(), 0);
    EXPECT_EQ(e->initialDelay, e.Plug().GetLatency());
}

INSTANTIATE_TEST_SUITE_P(
    HostCalls, Vst2ProcessWithoutMainsOn,
    ::testing::Values(StartCase{"EditIdle", true, ProcessKind::Replacing, 256, effEditIdle, 0},
                      StartCase{"MainsOn", false, ProcessKind::DoubleReplacing, 512, effMainsChanged, 1},
                      StartCase{"BlockSize", false, ProcessKind::Accumulating, 3000, effSetBlockSize, 512}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
