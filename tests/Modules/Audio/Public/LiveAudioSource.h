#pragma once
// A source of the clip (none for null) on a new game object with a
// transform, activated, so the source is live (enabled and active). The
// caller owns the game object (the source's).
#include "Modules/Audio/Public/AudioClip.h"
#include "Modules/Audio/Public/AudioSource.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Transform/Transform.h"

inline AudioSource* NewLiveAudioSource(AudioClip* clip, bool playOnAwake = false)
{
    GameObject* gameObject = NewRegisteredObject<GameObject>();
    gameObject->AddComponentInternal(NewRegisteredObject<Transform>());
    AudioSource* source = NewRegisteredObject<AudioSource>();
    source->SetPlayOnAwake(playOnAwake);
    source->SetAudioClip(clip ? clip->GetInstanceID() : 0);
    gameObject->AddComponentInternal(source);
    gameObject->Activate();
    return source;
}
