// QuarnEngine.JsonUtility: the class and the externs of its native calls.
#include "managed/JSONSerializeModule/JSONSerializeModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/SharedInternals/InternalCallSite.h"

namespace QuarnEngine
{
KavexString* JsonUtility::ToJsonInternal(KavexObject* obj, bool prettyPrint)
{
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
KX_END()
