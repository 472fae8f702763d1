// What a host reads of every parameter through the edit controller, before it saves the state and
// after it restores it, is the same, whatever random values it set before.

#include "Vst3TestObjects.h"
#include "core/Velqar.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "support/StateReadBack.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>

using namespace vst3_test;
using iplug::IPlugVST3;

namespace {

/// A host that keeps its own reading of every parameter, as hosts with a generic editor or an
/// automation lane do: the value it set last, the value the plug-in reports with performEdit (which
/// it also sets on the controller when the controller holds another), and every value read again
/// from the controller when the plug-in asks for that with restartComponent(kParamValuesChanged).
class ReadingHost final : public IComponentHandler {
public:
    VST3_TEST_UNKNOWN(IComponentHandler)
    IEditController* controller = nullptr;
    std::vector<double> reading;

    void Set(ParamID id, double value) {
        reading[id] = value;
        controller->setParamNormalized(id, value);
    }
    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult performEdit(ParamID id, ParamValue v) override {
        if (id >= reading.size()) return kResultOk;
        reading[id] = v;
        if (controller->getParamNormalized(id) != v) controller->setParamNormalized(id, v);
        return kResultOk;
    }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(int32 flags) override {
        if ((flags & kParamValuesChanged) != 0)
            for (std::size_t id = 0; id < reading.size(); ++id)
                reading[id] = controller->getParamNormalized(static_cast<ParamID>(id));
        return kResultOk;
    }
};

struct Instance {
    velqar_test::TempDataHome dataHome;
    Velqar* plug = nullptr;
    std::unique_ptr<IPlugVST3, void (*)(IPlugVST3*)> w{nullptr, [](IPlugVST3* p) { p->release(); }};
    RunLoop loop;
    HostApp app{"Test Host", &loop};
    ReadingHost host;

    Instance() {
        auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
        plug = instance.get();
        w = velqar::vst3::WrapForVst3(std::move(instance));
        EXPECT_EQ(w->initialize(&app), kResultOk);
        host.controller = w.get();
        host.reading.resize(static_cast<std::size_t>(plug->NParams()));
        host.restartComponent(kParamValuesChanged);
        w->setComponentHandler(&host);
        ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
        EXPECT_EQ(w->setupProcessing(setup), kResultOk);
        EXPECT_EQ(w->setActive(1), kResultOk);
    }
    ~Instance() {
        w->setActive(0);
        w->terminate();
    }
    /// The host sets every parameter, then its user-interface thread runs its timers.
    void SetAll(unsigned seed) {
        const std::vector<double> values = velqar_test::RandomNormalizedValues(seed, plug->NParams());
        for (std::size_t id = 0; id < values.size(); ++id) host.Set(static_cast<ParamID>(id), values[id]);
        loop.Tick();
    }
};

TEST(VelqarStateReadBack, TheHostReadsBackWhatItReadBeforeSaving) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
        SCOPED_TRACE(seed);
        Instance t;
        t.SetAll(seed);
        const std::vector<double> before = t.host.reading;
        Stream saved;
        ASSERT_EQ(static_cast<IComponent&>(*t.w).getState(&saved), kResultOk);
        t.loop.Tick();

        t.SetAll(seed + 1000);
        saved.pos = 0;
        ASSERT_EQ(static_cast<IComponent&>(*t.w).setState(&saved), kResultOk);
        saved.pos = 0;
        ASSERT_EQ(t.w->setComponentState(&saved), kResultOk);
        t.loop.Tick();

        for (int i = 0; i < t.plug->NParams(); ++i) {
            const iplug::IParam& p = *t.plug->GetParam(i);
            const auto at = static_cast<std::size_t>(i);
            EXPECT_TRUE(velqar_test::SameAfterRestore(p, before[at], t.host.reading[at]))
                << p.GetName() << ": " << before[at] << " before saving, " << t.host.reading[at]
                << " restored";
        }
    }
}

// An edit the plug-in made inside a host call (the exclusive solo) and has not reported yet never
// puts back a value that a restored state, or the host itself, has set since.
TEST(VelqarStateReadBack, EditsNotedEarlierNeverUndoLaterValues) {
    const int solo2 = BandParam(1, kFilter_Solo);
    const int solo7 = BandParam(6, kFilter_Solo);
    auto expectSolos = [](Instance& t, double two, double seven) {
        EXPECT_EQ(t.plug->GetParam(solo2)->Value(), two);
        EXPECT_EQ(t.plug->GetParam(solo7)->Value(), seven);
        EXPECT_EQ(t.host.reading[static_cast<std::size_t>(solo2)], two);
        EXPECT_EQ(t.host.reading[static_cast<std::size_t>(solo7)], seven);
    };
    {
        SCOPED_TRACE("a restored state");
        Instance t;
        t.host.Set(solo2, 1.0);
        t.loop.Tick();
        Stream saved;
        ASSERT_EQ(static_cast<IComponent&>(*t.w).getState(&saved), kResultOk);
        t.host.Set(solo7, 1.0); // band 2's solo goes off, to be reported after the call
        saved.pos = 0;
        ASSERT_EQ(static_cast<IComponent&>(*t.w).setState(&saved), kResultOk);
        saved.pos = 0;
        ASSERT_EQ(t.w->setComponentState(&saved), kResultOk);
        t.loop.Tick();
        expectSolos(t, 1.0, 0.0);
    }
    {
        SCOPED_TRACE("the host's own value");
        Instance t;
        t.host.Set(solo2, 1.0);
        t.loop.Tick();
        t.host.Set(solo7, 1.0); // band 2's solo goes off, to be reported after the call
        t.host.Set(solo2, 1.0); // and on again, from the host: band 7's goes off
        t.loop.Tick();
        expectSolos(t, 1.0, 0.0);
    }
}

// A host that takes the plug-in's edits as they come but reads the values again only when it gets
// round to a request for it, after its own reads (as a host that handles restartComponent from another
// thread asynchronously does), replaying a validator's sequence: it has chosen a program, sets every
// parameter between steps, reads its own values back, chooses the program it shows again (it tried
// others it never sent), saves the state, sets other values, restores the state and reads every value
// from the controller. Each is within 0.1 of what it read before saving, whenever the requests reach
// it.
class LateReadingHost final : public IComponentHandler {
public:
    VST3_TEST_UNKNOWN(IComponentHandler)
    IEditController* controller = nullptr;
    std::atomic<int> requests{0};

    void Resize(std::size_t n) { reading.resize(n); }
    void Set(ParamID id, double value) {
        {
            std::lock_guard<std::mutex> guard(lock);
            reading[id] = value;
        }
        controller->setParamNormalized(id, value);
    }
    void ReadAll() {
        for (std::size_t id = 0; id < Reading().size(); ++id) {
            const double value = controller->getParamNormalized(static_cast<ParamID>(id));
            std::lock_guard<std::mutex> guard(lock);
            reading[id] = value;
        }
    }
    std::vector<double> Reading() {
        std::lock_guard<std::mutex> guard(lock);
        return reading;
    }
    tresult beginEdit(ParamID) override { return kResultOk; }
    tresult performEdit(ParamID id, ParamValue v) override {
        std::lock_guard<std::mutex> guard(lock);
        if (id < reading.size()) reading[id] = v;
        return kResultOk;
    }
    tresult endEdit(ParamID) override { return kResultOk; }
    tresult restartComponent(int32 flags) override {
        if ((flags & kParamValuesChanged) != 0) ++requests;
        return kResultOk;
    }

private:
    std::mutex lock;
    std::vector<double> reading;
};

TEST(VelqarStateReadBack, AHostThatReadsAgainLateGetsBackWhatItSetBeforeSaving) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        velqar_test::TempDataHome dataHome;
        auto instance = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
        Velqar* plug = instance.get();
        auto w = velqar::vst3::WrapForVst3(std::move(instance));
        HostApp app{"Validator"}; // no run loop: requests come from the plug-in's message thread
        LateReadingHost host;
        ASSERT_EQ(w->initialize(&app), kResultOk);
        host.controller = w.get();
        host.Resize(static_cast<std::size_t>(plug->NParams()));
        host.ReadAll();
        w->setComponentHandler(&host);
        ProcessSetup setup{kRealtime, kSample32, 512, 48000.0};
        ASSERT_EQ(w->setupProcessing(setup), kResultOk);
        ASSERT_EQ(w->setActive(1), kResultOk);
        const auto program = IPlugVST3::kProgramParamId;
        ASSERT_EQ(w->setParamNormalized(program, 0.6), kResultOk); // "De-ess"
        ASSERT_TRUE(NoticesDelivered());

        const std::vector<double> between = velqar_test::RandomNormalizedValues(seed, plug->NParams());
        for (std::size_t id = 0; id < between.size(); ++id) host.Set(static_cast<ParamID>(id), between[id]);
        // The plug-in's own edits (an exclusive solo switches the others off) arrive meanwhile.
        ASSERT_TRUE(NoticesDelivered());
        const std::vector<double> before = host.Reading();
        ASSERT_EQ(w->setParamNormalized(program, w->getParamNormalized(program)), kResultOk);
        Stream saved;
        ASSERT_EQ(static_cast<IComponent&>(*w).getState(&saved), kResultOk);

        const std::vector<double> other = velqar_test::RandomNormalizedValues(seed + 1000, plug->NParams());
        for (std::size_t id = 0; id < other.size(); ++id) host.Set(static_cast<ParamID>(id), other[id]);
        ASSERT_TRUE(NoticesDelivered());
        saved.pos = 0;
        ASSERT_EQ(static_cast<IComponent&>(*w).setState(&saved), kResultOk);
        saved.pos = 0;
        ASSERT_EQ(w->setComponentState(&saved), kResultOk);

        for (const char* when : {"read right after the restore", "read again at the requests"}) {
            SCOPED_TRACE(when);
            host.ReadAll();
            const std::vector<double> after = host.Reading();
            for (int i = 0; i < plug->NParams(); ++i) {
                const auto at = static_cast<std::size_t>(i);
                EXPECT_NEAR(after[at], before[at], 0.1) << plug->GetParam(i)->GetName();
            }
            ASSERT_TRUE(NoticesDelivered());
        }
        EXPECT_GT(host.requests.load(), 0) << "the restore asks for the values";
        w->setActive(0);
        w->terminate();
    }
}

} // namespace
