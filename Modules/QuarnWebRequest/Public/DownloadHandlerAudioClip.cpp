#include "Modules/QuarnWebRequest/Public/DownloadHandlerAudioClip.h"
#include <algorithm>
#include <climits>
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMediaFetch.h"
#include "Modules/QuarnWebRequest/Public/WebRequestMemory.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char* const kAudioClipHandlerSourceFile = "Modules/QuarnWebRequest/Public/DownloadHandlerAudioClip.cpp";

// The stream's sizes are 32-bit.
uint64_t AudioClipSizeLimit()
{
    return std::min<uint64_t>(GetRemoteClipSizeLimit(), UINT32_MAX);
}
} // namespace

DownloadHandlerAudioClip* DownloadHandlerAudioClip::Create(ScriptingObjectPtr managed, const core::string& url, int32_t audioType,
                                                           bool streamed, bool compressed)
{
    DownloadHandlerAudioClip* handler =
        NewWebRequestObject<DownloadHandlerAudioClip>(kAudioClipHandlerSourceFile, __LINE__, url, audioType, streamed, compressed);
    handler->AttachScriptingObject(managed);
    return handler;
}

DownloadHandlerAudioClip::DownloadHandlerAudioClip(const core::string& url, int32_t audioType, bool streamed, bool compressed)
    : m_Url(url, kMemWebRequest), m_AudioType(audioType), m_Streamed(streamed), m_Compressed(compressed)
{
}

AudioClip* DownloadHandlerAudioClip::GetAudioClip() const
{
    return m_ClipInstanceID != 0 && Object::IDToPointer(m_ClipInstanceID) == m_Clip ? m_Clip : nullptr;
}

uint64_t DownloadHandlerAudioClip::OnReceiveData(const uint8_t* data, uint64_t length)
{
    if (m_TooLarge.load(std::memory_order_acquire))
        return 0;
    const uint64_t limit = AudioClipSizeLimit();
    if (GetReceivedBytes() + length > limit)
    {
        m_TooLarge.store(true, std::memory_order_release);
        const core::string message = Format("The audio clip download of \"%s\" is larger than the limit of %llu bytes and was stopped",
                                            m_Url.c_str(), static_cast<unsigned long long>(limit));
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeErrorWithFileLine, kAudioClipHandlerSourceFile, __LINE__));
        return 0;
    }
    return DownloadHandlerBuffer::OnReceiveData(data, length);
}

QuarnWebRequestError DownloadHandlerAudioClip::GetError()
{
    return m_TooLarge.load(std::memory_order_acquire) ? kWebErrorWriteError : kWebErrorOK;
}

void DownloadHandlerAudioClip::OnResponseBegin(int64_t statusCode)
{
    // Only a streamed clip plays before its download is complete; an error
    // status fails the request, and its body is no sound.
    if (!m_Streamed || statusCode >= 400)
        return;
    // The job's reference: the request and its owner may let go meanwhile.
    AddRef();
    GetBackgroundJobQueue()->ScheduleMainThreadJob(&MakeStreamedClipJob, this);
}

void DownloadHandlerAudioClip::MakeStreamedClipJob(void* data)
{
    DownloadHandlerAudioClip* handler = static_cast<DownloadHandlerAudioClip*>(data);
    // Completion may have come first and made it.
    if (!handler->m_ClipAttempted && !handler->HasError())
        handler->MakeClip();
    handler->Release();
}

void DownloadHandlerAudioClip::MakeClip()
{
    m_ClipAttempted = true;
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
    {
        const core::string message = Format("The audio clip of \"%s\" cannot be made: the audio module is not running", m_Url.c_str());
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeErrorWithFileLine, kAudioClipHandlerSourceFile, __LINE__));
        return;
    }
    // The clip reads this handler as its stream; it says itself why it cannot be made.
    m_Clip = audio->CreateClipForDownload(static_cast<AudioDownloadStream*>(this), m_Url.c_str(), m_Streamed, m_Compressed, m_AudioType);
    m_ClipInstanceID = m_Clip != nullptr ? m_Clip->GetInstanceID() : 0;
}

void DownloadHandlerAudioClip::OnCompleteContent()
{
    DownloadHandlerBuffer::OnCompleteContent();
    if (m_TooLarge.load(std::memory_order_acquire))
        return;
    if (!m_ClipAttempted)
    {
        MakeClip();
        return;
    }
    // A clip made as the response began may be without a sound: its kit
    // stream gave up waiting for a size the response did not tell (the
    // failed sound may not have been let go yet). With every byte in, it
    // can play.
    AudioClip* clip = GetAudioClip();
    if (clip == nullptr)
        return;
    const bool noSound = !clip->GetSound().IsValid() || clip->GetLoadState() == SoundHandle::kLoadStateFailed;
    if (noSound || HasOpenTimedOut())
        clip->ReloadSound();
}

const uint8_t* DownloadHandlerAudioClip::GetData() const
{
    return const_cast<DownloadHandlerAudioClip*>(this)->DownloadHandlerBuffer::GetData();
}

uint32_t DownloadHandlerAudioClip::GetDownloadedBytes() const
{
    return static_cast<uint32_t>(std::min<uint64_t>(const_cast<DownloadHandlerAudioClip*>(this)->GetDataSize(), UINT32_MAX));
}

bool DownloadHandlerAudioClip::IsTotalSizeKnown() const
{
    return IsDone() || IsContentLengthKnown();
}

uint32_t DownloadHandlerAudioClip::GetTotalSize() const
{
    if (IsDone())
        return GetDownloadedBytes();
    return static_cast<uint32_t>(std::min<uint64_t>(GetContentLength(), UINT32_MAX));
}

bool DownloadHandlerAudioClip::HasError() const
{
    return IsAborted() || m_TooLarge.load(std::memory_order_acquire);
}

float DownloadHandlerAudioClip::GetProgress() const
{
    return const_cast<DownloadHandlerAudioClip*>(this)->DownloadHandlerBuffer::GetProgress();
}
