// On Mesa's software rasteriser, into a 256 x 256 target: 1,000 compatible
// render nodes added to the batch renderer and drawn through their batch
// slot, against one pre-built buffer of the same vertices drawn once on the
// same device (goal: at most 1.5x the CPU time). Line-type nodes (lines and
// trails share one node set-up): strips of 20 vertices of 24 bytes in one
// geometry buffer, against one strip of all 20,000. Mesh nodes: a 24-vertex
// box at 1,000 places, merged by dynamic batching on the default job
// workers, against the boxes' 24,000 vertices in world space and their 36,000
// indices drawn once. The end of each frame (glFinish, the device's frame
// end) runs outside the timed part; process CPU time counts the batching
// jobs. The counter "draws" gives the device's draws per frame.
#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>
#include <cstring>
#include <malloc.h>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexChannelsInfo.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/Graphics/BatchRendering.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineGeometryJobs.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshRenderNode.h"
#include "Runtime/Graphics/Mesh/MeshVertexFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/RenderNode.h"
#include "Runtime/Graphics/StaticVertexFormats.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "bench/Support/GLESBenchDevice.h"
#include "bench/Runtime/GfxDevice/opengles/GLESBenchMaterial.h"
#include "bench/Runtime/GfxDevice/opengles/GLESBenchObjectModel.h"

namespace
{
constexpr int32_t kNodeBenchTarget = 256;
constexpr uint32_t kNodeBenchNodes = 1000;
constexpr uint32_t kNodeBenchStripVertices = 20;
constexpr uint32_t kNodeBenchBoxVertices = 24;
constexpr uint32_t kNodeBenchBoxIndices = 36;
// The pass's channel mask: position; bit 0 also lets the pass batch.
constexpr uint32_t kNodeBenchChannels = 1u << kShaderChannelPosition;

const char kNodeBenchProgram[] = R"(#version 300 es
#ifdef VERTEX
uniform highp vec4 hlslcc_mtx4x4quarn_ObjectToWorld[4];
in highp vec4 in_POSITION0;
void main()
{
    gl_Position = hlslcc_mtx4x4quarn_ObjectToWorld[0] * in_POSITION0.x + hlslcc_mtx4x4quarn_ObjectToWorld[1] * in_POSITION0.y +
        hlslcc_mtx4x4quarn_ObjectToWorld[2] * in_POSITION0.z + hlslcc_mtx4x4quarn_ObjectToWorld[3];
}
#endif
#ifdef FRAGMENT
precision mediump float;
layout(location = 0) out mediump vec4 SV_Target0;
void main() { SV_Target0 = vec4(1.0, 0.5, 0.25, 1.0); }
#endif
)";

void AddNodeBenchParameters(SerializedSubProgram& sub)
{
    sub.AddMatrixParam("quarn_ObjectToWorld", 0, 0, 0, 4);
}

// A box of 24 vertices (four per face) and 36 indices, 0.02 across.
void MakeBox(std::vector<Vector3f>& vertices, std::vector<int32_t>& indices)
{
    const float h = 0.01f;
    for (int axis = 0; axis < 3; ++axis)
        for (const float side : {-h, h})
        {
            const int32_t first = int32_t(vertices.size());
            for (int corner = 0; corner < 4; ++corner)
            {
                float p[3];
                p[axis] = side;
                p[(axis + 1) % 3] = (corner & 1) ? h : -h;
                p[(axis + 2) % 3] = (corner & 2) ? h : -h;
                vertices.push_back(Vector3f(p[0], p[1], p[2]));
            }
            for (const int32_t i : {0, 1, 3, 0, 3, 2})
                indices.push_back(first + i);
        }
}

// Where node i stands: a grid of 40 x 25 over the target.
Vector3f NodePlace(uint32_t i)
{
    return Vector3f(-0.95f + 1.9f * float(i % 40) / 39.0f, -0.95f + 1.9f * float(i / 40) / 24.0f, 0.5f);
}

struct NodeBenchWorld
{
    GfxDeviceGLES* device = nullptr;
    Material* material = nullptr;
    ShaderPassContext context;
    GLuint framebuffer = 0;

    RenderNodeQueue lineQueue{kMemRenderer};
    GfxBuffer* lineVertices = nullptr;
    std::vector<LineDrawRecord> lineRecords;
    VertexDeclaration* lineDeclaration = nullptr;

    RenderNodeQueue meshQueue{kMemRenderer};
    Mesh* box = nullptr;
    std::vector<MeshRenderNodeData> meshData;
    GfxBuffer* boxesVertices = nullptr;
    GfxBuffer* boxesIndices = nullptr;
    VertexDeclaration* positionDeclaration = nullptr;

    NodeBenchWorld()
    {
        // As in the draw benchmark: llvmpipe's per-draw blocks keep the heap's top.
        mallopt(M_TRIM_THRESHOLD, 256 << 20);
        mallopt(M_TOP_PAD, 16 << 20);
        device = GetGLESBenchDevice();
        if (!device || !StartGLESBenchObjectModel())
        {
            device = nullptr;
            return;
        }
        SetRealGfxDevice(device);
        SetGfxDevice(device);
        ResolveStaticVertexFormats();
        framebuffer = MakeGLESBenchTarget(*device, kNodeBenchTarget).framebuffer;
        material = MakeGLESBenchMaterial("Bench/Nodes", kNodeBenchProgram, &AddNodeBenchParameters);
        if (!material)
        {
            device = nullptr;
            return;
        }
        VertexChannelsInfo position;
        position.channels[kShaderChannelPosition].dimension = 3;
        positionDeclaration = device->GetVertexDeclaration(position);
        MakeLines();
        MakeMeshes();
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetViewMatrix(identity);
        device->SetProjectionMatrix(identity);
        device->SetViewport(RectInt(0, 0, kNodeBenchTarget, kNodeBenchTarget));
    }

    // One geometry buffer as the line geometry jobs leave it: each node's
    // strip (a short horizontal ribbon at its place) in its own range.
    void MakeLines()
    {
        const uint32_t vertices = kNodeBenchNodes * kNodeBenchStripVertices;
        std::vector<uint8_t> bytes(size_t(vertices) * kLineVertexStride);
        for (uint32_t v = 0; v < vertices; ++v)
        {
            const Vector3f place = NodePlace(v / kNodeBenchStripVertices);
            const uint32_t along = v % kNodeBenchStripVertices;
            const Vector3f p(place.x + 0.002f * float(along / 2), place.y + ((along & 1) ? 0.01f : -0.01f), place.z);
            const uint32_t color = 0xFFFFFFFFu;
            std::memcpy(&bytes[size_t(v) * kLineVertexStride], &p, 12);
            std::memcpy(&bytes[size_t(v) * kLineVertexStride + 12], &color, 4);
        }
        GfxBufferDesc desc;
        desc.size = uint32_t(bytes.size());
        desc.stride = kLineVertexStride;
        desc.target = kGfxBufferTargetVertex;
        lineVertices = device->CreateBuffer(desc);
        device->UpdateBuffer(lineVertices, bytes.data(), 0);
        lineDeclaration = gVertexFormatPositionColorUV.GetVertexFormat()->GetVertexDeclaration(*device, 0x19);
        lineRecords.resize(kNodeBenchNodes);
        lineQueue.GetNodes().resize(kNodeBenchNodes);
        PerThreadPageAllocator pages(lineQueue.GetAllocator());
        for (uint32_t i = 0; i < kNodeBenchNodes; ++i)
        {
            LineDrawRecord& record = lineRecords[i];
            record.buffer.buffer = lineVertices;
            record.byteOffset = i * kNodeBenchStripVertices * kLineVertexStride;
            record.vertexCount = kNodeBenchStripVertices;
            AttachLineDrawRecord(lineQueue.GetNodes()[i], record, pages);
        }
    }

    // The box mesh drawn at every place, and the boxes moved there in one buffer.
    void MakeMeshes()
    {
        std::vector<Vector3f> corners;
        std::vector<int32_t> indices;
        MakeBox(corners, indices);
        box = NewRegisteredObject<Mesh>();
        box->SetVertices(corners.data(), uint32_t(corners.size()));
        box->SetIndices(indices.data(), uint32_t(indices.size()), 0, kMeshTopologyTriangles, true, 0);
        box->CreateGpuBuffers();
        meshData.resize(kNodeBenchNodes);
        meshQueue.GetNodes().resize(kNodeBenchNodes);
        PerThreadPageAllocator pages(meshQueue.GetAllocator());
        std::vector<Vector3f> placed;
        std::vector<uint16_t> placedIndices;
        for (uint32_t i = 0; i < kNodeBenchNodes; ++i)
        {
            RenderNode& node = meshQueue.GetNodes()[i];
            node.worldMatrix.SetTranslate(NodePlace(i));
            SharedMeshData* const payload = box->GetSharedMeshData();
            RenderNode::SetSharedMeshData(&payload, 1, pages, node);
            FillMeshRenderNodeData(meshData[i], *box, nullptr);
            node.customData = &meshData[i];
            node.drawCallback = &DrawMeshNode;
            node.batchDrawCallback = &DrawMeshNodeBatch;
            node.cleanupCallback = &CleanupMeshNode;
            node.nodeFlags = kBatchNodeMayDynamicBatch;
            for (const int32_t index : indices)
                placedIndices.push_back(uint16_t(placed.size() + size_t(index)));
            for (const Vector3f& corner : corners)
                placed.push_back(node.worldMatrix.MultiplyPoint3(corner));
        }
        GfxBufferDesc desc;
        desc.size = uint32_t(placed.size() * sizeof(Vector3f));
        desc.stride = sizeof(Vector3f);
        desc.target = kGfxBufferTargetVertex;
        boxesVertices = device->CreateBuffer(desc);
        device->UpdateBuffer(boxesVertices, placed.data(), 0);
        desc.size = uint32_t(placedIndices.size() * sizeof(uint16_t));
        desc.stride = sizeof(uint16_t);
        desc.target = kGfxBufferTargetIndex;
        boxesIndices = device->CreateBuffer(desc);
        device->UpdateBuffer(boxesIndices, placedIndices.data(), 0);
    }

    // Every node of the queue through the batch renderer under one applied pass.
    void DrawNodes(RenderNodeQueue& queue)
    {
        material->SetPass(0, context, 0);
        BatchRenderer batch(nullptr, queue, true, false, false, device);
        SubProgram* const noPrograms[kInstancingStageCount] = {};
        batch.SetAppliedPass(kNodeBenchChannels, noPrograms, 0, false, false, false);
        for (uint32_t i = 0; i < queue.GetNodeCount(); ++i)
            batch.Add(i, 0);
        batch.End();
    }

    void DrawOnce(GfxBuffer* indices, GfxBuffer* vertices, int32_t stride, const DrawBuffersRange& range, VertexDeclaration* declaration)
    {
        material->SetPass(0, context, 0);
        device->SetWorldMatrixAndType(Matrix4x4f::identity, 0);
        device->DrawBuffers(indices, indices ? 2 : 0, &vertices, &stride, 1, &range, 1, declaration);
    }
    void DrawLinesOnce()
    {
        DrawBuffersRange range;
        range.topology = kPrimitiveTriangleStrip;
        range.vertexCount = kNodeBenchNodes * kNodeBenchStripVertices;
        DrawOnce(nullptr, lineVertices, kLineVertexStride, range, lineDeclaration);
    }
    void DrawBoxesOnce()
    {
        DrawBuffersRange range;
        range.indexCount = kNodeBenchNodes * kNodeBenchBoxIndices;
        range.vertexCount = kNodeBenchNodes * kNodeBenchBoxVertices;
        DrawOnce(boxesIndices, boxesVertices, sizeof(Vector3f), range, positionDeclaration);
    }

    // Between frames, as in the player: the GPU finishes, the frame's
    // geometry jobs complete and the device ends its frame, so that buffers
    // the GPU is done with come free again.
    void EndFrame()
    {
        device->GetApi().gl.glFinish();
        device->FlushPresentIfTiming(kGfxPresentTimingAlways);
        device->EndFrame();
    }

    // The target cleared, one frame drawn and finished: its draws, and whether the first node's place was drawn.
    template <class Frame>
    bool DrawsTheFirstPlace(Frame frame, uint64_t& draws)
    {
        const GLEntryPoints& gl = device->GetApi().gl;
        gl.glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        gl.glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT);
        const uint64_t before = device->GetFrameStats().drawCalls;
        frame();
        draws = device->GetFrameStats().drawCalls - before;
        EndFrame();
        const Vector3f place = NodePlace(0);
        uint8_t pixel[4] = {};
        gl.glReadPixels(int32_t((place.x + 1.0f) * 0.5f * kNodeBenchTarget), int32_t((place.y + 1.0f) * 0.5f * kNodeBenchTarget), 1, 1,
                        GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        return pixel[0] == 255 && pixel[1] == 128 && pixel[2] == 64;
    }
};

// Made once and kept to the end of the program.
NodeBenchWorld& GetNodeBenchWorld()
{
    static NodeBenchWorld* world = new NodeBenchWorld();
    return *world;
}

template <class Frame>
void RunNodeBenchFrames(benchmark::State& state, Frame frame)
{
    NodeBenchWorld& world = GetNodeBenchWorld();
    if (!world.device)
        return state.SkipWithError("no OpenGL ES driver");
    uint64_t draws = 0;
    if (!world.DrawsTheFirstPlace(frame, draws))
        return state.SkipWithError("the frame did not draw the first node");
    state.counters["draws"] = double(draws);
    for (auto _ : state)
    {
        frame();
        state.PauseTiming();
        world.EndFrame();
        state.ResumeTiming();
    }
}

void BM_LineNodes1000Batched(benchmark::State& state)
{
    NodeBenchWorld& world = GetNodeBenchWorld();
    RunNodeBenchFrames(state, [&world] { world.DrawNodes(world.lineQueue); });
}
void BM_LineNodes1000OneBufferBaseline(benchmark::State& state)
{
    NodeBenchWorld& world = GetNodeBenchWorld();
    RunNodeBenchFrames(state, [&world] { world.DrawLinesOnce(); });
}
void BM_MeshNodes1000Batched(benchmark::State& state)
{
    NodeBenchWorld& world = GetNodeBenchWorld();
    RunNodeBenchFrames(state, [&world] { world.DrawNodes(world.meshQueue); });
}
void BM_MeshNodes1000OneBufferBaseline(benchmark::State& state)
{
    NodeBenchWorld& world = GetNodeBenchWorld();
    RunNodeBenchFrames(state, [&world] { world.DrawBoxesOnce(); });
}
} // namespace

BENCHMARK(BM_LineNodes1000Batched)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_LineNodes1000OneBufferBaseline)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MeshNodes1000Batched)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MeshNodes1000OneBufferBaseline)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();
