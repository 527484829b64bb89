#include "PlatformDependent/iPhonePlayer/EngineSaving.h"
#include "PlatformDependent/iPhonePlayer/PlayerPrefs.h"

void EngineEndOfTurn()
{
    PlayerPrefsFlushChanges();
}

void EngineWillExit()
{
    PlayerPrefsSync();
}
