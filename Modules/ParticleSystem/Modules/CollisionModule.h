#pragma once
// The module of collisions with planes or the world. Its kernels arrive with
// the particle simulation; until then it keeps the settings the driver reads.
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ParticleSystemModule.h"

enum ParticleCollisionType : int32_t
{
    kParticleCollisionPlanes = 0,
    kParticleCollisionWorld = 1,
};

class CollisionModule : public ParticleSystemModule
{
public:
    explicit CollisionModule(MemLabelId label);
    void Reset();

    static const char* GetTypeString() { return "CollisionModule"; }

    int32_t type;
    int32_t collisionMode; // 0 3D, 1 2D
    int32_t quality; // 0 high, 1 medium, 2 low
    bool collisionMessages;
    int32_t maxCollisionShapes;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferEnabled(transfer);
        transfer.Transfer(type, "type");
        transfer.Transfer(collisionMode, "collisionMode");
        transfer.Transfer(quality, "quality");
        transfer.Transfer(collisionMessages, "collisionMessages");
        transfer.Align();
        transfer.Transfer(maxCollisionShapes, "maxCollisionShapes");
    }
};
