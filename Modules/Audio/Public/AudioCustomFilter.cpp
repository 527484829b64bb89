/*
 * Runs a script component's audio callback inside a mixer unit. CreateDSP gives the kit a
 * description whose user data is a heap-allocated lock block; ReadCallback reaches the filter only
 * through that block, and ReleaseCallback has it freed. ReleaseDSP cuts the link by clearing the
 * block's owner before it releases the unit. A list of live filters lets ReleaseAllDSPs drop the
 * units while the filters stay, and GetOrCreateDSP builds a new unit later.
 */
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include <algorithm>
#include <cstring>
#include <vector>
#include "Modules/Audio/Public/AudioKitCheck.h"
#include "Modules/Audio/Public/AudioManager.h"
#include "Modules/Audio/Public/AudioScriptBufferManager.h"
#include "Platform/Audio/KitDSP.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Jobs/BackgroundJobQueue.h"
#include "Runtime/Kavex/KavexBehaviour.h"
#include "Runtime/Kavex/KavexScriptCache.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingThreadAttachScope.h"
#include "Runtime/ScriptingBackend/Kavex/ScriptingNativeApi_Kavex.h"
#include "Runtime/Threads/Mutex.h"

// Shared by a filter and its unit; outlives the filter until the unit dies.
struct AudioCustomFilterLock
{
    // Null once the filter has let go of its unit. After the unit is made, it is read and cleared
    // only under the mutex.
    AudioCustomFilter* owner = nullptr;
    Mutex mutex;
};

namespace AudioCustomFilterDetail
{
constexpr const char* kSourceFile = "Modules/Audio/Public/AudioCustomFilter";

void FreeLock(void* lock)
{
    delete static_cast<AudioCustomFilterLock*>(lock);
}

// Every live filter (main thread).
std::vector<AudioCustomFilter*>& LiveFilters()
{
    static std::vector<AudioCustomFilter*> filters;
    return filters;
}
} // namespace AudioCustomFilterDetail

// Creation may yield no unit, for instance while audio is disabled; the filter is listed all the
// same and GetOrCreateDSP tries again.
AudioCustomFilter::AudioCustomFilter(KavexBehaviour* owner) : m_Owner(owner)
{
    AudioCustomFilterDetail::LiveFilters().push_back(this);
    CreateDSP();
}

AudioCustomFilter::~AudioCustomFilter()
{
    // Must come first: it waits for a running read callback and clears the owner, so the mixer
    // thread cannot reach a half-destroyed filter.
    ReleaseDSP();
    std::vector<AudioCustomFilter*>& filters = AudioCustomFilterDetail::LiveFilters();
    filters.erase(std::remove(filters.begin(), filters.end(), this), filters.end());
}

void AudioCustomFilter::ReleaseAllDSPs()
{
    for (AudioCustomFilter* filter : AudioCustomFilterDetail::LiveFilters())
    {
        if (filter->m_DSP == nullptr)
            continue;
        // The bypass state lives in the unit, so it has to be read before the release.
        filter->m_DSP->GetBypass(&filter->m_SavedBypassState);
        filter->m_HasSavedBypass = true;
        filter->ReleaseDSP();
    }
}

void AudioCustomFilter::CreateDSP()
{
    AudioManager* manager = GetAudioManagerPtr();
    if (manager == nullptr || manager->IsAudioDisabled())
        return;
    if (m_DSP == nullptr && manager->GetKitSystem() != nullptr)
    {
        AudioCustomFilterLock* lock = new AudioCustomFilterLock();
        // The owner is set before the kit sees the block, so even the first callback finds it.
        lock->owner = this;
        KitDSPDescription description{};
        description.read = &AudioCustomFilter::ReadCallback;
        description.release = &AudioCustomFilter::ReleaseCallback;
        description.userData = lock;
        const KitResult result = manager->GetKitSystem()->CreateDSP(&description, &m_DSP);
        AudioKitCallCheck(result, AudioCustomFilterDetail::kSourceFile, __LINE__, "GetAudioManager().GetFMODSystem()->createDSP(&dspdesc, &m_DSP)");
        if (result != kKitOK || m_DSP == nullptr)
        {
            m_DSP = nullptr;
            // No unit took over the block, so no release callback will free it.
            delete lock;
        }
        else
            m_DSP->SetBypass(m_HasSavedBypass ? m_SavedBypassState : true);
        // The saved bypass serves one creation. A later unit without a fresh save starts bypassed.
        m_HasSavedBypass = false;
    }
    // Recorded even when the unit already existed, so a repeated call updates the domain.
    m_Domain = Scripting::GetDomain();
}

KitDSP* AudioCustomFilter::GetOrCreateDSP()
{
    if (m_DSP == nullptr)
        CreateDSP();
    return m_DSP;
}

void AudioCustomFilter::ReleaseDSP()
{
    if (m_DSP != nullptr)
    {
        // The audio source that played the filter lets go of it.
        m_PlayingSource = nullptr;
        void* userData = nullptr;
        if (m_DSP->GetUserData(&userData) == kKitOK && userData != nullptr)
        {
            AudioCustomFilterLock* lock = static_cast<AudioCustomFilterLock*>(userData);
            // Taking the mutex waits until a running ReadCallback has finished. The guard must end
            // with this scope, before Release below, because ReleaseCallback may free the block
            // and with it the mutex.
            Mutex::AutoLock guard(lock->mutex);
            lock->owner = nullptr;
        }
        AudioKitCallCheck(m_DSP->Release(), AudioCustomFilterDetail::kSourceFile, __LINE__, "m_DSP->release()");
        m_DSP = nullptr;
    }
    m_Domain = nullptr;
}

// Copies the input into the shared managed array, lets the script change it in place and copies it
// to the output. When the filter has no owner, the component is disabled or a needed object is
// absent, it returns success and leaves the output buffer untouched.
KitResult AudioCustomFilter::ReadCallback(KitDSPState* state, float* in, float* out, uint32_t length, int32_t inChannels, int32_t)
{
    void* userData = nullptr;
    const KitResult result = state->instance->GetUserData(&userData);
    if (result != kKitOK || userData == nullptr)
        return result;
    AudioCustomFilterLock* lock = static_cast<AudioCustomFilterLock*>(userData);
    Mutex::AutoLock guard(lock->mutex);
    AudioCustomFilter* filter = lock->owner;
    if (filter == nullptr)
        return kKitOK;
    KavexBehaviour* owner = filter->m_Owner;
    if (owner == nullptr || !owner->GetEnabled())
        return kKitOK;
    AudioManager* manager = GetAudioManagerPtr();
    AudioScriptBufferManager* buffers = manager ? manager->GetScriptBufferManager() : nullptr;
    if (buffers == nullptr)
        return kKitOK;
    const ScriptingThreadAttachScope attach;
    // Samples are interleaved: 1024 frames of 2 channels make 2048 floats.
    const uint32_t samples = length * static_cast<uint32_t>(inChannels);
    // Taken after the filter's own lock and held until the copy back, since the array is shared
    // between filters. Code that needs both locks must keep this order, or two threads could block
    // each other.
    Mutex::AutoLock arrayGuard(buffers->GetSecondMutex());
    ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(buffers->GetFilterBuffer(samples));
    ScriptingObjectPtr wrapper = owner->GetInstance();
    ScriptingMethodPtr method = owner->GetScriptRef().GetMethod(kSlotOnAudioFilterRead);
    if (array == nullptr || wrapper == nullptr || method == nullptr)
        return kKitOK;
    float* data = Scripting::GetScriptingArrayStart<float>(array);
    std::memcpy(data, in, samples * sizeof(float));
    ScriptingInvocation invocation(wrapper, method);
    invocation.objectInstanceIDContextForException = owner->GetInstanceID();
    invocation.Arguments().AddArray(array);
    invocation.Arguments().AddInt(inChannels);
    ScriptingExceptionPtr exception = nullptr;
    invocation.InvokeChecked(&exception);
    // After an exception the array may be half processed, so none of it reaches the output.
    if (exception == nullptr)
        std::memcpy(out, data, samples * sizeof(float));
    return kKitOK;
}

// The kit calls this when the unit dies. It is the last user of the lock block, which outlives the
// filter's own use of it.
KitResult AudioCustomFilter::ReleaseCallback(KitDSPState* state)
{
    void* userData = nullptr;
    const KitResult result = state->instance->GetUserData(&userData);
    if (result != kKitOK)
        return result;
    if (userData == nullptr)
        return kKitOK;
    // Never freed on the mixer thread: a background job, else the releasing thread.
    if (BackgroundJobQueue* queue = GetBackgroundJobQueue())
        queue->ScheduleDependentJob(&AudioCustomFilterDetail::FreeLock, userData, JobFence());
    else
        AudioCustomFilterDetail::FreeLock(userData);
    return kKitOK;
}
