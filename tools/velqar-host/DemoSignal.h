#pragma once
// The demo signal: a short stereo mix with drum transients, sibilant "s"
// sounds, a sung tone and a bass line, made here so that the demo needs no
// audio file from elsewhere.

#include "tools/velqar-host/AudioFile.h"

namespace vhost {

inline constexpr int kDemoSampleRate = 48000;
inline constexpr double kDemoSeconds = 6.0;

/// The same samples on every call: 6 s, 48 kHz, stereo, 24-bit WAV format, peak at -1 dBFS.
AudioData MakeDemoSignal();

} // namespace vhost
