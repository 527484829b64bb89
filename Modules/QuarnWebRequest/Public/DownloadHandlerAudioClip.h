#pragma once
// An audio clip fetched by URL: the body is kept in memory and is the
// stream the clip reads its sound from. The clip is made on the main thread,
// through the audio module's interface: for a streamed download as soon as
// its response has begun, so that it plays while the bytes arrive; for any
// other once the download is complete. Completion keeps a clip made before
// and reloads it when it has no sound to play yet. A download that fails
// before its clip is made makes none; one that fails after fails the clip.
// Counted like every handler; the clip retains it as its stream, so the
// handler lives as long as the request or the clip, whichever goes last.
#include <atomic>
#include <cstdint>
#include "Modules/Audio/Public/AudioDownloadStream.h"
#include "Modules/QuarnWebRequest/Public/DownloadHandler.h"
#include "Runtime/Containers/CoreString.h"

class AudioClip;

class DownloadHandlerAudioClip final : public DownloadHandlerBuffer, public AudioDownloadStream
{
public:
    // One reference, the managed object (or null) attached. The URL names the
    // clip's type by its extension unless audioType (the audio module's sound
    // type) is given; a streamed clip plays as it decodes, a compressed one
    // keeps its encoded bytes.
    static DownloadHandlerAudioClip* Create(ScriptingObjectPtr managed, const core::string& url, int32_t audioType,
                                            bool streamed = false, bool compressed = false);
    DownloadHandlerAudioClip(const core::string& url, int32_t audioType, bool streamed, bool compressed);

    // The clip once it is made; null before, when it could not be made (the
    // audio module says why), or once it was destroyed. Main thread.
    AudioClip* GetAudioClip() const;

    // Refuses the bytes past the remote clip size limit: the transfer then
    // ends with error 11 and the limit is logged.
    uint64_t OnReceiveData(const uint8_t* data, uint64_t length) override;
    // A streamed download's clip is made on the main thread's next jobs.
    void OnResponseBegin(int64_t statusCode) override;
    bool NeedsMainThreadCompletion() override { return true; }
    void OnCompleteContent() override;
    QuarnWebRequestError GetError() override;

    // The audio module's stream.
    void Retain() override { AddRef(); }
    void Release() override { WebRequestHandler::Release(); }
    Mutex& GetDataLock() override { return GetFeedMutex(); }
    const uint8_t* GetData() const override;
    uint32_t GetDownloadedBytes() const override;
    bool IsTotalSizeKnown() const override;
    uint32_t GetTotalSize() const override;
    bool HasError() const override;
    bool AreHeadersDone() const override { return IsResponseReceived(); }
    float GetProgress() const override;

    using DownloadHandlerBuffer::GetData;
    using DownloadHandlerBuffer::GetProgress;

private:
    static void MakeStreamedClipJob(void* handler);
    // Once, on the main thread.
    void MakeClip();

    core::string m_Url;
    int32_t m_AudioType;
    bool m_Streamed;
    bool m_Compressed;
    std::atomic<bool> m_TooLarge{false};
    // Main thread.
    bool m_ClipAttempted = false;
    AudioClip* m_Clip = nullptr;
    int32_t m_ClipInstanceID = 0;
};
