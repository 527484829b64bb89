#pragma once
// The renderer (kind 6) that draws a ribbon through a list of points that
// scripts or stored data supply, in world space or in the transform's local
// space. Its parameters and positions are shared copy-on-write with the
// geometry jobs that read them (and with copies made by ShareWith); each
// rendering view prepares its vertices through the line geometry road.
#include "Runtime/Graphics/LineGeometryJobs.h"
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Vector3.h"

struct LineParameters;
struct LinePositions;
struct RendererCallbackContext;

// The vertex bytes one line may write in one view (100 MiB).
constexpr uint64_t kLineRendererMaxVertexBytes = 104857600;

class LineRenderer : public Renderer
{
public:
    LineRenderer(MemLabelId label, ObjectCreationMode mode);
    ~LineRenderer() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);
    static void InitializeClass();
    static void CleanupClass();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(int32_t mode) override;
    // No node while this view's record holds no vertices.
    int32_t AddAsRenderNode(RenderNodeQueue& queue, const RenderNodeAddContext& context) override;
    // The renderer part of a node for the batched preparation.
    void FillRenderNodeForBatch(RenderNode& node, const RenderNodeAddContext& context, bool onWorkerThread, bool withLighting)
    {
        FillRendererNode(node, context, onWorkerThread, withLighting);
    }

    const LineParameters& GetParameters() const { return *m_Parameters; }
    // The parameters unshared for a change.
    LineParameters& GetParametersForWriting();
    void SetStartWidth(float width);
    void SetEndWidth(float width);
    // A copy shares this line's parameters and positions until either changes.
    void ShareWith(const LineRenderer& other);
    bool AreParametersShared() const;
    bool ArePositionsShared() const;

    int32_t GetPositionCount() const;
    // A negative count logs and uses 0; new positions are (0, 0, 0).
    void SetPositionCount(int32_t count);
    // Out of range logs and stores nothing.
    void SetPosition(int32_t index, const Vector3f& position);
    Vector3f GetPosition(int32_t index) const;

    bool GetUseWorldSpace() const { return m_UseWorldSpace; }
    void SetUseWorldSpace(bool useWorldSpace);
    bool GetLoop() const { return m_Loop; }
    void SetLoop(bool loop) { m_Loop = loop; }

    // Points drawn (the first repeated at the end when looped) and vertices
    // written; no vertices below 2 positions.
    void ComputeGeometrySize(int32_t& pointCount, uint64_t& vertexCount) const;
    const LineDrawRecord& GetDrawRecord() const { return m_DrawRecord; }

    // The per-type callback of kind 6: this view's geometry jobs.
    static void PrepareGeometryJobs(BaseRenderer** renderers, int32_t count, const RendererCallbackContext& context);

    DECLARE_OBJECT_TRANSFER();

private:
    friend struct LineRendererRoad;
    void UnsharePositions();
    void ReleaseSharedData();

    bool m_UseWorldSpace = true;
    bool m_Loop = false;
    LineParameters* m_Parameters;
    LinePositions* m_Positions;
    LineDrawRecord m_DrawRecord;
};
