// Playable handles, playables and playable assets as scripts and the
// playable graph runtime call them.
#include <cmath>
#include "Runtime/Director/PlayableNodes.h"
#include "tests/Runtime/Director/DirectorTestSupport.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "managed/CoreModule/CorePlayables.h"
#include "tests/Runtime/Export/ExportTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ExportTests
{
using QuarnEngine::Playables::Playable;
using QuarnEngine::Playables::PlayableGraph;

// An asset that overrides only what it must; it counts its builds.
struct PlainPlayableAsset : QuarnEngine::Playables::PlayableAsset
{
    // Static, so it counts builds across all instances; the test that reads it sets it to zero
    // first.
    static int32_t s_Builds;
    // Reuses the graph's node pointer and sets version 6, so a caller can recognize the result: a
    // graph of {node, 2} gives a playable of {node, 6}.
    Playable BuildPlayable(PlayableGraph graph, QuarnEngine::GameObject*)
    {
        ++s_Builds;
        return Playable{{graph.m_Handle, 6}};
    }
};
int32_t PlainPlayableAsset::s_Builds = 0;
} // namespace ExportTests

// Makes the struct known to the managed runtime as a subclass of PlayableAsset. The build method
// is registered as virtual so that a call made through the base class reaches it; everything else
// is inherited.
KX_CLASS(ExportTests::kImage, ExportTests::kNamespace, "PlainPlayableAsset", ExportTests::PlainPlayableAsset,
         QuarnEngine::Playables::PlayableAsset)
    kx.Method<&Self::BuildPlayable>("BuildPlayable", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

namespace ExportTests
{
namespace
{
using QuarnEngine::Playables::PlayableHandle;

// Calls the handle's managed methods on boxed values. Native handles from a test graph are first
// translated to the managed struct, and results come back unboxed, except where a test needs to
// look at the exception.
class PlayableApiTest : public ExportTest
{
protected:
    static KavexClass* HandleClass() { return CoreModuleClass("PlayableHandle", "QuarnEngine.Playables"); }
    static KavexObject* Boxed(const PlayableHandle& handle) { return KavexValueBox(HandleClass(), &handle); }
    // Carries the node pointer and the whole version over unchanged, so the flag bit survives the
    // translation.
    static PlayableHandle HandleOf(const HPlayable& native) { return PlayableHandle{native.m_Node, native.m_Version}; }

    static bool IsValid(const PlayableHandle& handle)
    {
        return Unboxed<bool>(CallManaged(ManagedMethod(HandleClass(), "IsValid", 0), Boxed(handle)));
    }
    // Returns the whole call result, because the tests need the exception's name and message as
    // well as the type.
    static ManagedCallResult PlayableType(const PlayableHandle& handle)
    {
        return CallManaged(ManagedMethod(HandleClass(), "GetPlayableType", 0), Boxed(handle));
    }
    // The operator is static, so there is no self object and both handles are passed by address.
    // The casts only drop const to fit the argument list.
    static bool Same(const PlayableHandle& a, const PlayableHandle& b)
    {
        return Unboxed<bool>(CallManaged(ManagedMethod(HandleClass(), "op_Equality", 2), nullptr,
                                         {const_cast<PlayableHandle*>(&a), const_cast<PlayableHandle*>(&b)}));
    }
};

TEST_F(PlayableApiTest, ValidityIgnoresTheFlagBitAndEqualityDoesNot)
{
    TestPlayableGraph graph;
    ::Playable* playable = graph->CreatePlayable<::Playable>(kPlayableDataAny);
    const HPlayable native = playable->GetHandle();
    const PlayableHandle handle = HandleOf(native);
    // Sets the lowest version bit, so version 4 would become 5. The checks below need a live
    // handle whose own bit is clear, or the two would be identical.
    const PlayableHandle flagged{handle.m_Handle, handle.m_Version | 1u};
    EXPECT_TRUE(IsValid(handle));
    EXPECT_TRUE(IsValid(flagged));
    EXPECT_FALSE(Same(handle, flagged));
    EXPECT_TRUE(Same(handle, handle));
    // Unlike IsValid, this comparison counts the flag bit.
    EXPECT_FALSE(Unboxed<bool>(CallManaged(ManagedMethod(HandleClass(), "CompareHandleAndVersion", 2), nullptr,
                                           {const_cast<PlayableHandle*>(&handle), const_cast<PlayableHandle*>(&flagged)})));

    // Equals (object): only a boxed handle can be equal.
    KavexMethod* equalsObject = ManagedMethod(HandleClass(), "Equals", 1, 0);
    // The two boxes are separate objects, so this holds only if the contents are compared.
    EXPECT_TRUE(Unboxed<bool>(CallManaged(equalsObject, Boxed(handle), {Boxed(handle)})));
    EXPECT_FALSE(Unboxed<bool>(CallManaged(equalsObject, Boxed(handle), {nullptr})));
    int32_t number = 3;
    EXPECT_FALSE(Unboxed<bool>(CallManaged(equalsObject, Boxed(handle), {KavexValueBox(gKavexClassSlot<int32_t>, &number)})));
    // The low 32 bits of the node pointer are XORed with the version: 0x1000 and version 4 would
    // give 0x1004.
    const uint32_t expectedHash = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(handle.m_Handle)) ^ handle.m_Version;
    EXPECT_EQ(Unboxed<int32_t>(CallManaged(ManagedMethod(HandleClass(), "GetHashCode", 0), Boxed(handle))),
              static_cast<int32_t>(expectedHash));

    // Invalid from the first step of the destruction; once deleted, the
    // node's record serves the next playable under a new version.
    graph->DestroyPlayable(native);
    EXPECT_FALSE(IsValid(handle));
    // The earlier check ran while the playable was only marked for deletion; this step is what
    // frees its node record for reuse.
    graph->DeletePendingPlayables();
    const HPlayable again = graph->CreatePlayable<::Playable>(kPlayableDataAny)->GetHandle();
    EXPECT_EQ(again.m_Node, native.m_Node);
    // The old handle points at a record that is in use again, so only the version can tell that it
    // is stale.
    EXPECT_FALSE(IsValid(handle));
    EXPECT_TRUE(IsValid(HandleOf(again)));

    // The null handle is not valid, and reads no node.
    const PlayableHandle none = Unboxed<PlayableHandle>(CallManaged(ManagedMethod(HandleClass(), "get_Null", 0), nullptr));
    EXPECT_EQ(none.m_Handle, nullptr);
    EXPECT_EQ(none.m_Version, 0u);
    EXPECT_FALSE(IsValid(none));
}

TEST_F(PlayableApiTest, ThePlayableTypeOrWhyThereIsNone)
{
    KavexClass* behaviourClass = CoreModuleClass("PlayableBehaviour", "QuarnEngine.Playables");
    TestPlayableGraph graph;
    ::Playable* scripted = graph->CreatePlayable<::Playable>(kPlayableDataAny);
    // The reported type follows the class of this object, not the native class of the playable.
    scripted->m_BehaviourObject.AcquireStrong(KavexObjectNew(behaviourClass));
    const HPlayable native = scripted->GetHandle();
    const ManagedCallResult type = PlayableType(HandleOf(native));
    ASSERT_EQ(type.exception, "");
    EXPECT_EQ(KavexClassFromSystemType(type.value), behaviourClass);
    // Without a behaviour object: the managed Playable class.
    const ManagedCallResult plain = PlayableType(HandleOf(graph->CreatePlayable<::Playable>(kPlayableDataAny)->GetHandle()));
    ASSERT_EQ(plain.exception, "");
    EXPECT_EQ(KavexClassFromSystemType(plain.value), CoreModuleClass("Playable", "QuarnEngine.Playables"));

    graph->DestroyPlayable(native);
    // The playable is destroyed but its deletion is still pending, which is already enough for the
    // type to be refused.
    const ManagedCallResult stale = PlayableType(HandleOf(native));
    EXPECT_EQ(stale.exception, "ArgumentException");
    EXPECT_EQ(stale.message, "The Playable is invalid. It has either been Disposed or was never created.");

    // Node and version are both zero here, which is what separates the null handle from an invalid
    // one and selects the other exception.
    const ManagedCallResult none = PlayableType(PlayableHandle{nullptr, 0});
    EXPECT_EQ(none.exception, "ArgumentNullException");
    EXPECT_NE(none.message.find("The Playable is null."), std::string::npos) << none.message;

    // A never-made handle with a version but no node is invalid, not null.
    EXPECT_EQ(PlayableType(PlayableHandle{nullptr, 2}).exception, "ArgumentException");
}

// A null handle passes although it is not valid, so code that relies on this check still has to
// deal with a null node afterwards.
TEST_F(PlayableApiTest, TheHandleCheckPassesValidAndNullHandlesAndFillsTheSlotOnlyWhenGiven)
{
    TestPlayableGraph graph;
    const HPlayable live = graph->CreatePlayable<::Playable>(kPlayableDataAny)->GetHandle();
    const HPlayable stale = graph->CreatePlayable<::Playable>(kPlayableDataAny)->GetHandle();
    graph->DestroyPlayable(stale);
    for (const auto& [handle, passes] : {std::pair{live, true}, std::pair{kNullPlayableHandle, true}, std::pair{stale, false}})
    {
        // Starts as null in each round, so a slot that is still null shows that nothing was
        // raised.
        ScriptingExceptionPtr exception = nullptr;
        EXPECT_EQ(CheckPlayableHandle(handle, &exception), passes);
        EXPECT_EQ(exception != nullptr, !passes);
        // The slot is optional: without one, the result is the same and the exception is simply
        // not reported.
        EXPECT_EQ(CheckPlayableHandle(handle, nullptr), passes);
    }
}

TEST_F(PlayableApiTest, PlayablesCompareByTheirHandles)
{
    KavexClass* playableClass = CoreModuleClass("Playable", "QuarnEngine.Playables");
    // A local integer supplies the address, with no graph behind it, so the comparisons have only
    // the pointer and the version to go by.
    int node = 0;
    const PlayableHandle handle{&node, 4};
    const PlayableHandle flagged{&node, 5};
    auto make = [&](KavexClass* klass, PlayableHandle value) {
        // The box is first filled from the outer handle, whatever value is asked for. For the
        // flagged one it starts at version 4, and the constructor has to store 5 for the
        // inequality below to hold.
        KavexObject* boxed = KavexValueBox(klass, &handle);
        CallManaged(ManagedMethod(klass, ".ctor", 1), boxed, {&value});
        return boxed;
    };
    // Each of these types is boxed straight from a PlayableHandle, so each must consist of just
    // that handle.
    for (const auto& [nameSpace, name] : {std::pair{"QuarnEngine.Playables", "Playable"},
                                          std::pair{"QuarnEngine.Experimental.Playables", "CameraPlayable"},
                                          std::pair{"QuarnEngine.Experimental.Playables", "MaterialEffectPlayable"},
                                          std::pair{"QuarnEngine.Experimental.Playables", "TextureMixerPlayable"}})
    {
        KavexClass* klass = CoreModuleClass(name, nameSpace);
        ASSERT_NE(klass, nullptr) << name;
        KavexObject* a = make(klass, handle);
        EXPECT_EQ(Unboxed<PlayableHandle>(CallManaged(ManagedMethod(klass, "GetHandle", 0), a)).m_Version, 4u) << name;
        // The typed Equals takes the other playable by value, so it receives the address inside
        // the box rather than the boxed object.
        EXPECT_TRUE(Unboxed<bool>(CallManaged(ManagedMethod(klass, "Equals", 1), a, {KavexObjectUnbox(make(klass, handle))})))
            << name;
        EXPECT_FALSE(Unboxed<bool>(CallManaged(ManagedMethod(klass, "Equals", 1), a, {KavexObjectUnbox(make(klass, flagged))})))
            << name;
    }
    const Playable none = Unboxed<Playable>(CallManaged(ManagedMethod(playableClass, "get_Null", 0), nullptr));
    EXPECT_EQ(none.m_Handle.m_Handle, nullptr);
    EXPECT_EQ(none.m_Handle.m_Version, 0u);
}

TEST_F(PlayableApiTest, AssetsBuildTheirPlayableUnlessDestroyed)
{
    KavexClass* assetBase = CoreModuleClass("PlayableAsset", "QuarnEngine.Playables");
    ScopedLogCapture quiet;
    KavexObject* asset = CallManaged(ManagedMethod(CoreModuleClass("ScriptableObject"), "CreateInstance", 1), nullptr,
                                     {KavexClassGetSystemType(ExportTestClass("PlainPlayableAsset"))})
                             .value;
    ASSERT_NE(asset, nullptr);
    // Creating the asset must succeed without logging anything.
    EXPECT_EQ(quiet.Count(), 0u);
    PlainPlayableAsset::s_Builds = 0;
    int graphNode = 0;
    // The graph handle is made up as well; the asset only copies its node pointer and never
    // follows it.
    PlayableGraph graph{&graphNode, 2};
    Playable built{};
    KavexMethod* create = ManagedMethod(assetBase, "Internal_CreatePlayable", 4);
    // The managed parameter is itself a pointer to the result, so the call gets the address of a
    // variable that holds that pointer.
    void* address = &built;
    EXPECT_EQ(CallManaged(create, nullptr, {asset, &graph, nullptr, &address}).exception, "");
    EXPECT_EQ(PlainPlayableAsset::s_Builds, 1);
    EXPECT_EQ(built.m_Handle.m_Handle, &graphNode);
    EXPECT_EQ(built.m_Handle.m_Version, 6u);

    // Nothing overridden: an endless duration and no outputs.
    double duration = 0.0;
    void* durationAddress = &duration;
    EXPECT_EQ(CallManaged(ManagedMethod(assetBase, "Internal_GetPlayableAssetDuration", 2), nullptr, {asset, &durationAddress}).exception,
              "");
    EXPECT_TRUE(std::isinf(duration) && duration > 0);
    auto* outputs = static_cast<KavexArray*>(CallManaged(ManagedMethod(assetBase, "OutputsOf", 0), asset).value);
    ASSERT_NE(outputs, nullptr);
    EXPECT_EQ(KavexArrayGetLength(outputs), 0u);
    KavexClass* binding = CoreModuleClass("PlayableBinding", "QuarnEngine.Playables");
    // Compares identity, not contents: an asset without outputs returns the very array that
    // get_None returns, so callers must not treat it as their own.
    EXPECT_EQ(CallManaged(ManagedMethod(binding, "get_None", 0), nullptr).value, outputs);
    EXPECT_TRUE(std::isinf(Unboxed<double>(CallManaged(ManagedMethod(binding, "get_DefaultDuration", 0), nullptr))));
    // A null asset throws when asked for its duration, while creating a playable from one quietly
    // gives the null playable, as the loop below checks.
    EXPECT_EQ(CallManaged(ManagedMethod(assetBase, "Internal_GetPlayableAssetDuration", 2), nullptr, {nullptr, &durationAddress})
                  .exception,
              "NullReferenceException");

    // Destroyed, or none at all: the null playable, no build.
    DestroySingleObject(Scripting::GetCachedPtrFromScriptingWrapper(asset));
    // The managed object outlives its native one; the cleared pointer is what marks it as
    // destroyed.
    ASSERT_EQ(static_cast<QuarnEngine::Object*>(asset)->m_CachedPtr, nullptr);
    for (KavexObject* gone : {asset, static_cast<KavexObject*>(nullptr)})
    {
        // Filled with a node and version 9 beforehand, so the nulls checked below must have been
        // written by the call and cannot be leftovers.
        built = Playable{{&graphNode, 9}};
        EXPECT_EQ(CallManaged(create, nullptr, {gone, &graph, nullptr, &address}).exception, "");
        EXPECT_EQ(built.m_Handle.m_Handle, nullptr);
        EXPECT_EQ(built.m_Handle.m_Version, 0u);
    }
    // Still 1 from the first build, so neither call in the loop reached BuildPlayable.
    EXPECT_EQ(PlainPlayableAsset::s_Builds, 1);
}

TEST_F(PlayableApiTest, BehavioursHaveEmptyCallbacksAndCloneShallowly)
{
    KavexClass* behaviourClass = CoreModuleClass("PlayableBehaviour", "QuarnEngine.Playables");
    KavexClass* callbacks = CoreModuleClass("IPlayableBehaviour", "QuarnEngine.Playables");
    // The callbacks type is an interface, so the last argument asks for interfaces to be included
    // in the search.
    ASSERT_TRUE(KavexClassIsSubclassOf(behaviourClass, callbacks, true));
    KavexObject* behaviour = KavexObjectNew(behaviourClass);
    // Both values are empty, so the callbacks have to run without needing a real playable or
    // frame.
    Playable playable{};
    QuarnEngine::Playables::ScriptFrameInfo frame{};
    // The playable; with the frame information; "ProcessFrame" with the player data too.
    for (const auto& [name, parameters] :
         {std::pair{"OnGraphStart", 1}, std::pair{"OnGraphStop", 1}, std::pair{"OnPlayableCreate", 1}, std::pair{"OnPlayableDestroy", 1},
          std::pair{"OnBehaviourDelay", 2}, std::pair{"OnBehaviourPlay", 2}, std::pair{"OnBehaviourPause", 2},
          std::pair{"PrepareData", 2}, std::pair{"PrepareFrame", 2}, std::pair{"ProcessFrame", 3}})
    {
        KavexMethod* declared = ManagedMethod(callbacks, name, parameters);
        ASSERT_NE(declared, nullptr) << name;
        // Finds the method the object would really run for the interface's declaration, which also
        // proves that each callback is implemented.
        KavexMethod* implemented = KavexObjectGetVirtualMethod(behaviour, declared);
        ASSERT_NE(implemented, nullptr) << name;
        // The number of parameters decides how many arguments are passed; the player data of
        // "ProcessFrame" is null.
        const ManagedCallResult result = parameters == 1   ? CallManaged(implemented, behaviour, {&playable})
                                         : parameters == 2 ? CallManaged(implemented, behaviour, {&playable, &frame})
                                                           : CallManaged(implemented, behaviour, {&playable, &frame, nullptr});
        EXPECT_EQ(result.exception, "") << name;
    }
    KavexObject* copy = CallManaged(ManagedMethod(behaviourClass, "Clone", 0), behaviour).value;
    ASSERT_NE(copy, nullptr);
    // The copy must be a separate object of exactly the same class.
    EXPECT_NE(copy, behaviour);
    EXPECT_EQ(KavexObjectGetClass(copy), behaviourClass);
}
} // namespace
} // namespace ExportTests
