#pragma once
// The managed classes of the JSON module ("QuarnEngine.JSONSerializeModule.dll").
#include "Platform/Kavex/KavexObject.h"
#include "Platform/Kavex/KavexTypes.h"

namespace QuarnEngine
{
inline constexpr const char kJSONSerializeModuleImage[] = "QuarnEngine.JSONSerializeModule.dll";

// Static class: checks the arguments, then its two externs turn objects into
// JSON text and back.
struct JsonUtility : KavexObject
{
    static KavexString* ToJson(KavexObject* obj);
    // Null gives the empty text without an engine call; engine objects other
    // than script components and scriptable objects are refused.
    static KavexString* ToJson(KavexObject* obj, bool prettyPrint);
    // Null or empty json gives null; the type must be concrete and no engine object.
    static KavexObject* FromJson(KavexString* json, KavexTypeObject* type);
    // Null or empty json does nothing; the object follows ToJson's rule.
    static void FromJsonOverwrite(KavexString* json, KavexObject* objectToOverwrite);
    // FromJson<T>: the result of FromJson for T's type, cast to T (null stays null).
    template <class T>
    static T* FromJson(KavexString* json)
    {
        return static_cast<T*>(FromJsonAs(json, gKavexClassSlot<T>));
    }

    static KavexString* ToJsonInternal(KavexObject* obj, bool prettyPrint);
    static KavexObject* FromJsonInternal(KavexString* json, KavexObject* objectToOverwrite, KavexTypeObject* type);

private:
    // FromJson for the class; a result of another class raises System.InvalidCastException.
    static KavexObject* FromJsonAs(KavexString* json, KavexClass* klass);
};
} // namespace QuarnEngine
