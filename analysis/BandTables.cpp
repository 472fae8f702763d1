/*
 * Builds the R80 preferred-number table at compile time and reduces a magnitude spectrum to band
 * values by averaging, log-linear fitting or picking single bins. Every band reducer maps a
 * frequency to a bin with the spacing (fs / 2) / (n - 1) and does nothing when Usable rejects its
 * arguments. Average backs both BandAverage variants and FromBandPairs backs BandFitValues and
 * BandPick. Both of these leave the out entries of skipped bands untouched, so callers see earlier
 * values there. The R80 queries all walk the one 400-entry table with a stride chosen by
 * R80Stride.
 */
#include "analysis/BandTables.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace {

// The R80 series for one decade, in hundredths.
constexpr std::array<int, 80> kR80Decade = {
    100, 103, 106, 109, 112, 115, 118, 122, 125, 128, 132, 136, 140, 145, 150, 155, 160, 165, 170, 175,
    180, 185, 190, 195, 200, 206, 212, 218, 224, 230, 236, 243, 250, 258, 265, 272, 280, 290, 300, 307,
    315, 325, 335, 345, 355, 365, 375, 387, 400, 412, 425, 437, 450, 462, 475, 487, 500, 515, 530, 545,
    560, 580, 600, 615, 630, 650, 670, 690, 710, 730, 750, 775, 800, 825, 850, 875, 900, 925, 950, 975};

// Each of the five decades repeats the 80 hundredths scaled by 1, 10, 100, 1000 and 10000, so
// entry decade * 80 + i is kR80Decade[i] * 10^decade / 100. Entry 81 is 103 * 10 / 100 = 10.3 and
// entry 399 is 975 * 10000 / 100 = 97500; the product is formed in long long before the division.
constexpr std::array<double, kR80TableSize> MakeR80Table() {
    std::array<double, kR80TableSize> t{};
    long long scale = 1;
    for (int decade = 0; decade < 5; ++decade, scale *= 10) {
        for (int i = 0; i < 80; ++i) t[decade * 80 + i] = static_cast<double>(kR80Decade[i] * scale) / 100.0;
    }
    return t;
}

constexpr std::array<double, kR80TableSize> kR80 = MakeR80Table();

// The fixed range of R80Count and R80BandFrequencies; R80Query takes its range from its caller
// instead.
constexpr double kR80Lowest = 10.0;
constexpr double kR80Highest = 22050.0;

// At least two bins are needed because the bin spacing divides by n - 1.
bool Usable(const double* spectrum, int n, const double* frequencies, const double* out, double fs) {
    return spectrum != nullptr && frequencies != nullptr && out != nullptr && n >= 2 && fs > 0.0;
}

// The bin of a frequency (truncated), kept within the spectrum.
int BinOf(double frequency, double hzPerBin, int n) {
    // The negated test sends NaN and non-positive quotients to bin 0, and quotients at or past the
    // last bin clamp to n - 1. The rest truncate: with fs 48000 and n 4096 the spacing is about
    // 5.861 Hz, so 1000 Hz gives 170.6 and bin 170.
    const double k = frequency / hzPerBin;
    if (!(k > 0.0)) return 0;
    if (k >= n - 1) return n - 1;
    return static_cast<int>(k);
}

// Band i averages from the bin of f[i - 1] to the bin of f[i + 1], and the first and last band use
// their own frequency for the missing neighbour. A band is skipped while its upper neighbour lies
// above Nyquist. With singleEnds the first and last band read one bin instead of a range.
void Average(const double* spectrum, int n, const double* f, int count, double* out, double fs,
             bool singleEnds) {
    if (!Usable(spectrum, n, f, out, fs)) return;
    const double nyquist = fs / 2.0;
    const double h = nyquist / (n - 1);
    for (int i = 0; i < count; ++i) {
        // The last band has no upper neighbour, so its own frequency stands in and decides the
        // Nyquist test.
        const double next = i + 1 < count ? f[i + 1] : f[i];
        if (next > nyquist) continue;
        if (singleEnds && (i == 0 || i == count - 1)) {
            out[i] = spectrum[BinOf(f[i], h, n)];
            continue;
        }
        const double previous = i > 0 ? f[i - 1] : f[i];
        out[i] = RangeMean(spectrum, BinOf(previous, h, n), BinOf(next, h, n));
    }
}

} // namespace

// first and last are inclusive and last is not checked against the array, so callers pass bins
// already clamped by BinOf; values {1, 2, 3, 4} with first 1 and last 3 give (2 + 3 + 4) / 3 = 3.
double RangeMean(const double* values, int first, int last) {
    if (values == nullptr || first < 0 || last < first) return 0.0;
    double sum = 0.0;
    for (int k = first; k <= last; ++k) sum += values[k];
    return sum / (last - first + 1);
}

void BandAverage(const double* spectrum, int n, const double* bandFrequencies, int bandCount, double* out,
                 double fs) {
    Average(spectrum, n, bandFrequencies, bandCount, out, fs, true);
}

void BandAverageInner(const double* spectrum, int n, const double* bandFrequencies, int bandCount,
                      double* out, double fs) {
    Average(spectrum, n, bandFrequencies, bandCount, out, fs, false);
}

// Ordinary regression with x the bin frequency in Hz and y the natural log of the value, count *
// sxx - sx * sx being the spread of x.
double LogLinearFit(const double* spectrum, int firstBin, int lastBin, double hzPerBin, double& outStart,
                    double& outEnd) {
    outStart = 0.0;
    outEnd = 0.0;
    if (spectrum == nullptr || lastBin < firstBin || firstBin < 0) return 0.0;
    double sx = 0.0, sy = 0.0, sxx = 0.0, sxy = 0.0;
    int count = 0;
    for (int k = firstBin; k <= lastBin; ++k) {
        if (!(spectrum[k] > 0.0)) continue;
        const double x = k * hzPerBin;
        const double y = std::log(spectrum[k]);
        sx += x;
        sy += y;
        sxx += x * x;
        sxy += x * y;
        ++count;
    }
    if (count == 0) return 0.0;
    // A single usable bin (or hzPerBin 0) leaves no spread, so the slope is 0 and the fit is flat
    // at the mean of the logs. Fitted values that overflow or are not positive are reported as 0.
    const double spread = count * sxx - sx * sx;
    const double slope = spread > 0.0 ? (count * sxy - sx * sy) / spread : 0.0;
    const double intercept = (sy - slope * sx) / count;
    const auto valueAt = [&](int bin) {
        const double v = std::exp(intercept + slope * bin * hzPerBin);
        return std::isfinite(v) && v > 0.0 ? v : 0.0;
    };
    outStart = valueAt(firstBin);
    outEnd = valueAt(lastBin);
    return outEnd;
}

namespace {

// Band i whose next band lies at or below fs / 2 takes value(i, first, last, hzPerBin), first and last the
// bins of its own and of the next band's frequency; the second to last band also gives the last band the
// bin at its frequency.
template <typename Value>
void FromBandPairs(const double* spectrum, int n, const double* f, int count, double* out, double fs,
                   Value value) {
    if (!Usable(spectrum, n, f, out, fs)) return;
    const double nyquist = fs / 2.0;
    const double h = nyquist / (n - 1);
    // Only pairs i, i + 1 exist, so the loop stops one short of count. The last band is written
    // only when the pair ending at it passes the Nyquist test, and it takes the bin of its own
    // frequency.
    for (int i = 0; i + 1 < count; ++i) {
        if (f[i + 1] > nyquist) continue;
        const int first = BinOf(f[i], h, n);
        const int last = BinOf(f[i + 1], h, n);
        out[i] = value(i, first, last, h);
        if (i + 2 == count) out[i + 1] = spectrum[last];
    }
}

} // namespace

void BandFitValues(const double* spectrum, int n, const double* bandFrequencies, int bandCount, double* out,
                   double fs) {
    FromBandPairs(spectrum, n, bandFrequencies, bandCount, out, fs,
                  [&](int i, int first, int last, double h) {
                      // At and above 16000 Hz the band takes its own bin without a fit. Below, it
                      // takes the fit's start value at its own bin, and the end value that
                      // LogLinearFit returns is dropped.
                      if (bandFrequencies[i] >= 16000.0) return spectrum[first];
                      double start = 0.0, end = 0.0;
                      LogLinearFit(spectrum, first, last, h, start, end);
                      return start;
                  });
}

void BandPick(const double* spectrum, int n, const double* bandFrequencies, int bandCount, double* out,
              double fs) {
    FromBandPairs(spectrum, n, bandFrequencies, bandCount, out, fs,
                  [&](int, int first, int, double) { return spectrum[first]; });
}

void BandFirstBin(const double* spectrum, int n, const double* bandFrequencies, int bandCount, double* out,
                  double fs) {
    if (!Usable(spectrum, n, bandFrequencies, out, fs)) return;
    const double h = fs / 2.0 / (n - 1);
    for (int i = 0; i < bandCount; ++i) {
        // ceil picks the first bin at or above the frequency: 1000 Hz at 5.861 Hz per bin is
        // 170.6, so bin 171. NaN and non-positive results go to bin 0 and large ones clamp to n -
        // 1. Unlike the other reducers, no band is skipped for lying above Nyquist.
        const double k = std::ceil(bandFrequencies[i] / h);
        out[i] = spectrum[k > 0.0 ? static_cast<int>(std::min<double>(k, n - 1)) : 0];
    }
}

int BandsPerOctaveOfMode(int bandMode) {
    switch (bandMode) {
    case 2:
        return 3;
    case 3:
        return 6;
    case 4:
        return 12;
    case 5:
        return 24;
    default:
        return 1;
    }
}

int BandCount(int bandsPerOctave, double lowest, double highest) {
    if (bandsPerOctave <= 0 || !(lowest > 0.0) || !(highest + 1.0 > 0.0)) return 0;
    // Example: lowest 10 and highest 20480 give log10(20481 / 10) / log10(2), just above 11, so 11
    // whole octaves; with 3 bands per octave the count is 34.
    const double octaves = std::trunc((std::log10(highest + 1.0) - std::log10(lowest)) / std::log10(2.0));
    if (!(octaves >= 1.0)) return 0;
    return static_cast<int>(octaves) * bandsPerOctave + 1;
}

int LogBandFrequencies(double* out, double factor, int bandsPerOctave, double lowest, double highest) {
    const int count = BandCount(bandsPerOctave, lowest, highest);
    if (out == nullptr || !(factor > 0.0)) return 0;
    // With factor 1 each band lies 2^(1 / bandsPerOctave) above the previous one: lowest 10 and 3
    // bands per octave put band 3 at 20 Hz. The count is taken before the null check, but 0 is
    // returned for a missing out.
    const double step = std::log10(2.0 * factor) / bandsPerOctave;
    for (int i = 0; i < count; ++i) out[i] = std::pow(10.0, std::log10(lowest) + i * step);
    return count;
}

// Points into storage that lasts for the program, so the pointer stays valid; it holds
// kR80TableSize entries.
const double* R80Table() {
    return kR80.data();
}

void R80Fill(double* out) {
    if (out != nullptr) std::copy(kR80.begin(), kR80.end(), out);
}

int R80Stride(int stepCode) {
    switch (stepCode) {
    case 0:
        return 8;
    case 1:
        return 4;
    case 2:
        return 2;
    case 3:
        return 1;
    default:
        return 0;
    }
}

namespace {

// Visits entries 0, stride, 2 * stride and so on, and a stride of 0 (an unknown step code) returns
// 0 instead of looping forever. With stride 8 each decade yields 1.00, 1.25, ..., 8.00 scaled.
// Within 10 ... 22050 that is 30 values from the second to the fourth decade plus 10000, 12500,
// 16000 and 20000, so 34.
int CountWithin(int stride, double lowest, double highest) {
    if (stride == 0) return 0;
    int count = 0;
    for (int i = 0; i < kR80TableSize; i += stride) count += kR80[i] >= lowest && kR80[i] <= highest;
    return count;
}

} // namespace

int R80Count(int stepCode) {
    return CountWithin(R80Stride(stepCode), kR80Lowest, kR80Highest);
}

double R80Query(int row, int column, int stepCode, double lowest, double highest) {
    const int stride = R80Stride(stepCode);
    if (stride == 0) return 0.0;
    if (row == -1) return CountWithin(stride, lowest, highest);
    if (row == -2) {
        int count = 0;
        for (int i = 0; i < kR80TableSize; i += stride) count += kR80[i] < lowest;
        return count;
    }
    // The index is widened to long long so row * stride cannot overflow int; row 2, column 1 and
    // stride 8 give index 17, the value 1.75.
    const long long index = static_cast<long long>(column) + static_cast<long long>(row) * stride;
    return index >= 0 && index < kR80TableSize ? kR80[static_cast<std::size_t>(index)] : 0.0;
}

int R80BandFrequencies(int stepCode, double* out) {
    const int stride = R80Stride(stepCode);
    const int count = R80Count(stepCode);
    if (out == nullptr || count == 0) return 0;
    int written = 0;
    // Values below 10 are stepped over. Values above 22050 are never written because written stops
    // at count, which counts only values within the range. For step code 0 this writes 10 ...
    // 20000 and then puts 22050 in place of 20000.
    for (int i = 0; i < kR80TableSize && written < count; i += stride) {
        if (kR80[i] >= kR80Lowest) out[written++] = kR80[i];
    }
    out[count - 1] = kR80Highest;
    return count;
}
