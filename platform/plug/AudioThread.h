#pragma once

namespace iplug {

/// Marks the current thread as running audio for the scope's life (scopes nest): the format
/// wrappers open one around the host's process call, ProcessBuffers around every block. What runs
/// inside one (parameter changes arriving with the audio included) must neither allocate nor free.
class AudioThreadScope {
public:
    AudioThreadScope() noexcept;
    ~AudioThreadScope();
    AudioThreadScope(const AudioThreadScope&) = delete;
    AudioThreadScope& operator=(const AudioThreadScope&) = delete;
};

/// Whether the current thread is inside an AudioThreadScope.
bool IsAudioThread() noexcept;

} // namespace iplug
