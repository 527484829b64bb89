#include "Modules/Animation/ScriptBindings/AnimatorBindings.h"
#include "Modules/Animation/Animator.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"

void AnimatorBindings::SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = ScriptingObjectOfType<Animator>(self).GetReference();
    ManagedStringArgument nameText(name);
    animator.SetTrigger(nameText.ToCoreString());
}

void AnimatorBindings::ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = ScriptingObjectOfType<Animator>(self).GetReference();
    ManagedStringArgument nameText(name);
    animator.ResetTrigger(nameText.ToCoreString());
}
