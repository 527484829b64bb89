#include "Modules/IMGUI/OnGUICall.h"
#include <new>
#include "Modules/IMGUI/GUIEventType.h"
#include "Modules/IMGUI/GUIManager.h"
#include "Modules/IMGUI/GUIScriptCalls.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/InputEvent.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

namespace IMGUI
{
namespace
{
const char kOnGUICallSourceFile[] = "Modules/IMGUI/OnGUICall";
constexpr int32_t kGUITargetAttributeAbsent = -1;
constexpr uint32_t kGUITargetDisplayZero = 1;

KavexBehaviour* FindScriptedBehaviour(int32_t instanceID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object && object->Is<KavexBehaviour>() ? static_cast<KavexBehaviour*>(object) : nullptr;
}

bool ScriptedDoGUI(Behaviour& behaviour, int32_t layoutType, int32_t skinMode, int32_t display)
{
    return static_cast<KavexBehaviour&>(behaviour).DoGUI(layoutType, skinMode, display);
}

ControlIDList* ScriptedControlIDs(Behaviour& behaviour)
{
    GUIStateBlock* block = static_cast<KavexBehaviour&>(behaviour).GetGUIStateBlock();
    return block ? &block->controlIDs : nullptr;
}

uint32_t ScriptedTargetMask(Behaviour& behaviour)
{
    return static_cast<KavexBehaviour&>(behaviour).GetGUITargetMask();
}

bool ScriptedUsesGUILayout(Behaviour& behaviour)
{
    return static_cast<KavexBehaviour&>(behaviour).GetUseGUILayout();
}

int32_t ScriptedInstanceID(Behaviour& behaviour)
{
    return behaviour.GetInstanceID();
}

bool ScriptedIsAlive(int32_t instanceID)
{
    return Object::IDToPointer(instanceID) != nullptr;
}

const GUIBehaviourCalls kScriptedBehaviourCalls{&ScriptedDoGUI,         &ScriptedControlIDs, &ScriptedTargetMask,
                                                &ScriptedUsesGUILayout, &ScriptedInstanceID, &ScriptedIsAlive};
} // namespace

const GUIBehaviourCalls& GetScriptedBehaviourCalls()
{
    return kScriptedBehaviourCalls;
}

ControlIDList& GetOrCreateControlIDs(GUIStateBlock*& block)
{
    if (!block)
    {
        void* memory = AllocateMemory(sizeof(GUIStateBlock), alignof(GUIStateBlock), kMemEditorGui, 0, kOnGUICallSourceFile, __LINE__);
        block = new (memory) GUIStateBlock();
    }
    return block->controlIDs;
}

void DestroyGUIStateBlock(GUIStateBlock* block)
{
    if (!block)
        return;
    block->~GUIStateBlock();
    FreeMemory(block, kMemEditorGui);
}

uint32_t GetGUITargetDisplays(ScriptingClassPtr klass)
{
    if (!klass)
        return kGUITargetDisplayZero;
    const GUIScriptCalls& script = GetGUIScriptCalls();
    if (!script.getGUITargetAttrValue)
        return kGUITargetDisplayZero;
    ScriptingObjectPtr exception = nullptr;
    const int32_t value = script.getGUITargetAttrValue(klass, "OnGUI", &exception);
    if (exception || value == kGUITargetAttributeAbsent)
        return kGUITargetDisplayZero;
    return static_cast<uint32_t>(value);
}

bool CallBehaviourOnGUI(int32_t display, GUIStateBlock*& block, int32_t layoutType, int32_t skinMode, ScriptingMethodPtr method,
                        int32_t instanceID)
{
    if (GetSharedGUIState().suspended)
        return false;
    KavexBehaviour* behaviour = FindScriptedBehaviour(instanceID);
    GUIState* state = GetGUIStateForDisplay(display);
    if (!behaviour || !state || !state->currentEvent)
        return false;
    ScriptingObjectPtr instance = behaviour->GetInstance();
    if (!instance)
        return false;

    InputEvent& event = *state->currentEvent;
    ControlIDList& list = GetOrCreateControlIDs(block);
    state->clipState.BeginOnGUI(event);
    state->BeginOnGUI(list);
    const GUIScriptCalls& script = GetGUIScriptCalls();
    if (script.beginGUI)
        script.beginGUI(skinMode, instanceID, layoutType);

    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = instanceID;
    invocation.logException = false;
    ScriptingExceptionPtr exception = nullptr;
    invocation.InvokeChecked(&exception);

    // The state may have been pointed at another event by the script side.
    InputEvent& after = state->currentEvent ? *state->currentEvent : event;
    if (exception)
    {
        const bool accepted = script.endGUIFromException && script.endGUIFromException(exception);
        state->clipState.DropStorage();
        state->EndOnGUI();
        if (!accepted)
        {
            Scripting::LogException(exception, instanceID);
            return false;
        }
    }
    else
    {
        if (script.endGUI)
            script.endGUI(layoutType);
        state->EndOnGUI();
        state->clipState.EndOnGUI(after);
    }
    return after.type == kEventUsed;
}
} // namespace IMGUI
