// QuarnEngine.Resources, objects by type and assets by path from the
// resource container and the built-in resources, and QuarnEngine.TextAsset,
// the text of a text asset.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;

namespace
{
// Adds a function but no data to Resources.
struct ResourcesMembers : Resources
{
    // The one-argument Load of scripts: it fills in Object's own type as the second argument, so
    // the request is not narrowed to a more specific asset type.
    static Object* LoadObject(KavexString* path)
    {
        // The count of 2 tells the extern from the one-argument Load that is registered below
        // under the same name.
        static const KavexInternalCallSite<Object*(KavexString*, KavexTypeObject*)> site(&gKavexClassSlot<Resources>, "Load", 2);
        return site(path, static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<Object>)));
    }
};

struct TextAssetMembers : TextAsset
{
    // A text asset's string form is its whole text, fetched from the extern on each call.
    KavexString* ToString()
    {
        static const KavexInternalCallSite<KavexString*(TextAsset*)> site(&gKavexClassSlot<TextAsset>, "get_text", 0);
        return site(this);
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine", "TextAsset", TextAsset, Object)
    kx.InternalCall<KavexString*()>("get_text");
    // Virtual, so a call through a base reference also yields the text.
    kx.Method<&TextAssetMembers::ToString>("ToString", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Resources", Resources, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.StaticInternalCall<KavexArrayOf<Object*>*(KavexTypeObject*)>("FindObjectsOfTypeAll");
    kx.StaticInternalCall<Object*(KavexString*, KavexTypeObject*)>("Load");
    // Takes the type first and the path second, the reverse of Load.
    kx.StaticInternalCall<Object*(KavexTypeObject*, KavexString*)>("GetBuiltinResource");
    kx.StaticMethod<&ResourcesMembers::LoadObject>("Load");
KX_END()
