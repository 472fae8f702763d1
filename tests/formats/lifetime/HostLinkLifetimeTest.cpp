// The host's closing calls end the plug-in's way back into it, in both formats: effClose,
// terminate, setComponentHandler(nullptr) and the last release, each made while the plug-in's message
// thread is inside the host's callback with more notices of the same delivery to send. The test host frees
// what it handed the plug-in (the callback's data, the component handler) as soon as the closing call
// returns, as most hosts do, and fails any call that arrives after that. The closing call waits for the call
// in progress; a host that holds its own lock across the closing call, while that call waits for the lock,
// gets its closing call back all the same.

#include "core/Velqar.h"
#include "core/VelqarParams.h"
#include "formats/vst2/VelqarVst2.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "formats/vst3/Vst3TestObjects.h"
#include "platform/plug/HostNotifier.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace vst3_test;
namespace vst2 = iplug::vst2;

namespace {

using Clock = std::chrono::steady_clock;

// What the host knows of one closing call. The first notice is held until the test has noted more
// (Proceed): the same delivery then takes those too. The second is held until Release, and the host
// makes its closing call meanwhile. Calls after the closing call returned are faults.
class HostSide {
public:
    // Called at the start of every notice call into the host: false (and a fault) once the closing
    // call has returned.
    bool Admit() {
        if (!mClosed.load()) return true;
        ++mLateCalls;
        ADD_FAILURE() << "a call into the host after its closing call returned";
        return false;
    }
    // Holds the first two notices as described above; a host that holds its lock across the closing
    // call keeps the second waiting for that lock.
    void Hold() {
        const int call = mCalls++;
        if (call > 1) return;
        std::unique_lock<std::mutex> lock(mLock);
        if (call == 0) {
            mAtFirst = true;
            mChanged.notify_all();
            mChanged.wait(lock, [this] { return mProceed; });
            return;
        }
        mInside = true;
        mChanged.notify_all();
        mChanged.wait(lock, [this] { return mRelease; });
        lock.unlock();
        if (mHostHoldsItsLock) {
            std::lock_guard<std::mutex> hostLock(mHostLock);
        }
        lock.lock();
        mInside = false;
        mChanged.notify_all();
    }

    void WaitAtTheFirst() {
        std::unique_lock<std::mutex> lock(mLock);
        ASSERT_TRUE(mChanged.wait_for(lock, std::chrono::seconds(20), [this] { return mAtFirst; }))
            << "no notice reached the host";
    }
    void Proceed() {
        std::lock_guard<std::mutex> lock(mLock);
        mProceed = true;
        mChanged.notify_all();
    }
    void WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(mLock);
        ASSERT_TRUE(mChanged.wait_for(lock, std::chrono::seconds(20), [this] { return mInside; }))
            << "the delivery did not go on to its second notice";
    }
    void Release() {
        std::lock_guard<std::mutex> lock(mLock);
        mRelease = true;
        mChanged.notify_all();
    }
    bool Inside() {
        std::lock_guard<std::mutex> lock(mLock);
        return mInside;
    }
    /// The closing call has returned: what the host handed over is gone from here on.
    void Closed() { mClosed.store(true); }
    int LateCalls() const { return mLateCalls.load(); }

    bool mHostHoldsItsLock = false;
    std::mutex mHostLock;

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mAtFirst = false;
    bool mProceed = false;
    bool mInside = false;
    bool mRelease = false;
    std::atomic<int> mCalls{0};
    std::atomic<bool> mClosed{false};
    std::atomic<int> mLateCalls{0};
};

// The VST3 host's component handler: freed by the host once the closing call has returned and its own
// reference is gone.
class LifetimeHandler final : public IComponentHandler {
public:
    explicit LifetimeHandler(HostSide& host) : mHost(host) {}
    tresult queryInterface(const TUID iid, void** obj) override {
        if (iid::FUnknown.Matches(iid) || iid::IComponentHandler.Matches(iid)) {
            *obj = this;
            addRef();
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 addRef() override { return ++mRefs; }
    uint32 release() override {
        const uint32 left = --mRefs;
        if (left == 0) delete this;
        return left;
    }
    tresult beginEdit(ParamID) override { return Notice(); }
    tresult performEdit(ParamID, ParamValue) override { return Notice(); }
    tresult endEdit(ParamID) override { return Notice(); }
    tresult restartComponent(int32) override { return Notice(); }
    uint32 Refs() const { return mRefs.load(); }

private:
    tresult Notice() {
        if (!mHost.Admit()) return kResultFalse;
        ++mNotices; // the handler's own data: freed once the host is done with it
        mHost.Hold();
        return kResultOk;
    }
    HostSide& mHost;
    std::atomic<uint32> mRefs{1};
    int mNotices = 0;
};

// The VST2 host's data for one effect, reached through the record's user field.
struct Vst2HostData {
    int notices = 0;
};
std::atomic<HostSide*> gVst2Host{nullptr};

bool IsVst2Notice(std::int32_t opcode) {
    return opcode == vst2::audioMasterIOChanged || opcode == vst2::audioMasterUpdateDisplay ||
           opcode == vst2::audioMasterAutomate || opcode == vst2::audioMasterBeginEdit ||
           opcode == vst2::audioMasterEndEdit;
}

std::intptr_t Vst2Callback(vst2::VST2EffectRecord* effect, std::int32_t opcode, std::int32_t, std::intptr_t,
                           void* ptr, float) {
    switch (opcode) {
    case vst2::audioMasterVersion:
        return vst2::kVstVersion;
    case vst2::audioMasterGetProductString:
        std::strcpy(static_cast<char*>(ptr), "Lifetime Host");
        return 1;
    case vst2::audioMasterGetCurrentProcessLevel:
        return vst2::kVstProcessLevelRealtime;
    default:
        break;
    }
    if (!IsVst2Notice(opcode)) return 0;
    HostSide* host = gVst2Host.load();
    if (host == nullptr || !host->Admit()) return 0;
    ++static_cast<Vst2HostData*>(effect->user)->notices; // freed by the host once effClose has returned
    host->Hold();
    return 1;
}

enum class Closing { Vst2EffClose, Vst3Terminate, Vst3HandlerNull, Vst3LastRelease };

struct LifetimeCase {
    const char* name;
    Closing closing;
    bool hostHoldsItsLock;
};

// One instance of either format, its notices held in the message thread's first delivery.
class Instance {
public:
    Instance(Closing closing, HostSide& host) : mClosing(closing), mHost(host) {
        if (closing == Closing::Vst2EffClose)
            StartVst2();
        else
            StartVst3();
    }
    ~Instance() {
        if (mVst3) {
            // The host ends what the closing call left: terminate and release once the test is done.
            if (mClosing == Closing::Vst3HandlerNull) mVst3->terminate();
            if (mClosing != Closing::Vst3LastRelease) mVst3->release();
        }
    }

    /// The closing call; what the host handed over is freed right after it returns.
    void Close() {
        switch (mClosing) {
        case Closing::Vst2EffClose:
            mRecord->dispatcher(mRecord, vst2::effClose, 0, 0, nullptr, 0.0f);
            break;
        case Closing::Vst3Terminate:
            mVst3->terminate();
            break;
        case Closing::Vst3HandlerNull:
            mVst3->setComponentHandler(nullptr);
            break;
        case Closing::Vst3LastRelease:
            mVst3->release();
            break;
        }
    }
    void FreeHostData(bool expectNoPluginReference) {
        if (mHandler != nullptr) {
            if (expectNoPluginReference)
                EXPECT_EQ(mHandler->Refs(), 1u) << "the plug-in still holds the handler";
            mHandler->release();
            mHandler = nullptr;
        }
        mVst2Data.reset();
    }

private:
    void StartVst3() {
        auto plug = CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr});
        mVst3 = velqar::vst3::WrapForVst3(std::move(plug)).release();
        ASSERT_EQ(mVst3->initialize(&mApp), kResultOk); // no run loop: the message thread sends
        mHandler = new LifetimeHandler(mHost);
        ASSERT_EQ(mVst3->setComponentHandler(mHandler), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
        ASSERT_EQ(mVst3->setupProcessing(setup), kResultOk);
        ASSERT_EQ(mVst3->setActive(1), kResultOk);
        // The processing thread: an exclusive solo switches another one off, an edit for the host.
        Changes changes;
        changes.Add(static_cast<ParamID>(BandParam(1, kFilter_Solo)), 0, 1.0);
        changes.Add(static_cast<ParamID>(BandParam(6, kFilter_Solo)), 1, 1.0);
        Buffers<float> b({2, 2}, 2, 64);
        ProcessData d = b.Data(64, &changes);
        d.processMode = kRealtime;
        ASSERT_EQ(mVst3->process(d), kResultOk);
        mHost.WaitAtTheFirst();
        // While the host hears of it: a latency change inside the host's call.
        mVst3->setParamNormalized(static_cast<ParamID>(kos_mode), 1.0);
        mHost.Proceed();
    }
    void StartVst2() {
        mVst2Data = std::make_unique<Vst2HostData>();
        gVst2Host.store(&mHost);
        mRecord = velqar::vst2::CreateVst2Effect(&Vst2Callback);
        ASSERT_NE(mRecord, nullptr);
        mRecord->user = mVst2Data.get();
        auto call = [this](std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0,
                           void* ptr = nullptr, float opt = 0.0f) {
            return mRecord->dispatcher(mRecord, opcode, index, value, ptr, opt);
        };
        call(vst2::effOpen);
        call(vst2::effSetSampleRate, 0, 0, nullptr, 48000.0f);
        call(vst2::effSetBlockSize, 0, 64);
        call(vst2::effMainsChanged, 0, 1);
        void* data = nullptr;
        const std::intptr_t size = call(vst2::effGetChunk, 1, 0, &data);
        ASSERT_GT(size, 0);
        const std::vector<std::uint8_t> chunk(static_cast<std::uint8_t*>(data),
                                              static_cast<std::uint8_t*>(data) + size);
        // The processing thread: a block, then the host's automation on the same thread, where an
        // exclusive solo switches another one off.
        std::vector<std::vector<float>> in(4, std::vector<float>(64, 0.0f)),
            out(2, std::vector<float>(64, 0.0f));
        std::vector<float*> ins, outs;
        for (auto& ch : in) ins.push_back(ch.data());
        for (auto& ch : out) outs.push_back(ch.data());
        mRecord->processReplacing(mRecord, ins.data(), outs.data(), 64);
        mRecord->setParameter(mRecord, BandParam(1, kFilter_Solo), 1.0f);
        mRecord->setParameter(mRecord, BandParam(6, kFilter_Solo), 1.0f);
        mHost.WaitAtTheFirst();
        // While the host hears of it: a latency change and a restored state, two notices.
        mRecord->setParameter(mRecord, kos_mode, 1.0f);
        call(vst2::effSetChunk, 1, static_cast<std::intptr_t>(chunk.size()),
             const_cast<std::uint8_t*>(chunk.data()));
        mHost.Proceed();
    }

    Closing mClosing;
    HostSide& mHost;
    HostApp mApp{"Lifetime Host"};
    iplug::IPlugVST3* mVst3 = nullptr;
    LifetimeHandler* mHandler = nullptr;
    vst2::VST2EffectRecord* mRecord = nullptr;
    std::unique_ptr<Vst2HostData> mVst2Data;
};

class HostLinkLifetime : public ::testing::TestWithParam<LifetimeCase> {};

TEST_P(HostLinkLifetime, NoCallReachesTheHostAfterItsClosingCall) {
    const LifetimeCase& c = GetParam();
    velqar_test::TempDataHome home;
    HostSide host;
    host.mHostHoldsItsLock = c.hostHoldsItsLock;
    Instance instance(c.closing, host);
    if (::testing::Test::HasFatalFailure()) return;
    // The same delivery goes on to its second notice, with more after it.
    host.WaitUntilHeld();
    if (::testing::Test::HasFatalFailure()) return;

    std::unique_lock<std::mutex> hostLock(host.mHostLock, std::defer_lock);
    std::thread releaser;
    if (c.hostHoldsItsLock) {
        // The host's thread takes its lock before its callback on the message thread does.
        hostLock.lock();
        host.Release();
    } else {
        // The callback returns a moment after the closing call has begun.
        releaser = std::thread([&host] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            host.Release();
        });
    }
    const Clock::time_point start = Clock::now();
    instance.Close();
    const Clock::duration took = Clock::now() - start;
    const bool callStillInside = host.Inside();
    host.Closed();
    // The host frees what it handed over: no reference of the plug-in may be left on the handler,
    // except the one the call still in progress holds while the host keeps it waiting.
    instance.FreeHostData(!c.hostHoldsItsLock);
    if (c.hostHoldsItsLock) {
        EXPECT_LT(took, std::chrono::seconds(5)) << "the closing call waits no longer than its bound";
        hostLock.unlock();
    } else {
        EXPECT_TRUE(!callStillInside || took >= iplug::HostNotifier::kCloseWait)
            << "the closing call returned while the host's callback was still running";
        releaser.join();
    }
    // The delivery ends (the instance with it, after the last release); nothing more reaches the host.
    ASSERT_TRUE(iplug::MessageThread::Get().WaitUntilIdle(std::chrono::seconds(20)));
    EXPECT_EQ(host.LateCalls(), 0);
}

void PrintTo(const LifetimeCase& c, std::ostream* os) {
    *os << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    BothFormats, HostLinkLifetime,
    ::testing::Values(LifetimeCase{"Vst2EffClose", Closing::Vst2EffClose, false},
                      LifetimeCase{"Vst2EffCloseUnderTheHostsLock", Closing::Vst2EffClose, true},
                      LifetimeCase{"Vst3Terminate", Closing::Vst3Terminate, false},
                      LifetimeCase{"Vst3TerminateUnderTheHostsLock", Closing::Vst3Terminate, true},
                      LifetimeCase{"Vst3HandlerNull", Closing::Vst3HandlerNull, false},
                      LifetimeCase{"Vst3HandlerNullUnderTheHostsLock", Closing::Vst3HandlerNull, true},
                      LifetimeCase{"Vst3LastRelease", Closing::Vst3LastRelease, false},
                      LifetimeCase{"Vst3LastReleaseUnderTheHostsLock", Closing::Vst3LastRelease, true}),
    [](const ::testing::TestParamInfo<LifetimeCase>& info) { return std::string(info.param.name); });

} // namespace
