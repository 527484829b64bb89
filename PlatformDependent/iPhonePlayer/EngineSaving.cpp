#include "PlatformDependent/iPhonePlayer/EngineSaving.h"
#include "Runtime/Misc/PlayerPrefs.h"

void EngineEndOfTurn()
{
    PlayerPrefsFlushChanges();
}

void EngineWillExit()
{
    PlayerPrefsSync();
}
