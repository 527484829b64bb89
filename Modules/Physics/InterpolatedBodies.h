#pragma once
// The poses rendered between steps for bodies whose interpolation mode is not
// none: before a step the interpolated bodies' kit poses are captured as
// their previous poses (one job group on the worker threads), every frame
// the transforms get the blended or extrapolated pose, and before the next
// fixed steps they get the kit's pose back.

// Whether any body with an actor interpolates or extrapolates.
bool HasInterpolatedBodies();
// Captures the previous poses and waits for the job group.
void CaptureInterpolationPoses();
// Writes the smoothed poses of the frame at `frameTime`, parents first.
void InterpolateBodyTransforms(double frameTime, double stepTime, float stepLength);
// Writes the kit's current pose to every awake interpolated body.
void ResetInterpolatedTransforms();
