#pragma once
// The host record every plug-in effect instance reads: the DSP tick (advanced
// by the master DSP on the mixer thread), flags (bit 0 set by every update,
// bit 1 while the player is paused), the output rate and the DSP buffer
// length. The main thread writes the flags, rate and length while the mixer
// thread reads them: each field is an atomic of the field's own size, read
// and written relaxed, so the record keeps its layout.
#include <atomic>
#include <cstdint>

struct AudioHostState
{
    std::atomic<uint64_t> dspTick{0};
    std::atomic<uint32_t> flags{0};
    std::atomic<uint32_t> sampleRate{0};
    std::atomic<uint32_t> dspBufferLength{0};
};
static_assert(sizeof(AudioHostState) == 24);
static_assert(std::atomic<uint64_t>::is_always_lock_free && std::atomic<uint32_t>::is_always_lock_free);

extern AudioHostState gAudioHostState;
