// Script components from a serialized file to their calls: two game objects
// with a script component each, stored beside their script assets with the
// writer the persistent-manager tests use, are loaded through the persistent
// manager and driven as the player loop drives them.
#include <gtest/gtest.h>
#include <unistd.h>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/BaseBehaviourManager.h"
#include "Runtime/Scripting/DelayedCallManager.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/ManagedWrapperConversions.h"
#include "Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TransferScriptingObject.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/SerializedFileScript.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeCache.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Runtime/Kavex/KavexTestClasses.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/BinaryFieldTestClasses.h"
#include "tests/Runtime/Kavex/SerializationBackend_DirectMemoryAccess/TreeAndTolerantTestClasses.h"
#include "tests/Support/KavexManagerTestSupport.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/StoredScene.h"
#include "tools/ContentBuilder/ObjectFields.h"

namespace KavexEndToEnd
{
// Runs after Lifecycle in every pass; records with its own prefix.
struct Follower : QuarnEngine::KavexBehaviour
{
    void Start() { gScriptCalls.push_back("Follower.Start"); }
    void Update() { gScriptCalls.push_back("Follower.Update"); }
    void FixedUpdate() { gScriptCalls.push_back("Follower.FixedUpdate"); }
    void LateUpdate() { gScriptCalls.push_back("Follower.LateUpdate"); }
};
} // namespace KavexEndToEnd

// Registers the class in the test image with its four messages. It has neither Awake nor OnEnable,
// so loading the scene records the leader's calls alone.
KX_CLASS(KavexTests::kImage, "KavexEndToEnd", "Follower", KavexEndToEnd::Follower, QuarnEngine::KavexBehaviour)
    KX_METHOD(Start)
    KX_METHOD(Update)
    KX_METHOD(FixedUpdate)
    KX_METHOD(LateUpdate)
KX_END()

namespace
{
using Calls = std::vector<std::string>;
// The name the persistent manager knows the file by; WriteSceneFile maps it to the real path in
// the test's folder.
constexpr const char* kFileName = "level0";

// Path ids of the written file.
enum : int64_t
{
    // These ids hold within the file only. Loading gives the objects instance ids, and IDOf
    // translates from one to the other.
    kLifecycleScript = 1,
    kFollowerScript = 2,
    kLeaderObject = 3,
    kLeaderTransform = 4,
    kLeaderBehaviour = 5,
    kFollowerObject = 6,
    kFollowerTransform = 7,
    kFollowerBehaviour = 8,
};

// Loads a file as a scene does: every object read as not persistent, then integrated.
class ScenePersistentManager : public PathNamePersistentManager
{
public:
    ScenePersistentManager() : PathNamePersistentManager(kMemManager) {}
    // Returns true when the load failed, so callers must test for false; the fixture's function of
    // the same name turns the meaning round. Afterwards instanceIDs[i] belongs to pathIDs[i].
    bool LoadScene(const char* path, const std::vector<int64_t>& pathIDs, std::vector<int32_t>& instanceIDs)
    {
        // Sized before the call because the loader gets a bare pointer and a count. An object that
        // gets no id keeps 0.
        instanceIDs.assign(pathIDs.size(), 0);
        LoadProgress progress;
        const bool failed = LoadFileCompletelyThreaded(path, pathIDs.data(), instanceIDs.data(), static_cast<int64_t>(pathIDs.size()),
                                                       kLoadWithIDBlock, &progress);
        // Awake and OnEnable reach the scripts during this step, so the loaded components are
        // ready for the startup pass when it returns. It runs after a failed read as well.
        IntegrateAllObjects();
        return failed;
    }
};

// Carries a scene from memory to its calls: WriteScene stores it and maps the file name, LoadScene
// reads it and records the instance ids, and IDOf and Behaviour find the loaded objects by their
// path ids. The tests then run the delayed calls and the behaviour managers by hand.
class ScriptComponentEndToEndTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ObjectModelTest::SetUp();
        // Type 2, as the player lists the core module: engine classes find their wrappers' classes there.
        m_Scripting = StartKavexManagerForTests({{"QuarnEngine.dll", 0}, {"QuarnEngine.CoreModule.dll", 2}, {KavexTests::kImage, 0}});
        m_Delayed = NewRegisteredObject<DelayedCallManager>();
        SetManagerAtIndex(kManagerDelayedCallManager, m_Delayed);
        gScriptCalls.clear();
        // The mode is a static of the script class and outlasts a test. It is set back on both
        // sides so that one test's throwing Update does not reach another.
        KavexTests::Lifecycle::s_Mode = KavexTests::Lifecycle::kNormal;

        // mkdtemp writes the name it chose over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/script-e2e-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        m_Manager = std::make_unique<ScenePersistentManager>();
        // The global takes a bare pointer; the fixture stays the owner and has to clear the global
        // before it destroys the manager.
        SetPersistentManager(m_Manager.get());
    }
    void TearDown() override
    {
        KavexTests::Lifecycle::s_Mode = KavexTests::Lifecycle::kNormal;
        SetManagerAtIndex(kManagerDelayedCallManager, nullptr);
        // The order counts. The base fixture tears down while the persistent manager is still set;
        // then the global pointer is cleared, and only then is the manager destroyed, so the
        // global never points at a dead one. The folder goes last, after the manager that read
        // from it.
        ObjectModelTest::TearDown();
        SetPersistentManager(nullptr);
        m_Manager.reset();
        std::filesystem::remove_all(m_Folder);
        gScriptCalls.clear();
    }

    // Lifecycle (order -5) leads, Follower (order 10) follows, whatever the file order.
    void WriteScene()
    {
        // Declared outside the inner scope: the StoredScene is gone before the file is written and
        // loaded, and only the bytes carry over.
        std::vector<uint8_t> bytes;
        {
            StoredScene scene;
            const KavexScript* lifecycle = scene.AddScript(kLifecycleScript, KavexTests::kImage, "KavexTests", "Lifecycle", -5);
            const KavexScript* follower = scene.AddScript(kFollowerScript, KavexTests::kImage, "KavexEndToEnd", "Follower", 10);
            scene.AddScriptedObject(kFollowerObject, kFollowerTransform, kFollowerBehaviour, *follower);
            scene.AddScriptedObject(kLeaderObject, kLeaderTransform, kLeaderBehaviour, *lifecycle);
            bytes = scene.Write();
        }
        WriteSceneFile(bytes);
    }
    void WriteSceneFile(const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_Folder + "/" + kFileName;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Closed before the name is mapped, so that the whole content has left the stream's buffer
        // by the time the manager opens the file.
        out.close();
        m_Manager->SetPathRemap(kFileName, path.c_str());
    }

    // True means success here, the reverse of the manager's function. The ids are recorded either
    // way.
    bool LoadScene()
    {
        const std::vector<int64_t> pathIDs = {kLifecycleScript,  kFollowerScript, kLeaderObject,      kLeaderTransform,
                                              kLeaderBehaviour, kFollowerObject, kFollowerTransform, kFollowerBehaviour};
        std::vector<int32_t> ids;
        const bool failed = m_Manager->LoadScene(kFileName, pathIDs, ids);
        for (size_t i = 0; i < pathIDs.size(); ++i)
            m_IDs[pathIDs[i]] = ids[i];
        return !failed;
    }
    // Ids recorded by a scene load come first. Before a load the persistent manager is asked, so a
    // test can name an object of the file that has not been read yet.
    int32_t IDOf(int64_t pathID)
    {
        auto it = m_IDs.find(pathID);
        return it != m_IDs.end() ? it->second : m_Manager->GetInstanceIDFromPathAndLocalID(kFileName, pathID);
    }
    // Null when nothing is loaded under the id or when the object is no script component; the cast
    // passes a null pointer through.
    KavexBehaviour* Behaviour(int64_t pathID) { return dynamic_cast<KavexBehaviour*>(Object::IDToPointer(IDOf(pathID))); }

    KavexManager* m_Scripting = nullptr;
    DelayedCallManager* m_Delayed = nullptr;
    std::string m_Folder;
    std::unique_ptr<ScenePersistentManager> m_Manager;
    // Path id to instance id, as given by the latest load that recorded them.
    std::map<int64_t, int32_t> m_IDs;
};

TEST_F(ScriptComponentEndToEndTest, LoadedComponentsRunTheirLifecycleInExecutionOrder)
{
    WriteScene();
    // Open during the load, so a warning or error from reading the scripts or the components shows
    // in the count below.
    ScopedLogCapture capture;
    ASSERT_TRUE(LoadScene());
    KavexBehaviour* leader = Behaviour(kLeaderBehaviour);
    KavexBehaviour* follower = Behaviour(kFollowerBehaviour);
    ASSERT_NE(leader, nullptr);
    ASSERT_NE(follower, nullptr);
    ASSERT_NE(leader->GetInstance(), nullptr);
    ASSERT_NE(follower->GetInstance(), nullptr);
    EXPECT_EQ(leader->GetScriptRef().GetScriptInstanceID(), IDOf(kLifecycleScript));
    EXPECT_EQ(follower->GetScriptRef().GetScriptInstanceID(), IDOf(kFollowerScript));
    EXPECT_EQ(capture.Count(), 0u) << (capture.Count() ? capture.Entry(0).message : std::string());
    ASSERT_NE(leader->GetGameObjectPtr(), nullptr);
    // The transform and the script component.
    EXPECT_EQ(leader->GetGameObjectPtr()->GetComponentCount(), 2);
    EXPECT_TRUE(leader->GetGameObjectPtr()->IsActive());

    // Awake and the enables while the file is integrated; Start waits.
    EXPECT_EQ(gScriptCalls, (Calls{"Awake", "OnEnableINTERNAL", "OnEnable"}));
    EXPECT_FALSE(leader->DidStart());

    gScriptCalls.clear();
    // Delivers what loading left waiting. Three calls are due: Main and Start of the leader and
    // Start of the follower.
    RunDelayedCallPass(kDelayedStartupPass);
    EXPECT_EQ(gScriptCalls.size(), 3u);
    // Gives the position of the first such call, or the size of the record, 3 here, when it is
    // absent. A missing Main would give 3 and fail the first comparison. Follower.Start below 3
    // says only that it was called; its place among the three is left open.
    const auto at = [](const char* call) { return std::find(gScriptCalls.begin(), gScriptCalls.end(), call) - gScriptCalls.begin(); };
    EXPECT_LT(at("Main"), at("Start"));
    EXPECT_LT(at("Follower.Start"), 3);

    gScriptCalls.clear();
    // One frame by hand: fixed, normal and late update. In each manager order -5 runs before order
    // 10 although the file stores the follower first, which makes three pairs and six calls.
    GetFixedBehaviourManager().Update();
    GetBehaviourManager().Update();
    GetLateBehaviourManager().Update();
    EXPECT_EQ(gScriptCalls, (Calls{"FixedUpdate", "Follower.FixedUpdate", "Update", "Follower.Update", "LateUpdate", "Follower.LateUpdate"}));
    EXPECT_TRUE(leader->DidStart());
    EXPECT_TRUE(follower->DidStart());
}

TEST_F(ScriptComponentEndToEndTest, AnUpdateThatThrowsIsLoggedWithItsComponentAndTheFrameGoesOn)
{
    WriteScene();
    ASSERT_TRUE(LoadScene());
    // Startup has to be over before the record is cleared, or its calls could mix with the Update
    // calls compared below.
    RunDelayedCallPass(kDelayedStartupPass);
    gScriptCalls.clear();
    // Set only now, so that loading and starting run normally and the one failure comes from
    // Update.
    KavexTests::Lifecycle::s_Mode = KavexTests::Lifecycle::kUpdateThrows;
    ScopedLogCapture capture;
    GetBehaviourManager().Update();
    // The leader's call is on record although it throws, and the exception ends that call alone:
    // the follower still gets its Update in the same frame.
    EXPECT_EQ(gScriptCalls, (Calls{"Update", "Follower.Update"}));
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_NE(capture.Entry(0).message.find("Update failed"), std::string::npos) << capture.Entry(0).message;
    EXPECT_EQ(capture.Entry(0).instanceID, IDOf(kLeaderBehaviour));
    // The throwing component stays in its list for the next frame.
    gScriptCalls.clear();
    GetBehaviourManager().Update();
    EXPECT_EQ(gScriptCalls, (Calls{"Update", "Follower.Update"}));
}

// A component produced before its data is read (only referred to) already
// names the stored script and holds the instance of its class.
TEST_F(ScriptComponentEndToEndTest, AProducedComponentGetsItsScriptAndInstanceBeforeItsDataIsRead)
{
    WriteScene();
    // An instance can be built before the component's data is read only if the script is already
    // in memory, so the script is loaded first. The follower's script is left out below to show
    // the other case.
    Object* script = m_Manager->LoadObject(IDOf(kLifecycleScript));
    ASSERT_NE(script, nullptr);
    // Gives an object for the id without reading its data, which is why the game object is still
    // null while the script id is already known.
    Object* produced = m_Manager->FindOrProduceObject(IDOf(kLeaderBehaviour), kPersistentLockNone);
    ASSERT_NE(produced, nullptr);
    KavexBehaviour* behaviour = dynamic_cast<KavexBehaviour*>(produced);
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetGameObjectPtr(), nullptr) << "not read yet";
    EXPECT_EQ(behaviour->GetScriptRef().GetScriptInstanceID(), IDOf(kLifecycleScript));
    // The free function that asks a host for its script id must agree with the reference itself.
    EXPECT_EQ(GetHostScriptInstanceID(*behaviour), IDOf(kLifecycleScript));
    EXPECT_NE(behaviour->GetInstance(), nullptr);
    EXPECT_TRUE(gScriptCalls.empty()) << "no message before the load completes";

    // Its script not loaded yet: the id is recorded, the instance waits for the read.
    Object* other = m_Manager->FindOrProduceObject(IDOf(kFollowerBehaviour), kPersistentLockNone);
    KavexBehaviour* waiting = dynamic_cast<KavexBehaviour*>(other);
    ASSERT_NE(waiting, nullptr);
    EXPECT_EQ(waiting->GetScriptRef().GetScriptInstanceID(), IDOf(kFollowerScript));
    EXPECT_EQ(waiting->GetInstance(), nullptr);

    // Reading them completes both.
    ASSERT_FALSE(m_Manager->LoadFileCompletely(kFileName));
    EXPECT_NE(Behaviour(kFollowerBehaviour)->GetInstance(), nullptr);
    // The load filled the object produced earlier and made no second one, so a pointer taken
    // before the load still names the component.
    EXPECT_EQ(Behaviour(kLeaderBehaviour), behaviour);
}

// A script stored after the component that names it, in the same file, is
// read before the component: the component builds its instance before its
// fields are read, while the world plays, whether the scene is loaded or the
// component alone.
TEST_F(ScriptComponentEndToEndTest, AComponentStoredBeforeItsScriptGetsItsInstance)
{
    // Lies past the ids of the shared enum. The scene load below lists it last as well, so the
    // request does not name the script before the component either.
    constexpr int64_t kLaterScript = 9;
    const bool wasPlaying = IsWorldPlaying();
    // While the world plays, a component built without its class would log a missing-script
    // warning; the empty capture below rules that out.
    SetIsWorldPlaying(true);
    for (const bool wholeScene : {true, false})
    {
        SCOPED_TRACE(wholeScene ? "the scene" : "the component alone");
        std::vector<uint8_t> bytes;
        {
            StoredScene scene;
            KavexScript* script = scene.AddScript(kLaterScript, KavexTests::kImage, "FieldTests", "WalkLeaf", 0);
            // Awoken here, unlike the scripts in WriteScene, because the stored component needs a
            // real instance whose field can be filled before writing.
            script->AwakeFromLoad(0);
            scene.AddScriptedObject(kLeaderObject, kLeaderTransform, kLeaderBehaviour, *script);
            KavexBehaviour* stored = scene.Get<KavexBehaviour>(kLeaderBehaviour);
            // SetScript with an id that is already held only reports. Clearing the id first makes
            // the next line a new assignment, which builds the instance.
            stored->GetScriptRef().ScriptInstanceIDForTransfer() = 0;
            stored->SetScript(script);
            ASSERT_NE(stored->GetInstance(), nullptr);
            // The cast holds only because the script's class is WalkLeaf. The value 4 differs from
            // a zeroed field, so a field that was never read would be noticed.
            reinterpret_cast<FieldSerializationTests::WalkLeaf*>(stored->GetInstance())->m_LeafValue = 4;
            bytes = scene.Write();
        }
        WriteSceneFile(bytes);
        // Opened after the file is written, so it counts the messages of the load and not those of
        // preparing the scene.
        ScopedLogCapture capture;
        std::vector<int32_t> ids;
        KavexBehaviour* loaded = nullptr;
        if (wholeScene)
        {
            // False is success here. The ids come back in the order of this list, so ids[2] is the
            // component.
            ASSERT_FALSE(m_Manager->LoadScene(kFileName, {kLeaderObject, kLeaderTransform, kLeaderBehaviour, kLaterScript}, ids));
            loaded = dynamic_cast<KavexBehaviour*>(Object::IDToPointer(ids[2]));
        }
        else
        {
            // Nothing but the component is asked for, so its own load has to bring in the script
            // before the fields are read.
            loaded = dynamic_cast<KavexBehaviour*>(m_Manager->LoadObject(m_Manager->GetInstanceIDFromPathAndLocalID(kFileName, kLeaderBehaviour)));
            // In this branch the list serves only the clean-up below: the component and the script
            // it brought in.
            ids.push_back(loaded ? loaded->GetInstanceID() : 0);
            ids.push_back(m_Manager->GetInstanceIDFromPathAndLocalID(kFileName, kLaterScript));
        }
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded->GetInstance(), nullptr);
        EXPECT_EQ(reinterpret_cast<const FieldSerializationTests::WalkLeaf*>(loaded->GetInstance())->m_LeafValue, 4);
        EXPECT_EQ(capture.Count(), 0u) << (capture.Count() ? capture.Entry(0).message : std::string());
        // Objects and stream are released before the next pass, which writes a new file under the
        // same name with the same path ids.
        for (int32_t id : ids)
            DestroySingleObject(Object::IDToPointer(id));
        m_Manager->UnloadStream(kFileName);
    }
    SetIsWorldPlaying(wasPlaying);
}

// The script text of a mismatched script component, beside the other three messages.
TEST_F(ScriptComponentEndToEndTest, MismatchedSizesNameTheScriptWhenItIsLoaded)
{
    // Init alone gives the names the text needs; the script is neither awoken nor put in a
    // manager's list.
    KavexScript* script = NewRegisteredObject<KavexScript>();
    script->Init(core::string(), core::string("Lifecycle"), core::string("KavexTests"), core::string(KavexTests::kImage));
    KavexBehaviour* named = NewRegisteredObject<KavexBehaviour>();
    // Sets the id alone and builds nothing, so the component knows its script but has no instance.
    // That is enough for the report to name the script.
    named->GetScriptRef().ScriptInstanceIDForTransfer() = script->GetInstanceID();
    KavexBehaviour* unnamed = NewRegisteredObject<KavexBehaviour>();
    KavexBehaviour* dangling = NewRegisteredObject<KavexBehaviour>();
    // A script id that resolves to something other than a script.
    dangling->GetScriptRef().ScriptInstanceIDForTransfer() = unnamed->GetInstanceID();
    Type noFactory{};
    // The report falls back on this number; the class name set on the next line does not appear in
    // the expected text.
    noFactory.persistentTypeID = 4321;
    noFactory.className = "Unlisted";

    // The placeholder is the one part that depends on the script: a guess at its name, or the
    // words that it is unknown.
    const char* const kScripted = "A scripted object (%s) has a different serialization layout when loading. (Read 12 bytes but expected "
                                  "16 bytes)\nDid you #ifdef QUARN_EDITOR a section of your serialized properties in any of your scripts?";
    struct Case
    {
        const Type* type;
        Object* object;
        std::string message;
    };
    // The type chooses the message, and the object adds to it only for script components. A
    // missing object, an empty reference and an id that names no script all give the same words.
    const Case cases[] = {
        {nullptr, nullptr, "Mismatched serialization in an unknown class. (Read 12 bytes but expected 16 bytes)"},
        {KavexBehaviour::GetClassType(), named, Format(kScripted, "probably KavexTests.Lifecycle?").c_str()},
        {KavexBehaviour::GetClassType(), unnamed, Format(kScripted, "script unknown or not yet loaded").c_str()},
        {KavexBehaviour::GetClassType(), dangling, Format(kScripted, "script unknown or not yet loaded").c_str()},
        {KavexBehaviour::GetClassType(), nullptr, Format(kScripted, "script unknown or not yet loaded").c_str()},
        {Transform::GetClassType(), nullptr, "Mismatched serialization in the builtin class 'Transform'. (Read 12 bytes but expected 16 bytes)"},
        {&noFactory, nullptr, "Mismatched serialization in the unknown class with type id '4321'. (Read 12 bytes but expected 16 bytes)"},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        // The expected size goes in before the size read: 16 and 12 become "Read 12 bytes but
        // expected 16 bytes".
        ReportMismatchedSize(c.type, 16, 12, c.object);
        ASSERT_EQ(capture.Count(), 1u) << c.message;
        EXPECT_EQ(capture.Entry(0).message, c.message);
        EXPECT_EQ(capture.Entry(0).logType, LogType::Error);
    }
}

// A component stored with the layout its script has now loads by the binary
// path; one stored with another layout (a script whose fields changed order)
// by name through the tolerant reader.
TEST_F(ScriptComponentEndToEndTest, ComponentFieldsLoadThroughTheStoredLayoutOfTheirScript)
{
    // Both passes must end with the same field values; they differ in the class that wrote the
    // data and so in the reader that is used.
    for (const bool otherLayout : {false, true})
    {
        SCOPED_TRACE(otherLayout ? "another layout" : "the running layout");
        std::vector<uint8_t> bytes;
        {
            StoredScene scene;
            KavexScript* script = scene.AddScript(kLifecycleScript, KavexTests::kImage, "FieldTests", otherLayout ? "SwappedWalk" : "WalkLeaf", 0);
            script->AwakeFromLoad(0);
            scene.AddScriptedObject(kLeaderObject, kLeaderTransform, kLeaderBehaviour, *script);
            KavexBehaviour* stored = scene.Get<KavexBehaviour>(kLeaderBehaviour);
            stored->GetScriptRef().ScriptInstanceIDForTransfer() = 0;
            stored->SetScript(script);
            ASSERT_NE(stored->GetInstance(), nullptr);
            if (otherLayout)
            {
                // The instance is a SwappedWalk at this point and has to be filled through that
                // type, before Init gives the script another class.
                auto* fields = reinterpret_cast<FieldSerializationTests::SwappedWalk*>(stored->GetInstance());
                fields->m_BaseValue = 3;
                fields->m_LeafValue = 4;
                // The script is WalkLeaf by the time the file is read.
                script->Init(core::string(), core::string("WalkLeaf"), core::string("FieldTests"), core::string(KavexTests::kImage));
            }
            else
            {
                auto* fields = reinterpret_cast<FieldSerializationTests::WalkLeaf*>(stored->GetInstance());
                fields->m_BaseValue = 3;
                fields->m_LeafValue = 4;
            }
            // In the second pass this comes after the renaming, so the file holds a script called
            // WalkLeaf beside a component stored with the layout of SwappedWalk.
            bytes = scene.Write();
        }
        WriteSceneFile(bytes);
        m_IDs.clear();
        const std::vector<int64_t> pathIDs = {kLifecycleScript, kLeaderObject, kLeaderTransform, kLeaderBehaviour};
        std::vector<int32_t> ids;
        ASSERT_FALSE(m_Manager->LoadScene(kFileName, pathIDs, ids));
        KavexBehaviour* loaded = dynamic_cast<KavexBehaviour*>(Object::IDToPointer(ids[3]));
        ASSERT_NE(loaded, nullptr);
        ASSERT_NE(loaded->GetInstance(), nullptr);
        // The loaded instance is a WalkLeaf in both passes, whichever class wrote the data.
        const auto* fields = reinterpret_cast<const FieldSerializationTests::WalkLeaf*>(loaded->GetInstance());
        // The two values differ, so fields matched by position instead of by name would come back
        // exchanged in the second pass, 4 here and 3 on the next line.
        EXPECT_EQ(fields->m_BaseValue, 3);
        EXPECT_EQ(fields->m_LeafValue, 4);

        SerializedFile* file = m_Manager->GetSerializedFile(kFileName);
        ASSERT_NE(file, nullptr);
        // Neither of the two expected results, so a file without a type entry for the script
        // component fails the check instead of passing by chance.
        int32_t differs = -2;
        for (const SerializedType& type : file->GetTypes())
        {
            if (type.m_ClassType == KavexBehaviour::GetClassType())
                differs = type.m_Differs;
        }
        EXPECT_EQ(differs, otherLayout ? 1 : 0) << "0: read by the binary path, 1: by the tolerant reader";
        for (int32_t id : ids)
            DestroySingleObject(Object::IDToPointer(id));
        m_Manager->UnloadStream(kFileName);
    }
}

// ---- Every field family through a serialized file ----

ScriptingClassPtr EndToEndFieldClass(const char* name)
{
    return Scripting::GetClassFromName(KavexFindImage(KavexTests::kImage), FieldSerializationTests::kFieldTestsNamespace, name);
}

// T must be the native form of an element: the value itself for Int16, a pointer for a class such
// as Item. The element size is asked from the class while the entries are addressed through T, so
// a mismatch would write at wrong places.
template <class T>
FieldSerializationTests::Array<T>* NewEndToEndArray(ScriptingClassPtr element, uint32_t length)
{
    return reinterpret_cast<FieldSerializationTests::Array<T>*>(
        Scripting::NewScriptingArray(element, Scripting::GetClassArrayElementSize(element), length));
}

ScriptingClassPtr EndToEndSystemClass(const char* name) { return Scripting::GetClassFromImage("mscorlib.dll", "System", name); }

// A null string gives "<null>", so it is told apart from an empty one and a failed comparison
// stays readable.
std::string EndToEndText(const KavexString* text)
{
    return text ? std::string(Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(const_cast<KavexString*>(text))).c_str())
                : std::string("<null>");
}

// Instance ids of a loaded scene back to their path ids.
class LoadedSceneMapper : public ReferenceMapper
{
public:
    // Turns the map round. Path ids without a loaded object share the instance id 0 and overwrite
    // one another, which does not matter because Map answers 0 before it searches.
    explicit LoadedSceneMapper(const std::map<int64_t, int32_t>& ids)
    {
        for (const auto& [pathID, instanceID] : ids)
            m_PathIDs[instanceID] = pathID;
    }
    // Three outcomes. Id 0 is a null reference and succeeds with 0 and 0. An id of the scene
    // succeeds with file 0 and its path id, 3 for the leader's game object. Another id fails with
    // a message and leaves both outputs at 0.
    bool Map(int32_t instanceID, int32_t& fileID, int64_t& pathID, std::string& message) override
    {
        fileID = 0;
        pathID = 0;
        if (instanceID == 0)
            return true;
        auto it = m_PathIDs.find(instanceID);
        if (it == m_PathIDs.end())
        {
            message = "refers outside the scene";
            return false;
        }
        pathID = it->second;
        return true;
    }

private:
    // Instance id to path id, the reverse of the fixture's m_IDs.
    std::map<int32_t, int64_t> m_PathIDs;
};

// Stores one component, loads it and writes it once more for comparison. StoreAndLoadEveryFamily
// records the instance ids of the load, and StoredFormOf needs them to turn references back into
// path ids, so it can only follow a load.
class EveryFamilyEndToEndTest : public ScriptComponentEndToEndTest
{
protected:
    // The script component's fields: every row, lists, nested values, a curve,
    // engine references to its own game object and transform, and one object
    // held by reference from a field and an element.
    static void FillEveryFamily(KavexBehaviour& behaviour, GameObject& gameObject, Transform& transform)
    {
        using namespace FieldSerializationTests;
        // Written and read once, the null lists, nested objects and curves exist.
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        {
            // This round trip must come first: m_IntList, m_Nested, m_Items, m_Curve and
            // m_WithCallbacks are used below without a null check.
            BinaryWriteTransfer writer(0, bytes);
            behaviour.VirtualTransfer(writer);
            // Completes the buffer, whose address and size are handed to the reader next.
            writer.CompleteWriting();
        }
        {
            BinaryReadTransfer reader(0, bytes.data(), bytes.size());
            behaviour.VirtualTransfer(reader);
        }
        // The layout is assumed, not checked: the behaviour's script must be of class EveryFamily.
        EveryFamily* fields = reinterpret_cast<EveryFamily*>(behaviour.GetInstance());
        fields->m_Int = -42;
        fields->m_Flag.m_Byte = 1;
        fields->m_Name = reinterpret_cast<KavexString*>(Scripting::NewString("every family"));
        // The matrix is filled as 16 floats in a row, element i with i * 0.5, so element 15 holds
        // 7.5, the value checked after loading.
        for (int i = 0; i < 16; ++i)
            reinterpret_cast<float*>(&fields->m_Matrix)[i] = static_cast<float>(i) * 0.5f;
        // Three entries of which the middle one is left alone, so the array has a negative value,
        // its default and a value too large for one byte.
        fields->m_Shorts = NewEndToEndArray<int16_t>(EndToEndSystemClass("Int16"), 3);
        (*fields->m_Shorts)[0] = -7;
        (*fields->m_Shorts)[2] = 300;
        // An array of 4 slots under a size of 2: only the first two entries belong to the list,
        // and the loaded list must have size 2 again.
        fields->m_IntList->m_Items = NewEndToEndArray<int32_t>(EndToEndSystemClass("Int32"), 4);
        fields->m_IntList->m_Size = 2;
        (*fields->m_IntList->m_Items)[0] = 11;
        (*fields->m_IntList->m_Items)[1] = 12;
        // Entry 0 is not set, so the array has an unset string beside a real one.
        fields->m_Strings = NewEndToEndArray<KavexString*>(EndToEndSystemClass("String"), 2);
        (*fields->m_Strings)[1] = reinterpret_cast<KavexString*>(Scripting::NewString("second"));
        fields->m_Buffers.m_After = 99;
        fields->m_Triple = Triple{1, 2, 3};
        fields->m_Nested->m_Value = 5;
        fields->m_NestedArray = NewEndToEndArray<NestedClass*>(EndToEndFieldClass("NestedClass"), 1);
        Item* item = reinterpret_cast<Item*>(Scripting::NewObjectConstructedLogged(EndToEndFieldClass("Item")));
        item->m_Value = 8;
        item->m_Triple = Triple{4, 5, 6};
        fields->m_Items->m_Items = NewEndToEndArray<Item*>(EndToEndFieldClass("Item"), 1);
        (*fields->m_Items->m_Items)[0] = item;
        // The size is kept apart from the array; without this line the new item would lie outside
        // the list and not be stored.
        fields->m_Items->m_Size = 1;
        // The field holds a managed wrapper, while the keys belong to the native curve behind it,
        // so they are added there.
        AnimationCurve* curve = static_cast<AnimationCurve*>(GetWrappedNativeValue(reinterpret_cast<ScriptingObjectPtr>(fields->m_Curve)));
        curve->AddKey(AnimationCurve::KeyframeType(0.0f, 1.0f));
        curve->AddKey(AnimationCurve::KeyframeType(2.0f, 3.0f));
        fields->m_GameObject = reinterpret_cast<QuarnEngine::GameObject*>(Scripting::ScriptingWrapperFor(&gameObject));
        // The entries are references, hence the size of a pointer, and of the base class Object,
        // so that a Transform fits. Entry 0 is left empty.
        fields->m_Objects = reinterpret_cast<Array<QuarnEngine::Object*>*>(Scripting::NewScriptingArray(
            Scripting::GetClassFromImage("QuarnEngine.CoreModule.dll", "QuarnEngine", "Object"), sizeof(void*), 2));
        (*fields->m_Objects)[1] = reinterpret_cast<QuarnEngine::Object*>(Scripting::ScriptingWrapperFor(&transform));
        // One object goes into a field and into an array entry. Stored by value it would come back
        // as two objects; after loading, both places must hold the same pointer.
        RulesItem* shared = reinterpret_cast<RulesItem*>(Scripting::NewObjectConstructedLogged(EndToEndFieldClass("RulesItem")));
        shared->m_Value = 77;
        fields->m_Reference = shared;
        fields->m_References = NewEndToEndArray<RulesItem*>(EndToEndFieldClass("RulesItem"), 2);
        (*fields->m_References)[1] = shared;
        fields->m_WithCallbacks->m_Value = 6;
        // The counters are stored as 0. The test sets them to 0 again before it writes the loaded
        // component, or the two byte sequences could not be equal.
        fields->m_WithCallbacks->m_Struct = CallbackStruct{0, 0};
    }

    // The component's data as the file would store it, references as path ids.
    std::vector<uint8_t> StoredFormOf(KavexBehaviour& behaviour)
    {
        TypeTree tree(kMemTypeTree);
        // The tree describes the layout of the bytes; RewriteReferences needs it to find the
        // references among them.
        GenerateTypeTree(&behaviour, 0, tree);
        dynamic_array<uint8_t> written(kMemTempAlloc);
        {
            // With options 0 the references are written as instance ids, which belong to this
            // load. They have to become path ids before the bytes can be compared with those of
            // the file.
            BinaryWriteTransfer writer(0, written);
            behaviour.VirtualTransfer(writer);
            writer.CompleteWriting();
        }
        LoadedSceneMapper mapper(m_IDs);
        std::vector<uint8_t> stored;
        std::string message;
        // A reference to an object outside the loaded scene makes this fail, with the mapper's
        // message in the output.
        EXPECT_TRUE(RewriteReferences(tree, std::vector<uint8_t>(written.begin(), written.end()), mapper, stored, message)) << message;
        return stored;
    }

    // Writes the scene of one game object whose component holds every field
    // family and loads it; the component's stored data in stored.
    KavexBehaviour* StoreAndLoadEveryFamily(std::vector<uint8_t>& stored)
    {
        std::vector<uint8_t> bytes;
        {
            StoredScene scene;
            KavexScript* script = scene.AddScript(kLifecycleScript, KavexTests::kImage, FieldSerializationTests::kFieldTestsNamespace, "EveryFamily", 0);
            script->AwakeFromLoad(0);
            scene.AddScriptedObject(kLeaderObject, kLeaderTransform, kLeaderBehaviour, *script);
            KavexBehaviour* behaviour = scene.Get<KavexBehaviour>(kLeaderBehaviour);
            // Cleared for the same reason as in the tests above: SetScript would otherwise find
            // the id already held and build no instance.
            behaviour->GetScriptRef().ScriptInstanceIDForTransfer() = 0;
            behaviour->SetScript(script);
            // Reports failure by a null result, since the fatal assertions of the test library
            // work only in functions that return void. The caller asserts on the pointer.
            if (!behaviour->GetInstance())
                return nullptr;
            FillEveryFamily(*behaviour, *scene.Get<GameObject>(kLeaderObject), *scene.Get<Transform>(kLeaderTransform));
            bytes = scene.Write();
            // Taken after Write and while the scene still exists, to be compared with the bytes
            // the loaded component gives.
            stored = scene.StoredData(kLeaderBehaviour);
        }
        WriteSceneFile(bytes);
        const std::vector<int64_t> pathIDs = {kLifecycleScript, kLeaderObject, kLeaderTransform, kLeaderBehaviour};
        std::vector<int32_t> ids;
        // True is failure here.
        if (m_Manager->LoadScene(kFileName, pathIDs, ids))
            return nullptr;
        // The manager's function is called directly and does not record the ids, but Behaviour,
        // IDOf and StoredFormOf all depend on them.
        for (size_t i = 0; i < pathIDs.size(); ++i)
            m_IDs[pathIDs[i]] = ids[i];
        return Behaviour(kLeaderBehaviour);
    }
};

TEST_F(EveryFamilyEndToEndTest, AComponentHoldingEveryFieldFamilyLoadsBackEqualThroughThePersistentManager)
{
    using namespace FieldSerializationTests;
    std::vector<uint8_t> stored;
    // Opened before the component is stored, so the empty log covers filling and writing it as
    // well as loading it.
    ScopedLogCapture capture;
    KavexBehaviour* loaded = StoreAndLoadEveryFamily(stored);
    ASSERT_NE(loaded, nullptr);
    ASSERT_NE(loaded->GetInstance(), nullptr);
    EXPECT_EQ(capture.Count(), 0u) << (capture.Count() ? capture.Entry(0).message : std::string());
    EveryFamily* fields = reinterpret_cast<EveryFamily*>(loaded->GetInstance());
    EXPECT_EQ(fields->m_Int, -42);
    EXPECT_EQ(fields->m_Flag.m_Byte, 1);
    EXPECT_EQ(EndToEndText(fields->m_Name), "every family");
    EXPECT_EQ(reinterpret_cast<const float*>(&fields->m_Matrix)[15], 7.5f);
    ASSERT_NE(fields->m_Shorts, nullptr);
    EXPECT_EQ((*fields->m_Shorts)[2], 300);
    ASSERT_NE(fields->m_IntList, nullptr);
    // The size of the list and not the 4 slots of the array it was stored from.
    ASSERT_EQ(fields->m_IntList->m_Size, 2);
    EXPECT_EQ((*fields->m_IntList->m_Items)[1], 12);
    EXPECT_EQ(EndToEndText((*fields->m_Strings)[1]), "second");
    EXPECT_EQ(fields->m_Buffers.m_After, 99);
    EXPECT_EQ(fields->m_Triple.c, 3);
    EXPECT_EQ(fields->m_Nested->m_Value, 5);
    ASSERT_EQ(fields->m_Items->m_Size, 1);
    EXPECT_EQ((*fields->m_Items->m_Items)[0]->m_Triple.b, 5);
    const AnimationCurve* curve = static_cast<const AnimationCurve*>(GetWrappedNativeValue(reinterpret_cast<ScriptingObjectPtr>(fields->m_Curve)));
    ASSERT_EQ(curve->GetKeyCount(), 2);
    EXPECT_EQ(curve->GetKey(1).value, 3.0f);
    // Engine references name the loaded objects.
    ASSERT_NE(fields->m_GameObject, nullptr);
    ASSERT_NE((*fields->m_Objects)[1], nullptr);
    // Compared by identity: the field must hold the very wrapper of the loaded game object, which
    // has an instance id of this load and not the stored one.
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(fields->m_GameObject),
              Scripting::ScriptingWrapperFor(Object::IDToPointer(IDOf(kLeaderObject))));
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>((*fields->m_Objects)[1]),
              Scripting::ScriptingWrapperFor(Object::IDToPointer(IDOf(kLeaderTransform))));
    // The object held by reference is one object again.
    ASSERT_NE(fields->m_Reference, nullptr);
    EXPECT_EQ(fields->m_Reference->m_Value, 77);
    EXPECT_EQ((*fields->m_References)[1], fields->m_Reference);
    EXPECT_EQ((*fields->m_References)[0], nullptr);

    // Written again, it stores the very bytes it was loaded from (the callback
    // struct's counters set back to what they were when it was first written).
    fields->m_WithCallbacks->m_Struct = CallbackStruct{0, 0};
    // Comparing all the bytes also covers what is not looked at one by one above, such as the
    // first entry of m_Shorts.
    EXPECT_EQ(StoredFormOf(*loaded), stored);
}

// Option bit 0: an engine reference in a script field is the persistent
// manager's file-local pair of the file being written; without it, the
// instance id and 8 zero bytes. (Reading pairs is the load above.)
TEST_F(EveryFamilyEndToEndTest, ReferenceOptionBitZeroWritesTheFileLocalPair)
{
    using namespace FieldSerializationTests;
    WriteScene();
    // Loaded as an asset is, the object stays known to the persistent manager.
    const int32_t gameObjectID = IDOf(kLeaderObject);
    // No scene has been loaded in this test, so the id came from the persistent manager and not
    // from m_IDs.
    Object* gameObject = m_Manager->LoadObject(gameObjectID);
    ASSERT_NE(gameObject, nullptr);
    // A bare object without a component around it, so the written bytes begin with its own fields
    // and the offsets used below hold.
    References* holder = reinterpret_cast<References*>(Scripting::NewObjectConstructedLogged(EndToEndFieldClass("References")));
    holder->m_Int = 5;
    holder->m_Engine = reinterpret_cast<QuarnEngine::Object*>(Scripting::ScriptingWrapperFor(gameObject));
    ASSERT_NE(holder->m_Engine, nullptr);
    // Each call fills a new buffer from the same object, so two results can differ only through
    // the options and the writing stream set at the time.
    const auto write = [&](uint32_t options) {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        BinaryWriteTransfer writer(options, bytes);
        TransferScriptingObject(writer, reinterpret_cast<ScriptingObjectPtr>(holder), EndToEndFieldClass("References"), nullptr);
        writer.CompleteWriting();
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    };
    struct Pair
    {
        int32_t fileID;
        int64_t pathID;
    };
    // The integer field takes bytes 0 to 3, the file id 4 to 7 and the path id 8 to 15, 16 bytes
    // in all. Shorter data gives the pair 0 and 0, which fails both the plain and the local check.
    const auto pairIn = [](const std::vector<uint8_t>& bytes) {
        Pair pair{};
        if (bytes.size() >= 16)
        {
            // Copied byte by byte because a position in a byte buffer need not be aligned for the
            // integer types.
            memcpy(&pair.fileID, bytes.data() + 4, sizeof(pair.fileID));
            memcpy(&pair.pathID, bytes.data() + 8, sizeof(pair.pathID));
        }
        return pair;
    };
    const Pair plain = pairIn(write(0));
    EXPECT_EQ(plain.fileID, gameObjectID);
    EXPECT_EQ(plain.pathID, 0);

    // A file-local pair has a meaning only relative to a file, so the manager is told which one is
    // being written before the option is used. The -1 afterwards ends that state.
    m_Manager->SetWritingStream(m_Manager->InsertPathName(kFileName, false));
    const std::vector<uint8_t> local = write(kUseFileLocalIdentifiers);
    m_Manager->SetWritingStream(-1);
    const Pair pair = pairIn(local);
    EXPECT_EQ(pair.fileID, 0) << "the file being written";
    // The game object lies in the very file being written, so its file id is 0 and the path id is
    // its own, 3.
    EXPECT_EQ(pair.pathID, kLeaderObject);
}
} // namespace
