#pragma once
// The job chain that turns a canvas's elements into drawable geometry: a parallel prepare job
// making draw records, a sort job, a batch job, and a geometry job run through the device that
// writes every vertex and 16-bit index of the canvas into one vertex and one index buffer.
#include <cstdint>
#include "Modules/UI/BatchGenerator.h"
#include "Modules/UI/CanvasElements.h"
#include "Runtime/GfxDevice/GeometryJob.h"

struct BlockRange;
struct GfxBuffer;

namespace UI
{
// The vertex and index buffer pair of a canvas, held by the canvas and by each queued draw of its
// batches. The count is plain: it changes only on the main thread.
struct CanvasGeometryBuffers
{
    MemLabelId label;
    int32_t referenceCount;
    GfxBuffer* vertexBuffer;
    GfxBuffer* indexBuffer;
};
void RetainCanvasGeometryBuffers(CanvasGeometryBuffers& buffers);
// The last release deletes both device buffers and frees the pair.
void ReleaseCanvasGeometryBuffers(CanvasGeometryBuffers* buffers);

// The canvas vertex format from the additional shader channels flag.
uint32_t CanvasVertexChannelMask(int32_t channelsFlag);
uint32_t CanvasVertexStride(int32_t channelsFlag);

struct CanvasJobSettings
{
    uint8_t cullEmpty; // the root canvas is not in world space
    float sortingSize; // the root's normalized sorting bucket size
    int32_t canvasCellSize;
    int32_t channelsFlag;
};

// Keeps the canvas's buffers while only it holds them and they fit the format and totals.
void EnsureCanvasGeometryBuffers(BatchGenerator& generator, uint32_t vertexTotal, uint32_t indexTotal, int32_t channelsFlag);
// The canvas passes element count 0 when its inherited group alpha is not above 0.
void ScheduleCanvasJobs(BatchGenerator& generator, uint32_t elementCount, const CanvasElement* elements, uint32_t vertexTotal,
                        uint32_t indexTotal, const CanvasJobSettings& settings);
// Waits for the batch job and the geometry job of the canvas's last update.
void WaitForCanvasJobs(BatchGenerator& generator);
// How the prepare job splits the elements among the workers: at least 1024
// elements a block (all of them in one when fewer), at most 16 blocks.
int32_t SplitCanvasPrepareBlocks(BlockRange* ranges, uint32_t elementCount, int32_t workerCount);
// Waits for the jobs, releases the sheets and the buffers: the canvas has no batches.
void ReleaseCanvasBatches(BatchGenerator& generator);

// The materials a prepare block has found live: each lookup reads the object
// map under its lock, and a canvas's elements share a few materials.
class CanvasMaterialLookup
{
public:
    // The object of the id is loaded and a material.
    bool IsLiveMaterial(int32_t instanceID);

private:
    static constexpr uint32_t kSlots = 16;
    int32_t m_IDs[kSlots] = {};
    bool m_Live[kSlots] = {};
};

// A record for slot k of the element; invalid when the slot draws nothing.
// Materials are looked up through the block's lookup when one is given.
bool PrepareElementDrawRecord(const CanvasElement& element, int32_t slot, bool cullEmpty, ElementDrawRecord& record,
                              CanvasMaterialLookup* materials = nullptr);
// Every vertex colour transparent: byte alpha 0, or float alpha at most 0.001.
bool IsMeshFullyTransparent(const SharedMeshData& mesh);

// What the geometry writer reads: the sorted draw items, the format and where to write.
struct CanvasGeometryWrite
{
    const BatchDrawItem* items;
    uint32_t itemCount;
    uint8_t linear;
    int32_t channelsFlag;
    uint32_t stride;
    void* vertices; // null when the map failed
    uint32_t vertexBytes;
    void* indices;
    uint32_t indexBytes;
};
// Writes the vertices and indices of the valid items; writes nothing when either pointer is null.
void WriteCanvasGeometry(const CanvasGeometryWrite& write);
} // namespace UI
