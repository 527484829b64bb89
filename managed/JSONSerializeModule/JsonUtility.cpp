// QuarnEngine.JsonUtility: the argument checks in front of the engine's JSON
// writer and reader, and the externs of its native calls.
#include <string>
#include "managed/JSONSerializeModule/JSONSerializeModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"

namespace
{
// Engine objects other than script components and scriptable objects have no
// script fields to write or read.
void CheckJSONTarget(KavexObject* obj, const char* parameter)
{
    // The object must not be null, since its class is read at once. ToJson and FromJsonOverwrite
    // both deal with null before they come here.
    KavexClass* klass = KavexObjectGetClass(obj);
    // A plain object passes at the first test, because it does not derive from the engine's
    // Object. An engine object has to pass one of the other two; if it fails both, the exception
    // below names the parameter.
    if (!KavexClassIsSubclassOf(klass, gKavexClassSlot<QuarnEngine::Object>, false) ||
        KavexClassIsSubclassOf(klass, gKavexClassSlot<QuarnEngine::KavexBehaviour>, false) ||
        KavexClassIsSubclassOf(klass, gKavexClassSlot<QuarnEngine::ScriptableObject>, false))
        return;
    const std::string message = std::string("JsonUtility only handles plain objects, script components and scriptable objects (") +
                                parameter + ")";
    CorlibRaise("ArgumentException", message.c_str());
}

bool IsNullOrEmpty(const KavexString* text)
{
    return !text || text->m_Length == 0;
}
} // namespace

namespace QuarnEngine
{
KavexString* JsonUtility::ToJson(KavexObject* obj)
{
    return ToJson(obj, false);
}

KavexString* JsonUtility::ToJson(KavexObject* obj, bool prettyPrint)
{
    // This has to come before CheckJSONTarget, which reads the object's class.
    if (!obj)
        return KavexStringNew("");
    CheckJSONTarget(obj, "obj");
    return ToJsonInternal(obj, prettyPrint);
}

// The order of the checks decides the outcome: empty json returns null even when the type is null
// too, and only json with content makes a null type raise ArgumentNullException.
KavexObject* JsonUtility::FromJson(KavexString* json, KavexTypeObject* type)
{
    if (IsNullOrEmpty(json))
        return nullptr;
    if (!type)
        KavexRaiseException(KavexGetArgumentNullException("type"));
    KavexClass* klass = KavexClassFromSystemType(type);
    // A type for which no class is found skips this check and goes on to the native reader as it
    // is.
    if (klass && (KavexClassIsAbstract(klass) || KavexClassIsSubclassOf(klass, gKavexClassSlot<Object>, false)))
    {
        const char* nameSpace = KavexClassGetNamespace(klass);
        // Joins namespace and class name with a dot only if there is a namespace: "Game" and
        // "Item" give "Game.Item", while an empty or null namespace gives "Item".
        const std::string name = std::string(nameSpace && *nameSpace ? nameSpace : "") + (nameSpace && *nameSpace ? "." : "") +
                                 KavexClassGetName(klass);
        const std::string message = "Cannot read JSON into a new instance of '" + name +
                                    "': the type is abstract or an engine object (use FromJsonOverwrite on an existing one)";
        CorlibRaise("ArgumentException", message.c_str());
    }
    // The null in the middle is the object to overwrite; FromJsonOverwrite fills the same place
    // with an existing object.
    return FromJsonInternal(json, nullptr, type);
}

KavexObject* JsonUtility::FromJsonAs(KavexString* json, KavexClass* klass)
{
    KavexObject* result = FromJson(json, static_cast<KavexTypeObject*>(KavexClassGetSystemType(klass)));
    // Null passes, so empty json stays null for FromJson<T>. Any other result must fit the class,
    // because the template casts it statically without a check of its own.
    if (result && !KavexClassIsSubclassOf(KavexObjectGetClass(result), klass, true))
        CorlibRaise("InvalidCastException", "The JSON reader made an object of another type.");
    return result;
}

void JsonUtility::FromJsonOverwrite(KavexString* json, KavexObject* objectToOverwrite)
{
    if (IsNullOrEmpty(json))
        return;
    if (!objectToOverwrite)
        KavexRaiseException(KavexGetArgumentNullException("objectToOverwrite"));
    CheckJSONTarget(objectToOverwrite, "objectToOverwrite");
    // The type passed is the object's own runtime class, so a derived object held through a base
    // pointer is read with its derived class. The returned object is not used; the caller's object
    // receives the data.
    FromJsonInternal(json, objectToOverwrite, static_cast<KavexTypeObject*>(KavexClassGetSystemType(KavexObjectGetClass(objectToOverwrite))));
}

KavexString* JsonUtility::ToJsonInternal(KavexObject* obj, bool prettyPrint)
{
    // The count of 2 and the signature match the internal call registered under the same name
    // below; the three belong together when one of them changes.
    static const KavexInternalCallSite<KavexString*(KavexObject*, bool)> site(&gKavexClassSlot<JsonUtility>, "ToJsonInternal", 2);
    return site(obj, prettyPrint);
}

KavexObject* JsonUtility::FromJsonInternal(KavexString* json, KavexObject* objectToOverwrite, KavexTypeObject* type)
{
    static const KavexInternalCallSite<KavexObject*(KavexString*, KavexObject*, KavexTypeObject*)> site(
        &gKavexClassSlot<JsonUtility>, "FromJsonInternal", 3);
    return site(json, objectToOverwrite, type);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kJSONSerializeModuleImage, "QuarnEngine", "JsonUtility", JsonUtility, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSealed);
    kx.StaticInternalCall<KavexString*(KavexObject*, bool)>("ToJsonInternal");
    kx.StaticInternalCall<KavexObject*(KavexString*, KavexObject*, KavexTypeObject*)>("FromJsonInternal");
    // The casts choose one overload each, since the bare name ToJson or FromJson would be
    // ambiguous. Both ToJson methods share a managed name and differ in their parameter count.
    kx.StaticMethod<static_cast<KavexString* (*)(KavexObject*)>(&JsonUtility::ToJson)>("ToJson");
    kx.StaticMethod<static_cast<KavexString* (*)(KavexObject*, bool)>(&JsonUtility::ToJson)>("ToJson");
    kx.StaticMethod<static_cast<KavexObject* (*)(KavexString*, KavexTypeObject*)>(&JsonUtility::FromJson)>("FromJson");
    // The matchmaker finds this method by its name and its two parameters at run time, so renaming
    // it or adding a parameter breaks that lookup without a compile error.
    kx.StaticMethod<&JsonUtility::FromJsonOverwrite>("FromJsonOverwrite");
KX_END()
