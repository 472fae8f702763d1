#pragma once
// A loadable module of the tests' own, built with the platform's message thread inside, as a plug-in
// module is: its thread delivers one notice, which the test keeps inside a call of its own (the host's
// callback, as it were), and the test stops the thread and unloads the module meanwhile.

extern "C" {

/// What the module's delivery calls: the test's stand-in for a call into the host. It returns into
/// the module.
using StuckDeliveryHold = void (*)(void* context);

/// Registers a client, posts it and so starts the module's message thread, whose delivery calls
/// hold(context). Once per module.
using StuckDeliveryStartFn = void(StuckDeliveryHold hold, void* context);
/// Gives up on that delivery as a closing call that waited for it would.
using StuckDeliveryGiveUpFn = void();
/// The module's exit: stops its message thread (MessageThread::Stop's result).
using StuckDeliveryStopFn = bool();
/// Waits at most milliseconds for the threads the stop left behind to end; true when they have.
using StuckDeliveryWaitFn = bool(int milliseconds);

} // extern "C"

// The names the module exports them by.
inline constexpr const char* kStuckDeliveryStart = "StuckDeliveryStart";
inline constexpr const char* kStuckDeliveryGiveUp = "StuckDeliveryGiveUp";
inline constexpr const char* kStuckDeliveryStop = "StuckDeliveryStop";
inline constexpr const char* kStuckDeliveryWait = "StuckDeliveryWaitForThreadsLeftBehind";
