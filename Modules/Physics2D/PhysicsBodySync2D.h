#pragma once
// The hand-over between rigid bodies and their transforms: after a step the
// bodies are written to their transforms by depth, transform changes made
// by scripts are pushed into the bodies and colliders, and between steps the
// transforms show poses interpolated or extrapolated from the last two.
#include <cstdint>
#include "Runtime/Jobs/BlockRange.h"
#include "Runtime/Jobs/JobTypes.h"

class Collider2D;
class PhysicsScene2D;
class Rigidbody2D;
class Transform;

// Before a step: the current pose of every shown body that is simulated
// becomes its previous one (a body without an interpolation mode loses its
// valid poses instead). Made in blocks on the job workers, so it runs beside
// the world step, which touches no pose; Wait, or the destructor, returns
// once every block is done.
class PreviousPoseJob2D
{
public:
    PreviousPoseJob2D(const PhysicsScene2D& scene, int32_t posesPerJob);
    ~PreviousPoseJob2D() { Wait(); }
    PreviousPoseJob2D(const PreviousPoseJob2D&) = delete;
    PreviousPoseJob2D& operator=(const PreviousPoseJob2D&) = delete;
    void Wait();

private:
    static void StoreBlock(void* userData, uint32_t index);

    Rigidbody2D* const* m_Bodies;
    BlockRange m_Ranges[kMaxBlockRanges];
    JobFence m_Fence;
};
// After a step: parents before children, each simulated body written to its
// transform (a kinematic body under a moving parent follows its transform
// instead), pending moves ended; with the scene's order dirty the list of
// shown bodies is rebuilt on the way.
void WriteBackBodies2D(PhysicsScene2D& scene);
// A script moved, turned or scaled the transform: the body follows. A move of
// at most 1e-4 by an interpolated body whose poses are valid is its own
// shown pose coming back, and is ignored.
void SyncBodyFromTransform2D(Rigidbody2D& body, Transform& transform, bool moved, bool turned, bool scaled, bool animated);
// A collider whose pose relative to its body or whose body's scale changed by over 1e-5 is rebuilt.
void SyncColliderFromTransform2D(Collider2D& collider);
// The frame's shown poses of the scene's listed bodies, computed in blocks on
// the job workers and written to their transforms.
void ShowPoses2D(PhysicsScene2D& scene, double frameTime, int32_t posesPerJob);
