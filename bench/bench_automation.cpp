// Host automation through the VST3 wrapper's process call, stereo 48 kHz, eight working dynamic peak
// bands (threshold -50 dB, ratio 4, range -24 dB), blocks of 512 and 64 samples: the same blocks
// without automation, and with four band parameters ("Freq 1", "Gain 2", "Q 3", "Threshold 4")
// each given a point every 16 samples on a slow sweep. Reports the real-time factor as "rt_factor";
// the cost of automation is the ratio of the two cases' times per block.
#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "platform/vst3/IPlugVST3.h"
#include "tests/support/TempDataHome.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

using namespace iplug::vst3;

// Every 16 samples, a 512-sample block carries 32 points per lane and a 64-sample block carries 4.
constexpr double kRate = 48000.0;
constexpr int kPointSpacing = 16;

// Host objects on the stack: reference counts are kept, nothing is freed.
#define BENCH_UNKNOWN(IFACE)                                                                                 \
    tresult queryInterface(const TUID iid, void** obj) override {                                            \
        if (iid::FUnknown.Matches(iid) || iid::IFACE.Matches(iid)) {                                         \
            *obj = this;                                                                                     \
            return kResultOk;                                                                                \
        }                                                                                                    \
        *obj = nullptr;                                                                                      \
        return kNoInterface;                                                                                 \
    }                                                                                                        \
    uint32 addRef() override {                                                                               \
        return 2;                                                                                            \
    }                                                                                                        \
    uint32 release() override {                                                                              \
        return 1;                                                                                            \
    }

class ValueQueue final : public IParamValueQueue {
public:
    BENCH_UNKNOWN(IParamValueQueue)
    ParamID id = 0;
    std::vector<std::pair<int32, double>> points;
    ParamID getParameterId() override { return id; }
    int32 getPointCount() override { return static_cast<int32>(points.size()); }
    // i is used without a check and must be below getPointCount.
    tresult getPoint(int32 i, int32& offset, ParamValue& value) override {
        offset = points[static_cast<std::size_t>(i)].first;
        value = points[static_cast<std::size_t>(i)].second;
        return kResultOk;
    }
    // Adding a point is refused, so the queue holds only the points prepared in advance.
    tresult addPoint(int32, ParamValue, int32&) override { return kResultFalse; }
};

class Changes final : public IParameterChanges {
public:
    BENCH_UNKNOWN(IParameterChanges)
    std::vector<ValueQueue> queues;
    int32 getParameterCount() override { return static_cast<int32>(queues.size()); }
    // The returned pointer leads into queues, which must not grow once process has received these
    // changes.
    IParamValueQueue* getParameterData(int32 i) override { return &queues[static_cast<std::size_t>(i)]; }
    IParamValueQueue* addParameterData(const ParamID&, int32& index) override {
        // Adding a parameter is refused with index -1 and a null queue.
        index = -1;
        return nullptr;
    }
};

#undef BENCH_UNKNOWN

// The automated parameters: a sweep of each around a middle value, in normalised terms.
struct Lane {
    // param is a parameter index; centre and depth are normalised values, so a lane sweeps centre
    // ± depth, for example 0.35 ± 0.05 for the first band's frequency.
    int param;
    double centre, depth;
};
const Lane kLanes[4] = {
    {BandParam(0, kFilter_Freq), 0.35, 0.05},
    {BandParam(1, kFilter_Gain), 0.55, 0.04},
    {BandParam(2, kFilter_Q), 0.45, 0.05},
    {BandParam(3, kFilter_Threshold), 0.45, 0.05},
};

void BM_Automation(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    const bool automate = state.range(1) != 0;
    // Declared before the instance, so it is destroyed after it, because locals are destroyed in
    // reverse order.
    velqar_test::TempDataHome home;
    auto w = velqar::vst3::WrapForVst3(CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr}));
    if (!w || w->initialize(nullptr) != kResultOk) {
        state.SkipWithError("no instance");
        return;
    }
    ProcessSetup setup{kRealtime, kSample32, block, kRate};
    w->setupProcessing(setup);
    w->setActive(1);
    Velqar& plug = static_cast<Velqar&>(w->Plug());
    // Converts a plain value to the normalised form through the parameter's own mapping, because
    // the wrapper takes only normalised values.
    auto set = [&](int idx, double plain) { w->setParamNormalized(idx, plug.GetParam(idx)->ToNormalized(plain)); };
    const double freqs[kNumBands] = {60, 150, 400, 900, 2000, 4000, 8000, 14000};
    // Every band gets the same dynamic settings and its own frequency from freqs.
    for (int b = 0; b < kNumBands; ++b) {
        set(BandParam(b, kFilter_Type), 1);
        set(BandParam(b, kFilter_Freq), freqs[b]);
        set(BandParam(b, kFilter_Threshold), -50.0);
        set(BandParam(b, kFilter_Ratio), 4.0);
        set(BandParam(b, kFilter_MaxGR), -24.0);
        set(BandParam(b, kFilter_Active), 2);
    }
    // Lanes start at their centre, so the unautomated case runs at the sweep's middle values.
    for (const Lane& lane : kLanes) w->setParamNormalized(lane.param, lane.centre);

    // Programme at about -12 dBFS: a few partials and some noise.
    const int length = 64 * 512;
    std::mt19937 rng(1);
    std::normal_distribution<double> noise(0.0, 0.05);
    std::vector<std::vector<float>> in(2, std::vector<float>(length));
    for (int i = 0; i < length; ++i)
        for (int c = 0; c < 2; ++c)
            in[c][i] = static_cast<float>(0.1 * std::sin(0.013 * i * (c + 1)) + 0.08 * std::sin(0.21 * i) +
                                          noise(rng));
    std::vector<std::vector<float>> out(2, std::vector<float>(block));
    std::vector<float> silence(block, 0.0f);

    // The points of every block, made in advance for one sweep period of 256 blocks.
    constexpr int kPeriods = 256;
    // The changes exist only in the automated case; the loop indexes them only then.
    std::vector<Changes> perBlock(automate ? kPeriods : 0);
    for (int k = 0; k < static_cast<int>(perBlock.size()); ++k) {
        Changes& changes = perBlock[static_cast<std::size_t>(k)];
        for (const Lane& lane : kLanes) {
            ValueQueue q;
            q.id = static_cast<ParamID>(lane.param);
            for (int offset = 0; offset < block; offset += kPointSpacing) {
                // (k * block + offset) / (256 * block) is the position within the period. With
                // block 64, k = 1 and offset = 16 it is 80 / 16384 of a full turn. Adding
                // lane.param shifts each lane's phase by its parameter index in radians.
                const double phase = 2.0 * 3.141592653589793 * (k * block + offset) / (kPeriods * block);
                q.points.emplace_back(offset, lane.centre + lane.depth * std::sin(phase + lane.param));
            }
            // Queues are finished before they are moved in, and none is added after the loop.
            changes.queues.push_back(std::move(q));
        }
    }

    float* mainIn[2] = {nullptr, nullptr};
    // The second input bus receives the same silent buffer on both channels.
    float* sideIn[2] = {silence.data(), silence.data()};
    float* outs[2] = {out[0].data(), out[1].data()};
    AudioBusBuffers inBuses[2] = {};
    inBuses[0].numChannels = 2;
    inBuses[0].channelBuffers32 = mainIn;
    inBuses[1].numChannels = 2;
    inBuses[1].channelBuffers32 = sideIn;
    AudioBusBuffers outBus{};
    outBus.numChannels = 2;
    outBus.channelBuffers32 = outs;
    ProcessData data{};
    data.processMode = kRealtime;
    data.symbolicSampleSize = kSample32;
    data.numSamples = block;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = inBuses;
    data.outputs = &outBus;

    int pos = 0;
    std::size_t k = 0;
    for (auto _ : state) {
        // The main input pointers move through the programme block by block.
        mainIn[0] = in[0].data() + pos;
        mainIn[1] = in[1].data() + pos;
        // A null change list is the unautomated case.
        data.inputParameterChanges = automate ? &perBlock[k] : nullptr;
        w->process(data);
        // Reading the last output sample keeps the process call from being optimised away.
        benchmark::DoNotOptimize(out[0][static_cast<std::size_t>(block - 1)]);
        pos = (pos + block) % length;
        // k cycles over the 256 prepared blocks, repeating the sweep.
        if (automate) k = (k + 1) % perBlock.size();
    }
    // kIsRate divides the processed audio seconds by the elapsed time: 1000 iterations of 512
    // samples are about 10.67 s of audio, and in 0.1 s that gives 106.7.
    state.counters["rt_factor"] = benchmark::Counter(static_cast<double>(state.iterations()) * block / kRate,
                                                     benchmark::Counter::kIsRate);
    // The instance is deactivated and terminated before it is destroyed.
    w->setActive(0);
    w->terminate();
}

} // namespace

// Four runs: block 512 and 64, each without and with automation.
BENCHMARK(BM_Automation)
    ->ArgNames({"block", "automated"})
    ->ArgsProduct({{512, 64}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
