// A module whose message thread is left inside a delivery stays loaded when the host unloads it: the
// delivery's call returns into the module whenever the host lets it. Here the module's exit alone
// (the message thread's stop) is what keeps it; no closing call gave up on the call before. The stop
// waits its bound for the delivery, or leaves it at once when a closing call gave up on it already.
// A module with nothing left behind goes as usual (else the others would prove nothing). Each case
// loads its own copy of a small module built with the platform's message thread inside.

#include "stuck_module/StuckDeliveryModule.h"
#include "support/HeldCall.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <ostream>
#include <string>

namespace {

// How long a hand-shake may take before the test counts as failed; never reached when things go right.
constexpr std::chrono::seconds kGuard{10};

// The call the module's delivery makes, kept inside until Return. Without a bound: a module that went
// meanwhile must not be returned into.
void EnterHeldCall(void* context) {
    static_cast<velqar_test::HeldCall*>(context)->Enter();
}

template <typename F> F* Symbol(void* module, const char* name) {
    return reinterpret_cast<F*>(dlsym(module, name));
}

enum class Exit {
    NothingLeft,    // no delivery was made: the module goes
    AfterItsBound,  // the stop waits for the stuck delivery its bound, then leaves it
    GivenUpOnBefore // a closing call gave up on the delivery before: the stop leaves it at once
};

struct UnloadCase {
    const char* name;
    Exit exit;
};

void PrintTo(const UnloadCase& c, std::ostream* os) {
    *os << c.name;
}

class StuckDeliveryUnload : public ::testing::TestWithParam<UnloadCase> {};

TEST_P(StuckDeliveryUnload, TheModuleStaysLoadedOnlyForADeliveryItsExitLeftBehind) {
    const UnloadCase& c = GetParam();
    // A copy of its own: a module kept loaded by an earlier case would prove nothing.
    velqar_test::TempDir dir;
    const std::string path = dir.File(std::string("stuck-delivery-") + c.name + ".so");
    std::error_code error;
    ASSERT_TRUE(std::filesystem::copy_file(VELQAR_STUCK_DELIVERY_MODULE, path, error)) << error.message();

    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << dlerror();
    auto* start = Symbol<StuckDeliveryStartFn>(module, kStuckDeliveryStart);
    auto* giveUp = Symbol<StuckDeliveryGiveUpFn>(module, kStuckDeliveryGiveUp);
    auto* stop = Symbol<StuckDeliveryStopFn>(module, kStuckDeliveryStop);
    ASSERT_TRUE(start && giveUp && stop);

    if (c.exit == Exit::NothingLeft) {
        EXPECT_TRUE(stop());
        dlclose(module);
        void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still, nullptr) << "the module stays though nothing was left behind";
        if (still) dlclose(still);
        return;
    }

    // Outlives the test should the module go under the delivery: it is never let go then.
    auto* hold = new velqar_test::HeldCall;
    start(&EnterHeldCall, hold);
    ASSERT_TRUE(hold->WaitUntilInside()) << "no delivery reached the host";
    if (c.exit == Exit::GivenUpOnBefore) giveUp();
    EXPECT_FALSE(stop()) << "the stop did not leave the delivery behind";
    dlclose(module);

    void* still = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (still == nullptr) {
        ADD_FAILURE() << "the module went while its delivery would return into it";
        return;
    }
    // The call returns into the module; its thread delivers nothing more and ends.
    hold->Return();
    auto* wait = Symbol<StuckDeliveryWaitFn>(still, kStuckDeliveryWait);
    ASSERT_NE(wait, nullptr);
    const bool ended = wait(static_cast<int>(std::chrono::milliseconds(kGuard).count()));
    EXPECT_TRUE(ended) << "the thread left behind did not end";
    dlclose(still);
    if (ended) delete hold;
}

INSTANTIATE_TEST_SUITE_P(ModuleExit, StuckDeliveryUnload,
                         ::testing::Values(UnloadCase{"NothingLeft", Exit::NothingLeft},
                                           UnloadCase{"AfterItsBound", Exit::AfterItsBound},
                                           UnloadCase{"GivenUpOnBefore", Exit::GivenUpOnBefore}),
                         [](const ::testing::TestParamInfo<UnloadCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
