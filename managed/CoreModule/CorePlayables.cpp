// The playable script API of the core module: node and output handles, the
// playable wrappers, and the base classes of playable assets and behaviours
// that the playable graph runtime calls by name.
#include <cmath>
#include <cstring>
#include "managed/CoreModule/CorePlayables.h"
#include "managed/CoreModule/CorePlayableWrapper.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;
using namespace QuarnEngine::Playables;
using namespace QuarnEngine::Experimental::Playables;

namespace
{
using BindingArray = KavexArrayOf<PlayableBinding>;

// Gives scripts the value types and base classes of the playable API. The Members structs hold the
// method bodies, and the KX_CLASS blocks further down bind them to managed names. Creating a
// playable runs from Internal_CreatePlayable through CallAssetVirtual to the asset's own
// BuildPlayable, and the unboxed answer is written through a raw result pointer. Behaviour
// callbacks are empty virtual methods that a subclass overrides where it needs them. The null
// values held here back the managed static fields, and the null playable and null output are also
// the result when a call yields nothing.
PlayableHandle gNullPlayableHandle{};
PlayableOutputHandle gNullPlayableOutputHandle{};
Playable gNullPlayable{};
PlayableOutput gNullPlayableOutput{};
// Stays null until NoBindings() fills it. The managed field s_None is bound to this same storage,
// so read it through NoBindings() or get_None, which make the array first.
BindingArray* gNoBindings = nullptr;
// An asset that does not override DurationOf reports this infinite length, and PlayableBinding
// shows the same storage to scripts as DefaultDuration.
double gDefaultDuration = INFINITY;

const uint32_t kValueTypeFlags = kPlayableValueTypeFlags;

// Method bodies shared by the handle types that consist of m_Handle and m_Version. It derives from
// the handle and adds no data, so the methods work directly on the handle's own two fields.
template <class Handle>
struct HandleMembers : Handle
{
    static bool op_Equality(Handle a, Handle b) { return SameHandle(a, b); }
    static bool op_Inequality(Handle a, Handle b) { return !SameHandle(a, b); }
    // The class must match exactly: a boxed PlayableOutputHandle does not equal a PlayableHandle
    // even when pointer and version agree. Null gives false instead of raising. The class check
    // has to come before the unboxing, which reads the payload as a Handle.
    bool EqualsObject(KavexObject* other)
    {
        if (!other || KavexObjectGetClass(other) != gKavexClassSlot<Handle>)
            return false;
        return SameHandle<Handle>(*this, *static_cast<const Handle*>(KavexObjectUnbox(other)));
    }
    bool EqualsHandle(Handle other) { return SameHandle<Handle>(*this, other); }
    // Mixes the low 32 bits of the node address with the version, so handles with the same two
    // members hash alike, as Equals demands. Low address bits 0x1000 with version 3 give 0x1003.
    // The flag bit of the version takes part here, just as it does in ==.
    int32_t GetHashCode()
    {
        return static_cast<int32_t>(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this->m_Handle)) ^ this->m_Version);
    }
};

// Registers the fields and equality members that the handle types have in common; each KX_CLASS
// block adds what is its own. The two Equals overloads share one managed name and differ in their
// parameter. Only the one taking an object is virtual, because it overrides the method inherited
// through System.ValueType.
template <class Handle>
void DescribeHandle(KavexClassBuilder<Handle>& kx)
{
    using Members = HandleMembers<Handle>;
    kx.Flags(kValueTypeFlags);
    kx.Field("m_Handle", &Handle::m_Handle, kKavexFieldPrivate);
    kx.Field("m_Version", &Handle::m_Version, kKavexFieldPrivate);
    kx.template StaticMethod<&Members::op_Equality>("op_Equality");
    kx.template StaticMethod<&Members::op_Inequality>("op_Inequality");
    kx.template Method<&Members::EqualsObject>("Equals", kKavexMethodPublic | kKavexMethodVirtual);
    kx.template Method<&Members::EqualsHandle>("Equals");
    kx.template Method<&Members::GetHashCode>("GetHashCode", kKavexMethodPublic | kKavexMethodVirtual);
}

struct PlayableHandleMembers : PlayableHandle
{
    static PlayableHandle get_Null() { return gNullPlayableHandle; }
    static bool CompareHandleAndVersion(PlayableHandle a, PlayableHandle b) { return SameHandle(a, b); }
    bool IsValid()
    {
        // The call site is a function static, so it is built once, on the first call. Its name and
        // parameter count must agree with the StaticInternalCall registered for PlayableHandle, or
        // the two no longer meet.
        static const KavexInternalCallSite<bool(PlayableHandle&)> site(&gKavexClassSlot<PlayableHandle>, "IsValid_Injected", 1);
        return site(*this);
    }
    KavexTypeObject* GetPlayableType()
    {
        static const KavexInternalCallSite<KavexTypeObject*(PlayableHandle&)> site(&gKavexClassSlot<PlayableHandle>,
                                                                                  "GetPlayableType_Injected", 1);
        return site(*this);
    }
};

struct PlayableOutputHandleMembers : PlayableOutputHandle
{
    static PlayableOutputHandle get_Null() { return gNullPlayableOutputHandle; }
};

struct PlayableMembers : Playable
{
    static Playable get_Null() { return gNullPlayable; }
};

struct PlayableOutputMembers : PlayableOutput
{
    static PlayableOutput get_Null() { return gNullPlayableOutput; }
};

// The empty binding array, made on first use: every asset that overrides
// nothing shares it.
BindingArray* NoBindings()
{
    // The store goes through the write barrier because the static refers to a garbage-collected
    // array. Sharing one array is harmless to the assets: with zero elements there is nothing that
    // one of them could change for another.
    if (!gNoBindings)
        KavexGCWriteBarrier(&gNoBindings, static_cast<BindingArray*>(KavexArrayNew(gKavexClassSlot<PlayableBinding>, 0)));
    return gNoBindings;
}

// A call of a virtual method of PlayableAsset: the asset's own override.
KavexObject* CallAssetVirtual(PlayableAsset* asset, const char* name, int32_t parameterCount, void** arguments)
{
    // Resolves in two steps: the declaration is found on PlayableAsset by name and parameter
    // count, then matched against the object's own class, which yields the override. The asset
    // must not be null; both callers check that first.
    KavexMethod* method =
        KavexObjectGetVirtualMethod(asset, CoreFindDeclaredMethod(gKavexClassSlot<PlayableAsset>, name, parameterCount));
    if (!method)
        CorlibRaise("MissingMethodException", name);
    return CoreInvokeOrRaise(method, asset, arguments);
}

struct PlayableAssetMembers : PlayableAsset
{
    // The scriptable object's constructor: the native object is made for it.
    void ctor()
    {
        static const KavexInternalCallSite<void(ScriptableObject*)> site(&gKavexClassSlot<ScriptableObject>, "CreateScriptableObject", 1);
        site(this);
    }
    double DurationOf() { return gDefaultDuration; }
    BindingArray* OutputsOf() { return NoBindings(); }

    // A destroyed asset counts as none: the null playable, BuildPlayable not called.
    static void Internal_CreatePlayable(PlayableAsset* asset, PlayableGraph graph, GameObject* owner, void* result)
    {
        // Starting from the null playable means that a null asset, a destroyed asset and an empty
        // answer all end with a defined value in the result.
        Playable playable = gNullPlayable;
        if (asset && asset->m_CachedPtr)
        {
            // Value types are passed to an invoke by address and references as the pointer itself,
            // hence the & on graph and none on owner.
            void* arguments[] = {&graph, owner};
            // A struct comes back from an invoke boxed, so the Playable is copied out of its box.
            // A null box leaves the null playable in place.
            KavexObject* built = CallAssetVirtual(asset, "BuildPlayable", 2, arguments);
            if (built)
                playable = *static_cast<const Playable*>(KavexObjectUnbox(built));
        }
        *static_cast<Playable*>(result) = playable;
    }
    // The result must point to room for a double: an asset whose DurationOf returns 2.5 has 2.5
    // written there, and an empty answer writes 0.0. A null asset raises, whereas
    // Internal_CreatePlayable answers it with the null playable.
    static void Internal_GetPlayableAssetDuration(PlayableAsset* asset, void* result)
    {
        if (!asset)
            CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object.");
        KavexObject* duration = CallAssetVirtual(asset, "DurationOf", 0, nullptr);
        *static_cast<double*>(result) = duration ? *static_cast<const double*>(KavexObjectUnbox(duration)) : 0.0;
    }
};

// The bodies are empty so that a behaviour overrides just the callbacks it needs and the others
// can still be called without effect. Their parameters have to agree with the kinds given in
// kBehaviourCallbacks.
struct PlayableBehaviourMembers : PlayableBehaviour
{
    void ctor() {}
    void OnGraphStart(Playable) {}
    void OnGraphStop(Playable) {}
    void OnPlayableCreate(Playable) {}
    void OnPlayableDestroy(Playable) {}
    void OnBehaviourDelay(Playable, ScriptFrameInfo) {}
    void OnBehaviourPlay(Playable, ScriptFrameInfo) {}
    void OnBehaviourPause(Playable, ScriptFrameInfo) {}
    void PrepareData(Playable, ScriptFrameInfo) {}
    void PrepareFrame(Playable, ScriptFrameInfo) {}
    void ProcessFrame(Playable, ScriptFrameInfo, KavexObject*) {}
    // A member-wise copy: references are shared, not cloned.
    KavexObject* Clone()
    {
        // The class is taken from the object itself and not from PlayableBehaviour, so a subclass
        // is copied together with the fields it adds.
        KavexClass* klass = KavexObjectGetClass(this);
        KavexObject* copy = KavexObjectNew(klass);
        if (!copy)
            CorlibRaise("InvalidOperationException", "Out of memory cloning a playable behaviour");
        // The header belongs to the new object and must not be overwritten by the source's. The
        // instance size counts the header too, so it is subtracted: with a 16-byte header, an
        // instance of 40 bytes has 24 bytes copied.
        const size_t header = kKavexObjectHeaderSize;
        memcpy(reinterpret_cast<char*>(copy) + header, reinterpret_cast<const char*>(this) + header,
               size_t(KavexClassGetInstanceSize(klass)) - header);
        return copy;
    }
};

// What each callback receives: the playable; with the frame information; and
// "ProcessFrame" the player data too.
enum BehaviourCallbackArguments
{
    kCallbackPlayable,
    kCallbackFrame,
    kCallbackFrameAndPlayerData,
};
struct BehaviourCallback
{
    const char* name;
    BehaviourCallbackArguments arguments;
};
// The loop in the IPlayableBehaviour block turns each row into an abstract method, in this order.
// PlayableBehaviour lists its implementations by hand, so a new row also needs a body in
// PlayableBehaviourMembers and a registration there.
const BehaviourCallback kBehaviourCallbacks[] = {
    {"OnGraphStart", kCallbackPlayable},    {"OnGraphStop", kCallbackPlayable},     {"OnPlayableCreate", kCallbackPlayable},
    {"OnPlayableDestroy", kCallbackPlayable}, {"OnBehaviourDelay", kCallbackFrame},  {"OnBehaviourPlay", kCallbackFrame},
    {"OnBehaviourPause", kCallbackFrame},   {"PrepareData", kCallbackFrame},        {"PrepareFrame", kCallbackFrame},
    {"ProcessFrame", kCallbackFrameAndPlayerData}};

struct PlayableBindingMembers : PlayableBinding
{
    static BindingArray* get_None() { return NoBindings(); }
    static double get_DefaultDuration() { return gDefaultDuration; }
};

struct OutputCreatorMembers : PlayableBinding::OutputCreator
{
    // Runs the delegate with the graph passed by address and the name as a reference, then copies
    // the output from its box. A null result becomes the null output, so the caller gets a value
    // in either case.
    PlayableOutput Invoke(PlayableGraph graph, KavexString* name)
    {
        void* values[] = {&graph, name};
        KavexObject* result = CorlibDelegateInvoke(this, values);
        return result ? *static_cast<const PlayableOutput*>(KavexObjectUnbox(result)) : gNullPlayableOutput;
    }
};
} // namespace

KX_CLASS(kCoreModuleImage, "QuarnEngine.Playables", "PlayableHandle", PlayableHandle, System::ValueType)
    DescribeHandle(kx);
    // Bound to the address of the native global, so the managed field and get_Null read the same
    // storage.
    kx.StaticField("m_Null", &gNullPlayableHandle, kKavexFieldPrivate);
    kx.StaticMethod<&PlayableHandleMembers::get_Null>("get_Null");
    kx.StaticMethod<&PlayableHandleMembers::CompareHandleAndVersion>("CompareHandleAndVersion");
    kx.Method<&PlayableHandleMembers::IsValid>("IsValid");
    kx.Method<&PlayableHandleMembers::GetPlayableType>("GetPlayableType");
    // Registered by signature and name with no body given here. IsValid and GetPlayableType reach
    // these two through their call sites, so a rename has to be made in both places.
    kx.StaticInternalCall<bool(PlayableHandle&)>("IsValid_Injected");
    kx.StaticInternalCall<KavexTypeObject*(PlayableHandle&)>("GetPlayableType_Injected");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Playables", "PlayableOutputHandle", PlayableOutputHandle, System::ValueType)
    DescribeHandle(kx);
    kx.StaticField("m_Null", &gNullPlayableOutputHandle, kKavexFieldPrivate);
    kx.StaticMethod<&PlayableOutputHandleMembers::get_Null>("get_Null");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Playables", "PlayableGraph", PlayableGraph, System::ValueType)
    kx.Flags(kValueTypeFlags);
    // A graph just carries its two members between script and engine; unlike the node and output
    // handles it gets no equality or hash methods here.
    kx.Field("m_Handle", &Self::m_Handle, kKavexFieldPrivate);
    kx.Field("m_Version", &Self::m_Version, kKavexFieldPrivate);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Playables", "Playable", Playable, System::ValueType)
    DescribeWrapper<Playable, PlayableHandle>(kx);
    kx.StaticField("m_NullPlayable", &gNullPlayable, kKavexFieldPrivate);
    kx.StaticMethod<&PlayableMembers::get_Null>("get_Null");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Playables", "PlayableOutput", PlayableOutput, System::ValueType)
    DescribeWrapper<PlayableOutput, PlayableOutputHandle>(kx);
    kx.StaticField("m_NullPlayableOutput", &gNullPlayableOutput, kKavexFieldPrivate);
    kx.StaticMethod<&PlayableOutputMembers::get_Null>("get_Null");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Playables", "ScriptPlayableOutput", ScriptPlayableOutput, System::ValueType)
    DescribeOutputWrapper<ScriptPlayableOutput, PlayableOutputHandle>(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.Playables", "TexturePlayableOutput", TexturePlayableOutput, System::ValueType)
    DescribeOutputWrapper<TexturePlayableOutput, PlayableOutputHandle>(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Playables", "INotificationReceiver", INotificationReceiver, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    kx.Abstract<void(Playable, KavexObject*, KavexObject*)>("OnNotify");
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Playables", "ScriptFrameInfo", ScriptFrameInfo, System::ValueType)
    kx.Flags(kValueTypeFlags);
    // The offsets come from the native members, so reordering ScriptFrameInfo moves the managed
    // fields along with it.
    kx.Field("m_FrameID", &Self::m_FrameID, kKavexFieldPublic);
    kx.Field("m_DeltaTime", &Self::m_DeltaTime, kKavexFieldPublic);
    kx.Field("m_Weight", &Self::m_Weight, kKavexFieldPublic);
    kx.Field("m_EffectiveWeight", &Self::m_EffectiveWeight, kKavexFieldPublic);
    kx.Field("m_EffectiveParentDelay", &Self::m_EffectiveParentDelay, kKavexFieldPublic);
    kx.Field("m_EffectiveParentSpeed", &Self::m_EffectiveParentSpeed, kKavexFieldPublic);
    kx.Field("m_EffectiveSpeed", &Self::m_EffectiveSpeed, kKavexFieldPublic);
    kx.Field("m_Flags", &Self::m_Flags, kKavexFieldPublic);
    // The member before this one, m_Reserved, is not registered. It takes bytes 44 to 47 of the
    // struct, which puts m_Output at offset 48 and makes the total 64.
    kx.Field("m_Output", &Self::m_Output, kKavexFieldPublic);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.Playables", "CameraPlayable", CameraPlayable, System::ValueType)
    DescribeWrapper<CameraPlayable, PlayableHandle>(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.Playables", "MaterialEffectPlayable", MaterialEffectPlayable, System::ValueType)
    DescribeWrapper<MaterialEffectPlayable, PlayableHandle>(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Experimental.Playables", "TextureMixerPlayable", TextureMixerPlayable, System::ValueType)
    DescribeWrapper<TextureMixerPlayable, PlayableHandle>(kx);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Playables", "PlayableBinding", PlayableBinding, System::ValueType)
    kx.Flags(kValueTypeFlags);
    kx.StaticField("s_None", &gNoBindings, kKavexFieldPrivate);
    // Init-only for scripts, since DurationOf answers with the same variable and a changed value
    // would alter the length of each asset that keeps the default.
    kx.StaticField("DefaultDuration", &gDefaultDuration, kKavexFieldPublic | kKavexFieldInitOnly);
    kx.StaticMethod<&PlayableBindingMembers::get_None>("get_None");
    kx.StaticMethod<&PlayableBindingMembers::get_DefaultDuration>("get_DefaultDuration");
KX_END()

KX_CLASS(kCoreModuleImage, "", "OutputCreator", PlayableBinding::OutputCreator, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // The namespace string above is empty because a nested class is found through the class that
    // encloses it.
    kx.NestedIn<PlayableBinding>();
    kx.Method<&OutputCreatorMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Playables", "IPlayableBehaviour", IPlayableBehaviour, void)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
    for (const BehaviourCallback& callback : kBehaviourCallbacks)
    {
        // The kind picks the signature: PrepareFrame is marked kCallbackFrame and so becomes
        // void(Playable, ScriptFrameInfo). The last branch takes whatever is left, so a new kind
        // needs a branch of its own before it.
        if (callback.arguments == kCallbackPlayable)
            kx.Abstract<void(Playable)>(callback.name);
        else if (callback.arguments == kCallbackFrame)
            kx.Abstract<void(Playable, ScriptFrameInfo)>(callback.name);
        else
            kx.Abstract<void(Playable, ScriptFrameInfo, KavexObject*)>(callback.name);
    }
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Playables", "PlayableBehaviour", PlayableBehaviour, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
    kx.Implements<IPlayableBehaviour>();
    // Registered although the class is abstract, because constructors of subclasses call it.
    kx.Method<&PlayableBehaviourMembers::ctor>(".ctor");
    kx.Method<&PlayableBehaviourMembers::OnGraphStart>("OnGraphStart", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PlayableBehaviourMembers::OnGraphStop>("OnGraphStop", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PlayableBehaviourMembers::OnPlayableCreate>("OnPlayableCreate", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PlayableBehaviourMembers::OnPlayableDestroy>("OnPlayableDestroy", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PlayableBehaviourMembers::OnBehaviourDelay>("OnBehaviourDelay", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PlayableBehaviourMembers::OnBehaviourPlay>("OnBehaviourPlay", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PlayableBehaviourMembers::OnBehaviourPause>("OnBehaviourPause", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PlayableBehaviourMembers::PrepareData>("PrepareData", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PlayableBehaviourMembers::PrepareFrame>("PrepareFrame", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PlayableBehaviourMembers::ProcessFrame>("ProcessFrame", kKavexMethodPublic | kKavexMethodVirtual);
    // Virtual, so a subclass that must not share its references with the copy can replace the
    // member-wise version.
    kx.Method<&PlayableBehaviourMembers::Clone>("Clone", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kCoreModuleImage, "QuarnEngine.Playables", "PlayableAsset", PlayableAsset, ScriptableObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSerializable);
    kx.Method<&PlayableAssetMembers::ctor>(".ctor");
    // No default exists, so a concrete asset has to supply it. CallAssetVirtual finds it by this
    // name and two parameters; changing either here without the caller ends in a
    // MissingMethodException.
    kx.Abstract<Playable(PlayableGraph, GameObject*)>("BuildPlayable");
    // Looked up by name from Internal_GetPlayableAssetDuration, so this string and the one there
    // must stay the same.
    kx.Method<&PlayableAssetMembers::DurationOf>("DurationOf", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&PlayableAssetMembers::OutputsOf>("OutputsOf", kKavexMethodPublic | kKavexMethodVirtual);
    // Both static entry points return through an untyped pointer, so nothing checks that the
    // caller's memory fits: a Playable here, a double for the duration.
    kx.StaticMethod<&PlayableAssetMembers::Internal_CreatePlayable>("Internal_CreatePlayable");
    kx.StaticMethod<&PlayableAssetMembers::Internal_GetPlayableAssetDuration>("Internal_GetPlayableAssetDuration");
KX_END()
