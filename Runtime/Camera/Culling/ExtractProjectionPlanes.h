#pragma once
// The six planes bounding the volume a projection (or view-projection)
// matrix maps into clip space, normals pointing inwards and normalised.
struct Matrix4x4f;
struct Plane;

enum FrustumPlaneIndex : int
{
    kFrustumPlaneLeft = 0,
    kFrustumPlaneRight = 1,
    kFrustumPlaneBottom = 2,
    kFrustumPlaneTop = 3,
    kFrustumPlaneNear = 4,
    kFrustumPlaneFar = 5,
    kFrustumPlaneCount = 6,
};

// With r0..r3 the matrix rows: r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2.
void ExtractProjectionPlanes(const Matrix4x4f& matrix, Plane planes[kFrustumPlaneCount]);
// The same, with the far plane normalised robustly so that a projection
// with an infinite far plane still gives a finite far plane.
void ExtractProjectionPlanesRobustFar(const Matrix4x4f& matrix, Plane planes[kFrustumPlaneCount]);
