#pragma once

// Choices between two doubles without a jump, for comparisons the processor
// cannot predict: a level or gain that moves every sample and lies on either
// side of its reference at random. A mispredicted jump costs more than the
// few instructions of a masked choice. The result is exactly one of the two
// value arguments, and the comparison keeps its IEEE meaning (false when
// either side is NaN), so these behave like the conditional expression.
namespace branchfree {

// x > y ? a : b
[[gnu::always_inline]] inline double IfGreater(double x, double y, double a, double b) noexcept {
#if defined(__SSE2__) && defined(__GNUC__)
    // A compare mask and three bitwise operations on the low lane; written
    // out because the compiler turns the plain expression into a jump.
    double mask = y;
    double r = a;
    asm("cmpltsd %[x], %[mask]\n\t"
        "andpd %[mask], %[r]\n\t"
        "andnpd %[b], %[mask]\n\t"
        "orpd %[mask], %[r]"
        : [mask] "+x"(mask), [r] "+x"(r)
        : [x] "x"(x), [b] "x"(b));
    return r;
#else
    return x > y ? a : b;
#endif
}

} // namespace branchfree
