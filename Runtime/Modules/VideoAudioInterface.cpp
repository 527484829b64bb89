/*
 * Keeps one process-wide pointer whose release store pairs with the acquire load; ownership stays
 * outside.
 */
#include "Runtime/Modules/VideoAudioInterface.h"
#include <atomic>

namespace
{
std::atomic<IVideoAudio*> gVideoAudio{nullptr};
}

IVideoAudio* GetVideoAudioInterface()
{
    return gVideoAudio.load(std::memory_order_acquire);
}

void SetVideoAudioInterface(IVideoAudio* audio)
{
    gVideoAudio.store(audio, std::memory_order_release);
}
