// The motion-vector pass on the null device: when it runs, which objects it
// draws with which pass and "_ForceNoMotion", the camera-motion quad and its
// depth, the published texture, the previous view-projection kept per frame
// and camera, the order of the entries, their split into jobs, the values
// each draw sets, and the same calls and frame through the threaded client.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/CameraStack.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoopData.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopPrivate.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/BaseClasses/BuildSettings.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/SharedMaterialData.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"

namespace MotionVectorRenderLoopTests
{
using Draws = std::vector<std::string>;
// Runs the motion-vector pass and reads back what reached a recording device. A test adds nodes to
// a scene and an opaque list, Render builds a context and runs the loop, and RecordDraw turns each
// draw into a line from the state the device saw last. Quads, render jobs and the published
// texture are read the same way. Other tests call the pass's helpers directly, and the last ones
// run whole frames on a direct and on a threaded device and compare the calls. The recordings are
// globals, because draw callbacks are plain functions.
Draws gDraws;
// The "_PreviousVP" x translation each draw was given.
std::vector<float> gPreviousVPx;
// The frame index put into the context. A node counts as moved in this frame when its
// transformChangeFrame holds the same number.
constexpr int32_t kFrame = 7;
// A bit of the renderer flags, just below the motion mode that kModeShift moves into place, so the
// two can be combined without overlap.
constexpr uint32_t kLastFrameBit = 1u << 9;
constexpr uint32_t kModeShift = 10;

// The mark of the pass applied last (each test pass carries it as its depth
// bias), the first value handed to its programs ("_ForceNoMotion" for the
// motion passes) and the x translation of their second ("_PreviousVP"),
// the quads with the targets they went into, and the jobs.
class MotionRecordingDevice : public GfxDeviceNull
{
public:
    // A null state leaves the previous mark in place. The mark travels as the depth bias because
    // that value passes from the stored shader to the device without a lookup by name.
    void SetRasterState(const CachedRasterState* state) override
    {
        GfxDeviceNull::SetRasterState(state);
        if (state)
            mark = static_cast<int32_t>(state->desc.depthBias);
    }
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* values) override
    {
        // Reset first, so a pass whose programs take no values shows -1 and not what the pass
        // before it was given.
        firstValue = -1.0f;
        previousVPx = -1.0f;
        if (values)
        {
            // Copied with memcpy because the buffer is bytes and promises no alignment for a
            // float. The first four bytes are the header.
            std::memcpy(&firstValue, values + 4, sizeof(firstValue));
            // The global section: a u32 header (count << 16 | position) per
            // value, a float at position 0 and a matrix at position 1.
            uint32_t header = 0;
            std::memcpy(&header, values, sizeof(header));
            // 0xFFFF is taken to mean that no value follows. Otherwise the low half has to be the
            // expected position, so values laid out differently leave previousVPx at -1 instead of
            // a wrong number.
            if (header != 0xFFFFu && (header & 0xFFFFu) == 0)
            {
                // Skips the header and its floats: a count of 1 gives 4 + 4 = 8 bytes to the next
                // header.
                const uint8_t* next = values + 4 + 4 * (header >> 16);
                std::memcpy(&header, next, sizeof(header));
                // Past that header, float 12 opens the fourth group of four, where the x
                // translation sits when the matrix is stored column by column.
                if (header != 0xFFFFu && (header & 0xFFFFu) == 1)
                    std::memcpy(&previousVPx, next + 4 + 12 * sizeof(float), sizeof(previousVPx));
            }
        }
        // Recorded before the base call and forwarded unchanged, so the null device behaves as it
        // would without the recording.
        GfxDeviceNull::SetShadersThreadable(programs, params, values);
    }
    void ImmediateEnd() override
    {
        // The targets are read while the quad is still being ended, when the ones it goes into are
        // bound.
        quads.push_back(Quad{mark, GetActiveRenderColorSurface(0), GetActiveRenderDepthSurface()});
        GfxDeviceNull::ImmediateEnd();
    }
    void BeginProfileEvent(const ProfilerMarker* marker) override
    {
        // Jobs are counted by the name of their profiler marker, so renaming the marker would
        // bring the count to 0.
        if (marker && std::string(marker->GetName()) == "MotionVector.RenderJob")
            ++jobs;
    }
    struct Quad
    {
        int32_t mark;
        RenderSurfaceBase* color;
        RenderSurfaceBase* depth;
    };
    int32_t mark = -1;
    float firstValue = -1.0f;
    float previousVPx = -1.0f;
    std::vector<Quad> quads;
    int32_t jobs = 0;
};
// Lets RecordDraw reach the device. The fixture creates and deletes it; outside a MotionVectorTest
// it is null.
MotionRecordingDevice* gDevice = nullptr;

// "<node>:<pass mark>:<first program value>".
void RecordDraw(const RenderNode* nodes, uint32_t nodeIndex, uint32_t, int32_t)
{
    // The callback runs after the pass and its values were set, so the device still holds what
    // belongs to this draw. A line such as "2:10:0" reads as node 2, pass mark 10, first value 0.
    gPreviousVPx.push_back(gDevice->previousVPx);
    gDraws.push_back(std::to_string(nodes[nodeIndex].instanceID) + ":" + std::to_string(gDevice->mark) + ":" +
                     std::to_string(static_cast<int32_t>(gDevice->firstValue)));
}

struct PassSpec
{
    // Null leaves the pass without a LightMode tag.
    const char* lightMode;
    int32_t mark;
};

// A shader of one sub-shader with these passes (light mode, mark); the
// motion-vectors passes' programs read "_ForceNoMotion", then "_PreviousVP".
Shader* MakeShader(const char* name, const std::vector<PassSpec>& passes)
{
    SerializedShader stored;
    MakePlaceholderStoredShader(stored, name, static_cast<int32_t>(passes.size()));
    for (size_t i = 0; i < passes.size(); ++i)
    {
        SerializedPass& pass = stored.m_SubShaders[0].m_Passes[i];
        if (passes[i].lightMode)
            pass.m_State.m_Tags.Set("LightMode", passes[i].lightMode);
        // The units of the depth offset become the raster state's depth bias, from which the
        // device takes the mark.
        pass.m_State.offsetUnits.val = static_cast<float>(passes[i].mark);
        pass.progVertex.m_SubPrograms[0].m_Channels.Bind(0, 0);
        if (passes[i].lightMode && std::string(passes[i].lightMode) == "MotionVectors")
        {
            // Added in this order because the device expects the float first and the matrix behind
            // it.
            pass.progVertex.m_SubPrograms[0].AddVectorParam("_ForceNoMotion", 0, 0, 0, 1);
            pass.progVertex.m_SubPrograms[0].AddMatrixParam("_PreviousVP", 16, 0, 0, 4);
        }
    }
    return CreateShaderFromStoredForm(stored);
}

class MotionVectorTest : public CameraRenderTest
{
protected:
    // The recording device is installed before shaders and materials are made, so they are created
    // on the device that later draws with them. InstallStack comes last because it sets up the
    // stack from the finished camera.
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        CreateShaderPassContext();
        gDraws.clear();
        gDevice = new MotionRecordingDevice();
        SetRealGfxDevice(gDevice);
        SetGfxDevice(gDevice);
        m_Camera = MakeCamera();
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 48.0f));
        m_Camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);
        // Three passes with marks 10, 11 and 12: the first draws objects, and the other two are
        // the choices for the camera-motion quad.
        m_Builtin = MakeShader("Hidden/Internal-MotionVectors", {{"MotionVectors", 10}, {nullptr, 11}, {nullptr, 12}});
        m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader = PPtr<Shader>(m_Builtin);
        m_Plain = MakeMaterial(MakeShader("Plain", {{"ForwardBase", 1}}));
        // Its motion pass carries mark 20, which tells it from the built-in pass in the recorded
        // lines.
        m_Own = MakeMaterial(MakeShader("OwnMotion", {{"ForwardBase", 1}, {"MotionVectors", 20}}));
        m_Scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
        InstallStack();
    }
    // The context, stack, scene and materials are released while the recording device is still
    // current, and so is whatever the base fixture destroys. After that the fixture's own device
    // is put back and the recording one deleted.
    void TearDown() override
    {
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
        m_State.reset();
        m_Scene->Release();
        for (SharedMaterialData* data : m_Materials)
            data->Release();
        CameraRenderTest::TearDown();
        DestroyShaderPassContext();
        SetRealGfxDevice(&device());
        SetGfxDevice(&device());
        delete gDevice;
        gDevice = nullptr;
    }

    // A stack of the camera alone, current while it renders.
    void InstallStack()
    {
        // Destroys the old stack before the new one is built. Assignment alone would build the new
        // one first and then run the old one's destructor after it.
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
    // A node of the material with the motion mode, static unless moved (this frame).
    RenderNode& AddNode(SharedMaterialData* material, uint32_t mode, bool moved = false)
    {
        // A reference for the node, besides the one that m_Materials holds and TearDown releases.
        material->Retain();
        // Each slot is allocated on its own, so the pointer stored in the node stays valid when
        // the vector grows.
        m_Slots.push_back(std::make_unique<RenderNodeMaterial>(RenderNodeMaterial{material, -1}));
        dynamic_array<RenderNode>& nodes = m_Scene->rendererNodes.GetNodes();
        RenderNode& node = nodes.emplace_back();
        node.worldAABB = AABB(Vector3f(0.0f, 0.0f, 5.0f), Vector3f(1.0f, 1.0f, 1.0f));
        node.materials = m_Slots.back().get();
        node.materialCount = 1;
        // The index doubles as the name of the node in the recorded lines.
        node.instanceID = static_cast<int32_t>(nodes.size() - 1);
        node.drawCallback = &RecordDraw;
        node.rendererData.flags = mode << kModeShift;
        node.worldMatrix.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
        // A moved node goes from the identity to x = 1. A static one has equal matrices and a
        // change frame that is not kFrame.
        node.previousWorldMatrix = moved ? Matrix4x4f::identity : node.worldMatrix;
        node.transformChangeFrame = moved ? kFrame : 0;
        m_Scene->rendererNodes.SetUsedCount(static_cast<uint32_t>(nodes.size()));
        RenderObjectData entry = {};
        entry.shader = material->shader;
        entry.nodeIndex = static_cast<uint32_t>(nodes.size() - 1);
        entry.renderQueue = 2000;
        // Falls by one with each node, so the list has distinct distances and a fixed order.
        entry.sortDistance = -static_cast<float>(nodes.size());
        m_List.push_back(entry);
        return node;
    }
    RenderLoopContext& MakeContext()
    {
        CreateRenderLoopContext(*m_Camera, m_Scene, m_Camera->GetRenderLoop());
        RenderLoopContext& context = *m_Camera->GetRenderLoop().context;
        context.frameIndex = kFrame;
        context.opaqueObjects = m_List;
        return context;
    }
    void Render()
    {
        // The recordings are cleared here and not afterwards, so a test can read the last render
        // for as long as it likes.
        gDraws.clear();
        gPreviousVPx.clear();
        gDevice->quads.clear();
        gDevice->jobs = 0;
        DoMotionVectorRenderLoop(MakeContext());
    }
    RenderTexture* MotionTexture() const { return m_State->GetBuiltinTexture(15); }
    // Null when no texture was published, which tests use as the sign that the pass did not run.
    const int32_t* PublishedTexture() const
    {
        return GetShaderPassContext()->properties.FindTexture(GetMotionVectorPropertyIDs().motionVectorsTexture);
    }
    // Takes a copy, so the recorded order is kept. Comparing sorted lines leaves out the order,
    // which other tests cover.
    static Draws Sorted(Draws lines)
    {
        std::sort(lines.begin(), lines.end());
        return lines;
    }

    Camera* m_Camera = nullptr;
    Shader* m_Builtin = nullptr;
    SharedMaterialData* m_Plain = nullptr;
    SharedMaterialData* m_Own = nullptr;
    SharedRendererScene* m_Scene = nullptr;
    std::unique_ptr<CameraStackRenderingState> m_State;
    std::vector<SharedMaterialData*> m_Materials;
    std::vector<std::unique_ptr<RenderNodeMaterial>> m_Slots;
    dynamic_array<RenderObjectData> m_List{kMemTempAlloc};
};

TEST_F(MotionVectorTest, TheDepthBitsTheModeAndTheMotionDecideWhatIsDrawn)
{
    AddNode(m_Plain, kMotionVectorPerObject);             // 0: static, no pass of its own
    AddNode(m_Plain, kMotionVectorForceNoMotion);         // 1: static, no motion asked for
    AddNode(m_Plain, kMotionVectorPerObject, true);       // 2: moved
    AddNode(m_Plain, kMotionVectorPerObject).rendererData.flags |= kLastFrameBit; // 3: last frame's positions
    AddNode(m_Own, kMotionVectorPerObject);               // 4: static, a pass of its own
    AddNode(m_Plain, kMotionVectorCameraOnly, true);      // 5: camera motion only
    AddNode(m_Plain, kMotionVectorPerObject).transformChangeFrame = kFrame; // 6: updated, not moved
    AddNode(m_Plain, kMotionVectorPerObject).previousWorldMatrix = Matrix4x4f::identity; // 7: moved in an earlier frame
    AddNode(m_Own, kMotionVectorForceNoMotion, true);     // 8: both
    // Nodes 0, 5, 6 and 7 leave no line. Node 6 changed in this frame but its two matrices are
    // equal; node 7 has different matrices but did not change in this frame. Both the frame and
    // the matrices have to speak for motion. The pass runs only with the depth and the
    // motion-vector bit together, so the other two modes draw nothing.
    const struct
    {
        int32_t depthTextureMode;
        Draws draws;
    } cases[] = {
        {kDepthTextureDepth | kDepthTextureMotionVectors, {"1:10:1", "2:10:0", "3:10:0", "4:20:0", "8:20:1"}},
        {kDepthTextureMotionVectors, {}},
        {kDepthTextureDepth | kDepthTextureDepthNormals, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.depthTextureMode);
        m_Camera->SetDepthTextureMode(c.depthTextureMode);
        // The stack is built again for the new depth texture mode.
        InstallStack();
        // Removes the texture published by the case before, which would otherwise be found in the
        // cases that publish none.
        GetShaderPassContext()->properties.Clear();
        Render();
        EXPECT_EQ(Sorted(gDraws), c.draws);
        // The camera-motion quad comes with the objects: one when the pass runs, none when it does
        // not.
        EXPECT_EQ(gDevice->quads.size(), c.draws.empty() ? 0u : 1u);
        EXPECT_EQ(PublishedTexture() != nullptr, !c.draws.empty());
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    }
}

TEST_F(MotionVectorTest, WithoutSupportNothingIsDrawn)
{
    AddNode(m_Plain, kMotionVectorPerObject, true);
    Render();
    // Shows first that this node is drawn, so the empty results below come from the missing
    // support.
    ASSERT_EQ(gDraws.size(), 1u);
    ASSERT_TRUE(MotionVectorsSupported());

    GetGraphicsCaps().formatUsages[46] &= ~(1u << FormatUsage::kRender);
    EXPECT_FALSE(MotionVectorsSupported()) << "no rendering into two half floats";
    Render();
    EXPECT_TRUE(gDraws.empty());
    // Puts the format back before the setting is switched off, so the second refusal has just that
    // cause.
    FillNullDeviceFormatCaps(GetGraphicsCaps());

    m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Mode = 0;
    EXPECT_FALSE(MotionVectorsSupported()) << "the setting is off";
    Render();
    EXPECT_TRUE(gDraws.empty());
}

TEST_F(MotionVectorTest, AnEmptyListStillDrawsTheCameraMotionAndPublishesTheTexture)
{
    Render();
    EXPECT_TRUE(gDraws.empty());
    ASSERT_EQ(gDevice->quads.size(), 1u);
    RenderTexture* texture = MotionTexture();
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->GetRenderTextureDesc().colorFormat, 46);
    EXPECT_EQ(gDevice->quads[0].color, texture->GetColorSurface());
    ASSERT_NE(PublishedTexture(), nullptr);
    // The published value is the instance ID of the stack's own texture, not of a copy.
    EXPECT_EQ(*PublishedTexture(), texture->GetInstanceID());
    EXPECT_EQ(gDevice->jobs, 1) << "one job, with nothing to draw";
    EXPECT_EQ(RenderTexture::GetActiveInstanceID(), 0) << "the camera's back buffer is bound again";
}

TEST_F(MotionVectorTest, ATargetOfSeveralSamplesGivesTheTextureItsOwnDepthAndTheQuadPassTwo)
{
    // With one sample the motion texture has no depth of its own and the quad uses the target's,
    // with mark 11. From two samples on it gets its own depth and the quad uses mark 12.
    const struct
    {
        int32_t samples;
        uint32_t depthFormat;
        int32_t quadMark;
    } cases[] = {{1, kDepthFormatNone, 11}, {2, kDepthFormatMin24, 12}, {4, kDepthFormatMin24, 12}};
    GraphicsCaps& caps = GetGraphicsCaps();
    caps.hasMultiSample = true;
    // The device has to accept these formats for rendering, plain and multisampled, or the targets
    // would not get the sample counts asked for.
    for (int32_t format : {int32_t(kGraphicsFormatRGBA8UNorm), 90, 92, 94})
    {
        caps.formatUsages[format] |= 1u << FormatUsage::kRender;
        for (int32_t samples : {2, 4})
            caps.formatUsages[format] |= 1u << GetMSAAFormatUsage(samples);
    }
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.samples);
        RenderTexture* target = MakeTarget(kGraphicsFormatRGBA8UNorm, c.samples);
        // Fatal, since with a lower sample count the case would be testing another one.
        ASSERT_EQ(target->GetSampleCount(), c.samples);
        m_Camera->SetTargetTexture(target);
        m_Camera->SetCurrentTargetTexture(target);
        InstallStack();
        Render();
        RenderTexture* texture = MotionTexture();
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetRenderTextureDesc().depthFormat, c.depthFormat);
        ASSERT_EQ(gDevice->quads.size(), 1u);
        EXPECT_EQ(gDevice->quads[0].mark, c.quadMark);
        EXPECT_EQ(gDevice->quads[0].depth, c.samples >= 2 ? texture->GetDepthSurface() : target->GetDepthSurface());
        EXPECT_EQ(RenderTexture::GetActiveInstanceID(), target->GetInstanceID()) << "the camera's target is bound again";
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    }
    m_Camera->SetCurrentTargetTexture(nullptr);
    m_Camera->SetTargetTexture(nullptr);
    // Without a target texture the camera draws to the back buffer, and the pass falls back to a
    // depth of its own even with a single sample.
    InstallStack();
    Render();
    // The at call throws if no quad was recorded, where an index would read past the end.
    EXPECT_EQ(gDevice->quads.at(0).mark, 12) << "the back buffer's depth is never shared";
}

// A camera drawing into part of its target keeps drawing there after the
// pass bound (and so covered) the whole motion texture.
TEST_F(MotionVectorTest, TheCamerasViewportComesBack)
{
    // The left half of the camera's 64 by 48. Binding the motion texture covers more than that, so
    // a width of 32 afterwards means the viewport was restored.
    const RectInt part{0, 0, 32, 48};
    gDevice->SetViewport(part);
    Render();
    ASSERT_EQ(gDevice->quads.size(), 1u);
    const RectInt after = gDevice->GetViewport();
    EXPECT_EQ(after.x, part.x);
    EXPECT_EQ(after.width, part.width);
    EXPECT_EQ(after.height, part.height);
}

TEST_F(MotionVectorTest, ThePreviousViewProjectionIsStoredOncePerFrameAndCamera)
{
    Transform& transform = *m_Camera->GetGameObject().GetTransformPtr();
    transform.SetPosition(Vector3f(0.0f, 0.0f, 0.0f));
    m_Camera->InitPreviousWorldToClip();
    const Matrix4x4f initial = m_Camera->GetPreviousWorldToClip();
    MotionVectorMatrices seen;
    // Read before the first render, this gives the value that both renders of the frame have to
    // see.
    PrepareMotionVectorMatrices(*m_Camera, seen);
    EXPECT_TRUE(CompareApproximately(seen.previousViewProjection, initial, 0.0f));

    // Two renders in one frame, the camera moved between them: both see the
    // previous frame's matrix; the next frame sees the last render's.
    Render();
    transform.SetPosition(Vector3f(2.0f, 0.0f, 0.0f));
    // The camera now stands at x = 2, but the previous matrix must not follow before the frame
    // ends.
    PrepareMotionVectorMatrices(*m_Camera, seen);
    EXPECT_TRUE(CompareApproximately(seen.previousViewProjection, initial, 0.0f));
    Render();
    EXPECT_TRUE(CompareApproximately(m_Camera->GetPreviousWorldToClip(), initial, 0.0f)) << "nothing changes within the frame";
    const Matrix4x4f moved = CalculateNonJitteredViewProjection(*m_Camera, 2);
    // Makes sure that moving the camera changes the matrix at all; without that, the comparison
    // after the roll could not tell the two apart.
    EXPECT_FALSE(CompareApproximately(moved, initial, 1e-4f));
    // Stands for the start of the next frame: what the last render stored becomes the previous
    // matrix.
    m_Camera->RollPreviousWorldToClip();
    EXPECT_TRUE(CompareApproximately(m_Camera->GetPreviousWorldToClip(), moved, 0.0f));

    // A render that draws no motion vectors stores nothing.
    transform.SetPosition(Vector3f(5.0f, 0.0f, 0.0f));
    // Without the depth bit the pass does not run, so the matrix for x = 5 is not stored and
    // rolling again leaves the one for x = 2.
    m_Camera->SetDepthTextureMode(kDepthTextureMotionVectors);
    Render();
    m_Camera->RollPreviousWorldToClip();
    EXPECT_TRUE(CompareApproximately(m_Camera->GetPreviousWorldToClip(), moved, 0.0f));
}

// The built-in material's own values come before the per-draw ones: the
// objects it draws see this frame's previous view-projection, not the one
// the material kept from the frame before.
TEST_F(MotionVectorTest, ObjectsOfTheBuiltinPassSeeThisFramesPreviousViewProjection)
{
    AddNode(m_Plain, kMotionVectorPerObject, true);
    // Two rounds are needed. A value left in the material by the first would show up in the second
    // as 5 instead of 9.
    for (const float x : {5.0f, 9.0f})
    {
        SCOPED_TRACE(x);
        Matrix4x4f previous;
        previous.SetTranslate(Vector3f(x, 0.0f, 0.0f));
        // The chosen matrix is stored as the current one and then rolled, which makes it the
        // previous one for the render below.
        m_Camera->SetCurrentWorldToClip(previous);
        m_Camera->RollPreviousWorldToClip();
        Render();
        ASSERT_EQ(gPreviousVPx.size(), 1u);
        EXPECT_EQ(gPreviousVPx[0], x);
        ReleaseRenderLoopContext(m_Camera->GetRenderLoop());
    }
}

// The world matrix of a node rolls into its previous one only in frames
// its transform changed: one that stopped moving draws no motion of its own.
TEST_F(MotionVectorTest, AnEntryOfANodeThatDidNotMoveThisFrameHasItsWorldMatrixAsThePreviousOne)
{
    RenderNode& stopped = AddNode(m_Own, kMotionVectorPerObject);
    // A leftover from an earlier movement: it differs from the world matrix, but the change frame
    // is not the present one.
    stopped.previousWorldMatrix = Matrix4x4f::identity;
    RenderNode& moving = AddNode(m_Plain, kMotionVectorPerObject, true);
    RenderLoopContext& context = MakeContext();
    MotionVectorRenderLoop* loop = NewThreadShared<MotionVectorRenderLoop>(kMemTempJobAlloc, __FILE__, __LINE__, context, nullptr);
    // The entries are appended from the loop's own object list, so it has to be filled before
    // AppendMotionVectorEntries.
    loop->objects = context.opaqueObjects;
    int32_t passIndex = -1;
    Pass* builtinPass = FindMotionVectorsPass(m_Builtin, passIndex);
    ASSERT_NE(builtinPass, nullptr);
    EXPECT_EQ(passIndex, 0);
    MotionVectorMatrices matrices;
    matrices.previousViewProjection.SetTranslate(Vector3f(0.0f, 3.0f, 0.0f));
    // Called directly with a plain material in the built-in role, so the entries can be read
    // before they are sorted or drawn.
    AppendMotionVectorEntries(*loop, MotionVectorBuiltinPass{m_Plain, m_Builtin, builtinPass, passIndex}, matrices);
    ASSERT_EQ(loop->entries.size(), 2u);
    EXPECT_EQ(loop->entries[0].material, m_Own) << "its own pass with its own material";
    // The motion pass is the second pass of the node's own shader, while the built-in one is pass
    // 0.
    EXPECT_EQ(loop->entries[0].passIndex, 1);
    // The stored previous matrix is the identity, yet the entry gets the world matrix, so the draw
    // shows no movement of the object.
    EXPECT_TRUE(CompareApproximately(loop->entries[0].previousModel, stopped.worldMatrix, 0.0f));
    EXPECT_EQ(loop->entries[1].pass, builtinPass);
    EXPECT_TRUE(CompareApproximately(loop->entries[1].previousModel, moving.previousWorldMatrix, 0.0f));
    EXPECT_TRUE(CompareApproximately(loop->entries[1].previousViewProjection, matrices.previousViewProjection, 0.0f));
    // Gives back the reference the test got when it created the loop.
    loop->Release();
}

TEST(MotionVectorEntryOrder, TheFirstDifferenceDecides)
{
    RenderNode nodes[2];
    // Reached through nodeIndex: objects on node 1 have sub-order 5, those on node 0 the starting
    // value.
    nodes[1].canvasSubOrder = 5;
    RenderObjectData base = {};
    base.sortDistance = -4.0f;
    base.renderQueue = 2000;
    // Copies the base object and applies one change, so a case differs just in the fields it
    // names.
    const auto with = [&](auto change) {
        RenderObjectData object = base;
        change(object);
        return object;
    };
    // As an unsigned key -1 is the largest value, so 1 sorts before it. Distances are negative,
    // and the one closer to zero comes first: -1 before -300, and -4 before -4.5. Instancing key
    // and canvas sub-order run the other way, larger first. Two equal objects are decided by their
    // index.
    const struct
    {
        const char* what;
        RenderObjectData a, b;
        bool less;
    } cases[] = {
        {"sorting key, unsigned", with([](RenderObjectData& o) { o.sortingKey = 1; }), with([](RenderObjectData& o) { o.sortingKey = -1; }), true},
        {"render queue", with([](RenderObjectData& o) { o.renderQueue = 2450; }), with([](RenderObjectData& o) { o.renderQueue = 2000; }), false},
        {"coarse distance first", with([](RenderObjectData& o) { o.sortDistance = -1.0f; }), with([](RenderObjectData& o) { o.sortDistance = -300.0f; }),
         true},
        {"instancing key, descending", with([](RenderObjectData& o) { o.instancingKey = 9; }), with([](RenderObjectData& o) { o.instancingKey = 3; }),
         true},
        {"sort distance, nearer first", with([](RenderObjectData& o) { o.sortDistance = -4.5f; }), base, false},
        {"canvas sub-order, descending", with([](RenderObjectData& o) { o.nodeIndex = 1; }), base, true},
        {"object index", base, base, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const RenderObjectData objects[2] = {c.a, c.b};
        const MotionVectorEntryLess less{objects, nodes};
        MotionVectorEntry a = {}, b = {};
        a.objectIndex = 0;
        b.objectIndex = 1;
        EXPECT_EQ(less(a, b), c.less);
        // Asking the other way round has to give the opposite answer. The object index breaks each
        // tie, so no two entries compare as equal and the sort has one possible result.
        EXPECT_EQ(less(b, a), !c.less);
    }
}

TEST(MotionVectorJobSplit, MaxOfOneAndTheWorkersJobsOfAtLeast128Entries)
{
    const struct
    {
        uint32_t count;
        int32_t workers;
        uint32_t jobs, perJob;
    } cases[] = {{0, 4, 1, 128}, {100, 4, 1, 128}, {128, 0, 1, 129}, {300, 1, 1, 301}, {300, 2, 2, 151},
                 {1000, 4, 4, 251}, {1000, 16, 8, 128}, {1000, -1, 1, 1001}};
    // 1000 entries on 4 workers make 4 jobs of 251, room for 1004. On 16 workers the minimum of
    // 128 holds the number down to 8 jobs, room for 1024. An empty list and worker counts of 0 or
    // -1 still give one job, so the caller need not guard against dividing by zero jobs.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " entries, " << c.workers << " workers");
        uint32_t perJob = 0;
        EXPECT_EQ(GetMotionVectorJobSplit(c.count, c.workers, perJob), c.jobs);
        EXPECT_EQ(perJob, c.perJob);
    }
}

TEST_F(MotionVectorTest, EveryEntryIsDrawnOnceOverTheJobs)
{
    for (int32_t i = 0; i < 300; ++i)
        AddNode(m_Plain, kMotionVectorPerObject, true);
    Render();
    uint32_t perJob = 0;
    // The expected number is computed from this machine's worker count, because a fixed one would
    // hold on some machines only.
    EXPECT_EQ(gDevice->jobs, static_cast<int32_t>(GetMotionVectorJobSplit(300, GetJobQueueThreadCount(), perJob)));
    EXPECT_EQ(gDraws.size(), 300u);
    Draws unique = Sorted(gDraws);
    // std::unique finds equal neighbours, hence the sorting. 300 lines without a duplicate mean
    // that no node was left out or drawn twice.
    EXPECT_EQ(std::unique(unique.begin(), unique.end()), unique.end());
}

TEST(MotionVectorDrawProperties, FollowTheNodeTheStereoModeAndDynamicBatching)
{
    // Each matrix has its own x translation, so a value read back tells which field of the entry
    // it came from.
    MotionVectorEntry entry = {};
    entry.previousViewProjection.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
    entry.nonJitteredViewProjection.SetTranslate(Vector3f(2.0f, 0.0f, 0.0f));
    entry.previousModel.SetTranslate(Vector3f(3.0f, 0.0f, 0.0f));
    entry.stereoPreviousViewProjection[1].SetTranslate(Vector3f(4.0f, 0.0f, 0.0f));
    entry.stereoNonJitteredViewProjection[0] = entry.stereoNonJitteredViewProjection[1] = Matrix4x4f::identity;
    const MotionVectorPropertyIDs ids = GetMotionVectorPropertyIDs();
    // The second case forces no motion and turns batching on, which gives the small negative depth
    // bias. The third sets the last-frame bit and renders in stereo, so it alone reports last
    // positions.
    const struct
    {
        uint32_t flags;
        bool stereo, batching;
        float lastPositions, forceNoMotion, bias;
    } cases[] = {{kMotionVectorPerObject << kModeShift, false, false, 0.0f, 0.0f, 0.0f},
                 {kMotionVectorForceNoMotion << kModeShift, false, true, 0.0f, 1.0f, -0.001f},
                 {(kMotionVectorPerObject << kModeShift) | kLastFrameBit, true, false, 1.0f, 0.0f, 0.0f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.flags);
        ShaderPropertySheet sheet(kMemTempAlloc);
        SetMotionVectorDrawProperties(sheet, entry, c.flags, c.stereo, c.batching);
        EXPECT_EQ(*sheet.FindFloat(ids.hasLastPositionData), c.lastPositions);
        EXPECT_EQ(*sheet.FindFloat(ids.forceNoMotion), c.forceNoMotion);
        EXPECT_FLOAT_EQ(*sheet.FindFloat(ids.depthBias), c.bias);
        EXPECT_EQ(sheet.FindMatrix(ids.previousModel)->Get(0, 3), 3.0f);
        int32_t count = 0;
        const Matrix4x4f* stereoPrevious = sheet.GetMatrixArray(ids.stereoPreviousViewProjection, count);
        // In stereo the matrices go in as an array with one per eye, and the single matrix must be
        // absent. Otherwise it is the other way round.
        if (c.stereo)
        {
            ASSERT_EQ(count, 2);
            EXPECT_EQ(stereoPrevious[1].Get(0, 3), 4.0f);
            EXPECT_EQ(sheet.FindMatrix(ids.previousViewProjection), nullptr);
        }
        else
        {
            EXPECT_EQ(stereoPrevious, nullptr);
            EXPECT_EQ(sheet.FindMatrix(ids.previousViewProjection)->Get(0, 3), 1.0f);
            EXPECT_EQ(sheet.FindMatrix(ids.nonJitteredViewProjection)->Get(0, 3), 2.0f);
        }
    }
}

// The render thread's drop of the loop's last reference destroys it there;
// the client and the direct device see the same calls and frame.
class AsyncWatchingDevice : public GfxDeviceNull
{
public:
    void ReleaseAsyncCommandArg(GfxDeviceAsyncCommand::Arg* arg) override
    {
        // Looked at before the base call drops the reference. A count of 1 at this point means
        // that this release is the last one.
        if (arg)
            releases.push_back({std::this_thread::get_id(), arg->GetRefCount() == 1});
        GfxDeviceNull::ReleaseAsyncCommandArg(arg);
    }
    struct Release
    {
        std::thread::id thread;
        bool last;
    };
    std::vector<Release> releases;
};

void DrawThreadedTestNode(const RenderNode*, uint32_t nodeIndex, uint32_t, int32_t)
{
    // Node n draws 3 * (n + 1) vertices, that is 3, 6 and 9, so a logged call names its node. The
    // draw goes to whichever device is current, the client or the direct one.
    GetGfxDevice().DrawNullGeometry(kPrimitiveTriangles, int32_t(3 * (nodeIndex + 1)), 1);
}

class MotionVectorThreadedTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        CameraRenderTest::SetUp();
        CreateShaderPassContext();
        m_Camera = MakeCamera();
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 48.0f));
        m_Camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);
    }
    // The devices of the runs are locals of the test and are gone by now, so the fixture's own
    // device has to be current again before the base fixture destroys anything.
    void TearDown() override
    {
        SetRealGfxDevice(&device());
        SetGfxDevice(&device());
        CameraRenderTest::TearDown();
        DestroyShaderPassContext();
    }

    // Two moving opaque nodes and one static, rendered through the whole
    // driver twice; the second frame's calls on the real device come back.
    // Shaders and the pooled motion texture live on the device of the run,
    // which makes and destroys them.
    Draws RenderScene(GfxDevice& device, GfxDeviceNull& real)
    {
        // In the direct run both are the same object. In the threaded run the client takes the
        // calls and the real device carries them out.
        SetRealGfxDevice(&real);
        SetGfxDevice(&device);
        Shader* builtin = MakeShader("Hidden/Internal-MotionVectors", {{"MotionVectors", 10}, {nullptr, 11}, {nullptr, 12}});
        m_Graphics->GetBuiltinShaderSettings(kBuiltinShaderMotionVectors).m_Shader = PPtr<Shader>(builtin);
        Shader* lit = CreateRuntimeShader("Lit", 1);
        Material* material = Material::CreateMaterial(lit, 0);
        SharedMaterialData* data = material->AcquireSharedData();
        SharedRendererScene* scene = NewThreadShared<SharedRendererScene>(kMemTempJobAlloc, __FILE__, __LINE__);
        std::vector<std::unique_ptr<RenderNodeMaterial>> slots;
        for (int32_t i = 0; i < 3; ++i)
        {
            data->Retain();
            slots.push_back(std::make_unique<RenderNodeMaterial>(RenderNodeMaterial{data, 2000}));
            RenderNode& node = scene->rendererNodes.GetNodes().emplace_back();
            node.worldAABB = AABB(Vector3f(0.0f, 0.0f, 5.0f + float(i)), Vector3f(1.0f, 1.0f, 1.0f));
            node.materials = slots.back().get();
            node.materialCount = 1;
            node.drawCallback = &DrawThreadedTestNode;
            node.rendererData.flags = kMotionVectorPerObject << kModeShift;
            node.worldMatrix.SetTranslate(Vector3f(float(i), 0.0f, 0.0f));
        }
        CameraStackRenderingState state;
        state.SetupForSingleCamera(*m_Camera);
        RenderLoop& loop = m_Camera->GetRenderLoop();
        for (int32_t frame = 0; frame < 2; ++frame)
        {
            if (frame == 1)
            {
                // The client may still have calls of the first frame in flight. They have to reach
                // the real device before its log is cleared, or they would count towards the
                // second frame.
                device.FinishRendering();
                real.ClearLoggedCalls();
            }
            CreateRenderLoopContext(*m_Camera, scene, loop);
            // Nodes 0 and 1 moved in the frame the driver reads.
            for (int32_t i = 0; i < 2; ++i)
                scene->rendererNodes.GetNodes()[size_t(i)].transformChangeFrame = uint32_t(GetTimeManagerPtr() ? GetTimeManagerPtr()->GetFrameCount() : 0);
            CullResults results;
            DoRenderLoop(loop, 1, results, nullptr);
            ReleaseRenderLoopContext(loop);
            device.PresentFrame();
        }
        device.FinishRendering();
        // Taken after the frame has finished and before anything is destroyed, so the calls of the
        // clean-up are not part of the comparison.
        const Draws lines = GfxClientTestLines(real);
        scene->Release();
        data->Release();
        state.ReleaseTextures();
        // The pooled textures go while this run's device is still current, ahead of the other run
        // with its own device.
        RenderBufferManager::Get()->DestroyAll();
        DestroySingleObject(material);
        DestroySingleObject(lit);
        DestroySingleObject(builtin);
        // Lets the destruction reach the real device before the caller goes on to read or destroy
        // it.
        device.FinishRendering();
        return lines;
    }

    Camera* m_Camera = nullptr;
};

TEST_F(MotionVectorThreadedTest, TheThreadedClientGivesTheDirectRunsCallsAndFrameHash)
{
    AsyncWatchingDevice direct;
    direct.SetLogging(true);
    const Draws expected = RenderScene(direct, direct);
    size_t draws = 0;
    // rfind with position 0 tests whether the line starts with the name.
    for (const std::string& line : expected)
        draws += line.rfind("DrawNullGeometry", 0) == 0 ? 1 : 0;
    // Confirms that the direct run drew what it should, so that the comparison below cannot
    // succeed on two empty logs.
    EXPECT_EQ(draws, 3u + 2u) << "three opaque draws, two of moving nodes' motion";

    GfxClientTestRunOf<AsyncWatchingDevice> run(kGfxThreadingModeThreaded);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(RenderScene(*run.client, run.real), expected);
    // Ends the client before the real device's hash and releases are read, so the render thread is
    // no longer adding to them.
    run.client.reset();
    EXPECT_EQ(run.real.GetLastFrameHash(), direct.GetLastFrameHash());
    const std::thread::id caller = std::this_thread::get_id();
    // Equal numbers first: the loop below would also pass on an empty list.
    ASSERT_EQ(run.real.releases.size(), direct.releases.size());
    for (const AsyncWatchingDevice::Release& release : run.real.releases)
    {
        // The release has to happen on the render thread, not on the one that issued the command.
        EXPECT_NE(release.thread, caller);
        EXPECT_TRUE(release.last) << "the render thread drops each command's last reference";
    }
}
} // namespace MotionVectorRenderLoopTests
