// Real pixels on Mesa's software rasteriser: a vertex-colour shader built by
// the content builder draws four triangles through Pass::Apply and the
// device's draws (two overlapping under a depth test, one blended at alpha
// 0.5, one cut by a scissor) into a 128 x 128 render texture and into the
// back buffer; what ReadPixels gives back is compared with the picture the
// test computes.
#include <gtest/gtest.h>
#include <GLES3/gl3.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/Image.h"
#include "Runtime/GfxDevice/TextureFormat.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"
#include "tests/Runtime/GfxDevice/opengles/VertexColorShaderSupport.h"
#include "tests/Support/GLESDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace real_pixels
{
// One depth for all three corners keeps a triangle parallel to the screen, so which of two
// overlapping triangles is in front is the same at every pixel.
struct SceneTriangle
{
    float x[3], y[3];
    float z;
    std::array<float, 4> color;
};
// In clip space, drawn in this order: B lies behind A where they overlap,
// C is blended over A, B and the background, D is cut by the scissor.
const SceneTriangle kTriangles[4] = {
    {{-0.8f, 0.4f, -0.8f}, {-0.8f, -0.8f, 0.4f}, 0.0f, {1.0f, 0.0f, 0.0f, 1.0f}},
    {{-0.4f, 0.8f, -0.4f}, {-0.4f, -0.4f, 0.8f}, 0.5f, {0.0f, 1.0f, 0.0f, 1.0f}},
    {{0.0f, 0.9f, 0.9f}, {-0.9f, -0.9f, 0.0f}, 0.0f, {0.0f, 0.0f, 1.0f, 0.5f}},
    {{-0.9f, 0.5f, -0.2f}, {0.5f, 0.5f, 0.95f}, 0.0f, {1.0f, 1.0f, 0.0f, 1.0f}},
};
// In bytes this is 51, 102, 153 and 255, or 0xFF996633 with red in the lowest byte.
const ColorRGBAf kBackground(0.2f, 0.4f, 0.6f, 1.0f);
// The scissor keeps the left 40 per cent of the target for triangle D.
int32_t ScissorWidth(int32_t size)
{
    // Integer division rounds down: 128 gives 51, which keeps columns 0 to 50. Drawing and
    // expectation both call this, so they cut at the same column.
    return size * 2 / 5;
}

// Where a pixel centre lies against a triangle: inside or outside by a
// pixel or more, or too near an edge to say.
enum class Coverage
{
    kInside,
    kOutside,
    kEdge,
};

// Measures the signed distance from the pixel centre to the lines through the three edges and
// judges by the smallest. One edge passed by a full pixel is enough for outside, while inside
// needs all three cleared by a pixel. The corners must not coincide or lie on one line.
Coverage Cover(const SceneTriangle& triangle, int32_t size, int32_t px, int32_t py)
{
    float wx[3], wy[3];
    for (int32_t i = 0; i < 3; ++i)
    {
        // Maps clip space from -1..1 to 0..size, so -0.8 lands at 12.8 on a 128-pixel target. Rows
        // count upwards with clip-space y.
        wx[i] = (triangle.x[i] + 1.0f) * 0.5f * static_cast<float>(size);
        wy[i] = (triangle.y[i] + 1.0f) * 0.5f * static_cast<float>(size);
    }
    // Twice the signed area, of which only the sign is used: it turns the distances round for
    // clockwise corners, so either winding works.
    const float area = (wx[1] - wx[0]) * (wy[2] - wy[0]) - (wy[1] - wy[0]) * (wx[2] - wx[0]);
    const float cx = static_cast<float>(px) + 0.5f, cy = static_cast<float>(py) + 0.5f;
    float nearest = 1e9f;
    for (int32_t i = 0; i < 3; ++i)
    {
        const int32_t j = (i + 1) % 3;
        const float ex = wx[j] - wx[i], ey = wy[j] - wy[i];
        // Positive inside, in pixels.
        const float distance = (ex * (cy - wy[i]) - ey * (cx - wx[i])) / std::sqrt(ex * ex + ey * ey) * (area > 0.0f ? 1.0f : -1.0f);
        nearest = std::min(nearest, distance);
    }
    // For pixel (64, 2) at size 128 the first triangle's lower edge lies at 12.8 and the centre at
    // 2.5. The distance is -10.3, so the pixel is outside.
    return nearest >= 1.0f ? Coverage::kInside : nearest <= -1.0f ? Coverage::kOutside : Coverage::kEdge;
}

// Colours run from 0 to 1 and the tolerance counts steps of an 8-bit channel. A pixel that is not
// known is left out of the comparison.
struct ExpectedPixel
{
    bool known = true;
    int32_t tolerance = 0;
    std::array<float, 4> color{};
};

// Works out the final colour by replaying the draw order for one pixel: background, nearer opaque
// triangle, blend, then the scissored triangle.
ExpectedPixel Expect(int32_t size, int32_t px, int32_t py)
{
    ExpectedPixel pixel;
    pixel.color = {kBackground.r, kBackground.g, kBackground.b, kBackground.a};
    Coverage cover[4];
    for (int32_t i = 0; i < 4; ++i)
    {
        cover[i] = Cover(kTriangles[i], size, px, py);
        // Being near an edge of any triangle drops the pixel, even where another triangle would
        // hide that edge.
        pixel.known = pixel.known && cover[i] != Coverage::kEdge;
    }
    const bool scissored = px < ScissorWidth(size);
    // This order stands in for the depth test: the first triangle, at depth 0.0, hides the second,
    // at 0.5.
    if (cover[0] == Coverage::kInside)
        pixel.color = kTriangles[0].color;
    else if (cover[1] == Coverage::kInside)
        pixel.color = kTriangles[1].color;
    if (cover[0] != Coverage::kOutside || cover[1] != Coverage::kOutside)
        pixel.tolerance = 1;
    // The blended triangle has the same depth, 0.0, as the first one it overlaps. The picture
    // therefore relies on the second pass letting equal depth through.
    if (cover[2] == Coverage::kInside)
    {
        const std::array<float, 4>& blue = kTriangles[2].color;
        // Blue at alpha 0.5 over red gives (0.5, 0, 0.5); over the background it gives (0.1, 0.2,
        // 0.8).
        for (int32_t c = 0; c < 3; ++c)
            pixel.color[c] = blue[c] * blue[3] + pixel.color[c] * (1.0f - blue[3]);
        // Alpha is not multiplied by itself as the colours are: 0.5 + 1.0 * 0.5 keeps an opaque
        // target opaque.
        pixel.color[3] = blue[3] + pixel.color[3] * (1.0f - blue[3]);
        // Half of 255 is 127.5, which can round either way, and the colour underneath was already
        // rounded once when stored.
        pixel.tolerance = 2;
    }
    if (cover[3] == Coverage::kInside && scissored)
    {
        // This triangle is drawn with the blending pass too, but at alpha 1 its own colour
        // replaces what was there.
        pixel.color = kTriangles[3].color;
        pixel.tolerance = std::max(pixel.tolerance, 1);
    }
    return pixel;
}

class RealPixelsSceneTest : public vertex_color_shader::DeviceTest
{
protected:
    void SetUp() override
    {
        vertex_color_shader::DeviceTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the device is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_Shader = vertex_color_shader::Load(m_ShaderBytes);
        ASSERT_NE(m_Shader, nullptr);
        ASSERT_TRUE(m_Shader->IsSupported());
        // Pass 0 draws the two opaque triangles, pass 1 the blended one and the scissored one.
        ASSERT_EQ(m_Shader->GetPassCount(), 2);
        m_Material = Material::CreateMaterial(m_Shader, 0);
        ASSERT_NE(m_Material, nullptr);

        // Position (3 floats) and colour (4 floats) per vertex.
        std::vector<float> vertices;
        // Triangles go in by table order, so triangle i starts at vertex 3 * i, which DrawScene
        // counts on. Twelve vertices of seven floats make 84 floats, and kStride has to match that
        // layout.
        for (const SceneTriangle& triangle : kTriangles)
            for (int32_t i = 0; i < 3; ++i)
            {
                vertices.insert(vertices.end(), {triangle.x[i], triangle.y[i], triangle.z});
                vertices.insert(vertices.end(), triangle.color.begin(), triangle.color.end());
            }
        GfxBufferDesc desc;
        desc.size = vertices.size() * sizeof(float);
        desc.target = kGfxBufferTargetVertex;
        desc.stride = kStride;
        m_Vertices = device().CreateBuffer(desc);
        device().UpdateBuffer(m_Vertices, vertices.data(), 0);
        m_Declaration = device().GetVertexDeclaration(vertex_color_shader::Channels());
        Matrix4x4f identity;
        // With all three matrices at identity the stored positions are already clip-space
        // positions, as Cover assumes.
        identity.SetIdentity();
        device().SetViewMatrix(identity);
        device().SetProjectionMatrix(identity);
        device().SetWorldMatrix(identity);
    }
    void TearDown() override
    {
        // The buffer is null if SetUp stopped early. Otherwise it must go while the base fixture
        // still holds the device.
        if (m_Vertices)
            device().DeleteBuffer(m_Vertices);
        vertex_color_shader::DeviceTest::TearDown();
    }

    // The scene into the current target of the size, read back whole.
    std::vector<uint32_t> DrawScene(int32_t size)
    {
        device().SetViewport(RectInt(0, 0, size, size));
        // A scissor left on would also limit the clear and leave old pixels outside it.
        device().DisableScissor();
        device().Clear(3, &kBackground, 1.0f, 0);
        // Colour with a packed depth-stencil buffer makes a complete framebuffer.
        EXPECT_EQ(glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
        ShaderPassContext context;
        const int32_t stride = kStride;
        // Counts in triangles and converts to vertices: draw(2, 1) covers vertices 6 to 8. There
        // is no index buffer, so the vertices are taken in stored order.
        auto draw = [&](int32_t first, int32_t triangles) {
            DrawBuffersRange range;
            range.firstVertex = static_cast<uint32_t>(first * 3);
            range.vertexCount = static_cast<uint32_t>(triangles * 3);
            device().DrawBuffers(nullptr, 0, &m_Vertices, &stride, 1, &range, 1, m_Declaration);
        };
        m_Material->SetPass(0, context, 0);
        // Both opaque triangles go in one call. GL keeps primitive order within a draw, so the
        // second is tested against the depth the first has written.
        draw(0, 2);
        m_Material->SetPass(1, context, 0);
        draw(2, 1);
        // Set only now, after the blended triangle, which has to stay uncut.
        device().SetScissorRect(RectInt(0, 0, ScissorWidth(size), size));
        draw(3, 1);
        device().DisableScissor();
        std::vector<uint32_t> pixels(static_cast<size_t>(size * size));
        // Refers to the vector's memory with rows of size * 4 bytes, so ReadPixels fills the
        // returned pixels directly.
        ImageReference image(size, size, size * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device().ReadPixels(image, 0, 0, size, size, 0, 0));
        return pixels;
    }

    // Compares every known pixel channel by channel with the computed colour; the mismatch count
    // is of channels, not pixels.
    static void ExpectPicture(const std::vector<uint32_t>& pixels, int32_t size)
    {
        int32_t compared = 0, wrong = 0;
        for (int32_t y = 0; y < size; ++y)
            for (int32_t x = 0; x < size; ++x)
            {
                const ExpectedPixel expected = Expect(size, x, y);
                if (!expected.known)
                    continue;
                ++compared;
                const uint32_t got = pixels[static_cast<size_t>(y * size + x)];
                for (int32_t c = 0; c < 4; ++c)
                {
                    const int32_t want = static_cast<int32_t>(std::lround(expected.color[c] * 255.0f));
                    // Channel 0, red, sits in the lowest byte.
                    const int32_t have = static_cast<int32_t>((got >> (8 * c)) & 0xFF);
                    // The counter moves only on a mismatch, because the left side is tested first.
                    // The first eight are printed and the rest just counted, so a wholly wrong
                    // picture does not flood the log.
                    if (std::abs(want - have) > expected.tolerance && wrong++ < 8)
                        ADD_FAILURE() << "pixel (" << x << ", " << y << ") channel " << c << ": " << have << ", computed " << want;
                }
            }
        EXPECT_EQ(wrong, 0);
        // Keeps the test from passing on too few pixels: at 128 more than 12288 of the 16384 must
        // have been compared.
        EXPECT_GT(compared, size * size * 3 / 4) << "most pixels lie clear of the edges";
    }

    static constexpr int32_t kStride = vertex_color_shader::kStride;
    Shader* m_Shader = nullptr;
    Material* m_Material = nullptr;
    GfxBuffer* m_Vertices = nullptr;
    VertexDeclaration* m_Declaration = nullptr;
};

TEST_F(RealPixelsSceneTest, FourTrianglesIntoARenderTextureAndTheBackBufferGiveTheComputedPicture)
{
    constexpr int32_t kTargetSize = 128;
    RenderSurfaceHandle color =
        device().CreateRenderColorSurface(device().CreateTextureID(), kTargetSize, kTargetSize, 1, 1, -1, 2, 8, 0);
    // The colour surface has a texture id and this one passes 0, so the target pairs a texture
    // with a renderbuffer.
    RenderSurfaceHandle depth = device().CreateRenderDepthSurface(0, kTargetSize, kTargetSize, 1, 1, 2, 2, 0);
    RenderTargetSetup target;
    // The setup holds plain pointers to the surfaces, so both must stay alive while they are the
    // current target.
    target.color[0] = color.object;
    target.colorCount = 1;
    target.depth = depth.object;
    target.cubemapFace = -1;
    device().SetRenderTargets(target);
    ExpectPicture(DrawScene(kTargetSize), kTargetSize);

    // Besides starting the second run, this takes the surfaces out of use before they are
    // destroyed below.
    device().SetBackBufferActive();
    ExpectPicture(DrawScene(kDefaultFramebufferSize), kDefaultFramebufferSize);
    EXPECT_EQ(ReadDefaultFramebufferPixel(kDefaultFramebufferSize / 2, 2), 0xFF996633u) << "the background, drawn into the shell's buffer";

    device().DestroyRenderSurface(color);
    device().DestroyRenderSurface(depth);
}
} // namespace real_pixels
