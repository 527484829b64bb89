#pragma once
// The hand-over between rigid bodies and their transforms: after a step the
// bodies are written to their transforms by depth, transform changes made
// by scripts are pushed into the bodies and colliders, and between steps the
// transforms show poses interpolated or extrapolated from the last two.
class Collider2D;
class PhysicsScene2D;
class Rigidbody2D;
class Transform;

// Before a step: the current pose of every shown body becomes its previous one.
void StorePreviousPoses2D(PhysicsScene2D& scene);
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
