#include "Modules/Audio/Public/sound/SoundManager.h"
#include <chrono>
#include <cstring>
#include <thread>
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/sound/AudioMainThread.h"
#include "Modules/Audio/Public/sound/SoundChannel.h"
#include "Modules/Audio/Public/sound/SoundLog.h"
#include "Platform/Audio/KitErrors.h"
#include "Platform/Audio/KitSound.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/File/AsyncReadCommand.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/File/StreamedDataPath.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

void SoundLog(const char* message, int32_t mode, int32_t clipInstanceId, int32_t line)
{
    LogEntry entry = MakeLogEntry(message, mode, "Modules/Audio/Public/sound/SoundManager", line);
    entry.instanceID = clipInstanceId;
    SubmitLogEntry(entry);
}

namespace SoundManagerDetail
{
int32_t InstanceIdOf(const SoundClipSource* clip)
{
    return clip ? clip->instanceId : 0;
}

void LogCreateFailure(const char* name, KitResult result, int32_t clipId, const char* suffix)
{
    const core::string message = Format("Error: Cannot create FMOD::Sound instance for resource %s, (%s)%s", name, KitErrorString(result), suffix);
    SoundLog(message.c_str(), kLogModeError, clipId, __LINE__);
}

// The read thread's request: everything its completion needs.
struct AsyncBankRequest
{
    AsyncReadCommand command;
    SoundHandle::Instance* instance;
    KitSystem* system;
    uint32_t mode;
    KitCreateSoundInfo info;
    core::string name{kMemAudio};
};
} // namespace SoundManagerDetail

SoundLoadPath ChooseSoundLoadPath(uint32_t mode, bool legacyData)
{
    if (legacyData)
        return SoundLoadPath::LegacyData;
    if (mode & kKitModeCreateStream)
        return SoundLoadPath::Stream;
    if ((mode & kKitModeNonBlocking) && !(mode & kKitModeCreateSample))
        return SoundLoadPath::AsyncRead;
    if (mode & kKitModeNonBlocking)
        return SoundLoadPath::NonBlockingSample;
    if (mode & kKitModeCreateCompressedSample)
        return SoundLoadPath::BlockingRead;
    return SoundLoadPath::Direct;
}

SoundManager::SoundManager(KitSystem* system) : m_System(system) {}

SoundManager::~SoundManager()
{
    // A stream may wait for bytes that never come: it is let go, not waited for.
    for (SoundHandle::Instance* instance : std::list<SoundHandle::Instance*>(m_LoadingSounds))
        if (instance->CanBeCancelled())
            instance->Dispose();
    while (!m_LoadingSounds.empty())
    {
        Update();
        if (m_System)
            m_System->Update();
        if (!m_LoadingSounds.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (SoundHandle::Instance* instance : std::list<SoundHandle::Instance*>(m_Sounds))
        instance->Dispose();
    FlushDisposedSounds();
    // Voices of units, which no sound owns.
    for (SoundChannelInstance* channel : std::list<SoundChannelInstance*>(m_ChannelInstances))
        channel->Stop();
}

SoundHandle SoundManager::GetHandle(const StreamedResource& resource, int32_t subSoundIndex, uint32_t mode, uint32_t soundFlags,
                                    const SoundClipSource* clip, bool forceNew)
{
    CheckAudioMainThread("SoundHandle SoundManager::GetHandle(const StreamedResource &, int, FMOD_MODE, UInt32, SampleClip *, bool)");
    if (!forceNew)
        for (SoundHandle::Instance* instance : m_Sounds)
            if (instance->m_Resource == resource && instance->m_SubSoundIndex == subSoundIndex && instance->m_Mode == mode &&
                !instance->IsOneChannel() && !instance->m_Disposed)
                return SoundHandle(instance);
    SoundHandle::Instance* instance = nullptr;
    if (LoadKitSound(&instance, resource.m_Source.c_str(), mode, clip, resource.m_Size, resource.m_Offset, nullptr) != kKitOK)
        return SoundHandle();
    return IntegrateKitSound(instance, resource, soundFlags, subSoundIndex, SoundHandle::kLoadStateLoadingBank);
}

KitResult SoundManager::CreateDirect(SoundHandle::Instance* instance, const char* nameOrData, uint32_t mode, KitCreateSoundInfo& info)
{
    KitSound* sound = nullptr;
    KitResult result = KitSound::Create(m_System, nameOrData, mode, &info, &sound);
    if (result == kKitErrFormat)
    {
        info.suggestedSoundType = kKitSoundTypeUnknown;
        result = KitSound::Create(m_System, nameOrData, mode, &info, &sound);
    }
    if (result == kKitOK)
    {
        instance->m_Bank.store(sound, std::memory_order_release);
        instance->m_Sound = nullptr;
    }
    return result;
}

KitResult SoundManager::LoadKitSound(SoundHandle::Instance** out, const char* name, uint32_t mode, const SoundClipSource* clip, uint64_t size,
                                     uint64_t offset, const KitCreateSoundInfo* givenInfo)
{
    CheckAudioMainThread("FMOD_RESULT SoundManager::LoadFMODSound(SoundHandle::Instance *&, const char *, FMOD_MODE, SampleClip *, UInt32, UInt32, FMOD_CREATESOUNDEXINFO *)");
    return CreateKitSound(out, name, mode, clip, size, offset, givenInfo);
}

KitResult SoundManager::PreloadKitSound(SoundHandle::Instance** out, const char* name, uint32_t mode, const SoundClipSource* clip, uint64_t size,
                                        uint64_t offset)
{
    return CreateKitSound(out, name, mode, clip, size, offset, nullptr);
}

KitResult SoundManager::CreateKitSound(SoundHandle::Instance** out, const char* name, uint32_t mode, const SoundClipSource* clip, uint64_t size,
                                       uint64_t offset, const KitCreateSoundInfo* givenInfo)
{
    using namespace SoundManagerDetail;
    if (out == nullptr)
        return kKitErrInvalidParam;
    *out = nullptr;
    const bool fromFile = (mode & (kKitModeOpenUser | kKitModeOpenMemory | kKitModeOpenMemoryPoint)) == 0;
    // Resource paths come from data: one that leaves the data folder opens nothing.
    if (fromFile && (name == nullptr || !IsSafeDataPath(TextSpan(name, std::strlen(name)))))
    {
        LogCreateFailure(name ? name : "", kKitErrFileNotFound, InstanceIdOf(clip), "");
        return kKitErrFileNotFound;
    }
    KitCreateSoundInfo info;
    if (givenInfo)
        info = *givenInfo;
    else
    {
        info.length = static_cast<uint32_t>(size);
        info.fileOffset = static_cast<uint32_t>(offset);
        info.suggestedSoundType = kKitSoundTypeBank;
    }
    const SoundLoadPath path = ChooseSoundLoadPath(mode, false);
    const bool readsBytes = path == SoundLoadPath::AsyncRead || path == SoundLoadPath::BlockingRead;
    // The sizes come from data: the kit addresses a sound's bytes in 32 bits.
    if (readsBytes && (size == 0 || size > UINT32_MAX))
    {
        LogCreateFailure(name, kKitErrFileBad, InstanceIdOf(clip), "");
        return kKitErrFileBad;
    }
    SoundHandle::Instance* instance = new SoundHandle::Instance(*this, mode, clip);
    instance->m_LoadState.store((mode & kKitModeNonBlocking) ? SoundHandle::kLoadStateLoadingBank : SoundHandle::kLoadStateLoadingSubSound);
    info.userData = &instance->m_UserData;
    if (path == SoundLoadPath::AsyncRead)
    {
        RequestAsyncLoad(instance, name, size, offset, info);
        *out = instance;
        return kKitOK;
    }
    const char* source = name;
    if (path == SoundLoadPath::BlockingRead)
    {
        instance->m_Data = new uint8_t[size];
        instance->m_DataSize = size;
        AsyncReadCommand read;
        read.fileName = name;
        read.buffer = instance->m_Data;
        read.size = size;
        read.offset = offset;
        AsyncReadManagerThreaded* reader = GetAsyncReadManager();
        if (reader)
            reader->SyncRequest(&read);
        if (!reader || read.status.load() != kReadStatusCompleted)
        {
            SoundLog("Failed reading bank data for AudioClip.", kLogModeError, InstanceIdOf(clip), __LINE__);
            delete instance;
            return kKitErrFileBad;
        }
        info.fileOffset = 0;
        info.length = static_cast<uint32_t>(size);
        source = reinterpret_cast<const char*>(instance->m_Data);
        mode |= kKitModeOpenMemoryPoint;
        instance->m_Mode = mode;
    }
    const KitResult result = CreateDirect(instance, source, mode, info);
    if (result != kKitOK)
    {
        LogCreateFailure(name, result, InstanceIdOf(clip), "");
        delete instance;
        return result;
    }
    if (path != SoundLoadPath::BlockingRead)
    {
        delete[] instance->m_Data;
        instance->m_Data = nullptr;
    }
    *out = instance;
    return kKitOK;
}

void SoundManager::RequestAsyncLoad(SoundHandle::Instance* instance, const char* name, uint64_t size, uint64_t offset,
                                    const KitCreateSoundInfo& info)
{
    using namespace SoundManagerDetail;
    instance->m_LoadState.store(SoundHandle::kLoadStateLoadingBank, std::memory_order_release);
    instance->m_Data = new uint8_t[size];
    instance->m_DataSize = size;
    AsyncBankRequest* request = new AsyncBankRequest();
    request->instance = instance;
    request->system = m_System;
    request->mode = instance->m_Mode;
    request->info = info;
    request->info.fileOffset = 0;
    request->info.length = static_cast<uint32_t>(size);
    request->name = name;
    request->command.fileName = name;
    request->command.buffer = instance->m_Data;
    request->command.size = size;
    request->command.offset = offset;
    request->command.userData = request;
    request->command.callback = SoundHandle::Instance::OnAsyncBankLoaded;
    if (AsyncReadManagerThreaded* reader = GetAsyncReadManager())
        reader->Request(&request->command);
    else
        SoundHandle::Instance::OnAsyncBankLoaded(&request->command, kReadStatusFailed);
}

void SoundHandle::Instance::OnAsyncBankLoaded(AsyncReadCommand* command, int32_t status)
{
    using namespace SoundManagerDetail;
    AsyncBankRequest* request = static_cast<AsyncBankRequest*>(command->userData);
    Instance* instance = request->instance;
    if (status == kReadStatusInProgress)
        return;
    if (status != kReadStatusCompleted)
    {
        SoundLog("Failed loading bank data for AudioClip.", kLogModeError, instance->ClipInstanceId(), __LINE__);
    }
    else
    {
        const uint32_t mode = request->mode | kKitModeOpenMemoryPoint;
        KitSound* sound = nullptr;
        KitResult result = KitSound::Create(request->system, reinterpret_cast<const char*>(instance->m_Data), mode, &request->info, &sound);
        if (result == kKitErrFormat)
        {
            request->info.suggestedSoundType = kKitSoundTypeUnknown;
            result = KitSound::Create(request->system, reinterpret_cast<const char*>(instance->m_Data), mode, &request->info, &sound);
        }
        if (result == kKitOK)
        {
            delete request;
            // The last touch of the instance: once the main thread sees the
            // bank it may finish the load and destroy the instance.
            instance->m_Bank.store(sound, std::memory_order_release);
            return;
        }
        LogCreateFailure(request->name.c_str(), result, instance->ClipInstanceId(), ".");
    }
    delete request;
    instance->m_LoadState.store(kLoadStateFailed, std::memory_order_release);
}

SoundHandle SoundManager::IntegrateKitSound(SoundHandle::Instance* instance, const StreamedResource& resource, uint32_t soundFlags,
                                            int32_t subSoundIndex, SoundHandle::LoadState initialState)
{
    CheckAudioMainThread("SoundHandle SoundManager::IntegrateFMODSound(SoundHandle::Instance *, const StreamedResource &, UInt32, int, SoundHandle::LoadState)");
    instance->m_SubSoundIndex = subSoundIndex;
    instance->m_SoundFlags = soundFlags;
    instance->m_Resource = resource;
    // A blocking create is open already; a non-blocking one keeps the state
    // its load set, which the read thread may already have moved on.
    const bool blocking = (instance->m_Mode & kKitModeNonBlocking) == 0;
    if (blocking && initialState == SoundHandle::kLoadStateLoadingBank)
        instance->TakeSubSound();
    if (instance->m_Sound)
        AUDIO_KIT_CHECK(instance->m_Sound->SetUserData(&instance->m_UserData));
    (blocking ? m_Sounds : m_LoadingSounds).push_back(instance);
    ApplyCompressedLoopPoints(instance);
    if (blocking)
        instance->CompleteLoad();
    return SoundHandle(instance);
}

void SoundManager::ApplyCompressedLoopPoints(SoundHandle::Instance* instance)
{
    const SoundClipSource* clip = instance->GetClip();
    if (!clip || clip->compressionFormat != kSoundCompressionFormatAAC)
        return;
    KitSound* target = instance->m_Bank.load(std::memory_order_acquire);
    if (!target)
        target = instance->m_Sound;
    if (!target)
        return;
    // The codec's priming frames come first: the loop starts after them.
    constexpr uint32_t kPriming = 2112;
    const uint32_t end = static_cast<uint32_t>(clip->lengthSeconds * static_cast<float>(clip->frequency) + kPriming);
    AUDIO_KIT_CHECK(target->SetLoopPoints(kPriming, kKitTimeUnitPCM, end, kKitTimeUnitPCM));
}

void SoundManager::Update()
{
    CheckAudioMainThread("void SoundManager::Update()");
    UpdateChannels();
    for (auto it = m_LoadingSounds.begin(); it != m_LoadingSounds.end();)
    {
        SoundHandle::Instance* instance = *it++;
        instance->UpdateLoadState();
        const SoundHandle::LoadState state = instance->GetLoadState();
        if (state == SoundHandle::kLoadStateLoaded)
        {
            instance->StartPendingChannels();
            m_LoadingSounds.remove(instance);
            m_Sounds.push_back(instance);
            instance->ReleaseIfNotReferenced();
        }
        else if (state == SoundHandle::kLoadStateFailed)
            DisposeSound(instance);
    }
    for (SoundHandle::Instance* instance : m_Sounds)
        instance->CheckStream();
    for (auto it = m_DisposedSounds.begin(); it != m_DisposedSounds.end();)
    {
        SoundHandle::Instance* instance = *it;
        const SoundHandle::LoadState state = instance->GetLoadState();
        if (state == SoundHandle::kLoadStateLoaded || state == SoundHandle::kLoadStateFailed || instance->CanBeCancelled())
        {
            it = m_DisposedSounds.erase(it);
            delete instance;
            continue;
        }
        instance->UpdateLoadState();
        ++it;
    }
}

void SoundManager::UpdateChannels()
{
    for (SoundChannelInstance* channel : m_ChannelInstances)
        channel->Update();
}

void SoundManager::Unlink(SoundHandle::Instance* instance)
{
    m_LoadingSounds.remove(instance);
    m_Sounds.remove(instance);
}

void SoundManager::DisposeSound(SoundHandle::Instance* instance)
{
    if (instance->m_Disposed)
        return;
    Unlink(instance);
    m_DisposedSounds.push_back(instance);
    instance->m_Disposed = true;
}

void SoundManager::FlushDisposedSounds()
{
    while (!m_DisposedSounds.empty())
    {
        Update();
        if (m_System)
            m_System->Update();
        if (!m_DisposedSounds.empty())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

void SoundManager::UnloadClip(const SoundClipSource* clip)
{
    CheckAudioMainThread("void SoundManager::UnloadClip(const SampleClip *)");
    std::list<SoundHandle::Instance*> all(m_LoadingSounds);
    all.insert(all.end(), m_Sounds.begin(), m_Sounds.end());
    for (SoundHandle::Instance* instance : all)
        if (instance->GetClip() == clip)
            instance->Dispose();
    FlushDisposedSounds();
}
