/*
 * Records the path of a moving transform as a ring of timed points and draws it as line geometry.
 * Transform changes drive the recording: a reported move may add a point, drops expired ones and
 * refreshes the bounds. Rendering drives the drawing: the trail is measured, a job record is
 * filled, and a worker builds the vertices from it. Points and line parameters are reference
 * counted and copied before a write while a job holds them, so recording can go on during geometry
 * building. The ring is described by its oldest index, newest index and live count, which must
 * change together.
 */
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/TrailRendererParametersAnimationBinding.h"
#include <algorithm>
#include <cstring>
#include <limits>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/RenderNodeQueuePrepareContext.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Graphics/LineParametersTransfer.h"
#include "Runtime/Graphics/LineRendererNodes.h"
#include "Runtime/Graphics/LineTransformUpdate.h"
#include "Runtime/Graphics/RendererCallbackContext.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/BaseClasses/DestroyObjectDelayed.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformMath.h"

// The ring of recorded points, shared copy-on-write with the geometry jobs.
// Its size is the ring's capacity: slots are never removed.
struct TrailPoints : ThreadSharedObject
{
    explicit TrailPoints(MemLabelId label) : ThreadSharedObject(label), points(label) {}
    // Copies the points alone; the new block starts with its own reference count.
    TrailPoints(MemLabelId label, const TrailPoints& other) : ThreadSharedObject(label), points(label) { points = other.points; }

    dynamic_array<TrailPoint> points;
};

namespace
{
const char kTrailRendererSourceFile[] = "Runtime/Graphics/TrailRenderer";
Type gTrailRendererType;
// Used as a bit number in the transform change masks. It is -1 while unregistered, so users test
// the sign before shifting by it.
int32_t gTrailAddPointSystem = -1;
constexpr size_t kTrailStackBytes = 2000;
constexpr uint32_t kTrailClearedSettingsBits = kRendererProbeUsageMask;
// Marks bounds that hold no point: the minimum starts at plus and the maximum at minus infinity,
// so the first point merged in sets both corners.
constexpr float kTrailInfinity = std::numeric_limits<float>::infinity();

// Returns 0 when there is no time manager.
float CurrentTrailTime()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time ? static_cast<float>(time->GetActiveTime()) : 0.0f;
}

// Everything a worker needs to build one trail, so RunJob does not touch the renderer. The two
// pointers each carry a reference that the job gives back.
struct TrailGeometryJobData
{
    LineParameters* parameters;
    Matrix4x4f alignment;
    Matrix4x4f inverseAlignment;
    int32_t pointCount;
    int32_t oldestIndex;
    TrailPoints* points;
    Vector3f head;
    float now;
    float time;
    float shadowBias;
    uint8_t emitting;
    // What BuildPointList reads of the renderer, copied for the worker.
    int32_t newestIndex;
};

// Five colours stored by version 1 data.
struct DeprecatedTrailColors
{
    ColorRGBA colors[5] = {ColorRGBA(255, 255, 255, 255), ColorRGBA(255, 255, 255, 255), ColorRGBA(255, 255, 255, 255),
                           ColorRGBA(255, 255, 255, 255), ColorRGBA(255, 255, 255, 255)};

    static const char* GetTypeString() { return "DeprecatedColors"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        static const char* const kNames[5] = {"m_Color[0]", "m_Color[1]", "m_Color[2]", "m_Color[3]", "m_Color[4]"};
        for (int i = 0; i < 5; ++i)
            transfer.Transfer(colors[i], kNames[i]);
    }
};

// Passes one transform's change through the untyped user pointer of ForEachRendererOf. It lives on
// the caller's stack and holds references, so it is valid during that call only.
struct ChangedTrailTransform
{
    LineTransformUpdate& data;
    const TransformAccess& access;
    uint64_t changes;
};

void UpdateTrailOfTransform(Renderer& base, void* userData);

void UpdateTrailPointsAndBounds(RendererUpdateJobData& base, const TransformAccess* accesses, const uint64_t* changeBits, uint32_t count)
{
    LineTransformUpdate& data = static_cast<LineTransformUpdate&>(base);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Transform* transform = accesses[i].hierarchy->transforms[accesses[i].index];
        // Without change bits every system counts as changed, so the trail both records and
        // refreshes its bounds.
        ChangedTrailTransform changed{data, accesses[i], changeBits ? changeBits[i] : ~0ull};
        if (const GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr)
            ForEachRendererOf(*gameObject, &UpdateTrailOfTransform, &changed);
    }
}
} // namespace

// The steps of a trail's geometry and its transform update. Measure and SetupJob read the
// renderer; RunJob works from the job record that SetupJob filled.
struct TrailRendererRoad
{
    static bool Measure(BaseRenderer& base, LineDrawRecord*& record, uint64_t& vertexCount)
    {
        TrailRenderer& trail = static_cast<TrailRenderer&>(base);
        // Reset first, so that a trail with nothing to draw does not keep the count of an earlier
        // frame.
        trail.m_DrawRecord.vertexCount = 0;
        // Expired points go before the size is computed, so they take up no vertices. This is the
        // one call that passes true and can therefore trigger autodestruct.
        trail.RemoveExpiredPoints(true, CurrentTrailTime());
        int32_t points = 0;
        trail.ComputeGeometrySize(points, vertexCount);
        if (vertexCount == 0)
            return false;
        trail.m_DrawRecord.lighting = trail.m_Parameters->generateLightingData ? 1 : 0;
        record = &trail.m_DrawRecord;
        return true;
    }

    static void SetupJob(BaseRenderer& base, const Matrix4x4f& view, const Matrix4x4f& inverseView, const RendererCallbackContext& context,
                         void* memory)
    {
        TrailRenderer& trail = static_cast<TrailRenderer&>(base);
        TrailGeometryJobData& job = *static_cast<TrailGeometryJobData*>(memory);
        int32_t points = 0;
        uint64_t vertices = 0;
        // Must find the same points as Measure did, because the vertex count was taken there. The
        // point count includes the head.
        trail.ComputeGeometrySize(points, vertices);
        job.parameters = trail.m_Parameters;
        job.points = trail.m_Points;
        // The extra references push the counts above one, so a later AddPoint or parameter change
        // works on a copy and leaves the job's data alone. RunJob releases both.
        job.parameters->Retain();
        job.points->Retain();
        job.pointCount = points;
        job.oldestIndex = trail.m_OldestIndex;
        job.newestIndex = trail.m_NewestIndex;
        const Matrix4x4f& world = trail.GetTransformInfo().worldMatrix;
        job.head = world.GetPosition();
        job.now = CurrentTrailTime();
        job.time = trail.m_Time;
        job.shadowBias = context.shadowView ? job.parameters->shadowBias : 0.0f;
        job.emitting = trail.m_Emitting ? 1 : 0;
        if (job.parameters->alignment == kLineAlignmentLocal)
        {
            // Local alignment replaces the camera by a view along the transform's own axes, set
            // back by one unit more than the largest half extent. Point bounds of 10 by 4 by 2
            // have half extents 5, 2 and 1, which gives a distance of 6.
            const Vector3f size = (trail.m_PointBoundsMax - trail.m_PointBoundsMin) * 0.5f;
            const float largest = std::max(size.x, std::max(size.y, size.z));
            job.inverseAlignment.SetBasisAndPosition(world.GetAxisZ() * (1.0f + largest), world.GetAxisX(), world.GetAxisY(), world.GetAxisZ());
            job.alignment = InverseAffineLinePart(job.inverseAlignment);
        }
        else
        {
            job.alignment = view;
            job.inverseAlignment = inverseView;
        }
    }

    // Walks the ring from the newest point; shared by the job and BuildPointList.
    static void FillPointList(const dynamic_array<TrailPoint>& ring, int32_t newest, int32_t pointCount, const Vector3f& head,
                              bool emitting, float now, float lifetime, Vector3f* positions, float* factors)
    {
        // Entry 0 is the transform's current position, which is not in the ring. The recorded
        // points follow from newest to oldest, so the arrays need pointCount entries.
        positions[0] = head;
        factors[0] = emitting ? 1.0f : 0.0f;
        const int32_t capacity = static_cast<int32_t>(ring.size());
        int32_t slot = newest;
        for (int32_t i = 1; i < pointCount; ++i)
        {
            const TrailPoint& point = ring[slot];
            positions[i] = point.position;
            factors[i] = point.emitting ? 1.0f : 0.0f;
            // Steps backwards with wrap: in a ring of 4 with the newest at slot 1 the order is 1,
            // 0, 3, 2.
            slot = slot == 0 ? capacity - 1 : slot - 1;
        }
        // The slide needs two recorded points besides the head.
        if (pointCount < 3)
            return;
        // The tail slides from the oldest point towards the second-oldest as it expires.
        const int32_t oldestSlot = (slot + 1) % capacity;
        // The loop stopped one slot beyond the oldest. In a ring of 4 with the newest at 1 and
        // three recorded points it reads 1, 0, 3 and ends at 2, so the oldest is slot 3 and the
        // second-oldest slot 0.
        const int32_t secondSlot = (oldestSlot + 1) % capacity;
        const float oldestTime = ring[oldestSlot].time;
        const float secondTime = ring[secondSlot].time;
        // With a lifetime of 5 and points recorded at 1 and 2, a time of 6.25 gives 0.25, a
        // quarter of the way. At 1 the tail has reached the second point, just when
        // RemoveExpiredPoints drops the oldest, so the end does not jump. The lower bound on the
        // divisor covers two points with equal times.
        float x = (now - lifetime - oldestTime) / std::max(secondTime - oldestTime, 1e-9f);
        x = x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x);
        Vector3f& tail = positions[pointCount - 1];
        tail = tail + (positions[pointCount - 2] - tail) * x;
    }

    static void RunJob(void* memory, void* output)
    {
        TrailGeometryJobData& job = *static_cast<TrailGeometryJobData*>(memory);
        if (output)
        {
            const size_t positionBytes = sizeof(Vector3f) * static_cast<size_t>(job.pointCount);
            const size_t factorBytes = sizeof(float) * static_cast<size_t>(job.pointCount);
            // Short trails avoid the heap. The test is strict: 499 width factors take 1996 bytes
            // and fit, while 500 take 2000 and are allocated.
            alignas(16) uint8_t stackPositions[kTrailStackBytes];
            alignas(16) uint8_t stackFactors[kTrailStackBytes];
            Vector3f* positions = positionBytes < kTrailStackBytes
                                      ? reinterpret_cast<Vector3f*>(stackPositions)
                                      : static_cast<Vector3f*>(AllocateMemory(positionBytes, 16, kMemTempAlloc, 0, kTrailRendererSourceFile, __LINE__));
            float* factors = factorBytes < kTrailStackBytes
                                 ? reinterpret_cast<float*>(stackFactors)
                                 : static_cast<float*>(AllocateMemory(factorBytes, 16, kMemTempAlloc, 0, kTrailRendererSourceFile, __LINE__));
            if (positions && factors)
            {
                FillPointList(job.points->points, job.newestIndex, job.pointCount, job.head, job.emitting != 0, job.now, job.time, positions,
                              factors);
                BuildLineGeometry(output, *job.parameters, job.alignment, job.inverseAlignment, positions, factors, job.pointCount, false,
                                  job.shadowBias);
            }
            // Comparing with the stack buffer tells whether this pointer came from the allocator.
            if (positions && reinterpret_cast<uint8_t*>(positions) != stackPositions)
                FreeMemory(positions, kMemTempAlloc);
            if (factors && reinterpret_cast<uint8_t*>(factors) != stackFactors)
                FreeMemory(factors, kMemTempAlloc);
        }
        // Outside the output test on purpose: a job without output must still give back the
        // references taken in SetupJob.
        job.points->Release();
        job.parameters->Release();
    }

    // Does two separate things depending on the change bits: records the move for the add-point
    // system, then refreshes the renderer's bounds for the system of its kind.
    static void UpdateFromTransform(TrailRenderer& trail, LineTransformUpdate& data, const TransformAccess& access, uint64_t changes)
    {
        const Matrix4x4f world = CalculateLocalToWorldMatrix(access);
        const Vector3f position = world.GetPosition();
        // Becomes 0 when the system is not registered, so the test below fails and nothing is
        // recorded.
        const uint64_t addPointBit = gTrailAddPointSystem >= 0 ? 1ull << gTrailAddPointSystem : 0;
        if (changes & addPointBit)
        {
            const float now = CurrentTrailTime();
            // The position of the update before the first move is where the trail starts.
            if (trail.m_PointCount == 0 && trail.GetLastTransformFrame() != -1)
                trail.AddPoint(trail.GetTransformInfo().worldMatrix.GetPosition(), now);
            // Adding comes before expiry, so the new point is already in the ring when the bounds
            // are updated.
            trail.AddPosition(position, now);
            trail.RemoveExpiredPoints(false, now);
            if (trail.m_PointsChanged)
            {
                // Dropping points can shrink the box, which takes a pass over the live points.
                trail.RecomputePointBounds(position);
                trail.m_PointsChanged = false;
            }
            else if (trail.m_PointCount > 0)
            {
                // Nothing was dropped, so the box can only have grown, and merging the newest
                // point is enough.
                const Vector3f& newest = trail.m_Points->points[trail.m_NewestIndex].position;
                for (int axis = 0; axis < 3; ++axis)
                {
                    trail.m_PointBoundsMin[axis] = std::min(trail.m_PointBoundsMin[axis], newest[axis]);
                    trail.m_PointBoundsMax[axis] = std::max(trail.m_PointBoundsMax[axis], newest[axis]);
                }
            }
        }
        // A kind bit of 0 means that there is no system to filter by, and the bounds are refreshed
        // each time.
        if ((changes & data.kindSystemBit) == 0 && data.kindSystemBit != 0)
            return;
        Vector3f low = trail.m_PointBoundsMin;
        Vector3f high = trail.m_PointBoundsMax;
        if (low.x == kTrailInfinity)
            low = high = Vector3f(0, 0, 0);
        // The drawn line starts at the transform itself, which may have moved less than the
        // minimum distance since the newest point and so lie outside the box.
        for (int axis = 0; axis < 3; ++axis)
        {
            low[axis] = std::min(low[axis], position[axis]);
            high[axis] = std::max(high[axis], position[axis]);
        }
        // The line reaches half its width to either side of its points: a multiplier of 2 widens
        // the box by 1 on each side.
        const float halfWidth = trail.m_Parameters->widthMultiplier * 0.5f;
        const AABB worldBounds((low + high) * 0.5f, (high - low) * 0.5f + Vector3f(halfWidth, halfWidth, halfWidth));
        const AABB localBounds = CarryBounds(InverseLinearPart(world), worldBounds, position);
        StoreLineTransformInfo(data, trail, world, GetCombinedScaleKind(access), worldBounds, localBounds);
    }
};

namespace
{
// The size of the job record comes first, then the steps in the order they are used.
const LineGeometryRoad kTrailRendererRoad = {sizeof(TrailGeometryJobData), &TrailRendererRoad::Measure, &TrailRendererRoad::SetupJob,
                                             &TrailRendererRoad::RunJob};

void UpdateTrailOfTransform(Renderer& base, void* userData)
{
    // A game object can carry other kinds of renderer; this test is what makes the cast below
    // valid.
    if (base.GetRendererKind() != kRendererTrail)
        return;
    const ChangedTrailTransform& changed = *static_cast<const ChangedTrailTransform*>(userData);
    TrailRendererRoad::UpdateFromTransform(static_cast<TrailRenderer&>(base), changed.data, changed.access, changed.changes);
}
} // namespace

TrailRenderer::TrailRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererTrail), m_Points(NewThreadShared<TrailPoints>(label, kTrailRendererSourceFile, __LINE__)),
      m_PointBoundsMin(kTrailInfinity, kTrailInfinity, kTrailInfinity), m_PointBoundsMax(-kTrailInfinity, -kTrailInfinity, -kTrailInfinity),
      m_Parameters(NewThreadShared<LineParameters>(label, kTrailRendererSourceFile, __LINE__))
{
    // A new trail starts with its probe usage bits at zero.
    GetRendererData().flags &= ~kTrailClearedSettingsBits;
}

TrailRenderer::~TrailRenderer()
{
    ReleaseSharedData();
}

// Drops this renderer's references; a job still running keeps the blocks alive through its own.
// The pointers are nulled, so a second call does nothing.
void TrailRenderer::ReleaseSharedData()
{
    if (m_Parameters)
        m_Parameters->Release();
    if (m_Points)
        m_Points->Release();
    m_Parameters = nullptr;
    m_Points = nullptr;
}

QUARN_IMPLEMENT_CLASS(TrailRenderer, Renderer, 96, .isSealed = true, .initializeClass = &TrailRenderer::InitializeClass,
                      .cleanupClass = &TrailRenderer::CleanupClass)

void TrailRenderer::InitializeClass()
{
    // Must come first, because the change bit registered for the trail kind below is built from
    // the returned index.
    gTrailAddPointSystem = GetTransformChangeDispatch().RegisterSystem(kAddPointSystemName, 7);
    const uint64_t addPointBit = gTrailAddPointSystem >= 0 ? 1ull << gTrailAddPointSystem : 0;
    RegisterLineTypeTransformUpdate(kRendererTrail, addPointBit, &UpdateTrailPointsAndBounds);
    GlobalCallbacks::Get().prepareRenderNodes[kRendererTrail].Register(&TrailRenderer::PrepareGeometryJobs);
    RegisterRenderNodePrepareCallbacks(kRendererTrail, &AddTrailRendererNodesMainThread, &AddTrailRendererNodesThreaded, nullptr, nullptr, nullptr);
    RegisterTrailRendererParametersAnimationBinding();
}

void TrailRenderer::CleanupClass()
{
    RegisterRenderNodePrepareCallbacks(kRendererTrail, nullptr, nullptr, nullptr, nullptr, nullptr);
    GlobalCallbacks::Get().prepareRenderNodes[kRendererTrail].Unregister(&TrailRenderer::PrepareGeometryJobs);
    GetRendererUpdateManager().UnregisterRendererKind(kRendererTrail);
    // The dispatch may already be gone at cleanup, hence the pointer that can be null.
    if (TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr())
        dispatch->UnregisterSystem(gTrailAddPointSystem);
    // Back to -1, so that SetRecordingInterest and UpdateFromTransform treat the system as absent.
    gTrailAddPointSystem = -1;
    UnregisterTrailRendererParametersAnimationBinding();
}

int32_t TrailRenderer::GetAddPointSystem()
{
    return gTrailAddPointSystem;
}

void TrailRenderer::Reset()
{
    Renderer::Reset();
    m_Time = 5.0f;
    m_MinVertexDistance = 0.1f;
    // Unshared before the write, so a running geometry job keeps the old parameters; the points
    // below are treated likewise.
    m_Parameters = m_Parameters->Unshare();
    m_Parameters->Reset();
    UnsharePoints();
    m_Points->points.clear_dealloc();
    // The indices must go back to zero with the ring. Count and capacity are then both 0, which
    // AddPoint takes as full and answers by adding a slot.
    m_NewestIndex = m_OldestIndex = m_PointCount = 0;
    m_PointBoundsMin = Vector3f(kTrailInfinity, kTrailInfinity, kTrailInfinity);
    m_PointBoundsMax = Vector3f(-kTrailInfinity, -kTrailInfinity, -kTrailInfinity);
}

void TrailRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    m_Parameters = m_Parameters->Unshare();
    m_Parameters->Validate();
}

// Recording starts here and stops in the matching removal, after the base class has done its own
// part.
void TrailRenderer::AddToReflectionProbeAnchors()
{
    Renderer::AddToReflectionProbeAnchors();
    SetRecordingInterest(true);
}

void TrailRenderer::RemoveFromReflectionProbeAnchors()
{
    Renderer::RemoveFromReflectionProbeAnchors();
    SetRecordingInterest(false);
}

// Enters or withdraws this trail's transform slot with the add-point system, whose change bit
// UpdateFromTransform needs before it records. Does nothing without a transform, a dispatch or a
// registered system.
void TrailRenderer::SetRecordingInterest(bool interested)
{
    Transform* transform = GetRenderingTransform();
    TransformChangeDispatch* dispatch = GetTransformChangeDispatchPtr();
    if (!transform || !dispatch || gTrailAddPointSystem < 0)
        return;
    // Leaving may happen while the hierarchy is being torn down: never rebuild it for that.
    if (!interested)
    {
        if (TransformHierarchy* hierarchy = transform->GetHierarchyUnchecked())
            dispatch->SetSystemInterested(*hierarchy, transform->GetSlotUnchecked(), gTrailAddPointSystem, false);
        return;
    }
    const TransformAccess access = transform->GetTransformAccess();
    if (access.hierarchy)
        dispatch->SetSystemInterested(*access.hierarchy, access.index, gTrailAddPointSystem, true);
}

int32_t TrailRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    return AddLineTypeRenderNode(*this, m_DrawRecord, queue, context);
}

void TrailRenderer::PrepareGeometryJobs(BaseRenderer** renderers, int32_t count, const RendererCallbackContext& context)
{
    PrepareLineGeometryJobs(renderers, count, context, kTrailRendererRoad);
}

// Fetch the reference anew for each edit. Once a job has retained the block, a write through an
// older reference would change what the job reads.
LineParameters& TrailRenderer::GetParametersForWriting()
{
    m_Parameters = m_Parameters->Unshare();
    return *m_Parameters;
}

void TrailRenderer::SetStartWidth(float width)
{
    SetLineStartWidth(m_Parameters, width);
}

void TrailRenderer::SetEndWidth(float width)
{
    SetLineEndWidth(m_Parameters, width);
}

void TrailRenderer::UnsharePoints()
{
    // A count of 1 means that no job holds the points, so they can be changed in place.
    if (m_Points->GetRefCount() == 1)
        return;
    TrailPoints* copy = NewThreadShared<TrailPoints>(m_Points->GetLabel(), kTrailRendererSourceFile, __LINE__, *m_Points);
    if (!copy)
        return;
    // Gives up this renderer's share; the old block stays until the jobs that hold it release it.
    m_Points->Release();
    m_Points = copy;
}

// Appends without a distance check. Slots of expired points are reused, and the ring grows only
// when each slot holds a live point.
void TrailRenderer::AddPoint(const Vector3f& position, float time)
{
    UnsharePoints();
    // Taken after UnsharePoints, which may have replaced the block.
    dynamic_array<TrailPoint>& ring = m_Points->points;
    const int32_t capacity = static_cast<int32_t>(ring.size());
    // Also true for an empty ring, where both are 0, so the modulo in the other branch does not
    // divide by zero.
    if (m_PointCount == capacity)
    {
        // Full: the live points move to the front, oldest first, and one slot is added.
        TrailPoint stackCopy[99];
        TrailPoint* copy = m_PointCount <= 99 ? stackCopy
                                               : static_cast<TrailPoint*>(AllocateMemory(sizeof(TrailPoint) * static_cast<size_t>(m_PointCount),
                                                                                         alignof(TrailPoint), kMemTempAlloc, 0,
                                                                                         kTrailRendererSourceFile, __LINE__));
        if (!copy)
            return;
        // Straightens the wrapped order through a copy, since source and target slots overlap. In
        // a ring of 4 with the oldest at slot 2, slots 2, 3, 0, 1 become 0 to 3 and the new point
        // goes into slot 4.
        for (int32_t i = 0; i < m_PointCount; ++i)
            copy[i] = ring[(m_OldestIndex + i) % capacity];
        // Grows by a single slot, so the capacity follows the largest number of points that were
        // live at once.
        ring.resize_uninitialized(static_cast<size_t>(capacity) + 1);
        if (m_PointCount > 0)
            std::memcpy(ring.data(), copy, sizeof(TrailPoint) * static_cast<size_t>(m_PointCount));
        if (copy != stackCopy)
            FreeMemory(copy, kMemTempAlloc);
        m_OldestIndex = 0;
        m_NewestIndex = m_PointCount;
    }
    else
    {
        m_NewestIndex = (m_NewestIndex + 1) % capacity;
    }
    ++m_PointCount;
    TrailPoint& slot = ring[m_NewestIndex];
    slot.position = position;
    slot.time = time;
    // Kept with the point, because it later sets that point's width factor: 1 while emitting, 0
    // otherwise.
    slot.emitting = m_Emitting ? 1 : 0;
}

void TrailRenderer::AddPosition(const Vector3f& position, float time)
{
    // Compares squares to avoid a root. With a minimum distance of 0.1 the limit is 0.01, so a
    // move of 0.05, squared 0.0025, adds nothing. A move of exactly the minimum is dropped too,
    // while an empty trail takes any position.
    if (m_PointCount > 0 && SqrMagnitude(m_Points->points[m_NewestIndex].position - position) <= m_MinVertexDistance * m_MinVertexDistance)
        return;
    AddPoint(position, time);
}

// Moves the oldest index forward and lowers the count; slots keep their contents and the capacity
// stays. m_PointsChanged tells the transform update that the bounds need a full pass.
void TrailRenderer::RemoveExpiredPoints(bool fromRendering, float now)
{
    const dynamic_array<TrailPoint>& ring = m_Points->points;
    const int32_t capacity = static_cast<int32_t>(ring.size());
    while (m_PointCount >= 2)
    {
        const int32_t second = (m_OldestIndex + 1) % capacity;
        // The oldest point stays until the second-oldest has expired, because the tail slides
        // between the two. With a lifetime of 5 and times 1 and 2, both remain at 6.5 and the
        // first goes once the time is past 7.
        if (!(ring[second].time + m_Time < now))
            break;
        m_OldestIndex = second;
        --m_PointCount;
        m_PointsChanged = true;
    }
    // A last point has no successor and goes by its own time. The loop above can lead here, so a
    // whole trail may expire in one call.
    if (m_PointCount == 1 && ring[m_OldestIndex].time + m_Time < now)
    {
        // Leaves the oldest index on the slot that AddPoint fills next: a lone point in slot 3 of
        // 5 moves it to 4, and the next newest index is 4 as well.
        m_OldestIndex = (m_OldestIndex + 1) % capacity;
        m_PointCount = 0;
        m_PointsChanged = true;
    }
    if (m_PointCount == 0)
    {
        // Requiring earlier live points keeps a trail that has not yet moved from destroying its
        // object at the first frame.
        if (fromRendering && m_Autodestruct && m_HadLivePoints && IsWorldPlaying())
            if (GameObject* gameObject = GetGameObjectPtr())
                DestroyObjectDelayed(gameObject, -100.0f);
        return;
    }
    m_HadLivePoints = true;
}

// Counts from the oldest point. The index must be below the live count; on an empty ring the
// modulo would divide by zero.
const TrailPoint& TrailRenderer::GetLivePoint(int32_t i) const
{
    const dynamic_array<TrailPoint>& ring = m_Points->points;
    return ring[(m_OldestIndex + i) % static_cast<int32_t>(ring.size())];
}

int32_t TrailRenderer::GetCapacity() const
{
    return static_cast<int32_t>(m_Points->points.size());
}

void TrailRenderer::RecomputePointBounds(const Vector3f& fallback)
{
    if (m_PointCount == 0)
    {
        // An empty trail gets a box without extent at the given position in place of the infinite
        // bounds.
        m_PointBoundsMin = m_PointBoundsMax = fallback;
        return;
    }
    m_PointBoundsMin = m_PointBoundsMax = GetLivePoint(0).position;
    for (int32_t i = 1; i < m_PointCount; ++i)
    {
        const Vector3f& p = GetLivePoint(i).position;
        for (int axis = 0; axis < 3; ++axis)
        {
            m_PointBoundsMin[axis] = std::min(m_PointBoundsMin[axis], p[axis]);
            m_PointBoundsMax[axis] = std::max(m_PointBoundsMax[axis], p[axis]);
        }
    }
}

void TrailRenderer::ComputeGeometrySize(int32_t& pointCount, uint64_t& vertexCount) const
{
    if (m_PointCount == 0)
    {
        pointCount = 0;
        vertexCount = 0;
        return;
    }
    // One more than the recorded points, for the head: 3 recorded points make a line of 4. No
    // points give zero vertices, which Measure takes as nothing to draw.
    pointCount = m_PointCount + 1;
    vertexCount = LineVertexCount(pointCount, m_Parameters->numCornerVertices, m_Parameters->numCapVertices, false);
}

// Gives the same list as the geometry job does. Both arrays must hold one entry more than the live
// point count; an empty trail leaves them untouched.
void TrailRenderer::BuildPointList(const Vector3f& head, float now, Vector3f* positions, float* widthFactors) const
{
    if (m_PointCount == 0)
        return;
    TrailRendererRoad::FillPointList(m_Points->points, m_NewestIndex, m_PointCount + 1, head, m_Emitting, now, m_Time, positions,
                                     widthFactors);
}

template <class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    Renderer::Transfer(transfer);
    // Reading overwrites the parameters in place, so they must not be shared with a job. Writing
    // leaves them as they are.
    if constexpr (TransferFunction::IsReading())
        m_Parameters = m_Parameters->Unshare();
    transfer.Transfer(m_Time, "m_Time");
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_MinVertexDistance, "m_MinVertexDistance");
    transfer.Transfer(m_Autodestruct, "m_Autodestruct");
    transfer.Transfer(m_Emitting, "m_Emitting");
    // Brings the stream back to its alignment after the two flags.
    transfer.Align();
    if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
    {
        if (transfer.IsVersionAtMost(1))
        {
            // Version 1 data holds two widths and five colours of its own. They are read into
            // locals and applied after m_Parameters was read, so they override what it contains.
            float startWidth = 1.0f;
            float endWidth = 1.0f;
            DeprecatedTrailColors colors;
            transfer.Transfer(startWidth, "m_StartWidth");
            transfer.Transfer(endWidth, "m_EndWidth");
            transfer.Transfer(colors, "m_Colors");
            ApplyLegacyLineWidths(*m_Parameters, startWidth, endWidth);
            ApplyLegacyLineColors(*m_Parameters, colors.colors, 5);
        }
    }
    if constexpr (TransferFunction::IsReading())
    {
        // With autodestruct off the record of earlier points is forgotten, so switching it on
        // later waits until points have been live again.
        if (!m_Autodestruct)
            m_HadLivePoints = false;
    }
}

IMPLEMENT_OBJECT_TRANSFER(TrailRenderer)
