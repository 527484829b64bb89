// The managed ends of the engine's audio callbacks: a script clip's PCM
// reader and seek callbacks, and the audio configuration's change event.
#include <type_traits>
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/corlib/CorlibDelegates.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
// Turns engine audio notices into calls of script delegates. Each entry point packs its arguments
// into an array of slots and hands it to the runtime together with the delegate. The PCM callbacks
// belong to one clip and are skipped when unset, whereas the configuration event is this single
// global chain, edited by the add and remove accessors and raised by
// InvokeOnAudioConfigurationChanged.
System::Delegate* gAudioConfigurationChanged = nullptr;

struct AudioSettingsMembers : AudioSettings
{
    static void add_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* handler)
    {
        // The address of the global is passed because adding a handler replaces the stored
        // delegate with a combined one.
        CorlibEventAdd(&gAudioConfigurationChanged, handler);
    }
    static void remove_OnAudioConfigurationChanged(AudioConfigurationChangeHandler* handler)
    {
        CorlibEventRemove(&gAudioConfigurationChanged, handler);
    }
};

// Invoke of a delegate type with one argument and no result.
template <class Delegate, class Argument>
struct AudioDelegateMembers : Delegate
{
    void Invoke(Argument argument)
    {
        void* arguments[] = {ArgumentSlot(argument)};
        CorlibDelegateInvoke(this, arguments);
    }
    // A slot holds an object pointer itself but the address of a plain value: an array argument
    // goes in as is, a bool as a pointer to the bool. The parameter must stay a reference, because
    // the address of a by-value copy would dangle once this function returns.
    static void* ArgumentSlot(Argument& argument)
    {
        if constexpr (std::is_pointer_v<Argument>)
            return argument;
        else
            return &argument;
    }
};
} // namespace

void AudioClip::InvokePCMReaderCallback_Internal(KavexArrayOf<float>* data)
{
    // Without a reader the array is left as the caller passed it.
    if (!m_PCMReaderCallback)
        return;
    // The array is an object, so its pointer fills the slot directly and the callback writes into
    // the caller's own samples.
    void* arguments[] = {data};
    CorlibDelegateInvoke(m_PCMReaderCallback, arguments);
}

void AudioClip::InvokePCMSetPositionCallback_Internal(int32_t position)
{
    if (!m_PCMSetPositionCallback)
        return;
    // An integer goes by address. It points at this function's parameter and is good only for the
    // length of the call.
    void* arguments[] = {&position};
    CorlibDelegateInvoke(m_PCMSetPositionCallback, arguments);
}

void AudioSettings::InvokeOnAudioConfigurationChanged(bool deviceWasChanged)
{
    void* arguments[] = {&deviceWasChanged};
    CorlibEventRaise(&gAudioConfigurationChanged, arguments);
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kAudioModuleImage, "QuarnEngine", "AudioClip", AudioClip, Object)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_PCMReaderCallback", &Self::m_PCMReaderCallback, kKavexFieldPrivate);
    kx.Field("m_PCMSetPositionCallback", &Self::m_PCMSetPositionCallback, kKavexFieldPrivate);
    kx.Method<&Self::InvokePCMReaderCallback_Internal>("InvokePCMReaderCallback_Internal");
    kx.Method<&Self::InvokePCMSetPositionCallback_Internal>("InvokePCMSetPositionCallback_Internal");
KX_END()

KX_CLASS(kAudioModuleImage, "", "PCMReaderCallback", AudioClip::PCMReaderCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<AudioClip>();
    // The second template argument must match the delegate's script signature, since it decides
    // whether the slot gets the pointer or an address.
    kx.Method<&AudioDelegateMembers<Self, KavexArrayOf<float>*>::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kAudioModuleImage, "", "PCMSetPositionCallback", AudioClip::PCMSetPositionCallback, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<AudioClip>();
    kx.Method<&AudioDelegateMembers<Self, int32_t>::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

KX_CLASS(kAudioModuleImage, "QuarnEngine", "AudioSettings", AudioSettings, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    // Registers the C++ global as the event's backing field, so the runtime and the accessors work
    // on the same storage.
    kx.StaticField("OnAudioConfigurationChanged", &gAudioConfigurationChanged, kKavexFieldPrivate);
    kx.StaticMethod<&AudioSettingsMembers::add_OnAudioConfigurationChanged>("add_OnAudioConfigurationChanged");
    kx.StaticMethod<&AudioSettingsMembers::remove_OnAudioConfigurationChanged>("remove_OnAudioConfigurationChanged");
    kx.StaticMethod<&Self::InvokeOnAudioConfigurationChanged>("InvokeOnAudioConfigurationChanged");
KX_END()

KX_CLASS(kAudioModuleImage, "", "AudioConfigurationChangeHandler", AudioSettings::AudioConfigurationChangeHandler,
         System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.NestedIn<AudioSettings>();
    kx.Method<&AudioDelegateMembers<Self, bool>::Invoke>("Invoke", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()
