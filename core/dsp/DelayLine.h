#pragma once

#include <vector>

// A delay of up to its capacity in samples. A length of 0 passes the signal
// through; otherwise every step returns the value written length steps earlier
// (zeros until the line has filled).
class DelayLine {
public:
    // New zeroed storage of max(1, capacity) samples, position 0, the given length (capped).
    void Allocate(int capacity, int length = 0);
    // As Allocate(length, length), but keeps the storage when it already holds length samples.
    void Prepare(int length);
    // Grows the storage to at least capacity samples (zeroed); samples, position and length stay.
    void Reserve(int capacity);
    // Zeroes the storage, position 0, the given length (capped); never allocates.
    void Restart(int length) noexcept;
    // Changes the delay (0 ... capacity); the stored samples and the position stay.
    void SetLength(int length) noexcept;

    double Process(double x) noexcept {
        if (mLength == 0) return x;
        const double y = mBuffer[static_cast<std::size_t>(mPosition)];
        mBuffer[static_cast<std::size_t>(mPosition)] = x;
        // A position left beyond a shortened length wraps at once.
        if (++mPosition >= mLength) mPosition = 0;
        return y;
    }

    int Capacity() const noexcept { return static_cast<int>(mBuffer.size()); }
    int Length() const noexcept { return mLength; }
    int Position() const noexcept { return mPosition; }

private:
    std::vector<double> mBuffer;
    int mLength = 0;
    int mPosition = 0;
};
