#include "Runtime/Scripting/ScriptingDestroy.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/DestroyObjectDelayed.h"
#include "Runtime/BaseClasses/GameObjectDestroy.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Runtime/Scripting/Scripting";
const char kEditModeText[] =
    "Destroy may not be called from edit mode! Use DestroyImmediate instead.\nDestroying an object in edit mode destroys it permanently.";

void CollectBehaviours(const GameObject& gameObject, dynamic_array<int32_t>& out)
{
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const Component& component = gameObject.GetComponentAtIndex(i);
        if (component.Is<Behaviour>())
            out.push_back(component.GetInstanceID());
    }
}

// The behaviours of the game object and of its direct children. Disabling
// runs script code (OnDisable) that may destroy any of them: they are
// collected first and looked up again one by one.
void DisableBehavioursOf(const GameObject& gameObject)
{
    dynamic_array<int32_t> behaviours(kMemTempAlloc);
    CollectBehaviours(gameObject, behaviours);
    if (const Transform* transform = gameObject.GetTransformPtr())
    {
        for (int32_t i = 0; i < transform->GetChildrenCount(); ++i)
        {
            const Transform* child = transform->GetChild(i);
            if (child && child->GetGameObjectPtr())
                CollectBehaviours(*child->GetGameObjectPtr(), behaviours);
        }
    }
    for (const int32_t id : behaviours)
    {
        Object* object = Object::IDToPointer(id);
        if (object && object->Is<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
    }
}
} // namespace

void Scripting::DestroyObjectFromScripting(int32_t instanceID, float delay)
{
    if (!IsWorldPlaying())
    {
        SubmitLogEntry(MakeLogEntry(kEditModeText, kLogModeError, kSourceFile, __LINE__));
        return;
    }
    Object* object = ResolvePPtrInstanceID(instanceID);
    if (!object)
        return;
    // A NaN delay is due at once, as the delayed call counts it.
    if (!(delay > 0.0f))
    {
        if (object->Is<Behaviour>())
            static_cast<Behaviour*>(object)->SetEnabled(false);
        else if (object->Is<GameObject>())
            DisableBehavioursOf(*static_cast<GameObject*>(object));
        // The scripts called meanwhile may have destroyed it.
        if (Object::IDToPointer(instanceID) != object)
            return;
    }
    if (!IsDestructionAllowedNow(object))
        return;
    DestroyObjectDelayed(object, delay);
}

void Scripting::DestroyObjectFromScriptingImmediate(Object* object, bool, ScriptingExceptionPtr* exception)
{
    if (exception)
        *exception = nullptr;
    if (!IsDestructionAllowedNow(object))
        return;
    DestroyObjectChecked(object, false);
}
