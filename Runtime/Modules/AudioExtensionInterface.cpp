#include "Runtime/Modules/AudioExtensionInterface.h"
#include <atomic>

namespace
{
std::atomic<IAudioExtension*> gAudioExtension{nullptr};
}

IAudioExtension* GetAudioExtensionInterface()
{
    return gAudioExtension.load(std::memory_order_acquire);
}

void SetAudioExtensionInterface(IAudioExtension* extension)
{
    gAudioExtension.store(extension, std::memory_order_release);
}
