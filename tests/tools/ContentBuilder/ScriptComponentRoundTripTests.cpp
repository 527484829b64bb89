// Script components through the builder and the persistent manager: a script
// stored after its component, one whose class the build lacks, source fields,
// objects held by reference and fields that refer to later objects.
#include <gtest/gtest.h>
#include "tests/tools/ContentBuilder/PersistentManagerRoundTripFixture.h"

namespace
{
const char* const kScriptedManagers = R"([
    {"id": 6, "class": "KavexManager", "fields": {"m_Scripts": [{"file": "level0", "ref": 30}],
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "ContentTests.dll"], "m_AssemblyTypes": [2, 2, 2]}}
])";

// The script is stored after the component that names it.
const char* const kScriptedLevel = R"([
    {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}}],
        "m_Name": "Player", "m_IsActive": 1}},
    {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
    {"id": 3, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Script": {"ref": 30},
        "m_Speed": -12, "m_Scale": 2.5, "m_Label": "fast", "m_Steps": [1, 2, 3], "m_Counts": [7, 8],
        "m_Settings": {"m_Title": "inner", "m_Level": 4, "m_Spot": {"x": 1, "y": 2}},
        "m_Offset": {"x": -3, "y": 5}, "m_Target": {"ref": 1}, "m_Names": ["ab", "", "c"]}},
    {"id": 30, "class": "KavexScript", "fields": {"m_Name": "Mover", "m_ClassName": "Mover",
        "m_Namespace": "ContentTests", "m_AssemblyName": "ContentTests.dll"}}
])";

std::string ContentScriptText(const KavexString* text)
{
    return text ? std::string(Scripting::ScriptingStringToCoreString(reinterpret_cast<ScriptingStringPtr>(const_cast<KavexString*>(text))).c_str())
                : std::string("<null>");
}

// A script whose assembly the build does not list finds no class: its
// component is stored with its own fields only, the script's values left
// out, and loads without an instance.
TEST_F(PersistentManagerRoundTripTest, AScriptComponentWhoseClassIsNotInTheBuildIsStoredWithoutTheScriptsFields)
{
    const char* const managers = R"([
        {"id": 6, "class": "KavexManager", "fields": {"m_Scripts": [{"file": "level0", "ref": 30}],
            "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll"], "m_AssemblyTypes": [2, 2]}}
    ])";
    const char* const manifest = R"({"files": [
        {"name": "globalgamemanagers", "source": "managers.json", "globalManagers": true},
        {"name": "level0", "source": "level0.json"}]})";
    ASSERT_TRUE(Build(manifest, {{"managers.json", managers}, {"level0.json", kScriptedLevel}})) << m_Error.ToString();
    const std::string data = m_Folder.Path() + "/Data";
    std::string error;
    ASSERT_TRUE(WriteDataFolder(m_Result, data, error)) << error;
    StartPlayer(data);
    ASSERT_NE(m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerKavexManager + 1)), nullptr);
    auto* behaviour = dynamic_cast<::KavexBehaviour*>(m_Manager->LoadObject(IDOf("level0", 3)));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetInstance(), nullptr);
    EXPECT_EQ(behaviour->GetGameObjectPtr(), m_Manager->LoadObject(IDOf("level0", 1))) << "its own fields are kept";
}

// A scene source sets a script component's fields by name along its script's
// running tree; loaded as the player loads it, the component holds them.
TEST_F(PersistentManagerRoundTripTest, AScriptComponentsSourceFieldsLoadWithTheSameValues)
{
    using namespace ContentScriptTests;
    const char* const manifest = R"({"files": [
        {"name": "globalgamemanagers", "source": "managers.json", "globalManagers": true},
        {"name": "level0", "source": "level0.json"}]})";
    ASSERT_TRUE(Build(manifest, {{"managers.json", kScriptedManagers}, {"level0.json", kScriptedLevel}})) << m_Error.ToString();
    const std::string data = m_Folder.Path() + "/Data";
    std::string error;
    ASSERT_TRUE(WriteDataFolder(m_Result, data, error)) << error;
    EXPECT_TRUE(std::filesystem::is_regular_file(data + "/Managed/Metadata/global-metadata.dat"));
    StartPlayer(data);
    // The scripting manager first, as the player loads the global managers before any scene.
    ASSERT_NE(m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerKavexManager + 1)), nullptr);
    ExpectEveryObjectLoadsAndWritesItsStoredBytes(m_Result);
    if (HasFatalFailure())
        return;

    auto* behaviour = dynamic_cast<::KavexBehaviour*>(m_Manager->LoadObject(IDOf("level0", 3)));
    ASSERT_NE(behaviour, nullptr);
    const Mover* mover = reinterpret_cast<const Mover*>(behaviour->GetInstance());
    ASSERT_NE(mover, nullptr) << "the component has its script's instance";
    EXPECT_EQ(mover->m_Speed, -12);
    EXPECT_FLOAT_EQ(mover->m_Scale, 2.5f);
    EXPECT_EQ(ContentScriptText(mover->m_Label), "fast");
    ASSERT_NE(mover->m_Steps, nullptr);
    ASSERT_EQ(mover->m_Steps->Length(), 3u);
    EXPECT_EQ((*mover->m_Steps)[2], 3);
    ASSERT_NE(mover->m_Counts, nullptr);
    ASSERT_EQ(mover->m_Counts->m_Size, 2);
    EXPECT_EQ((*mover->m_Counts->m_Items)[1], 8);
    ASSERT_NE(mover->m_Settings, nullptr);
    EXPECT_EQ(ContentScriptText(mover->m_Settings->m_Title), "inner");
    EXPECT_EQ(mover->m_Settings->m_Level, 4);
    EXPECT_EQ(mover->m_Settings->m_Spot.y, 2);
    EXPECT_EQ(mover->m_Offset.x, -3);
    EXPECT_EQ(mover->m_Offset.y, 5);
    ASSERT_NE(mover->m_Names, nullptr);
    ASSERT_EQ(mover->m_Names->m_Size, 3);
    EXPECT_EQ(ContentScriptText((*mover->m_Names->m_Items)[0]), "ab");
    EXPECT_EQ(ContentScriptText((*mover->m_Names->m_Items)[1]), "");
    EXPECT_EQ(ContentScriptText((*mover->m_Names->m_Items)[2]), "c");
    Object* gameObject = Object::IDToPointer(IDOf("level0", 1));
    ASSERT_NE(gameObject, nullptr);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(mover->m_Target), Scripting::ScriptingWrapperFor(gameObject));
    EXPECT_EQ(behaviour->GetGameObjectPtr(), gameObject);
}

// A script component's field naming a script component with a higher id,
// built after it, is stored as that component and loads as its instance.
TEST_F(PersistentManagerRoundTripTest, AScriptFieldNamingAScriptComponentBuiltAfterItLoadsAsThatComponentsInstance)
{
    using namespace ContentScriptTests;
    const char* const manifest = R"({"files": [
        {"name": "globalgamemanagers", "source": "managers.json", "globalManagers": true},
        {"name": "level0", "source": "level0.json"}]})";
    const char* const level = R"([
        {"id": 1, "class": "GameObject", "fields": {"m_Component": [{"component": {"ref": 2}}, {"component": {"ref": 3}},
            {"component": {"ref": 7}}], "m_Name": "Pair", "m_IsActive": 1}},
        {"id": 2, "class": "Transform", "fields": {"m_GameObject": {"ref": 1}}},
        {"id": 3, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Script": {"ref": 30}, "m_Partner": {"ref": 7}}},
        {"id": 7, "class": "KavexBehaviour", "fields": {"m_GameObject": {"ref": 1}, "m_Script": {"ref": 30}, "m_Speed": 99}},
        {"id": 30, "class": "KavexScript", "fields": {"m_Name": "Mover", "m_ClassName": "Mover",
            "m_Namespace": "ContentTests", "m_AssemblyName": "ContentTests.dll"}}
    ])";
    ASSERT_TRUE(Build(manifest, {{"managers.json", kScriptedManagers}, {"level0.json", level}})) << m_Error.ToString();
    const std::string data = m_Folder.Path() + "/Data";
    std::string error;
    ASSERT_TRUE(WriteDataFolder(m_Result, data, error)) << error;
    StartPlayer(data);
    ASSERT_NE(m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerKavexManager + 1)), nullptr);
    auto* behaviour = dynamic_cast<::KavexBehaviour*>(m_Manager->LoadObject(IDOf("level0", 3)));
    auto* partner = dynamic_cast<::KavexBehaviour*>(m_Manager->LoadObject(IDOf("level0", 7)));
    ASSERT_TRUE(behaviour && partner);
    const Mover* mover = reinterpret_cast<const Mover*>(behaviour->GetInstance());
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(mover->m_Partner, nullptr) << "stored as null";
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(mover->m_Partner), partner->GetInstance());
    EXPECT_EQ(mover->m_Partner->m_Speed, 99);
}

// Two fields sharing one object held by reference, made in a test and
// written with the builder's file writer, load as one object; the engine
// reference inside it is stored as a path id like the host's own.
TEST_F(PersistentManagerRoundTripTest, TwoFieldsSharingAnObjectHeldByReferenceLoadAsOneObject)
{
    using namespace ContentScriptTests;
    ASSERT_NO_FATAL_FAILURE(StartScriptingOnlyPlayer());

    std::vector<uint8_t> bytes;
    {
        StoredScene scene;
        KavexScript* script = AddMoverScript(scene, 30);
        scene.AddScriptedObject(1, 2, 3, *script);
        Mover* mover = ApplyScript(scene, 3, script);
        ASSERT_NE(mover, nullptr);
        Leaf* leaf = NewLeaf();
        leaf->m_Value = 41;
        leaf->m_Owner = reinterpret_cast<QuarnEngine::GameObject*>(Scripting::ScriptingWrapperFor(scene.Get<GameObject>(1)));
        ASSERT_NE(leaf->m_Owner, nullptr);
        mover->m_First = leaf;
        mover->m_Second = leaf;
        bytes = scene.Write();
    }
    MountStoredFile("level9", bytes);
    ScopedLogCapture capture;
    // From the game object, as a scene's objects are loaded.
    ASSERT_NE(m_Manager->LoadObject(IDOf("level9", 1)), nullptr);
    auto* behaviour = dynamic_cast<::KavexBehaviour*>(m_Manager->LoadObject(IDOf("level9", 3)));
    ASSERT_NE(behaviour, nullptr);
    const Mover* mover = reinterpret_cast<const Mover*>(behaviour->GetInstance());
    ASSERT_NE(mover, nullptr);
    ASSERT_NE(mover->m_First, nullptr);
    EXPECT_EQ(mover->m_First, mover->m_Second) << "one object";
    EXPECT_EQ(mover->m_First->m_Value, 41);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(mover->m_First->m_Owner), Scripting::ScriptingWrapperFor(behaviour->GetGameObjectPtr()));
    EXPECT_EQ(capture.Count(), 0u) << (capture.Count() ? capture.Entry(0).message : std::string());
}

// A script component whose fields refer to objects stored after it in the
// same file: a game object, another script component and, inside an object
// held by reference, the same game object. Loaded as a scene (the whole file)
// or alone, each field refers to its object, read once the load ends.
enum class LaterTargetLoad
{
    kWholeScene,
    kSingleObject,
};

class ScriptFieldsReferringLaterTest : public PersistentManagerRoundTripTest,
                                       public ::testing::WithParamInterface<LaterTargetLoad>
{
};

TEST_P(ScriptFieldsReferringLaterTest, ResolveToTheLaterObjectsWithTheirData)
{
    using namespace ContentScriptTests;
    ASSERT_NO_FATAL_FAILURE(StartScriptingOnlyPlayer());

    // Path ids: the referring component 3 first, its targets at 5 and 7, the script last.
    std::vector<uint8_t> bytes;
    {
        StoredScene scene;
        KavexScript* script = AddMoverScript(scene, 30);
        scene.AddScriptedObject(1, 2, 3, *script);
        scene.AddScriptedObject(5, 6, 7, *script);
        scene.Get<GameObject>(5)->SetName("Later");
        Mover* const movers[2] = {ApplyScript(scene, 3, script), ApplyScript(scene, 7, script)};
        ASSERT_NE(movers[0], nullptr);
        ASSERT_NE(movers[1], nullptr);
        movers[1]->m_Speed = 99;
        movers[0]->m_Target = reinterpret_cast<QuarnEngine::GameObject*>(Scripting::ScriptingWrapperFor(scene.Get<GameObject>(5)));
        movers[0]->m_Partner = movers[1];
        Leaf* leaf = NewLeaf();
        leaf->m_Owner = movers[0]->m_Target;
        movers[0]->m_First = leaf;
        bytes = scene.Write();
    }
    MountStoredFile("level9", bytes);

    ScopedLogCapture capture;
    if (GetParam() == LaterTargetLoad::kWholeScene)
    {
        const int64_t pathIDs[] = {1, 2, 3, 5, 6, 7, 30};
        int32_t ids[std::size(pathIDs)] = {};
        LoadProgress progress;
        EXPECT_FALSE(m_Manager->LoadFileCompletelyThreaded("level9", pathIDs, ids, std::ssize(pathIDs), kLoadWithIDBlock, &progress));
        m_Manager->IntegrateAllObjects();
    }
    auto* behaviour = dynamic_cast<::KavexBehaviour*>(m_Manager->LoadObject(IDOf("level9", 3)));
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(capture.Count(), 0u) << (capture.Count() ? capture.Entry(0).message : std::string());
    EXPECT_EQ(m_Manager->GetLoadingCount(), 0u) << "every produced target was read and integrated";

    const Mover* mover = reinterpret_cast<const Mover*>(behaviour->GetInstance());
    ASSERT_NE(mover, nullptr);
    auto* later = dynamic_cast<GameObject*>(Object::IDToPointer(IDOf("level9", 5)));
    ASSERT_NE(later, nullptr) << "the target is registered once the load ends";
    EXPECT_STREQ(later->GetName(), "Later") << "and holds its stored data";
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(mover->m_Target), Scripting::ScriptingWrapperFor(later));
    ASSERT_NE(mover->m_First, nullptr);
    EXPECT_EQ(mover->m_First->m_Owner, mover->m_Target) << "a reference inside an object held by reference";

    auto* partner = dynamic_cast<::KavexBehaviour*>(Object::IDToPointer(IDOf("level9", 7)));
    ASSERT_NE(partner, nullptr);
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(mover->m_Partner), partner->GetInstance());
    ASSERT_NE(mover->m_Partner, nullptr);
    EXPECT_EQ(mover->m_Partner->m_Speed, 99);
    EXPECT_EQ(partner->GetGameObjectPtr(), later);
}

INSTANTIATE_TEST_SUITE_P(Loads, ScriptFieldsReferringLaterTest,
                         ::testing::Values(LaterTargetLoad::kWholeScene, LaterTargetLoad::kSingleObject),
                         [](const ::testing::TestParamInfo<LaterTargetLoad>& info) {
                             return info.param == LaterTargetLoad::kWholeScene ? std::string("WholeScene") : std::string("SingleObject");
                         });
} // namespace
