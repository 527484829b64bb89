// Script clips: sounds whose samples the managed clip's PCM reader makes,
// called on the mixer thread for streamed clips, in blocks no longer than
// the shared read array.
#include <algorithm>
#include <cstring>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioClipLegacyData.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioScriptBufferManager.h"
#include "Modules/Audio/Public/sound/SoundManager.h"
#include "Modules/Audio/Public/sound/SoundUserData.h"
#include "Platform/Audio/KitErrors.h"
#include "Platform/Audio/KitSound.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace AudioClipScriptDetail
{
const char kSourceFile[] = "Modules/Audio/Public/AudioClipScriptData";

// The living clip whose sound this is; null for a sound of anything else.
AudioClip* ClipOfSound(KitSound* sound)
{
    void* userData = nullptr;
    // Sounds without user data are normal input here, so each failed step gives null instead of an
    // error.
    if (sound == nullptr || sound->GetUserData(&userData) != kKitOK || userData == nullptr)
        return nullptr;
    const SoundUserDataGeneric* generic = static_cast<const SoundUserDataGeneric*>(userData);
    // The user data is an untyped pointer, so the tag must match before the object may be read as
    // a SoundHandle instance. Dropping this test would reinterpret some other object's memory.
    if (generic->tag != SoundUserDataInstanceTag() || generic->object == nullptr)
        return nullptr;
    // The way back to the clip runs from the user data to the instance, its clip source and that
    // source's owner. An instance that no longer has a clip source ends the walk with null.
    const SoundClipSource* source = static_cast<const SoundHandle::Instance*>(generic->object)->GetClip();
    return source ? static_cast<AudioClip*>(static_cast<SampleClip*>(source->owner)) : nullptr;
}

void ReportNonLegacy(const AudioClip& clip, const char* function, int32_t line)
{
    const core::string message = Format("Trying to call %s on non-legacy AudioClip!", function);
    LogEntry entry = MakeLogEntry(message.c_str(), kLogModeErrorWithFileLine, kSourceFile, line);
    entry.instanceID = clip.GetInstanceID();
    SubmitLogEntry(entry);
}
} // namespace AudioClipScriptDetail

// Records the script settings and the derived format first and then calls ReloadSound, whose
// result is the answer. A length of 0 is accepted, while zero channels or a zero frequency are
// refused, the latter also being the divisor below.
bool AudioClip::CreateUserSound(int32_t lengthSamples, int32_t channels, int32_t frequency, bool stream)
{
    if (lengthSamples < 0 || channels <= 0 || frequency <= 0)
        return false;
    AudioClipLegacyData& data = LegacyData();
    data.isScriptClip = true;
    data.scriptLength = lengthSamples;
    data.scriptStreamed = stream;
    // Float samples match what ScriptPCMReadCallback writes into the kit's buffer.
    data.sampleFormat = kKitSoundFormatPCMFloat;
    m_Channels = channels;
    m_Frequency = frequency;
    // Length is in seconds: 44100 frames at 22050 Hz give 2.0.
    m_Length = static_cast<float>(lengthSamples) / static_cast<float>(frequency);
    return ReloadSound();
}

// Builds the sound from m_LegacyData, which must exist by now because it is read without a test. A
// failed load is logged against this clip and gives an empty handle.
SoundHandle AudioClip::CreateScriptSound(SoundManager& manager)
{
    // The open-user mode makes the kit ask the callbacks for samples instead of reading a file.
    // The streamed flag picks between filling during playback and filling the whole sample at
    // creation.
    const uint32_t mode = kKitModeOpenUser | kKitModeSoftware | kKitMode3D | kKitModeLoopNormal |
                          (m_LegacyData->scriptStreamed ? kKitModeCreateStream : kKitModeCreateSample);
    KitCreateSoundInfo info;
    info.length = static_cast<uint32_t>(m_LegacyData->scriptLength);
    info.numChannels = m_Channels;
    info.defaultFrequency = m_Frequency;
    info.pcmReadCallback = &AudioClip::ScriptPCMReadCallback;
    info.pcmSetPosCallback = &AudioClip::ScriptPCMSetPositionCallback;
    SoundHandle::Instance* instance = nullptr;
    const KitResult result = manager.LoadKitSound(&instance, GetName(), mode, &GetSoundSource(), 0, 0, &info);
    if (result != kKitOK)
    {
        const core::string message = Format("%s failed: %s", "GetSoundManager()->CreateSoundInternal(GetName(), mode, &exinfo, m_Sound, 0, this)",
                                            KitErrorString(result));
        LogEntry entry = MakeLogEntry(message.c_str(), kLogModeErrorWithFileLine, AudioClipScriptDetail::kSourceFile, __LINE__);
        entry.instanceID = GetInstanceID();
        SubmitLogEntry(entry);
        return SoundHandle();
    }
    return manager.IntegrateKitSound(instance, StreamedResource(), 0, -1, SoundHandle::kLoadStateLoadingBank);
}

// Fills length bytes of float samples by calling the managed reader block by block. A sound that
// leads to no clip, or to one without a legacy record, ends with an end-of-file error; a clip that
// just lacks its managed object or the shared buffers plays silence.
KitResult AudioClip::ScriptPCMReadCallback(KitSound* sound, void* data, uint32_t length)
{
    using namespace AudioClipScriptDetail;
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return kKitErrFileEOF;
    if (!clip->m_LegacyData)
    {
        ReportNonLegacy(*clip, "static FMOD_RESULT AudioClip::ScriptPCMReadCallback(FMOD_SOUND *, void *, unsigned int)", __LINE__);
        return kKitErrFileEOF;
    }
    float* out = static_cast<float*>(data);
    // The kit counts in bytes and the loop in floats, over all channels together: 4096 bytes are
    // 1024 floats.
    uint32_t remaining = length / sizeof(float);
    AudioManager* manager = GetAudioManagerPtr();
    AudioScriptBufferManager* buffers = manager ? manager->GetScriptBufferManager() : nullptr;
    ScriptingObjectPtr wrapper = clip->GetScriptingHandle().Resolve();
    if (buffers == nullptr || wrapper == nullptr)
    {
        // The kit's buffer must be cleared before success is reported, or whatever it held would
        // be heard.
        std::memset(out, 0, remaining * sizeof(float));
        return kKitOK;
    }
    // The mixer thread has to be attached to the scripting runtime before managed code runs on it,
    // and the scope keeps it attached until the return.
    const ScriptingThreadAttachScope attach;
    // The read array is shared by all script clips, and AudioCustomFilter::ReadCallback takes this
    // same mutex. It stays held over the whole loop so that no other callback can overwrite the
    // array between the managed call and the copy.
    Mutex::AutoLock guard(buffers->GetSecondMutex());
    // Longer reads come in blocks of the read array's length.
    while (remaining > 0)
    {
        // If the array held 4096 floats, a read of 10000 would run as blocks of 4096, 4096 and
        // 1808.
        const uint32_t block = std::min(remaining, AudioScriptBufferManager::kReadBufferLength);
        ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(buffers->GetReadBuffer(block));
        if (array == nullptr)
            return kKitOK;
        ScriptingInvocation invocation(wrapper, "InvokePCMReaderCallback_Internal");
        invocation.objectInstanceIDContextForException = clip->GetInstanceID();
        invocation.Arguments().AddArray(array);
        ScriptingExceptionPtr exception = nullptr;
        invocation.InvokeChecked(&exception);
        // A block whose reader threw is not copied, so the kit's buffer keeps its content there.
        // The pointer still advances afterwards, which puts the following blocks at their right
        // offsets.
        if (exception == nullptr)
            std::memcpy(out, Scripting::GetScriptingArrayStart<float>(array), block * sizeof(float));
        out += block;
        remaining -= block;
    }
    return kKitOK;
}

// Passes a new play position on to the managed clip. No shared array is involved, so the buffer
// mutex is not taken; the sub-sound and time unit are ignored.
KitResult AudioClip::ScriptPCMSetPositionCallback(KitSound* sound, int32_t, uint32_t position, uint32_t)
{
    using namespace AudioClipScriptDetail;
    AudioClip* clip = ClipOfSound(sound);
    if (clip == nullptr)
        return kKitErrFileCouldNotSeek;
    if (!clip->m_LegacyData)
    {
        ReportNonLegacy(*clip,
                        "static FMOD_RESULT AudioClip::ScriptPCMSetPositionCallback(FMOD_SOUND *, int, unsigned int, FMOD_TIMEUNIT)",
                        __LINE__);
        return kKitErrFileCouldNotSeek;
    }
    ScriptingObjectPtr wrapper = clip->GetScriptingHandle().Resolve();
    // Without a managed object there is nobody to tell, and the seek still counts as done.
    if (wrapper == nullptr)
        return kKitOK;
    const ScriptingThreadAttachScope attach;
    ScriptingInvocation invocation(wrapper, "InvokePCMSetPositionCallback_Internal");
    invocation.objectInstanceIDContextForException = clip->GetInstanceID();
    invocation.Arguments().AddInt(static_cast<int32_t>(position));
    invocation.Invoke();
    return kKitOK;
}
