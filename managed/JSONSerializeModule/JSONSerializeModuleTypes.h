#pragma once
// The managed classes of the JSON module ("QuarnEngine.JSONSerializeModule.dll").
#include "Platform/Kavex/KavexObject.h"

namespace QuarnEngine
{
inline constexpr const char kJSONSerializeModuleImage[] = "QuarnEngine.JSONSerializeModule.dll";

// Static class: its two externs turn objects into JSON text and back.
struct JsonUtility : KavexObject
{
    static KavexString* ToJsonInternal(KavexObject* obj, bool prettyPrint);
    static KavexObject* FromJsonInternal(KavexString* json, KavexObject* objectToOverwrite, KavexTypeObject* type);
};
} // namespace QuarnEngine
