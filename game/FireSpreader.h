#pragma once
// The fire: an explosion effect that throws waves of burning debris while it
// lives; a piece that hits something sets fire at the contact, plays a sound
// and burns away. The light flicker follows the fade of the effect on its object.
#include <cstdint>
#include "game/ExplosionEffect.h"
#include "managed/CoreModule/CoreMesh.h"
#include "managed/CoreModule/CoreRenderingTypes.h"

namespace Game
{
// (sender, the burning object).
struct SpreadHandler : System::MulticastDelegate {};

struct FireSpreader : ExplosionEffect
{
    QuarnEngine::GameObject* debrisPrefab;
    QuarnEngine::ParticleSystem* fireParticles;
    QuarnEngine::ParticleSystem* secondaryParticles;
    KavexArrayOf<QuarnEngine::Material*>* debrisMaterials;
    KavexArrayOf<QuarnEngine::Mesh*>* debrisMeshes;
    float aimSpread;
    QuarnEngine::Vector3 spawnCentre;
    float spawnRadius;
    float flightTime;
    int32_t minDebris;
    int32_t maxDebris; // exclusive
    float minDebrisScale;
    float maxDebrisScale;
    KavexArrayOf<QuarnEngine::AudioClip*>* debrisSounds;
    KavexArrayOf<QuarnEngine::AudioClip*>* igniteSounds;
    SpreadHandler* Spread;
    float waveTimer;

    void ctor();
    // Update: the base ramps and lifetime, then a wave each second while the lifetime lasts.
    void Tick();
    void StartBurn();
    // Ignition at the first contact (the piece's own position without one); a burnt piece ignites nothing.
    void HandleCollision(QuarnEngine::GameObject* source, QuarnEngine::Collision* collision);
    void PlayRandomSound(QuarnEngine::GameObject* burning);
    void add_Spread(SpreadHandler* handler);
    void remove_Spread(SpreadHandler* handler);
};

// One piece: a random wait, then the clone thrown, dressed and wired back.
struct DebrisRoutine : KavexObject
{
    int32_t m_State;
    KavexObject* m_Current;
    FireSpreader* m_Owner;

    bool MoveNext();
    KavexObject* get_Current() { return m_Current; }
    void Reset();
};

// After the delay the burning piece loses its collider, body and trail.
struct FireRoutine : KavexObject
{
    int32_t m_State;
    KavexObject* m_Current;
    QuarnEngine::GameObject* m_Owner; // the burning piece
    float m_Delay;

    bool MoveNext();
    KavexObject* get_Current() { return m_Current; }
    void Reset();
};

struct FireLightFlicker : QuarnEngine::KavexBehaviour
{
    float seedRange;
    float intensityScale;
    float minIntensity;
    float maxIntensity;
    QuarnEngine::Light* flickerLight;
    float baseIntensity;
    float noiseSeed;
    ExplosionEffect* effect;
    float baseHeight;

    void ctor();
    // Start: the light and the effect found, the seed drawn.
    void SetUp();
    // Update: intensity by noise and the effect's fade, the light moved at twice the rate.
    void Flicker();
};
} // namespace Game
