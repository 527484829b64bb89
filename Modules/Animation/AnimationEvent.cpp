/*
 * Calls a method by name on the scripts of one game object and converts the native event into
 * whatever argument that method takes. FireAnimationEvent copies the event, then for each script
 * finds the method, lets PlaceEventArgument fill the invocation, invokes it and passes a returned
 * object on to the coroutine handling. For a method that takes the managed event class,
 * AnimationEventToManaged copies the native fields into a new managed object by field name.
 * FiringScope has to be open before the argument is placed, because that conversion reads the
 * three pointers it sets. Transfer is a separate path, used to store and load the lasting fields.
 */
#include "Modules/Animation/AnimationEvent.h"
#include <cstring>
#include "Modules/Animation/AnimationModuleImage.h"
#include "Modules/Animation/kinora/AnimationClipEventInfo.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/LazyScriptCache.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingManager.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeBuildTransfer.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kEventSourceFile[] = "Modules/Animation/AnimationEvent";
const char kCoreModuleImage[] = "QuarnEngine.CoreModule.dll";

// Looks in the core library image, so that a parameter's class can be recognised by comparing
// class pointers.
ScriptingClassPtr CorlibClass(const char* name)
{
    return Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", name);
}

ScriptingClassPtr ManagedAnimationEventClass()
{
    return Scripting::GetClassFromImage(kAnimationModuleImage, "QuarnEngine", "AnimationEvent");
}

// Clears the runtime fields on every way out of one script's call.
struct FiringScope
{
    // The destructor writes through this reference again, so the event must outlive the scope.
    AnimationEvent& event;
    FiringScope(AnimationEvent& firing, AnimationState* state, const AnimatorStateInfo* stateInfo, const AnimatorClipInfo* clipInfo)
        : event(firing)
    {
        event.stateSender = state;
        event.animatorStateInfo = stateInfo;
        event.animatorClipInfo = clipInfo;
    }
    ~FiringScope()
    {
        event.stateSender = nullptr;
        event.animatorStateInfo = nullptr;
        event.animatorClipInfo = nullptr;
    }
};

// The managed class an engine object shows to scripts: a script
// component's its script's, any other object's the class bound to its type.
ScriptingClassPtr ManagedClassOf(Object& object)
{
    if (object.Is<KavexBehaviour>())
    {
        // A script component without a managed instance yields a null class, which
        // PlaceEventArgument treats as no match.
        ScriptingObjectPtr instance = static_cast<KavexBehaviour&>(object).GetInstance();
        return instance ? Scripting::GetObjectClass(instance) : nullptr;
    }
    const ScriptingManager* manager = GetScriptingManager();
    return manager ? manager->GetClassForRuntimeType(object.GetType()) : nullptr;
}

// The method's one argument from the event; false when the parameter's class
// is one the event cannot fill.
bool PlaceEventArgument(ScriptingArguments& arguments, ScriptingMethodPtr method, const AnimationEvent& event)
{
    // Reads parameter 0 without checking the count, so the caller must have made sure that the
    // method has exactly one.
    ScriptingTypePtr parameterType = Scripting::GetMethodParamType(method, 0);
    ScriptingClassPtr parameter = parameterType ? Scripting::ClassFromType(parameterType) : nullptr;
    if (!parameter)
        return false;
    if (parameter == CorlibClass("Single"))
        return arguments.AddFloat(event.floatParameter);
    if (parameter == CorlibClass("Int32"))
        return arguments.AddInt(event.intParameter);
    if (parameter == CorlibClass("String"))
        return arguments.AddString(event.data.c_str());
    ScriptingClassPtr eventClass = ManagedAnimationEventClass();
    if (eventClass && parameter == eventClass)
    {
        // A new object is made for each call, so what one script writes into its event does not
        // reach the next script.
        ScriptingObjectPtr managed = Scripting::NewObject(eventClass);
        if (!managed)
            return false;
        AnimationEventToManaged(event, managed);
        return arguments.AddObject(managed);
    }
    ScriptingClassPtr objectClass = Scripting::GetClassFromImage(kCoreModuleImage, "QuarnEngine", "Object");
    if (objectClass && Scripting::ClassIsSubclassOf(parameter, objectClass))
    {
        // A reference that resolves to nothing is passed as a null argument and the method is
        // still called; only a live object of an unsuitable class is refused.
        Object* target = event.objectReferenceParameter.Resolve();
        if (!target)
            return arguments.AddObject(nullptr);
        // The live target's own managed class must derive from the parameter's class. If the event
        // refers to an object of class A and the method wants an unrelated class B, control falls
        // through to the final false and the script gets the error instead of a call.
        ScriptingClassPtr targetClass = ManagedClassOf(*target);
        if (targetClass && Scripting::ClassIsSubclassOf(targetClass, parameter))
            return arguments.AddObject(Scripting::ScriptingWrapperFor(target));
    }
    // An enum's class is the enum itself, not Int32, so it misses the integer comparison above and
    // needs its own test. An intParameter of 2 arrives as the enum value 2.
    if (Scripting::ClassIsEnum(parameter))
        return arguments.AddInt(event.intParameter);
    return false;
}

void ReportUncallable(ScriptingMethodPtr method, const KavexBehaviour& behaviour)
{
    const core::string message =
        Format("Failed to call AnimationEvent %s of class %s.\nThe function must have either 0 or 1 parameters and the parameter can only be: "
               "string, float, int, enum, Object and AnimationEvent.",
               Scripting::GetMethodName(method), behaviour.GetScriptRef().GetScriptClassName().c_str());
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeError, kEventSourceFile, __LINE__);
    entry.instanceID = behaviour.GetInstanceID();
    SubmitLogEntry(entry);
}

// Stores a managed reference into the named field of the managed object.
void StoreField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, ScriptingObjectPtr value)
{
    // A field the managed class lacks is skipped without a message. References go through the
    // write barrier so that the garbage collector learns of the store; plain values use WriteField
    // instead.
    if (ScriptingFieldPtr field = Scripting::GetFieldFromName(klass, name))
        Scripting::GCWriteBarrier(reinterpret_cast<uint8_t*>(object) + Scripting::GetFieldOffset(field), value);
}

template <class T>
void WriteField(ScriptingObjectPtr object, ScriptingClassPtr klass, const char* name, const T& value)
{
    // Copies sizeof(T) raw bytes to the field's offset, so T must match the managed field in size
    // and layout: a wider T would overwrite the neighbouring field. It tells the collector
    // nothing, so it must not be used for managed references.
    if (ScriptingFieldPtr field = Scripting::GetFieldFromName(klass, name))
        std::memcpy(reinterpret_cast<uint8_t*>(object) + Scripting::GetFieldOffset(field), &value, sizeof(T));
}
} // namespace

AnimationEvent::AnimationEvent() : functionName(kMemAnimation), data(kMemAnimation)
{
}

template <class TransferFunction>
void AnimationEvent::Transfer(TransferFunction& transfer)
{
    // The order of these calls is the order of the stored data. The four numbers take 16 of the 36
    // bytes in kMinimumSerializedSize, so one more four-byte field would raise that constant to 40
    // and also calls for a look at kVersion.
    transfer.SetVersion(kVersion);
    transfer.Transfer(time, "time");
    transfer.Transfer(functionName, "functionName");
    transfer.Transfer(data, "data");
    transfer.Transfer(objectReferenceParameter, "objectReferenceParameter");
    transfer.Transfer(floatParameter, "floatParameter");
    transfer.Transfer(intParameter, "intParameter");
    transfer.Transfer(messageOptions, "messageOptions");
}

// The template's body is visible only in this source file, so a further transfer type needs its
// own line here or its callers will not link.
template void AnimationEvent::Transfer(TypeTreeBuildTransfer&);
template void AnimationEvent::Transfer(SafeBinaryRead&);
template void AnimationEvent::Transfer(BinaryReadTransfer&);
template void AnimationEvent::Transfer(BinaryWriteTransfer&);
template void AnimationEvent::Transfer(PPtrRemapTransfer&);

bool FireAnimationEvent(AnimationEvent& event, Component& component, AnimationState* state, const AnimatorStateInfo* stateInfo,
                        const AnimatorClipInfo* clipInfo)
{
    GameObject* gameObject = component.GetGameObjectPtr();
    if (!gameObject || !gameObject->IsActive())
        return false;
    // Handlers may change the clip's events, and with them the caller's
    // record: the calls work on a copy. They may also destroy the game object
    // or its scripts: both are looked up again after every call.
    AnimationEvent firingEvent(event);
    // Taken before any script runs, because the pointer cannot be asked for its ID once a handler
    // has destroyed the object.
    const int32_t gameObjectID = gameObject->GetInstanceID();
    const Type* scriptType = KavexBehaviour::GetClassType();
    // The count is read again on each pass, since a handler may add or remove components while the
    // loop runs.
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        const ComponentPair& pair = gameObject->GetComponentPairAtIndex(i);
        // Compares for the exact type index, so a component of a derived native type is passed
        // over.
        if (pair.typeIndex != scriptType->GetRuntimeTypeIndex())
            continue;
        KavexBehaviour* behaviour = static_cast<KavexBehaviour*>(pair.component);
        ScriptingObjectPtr instance = behaviour->GetInstance();
        ScriptingClassPtr klass = behaviour->GetScriptRef().GetClass();
        if (!instance || !klass)
            continue;
        ScriptingMethodPtr method = Scripting::FindMethodCached(klass, firingEvent.functionName.c_str());
        if (!method)
            continue;
        // Opened before the argument is placed, so a managed event built below sees who is firing.
        // It closes at the end of each pass.
        FiringScope firing(firingEvent, state, stateInfo, clipInfo);
        ScriptingInvocation invocation(instance, method);
        invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
        const int32_t parameterCount = Scripting::GetMethodParamCount(method);
        // The count is tested first, so PlaceEventArgument runs only for exactly one parameter.
        // With 0 the method is called without arguments, with 1 the event must be able to fill it,
        // and with 2 it is reported and the loop moves on to the next script.
        if (parameterCount > 1 || (parameterCount == 1 && !PlaceEventArgument(invocation.Arguments(), method, firingEvent)))
        {
            ReportUncallable(method, *behaviour);
            continue;
        }
        // Kept for the lookup after the call, when the behaviour itself may be gone.
        const int32_t behaviourID = behaviour->GetInstanceID();
        // The value returned here is put back right after the call, so the restriction covers only
        // the handler and nested calls restore their caller's flags.
        const uint32_t restriction = SetMessageRestrictionFlags(1);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = invocation.InvokeChecked(&exception);
        SetMessageRestrictionFlags(restriction);
        // The behaviour is touched again only if its ID still leads to the same pointer; a script
        // that destroyed itself gets no coroutine started on it.
        Object* alive = FindLiveObjectByInstanceID(behaviourID);
        if (result && !exception && alive == behaviour)
            KavexBehaviour::HandleCoroutineReturnValue(*behaviour, method, result);
        // Must come before the loop condition, which would otherwise read the component count of a
        // destroyed game object.
        if (FindLiveObjectByInstanceID(gameObjectID) != gameObject)
            break;
    }
    // True means that the game object was active, even if none of its scripts had the method.
    return true;
}

void AnimationEventToManaged(const AnimationEvent& event, ScriptingObjectPtr managedEvent)
{
    if (!managedEvent)
        return;
    ScriptingClassPtr klass = Scripting::GetObjectClass(managedEvent);
    WriteField(managedEvent, klass, "m_Time", event.time);
    StoreField(managedEvent, klass, "m_FunctionName",
               reinterpret_cast<ScriptingObjectPtr>(Scripting::NewStringWithLength(event.functionName.c_str(), event.functionName.size())));
    StoreField(managedEvent, klass, "m_StringParameter",
               reinterpret_cast<ScriptingObjectPtr>(Scripting::NewStringWithLength(event.data.c_str(), event.data.size())));
    StoreField(managedEvent, klass, "m_ObjectReferenceParameter", Scripting::ScriptingWrapperFor(event.objectReferenceParameter.Resolve()));
    WriteField(managedEvent, klass, "m_FloatParameter", event.floatParameter);
    WriteField(managedEvent, klass, "m_IntParameter", event.intParameter);
    WriteField(managedEvent, klass, "m_MessageOptions", event.messageOptions);
    int32_t source = kAnimationEventSourceNone;
    // A legacy state wins over clip info: with both set the source is 1, with clip info alone it
    // is 2, and with neither it stays 0.
    if (event.stateSender)
        source = kAnimationEventSourceLegacy;
    else if (event.animatorClipInfo)
        source = kAnimationEventSourceAnimator;
    WriteField(managedEvent, klass, "m_Source", source);
    // The legacy state's managed wrapper arrives with the legacy states; a
    // state sender has none to hand over yet.
    StoreField(managedEvent, klass, "m_StateSender", nullptr);
    // Without state info the managed field keeps the value it already had; the clip info below is
    // treated the same way.
    if (event.animatorStateInfo)
        WriteField(managedEvent, klass, "m_AnimatorStateInfo", *event.animatorStateInfo);
    if (event.animatorClipInfo)
    {
        AnimatorClipInfo copy;
        CopyAnimatorClipInfo(*event.animatorClipInfo, copy);
        WriteField(managedEvent, klass, "m_AnimatorClipInfo", copy);
    }
}
