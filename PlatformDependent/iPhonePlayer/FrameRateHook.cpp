/*
 * Keeps a single receiver in an atomic, so that installing or removing it can overlap a frame-rate
 * change; the change calls the receiver directly, or is dropped when there is none.
 */
#include "PlatformDependent/iPhonePlayer/FrameRateHook.h"
#include <atomic>
#include "Runtime/Input/FrameRateHook.h"

namespace
{
std::atomic<FrameRateChangeReceiver> gReceiver{nullptr};
}

void SetFrameRateChangeReceiver(FrameRateChangeReceiver receiver)
{
    gReceiver.store(receiver, std::memory_order_release);
}

FrameRateChangeReceiver GetFrameRateChangeReceiver()
{
    return gReceiver.load(std::memory_order_acquire);
}

void PlatformTargetFrameRateChanged(int32_t frameRate)
{
    if (const FrameRateChangeReceiver receiver = gReceiver.load(std::memory_order_acquire))
        receiver(frameRate);
}
