#pragma once

#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

namespace iplug {

/// Flush-to-zero and denormals-are-zero on the current thread for the scope's life: results too
/// small for a normal number become zero, and such numbers read as zero, so that no processing
/// runs in (or hands out) subnormal numbers. The thread's previous floating-point mode, the host's,
/// comes back at the end of the scope. Scopes nest. The format wrappers open one around every
/// process call of the host, ProcessBuffers around every block.
class FlushDenormalsScope {
public:
    FlushDenormalsScope() noexcept : mSaved(Read()) { Write(mSaved | kFlushBits); }
    ~FlushDenormalsScope() { Write(mSaved); }
    FlushDenormalsScope(const FlushDenormalsScope&) = delete;
    FlushDenormalsScope& operator=(const FlushDenormalsScope&) = delete;

#if defined(__SSE__) || defined(__x86_64__)
    /// The control register bits set here: flush-to-zero (bit 15) and denormals-are-zero (bit 6).
    static constexpr unsigned kFlushBits = 0x8040u;
    static unsigned Read() noexcept {
        return _mm_getcsr();
    }
    static void Write(unsigned mode) noexcept {
        _mm_setcsr(mode);
    }
#elif defined(__aarch64__)
    /// Flush-to-zero (bit 24 of the floating-point control register) covers both on this machine.
    static constexpr unsigned long kFlushBits = 1ul << 24;
    static unsigned long Read() noexcept {
        unsigned long mode = 0;
        asm volatile("mrs %0, fpcr" : "=r"(mode));
        return mode;
    }
    static void Write(unsigned long mode) noexcept {
        asm volatile("msr fpcr, %0" : : "r"(mode));
    }
#else
    static constexpr unsigned kFlushBits = 0u;
    static unsigned Read() noexcept {
        return 0u;
    }
    static void Write(unsigned) noexcept {}
#endif

private:
    decltype(Read()) mSaved;
};

} // namespace iplug
