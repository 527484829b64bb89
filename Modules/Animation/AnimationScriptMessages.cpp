/*
 * Installs the checks that decide which state-machine messages a script class takes.
 * RegisterAnimationScriptMessages gives KavexScriptCache a checker and a name for each slot and
 * adds SetStateMachineFlags to the scriptMethodsPopulated callbacks. A checker gets a candidate
 * method, swaps it for an override found below StateMachineBehaviour and then compares the
 * parameters; a null result is its refusal. UnregisterAnimationScriptMessages takes both parts
 * back.
 */
#include "Modules/Animation/AnimationScriptMessages.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace
{
const char kAnimationModule[] = "QuarnEngine.AnimationModule.dll";

ScriptingClassPtr AnimationClass(const char* name)
{
    return Scripting::GetClassFromName(Scripting::OpenAssembly(kAnimationModule), "QuarnEngine", name);
}

ScriptingClassPtr AnimatorControllerPlayableClass()
{
    return Scripting::GetClassFromName(Scripting::OpenAssembly(kAnimationModule), "QuarnEngine.Animations", "AnimatorControllerPlayable");
}

ScriptingClassPtr Int32Class()
{
    return Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", "Int32");
}

// Only an override below StateMachineBehaviour counts; its own empty bodies do not.
ScriptingMethodPtr FindBelowStateMachineBehaviour(ScriptingMethodPtr method, ScriptingClassPtr klass)
{
    // The search goes by the name of the method passed in, so the result can be a different method
    // from the argument. Without a method or without the base class there is nothing to search,
    // and null comes back.
    ScriptingClassPtr stateMachineBehaviour = AnimationClass("StateMachineBehaviour");
    if (!method || !stateMachineBehaviour)
        return nullptr;
    return Scripting::FindMethodBelow(Scripting::GetMethodName(method), klass, stateMachineBehaviour);
}

// (Animator, AnimatorStateInfo, Int32 [, AnimatorControllerPlayable]).
ScriptingMethodPtr CheckStateMessage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host, ScriptingManager* manager)
{
    method = FindBelowStateMachineBehaviour(method, klass);
    if (!method)
        return nullptr;
    const ScriptingClassPtr expected[4] = {AnimationClass("Animator"), AnimationClass("AnimatorStateInfo"), Int32Class(),
                                           AnimatorControllerPlayableClass()};
    // The playable at the end is optional. Four parameters are checked against all four types,
    // every other count as three, so a method with two parameters is compared with the
    // three-parameter form and CheckParameters decides on it.
    const int32_t count = Scripting::GetMethodParamCount(method) == 4 ? 4 : 3;
    return KavexScriptCache::CheckParameters(method, klass, expected, count, host, manager) ? method : nullptr;
}

// (Animator, Int32 [, AnimatorControllerPlayable]).
ScriptingMethodPtr CheckStateMachineMessage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* host,
                                            ScriptingManager* manager)
{
    method = FindBelowStateMachineBehaviour(method, klass);
    if (!method)
        return nullptr;
    const ScriptingClassPtr expected[3] = {AnimationClass("Animator"), Int32Class(), AnimatorControllerPlayableClass()};
    // The same choice with one type less: three parameters bring in the playable, any other count
    // is checked as two.
    const int32_t count = Scripting::GetMethodParamCount(method) == 3 ? 3 : 2;
    return KavexScriptCache::CheckParameters(method, klass, expected, count, host, manager) ? method : nullptr;
}

void SetStateMachineFlags(KavexScriptCache* cache)
{
    if (!cache || !cache->klass)
        return;
    ScriptingClassPtr stateMachineBehaviour = AnimationClass("StateMachineBehaviour");
    ScriptingClassPtr shared = AnimationClass("SharedBetweenAnimatorsAttribute");
    // A class that was not found gives false, so both flags are written on every run that gets
    // past the check above.
    cache->isStateMachineBehaviour = stateMachineBehaviour && Scripting::ClassIsSubclassOf(cache->klass, stateMachineBehaviour);
    cache->isSharedBetweenAnimators = shared && Scripting::ClassHasAttribute(cache->klass, shared);
}

struct StateMessage
{
    int32_t slot;
    const char* name;
    KavexScriptCache::Checker checker;
};

const StateMessage kStateMessages[] = {
    {21, "OnStateEnter", &CheckStateMessage},          {22, "OnStateExit", &CheckStateMessage},
    {23, "OnStateUpdate", &CheckStateMessage},         {24, "OnStateMove", &CheckStateMessage},
    {25, "OnStateIK", &CheckStateMessage},             {26, "OnStateMachineEnter", &CheckStateMachineMessage},
    {27, "OnStateMachineExit", &CheckStateMachineMessage},
};
} // namespace

void RegisterAnimationScriptMessages()
{
    for (const StateMessage& message : kStateMessages)
        KavexScriptCache::RegisterMessageSlot(message.slot, message.checker, message.name);
    CallbackArray<KavexScriptCache*>& populated = GlobalCallbacks::Get().scriptMethodsPopulated;
    // The test keeps a second registration from adding the callback again.
    if (!populated.IsRegistered(&SetStateMachineFlags))
        populated.Register(&SetStateMachineFlags);
}

void UnregisterAnimationScriptMessages()
{
    GlobalCallbacks::Get().scriptMethodsPopulated.Unregister(&SetStateMachineFlags);
    // A null checker and a null name replace what registration put into the slot.
    for (const StateMessage& message : kStateMessages)
        KavexScriptCache::RegisterMessageSlot(message.slot, nullptr, nullptr);
}
