#pragma once

/// The gain reduction shown to hosts, in dB: 0 while bypassed and when nothing reduces; otherwise
/// the reduction of the linear gain, never below -144 dB.
double GainReductionAnswerDb(bool bypassed, double linearGain);
