#pragma once
// The audio module's side of script audio filters (OnAudioFilterRead), which
// script components reach through this table: the module fills it at its
// start-up and clears it at its shutdown; without it a component has no filter.
class AudioCustomFilter;
class KavexBehaviour;

struct KavexAudioFilterHooks
{
    AudioCustomFilter* (*createFilter)(KavexBehaviour* owner);
    void (*destroyFilter)(AudioCustomFilter* filter);
    // The filter's kit unit, made on first use (null while audio is off).
    void* (*getOrCreateDSP)(AudioCustomFilter* filter);
    void* (*getDSP)(AudioCustomFilter* filter);
    void (*setBypass)(void* dsp, bool bypass);
};

void SetKavexAudioFilterHooks(const KavexAudioFilterHooks* hooks);
const KavexAudioFilterHooks* GetKavexAudioFilterHooks();
