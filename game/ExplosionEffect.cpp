/*
 * Runs a timed explosion effect from start to destruction. IgnoreLayers begins the fade-in,
 * Detonate plays sound and particles and pushes nearby bodies, and Tick counts down to
 * StopParticles, whose routine later destroys the object. AudioExplosionEffect adds a looping
 * sound whose volume follows a target; ImpactExplosive launches a projectile and handles the first
 * collision an EffectRelay forwards. The C++ methods are not virtual, so base code that must reach
 * an override looks the managed method up by name, and the registrations at the end must keep
 * those names.
 */
#include "game/ExplosionEffect.h"
#include "game/ExplosionCalls.h"
#include "game/ExplosionRoutine.h"
#include "game/GameController.h"
#include "game/SceneCalls.h"
#include "game/TouchCalls.h"
#include "managed/CoreModule/CoreGetComponent.h"
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/corlib/CorlibDelegates.h"
#include "managed/corlib/CorlibTypes.h"
#include "managed/SharedInternals/ScriptRuntimeApi.h"
#include "managed/SharedInternals/ScriptClassDeclarations.h"

namespace Game
{
namespace
{
// Added to fadeOutDuration before the object is destroyed: 3 + 2 = 5 seconds with the defaults.
constexpr float kLingerAfterFadeOut = 2.0f;
constexpr float kUnsetStartDelayReplacement = 0.01f;
constexpr float kImpactDestroyDelay = 0.1f;
constexpr float kNeverStops = 1e9f;

// The method of that name and parameter count in the class or its nearest base.
KavexMethod* FindInClassChain(KavexClass* klass, const char* name, int32_t parameterCount)
{
    // Starts at the object's own class, so an override is found before the base's method. The
    // result is null if no class in the chain has one.
    for (KavexClass* current = klass; current; current = KavexClassGetParent(current))
    {
        if (KavexMethod* method = QuarnEngine::CoreFindDeclaredMethod(current, name, parameterCount))
            return method;
    }
    return nullptr;
}

bool Contains(KavexArrayOf<QuarnEngine::ParticleSystem*>* list, QuarnEngine::ParticleSystem* system)
{
    for (uintptr_t i = 0; i < list->Length(); ++i)
    {
        if ((*list)[i] == system)
            return true;
    }
    return false;
}

QuarnEngine::TransformApi* TransformApiOf(QuarnEngine::Component* component)
{
    return QuarnEngine::Api(TransformOfComponent(component));
}
} // namespace

[[noreturn]] void RaiseRoutineResetNotSupported()
{
    CorlibRaise("NotSupportedException", "Specified method is not supported.");
}

bool ImplementsEffectCollisionHandler(KavexObject* object)
{
    // The final true lets interfaces count, which is needed because IEffectCollisionHandler is
    // registered as one.
    return object && KavexClassIsSubclassOf(KavexObjectGetClass(object), gKavexClassSlot<IEffectCollisionHandler>, true);
}

void CallHandleCollision(KavexObject* handler, QuarnEngine::GameObject* source, QuarnEngine::Collision* collision)
{
    if (!handler)
        CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
    // The handler is a bare KavexObject, so its method is found by name and by its parameter count
    // of 2.
    KavexMethod* method = FindInClassChain(KavexObjectGetClass(handler), "HandleCollision", 2);
    if (!method)
        CorlibRaise("MissingMethodException", "HandleCollision");
    void* arguments[] = {source, collision};
    QuarnEngine::CoreInvokeOrRaise(method, handler, arguments);
}

void EffectRelay::Forward(QuarnEngine::Collision* collision)
{
    CallHandleCollision(handler, GameObjectOf(this), collision);
}

void ExplosionEffect::ctor()
{
    fadeInDuration = 1.0f;
    fadeOutDuration = 3.0f;
    lifetime = 2.0f;
    // With force or radius at 0 ApplyExplosionForce returns at once, so there is no push until
    // both are set above 0.
    explosionForce = 0.0f;
    explosionRadius = 0.0f;
}

void ExplosionEffect::IgnoreLayers()
{
    isFadingIn = KavexBoolean::From(true);
    const int32_t layer = LayerNamed(kEffectsLayerName);
    // Pairing the layer with itself stops effects from colliding with one another; its pairs with
    // other layers are not touched.
    QuarnEngine::Physics::IgnoreLayerCollision(layer, layer, true);
}

void ExplosionEffect::Detonate()
{
    if (IsAlive(explosionSound))
        explosionSound->Play();
    // Computed once, so later changes to the durations do not change the rates. A duration of 0
    // gives an infinite rate, but the elapsed < duration test in Tick then fails and the rate goes
    // unused.
    fadeOutRate = 1.0f / fadeOutDuration;
    fadeInRate = 1.0f / fadeInDuration;
    ApplyExplosionForce(TransformApiOf(this)->get_position(), explosionRadius, explosionForce);
    PlayParticles();
    if (ImplementsEffectCollisionHandler(this))
    {
        // Connects a relay to this effect; with a null handler, CallHandleCollision would raise
        // instead of delivering the collision.
        EffectRelay* relay = ComponentInChildren<EffectRelay>(this);
        if (IsAlive(relay))
            KavexGCWriteBarrier(&relay->handler, this);
    }
}

void ExplosionEffect::PlayParticles()
{
    KavexArrayOf<QuarnEngine::ParticleSystem*>* systems = ComponentsInChildren<QuarnEngine::ParticleSystem>(this);
    const bool excluding = excludedParticles && excludedParticles->Length() > 0;
    for (uintptr_t i = 0; i < systems->Length(); ++i)
    {
        QuarnEngine::ParticleSystem* system = (*systems)[i];
        if (excluding && Contains(excludedParticles, system))
            continue;
        QuarnEngine::ParticleSystem::MainModule main = system->get_main();
        if (main.get_startDelayMultiplier() == 0.0f)
            main.set_startDelayMultiplier(kUnsetStartDelayReplacement);
        system->Play();
    }
}

void ExplosionEffect::Tick()
{
    const float dt = DeltaTime();
    // Lifetime runs down during the fade-in too, but is tested only after that has ended. With the
    // defaults the fade-in takes 1 second, the stop comes at about 2 and the destruction about 5
    // seconds later. A lifetime of 0.5 would still wait for the fade-in to finish.
    lifetime -= dt;
    if (isFadingOut)
    {
        fadeOutElapsed += dt;
        if (fadeOutElapsed < fadeOutDuration)
            fadeOutProgress = fadeOutElapsed * fadeOutRate;
    }
    else if (isFadingIn)
    {
        fadeInElapsed += dt;
        if (fadeInElapsed < fadeInDuration)
            fadeInProgress = fadeInElapsed * fadeInRate;
        else
            isFadingIn = KavexBoolean::From(false);
    }
    else if (lifetime <= 0.0f)
        StopParticlesVirtual();
}

void ExplosionEffect::StopParticlesVirtual()
{
    // A plain call from base code would run ExplosionEffect::StopParticles even on an
    // AudioExplosionEffect, and its sound would not fade. The search finds at least the base's own
    // registration.
    KavexMethod* method = FindInClassChain(KavexObjectGetClass(this), "StopParticles", 0);
    QuarnEngine::CoreInvokeOrRaise(method, this, nullptr);
}

void ExplosionEffect::StopParticles()
{
    // An impact may already have stopped the effect, or its lifetime may have run out before the
    // impact; the flag keeps it to one destroy routine.
    if (isFadingOut)
        return;
    isFadingOut = KavexBoolean::From(true);
    KavexArrayOf<QuarnEngine::ParticleSystem*>* systems = ComponentsInChildren<QuarnEngine::ParticleSystem>(this);
    // Excluded systems are stopped as well; the exclusion list applies to starting them.
    for (uintptr_t i = 0; i < systems->Length(); ++i)
        (*systems)[i]->Stop();
    auto* routine = static_cast<StopLaterRoutine*>(KavexObjectNew(gKavexClassSlot<StopLaterRoutine>));
    KavexGCWriteBarrier(&routine->m_Owner, this);
    StartRoutine(this, reinterpret_cast<System::Collections::IEnumerator*>(routine));
}

void ExplosionEffect::ApplyExplosionForce(QuarnEngine::Vector3 position, float radius, float force)
{
    if (radius <= 0.0f || force <= 0.0f)
        return;
    KavexArrayOf<QuarnEngine::Collider*>* colliders = QuarnEngine::Physics::OverlapSphere(position, radius);
    // The body is looked up on the collider's own object, so a body with several colliders there
    // is pushed once for each one in reach.
    for (uintptr_t i = 0; i < colliders->Length(); ++i)
    {
        QuarnEngine::Rigidbody* body = QuarnEngine::GetComponent<QuarnEngine::Rigidbody>((*colliders)[i]);
        if (IsAlive(body))
            body->AddExplosionForce(force, position, radius);
    }
}

bool StopLaterRoutine::MoveNext()
{
    switch (m_State)
    {
    case 0:
        KavexGCWriteBarrier(&m_Current, WaitSeconds(m_Owner->fadeOutDuration + kLingerAfterFadeOut));
        m_State = 1;
        return true;
    case 1:
        m_State = -1;
        DestroyObject(GameObjectOf(m_Owner));
        return false;
    default:
        return false;
    }
}

void StopLaterRoutine::Reset()
{
    RaiseRoutineResetNotSupported();
}

EffectAudioChannel* EffectAudioChannel::Create(QuarnEngine::AudioSource* source, float fadeIn, float fadeOut)
{
    auto* channel = static_cast<EffectAudioChannel*>(KavexObjectNew(gKavexClassSlot<EffectAudioChannel>));
    KavexGCWriteBarrier(&channel->Source, source);
    if (IsAlive(source))
    {
        // Leaves the source looping, silent and stopped, so that PlayAtVolume and Fade can bring
        // it up from 0. A missing source is allowed, as the other methods test for it.
        source->set_loop(true);
        source->set_volume(0.0f);
        source->Stop();
    }
    channel->Volume = 1.0f;
    channel->fadeInDuration = fadeIn;
    channel->fadeOutDuration = fadeOut;
    channel->currentFadeDuration = fadeIn;
    return channel;
}

void EffectAudioChannel::Fade()
{
    if (!IsAlive(Source) || !Source->get_isPlaying())
        return;
    // Moves by a share of the remaining distance, so the change slows near the target. With frames
    // of 0.02 seconds and a duration of 1, a rise from 0 towards 1 gives 0.02, then 0.0396.
    const float volume = QuarnEngine::Mathf::Lerp(Source->get_volume(), Volume, DeltaTime() / currentFadeDuration);
    Source->set_volume(volume);
    if (volume == 0.0f)
        Source->Stop();
}

void EffectAudioChannel::PlayAtVolume(float volume)
{
    // A source that is already playing keeps its current volume and fade duration and just gets a
    // new target.
    if (IsAlive(Source) && !Source->get_isPlaying())
    {
        Source->set_volume(0.0f);
        Source->Play();
        currentFadeDuration = fadeInDuration;
    }
    Volume = volume;
}

bool EffectAudioChannel::FadeOut()
{
    if (!IsAlive(Source) || !Source->get_isPlaying())
        return false;
    // Sets the target alone; the volume falls in later Fade calls, so the owner must go on calling
    // Fade.
    Volume = 0.0f;
    currentFadeDuration = fadeOutDuration;
    return true;
}

void AudioExplosionEffect::SetUp()
{
    // Registered as Awake in place of the base's method, so the base's work has to be called here.
    // The channel must exist before Detonate and Tick use it.
    ExplosionEffect::IgnoreLayers();
    KavexGCWriteBarrier(&audioChannel, EffectAudioChannel::Create(explosionSound, fadeInDuration, fadeOutDuration));
    lifetime = kNeverStops;
}

void AudioExplosionEffect::Detonate()
{
    ExplosionEffect::Detonate();
    // If the base call has already started the source, this sets the target alone, and the sound
    // still rises from the 0 that Create left.
    audioChannel->PlayAtVolume(audioChannel->Volume);
}

void AudioExplosionEffect::Tick()
{
    ExplosionEffect::Tick();
    audioChannel->Fade();
}

void AudioExplosionEffect::Stop()
{
    audioChannel->FadeOut();
    // Calls the base method directly; StopParticlesVirtual would find this override again and
    // recurse without end.
    ExplosionEffect::StopParticles();
}

void ImpactExplosive::ctor()
{
    ExplosionEffect::ctor();
    impactRadius = 50.0f;
    impactForce = 50.0f;
    launchDelay = 0.0f;
    launchSpeed = 450.0f;
    launchDirection = QuarnEngine::Vector3(0.0f, 0.0f, 1.0f);
}

void ImpactExplosive::Detonate()
{
    ExplosionEffect::Detonate();
    auto* routine = static_cast<ImpactRoutine*>(KavexObjectNew(gKavexClassSlot<ImpactRoutine>));
    KavexGCWriteBarrier(&routine->m_Owner, this);
    StartRoutine(this, reinterpret_cast<System::Collections::IEnumerator*>(routine));
}

void ImpactExplosive::HandleCollision(QuarnEngine::GameObject*, QuarnEngine::Collision* collision)
{
    if (hasImpacted)
        return;
    // Set before the work, so later contacts neither repeat the explosion nor raise Impact again.
    hasImpacted = KavexBoolean::From(true);
    StopParticlesVirtual();
    if (destroyOnImpact)
    {
        for (uintptr_t i = 0; i < destroyOnImpact->Length(); ++i)
            DestroyObject((*destroyOnImpact)[i], kImpactDestroyDelay);
    }
    if (IsAlive(impactSound))
        impactSound->Play();
    KavexArrayOf<QuarnEngine::ContactPoint>* contacts = collision->get_contacts();
    // Without a contact there is no point to explode at, so the particles, the force and the event
    // are skipped, though the effect has already begun to stop.
    if (contacts->Length() == 0)
        return;
    QuarnEngine::Vector3 point = (*contacts)[0].get_point();
    TransformApiOf(impactParticles)->set_position(point);
    impactParticles->Play();
    ApplyExplosionForce(point, impactRadius, impactForce);
    if (Impact)
    {
        void* arguments[] = {this, &point};
        CorlibDelegateInvoke(Impact, arguments);
    }
}

bool ImpactRoutine::MoveNext()
{
    switch (m_State)
    {
    case 0:
        // Even with a launchDelay of 0 the routine yields once here before it launches.
        KavexGCWriteBarrier(&m_Current, WaitSeconds(m_Owner->launchDelay));
        m_State = 1;
        return true;
    case 1:
    {
        m_State = -1;
        QuarnEngine::GameObject* projectile = m_Owner->projectile;
        if (!IsAlive(projectile))
            CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
        QuarnEngine::Rigidbody* body = QuarnEngine::GetComponent<QuarnEngine::Rigidbody>(projectile);
        if (!IsAlive(body))
            CorlibRaise("NullReferenceException", "Object reference not set to an instance of an object");
        const QuarnEngine::Quaternion rotation = QuarnEngine::Api(TransformOf(projectile))->get_rotation();
        // The direction is in the projectile's own space and is not normalised: the default (0, 0,
        // 1) * 450 launches along its local z axis, and (0, 0, 2) would double the speed.
        body->set_velocity(rotation * (m_Owner->launchDirection * m_Owner->launchSpeed));
        return false;
    }
    default:
        return false;
    }
}

void ImpactRoutine::Reset()
{
    RaiseRoutineResetNotSupported();
}
} // namespace Game

using namespace Game;

namespace
{
constexpr uint32_t kVirtualSlot = kKavexMethodPublic | kKavexMethodVirtual;
} // namespace

KX_CLASS(kGameImage, "Game", "IEffectCollisionHandler", IEffectCollisionHandler, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassInterface | kKavexClassAbstract);
KX_END()

KX_CLASS(kGameImage, "Game", "ImpactHandler", ImpactHandler, System::MulticastDelegate)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
KX_END()

KX_CLASS(kGameImage, "Game", "EffectRelay", EffectRelay, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(handler)
    kx.Method<&Self::Forward>("OnCollisionEnter");
KX_END()

KX_CLASS(kGameImage, "Game", "ExplosionEffect", ExplosionEffect, QuarnEngine::KavexBehaviour)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(explosionSound)
    KX_FIELD(fadeInDuration)
    KX_FIELD(fadeOutDuration)
    KX_FIELD(lifetime)
    KX_FIELD(explosionForce)
    KX_FIELD(explosionRadius)
    KX_FIELD(excludedParticles)
    kx.Field("fadeInRate", &Self::fadeInRate, kKavexFieldPrivate);
    kx.Field("fadeInElapsed", &Self::fadeInElapsed, kKavexFieldPrivate);
    kx.Field("fadeOutRate", &Self::fadeOutRate, kKavexFieldPrivate);
    kx.Field("fadeOutElapsed", &Self::fadeOutElapsed, kKavexFieldPrivate);
    kx.Field("isFadingIn", &Self::isFadingIn, kKavexFieldPrivate);
    kx.Field("fadeInProgress", &Self::fadeInProgress, kKavexFieldPrivate);
    kx.Field("isFadingOut", &Self::isFadingOut, kKavexFieldPrivate);
    kx.Field("fadeOutProgress", &Self::fadeOutProgress, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::IgnoreLayers>("Awake");
    kx.Method<&Self::Detonate>("Start");
    kx.Method<&Self::Tick>("Update");
    // StopParticlesVirtual searches for this exact name with no parameters, so a subclass
    // overrides it by registering the same name, as AudioExplosionEffect does with Stop.
    kx.Method<&Self::StopParticles>("StopParticles", kVirtualSlot);
    KX_METHOD(get_IsFadingIn)
    KX_METHOD(set_IsFadingIn)
    KX_METHOD(get_FadeInProgress)
    KX_METHOD(set_FadeInProgress)
    KX_METHOD(get_IsFadingOut)
    KX_METHOD(set_IsFadingOut)
    KX_METHOD(get_FadeOutProgress)
    KX_METHOD(set_FadeOutProgress)
    KX_STATIC(ApplyExplosionForce)
KX_END()

KX_CLASS(kGameImage, "Game", "StopLaterRoutine", StopLaterRoutine, KavexObject)
    DescribeEffectRoutine<StopLaterRoutine, ExplosionEffect>(kx);
KX_END()

KX_CLASS(kGameImage, "Game", "EffectAudioChannel", EffectAudioChannel, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_FIELD(Source)
    KX_FIELD(Volume)
    kx.Field("fadeInDuration", &Self::fadeInDuration, kKavexFieldPrivate);
    kx.Field("fadeOutDuration", &Self::fadeOutDuration, kKavexFieldPrivate);
    kx.Field("currentFadeDuration", &Self::currentFadeDuration, kKavexFieldPrivate);
    KX_METHOD(Fade)
    KX_METHOD(PlayAtVolume)
    KX_METHOD(Play)
    KX_METHOD(FadeOut)
KX_END()

KX_CLASS(kGameImage, "Game", "AudioExplosionEffect", AudioExplosionEffect, ExplosionEffect)
    kx.Flags(kKavexClassPublic);
    kx.Field("audioChannel", &Self::audioChannel, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::SetUp>("Awake");
    kx.Method<&Self::Detonate>("Start");
    kx.Method<&Self::Tick>("Update");
    kx.Method<&Self::Stop>("StopParticles", kVirtualSlot);
KX_END()

KX_CLASS(kGameImage, "Game", "ImpactExplosive", ImpactExplosive, ExplosionEffect)
    kx.Flags(kKavexClassPublic);
    // ImplementsEffectCollisionHandler depends on this declaration; without it Detonate would not
    // connect the relay to this object.
    kx.Implements<IEffectCollisionHandler>();
    KX_FIELD(projectile)
    KX_FIELD(impactSound)
    KX_FIELD(impactParticles)
    KX_FIELD(impactRadius)
    KX_FIELD(impactForce)
    KX_FIELD(launchDelay)
    KX_FIELD(launchSpeed)
    KX_FIELD(launchDirection)
    KX_FIELD(destroyOnImpact)
    KX_FIELD(Impact)
    kx.Field("hasImpacted", &Self::hasImpacted, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::Detonate>("Start");
    kx.Method<&Self::HandleCollision>("HandleCollision", kVirtualSlot);
KX_END()

KX_CLASS(kGameImage, "Game", "ImpactRoutine", ImpactRoutine, KavexObject)
    DescribeEffectRoutine<ImpactRoutine, ImpactExplosive>(kx);
KX_END()
