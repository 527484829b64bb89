// The builder's Data folder mounted as the player mounts it: the persistent
// manager loads every object of every file, resolves its references within
// the file and through the externals, and the object it gives writes the
// stored bytes again (fields as the source set them, references back to the
// same {fileID, pathID}).
#include <gtest/gtest.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include "Modules/Audio/Public/AudioManager.h"
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Modules/Physics/PhysicsManager.h"
#include "Modules/Physics2D/Physics2DSettings.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScript.h"
#include "Runtime/Kavex/KavexScriptList.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/PlayerInitEngine.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/QuarnConnectSettings.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/KavexManager.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Camera/LightmapSettings.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderKeywordMap.h"
#include "Runtime/Shaders/ShaderImpl/ShaderImpl.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"
#include "game/GameController.h"
#include "game/LevelSelect.h"
#include "game/LocalizedMenuKeys.h"
#include "game/LocalizedTexts.h"
#include "game/SettingsMenu.h"
#include "game/CameraGestures.h"
#include "game/FingerLines.h"
#include "game/FingerRelays.h"
#include "game/FingerTransforms.h"
#include "game/PageScroller.h"
#include "game/SmallBehaviours.h"
#include "game/TouchHub.h"
#include "game/TouchSelector.h"
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/imgui/GUISkin.h"
#include "managed/imgui/GUIStyle.h"
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "Modules/IMGUI/ScriptBindings/GUIUtilityBindings.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/BuiltinResources.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "tests/Platform/Kavex/KavexTestDomain.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/StoredScene.h"
#include "tests/tools/ContentBuilder/ContentScriptTestClasses.h"
#include "tests/tools/ContentBuilder/ContentTestSupport.h"

namespace
{
// The scripting manager over the test's assembly.
const char* const kScriptingOnlyManagers = R"([
    {"id": 6, "class": "KavexManager", "fields": {
        "m_AssemblyNames": ["QuarnEngine.dll", "QuarnEngine.CoreModule.dll", "ContentTests.dll"], "m_AssemblyTypes": [2, 2, 2]}}
])";

class PersistentManagerRoundTripTest : public ContentBuildTest
{
protected:
    void SetUp() override
    {
        // The scripting manager's set-up opens its assemblies in the domain.
        ASSERT_NE(EnsureKavexTestDomain(), nullptr);
        ContentBuildTest::SetUp();
        DestroyFileSystem();
        CreateFileSystem();
    }
    void TearDown() override
    {
        ContentBuildTest::TearDown();
        StopContentTestPlayer(m_Manager);
    }

    // The player's start: the archive mounted at the Data folder, which is
    // the current directory, and the built-in files remapped beside it.
    void StartPlayer(const std::string& data)
    {
        const core::string dataPath(data.c_str(), kMemFile);
        ScopedConsoleCapture console;
        ASSERT_TRUE(PlayerInstallDataFolder(dataPath));
        ASSERT_NE(GetFileSystem()->GetArchive(), nullptr);
        m_Manager = std::make_unique<PathNamePersistentManager>(kMemManager);
        SetPersistentManager(m_Manager.get());
        m_Manager->SetPathRemap(kDefaultResourcesExternalPath, (data + "/" + kDefaultResourcesName).c_str());
        m_Manager->SetPathRemap("resources/quarn_builtin_extra", kBuiltinExtraName);
    }

    // Builds game/content into a Data folder of the test's own and starts the
    // player on it, with the scripting manager loaded.
    void StartOnGameContent(const char* content)
    {
        ContentBuildOptions options;
        options.contentFolder = content;
        ASSERT_TRUE(BuildContent(options, m_Result, m_Error)) << m_Error.ToString();
        const std::string data = m_Folder.Path() + "/Data";
        std::string error;
        ASSERT_TRUE(WriteDataFolder(m_Result, data, error)) << error;
        StartPlayer(data);
        ASSERT_NE(m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerKavexManager + 1)), nullptr);
    }
    // The script instance of the behaviour stored at pathID of file, or null.
    void* ScriptInstanceOf(const char* file, int64_t pathID)
    {
        auto* behaviour = dynamic_cast<::KavexBehaviour*>(m_Manager->LoadObject(IDOf(file, pathID)));
        return behaviour ? behaviour->GetInstance() : nullptr;
    }

    // The player names the default resources as the externals do.
    static std::string PlayerPath(const std::string& file) { return file == kDefaultResourcesName ? kDefaultResourcesExternalPath : file; }
    int32_t IDOf(const std::string& file, int64_t pathID)
    {
        return m_Manager->GetInstanceIDFromPathAndLocalID(PlayerPath(file).c_str(), pathID);
    }

    // Every object of every built file loads as its class and, written with
    // the file as the writing stream, gives the bytes the builder stored
    // (shaders excepted).
    void ExpectEveryObjectLoadsAndWritesItsStoredBytes(const ContentBuildResult& built)
    {
        ScopedLogCapture capture;
        size_t loaded = 0;
        for (const BuiltSerializedFile& file : built.files)
        {
            ParsedSerializedFile parsed;
            ASSERT_TRUE(ParseSerializedFile(file.bytes, parsed)) << file.name;
            ASSERT_EQ(parsed.objects.size(), file.objects.size());
            for (size_t i = 0; i < file.objects.size(); ++i)
            {
                SCOPED_TRACE(file.name + " " + std::to_string(file.objects[i].pathID));
                Object* object = m_Manager->LoadObject(IDOf(file.name, file.objects[i].pathID));
                ASSERT_NE(object, nullptr);
                EXPECT_STREQ(object->GetType()->GetName(), file.objects[i].className.c_str());
                ++loaded;
                // A shader keeps only its running form once loaded; its run-time
                // write leaves the programs out on purpose, so only the builder's
                // write holds them.
                if (object->Is<Shader>())
                    continue;
                // The audio settings' DSP buffer size holds the length the
                // running kit uses once the settings are applied at load.
                if (object->Is<AudioManager>())
                {
                    EXPECT_EQ(static_cast<AudioManager*>(object)->GetDSPBufferSize(), static_cast<AudioManager*>(object)->GetDSPBufferLength());
                    continue;
                }

                m_Manager->SetWritingStream(m_Manager->InsertPathName(PlayerPath(file.name).c_str(), false));
                dynamic_array<uint8_t> again(kMemTempAlloc);
                {
                    BinaryWriteTransfer writer(kUseFileLocalIdentifiers, again);
                    object->VirtualTransfer(writer);
                }
                m_Manager->SetWritingStream(-1);
                const auto stored = file.bytes.begin() + parsed.dataOffset + parsed.objects[i].byteStart;
                ASSERT_EQ(again.size(), parsed.objects[i].byteSize);
                EXPECT_TRUE(std::equal(again.begin(), again.end(), stored));
            }
        }
        EXPECT_GT(loaded, 0u);
        EXPECT_EQ(capture.Count(), 0u) << (capture.Count() ? capture.Entry(0).message : std::string());
    }

    // A player whose global managers hold the scripting manager alone, loaded.
    void StartScriptingOnlyPlayer()
    {
        ASSERT_TRUE(Build(R"({"files": [{"name": "globalgamemanagers", "source": "managers.json", "globalManagers": true}]})",
                          {{"managers.json", kScriptingOnlyManagers}}))
            << m_Error.ToString();
        std::string error;
        const std::string data = m_Folder.Path() + "/Data";
        ASSERT_TRUE(WriteDataFolder(m_Result, data, error)) << error;
        StartPlayer(data);
        ASSERT_NE(m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerKavexManager + 1)), nullptr);
    }

    // A file made in the test, stored in the test's folder and known to the player as `name`.
    void MountStoredFile(const char* name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_Folder.Path() + "/" + name;
        {
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        }
        m_Manager->SetPathRemap(name, path.c_str());
    }

    // The test assembly's Mover script, stored under the path id.
    static KavexScript* AddMoverScript(StoredScene& scene, int64_t pathID)
    {
        using namespace ContentScriptTests;
        KavexScript* script = scene.AddScript(pathID, kContentTestsImage, kContentTestsNamespace, "Mover", 0);
        script->AwakeFromLoad(0);
        return script;
    }
    static ContentScriptTests::Leaf* NewLeaf()
    {
        using namespace ContentScriptTests;
        return reinterpret_cast<Leaf*>(
            Scripting::NewObjectConstructedLogged(Scripting::GetClassFromImage(kContentTestsImage, kContentTestsNamespace, "Leaf")));
    }

    // The stored scene's script component given its script; its instance.
    static ContentScriptTests::Mover* ApplyScript(StoredScene& scene, int64_t behaviourID, KavexScript* script)
    {
        ::KavexBehaviour* stored = scene.Get<::KavexBehaviour>(behaviourID);
        stored->GetScriptRef().ScriptInstanceIDForTransfer() = 0;
        stored->SetScript(script);
        return reinterpret_cast<ContentScriptTests::Mover*>(stored->GetInstance());
    }

    std::unique_ptr<PathNamePersistentManager> m_Manager;
};

TEST_F(PersistentManagerRoundTripTest, TheSampleLoadsWithItsReferencesResolvedAcrossFiles)
{
    ASSERT_TRUE(BuildSample()) << m_Error.ToString();
    std::string error;
    const std::string data = m_Folder.Path() + "/Data";
    ASSERT_TRUE(WriteDataFolder(m_Result, data, error)) << error;
    StartPlayer(data);
    ExpectEveryObjectLoadsAndWritesItsStoredBytes(m_Result);
    if (HasFatalFailure())
        return;

    const auto probe = [&](const char* file, int64_t pathID) {
        return static_cast<ContentProbe*>(m_Manager->LoadObject(IDOf(file, pathID)));
    };
    ContentProbe* first = probe("level0", 1);
    EXPECT_EQ(first, Object::IDToPointer(IDOf("level0", 1))) << "a loaded object is not read again";
    EXPECT_STREQ(first->GetName(), "ab");
    EXPECT_EQ(first->m_Count, -5);
    EXPECT_FLOAT_EQ(first->m_Scale, 1.5f) << "silent fields keep the class's default";
    EXPECT_FALSE(first->m_Enabled);
    EXPECT_STREQ(first->m_Label.c_str(), "hello");
    ASSERT_EQ(first->m_Values.size(), 3u);
    EXPECT_EQ(first->m_Values[0], 10);
    EXPECT_EQ(first->m_Values[2], 30);
    ASSERT_EQ(first->m_Items.size(), 2u);
    EXPECT_STREQ(first->m_Items[1].name.c_str(), "yz");
    EXPECT_EQ(first->m_Items[0].weight, 4);
    EXPECT_EQ(first->m_Target.GetInstanceID(), 0);

    // Within the file, into the shared assets and back, into the default
    // resources (named "library/…" by the external, remapped into Data).
    EXPECT_EQ(probe("level0", 9)->m_Target.Resolve(), first);
    ContentProbe* shared = probe("sharedassets0.assets", 4);
    EXPECT_EQ(probe("level0", 5)->m_Target.Resolve(), shared);
    EXPECT_EQ(shared->m_Target.Resolve(), first);
    Object* resource = probe("level0", 6)->m_Target.Resolve();
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(resource, probe("quarn default resources", 7));
    EXPECT_EQ(resource->GetHideFlags(), 0x3Fu);
}

// A "globalgamemanagers" holding the scripting manager loads it with its
// script list and runs its set-up: the listed assemblies are open and the
// scripts, wherever they are stored, are found by name.
TEST_F(PersistentManagerRoundTripTest, TheScriptingManagerLoadsWithItsScriptsAndSetsTheDomainUp)
{
    const char* const manifest = R"({"files": [
        {"name": "globalgamemanagers", "source": "managers.json", "globalManagers": true},
        {"name": "level0", "source": "level0.json"}]})";
    const char* const managers = R"([
        {"id": 6, "class": "KavexManager", "fields": {"m_Scripts": [{"file": "level0", "ref": 30}, {"ref": 40}],
                                                      "m_AssemblyNames": ["QuarnEngine.CoreModule.dll", "Missing.dll"],
                                                      "m_AssemblyTypes": [2, 4]}},
        {"id": 40, "class": "KavexScript", "fields": {"m_Name": "Behaviour", "m_ClassName": "KavexBehaviour",
                                                      "m_Namespace": "QuarnEngine", "m_AssemblyName": "QuarnEngine.CoreModule.dll"}}
    ])";
    const char* const level = R"([
        {"id": 30, "class": "KavexScript", "fields": {"m_Name": "Mover", "m_ClassName": "Mover", "m_Namespace": "Game",
                                                      "m_AssemblyName": "Game.dll", "m_ExecutionOrder": 7}}
    ])";
    ASSERT_TRUE(Build(manifest, {{"managers.json", managers}, {"level0.json", level}})) << m_Error.ToString();
    const std::string data = m_Folder.Path() + "/Data";
    std::string error;
    ASSERT_TRUE(WriteDataFolder(m_Result, data, error)) << error;
    StartPlayer(data);
    ExpectEveryObjectLoadsAndWritesItsStoredBytes(m_Result);
    if (HasFatalFailure())
        return;

    auto* manager = dynamic_cast<KavexManager*>(m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerKavexManager + 1)));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetAssemblyCount(), 2);
    EXPECT_EQ(manager->GetAssemblyIndexFromName("QuarnEngine.CoreModule.dll"), 0) << "the set-up opened the assembly";
    EXPECT_EQ(manager->GetAssemblyIndexFromName("Missing.dll"), -1) << "an assembly the build lacks stays closed";
    ASSERT_EQ(manager->GetScriptList().size(), 2u);

    KavexScript* mover = FindScriptByFullName(manager->GetScriptList(), "Game.Mover");
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover, Object::IDToPointer(IDOf("level0", 30)));
    EXPECT_EQ(mover->GetExecutionOrder(), 7);
    EXPECT_EQ(mover->GetAssemblyName(), "Game.dll");
    KavexScript* behaviour = FindScriptByFullName(manager->GetScriptList(), "QuarnEngine.KavexBehaviour");
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetAssemblyName(), "QuarnEngine.CoreModule.dll");
}

// The Data folder the build made from game/content (a CTest fixture).
TEST_F(PersistentManagerRoundTripTest, TheBuildsDataFolderLoadsEveryObject)
{
    const char* data = getenv("QUARN_TEST_DATA");
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!data || !content)
        GTEST_SKIP() << "run through ctest, which builds the Data folder first";
    ContentBuildOptions options;
    options.contentFolder = content;
    ASSERT_TRUE(BuildContent(options, m_Result, m_Error)) << m_Error.ToString();
    StartPlayer(data);
    ExpectEveryObjectLoadsAndWritesItsStoredBytes(m_Result);
}

TEST_F(PersistentManagerRoundTripTest, TheBuildsTimeManagerLoadsWithItsStepsAwake)
{
    const char* data = getenv("QUARN_TEST_DATA");
    if (!data)
        GTEST_SKIP() << "run through ctest, which builds the Data folder first";
    StartPlayer(data);
    Object* object = m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerTimeManager + 1));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetType(), TimeManager::GetClassType());
    const TimeManager& time = *static_cast<TimeManager*>(object);
    EXPECT_FLOAT_EQ(time.GetFixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(time.GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_FLOAT_EQ(time.GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(time.GetMaximumParticleDeltaTime(), 0.03f);
    EXPECT_FLOAT_EQ(time.GetFixedRecord().inverseDeltaTime, 50.0f);
}

TEST_F(PersistentManagerRoundTripTest, TheBuildsPhysicsManagerLoadsWithEarthGravityAndTheDefaultSettings)
{
    const char* data = getenv("QUARN_TEST_DATA");
    if (!data)
        GTEST_SKIP() << "run through ctest, which builds the Data folder first";
    StartPlayer(data);
    Object* object = m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerPhysicsManager + 1));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetType(), PhysicsManager::GetClassType());
    const PhysicsManager& physics = *static_cast<PhysicsManager*>(object);
    EXPECT_FLOAT_EQ(physics.m_Gravity.y, -9.81f);
    EXPECT_FLOAT_EQ(physics.m_Gravity.x, 0.0f);
    EXPECT_FLOAT_EQ(physics.GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(physics.m_DefaultSolverIterations, 6);
    EXPECT_EQ(physics.m_ContactsGeneration, 1);
    EXPECT_TRUE(physics.m_AutoSimulation);
    EXPECT_EQ(physics.m_LayerCollisionMatrix.size(), 32u);
    EXPECT_FALSE(physics.GetIgnoreCollision(0, 0));
    EXPECT_FLOAT_EQ(physics.m_DefaultMaxAngularSpeed, 50.0f);
}

TEST_F(PersistentManagerRoundTripTest, TheBuildsPhysics2DSettingsLoadWithTheDefaultsAndEveryLayerPairColliding)
{
    const char* data = getenv("QUARN_TEST_DATA");
    if (!data)
        GTEST_SKIP() << "run through ctest, which builds the Data folder first";
    StartPlayer(data);
    Object* object = m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerPhysics2DSettings + 1));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetType(), Physics2DSettings::GetClassType());
    const Physics2DSettings& settings = *static_cast<Physics2DSettings*>(object);
    EXPECT_FLOAT_EQ(settings.m_Gravity.y, -9.81f);
    EXPECT_EQ(settings.m_VelocityIterations, 8);
    EXPECT_EQ(settings.m_PositionIterations, 3);
    EXPECT_FLOAT_EQ(settings.m_MaxRotationSpeed, 360.0f);
    EXPECT_EQ(settings.m_JobOptions.m_NewContactsPerJob, 30);
    EXPECT_EQ(settings.m_LayerCollisionMatrix.size(), 32u);
    EXPECT_FALSE(settings.GetIgnoreLayerCollision(4, 9));
}

// The game ships with every connected service off and no endpoints.
TEST_F(PersistentManagerRoundTripTest, TheBuildsConnectSettingsLoadWithEveryServiceOff)
{
    const char* data = getenv("QUARN_TEST_DATA");
    if (!data)
        GTEST_SKIP() << "run through ctest, which builds the Data folder first";
    StartPlayer(data);
    Object* object = m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerQuarnConnectSettings + 1));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetType(), QuarnConnectSettings::GetClassType());
    const QuarnConnectSettings& settings = *static_cast<QuarnConnectSettings*>(object);
    EXPECT_FALSE(settings.m_Enabled);
    EXPECT_TRUE(settings.m_EventOldUrl.empty());
    EXPECT_TRUE(settings.m_EventUrl.empty());
    EXPECT_TRUE(settings.m_ConfigUrl.empty());
    EXPECT_TRUE(settings.m_CrashReportingSettings.m_EventUrl.empty());
    for (const BaseConnectSettings* block : settings.GetBlocks())
        EXPECT_FALSE(block->GetEnabled());
}

// The game runs without a splash screen (headless input would wait for it),
// and its default resources hold the splash screen's engine logo: a sprite
// over the whole of its own texture.
TEST_F(PersistentManagerRoundTripTest, TheGameKeepsTheSplashScreenOffAndItsDefaultResourcesHoldTheEngineLogo)
{
    const char* data = getenv("QUARN_TEST_DATA");
    if (!data)
        GTEST_SKIP() << "run through ctest, which builds the Data folder first";
    StartPlayer(data);
    auto* settings = dynamic_cast<PlayerSettings*>(m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerPlayerSettings + 1)));
    ASSERT_NE(settings, nullptr);
    EXPECT_FALSE(settings->GetSplashScreenSettings().GetShowSplashScreen());

    auto* logo = dynamic_cast<Sprite*>(m_Manager->LoadObject(IDOf(kDefaultResourcesName, 10404)));
    ASSERT_NE(logo, nullptr);
    EXPECT_STREQ(logo->GetName(), "QuarnSplash-cube");
    Texture2D* texture = logo->GetRenderData().texture.Resolve();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetInstanceID(), IDOf(kDefaultResourcesName, 10403));
    EXPECT_STREQ(texture->GetName(), "QuarnSplash-cube");
    EXPECT_EQ(logo->GetRect(), Rectf(0, 0, static_cast<float>(texture->GetDataWidth()), static_cast<float>(texture->GetDataHeight())));
}

// The default resources hold the built-in skin: a GUISkin (its script in
// the same file) with the twenty slots named after their roles, the built-in
// font and backgrounds among its own textures, which the native lookup of
// the default skin finds.
TEST_F(PersistentManagerRoundTripTest, TheGamesDefaultResourcesHoldTheBuiltInSkinWithItsTextures)
{
    const char* data = getenv("QUARN_TEST_DATA");
    if (!data)
        GTEST_SKIP() << "run through ctest, which builds the Data folder first";
    StartPlayer(data);
    m_Manager->SetPathRemap(BuiltinResourceManager::kResourceFile, (std::string(data) + "/" + kDefaultResourcesName).c_str());
    ASSERT_NE(m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerKavexManager + 1)), nullptr);

    for (int64_t pathID = 11001; pathID <= 11026; ++pathID)
    {
        auto* texture = dynamic_cast<Texture2D*>(m_Manager->LoadObject(IDOf(kDefaultResourcesName, pathID)));
        ASSERT_NE(texture, nullptr) << pathID;
        EXPECT_GT(texture->GetDataWidth(), 0) << pathID;
    }
    auto* skin = static_cast<QuarnEngine::GUISkin*>(ScriptInstanceOf(kDefaultResourcesName, 11000));
    ASSERT_NE(skin, nullptr);
    ASSERT_EQ(KavexObjectGetClass(skin), gKavexClassSlot<QuarnEngine::GUISkin>);
    for (int32_t slot = 1; slot <= QuarnEngine::GUISkin::kSlotCount; ++slot)
    {
        QuarnEngine::GUIStyle* style = skin->GetSlot(slot);
        ASSERT_NE(style, nullptr) << slot;
        ASSERT_NE(style->m_Ptr, nullptr) << slot;
        EXPECT_EQ(static_cast<const ::GUIStyle*>(style->m_Ptr)->m_Name, QuarnEngine::GUISkinSlotName(slot)) << slot;
    }
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(skin->m_Font), Scripting::ScriptingWrapperFor(m_Manager->LoadObject(IDOf(kDefaultResourcesName, 10102))));
    const ::GUIStyle& box = *static_cast<const ::GUIStyle*>(skin->get_box()->m_Ptr);
    EXPECT_EQ(box.m_States[0].m_Background, IDOf(kDefaultResourcesName, 11001));
    const ::GUIStyle& button = *static_cast<const ::GUIStyle*>(skin->get_button()->m_Ptr);
    EXPECT_EQ(button.m_States[0].m_Background, IDOf(kDefaultResourcesName, 11006));
    EXPECT_EQ(button.m_States[1].m_Background, IDOf(kDefaultResourcesName, 11003));
    ASSERT_NE(skin->get_settings(), nullptr);
    EXPECT_EQ(skin->get_settings()->get_cursorFlashSpeed(), 2.0f);

    ResetBuiltinResourcesForTests();
    InitializeBuiltinResources();
    EXPECT_EQ(GUIUtilityBindings::Internal_GetDefaultSkin(0), reinterpret_cast<ScriptingObjectPtr>(skin));
    GetBuiltinResourceManager().DestroyAllResources();
    ResetBuiltinResourcesForTests();
}

// Each of the game's scenes holds its main camera; it loads as the camera
// class with the defaults its source leaves in place, on its tagged game object.
TEST_F(PersistentManagerRoundTripTest, TheGamesScenesLoadTheirCamerasAsCameras)
{
    const char* data = getenv("QUARN_TEST_DATA");
    if (!data)
        GTEST_SKIP() << "run through ctest, which builds the Data folder first";
    StartPlayer(data);
    for (const char* scene : {"level0", "level1", "level2"})
    {
        SCOPED_TRACE(scene);
        Object* object = m_Manager->LoadObject(IDOf(scene, 3));
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->GetType(), Camera::GetClassType());
        Camera& camera = *static_cast<Camera*>(object);
        EXPECT_TRUE(camera.GetEnabled());
        EXPECT_FLOAT_EQ(camera.GetNear(), 0.3f);
        EXPECT_FLOAT_EQ(camera.GetFar(), 1000.0f);
        EXPECT_FLOAT_EQ(camera.GetFov(), 60.0f);
        EXPECT_EQ(camera.GetClearFlags(), 1u);
        EXPECT_EQ(camera.GetCullingMask(), 0xFFFFFFFFu);
        ASSERT_NE(camera.GetGameObjectPtr(), nullptr);
        EXPECT_STREQ(camera.GetGameObject().GetName(), "Main Camera");
        EXPECT_EQ(camera.GetGameObject().GetTag(), 5u);
        EXPECT_EQ(camera.GetGameObject().QueryComponentByType(Camera::GetClassType()), &camera);
    }
}

// A content shader: three sub-shaders (the first needing capabilities the
// null device lacks), keyword variants and a fallback, loaded from a built
// Data folder; the device's sub-shader is chosen, each keyword set finds its
// variant and applying the pass for it sets those programs and the states.
const char* const kContentPlanetShader = R"({"name": "Planet/Surface", "fallback": "Planet/Base",
    "properties": [{"name": "_Color", "type": "Color", "default": [1, 0.5, 0.25, 1]}, {"name": "_Glossiness", "type": "Float", "default": 0}],
    "subShaders": [
        {"lod": 300, "passes": [{"name": "TESSELLATED", "requirements": 196608, "program": "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"}]},
        {"lod": 200, "tags": {"RenderType": "Opaque"}, "passes": [
            {"name": "FORWARD", "tags": {"LightMode": "ForwardBase"}, "state": {"cull": "_Cull"},
             "keywords": [[], ["FOG_LINEAR"], ["FOG_LINEAR", "_EMISSION"]],
             "program": "#version 300 es\n#ifdef VERTEX\nvoid main() {}\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"},
            {"name": "SHADOWCASTER", "tags": {"LightMode": "ShadowCaster"},
             "program": "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"}]},
        {"lod": 100, "passes": [{"name": "CHEAP", "program": "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"}]}
    ]})";
const char* const kContentPlanetBaseShader = R"({"name": "Planet/Base", "subShaders": [{"passes": [{"name": "BASE",
    "program": "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"}]}]})";

TEST_F(PersistentManagerRoundTripTest, AContentShaderLoadsItsSubShadersVariantsAndFallbackOnTheNullDevice)
{
    const char* const objects = R"([
        {"id": 2, "class": "Material", "fields": {"m_Name": "Rock", "m_Shader": {"ref": 1},
            "m_SavedProperties": {"m_Floats": [{"first": "_Glossiness", "second": 0.5}]}}}
    ])";
    ASSERT_TRUE(Build(R"({"files": [{"name": "globalgamemanagers", "source": "managers.json", "globalManagers": true},
                                    {"name": "sharedassets0.assets", "source": "objects.json", "shaders": [
                                        {"id": 1, "source": "planet.shader.json"}, {"id": 3, "source": "base.shader.json"}]}]})",
                      {{"managers.json", "[]"}, {"objects.json", objects}, {"planet.shader.json", kContentPlanetShader},
                       {"base.shader.json", kContentPlanetBaseShader}}))
        << m_Error.ToString();
    std::string error;
    const std::string data = m_Folder.Path() + "/Data";
    ASSERT_TRUE(WriteDataFolder(m_Result, data, error)) << error;
    StartPlayer(data);
    // Graphics are up: the null device records, the pass context holds the global values.
    ScopedNullGfxDevice device;
    device.Device().SetLogging(true);
    CreateShaderPassContext();
    struct PassContextEnd
    {
        ~PassContextEnd() { DestroyShaderPassContext(); }
    } passContextEnd;
    // The loaded programs go while the device that made them is still there.
    struct LoadedShadersEnd
    {
        std::vector<int32_t> ids;
        ~LoadedShadersEnd()
        {
            for (int32_t id : ids)
            {
                if (Object* object = PPtr<Object>::FromInstanceID(id).Resolve())
                    DestroySingleObject(object);
            }
        }
    } loadedShadersEnd{{IDOf("sharedassets0.assets", 2), IDOf("sharedassets0.assets", 1), IDOf("sharedassets0.assets", 3)}};
    Object* mapper = m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerScriptMapper + 1));
    ASSERT_NE(mapper, nullptr);
    ASSERT_EQ(mapper->GetType(), ScriptMapper::GetClassType());
    SetManagerAtIndex(kManagerScriptMapper, mapper);

    ScopedLogCapture log;
    Object* material = m_Manager->LoadObject(IDOf("sharedassets0.assets", 2));
    ASSERT_NE(material, nullptr);
    ASSERT_EQ(material->GetType(), Material::GetClassType());
    Shader* shader = static_cast<Material*>(material)->GetShader();
    ASSERT_NE(shader, nullptr);
    ASSERT_TRUE(shader->IsSupported());
    EXPECT_EQ(log.Count(), 0u) << (log.Count() ? log.Entry(0).message : std::string());
    EXPECT_STREQ(shader->GetName(), "Planet/Surface");
    EXPECT_EQ(GetScriptMapper()->FindShader("Planet/Surface"), shader);
    EXPECT_FLOAT_EQ(static_cast<Material*>(material)->GetFloat(PropertyIDFromName("_Glossiness")), 0.5f);
    EXPECT_EQ(static_cast<Material*>(material)->GetColor(PropertyIDFromName("_Color")), Vector4f(1.0f, 0.5f, 0.25f, 1.0f));

    const RuntimeShader& form = *shader->GetParsedForm();
    ASSERT_EQ(form.GetSubShaderCount(), 3) << "the tessellated sub-shader is dropped, the fallback's is appended";
    EXPECT_EQ(form.GetSubShader(0).lod, 200);
    EXPECT_EQ(form.GetSubShader(1).lod, 100);
    EXPECT_TRUE(form.GetSubShader(2).fromFallback);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
    EXPECT_EQ(shader->GetPassCount(), 2);
    ASSERT_EQ(shader->GetDependencies().size(), 1u) << "the fallback, found by name";
    EXPECT_EQ(shader->GetDependencies()[0].GetInstanceID(), IDOf("sharedassets0.assets", 3));
    int32_t shadowIndex = -1;
    ASSERT_NE(shader->GetShadowCasterPassToUse(0, shadowIndex), nullptr);
    EXPECT_EQ(shadowIndex, 1);
    uint32_t size = 0;
    const uint8_t* entry = nullptr;
    EXPECT_FALSE(shader->GetProgramBlobEntry(0, entry, size)) << "the programs are built, the blob freed";

    const Pass& forward = *form.GetSubShader(0).GetPass(0);
    EXPECT_EQ(forward.state.culling.property.index, PropertyNameFromString("_Cull"));
    for (int32_t stage : {1, 2})
    {
        const Program* program = forward.state.programs[stage];
        ASSERT_NE(program, nullptr) << stage;
        ASSERT_EQ(program->GetVariantCount(), 3) << stage;
        const std::vector<std::vector<const char*>> keywordSets = {{}, {"FOG_LINEAR"}, {"FOG_LINEAR", "_EMISSION"}};
        for (size_t i = 0; i < keywordSets.size(); ++i)
        {
            ShaderKeywordSet request;
            for (const char* keyword : keywordSets[i])
                request.Enable(FindGlobalKeywordIndex(keyword));
            int32_t chosen = -1;
            const SubProgram* variant = program->FindBestVariant(request, &chosen);
            ASSERT_NE(variant, nullptr);
            EXPECT_EQ(chosen, static_cast<int32_t>(i)) << stage;
            EXPECT_EQ(variant->GetProgramType(), 4) << "GLSL ES 3.00";
            EXPECT_GT(variant->GetCodeSize(), 0u) << "the code comes from the blob entry";
        }
    }

    // Each keyword set draws with its own variants and the pass's shared state.
    Pass& applied = *shader->GetParsedFormForChange()->GetSubShader(0).GetPass(0);
    ASSERT_EQ(applied.state.stateObjectCache.size(), 2u) << "the pass's own entry and the material's";
    const std::vector<std::vector<const char*>> drawKeywords = {{}, {"FOG_LINEAR"}, {"FOG_LINEAR", "_EMISSION"}};
    device.Device().ClearLog();
    const uint32_t setPasses = device.Device().GetFrameStats().setPassCalls;
    std::vector<std::string> expected;
    for (size_t i = 0; i < drawKeywords.size(); ++i)
    {
        ShaderPassContext context = *GetShaderPassContext();
        for (const char* keyword : drawKeywords[i])
            context.keywords.Enable(FindGlobalKeywordIndex(keyword));
        SubProgram* chosen[ShaderState::kStageCount];
        applied.Apply(0, &static_cast<Material*>(material)->GetProperties(), context, nullptr, nullptr, chosen, nullptr);
        EXPECT_EQ(chosen[kShaderStageVertex], applied.state.programs[kShaderStageVertex]->GetVariant(int32_t(i)));
        EXPECT_EQ(chosen[kShaderStageFragment], applied.state.programs[kShaderStageFragment]->GetVariant(int32_t(i)));
        const std::string vertex = "program#" + std::to_string(2 * i + 1), fragment = "program#" + std::to_string(2 * i + 2);
        // Each variant's text is the program's with its keywords defined: "#define FOG_LINEAR 1\n"
        // and "#define _EMISSION 1\n" make it 21 and 20 bytes longer.
        const char* const codes[] = {"90:8737e3f41667ce67", "111:d2d0a840c0ac596d", "131:eeae5fa02eea1da8"};
        const std::string code = std::string("CreateGpuProgram 4 ") + codes[i] + " ";
        // "_Cull" is no property of the shader: the raster state is built per draw.
        expected.insert(expected.end(), {code + vertex, code + fragment, "SetShadersThreadable null " + vertex + " " + fragment + " null null null set",
                                         "SetBlendState state#1", "SetDepthState state#2", "SetRasterState state#5", "SetStencilState state#4 0"});
    }
    EXPECT_EQ(device.Device().GetFrameStats().setPassCalls, setPasses + 3);
    std::vector<std::string> lines;
    for (const GfxDeviceCall& call : device.Device().GetLoggedCalls())
        lines.push_back(call.line.c_str());
    EXPECT_EQ(lines, expected);
}

// ---- Script components ----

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

namespace
{
// The plant controller's scene references must all be set; its other
// fields keep their defaults.
template <class T>
void ExpectPlantReferenceSet(const T& value, const char* name)
{
    if constexpr (std::is_same_v<T, QuarnEngine::GameObject*> || std::is_same_v<T, QuarnEngine::Material*>)
    {
        EXPECT_NE(value, nullptr) << name;
    }
}
} // namespace

// The game's own content, loaded as the player loads it: every object of
// every file loads, and the menu's and the plant's scripts hold every
// reference they declare.
TEST_F(PersistentManagerRoundTripTest, TheGamesMenuLoadsWithEveryScriptReferenceSet)
{
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!content)
        GTEST_SKIP() << "run through ctest, which names the game's content";
    ASSERT_NO_FATAL_FAILURE(StartOnGameContent(content));
    ExpectEveryObjectLoadsAndWritesItsStoredBytes(m_Result);
    if (HasFatalFailure())
        return;

    const auto instance = [&](int64_t pathID) { return ScriptInstanceOf("level0", pathID); };
    const auto* settings = static_cast<const Game::SettingsMenu*>(instance(32));
    ASSERT_NE(settings, nullptr);
    for (const QuarnEngine::GameObject* panel : {settings->startHiddenPanel, settings->languagePanel, settings->startShownPanel,
                                                 settings->clickSoundObject, settings->modePanel, settings->finalHiddenPanel})
        EXPECT_NE(panel, nullptr);
    const auto* levels = static_cast<const Game::LevelSelectMenu*>(instance(34));
    ASSERT_NE(levels, nullptr);
    ASSERT_NE(levels->lockObjects, nullptr);
    const std::pair<KavexArrayOf<QuarnEngine::GameObject*>*, size_t> lists[] = {
        {levels->lockObjects, 12},
        {static_cast<const Game::LocalizedMainMenu*>(instance(36))->menuTexts, Game::kMainMenuTextCount},
        {static_cast<const Game::LocalizedPanel*>(instance(37))->panelTexts, Game::kPanelTextCount}};
    for (const auto& [list, count] : lists)
    {
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->Length(), count);
        for (size_t i = 0; i < count; ++i)
            EXPECT_NE((*list)[i], nullptr) << i;
    }

    auto* plant = dynamic_cast<::KavexBehaviour*>(m_Manager->LoadObject(IDOf("level1", 32)));
    ASSERT_NE(plant, nullptr);
    const auto* controller = static_cast<const Game::GameController*>(plant->GetInstance());
    ASSERT_NE(controller, nullptr);
#define EXPECT_PLANT_REFERENCE(type, name) ExpectPlantReferenceSet(controller->name, #name);
    GAME_CONTROLLER_FIELDS(EXPECT_PLANT_REFERENCE)
#undef EXPECT_PLANT_REFERENCE
    EXPECT_EQ(controller->levelObject, controller->levelObjects1);
    // The lamps' renderers carry the two materials the controller colours.
    const std::pair<int64_t, const QuarnEngine::Material*> lamps[] = {{44, controller->coolingLampMaterial},
                                                                      {47, controller->coreTintMaterial}};
    for (const auto& [pathID, material] : lamps)
    {
        auto* renderer = dynamic_cast<Renderer*>(m_Manager->LoadObject(IDOf("level1", pathID)));
        ASSERT_NE(renderer, nullptr) << pathID;
        ASSERT_EQ(renderer->GetMaterialCount(), 1) << pathID;
        ASSERT_NE(material, nullptr) << pathID;
        EXPECT_EQ(renderer->ResolveMaterial(0), material->m_CachedPtr) << pathID;
    }
}

// The touch layer's objects of the game's content: the menu's page scroller
// over its scroll view and indicators, the quit and link buttons' actions and
// the timed banner; the second scene's touch hub, orbit camera and pinch zoom.
TEST_F(PersistentManagerRoundTripTest, TheGamesTouchObjectsLoadWiredToTheirScenes)
{
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!content)
        GTEST_SKIP() << "run through ctest, which names the game's content";
    ASSERT_NO_FATAL_FAILURE(StartOnGameContent(content));

    const auto* scroll = static_cast<const QuarnEngine::UI::ScrollRect*>(ScriptInstanceOf("level0", 602));
    ASSERT_NE(scroll, nullptr);
    EXPECT_NE(scroll->m_Content, nullptr);
    EXPECT_TRUE(static_cast<bool>(scroll->m_Horizontal));
    EXPECT_FALSE(static_cast<bool>(scroll->m_Vertical));
    const auto* pages = static_cast<const Game::PageScroller*>(ScriptInstanceOf("level0", 603));
    ASSERT_NE(pages, nullptr);
    EXPECT_NE(pages->indicatorContainer, nullptr);
    EXPECT_NE(pages->idleIndicatorSprite, nullptr);
    EXPECT_NE(pages->activeIndicatorSprite, nullptr);
    EXPECT_NE(ScriptInstanceOf("level0", 702), nullptr) << "quit";
    EXPECT_NE(ScriptInstanceOf("level0", 703), nullptr) << "link";
    const auto* blinker = static_cast<const Game::TimedBlinker*>(ScriptInstanceOf("level0", 704));
    ASSERT_NE(blinker, nullptr);
    EXPECT_NE(blinker->target, nullptr);
    for (int64_t button : {722, 727})
    {
        const auto* click = static_cast<const QuarnEngine::UI::Button*>(ScriptInstanceOf("level0", button));
        ASSERT_NE(click, nullptr) << button;
        ASSERT_NE(click->m_OnClick, nullptr) << button;
        // The click sound's object switched off and on again (its source
        // plays on awake), then the button's own call.
        EXPECT_EQ(click->m_OnClick->m_PersistentCalls->m_Calls->m_Size, 3) << button;
    }

    EXPECT_NE(ScriptInstanceOf("level2", 22), nullptr) << "touch hub";
    const auto* zoom = static_cast<const Game::FingerPinchZoomSmooth*>(ScriptInstanceOf("level2", 4));
    ASSERT_NE(zoom, nullptr);
    EXPECT_NE(zoom->Camera, nullptr);
    EXPECT_FLOAT_EQ(zoom->WheelSensitivity, 0.1f);
    EXPECT_TRUE(static_cast<bool>(zoom->ZoomClamp));
    const auto* orbit = static_cast<const Game::TouchOrbitCameraSmooth*>(ScriptInstanceOf("level2", 5));
    ASSERT_NE(orbit, nullptr);
    EXPECT_NE(orbit->Camera, nullptr);
    EXPECT_FLOAT_EQ(orbit->PitchMax, 80.0f);
    EXPECT_NE(ScriptInstanceOf("level2", 52), nullptr) << "quit";
}

// The second scene's selection and line objects: the selector fed by a tap
// relay, the selectables with their gated gestures, and the finger line whose
// report launches the spawner's prefab, both prefabs in the shared assets.
TEST_F(PersistentManagerRoundTripTest, ThePlanetsSelectionAndLineObjectsLoadWired)
{
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!content)
        GTEST_SKIP() << "run through ctest, which names the game's content";
    ASSERT_NO_FATAL_FAILURE(StartOnGameContent(content));

    const auto* selector = static_cast<const Game::TouchSelector*>(ScriptInstanceOf("level2", 202));
    ASSERT_NE(selector, nullptr);
    EXPECT_NE(selector->Camera, nullptr);
    EXPECT_TRUE(static_cast<bool>(selector->AutoDeselect));
    EXPECT_EQ(selector->MaxSelectables, 1);
    const auto* tap = static_cast<const Game::FingerTapRelay*>(ScriptInstanceOf("level2", 203));
    ASSERT_NE(tap, nullptr);
    ASSERT_NE(tap->OnFingerTap, nullptr);
    EXPECT_EQ(tap->OnFingerTap->m_PersistentCalls->m_Calls->m_Size, 1);
    for (int64_t base : {210, 220})
    {
        auto* selectable = static_cast<Game::TouchSelectable*>(ScriptInstanceOf("level2", base + 2));
        ASSERT_NE(selectable, nullptr) << base;
        EXPECT_NE(selectable->OnSelect, nullptr) << base;
        const auto* scale = static_cast<const Game::FingerScale*>(ScriptInstanceOf("level2", base + 3));
        ASSERT_NE(scale, nullptr) << base;
        EXPECT_EQ(scale->RequiredSelectable, selectable) << base;
        const auto* rotate = static_cast<const Game::FingerRotate*>(ScriptInstanceOf("level2", base + 4));
        ASSERT_NE(rotate, nullptr) << base;
        EXPECT_EQ(rotate->RequiredSelectable, selectable) << base;
    }
    const auto* swipe = static_cast<const Game::FingerSwipeRelay*>(ScriptInstanceOf("level2", 204));
    ASSERT_NE(swipe, nullptr);
    ASSERT_NE(swipe->OnFingerSwipe, nullptr);
    EXPECT_EQ(swipe->OnFingerSwipe->m_PersistentCalls->m_Calls->m_Size, 1) << "to the swipe push";
    EXPECT_NE(ScriptInstanceOf("level2", 205), nullptr) << "swipe push";
    for (int64_t collider : {215, 225})
        EXPECT_NE(m_Manager->LoadObject(IDOf("level2", collider)), nullptr) << "the ray's target " << collider;
    const auto* line = static_cast<const Game::FingerLine*>(ScriptInstanceOf("level2", 232));
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line->LinePrefab, nullptr) << "the stroke prefab of the shared assets";
    EXPECT_FLOAT_EQ(line->MaxLength, 5.0f);
    ASSERT_NE(line->OnLine, nullptr);
    EXPECT_EQ(line->OnLine->m_PersistentCalls->m_Calls->m_Size, 1);
    const auto* spawner = static_cast<const Game::FingerSpawner*>(ScriptInstanceOf("level2", 242));
    ASSERT_NE(spawner, nullptr);
    EXPECT_NE(spawner->Prefab, nullptr) << "the pebble prefab of the shared assets";
    EXPECT_FLOAT_EQ(spawner->VelocityMultiplier, 2.0f);
}

// Every scene of the game brings its lightmap settings: no lightmaps are
// baked, so both baked and realtime lightmaps are off.
TEST_F(PersistentManagerRoundTripTest, TheGamesScenesCarryLightmapSettingsWithoutLightmaps)
{
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!content)
        GTEST_SKIP() << "run through ctest, which names the game's content";
    ASSERT_NO_FATAL_FAILURE(StartOnGameContent(content));
    for (const char* scene : {"level0", "level1", "level2"})
    {
        SCOPED_TRACE(scene);
        auto* settings = dynamic_cast<LightmapSettings*>(m_Manager->LoadObject(IDOf(scene, 9000)));
        ASSERT_NE(settings, nullptr);
        EXPECT_TRUE(settings->GetLightmaps().empty());
        EXPECT_FALSE(settings->GetGISettings().m_EnableBakedLightmaps);
        EXPECT_FALSE(settings->GetGISettings().m_EnableRealtimeLightmaps);
    }
}
