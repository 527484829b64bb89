#pragma once
// The records that sorting and batching consume, and the batches they make: one material per
// batch, one set of per-draw shader properties per sub-batch, one draw item per record for the
// geometry job. All records of a canvas draw from one vertex and one 16-bit index buffer.
#include <cstdint>
#include "Modules/UI/CanvasElements.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/Mesh/MeshTypes.h"
#include "Runtime/Jobs/JobTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

class ShaderPropertySheet;
class SharedMeshData;

namespace UI
{
// The most vertices one sub-batch addresses with 16-bit indices.
constexpr uint32_t kMaxSubBatchVertices = 65535;

struct ElementDrawRecord
{
    int32_t materialID;
    int32_t mainTextureID;
    int32_t alphaTextureID;
    float texelSize[4];
    SharedMeshData* meshData; // one counted reference, released by the geometry job
    SubMesh subMesh;
    int32_t recordIndex;
    Matrix4x4f transform;
    CanvasRectForms rect;
    Vector3f canvasMin;
    Vector3f canvasMax;
    float color[4];
    float inheritedAlpha;
    float clipRect[4];
    uint8_t alphaOnly;
    uint8_t clipEnabled;
    uint8_t nestedCanvas;
    uint8_t flat;
    uint8_t valid;
};

struct CanvasBatch
{
    uint8_t nestedCanvas;
    int32_t materialID;
    uint32_t firstSubBatch;
    uint32_t subBatchCount;
};

struct CanvasSubBatch
{
    ShaderPropertySheet* sheet = nullptr; // counted reference
    DrawBuffersRange range{static_cast<uint32_t>(-1), 0, 0, 0, 0, 0, 0, 0};
};

struct BatchDrawItem
{
    SharedMeshData* meshData;
    uint32_t firstVertex;
    uint32_t vertexCount;
    uint32_t firstIndexByte;
    uint32_t indexCount;
    Matrix4x4f transform;
    float color[3];
    float alpha;
    uint32_t baseVertex;
    uint8_t valid;
};

// Why b cannot share a batch with a; 0 when it can (or a and b are the same record).
enum BatchBreakReason : int32_t
{
    kBatchBreakNone = 0,
    kBatchBreakNotFlat = 1,
    kBatchBreakNestedCanvas = 2,
    kBatchBreakMaterial = 4,
    kBatchBreakClipEnabled = 8,
    kBatchBreakTexture = 16,
    kBatchBreakAlphaOnly = 32,
    kBatchBreakClipRect = 64,
};
int32_t GetBatchBreakReason(const ElementDrawRecord& a, const ElementDrawRecord& b);

struct CanvasGeometryBuffers;

class BatchGenerator
{
public:
    BatchGenerator();
    ~BatchGenerator();
    BatchGenerator(const BatchGenerator&) = delete;
    BatchGenerator& operator=(const BatchGenerator&) = delete;

    // Fills the batches, the sub-batches from the used count on, the bounds and the first count items.
    void GenerateBatches(const ElementDrawRecord* sorted, BatchDrawItem* items, uint32_t count);
    // Empties the batch list and bounds and rewinds the used sub-batch count; the sheets stay for reuse.
    void ResetForUpdate();
    // Releases every sheet and frees both lists.
    void ReleaseAll();

    const dynamic_array<CanvasBatch>& GetBatches() const { return m_Batches; }
    const dynamic_array<CanvasSubBatch>& GetSubBatches() const { return m_SubBatches; }
    uint32_t GetUsedSubBatchCount() const { return m_UsedSubBatches; }
    const Vector3f& GetBoundsMin() const { return m_BoundsMin; }
    const Vector3f& GetBoundsMax() const { return m_BoundsMax; }
    // How many property sheets this generator created so far.
    uint64_t GetCreatedSheetCount() const { return m_CreatedSheets; }
    // More than one record exceeded the sub-batch vertex limit; those records were left out.
    uint32_t GetOversizedRecordCount() const { return m_OversizedRecords; }

    CanvasGeometryBuffers* m_Buffers = nullptr;
    uint32_t m_VertexChannelMask = 0;
    JobFence m_BatchFence;
    int32_t m_GeometryJobID = -1;

private:
    ShaderPropertySheet* PrepareSheet(CanvasSubBatch& subBatch, const ElementDrawRecord& record);

    dynamic_array<CanvasBatch> m_Batches;
    dynamic_array<CanvasSubBatch> m_SubBatches;
    uint32_t m_UsedSubBatches;
    Vector3f m_BoundsMin;
    Vector3f m_BoundsMax;
    uint64_t m_CreatedSheets;
    uint32_t m_OversizedRecords;
};
} // namespace UI
