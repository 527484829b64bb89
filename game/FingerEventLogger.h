#pragma once
// "Game.dll": writes every finger event of the touch hub and the gesture
// values of every frame to the log, for looking at what the fingers do. Beside
// it (in its source) the attribute "Game.RangeFieldAttribute" that marks
// min-and-max range fields of effect components with a description; nothing
// reads it at run time.
#include "game/TouchHub.h"

namespace Game
{
struct FingerEventLogger : QuarnEngine::KavexBehaviour
{
    void Subscribe();
    void Unsubscribe();
    void LogDown(Finger* finger) { LogFinger(finger, "went down"); }
    void LogSet(Finger* finger) { LogFinger(finger, "is held"); }
    void LogUp(Finger* finger) { LogFinger(finger, "went up"); }
    void LogTap(Finger* finger) { LogFinger(finger, "tapped"); }
    void LogSwipe(Finger* finger) { LogFinger(finger, "swiped"); }
    void LogGesture(TouchObjectList* fingers);

private:
    static void LogFinger(Finger* finger, const char* what);
};
} // namespace Game
