/*
 * Formats and parses doubles with a decimal point whatever locale the process runs in. Formatting
 * tries std::to_chars first, which does not look at the locale. When that fails, it falls back to
 * vsnprintf, with the calling thread switched to the C locale by ScopedCLocale for the length of
 * the call. Parsing uses strtod_l with one C locale object that is created on first use and shared
 * by every call.
 */
#include "core/NumberText.h"

#include <array>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace {

// Created on the first call and kept for the process. If it is null, the parsers return false and
// ScopedCLocale leaves the thread's locale as it is.
locale_t CLocale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

/// Switches the calling thread to the C locale for its lifetime.
class ScopedCLocale {
public:
    // uselocale returns the locale that was in effect before, which is kept so the destructor can
    // put it back. Without a C locale nothing is switched and nothing is restored.
    ScopedCLocale() : mPrevious(CLocale() ? uselocale(CLocale()) : static_cast<locale_t>(nullptr)) {}
    ~ScopedCLocale() {
        if (mPrevious) uselocale(mPrevious);
    }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t mPrevious;
};

} // namespace

std::string FormatFixed(double value, int decimals) {
    // Large enough for the widest double in fixed notation (309 digits) and the decimals.
    std::array<char, 400> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                      std::chars_format::fixed, decimals);
    // The printf path gives the same fixed text, so a failure here still produces a result.
    if (result.ec != std::errc()) return FormatCLocale("%.*f", decimals, value);
    return std::string(buffer.data(), result.ptr);
}

std::string FormatCLocale(const char* format, ...) {
    ScopedCLocale cLocale;
    std::va_list args;
    va_start(args, format);
    std::va_list copy;
    // The first vsnprintf consumes args, so a copy is kept for the second pass when the text does
    // not fit.
    va_copy(copy, args);
    std::array<char, 256> small{};
    const int length = std::vsnprintf(small.data(), small.size(), format, args);
    va_end(args);
    std::string text;
    if (length < 0) {
        text.clear();
    } else if (static_cast<size_t>(length) < small.size()) {
        text.assign(small.data(), static_cast<size_t>(length));
    } else {
        std::vector<char> big(static_cast<size_t>(length) + 1);
        std::vsnprintf(big.data(), big.size(), format, copy);
        text.assign(big.data(), static_cast<size_t>(length));
    }
    va_end(copy);
    return text;
}

bool ParseLeadingDouble(const char* text, double& value) {
    if (!text || !CLocale()) return false;
    char* end = nullptr;
    const double parsed = strtod_l(text, &end, CLocale());
    // end == text means nothing was consumed. NaN is refused here, but infinity is accepted.
    if (end == text || std::isnan(parsed)) return false;
    value = parsed;
    return true;
}

bool ParseWholeDouble(const char* text, double& value) {
    if (!text || !CLocale()) return false;
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    const char* start = text;
    while (blank(*start)) ++start;
    // An empty or all-blank text is not a number.
    if (*start == '\0') return false;
    char* end = nullptr;
    const double parsed = strtod_l(start, &end, CLocale());
    if (end == start) return false;
    while (blank(*end)) ++end;
    // Only blanks may follow the number: "1.5 \n" passes, "1.5x" fails.
    if (*end != '\0') return false;
    value = parsed;
    return true;
}
