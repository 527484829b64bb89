#include "Runtime/Core/Animation/KinoraAnimation.h"
#include <atomic>

namespace
{
std::atomic<IKinoraAnimation*> gKinoraAnimation{nullptr};
}

IKinoraAnimation* GetKinoraAnimation()
{
    return gKinoraAnimation.load(std::memory_order_acquire);
}

void SetKinoraAnimation(IKinoraAnimation* animation)
{
    gKinoraAnimation.store(animation, std::memory_order_release);
}

void ResetKinoraAnimationForTests()
{
    SetKinoraAnimation(nullptr);
}
