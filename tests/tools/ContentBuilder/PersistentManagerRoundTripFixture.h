#pragma once
// The fixture of the round-trip tests: the builder's Data folder mounted as
// the player mounts it, with the persistent manager over it.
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
} // namespace
