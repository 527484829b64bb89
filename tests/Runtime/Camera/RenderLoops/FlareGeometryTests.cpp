// Flare geometry: where each texture layout keeps its images, and the quads
// of one flare's elements with their colours, sizes and placement.
#include <gtest/gtest.h>
#include "Runtime/Camera/RenderLoops/FlareGeometry.h"
#include "Runtime/Math/ColorConversion.h"

namespace FlareGeometryTests
{
TEST(FlareTextureRectTest, TextureRectanglesPerLayout)
{
    // The inset differs between x and y, so a rectangle that applies it to the wrong axis misses
    // its expected edges.
    const Vector2f half(0.01f, 0.02f);
    struct Case
    {
        int32_t layout, image;
        FlareTextureRect expected;
    };
    // An image number past the layout's last one starts over: layout 0 has five images, so image 5
    // gives image 0's rectangle, as do image 11 in layout 1 and image 16 in layout 5. For {5, 6}
    // the grid is 4 by 4; image 6 is column 2 of row 1 from the top, so x runs from 0.5 to 0.75
    // and y from 0.5 to 0.75. Moving each edge inwards by the inset gives 0.51, 0.52, 0.74 and
    // 0.73.
    const Case cases[] = {
        // One large image over two rows of two.
        {0, 0, {0.01f, 0.52f, 0.99f, 0.98f}},
        {0, 1, {0.01f, 0.27f, 0.49f, 0.48f}},
        {0, 2, {0.51f, 0.27f, 0.99f, 0.48f}},
        {0, 3, {0.01f, 0.02f, 0.49f, 0.23f}},
        {0, 4, {0.51f, 0.02f, 0.99f, 0.23f}},
        {0, 5, {0.01f, 0.52f, 0.99f, 0.98f}},
        // Three large images keep their left and top edges; eight small ones in the bottom-right quarter.
        {1, 0, {0.0f, 0.52f, 0.99f, 1.0f}},
        {1, 1, {0.0f, 0.27f, 0.49f, 0.5f}},
        {1, 2, {0.0f, 0.02f, 0.49f, 0.25f}},
        {1, 3, {0.51f, 0.395f, 0.74f, 0.48f}},
        {1, 4, {0.76f, 0.395f, 0.99f, 0.48f}},
        {1, 5, {0.51f, 0.27f, 0.74f, 0.355f}},
        {1, 10, {0.76f, 0.02f, 0.99f, 0.105f}},
        {1, 11, {0.0f, 0.52f, 0.99f, 1.0f}},
        // Square grids of layout - 1 cells, rows from the top.
        {2, 0, {0.01f, 0.02f, 0.99f, 0.98f}},
        {3, 1, {0.51f, 0.52f, 0.99f, 0.98f}},
        {3, 2, {0.01f, 0.02f, 0.49f, 0.48f}},
        {5, 6, {0.51f, 0.52f, 0.74f, 0.73f}},
        {5, 16, {0.01f, 0.77f, 0.24f, 0.98f}},
    };
    for (const Case& c : cases)
    {
        const FlareTextureRect rect = GetFlareTextureRect(c.layout, c.image, half);
        EXPECT_NEAR(rect.left, c.expected.left, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(rect.bottom, c.expected.bottom, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(rect.right, c.expected.right, 1e-6f) << c.layout << " " << c.image;
        EXPECT_NEAR(rect.top, c.expected.top, 1e-6f) << c.layout << " " << c.image;
    }
}

class FlareGeometryTest : public ::testing::Test
{
protected:
    // The element array is kept as a pointer, not copied. The caller's elements must outlive the
    // data, and a change made to them later shows up in the next Build.
    FlareDrawData Flare(const FlareElement* elements, uint32_t count)
    {
        FlareDrawData data;
        data.brightness = 1.0f;
        // Three different channel values, so that swapped channels in a vertex colour would be
        // noticed.
        data.color = ColorRGBAf(1.0f, 0.5f, 0.25f, 1.0f);
        // Layout 2 is a grid of one cell, so an element's image spans the whole texture and its
        // corners get texture coordinates 0 and 1.
        data.textureLayout = 2;
        data.position = Vector3f(2.0f, 0.0f, -10.0f); // camera space: the matrix is identity
        // Matters to directional flares; the point flares here are placed at their own depth of 10
        // instead.
        data.quadDistance = 0.6f;
        data.elements = elements;
        data.elementCount = count;
        return data;
    }
    // BuildFlareGeometry writes through bare pointers, so both buffers must have their full size
    // before the call. Assigning fresh values also wipes the previous build, so a test that builds
    // several times cannot pass on old vertices.
    void Build(const FlareDrawData& data)
    {
        vertices.assign(data.elementCount * kFlareVerticesPerElement, FlareVertex{});
        indices.assign(data.elementCount * kFlareIndicesPerElement, 0);
        BuildFlareGeometry(data, vertices.data(), indices.data());
    }
    std::vector<FlareVertex> vertices;
    std::vector<uint16_t> indices;
};

TEST_F(FlareGeometryTest, EachElementIsAQuadOnTheLineThroughTheScreenCentre)
{
    FlareElement elements[2];
    elements[0].size = 10.0f;
    elements[1].size = 5.0f;
    // The position runs along the line from the flare (0) through the screen centre (1). Here 1.5
    // gives x = 2 x (1 - 1.5) = -1, which is the centre of the second quad.
    elements[1].position = 1.5f;
    elements[1].useLightColor = 0;
    elements[1].color = ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f);
    FlareDrawData data = Flare(elements, 2);
    Build(data);
    // The second quad repeats the first one's pattern with 4 added, since each element has four
    // vertices of its own. Corners go bottom left, top left, top right, bottom right.
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7}));
    // Half size = depth x size / 100: 1 at the flare, 0.5 half past the centre on the other side.
    const Vector3f expected[8] = {{1, -1, -10}, {1, 1, -10}, {3, 1, -10}, {3, -1, -10},
                                  {-1.5f, -0.5f, -10}, {-1.5f, 0.5f, -10}, {-0.5f, 0.5f, -10}, {-0.5f, -0.5f, -10}};
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(CompareApproximately(vertices[i].position, expected[i], 1e-5f)) << i;
    // The element keeps its default colour, so the light's shows through: 0.5 x 255 = 127.5 rounds
    // to 128 and 0.25 x 255 = 63.75 rounds to 64.
    EXPECT_EQ(vertices[0].color, ColorRGBA(255, 128, 64, 255)) << "element colour times the light's";
    EXPECT_EQ(vertices[4].color, ColorRGBA(0, 255, 0, 255)) << "without the light's colour";
    // Vertices 0 and 2 are opposite corners, so these four values fix the whole image rectangle
    // and its orientation.
    EXPECT_FLOAT_EQ(vertices[0].uv[0], 0.0f);
    EXPECT_FLOAT_EQ(vertices[0].uv[1], 0.0f);
    EXPECT_FLOAT_EQ(vertices[2].uv[0], 1.0f);
    EXPECT_FLOAT_EQ(vertices[2].uv[1], 1.0f);
}

TEST_F(FlareGeometryTest, BrightnessFogZoomAndRotationShapeTheQuads)
{
    FlareElement element;
    element.size = 10.0f;
    element.zoom = 1;
    FlareDrawData data = Flare(&element, 1);
    data.brightness = 0.5f;
    data.useFog = true;
    Build(data);
    // The colour is scaled by the brightness converted to gamma space, alpha included, while the
    // zoom below uses the plain 0.5. The two must not share one factor.
    const float gamma = LinearToGammaSpace(0.5f);
    EXPECT_EQ(vertices[0].color, ConvertColorRGBAfToColorRGBA(ColorRGBAf(gamma, 0.5f * gamma, 0.25f * gamma, gamma)))
        << "fog off (density 0): the use-fog flag changes nothing";
    EXPECT_TRUE(CompareApproximately(vertices[0].position, Vector3f(1.5f, -0.5f, -10.0f), 1e-5f)) << "zoom scales by the brightness";

    data.fogDensity = 0.1f;
    Build(data);
    // Density 0.1 at depth 10 makes the exponent 1, so the flare keeps exp(-1), about 0.368, of
    // its brightness. The half size becomes 0.5 x 0.368 = 0.184, and the left edge lies at 1.816.
    const float fogged = 0.5f * (1.0f - (1.0f - std::exp(-1.0f)));
    EXPECT_TRUE(CompareApproximately(vertices[0].position, Vector3f(2.0f - fogged, -fogged, -10.0f), 1e-5f)) << "fog dims by its factor at the depth";
    data.useFog = false;
    Build(data);
    EXPECT_TRUE(CompareApproximately(vertices[0].position, Vector3f(1.5f, -0.5f, -10.0f), 1e-5f)) << "unless the asset ignores fog";

    // The data still points at this element, so the change needs no new FlareDrawData. Without
    // zoom the half size is back to 1, although the brightness is still 0.5.
    element.zoom = 0;
    element.rotate = 1;
    data.position = Vector3f(0.0f, 3.0f, -10.0f);
    Build(data);
    // Turned to follow the axis (0, 1), 1.4 times the half size.
    EXPECT_TRUE(CompareApproximately(vertices[0].position, Vector3f(1.4f, 1.6f, -10.0f), 1e-5f));
    // The quad has made a quarter turn counterclockwise around (0, 3): its bottom left corner is
    // now at the bottom right, and its top right corner at the top left.
    EXPECT_TRUE(CompareApproximately(vertices[2].position, Vector3f(-1.4f, 4.4f, -10.0f), 1e-5f));
}

TEST_F(FlareGeometryTest, DirectionalAndStereoFlares)
{
    FlareElement element;
    element.size = 10.0f;
    FlareDrawData data = Flare(&element, 1);
    // A light shining along -z: its sun is straight ahead at the quad distance.
    data.directional = true;
    // For a directional flare the position holds a direction, and the quad's centre lies the
    // opposite way: (0, 0, 1) puts it at (0, 0, -0.6). Its half size follows from that distance:
    // 0.6 x 10 / 100 = 0.06.
    data.position = Vector3f(0.0f, 0.0f, 1.0f);
    Build(data);
    EXPECT_TRUE(CompareApproximately(vertices[0].position, Vector3f(-0.06f, -0.06f, -0.6f), 1e-5f));

    // Stereo: the quad is built in world space around the centre, across the camera's axes.
    data.directional = false;
    // A world position now, since the matrix is no longer the identity. The translation by -20
    // takes z from 10 to -10, so the depth is 10 and the half size 1 again.
    data.position = Vector3f(2.0f, 0.0f, 10.0f);
    data.matrix.SetTranslate(Vector3f(0.0f, 0.0f, -20.0f));
    // The inverse is a separate field that does not follow the matrix, so it has to be renewed
    // whenever the matrix changes.
    InvertGeneralMatrix(data.matrix, data.inverse);
    data.stereo = true;
    data.cameraRight = Vector3f(0.0f, 0.0f, 1.0f);
    data.cameraUp = Vector3f(0.0f, 1.0f, 0.0f);
    Build(data);
    // The centre minus both axes: (2, 0, 10) - (0, 0, 1) - (0, 1, 0). With the camera's right
    // along z the quad has no extent in x, which a quad built in camera space would have.
    EXPECT_TRUE(CompareApproximately(vertices[0].position, Vector3f(2.0f, -1.0f, 9.0f), 1e-5f));
    EXPECT_TRUE(CompareApproximately(vertices[2].position, Vector3f(2.0f, 1.0f, 11.0f), 1e-5f));
}
} // namespace FlareGeometryTests
