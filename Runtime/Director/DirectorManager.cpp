#include "Runtime/Director/DirectorManager.h"

namespace
{
bool gPaused = false;
int gNotices = 0;
}

void DirectorNotifyPlayerPaused(bool paused)
{
    gPaused = paused;
    ++gNotices;
}

bool IsDirectorPaused()
{
    return gPaused;
}

int GetDirectorPauseNoticeCount()
{
    return gNotices;
}

void ResetDirectorForTests()
{
    gPaused = false;
    gNotices = 0;
}
