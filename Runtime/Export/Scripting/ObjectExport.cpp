/*
 * Each binding resolves a managed reference to its native Object through ScriptingObjectOfType,
 * runs one engine operation on it and turns a native result back into a managed string or wrapper.
 * GetReference is used where a live object is required, GetPtr where null is an acceptable answer.
 * No state is kept between calls.
 */
#include "Runtime/Export/Scripting/ObjectExport.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/CloneObject.h"
#include "Runtime/BaseClasses/GameObjectUtility.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

int32_t ObjectExport::GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return static_cast<int32_t>(Object::kInstanceIDOffset);
}

ScriptingStringPtr ObjectExport::GetName(ScriptingObjectPtr object)
{
    return Scripting::NewString(ScriptingObjectOfType<Object>(object).GetReference().GetName());
}

void ObjectExport::SetName(ScriptingObjectPtr object, ScriptingStringPtr name)
{
    // The target is resolved before the name is converted, so a dead object raises before any
    // string work.
    Object& native = ScriptingObjectOfType<Object>(object).GetReference();
    ManagedStringArgument text(name);
    native.SetName(text.ToCoreString().c_str());
}

int32_t ObjectExport::get_hideFlags(ScriptingObjectPtr self)
{
    return static_cast<int32_t>(ScriptingObjectOfType<Object>(self).GetReference().GetHideFlags());
}

void ObjectExport::set_hideFlags(ScriptingObjectPtr self, int32_t flags)
{
    // The cast keeps the bit pattern: a managed -1 arrives as 0xFFFFFFFF, and the getter's cast
    // turns it back into -1.
    ScriptingObjectOfType<Object>(self).GetReference().SetHideFlags(static_cast<uint32_t>(flags));
}

ScriptingStringPtr ObjectExport::ToString(ScriptingObjectPtr object)
{
    // GetPtr lets a dead object through as null, leaving the text for that case to
    // GetObjectDescription.
    const core::string text = GetObjectDescription(ScriptingObjectOfType<Object>(object).GetPtr());
    return Scripting::NewStringWithLength(text.c_str(), text.size());
}

void ObjectExport::DontDestroyOnLoad(ScriptingObjectPtr object)
{
    GetSceneManager().DontDestroyOnLoad(&ScriptingObjectOfType<Object>(object).GetReference());
}

ScriptingObjectPtr ObjectExport::FindObjectFromInstanceID(int32_t instanceID)
{
    return Scripting::ScriptingWrapperFor(Object::IDToPointer(instanceID));
}

ScriptingObjectPtr ObjectExport::Internal_CloneSingle(ScriptingObjectPtr source)
{
    return Scripting::ScriptingWrapperFor(CloneObject(ScriptingObjectOfType<Object>(source).GetReference()));
}

ScriptingObjectPtr ObjectExport::Internal_InstantiateSingle_Injected(ScriptingObjectPtr source, const Vector3f& position,
                                                                     const Quaternionf& rotation)
{
    // The source is resolved first, so a dead one raises before anything is cloned.
    Object& original = ScriptingObjectOfType<Object>(source).GetReference();
    return Scripting::ScriptingWrapperFor(InstantiateObject(original, position, rotation));
}
