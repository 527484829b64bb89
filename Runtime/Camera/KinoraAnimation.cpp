/*
 * Fetches the animation interface through a graphics hook, or null without one.
 */
#include "Runtime/Camera/KinoraAnimation.h"
#include "Runtime/GfxDevice/GraphicsHooks.h"

IKinoraAnimation* GetKinoraAnimation()
{
    const GraphicsHooks* hooks = GetGraphicsHooks();
    return hooks && hooks->getKinoraAnimation ? hooks->getKinoraAnimation() : nullptr;
}
