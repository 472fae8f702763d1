#pragma once

// Band layouts and the reduction of a magnitude spectrum to bands, shared by the analysers.
//
// A spectrum holds N bins; bin k stands for the frequency k * (fs / 2) / (N - 1), fs the sample rate.
// Band frequencies are ascending. Every function does nothing when N < 2, fs is not positive or an
// array is missing; bin indices are kept within 0 ... N - 1.

// Mean of values[first ... last]; 0 for an empty range or a negative first index.
double RangeMean(const double* values, int first, int last);

// Band i averages the bins from its previous band's frequency (band 0: its own) up to its next band's
// frequency (the last band: its own); the first and the last band take the single bin at their own
// frequency. Bands whose next frequency lies above fs / 2 keep their value in out.
void BandAverage(const double* spectrum, int n, const double* bandFrequencies, int bandCount, double* out,
                 double fs);
// As BandAverage, the first and the last band averaging like the others.
void BandAverageInner(const double* spectrum, int n, const double* bandFrequencies, int bandCount,
                      double* out, double fs);

// Least-squares fit of ln(value) = a + b * frequency over the bins first ... last (frequency = bin *
// hzPerBin). outStart and outEnd receive the fitted values at the first and the last bin; the end value is
// returned. Bins at or below zero carry no logarithm and are left out; without any positive bin both
// values are 0.
double LogLinearFit(const double* spectrum, int firstBin, int lastBin, double hzPerBin, double& outStart,
                    double& outEnd);

// Band values from lines fitted between each band's bin and the next band's bin (bands below 16000 Hz)
// or from the band's own bin (above); the last band takes the bin at its frequency.
void BandFitValues(const double* spectrum, int n, const double* bandFrequencies, int bandCount, double* out,
                   double fs);
// Each band whose next frequency is at or below fs / 2 takes the bin at its own frequency; the last band
// takes its bin together with the second to last.
void BandPick(const double* spectrum, int n, const double* bandFrequencies, int bandCount, double* out,
              double fs);
// Each band takes the first bin at or above its frequency.
void BandFirstBin(const double* spectrum, int n, const double* bandFrequencies, int bandCount, double* out,
                  double fs);

// An analyser's band mode: 2 gives 3 bands per octave, 3: 6, 4: 12, 5: 24, any other mode 1.
int BandsPerOctaveOfMode(int bandMode);
// Whole octaves between lowest and highest + 1 times the bands per octave, plus 1; 0 without a whole
// octave (or for a lowest frequency that is not positive).
int BandCount(int bandsPerOctave, double lowest, double highest);
// Writes BandCount(...) frequencies 10^(log10(lowest) + i * log10(2 * factor) / bandsPerOctave) and returns
// their number.
int LogBandFrequencies(double* out, double factor, int bandsPerOctave, double lowest, double highest);

// The Renard R80 preferred numbers (ISO 3) over five decades, 1.00 to 97500: 400 values.
constexpr int kR80TableSize = 400;
const double* R80Table();
// Writes the 400 values into out.
void R80Fill(double* out);
// A step code selects every 8th (0: R10), 4th (1: R20), 2nd (2: R40) or every value (3: R80). Other codes
// select nothing.
int R80Stride(int stepCode);
// The number of values of the step within 10 ... 22050 Hz.
int R80Count(int stepCode);
// Row -1: the number of values of the step within [lowest, highest]; row -2: the number of values of the
// step below lowest; any other row: the value at column + row * stride (0 outside the table).
double R80Query(int row, int column, int stepCode, double lowest, double highest);
// Writes R80Count(stepCode) band frequencies: the values of the step from the first one of 10 or more,
// the last replaced by 22050. Returns their number.
int R80BandFrequencies(int stepCode, double* out);
