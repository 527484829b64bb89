// QuarnEngine.Experimental.Audio.AudioSampleProvider: the wrapper a native
// sample provider calls back with its frame counts, and that lets go of the
// provider when disposed or collected.
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::Experimental::Audio
{
namespace
{
// Ties a script wrapper to a native sample provider known only by its id. Frame counts come in
// through the two Invoke methods and go out by RaiseFramesEvent to the subscribed handlers.
// Dispose cuts the tie, and Finalize reuses it for wrappers that are collected. Both depend on
// m_Id, where 0 means there is nothing left to release.
void SetProviderScriptingPtr(uint32_t id, AudioSampleProvider* provider)
{
    static const KavexInternalCallSite<void(uint32_t, AudioSampleProvider*)> site(&gKavexClassSlot<AudioSampleProvider>,
                                                                                 "InternalSetScriptingPtr", 2);
    site(id, provider);
}

bool RemoveProvider(uint32_t id)
{
    static const KavexInternalCallSite<bool(uint32_t)> site(&gKavexClassSlot<AudioSampleProvider>, "InternalRemove", 1);
    return site(id);
}

// Common path of both events; the caller chooses which handler chain to run.
void RaiseFramesEvent(AudioSampleProvider* provider, AudioSampleProvider::SampleFramesHandler* handler, int32_t count)
{
    // With no subscriber the field is null, and the notice is dropped.
    if (!handler)
        return;
    // The count arrives signed but handlers take it unsigned, so it is converted into a local
    // whose address can fill the slot. 480 stays 480, whereas -1 would arrive as 4294967295.
    uint32_t frames = static_cast<uint32_t>(count);
    void* arguments[] = {provider, &frames};
    CorlibDelegateInvoke(handler, arguments);
}

// Holds the accessors that only scripts use. It adds no fields, since the functions run on a plain
// AudioSampleProvider object.
struct AudioSampleProviderMembers : AudioSampleProvider
{
    uint32_t get_id() { return m_Id; }
    Object* get_owner() { return m_Owner; }
    void add_sampleFramesAvailable(SampleFramesHandler* handler)
    {
        // Delegates are immutable, so combining yields another object that has to be stored back.
        // The write barrier tells the collector about the new reference.
        KavexGCWriteBarrier(&m_SampleFramesAvailable,
                            static_cast<SampleFramesHandler*>(CorlibDelegateCombine(m_SampleFramesAvailable, handler)));
    }
    void remove_sampleFramesAvailable(SampleFramesHandler* handler)
    {
        // Taking out the last handler leaves null, which RaiseFramesEvent treats as having no
        // subscriber.
        KavexGCWriteBarrier(&m_SampleFramesAvailable,
                            static_cast<SampleFramesHandler*>(CorlibDelegateRemove(m_SampleFramesAvailable, handler)));
    }
    void add_sampleFramesOverflow(SampleFramesHandler* handler)
    {
        KavexGCWriteBarrier(&m_SampleFramesOverflow,
                            static_cast<SampleFramesHandler*>(CorlibDelegateCombine(m_SampleFramesOverflow, handler)));
    }
    void remove_sampleFramesOverflow(SampleFramesHandler* handler)
    {
        KavexGCWriteBarrier(&m_SampleFramesOverflow,
                            static_cast<SampleFramesHandler*>(CorlibDelegateRemove(m_SampleFramesOverflow, handler)));
    }
};

// The Invoke that scripts call on the delegate. It fills the same two slots as RaiseFramesEvent:
// the provider as an object pointer, the count by address.
struct SampleFramesHandlerMembers : AudioSampleProvider::SampleFramesHandler
{
    void Invoke(AudioSampleProvider* provider, uint32_t sampleFrameCount)
    {
        void* arguments[] = {provider, &sampleFrameCount};
        CorlibDelegateInvoke(this, arguments);
    }
};
} // namespace

void AudioSampleProvider::Dispose()
{
    // Makes a repeated Dispose harmless: after the first one the id is 0 and no engine call is
    // made.
    if (m_Id != 0)
    {
        // The back pointer is cleared first, while the id still names a registered provider, so
        // the native side no longer refers to this wrapper when the provider is removed.
        SetProviderScriptingPtr(m_Id, nullptr);
        // An owner (a video player, say) removes its own provider.
        if (!m_Owner)
            RemoveProvider(m_Id);
        // Cleared last, because both calls above need the id.
        m_Id = 0;
    }
    // Finalization needs no suppressing: with the id at 0 it does nothing.
}

void AudioSampleProvider::Finalize()
{
    // A collected wrapper always takes its provider out of the registry.
    m_Owner = nullptr;
    // With the owner cleared, Dispose takes the branch that removes the provider. If the wrapper
    // was disposed earlier, the id is already 0 and nothing happens.
    Dispose();
}

// Called with the number of frames ready to read; the wrapper passes itself along, so one handler
// can serve several providers.
void AudioSampleProvider::InvokeSampleFramesAvailable(int32_t sampleFrameCount)
{
    RaiseFramesEvent(this, m_SampleFramesAvailable, sampleFrameCount);
}

void AudioSampleProvider::InvokeSampleFramesOverflow(int32_t droppedSampleFrameCount)
{
    RaiseFramesEvent(this, m_SampleFramesOverflow, droppedSampleFrameCount);
}
} // namespace QuarnEngine::Experimental::Audio

using namespace QuarnEngine;
using QuarnEngine::Experimental::Audio::AudioSampleProvider;
using QuarnEngine::Experimental::Audio::AudioSampleProviderMembers;
using QuarnEngine::Experimental::Audio::SampleFramesHandlerMembers;

KX_CLASS(kAudioModuleImage, "QuarnEngine.Experimental.Audio", "AudioSampleProvider", AudioSampleProvider, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Implements<System::IDisposable>();
    kx.Field("m_Id", &Self::m_Id, kKavexFieldPrivate);
    kx.Field("m_Owner", &Self::m_Owner, kKavexFieldPrivate);
    // The two event fields are registered under the event names, without the m_ prefix of the C++
    // members.
    kx.Field("sampleFramesAvailable", &Self::m_SampleFramesAvailable, kKavexFieldPrivate);
    kx.Field("sampleFramesOverflow", &Self::m_SampleFramesOverflow, kKavexFieldPrivate);
    // Both engine calls are static and take the provider's id, so they need no wrapper instance.
    kx.StaticInternalCall<bool(uint32_t)>("InternalRemove");
    kx.StaticInternalCall<void(uint32_t, AudioSampleProvider*)>("InternalSetScriptingPtr");
    kx.Method<&AudioSampleProviderMembers::get_id>("get_id");
    kx.Method<&AudioSampleProviderMembers::get_owner>("get_owner");
    kx.Method<&AudioSampleProviderMembers::add_sampleFramesAvailable>("add_sampleFramesAvailable");
    kx.Method<&AudioSampleProviderMembers::remove_sampleFramesAvailable>("remove_sampleFramesAvailable");
    kx.Method<&AudioSampleProviderMembers::add_sampleFramesOverflow>("add_sampleFramesOverflow");
    kx.Method<&AudioSampleProviderMembers::remove_sampleFramesOverflow>("remove_sampleFramesOverflow");
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    // Virtual but not public: it takes the place of the base object's finalizer for the collector
    // and is not offered to scripts as a method to call.
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
    kx.Method<&Self::InvokeSampleFramesAvailable>("InvokeSampleFramesAvailable");
    kx.Method<&Self::InvokeSampleFramesOverflow>("InvokeSampleFramesOverflow");
KX_END()

KX_CLASS(kAudioModuleImage, "", "SampleFramesHandler", AudioSampleProvider::SampleFramesHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<AudioSampleProvider>();
    kx.Method<&SampleFramesHandlerMembers::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
