#pragma once
// The motion-vector pass after the opaque geometry: the camera's own motion
// as a full-screen quad, then every opaque object that moved (or asks to be
// drawn) with a motion-vectors pass, into the camera's motion-vector
// texture, published as "_CameraMotionVectorsTexture". The camera's
// non-jittered view-projection is handed on as next frame's previous one.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

class Camera;
struct MotionVectorMatrices;
struct RenderLoopContext;

// The whole pass for the context's camera: nothing unless the camera's
// depth-texture mode has both the depth and the motion-vectors bits and
// motion vectors are supported.
void DoMotionVectorRenderLoop(RenderLoopContext& context);

// The graphics settings' motion-vectors shader is on, resolves and is
// supported, and the device renders into GraphicsFormat 46.
bool MotionVectorsSupported();

// Projection (eye 2: the camera's own) in the device's conventions times the view.
Matrix4x4f CalculateNonJitteredViewProjection(const Camera& camera, int32_t eye);
// The previous and non-jittered view-projections of the eye the device
// renders, or of both eyes with single-pass stereo.
void PrepareMotionVectorMatrices(const Camera& camera, MotionVectorMatrices& matrices);
// The non-jittered view-projections become the camera's matrices of this
// frame, the previous ones of the next.
void StoreMotionVectorMatrices(Camera& camera, const MotionVectorMatrices& matrices);
