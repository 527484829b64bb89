// Calls into a script component's instance by method: calls by name with one
// converted argument, calls that may start a coroutine, and engine messages.
#include <cstring>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "Runtime/Kavex/CollisionMessageArgument.h"
#include "Runtime/Kavex/Coroutine.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kSourceFile = "Runtime/Kavex/KavexBehaviourInvoke";

// Element-type codes of the runtime's types.
enum TypeKind : int32_t
{
    kKindBoolean = 0x02,
    kKindI4 = 0x08,
    kKindR4 = 0x0C,
    kKindR8 = 0x0D,
    kKindString = 0x0E,
    kKindValueType = 0x11,
    kKindClass = 0x12,
    kKindObject = 0x1C,
};

// The instance ID ties the log entry to the component whose call was refused.
void LogInvokeError(const core::string& text, int32_t instanceID)
{
    LogEntry entry = MakeLogEntry(text.c_str(), kLogModeError, kSourceFile, __LINE__);
    entry.instanceID = instanceID;
    SubmitLogEntry(entry);
}

// Callers compare the returned class by pointer, so a match means exactly that class and not one
// derived from it.
ScriptingClassPtr CorlibClass(const char* name)
{
    return Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System", name);
}

// The boxed number as a double, when the argument is an int, float or double.
bool NumberOf(ScriptingObjectPtr argument, double& out)
{
    // The argument must not be null. Only the three exact classes count: a boxed long, byte or
    // enum gives false and leaves out untouched. Every int32 fits a double exactly, so going
    // through double loses nothing for integers.
    ScriptingClassPtr klass = Scripting::GetObjectClass(argument);
    const void* payload = Scripting::UnboxObject(argument);
    if (klass == CorlibClass("Int32"))
    {
        int32_t value;
        memcpy(&value, payload, sizeof(value));
        out = value;
        return true;
    }
    if (klass == CorlibClass("Single"))
    {
        float value;
        memcpy(&value, payload, sizeof(value));
        out = value;
        return true;
    }
    if (klass == CorlibClass("Double"))
    {
        memcpy(&out, payload, sizeof(out));
        return true;
    }
    return false;
}

// Places the argument for the parameter; false when it does not fit.
bool PlaceArgument(ScriptingInvocation& invocation, ScriptingTypePtr parameter, ScriptingObjectPtr argument)
{
    // The argument must not be null; InvokeMethodOrCoroutineChecked turns a null away before it
    // gets here. On false the caller falls back to reflection, so a refusal is not yet a failed
    // call.
    ScriptingArguments& arguments = invocation.Arguments();
    const int32_t kind = Scripting::GetTypeKind(parameter);
    ScriptingClassPtr parameterClass = Scripting::ClassFromType(parameter);
    ScriptingClassPtr argumentClass = Scripting::GetObjectClass(argument);
    double number = 0.0;
    switch (kind)
    {
    case kKindI4:
        // A boxed double 2.9 reaches an int parameter as 2, and a boxed float -2.9 as -2.
        if (!NumberOf(argument, number))
            return false;
        // Truncated, as a cast does.
        return arguments.AddInt(static_cast<int32_t>(number));
    case kKindR4:
        if (!NumberOf(argument, number))
            return false;
        return arguments.AddFloat(static_cast<float>(number));
    case kKindR8:
    {
        if (!NumberOf(argument, number))
            return false;
        // The double travels as its raw 64 bits in an integer argument, not as a converted number:
        // 1.0 is handed over as 0x3FF0000000000000.
        int64_t bits;
        memcpy(&bits, &number, sizeof(bits));
        return arguments.AddInt64(bits);
    }
    case kKindString:
        return argumentClass == CorlibClass("String") && arguments.AddObject(argument);
    case kKindObject:
        // An object parameter accepts whatever comes, and a boxed number stays in its box.
        return arguments.AddObject(argument);
    case kKindValueType:
        // The class must match exactly, because the bytes inside the box are handed over as they
        // are and have to have the layout the method expects.
        return argumentClass == parameterClass && arguments.AddStruct(Scripting::UnboxObject(argument));
    case kKindClass:
        return Scripting::ClassIsSubclassOf(argumentClass, parameterClass) && arguments.AddObject(argument);
    // Int, float and double have their own cases above, so this range serves the rest between 0x02
    // and 0x0D. No conversion happens: a bool parameter takes a boxed bool but not a boxed int.
    // Kinds outside the range, such as arrays, give false.
    default:
        // The other primitive kinds take a boxed value of the same kind.
        if (kind >= kKindBoolean && kind <= kKindR8 && argumentClass == parameterClass)
            return arguments.AddStruct(Scripting::UnboxObject(argument));
        return false;
    }
}

// Goes by the declared return type, which must be IEnumerator itself. A method declared to return
// object does not count, even when the object it returns is an enumerator.
bool ReturnsEnumerator(ScriptingMethodPtr method)
{
    ScriptingTypePtr type = Scripting::GetMethodReturnType(method);
    return type && Scripting::ClassFromType(type) == Scripting::GetClassFromName(Scripting::GetCorlibImage(), "System.Collections", "IEnumerator");
}

// The message's data as the argument of the method's one parameter, by the
// message's parameter type; false when the method must not be called.
bool PlaceMessageArgument(ScriptingInvocation& invocation, const Type* parameter, const MessageData& data, int32_t instanceID)
{
    ScriptingArguments& arguments = invocation.Arguments();
    if (parameter == GetMessageParameterType(kMessageParameterInt))
        return arguments.AddInt(static_cast<int32_t>(data.value));
    if (parameter == GetMessageParameterType(kMessageParameterFloat))
    {
        // The float's bits lie in the low 32 bits of the message value and are copied, not
        // converted: 0x3F800000 becomes 1.0, where a cast would give 1065353216.
        float value;
        const uint32_t bits = static_cast<uint32_t>(data.value);
        memcpy(&value, &bits, sizeof(value));
        return arguments.AddFloat(value);
    }
    if (parameter == GetMessageParameterType(kMessageParameterBool))
        return arguments.AddBoolean(data.value != 0);
    // The pointer refers to native collision data, so a managed argument is made from it instead
    // of wrapping it as an engine object.
    if (parameter == GetMessageParameterType(kMessageParameterCollision))
        return arguments.AddObject(MakeCollisionArgument(data.GetPointer()));
    if (parameter == GetMessageParameterType(kMessageParameterCollision2D))
        return arguments.AddObject(MakeCollision2DArgument(data.GetPointer()));
    if (parameter == GetMessageParameterType(kMessageParameterKavexObject))
    {
        // The data already is a managed object: passed as it is when the
        // parameter's class accepts it.
        ScriptingObjectPtr object = static_cast<ScriptingObjectPtr>(data.GetPointer());
        ScriptingMethodPtr method = invocation.GetMethod();
        ScriptingTypePtr parameterType = Scripting::GetMethodParamType(method, 0);
        ScriptingClassPtr expected = parameterType ? Scripting::ClassFromType(parameterType) : nullptr;
        // A null object has no class to compare; it skips the check and is passed on as null.
        ScriptingClassPtr actual = object ? Scripting::GetObjectClass(object) : nullptr;
        if (actual && expected && !Scripting::ClassIsSubclassOf(actual, expected))
        {
            LogInvokeError(Format("%s couldn't be called because the expected parameter %s doesn't match %s.", Scripting::GetMethodName(method),
                            Scripting::GetClassName(expected), Scripting::GetClassName(actual)),
                     instanceID);
            return false;
        }
        return arguments.AddObject(object);
    }
    // Any other engine object: its wrapper, made when it has none yet.
    return arguments.AddObject(Scripting::ScriptingWrapperFor(static_cast<Object*>(data.GetPointer())));
}
} // namespace

// A null result is ambiguous: the method returned nothing, the call was refused, or it threw.
// Callers that need to know about a throw have to look at exception, which the early returns leave
// unchanged.
ScriptingObjectPtr KavexBehaviour::InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument,
                                                                  ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr instance = GetInstance();
    if (!method || !instance)
        return nullptr;
    const int32_t count = Scripting::GetMethodParamCount(method);
    const char* methodName = Scripting::GetMethodName(method);
    const char* className = Scripting::GetClassName(Scripting::GetObjectClass(instance));
    // This test comes first, so a method with two parameters called without an argument is
    // reported here, and the next test only sees calls that do carry one.
    if (count > 0 && !argument)
    {
        LogInvokeError(Format("Failed to call function %s of class %s\n", methodName, className) +
                     Format("Calling function %s with no parameters but the function requires %d.", methodName, count),
                 GetInstanceID());
        return nullptr;
    }
    if (count > 1)
    {
        LogInvokeError(Format("Failed to call function %s of class %s\n", methodName, className) +
                     Format("Calling function %s with 1 parameter but the function requires %d.", methodName, count),
                 GetInstanceID());
        return nullptr;
    }
    ScriptingInvocation invocation(instance, method);
    invocation.objectInstanceIDContextForException = GetInstanceID();
    // With no parameters the argument is dropped and the method is called without it, so passing
    // one too many is not an error.
    if (count == 1 && !PlaceArgument(invocation, Scripting::GetMethodParamType(method, 0), argument))
    {
        // What cannot be placed here is left to the managed side's reflection.
        ScriptingMethodPtr invokeMember = Scripting::GetMethodFromImage("QuarnEngine.CoreModule.dll", "QuarnEngine", "SetupCoroutine",
                                                                       "InvokeMember");
        if (!invokeMember)
            return nullptr;
        // A separate invocation without an instance: the target object, the method's name and the
        // argument all travel as arguments, in this order. The first invocation is abandoned and
        // never run.
        ScriptingInvocation byReflection(invokeMember);
        byReflection.objectInstanceIDContextForException = GetInstanceID();
        byReflection.Arguments().AddObject(instance);
        byReflection.Arguments().AddString(methodName);
        byReflection.Arguments().AddObject(argument);
        return byReflection.InvokeChecked(exception);
    }
    return invocation.InvokeChecked(exception);
}

Coroutine* KavexBehaviour::CallMethodOrCoroutine(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = InvokeMethodOrCoroutineChecked(method, argument, &exception);
    // The declared return type is checked as well as the result, so a method returning an ordinary
    // object yields null here although the call succeeded.
    if (!result || exception || !ReturnsEnumerator(method))
        return nullptr;
    return StartKavexCoroutine(*this, result, method);
}

// For callers that ran the method themselves and hold only its result. The coroutine's record is
// not handed back.
void KavexBehaviour::HandleCoroutineReturnValue(KavexBehaviour& behaviour, ScriptingMethodPtr method, ScriptingObjectPtr returnValue)
{
    if (returnValue && method && ReturnsEnumerator(method))
        StartKavexCoroutine(behaviour, returnValue, method);
}

// Asks only whether there is an instance with a method for the message. It looks at neither the
// enabled state nor the state machine case, so HandleNotifyMessage may still call nothing after a
// true. The receiver is cast unchecked and must be a KavexBehaviour.
bool KavexBehaviour::CanHandleNotifyMessage(Object* receiver, int32_t messageID, MessageData&)
{
    const KavexBehaviour* behaviour = static_cast<const KavexBehaviour*>(receiver);
    return behaviour->GetInstance() && behaviour->GetScriptRef().GetMethod(KavexScriptCache::GetMessageSlot(messageID));
}

void KavexBehaviour::HandleNotifyMessage(Object* receiver, int32_t messageID, MessageData& data)
{
    KavexBehaviour* behaviour = static_cast<KavexBehaviour*>(receiver);
    if (behaviour->IsStateMachineBehaviour() || !behaviour->GetInstance())
        return;
    ScriptingMethodPtr method = behaviour->GetScriptRef().GetMethod(KavexScriptCache::GetMessageSlot(messageID));
    if (!method)
        return;
    const MessageIdentifierList& messages = GetMessageIdentifierList();
    // The sign is tested before the conversion to size_t, which would turn -1 into a huge index.
    // An entry may also be null, hence the test that follows.
    const MessageIdentifier* message = messageID >= 0 && size_t(messageID) < messages.size() ? messages[messageID] : nullptr;
    if (!message)
        return;
    // Being disabled does not silence a script by itself: messages without this option still reach
    // it.
    if (!behaviour->GetEnabled() && message->HasOption(MessageIdentifier::kDontSendToDisabled))
        return;

    ScriptingInvocation invocation(behaviour->GetInstance(), method);
    invocation.objectInstanceIDContextForException = behaviour->GetInstanceID();
    const Type* parameter = message->GetParameterType();
    // A script may leave the parameter out: a method without parameters is called even when the
    // message carries data, and the data is ignored.
    const bool takesArgument = parameter && parameter != GetMessageParameterType(kMessageParameterVoid) &&
                               Scripting::GetMethodParamCount(method) == 1;
    // False means the data cannot be given to this method, and the message is dropped for this
    // behaviour without a try through reflection, unlike in calls by name.
    if (takesArgument && !PlaceMessageArgument(invocation, parameter, data, behaviour->GetInstanceID()))
        return;
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.InvokeChecked(&exception);
    // A message method written as an enumerator becomes a coroutine of the behaviour; without this
    // step its body would not run, since calling an iterator method only creates the enumerator.
    if (result && !exception && ReturnsEnumerator(method))
        StartKavexCoroutine(*behaviour, result, method);
}

Component* QueryComponentByTypeAndScript(const GameObject& gameObject, const Type* type, const KavexScript* script)
{
    // Only the script component type itself needs the script to tell components apart; for other
    // types the script argument is ignored.
    if (type != KavexBehaviour::GetClassType())
        return gameObject.QueryComponentByType(type);
    if (!script)
        return nullptr;
    // Scripts are matched by instance ID, so a behaviour is compared through the ID its reference
    // holds and the script object need not be fetched for each one.
    const int32_t scriptID = script->GetInstanceID();
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        const ComponentPair& pair = gameObject.GetComponentPairAtIndex(i);
        // The type index stored in the pair rules out other components before the cast below,
        // which is valid only for script components. The scan follows the game object's component
        // order, so with two behaviours of the same script the earlier one is returned.
        if (!Type::IsDerivedFromRuntimeIndex(pair.typeIndex, type))
            continue;
        KavexBehaviour* behaviour = static_cast<KavexBehaviour*>(pair.component);
        if (behaviour->GetScriptRef().GetScriptInstanceID() == scriptID)
            return behaviour;
    }
    return nullptr;
}
