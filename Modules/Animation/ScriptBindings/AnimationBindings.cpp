/*
 * Backs the script's access to an Animation's states by index and by count.
 */
#include "Modules/Animation/ScriptBindings/AnimationBindings.h"
#include "Modules/Animation/Animation.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

ScriptingObjectPtr AnimationBindings::GetStateAtIndex(ScriptingObjectPtr self, int32_t index)
{
    Animation& animation = ScriptingObjectOfType<Animation>(self).GetReference();
    if (index >= 0)
    {
        // The states are built before the count is read, as the count bounds the index.
        animation.BuildAnimationStates();
        if (index < animation.GetStateCount())
            return animation.GetStateAtIndex(index)->GetOrCreateScriptingWrapper();
    }
    // With three states, -1 and 3 both end here; the raise leaves the function, so no return
    // follows.
    Scripting::RaiseQuarnException("Animation State out of bounds!");
}

int32_t AnimationBindings::GetStateCount(ScriptingObjectPtr self)
{
    Animation& animation = ScriptingObjectOfType<Animation>(self).GetReference();
    animation.BuildAnimationStates();
    return animation.GetStateCount();
}
