// The builder's Data folder mounted as the player mounts it: the persistent
// manager loads every object of every file, resolves its references within
// the file and through the externals, and the object it gives writes the
// stored bytes again (fields as the source set them, references back to the
// same {fileID, pathID}).
#include <gtest/gtest.h>
#include "tests/tools/ContentBuilder/PersistentManagerRoundTripFixture.h"

namespace
{
// The order is fixed: build in memory, write the folder, start the player on it, run the general
// check, then probe single objects. The general check compares stored bytes, which would not show
// a value read into the wrong member and written back from there; the named expectations cover
// that.
TEST_F(PersistentManagerRoundTripTest, TheSampleLoadsWithItsReferencesResolvedAcrossFiles)
{
    ASSERT_TRUE(BuildSample()) << m_Error.ToString();
    std::string error;
    const std::string data = m_Folder.Path() + "/Data";
    ASSERT_TRUE(WriteDataFolder(m_Result, data, error)) << error;
    StartPlayer(data);
    ExpectEveryObjectLoadsAndWritesItsStoredBytes(m_Result);
    // A fatal assertion inside the helper returns from the helper alone, so the test has to ask
    // for it. Going on would be wrong, as the probes below dereference their results without a
    // null check.
    if (HasFatalFailure())
        return;

    // The cast is unchecked and a null result passes straight through, so call this with path IDs
    // under which the sample stores a ContentProbe.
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
    // The size is asserted, not merely expected, because the indexing below would read past the
    // end of a shorter array.
    ASSERT_EQ(first->m_Values.size(), 3u);
    EXPECT_EQ(first->m_Values[0], 10);
    EXPECT_EQ(first->m_Values[2], 30);
    ASSERT_EQ(first->m_Items.size(), 2u);
    EXPECT_STREQ(first->m_Items[1].name.c_str(), "yz");
    EXPECT_EQ(first->m_Items[0].weight, 4);
    // Instance ID 0 is the null reference: this object's target was left unset, unlike the targets
    // resolved below.
    EXPECT_EQ(first->m_Target.GetInstanceID(), 0);

    // Within the file, into the shared assets and back, into the default
    // resources (named "library/…" by the external, remapped into Data).
    EXPECT_EQ(probe("level0", 9)->m_Target.Resolve(), first);
    // Together the next two checks cross the file border in both directions: level0/5 points to
    // sharedassets0.assets/4, which points back to level0/1. The last step must give the very
    // pointer already held in first, not a second copy.
    ContentProbe* shared = probe("sharedassets0.assets", 4);
    EXPECT_EQ(probe("level0", 5)->m_Target.Resolve(), shared);
    EXPECT_EQ(shared->m_Target.Resolve(), first);
    Object* resource = probe("level0", 6)->m_Target.Resolve();
    ASSERT_NE(resource, nullptr);
    // The probe uses the plain file name while the reference came through the external's name, so
    // equal pointers show that both names lead to one loaded file.
    EXPECT_EQ(resource, probe("quarn default resources", 7));
    EXPECT_EQ(resource->GetHideFlags(), 0x3Fu);
}

// A "globalgamemanagers" holding the scripting manager loads it with its
// script list and runs its set-up: the listed assemblies are open and the
// scripts, wherever they are stored, are found by name.
TEST_F(PersistentManagerRoundTripTest, TheScriptingManagerLoadsWithItsScriptsAndSetsTheDomainUp)
{
    // The file names here are what IDOf and the "file" references use, and each "source" has to
    // match a key in the map handed to Build below.
    const char* const manifest = R"({"files": [
        {"name": "globalgamemanagers", "source": "managers.json", "globalManagers": true},
        {"name": "level0", "source": "level0.json"}]})";
    // The script list mixes both kinds of reference: ref 30 names another file, ref 40 has no
    // "file" and stays within this one. m_AssemblyNames and m_AssemblyTypes are parallel, two
    // entries each, so an assembly added to one needs an entry in the other.
    const char* const managers = R"([
        {"id": 6, "class": "KavexManager", "fields": {"m_Scripts": [{"file": "level0", "ref": 30}, {"ref": 40}],
                                                      "m_AssemblyNames": ["QuarnEngine.CoreModule.dll", "Missing.dll"],
                                                      "m_AssemblyTypes": [2, 4]}},
        {"id": 40, "class": "KavexScript", "fields": {"m_Name": "Behaviour", "m_ClassName": "KavexBehaviour",
                                                      "m_Namespace": "QuarnEngine", "m_AssemblyName": "QuarnEngine.CoreModule.dll"}}
    ])";
    // Game.dll is not among the manager's assembly names, yet Mover is expected to be found below:
    // the lookup by full name works from the script list and does not need the script's assembly
    // to be listed.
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

    // A manager's path ID is its manager index plus one, so the "id": 6 written in the source
    // above fits an index of 5. The dynamic_cast gives null both for a missing object and for one
    // of another class, so a single assertion covers the two cases.
    auto* manager = dynamic_cast<KavexManager*>(m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerKavexManager + 1)));
    ASSERT_NE(manager, nullptr);
    // The count is that of the listed names, including the one that could not be opened; the index
    // lookup below is what tells open from closed, with -1 for closed.
    EXPECT_EQ(manager->GetAssemblyCount(), 2);
    EXPECT_EQ(manager->GetAssemblyIndexFromName("QuarnEngine.CoreModule.dll"), 0) << "the set-up opened the assembly";
    EXPECT_EQ(manager->GetAssemblyIndexFromName("Missing.dll"), -1) << "an assembly the build lacks stays closed";
    ASSERT_EQ(manager->GetScriptList().size(), 2u);

    // The full name is namespace, dot, class name: "Game" and "Mover" give "Game.Mover". The
    // script found has to be the same object that level0 holds under path ID 30.
    KavexScript* mover = FindScriptByFullName(manager->GetScriptList(), "Game.Mover");
    ASSERT_NE(mover, nullptr);
    EXPECT_EQ(mover, Object::IDToPointer(IDOf("level0", 30)));
    EXPECT_EQ(mover->GetExecutionOrder(), 7);
    EXPECT_EQ(mover->GetAssemblyName(), "Game.dll");
    // This script's m_Name is "Behaviour" but its class is "KavexBehaviour", so finding it under
    // this name shows that the class name is the key, not the object's name.
    KavexScript* behaviour = FindScriptByFullName(manager->GetScriptList(), "QuarnEngine.KavexBehaviour");
    ASSERT_NE(behaviour, nullptr);
    EXPECT_EQ(behaviour->GetAssemblyName(), "QuarnEngine.CoreModule.dll");
}

// The Data folder the build made from game/content (a CTest fixture).
TEST_F(PersistentManagerRoundTripTest, TheBuildsDataFolderLoadsEveryObject)
{
    // The first variable names the Data folder already on disk, the second the sources it was made
    // from. Both are needed here, while the tests below that look at single objects need just the
    // first.
    const char* data = getenv("QUARN_TEST_DATA");
    const char* content = getenv("QUARN_CONTENT_SOURCE");
    if (!data || !content)
        GTEST_SKIP() << "run through ctest, which builds the Data folder first";
    ContentBuildOptions options;
    options.contentFolder = content;
    // This second build is not written anywhere. It supplies the expected objects and bytes, while
    // the player is started on the folder from disk, so a Data folder left over from older sources
    // can fail here without any fault in loading.
    ASSERT_TRUE(BuildContent(options, m_Result, m_Error)) << m_Error.ToString();
    StartPlayer(data);
    ExpectEveryObjectLoadsAndWritesItsStoredBytes(m_Result);
}

TEST_F(PersistentManagerRoundTripTest, TheBuildsTimeManagerLoadsWithItsStepsAwake)
{
    const char* data = getenv("QUARN_TEST_DATA");
    // GTEST_SKIP returns from the test, so the null pointer does not reach StartPlayer.
    if (!data)
        GTEST_SKIP() << "run through ctest, which builds the Data folder first";
    StartPlayer(data);
    Object* object = m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerTimeManager + 1));
    ASSERT_NE(object, nullptr);
    // The type must match exactly, a derived class would fail too. The static_cast that follows
    // checks nothing itself and relies on this line; the manager tests below use the same pattern.
    ASSERT_EQ(object->GetType(), TimeManager::GetClassType());
    const TimeManager& time = *static_cast<TimeManager*>(object);
    EXPECT_FLOAT_EQ(time.GetFixedDeltaTime(), 0.02f);
    EXPECT_FLOAT_EQ(time.GetMaximumDeltaTime(), 0.33333334f);
    EXPECT_FLOAT_EQ(time.GetTimeScale(), 1.0f);
    EXPECT_FLOAT_EQ(time.GetMaximumParticleDeltaTime(), 0.03f);
    // The inverse step has to agree with the fixed step checked above: 1 / 0.02 = 50. The float
    // comparison allows a few units in the last place, which absorbs the rounding of 0.02.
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
    // Gravity points down the y axis, hence the negative sign; x is checked as well so that
    // swapped components would show.
    EXPECT_FLOAT_EQ(physics.m_Gravity.y, -9.81f);
    EXPECT_FLOAT_EQ(physics.m_Gravity.x, 0.0f);
    EXPECT_FLOAT_EQ(physics.GetDefaultContactOffset(), 0.01f);
    EXPECT_EQ(physics.m_DefaultSolverIterations, 6);
    EXPECT_EQ(physics.m_ContactsGeneration, 1);
    EXPECT_TRUE(physics.m_AutoSimulation);
    // The matrix has one entry for each of 32 layers. The lookup below asks the opposite question,
    // whether a pair is ignored, so false means that the pair collides.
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
    // The 2D settings are an object of their own with their own gravity and matrix. Changing the
    // 3D manager's values does not change what is expected here.
    Object* object = m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerPhysics2DSettings + 1));
    ASSERT_NE(object, nullptr);
    ASSERT_EQ(object->GetType(), Physics2DSettings::GetClassType());
    const Physics2DSettings& settings = *static_cast<Physics2DSettings*>(object);
    EXPECT_FLOAT_EQ(settings.m_Gravity.y, -9.81f);
    EXPECT_EQ(settings.m_VelocityIterations, 8);
    EXPECT_EQ(settings.m_PositionIterations, 3);
    EXPECT_FLOAT_EQ(settings.m_MaxRotationSpeed, 360.0f);
    // This value sits in a nested structure, so it also shows that the reader keeps its place
    // through the members of m_JobOptions.
    EXPECT_EQ(settings.m_JobOptions.m_NewContactsPerJob, 30);
    EXPECT_EQ(settings.m_LayerCollisionMatrix.size(), 32u);
    // Two different layers are taken here, where the 3D test takes a layer with itself. False
    // again means that the pair is not ignored.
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
    // Crash reporting carries an event address of its own, apart from the one in the outer
    // settings, so it has to be checked separately.
    EXPECT_TRUE(settings.m_CrashReportingSettings.m_EventUrl.empty());
    // Each service block has its own enabled flag beside the outer m_Enabled. Walking GetBlocks
    // means that a block added to that list is checked without a change here.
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

    // The sprite and its texture are separate objects in one file, under path IDs 10404 and 10403.
    auto* logo = dynamic_cast<Sprite*>(m_Manager->LoadObject(IDOf(kDefaultResourcesName, 10404)));
    ASSERT_NE(logo, nullptr);
    EXPECT_STREQ(logo->GetName(), "QuarnSplash-cube");
    // The texture is reached through the sprite's reference, not by its path ID, so the ID
    // comparison below proves where that reference leads.
    Texture2D* texture = logo->GetRenderData().texture.Resolve();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetInstanceID(), IDOf(kDefaultResourcesName, 10403));
    EXPECT_STREQ(texture->GetName(), "QuarnSplash-cube");
    // The expected rectangle is taken from the texture itself: origin 0, 0 and the texture's width
    // and height. A logo of another size still passes as long as the sprite covers all of it.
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
    // The built-in resource manager asks for its file under kResourceFile. The remap sends that
    // name to the file in the Data folder and has to be in place before InitializeBuiltinResources
    // runs further down.
    m_Manager->SetPathRemap(BuiltinResourceManager::kResourceFile, (std::string(data) + "/" + kDefaultResourcesName).c_str());
    // Loaded for its effect: as the scripting manager's test shows, loading it opens the listed
    // assemblies. The skin below is a script instance, so this comes first.
    ASSERT_NE(m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerKavexManager + 1)), nullptr);

    // Both ends are included, which makes 26 textures. The backgrounds compared below, 11001,
    // 11003 and 11006, lie in this range.
    for (int64_t pathID = 11001; pathID <= 11026; ++pathID)
    {
        auto* texture = dynamic_cast<Texture2D*>(m_Manager->LoadObject(IDOf(kDefaultResourcesName, pathID)));
        ASSERT_NE(texture, nullptr) << pathID;
        EXPECT_GT(texture->GetDataWidth(), 0) << pathID;
    }
    auto* skin = static_cast<QuarnEngine::GUISkin*>(ScriptInstanceOf(kDefaultResourcesName, 11000));
    ASSERT_NE(skin, nullptr);
    // ScriptInstanceOf's result was cast without a check, so the class is asserted before any
    // member of the skin is read.
    ASSERT_EQ(KavexObjectGetClass(skin), gKavexClassSlot<QuarnEngine::GUISkin>);
    // Slots are numbered from 1, so the loop runs up to and including kSlotCount.
    for (int32_t slot = 1; slot <= QuarnEngine::GUISkin::kSlotCount; ++slot)
    {
        // Two types share a name: QuarnEngine::GUIStyle is the scripting object, ::GUIStyle the
        // native style behind its m_Ptr. The name is read from the native side, so both pointers
        // have to be asserted first.
        QuarnEngine::GUIStyle* style = skin->GetSlot(slot);
        ASSERT_NE(style, nullptr) << slot;
        ASSERT_NE(style->m_Ptr, nullptr) << slot;
        EXPECT_EQ(static_cast<const ::GUIStyle*>(style->m_Ptr)->m_Name, QuarnEngine::GUISkinSlotName(slot)) << slot;
    }
    // The pointers are compared, not the fonts' contents: the skin's field must hold the same
    // scripting wrapper that belongs to the native font at 10102. The casts merely bring both
    // sides to one pointer type.
    EXPECT_EQ(reinterpret_cast<ScriptingObjectPtr>(skin->m_Font), Scripting::ScriptingWrapperFor(m_Manager->LoadObject(IDOf(kDefaultResourcesName, 10102))));
    const ::GUIStyle& box = *static_cast<const ::GUIStyle*>(skin->get_box()->m_Ptr);
    // m_Background holds an instance ID, so it is compared with IDOf directly and nothing is
    // resolved.
    EXPECT_EQ(box.m_States[0].m_Background, IDOf(kDefaultResourcesName, 11001));
    const ::GUIStyle& button = *static_cast<const ::GUIStyle*>(skin->get_button()->m_Ptr);
    EXPECT_EQ(button.m_States[0].m_Background, IDOf(kDefaultResourcesName, 11006));
    EXPECT_EQ(button.m_States[1].m_Background, IDOf(kDefaultResourcesName, 11003));
    ASSERT_NE(skin->get_settings(), nullptr);
    EXPECT_EQ(skin->get_settings()->get_cursorFlashSpeed(), 2.0f);

    // The built-in resources are process-wide state. Resetting first makes the lookup start from
    // the remapped file and not from what an earlier test left; destroying and resetting
    // afterwards keeps this test's objects from being found by the next one.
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
        // Adds the scene's name to a failure message. A failed ASSERT still ends the whole test,
        // so the scenes after it are not looked at in that run.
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
        // All 32 bits are set, so no layer is left out.
        EXPECT_EQ(camera.GetCullingMask(), 0xFFFFFFFFu);
        // GetGameObject returns a reference and cannot report a missing object, so the pointer is
        // asserted before it is used.
        ASSERT_NE(camera.GetGameObjectPtr(), nullptr);
        EXPECT_STREQ(camera.GetGameObject().GetName(), "Main Camera");
        EXPECT_EQ(camera.GetGameObject().GetTag(), 5u);
        // The link is checked in both directions: the camera names its game object, and that
        // object's component lookup gives this same camera.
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
// The name has to equal the "fallback" of the shader above, as the fallback is found by name. It
// has a single sub-shader, which is the one appended in the count checked below.
const char* const kContentPlanetBaseShader = R"({"name": "Planet/Base", "subShaders": [{"passes": [{"name": "BASE",
    "program": "#version 300 es\n#ifdef VERTEX\nvoid main() { gl_Position = vec4(0.0); }\n#endif\n#ifdef FRAGMENT\nvoid main() {}\n#endif\n"}]}]})";

TEST_F(PersistentManagerRoundTripTest, AContentShaderLoadsItsSubShadersVariantsAndFallbackOnTheNullDevice)
{
    // The material saves _Glossiness and leaves out _Color. That lets the test tell a saved value
    // (0.5 in place of the shader's 0) from one that falls back to the shader's default.
    const char* const objects = R"([
        {"id": 2, "class": "Material", "fields": {"m_Name": "Rock", "m_Shader": {"ref": 1},
            "m_SavedProperties": {"m_Floats": [{"first": "_Glossiness", "second": 0.5}]}}}
    ])";
    // The shaders come from their own sources but share the file's ID space with the material: 1
    // and 3 beside its 2. The material's {"ref": 1} depends on that.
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
    // Logging has to be on before anything is drawn, since the end of the test compares the
    // recorded calls.
    device.Device().SetLogging(true);
    CreateShaderPassContext();
    // Locals are destroyed in reverse order, also when an ASSERT returns early: first the loaded
    // objects, then this pass context, then the device. Moving one of these declarations changes
    // that order.
    struct PassContextEnd
    {
        ~PassContextEnd() { DestroyShaderPassContext(); }
    } passContextEnd;
    // The loaded programs go while the device that made them is still there.
    struct LoadedShadersEnd
    {
        // IDs are kept instead of pointers because the guard is set up before the objects are
        // loaded; one that does not resolve is skipped. The order given is material, shader,
        // fallback, so a user goes before what it uses.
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
    // The managers' source is an empty list, so this mapper is supplied by the builder. It must be
    // registered before the material is loaded, because loading the shader looks up its fallback
    // by name.
    Object* mapper = m_Manager->LoadObject(IDOf("globalgamemanagers", kManagerScriptMapper + 1));
    ASSERT_NE(mapper, nullptr);
    ASSERT_EQ(mapper->GetType(), ScriptMapper::GetClassType());
    SetManagerAtIndex(kManagerScriptMapper, mapper);

    // Capturing starts here so that the count below covers the loading of the material and its
    // shaders and not the set-up before it.
    ScopedLogCapture log;
    // The material alone is asked for. Its shader follows from the reference and the fallback from
    // the shader's name for it.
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
    // Three sub-shaders in the source, minus the one with lod 300, plus one from the fallback make
    // three again. The indices shift with it: 0 is lod 200, 1 is lod 100 and 2 is the fallback's.
    ASSERT_EQ(form.GetSubShaderCount(), 3) << "the tessellated sub-shader is dropped, the fallback's is appended";
    EXPECT_EQ(form.GetSubShader(0).lod, 200);
    EXPECT_EQ(form.GetSubShader(1).lod, 100);
    EXPECT_TRUE(form.GetSubShader(2).fromFallback);
    EXPECT_EQ(shader->GetActiveSubShaderIndex(), 0);
    // The two passes are FORWARD and SHADOWCASTER of the lod 200 sub-shader, now at index 0.
    EXPECT_EQ(shader->GetPassCount(), 2);
    ASSERT_EQ(shader->GetDependencies().size(), 1u) << "the fallback, found by name";
    EXPECT_EQ(shader->GetDependencies()[0].GetInstanceID(), IDOf("sharedassets0.assets", 3));
    // Starts at -1 so that a call which leaves it untouched fails; 1 is the place of SHADOWCASTER
    // after FORWARD.
    int32_t shadowIndex = -1;
    ASSERT_NE(shader->GetShadowCasterPassToUse(0, shadowIndex), nullptr);
    EXPECT_EQ(shadowIndex, 1);
    uint32_t size = 0;
    const uint8_t* entry = nullptr;
    EXPECT_FALSE(shader->GetProgramBlobEntry(0, entry, size)) << "the programs are built, the blob freed";

    const Pass& forward = *form.GetSubShader(0).GetPass(0);
    // The source gives "cull" as a property name and not as a value, so the state keeps the name's
    // index and the value is settled when the pass is applied.
    EXPECT_EQ(forward.state.culling.property.index, PropertyNameFromString("_Cull"));
    for (int32_t stage : {1, 2})
    {
        const Program* program = forward.state.programs[stage];
        ASSERT_NE(program, nullptr) << stage;
        ASSERT_EQ(program->GetVariantCount(), 3) << stage;
        // These sets are in the order of the pass's "keywords" list, and the check below relies on
        // it: set i must choose variant i. The request with both keywords must take variant 2,
        // although variant 1 matches part of it.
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
    // Drops the calls recorded so far, so the list compared below holds nothing but the three
    // draws. The frame statistics are read as a starting value and compared by difference.
    device.Device().ClearLog();
    const uint32_t setPasses = device.Device().GetFrameStats().setPassCalls;
    // Each round adds seven lines: two program creations, the shader binding and four states, 21
    // in all. The whole list is compared, so the order of the calls counts as well.
    std::vector<std::string> expected;
    for (size_t i = 0; i < drawKeywords.size(); ++i)
    {
        // A copy is taken in each round, so keywords enabled for one draw do not reach the next
        // draw or the global context.
        ShaderPassContext context = *GetShaderPassContext();
        for (const char* keyword : drawKeywords[i])
            context.keywords.Enable(FindGlobalKeywordIndex(keyword));
        SubProgram* chosen[ShaderState::kStageCount];
        applied.Apply(0, &static_cast<Material*>(material)->GetProperties(), context, nullptr, nullptr, chosen, nullptr);
        EXPECT_EQ(chosen[kShaderStageVertex], applied.state.programs[kShaderStageVertex]->GetVariant(int32_t(i)));
        EXPECT_EQ(chosen[kShaderStageFragment], applied.state.programs[kShaderStageFragment]->GetVariant(int32_t(i)));
        // Each round creates two programs, so the numbers run 1 and 2, 3 and 4, 5 and 6. That the
        // first is number 1 also shows that loading created none on the device: a program is made
        // when its variant is first applied.
        const std::string vertex = "program#" + std::to_string(2 * i + 1), fragment = "program#" + std::to_string(2 * i + 2);
        // Each variant's text is the program's with its keywords defined: "#define FOG_LINEAR 1\n"
        // and "#define _EMISSION 1\n" make it 21 and 20 bytes longer.
        const char* const codes[] = {"90:8737e3f41667ce67", "111:d2d0a840c0ac596d", "131:eeae5fa02eea1da8"};
        // Both stages of a round log the same text, since they are compiled from one source.
        // Editing the FORWARD program therefore changes all three entries of codes.
        const std::string code = std::string("CreateGpuProgram 4 ") + codes[i] + " ";
        // "_Cull" is no property of the shader: the raster state is built per draw.
        expected.insert(expected.end(), {code + vertex, code + fragment, "SetShadersThreadable null " + vertex + " " + fragment + " null null null set",
                                         "SetBlendState state#1", "SetDepthState state#2", "SetRasterState state#5", "SetStencilState state#4 0"});
    }
    // One set-pass call for each Apply, three rounds in all.
    EXPECT_EQ(device.Device().GetFrameStats().setPassCalls, setPasses + 3);
    std::vector<std::string> lines;
    // The lines are copied into strings so that a mismatch prints both lists in readable form.
    for (const GfxDeviceCall& call : device.Device().GetLoggedCalls())
        lines.push_back(call.line.c_str());
    EXPECT_EQ(lines, expected);
}
} // namespace
