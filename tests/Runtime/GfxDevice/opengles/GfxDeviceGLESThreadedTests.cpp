// The OpenGL ES device on Mesa straight and behind the device client in
// every mode: three scripted frames of buffers, states, targets, programs,
// uniforms and draws, each read back from a render texture and the back
// buffer, must give the same pixels whether the device runs on this thread
// or on the render thread, over the full ring or one that wraps.
#include <gtest/gtest.h>
#include <optional>
#include <vector>
#include <xxhash.h>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "tests/Runtime/GfxDevice/opengles/VertexColorShaderSupport.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace gles_threaded
{
constexpr int32_t kFrames = 3;
constexpr int32_t kTargetSize = 48;
// Cells of two triangles each: 96 KiB of vertices, more than a small ring holds.
constexpr int32_t kGridCells = 24;
constexpr int32_t kGridTriangles = kGridCells * kGridCells * 2;

// The grid over clip space, its colours shifted by the frame; the upper half
// of the rows is half transparent.
std::vector<float> GridVertices(int32_t frame)
{
    std::vector<float> vertices;
    vertices.reserve(size_t(kGridTriangles) * 3 * 7);
    const float cell = 2.0f / kGridCells;
    for (int32_t row = 0; row < kGridCells; ++row)
        for (int32_t column = 0; column < kGridCells; ++column)
        {
            const float x = -1.0f + column * cell, y = -1.0f + row * cell;
            const float corners[6][2] = {{x, y}, {x + cell, y}, {x, y + cell}, {x + cell, y}, {x + cell, y + cell}, {x, y + cell}};
            const float alpha = row < kGridCells / 2 ? 1.0f : 0.5f;
            for (int32_t corner = 0; corner < 6; ++corner)
            {
                const float red = float((row * 7 + column * 3 + frame * 5 + corner / 3) % 11) / 10.0f;
                const float green = float((column + frame) % kGridCells) / kGridCells;
                const float depth = float((row + column + frame) % 5) / 5.0f - 0.5f;
                vertices.insert(vertices.end(), {corners[corner][0], corners[corner][1], depth, red, green, 0.25f * corner / 3, alpha});
            }
        }
    return vertices;
}

class GLESThreadedRunsTest : public vertex_color_shader::DeviceTest
{
protected:
    void SetUp() override
    {
        vertex_color_shader::DeviceTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Declaration = device().GetVertexDeclaration(vertex_color_shader::Channels());
    }

    // Two grids, the second through the blended pass under a scissor, into
    // the current target of the size.
    void Draw(GfxDevice& front, GfxBuffer* vertices, int32_t size, int32_t frame, const ColorRGBAf& background)
    {
        front.SetViewport(RectInt(0, 0, size, size));
        front.DisableScissor();
        front.Clear(3, &background, 1.0f, 0);
        Matrix4x4f matrix;
        matrix.SetIdentity();
        front.SetViewMatrix(matrix);
        front.SetProjectionMatrix(matrix);
        matrix.SetTranslate(Vector3f(0.05f * float(frame), -0.03f * float(frame), 0.0f));
        front.SetWorldMatrix(matrix);
        ShaderPassContext context;
        const int32_t stride = vertex_color_shader::kStride;
        DrawBuffersRange range;
        range.vertexCount = uint32_t(kGridTriangles * 3 / 2);
        m_Material->SetPass(0, context, 0);
        front.DrawBuffers(nullptr, 0, &vertices, &stride, 1, &range, 1, m_Declaration);
        matrix.SetTranslate(Vector3f(-0.1f, 0.07f * float(frame + 1), 0.0f));
        front.SetWorldMatrix(matrix);
        front.SetScissorRect(RectInt(size / 8, 0, size / 2 + frame, size));
        m_Material->SetPass(1, context, 0);
        range.firstVertex = range.vertexCount;
        front.DrawBuffers(nullptr, 0, &vertices, &stride, 1, &range, 1, m_Declaration);
        front.DisableScissor();
    }

    // The current target of the size read back and hashed.
    static uint64_t ReadHash(GfxDevice& front, int32_t size)
    {
        std::vector<uint32_t> pixels(size_t(size * size));
        ImageReference image(size, size, size * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(front.ReadPixels(image, 0, 0, size, size, 0, 0));
        return XXH64(pixels.data(), pixels.size() * sizeof(uint32_t), 0);
    }

    // The frames on any device front: per frame the render texture's hash,
    // then the back buffer's. Behind a client, frame 1 takes the device's
    // context over to read the back buffer and hands it back.
    std::vector<uint64_t> RunFrames(GfxDevice& front)
    {
        GfxDeviceClient* client = dynamic_cast<GfxDeviceClient*>(&front);
        std::vector<uint64_t> hashes;
        GfxDevice* previous = &GetGfxDevice();
        SetGfxDevice(&front);
        // Each front loads the shader anew: its programs and state objects
        // are made through the front, as in a player that has only one.
        Shader* shader = vertex_color_shader::Load(m_ShaderBytes);
        EXPECT_NE(shader, nullptr);
        m_Material = shader ? Material::CreateMaterial(shader, 0) : nullptr;
        if (!m_Material)
        {
            ADD_FAILURE() << "no material";
            SetGfxDevice(previous);
            return hashes;
        }
        GfxBufferDesc desc;
        desc.size = size_t(kGridTriangles) * 3 * vertex_color_shader::kStride;
        desc.target = kGfxBufferTargetVertex;
        desc.stride = vertex_color_shader::kStride;
        GfxBuffer* vertices = front.CreateBuffer(desc);
        RenderSurfaceHandle color = front.CreateRenderColorSurface(front.CreateTextureID(), kTargetSize, kTargetSize, 1, 1, -1, 2, 8, 0);
        RenderSurfaceHandle depth = front.CreateRenderDepthSurface(0, kTargetSize, kTargetSize, 1, 1, 2, 2, 0);
        for (int32_t frame = 0; frame < kFrames; ++frame)
        {
            front.BeginFrame();
            const std::vector<float> data = GridVertices(frame);
            front.UpdateBuffer(vertices, data.data(), 0);
            RenderTargetSetup target;
            target.color[0] = color.object;
            target.colorCount = 1;
            target.depth = depth.object;
            target.cubemapFace = -1;
            front.SetRenderTargets(target);
            Draw(front, vertices, kTargetSize, frame, ColorRGBAf(0.1f * frame, 0.2f, 0.3f, 1.0f));
            hashes.push_back(ReadHash(front, kTargetSize));
            front.SetBackBufferActive();
            Draw(front, vertices, kDefaultFramebufferSize, frame, ColorRGBAf(0.6f, 0.1f * frame, 0.4f, 1.0f));
            // Draws always go through the stream behind a render thread: the
            // read-back is what runs with the context on this thread.
            const bool takesContext = frame == 1 && client;
            if (takesContext)
                client->AcquireContext();
            hashes.push_back(ReadHash(front, kDefaultFramebufferSize));
            if (takesContext)
                client->ReleaseContext();
            front.EndFrame();
            front.PresentFrame();
        }
        front.DestroyRenderSurface(color);
        front.DestroyRenderSurface(depth);
        front.DeleteBuffer(vertices);
        front.FinishRendering();
        SetGfxDevice(previous);
        return hashes;
    }

    Material* m_Material = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
};

struct ThreadedRunCase
{
    GfxThreadingMode mode;
    uint32_t ringBytes;
};

TEST_F(GLESThreadedRunsTest, EveryModeReadsBackThePixelsOfTheDirectRun)
{
    const std::vector<uint64_t> direct = RunFrames(device());
    ASSERT_EQ(direct.size(), size_t(kFrames * 2));
    for (int32_t frame = 1; frame < kFrames; ++frame)
        EXPECT_NE(direct[size_t(frame * 2)], direct[size_t(frame * 2 - 2)]) << "each frame draws a picture of its own";

    const ThreadedRunCase cases[] = {
        {kGfxThreadingModeNonThreaded, GfxDeviceClient::kRingBytes},
        {kGfxThreadingModeThreaded, GfxDeviceClient::kRingBytes},
        {kGfxThreadingModeThreaded, 64u << 10}, // wraps; the vertices are streamed
    };
    for (const ThreadedRunCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(test.mode) << " ring " << test.ringBytes);
        std::vector<uint64_t> hashes;
        {
            std::optional<GfxDeviceClient> client;
            client.emplace(test.mode, &device(), test.ringBytes);
            client->DisownRealDevice();
            ASSERT_TRUE(client->Start());
            hashes = RunFrames(*client);
        }
        // The context is back on this thread, and so is the device.
        EXPECT_TRUE(IsRealGfxDeviceThreadOwner());
        EXPECT_EQ(hashes, direct);
    }
}
} // namespace gles_threaded
