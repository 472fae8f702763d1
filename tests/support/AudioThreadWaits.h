#pragma once
// Counts what a thread marked as the audio thread does that a real-time thread must not: every
// allocation and free (the program's global allocation functions), every mutex lock that may wait
// (pthread_mutex_lock, interposed in this program: a try-lock never waits and is not counted). Only calls made inside an AudioCalls scope on its thread are
// counted, so other threads may allocate and lock freely meanwhile. Include it in exactly one file
// of a test program.
//
// The sanitizer builds keep their own interceptors for the locks: there the locks are not counted
// (LocksCounted() is false) and only the allocations are.

#include <dlfcn.h>
#include <pthread.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__has_feature)
#if __has_feature(thread_sanitizer) || __has_feature(address_sanitizer)
#define VELQAR_TEST_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define VELQAR_TEST_SANITIZED 1
#endif

namespace velqar_test {
inline thread_local bool tInAudioCall = false;
inline std::atomic<long> gAudioAllocations{0};
inline std::atomic<long> gAudioFrees{0};
inline std::atomic<long> gAudioLockWaits{0};

/// Marks the current thread as running an audio call for its life.
class AudioCall {
public:
    AudioCall() { tInAudioCall = true; }
    ~AudioCall() { tInAudioCall = false; }
    AudioCall(const AudioCall&) = delete;
    AudioCall& operator=(const AudioCall&) = delete;
};

inline constexpr bool LocksCounted() {
#ifdef VELQAR_TEST_SANITIZED
    return false;
#else
    return true;
#endif
}

/// What the audio thread did since the counts were reset: nothing that waits, allocates or frees.
inline ::testing::AssertionResult AudioThreadNeitherWaitedNorAllocated() {
    const long allocations = gAudioAllocations.load(), frees = gAudioFrees.load(), waits = gAudioLockWaits.load();
    if (allocations == 0 && frees == 0 && waits == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "the audio thread allocated " << allocations << " times, freed " << frees
                                         << " times and waited for a lock " << waits << " times";
}

inline void ResetAudioCounts() {
    gAudioAllocations = 0;
    gAudioFrees = 0;
    gAudioLockWaits = 0;
}

inline void* CountedAllocate(std::size_t size) {
    if (tInAudioCall) gAudioAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}

inline void* CountedAllocateAligned(std::size_t size, std::align_val_t align) {
    if (tInAudioCall) gAudioAllocations.fetch_add(1, std::memory_order_relaxed);
    void* p = nullptr;
    if (posix_memalign(&p, static_cast<std::size_t>(align), size == 0 ? 1 : size) == 0) return p;
    throw std::bad_alloc();
}

__attribute__((noinline)) inline void CountedFree(void* p) noexcept {
    if (p != nullptr && tInAudioCall) gAudioFrees.fetch_add(1, std::memory_order_relaxed);
    std::free(p);
}
} // namespace velqar_test

void* operator new(std::size_t size) {
    return velqar_test::CountedAllocate(size);
}
void* operator new[](std::size_t size) {
    return velqar_test::CountedAllocate(size);
}
void* operator new(std::size_t size, std::align_val_t align) {
    return velqar_test::CountedAllocateAligned(size, align);
}
void* operator new[](std::size_t size, std::align_val_t align) {
    return velqar_test::CountedAllocateAligned(size, align);
}
void operator delete(void* p) noexcept {
    velqar_test::CountedFree(p);
}
void operator delete[](void* p) noexcept {
    velqar_test::CountedFree(p);
}
void operator delete(void* p, std::size_t) noexcept {
    velqar_test::CountedFree(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    velqar_test::CountedFree(p);
}
void operator delete(void* p, std::align_val_t) noexcept {
    velqar_test::CountedFree(p);
}
void operator delete[](void* p, std::align_val_t) noexcept {
    velqar_test::CountedFree(p);
}
void operator delete(void* p, std::size_t, std::align_val_t) noexcept {
    velqar_test::CountedFree(p);
}
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept {
    velqar_test::CountedFree(p);
}

#ifndef VELQAR_TEST_SANITIZED
namespace velqar_test {
using MutexLock = int (*)(pthread_mutex_t*);
// The C library's function, looked up once when the program starts (before any thread runs).
inline MutexLock RealMutexLock() {
    static const MutexLock real = reinterpret_cast<MutexLock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    return real;
}
inline const MutexLock gRealMutexLock = RealMutexLock();
} // namespace velqar_test

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) __THROWNL {
    if (velqar_test::tInAudioCall) velqar_test::gAudioLockWaits.fetch_add(1, std::memory_order_relaxed);
    return velqar_test::RealMutexLock()(mutex);
}
#endif
