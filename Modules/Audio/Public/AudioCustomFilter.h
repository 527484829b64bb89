#pragma once
// A script component's audio filter: a kit unit whose read callback hands
// each block to the component's OnAudioFilterRead through the audio
// manager's managed filter array and copies the result back. The unit
// starts bypassed; the component's enabled state sets its bypass.
//
// Threads: made, released and destroyed on the main thread; the read
// callback runs on the mixer thread (inside the kit's update headless). A
// lock block shared with the unit orders them: the callback holds it for its
// whole run and the release clears its owner under it, so no script call
// follows a finished release. The block is freed on a background job.
#include "Platform/Audio/KitTypes.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class AudioSource;
class KavexBehaviour;
struct AudioCustomFilterLock;

class AudioCustomFilter
{
public:
    explicit AudioCustomFilter(KavexBehaviour* owner);
    virtual ~AudioCustomFilter();
    AudioCustomFilter(const AudioCustomFilter&) = delete;
    AudioCustomFilter& operator=(const AudioCustomFilter&) = delete;

    // Makes the unit when there is none (not while audio is disabled) and
    // records the current scripting domain.
    void CreateDSP();
    KitDSP* GetOrCreateDSP();
    KitDSP* GetDSP() const { return m_DSP; }
    void ReleaseDSP();

    KavexBehaviour* GetOwner() const { return m_Owner; }
    ScriptingDomainPtr GetDomain() const { return m_Domain; }
    bool m_SavedBypassState = false;
    AudioSource* m_PlayingSource = nullptr;

    // The audio system closes: every filter saves its bypass and releases its
    // unit; the next use makes a new one with the saved bypass.
    static void ReleaseAllDSPs();

    static KitResult ReadCallback(KitDSPState* state, float* in, float* out, uint32_t length, int32_t inChannels, int32_t outChannels);
    static KitResult ReleaseCallback(KitDSPState* state);

private:
    KitDSP* m_DSP = nullptr;
    ScriptingDomainPtr m_Domain = nullptr;
    KavexBehaviour* m_Owner;
    bool m_HasSavedBypass = false;
};
