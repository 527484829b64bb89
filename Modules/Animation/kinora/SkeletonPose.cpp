/*
 * Allocates skeleton poses, copies them between skeletons and converts them between local and
 * global space, whole or along one chain of nodes. The whole-pose passes rely on parents coming
 * before children, which IsValidSkeleton checks: going to global runs forward so the parent is
 * ready, going to local runs backward so the parent's global is still there. The chain versions
 * cover a node and its ancestors up to stopNode, and take the global entry just above stopNode as
 * already valid. The rotation-only versions leave translation and scale alone.
 */
#include "Modules/Animation/kinora/SkeletonPose.h"
#include <cmath>
#include <new>
#include <type_traits>
#include "Runtime/Allocator/RuntimeBaseAllocator.h"
#include "Modules/Animation/kinora/KinoraSimd.h"

namespace kinora
{
namespace
{
using namespace simd;

// Serves record types that have m_Count and m_X. The caller gets a complete record or null, and
// has to free it through the same allocator.
template <class Record>
Record* NewRecordWithElements(uint32_t count, RuntimeBaseAllocator& allocator)
{
    // The alignment is raised to at least 16 bytes, the size of a four-float SIMD vector.
    void* memory = allocator.Allocate(sizeof(Record), alignof(Record) < 16 ? 16 : alignof(Record));
    if (!memory)
        return nullptr;
    Record* record = new (memory) Record();
    record->m_Count = count;
    using Element = std::remove_pointer_t<decltype(record->m_X)>;
    record->m_X = NewRecordArray<Element>(allocator, count);
    // An empty record may have a null m_X, so null means failure only for a nonzero count. The
    // record is then released so that it does not leak.
    if (count != 0 && !record->m_X)
    {
        allocator.Deallocate(record);
        return nullptr;
    }
    return record;
}

template <class Record>
void DeleteRecordWithElements(Record* record, RuntimeBaseAllocator& allocator)
{
    if (!record)
        return;
    // The elements go first, because their pointer has to be read from the record.
    if (record->m_X)
        allocator.Deallocate(record->m_X);
    allocator.Deallocate(record);
}

// The passes use the smallest of the three counts, so a pose shorter than the skeleton is never
// overrun.
inline uint32_t Count3(const Skeleton& skeleton, uint32_t a, uint32_t b)
{
    uint32_t count = skeleton.m_Count < a ? skeleton.m_Count : a;
    return count < b ? count : b;
}

// parent ∘ child written straight into out (which may be child).
inline __attribute__((always_inline)) void Compose(const xform& parent, const xform& child, xform& out)
{
    // All inputs are loaded and combined before the first store, which is what allows out to alias
    // an input. The child's translation is scaled, then rotated, then offset: parent scale 2 and
    // translation 1 on x, unrotated, take a child at 3 to 1 + 2 * 3 = 7. Scales multiply per axis.
    const V pq = Load(parent.q);
    const V ps = Load(parent.s);
    const V t = Load(parent.t) + QRotate(pq, ps * Load(child.t));
    const V q = QMul(pq, Load(child.q));
    const V s = ps * Load(child.s);
    math4::Store(&out.t.x, t);
    math4::Store(&out.q.x, q);
    math4::Store(&out.s.x, s);
}

inline bool InPose(const SkeletonPose& pose, int32_t node) { return node >= 0 && uint32_t(node) < pose.m_Count; }
} // namespace

bool IsValidSkeleton(const Skeleton& skeleton)
{
    if (skeleton.m_Count != 0 && (!skeleton.m_Node || !skeleton.m_ID))
        return false;
    if (skeleton.m_AxesCount != 0 && !skeleton.m_AxesArray)
        return false;
    for (uint32_t i = 0; i < skeleton.m_Count; ++i)
    {
        const SkeletonNode& node = skeleton.m_Node[i];
        // A parent needs a lower index than its child, which forces -1 on node 0. It also rules
        // out cycles, so the walks up the parents come to an end.
        if (node.m_ParentId < -1 || (node.m_ParentId >= 0 && uint32_t(node.m_ParentId) >= i))
            return false;
        if (node.m_AxesId < -1 || (node.m_AxesId >= 0 && uint32_t(node.m_AxesId) >= skeleton.m_AxesCount))
            return false;
    }
    return true;
}

SkeletonPose* NewSkeletonPose(uint32_t count, RuntimeBaseAllocator& allocator)
{
    return NewRecordWithElements<SkeletonPose>(count, allocator);
}

SkeletonPoseAffine* NewSkeletonPoseAffine(uint32_t count, RuntimeBaseAllocator& allocator)
{
    return NewRecordWithElements<SkeletonPoseAffine>(count, allocator);
}

void DeleteSkeletonPoseAffine(SkeletonPoseAffine* pose, RuntimeBaseAllocator& allocator)
{
    DeleteRecordWithElements(pose, allocator);
}

void SkeletonBuildIndexArray(int32_t* out, const Skeleton& from, const Skeleton& to)
{
    // out needs room for from.m_Count entries.
    for (uint32_t i = 0; i < from.m_Count; ++i)
        out[i] = FindSkeletonNode(to, from.m_ID[i]);
}

void SkeletonBuildReverseIndexArray(int32_t* out, const int32_t* indexArray, uint32_t indexCount, const Skeleton& to)
{
    // Targets that nothing maps to stay -1. With three target nodes, the table {1, 2, -1} gives
    // {-1, 0, 1}. If two entries name the same target, the later one wins.
    for (uint32_t i = 0; i < to.m_Count; ++i)
        out[i] = -1;
    for (uint32_t i = 0; i < indexCount; ++i)
        if (indexArray[i] >= 0 && uint32_t(indexArray[i]) < to.m_Count)
            out[indexArray[i]] = int32_t(i);
}

void CopyPose(const SkeletonPose& from, SkeletonPose& to)
{
    // Only the common length is copied; further entries of a longer target keep their values.
    const uint32_t count = from.m_Count < to.m_Count ? from.m_Count : to.m_Count;
    for (uint32_t i = 0; i < count; ++i)
        to.m_X[i] = from.m_X[i];
}

void SkeletonPoseScatter(const SkeletonPose& from, SkeletonPose& to, uint32_t count, const int32_t* indexArray)
{
    // indexArray is read up to the smaller of count and the source length. Entries outside the
    // target are skipped.
    for (uint32_t i = 0; i < count && i < from.m_Count; ++i)
        if (InPose(to, indexArray[i]))
            to.m_X[indexArray[i]] = from.m_X[i];
}

void CopyPoseByNodeId(const Skeleton& fromSkeleton, const SkeletonPose& fromPose, const Skeleton& toSkeleton, SkeletonPose& toPose)
{
    // Target nodes whose id does not occur in the source keep the transform they had, so toPose
    // should hold a usable pose beforehand.
    for (uint32_t i = 0; i < fromSkeleton.m_Count && i < fromPose.m_Count; ++i)
    {
        const int32_t j = FindSkeletonNode(toSkeleton, fromSkeleton.m_ID[i]);
        if (InPose(toPose, j))
            toPose.m_X[j] = fromPose.m_X[i];
    }
}

xform XFormMul(const xform& parent, const xform& child)
{
    xform out;
    Compose(parent, child, out);
    return out;
}

xform XFormInvMul(const xform& parent, const xform& global)
{
    // Takes the steps of Compose back in reverse order: subtract, unrotate, unscale. Parent scale
    // 2 and translation 1 on x bring a global 7 back to (7 - 1) / 2 = 3. The conjugate stands for
    // the inverse, so parent.q has to be a unit quaternion.
    const V conj = QConj(Load(parent.q));
    const V r = SafeRcp(Load(parent.s));
    xform out;
    out.t = Store3(QRotate(conj, Load(global.t) - Load(parent.t)) * r);
    out.q = Store4(QMul(conj, Load(global.q)));
    out.s = Store3(Load(global.s) * r);
    return out;
}

void SkeletonPoseComputeGlobal(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global)
{
    const uint32_t count = Count3(skeleton, local.m_Count, global.m_Count);
    if (count == 0)
        return;
    // Node 0 is copied as the root, while later nodes use their parent index unchecked and need a
    // real parent. Since that parent is already global and Compose may write over its child, local
    // and global can be one pose.
    global.m_X[0] = local.m_X[0];
    for (uint32_t i = 1; i < count; ++i)
        Compose(global.m_X[skeleton.m_Node[i].m_ParentId], local.m_X[i], global.m_X[i]);
}

void SkeletonPoseComputeGlobalAffine(const Skeleton& skeleton, const SkeletonPoseAffine& local, SkeletonPoseAffine& global)
{
    const uint32_t count = Count3(skeleton, local.m_Count, global.m_Count);
    if (count == 0)
        return;
    global.m_X[0] = local.m_X[0];
    for (uint32_t i = 1; i < count; ++i)
    {
        const affineX& p = global.m_X[skeleton.m_Node[i].m_ParentId];
        const affineX& l = local.m_X[i];
        const V p0 = Load(p.c0), p1 = Load(p.c1), p2 = Load(p.c2);
        // Multiplies by the parent's three columns and ignores the w of c. Unlike the xform pass,
        // this keeps the shear that uneven scale under a rotation produces.
        auto column = [&](const float4& c) { return p0 * math4::Splat(c.x) + p1 * math4::Splat(c.y) + p2 * math4::Splat(c.z); };
        affineX& o = global.m_X[i];
        o.c0 = Store4(column(l.c0));
        o.c1 = Store4(column(l.c1));
        o.c2 = Store4(column(l.c2));
        o.t = Store4(Load(p.t) + column(l.t));
    }
}

void SkeletonPoseComputeGlobalNode(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stopNode)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    if (parent == -1)
    {
        global.m_X[node] = local.m_X[node];
        return;
    }
    // The recursion goes up first, so nodes are composed from the top down. The stop node is still
    // computed, from its parent's existing global. A stopNode that is not on the chain makes the
    // walk run to the root.
    if (node != stopNode)
        SkeletonPoseComputeGlobalNode(skeleton, local, global, parent, stopNode);
    Compose(global.m_X[parent], local.m_X[node], global.m_X[node]);
}

void SkeletonPoseComputeLocal(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local)
{
    const uint32_t count = Count3(skeleton, local.m_Count, global.m_Count);
    if (count == 0)
        return;
    // Downward from the last node, so that local and global may be one pose.
    for (uint32_t i = count - 1; i > 0; --i)
        local.m_X[i] = XFormInvMul(global.m_X[skeleton.m_Node[i].m_ParentId], global.m_X[i]);
    // Done last, because children of node 0 still need its global when both arguments are the same
    // pose.
    local.m_X[0] = global.m_X[0];
}

void SkeletonPoseComputeLocalNode(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stopNode)
{
    for (;;)
    {
        const int32_t parent = skeleton.m_Node[node].m_ParentId;
        if (parent == -1)
        {
            local.m_X[node] = global.m_X[node];
            return;
        }
        // Reads only globals, so those of the node's ancestors have to be valid up to the parent
        // of stopNode.
        local.m_X[node] = XFormInvMul(global.m_X[parent], global.m_X[node]);
        if (node == stopNode)
            return;
        node = parent;
    }
}

void SkeletonPoseComputeGlobalRotationNode(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t stopNode)
{
    const int32_t parent = skeleton.m_Node[node].m_ParentId;
    if (parent == -1)
    {
        global.m_X[node].q = local.m_X[node].q;
        return;
    }
    if (node != stopNode)
        SkeletonPoseComputeGlobalRotationNode(skeleton, local, global, parent, stopNode);
    // Normalising at each step keeps rounding errors from growing along the chain. Scale,
    // including a negative one, plays no part here.
    global.m_X[node].q = Store4(Normalize(QMul(Load(global.m_X[parent].q), Load(local.m_X[node].q))));
}

void SkeletonPoseComputeLocalRotationNode(const Skeleton& skeleton, const SkeletonPose& global, SkeletonPose& local, int32_t node, int32_t stopNode)
{
    for (;;)
    {
        const int32_t parent = skeleton.m_Node[node].m_ParentId;
        if (parent == -1)
        {
            local.m_X[node].q = global.m_X[node].q;
            return;
        }
        // With stopNode equal to node, only this one local rotation changes, which is how a single
        // joint is written back.
        local.m_X[node].q = Store4(Normalize(QMul(QConj(Load(global.m_X[parent].q)), Load(global.m_X[node].q))));
        if (node == stopNode)
            return;
        node = parent;
    }
}

void SkeletonPoseComputeGlobalRotationBelow(const Skeleton& skeleton, const SkeletonPose& local, SkeletonPose& global, int32_t node, int32_t top)
{
    const int32_t above = skeleton.m_Node[top].m_ParentId;
    // Makes the results relative to top's parent and overwrites that parent's rotation in global.
    // A top without a parent starts from its own local rotation instead.
    if (above >= 0)
        global.m_X[above].q = float4{0.0f, 0.0f, 0.0f, 1.0f};
    SkeletonPoseComputeGlobalRotationNode(skeleton, local, global, node, top);
}

const Axes* SkeletonNodeAxes(const Skeleton& skeleton, int32_t node)
{
    // Absent bones carry a negative node index, so callers can pass it straight in and just test
    // for null.
    if (node < 0 || uint32_t(node) >= skeleton.m_Count)
        return nullptr;
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    return id >= 0 && uint32_t(id) < skeleton.m_AxesCount ? &skeleton.m_AxesArray[id] : nullptr;
}

float4 SkeletonNodeGlobalRotationSigned(const Skeleton& skeleton, const SkeletonPose& pose, int32_t node)
{
    // pose is read as a local pose: c starts as the node's own rotation and gathers each
    // ancestor's on the way to the root.
    V c = Load(pose.m_X[node].q);
    for (int32_t b = skeleton.m_Node[node].m_ParentId; b >= 0; b = skeleton.m_Node[b].m_ParentId)
    {
        const float3& s = pose.m_X[b].s;
        // Only the signs of the scale count, not its size. Scale (-1, 1, 1) turns c into (x, -y,
        // -z, w); with three negative axes the flips cancel and c is unchanged.
        const bool nx = std::signbit(s.x), ny = std::signbit(s.y), nz = std::signbit(s.z);
        // A mirror on one axis turns the rotation about the other two.
        c = c * math4::Set(ny != nz ? -1.0f : 1.0f, nx != nz ? -1.0f : 1.0f, nx != ny ? -1.0f : 1.0f, 1.0f);
        c = QMul(Load(pose.m_X[b].q), c);
    }
    return Store4(c);
}

void SkeletonPoseToAffine(const SkeletonPose& from, SkeletonPoseAffine& to)
{
    const uint32_t count = from.m_Count < to.m_Count ? from.m_Count : to.m_Count;
    for (uint32_t i = 0; i < count; ++i)
    {
        const xform& x = from.m_X[i];
        // The columns are those of the rotation matrix, each times its own axis scale, and assume
        // a unit quaternion. A quarter turn about z with x scale 2 gives c0 = (0, 2, 0).
        const float qx = x.q.x, qy = x.q.y, qz = x.q.z, qw = x.q.w;
        affineX& o = to.m_X[i];
        o.c0 = float4{(1.0f - 2.0f * (qy * qy + qz * qz)) * x.s.x, 2.0f * (qx * qy + qz * qw) * x.s.x, 2.0f * (qx * qz - qy * qw) * x.s.x, 0.0f};
        o.c1 = float4{2.0f * (qx * qy - qz * qw) * x.s.y, (1.0f - 2.0f * (qx * qx + qz * qz)) * x.s.y, 2.0f * (qy * qz + qx * qw) * x.s.y, 0.0f};
        o.c2 = float4{2.0f * (qx * qz + qy * qw) * x.s.z, 2.0f * (qy * qz - qx * qw) * x.s.z, (1.0f - 2.0f * (qx * qx + qy * qy)) * x.s.z, 0.0f};
        o.t = float4{x.t.x, x.t.y, x.t.z, x.t.w};
    }
}

} // namespace kinora
