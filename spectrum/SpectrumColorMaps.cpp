/*
 * Builds the spectrogram colour sets once in the constructor and answers colour queries from them:
 * set 0 is a three-stop grey gradient evaluated on demand, and sets 1 to 6 are 512-entry tables
 * expanded from sparse stops. ColorOfLevel picks the source, clamps and optionally inverts the
 * level, and also turns that level into alpha. The free functions are independent helpers that
 * clamp their input and treat a value that is not a number as the low end.
 */
#include "spectrum/SpectrumColorMaps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>

using iplug::igraphics::IColor;

namespace {

// Stops must ascend by index, because ExpandTable only walks them forward.
struct TableStop {
    int index;
    int r, g, b;
};

// The six 512-entry tables by their stops; the entries between stops lie on straight lines.
const std::initializer_list<TableStop> kBlue = {
    {0, 2, 2, 11},       {57, 1, 1, 13},       {125, 3, 7, 29},      {184, 5, 19, 57},    {229, 6, 36, 86},
    {264, 8, 55, 116},   {297, 9, 79, 149},    {325, 9, 105, 180},   {355, 10, 140, 217}, {386, 26, 177, 245},
    {431, 94, 215, 249}, {454, 133, 231, 251}, {481, 181, 245, 253}, {511, 218, 252, 254}};
const std::initializer_list<TableStop> kGreen = {
    {0, 17, 17, 11},    {77, 17, 18, 9},      {107, 18, 21, 9},     {162, 24, 29, 12},   {224, 34, 51, 15},
    {270, 44, 79, 19},  {292, 49, 95, 21},    {333, 58, 136, 25},   {369, 61, 182, 28},  {384, 61, 204, 30},
    {416, 80, 231, 60}, {449, 123, 240, 118}, {480, 183, 249, 184}, {511, 232, 253, 233}};
const std::initializer_list<TableStop> kVulcan = {
    {0, 1, 22, 25},      {42, 0, 15, 30},      {78, 0, 8, 43},       {101, 2, 3, 54},
    {132, 18, 1, 70},    {165, 51, 1, 92},     {195, 91, 1, 115},    {225, 139, 2, 133},
    {257, 170, 2, 114},  {291, 204, 2, 79},    {320, 236, 3, 35},    {352, 251, 56, 25},
    {385, 252, 144, 66}, {417, 252, 208, 108}, {448, 253, 248, 151}, {481, 241, 253, 199},
    {511, 242, 254, 229}};
const std::initializer_list<TableStop> kPlasma = {
    {0, 42, 104, 248},    {33, 26, 61, 237},    {63, 18, 24, 206},    {104, 63, 32, 161},
    {130, 96, 41, 134},   {160, 145, 53, 97},   {192, 155, 74, 50},   {227, 178, 101, 27},
    {261, 204, 138, 10},  {288, 223, 172, 3},   {319, 237, 206, 16},  {352, 248, 235, 72},
    {384, 252, 250, 153}, {414, 247, 252, 207}, {450, 243, 252, 234}, {484, 248, 249, 248},
    {511, 255, 255, 255}};
const std::initializer_list<TableStop> kAccent = {{0, 0, 116, 253},     {168, 0, 84, 0},
                                                  {336, 254, 0, 0},     {433, 254, 254, 63},
                                                  {510, 255, 255, 255}, {511, 255, 255, 255}};
const std::initializer_list<TableStop> kNature = {
    {0, 51, 105, 3},     {26, 62, 206, 105},   {51, 191, 226, 148},  {77, 253, 217, 179},
    {135, 222, 176, 68}, {154, 209, 164, 36},  {179, 167, 152, 29},  {257, 156, 118, 11},
    {283, 139, 97, 3},   {308, 139, 83, 8},    {333, 135, 61, 45},   {359, 127, 47, 47},
    {409, 152, 75, 75},  {466, 219, 202, 202}, {486, 245, 245, 245}, {511, 255, 255, 255}};

// For each index, advances s to the last stop at or below it but never onto the final stop, so a
// and b always bound a segment and the final index lands on b with t = 1. Channels round halves
// away from zero: in kAccent, i = 84 is halfway from stop 0 to stop 168, so blue is 253 - 126.5 =
// 126.5, stored as 127.
std::vector<IColor> ExpandTable(const std::initializer_list<TableStop>& stops) {
    std::vector<IColor> table;
    table.reserve(SpectrumColorMaps::kTableSize);
    const TableStop* s = stops.begin();
    for (int i = 0; i < SpectrumColorMaps::kTableSize; ++i) {
        while (s + 1 != stops.end() && s[1].index <= i && s + 2 != stops.end()) ++s;
        const TableStop& a = s[0];
        const TableStop& b = s + 1 != stops.end() ? s[1] : s[0];
        const double t = b.index > a.index ? static_cast<double>(i - a.index) / (b.index - a.index) : 0.0;
        const auto lerp = [t](int x, int y) { return static_cast<int>(std::lround(x + (y - x) * t)); };
        table.emplace_back(255, lerp(a.r, b.r), lerp(a.g, b.g), lerp(a.b, b.b));
    }
    return table;
}

const std::array<IColor, 8> kWheel = {IColor(255, 231, 33, 75),  IColor(255, 241, 111, 50),
                                      IColor(255, 253, 199, 50), IColor(255, 126, 188, 111),
                                      IColor(255, 20, 146, 104), IColor(255, 19, 124, 168),
                                      IColor(255, 48, 57, 142),  IColor(255, 135, 45, 138)};

} // namespace

SpectrumColorMaps::SpectrumColorMaps() {
    blackWhite_ = {{0.0, IColor(255, 0x00, 0x00, 0x00)},
                   {0.5, IColor(255, 0x77, 0x77, 0x77)},
                   {1.0, IColor(255, 0xff, 0xff, 0xff)}};
    // Slot n - 1 holds colour set n; Table and ColorOfLevel rely on this offset.
    tables_[0] = ExpandTable(kBlue);
    tables_[1] = ExpandTable(kGreen);
    tables_[2] = ExpandTable(kVulcan);
    tables_[3] = ExpandTable(kPlasma);
    tables_[4] = ExpandTable(kAccent);
    tables_[5] = ExpandTable(kNature);
}

const std::vector<IColor>& SpectrumColorMaps::Table(int colorSet) const {
    // Static, so the reference returned for sets outside 1 ... 6 stays valid after the call.
    static const std::vector<IColor> kNone;
    return colorSet >= 1 && colorSet <= 6 ? tables_[colorSet - 1] : kNone;
}

IColor SpectrumColorMaps::ColorOfLevel(int colorSet, double p, bool inverted) const {
    if (std::isnan(p)) p = 0.0;
    // Set 0 evaluates the gradient with alphaRamp on, so its alpha follows the level just as in
    // the table path.
    if (colorSet == 0) return ColorFromGradientStops(blackWhite_, p, inverted, true);
    if (colorSet < 1 || colorSet > 6) return IColor(255, 0, 0, 0);
    double q = std::clamp(p, 0.0, 1.0);
    if (inverted) q = 1.0 - q;
    const std::vector<IColor>& table = tables_[colorSet - 1];
    if (table.empty()) return IColor(0, 0, 0, 0);
    // Index and alpha both truncate: q = 0.5 gives entry 255 with alpha 127, and q = 1 gives entry
    // 511 with alpha 255.
    const std::size_t index = std::min(static_cast<std::size_t>(q * 511.0), table.size() - 1);
    IColor c = table[index];
    c.A = static_cast<int>(q * 255.0);
    return c;
}

// Uses the segment that starts at the last of the first size - 1 stops at or below a, which
// assumes stops ascend by position. Each channel lies on the line between the two stops and is
// truncated: with the grey stops and x = 0.25, red is 119 - 238 * 0.25 = 59.5, stored as 59, and
// alphaRamp gives alpha 63.
IColor ColorFromGradientStops(const std::vector<GradientStop>& stops, double x, bool invert, bool alphaRamp) {
    double a = x < 0.0 || std::isnan(x) ? 0.0 : x;
    if (a > 1.0) a = 1.0;
    if (invert) a = 1.0 - a;
    if (stops.empty()) return IColor(0, 0, 0, 0);
    if (stops.size() == 1) return stops[0].color;

    std::size_t c = 0;
    for (std::size_t i = 0; i + 1 < stops.size(); ++i) {
        if (stops[i].position <= a) c = i;
    }
    const GradientStop& from = stops[c];
    const GradientStop& to = stops[c + 1];
    const double span = to.position - from.position;
    const auto channel = [&](int f, int t) {
        // Two stops at one position would divide by zero, so the start colour is kept.
        if (span == 0.0) return f;
        const double slope = (t - f) / span;
        return static_cast<int>(t - slope * to.position + slope * a);
    };
    IColor result(channel(from.color.A, to.color.A), channel(from.color.R, to.color.R),
                  channel(from.color.G, to.color.G), channel(from.color.B, to.color.B));
    if (alphaRamp) result.A = static_cast<int>(a * 255.0);
    return result;
}

// Maps the clamped value to s in 0 ... 7 and mixes neighbouring wheel colours by its fraction: lo
// = 0, hi = 14, value = 3 gives s = 1.5 and (247, 155, 50). At value = hi, f = 0, so colour 7
// comes back even though the partner index wraps to 0.
IColor BandColorWheel(double lo, double hi, double value) {
    if (hi == lo || std::isnan(value) || std::isnan(lo) || std::isnan(hi)) return kWheel[0];
    const double v = std::min(std::max(value, lo), hi);
    const double s = 7.0 * std::abs(v - lo) / std::abs(hi - lo);
    const double k = std::floor(s);
    // Rejects an s that is not a number, such as inf / inf from infinite bounds.
    if (!(k >= 0.0 && k <= 7.0)) return IColor(255, 0, 0, 0);
    const double f = s - k;
    const IColor& from = kWheel[static_cast<std::size_t>(k)];
    const IColor& to = kWheel[(static_cast<std::size_t>(k) + 1) % 8];
    const auto mix = [f](int x, int y) { return static_cast<int>(x * (1.0 - f) + y * f); };
    return IColor(255, mix(from.R, to.R), mix(from.G, to.G), mix(from.B, to.B));
}

IColor BlendColors(const IColor& a, const IColor& b, double lo, double hi, double value) {
    double t = 0.0;
    if (hi != lo && !std::isnan(value)) t = (std::min(std::max(value, lo), hi) - lo) / (hi - lo);
    // Infinite bounds can still yield inf / inf here; that case falls back to a.
    if (std::isnan(t)) t = 0.0;
    const auto mix = [t](int x, int y) { return static_cast<int>(x * (1.0 - t) + y * t); };
    return IColor(mix(a.A, b.A), mix(a.R, b.R), mix(a.G, b.G), mix(a.B, b.B));
}

// Linear over -60 ... +12 dB at 5 degrees per dB: -24 dB gives 36 / 72 * 360 = 180.
double GainReductionToHue(double db) {
    if (std::isnan(db)) return 0.0;
    return (std::min(std::max(db, -60.0), 12.0) + 60.0) / 72.0 * 360.0;
}
