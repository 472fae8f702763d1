/*
 * ParseDecimal reads numbers strictly, SplitSetting and ReadHostBypass take an assignment apart,
 * and CheckPlainSetting tests range, then step through OnStep, taking its refusal from
 * RangeMessage or StepMessage. ParamDetails builds the info line and uses ParseDecimal again to
 * decide whether a parameter's step texts are worth listing.
 */
#include "tools/velqar-host/ParamText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <sstream>

namespace vhost {

namespace {

std::string Number(double v) {
    // Default stream formatting keeps at most six significant digits: 0.1 prints as "0.1", 1234567
    // as "1.23457e+06".
    std::ostringstream s;
    s << v;
    return s.str();
}

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

bool ParseDecimal(const std::string& text, double& value) {
    // [+-] digits [. digits] [e [+-] digits], at least one digit before the exponent.
    std::size_t i = 0;
    const std::size_t n = text.size();
    // std::from_chars rejects a leading '+', so the sign is skipped here, only what follows is
    // parsed, and a '-' is applied at the end.
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    const std::size_t numberStart = i;
    std::size_t digits = 0;
    while (i < n && IsDigit(text[i])) ++i, ++digits;
    if (i < n && text[i] == '.') {
        ++i;
        while (i < n && IsDigit(text[i])) ++i, ++digits;
    }
    // Digits may stand before or after the point: ".5" and "5." pass, "." and "e3" do not.
    if (digits == 0) return false;
    if (i < n && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
        std::size_t exponentDigits = 0;
        while (i < n && IsDigit(text[i])) ++i, ++exponentDigits;
        if (exponentDigits == 0) return false;
    }
    // Any trailing character, such as a space or a unit, refuses the whole text.
    if (i != n) return false;
    double v = 0.0;
    const auto [end, ec] = std::from_chars(text.data() + numberStart, text.data() + n, v);
    // A valid shape can still fail here: "1e999" does not give a finite double.
    if (ec != std::errc() || end != text.data() + n || !std::isfinite(v)) return false;
    // e.g. "-2.5e1" parses "2.5e1" to 25 and returns -25.
    value = numberStart > 0 && text[0] == '-' ? -v : v;
    return true;
}

long FindPreset(const std::vector<std::string>& names, const std::string& name, std::string& error) {
    if (names.empty()) {
        error = "the plug-in offers no factory presets";
        return -1;
    }
    // With duplicate names the first one's index is returned.
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) {
        error = UnknownPresetMessage(name, names);
        return -1;
    }
    return static_cast<long>(it - names.begin());
}

bool SplitSetting(const std::string& assignment, std::string& name, std::string& value, std::string& error) {
    const auto eq = assignment.find('=');
    // Split at the first '=': "A=b=c" gives "A" and "b=c". An empty value passes, an empty name
    // does not.
    if (eq == std::string::npos || eq == 0) {
        error = "--set expects \"NAME=VALUE\", got '" + assignment + "'";
        return false;
    }
    name = assignment.substr(0, eq);
    value = assignment.substr(eq + 1);
    return true;
}

bool ReadHostBypass(const std::string& name, const std::string& value, bool& on, std::string& error) {
    // Exact and case-sensitive: "On" or "1" are refused.
    if (value != "on" && value != "off") {
        error = "invalid value '" + value + "' for '" + name + "' (on or off)";
        return false;
    }
    on = value == "on";
    return true;
}

bool OnStep(double plain, double lo, double hi, int steps) {
    // No steps, or an empty range, accepts every value.
    if (steps <= 0 || hi == lo) return true;
    // k counts steps from lo. For lo 0, hi 10, steps 4: plain 5 gives k = 2, on a step; plain 3
    // gives k = 1.2 and is refused.
    const double k = (plain - lo) / (hi - lo) * steps;
    return std::fabs(k - std::round(k)) <= 1e-9 * std::max(1.0, std::fabs(k));
}

bool CheckPlainSetting(const std::string& value, const std::string& name, double plain, double lo, double hi,
                       int steps, std::string& error) {
    // The allowance grows with the span, so a value a rounding error past either end still passes;
    // min and max accept a range given high to low.
    const double tolerance = 1e-9 * std::max(1.0, std::fabs(hi - lo));
    if (plain < std::min(lo, hi) - tolerance || plain > std::max(lo, hi) + tolerance) {
        error = RangeMessage(value, name, lo, hi);
        return false;
    }
    if (!OnStep(plain, lo, hi, steps)) {
        error = StepMessage(value, name, lo, hi, steps);
        return false;
    }
    return true;
}

std::string RangeMessage(const std::string& value, const std::string& name, double lo, double hi) {
    return "value " + value + " is out of range for '" + name + "' (" + Number(lo) + " to " + Number(hi) +
           ")";
}

std::string StepMessage(const std::string& value, const std::string& name, double lo, double hi, int steps) {
    // From CheckPlainSetting this runs only with steps > 0, since OnStep accepts any value
    // otherwise. A step of 1 or -1, e.g. 0 to 7 in 7 steps, is worded as whole numbers.
    const double step = (hi - lo) / steps;
    if (step == 1.0 || step == -1.0)
        return "'" + name + "' takes whole numbers from " + Number(lo) + " to " + Number(hi) + ", got " +
               value;
    return "value " + value + " is not one of the steps of '" + name + "' (" + Number(lo) + " to " +
           Number(hi) + " in steps of " + Number(step) + ")";
}

std::string UnknownPresetMessage(const std::string& name, const std::vector<std::string>& names) {
    std::string message = "unknown preset '" + name + "'; ";
    if (names.empty()) return message + "the plug-in offers no presets";
    // A single name gets its own wording; names "A" and "B" end the message with: the presets are:
    // "A", "B".
    message += names.size() == 1 ? "the module offers one program slot: " : "the presets are: ";
    for (std::size_t i = 0; i < names.size(); ++i) message += (i ? ", \"" : "\"") + names[i] + "\"";
    return message;
}

std::string ParamDetails(const ParamDescription& p, double lo, double hi,
                         const std::vector<std::string>& texts) {
    std::string line = "range " + Number(lo) + " to " + Number(hi);
    if (!p.units.empty()) line += " " + p.units;
    if (p.stepCount > 0) {
        const double step = (hi - lo) / p.stepCount;
        line += step == 1.0 || step == -1.0 ? ", whole numbers" : ", in steps of " + Number(step);
    }
    // Texts are listed when they are not simply the values: words, or numbers that stand for other
    // values ("1" to "8" for 0 to 7), which --set reads as the texts they are.
    bool enumerated = false;
    for (std::size_t i = 0; i < texts.size() && !enumerated; ++i) {
        double shown = 0.0;
        // Step i's value is lo plus i steps. A continuous parameter has nothing to compare, so
        // only texts that are not numbers get it listed.
        const double value = p.stepCount > 0 ? lo + (hi - lo) * static_cast<double>(i) / p.stepCount : lo;
        // e.g. 0 to 7 in 7 steps with texts "1" to "8": "1" parses to 1 but step 0 is 0, so the
        // texts are listed.
        enumerated = !ParseDecimal(texts[i], shown) || (p.stepCount > 0 && shown != value);
    }
    if (enumerated) {
        // A format with short display texts may cut them until they repeat: the whole text is still taken.
        std::vector<std::string> sorted = texts;
        std::sort(sorted.begin(), sorted.end());
        // Sorting puts equal texts side by side, so adjacent_find reports any repeated text.
        const bool cut = std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end();
        line += cut ? "; texts (cut short here, the whole text is accepted):" : "; texts:";
        for (std::size_t i = 0; i < texts.size(); ++i) line += (i ? ", \"" : " \"") + texts[i] + "\"";
    }
    return line;
}

} // namespace vhost
