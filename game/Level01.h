#pragma once
// The tutorial level's script. Only what the controller calls on it so far:
// the tutorial's completion at the first overload, which does nothing yet.
#include "managed/CoreModule/CoreModuleTypes.h"

namespace Game
{
struct Level01 : QuarnEngine::KavexBehaviour
{
    void CompleteTutorial() {}
};
} // namespace Game
