// Velqar's host automation through the VST3 wrapper: points of the parameters that redesign band
// filters are gathered on the 32-sample grid, one change per parameter and cell with the cell's last
// value at the cell's start; every other parameter keeps its exact offsets. A run with dense points
// must equal, bit for bit, a reference run that is given only those gathered points, and both end at
// every parameter's last value.

#include "Vst3TestObjects.h"
#include "core/Velqar.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <map>
#include <random>

using namespace vst3_test;
using iplug::IPlugVST3;

namespace {

constexpr int kGrid = 32;

TEST(VelqarAutomationGrid, OnlyParametersThatRedesignAreGathered) {
    velqar_test::TempDataHome home;
    auto plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
    ASSERT_NE(plug, nullptr);
    EXPECT_EQ(Velqar::kRedesignChangeGrid, kGrid);
    for (int i = 0; i < plug->NParams(); ++i) {
        bool redesigns = i == kos_mode;
        if (i >= BandParam(0, 0) && i <= BandParam(kNumBands - 1, kFilter_ExtSC))
            redesigns = (i - BandParam(0, 0)) % FILTER_PARAM != kFilter_Solo;
        EXPECT_EQ(plug->ParamChangeGrid(i), redesigns ? kGrid : 0) << plug->GetParam(i)->GetName();
    }
}

struct Instance {
    Velqar* plug = nullptr;
    std::unique_ptr<IPlugVST3, void (*)(IPlugVST3*)> w{nullptr, [](IPlugVST3* p) { p->release(); }};
    HostApp app{"Test Host"};

    Instance() {
        auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
        plug = instance.get();
        w = velqar::vst3::WrapForVst3(std::move(instance));
        EXPECT_EQ(w->initialize(&app), kResultOk);
    }
    ~Instance() {
        w->setActive(0);
        w->terminate();
    }
    void Set(int idx, double plain) { w->setParamNormalized(idx, plug->GetParam(idx)->ToNormalized(plain)); }
};

struct Point {
    int offset;
    double value;
};

TEST(VelqarAutomationGrid, DensePointsEqualTheGatheredPointsAndEndAtTheLastValues) {
    velqar_test::TempDataHome home;
    constexpr int kBlock = 256;
    Instance dense, gathered;
    for (Instance* t : {&dense, &gathered}) {
        ProcessSetup setup{kRealtime, kSample64, kBlock, 48000.0};
        ASSERT_EQ(t->w->setupProcessing(setup), kResultOk);
        ASSERT_EQ(t->w->setActive(1), kResultOk);
        const int types[4] = {1, 0, 2, 5};
        const double freqs[4] = {300, 120, 5000, 80};
        for (int b = 0; b < 4; ++b) {
            t->Set(BandParam(b, kFilter_Type), types[b]);
            t->Set(BandParam(b, kFilter_Freq), freqs[b]);
            t->Set(BandParam(b, kFilter_Gain), 4.0);
            t->Set(BandParam(b, kFilter_Threshold), -40.0);
            t->Set(BandParam(b, kFilter_Ratio), 3.0);
            t->Set(BandParam(b, kFilter_Active), 2);
        }
    }

    // Four band parameters (gathered) and "Output Gain" and "Mix" (exact), points at random offsets,
    // several to a cell; now and then a point at or past the block's end.
    const int gridParams[] = {BandParam(0, kFilter_Freq), BandParam(1, kFilter_Gain), BandParam(2, kFilter_Q),
                              BandParam(3, kFilter_Threshold)};
    const int exactParams[] = {kOutputGain, kMix};
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> offset(0, kBlock - 1);
    std::map<int, double> lastValue;

    Buffers<double> dIo({2, 2}, 2, kBlock), gIo({2, 2}, 2, kBlock);
    for (int block = 0; block < 60; ++block) {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i) {
                const double x = 0.3 * std::sin(0.01 * (block * kBlock + i) * (c + 1)) + 0.1 * (unit(rng) - 0.5);
                dIo.in[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = x;
                gIo.in[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)] = x;
            }
        Changes denseChanges, gatheredChanges;
        for (int id : gridParams) {
            std::vector<Point> points;
            const int n = 4 + static_cast<int>(unit(rng) * 24);
            for (int k = 0; k < n; ++k) points.push_back({offset(rng), 0.3 + 0.4 * unit(rng)});
            if (block % 7 == 3) points.push_back({kBlock + 5, 0.3 + 0.4 * unit(rng)});
            std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.offset < b.offset; });
            std::map<int, double> perCell; // the last value of each cell, at its start
            for (const Point& p : points) {
                denseChanges.Add(static_cast<ParamID>(id), p.offset, p.value);
                perCell[p.offset - p.offset % kGrid] = p.value;
            }
            for (const auto& [cellStart, value] : perCell)
                gatheredChanges.Add(static_cast<ParamID>(id), cellStart, value);
            lastValue[id] = points.back().value;
        }
        for (int id : exactParams) {
            std::vector<int> offsets = {offset(rng), offset(rng), offset(rng)};
            std::sort(offsets.begin(), offsets.end());
            for (int o : offsets) {
                const double v = 0.45 + 0.1 * unit(rng);
                denseChanges.Add(static_cast<ParamID>(id), o, v);
                gatheredChanges.Add(static_cast<ParamID>(id), o, v);
                lastValue[id] = v;
            }
        }
        ProcessData dd = dIo.Data(kBlock, &denseChanges);
        ProcessData gd = gIo.Data(kBlock, &gatheredChanges);
        ASSERT_EQ(dense.w->process(dd), kResultOk);
        ASSERT_EQ(gathered.w->process(gd), kResultOk);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < kBlock; ++i) {
                const double a = dIo.out[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
                const double b = gIo.out[static_cast<std::size_t>(c)][static_cast<std::size_t>(i)];
                ASSERT_EQ(std::bit_cast<std::uint64_t>(a), std::bit_cast<std::uint64_t>(b))
                    << "block " << block << " channel " << c << " sample " << i;
            }
    }
    for (const auto& [id, value] : lastValue) {
        EXPECT_EQ(dense.plug->GetParam(id)->GetNormalized(), gathered.plug->GetParam(id)->GetNormalized());
        EXPECT_NEAR(dense.plug->GetParam(id)->GetNormalized(), value, 1e-9) << dense.plug->GetParam(id)->GetName();
    }
    // The bands did work: the output is not the input.
    EXPECT_NE(dIo.out[0][kBlock - 1], dIo.in[0][kBlock - 1]);
}

} // namespace
