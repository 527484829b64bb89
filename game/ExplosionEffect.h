#pragma once
// The explosion effects: the timed base effect (sound, push, particles,
// fade-in and fade-out ramps, self-destruction), the variant that fades an
// audio channel, the projectile that explodes once on impact, and the relay
// through which a collision of another object reaches an effect.
#include <cstdint>
#include "managed/AudioModule/AudioModuleTypes.h"
#include "managed/corlib/CorlibCollections.h"
#include "managed/CoreModule/CoreModuleTypes.h"
#include "managed/CoreModule/CoreValueTypes.h"
#include "managed/ParticleSystemModule/ParticleSystemModuleTypes.h"
#include "managed/PhysicsModule/PhysicsModuleTypes.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"

namespace Game
{
// The layer whose objects pass through each other.
inline constexpr const char kEffectsLayerName[] = "Effects";

// Implemented by the effects that a relay reports collisions to.
struct IEffectCollisionHandler : KavexObject {};

// Collisions of the relay's own object go to its handler.
struct EffectRelay : QuarnEngine::KavexBehaviour
{
    KavexObject* handler; // an IEffectCollisionHandler

    void Forward(QuarnEngine::Collision* collision);
};

// (sender, point of impact).
struct ImpactHandler : System::MulticastDelegate {};

struct ExplosionEffect : QuarnEngine::KavexBehaviour
{
    QuarnEngine::AudioSource* explosionSound;
    float fadeInDuration;
    float fadeOutDuration;
    float lifetime;
    float explosionForce;
    float explosionRadius;
    KavexArrayOf<QuarnEngine::ParticleSystem*>* excludedParticles;
    float fadeInRate;
    float fadeInElapsed;
    float fadeOutRate;
    float fadeOutElapsed;
    KavexBoolean isFadingIn;
    float fadeInProgress;
    KavexBoolean isFadingOut;
    float fadeOutProgress;

    void ctor();
    // Awake: the fade-in starts; the effects layer ignores itself.
    void IgnoreLayers();
    // Start: sound, push, particles, relay wiring.
    void Detonate();
    // Update: one of fade-out, fade-in or the lifetime's end per frame.
    void Tick();
    // Fade-out, particles stopped, the object destroyed later; once only.
    void StopParticles();
    // Pushes the bodies of the colliders meeting the sphere, when radius and force are both above 0.
    static void ApplyExplosionForce(QuarnEngine::Vector3 position, float radius, float force);
    // The most derived StopParticles of the effect.
    void StopParticlesVirtual();

    bool get_IsFadingIn() { return static_cast<bool>(isFadingIn); }
    void set_IsFadingIn(bool value) { isFadingIn = KavexBoolean::From(value); }
    float get_FadeInProgress() { return fadeInProgress; }
    void set_FadeInProgress(float value) { fadeInProgress = value; }
    bool get_IsFadingOut() { return static_cast<bool>(isFadingOut); }
    void set_IsFadingOut(bool value) { isFadingOut = KavexBoolean::From(value); }
    float get_FadeOutProgress() { return fadeOutProgress; }
    void set_FadeOutProgress(float value) { fadeOutProgress = value; }

private:
    void PlayParticles();
};

// Waits the fade-out and two seconds more, then destroys the effect's object.
struct StopLaterRoutine : KavexObject
{
    int32_t m_State;
    KavexObject* m_Current;
    ExplosionEffect* m_Owner;

    bool MoveNext();
    KavexObject* get_Current() { return m_Current; }
    void Reset();
};

// A sound whose volume approaches a target by dt / duration of the gap each frame.
struct EffectAudioChannel : KavexObject
{
    QuarnEngine::AudioSource* Source;
    float Volume;
    float fadeInDuration;
    float fadeOutDuration;
    float currentFadeDuration;

    static EffectAudioChannel* Create(QuarnEngine::AudioSource* source, float fadeIn, float fadeOut);
    void Fade();
    void PlayAtVolume(float volume);
    void Play() { PlayAtVolume(Volume); }
    // Whether the sound plays; a playing one fades to 0.
    bool FadeOut();
};

struct AudioExplosionEffect : ExplosionEffect
{
    EffectAudioChannel* audioChannel;

    void SetUp();
    void Detonate();
    void Tick();
    void Stop();
};

struct ImpactExplosive : ExplosionEffect
{
    QuarnEngine::GameObject* projectile;
    QuarnEngine::AudioSource* impactSound;
    QuarnEngine::ParticleSystem* impactParticles;
    float impactRadius;
    float impactForce;
    float launchDelay;
    float launchSpeed;
    QuarnEngine::Vector3 launchDirection;
    KavexArrayOf<QuarnEngine::Object*>* destroyOnImpact;
    ImpactHandler* Impact;
    KavexBoolean hasImpacted;

    void ctor();
    void Detonate();
    void HandleCollision(QuarnEngine::GameObject* source, QuarnEngine::Collision* collision);
};

// Waits the launch delay, then sets the projectile's velocity.
struct ImpactRoutine : KavexObject
{
    int32_t m_State;
    KavexObject* m_Current;
    ImpactExplosive* m_Owner;

    bool MoveNext();
    KavexObject* get_Current() { return m_Current; }
    void Reset();
};

// The collision handler's method of the object, through its class; raises NullReferenceException for null.
void CallHandleCollision(KavexObject* handler, QuarnEngine::GameObject* source, QuarnEngine::Collision* collision);
bool ImplementsEffectCollisionHandler(KavexObject* object);
// Raises "not supported": the routines cannot start over.
[[noreturn]] void RaiseRoutineResetNotSupported();
} // namespace Game
