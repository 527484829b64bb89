#pragma once
// The module of the colliders that particles are tested inside. Until its
// actions and stored settings arrive it tests the particles against the 2D
// colliders of its shapes each step and lists them by what they did: inside,
// outside, entered and exited (the last two against the inside bits of the
// step before).
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

class Component;
class IPhysics2D;
struct ParticleStepContext;

enum ParticleTriggerList : int32_t
{
    kParticleTriggerInside = 0,
    kParticleTriggerOutside = 1,
    kParticleTriggerEnter = 2,
    kParticleTriggerExit = 3,
};

class TriggerModule : public ParticleSystemModule
{
public:
    static constexpr int32_t kMaximumShapes = 6;

    explicit TriggerModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "TriggerModule"; }

    // On the main thread before the system's job: the first 2D collider on
    // the game object of each shape that still exists.
    void PrepareColliders();
    // Inside the job, after the particles of [from, to) moved by step.
    void Update(ParticleStepContext& context, size_t from, size_t to, float step);

    // The components whose game objects carry the colliders, by instance id;
    // in memory only until the module's stored form arrives.
    int32_t shapeIDs[kMaximumShapes] = {};

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
    }

private:
    IPhysics2D* m_Physics2D = nullptr;
    Component* m_Colliders[kMaximumShapes] = {};
    int32_t m_ColliderCount = 0;
};
