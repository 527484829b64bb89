/*
 * Turns a sorted run of element records into batches, sub-batches and one draw item per record.
 * GenerateBatches opens a batch for a run of equal materialID, or for a single nested canvas, and
 * splits it where JoinsSubBatch or the vertex limit ends a sub-batch. PrepareSheet then fills the
 * shader properties from the record that started the sub-batch. Results are appended behind
 * m_UsedSubBatches while vertex and index totals restart at zero, so ResetForUpdate has to come
 * before each new pass. Sheets outlive a pass and are reused by position until ReleaseAll.
 */
#include "Modules/UI/BatchGenerator.h"
#include <algorithm>
#include <cmath>
#include <cstdio>
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Utilities/LogAssert.h"

namespace UI
{
namespace
{
const char kBatchGeneratorSourceFile[] = "Modules/UI/BatchGenerator";
constexpr float kClipRectTolerance = 1e-6f;
// Keep this equal to the number of properties PrepareSheet sets, since it is the amount reserved
// in the sheet.
constexpr int32_t kSubBatchPropertyCount = 6;

struct SubBatchPropertyIDs
{
    ShaderPropertyID mainTex = PropertyIDFromName("_MainTex");
    ShaderPropertyID mainTexTexelSize = PropertyIDFromName("_MainTex_TexelSize");
    ShaderPropertyID alphaTex = PropertyIDFromName("_AlphaTex");
    ShaderPropertyID textureSampleAdd = PropertyIDFromName("_TextureSampleAdd");
    ShaderPropertyID useClipRect = PropertyIDFromName("_UseClipRect");
    ShaderPropertyID clipRect = PropertyIDFromName("_ClipRect");
};

// The ids are looked up on the first call, not during static initialization, and are then shared
// by all generators.
const SubBatchPropertyIDs& GetSubBatchPropertyIDs()
{
    static const SubBatchPropertyIDs ids;
    return ids;
}

bool ClipRectsMatch(const float* a, const float* b)
{
    for (int32_t i = 0; i < 4; ++i)
    {
        // The tolerance is absolute and applies to each component: 0.5 against 0.501 differs by
        // 0.001 and counts as a mismatch.
        if (std::fabs(a[i] - b[i]) > kClipRectTolerance)
            return false;
    }
    return true;
}

// Whether s may join the sub-batch that q started.
bool JoinsSubBatch(const ElementDrawRecord& q, const ElementDrawRecord& s)
{
    // s is compared with the record that started the sub-batch, not with its neighbour, so tiny
    // clip differences cannot add up along a run. The sheet is filled from q alone.
    if (s.nestedCanvas || s.materialID != q.materialID || s.clipEnabled != q.clipEnabled || s.mainTextureID != q.mainTextureID ||
        s.alphaOnly != q.alphaOnly)
        return false;
    // clipEnabled is already known to be equal here, so testing q covers both. Without clipping
    // the rectangles do not matter.
    return !q.clipEnabled || ClipRectsMatch(q.clipRect, s.clipRect);
}

void WarnOversizedRecord(const ElementDrawRecord& record)
{
    char message[256];
    snprintf(message, sizeof(message),
             "A UI element with %u vertices in one sub-mesh is left out: a canvas draws at most %u vertices in one sub-batch.",
             record.subMesh.vertexCount, kMaxSubBatchVertices);
    SubmitLogEntry(MakeLogEntry(message, kLogModeWarningWithFileLine, kBatchGeneratorSourceFile, __LINE__));
}
} // namespace

// The first mismatch in this fixed order is returned, never a combined mask: if both material and
// texture differ, the result is 4, not 20. Flatness and nesting are tested on b only, so swapping
// the arguments can change the answer.
int32_t GetBatchBreakReason(const ElementDrawRecord& a, const ElementDrawRecord& b)
{
    if (&a == &b || a.recordIndex == b.recordIndex)
        return kBatchBreakNone;
    if (!b.flat)
        return kBatchBreakNotFlat;
    if (b.nestedCanvas)
        return kBatchBreakNestedCanvas;
    if (a.materialID != b.materialID)
        return kBatchBreakMaterial;
    if (a.clipEnabled != b.clipEnabled)
        return kBatchBreakClipEnabled;
    if (a.mainTextureID != b.mainTextureID)
        return kBatchBreakTexture;
    if (a.alphaOnly != b.alphaOnly)
        return kBatchBreakAlphaOnly;
    if (a.clipEnabled && b.clipEnabled && !ClipRectsMatch(a.clipRect, b.clipRect))
        return kBatchBreakClipRect;
    return kBatchBreakNone;
}

BatchGenerator::BatchGenerator()
    : m_Batches(kMemRenderer), m_SubBatches(kMemRenderer), m_UsedSubBatches(0), m_BoundsMin(INFINITY, INFINITY, INFINITY),
      m_BoundsMax(-INFINITY, -INFINITY, -INFINITY), m_CreatedSheets(0), m_OversizedRecords(0)
{
}

BatchGenerator::~BatchGenerator()
{
    ReleaseAll();
}

// m_SubBatches keeps its length, so the next pass refills its slots, sheets included, from index
// 0.
void BatchGenerator::ResetForUpdate()
{
    m_Batches.clear();
    m_UsedSubBatches = 0;
    m_BoundsMin = Vector3f(INFINITY, INFINITY, INFINITY);
    m_BoundsMax = Vector3f(-INFINITY, -INFINITY, -INFINITY);
}

void BatchGenerator::ReleaseAll()
{
    for (CanvasSubBatch& subBatch : m_SubBatches)
    {
        // CanvasSubBatch holds a raw pointer and drops no reference by itself, so this must happen
        // before the list is cleared.
        if (subBatch.sheet)
            subBatch.sheet->Release();
        subBatch.sheet = nullptr;
    }
    m_SubBatches.clear();
    m_Batches.clear();
    m_UsedSubBatches = 0;
    m_VertexChannelMask = 0;
}

ShaderPropertySheet* BatchGenerator::PrepareSheet(CanvasSubBatch& subBatch, const ElementDrawRecord& record)
{
    if (subBatch.sheet && subBatch.sheet->GetReferenceCount() > 1)
    {
        // Still read by a pending draw: leave it to that draw and start a new one.
        subBatch.sheet->Release();
        subBatch.sheet = nullptr;
    }
    if (!subBatch.sheet)
    {
        subBatch.sheet = ShaderPropertySheet::CreateShared(kMemRenderer);
        ++m_CreatedSheets;
    }
    // From here on the sheet is either new or referenced by this slot alone, so refilling it
    // cannot change what a pending draw reads.
    ShaderPropertySheet& sheet = *subBatch.sheet;
    const SubBatchPropertyIDs& ids = GetSubBatchPropertyIDs();
    sheet.Clear(true);
    sheet.Reserve(kSubBatchPropertyCount);
    sheet.SetTexture(ids.mainTex, record.mainTextureID, kTexDim2D);
    sheet.SetVector(ids.mainTexTexelSize, Vector4f(record.texelSize[0], record.texelSize[1], record.texelSize[2], record.texelSize[3]));
    sheet.SetTexture(ids.alphaTex, record.alphaTextureID, kTexDim2D);
    // Yields (1, 1, 1, 0) for alpha-only records and all zeros for the others; alpha never gets an
    // offset.
    const float add = record.alphaOnly ? 1.0f : 0.0f;
    sheet.SetVector(ids.textureSampleAdd, Vector4f(add, add, add, 0.0f));
    sheet.SetFloat(ids.useClipRect, record.clipEnabled ? 1.0f : 0.0f);
    // The record stores x, y, width and height, the property takes two corners: (10, 20, 100, 50)
    // becomes (10, 20, 110, 70). Unclipped records get an unbounded rectangle, which also replaces
    // any older value.
    if (record.clipEnabled)
        sheet.SetVector(ids.clipRect, Vector4f(record.clipRect[0], record.clipRect[1], record.clipRect[0] + record.clipRect[2],
                                               record.clipRect[1] + record.clipRect[3]));
    else
        sheet.SetVector(ids.clipRect, Vector4f(-INFINITY, -INFINITY, INFINITY, INFINITY));
    return subBatch.sheet;
}

void BatchGenerator::GenerateBatches(const ElementDrawRecord* sorted, BatchDrawItem* items, uint32_t count)
{
    const bool linear = GetActiveColorSpace() == 1;
    uint32_t vertices = 0;
    uint32_t indices = 0;
    Vector3f boundsMin(INFINITY, INFINITY, INFINITY);
    Vector3f boundsMax(-INFINITY, -INFINITY, -INFINITY);
    dynamic_array<const SharedMeshData*> warnedMeshes(kMemTempJobAlloc);
    uint32_t p = 0;
    while (p < count)
    {
        // subBatchCount is filled in once the run has ended. For a nested canvas it stays 0, so
        // that batch only marks a position in the order.
        m_Batches.push_back(CanvasBatch{0, 0, m_UsedSubBatches, 0});
        CanvasBatch& batch = m_Batches.back();
        if (sorted[p].nestedCanvas)
        {
            batch.nestedCanvas = 1;
            items[p].valid = 0;
            ++p;
            continue;
        }
        batch.materialID = sorted[p].materialID;
        uint32_t q = p;
        while (q < count && !sorted[q].nestedCanvas && sorted[q].materialID == batch.materialID)
        {
            // Grow the list before taking the reference below, because push_back may move the
            // storage.
            if (m_UsedSubBatches == m_SubBatches.size())
                m_SubBatches.push_back(CanvasSubBatch());
            CanvasSubBatch& subBatch = m_SubBatches[m_UsedSubBatches];
            PrepareSheet(subBatch, sorted[q]);
            DrawBuffersRange& range = subBatch.range;
            range = DrawBuffersRange();
            range.topology = kPrimitiveTriangles;
            // An index takes two bytes. After a sub-batch of 4 vertices and 6 indices the next one
            // starts at byte 12 with base vertex 4, so its 16-bit indices count from its own first
            // vertex.
            range.firstIndexByte = 2 * indices;
            range.baseVertex = vertices;
            uint32_t k = 0;
            uint32_t s = q;
            // The record at q is always consumed: it is skipped as invalid or oversized, or it
            // fits because k is still 0. That guarantees progress for the outer loops. If all
            // records are skipped, the sub-batch remains with zero counts.
            for (; s < count; ++s)
            {
                const ElementDrawRecord& record = sorted[s];
                if (s > q && !JoinsSubBatch(sorted[q], record))
                    break;
                BatchDrawItem& item = items[s];
                // Cleared first, so a record skipped below cannot leave a stale item marked valid.
                item.valid = 0;
                if (!record.valid)
                    continue;
                const uint32_t recordVertices = record.subMesh.vertexCount;
                if (recordVertices > kMaxSubBatchVertices)
                {
                    // No sub-batch can hold it: left out, once reported per mesh.
                    ++m_OversizedRecords;
                    // The list lasts for one call, so a mesh that is still too large is reported
                    // again in the next pass.
                    if (std::find(warnedMeshes.begin(), warnedMeshes.end(), record.meshData) == warnedMeshes.end())
                    {
                        warnedMeshes.push_back(record.meshData);
                        WarnOversizedRecord(record);
                    }
                    continue;
                }
                // The record is not dropped but starts the next sub-batch. With k at 65000, 600
                // more vertices would make 65600, over the limit of 65535.
                if (k + recordVertices > kMaxSubBatchVertices)
                    break;
                item.meshData = record.meshData;
                item.firstVertex = record.subMesh.firstVertex;
                item.vertexCount = recordVertices;
                item.firstIndexByte = record.subMesh.firstByte;
                item.indexCount = record.subMesh.indexCount;
                item.transform = record.transform;
                for (int32_t c = 0; c < 3; ++c)
                    item.color[c] = linear ? GammaToLinearSpace(record.color[c]) : record.color[c];
                // Alpha skips the color space conversion: 0.5 with an inherited alpha of 0.5 gives
                // 0.25.
                item.alpha = record.color[3] * record.inheritedAlpha;
                item.baseVertex = range.baseVertex;
                item.valid = 1;
                vertices += recordVertices;
                indices += record.subMesh.indexCount;
                k += recordVertices;
                boundsMin = Vector3f(std::min(boundsMin.x, record.canvasMin.x), std::min(boundsMin.y, record.canvasMin.y),
                                     std::min(boundsMin.z, record.canvasMin.z));
                boundsMax = Vector3f(std::max(boundsMax.x, record.canvasMax.x), std::max(boundsMax.y, record.canvasMax.y),
                                     std::max(boundsMax.z, record.canvasMax.z));
            }
            range.indexCount = indices - range.firstIndexByte / 2;
            range.vertexCount = vertices - range.baseVertex;
            ++m_UsedSubBatches;
            q = s;
        }
        m_Batches.back().subBatchCount = m_UsedSubBatches - m_Batches.back().firstSubBatch;
        p = q;
    }
    // With no accepted record these stay inverted, minimum above maximum, which stands for empty
    // bounds.
    m_BoundsMin = boundsMin;
    m_BoundsMax = boundsMax;
}
} // namespace UI
