#pragma once

#include <string>

// Numbers in preset files, state chunks and the preset source dump are written and read the same way
// whatever locale the host process runs in: always with a decimal point.

/// The value in fixed notation with the given number of decimals, as "%.*f" prints it in the C locale.
std::string FormatFixed(double value, int decimals);

/// printf-style formatting in the C locale.
std::string FormatCLocale(const char* format, ...) __attribute__((format(printf, 1, 2)));

/// Reads the decimal number at the start of the text (leading blanks skipped, the rest after the
/// number ignored), as "%lf" reads it in the C locale. False, with the value untouched, when the text
/// does not begin with a number or the number is not a number (NaN).
bool ParseLeadingDouble(const char* text, double& value);

/// Reads a text that is one decimal number and nothing else (blanks around it allowed), as "%lf"
/// reads it in the C locale. False, with the value untouched, for anything else. The number may be
/// infinite ("inf", or one too large for a double) or NaN ("nan"): the caller decides about those.
bool ParseWholeDouble(const char* text, double& value);
