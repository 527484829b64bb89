#pragma once
// The module that reports or kills particles by whether they are inside up
// to six colliders: after each step it asks the 3D and 2D physics which
// particles touch the colliders of its shapes and, per condition (inside,
// outside, entered, left), ignores them, kills them or lists them for the
// system's trigger message; a kill or a listing also starts the system's
// trigger sub-emitters for the particle.
#include <cstddef>
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"
#include "Modules/ParticleSystem/Modules/ShapeObjectReference.h"

struct ParticleStepContext;

enum ParticleTriggerList : int32_t
{
    kParticleTriggerInside = 0,
    kParticleTriggerOutside = 1,
    kParticleTriggerEnter = 2,
    kParticleTriggerExit = 3,
};

enum ParticleTriggerAction : int32_t
{
    kParticleTriggerIgnore = 0,
    kParticleTriggerKill = 1,
    kParticleTriggerCallback = 2,
};

inline constexpr char kTriggerShapeReference[] = "PPtr<Component>";

class TriggerModule : public ParticleSystemModule
{
public:
    static constexpr int32_t kMaximumShapes = 6;

    explicit TriggerModule(MemLabelId label);
    // The actions' and the radius's defaults; the shapes stay.
    void Reset();

    static const char* GetTypeString() { return "TriggerModule"; }

    // On the main thread before the system's job: for each shape that still
    // exists, the first 3D or 2D collider on its game object, into the record.
    void PrepareColliders(ParticleSystemUpdateData& data) const;
    // Inside the job, after the particles of [from, to) moved; stepTimes:
    // the step time of each lane of a group of four.
    void Update(ParticleStepContext& context, size_t from, size_t to, const float (&stepTimes)[4]) const;

    // ParticleTriggerAction each.
    int32_t inside;
    int32_t outside;
    int32_t enter;
    int32_t exit;
    float radiusScale; // at least 0.0001; the radius is size * radiusScale / 2
    // Components whose game objects carry the colliders.
    ShapeObjectReference<kTriggerShapeReference> m_CollisionShapes[kMaximumShapes];

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kShapeNames[kMaximumShapes] = {"collisionShape0", "collisionShape1", "collisionShape2",
                                                                "collisionShape3", "collisionShape4", "collisionShape5"};
        TransferEnabled(transfer);
        for (int32_t k = 0; k < kMaximumShapes; ++k)
            transfer.Transfer(m_CollisionShapes[k], kShapeNames[k]);
        TransferIntClamped(inside, transfer, "inside", kParticleTriggerIgnore, kParticleTriggerCallback);
        TransferIntClamped(outside, transfer, "outside", kParticleTriggerIgnore, kParticleTriggerCallback);
        TransferIntClamped(enter, transfer, "enter", kParticleTriggerIgnore, kParticleTriggerCallback);
        TransferIntClamped(exit, transfer, "exit", kParticleTriggerIgnore, kParticleTriggerCallback);
        TransferFloatClampedPositive(radiusScale, transfer, "radiusScale");
    }
};
