#include <gtest/gtest.h>
#include <regex>
#include <string>
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/Mesh/MeshRenderer.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Misc/AssetReferenceStorage.h"
#include "Runtime/Misc/BatchDelete.h"
#include "Runtime/Misc/GarbageCollectSharedAssets.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Scripting/RegisterAllClasses.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Scripting/SerializableManagedRef.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/Transform.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

// Named: the explicit instantiations of the stand-ins' transfers must stay visible.
namespace UnusedAssetsTests
{
inline constexpr const char kImage[] = "UnusedAssetsTests.dll";
inline constexpr const char kNamespace[] = "UnusedAssetsTests";

// A script whose instance field and static field hold managed references.
struct Keeper : QuarnEngine::KavexBehaviour
{
    KavexObject* m_Held;
    static KavexObject* s_Held;
};
KavexObject* Keeper::s_Held = nullptr;

Type gTextureType;
Type gHostType;

// An asset that holds no references.
class StandInTexture final : public NamedObject
{
public:
    StandInTexture(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    static const Type* GetClassType() { return &gTextureType; }
    const Type* GetType() const override { return &gTextureType; }
};


std::vector<std::string> gEvents;

// A host whose managed reference records that it was asked to let go, and
// whether the object was still registered then.
class RecordingReference final : public SerializableManagedRef
{
public:
    // Looks the host up by its ID and compares addresses, which shows whether the host was still
    // registered at the moment of the call.
    bool WillUnload(Object& host) override
    {
        gEvents.push_back(std::string("will unload, registered ") + (Object::IDToPointer(host.GetInstanceID()) == &host ? "yes" : "no"));
        return false;
    }
};

// The reference is a member, so it lives exactly as long as the host. The destructor logs its own
// event, which lets a test compare its order with that of WillUnload.
class StandInHost final : public NamedObject, public IManagedObjectHost
{
public:
    StandInHost(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
    ~StandInHost() override { gEvents.push_back("destroyed"); }
    static const Type* GetClassType() { return &gHostType; }
    const Type* GetType() const override { return &gHostType; }
    SerializableManagedRef* GetManagedReference() override { return &m_Reference; }

private:
    RecordingReference m_Reference;
};
} // namespace UnusedAssetsTests

using namespace UnusedAssetsTests;
using ManagedBehaviour = QuarnEngine::KavexBehaviour;

// Makes the native struct available as a managed class with both of its fields. Image, namespace
// and class name have to match what AddKeeper passes to the script.
KX_CLASS(kImage, kNamespace, "Keeper", Keeper, ManagedBehaviour)
    KX_FIELD(m_Held)
    KX_STATIC(s_Held)
KX_END()

namespace
{
std::vector<uint32_t> gUnloadBatches;
void RecordUnloadBatch(uint32_t count) { gUnloadBatches.push_back(count); }

class UnusedAssetsTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        ResetScriptingClassesTablesForTests();
        m_Manager = StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {kImage, 0}});
        // The playing state is global, so the old value is saved here and put back in TearDown.
        m_WasPlaying = IsWorldPlaying();
        SetIsWorldPlaying(true);
        gEvents.clear();
        gUnloadBatches.clear();
        SetBatchEndedHookForTests(&RecordUnloadBatch);
    }
    void TearDown() override
    {
        SetBatchEndedHookForTests(nullptr);
        ShutdownBatchDeleteObjects();
        // A static field outlives the test. Clearing it stops the wrapper of a destroyed object
        // from staying reachable in the next one.
        Keeper::s_Held = nullptr;
        SetIsWorldPlaying(m_WasPlaying);
        IManagedObjectHost::UnregisterInterface(&gHostType);
        ObjectModelTest::TearDown();
        ResetScriptingClassesTablesForTests();
    }
    void RegisterTestClasses() override
    {
        // The array is static because the registration stores a pointer to it, which must not
        // refer to a local that is gone after this function returns. The attribute marks the
        // texture type as holding no references.
        static const TypeAttribute kLeaf[] = {{&kHoldsNoReferencesAttribute, nullptr}};
        TypeRegistrationDesc texture =
            MakeTypeRegistration(&gTextureType, NamedObject::GetClassType(), "StandInTexture", "", 5220, sizeof(StandInTexture), false);
        texture.init.factory = &ProduceObjectOfClass<StandInTexture>;
        texture.init.attributes = kLeaf;
        texture.init.attributeCount = 1;
        RegisterRuntimeType(texture);
        TypeRegistrationDesc host =
            MakeTypeRegistration(&gHostType, NamedObject::GetClassType(), "StandInHost", "", 5221, sizeof(StandInHost), false);
        host.init.factory = &ProduceObjectOfClass<StandInHost>;
        RegisterRuntimeType(host);
        // The cast goes through StandInHost so that the compiler adjusts the pointer to the second
        // base class. Reinterpreting the Object address would give a wrong interface pointer.
        IManagedObjectHost::RegisterInterface(&gHostType, [](Object& object) -> IManagedObjectHost* { return static_cast<StandInHost*>(&object); });
    }

    template <class T>
    static T* NewAsset(bool persistent = true)
    {
        T* object = NewRegisteredObject<T>();
        object->SetIsPersistent(persistent);
        return object;
    }

    // A game object with a transform and a renderer, in the scene or (as a
    // prefab of an asset file) persistent.
    static MeshRenderer* MakeRendererObject(bool persistent)
    {
        GameObject* gameObject = NewRegisteredObject<GameObject>();
        gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
        MeshRenderer* renderer = NewRegisteredObject<MeshRenderer>();
        gameObject->AddComponentInternal(renderer);
        if (persistent)
        {
            // Persistence is a flag of each single object, so marking the game object is not
            // enough and its components are marked one by one.
            gameObject->SetIsPersistent(true);
            for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
                gameObject->GetComponentAtIndex(i).SetIsPersistent(true);
        }
        else
        {
            gameObject->SetSelfActive(true);
        }
        return renderer;
    }

    // Sets up the script first, with its names filled in, awakened and entered in the manager's
    // list, and then links a new behaviour to it. The behaviour joins its game object before it
    // gets the script.
    KavexBehaviour* AddKeeper(GameObject& gameObject)
    {
        KavexScript* script = NewRegisteredObject<KavexScript>();
        script->Init(core::string(), core::string("Keeper"), core::string(kNamespace), core::string(kImage));
        script->AwakeFromLoad(0);
        RegisterScript(m_Manager->GetScriptList(), script);
        KavexBehaviour* behaviour = NewRegisteredObject<KavexBehaviour>();
        gameObject.AddComponentInternal(behaviour);
        behaviour->SetScript(script);
        return behaviour;
    }

    // Works from the ID alone, so it can be asked about an object that has already been deleted.
    static bool Alive(int32_t instanceID) { return Object::IDToPointer(instanceID) != nullptr; }

    KavexManager* m_Manager = nullptr;
    bool m_WasPlaying = false;
};

TEST_F(UnusedAssetsTest, WhatTheScenesAndFlaggedAssetsReachStaysAndTheRestGoes)
{
    MeshRenderer* renderer = MakeRendererObject(false);
    // The material's shader and saved textures are its references.
    Material* material = NewAsset<Material>();
    Shader* shader = NewAsset<Shader>();
    StandInTexture* texture = NewAsset<StandInTexture>();
    StandInTexture* batchRoot = NewAsset<StandInTexture>();
    // The renderer's materials are its references; its static batch root is not.
    renderer->SetMaterialCount(1);
    renderer->SetMaterial(material->GetInstanceID(), 0);
    // A static batch root does not count as a reference, so this asset is expected to go although
    // the renderer names it.
    renderer->SetStaticBatchRoot(PPtr<Transform>::FromInstanceID(batchRoot->GetInstanceID()));
    material->SetShader(shader);
    material->AddSavedTexture(PropertyIDFromName("_MainTex"), texture->GetInstanceID());

    Material* flagged = NewAsset<Material>();
    // Nothing refers to this material. Its hide flags alone keep it, and it in turn keeps the
    // shader set on it.
    flagged->SetHideFlags(32);
    Shader* flaggedShader = NewAsset<Shader>();
    flagged->SetShader(flaggedShader);
    StandInTexture* unreferencedAsset = NewAsset<StandInTexture>();
    StandInTexture* unreferencedMade = NewAsset<StandInTexture>(false);

    const std::vector<int32_t> kept = {renderer->GetInstanceID(), material->GetInstanceID(), shader->GetInstanceID(),
                                       texture->GetInstanceID(), flagged->GetInstanceID(), flaggedShader->GetInstanceID(),
                                       renderer->GetGameObjectPtr()->GetInstanceID()};
    const std::vector<int32_t> gone = {batchRoot->GetInstanceID(), unreferencedAsset->GetInstanceID(), unreferencedMade->GetInstanceID()};
    // Counted after all objects exist. The three IDs in gone are the whole difference, so the log
    // must report this number minus 3.
    const uint64_t before = Object::GetLoadedObjectCount();
    ScopedConsoleCapture console;
    ScopedLogCapture log;
    GarbageCollectSharedAssets(true, false);
    for (int32_t id : kept)
        EXPECT_TRUE(Alive(id)) << id;
    for (int32_t id : gone)
        EXPECT_FALSE(Alive(id)) << id;
    EXPECT_EQ(log.Count(), 0u);

    const std::string expectedFirst = "\nUnloading 3 unused Assets to reduce memory usage. Loaded Objects now: " +
                                      std::to_string(before - 3) + ".\n";
    const std::string text = console.Text();
    // Fatal on purpose, because the substr below would throw if the text were shorter than the
    // expected first part.
    ASSERT_EQ(text.compare(0, expectedFirst.size(), expectedFirst), 0) << text;
    // Timings differ from run to run, so just the layout is checked: six decimals each, and two
    // spaces before DeleteObjects. regex_match must consume the whole remaining text.
    const std::regex second(R"(Total: \d+\.\d{6} ms \(FindLiveObjects: \d+\.\d{6} ms CreateObjectMapping: \d+\.\d{6} ms )"
                            R"(MarkObjects: \d+\.\d{6} ms  DeleteObjects: \d+\.\d{6} ms\)\n\n)");
    EXPECT_TRUE(std::regex_match(text.substr(expectedFirst.size()), second)) << text;
}

TEST_F(UnusedAssetsTest, ScriptReferencesKeepWhatTheyReachOnlyWhenTheyAreWalked)
{
    GameObject* holder = NewRegisteredObject<GameObject>();
    holder->AddComponentInternal(NewRegisteredObject<Transform>());
    KavexBehaviour* keeper = AddKeeper(*holder);
    holder->SetSelfActive(true);
    ASSERT_NE(keeper->GetInstance(), nullptr);
    StandInTexture* made = NewAsset<StandInTexture>(false);
    MeshRenderer* prefabRenderer = MakeRendererObject(true);
    GameObject* prefab = prefabRenderer->GetGameObjectPtr();
    // The static field holds the prefab's game object alone, so its transform and renderer survive
    // by being reached through it. The instance field below holds the texture, which covers both
    // kinds of field.
    Keeper::s_Held = Scripting::ScriptingWrapperFor(prefab);
    Scripting::GCWriteBarrier(&static_cast<Keeper*>(keeper->GetInstance())->m_Held, Scripting::ScriptingWrapperFor(made));
    // Component 0 is the Transform, which MakeRendererObject adds before the renderer.
    const std::vector<int32_t> reached = {made->GetInstanceID(), prefab->GetInstanceID(), prefab->GetComponentAtIndex(0).GetInstanceID(),
                                          prefabRenderer->GetInstanceID()};

    ScopedConsoleCapture console;
    GarbageCollectSharedAssets(true, false);
    for (int32_t id : reached)
        EXPECT_TRUE(Alive(id)) << id;
    EXPECT_TRUE(Alive(keeper->GetInstanceID()));

    // Without the walk the managed fields are not seen.
    GarbageCollectSharedAssets(false, false);
    for (int32_t id : reached)
        EXPECT_FALSE(Alive(id)) << id;
    // The behaviour sits on an active scene object, so it stays without the walk. What its fields
    // held is gone.
    EXPECT_TRUE(Alive(keeper->GetInstanceID()));
}

TEST_F(UnusedAssetsTest, SixHundredUnusedAssetsGoInBatchesOf256And256And88)
{
    CreateBatchDeleteObjects();
    std::vector<int32_t> ids;
    // With batches of at most 256, 600 objects give 256 + 256 = 512, and 600 - 512 = 88 remain for
    // the last one.
    for (int i = 0; i < 600; ++i)
        ids.push_back(NewAsset<StandInTexture>()->GetInstanceID());
    ScopedConsoleCapture console;
    GarbageCollectSharedAssets(true, false);
    EXPECT_EQ(gUnloadBatches, (std::vector<uint32_t>{256, 256, 88}));
    for (int32_t id : ids)
        EXPECT_FALSE(Alive(id));
}

// The callback is a plain function without user data, so the test exchanges IDs with it through
// these globals.
int32_t gHeldByModule = 0;
int32_t gLoadedWhileMarking = 0;
void MarkAndLoad(GenericSlowGarbageCollector& collector)
{
    collector.MarkInstanceIDAsUsed(gHeldByModule);
    // Creates an object in the middle of marking, which is the situation the collector has to
    // report.
    gLoadedWhileMarking = NewRegisteredObject<StandInTexture>()->GetInstanceID();
}

TEST_F(UnusedAssetsTest, ModulesMarkThroughTheCollectorHostsLetGoFirstAndALoadWhileMarkingIsReported)
{
    gHeldByModule = NewAsset<StandInTexture>()->GetInstanceID();
    // Nothing refers to the host, so it is deleted and both of its events are recorded.
    const int32_t host = NewAsset<StandInHost>()->GetInstanceID();
    GlobalCallbacks::Get().collectUsedObjectsForUnload.Register(&MarkAndLoad);
    ScopedConsoleCapture console;
    ScopedLogCapture log;
    GarbageCollectSharedAssets(true, false);
    // The callback list is global. Left registered, the callback would also create an object in
    // later collections.
    GlobalCallbacks::Get().collectUsedObjectsForUnload.Unregister(&MarkAndLoad);

    // Stops the test unless there is exactly one message, since entry 0 is read next.
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_EQ(log.Entry(0).message, "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or crashes.");
    EXPECT_EQ(log.Entry(0).file, "Runtime/Misc/GarbageCollectSharedAssets");
    EXPECT_TRUE(Alive(gHeldByModule));
    EXPECT_TRUE(Alive(gLoadedWhileMarking)) << "an object without an entry is neither marked nor deleted";
    EXPECT_FALSE(Alive(host));
    EXPECT_EQ(gEvents, (std::vector<std::string>{"will unload, registered yes", "destroyed"}));
}
TEST_F(UnusedAssetsTest, CountedReferencesKeepTheirAssetsUntilTheLastHandleGoes)
{
    // The counts are kept in static storage, so leftovers from elsewhere would spoil the entry
    // count checked below.
    AssetReferenceStorage::ResetForTests();
    const int32_t held = NewAsset<StandInTexture>()->GetInstanceID();
    const int32_t loose = NewAsset<StandInTexture>()->GetInstanceID();
    ScopedConsoleCapture console;
    {
        AssetReferenceHandle first(held);
        {
            AssetReferenceHandle second(held);
            // A handle without an asset must not change the count, which stays at 2 for the two
            // handles on the same ID.
            AssetReferenceHandle empty;
            EXPECT_EQ(AssetReferenceStorage::GetCount(held), 2u);
        }
        EXPECT_EQ(AssetReferenceStorage::GetCount(held), 1u);
        // Runs without the managed walk and with one handle left, so a count of 1 is what keeps
        // the held asset while the loose one goes.
        GarbageCollectSharedAssets(false, false);
        EXPECT_TRUE(Alive(held));
        EXPECT_FALSE(Alive(loose));
    }
    EXPECT_EQ(AssetReferenceStorage::GetCount(held), 0u);
    EXPECT_EQ(AssetReferenceStorage::GetEntryCount(), 0u) << "the entry goes with its last reference";
    // Releases an ID that no longer has an entry. This must not bring the entry back or wrap the
    // count around, and the collection after it still has to delete the asset.
    AssetReferenceStorage::Release(held);
    GarbageCollectSharedAssets(false, false);
    EXPECT_FALSE(Alive(held));
}
} // namespace
