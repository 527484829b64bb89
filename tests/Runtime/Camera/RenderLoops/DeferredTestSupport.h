#pragma once
// The deferred paths on the null device: a camera with a stack of its own,
// shaders of marked passes (the mark is the pass's depth bias), nodes whose
// draws are recorded with the pass mark and stencil reference they were
// drawn under, and a device that records clears with their targets, quads
// and mesh draws with the states around them, and the markers in order with
// the number of node draws made before each.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/DeferredRenderLoop.h"
#include "Runtime/Camera/RenderLoops/DeferredUtils.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"

namespace DeferredTestSupport
{
// "<node>:<pass mark>:<stencil reference>" per node drawn.
inline std::vector<std::string>& RecordedDraws()
{
    static std::vector<std::string> draws;
    return draws;
}

class DeferredRecordingDevice : public GfxDeviceNull
{
public:
    // A quad or a mesh draw with the states it was drawn under.
    struct Draw
    {
        bool quad;
        int32_t mark, cull, depthFunc, stencilRef, stencilReadMask, forceCull;
        RenderSurfaceBase* color;
    };
    struct ClearCall
    {
        uint32_t flags;
        float red;
        std::vector<RenderSurfaceBase*> targets;
    };
    void SetRasterState(const CachedRasterState* state) override
    {
        GfxDeviceNull::SetRasterState(state);
        mark = state ? static_cast<int32_t>(state->desc.depthBias) : -1;
        cull = state ? state->desc.cullMode : -1;
    }
    void SetDepthState(const CachedDepthState* state) override
    {
        GfxDeviceNull::SetDepthState(state);
        depthFunc = state ? state->desc.depthFunc : -1;
    }
    void SetStencilState(const CachedStencilState* state, int32_t reference) override
    {
        GfxDeviceNull::SetStencilState(state, reference);
        stencilRef = reference;
        stencilReadMask = state && state->desc.stencilEnable ? state->desc.readMask : -1;
    }
    void SetForceCullMode(int32_t mode) override
    {
        GfxDeviceNull::SetForceCullMode(mode);
        forceCull = mode;
    }
    void Clear(uint32_t flags, const ColorRGBAf* color, float depth, int32_t stencil) override
    {
        ClearCall call{flags, color ? color->r : -1.0f, {}};
        for (int32_t i = 0; i < GetActiveRenderTargetCount(); ++i)
            call.targets.push_back(GetActiveRenderColorSurface(i));
        clears.push_back(call);
        GfxDeviceNull::Clear(flags, color, depth, stencil);
    }
    void ImmediateEnd() override
    {
        draws.push_back(Current(true));
        // The quad reaches the buffers' draw: not a draw of its own.
        m_InQuad = true;
        GfxDeviceNull::ImmediateEnd();
        m_InQuad = false;
    }
    void DrawBuffers(GfxBuffer* indices, uint32_t indexSize, GfxBuffer* const* streams, const int32_t* strides, int32_t streamCount,
                     const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        if (!m_InQuad)
            draws.push_back(Current(false));
        GfxDeviceNull::DrawBuffers(indices, indexSize, streams, strides, streamCount, ranges, rangeCount, declaration);
    }
    void BeginProfileEvent(const ProfilerMarker* marker) override
    {
        if (!marker)
            return;
        markers.emplace_back(marker->GetName());
        markerNodeDraws.push_back(RecordedDraws().size());
    }
    Draw Current(bool quad)
    {
        return Draw{quad, mark, cull, depthFunc, stencilRef, stencilReadMask, forceCull, GetActiveRenderColorSurface(0)};
    }
    void Forget()
    {
        clears.clear();
        draws.clear();
        markers.clear();
        markerNodeDraws.clear();
    }
    size_t CountMarker(const char* name) const
    {
        size_t count = 0;
        for (const std::string& marker : markers)
            count += marker == name ? 1 : 0;
        return count;
    }
    // How many nodes were drawn when the marker first began; SIZE_MAX when it never did.
    size_t NodeDrawsAtMarker(const char* name) const
    {
        for (size_t i = 0; i < markers.size(); ++i)
        {
            if (markers[i] == name)
                return markerNodeDraws[i];
        }
        return SIZE_MAX;
    }

    int32_t mark = -1, cull = -1, depthFunc = -1, stencilRef = -1, stencilReadMask = -1, forceCull = -1;
    std::vector<ClearCall> clears;
    std::vector<Draw> draws;
    std::vector<std::string> markers;
    // The number of node draws recorded when each marker began.
    std::vector<size_t> markerNodeDraws;

private:
    bool m_InQuad = false;
};

struct PassSpec
{
    const char* lightMode;
    int32_t mark;
};

// One sub-shader with these passes (light mode, mark).
inline Shader* MakeMarkedShader(const char* name, const std::vector<PassSpec>& passes)
{
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, name, static_cast<int32_t>(passes.size()));
    for (size_t i = 0; i < passes.size(); ++i)
    {
        SerializedPass& pass = stored.m_SubShaders[0].m_Passes[i];
        if (passes[i].lightMode)
            pass.m_State.m_Tags.Set("LightMode", passes[i].lightMode);
        pass.m_State.offsetUnits.val = static_cast<float>(passes[i].mark);
        pass.progVertex.m_SubPrograms[0].m_Channels.Bind(0, 0);
    }
    return CreateShaderFromStoredForm(stored);
}

inline DeferredRecordingDevice*& RecordingDevice()
{
    static DeferredRecordingDevice* device = nullptr;
    return device;
}
inline void RecordNodeDraw(const RenderNode* nodes, uint32_t nodeIndex, uint32_t, int32_t)
{
    const DeferredRecordingDevice& device = *RecordingDevice();
    RecordedDraws().push_back(std::to_string(nodes[nodeIndex].instanceID) + ":" + std::to_string(device.mark) + ":" + std::to_string(device.stencilRef));
}

class DeferredPathTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        GraphicsCaps& caps = GetGraphicsCaps();
        m_SavedCaps = {caps.hasDeferredShading, caps.maxMRTs, caps.canSampleDeferredDepth};
        // Shaders keep their deferred passes only where the device can draw them.
        caps.hasDeferredShading = true;
        // The depth textures the deferred paths copy or draw depth into.
        caps.formatUsages[kDeferredDepthFormat] = ~0u;
        // No light-volume meshes here: ids that name no object, so none is looked up.
        SetLightVolumeMeshIDs(LightVolumeMeshIDs{kNoMeshID, kNoMeshID, kNoMeshID});
        ForgetDeferredPathMaterials();
        CreateShaderPassContext();
        RecordedDraws().clear();
        m_Recorder = new DeferredRecordingDevice();
        RecordingDevice() = m_Recorder;
        SetRealGfxDevice(m_Recorder);
        SetGfxDevice(m_Recorder);
        m_Camera = MakeCamera();
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 48.0f));
        m_Scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
        InstallStack();
    }
    void TearDown() override
    {
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
        m_State.reset();
        m_Scene->Release();
        for (SharedMaterialData* data : m_Materials)
            data->Release();
        CameraRenderTest::TearDown();
        DestroyShaderPassContext();
        GraphicsCaps& caps = GetGraphicsCaps();
        caps.hasDeferredShading = m_SavedCaps.hasDeferredShading;
        caps.maxMRTs = m_SavedCaps.maxMRTs;
        caps.canSampleDeferredDepth = m_SavedCaps.canSampleDeferredDepth;
        SetLightVolumeMeshIDs(LightVolumeMeshIDs());
        // Instance ids start again with the next test: no kept material may name one.
        ForgetDeferredPathMaterials();
        SetRealGfxDevice(&device());
        SetGfxDevice(&device());
        RecordingDevice() = nullptr;
        delete m_Recorder;
    }
    // A stack of the camera alone, current while it renders.
    void InstallStack()
    {
        m_State.reset();
        m_State = std::make_unique<CameraStackRenderingState>();
        m_State->SetupForSingleCamera(*m_Camera);
    }
    SharedMaterialData* MakeMaterial(Shader* shader)
    {
        Material* material = Material::CreateMaterial(shader, 0);
        m_Materials.push_back(material->AcquireSharedData());
        return m_Materials.back();
    }
    // A node of the material at the point (in front of the camera, which looks down +z).
    RenderNode& AddNode(SharedMaterialData* material, const Vector3f& position = Vector3f(0.0f, 0.0f, 5.0f))
    {
        material->Retain();
        m_Slots.push_back(std::make_unique<RenderNodeMaterial>(RenderNodeMaterial{material, -1}));
        dynamic_array<RenderNode>& nodes = m_Scene->rendererNodes.GetNodes();
        RenderNode& node = nodes.emplace_back();
        node.worldAABB = AABB(position, Vector3f(1.0f, 1.0f, 1.0f));
        node.materials = m_Slots.back().get();
        node.materialCount = 1;
        node.instanceID = static_cast<int32_t>(nodes.size() - 1);
        node.drawCallback = &RecordNodeDraw;
        m_Scene->rendererNodes.SetUsedCount(static_cast<uint32_t>(nodes.size()));
        return node;
    }
    // A visible light that does not light the layers outside its mask.
    void AddLight(uint32_t cullingMask, int32_t bakeCategory = kLightBakeRealtime)
    {
        SharedLightData* light = NewThreadShared<SharedLightData>(kMemTempJobAlloc, __FILE__, __LINE__);
        light->type = kLightPoint;
        VisibleLight visible;
        visible.light = light;
        visible.lightType = kLightPoint;
        visible.cullingMask = cullingMask;
        visible.bakeCategory = bakeCategory;
        m_Scene->visibleLights.lights.push_back(visible);
    }
    // The context with the scene's lists built (node order, queue 2000 by default).
    RenderLoopContext& Context()
    {
        RenderLoop& loop = m_Camera->GetRenderLoop();
        if (!loop.context)
        {
            CreateRenderLoopContext(*m_Camera, m_Scene, loop);
            SetupSortingParameters(*loop.context, false);
            BuildRenderObjectLists(*loop.context, nullptr, 0);
        }
        return *loop.context;
    }
    void Forget()
    {
        RecordedDraws().clear();
        m_Recorder->Forget();
        m_Recorder->ClearLoggedCalls();
    }
    const std::vector<std::string>& Draws() const { return RecordedDraws(); }
    // The recording device's log lines of the kinds asked for, in order.
    std::vector<std::string> RecordedLines(std::initializer_list<GfxDeviceOp> ops) const
    {
        std::vector<std::string> lines;
        for (const GfxDeviceCall& call : m_Recorder->GetLoggedCalls())
        {
            for (GfxDeviceOp op : ops)
            {
                if (call.op == op)
                    lines.emplace_back(call.line.c_str());
            }
        }
        return lines;
    }

    static constexpr int32_t kNoMeshID = 0x7FFFFFF0;
    struct SavedCaps
    {
        bool hasDeferredShading;
        int32_t maxMRTs;
        bool canSampleDeferredDepth;
    } m_SavedCaps{};
    DeferredRecordingDevice* m_Recorder = nullptr;
    Camera* m_Camera = nullptr;
    SharedRendererScene* m_Scene = nullptr;
    std::unique_ptr<CameraStackRenderingState> m_State;
    std::vector<SharedMaterialData*> m_Materials;
    std::vector<std::unique_ptr<RenderNodeMaterial>> m_Slots;
};

inline constexpr int32_t kDeferredMark = 5;
inline constexpr int32_t kForwardMark = 1;
inline constexpr uint32_t kClearColorOnly = 1;
inline constexpr uint32_t kClearEverything = 7;

// The deferred shading path with its lighting shader (marks 30, 31), over
// objects of a deferred material (its deferred pass marked 5) and of a
// forward-only one (marked 1).
class DeferredShadingTest : public DeferredPathTest
{
protected:
    void SetUp() override
    {
        DeferredPathTest::SetUp();
        m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderDeferred).m_Shader =
            PPtr<Shader>(MakeMarkedShader("Hidden/Internal-DeferredShading", {{nullptr, 30}, {nullptr, 31}}));
        m_Deferred = MakeMaterial(MakeMarkedShader("Deferred", {{"Deferred", kDeferredMark}, {"ForwardBase", kForwardMark}}));
        m_ForwardOnly = MakeMaterial(MakeMarkedShader("ForwardOnly", {{"ForwardBase", kForwardMark}}));
    }
    // The path over the context's opaque list.
    void Run()
    {
        m_Forward.clear();
        Forget();
        RenderLoopContext& context = Context();
        DoDeferredShadingLoop(context, context.opaqueObjects, m_Forward, m_Results, m_Outputs);
    }
    // The instance ids of the nodes handed back for forward drawing.
    std::vector<int32_t> ForwardNodes() const
    {
        std::vector<int32_t> ids;
        for (const RenderObjectData& object : m_Forward)
            ids.push_back(m_Scene->rendererNodes.GetNodes()[object.nodeIndex].instanceID);
        return ids;
    }
    // The G-buffer draws "<node>:<mark>:<stencil reference>".
    std::vector<std::string> GBufferDraws() const
    {
        std::vector<std::string> draws;
        for (const std::string& draw : Draws())
        {
            if (draw.find(":" + std::to_string(kDeferredMark) + ":") != std::string::npos)
                draws.push_back(draw);
        }
        return draws;
    }
    void UseShadowMaskLight(int32_t maxTargets)
    {
        GetGraphicsCaps().maxMRTs = maxTargets;
        m_Scene->visibleLights.directionalMixedShadowmask = 1;
    }

    SharedMaterialData* m_Deferred = nullptr;
    SharedMaterialData* m_ForwardOnly = nullptr;
    dynamic_array<RenderObjectData> m_Forward{kMemTempAlloc};
    CullResults m_Results;
    DeferredPathOutputs m_Outputs;
};

} // namespace DeferredTestSupport
