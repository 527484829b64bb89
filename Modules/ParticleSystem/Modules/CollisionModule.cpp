#include "Modules/ParticleSystem/Modules/CollisionModule.h"

CollisionModule::CollisionModule(MemLabelId) : ParticleSystemModule(false)
{
    Reset();
}

void CollisionModule::Reset()
{
    SetEnabled(false);
    type = kParticleCollisionPlanes;
    collisionMode = 0;
    quality = 0;
    collisionMessages = false;
    maxCollisionShapes = 256;
}
