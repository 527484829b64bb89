#pragma once
// The transform-update scaffolding line-type renderers share: their bounds
// come from their points, not from local bounds under the transform, so each
// registers its own update with the renderer update manager and stores the
// result through StoreLineTransformInfo.
#include <cstdint>
#include "Runtime/Graphics/RendererUpdateManager.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Math/Matrix4x4.h"

class Renderer;

struct LineTransformUpdate : RendererUpdateJobData
{
    RendererScene* scene = nullptr;
    int32_t frame = 0;
};

// Registers the kind's update (with extra change bits) and the scaffolding's prepare and finalize.
void RegisterLineTypeTransformUpdate(RendererKind kind, uint64_t extraChangeBits, RendererUpdateFunction update);

// The inverse of the matrix's 3x3 part, taken on the axes scaled to unit
// mean squared length; a near-singular block gets its pseudo-inverse. Zero
// for a block of vanishing scale. Row and column 3 are those of the identity.
Matrix4x4f InverseLinearPart(const Matrix4x4f& matrix);
// The inverse of an affine matrix through InverseLinearPart (row 3 (0, 0, 0, 1)).
Matrix4x4f InverseAffineLinePart(const Matrix4x4f& matrix);
// A box carried by a 3x3 matrix about a point: centre' = m (centre - origin), extents' = |m| extents.
AABB CarryBounds(const Matrix4x4f& linear, const AABB& box, const Vector3f& origin);

// World matrix (the previous one rolled once a frame), transform type, both
// bounds; the world bounds also into the renderer's scene node.
void StoreLineTransformInfo(LineTransformUpdate& data, Renderer& renderer, const Matrix4x4f& worldMatrix, uint32_t transformType,
                            const AABB& worldBounds, const AABB& localBounds);
