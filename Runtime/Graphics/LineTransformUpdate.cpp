/*
 * Supplies the prepare and finalize steps around a line type's own update function, and the matrix
 * and bounds helpers such an update needs. Prepare allocates a LineTransformUpdate holding the
 * scene and the current frame number, the update passes it to StoreLineTransformInfo for a
 * renderer, and finalize destroys it. The frame number is what keeps the previous world matrix
 * from being rolled twice in one frame.
 */
#include "Runtime/Graphics/LineTransformUpdate.h"
#include <cmath>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Simd/Decompose3x3Jacobi.h"

namespace
{
const char kLineTransformSourceFile[] = "Runtime/Graphics/LineTransformUpdate";

LineTransformUpdate* NewLineTransformUpdate(RendererScene& scene)
{
    void* memory = AllocateMemory(sizeof(LineTransformUpdate), alignof(LineTransformUpdate), kMemTempJobAlloc, 0, kLineTransformSourceFile,
                                  __LINE__);
    // Prepare then hands back null, which FinalizeLineTypeUpdate accepts.
    if (!memory)
        return nullptr;
    LineTransformUpdate* data = new (memory) LineTransformUpdate();
    data->scene = &scene;
    const TimeManager* time = GetTimeManagerPtr();
    data->frame = time ? time->GetFrameCount() : 0;
    return data;
}

RendererUpdateJobData* PrepareLineTypeUpdate(RendererScene& scene, int32_t, RendererKind)
{
    return NewLineTransformUpdate(scene);
}

RendererUpdateJobData* PrepareLineTypeSingleUpdate(RendererScene& scene, Renderer&, int32_t)
{
    return NewLineTransformUpdate(scene);
}

void FinalizeLineTypeUpdate(RendererUpdateJobData* data, int32_t)
{
    if (!data)
        return;
    // The object was built by placement new in raw memory, so it is destroyed by hand and then
    // freed under the label it was allocated with.
    static_cast<LineTransformUpdate*>(data)->~LineTransformUpdate();
    FreeMemory(data, kMemTempJobAlloc);
}
} // namespace

void RegisterLineTypeTransformUpdate(RendererKind kind, uint64_t extraChangeBits, RendererUpdateFunction update)
{
    GetRendererUpdateManager().RegisterRendererKind(kind, extraChangeBits, update, &PrepareLineTypeUpdate, &PrepareLineTypeSingleUpdate,
                                                    &FinalizeLineTypeUpdate);
}

// Dividing by the root mean square axis length first makes the determinant test independent of
// size. A uniform scale of 0.001 has determinant 1e-9 and would look singular, but after the
// division it is 1.
Matrix4x4f InverseLinearPart(const Matrix4x4f& matrix)
{
    const Vector3f x = matrix.GetAxisX();
    const Vector3f y = matrix.GetAxisY();
    const Vector3f z = matrix.GetAxisZ();
    const float mean = (SqrMagnitude(x) + SqrMagnitude(y) + SqrMagnitude(z)) / 3.0f;
    Matrix4x4f result = Matrix4x4f::identity;
    // Written as a negated comparison so that a NaN mean also takes the zero result.
    if (!(mean >= 1e-30f))
    {
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                result.Get(row, column) = 0.0f;
        return result;
    }
    const float scale = std::sqrt(mean);
    Matrix4x4f divided = Matrix4x4f::identity;
    divided.SetBasis(x / scale, y / scale, z / scale);
    Matrix3x3f block;
    block.FromMatrix4x4(divided);
    const float determinant = divided.Determinant();
    if (std::fabs(determinant) > 1e-6f && block.Invert())
    {
        result.FromMatrix3x3(block);
    }
    else
    {
        Vector4f columns[3];
        Decompose3x3Jacobi(divided, columns);
        for (int column = 0; column < 3; ++column)
            for (int row = 0; row < 3; ++row)
                result.Get(row, column) = (&columns[column].x)[row];
    }
    // inverse(M) = inverse(M / s) / s.
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            result.Get(row, column) /= scale;
    return result;
}

// The translation is minus the inverted block times the old position: a scale of 2 at (4, 0, 0)
// gives a block of 0.5 and a translation of (-2, 0, 0).
Matrix4x4f InverseAffineLinePart(const Matrix4x4f& matrix)
{
    Matrix4x4f inverse = InverseLinearPart(matrix);
    const Vector3f moved = inverse.MultiplyVector3(matrix.GetPosition());
    inverse.Get(0, 3) = -moved.x;
    inverse.Get(1, 3) = -moved.y;
    inverse.Get(2, 3) = -moved.z;
    return inverse;
}

AABB CarryBounds(const Matrix4x4f& linear, const AABB& box, const Vector3f& origin)
{
    const Vector3f centre = linear.MultiplyVector3(box.m_Center - origin);
    Vector3f extent;
    // Absolute values keep the extents non-negative and the box enclosing under rotation: a
    // quarter turn about z carries extents (1, 2, 3) to (2, 1, 3).
    for (int row = 0; row < 3; ++row)
        extent[row] = std::fabs(linear.Get(row, 0)) * box.m_Extent.x + std::fabs(linear.Get(row, 1)) * box.m_Extent.y +
                      std::fabs(linear.Get(row, 2)) * box.m_Extent.z;
    return AABB(centre, extent);
}

void StoreLineTransformInfo(LineTransformUpdate& data, Renderer& renderer, const Matrix4x4f& worldMatrix, uint32_t transformType,
                            const AABB& worldBounds, const AABB& localBounds)
{
    RendererTransformInfo& info = renderer.GetTransformInfo();
    // A second store in the same frame skips this block, so previousWorldMatrix keeps last frame's
    // matrix. It must run before worldMatrix is overwritten below. A last frame of -1 means no
    // matrix was stored yet, and the current one is used for both, which shows no movement.
    if (renderer.GetLastTransformFrame() != data.frame)
    {
        info.previousWorldMatrix = renderer.GetLastTransformFrame() == -1 ? worldMatrix : info.worldMatrix;
        info.transformChangeFrame = static_cast<uint32_t>(data.frame);
        renderer.SetLastTransformFrame(data.frame);
    }
    info.worldMatrix = worldMatrix;
    info.transformType = transformType;
    info.worldAABB = worldBounds;
    info.localAABB = localBounds;
    const int32_t handle = renderer.GetSceneHandle();
    // A negative handle means no scene node, and the upper check keeps the write inside the
    // scene's bounding box array.
    if (handle >= 0 && data.scene && static_cast<uint32_t>(handle) < data.scene->GetBoundingBoxCount())
        data.scene->GetBoundingBox(handle) = worldBounds;
}
