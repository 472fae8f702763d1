#pragma once
// Tells the host's port events that only send back what the UI wrote (echoes) from the host's own
// changes. Hosts answer a write with port events of their own, later and often only for the value
// they hold by then; an echo of an older write must not move a parameter the user has moved on.
//
// Each port keeps the values written to it that the host has not sent back yet, oldest first. An
// event that matches one of them is an echo: that value and the older ones are gone. Any other
// event is the host's own change and forgets them all. Hosts that never send writes back would
// leave values waiting for ever, so they expire after a number of idle calls without a write, and
// the oldest goes when too many wait. While the UI holds a gesture on a port, nothing expires.

#include <array>
#include <cstddef>
#include <vector>

namespace iplug {

class Lv2EchoFilter {
public:
    /// At most this many written values wait for their echo on one port.
    static constexpr int kMaxWaiting = 16;
    /// Idle calls after a port's last write at which its waiting values expire.
    static constexpr int kExpiryIdles = 64;

    explicit Lv2EchoFilter(int nPorts);

    /// The UI wrote value to the port.
    void Written(int port, float value);
    /// A port event from the host: true when it sends back a written value (which, with the values
    /// written before it, waits no longer); false for the host's own change, which forgets them all.
    bool TakeEvent(int port, float value);
    /// A gesture on the port begins or ends.
    void Grab(int port, bool grabbed);
    bool Grabbed(int port) const;
    /// The values waiting on the port (oldest first).
    std::vector<float> Waiting(int port) const;
    /// One idle call: waiting values age.
    void Idle();

private:
    struct Port {
        std::array<float, kMaxWaiting> values{};
        int count = 0;
        int idlesSinceWrite = 0;
        int grabs = 0;
    };
    Port* At(int port);
    const Port* At(int port) const;

    std::vector<Port> mPorts;
};

} // namespace iplug
