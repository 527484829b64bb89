// A line seen by a camera through the whole camera loop on the null device:
// the view's geometry job fills the ribbon, the batched node preparation
// gives the line a node, and the node draws one triangle strip under the
// line's custom shader properties. A line out of view gets neither.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Graphics/RendererScene.h"
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/Graphics/LineBuilder.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Shaders/GlobalShaderState.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Transform/TransformChangeDispatch.h"
#include "Runtime/Transform/TransformHierarchyChangeDispatch.h"
#include "tests/Runtime/Camera/CameraRenderTestSupport.h"

namespace LineRendererCameraTests
{
class LineRendererCameraTest : public CameraRenderTest
{
protected:
    void SetUp() override
    {
        ResetSceneManagerForTests();
        ResetTransformChangeDispatchForTests();
        ResetTransformHierarchyChangeDispatchForTests();
        CameraRenderTest::SetUp();
        GetSceneManager().SetActiveScene(GetSceneManager().CreateScene());
        SetIsWorldPlaying(true);
        CreateShaderPassContext();
        ForgetBuiltinErrorShaderForTests();
        GetGeometryJobTasks().EndFrame(device());
        m_Camera = MakeCamera(0.0f, true, "Eye");
        m_Camera->SetPixelRect(Rectf(0.0f, 0.0f, 64.0f, 64.0f));
    }
    void TearDown() override
    {
        GetGeometryJobTasks().EndFrame(device());
        CameraRenderTest::TearDown();
        ForgetBuiltinErrorShaderForTests();
        DestroyShaderPassContext();
        ResetSceneManagerForTests();
        ResetTransformChangeDispatchForTests();
        ResetTransformHierarchyChangeDispatchForTests();
    }

    // A line-type renderer with one material on an active game object at the position.
    template <class T>
    static T* MakeLineType(const Vector3f& position, T* renderer)
    {
        GameObject* go = NewRegisteredObject<GameObject>();
        Transform* transform = NewRegisteredObject<Transform>();
        go->AddComponentInternal(transform);
        transform->SetPosition(position);
        go->AddComponentInternal(renderer);
        renderer->Reset();
        Material* material = Material::CreateMaterial(CreateRuntimeShader("Lit", 1), 0);
        material->BuildProperties();
        material->UpdateHashes();
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material->GetInstanceID(), 0);
        return renderer;
    }
    // A world-space line of two points.
    static LineRenderer* MakeLine(const Vector3f& from, const Vector3f& to)
    {
        LineRenderer* line = MakeLineType(Vector3f(0.0f, 0.0f, 0.0f), NewRegisteredObject<LineRenderer>());
        line->SetPosition(0, from);
        line->SetPosition(1, to);
        line->GetGameObject().SetSelfActive(true);
        return line;
    }
    // The logged strip draws and property-block bindings, in order.
    std::vector<std::string> DrawLines()
    {
        std::vector<std::string> lines;
        for (const GfxDeviceCall& call : device().GetLoggedCalls())
        {
            if (call.op == GfxDeviceOp::kSetInstanceProperties)
                lines.emplace_back("properties");
            else if (call.op == GfxDeviceOp::kDrawBuffers)
                lines.emplace_back(call.line.c_str());
        }
        return lines;
    }
    static Vector3f WrittenPosition(const uint8_t* bytes, uint32_t vertex)
    {
        Vector3f position;
        std::memcpy(&position, bytes + kLineVertexStride * vertex, sizeof(position));
        return position;
    }

    Camera* m_Camera = nullptr;
};

TEST_F(LineRendererCameraTest, ASeenLineIsBuiltByItsJobAndDrawnAsOneStrip)
{
    LineRenderer* seen = MakeLine(Vector3f(-1.0f, 0.0f, 10.0f), Vector3f(1.0f, 0.0f, 10.0f));
    LineRenderer* behind = MakeLine(Vector3f(-1.0f, 0.0f, -10.0f), Vector3f(1.0f, 0.0f, -10.0f));
    seen->GetCustomPropertiesForWriting();

    device().SetLogging(true);
    GetRenderManager().RenderCameras(0);
    const LineDrawRecord& record = seen->GetDrawRecord();
    ASSERT_EQ(record.vertexCount, 4u);
    EXPECT_EQ(behind->GetDrawRecord().vertexCount, 0u) << "culled: no geometry job";
    EXPECT_FALSE(GetGeometryJobTasks().IsFenceActive(static_cast<GeometryJobFence>(record.geometryFence)))
        << "the draw waited for the job";
    const uint8_t* bytes = device().GetBufferBytes(record.buffer.buffer);
    ASSERT_NE(bytes, nullptr);
    bytes += record.byteOffset;
    // Pairs per point, the first point's pair first.
    for (uint32_t vertex = 0; vertex < 4; ++vertex)
    {
        const Vector3f position = WrittenPosition(bytes, vertex);
        EXPECT_FLOAT_EQ(position.x, vertex < 2 ? -1.0f : 1.0f) << vertex;
        EXPECT_FLOAT_EQ(position.z, 10.0f) << vertex;
    }

    const std::vector<std::string> lines = DrawLines();
    // The loop's per-draw values, the line's properties, then its one draw.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "properties");
    EXPECT_EQ(lines[1], "properties");
    // Topology 1 (strip), no indices, first vertex 0, 4 vertices.
    EXPECT_NE(lines[2].find(" 1 0 0 0 0 4 "), std::string::npos) << lines[2];
    UpdateRendererSceneVisibilityEndOfFrame();
}

TEST_F(LineRendererCameraTest, ASeenTrailIsDrawnAsOneStripFromItsHead)
{
    TrailRenderer* trail = MakeLineType(Vector3f(0.0f, 0.0f, 10.0f), NewRegisteredObject<TrailRenderer>());
    trail->GetGameObject().SetSelfActive(true);
    trail->AddPoint(Vector3f(0.0f, 1.0f, 10.0f), 0.0f);

    device().SetLogging(true);
    GetRenderManager().RenderCameras(0);
    const LineDrawRecord& record = trail->GetDrawRecord();
    ASSERT_GE(record.vertexCount, 4u) << "the head and the recorded point";
    const uint8_t* bytes = device().GetBufferBytes(record.buffer.buffer);
    ASSERT_NE(bytes, nullptr);
    EXPECT_FLOAT_EQ(WrittenPosition(bytes + record.byteOffset, 0).z, 10.0f) << "the ribbon starts at the head";
    // The loop's per-draw values, then the one draw.
    const std::vector<std::string> lines = DrawLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "properties");
    EXPECT_NE(lines[1].find(" 1 0 0 0 0 " + std::to_string(record.vertexCount) + " "), std::string::npos) << lines[1];
    UpdateRendererSceneVisibilityEndOfFrame();
    // Out of the scene while its game object lives: the test world destroys objects one by one.
    trail->GetGameObject().SetSelfActive(false);
}
} // namespace LineRendererCameraTests
