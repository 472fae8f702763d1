/*
 * Sets up and resets the delay storage, leaving the position at 0 and the length clamped to the
 * capacity in every case.
 */
#include "core/dsp/DelayLine.h"

#include <algorithm>

void DelayLine::Allocate(int capacity, int length) {
    mBuffer.assign(static_cast<std::size_t>(std::max(1, capacity)), 0.0);
    mPosition = 0;
    mLength = 0;
    SetLength(length);
}

void DelayLine::SetLength(int length) noexcept {
    mLength = std::clamp(length, 0, Capacity());
}

void DelayLine::Prepare(int length) {
    // Allocates only when the storage is too small; for example, capacity 512 and length 256 keeps
    // and zeroes the 512 samples.
    if (Capacity() < std::max(1, length))
        Allocate(length, length);
    else
        Restart(length);
}

void DelayLine::Restart(int length) noexcept {
    std::fill(mBuffer.begin(), mBuffer.end(), 0.0);
    mPosition = 0;
    mLength = 0;
    SetLength(length);
}

void DelayLine::Reserve(int capacity) {
    if (capacity > Capacity()) mBuffer.resize(static_cast<std::size_t>(capacity), 0.0);
}
