// velqar-host's component handler as a plug-in without the host's run loop calls it: from a thread of
// its own while velqar-host's thread reads the restart flags and takes the edits. Every call is taken,
// and the edits reach velqar-host's callback on its own thread, in their order.

#include "tools/velqar-host/HostObjects.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(HostHandlerThreads, CallsFromAnyThreadAreTakenAndEditsReachTheHostsThread) {
    vhost::ComponentHandler handler; // made on velqar-host's thread
    const auto iface = vhost::AsIface<vhost::HandlerVt>(handler.Interface());
    const std::thread::id host = std::this_thread::get_id();
    std::vector<vhost::ParamID> seen;
    bool everyOnTheHostsThread = true;
    handler.OnPerform([&](vhost::ParamID id, double) {
        seen.push_back(id);
        everyOnTheHostsThread = everyOnTheHostsThread && std::this_thread::get_id() == host;
    });

    constexpr int kEdits = 2000;
    std::atomic<bool> done{false};
    std::thread plugin([&] {
        for (int i = 0; i < kEdits; ++i) {
            iface.vt().beginEdit(iface.self(), static_cast<vhost::ParamID>(i));
            iface.vt().performEdit(iface.self(), static_cast<vhost::ParamID>(i), 0.5);
            iface.vt().endEdit(iface.self(), static_cast<vhost::ParamID>(i));
            iface.vt().restartComponent(iface.self(), 1 << (i % 4));
        }
        done = true;
    });
    std::int32_t flags = 0;
    while (!done) {
        flags |= handler.TakeRestartFlags();
        handler.DeliverEdits();
    }
    plugin.join();
    flags |= handler.TakeRestartFlags();
    handler.DeliverEdits();

    EXPECT_EQ(flags, 0xF);
    EXPECT_EQ(handler.Edits(), kEdits);
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(kEdits));
    for (int i = 0; i < kEdits; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], static_cast<vhost::ParamID>(i));
    EXPECT_TRUE(everyOnTheHostsThread);
    handler.OnPerform(nullptr);
}

} // namespace
