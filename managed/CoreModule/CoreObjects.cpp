// The engine object wrappers of the core module: Object with the native
// object's address, and the classes engine types map to.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Object", Object, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_CachedPtr", &Self::m_CachedPtr, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "GameObject", GameObject, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Component", Component, Object)
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Transform", Transform, Component)
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Behaviour", Behaviour, Component)
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "KavexBehaviour", KavexBehaviour, Behaviour)
    kx.Field("m_CancellationTokenSource", &Self::m_CancellationTokenSource, kKavexFieldPrivate);
    // Coroutines.
    kx.InternalCall<Coroutine*(KavexString*, KavexObject*)>("StartCoroutineManaged");
    kx.InternalCall<Coroutine*(System::Collections::IEnumerator*)>("StartCoroutineManaged2");
    kx.InternalCall<void(Coroutine*)>("StopCoroutineManaged");
    kx.InternalCall<void(System::Collections::IEnumerator*)>("StopCoroutineFromEnumeratorManaged");
    kx.InternalCall<void(KavexString*)>("StopCoroutine");
    kx.InternalCall<void()>("StopAllCoroutines");
    kx.InternalCall<bool()>("get_useGUILayout");
    kx.InternalCall<void(bool)>("set_useGUILayout");
    kx.StaticInternalCall<bool(Object*)>("IsObjectKavexBehaviour");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ScriptableObject", ScriptableObject, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "TextAsset", TextAsset, Object)
KX_END()
