#pragma once
// The renderer (kind 5) that leaves a ribbon behind its moving transform: it
// records the world positions the transform passes through, with the time of
// each, keeps them for m_Time seconds and draws from the current position
// back through them with the line parameters, the oldest end sliding
// towards the next point as it expires. Points are recorded by its own
// transform change system while the renderer is in the scene; drawing goes
// through the line geometry road.
#include "Runtime/Graphics/LineGeometryJobs.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Vector3.h"

struct LineParameters;
struct TrailPoints;
struct RendererCallbackContext;

struct TrailPoint
{
    Vector3f position;
    float time;
    uint8_t emitting;
};

class TrailRenderer : public Renderer
{
public:
    static constexpr const char* kAddPointSystemName = "gTrailRendererAddPointSystem";

    TrailRenderer(MemLabelId label, ObjectCreationMode mode);
    ~TrailRenderer() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    static void InitializeClass();
    static void CleanupClass();
    // -1 outside InitializeClass .. CleanupClass.
    static int32_t GetAddPointSystem();

    void Reset() override;
    void CheckConsistency() override;
    // No node while this view's record holds no vertices.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;
    // The renderer part of a node for the batched preparation.
    void FillRenderNodeForBatch(RenderNode& node, const RenderNodeAddContext& context, bool onWorkerThread, bool withLighting)
    {
        FillRendererNode(node, context, onWorkerThread, withLighting);
    }

    const LineParameters& GetParameters() const { return *m_Parameters; }
    LineParameters& GetParametersForWriting();
    void SetStartWidth(float width);
    void SetEndWidth(float width);
    float GetTime() const { return m_Time; }
    // Unchecked.
    void SetTime(float time) { m_Time = time; }
    float GetMinVertexDistance() const { return m_MinVertexDistance; }
    void SetMinVertexDistance(float distance) { m_MinVertexDistance = distance; }
    bool GetAutodestruct() const { return m_Autodestruct; }
    void SetAutodestruct(bool autodestruct) { m_Autodestruct = autodestruct; }
    bool GetEmitting() const { return m_Emitting; }
    void SetEmitting(bool emitting) { m_Emitting = emitting; }

    // Records a point, growing the ring by one slot when it is full.
    void AddPoint(const Vector3f& position, float time);
    // Records a point only farther than the minimum distance from the newest one.
    void AddPosition(const Vector3f& position, float time);
    // Drops the points that expired by now; the oldest stays until the one
    // after it expired too. fromRendering: an emptied autodestructing trail
    // destroys its game object (while the world plays).
    void RemoveExpiredPoints(bool fromRendering, float now);

    int32_t GetLivePointCount() const { return m_PointCount; }
    // Live point i, oldest first.
    const TrailPoint& GetLivePoint(int32_t i) const;
    int32_t GetCapacity() const;
    bool HadLivePoints() const { return m_HadLivePoints; }
    const Vector3f& GetPointBoundsMin() const { return m_PointBoundsMin; }
    const Vector3f& GetPointBoundsMax() const { return m_PointBoundsMax; }

    // The head (current position) plus the live points; no vertices without live points.
    void ComputeGeometrySize(int32_t& pointCount, uint64_t& vertexCount) const;
    const LineDrawRecord& GetDrawRecord() const { return m_DrawRecord; }

    // The entries the geometry job draws through: the head first (factor 1,
    // or 0 when not emitting), then the live points from the newest to the
    // oldest, the oldest slid towards the next one as it expires. Writes
    // pointCount entries (live points + 1).
    void BuildPointList(const Vector3f& head, float now, Vector3f* positions, float* widthFactors) const;

    // The per-type callback of kind 5: this view's geometry jobs.
    static void PrepareGeometryJobs(BaseRenderer** renderers, int32_t count, const RendererCallbackContext& context);

    DECLARE_OBJECT_TRANSFER();

protected:
    // Entering and leaving the scene switch the recording of points.
    void AddToReflectionProbeAnchors() override;
    void RemoveFromReflectionProbeAnchors() override;

private:
    friend struct TrailRendererRoad;
    void UnsharePoints();
    void ReleaseSharedData();
    void SetRecordingInterest(bool interested);
    void RecomputePointBounds(const Vector3f& fallback);

    bool m_PointsChanged = true;
    bool m_HadLivePoints = false;
    TrailPoints* m_Points;
    int32_t m_NewestIndex = 0;
    int32_t m_OldestIndex = 0;
    int32_t m_PointCount = 0;
    Vector3f m_PointBoundsMin;
    Vector3f m_PointBoundsMax;
    LineParameters* m_Parameters;
    float m_Time = 5.0f;
    float m_MinVertexDistance = 0.1f;
    bool m_Autodestruct = false;
    bool m_Emitting = true;
    LineDrawRecord m_DrawRecord;
};
