#pragma once

#include "core/dsp/SharedValue.h"

/// Latency reporting: the latency (in samples) that is to be reported to the host next.
/// Written by resets and the parameter handler, read by the audio thread and the idle tasks.
class IExtPDCHandler {
public:
    int PendingLatency() const { return mPendingLatency.Get(); }
    void SetPendingLatency(int samples) { mPendingLatency.Set(samples); }

private:
    SharedValue<int> mPendingLatency{0};
};
