/*
 * Forwards the managed wrapper's calls to the provider registered under an id.
 */
#include "Modules/Audio/Public/ScriptBindings/AudioSampleProviderBindings.h"
#include "Modules/Audio/Public/AudioSampleProvider.h"

bool AudioSampleProviderBindings::InternalRemove(uint32_t providerId)
{
    return AudioSampleProvider::Remove(providerId);
}

void AudioSampleProviderBindings::InternalSetScriptingPtr(uint32_t providerId, ScriptingObjectPtr provider)
{
    AudioSampleProvider* reference = nullptr;
    if (!AudioSampleProvider::Acquire(providerId, &reference))
        return;
    reference->SetScriptingObject(provider);
    // Gives back the reference Acquire took; without it the provider's count would stay raised.
    reference->Release();
}
