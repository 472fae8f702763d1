#include "core/Velqar.h"

#include <mutex>
#include <new>

std::unique_ptr<Velqar> CreateVelqarInstance(const iplug::InstanceInfo& info) {
    try {
        std::lock_guard<std::mutex> guard(iplug::FactoryLock());
        return std::make_unique<Velqar>(info);
    } catch (...) {
        // Whatever the constructor had built is destroyed again; the lock is released.
        return nullptr;
    }
}
