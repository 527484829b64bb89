// The engine object wrappers of the core module: Object with the native
// object's address, and the classes engine types map to.
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Object", Object, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.Field("m_CachedPtr", &Self::m_CachedPtr, kKavexFieldPrivate);
    kx.StaticInternalCall<void(Object*, float)>("Destroy");
    kx.StaticInternalCall<void(Object*, bool)>("DestroyImmediate");
    kx.StaticInternalCall<KavexArrayOf<Object*>*(KavexTypeObject*)>("FindObjectsOfType");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "GameObject", GameObject, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<bool(KavexString*, KavexObject*, int32_t)>("SendMessage");
    // Component queries.
    kx.InternalCall<Component*(KavexTypeObject*)>("GetComponent");
    kx.InternalCall<Component*(KavexTypeObject*)>("GetComponentFastPath");
    kx.InternalCall<Component*(KavexTypeObject*, bool)>("GetComponentInChildren");
    kx.InternalCall<Component*(KavexTypeObject*)>("GetComponentInParent");
    kx.InternalCall<KavexObject*(KavexTypeObject*, bool, bool, bool, bool, KavexObject*)>("GetComponentsInternal");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Component", Component, Object)
    kx.InternalCall<Component*(KavexTypeObject*)>("GetComponentFastPath");
    kx.InternalCall<void(KavexTypeObject*, KavexObject*)>("GetComponentsForListInternal");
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
    // Timed invocation.
    kx.InternalCall<void(KavexString*, float, float)>("InvokeDelayed");
    kx.InternalCall<void(KavexString*)>("CancelInvoke");
    kx.InternalCall<void()>("Internal_CancelInvokeAll");
    kx.InternalCall<bool(KavexString*)>("IsInvoking");
    kx.InternalCall<bool()>("Internal_IsInvokingAll");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "ScriptableObject", ScriptableObject, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    kx.StaticInternalCall<void(ScriptableObject*)>("CreateScriptableObject");
    kx.StaticInternalCall<ScriptableObject*(KavexTypeObject*, bool)>("CreateScriptableObjectInstanceFromType");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "TextAsset", TextAsset, Object)
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine", "Resources", Resources, KavexObject)
    kx.StaticInternalCall<KavexArrayOf<Object*>*(KavexTypeObject*)>("FindObjectsOfTypeAll");
KX_END()
