/*
 * Draws sprites from their draw records: instanced from the render data's own buffers, merged into
 * shared world-space geometry, or singly through the node's callback. DrawSpriteBatch picks the
 * way, and for merging cuts the records into groups that agree in mask, channels and formats. A
 * group is gathered into one block, planned into chunks and written by geometry jobs. The gathered
 * block is counted: the draw and its chunks hold it, and with it the geometry references, so jobs
 * may outlast the draw call. Merged and single draws bake tint and flips into the vertices.
 */
#include "Runtime/2D/Renderer/SpriteRendererJobs.h"
#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/DeviceColor.h"
#include "Runtime/Graphics/RenderNodeDrawHelpers.h"
#include "Runtime/Graphics/BatchRendering.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/Mesh/BatchedVertexTransform.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/MeshDrawInfo.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/2D/Renderer/SpriteRenderer.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Core/ActiveColorSpace.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

namespace
{
const char kSpriteJobsSource[] = "Runtime/2D/Renderer/SpriteRendererJobs";
constexpr uint32_t kSpriteOtherChannelFirst = 3;
constexpr uint32_t kSpriteOtherChannelLast = 11;
// Bits 3 to 11: (1 << 12) - 1 is 0xFFF, and clearing the three low bits leaves 0xFF8.
constexpr uint32_t kSpriteOtherChannelsMask = ((1u << (kSpriteOtherChannelLast + 1)) - 1) & ~((1u << kSpriteOtherChannelFirst) - 1);
constexpr uint32_t kSpriteSkinChannels = (1u << kShaderChannelBlendWeights) | (1u << kShaderChannelBlendIndices);
// How many sprites ahead a batched draw asks for the draw records it reads.
constexpr uint32_t kSpriteGatherLookAhead = 8;

// The cast is unchecked, so the node must be a sprite's. The result is null when the node has no
// draw record, for instance when none was attached.
const SpriteDrawRecord* SpriteRecordOf(const RenderNode& node)
{
    return static_cast<const SpriteDrawRecord*>(node.customData);
}

uint32_t SpriteIndexCount(const SharedMeshData& geometry)
{
    // The buffer is held in bytes and sprite indices are 16-bit: 12 bytes are 6 indices, the two
    // triangles of a quad.
    return uint32_t(geometry.GetIndexBuffer().size() / sizeof(uint16_t));
}

// Where one sprite's vertices come from: the interleaved stream 0 and the
// requested channels of 3 to 11 as one run of bytes per vertex.
struct SpriteSourceLayout
{
    uint32_t otherOffset = 0;
    uint32_t otherSize = 0;
    uint32_t otherStride = 0;
    uint32_t positionStride = 0;
};

// The run begins at the lowest requested channel the geometry has; the sizes of the later ones are
// added to it. They must therefore follow one another in that channel's stream without a gap. A
// 4-byte colour followed by two 4-byte floats gives otherSize 12. If none is present otherSize
// stays 0, which the callers turn into a null source pointer.
SpriteSourceLayout MakeSpriteSourceLayout(const SharedMeshData& geometry, uint32_t otherMask)
{
    SpriteSourceLayout layout;
    const VertexData& data = geometry.GetVertexData();
    layout.positionStride = data.GetStream(0).stride;
    bool first = true;
    for (uint32_t c = kSpriteOtherChannelFirst; c <= kSpriteOtherChannelLast; ++c)
    {
        if (!(otherMask & (1u << c)) || !data.HasChannel(int(c)))
            continue;
        const ChannelInfo& channel = data.GetChannel(int(c));
        // Counted from the start of the whole vertex data, not of the stream, because the callers
        // add it to GetDataPointer().
        const uint32_t offset = data.GetStream(channel.stream).offset + channel.offset;
        if (first)
        {
            layout.otherOffset = offset;
            layout.otherStride = data.GetStream(channel.stream).stride;
            first = false;
        }
        // The low four bits of the dimension are the component count; the higher bits must not
        // enter the size.
        layout.otherSize += GetVertexFormatSize(channel.format) * (channel.dimension & 0xF);
    }
    return layout;
}

// The transform flags of a sprite draw: what the output adds to the geometry's channels, the flips.
uint32_t SpriteTransformFlags(uint32_t geometryChannels, uint32_t addedChannels, bool flipX, bool flipY, bool single)
{
    uint32_t flags = kBatchedNegateGeneratedAxes;
    if (single && (geometryChannels & (1u << kShaderChannelNormal)))
        flags |= kBatchedTransformNormal;
    if (single && (geometryChannels & (1u << kShaderChannelTangent)))
        flags |= kBatchedTransformTangent | ((geometryChannels & (1u << kShaderChannelNormal)) ? uint32_t(kBatchedSourceHasNormal) : 0u);
    if (addedChannels & (1u << kShaderChannelNormal))
        flags |= kBatchedGenerateNormal;
    if (addedChannels & (1u << kShaderChannelColor))
        flags |= kBatchedWriteColor;
    if (single && (addedChannels & (1u << kShaderChannelTexCoord0)))
        flags |= kBatchedAppendZeroPair;
    if (addedChannels & (1u << kShaderChannelTangent))
        flags |= kBatchedGenerateTangent;
    // A single draw passes its flips here. A batched draw passes false for both, since its sprites
    // may differ, and GatherSpriteBlock adds the mirror bits for each sprite.
    if (flipX)
        flags |= kBatchedMirrorX;
    if (flipY)
        flags |= kBatchedMirrorY;
    return flags;
}

// Output layout of a sprite draw: the geometry's channels of the request
// (all of them for a single draw), then the defaults the shader needs.
struct SpriteOutputLayout
{
    VertexChannelsInfo channels{};
    uint32_t stride = 0;
    uint32_t geometryChannels = 0;
    uint32_t addedChannels = 0;
};

// With geometry channels 0x19 and a request of 0x08, a batched layout takes 0x09: the requested
// channel, plus channel 0, which is kept even when not asked for. A single draw takes the full
// 0x19. Requested channels the geometry lacks come from GetDefaultChannelsToAdd, and the stride
// covers both sets.
SpriteOutputLayout MakeSpriteOutputLayout(const SharedMeshData& geometry, uint32_t requestMask, bool single)
{
    SpriteOutputLayout layout;
    // Blend weights and indices are left out of the output, whether requested or not by a single
    // draw.
    const uint32_t available = geometry.GetVertexData().GetChannelMask() & ~kSpriteSkinChannels;
    layout.geometryChannels = single ? available : (available & (requestMask | 1u));
    layout.addedChannels = GetDefaultChannelsToAdd(requestMask, available);
    layout.stride = BuildSingleStreamLayoutWithFormats(layout.channels, geometry.GetVertexData().GetChannelFormats(), layout.geometryChannels,
                                                       layout.addedChannels, 0);
    return layout;
}

struct SpriteNeutralProperties
{
    ShaderPropertyID rendererColor;
    ShaderPropertyID flip;
};

const SpriteNeutralProperties& GetSpriteNeutralProperties()
{
    // A function-local static: the two names are looked up on the first call and the ids reused
    // afterwards.
    static const SpriteNeutralProperties names{PropertyIDFromName("_RendererColor"), PropertyIDFromName("_Flip")};
    return names;
}

// The tint and flips are baked into the vertices: the shader sees neutral values.
void ApplySpriteNeutralProperties(GfxDevice& device)
{
    const SpriteNeutralProperties& names = GetSpriteNeutralProperties();
    ShaderPropertySheet sheet(kMemTempAlloc);
    sheet.Reserve(2);
    // White and unit flips change nothing when multiplied in, so a shader using them neither tints
    // nor mirrors a second time.
    sheet.SetVector(names.rendererColor, Vector4f(1, 1, 1, 1));
    sheet.SetVector(names.flip, Vector4f(1, 1, 0, 0));
    device.SetInstanceProperties(sheet);
}

void ApplySpriteNodeProperties(GfxDevice& device, const RenderNode& node, const SpriteDrawRecord& record, int32_t materialIndex)
{
    if (record.secondaryTextures)
        device.SetInstanceProperties(*record.secondaryTextures);
    ApplyRenderNodeSubMeshData(device, node, materialIndex);
}

void ApplySpriteMaskStencil(GfxDevice& device, int32_t interaction)
{
    if (interaction == kSpriteMaskInteractionNone)
        return;
    if (const CachedStencilState* state = GetSpriteMaskStencilState(interaction))
        SetStencilStateWithRefOne(device, state);
}

// An instanced sprite draws its geometry's first sub-mesh from the render
// data's own buffers, with default streams for requested channels it lacks.
bool SetUpSpriteInstance(void* context, const RenderNode& node, int32_t, uint32_t channelMask, MeshDrawInfo& out)
{
    GfxDevice& device = *static_cast<GfxDevice*>(context);
    const SpriteDrawRecord* record = SpriteRecordOf(node);
    // False tells the instancer that there is nothing to draw for this node. These checks come
    // before out is touched, and the code below dereferences the format and counts on at least one
    // vertex buffer.
    if (!record || !record->geometry || !record->vertexFormat || !record->indexBuffer || record->vertexBufferCount == 0)
        return false;
    const SharedMeshData& geometry = *record->geometry;
    const uint32_t vertexCount = geometry.GetVertexCount();
    if (vertexCount == 0 || geometry.GetSubMeshes().empty())
        return false;
    const SubMesh& piece = geometry.GetSubMeshes()[0];
    out = MeshDrawInfo();
    out.topology = piece.topology;
    out.firstIndexByte = piece.firstByte;
    out.indexCount = piece.indexCount;
    out.baseVertex = int32_t(piece.baseVertex);
    out.firstVertex = piece.firstVertex;
    out.vertexCount = piece.vertexCount;
    out.indexBuffer = record->indexBuffer;
    out.indexSize = 2;
    // Clamped to the size of the stream arrays in MeshDrawInfo, which the loop below fills by
    // index.
    const uint32_t streams = std::min<uint32_t>(record->vertexBufferCount, kMeshDrawMaxStreams);
    for (uint32_t s = 0; s < streams; ++s)
    {
        out.streams[s] = record->vertexBuffers[s];
        // A missing buffer gets stride 0, so its null entry is not dereferenced.
        out.strides[s] = record->vertexBuffers[s] ? int32_t(record->vertexBuffers[s]->desc.stride) : 0;
    }
    // Must be set before the defaults are added: AddDefaultVertexStreams receives this count
    // together with the arrays and places its streams after the geometry's own.
    out.streamCount = int32_t(streams);
    const VertexFormat& format = *record->vertexFormat;
    AddDefaultVertexStreams(device, out.streams, out.strides, out.streamCount, vertexCount, channelMask, format.GetAvailableChannels(), false);
    out.declaration = GetImmediateVertexDeclaration(format.GetChannels(), device, channelMask, format.GetStreamCount(), false);
    return true;
}

// Several arrays in one temporary block, each 16-byte aligned: Add gives
// an array's offset, size the block's bytes so far.
struct SpriteBlockLayout
{
    size_t size = 0;

    // Rounds the running size up to the next multiple of 16 before placing the array: with 20
    // bytes used, an array of 8 bytes goes at 32 and the size becomes 40. The first Add returns 0,
    // so the header struct sits at the start of the block and its pointer can be used to free the
    // whole block.
    size_t Add(size_t bytes)
    {
        const size_t at = (size + 15) & ~size_t(15);
        size = at + bytes;
        return at;
    }
};

uint8_t* AllocateSpriteBlock(const SpriteBlockLayout& layout)
{
    return static_cast<uint8_t*>(AllocateMemory(layout.size, 16, kMemTempJobAlloc, 0, kSpriteJobsSource, __LINE__));
}

uint32_t PackSpriteColorInSpace(const ColorRGBAf& color, bool linear)
{
    // The colour space is a parameter so that gathering jobs can use a value read beforehand.
    // Copying the bytes keeps the device colour's memory order, where shifting components together
    // would depend on endianness.
    const ColorRGBA device = ToDeviceColor(color, linear ? 1 : 0);
    uint32_t packed;
    std::memcpy(&packed, &device, sizeof(packed));
    return packed;
}

// Neighbouring sprites mostly share their tint: the last packing is kept.
struct SpriteColorPacker
{
    bool linear;
    // Needed for the first sprite: last starts as all zeros, so a fully zero colour would
    // otherwise match it and return a value that was not packed.
    bool valid = false;
    ColorRGBAf last{0, 0, 0, 0};
    uint32_t packed = 0;

    uint32_t Pack(const ColorRGBAf& color)
    {
        // The comparison is bitwise. Equal-looking values with different bits, such as 0 and -0,
        // just cause another packing, and a NaN with the same bits reuses the last one.
        if (!valid || std::memcmp(&color, &last, sizeof(color)) != 0)
        {
            packed = PackSpriteColorInSpace(color, linear);
            last = color;
            valid = true;
        }
        return packed;
    }
};

// What a batched draw takes of one sprite's node and draw record.
struct SpriteGatheredSprite
{
    Matrix4x4f world;
    uint64_t flagWord;
    SharedMeshData* geometry;
};

// Sprites one gathering job takes; a multiple of 64, so that each job owns
// whole words of the reference bits.
constexpr uint32_t kSpriteGatherBlock = 256;

// The sprites of one batched draw, gathered by jobs into one block that its
// chunks' jobs read; the last user releases the references and the block.
struct SpriteGatheredBatch
{
    // Starts at 1 for the draw itself; NewSpriteGeometryChunk adds one per chunk. The draw's own
    // use keeps the block alive while chunks are still being created, even if earlier ones have
    // already finished.
    std::atomic<uint32_t> users{1};
    uint32_t count = 0;
    SpriteGatheredSprite* sprites = nullptr;
    uint32_t* vertexCounts = nullptr;
    uint32_t* indexCounts = nullptr;
    // Bit s % 64 of word s / 64: sprite s holds a reference on its geometry
    // (the first of each run sharing one geometry within a gathering job).
    uint64_t* referenced = nullptr;
    // Read while gathering only.
    const RenderNode* nodes = nullptr;
    const InstanceRecord* records = nullptr;
    uint32_t baseFlags = 0;
    bool linear = false;
};

// Places the struct and its four arrays in one block, so a single free returns them together. The
// sprites and counts are left uninitialised, as gathering fills an entry for each sprite. Returns
// null if the block cannot be allocated.
SpriteGatheredBatch* NewSpriteGatheredBatch(uint32_t count)
{
    // One bit per sprite, rounded up to whole words: 300 sprites need (300 + 63) / 64 = 5 words.
    const size_t words = (size_t(count) + 63) / 64;
    SpriteBlockLayout layout;
    layout.Add(sizeof(SpriteGatheredBatch));
    const size_t spritesAt = layout.Add(sizeof(SpriteGatheredSprite) * count);
    const size_t vertexCountsAt = layout.Add(sizeof(uint32_t) * count);
    const size_t indexCountsAt = layout.Add(sizeof(uint32_t) * count);
    const size_t referencedAt = layout.Add(sizeof(uint64_t) * words);
    uint8_t* block = AllocateSpriteBlock(layout);
    if (!block)
        return nullptr;
    SpriteGatheredBatch* batch = new (block) SpriteGatheredBatch();
    batch->count = count;
    batch->sprites = reinterpret_cast<SpriteGatheredSprite*>(block + spritesAt);
    batch->vertexCounts = reinterpret_cast<uint32_t*>(block + vertexCountsAt);
    batch->indexCounts = reinterpret_cast<uint32_t*>(block + indexCountsAt);
    batch->referenced = reinterpret_cast<uint64_t*>(block + referencedAt);
    // Gathering sets bits with OR and the release visits whole words, so stray bits here would
    // release geometry that was not retained.
    std::memset(batch->referenced, 0, sizeof(uint64_t) * words);
    return batch;
}

void ReleaseSpriteGatheredBatch(SpriteGatheredBatch* batch)
{
    // fetch_sub gives the count before the subtraction, so 1 marks the last user. The
    // acquire-release order makes the other users' reads of the sprites complete before the
    // references are dropped.
    if (batch->users.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    const uint32_t words = (batch->count + 63) / 64;
    for (uint32_t w = 0; w < words; ++w)
    {
        // bits & (bits - 1) clears the lowest set bit, so the loop runs once per held reference.
        // Bit 6 of word 1 releases the geometry of sprite 1 * 64 + 6 = 70.
        for (uint64_t bits = batch->referenced[w]; bits != 0; bits &= bits - 1)
            batch->sprites[w * 64 + uint32_t(std::countr_zero(bits))].geometry->Release();
    }
    batch->~SpriteGatheredBatch();
    FreeMemory(batch, kMemTempJobAlloc);
}

// One gathering job: its sprites' matrices, flag words, geometry and counts.
void GatherSpriteBlock(void* userData, uint32_t block)
{
    // Jobs share the batch but write separate ranges of its arrays, so no locking is needed. With
    // 600 sprites, block 1 takes 256 to 511 and block 2 takes 512 to 599. Draw records and
    // geometry are dereferenced unchecked: the grouping has already rejected nodes without them.
    SpriteGatheredBatch& batch = *static_cast<SpriteGatheredBatch*>(userData);
    const RenderNode* nodes = batch.nodes;
    const InstanceRecord* records = batch.records;
    const uint32_t first = block * kSpriteGatherBlock;
    const uint32_t end = std::min(batch.count, first + kSpriteGatherBlock);
    SpriteColorPacker colors{batch.linear};
    // Remembers the geometry of the current run. It is local to the job, so a run crossing a block
    // border is retained once in each block.
    const SharedMeshData* referenced = nullptr;
    for (uint32_t i = first; i < end; ++i)
    {
        // Nodes and their draw records are far apart: both are asked for
        // ahead, the record once its node's pointer to it has arrived.
        if (i + 2 * kSpriteGatherLookAhead < end)
        {
            const RenderNode& later = nodes[records[i + 2 * kSpriteGatherLookAhead].NodeIndex()];
            __builtin_prefetch(&later.worldMatrix);
            __builtin_prefetch(&later.customData);
        }
        // Reads customData from a node whose prefetch was issued eight sprites earlier, when it
        // was 16 ahead.
        if (i + kSpriteGatherLookAhead < end)
            __builtin_prefetch(nodes[records[i + kSpriteGatherLookAhead].NodeIndex()].customData);
        const RenderNode& node = nodes[records[i].NodeIndex()];
        const SpriteDrawRecord& draw = *SpriteRecordOf(node);
        SharedMeshData* geometry = draw.geometry;
        batch.vertexCounts[i] = geometry->GetVertexCount();
        batch.indexCounts[i] = SpriteIndexCount(*geometry);
        SpriteGatheredSprite& sprite = batch.sprites[i];
        const uint32_t flags =
            batch.baseFlags | (draw.flipX ? uint32_t(kBatchedMirrorX) : 0u) | (draw.flipY ? uint32_t(kBatchedMirrorY) : 0u);
        sprite.flagWord = MakeBatchedTransformFlags(flags, colors.Pack(draw.color));
        sprite.world = node.worldMatrix;
        sprite.geometry = geometry;
        // For geometries A A B A the first, third and fourth sprites take a reference, giving bits
        // 0xD. A is retained twice and, as the release follows the same bits, released twice.
        // Comparing with the previous one is enough; no set of known geometries is kept.
        if (geometry != referenced)
        {
            geometry->Retain();
            batch.referenced[i / 64] |= uint64_t(1) << (i % 64);
            referenced = geometry;
        }
    }
}

// One geometry job: up to 64 consecutive gathered sprites written one after
// another; the sprites of a batch share one source layout.
struct SpriteGeometryJobRecord
{
    SpriteSourceLayout layout;
    uint32_t firstSprite;
    uint32_t entryCount;
    uint32_t baseVertex;
    uint32_t vertexStride;
};

// The user data of one chunk's jobs (items first, as the device reads it).
struct SpriteGeometryChunk
{
    GeometryJobItems header;
    SpriteGeometryJobRecord* records = nullptr;
    uint32_t recordCount = 0;
    SpriteGatheredBatch* batch = nullptr;
};

// Writes one output item from its record. The record's sprites are laid end to end, and the three
// cursors (indices, vertices, base vertex) must advance by the sprite's own counts, the same ones
// the plan added up to size the item.
void RunSpriteGeometryJob(void* userData, uint32_t index)
{
    SpriteGeometryChunk& chunk = *static_cast<SpriteGeometryChunk*>(userData);
    const GeometryJobItem& output = chunk.header.items[index];
    const SpriteGeometryJobRecord& record = chunk.records[index];
    // Without both output buffers the job writes nothing. The chunk is still released by its own
    // callback, not here.
    if (!output.vertexData || !output.indexData)
        return;
    uint8_t* vertices = static_cast<uint8_t*>(output.vertexData);
    uint16_t* indices = static_cast<uint16_t*>(output.indexData);
    const SpriteSourceLayout& layout = record.layout;
    const SpriteGatheredSprite* sprites = chunk.batch->sprites + record.firstSprite;
    uint32_t baseVertex = record.baseVertex;
    for (uint32_t i = 0; i < record.entryCount; ++i)
    {
        const SpriteGatheredSprite& sprite = sprites[i];
        const SharedMeshData& geometry = *sprite.geometry;
        const uint16_t* source = reinterpret_cast<const uint16_t*>(geometry.GetIndexBuffer().data());
        const uint32_t indexCount = SpriteIndexCount(geometry);
        // Sprite indices count from the sprite's first vertex, merged ones from the chunk's: with
        // baseVertex 8 the indices 0, 1, 2 become 8, 9, 10. The sum has to fit in 16 bits, which
        // is what the group's vertex limit must provide for.
        for (uint32_t k = 0; k < indexCount; ++k)
            indices[k] = uint16_t(source[k] + baseVertex);
        const uint8_t* data = geometry.GetVertexData().GetDataPointer();
        const uint32_t vertexCount = geometry.GetVertexCount();
        // The sprite's world matrix is applied here, which is why the merged draw itself uses the
        // identity. The flag word carries both the transform flags and the packed tint.
        TransformVerticesForBatching(vertices, sprite.world, vertexCount, data, layout.positionStride,
                                     layout.otherSize ? data + layout.otherOffset : nullptr, layout.otherStride, layout.otherSize,
                                     sprite.flagWord);
        indices += indexCount;
        vertices += size_t(vertexCount) * record.vertexStride;
        baseVertex += vertexCount;
    }
}

// After every job of the chunk: the block goes, and the batch's sprites
// with the geometry they read once no chunk uses them.
void ReleaseSpriteGeometryChunk(void* userData)
{
    SpriteGeometryChunk* chunk = static_cast<SpriteGeometryChunk*>(userData);
    // Read before the free, since the pointer is stored in the block being freed.
    SpriteGatheredBatch* batch = chunk->batch;
    FreeMemory(chunk, kMemTempJobAlloc);
    ReleaseSpriteGatheredBatch(batch);
}

// recordCount is the room reserved, an upper bound; DrawSpriteGeometryChunk lowers it to the
// number the plan used. The new chunk becomes a user of the batch, given back in
// ReleaseSpriteGeometryChunk. When allocation fails, null is returned and no user is added.
SpriteGeometryChunk* NewSpriteGeometryChunk(uint32_t recordCount, SpriteGatheredBatch* batch)
{
    SpriteBlockLayout layout;
    layout.Add(sizeof(SpriteGeometryChunk));
    const size_t itemsAt = layout.Add(sizeof(GeometryJobItem) * recordCount);
    const size_t recordsAt = layout.Add(sizeof(SpriteGeometryJobRecord) * recordCount);
    uint8_t* block = AllocateSpriteBlock(layout);
    if (!block)
        return nullptr;
    SpriteGeometryChunk* chunk = new (block) SpriteGeometryChunk();
    chunk->header.items = reinterpret_cast<GeometryJobItem*>(block + itemsAt);
    chunk->records = reinterpret_cast<SpriteGeometryJobRecord*>(block + recordsAt);
    chunk->recordCount = recordCount;
    chunk->batch = batch;
    // Relaxed order is enough for adding a user, because the caller already holds one and the
    // count cannot reach zero meanwhile.
    batch->users.fetch_add(1, std::memory_order_relaxed);
    for (uint32_t r = 0; r < recordCount; ++r)
    {
        new (&chunk->header.items[r]) GeometryJobItem();
        // The draw loop increments this for every sprite it adds, so it must start at zero. The
        // other record fields are assigned when the record is opened.
        chunk->records[r].entryCount = 0;
    }
    return chunk;
}
} // namespace

uint32_t PackSpriteColor(const ColorRGBAf& color)
{
    return PackSpriteColorInSpace(color, GetActiveColorSpace() == 1);
}

// Writes one sprite into the dynamic vertex buffer in local space, then sets its properties and
// draws. The world matrix is not set here: DrawSpriteBatch puts the node's matrix on the device
// before it invokes a node's callback.
void DrawSpriteSingle(const RenderNode* nodes, uint32_t nodeIndex, uint32_t channelMask, int32_t materialIndex)
{
    const RenderNode& node = nodes[nodeIndex];
    const SpriteDrawRecord* record = SpriteRecordOf(node);
    if (!record || !record->geometry)
        return;
    const SharedMeshData& geometry = *record->geometry;
    GfxDevice& device = GetGfxDevice();
    const SpriteOutputLayout layout = MakeSpriteOutputLayout(geometry, channelMask, true);
    VertexDeclaration* declaration = device.GetVertexDeclarationCacheEntry(layout.channels, 0);
    const uint32_t vertexCount = geometry.GetVertexCount();
    const uint32_t indexCount = SpriteIndexCount(geometry);
    DynamicVBO& vbo = device.GetDynamicVBO();
    void* vertices = nullptr;
    uint16_t* indices = nullptr;
    // Without room in the buffer the sprite is left out of this draw, before any device property
    // has been changed.
    if (!vbo.GetChunkUInt16Indices(layout.stride, vertexCount, indexCount, kPrimitiveTriangles, &vertices, &indices))
        return;
    const SpriteSourceLayout source = MakeSpriteSourceLayout(geometry, layout.geometryChannels & kSpriteOtherChannelsMask);
    const uint32_t flags = SpriteTransformFlags(layout.geometryChannels, layout.addedChannels, record->flipX, record->flipY, true);
    const uint8_t* data = geometry.GetVertexData().GetDataPointer();
    if (vertices && data)
        TransformVerticesForBatching(vertices, Matrix4x4f::identity, vertexCount, data, source.positionStride,
                                     source.otherSize ? data + source.otherOffset : nullptr, source.otherStride, source.otherSize,
                                     MakeBatchedTransformFlags(flags, PackSpriteColor(record->color)));
    // Copied unchanged, since the chunk holds this one sprite and its vertices start at 0.
    if (indices && indexCount)
        std::memcpy(indices, geometry.GetIndexBuffer().data(), size_t(indexCount) * sizeof(uint16_t));
    // The chunk is closed with the counts written before DrawChunk draws it; nothing may be
    // written through the two pointers after this.
    vbo.ReleaseChunk(vertexCount, indexCount);
    ApplySpriteNodeProperties(device, node, *record, materialIndex);
    ApplySpriteMaskStencil(device, record->maskInteraction);
    ApplySpriteNeutralProperties(device);
    vbo.DrawChunk(declaration);
}

void ReleaseSpriteDrawRecord(RenderNodeQueue& queue, uint32_t nodeIndex)
{
    RenderNode& node = queue.GetNodes()[nodeIndex];
    SpriteDrawRecord* record = static_cast<SpriteDrawRecord*>(node.customData);
    if (!record)
        return;
    // The page memory goes with the queue; only the references are ours.
    if (record->geometry)
        record->geometry->Release();
    if (record->secondaryTextures)
        record->secondaryTextures->Release();
    // Clearing the pointers means a second call for the same node releases nothing more.
    record->geometry = nullptr;
    record->secondaryTextures = nullptr;
    node.rendererData.mesh = nullptr;
}

// Decides whether a sprite is small enough to merge on the CPU. The cost limit is vertices times
// requested channels: 100 vertices with three mask bits count as 300. A true answer also promises
// a draw record, a geometry and at least one index, which FindSpriteBatchGroupEnd and the
// gathering jobs rely on without checking.
bool IsSpriteNodeBatchable(const RenderNode& node, uint32_t mask, bool batching)
{
    const SpriteDrawRecord* record = SpriteRecordOf(node);
    if (!batching || !record || !record->geometry)
        return false;
    const uint32_t vertices = record->geometry->GetVertexCount();
    const uint32_t indices = SpriteIndexCount(*record->geometry);
    const uint32_t attributes = uint32_t(std::popcount(mask));
    return vertices <= kSpriteBatchMaxSpriteVertices && indices >= 1 && vertices * attributes <= kSpriteBatchMaxSpriteAttributes &&
           indices < kSpriteBatchMaxIndices;
}

// Returns the index one past the last record that can be merged with records[first], so at least
// first + 1. The caller must have found the first sprite batchable. If it starts at 5 and record 8
// has another mask interaction, the result is 8 and the group is 5, 6 and 7. Order is kept: a
// mismatch ends the group rather than being skipped over.
uint32_t FindSpriteBatchGroupEnd(const RenderNode* nodes, const InstanceRecord* records, uint32_t first, uint32_t count, uint32_t mask)
{
    const SpriteDrawRecord& head = *SpriteRecordOf(nodes[records[first].NodeIndex()]);
    const SharedMeshData& headGeometry = *head.geometry;
    const VertexData& headData = headGeometry.GetVertexData();
    uint32_t vertices = headGeometry.GetVertexCount();
    uint32_t indices = SpriteIndexCount(headGeometry);
    uint32_t end = first + 1;
    for (; end < count; ++end)
    {
        const RenderNode& node = nodes[records[end].NodeIndex()];
        if (!IsSpriteNodeBatchable(node, mask, true))
            break;
        const SpriteDrawRecord& record = *SpriteRecordOf(node);
        // The stencil state is set once per group, so the sprites in it must agree on it.
        if (record.maskInteraction != head.maskInteraction)
            break;
        const VertexData& data = record.geometry->GetVertexData();
        const uint32_t nextVertices = vertices + data.GetVertexCount();
        const uint32_t nextIndices = indices + SpriteIndexCount(*record.geometry);
        if (nextVertices > kSpriteBatchMaxVertices || nextIndices > kSpriteBatchMaxIndices)
            break;
        // Output layout and vertex declaration are taken from the group's first sprite, so the
        // others must supply the same requested channels, and below, in the same formats.
        if ((data.GetChannelMask() & mask) != (headData.GetChannelMask() & mask))
            break;
        bool sameFormats = true;
        for (uint32_t c = kSpriteOtherChannelFirst; c <= kSpriteOtherChannelLast && sameFormats; ++c)
        {
            if (!(mask & (1u << c)))
                continue;
            const ChannelInfo& a = headData.GetChannel(int(c));
            const ChannelInfo& b = data.GetChannel(int(c));
            sameFormats = a.format == b.format && a.dimension == b.dimension;
        }
        if (!sameFormats)
            break;
        vertices = nextVertices;
        indices = nextIndices;
    }
    return end;
}

// Splits the largest index count evenly: four workers get a quarter each, raised to
// kSpriteJobMinIndexBudget if that is larger, so that jobs do not become too small to pay off. A
// worker count of zero is treated as one, which also keeps the division valid.
uint32_t GetSpriteJobIndexBudget(int32_t workerCount)
{
    const uint32_t workers = uint32_t(std::max(workerCount, 1));
    return std::max(kSpriteBatchMaxIndices / workers, kSpriteJobMinIndexBudget);
}

// Produces the whole plan as lists, stepping the planner in the same order as
// DrawSpriteBatchGeometry: test for a chunk end, start a chunk, add the sprite. Both output arrays
// are cleared first, and a count of zero leaves them empty.
void PlanSpriteBatchChunks(const uint32_t* vertexCounts, const uint32_t* indexCounts, uint32_t count, uint32_t indexBudget,
                           dynamic_array<SpriteBatchPlanChunk>& chunks, dynamic_array<SpriteBatchPlanRecord>& records)
{
    chunks.clear();
    records.clear();
    SpriteBatchPlanner planner{indexBudget};
    for (uint32_t i = 0; i < count; ++i)
    {
        if (i != 0 && planner.EndsChunkBefore(indexCounts[i]))
        {
            chunks.push_back(planner.chunk);
            planner.StartChunk();
        }
        // True means the sprite opened a new record. Otherwise it joined the current one, whose
        // stored copy is replaced by the updated state.
        if (planner.Add(i, vertexCounts[i], indexCounts[i]))
            records.push_back(planner.record);
        else
            records.back() = planner.record;
    }
    // The loop stores a chunk when the next sprite falls outside it, so the last one has to be
    // stored here.
    if (count != 0)
        chunks.push_back(planner.chunk);
}

namespace
{
// What a batched draw hands the device for one chunk: its block (null when
// none could be had), the plan's totals.
void DrawSpriteGeometryChunk(GfxDevice& device, SpriteGeometryChunk* chunk, const SpriteBatchPlanChunk& planned, uint32_t stride,
                             VertexDeclaration* declaration)
{
    if (!chunk)
        return;
    // From here the used number of records counts, not the reserved one, so jobs are scheduled
    // just for records that were filled.
    chunk->recordCount = planned.recordCount;
    if (planned.vertexCount == 0 || planned.indexCount == 0)
    {
        // Not drawn this frame: the chunk lets go of the gathered sprites now.
        ReleaseSpriteGeometryChunk(chunk);
        return;
    }
    // Ownership of the chunk passes to the scheduled jobs, whose release callback frees it, so the
    // chunk must not be used after this call. The totals come from planned, which belongs to the
    // caller.
    const GeometryJobFence fence = ScheduleDynamicChunkJobs(device, planned.vertexCount, stride, planned.indexCount, &RunSpriteGeometryJob,
                                                           &ReleaseSpriteGeometryChunk, chunk, chunk->recordCount);
    device.SetWorldMatrixAndType(Matrix4x4f::identity, 0);
    DrawBuffersRange range;
    range.topology = kPrimitiveTriangles;
    range.indexCount = planned.indexCount;
    range.vertexCount = planned.vertexCount;
    GeometryJobFence drawFence = fence;
    device.DrawDynamicBuffers(GetCurrentDynamicChunk(kGeometryBufferVertex), stride, GetCurrentDynamicChunk(kGeometryBufferIndex), 2,
                              drawFence, &range, 1, declaration);
}

// The sprites' nodes and draw records are read by gathering jobs (the
// calling thread among them) before anything is drawn, so that the node
// queue is done with when the draw returns.
void GatherSprites(SpriteGatheredBatch& batch)
{
    // Rounds up, so a partly filled last block is gathered too: 600 sprites make (600 + 255) / 256
    // = 3 blocks.
    const uint32_t blocks = (batch.count + kSpriteGatherBlock - 1) / kSpriteGatherBlock;
    // One block or no worker threads gives nothing to share out, so the calling thread gathers
    // directly.
    if (blocks < 2 || GetJobQueueThreadCount() == 0)
    {
        for (uint32_t b = 0; b < blocks; ++b)
            GatherSpriteBlock(&batch, b);
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, &GatherSpriteBlock, &batch, blocks, nullptr, kJobScheduleReleaseNow | kJobScheduleNoDependency);
    // The wait is required: planning reads the gathered counts next, and the nodes and records
    // need not outlive the draw.
    SyncFence(fence);
}
} // namespace

// Draws one group as found by FindSpriteBatchGroupEnd. Layout, declaration and source layout are
// computed once from the first sprite and used for the whole group. If the gathered batch cannot
// be allocated, the group is not drawn.
void DrawSpriteBatchGeometry(RenderNodeQueue& queue, const InstanceRecord* records, uint32_t count, uint32_t mask)
{
    if (count == 0)
        return;
    const RenderNode* nodes = queue.GetNodeData();
    const SharedMeshData& headGeometry = *SpriteRecordOf(nodes[records[0].NodeIndex()])->geometry;
    GfxDevice& device = GetGfxDevice();
    const SpriteOutputLayout layout = MakeSpriteOutputLayout(headGeometry, mask, false);
    VertexDeclaration* declaration = device.GetVertexDeclarationCacheEntry(layout.channels, 0);
    const SpriteSourceLayout source = MakeSpriteSourceLayout(headGeometry, layout.geometryChannels & kSpriteOtherChannelsMask);
    SpriteGatheredBatch* batch = NewSpriteGatheredBatch(count);
    if (!batch)
        return;
    batch->nodes = nodes;
    batch->records = records;
    batch->baseFlags = SpriteTransformFlags(layout.geometryChannels, layout.addedChannels, false, false, false);
    // Read once on the drawing thread, so the gathering jobs need not query the colour space and
    // agree on one value.
    batch->linear = GetActiveColorSpace() == 1;
    GatherSprites(*batch);

    // The plan walks the gathered counts; a chunk goes to its jobs as soon
    // as the next sprite falls outside it. Each chunk keeps the gathered
    // sprites, and the geometry references they hold, until its jobs have run.
    SpriteBatchPlanner planner{GetSpriteJobIndexBudget(GetJobQueueThreadCount())};
    SpriteGeometryChunk* chunk = nullptr;
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t vertexCount = batch->vertexCounts[i];
        const uint32_t indexCount = batch->indexCounts[i];
        // For i = 0 there is no chunk to close yet. Later on, the finished chunk must be handed
        // over before StartChunk resets the totals that its draw needs.
        if (i != 0 && planner.EndsChunkBefore(indexCount))
        {
            DrawSpriteGeometryChunk(device, chunk, planner.chunk, layout.stride, declaration);
            planner.StartChunk();
        }
        // A record holds at least one sprite, so the count - i sprites left need no more records
        // than that; kSpriteChunkMaxJobs caps the reservation. This has to precede Add, which
        // raises recordCount.
        if (planner.chunk.recordCount == 0)
            chunk = NewSpriteGeometryChunk(std::min(count - i, kSpriteChunkMaxJobs), batch);
        const bool opened = planner.Add(i, vertexCount, indexCount);
        // Without memory for the chunk its sprites are not drawn, but the planner has still
        // counted them, so later chunks begin where they would have anyway.
        if (!chunk)
            continue;
        const uint32_t recordIndex = planner.chunk.recordCount - 1;
        SpriteGeometryJobRecord& record = chunk->records[recordIndex];
        GeometryJobItem& output = chunk->header.items[recordIndex];
        if (opened)
        {
            record.firstSprite = i;
            // Add has already included this sprite in the chunk's total, so its vertices are taken
            // off again. After two quads (8 vertices) a 6-vertex sprite brings the total to 14,
            // and its record starts at 14 - 6 = 8.
            record.baseVertex = planner.chunk.vertexCount - vertexCount;
            record.vertexStride = layout.stride;
            record.layout = source;
            output.vertexStride = layout.stride;
            output.indexStride = 2;
        }
        // The item's counts grow sprite by sprite to the size of the whole record.
        output.vertexCount += vertexCount;
        output.indexCount += indexCount;
        ++record.entryCount;
    }
    DrawSpriteGeometryChunk(device, chunk, planner.chunk, layout.stride, declaration);
    // The draw's own use: with every chunk's jobs already run this frees the sprites.
    ReleaseSpriteGatheredBatch(batch);
}

// Takes the instanced path when the batch has an instancer. Otherwise it walks the records in
// order, alternating between merged groups and single draws: if record 2 of five is too large to
// merge, 0 and 1 form a group at most, 2 goes through its callback, and grouping starts again at
// 3.
void DrawSpriteBatch(RenderNodeQueue& queue, const BatchRendererBatch& batch)
{
    if (!batch.records || batch.recordCount == 0)
        return;
    GfxDevice& device = GetGfxDevice();
    const uint32_t channelMask = batch.passResult;
    if (batch.instancer)
    {
        InstancedDrawContext context;
        context.setup = &SetUpSpriteInstance;
        context.setupContext = &device;
        context.queue = &queue;
        batch.instancer->RenderInstances(device, queue.GetNodeData(), batch.records, batch.recordCount, channelMask, context);
        return;
    }
    // Merging reads one record per draw: per-draw values after a record are skipped.
    const InstanceRecord* records = batch.records;
    uint32_t count = batch.recordCount;
    dynamic_array<InstanceRecord> firstRecords(kMemTempAlloc);
    if (batch.recordsPerDraw > 1)
    {
        // With 7 records and 3 per draw, records 0, 3 and 6 are kept; the reservation (7 + 2) / 3
        // = 3 matches.
        firstRecords.reserve((count + batch.recordsPerDraw - 1) / batch.recordsPerDraw);
        for (uint32_t i = 0; i < count; i += batch.recordsPerDraw)
            firstRecords.push_back(records[i]);
        records = firstRecords.data();
        count = uint32_t(firstRecords.size());
    }
    // The batch renderer hands over records of nodes in the queue only.
    const RenderNode* nodes = queue.GetNodeData();
    // Needs at least one record, which the check at the top ensures; thinning the list keeps
    // record 0.
    const RenderNode& first = nodes[records[0].NodeIndex()];
    if (const SpriteDrawRecord* record = SpriteRecordOf(first))
        ApplySpriteNodeProperties(device, first, *record, records[0].SubMesh());
    ApplySpriteNeutralProperties(device);
    const uint32_t mask = BatchRendering::FillBatchChannelMask(channelMask);
    for (uint32_t i = 0; i < count;)
    {
        const uint32_t nodeIndex = records[i].NodeIndex();
        const RenderNode& node = nodes[nodeIndex];
        if (IsSpriteNodeBatchable(node, mask, batch.dynamicBatching))
        {
            const uint32_t end = FindSpriteBatchGroupEnd(nodes, records, i, count, mask);
            ApplySpriteMaskStencil(device, SpriteRecordOf(node)->maskInteraction);
            DrawSpriteBatchGeometry(queue, records + i, end - i, mask);
            // end is greater than i, so the loop moves on. The group's sprites are skipped here
            // because they have been drawn together.
            i = end;
            continue;
        }
        // Unlike merged vertices, a singly drawn sprite's are not yet in world space, so the
        // node's own matrix must be on the device before the callback.
        device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        if (node.drawCallback)
            node.drawCallback(nodes, nodeIndex, channelMask, records[i].SubMesh());
        ++i;
    }
}

// Untyped entry to DrawSpriteBatch: the pointer must refer to a BatchRendererBatch, a null one
// draws nothing, and the last argument is ignored.
void DrawSpriteBatchCallback(RenderNodeQueue& queue, const void* batch, const void*)
{
    if (batch)
        DrawSpriteBatch(queue, *static_cast<const BatchRendererBatch*>(batch));
}
