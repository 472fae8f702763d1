/*
 * Keeps, per port, the values the UI wrote and the host has not echoed back yet. Written appends
 * them, TakeEvent matches host events against them, and Idle ages them. Grab counts gestures that
 * stop that ageing.
 */
#include "platform/lv2/Lv2EchoFilter.h"

#include <algorithm>

namespace iplug {

// A negative count gives no ports; every call on a port then does nothing.
Lv2EchoFilter::Lv2EchoFilter(int nPorts) : mPorts(static_cast<std::size_t>(std::max(nPorts, 0))) {}

Lv2EchoFilter::Port* Lv2EchoFilter::At(int port) {
    return port >= 0 && port < static_cast<int>(mPorts.size()) ? &mPorts[static_cast<std::size_t>(port)]
                                                               : nullptr;
}

const Lv2EchoFilter::Port* Lv2EchoFilter::At(int port) const {
    return port >= 0 && port < static_cast<int>(mPorts.size()) ? &mPorts[static_cast<std::size_t>(port)]
                                                               : nullptr;
}

void Lv2EchoFilter::Written(int port, float value) {
    Port* p = At(port);
    if (!p) return;
    // When full, the oldest is shifted out; the 17th write leaves writes 2 to 17 waiting.
    if (p->count == kMaxWaiting) {
        std::move(p->values.begin() + 1, p->values.end(), p->values.begin());
        --p->count;
    }
    p->values[static_cast<std::size_t>(p->count++)] = value;
    p->idlesSinceWrite = 0;
}

bool Lv2EchoFilter::TakeEvent(int port, float value) {
    Port* p = At(port);
    if (!p) return false;
    const auto begin = p->values.begin(), end = begin + p->count;
    // Matching is by exact float equality.
    const auto match = std::find(begin, end, value);
    if (match == end) {
        p->count = 0;
        return false;
    }
    // With [0.2, 0.5, 0.7] waiting, an event of 0.5 leaves [0.7], count 1.
    const auto rest = std::move(match + 1, end, begin);
    p->count = static_cast<int>(rest - begin);
    return true;
}

void Lv2EchoFilter::Grab(int port, bool grabbed) {
    Port* p = At(port);
    if (!p) return;
    // Nested gestures are counted, and an unmatched end never takes the count below 0.
    p->grabs = grabbed ? p->grabs + 1 : std::max(p->grabs - 1, 0);
    p->idlesSinceWrite = 0;
}

bool Lv2EchoFilter::Grabbed(int port) const {
    const Port* p = At(port);
    return p && p->grabs > 0;
}

std::vector<float> Lv2EchoFilter::Waiting(int port) const {
    const Port* p = At(port);
    return p ? std::vector<float>(p->values.begin(), p->values.begin() + p->count) : std::vector<float>{};
}

void Lv2EchoFilter::Idle() {
    for (Port& p : mPorts) {
        if (p.count == 0 || p.grabs > 0) continue;
        // Values expire on the 64th idle call after the last write or gesture change.
        if (++p.idlesSinceWrite >= kExpiryIdles) p.count = 0;
    }
}

} // namespace iplug
