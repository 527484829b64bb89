// The Audio module's entry. Its start-up publishes the module's interface
// object and fills the player loop's three audio systems: the frame update
// of the audio manager and then of the sound layer, the fixed-step update,
// and the video-texture walk while the graphics device can render; its
// shut-down empties them and withdraws the interface.
#include <cstring>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioClipLegacyData.h"
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"
#include "Modules/Audio/Public/VideoAudioBridge.h"
#include "Modules/Audio/Public/VideoTextureList.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Platform/Audio/KitDSP.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Kavex/KavexAudioFilterHooks.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/GUID.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"

namespace
{
// Gates both entry points: when BeginStartup or BeginShutdown answers false, the call returns
// before touching the interface, the hooks or the callbacks.
ModuleFlag gAudioModuleFlag;
const ComponentRequirementPair kAudioRequirements[] = {
    {"AudioListener", "Transform"},
    {"AudioSource", "Transform"},
    {"AudioReverbZone", "Transform"},
    {"AudioLowPassFilter", "AudioBehaviour"},
    {"AudioHighPassFilter", "AudioBehaviour"},
    {"AudioEchoFilter", "AudioBehaviour"},
    {"AudioDistortionFilter", "AudioBehaviour"},
    {"AudioReverbFilter", "AudioBehaviour"},
    {"AudioChorusFilter", "AudioBehaviour"},
};
// Has static storage because GetModuleDescriptor_Audio hands out its address.
ModuleDescriptor gAudioDescriptor;
// The three names are the keys of the player loop's table. Start-up and shut-down must use the
// same ones, or a system would stay registered after its module is deleted.
const char* const kUpdateAudioSystem = "PostLateUpdate/UpdateAudio";
const char* const kAudioFixedUpdateSystem = "FixedUpdate/AudioFixedUpdate";
const char* const kVideoTexturesSystem = "PostLateUpdate/UpdateVideoTextures";

// The engine's view of the audio module: forwards to the audio manager, or
// works on the objects passed; the five walks visit the video-texture list.
class AudioModule final : public IAudio
{
public:
    void SetPause(bool pause) override
    {
        // The manager is looked up on each call and not cached, so a call made while there is none
        // does nothing.
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetPause(pause);
    }
    void SetApplicationPause(bool pause) override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetApplicationPause(pause);
    }
    void FixedUpdate() override
    {
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->FixedUpdate();
    }
    void Update() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        if (!manager)
            return;
        // The manager updates before the sound layer it owns access to, and a manager without a
        // sound layer still gets its own update.
        manager->Update();
        if (SoundManager* sounds = manager->GetSoundManager())
            sounds->Update();
    }
    uint64_t GetDSPClock() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        // A clock of 0 also stands for a missing manager, so a caller cannot tell the two apart by
        // the value alone; IsAvailable can.
        return manager ? manager->GetDSPClock() : 0;
    }
    uint32_t GetOutputSampleRate() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        return manager ? static_cast<uint32_t>(manager->GetOutputSampleRate()) : 0;
    }
    uint32_t GetDSPBufferLength() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        return manager ? static_cast<uint32_t>(manager->GetDSPBufferLength()) : 0;
    }
    // The five walks go straight to the video-texture list and do not ask for an audio manager, so
    // they run without one too.
    void ShutdownVideoTextures() override { ShutdownVideoTextureEntries(); }
    void UpdateVideoTextures() override { UpdateVideoTextureEntries(); }
    void PrepareVideoTexturesForSceneChange() override { PrepareVideoTextureEntriesForSceneChange(); }
    void ResetMoviePlaybacks() override { ResetVideoTextureEntries(); }
    void MoviePlaybacksSceneLoaded() override { VideoTextureEntriesSceneLoaded(); }
    // Creates the DSP on demand, while GetCustomFilterDSP below only reports the one the filter
    // has. Both give null for a null filter.
    KitDSP* GetOrCreateCustomFilterDSP(AudioCustomFilter* filter) override { return filter ? filter->GetOrCreateDSP() : nullptr; }
    // The caller owns the filter and gives it back through DestroyCustomFilter, whose delete
    // matches this new and accepts null.
    AudioCustomFilter* CreateCustomFilter(KavexBehaviour* script) override { return new AudioCustomFilter(script); }
    void DestroyCustomFilter(AudioCustomFilter* filter) override { delete filter; }
    KitDSP* GetCustomFilterDSP(AudioCustomFilter* filter) override { return filter ? filter->GetDSP() : nullptr; }
    void SetDSPBypass(KitDSP* dsp, bool bypass) override
    {
        if (dsp)
            dsp->SetBypass(bypass);
    }
    void ApplySettings(int32_t awakeMode) override
    {
        // Applies settings by running the manager's own load step again with the given mode.
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->AwakeFromLoad(awakeMode);
    }
    bool SetOutputDevice(const GUID* guid) override
    {
        AudioManager* manager = GetAudioManagerPtr();
        // False covers a missing manager as well as a device the manager did not accept.
        return manager ? manager->SetOutputDevice(guid) : false;
    }
    void SetPreferredDevice(const GUID* guid) override
    {
        // A null pointer is turned into a default-constructed GUID, so the manager gets a value in
        // either case.
        if (AudioManager* manager = GetAudioManagerPtr())
            manager->SetPreferredDeviceGUID(guid ? *guid : GUID());
    }
    bool AcquireSampleProvider(uint32_t id, AudioSampleProvider** reference) override
    {
        // Providers are found by id through static functions, so neither this nor
        // SampleProviderExists depends on the audio manager.
        return AudioSampleProvider::Acquire(id, reference);
    }
    bool SampleProviderExists(uint32_t id) override { return AudioSampleProvider::Exists(id); }
    void SetSampleProviderEnabled(AudioSampleProvider* provider, bool enabled) override
    {
        if (provider)
            provider->SetEnabled(enabled);
    }
    uint32_t ConsumeSampleFrames(AudioSampleProvider* provider, float* buffer, uint32_t sampleCount) override
    {
        // Without a provider the count is 0 and the buffer is left as it was, so a caller must go
        // by the count and not by the buffer's contents.
        return provider ? provider->ConsumeSampleFrames(buffer, sampleCount) : 0;
    }
    uint16_t GetProviderChannelCount(AudioSampleProvider* provider) override { return provider ? provider->GetChannelCount() : 0; }
    uint32_t GetProviderSampleRate(AudioSampleProvider* provider) override { return provider ? provider->GetSampleRate() : 0; }
    bool IsAvailable() override { return GetAudioManagerPtr() != nullptr; }
    // The download handler is the web request module's, handed as the
    // stream the clip reads. A clip that cannot be set up goes again at once.
    AudioClip* CreateClipForDownload(void* downloadHandler, const char* url, bool stream, bool compressed, int32_t audioType) override
    {
        AudioClip* clip = NewRegisteredObject<AudioClip>(kMemAudio);
        if (clip == nullptr)
            return nullptr;
        // The cast from void* is only right if the handler was converted from an
        // AudioDownloadStream pointer; a pointer to another base of the same object would not be
        // adjusted. The null argument is the movie, which a download does not have.
        if (!clip->InitFromStream(static_cast<AudioDownloadStream*>(downloadHandler), url, nullptr, stream, compressed, audioType))
        {
            DestroySingleObject(clip);
            return nullptr;
        }
        return clip;
    }
    // Decides by the URL's extension alone; nothing is opened or downloaded.
    bool IsSupportedAudioURL(const char* url) override { return IsSupportedStreamType(AudioURLExtension(url)); }
    int32_t GetNumOutputDrivers() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        return manager ? manager->GetNumOutputDrivers() : 0;
    }
    bool IsAudioDisabled() override
    {
        AudioManager* manager = GetAudioManagerPtr();
        // A missing manager counts as disabled audio. The test comes first, so the manager is
        // asked only when it exists.
        return manager == nullptr || manager->IsAudioDisabled();
    }
};

// Null before start-up and after shut-down. The filter hooks and the loop systems test it on each
// call because their function pointers can outlive the object.
AudioModule* gAudioModule = nullptr;

// Script components reach their filters through the module.
const KavexAudioFilterHooks kAudioFilterHooks = {
    [](KavexBehaviour* owner) { return gAudioModule ? gAudioModule->CreateCustomFilter(owner) : nullptr; },
    [](AudioCustomFilter* filter) {
        if (gAudioModule)
            gAudioModule->DestroyCustomFilter(filter);
    },
    [](AudioCustomFilter* filter) -> void* { return gAudioModule ? gAudioModule->GetOrCreateCustomFilterDSP(filter) : nullptr; },
    [](AudioCustomFilter* filter) -> void* { return gAudioModule ? gAudioModule->GetCustomFilterDSP(filter) : nullptr; },
    [](void* dsp, bool bypass) {
        // The hooks pass DSPs as void*. The two getters above convert from KitDSP*, so this cast
        // restores the same pointer.
        if (gAudioModule)
            gAudioModule->SetDSPBypass(static_cast<KitDSP*>(dsp), bypass);
    },
};

// The player loop takes plain function pointers, so each system is a free function that forwards
// to the module object. Its address also serves shut-down to recognise its own entry.
void UpdateAudio()
{
    if (gAudioModule)
        gAudioModule->Update();
}

void AudioFixedUpdate()
{
    if (gAudioModule)
        gAudioModule->FixedUpdate();
}

// Only in frames that are rendered, while the graphics device can render.
void UpdateVideoTexturesSystem()
{
    // The order of the tests matters: the device is fetched only after it is known to exist.
    if (gAudioModule && IsPlayerRenderingThisFrame() && IsGfxDeviceCreated() && GetGfxDevice().IsValidState())
        gAudioModule->UpdateVideoTextures();
}

// The engine fills the player loop's table after the modules started.
void RegisterAudioSystems()
{
    RegisterPlayerLoopSystem(kUpdateAudioSystem, &UpdateAudio);
    RegisterPlayerLoopSystem(kAudioFixedUpdateSystem, &AudioFixedUpdate);
    RegisterPlayerLoopSystem(kVideoTexturesSystem, &UpdateVideoTexturesSystem);
}
} // namespace

const ModuleDescriptor* GetModuleDescriptor_Audio()
{
    // The count comes from the array's size, so a new requirement pair needs no second edit.
    // Calling this again writes the same values and returns the same address.
    gAudioDescriptor = {kAudioRequirements, sizeof(kAudioRequirements) / sizeof(kAudioRequirements[0])};
    return &gAudioDescriptor;
}

void AudioModuleStartup()
{
    // A refused start-up must leave the existing registrations alone.
    if (!gAudioModuleFlag.BeginStartup())
        return;
    if (!gAudioModule)
        gAudioModule = new AudioModule();
    // The object exists before it is published, so whoever fetches the interface or calls a hook
    // from here on finds a module behind it.
    SetIAudio(gAudioModule);
    InstallVideoAudioBridge();
    SetKavexAudioFilterHooks(&kAudioFilterHooks);
    CallbackArray<>& initialized = GlobalCallbacks::Get().initializedEngineNoGraphics;
    // The check keeps the callback single, so the systems are not registered twice when the engine
    // raises the event.
    if (!initialized.IsRegistered(&RegisterAudioSystems))
        initialized.Register(&RegisterAudioSystems);
}

void AudioModuleShutdown()
{
    if (!gAudioModuleFlag.BeginShutdown())
        return;
    // Withdrawn first, so that a later engine initialization does not put the systems back into
    // the table.
    GlobalCallbacks::Get().initializedEngineNoGraphics.Unregister(&RegisterAudioSystems);
    // Each slot is emptied only while it still holds this module's function; a system that
    // something else installed under the same name stays.
    if (FindPlayerLoopSystem(kUpdateAudioSystem) == &UpdateAudio)
        RegisterPlayerLoopSystem(kUpdateAudioSystem, nullptr);
    if (FindPlayerLoopSystem(kAudioFixedUpdateSystem) == &AudioFixedUpdate)
        RegisterPlayerLoopSystem(kAudioFixedUpdateSystem, nullptr);
    if (FindPlayerLoopSystem(kVideoTexturesSystem) == &UpdateVideoTexturesSystem)
        RegisterPlayerLoopSystem(kVideoTexturesSystem, nullptr);
    // The same rule as for the slots: an interface object set by someone else in the meantime is
    // kept.
    if (GetIAudio() == gAudioModule)
        SetIAudio(nullptr);
    RemoveVideoAudioBridge();
    if (GetKavexAudioFilterHooks() == &kAudioFilterHooks)
        SetKavexAudioFilterHooks(nullptr);
    // Deleted last, once the loop, the interface and the hooks no longer lead to it.
    delete gAudioModule;
    gAudioModule = nullptr;
}
