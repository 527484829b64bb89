// The audio module's interface object: one per start-up, withdrawn at
// shutdown; its operations reach the audio manager or the objects passed;
// the video-texture hook walks the video textures only in rendered frames
// while the graphics device can render.
#include <functional>
#include <string>
#include <vector>
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/VideoTextureList.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Utilities/GUID.h"
#include "tests/Modules/Audio/Public/AudioManagerTestFixture.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace AudioModuleTestSupport
{
// Records every call, in order, into one log shared by all entries.
struct RecordingVideoTexture : VideoTexture
{
    RecordingVideoTexture(std::vector<std::string>& sharedLog, const char* entryName) : log(sharedLog), name(entryName) {}
    void Note(const char* call) { log.push_back(std::string(name) + "." + call); }
    void Update() override
    {
        Note("Update");
        updatedThisFrame = true;
    }
    void OnSceneChange() override { Note("OnSceneChange"); }
    void OnPlayerShutdown() override { Note("OnPlayerShutdown"); }
    void Reset() override { Note("Reset"); }
    void SceneLoaded() override { Note("SceneLoaded"); }
    void ReleaseDeviceCopy(bool forceUnloadAll) override { Note(forceUnloadAll ? "ReleaseDeviceCopy(true)" : "ReleaseDeviceCopy(false)"); }
    void UploadDeviceCopy() override
    {
        Note("UploadDeviceCopy");
        if (addOnUpload)
        {
            AddVideoTexture(addOnUpload);
            addOnUpload = nullptr;
        }
    }
    std::vector<std::string>& log;
    const char* name;
    // An entry the walk adds while it runs: the end is read again.
    VideoTexture* addOnUpload = nullptr;
};

class AudioModuleTest : public AudioManagerTest
{
protected:
    void SetUp() override
    {
        AudioManagerTest::SetUp();
        ResetModuleFlagsForTests();
        ResetPlayerLoopSystemsForTests();
    }
    void TearDown() override
    {
        AudioModuleShutdown();
        ResetPlayerLoopSystemsForTests();
        AudioManagerTest::TearDown();
    }
    IAudio& Started()
    {
        AudioModuleStartup();
        return *GetIAudio();
    }
};
} // namespace AudioModuleTestSupport
using namespace AudioModuleTestSupport;

TEST_F(AudioModuleTest, OneObjectPerStartUpAndShutdownWithoutStartUpDoesNothing)
{
    AudioModuleShutdown();
    EXPECT_EQ(GetIAudio(), nullptr);
    AudioModuleStartup();
    IAudio* first = GetIAudio();
    ASSERT_NE(first, nullptr);
    AudioModuleStartup();
    EXPECT_EQ(GetIAudio(), first);
    GlobalCallbacks::Get().initializedEngineNoGraphics.Invoke();
    for (const char* system : {"PostLateUpdate/UpdateAudio", "FixedUpdate/AudioFixedUpdate", "PostLateUpdate/UpdateVideoTextures"})
        EXPECT_NE(FindPlayerLoopSystem(system), nullptr) << system;
    AudioModuleShutdown();
    EXPECT_EQ(GetIAudio(), nullptr);
    EXPECT_EQ(FindPlayerLoopSystem("PostLateUpdate/UpdateVideoTextures"), nullptr);
}

TEST_F(AudioModuleTest, TheOperationsReachTheManagerOrTheObjectsPassed)
{
    IAudio& audio = Started();
    ASSERT_TRUE(Manager().InitKit(0));
    KitDSPDescription description{};
    KitDSP* dsp = nullptr;
    ASSERT_EQ(Manager().GetKitSystem()->CreateDSP(&description, &dsp), kKitOK);
    const uint32_t id = AudioSampleProvider::Create(2, 44100);
    AudioSampleProvider* provider = nullptr;
    const GUID preferred(1, 2, 3, 4);
    struct Case
    {
        const char* operation;
        std::function<void()> call;
        std::function<bool()> holds;
    };
    const Case cases[] = {
        {"SetPause", [&] { audio.SetPause(true); }, [&] { return Manager().GetIsPaused(); }},
        {"SetApplicationPause", [&] { audio.SetApplicationPause(true); }, [&] { return Manager().GetIsApplicationPaused(); }},
        {"GetOutputSampleRate", [] {}, [&] { return audio.GetOutputSampleRate() == uint32_t(Manager().GetOutputSampleRate()); }},
        {"GetDSPBufferLength", [] {}, [&] { return audio.GetDSPBufferLength() == uint32_t(Manager().GetDSPBufferLength()); }},
        {"GetDSPClock", [] {}, [&] { return audio.GetDSPClock() == Manager().GetDSPClock(); }},
        {"SetDSPBypass", [&] { audio.SetDSPBypass(dsp, true); },
         [&] {
             bool bypass = false;
             dsp->GetBypass(&bypass);
             return bypass;
         }},
        {"SetPreferredDevice", [&] { audio.SetPreferredDevice(&preferred); }, [&] { return Manager().GetPreferredDeviceGUID() == preferred; }},
        {"SetPreferredDevice null", [&] { audio.SetPreferredDevice(nullptr); }, [&] { return Manager().GetPreferredDeviceGUID() == GUID(); }},
        {"AcquireSampleProvider", [&] { audio.AcquireSampleProvider(id, &provider); }, [&] { return provider != nullptr; }},
        {"SampleProviderExists", [] {}, [&] { return audio.SampleProviderExists(id) && !audio.SampleProviderExists(id + 1000); }},
        {"GetProviderChannelCount", [] {}, [&] { return audio.GetProviderChannelCount(provider) == 2; }},
        {"GetProviderSampleRate", [] {}, [&] { return audio.GetProviderSampleRate(provider) == 44100; }},
        {"ConsumeSampleFrames", [] {}, [&] {
             float buffer[8] = {};
             return audio.ConsumeSampleFrames(nullptr, buffer, 8) == 0;
         }},
        {"IsAvailable", [] {}, [&] { return audio.IsAvailable(); }},
        {"GetNumOutputDrivers", [] {}, [&] { return audio.GetNumOutputDrivers() == Manager().GetNumOutputDrivers(); }},
        {"IsAudioDisabled", [&] { Manager().SetDisableAudio(true); }, [&] { return audio.IsAudioDisabled(); }},
        {"IsAudioDisabled off", [&] { Manager().SetDisableAudio(false); }, [&] { return !audio.IsAudioDisabled(); }},
        {"SetApplicationPause off", [&] { audio.SetApplicationPause(false); }, [&] { return !Manager().GetIsApplicationPaused(); }},
    };
    for (const Case& c : cases)
    {
        c.call();
        EXPECT_TRUE(c.holds()) << c.operation;
    }
    if (provider)
        provider->Release();
    AudioSampleProvider::Remove(id);
    dsp->Release();
}

TEST_F(AudioModuleTest, WithoutAManagerAudioIsDisabledAndUnavailable)
{
    IAudio& audio = Started();
    SetManagerAtIndex(kManagerAudioManager, nullptr);
    EXPECT_TRUE(audio.IsAudioDisabled());
    EXPECT_FALSE(audio.IsAvailable());
    EXPECT_FALSE(audio.SetOutputDevice(nullptr));
    EXPECT_EQ(audio.GetNumOutputDrivers(), 0);
    audio.Update();
    audio.SetApplicationPause(true);
    SetManagerAtIndex(kManagerAudioManager, m_Manager);
}

TEST_F(AudioModuleTest, TheVideoTextureHookWalksOnlyInRenderedFramesWhileTheDeviceCanRender)
{
    IAudio& audio = Started();
    GlobalCallbacks::Get().initializedEngineNoGraphics.Invoke();
    std::vector<std::string> log;
    RecordingVideoTexture first(log, "a");
    first.updatesEnabled = true;
    AddVideoTexture(&first);
    ScopedNullGfxDevice device;
    PlayerLoopSystemCallback hook = FindPlayerLoopSystem("PostLateUpdate/UpdateVideoTextures");
    ASSERT_NE(hook, nullptr);
    device.Device().SetValidState(false);
    hook();
    device.Device().SetValidState(true);
    SetPlayerRenderFlags(false, false);
    hook();
    SetPlayerRenderFlags(true, false);
    EXPECT_TRUE(log.empty());
    hook();
    EXPECT_EQ(log, (std::vector<std::string>{"a.Update"}));
    RemoveVideoTexture(&first);
    audio.UpdateVideoTextures();
    EXPECT_EQ(log.size(), 1u);
}

TEST_F(AudioModuleTest, TheFiveWalksVisitEveryEntryInListOrder)
{
    IAudio& audio = Started();
    // An empty list: no walk does anything.
    audio.ShutdownVideoTextures();
    audio.UpdateVideoTextures();
    audio.PrepareVideoTexturesForSceneChange();
    audio.ResetMoviePlaybacks();
    audio.MoviePlaybacksSceneLoaded();

    std::vector<std::string> log;
    RecordingVideoTexture a(log, "a"), b(log, "b"), late(log, "late");
    a.updatesEnabled = true;
    a.updatedThisFrame = true;
    b.updatedThisFrame = true;
    AddVideoTexture(&a);
    AddVideoTexture(&b);
    b.addOnUpload = &late;
    audio.ShutdownVideoTextures();
    EXPECT_EQ(log, (std::vector<std::string>{"a.OnPlayerShutdown", "a.ReleaseDeviceCopy(false)", "a.UploadDeviceCopy",
                                             "b.OnPlayerShutdown", "b.ReleaseDeviceCopy(false)", "b.UploadDeviceCopy",
                                             "late.OnPlayerShutdown", "late.ReleaseDeviceCopy(false)", "late.UploadDeviceCopy"}));
    RemoveVideoTexture(&late);
    log.clear();
    audio.UpdateVideoTextures();
    EXPECT_EQ(log, (std::vector<std::string>{"a.Update"}));
    EXPECT_TRUE(a.updatedThisFrame);
    EXPECT_FALSE(b.updatedThisFrame);
    log.clear();
    audio.PrepareVideoTexturesForSceneChange();
    audio.ResetMoviePlaybacks();
    audio.MoviePlaybacksSceneLoaded();
    EXPECT_EQ(log, (std::vector<std::string>{"a.OnSceneChange", "b.OnSceneChange", "a.Reset", "b.Reset", "a.SceneLoaded", "b.SceneLoaded"}));
    RemoveVideoTexture(&a);
    RemoveVideoTexture(&b);
    EXPECT_TRUE(GetVideoTextureList().entries.empty());
}
