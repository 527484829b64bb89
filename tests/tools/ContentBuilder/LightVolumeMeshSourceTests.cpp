// The light-volume meshes of the default resources: the spheres enclose the
// unit sphere (every face at least 1 from the centre) and the pyramid is the
// spot light's unit pyramid, every face wound outward.
#include <cmath>
#include <filesystem>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Math/Vector3.h"
#include "tools/ContentBuilder/JsonSource.h"

namespace LightVolumeMeshSourceTesting
{
// A triangle list: each three consecutive indices name the corners of one face, and their order
// gives its winding.
struct MeshGeometry
{
    std::vector<Vector3f> positions;
    std::vector<int64_t> indices;
};

// Collects the mesh of the object with this id from the top-level array. An unknown id gives empty
// geometry, which the callers' size checks catch. A matching mesh must have positions of three
// numbers each and at least one submesh.
MeshGeometry ReadMesh(const JsonValue& objects, int64_t id)
{
    MeshGeometry geometry;
    for (const JsonValue& object : objects.items)
    {
        const JsonValue* objectID = object.Find("id");
        const JsonValue* mesh = object.Find("mesh");
        if (!objectID || objectID->signedValue != id || !mesh)
            continue;
        for (const JsonValue& position : mesh->Find("positions")->items)
            geometry.positions.emplace_back(float(position.items[0].real), float(position.items[1].real), float(position.items[2].real));
        // Only the first submesh is read, so faces in a second one would not be tested.
        for (const JsonValue& index : mesh->Find("subMeshes")->items[0].Find("indices")->items)
            geometry.indices.push_back(index.signedValue);
    }
    return geometry;
}

// Each face's outward plane distance from the origin (negative: it faces inward).
std::vector<float> FaceDistances(const MeshGeometry& mesh)
{
    std::vector<float> distances;
    // Writing the bound as i + 2 < size avoids unsigned wrap-around on an empty mesh, which simply
    // gives no distances.
    for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3)
    {
        const Vector3f& a = mesh.positions[size_t(mesh.indices[i])];
        const Vector3f& b = mesh.positions[size_t(mesh.indices[i + 1])];
        const Vector3f& c = mesh.positions[size_t(mesh.indices[i + 2])];
        // For the corners (0,0,2), (1,0,2), (0,1,2) the unit normal is (0,0,1) and the distance 2.
        // Swapping the last two corners turns the normal round and gives -2.
        distances.push_back(Dot(Normalize(Cross(b - a, c - a)), a));
    }
    return distances;
}

class LightVolumeMeshSourceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "../../../game/content/defaultresources.json";
        // A skip in SetUp also skips the test body, so the tests can count on m_Objects being
        // loaded.
        if (!std::filesystem::exists(path))
            GTEST_SKIP() << "no source tree beside the test";
        ContentError error;
        ASSERT_TRUE(ReadJsonSource(path.string(), "defaultresources.json", m_Objects, error)) << error.ToString();
    }
    JsonValue m_Objects;
};

TEST_F(LightVolumeMeshSourceTest, BothSpheresEncloseTheUnitSphereWithOutwardFaces)
{
    for (const auto& [id, vertices] : {std::pair<int64_t, size_t>{10212, 12}, {10211, 162}})
    {
        SCOPED_TRACE(id);
        const MeshGeometry mesh = ReadMesh(m_Objects, id);
        ASSERT_EQ(mesh.positions.size(), vertices);
        ASSERT_EQ(mesh.indices.size() % 3, 0u);
        const std::vector<float> distances = FaceDistances(mesh);
        // In a closed triangle mesh each edge joins two faces, so Euler's formula gives F = 2(V -
        // 2): 12 vertices make 20 faces and 162 make 320. Vertices duplicated along a seam would
        // break this.
        ASSERT_EQ(distances.size(), (vertices - 2) * 2) << "a closed sphere of triangles";
        for (float distance : distances)
        {
            EXPECT_GE(distance, 1.0f) << "the face cuts into the light's sphere, or faces inward";
            // The upper limit keeps the volume from growing far beyond the light's sphere.
            EXPECT_LT(distance, 1.3f);
        }
    }
}

TEST_F(LightVolumeMeshSourceTest, ThePyramidOpensFromTheOriginToTheUnitSquareAtZOne)
{
    const MeshGeometry mesh = ReadMesh(m_Objects, 10213);
    ASSERT_EQ(mesh.positions.size(), 5u);
    int32_t apexes = 0;
    for (const Vector3f& p : mesh.positions)
    {
        if (p == Vector3f(0.0f, 0.0f, 0.0f))
            ++apexes;
        else
            EXPECT_TRUE(std::fabs(p.x) == 1.0f && std::fabs(p.y) == 1.0f && p.z == 1.0f) << p.x << " " << p.y << " " << p.z;
    }
    EXPECT_EQ(apexes, 1);
    // Outward from a point inside the pyramid.
    const Vector3f inside(0.0f, 0.0f, 0.5f);
    // Six triangles: four sides and two for the square.
    ASSERT_EQ(mesh.indices.size(), 18u);
    // The sides pass through the origin, so their plane distance from it is 0 and FaceDistances
    // could not tell their winding. Measured from the inside point, the face (0,0,0), (1,1,1),
    // (1,-1,1) has normal (2,0,-2) and gives 1, which is outward. Only the sign matters, so
    // nothing is normalized; a face without area gives 0 and fails.
    for (size_t i = 0; i < mesh.indices.size(); i += 3)
    {
        const Vector3f& a = mesh.positions[size_t(mesh.indices[i])];
        const Vector3f& b = mesh.positions[size_t(mesh.indices[i + 1])];
        const Vector3f& c = mesh.positions[size_t(mesh.indices[i + 2])];
        EXPECT_GT(Dot(Cross(b - a, c - a), a - inside), 0.0f) << "face " << i / 3;
    }
}
} // namespace LightVolumeMeshSourceTesting
