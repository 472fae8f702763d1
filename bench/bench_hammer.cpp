// How evenly the process call runs while another thread works the plug-in: for each format (VST3,
// VST2, LV2, CLAP, AAX as its render runs the blocks) and each "OS Mode" (Off, 2x, 4x), 64-frame blocks at
// 48 kHz run at real-time pace on an audio thread while the calling thread makes band drags, type and
// dynamics edits from the editor, preset recalls, state loads, meter and loudness-matcher mode changes
// and resets (tests/support/Hammer.h, without its "OS Mode" switches), one step every four blocks.
//
// Each process call is measured twice: by the wall clock (steady_clock), which on a loaded machine
// also counts the time the scheduler gave to other threads, and by the audio thread's own CPU time
// (CLOCK_THREAD_CPUTIME_ID), which counts only the plug-in's work. For both it prints the median
// call, the 99.9th percentile, the longest, and the longest as a multiple of the median. Blocks that
// start a new oversampling factor (a preset recall or a state load may bring another "OS Mode") are
// left out of the figures and counted in the column "factor"; the last column names the engine work
// the call with the longest CPU time carried out at its start. A run by hand, not a timed test.
//
//   bench_hammer [blocks per run, default 3000]
//   BENCH_QUIET=1 bench_hammer: the same blocks without the hammering, for comparison.
//   BENCH_DETAIL=1 bench_hammer: also the ten calls with the longest CPU time of each row, with
//   the engine work each carried out and the kind of hammering step made before it.
//   Pin it to two cores (taskset -c 2,3 bench_hammer) so that the audio thread and the hammering
//   thread each have one.

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "formats/aax/AAXDescription.h"
#include "formats/clap/VelqarClap.h"
#include "formats/lv2/VelqarLv2.h"
#include "formats/lv2/VelqarLv2Info.h"
#include "formats/vst2/VelqarVst2.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "platform/aax/IPlugAAX.h"
#include "platform/plug/IByteChunk.h"
#include "platform/vst2/Vst2Interface.h"
#include "tests/formats/clap/ClapTestHost.h"
#include "tests/formats/vst3/Vst3TestObjects.h"
#include "tests/support/Hammer.h"
#include "tests/support/TempDataHome.h"
#include "tests/support/VelqarTestAccess.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kBlock = 64;
constexpr double kRate = 48000.0;

struct Figures {
    double median, p999, longest;
    double Ratio() const { return longest / median; }
};

struct Result {
    Figures wall, cpu;
    long factorBlocks;    // left out: blocks that started a new oversampling factor
    std::string slowWork; // the engine work of the call with the longest CPU time
};

// One hammering step for every few blocks, so that the blocks measured are mostly blocks that run.
constexpr long kBlocksPerStep = 4;

double ThreadCpuMicroseconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) * 1e-3;
}

Figures Summarise(std::vector<double> times) {
    const double longest = *std::max_element(times.begin(), times.end());
    std::nth_element(times.begin(), times.begin() + static_cast<long>(times.size() / 2), times.end());
    const double median = times[times.size() / 2];
    const std::size_t at = times.size() * 999 / 1000;
    std::nth_element(times.begin(), times.begin() + static_cast<long>(at), times.end());
    return {median, times[at], longest};
}

// The engine work named by the bits the audio thread recorded for a call.
std::string DescribeWork(std::uint32_t work) {
    using Access = VelqarTestAccess;
    std::string text;
    const auto add = [&](const std::string& what) { text += (text.empty() ? "" : "+") + what; };
    if (const int bands = std::popcount(work & Access::kWorkAllBands)) add(std::to_string(bands) + " bands");
    if (work & Access::kWorkFactor) add("factor");
    if (work & Access::kWorkBandStates) add("band meters");
    if (work & (Access::kWorkLoudnessMode | Access::kWorkLoudnessRestart)) add("matcher");
    if (work & Access::kWorkListenFilters) add("listen");
    if (work & Access::kWorkMainMeters) add("main meters");
    if (work & Access::kWorkMeterMode) add("meter mode");
    if (work & Access::kBlockLeftSilent) add("silent");
    return text.empty() ? "none" : text;
}

// Runs `blocks` calls of process (timed) against the hammering; steps never switch "OS Mode".
Result Measure(long blocks, const std::function<void(long)>& process, Velqar& plug,
               const std::function<void()>& loadState) {
    struct Call {
        double wallUs, cpuUs;
        std::uint32_t work;
        long step; // the hammering step made last before the call
    };
    std::vector<Call> calls;
    calls.reserve(static_cast<std::size_t>(blocks));
    std::uint32_t& workSeen = Internals(plug).mAudioWorkSeen;
    std::atomic<long> done{0};
    std::atomic<long> lastStep{-1};
    // The blocks come at the pace of a real-time audio thread.
    const auto first = std::chrono::steady_clock::now();
    velqar_test::RunHammered(
        [&](long i) {
            std::this_thread::sleep_until(first + std::chrono::microseconds(i * kBlock * 1000000L /
                                                                            static_cast<long>(kRate)));
            workSeen = 0;
            const double cpuStart = ThreadCpuMicroseconds();
            const auto start = std::chrono::steady_clock::now();
            process(i);
            const auto end = std::chrono::steady_clock::now();
            const double cpuEnd = ThreadCpuMicroseconds();
            calls.push_back({std::chrono::duration<double, std::micro>(end - start).count(), cpuEnd - cpuStart,
                             workSeen, lastStep.load()});
            done.store(i + 1);
        },
        [&](long i) {
            while (done.load() < std::min(blocks, (i + 1) * kBlocksPerStep)) std::this_thread::yield();
            if (i % 8 != 0 && !std::getenv("BENCH_QUIET")) velqar_test::HammerStep(plug, i, loadState);
            lastStep.store(i);
        },
        blocks, 0);
    // The first blocks warm the caches up; they are left out, and so are the blocks that start a new
    // oversampling factor.
    std::vector<double> wall, cpu;
    Result r{};
    double slowest = -1.0;
    for (std::size_t k = std::min<std::size_t>(calls.size(), 100); k < calls.size(); ++k) {
        const Call& c = calls[k];
        if (c.work & VelqarTestAccess::kWorkFactor) {
            ++r.factorBlocks;
            continue;
        }
        wall.push_back(c.wallUs);
        cpu.push_back(c.cpuUs);
        if (c.cpuUs > slowest) {
            slowest = c.cpuUs;
            r.slowWork = DescribeWork(c.work);
        }
    }
    if (std::getenv("BENCH_DETAIL")) {
        // The ten calls with the longest CPU time, with their work and the step made before them.
        std::vector<Call> slow(calls.begin() + std::min<long>(static_cast<long>(calls.size()), 100), calls.end());
        std::sort(slow.begin(), slow.end(), [](const Call& a, const Call& b) { return a.cpuUs > b.cpuUs; });
        for (std::size_t k = 0; k < std::min<std::size_t>(slow.size(), 10); ++k)
            std::printf("    cpu %8.2f us  wall %8.2f us  work %-30s  last step kind %ld\n", slow[k].cpuUs,
                        slow[k].wallUs, DescribeWork(slow[k].work).c_str(), slow[k].step % 8);
    }
    r.wall = Summarise(wall);
    r.cpu = Summarise(cpu);
    return r;
}

float Sine(long block, int k) {
    return 0.25f * std::sin(0.05f * static_cast<float>(block * kBlock + k));
}

class QuietHandler final : public iplug::vst3::IComponentHandler {
public:
    iplug::vst3::tresult queryInterface(const iplug::vst3::TUID, void** obj) override {
        *obj = nullptr;
        return iplug::vst3::kNoInterface;
    }
    iplug::vst3::uint32 addRef() override { return 2; }
    iplug::vst3::uint32 release() override { return 1; }
    iplug::vst3::tresult beginEdit(iplug::vst3::ParamID) override { return iplug::vst3::kResultOk; }
    iplug::vst3::tresult performEdit(iplug::vst3::ParamID, iplug::vst3::ParamValue) override {
        return iplug::vst3::kResultOk;
    }
    iplug::vst3::tresult endEdit(iplug::vst3::ParamID) override { return iplug::vst3::kResultOk; }
    iplug::vst3::tresult restartComponent(iplug::vst3::int32) override { return iplug::vst3::kResultOk; }
};

Result RunVst3(long blocks, int osMode) {
    using namespace vst3_test;
    auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
    Velqar& plug = *instance;
    auto w = velqar::vst3::WrapForVst3(std::move(instance));
    HostApp app("Bench Host");
    QuietHandler handler;
    w->initialize(&app);
    w->setComponentHandler(&handler);
    ProcessSetup setup{kRealtime, kSample32, 1024, kRate};
    w->setupProcessing(setup);
    w->setActive(1);
    w->setParamNormalized(kos_mode, osMode / 2.0);
    Stream saved;
    static_cast<IComponent&>(*w).getState(&saved);
    Buffers<float> b({2, 2}, 2, kBlock);
    Changes changes;
    changes.queues.reserve(4);
    const Result r = Measure(
        blocks,
        [&](long i) {
            for (auto& ch : b.in)
                for (int k = 0; k < kBlock; ++k) ch[static_cast<std::size_t>(k)] = Sine(i, k);
            changes.queues.clear();
            changes.Add(static_cast<ParamID>(BandParam(static_cast<int>(i % kNumBands), kFilter_Gain)), 7,
                        static_cast<double>(i % 10) / 10.0);
            ProcessData d = b.Data(kBlock, &changes);
            w->process(d);
        },
        plug,
        [&] {
            Stream state(saved.bytes);
            static_cast<IComponent&>(*w).setState(&state);
        });
    w->setActive(0);
    w->terminate();
    return r;
}

std::intptr_t QuietHost(iplug::vst2::VST2EffectRecord*, std::int32_t opcode, std::int32_t, std::intptr_t, void*,
                        float) {
    return opcode == iplug::vst2::audioMasterVersion ? 2400 : 0;
}

Result RunVst2(long blocks, int osMode) {
    using namespace iplug::vst2;
    VST2EffectRecord* e = velqar::vst2::CreateVst2Effect(&QuietHost);
    e->dispatcher(e, effOpen, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effSetSampleRate, 0, 0, nullptr, static_cast<float>(kRate));
    e->dispatcher(e, effSetBlockSize, 0, 1024, nullptr, 0.0f);
    e->setParameter(e, kos_mode, static_cast<float>(osMode) / 2.0f);
    e->dispatcher(e, effMainsChanged, 0, 1, nullptr, 0.0f);
    void* data = nullptr;
    const std::intptr_t size = e->dispatcher(e, effGetChunk, 1, 0, &data, 0.0f);
    const std::vector<std::uint8_t> chunk(static_cast<std::uint8_t*>(data), static_cast<std::uint8_t*>(data) + size);
    Velqar& plug = static_cast<velqar::vst2::VelqarVST2*>(e->object)->Product();
    std::vector<std::vector<float>> in(4, std::vector<float>(kBlock)), out(2, std::vector<float>(kBlock));
    std::vector<float*> ins, outs;
    for (auto& ch : in) ins.push_back(ch.data());
    for (auto& ch : out) outs.push_back(ch.data());
    const Result r = Measure(
        blocks,
        [&](long i) {
            for (auto& ch : in)
                for (int k = 0; k < kBlock; ++k) ch[static_cast<std::size_t>(k)] = Sine(i, k);
            e->setParameter(e, BandParam(static_cast<int>(i % kNumBands), kFilter_Gain),
                            static_cast<float>(i % 10) / 10.0f);
            e->processReplacing(e, ins.data(), outs.data(), kBlock);
        },
        plug,
        [&] {
            std::vector<std::uint8_t> bytes = chunk;
            e->dispatcher(e, effSetChunk, 1, static_cast<std::intptr_t>(bytes.size()), bytes.data(), 0.0f);
        });
    e->dispatcher(e, effMainsChanged, 0, 0, nullptr, 0.0f);
    e->dispatcher(e, effClose, 0, 0, nullptr, 0.0f);
    return r;
}

Result RunLv2(long blocks, int osMode) {
    const LV2_Descriptor& descriptor = velqar::lv2::PluginDescriptor();
    LV2_Handle handle = descriptor.instantiate(&descriptor, kRate, "", nullptr);
    auto* wrapper = static_cast<velqar::lv2::VelqarLV2*>(static_cast<iplug::IPlugLV2*>(handle));
    const iplug::Lv2PortLayout layout = wrapper->Layout();
    Velqar& plug = wrapper->Product();
    std::vector<float> controls(static_cast<std::size_t>(layout.NPorts()), 0.0f);
    std::vector<std::vector<float>> audio(6, std::vector<float>(kBlock, 0.0f));
    for (int i = 0; i < layout.nParams; ++i)
        controls[static_cast<std::size_t>(i)] = static_cast<float>(plug.ParamAt(i)->Value());
    controls[static_cast<std::size_t>(kos_mode)] = static_cast<float>(osMode);
    controls[static_cast<std::size_t>(layout.Enable())] = 1.0f;
    for (int p = 0; p < layout.NPorts(); ++p) {
        const int a = p - layout.InputLeft();
        void* data = a >= 0 && a < 6 ? static_cast<void*>(audio[static_cast<std::size_t>(a)].data())
                                     : static_cast<void*>(&controls[static_cast<std::size_t>(p)]);
        descriptor.connect_port(handle, static_cast<uint32_t>(p), data);
    }
    descriptor.activate(handle);
    iplug::IByteChunk state;
    plug.GetStateChunk(state);
    const int gainPort = BandParam(0, kFilter_Gain);
    const Result r = Measure(
        blocks,
        [&](long i) {
            for (std::size_t c = 0; c < 4; ++c)
                for (int k = 0; k < kBlock; ++k) audio[c][static_cast<std::size_t>(k)] = Sine(i, k);
            controls[static_cast<std::size_t>(gainPort)] = static_cast<float>(i % 13) - 6.0f;
            descriptor.run(handle, kBlock);
        },
        plug, [&] { plug.SetStateChunk(state, 0); });
    descriptor.deactivate(handle);
    descriptor.cleanup(handle);
    return r;
}

Result RunClap(long blocks, int osMode) {
    using namespace velqar_test;
    ClapTestHost host;
    auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::CLAP, nullptr});
    Velqar& plug = *instance;
    const clap::clap_plugin* plugin = velqar::clap::WrapForClap(std::move(instance), host.Host())->Plugin();
    plugin->init(plugin);
    const auto* params = PluginExtension<clap::clap_plugin_params>(plugin, clap::CLAP_EXT_PARAMS);
    const auto* state = PluginExtension<clap::clap_plugin_state>(plugin, clap::CLAP_EXT_STATE);
    plugin->activate(plugin, kRate, 1, 1024);
    ClapInputEvents events;
    ClapOutputEvents edits(4096);
    events.AddValue(kos_mode, osMode);
    params->flush(plugin, events.List(), edits.List());
    ClapStream saved;
    state->save(plugin, &saved.out);
    std::vector<std::vector<float>> audio(6, std::vector<float>(kBlock, 0.0f));
    std::vector<float*> main{audio[0].data(), audio[1].data()}, side{audio[2].data(), audio[3].data()},
        outs{audio[4].data(), audio[5].data()};
    clap::clap_audio_buffer in[2]{};
    in[0].data32 = main.data();
    in[0].channel_count = 2;
    in[1].data32 = side.data();
    in[1].channel_count = 2;
    clap::clap_audio_buffer out{};
    out.data32 = outs.data();
    out.channel_count = 2;
    clap::clap_process p{-1, kBlock, nullptr, in, &out, 2, 1, events.List(), edits.List()};
    const Result r = Measure(
        blocks,
        [&](long i) {
            if (i == 0) {
                host.SetAudioThread(std::this_thread::get_id());
                plugin->start_processing(plugin);
            }
            for (std::size_t c = 0; c < 4; ++c)
                for (int k = 0; k < kBlock; ++k) audio[c][static_cast<std::size_t>(k)] = Sine(i, k);
            events.Clear();
            events.AddValue(static_cast<clap::clap_id>(BandParam(static_cast<int>(i % kNumBands), kFilter_Gain)),
                            static_cast<double>(i % 13) - 6.0, 7);
            edits.Clear();
            plugin->process(plugin, &p);
        },
        plug,
        [&] {
            ClapStream s(saved.bytes);
            state->load(plugin, &s.in);
        });
    plugin->deactivate(plugin);
    plugin->destroy(plugin);
    return r;
}

Result RunAax(long blocks, int osMode) {
    std::unique_ptr<iplug::aax::AAXObject> object(CreateAAXEffectParameters());
    auto* params = dynamic_cast<iplug::AAX_CIPlugParameters*>(object.get());
    auto* plug = dynamic_cast<Velqar*>(&params->Plug());
    plug->SetHostInfo("ProTools", 0);
    plug->SetSampleRate(kRate);
    plug->SetBlockSize(1024);
    plug->SetChannelConnections(iplug::kInput, 3);
    plug->SetChannelConnections(iplug::kOutput, 2);
    plug->ResetProcessor();
    params->SetParameterNormalizedValue(kos_mode, osMode / 2.0);
    iplug::IByteChunk chunk;
    params->GetChunk(chunk);
    std::vector<std::vector<double>> in(3, std::vector<double>(kBlock)), out(2, std::vector<double>(kBlock));
    std::vector<double*> ins, outs;
    for (auto& ch : in) ins.push_back(ch.data());
    for (auto& ch : out) outs.push_back(ch.data());
    return Measure(
        blocks,
        [&](long i) {
            for (auto& ch : in)
                for (int k = 0; k < kBlock; ++k) ch[static_cast<std::size_t>(k)] = Sine(i, k);
            plug->ProcessBuffers(ins.data(), outs.data(), kBlock);
        },
        *plug, [&] { params->SetChunk(chunk); });
}

} // namespace

int main(int argc, char** argv) {
    const long blocks = argc > 1 ? std::max(200L, std::atol(argv[1])) : 3000L;
    velqar_test::TempDataHome home;
    struct Format {
        const char* name;
        Result (*run)(long, int);
    };
    const Format formats[] = {{"VST3", &RunVst3}, {"VST2", &RunVst2}, {"LV2", &RunLv2}, {"CLAP", &RunClap}, {"AAX", &RunAax}};
    const char* modes[] = {"Off", "2x", "4x"};
    std::printf("%ld blocks of %d frames at %.0f Hz per row; figures in microseconds per process call.\n"
                "Left out: the first 100 blocks and the blocks that start a new oversampling factor (column "
                "\"factor\").\n",
                blocks, kBlock, kRate);
    std::printf("%-6s %-3s | %-34s | %-34s | %6s | %s\n", "", "", "wall clock (steady_clock)",
                "audio thread CPU time", "", "");
    std::printf("%-6s %-3s | %7s %8s %9s %6s | %7s %8s %9s %6s | %6s | %s\n", "format", "OS", "median", "p99.9",
                "longest", "l/m", "median", "p99.9", "longest", "l/m", "factor", "work of the longest CPU call");
    for (const Format& f : formats) {
        for (int os = 0; os < 3; ++os) {
            const Result r = f.run(blocks, os);
            std::printf("%-6s %-3s | %7.2f %8.2f %9.2f %6.1f | %7.2f %8.2f %9.2f %6.1f | %6ld | %s\n", f.name,
                        modes[os], r.wall.median, r.wall.p999, r.wall.longest, r.wall.Ratio(), r.cpu.median,
                        r.cpu.p999, r.cpu.longest, r.cpu.Ratio(), r.factorBlocks, r.slowWork.c_str());
            std::fflush(stdout);
        }
    }
    return 0;
}
