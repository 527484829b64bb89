/*
 * Holds a line's points and look and turns them into strip geometry for drawing. Positions and
 * parameters are separate shared records: code that writes them makes them private first, and a
 * geometry job holds a reference to both, so edits made while it is pending land in a copy.
 * PrepareGeometryJobs passes on the LineRendererRoad callbacks, which size the geometry, snapshot
 * the inputs and build the vertices; AddAsRenderNode hands over the draw record that they share.
 * Separately, a changed transform leads to new world and local bounds.
 */
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Graphics/LineParametersAnimationBinding.h"
#include <algorithm>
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
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"
#include "Runtime/Transform/TransformMath.h"
#include "Runtime/Utilities/LogAssert.h"

// The positions of a line, shared copy-on-write like its parameters.
struct LinePositions : ThreadSharedObject
{
    explicit LinePositions(MemLabelId label) : ThreadSharedObject(label), positions(label) {}
    LinePositions(MemLabelId label, const LinePositions& other) : ThreadSharedObject(label), positions(label)
    {
        positions = other.positions;
    }

    dynamic_array<Vector3f> positions;
};

namespace
{
const char kLineRendererSourceFile[] = "Runtime/Graphics/LineRenderer";
Type gLineRendererType;

// Motion vectors (bits 10-11) and both probe usages (13-17) are off for lines.
constexpr uint32_t kLineClearedSettingsBits = (3u << kRendererMotionVectorShift) | kRendererProbeUsageMask;

void LogLineRendererMessage(const char* message, int32_t mode, const LineRenderer& renderer, int line)
{
    LogEntry entry = MakeLogEntry(message, mode, kLineRendererSourceFile, line);
    entry.instanceID = renderer.GetInstanceID();
    SubmitLogEntry(entry);
}

// One job's snapshot of a line. The two pointers are counted references, taken in SetupJob and
// dropped in RunJob; the rest are plain values, so later changes to the renderer do not reach the
// job.
struct LineGeometryJobData
{
    LineParameters* parameters;
    LinePositions* positions;
    Matrix4x4f alignment;
    Matrix4x4f inverseAlignment;
    int32_t pointCount;
    float shadowBias;
    uint8_t loop;
};

void UpdateLineRendererOfTransform(Renderer& base, void* userData);

// Carries both arguments through the void pointer of ForEachRendererOf. It holds references only,
// so it must not outlive the loop pass that made it.
struct ChangedLineTransform
{
    LineTransformUpdate& data;
    const TransformAccess& access;
};

// Goes from each changed transform to its game object and on to the renderers there, of which
// UpdateLineRendererOfTransform keeps the lines. A missing transform or game object is skipped.
void UpdateLineRendererTransforms(RendererUpdateJobData& base, const TransformAccess* accesses, const uint64_t*, uint32_t count)
{
    LineTransformUpdate& data = static_cast<LineTransformUpdate&>(base);
    for (uint32_t i = 0; i < count; ++i)
    {
        const Transform* transform = accesses[i].hierarchy->transforms[accesses[i].index];
        ChangedLineTransform changed{data, accesses[i]};
        if (const GameObject* gameObject = transform ? transform->GetGameObjectPtr() : nullptr)
            ForEachRendererOf(*gameObject, &UpdateLineRendererOfTransform, &changed);
    }
}
} // namespace

// What the geometry road asks of lines.
struct LineRendererRoad
{
    // False means there is nothing to draw, either because the line yields no vertices or because
    // they would take more bytes than the limit. Only a true result sets record.
    static bool Measure(BaseRenderer& base, LineDrawRecord*& record, uint64_t& vertexCount)
    {
        LineRenderer& line = static_cast<LineRenderer&>(base);
        // Cleared first so that a line rejected below does not keep the vertex count of an earlier
        // call.
        line.m_DrawRecord.vertexCount = 0;
        int32_t points = 0;
        line.ComputeGeometrySize(points, vertexCount);
        if (vertexCount == 0)
            return false;
        const bool lit = line.m_Parameters->generateLightingData;
        // Counts come from scripts: the product is taken in 64 bits so that it cannot wrap.
        if (vertexCount * (lit ? kLineLitVertexStride : kLineVertexStride) > kLineRendererMaxVertexBytes)
        {
            LogLineRendererMessage("Attempting to render too many vertices in a LineRenderer. Reduce position count, or corner vertex count.",
                                   kLogModeWarningWithFileLine, line, __LINE__);
            return false;
        }
        line.m_DrawRecord.lighting = lit ? 1 : 0;
        record = &line.m_DrawRecord;
        return true;
    }

    // Every field of the job memory must be written here. The sizes are computed again rather than
    // passed on from Measure, so the line must not change between the two calls.
    static void SetupJob(BaseRenderer& base, const Matrix4x4f& view, const Matrix4x4f& inverseView, const RendererCallbackContext& context,
                         void* memory)
    {
        LineRenderer& line = static_cast<LineRenderer&>(base);
        LineGeometryJobData& job = *static_cast<LineGeometryJobData*>(memory);
        int32_t points = 0;
        uint64_t vertices = 0;
        line.ComputeGeometrySize(points, vertices);
        job.parameters = line.m_Parameters;
        job.positions = line.m_Positions;
        // With these references the counts exceed one while the job is pending, so setters on the
        // line copy the records instead of changing them under the job.
        job.parameters->Retain();
        job.positions->Retain();
        job.pointCount = points;
        job.shadowBias = context.shadowView ? job.parameters->shadowBias : 0.0f;
        job.loop = line.m_Loop ? 1 : 0;
        // The world matrix is multiplied into alignment only. inverseAlignment keeps leading from
        // alignment space to world space, so the vertices end up in world space for local
        // positions too.
        const Matrix4x4f& world = line.GetTransformInfo().worldMatrix;
        if (job.parameters->alignment == kLineAlignmentLocal)
        {
            // A viewer in front of the line looking along the transform's Z axis.
            const AABB& bounds = line.GetTransformInfo().worldAABB;
            const float largest = std::max(bounds.m_Extent.x, std::max(bounds.m_Extent.y, bounds.m_Extent.z));
            // The distance grows with the bounds: extents (2, 1, 0.5) put the viewer 1 + 2 = 3
            // axis lengths behind the transform's position.
            const Vector3f position = world.GetPosition() - world.GetAxisZ() * (1.0f + largest);
            // Z is negated because view space looks down its negative Z, so this viewer faces
            // along the transform's positive Z.
            job.inverseAlignment.SetBasisAndPosition(position, world.GetAxisX(), world.GetAxisY(), -world.GetAxisZ());
            job.alignment = InverseAffineLinePart(job.inverseAlignment);
        }
        else
        {
            job.alignment = view;
            job.inverseAlignment = inverseView;
        }
        // Local positions are carried into alignment space through the world matrix.
        if (!line.m_UseWorldSpace)
            MultiplyMatrices4x4(job.alignment, world);
    }

    // Must run once for each job set up. Without an output buffer nothing is built, but the
    // references still have to be dropped, or the records would leak and stay shared.
    static void RunJob(void* memory, void* output)
    {
        LineGeometryJobData& job = *static_cast<LineGeometryJobData*>(memory);
        if (output)
            BuildLineGeometry(output, *job.parameters, job.alignment, job.inverseAlignment, job.positions->positions.data(), nullptr,
                              job.pointCount, job.loop != 0, job.shadowBias);
        job.positions->Release();
        job.parameters->Release();
    }

    static void UpdateTransform(LineRenderer& line, LineTransformUpdate& data, const TransformAccess& access)
    {
        const Matrix4x4f world = CalculateLocalToWorldMatrix(access);
        const dynamic_array<Vector3f>& positions = line.m_Positions->positions;
        const Vector3f worldPosition = world.GetPosition();
        // Without positions the bounds are a single point at the transform's origin.
        AABB box(line.m_UseWorldSpace ? worldPosition : Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        if (!positions.empty())
        {
            Vector3f low = positions[0];
            Vector3f high = positions[0];
            for (const Vector3f& p : positions)
                for (int axis = 0; axis < 3; ++axis)
                {
                    low[axis] = std::min(low[axis], p[axis]);
                    high[axis] = std::max(high[axis], p[axis]);
                }
            // Half the multiplier is added on all three axes because the ribbon may face any way:
            // points (0, 0, 0) and (0, 0, 1) with multiplier 1 give centre (0, 0, 0.5) and extent
            // (0.5, 0.5, 1).
            const float halfWidth = line.m_Parameters->widthMultiplier * 0.5f;
            box = AABB((low + high) * 0.5f, (high - low) * 0.5f + Vector3f(halfWidth, halfWidth, halfWidth));
        }
        AABB worldBounds = box;
        AABB localBounds = box;
        // The box is in the space the positions are stored in, so only the other one has to be
        // derived: local bounds through the inverse linear part, or world bounds through the
        // matrix with the position added to the centre.
        if (line.m_UseWorldSpace)
        {
            localBounds = CarryBounds(InverseLinearPart(world), box, worldPosition);
        }
        else
        {
            worldBounds = CarryBounds(world, box, Vector3f(0, 0, 0));
            worldBounds.m_Center += worldPosition;
        }
        StoreLineTransformInfo(data, line, world, GetCombinedScaleKind(access), worldBounds, localBounds);
    }
};

namespace
{
const LineGeometryRoad kLineRendererRoad = {sizeof(LineGeometryJobData), &LineRendererRoad::Measure, &LineRendererRoad::SetupJob,
                                            &LineRendererRoad::RunJob};

void UpdateLineRendererOfTransform(Renderer& base, void* userData)
{
    // A game object may carry renderers of other kinds, and the cast below is valid only for
    // lines.
    if (base.GetRendererKind() != kRendererLine)
        return;
    const ChangedLineTransform& changed = *static_cast<const ChangedLineTransform*>(userData);
    LineRendererRoad::UpdateTransform(static_cast<LineRenderer&>(base), changed.data, changed.access);
}
} // namespace

LineRenderer::LineRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererLine), m_Parameters(NewThreadShared<LineParameters>(label, kLineRendererSourceFile, __LINE__)),
      m_Positions(NewThreadShared<LinePositions>(label, kLineRendererSourceFile, __LINE__))
{
    GetRendererData().flags &= ~kLineClearedSettingsBits;
}

LineRenderer::~LineRenderer()
{
    ReleaseSharedData();
}

// Clearing the pointers lets the destructor follow an earlier release without releasing twice.
// Methods that use the records must not run afterwards, as they do not check for null.
void LineRenderer::ReleaseSharedData()
{
    if (m_Parameters)
        m_Parameters->Release();
    if (m_Positions)
        m_Positions->Release();
    m_Parameters = nullptr;
    m_Positions = nullptr;
}

QUARN_IMPLEMENT_CLASS(LineRenderer, Renderer, 120, .isSealed = true, .initializeClass = &LineRenderer::InitializeClass,
                      .cleanupClass = &LineRenderer::CleanupClass)

void LineRenderer::InitializeClass()
{
    // Data saved under the name m_WorldSpace is still read into m_UseWorldSpace.
    RegisterAllowNameConversion("LineRenderer", "m_WorldSpace", "m_UseWorldSpace");
    RegisterLineParametersAnimationBinding();
    RegisterLineTypeTransformUpdate(kRendererLine, 0, &UpdateLineRendererTransforms);
    GlobalCallbacks::Get().prepareRenderNodes[kRendererLine].Register(&LineRenderer::PrepareGeometryJobs);
    RegisterRenderNodePrepareCallbacks(kRendererLine, &AddLineRendererNodesMainThread, &AddLineRendererNodesThreaded, nullptr, nullptr, nullptr);
}

void LineRenderer::CleanupClass()
{
    RegisterRenderNodePrepareCallbacks(kRendererLine, nullptr, nullptr, nullptr, nullptr, nullptr);
    GlobalCallbacks::Get().prepareRenderNodes[kRendererLine].Unregister(&LineRenderer::PrepareGeometryJobs);
    GetRendererUpdateManager().UnregisterRendererKind(kRendererLine);
    UnregisterLineParametersAnimationBinding();
}

void LineRenderer::Reset()
{
    Renderer::Reset();
    m_UseWorldSpace = true;
    m_Loop = false;
    UnsharePositions();
    dynamic_array<Vector3f>& positions = m_Positions->positions;
    positions.clear_dealloc();
    positions.reserve(2);
    positions.push_back(Vector3f(0.0f, 0.0f, 0.0f));
    positions.push_back(Vector3f(0.0f, 0.0f, 1.0f));
    m_Parameters = m_Parameters->Unshare();
    m_Parameters->Reset();
}

// Brings values that were stored unchecked, such as an animated width multiplier, back into range.
// It unshares first because Validate writes in place.
void LineRenderer::CheckConsistency()
{
    Renderer::CheckConsistency();
    m_Parameters = m_Parameters->Unshare();
    m_Parameters->Validate();
}

void LineRenderer::AwakeFromLoad(int32_t mode)
{
    Renderer::AwakeFromLoad(mode);
    BoundsChanged();
}

int32_t LineRenderer::AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context)
{
    return AddLineTypeRenderNode(*this, m_DrawRecord, queue, context);
}

void LineRenderer::PrepareGeometryJobs(BaseRenderer** renderers, int32_t count, const RendererCallbackContext& context)
{
    PrepareLineGeometryJobs(renderers, count, context, kLineRendererRoad);
}

// Use the reference at once: after the next geometry job or ShareWith the record may be shared
// again, and writes through an old reference would reach the other holders.
LineParameters& LineRenderer::GetParametersForWriting()
{
    m_Parameters = m_Parameters->Unshare();
    return *m_Parameters;
}

void LineRenderer::SetStartWidth(float width)
{
    SetLineStartWidth(m_Parameters, width);
}

void LineRenderer::SetEndWidth(float width)
{
    SetLineEndWidth(m_Parameters, width);
}

// Both lines use the same records until one of them writes. Retaining before releasing keeps the
// count above zero when they already share a record or are the same line.
void LineRenderer::ShareWith(const LineRenderer& other)
{
    other.m_Parameters->Retain();
    m_Parameters->Release();
    m_Parameters = other.m_Parameters;
    other.m_Positions->Retain();
    m_Positions->Release();
    m_Positions = other.m_Positions;
}

// Also true while a geometry job holds the record, not just after ShareWith.
bool LineRenderer::AreParametersShared() const
{
    return m_Parameters->GetRefCount() > 1;
}

bool LineRenderer::ArePositionsShared() const
{
    return m_Positions->GetRefCount() > 1;
}

// Works like LineParameters::Unshare but replaces the member itself, so a reference to the
// positions taken earlier may belong to the old record afterwards.
void LineRenderer::UnsharePositions()
{
    if (m_Positions->GetRefCount() == 1)
        return;
    LinePositions* copy = NewThreadShared<LinePositions>(m_Positions->GetLabel(), kLineRendererSourceFile, __LINE__, *m_Positions);
    if (!copy)
        return;
    m_Positions->Release();
    m_Positions = copy;
}

int32_t LineRenderer::GetPositionCount() const
{
    return static_cast<int32_t>(m_Positions->positions.size());
}

void LineRenderer::SetPositionCount(int32_t count)
{
    if (count < 0)
    {
        LogLineRendererMessage("LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!", kLogModeError, *this, __LINE__);
        count = 0;
    }
    UnsharePositions();
    m_Positions->positions.resize_filled(static_cast<size_t>(count), Vector3f(0.0f, 0.0f, 0.0f));
    BoundsChanged();
}

void LineRenderer::SetPosition(int32_t index, const Vector3f& position)
{
    UnsharePositions();
    // Index 2 of a two-point line is already out of range: it logs an error and changes no point.
    if (index < 0 || index >= GetPositionCount())
        LogLineRendererMessage("LineRenderer.SetPosition index out of bounds!", kLogModeError, *this, __LINE__);
    else
        m_Positions->positions[index] = position;
    BoundsChanged();
}

Vector3f LineRenderer::GetPosition(int32_t index) const
{
    // Unlike in SetPosition, a bad index is not logged; it yields the origin.
    return index >= 0 && index < GetPositionCount() ? m_Positions->positions[index] : Vector3f(0.0f, 0.0f, 0.0f);
}

void LineRenderer::SetUseWorldSpace(bool useWorldSpace)
{
    m_UseWorldSpace = useWorldSpace;
    BoundsChanged();
}

// Used by both Measure and SetupJob, so the reserved size and the job's point count follow the
// same rule.
void LineRenderer::ComputeGeometrySize(int32_t& pointCount, uint64_t& vertexCount) const
{
    const int32_t positions = GetPositionCount();
    if (positions <= 1)
    {
        pointCount = positions;
        vertexCount = 0;
        return;
    }
    // A loop returns to its first point to close: 4 positions give 5 points.
    pointCount = m_Loop ? positions + 1 : positions;
    vertexCount = LineVertexCount(pointCount, m_Parameters->numCornerVertices, m_Parameters->numCapVertices, m_Loop);
}

template <class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        // Reading overwrites both records, so they must be private first; otherwise other lines
        // sharing them and pending jobs would see the new data. Writing needs no copy.
        UnsharePositions();
        m_Parameters = m_Parameters->Unshare();
    }
    transfer.Transfer(m_Positions->positions, "m_Positions");
    transfer.Align();
    transfer.Transfer(*m_Parameters, "m_Parameters");
    transfer.Transfer(m_UseWorldSpace, "m_UseWorldSpace");
    transfer.Transfer(m_Loop, "m_Loop");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(LineRenderer)
