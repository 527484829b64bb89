#include "Runtime/Misc/SplashScreen.h"
#include "Runtime/Misc/SplashScreenSettings.h"
#include "Runtime/Threads/TimeTicks.h"

namespace
{
struct SplashScript
{
    bool active = false;
    bool enabled = false;
    bool pastLogos = true;
    bool finished = true;
};

SplashScript gScript;
SplashScreenState gSplashScreenState;
double gStartTime = 0.0;
double gFrozenAt = 0.0;
bool gFrozen = false;

// The logos' total duration; no logos are listed without player settings.
double GetLogoDuration()
{
    return 0.0;
}
} // namespace

bool IsSplashScreenEnabled()
{
    if (gScript.active)
        return gScript.enabled;
    const SplashScreenSettings* settings = GetPlayerSplashScreenSettings();
    return settings && settings->GetShowSplashScreen();
}

bool IsSplashScreenPastLogos()
{
    if (gScript.active)
        return gScript.pastLogos;
    return GetSplashScreenElapsedTime() >= GetLogoDuration();
}

bool IsSplashScreenFinished()
{
    if (gScript.active)
        return gScript.finished;
    return GetSplashScreenElapsedTime() >= GetLogoDuration();
}

void SetSplashScreenClockFrozen(bool frozen)
{
    if (frozen == gFrozen)
        return;
    gFrozen = frozen;
    if (frozen)
        gFrozenAt = GetTimeSinceStartup();
    else
        gStartTime += GetTimeSinceStartup() - gFrozenAt;
}

bool IsSplashScreenClockFrozen()
{
    return gFrozen;
}

double GetSplashScreenElapsedTime()
{
    const double now = gFrozen ? gFrozenAt : GetTimeSinceStartup();
    return now - gStartTime;
}

SplashScreenState& GetSplashScreenState()
{
    return gSplashScreenState;
}

void SetSplashScreenScriptForTests(bool enabled, bool pastLogos, bool finished)
{
    gScript = SplashScript{true, enabled, pastLogos, finished};
}

void ResetSplashScreenForTests()
{
    gScript = SplashScript();
    gStartTime = 0.0;
    gFrozenAt = 0.0;
    gFrozen = false;
    gSplashScreenState = SplashScreenState();
}
