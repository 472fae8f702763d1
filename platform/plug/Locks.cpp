/*
 * Returns one mutex shared by every caller, a function-local static.
 */
#include "platform/plug/Locks.h"

namespace iplug {

std::mutex& FactoryLock() {
    static std::mutex lock;
    return lock;
}

} // namespace iplug
