// The host's closing calls end the plug-in's way back into it, in both formats: effClose,
// terminate, setComponentHandler(nullptr) and the last release, each made while the plug-in's message
// thread is inside the host's callback with more notices of the same delivery to send. The test host may
// free what it handed the plug-in (the callback's data, the component handler) from the moment its closing
// call begins, and fails any call that begins after that. The closing call waits for the call in progress;
// a host that holds its own lock across the closing call, while that call waits for the lock, gets its
// closing call back all the same, and its module exit too: one bound for all of them together.
// The call left waiting finishes once the host lets it, and the module it returns into is still there:
// a loaded module keeps itself loaded for it whatever the host unloads. The notices come from a thread
// named after the plug-in.

#include "core/Velqar.h"
#include "core/VelqarConfig.h"
#include "core/VelqarParams.h"
#include "formats/vst2/VelqarVst2.h"
#include "formats/vst3/VelqarVst3Plugin.h"
#include "formats/vst3/Vst3TestObjects.h"
#include "platform/plug/HostNotifier.h"
#include "platform/vst3/Vst3Module.h"
#include "support/BuiltModules.h"
#include "support/CloseWaits.h"
#include "support/TempDataHome.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The module entry points this test is linked with (those of a module that describes no class).
extern "C" bool ModuleEntry(void* sharedLibraryHandle);
extern "C" bool ModuleExit();

namespace iplug::vst3 {
ModuleDescription DescribeModule() {
    return {};
}
} // namespace iplug::vst3

using namespace vst3_test;
namespace vst2 = iplug::vst2;

namespace {

using iplug::HostNotifier;
using iplug::MessageThread;

// How long a hand-shake may take before the test counts as failed. Only ever a guard against a hang:
// no test waits for it to run out when things go right.
constexpr std::chrono::seconds kGuard{20};

// What the host knows of one closing call. The first notice is held until the test has noted more
// (Proceed): the same delivery then takes those too. The second is held until Release, and the host
// makes its closing call meanwhile. Calls that begin once the closing call has begun are faults.
class HostSide {
public:
    // Called at the start of every notice call into the host: false (and a fault) once the closing
    // call has begun.
    bool Admit() {
        if (!mClosing.load()) return true;
        ++mLateCalls;
        ADD_FAILURE() << "a call into the host once its closing call had begun";
        return false;
    }
    // Holds the first two notices as described above; a host that holds its lock across the closing
    // call keeps the second waiting for that lock.
    void Hold() {
        const int call = mCalls++;
        if (call > 1) return;
        std::unique_lock<std::mutex> lock(mLock);
        if (call == 0) {
            char name[MessageThread::kMaxNameBytes + 1] = {};
            pthread_getname_np(pthread_self(), name, sizeof name);
            mFirstThreadName = name;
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

    /// The name of the thread that made the first notice call.
    std::string FirstThreadName() {
        std::lock_guard<std::mutex> lock(mLock);
        return mFirstThreadName;
    }
    void WaitAtTheFirst() {
        std::unique_lock<std::mutex> lock(mLock);
        ASSERT_TRUE(mChanged.wait_for(lock, kGuard, [this] { return mAtFirst; })) << "no notice reached the host";
    }
    void Proceed() {
        std::lock_guard<std::mutex> lock(mLock);
        mProceed = true;
        mChanged.notify_all();
    }
    void WaitUntilHeld() {
        std::unique_lock<std::mutex> lock(mLock);
        ASSERT_TRUE(mChanged.wait_for(lock, kGuard, [this] { return mInside; }))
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
    /// Waits until the held notice has returned to the plug-in; false when the guard ran out.
    bool WaitUntilReturned() {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, kGuard, [this] { return !mInside; });
    }
    /// The closing call is about to be made: from here on what the host handed over may go at any
    /// moment, and no call may begin.
    void ClosingBegins() { mClosing.store(true); }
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
    std::string mFirstThreadName;
    std::atomic<int> mCalls{0};
    std::atomic<bool> mClosing{false};
    std::atomic<int> mLateCalls{0};
};

using velqar_test::CloseWaits;

// A call the host makes on its user-interface thread, while the test thread (holding the host's lock,
// perhaps) sees whether it returns.
class HostUiCall {
public:
    explicit HostUiCall(std::function<void()> call)
        : mThread([this, call = std::move(call)] {
              call();
              std::lock_guard<std::mutex> lock(mLock);
              mReturned = true;
              mChanged.notify_all();
          }) {}
    ~HostUiCall() { mThread.join(); }
    HostUiCall(const HostUiCall&) = delete;
    HostUiCall& operator=(const HostUiCall&) = delete;
    /// Whether the call returns within the guard.
    bool Returns() {
        std::unique_lock<std::mutex> lock(mLock);
        return mChanged.wait_for(lock, kGuard, [this] { return mReturned; });
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    bool mReturned = false;
    std::thread mThread; // last: it starts once the rest is there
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

// Where the plug-in's objects come from: the code linked into this test, or a built module.
struct Maker {
    std::function<FUnknown*()> vst3;                                   // one reference for the caller
    std::function<vst2::VST2EffectRecord*(vst2::HostCallback)> vst2;
};

Maker LinkedIn() {
    return {[] { return velqar::vst3::CreateVst3Instance(nullptr); }, &velqar::vst2::CreateVst2Effect};
}

// A built module, loaded as a host loads it.
class LoadedModule {
public:
    explicit LoadedModule(std::string path) : mPath(std::move(path)) {
        if (std::filesystem::exists(mPath)) mHandle = dlopen(mPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    }
    ~LoadedModule() { Unload(); }
    LoadedModule(const LoadedModule&) = delete;
    LoadedModule& operator=(const LoadedModule&) = delete;

    void* Handle() const { return mHandle; }
    template <typename F> F* Symbol(const char* name) const {
        return reinterpret_cast<F*>(dlsym(mHandle, name));
    }
    /// The host is done with the module.
    void Unload() {
        if (mHandle) dlclose(mHandle);
        mHandle = nullptr;
    }
    /// Whether the module is still in the process.
    bool StillLoaded() const {
        void* again = dlopen(mPath.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (again) dlclose(again);
        return again != nullptr;
    }

private:
    std::string mPath;
    void* mHandle = nullptr;
};

enum class Closing { Vst2EffClose, Vst3Terminate, Vst3HandlerNull, Vst3LastRelease };

bool IsVst2(Closing closing) {
    return closing == Closing::Vst2EffClose;
}

// One instance of either format, its notices held in the message thread's first delivery.
class Instance {
public:
    Instance(bool vst2, HostSide& host, const Maker& maker) : mHost(host) {
        if (vst2)
            StartVst2(maker);
        else
            StartVst3(maker);
    }
    ~Instance() {
        // The host ends what the closing calls left: terminate and release once the test is done.
        if (mComponent == nullptr || mReleased) return;
        if (!mTerminated) mComponent->terminate();
        mComponent->release();
    }

    /// A closing call; what the host handed over may be freed right after it returns.
    void Close(Closing closing) {
        switch (closing) {
        case Closing::Vst2EffClose:
            mRecord->dispatcher(mRecord, vst2::effClose, 0, 0, nullptr, 0.0f);
            break;
        case Closing::Vst3Terminate:
            mComponent->terminate();
            mTerminated = true;
            break;
        case Closing::Vst3HandlerNull:
            mController->setComponentHandler(nullptr);
            break;
        case Closing::Vst3LastRelease:
            mComponent->release();
            mReleased = true;
            break;
        }
    }
    void FreeHostData(bool expectNoPluginReference) {
        if (mHandler != nullptr) {
            if (expectNoPluginReference) {
                EXPECT_EQ(mHandler->Refs(), 1u) << "the plug-in still holds the handler";
            }
            mHandler->release();
            mHandler = nullptr;
        }
        mVst2Data.reset();
    }

private:
    template <typename I> I* Interface(FUnknown* object, const Uid& id) {
        void* found = nullptr;
        if (object->queryInterface(id.data(), &found) != kResultOk) return nullptr;
        // The object lives as long as the component's reference: no other is kept.
        static_cast<I*>(found)->release();
        return static_cast<I*>(found);
    }
    void StartVst3(const Maker& maker) {
        FUnknown* object = maker.vst3();
        ASSERT_NE(object, nullptr);
        void* component = nullptr;
        ASSERT_EQ(object->queryInterface(iid::IComponent.data(), &component), kResultOk);
        object->release();
        mComponent = static_cast<IComponent*>(component);
        mController = Interface<IEditController>(mComponent, iid::IEditController);
        mProcessor = Interface<IAudioProcessor>(mComponent, iid::IAudioProcessor);
        ASSERT_TRUE(mController && mProcessor);
        ASSERT_EQ(mComponent->initialize(&mApp), kResultOk); // no run loop: the message thread sends
        mHandler = new LifetimeHandler(mHost);
        ASSERT_EQ(mController->setComponentHandler(mHandler), kResultOk);
        ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
        ASSERT_EQ(mProcessor->setupProcessing(setup), kResultOk);
        ASSERT_EQ(mComponent->setActive(1), kResultOk);
        // The processing thread: an exclusive solo switches another one off, an edit for the host.
        Changes changes;
        changes.Add(static_cast<ParamID>(BandParam(1, kFilter_Solo)), 0, 1.0);
        changes.Add(static_cast<ParamID>(BandParam(6, kFilter_Solo)), 1, 1.0);
        Buffers<float> b({2, 2}, 2, 64);
        ProcessData d = b.Data(64, &changes);
        d.processMode = kRealtime;
        ASSERT_EQ(mProcessor->process(d), kResultOk);
        mHost.WaitAtTheFirst();
        // While the host hears of it: a latency change inside the host's call.
        mController->setParamNormalized(static_cast<ParamID>(kos_mode), 1.0);
        mHost.Proceed();
    }
    void StartVst2(const Maker& maker) {
        mVst2Data = std::make_unique<Vst2HostData>();
        gVst2Host.store(&mHost);
        mRecord = maker.vst2(&Vst2Callback);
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

    HostSide& mHost;
    HostApp mApp{"Lifetime Host"};
    IComponent* mComponent = nullptr;
    IEditController* mController = nullptr;
    IAudioProcessor* mProcessor = nullptr;
    bool mTerminated = false;
    bool mReleased = false;
    LifetimeHandler* mHandler = nullptr;
    vst2::VST2EffectRecord* mRecord = nullptr;
    std::unique_ptr<Vst2HostData> mVst2Data;
};

struct LifetimeCase {
    const char* name;
    Closing closing;
    bool hostHoldsItsLock;
};

class HostLinkLifetime : public ::testing::TestWithParam<LifetimeCase> {};

TEST_P(HostLinkLifetime, NoCallReachesTheHostOnceItsClosingCallHasBegun) {
    const LifetimeCase& c = GetParam();
    velqar_test::TempDataHome home;
    HostSide host;
    host.mHostHoldsItsLock = c.hostHoldsItsLock;
    Instance instance(IsVst2(c.closing), host, LinkedIn());
    if (::testing::Test::HasFatalFailure()) return;
    // The same delivery goes on to its second notice, with more after it.
    host.WaitUntilHeld();
    if (::testing::Test::HasFatalFailure()) return;

    CloseWaits waits;
    std::unique_lock<std::mutex> hostLock(host.mHostLock, std::defer_lock);
    if (c.hostHoldsItsLock) {
        // The host's thread takes its lock before its callback on the message thread does.
        hostLock.lock();
        host.Release();
    } else {
        // The callback returns once the closing call waits for it.
        waits.onBegin = [&host] { host.Release(); };
    }
    host.ClosingBegins();
    {
        HostUiCall closing([&] { instance.Close(c.closing); });
        if (!closing.Returns()) {
            ADD_FAILURE() << "the closing call waits without bound";
            host.Release();
            if (hostLock.owns_lock()) hostLock.unlock();
            return;
        }
    }
    const bool callStillInside = host.Inside();
    // It waited for the call in progress, and returned before that call did only once it had given up.
    EXPECT_EQ(waits.begun, 1);
    if (c.hostHoldsItsLock) {
        EXPECT_EQ(waits.gaveUps, 1) << "the host's lock let the call return";
    }
    EXPECT_TRUE(!callStillInside || waits.gaveUps == 1)
        << "the closing call returned while the host's callback was still running";
    // The host frees what it handed over: no reference of the plug-in may be left on the handler,
    // except the one the call still in progress holds while the host keeps it waiting.
    instance.FreeHostData(waits.gaveUps == 0);
    host.Release();
    if (hostLock.owns_lock()) hostLock.unlock();
    // The delivery ends (the instance with it, after the last release); nothing more reaches the host.
    ASSERT_TRUE(MessageThread::Get().WaitUntilIdle(kGuard));
    EXPECT_EQ(host.LateCalls(), 0);
    // The message thread carries the plug-in's name (short enough to be kept whole).
    const std::string name =
        MakeVelqarConfig(IsVst2(c.closing) ? iplug::PluginFormat::VST2 : iplug::PluginFormat::VST3)
            .pluginName;
    ASSERT_LE(name.size(), MessageThread::kMaxNameBytes);
    EXPECT_EQ(host.FirstThreadName(), name);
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

// The latency change a fresh instance makes inside the host's call reaches the host from the message
// thread: the module works again after its exit.
void ExpectNoticesFromAFreshInstance() {
    HostApp app("Lifetime Host");
    Handler handler;
    auto w = velqar::vst3::WrapForVst3(CreateVelqarInstance(iplug::InstanceInfo{iplug::PluginFormat::VST3, nullptr}));
    ASSERT_EQ(w->initialize(static_cast<IHostApplication*>(&app)), kResultOk);
    ASSERT_EQ(w->setComponentHandler(&handler), kResultOk);
    ProcessSetup setup{kRealtime, kSample32, 64, 48000.0};
    ASSERT_EQ(w->setupProcessing(setup), kResultOk);
    ASSERT_EQ(w->setActive(1), kResultOk);
    ASSERT_TRUE(velqar_test::NoticesDelivered());
    handler.Clear();
    HostCall(handler, "setParamNormalized", [&] { return w->setParamNormalized(static_cast<ParamID>(kos_mode), 1.0); });
    ASSERT_TRUE(velqar_test::NoticesDelivered());
    EXPECT_NE(handler.restartFlags & kLatencyChanged, 0);
    EXPECT_TRUE(MessageThread::Get().Running());
    w->terminate();
}

// A host that holds its lock across all three closing calls of a VST3 instance and its module exit,
// while the message thread's delivery waits for that lock inside the handler. The first closing call
// waits its bound and gives up; the other two do not wait for the same call again, nor does the module
// exit, which leaves the delivery to finish on its own once the host lets go of its lock.
TEST(HostLinkLifetimeUnderTheHostsLock, Vst3ClosingCallsWaitOnceAndTheModuleExitReturns) {
    velqar_test::TempDataHome home;
    ASSERT_TRUE(ModuleEntry(nullptr));
    HostSide host;
    host.mHostHoldsItsLock = true;
    Instance instance(false, host, LinkedIn());
    if (::testing::Test::HasFatalFailure()) return;
    host.WaitUntilHeld();
    if (::testing::Test::HasFatalFailure()) return;

    CloseWaits waits;
    std::unique_lock<std::mutex> hostLock(host.mHostLock);
    host.Release();
    host.ClosingBegins();
    const auto letGo = [&] {
        if (hostLock.owns_lock()) hostLock.unlock();
    };
    {
        HostUiCall closing([&] {
            instance.Close(Closing::Vst3HandlerNull);
            instance.Close(Closing::Vst3Terminate);
            instance.Close(Closing::Vst3LastRelease);
        });
        if (!closing.Returns()) {
            ADD_FAILURE() << "the closing calls wait without bound";
            letGo();
            return;
        }
    }
    EXPECT_EQ(waits.begun, 1) << "each closing call waited for the same call";
    EXPECT_EQ(waits.gaveUps, 1);
    instance.FreeHostData(false);

    {
        velqar_test::StopWaits stopWaits;
        bool moreEntries = true;
        HostUiCall exit([&] { moreEntries = ModuleExit(); });
        if (!exit.Returns()) {
            ADD_FAILURE() << "the module exit waits for the stuck delivery without bound";
            letGo();
            return;
        }
        EXPECT_TRUE(moreEntries);
        EXPECT_EQ(stopWaits.begun, 0)
            << "the module exit waited again for the call the closing calls gave up on";
    }
    EXPECT_FALSE(MessageThread::Get().Running());
    EXPECT_TRUE(host.Inside());

    // The host lets go: the delivery returns from the handler, sends nothing more and ends, the
    // instance with it, and its thread.
    letGo();
    EXPECT_TRUE(host.WaitUntilReturned());
    EXPECT_TRUE(MessageThread::Get().WaitForThreadsLeftBehind(kGuard));
    EXPECT_TRUE(MessageThread::Get().WaitUntilIdle(kGuard));
    EXPECT_EQ(host.LateCalls(), 0);

    // The host goes on using the module: a new message thread.
    ASSERT_TRUE(ModuleEntry(nullptr));
    ExpectNoticesFromAFreshInstance();
    EXPECT_TRUE(ModuleExit());
}

// The built modules, loaded as a host loads them, closed (and exited) while the host holds its lock and
// a delivery waits for it, then unloaded: the module stays in the process for the delivery, which
// returns into it once the host lets go of its lock. (Each module keeps itself loaded from then on.)
class LoadedModuleUnderTheHostsLock : public ::testing::TestWithParam<bool> {};

TEST_P(LoadedModuleUnderTheHostsLock, TheModuleStaysForTheDeliveryItLeftWaiting) {
    const bool vst2 = GetParam();
    const std::string path = vst2 ? velqar_test::kVst2 : velqar_test::kVst3 + "/Contents/x86_64-linux/Velqar.so";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "the module is not built in this configuration";
    velqar_test::TempDataHome home;
    LoadedModule module(path);
    ASSERT_NE(module.Handle(), nullptr) << dlerror();

    Maker maker;
    bool (*exit)() = nullptr;
    IPluginFactory* factory = nullptr;
    if (vst2) {
        auto* main = module.Symbol<vst2::VST2EffectRecord*(vst2::HostCallback)>("VSTPluginMain");
        ASSERT_NE(main, nullptr);
        maker.vst2 = main;
    } else {
        auto* entry = module.Symbol<bool(void*)>("ModuleEntry");
        exit = module.Symbol<bool()>("ModuleExit");
        auto* getFactory = module.Symbol<IPluginFactory*()>("GetPluginFactory");
        ASSERT_TRUE(entry && exit && getFactory);
        ASSERT_TRUE(entry(module.Handle()));
        factory = getFactory();
        maker.vst3 = [factory]() -> FUnknown* {
            PClassInfo info{};
            void* object = nullptr;
            if (factory->getClassInfo(0, &info) != kResultOk ||
                factory->createInstance(info.cid, iid::IComponent.data(), &object) != kResultOk)
                return nullptr;
            return static_cast<FUnknown*>(static_cast<IComponent*>(object));
        };
    }

    auto host = std::make_unique<HostSide>();
    host->mHostHoldsItsLock = true;
    auto instance = std::make_unique<Instance>(vst2, *host, maker);
    if (::testing::Test::HasFatalFailure()) return;
    host->WaitUntilHeld();
    if (::testing::Test::HasFatalFailure()) return;

    std::unique_lock<std::mutex> hostLock(host->mHostLock);
    host->Release();
    host->ClosingBegins();
    {
        HostUiCall closing([&] {
            if (vst2) {
                instance->Close(Closing::Vst2EffClose);
                return;
            }
            instance->Close(Closing::Vst3HandlerNull);
            instance->Close(Closing::Vst3Terminate);
            instance->Close(Closing::Vst3LastRelease);
            factory->release();
            exit();
        });
        if (!closing.Returns()) {
            ADD_FAILURE() << "the closing calls or the module exit wait without bound";
            hostLock.unlock();
            return;
        }
    }
    instance->FreeHostData(false);
    instance.reset();

    module.Unload();
    if (!module.StillLoaded()) {
        ADD_FAILURE() << "the module went while a call into the host would return into it";
        // The delivery waits on the host's lock for good: it would return into nothing.
        hostLock.release();
        host.release();
        return;
    }
    EXPECT_TRUE(host->Inside());
    hostLock.unlock();
    // The delivery returns into the module, sends nothing more (the instance is closed) and ends.
    EXPECT_TRUE(host->WaitUntilReturned());
    EXPECT_EQ(host->LateCalls(), 0);
    gVst2Host.store(nullptr);
}

INSTANTIATE_TEST_SUITE_P(BothFormats, LoadedModuleUnderTheHostsLock, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Vst2" : "Vst3");
                         });

} // namespace
