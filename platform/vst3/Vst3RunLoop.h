#pragma once
// The host's run loop on Linux, as the VST3 binary interface defines it: a
// plug-in asks the IPlugFrame it was given for IRunLoop and registers a handler
// for a file descriptor (called on the host's user-interface thread whenever
// the descriptor is readable) and timers (called on the same thread every
// interval milliseconds). Every handler is unregistered before it is released.

#include "platform/vst3/Vst3Interfaces.h"

namespace iplug::vst3::Linux {

using FileDescriptor = int;
using TimerInterval = uint64;

class IEventHandler : public FUnknown {
public:
    virtual void onFDIsSet(FileDescriptor fd) = 0;
};

class ITimerHandler : public FUnknown {
public:
    virtual void onTimer() = 0;
};

class IRunLoop : public FUnknown {
public:
    virtual tresult registerEventHandler(IEventHandler* handler, FileDescriptor fd) = 0;
    virtual tresult unregisterEventHandler(IEventHandler* handler) = 0;
    virtual tresult registerTimer(ITimerHandler* handler, TimerInterval milliseconds) = 0;
    virtual tresult unregisterTimer(ITimerHandler* handler) = 0;
};

} // namespace iplug::vst3::Linux

namespace iplug::vst3::iid {
inline constexpr Uid IEventHandler = Uid::FromWords(0x561E65C9, 0x13A0496F, 0x813A2C35, 0x654D7983);
inline constexpr Uid ITimerHandler = Uid::FromWords(0x10BDD94F, 0x41424774, 0x821FAD8F, 0xECA72CA9);
inline constexpr Uid IRunLoop = Uid::FromWords(0x18C35366, 0x97764F1A, 0x9C5B8385, 0x7A871389);
} // namespace iplug::vst3::iid

namespace iplug::vst3::Linux {
// Each interface's virtual table holds FUnknown's three methods and its own.
static_assert(sizeof(IEventHandler) == sizeof(void*));
static_assert(sizeof(ITimerHandler) == sizeof(void*));
static_assert(sizeof(IRunLoop) == sizeof(void*));
} // namespace iplug::vst3::Linux
