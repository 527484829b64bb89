#pragma once
// The six planes of the view volume of a world-to-clip matrix (clip depth
// -w..w), normals inward and of unit length. Pure function: any thread.
struct Matrix4x4f;
struct Plane;

// Order: left, right, bottom, top, near, far.
void ExtractProjectionPlanes(const Matrix4x4f& worldToClip, Plane outPlanes[6]);
