#pragma once
// The script filters of a game object (script components with an
// OnAudioFilterRead), visited in component order, as sources and listeners
// route them.
#include "Modules/Audio/Public/AudioCustomFilter.h"
#include "Platform/Audio/KitDSP.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Kavex/KavexBehaviour.h"

// function(filter, unit) for every script filter whose unit exists or can be made.
template <class Function>
void ForEachAudioScriptFilter(const GameObject* gameObject, Function function)
{
    if (!gameObject)
        return;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& component = gameObject->GetComponentAtIndex(i);
        if (!component.Is<KavexBehaviour>())
            continue;
        KavexBehaviour& script = static_cast<KavexBehaviour&>(component);
        KitDSP* dsp = static_cast<KitDSP*>(script.GetOrCreateAudioFilterDSP());
        if (dsp && script.GetAudioCustomFilter())
            function(*script.GetAudioCustomFilter(), *dsp);
    }
}

// Whether the unit feeds nothing yet: only such a unit is routed, since the
// kit cannot take a unit out of a chain it already heads.
inline bool IsUnroutedAudioFilterDSP(const KitDSP& dsp)
{
    int32_t outputs = 0;
    return dsp.GetNumOutputs(&outputs) == kKitOK && outputs == 0;
}

// Every script filter of the game object lets go of its unit.
inline void ReleaseAudioScriptFilterDSPs(const GameObject* gameObject)
{
    if (!gameObject)
        return;
    for (int32_t i = 0; i < gameObject->GetComponentCount(); ++i)
    {
        Component& component = gameObject->GetComponentAtIndex(i);
        if (component.Is<KavexBehaviour>())
            if (AudioCustomFilter* filter = static_cast<KavexBehaviour&>(component).GetAudioCustomFilter())
                filter->ReleaseDSP();
    }
}
