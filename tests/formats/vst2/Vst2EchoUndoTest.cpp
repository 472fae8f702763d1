// The editor's undo history in the VST2 wrapper with hosts that send every automated value back
// through setParameter: at once from inside audioMasterAutomate, at once from a thread of the host's
// own, or at the host's next call. A knob drag on the production editor is one entry that starts
// from the value before the press, followed by the Active entry of the band it switched on; undo and
// redo walk both exactly.

#include "Vst2TestHost.h"
#include "support/EditorGestures.h"

#include "core/EditorIds.h"
#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "platform/graphics/IGraphics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <initializer_list>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace vst2_test;
using iplug::igraphics::IGraphics;
using iplug::igraphics::IMouseMod;

namespace {

enum class Echo { AtOnce, AtOnceFromAnotherThread, AtTheNextCall };

// A host that answers every audioMasterAutomate with setParameter of the same value: at once on the
// calling thread, at once from a thread of its own (waiting for it), or at its next call (Deliver).
// What the plug-in's message thread tells it (the plug-in's own edits) it answers at its next call on
// its user-interface thread, the test's, as a host hands work over to that thread.
class EchoingHost {
public:
    explicit EchoingHost(Echo echo) : mode(echo) { Current() = this; }
    ~EchoingHost() { Current() = nullptr; }
    EchoingHost(const EchoingHost&) = delete;
    EchoingHost& operator=(const EchoingHost&) = delete;

    Echo mode;
    VST2EffectRecord* effect = nullptr;
    std::atomic<int> echoes{0};

    static std::intptr_t Callback(VST2EffectRecord* record, std::int32_t opcode, std::int32_t index,
                                  std::intptr_t, void* ptr, float opt) {
        EchoingHost* host = Current();
        if (host == nullptr) return 0;
        switch (opcode) {
        case audioMasterVersion:
            return kVstVersion;
        case audioMasterGetProductString:
            std::strcpy(static_cast<char*>(ptr), "Ardour");
            return 1;
        case audioMasterAutomate:
            host->Automate(record, index, opt);
            return 0;
        default:
            return 0;
        }
    }

    // The host's next call: what it was told goes back to the plug-in.
    void Deliver() {
        std::vector<std::pair<std::int32_t, float>> now;
        {
            std::lock_guard<std::mutex> guard(mLock);
            now.swap(mWaiting);
        }
        for (const auto& [index, value] : now) effect->setParameter(effect, index, value);
        echoes += static_cast<int>(now.size());
    }

private:
    void Automate(VST2EffectRecord* record, std::int32_t index, float value) {
        if (std::this_thread::get_id() != mUserInterfaceThread) {
            std::lock_guard<std::mutex> guard(mLock);
            mWaiting.emplace_back(index, value);
            return;
        }
        switch (mode) {
        case Echo::AtOnce:
            ++echoes;
            record->setParameter(record, index, value);
            break;
        case Echo::AtOnceFromAnotherThread:
            ++echoes;
            std::thread([=] { record->setParameter(record, index, value); }).join();
            break;
        case Echo::AtTheNextCall: {
            std::lock_guard<std::mutex> guard(mLock);
            mWaiting.emplace_back(index, value);
            break;
        }
        }
    }

    const std::thread::id mUserInterfaceThread = std::this_thread::get_id();
    std::mutex mLock;
    std::vector<std::pair<std::int32_t, float>> mWaiting;
    static EchoingHost*& Current() {
        static EchoingHost* current = nullptr;
        return current;
    }
};

// The band before the drag: Off, already on, or switched off by the host after an earlier drag of
// the same knob (whose entry stays an entry of its own).
enum class Before { BandOff, BandOn, BandOffAfterAnEarlierDrag };

struct Vst2EchoUndo : ::testing::TestWithParam<std::tuple<Echo, Before>> {
    velqar_test::TempDataHome home;
    EchoingHost host{std::get<0>(GetParam())};
    Effect e{&EchoingHost::Callback};
    Velqar* plug = nullptr;
    IGraphics* g = nullptr;

    void SetUp() override {
        ASSERT_NE(e.Record(), nullptr);
        host.effect = e.Record();
        plug = &e.Plug();
        e.Call(effOpen);
        e.Call(effSetSampleRate, 0, 0, nullptr, 48000.0f);
        e.Call(effSetBlockSize, 0, 64);
        e.Call(effMainsChanged, 0, 1);
        // The editor without a window of its own: the test's pointer events drive it.
        plug->OpenEditor(nullptr);
        g = dynamic_cast<IGraphics*>(plug->GetEditor());
        ASSERT_NE(g, nullptr);
    }
    void TearDown() override {
        plug->CloseEditor();
        e.Call(effMainsChanged, 0, 0);
    }

    double Value(int idx) const { return plug->GetParam(idx)->Value(); }
    // The host sets a value (automation before the user's edit).
    void FromHost(int idx, double plain) {
        e->setParameter(e.Record(), idx, static_cast<float>(plug->GetParam(idx)->ToNormalized(plain)));
    }
    // Each pointer event is one user action: what the plug-in's message thread has to send, the
    // host's next call and an idle tick of the editor come between them.
    velqar_test::EditorGestures user{g, [this] {
                                         ASSERT_TRUE(NoticesDelivered());
                                         host.Deliver();
                                         plug->OnIdleTick();
                                     }};
    template <typename F> void Act(F&& event) { user.Act(std::forward<F>(event)); }
    void Drag(int idx, std::initializer_list<float> steps) { user.Drag(idx, steps); }
    // The editor's undo and redo buttons.
    void Undo() {
        Act([&] { plug->OnParamChange(kMsg_Undo, iplug::kUI, -1); });
    }
    void Redo() {
        Act([&] { plug->OnParamChange(kMsg_Redo, iplug::kUI, -1); });
    }
};

// What the history holds in the entries first to last - 1: (parameter, old value, new value) of
// each, in the order of the parameters.
using Record = std::tuple<int, double, double>;

std::vector<Record> Records(const Velqar& plug, int first, int last) {
    std::vector<Record> out;
    for (int i = first; i < last; ++i) {
        const auto entry = plug.EntryAt(i);
        EXPECT_EQ(entry.secondIndex, -1) << "entry " << i;
        out.emplace_back(entry.firstIndex, entry.firstOld, entry.firstNew);
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_P(Vst2EchoUndo, AKnobDragIsOneEntryBesideTheSwitchOnOfItsBand) {
    const int band = 3;
    const int gain = BandParam(band, kFilter_Gain), active = BandParam(band, kFilter_Active);
    const Before before = std::get<1>(GetParam());
    Act([&] {
        FromHost(active, before == Before::BandOff ? 0 : 1);
        FromHost(gain, 0.0);
    });
    plug->ClearHistory();
    if (before == Before::BandOffAfterAnEarlierDrag) {
        Drag(gain, {-2.f, -2.f});
        ASSERT_EQ(plug->NumEntries(), 1);
        Act([&] { FromHost(active, 0); });
    }
    Act([&] { FromHost(gain, -2.5); });
    const int earlier = plug->NumEntries();
    const std::vector<Record> earlierRecords = Records(*plug, 0, earlier);
    const double gainBefore = Value(gain), activeBefore = Value(active);
    const bool bandOff = before != Before::BandOn;
    ASSERT_EQ(activeBefore, bandOff ? 0.0 : 1.0);

    // Up 15 pixels in four movements.
    Drag(gain, {-1.f, -1.f, -3.f, -10.f});
    const double gainAfter = Value(gain), activeAfter = Value(active);
    ASSERT_GT(gainAfter, gainBefore);
    EXPECT_EQ(activeAfter, 1.0) << "a knob change of an Off band switches it to Static";
    EXPECT_GT(host.echoes, 0);

    // The drag's own entry starts from the value before the press; an Off band adds its Active entry.
    std::vector<Record> expected = {{gain, gainBefore, gainAfter}};
    if (bandOff) expected.emplace_back(active, 0.0, 1.0);
    std::sort(expected.begin(), expected.end());
    const int entries = plug->NumEntries();
    EXPECT_EQ(entries, earlier + static_cast<int>(expected.size()));
    EXPECT_EQ(Records(*plug, earlier, entries), expected);
    int undone = 0;
    if (bandOff && entries == earlier + 2) {
        // The gain's entry comes first, the band's Active entry after it: the first undo only switches
        // the band Off again, the second takes the gain back.
        EXPECT_EQ(plug->EntryAt(earlier).firstIndex, gain);
        EXPECT_EQ(plug->EntryAt(earlier + 1).firstIndex, active);
        Undo();
        ++undone;
        EXPECT_EQ(Value(active), 0.0);
        EXPECT_EQ(plug->Settings().bandActive[band], 0) << "the handler ran";
        EXPECT_EQ(Value(gain), gainAfter);
        Undo();
        ++undone;
        EXPECT_EQ(Value(gain), gainBefore);
    }

    for (int i = earlier + undone; i < entries; ++i) Undo();
    EXPECT_EQ(Value(gain), gainBefore);
    EXPECT_EQ(Value(active), activeBefore);
    EXPECT_EQ(plug->Settings().bandActive[band], static_cast<int>(activeBefore)) << "the handler ran";
    EXPECT_EQ(plug->Cursor(), earlier);
    for (int i = earlier; i < entries; ++i) Redo();
    EXPECT_EQ(Value(gain), gainAfter);
    EXPECT_EQ(Value(active), activeAfter);
    EXPECT_EQ(plug->Settings().bandActive[band], 1);
    EXPECT_EQ(plug->NumEntries(), entries) << "undo and redo record nothing";
    EXPECT_EQ(Records(*plug, 0, earlier), earlierRecords) << "the earlier drag's entry stays as it was";
}

INSTANTIATE_TEST_SUITE_P(
    Hosts, Vst2EchoUndo,
    ::testing::Combine(::testing::Values(Echo::AtOnce, Echo::AtOnceFromAnotherThread, Echo::AtTheNextCall),
                       ::testing::Values(Before::BandOff, Before::BandOn, Before::BandOffAfterAnEarlierDrag)),
    [](const ::testing::TestParamInfo<std::tuple<Echo, Before>>& info) {
        std::string name;
        switch (std::get<0>(info.param)) {
        case Echo::AtOnce:
            name = "EchoAtOnce";
            break;
        case Echo::AtOnceFromAnotherThread:
            name = "EchoAtOnceFromAnotherThread";
            break;
        case Echo::AtTheNextCall:
            name = "EchoAtTheNextCall";
            break;
        }
        switch (std::get<1>(info.param)) {
        case Before::BandOff:
            return name + "_BandOff";
        case Before::BandOn:
            return name + "_BandOn";
        case Before::BandOffAfterAnEarlierDrag:
            return name + "_BandOffAfterAnEarlierDrag";
        }
        return name;
    });

} // namespace
