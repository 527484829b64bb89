/*
 * Postpones an object's destruction by handing the delayed-call manager a callback that runs
 * DestroyObjectChecked on the target after the given seconds.
 */
#include "Runtime/BaseClasses/DestroyObjectDelayed.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"

namespace
{
int DestroyObjectDelayedCall(Object* target, void*)
{
    DestroyObjectChecked(target, false);
    return 0;
}
} // namespace

void DestroyObjectDelayed(Object* object, float seconds)
{
    CallDelayedDestroy(&DestroyObjectDelayedCall, object, seconds);
}
