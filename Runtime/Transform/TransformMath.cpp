/*
 * Converts between the local values stored per slot and world space by walking the parent links,
 * where -1 ends the chain. Local to world applies each level from the slot up to the root; world
 * to local undoes the levels from the root down, by recursion or by multiplying inverses in that
 * order. Negative scale is carried through rotations and directions as a mirroring of signs, so
 * the forward and inverse functions must treat it alike. SetWorldTRS uses the inverse path to
 * store world values as local ones, and MarkSubtree records which systems are affected.
 */
#include "Runtime/Transform/TransformMath.h"
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace
{
// Scale components smaller than this in magnitude count as zero when inverted.
constexpr float kScaleInverseEpsilon = 1e-9f;

// Zero counts as positive, so a flattened axis doesn't wipe out quaternion components in
// MirrorByScale.
float Sign(float v)
{
    return v < 0.0f ? -1.0f : 1.0f;
}

// Gives the rotation as seen through an axis mirroring, using the signs of the scale and not its
// size. A scale of (-1, 1, 1) turns (x, y, z, w) into (x, -y, -z, w). Applying it twice restores
// the input, so the same function serves both directions.
Quaternionf MirrorByScale(const Quaternionf& r, const Vector3f& s)
{
    const float sx = Sign(s.x), sy = Sign(s.y), sz = Sign(s.z);
    return Quaternionf(r.x * sy * sz, r.y * sx * sz, r.z * sx * sy, r.w);
}

Matrix3x3f RotationScale(const Quaternionf& q, const Vector3f& s)
{
    Matrix3x3f m;
    QuaternionToMatrix3x3(q, m);
    m.Scale(s);
    return m;
}

Matrix3x3f InverseRotationScale(const Quaternionf& q, const Vector3f& s)
{
    // S^-1 R^-1: rows of R^T scaled.
    Matrix3x3f r;
    QuaternionToMatrix3x3(q, r);
    // The transpose equals the inverse only for a pure rotation, so the quaternion has to be of
    // unit length.
    r.Transpose();
    const Vector3f inv = InverseScaleSafe(s);
    Matrix3x3f m;
    for (int c = 0; c < 3; ++c)
    {
        m.Get(0, c) = r.Get(0, c) * inv.x;
        m.Get(1, c) = r.Get(1, c) * inv.y;
        m.Get(2, c) = r.Get(2, c) * inv.z;
    }
    return m;
}

// Inverts p' = M p + t as M^-1 p' - M^-1 t, which is why the negated translation goes through the
// inverse matrix. With t = (4, 0, 0), no rotation and scale 2, the translation becomes (-2, 0, 0),
// and the point at 4 maps to 0.
Matrix4x4f InverseLocalMatrix(const TransformTRS& trs)
{
    const Matrix3x3f m = InverseRotationScale(trs.q, trs.s);
    Matrix4x4f out = Matrix4x4f::identity;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = m.Get(r, c);
    const Vector3f t = m.MultiplyVector3(-trs.t);
    out.Get(0, 3) = t.x;
    out.Get(1, 3) = t.y;
    out.Get(2, 3) = t.z;
    return out;
}

Vector3f ToLocalPoint(const TransformTRS& trs, const Vector3f& p)
{
    // Undoes translation, then rotation, then scale, the reverse of the order in
    // TransformPointWorld.
    return Scale(InverseScaleSafe(trs.s), RotateVector(Conjugate(trs.q), p - trs.t));
}

// The root's inverse has to be applied first, so the function recurses to the root and converts on
// the way back. Recursion goes as deep as the slot's chain of ancestors.
Vector3f ToLocalPointFromRoot(const TransformHierarchy& block, int32_t slot, const Vector3f& p)
{
    const int32_t parent = block.parentIndices[slot];
    const Vector3f above = parent == -1 ? p : ToLocalPointFromRoot(block, parent, p);
    return ToLocalPoint(block.localTransforms[slot], above);
}

Quaternionf ToLocalRotationFromRoot(const TransformHierarchy& block, int32_t slot, const Quaternionf& r)
{
    const int32_t parent = block.parentIndices[slot];
    const Quaternionf above = parent == -1 ? r : ToLocalRotationFromRoot(block, parent, r);
    const TransformTRS& trs = block.localTransforms[slot];
    // Exact reverse of a step in CalculateWorldRotation, which mirrors first and then multiplies
    // by the level's rotation.
    return MirrorByScale(Conjugate(trs.q) * above, trs.s);
}

// Only signs are used, so a direction keeps its length and a zero scale leaves its component as it
// is.
Vector3f FlipBySigns(const Vector3f& d, const Vector3f& s)
{
    return Vector3f(s.x < 0.0f ? -d.x : d.x, s.y < 0.0f ? -d.y : d.y, s.z < 0.0f ? -d.z : d.z);
}

Vector3f InverseDirectionAncestors(const TransformHierarchy& block, int32_t slot, const Vector3f& d)
{
    const int32_t parent = block.parentIndices[slot];
    const Vector3f above = parent == -1 ? d : InverseDirectionAncestors(block, parent, d);
    const TransformTRS& trs = block.localTransforms[slot];
    return FlipBySigns(RotateVector(Conjugate(trs.q), above), trs.s);
}

// Pi^-1 over the slot and its ancestors: the root's inverse applies first.
Matrix3x3f InverseChain(const TransformHierarchy& block, int32_t slot)
{
    Matrix3x3f m = Matrix3x3f::identity;
    // Each level is multiplied on the right, so the product ends with the root's inverse next to
    // the operand.
    for (int32_t s = slot; s != -1; s = block.parentIndices[s])
        m.Multiply(InverseRotationScale(block.localTransforms[s].q, block.localTransforms[s].s));
    return m;
}
}

// Computes v + 2w(u x v) + 2u x (u x v), which is a rotation only for a unit quaternion. For a
// quarter turn about z, q = (0, 0, 0.7071, 0.7071), and v = (1, 0, 0), t is (0, 1.4142, 0) and the
// sum is (0, 1, 0).
Vector3f RotateVector(const Quaternionf& q, const Vector3f& v)
{
    const Vector3f u(q.x, q.y, q.z);
    const Vector3f t = Cross(u, v) * 2.0f;
    return v + t * q.w + Cross(u, t);
}

// A component near zero gives 0 instead of a huge or infinite value, so (2, 0, -4) becomes (0.5,
// 0, -0.25). Points on a flattened axis therefore come back as 0 in local space.
Vector3f InverseScaleSafe(const Vector3f& s)
{
    return Vector3f(std::fabs(s.x) < kScaleInverseEpsilon ? 0.0f : 1.0f / s.x, std::fabs(s.y) < kScaleInverseEpsilon ? 0.0f : 1.0f / s.y,
                    std::fabs(s.z) < kScaleInverseEpsilon ? 0.0f : 1.0f / s.z);
}

Vector3f TransformPointWorld(const TransformAccess& access, const Vector3f& point)
{
    const TransformHierarchy& block = *access.hierarchy;
    Vector3f p = point;
    for (int32_t s = static_cast<int32_t>(access.index); s != -1; s = block.parentIndices[s])
    {
        const TransformTRS& trs = block.localTransforms[s];
        // Scale comes first, then rotation, then translation. With t = (1, 0, 0), no rotation and
        // scale 2, the point (3, 0, 0) becomes (7, 0, 0).
        p = trs.t + RotateVector(trs.q, Scale(trs.s, p));
    }
    return p;
}

Vector3f CalculateWorldPosition(const TransformAccess& access)
{
    const TransformHierarchy& block = *access.hierarchy;
    const int32_t parent = block.parentIndices[access.index];
    const Vector3f local = block.localTransforms[access.index].t;
    // The slot's own translation is already in its parent's space, so the walk starts at the
    // parent and the slot's own rotation and scale play no part.
    return parent == -1 ? local : TransformPointWorld(TransformAccess{access.hierarchy, static_cast<uint32_t>(parent)}, local);
}

Quaternionf CalculateWorldRotation(const TransformAccess& access)
{
    const TransformHierarchy& block = *access.hierarchy;
    Quaternionf r = block.localTransforms[access.index].q;
    // Only the ancestors' scales mirror the rotation; the slot's own scale has no effect on it.
    for (int32_t s = block.parentIndices[access.index]; s != -1; s = block.parentIndices[s])
    {
        const TransformTRS& trs = block.localTransforms[s];
        r = trs.q * MirrorByScale(r, trs.s);
    }
    return r;
}

// Does the steps of both separate functions in one walk up the chain.
void CalculateWorldPositionAndRotation(const TransformAccess& access, Vector3f& position, Quaternionf& rotation)
{
    const TransformHierarchy& block = *access.hierarchy;
    position = block.localTransforms[access.index].t;
    rotation = block.localTransforms[access.index].q;
    for (int32_t s = block.parentIndices[access.index]; s != -1; s = block.parentIndices[s])
    {
        const TransformTRS& trs = block.localTransforms[s];
        position = trs.t + RotateVector(trs.q, Scale(trs.s, position));
        rotation = trs.q * MirrorByScale(rotation, trs.s);
    }
}

// Multiplies rotation and scale of the whole chain, then removes the world rotation from the left.
// What remains is scale, plus off-diagonal shear when a rotated child sits under a non-uniformly
// scaled ancestor.
Matrix3x3f CalculateWorldScale(const TransformAccess& access)
{
    const TransformHierarchy& block = *access.hierarchy;
    const TransformTRS& own = block.localTransforms[access.index];
    Matrix3x3f m = RotationScale(own.q, own.s);
    for (int32_t s = block.parentIndices[access.index]; s != -1; s = block.parentIndices[s])
    {
        // The ancestor must stand on the left, so its matrix is the one multiplied and then
        // becomes the running product.
        Matrix3x3f above = RotationScale(block.localTransforms[s].q, block.localTransforms[s].s);
        above.Multiply(m);
        m = above;
    }
    Matrix3x3f inverseRotation;
    QuaternionToMatrix3x3(CalculateWorldRotation(access), inverseRotation);
    inverseRotation.Transpose();
    inverseRotation.Multiply(m);
    return inverseRotation;
}

// Keeps only the diagonal, so any shear is dropped.
Vector3f CalculateWorldScaleLossy(const TransformAccess& access)
{
    const Matrix3x3f m = CalculateWorldScale(access);
    return Vector3f(m.Get(0, 0), m.Get(1, 1), m.Get(2, 2));
}

Matrix4x4f CalculateLocalToWorldMatrix(const TransformAccess& access)
{
    const TransformHierarchy& block = *access.hierarchy;
    const TransformTRS& own = block.localTransforms[access.index];
    // Ancestors with exactly equal, positive scale components compose without
    // shear: position, rotation and one scale factor, no matrix per level.
    bool rigid = true;
    // The slot's own scale isn't tested because nothing is applied before it, so it may be
    // non-uniform or negative. A root has no ancestors and takes the short path directly.
    for (int32_t s = block.parentIndices[access.index]; s != -1 && rigid; s = block.parentIndices[s])
    {
        const Vector3f& k = block.localTransforms[s].s;
        // Zero and negative uniform scales go the general way, since the short path has no
        // mirroring.
        rigid = k.x == k.y && k.x == k.z && k.x > 0.0f;
    }
    if (rigid)
    {
        Vector3f position = own.t;
        Quaternionf rotation = own.q;
        float factor = 1.0f;
        for (int32_t s = block.parentIndices[access.index]; s != -1; s = block.parentIndices[s])
        {
            const TransformTRS& trs = block.localTransforms[s];
            position = trs.t + RotateVector(trs.q, position * trs.s.x);
            rotation = trs.q * rotation;
            factor *= trs.s.x;
        }
        Matrix4x4f fast;
        // With ancestor scales 2 and 3 and an own scale of (1, 2, 1), the factor is 6 and the
        // matrix gets (6, 12, 6).
        fast.SetTRS(position, rotation, own.s * factor);
        return fast;
    }
    Matrix4x4f m;
    m.SetTRS(own.t, own.q, own.s);
    for (int32_t s = block.parentIndices[access.index]; s != -1; s = block.parentIndices[s])
    {
        const TransformTRS& trs = block.localTransforms[s];
        Matrix4x4f above;
        above.SetTRS(trs.t, trs.q, trs.s);
        Matrix4x4f product;
        MultiplyMatrices3x4(above, m, product);
        m = product;
    }
    m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

namespace
{
#if defined(__SSE2__)
// Four lanes: one matrix column per register. Every element is formed by the
// same operations in the same order as the scalar SetTRS and
// MultiplyMatrices3x4, without fused multiply-adds.
inline __m128 Splat(__m128 v, int lane)
{
    // The shuffle needs its lane pattern as a compile-time constant, hence the switch. Callers
    // pass 0 to 2.
    switch (lane)
    {
    case 0:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(0, 0, 0, 0));
    case 1:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(1, 1, 1, 1));
    default:
        return _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2));
    }
}

// parent * TRS(local) with the bottom row 0 0 0 1.
void ComposeWithParent(const Matrix4x4f& parent, const TransformTRS& trs, Matrix4x4f& out)
{
    const Quaternionf& q = trs.q;
    const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
    // The three columns of the local rotation matrix, each multiplied by its axis scale. Their
    // fourth lane is 0.
    const __m128 local[3] = {
        _mm_mul_ps(_mm_setr_ps(1.0f - (q.y * y2 + q.z * z2), q.x * y2 + q.w * z2, q.x * z2 - q.w * y2, 0.0f), _mm_set1_ps(trs.s.x)),
        _mm_mul_ps(_mm_setr_ps(q.x * y2 - q.w * z2, 1.0f - (q.x * x2 + q.z * z2), q.y * z2 + q.w * x2, 0.0f), _mm_set1_ps(trs.s.y)),
        _mm_mul_ps(_mm_setr_ps(q.x * z2 + q.w * y2, q.y * z2 - q.w * x2, 1.0f - (q.x * x2 + q.y * y2), 0.0f), _mm_set1_ps(trs.s.z)),
    };
    // An aligned load, which holds because TransformTRS is aligned to 16 bytes and t is its first
    // member. It also reads tW, but column uses only lanes 0 to 2.
    const __m128 translation = _mm_load_ps(&trs.t.x);
    const __m128 a0 = _mm_loadu_ps(&parent.m_Data[0]);
    const __m128 a1 = _mm_loadu_ps(&parent.m_Data[4]);
    const __m128 a2 = _mm_loadu_ps(&parent.m_Data[8]);
    const __m128 a3 = _mm_loadu_ps(&parent.m_Data[12]);
    // Lanes 0..2 of a column; the fourth row is written exactly.
    const __m128 keepXYZ = _mm_castsi128_ps(_mm_setr_epi32(-1, -1, -1, 0));
    // Leaves out the parent's fourth column because the rotation and scale columns have a fourth
    // element of 0. The translation column has 1 there, so a3 is added to it separately below.
    auto column = [&](__m128 b) {
        return _mm_add_ps(_mm_add_ps(_mm_mul_ps(a0, Splat(b, 0)), _mm_mul_ps(a1, Splat(b, 1))), _mm_mul_ps(a2, Splat(b, 2)));
    };
    _mm_storeu_ps(&out.m_Data[0], _mm_and_ps(column(local[0]), keepXYZ));
    _mm_storeu_ps(&out.m_Data[4], _mm_and_ps(column(local[1]), keepXYZ));
    _mm_storeu_ps(&out.m_Data[8], _mm_and_ps(column(local[2]), keepXYZ));
    const __m128 moved = _mm_add_ps(column(translation), a3);
    // The masked fourth lane is all zero bits, so the OR places exactly 1 in it.
    _mm_storeu_ps(&out.m_Data[12], _mm_or_ps(_mm_and_ps(moved, keepXYZ), _mm_setr_ps(0.0f, 0.0f, 0.0f, 1.0f)));
}
#else
void ComposeWithParent(const Matrix4x4f& parent, const TransformTRS& trs, Matrix4x4f& out)
{
    Matrix4x4f local;
    local.SetTRS(trs.t, trs.q, trs.s);
    MultiplyMatrices3x4(parent, local, out);
}
#endif
} // namespace

// Fills out[i] for each access, reusing a parent's finished matrix when the parent came earlier in
// the list and is still on the chain. Other entries take the full walk to the root, so the list
// may be in any order, but parents before children in depth-first order saves the most work.
void CalculateLocalToWorldMatrices(const TransformAccess* accesses, uint64_t count, Matrix4x4f* out)
{
    // The chain of entries from the current one up through its ancestors that were also in the list.
    constexpr int kMaxChain = 64;
    struct Link
    {
        const TransformHierarchy* hierarchy;
        int32_t slot;
        uint64_t entry;
    };
    Link chain[kMaxChain];
    int depth = 0;
    for (uint64_t i = 0; i < count; ++i)
    {
        const TransformHierarchy& block = *accesses[i].hierarchy;
        const int32_t slot = static_cast<int32_t>(accesses[i].index);
        const int32_t parent = block.parentIndices[slot];
        // Pops links until the top is this slot's parent in the same block. For root, A, child of
        // A, then B under the root, B pops the child and A and reuses the root's matrix. A root
        // slot has parent -1, which matches no link, so it empties the chain.
        while (depth > 0 && (chain[depth - 1].hierarchy != &block || chain[depth - 1].slot != parent))
            --depth;
        if (depth > 0)
            ComposeWithParent(out[chain[depth - 1].entry], block.localTransforms[slot], out[i]);
        else
        {
            out[i] = CalculateLocalToWorldMatrix(accesses[i]);
        }
        // When the chain is full, the outermost link is dropped to make room. A later entry whose
        // parent was dropped finds no match and is computed by the full walk.
        if (depth == kMaxChain)
        {
            for (int k = 1; k < kMaxChain; ++k)
                chain[k - 1] = chain[k];
            --depth;
        }
        chain[depth++] = Link{&block, slot, i};
    }
}

// Builds the inverse from each level's own inverse, with the root's rightmost so that it applies
// first. An axis scaled to zero yields zeros instead of a division by zero.
Matrix4x4f CalculateWorldToLocalMatrix(const TransformAccess& access)
{
    const TransformHierarchy& block = *access.hierarchy;
    Matrix4x4f m = InverseLocalMatrix(block.localTransforms[access.index]);
    for (int32_t s = block.parentIndices[access.index]; s != -1; s = block.parentIndices[s])
    {
        const Matrix4x4f inverse = InverseLocalMatrix(block.localTransforms[s]);
        Matrix4x4f product;
        MultiplyMatrices3x4(m, inverse, product);
        m = product;
    }
    // The bottom row is written outright so the result is affine whatever the 3x4 product left
    // there.
    m.Get(3, 0) = m.Get(3, 1) = m.Get(3, 2) = 0.0f;
    m.Get(3, 3) = 1.0f;
    return m;
}

// The matrix itself carries no scale, yet ancestor scales still shift the position and mirror the
// rotation in it.
Matrix4x4f CalculateLocalToWorldMatrixNoScale(const TransformAccess& access)
{
    Vector3f position;
    Quaternionf rotation;
    CalculateWorldPositionAndRotation(access, position, rotation);
    Matrix4x4f m;
    m.SetTR(position, rotation);
    return m;
}

Matrix4x4f CalculateWorldToLocalMatrixNoScale(const TransformAccess& access)
{
    Vector3f position;
    Quaternionf rotation;
    CalculateWorldPositionAndRotation(access, position, rotation);
    Matrix4x4f m;
    m.SetTRInverse(position, rotation);
    return m;
}

Vector3f InverseTransformPointWorld(const TransformAccess& access, const Vector3f& point)
{
    return ToLocalPointFromRoot(*access.hierarchy, static_cast<int32_t>(access.index), point);
}

Vector3f TransformDirectionWorld(const TransformAccess& access, const Vector3f& direction)
{
    const TransformHierarchy& block = *access.hierarchy;
    // The slot's own scale is left out, even its sign. Ancestors contribute rotation and sign
    // flips, so the direction keeps its length.
    Vector3f d = RotateVector(block.localTransforms[access.index].q, direction);
    for (int32_t s = block.parentIndices[access.index]; s != -1; s = block.parentIndices[s])
    {
        const TransformTRS& trs = block.localTransforms[s];
        d = RotateVector(trs.q, FlipBySigns(d, trs.s));
    }
    return d;
}

Vector3f InverseTransformDirectionWorld(const TransformAccess& access, const Vector3f& direction)
{
    const TransformHierarchy& block = *access.hierarchy;
    const int32_t parent = block.parentIndices[access.index];
    const Vector3f above = parent == -1 ? direction : InverseDirectionAncestors(block, parent, direction);
    // Undoes only the rotation at the slot itself, matching TransformDirectionWorld, which ignores
    // the slot's own scale.
    return RotateVector(Conjugate(block.localTransforms[access.index].q), above);
}

Vector3f WorldToLocalPosition(const TransformHierarchy& block, int32_t slot, const Vector3f& point)
{
    // A negative slot stands for having no parent, where world and local values are the same.
    return slot < 0 ? point : ToLocalPointFromRoot(block, slot, point);
}

Quaternionf WorldToLocalRotation(const TransformHierarchy& block, int32_t slot, const Quaternionf& rotation)
{
    return slot < 0 ? rotation : ToLocalRotationFromRoot(block, slot, rotation);
}

// Position and rotation are inputs in world space and are overwritten with values in the space of
// the given transform.
void WorldToLocalPositionAndRotation(const TransformAccess& access, Vector3f& position, Quaternionf& rotation)
{
    const int32_t slot = static_cast<int32_t>(access.index);
    position = WorldToLocalPosition(*access.hierarchy, slot, position);
    rotation = WorldToLocalRotation(*access.hierarchy, slot, rotation);
}

// Sets change bits on a slot and its descendants, each limited to the systems interested in that
// slot. Bits are added to what is already there, so repeated calls accumulate, and the block's
// combined mask collects every bit set.
void MarkSubtree(TransformHierarchy& block, int32_t slot, uint64_t selfMask, uint64_t descendantMask)
{
    const uint64_t own = selfMask & block.systemInterested[slot];
    block.systemChanged[slot] |= own;
    block.combinedSystemChanged |= own;
    const uint32_t count = block.deepChildCount[slot];
    // The count includes the slot itself, so 1 means no descendants. A count of 4 marks the three
    // slots that follow in the next links.
    if (count < 2 || descendantMask == 0)
        return;
    int32_t s = block.nextIndices[slot];
    for (uint32_t i = 1; i < count && s != -1; ++i, s = block.nextIndices[s])
    {
        const uint64_t bits = descendantMask & block.systemInterested[s];
        block.systemChanged[s] |= bits;
        block.combinedSystemChanged |= bits;
    }
}

// Stores a world position, rotation and scale matrix as local values and returns whether any of
// the three changed. Position and rotation go first because the local scale is derived with the
// new local rotation.
bool SetWorldTRS(TransformHierarchy& block, int32_t slot, const Vector3f& position, const Quaternionf& rotation, const Matrix3x3f& worldScale)
{
    const int32_t parent = block.parentIndices[slot];
    Vector3f p = position;
    Quaternionf q = rotation;
    if (slot != 0 && parent != -1)
        WorldToLocalPositionAndRotation(TransformAccess{&block, static_cast<uint32_t>(parent)}, p, q);
    // The inverse functions use the conjugate as the inverse, so the stored rotation has to be of
    // unit length.
    q = NormalizeSafe(q);

    TransformTRS& trs = block.localTransforms[slot];
    const bool positionChanged = trs.t.x != p.x || trs.t.y != p.y || trs.t.z != p.z;
    const bool rotationChanged = trs.q.x != q.x || trs.q.y != q.y || trs.q.z != q.z || trs.q.w != q.w;
    trs.t = p;
    trs.tW = 0.0f;
    trs.q = q;
    if (positionChanged || rotationChanged)
    {
        const uint64_t k = (positionChanged ? block.translationSystems : 0) | (rotationChanged ? block.rotationSystems : 0);
        // Turning a transform also moves its descendants, so they get the translation bits as
        // well. If only the rotation changed, the slot gets self-change and rotation bits, and its
        // descendants get rotation and translation bits.
        MarkSubtree(block, slot, block.selfChangeSystems | k, k | (rotationChanged ? block.translationSystems : 0));
    }

    // The rotation matrix of an unnormalised quaternion would carry its length into the scale.
    Matrix3x3f m;
    QuaternionToMatrix3x3(NormalizeSafe(rotation), m);
    m.Multiply(worldScale);
    if (slot != 0 && parent != -1)
    {
        // Takes the ancestors' rotation and scale out of the world matrix; the local rotation is
        // removed next, leaving the local scale on the diagonal. With no rotations, a parent scale
        // of 2 and a world scale of 6, the result is 3. Off-diagonal shear is discarded.
        Matrix3x3f inverse = InverseChain(block, parent);
        inverse.Multiply(m);
        m = inverse;
    }
    Matrix3x3f localInverse;
    QuaternionToMatrix3x3(q, localInverse);
    localInverse.Transpose();
    localInverse.Multiply(m);
    const Vector3f scale(localInverse.Get(0, 0), localInverse.Get(1, 1), localInverse.Get(2, 2));
    const bool scaleChanged = trs.s.x != scale.x || trs.s.y != scale.y || trs.s.z != scale.z;
    if (scaleChanged)
    {
        trs.s = scale;
        trs.sW = 0.0f;
        // UpdateScaleKind is given only the slot, so the new scale must be stored before the call.
        UpdateScaleKind(block, slot);
        // A parent's scale moves its descendants and, through its signs, can mirror their
        // rotation, so all three groups are marked below the slot.
        MarkSubtree(block, slot, block.selfChangeSystems | block.scaleSystems,
                    block.translationSystems | block.rotationSystems | block.scaleSystems);
    }
    return positionChanged || rotationChanged || scaleChanged;
}
