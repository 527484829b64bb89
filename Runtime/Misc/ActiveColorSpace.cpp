/*
 * Asks the player settings anew on each call and caches nothing.
 */
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/Misc/PlayerSettings.h"

int32_t GetActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings ? settings->GetColorSpace() : -1;
}
