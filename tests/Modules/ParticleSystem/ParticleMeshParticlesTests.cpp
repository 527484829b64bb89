// Mesh particles: the renderer's usable meshes (rejections, strips, bounds,
// deletion), the job's mesh table (index sources and formats, the vertex
// limit), the mesh of each particle, the per-particle transform, the vertex
// output of the mesh writers and their limits, and the instance records.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <vector>
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleMeshParticles.h"
#include "Modules/ParticleSystem/ParticleSystem.h"
#include "Modules/ParticleSystem/ParticleSystemModules.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "tests/Modules/ParticleSystem/ParticleRenderingTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace ParticleMeshParticlesTests
{
using namespace ParticleRenderingTestSupport;

// Checks mesh particle rendering from the choice of meshes to the bytes that a writer leaves in
// its buffers. Most of the geometry tests build small synthetic meshes and a mesh-mode renderer,
// let PrepareMeshParticleData fill a table, hand that table to a writer and compare single floats,
// words or indices. The table has to be filled before the writer runs and released after it. Mesh
// vertices lie at x = index, so an expected position is simply particle x plus vertex number.
// Tests that depend on the index width set the shared graphics caps before they prepare a table.
constexpr float kPi = 3.14159265f;

// Optional channels that NewMesh adds on top of positions. The defaults give a mesh with positions
// only, which makes a writer fall back to its own values for the rest.
struct MeshChannels
{
    bool normals = false;
    bool colors = false;
    int uvSets = 0;
};

// Fixture whose helpers chain: NewMesh makes the source geometry, MeshRenderer puts it in a
// renderer's slots, and Write turns that renderer and its system into readable output.
class MeshParticlesTest : public ParticleRenderingTest
{
protected:
    // count vertices at (i, 0, 0) joined as triangles (0, 1, 2), (3, 4, 5), ...
    Mesh* NewMesh(uint32_t count, const MeshChannels& channels = MeshChannels(), int32_t topology = kMeshTopologyTriangles)
    {
        Mesh* mesh = NewRegisteredObject<Mesh>();
        std::vector<Vector3f> positions(count);
        for (uint32_t i = 0; i < count; ++i)
            positions[i] = Vector3f(float(i), 0.0f, 0.0f);
        mesh->SetVertices(positions.data(), count);
        if (channels.normals)
        {
            std::vector<Vector3f> normals(count, Vector3f(0, 1, 0));
            mesh->SetNormals(normals.data(), count);
        }
        if (channels.colors)
        {
            std::vector<ColorRGBA> colors(count, ColorRGBA(128, 255, 0, 255));
            mesh->SetColors32(colors.data(), count);
        }
        // Encodes the source in the value: u names the set and v names the vertex. Set 1 at vertex
        // 1 holds (0.2, 0.01), so a test can tell from one float which channel a writer read.
        for (int set = 0; set < channels.uvSets; ++set)
        {
            std::vector<float> uvs(2 * count);
            for (uint32_t i = 0; i < count; ++i)
            {
                uvs[2 * i] = 0.1f * float(set + 1);
                uvs[2 * i + 1] = 0.01f * float(i);
            }
            mesh->SetUVs(set, uvs.data(), 2, count);
        }
        std::vector<int32_t> indices;
        // At most 30 indices are made however many vertices there are, so even a 70000-vertex mesh
        // stays cheap. The limit tests rely on this: a 100-vertex and a 30000-vertex mesh both
        // have exactly 30 indices.
        for (uint32_t i = 0; i < count && i < 30; ++i)
            indices.push_back(int32_t(i));
        // Drops a trailing partial triangle, so 4 vertices would give 3 indices. Strips keep their
        // whole list, since each further index there extends the strip.
        if (topology == kMeshTopologyTriangles)
            indices.resize(indices.size() / 3 * 3);
        mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, topology, true, 0);
        return mesh;
    }

    // A mesh-mode renderer with the meshes in slots 0.., custom streams
    // when a list is given, no instancing, and count still particles.
    ParticleSystemRenderer* MeshRenderer(std::vector<Mesh*> meshes, uint32_t count, ParticleSystem*& system,
                                         std::vector<uint8_t> customList = {})
    {
        // Also points the caller's system at the one belonging to this renderer, so a second
        // MeshRenderer call in a test replaces both.
        ParticleSystemRenderer* renderer = RendererWithParticles(count, &system);
        renderer->SetRenderMode(kParticleRenderModeMesh);
        // With instancing off, the table describes vertices and indices copied per particle. The
        // instance record test sets its own table to instanced instead.
        renderer->GetData().m_EnableGPUInstancing = false;
        if (!customList.empty())
        {
            // The list is taken by value so that the closing kParticleVertexStreamCount can be
            // appended without touching the caller's list. The copy below takes exactly these
            // bytes, so list and end value together must fit m_VertexStreams.
            customList.push_back(kParticleVertexStreamCount);
            std::memcpy(renderer->GetData().m_VertexStreams, customList.data(), customList.size());
            renderer->GetData().m_UseCustomVertexStreams = true;
        }
        for (size_t i = 0; i < meshes.size(); ++i)
            renderer->SetMeshInstanceID(int(i), meshes[i] ? meshes[i]->GetInstanceID() : 0);
        // Comes last because the layout has to reflect the streams and meshes set above. Write and
        // the tests that call a writer directly take m_VertexStride from the renderer's data
        // afterwards.
        renderer->UpdateVertexLayout(true, nullptr);
        return renderer;
    }

    // Raw writer output with readers that address it by vertex number and byte offset. The readers
    // copy through memcpy because the bytes are not float or integer objects, and they do no range
    // check: the vertex must lie inside the buffer.
    struct Output
    {
        std::vector<uint8_t> vertices;
        std::vector<uint8_t> indices;
        uint32_t stride = 0;
        float Float(uint32_t vertex, uint32_t offset) const
        {
            float f;
            std::memcpy(&f, vertices.data() + size_t(vertex) * stride + offset, 4);
            return f;
        }
        uint32_t Word(uint32_t vertex, uint32_t offset) const
        {
            uint32_t w;
            std::memcpy(&w, vertices.data() + size_t(vertex) * stride + offset, 4);
            return w;
        }
    };

    // The renderer's mesh table and one world-aligned writer run into
    // buffers of the reserved size (plus a guard), colours from colors.
    Output Write(ParticleSystemRenderer& renderer, ParticleSystem& system, ParticleGeometryView view = ParticleGeometryView(),
                 ColorRGBA color = ColorRGBA(255, 255, 255, 255), const float* frames = nullptr)
    {
        // One copy of the settings goes to both the prepare step and the writer, so the stride
        // used to size the buffers is the stride the writer uses.
        ParticleSystemRendererData settings = renderer.GetData();
        ParticleMeshTable table;
        EXPECT_TRUE(ParticleSystemRenderer::PrepareMeshParticleData(renderer, table, system, view, settings));
        ParticleSystemParticles& particles = system.GetParticles();
        const uint32_t n = uint32_t(particles.count);
        // The second argument asks for the frames array, which is filled below only when frames
        // were passed. The frames pointer must then supply one value per particle; the sheet test
        // passes the address of a single float because its system has one particle.
        ParticleGeometryScratch scratch(n, frames != nullptr, false);
        for (uint32_t i = 0; i < n; ++i)
        {
            scratch.m_Colors[i] = color;
            if (frames)
                scratch.m_Frames[i] = frames[i];
        }
        Output out;
        out.stride = settings.m_VertexStride;
        // The 0xCD fill marks bytes that no writer touched. The 64 extra bytes make the first
        // position after the reserved vertices readable, and keep element 0 valid even if the
        // table reserves no vertices at all.
        out.vertices.assign(size_t(table.m_VertexCount) * out.stride + 64, 0xCD);
        // Output format 1 means 4-byte indices, otherwise they take 2 bytes. Sizing by the source
        // mesh's format instead would be too small when narrow sources are widened.
        out.indices.assign(size_t(table.m_IndexCount) * (table.m_OutputIndexFormat == 1 ? 4 : 2) + 16, 0xCD);
        // The choice goes by the number of meshes in the table, so a renderer with a single usable
        // mesh runs the single-mesh writer.
        const ParticleMeshWriterFunction writer =
            GetMeshParticleWriter(table.m_MeshCount > 1 ? kWriteWorldAlignedMeshParticlesMulti : kWriteWorldAlignedMeshParticles);
        writer(table, view, particles, scratch, settings, system.GetModules(), out.vertices.data(), out.indices.data());
        // Must follow the writer call, which still reads the mesh data the table refers to. The
        // output is kept in its own vectors and outlives the release.
        ReleaseParticleMeshTable(table);
        return out;
    }
};

ParticleSystemParticles& OneParticle(ParticleSystem& system)
{
    // Reduces the system to one known particle at (1, 0, 0) with size 1, seed 7 and no motion. Its
    // age of 10 percent keeps it alive, and the cleared flags select the one-angle, one-size path
    // until a test turns them on.
    ParticleSystemParticles& p = system.GetParticles();
    p.Resize(1);
    for (int a = 0; a < 3; ++a)
        p.position[a][0] = p.velocity[a][0] = p.animatedVelocity[a][0] = 0.0f;
    p.rotation[2][0] = 0.0f;
    p.startSize[0][0] = 1.0f;
    // Has to follow the loop, which zeroes position x. The offset from the origin lets a test tell
    // a kept centre from a zeroed translation.
    p.position[0][0] = 1.0f;
    p.agePercent[0] = 10.0f;
    p.randomSeed[0] = 7;
    p.uses3DRotation = p.uses3DSize = p.usesAxisOfRotation = false;
    return p;
}

// Compares x, y and z only; w is ignored. The tolerance of 2e-4 absorbs the rounding of sines and
// cosines built from the single-precision kPi.
void ExpectNear(const Vector4f& v, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(v.x, expected.x, 2e-4f) << what;
    EXPECT_NEAR(v.y, expected.y, 2e-4f) << what;
    EXPECT_NEAR(v.z, expected.z, 2e-4f) << what;
}

TEST_F(MeshParticlesTest, UsableMeshesSkipEmptyAndMultiSubMeshSlotsAndFollowDeletion)
{
    Mesh* first = NewMesh(3);
    Mesh* twoSubMeshes = NewMesh(6);
    twoSubMeshes->SetSubMeshCount(2);
    Mesh* last = NewMesh(9);
    ParticleSystem* system = nullptr;
    ScopedLogCapture capture;
    // Starts with no meshes so that slot 0 stays empty. Slots 1 to 3 then hold a usable, a
    // rejected and a usable mesh, and the cache must pack the two usable ones into entries 0 and
    // 1.
    ParticleSystemRenderer* renderer = MeshRenderer({}, 0, system);
    renderer->SetMeshInstanceID(1, first->GetInstanceID());
    renderer->SetMeshInstanceID(2, twoSubMeshes->GetInstanceID());
    renderer->SetMeshInstanceID(3, last->GetInstanceID());
    // Discards anything logged while the slots were being set, so the count below covers a single
    // UpdateCachedMesh call.
    capture.Clear();
    renderer->UpdateCachedMesh();
    // A reference, not a copy, so the checks after each deletion see the cache as it is then. No
    // further UpdateCachedMesh call is made: destroying the mesh alone must clear its entry.
    const ParticleSystemRendererData& d = renderer->GetData();
    EXPECT_EQ(d.m_CachedMeshes[0], first);
    EXPECT_EQ(d.m_CachedMeshes[1], last);
    EXPECT_EQ(d.m_CachedMeshes[2], nullptr);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Particle system meshes will only work with exactly one (1) sub mesh");
    EXPECT_EQ(capture.Entry(0).instanceID, renderer->GetInstanceID());
    EXPECT_EQ(renderer->GetMeshInstanceID(2), twoSubMeshes->GetInstanceID()) << "the reference stays";
    EXPECT_EQ(d.m_MeshBoundsMin, Vector3f(0, 0, 0));
    EXPECT_EQ(d.m_MeshBoundsMax, Vector3f(8, 0, 0)) << "the union of the usable meshes' bounds";

    DestroySingleObject(last);
    EXPECT_EQ(d.m_CachedMeshes[0], first);
    EXPECT_EQ(d.m_CachedMeshes[1], nullptr) << "the entry of the deleted mesh";
    DestroySingleObject(first);
    EXPECT_EQ(d.m_CachedMeshes[0], nullptr);
}

TEST_F(MeshParticlesTest, AMeshWithoutCPUDataWarnsOnceLosesItsReferenceAndNeverReachesAWriter)
{
    Mesh* mesh = NewMesh(3);
    mesh->SetName("Rock");
    // Set before the mesh is assigned, because the refusal is expected at the moment of
    // assignment: the capture opens just before SetMeshInstanceID and already holds the message
    // right after it.
    mesh->SetIsReadable(false);
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = RendererWithParticles(4, &system);
    system->GetGameObject().SetName("Sparks");
    renderer->SetRenderMode(kParticleRenderModeMesh);
    ScopedLogCapture capture;
    renderer->SetMeshInstanceID(0, mesh->GetInstanceID());
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "No mesh data available for mesh Rock on particle system Sparks. Make sure Read/Write Enabled is set "
                                        "in the importer to work on the particle system renderer");
    EXPECT_EQ(renderer->GetMeshInstanceID(0), 0);
    renderer->UpdateCachedMesh();
    EXPECT_EQ(capture.Count(), 1u) << "the slot is empty now";
    EXPECT_EQ(renderer->GetData().m_CachedMeshes[0], nullptr);
    // Runs the normal view preparation with four live particles, so an empty schedule comes from
    // the missing mesh and not from a lack of particles.
    PrepareView({renderer});
    for (const ScheduledGroup& group : device().groups)
        EXPECT_TRUE(group.items.empty()) << "no mesh job";
}

TEST_F(MeshParticlesTest, StripMeshesDrawFromTheirTriangleListsInThirtyTwoBitOutput)
{
    Mesh* strip = NewMesh(6, MeshChannels(), kMeshTopologyTriangleStrip);
    // Replaces the indices NewMesh made with a strip that repeats vertex 2. Its windows are
    // (0,1,2), (1,2,2), (2,2,3) and (2,3,4). The middle two have no area and are dropped; the last
    // is at odd position 3, so its first two indices swap to keep the winding, giving 3, 2, 4.
    std::vector<int32_t> indices = {0, 1, 2, 2, 3, 4};
    ASSERT_TRUE(strip->SetIndices(indices.data(), 6, 0, kMeshTopologyTriangleStrip, true, 0));
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = MeshRenderer({strip}, 2, system);
    const dynamic_array<uint32_t>& list = renderer->GetConvertedIndices(0);
    EXPECT_EQ(std::vector<uint32_t>(list.begin(), list.end()), (std::vector<uint32_t>{0, 1, 2, 3, 2, 4}));
    // The converted list is 32-bit, so the output must be too, although 2 particles of 6 vertices
    // would fit in 16 bits. On a device without wide indices the prepare step returns false, yet
    // the table is still filled in and still gets released.
    for (const bool wide : {true, false})
    {
        GetGraphicsCaps().has32BitIndexBuffer = wide;
        ParticleMeshTable table;
        EXPECT_EQ(ParticleSystemRenderer::PrepareMeshParticleData(*renderer, table, *system, ParticleGeometryView(), renderer->GetData()), wide);
        EXPECT_EQ(table.m_OutputIndexFormat, 1u);
        EXPECT_EQ(table.m_Entries[0].m_IndexCount, 6u);
        ReleaseParticleMeshTable(table);
    }
}

TEST_F(MeshParticlesTest, TheMeshTableTakesTheParticlesThatFitUnderTheVertexLimit)
{
    struct Case
    {
        const char* name;
        uint32_t vertices;
        uint32_t particles;
        bool wide;
        uint32_t taken;
        const char* warning;
    };
    // With 16-bit output 65535 / 1000 rounds down to 65 particles, that is 65000 vertices and 65 x
    // 30 = 1950 indices. A 70000-vertex mesh fits not even once: the prepare step still succeeds,
    // with zero vertices and no message. With wide indices all 100000 vertices are taken.
    const Case cases[] = {
        {"16-bit, some fit", 1000, 100, false, 65,
         "Mesh particle system has too many vertices - some particles will be ignored (100000 exceeds limit of 65535)"},
        {"16-bit, none fits", 70000, 3, false, 0, nullptr},
        {"32-bit, all fit", 1000, 100, true, 100, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GetGraphicsCaps().has32BitIndexBuffer = c.wide;
        ParticleSystem* system = nullptr;
        ParticleSystemRenderer* renderer = MeshRenderer({NewMesh(c.vertices)}, c.particles, system);
        // Opened after the renderer is built, so only messages from the prepare step are counted.
        ScopedLogCapture capture;
        ParticleMeshTable table;
        EXPECT_TRUE(ParticleSystemRenderer::PrepareMeshParticleData(*renderer, table, *system, ParticleGeometryView(), renderer->GetData()));
        EXPECT_EQ(table.m_MeshCount, 1);
        EXPECT_EQ(table.m_VertexCount, c.taken * c.vertices);
        EXPECT_EQ(table.m_IndexCount, c.taken * table.m_Entries[0].m_IndexCount);
        EXPECT_EQ(table.m_OutputIndexFormat, c.wide ? 1u : 0u) << "wide when the vertices need it and the device has it";
        ASSERT_EQ(capture.Count(), c.warning ? 1u : 0u);
        if (c.warning)
        {
            EXPECT_EQ(capture.Entry(0).message, c.warning);
        }
        ReleaseParticleMeshTable(table);
    }
    GetGraphicsCaps().has32BitIndexBuffer = false;
    Mesh* wideMesh = NewMesh(3);
    // The mesh's own index format forces wide output even though 2 x 3 vertices are far below the
    // limit. Without device support this ends in failure rather than in fewer particles.
    wideMesh->SetIndexFormat(kMeshIndexFormat32);
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = MeshRenderer({wideMesh}, 2, system);
    ParticleMeshTable table;
    EXPECT_FALSE(ParticleSystemRenderer::PrepareMeshParticleData(*renderer, table, *system, ParticleGeometryView(), renderer->GetData()))
        << "32-bit output on a 16-bit device";
    ReleaseParticleMeshTable(table);
}

TEST_F(MeshParticlesTest, AParticlesMeshIsItsClampedIndexOrItsSeedsHash)
{
    ParticleSystem* system = nullptr;
    RendererWithParticles(4, &system);
    ParticleSystemParticles& p = system->GetParticles();
    p.SetUsesMeshIndex();
    // With two meshes, 7 is clamped to the last index, 1, and -3 to 0. The value -1 is different:
    // it selects the hash of the seed, as the loop below checks.
    p.meshIndex[0] = 7;
    p.meshIndex[1] = -3;
    EXPECT_EQ(ParticleSystemRenderer::GetParticleMeshIndex(2, p, 0), 1u);
    EXPECT_EQ(ParticleSystemRenderer::GetParticleMeshIndex(2, p, 1), 0u);
    struct Seed
    {
        uint32_t seed;
        uint32_t hash; // r of the hash, worked by hand
    };
    const Seed seeds[] = {{1, 3924265932u}, {2, 479295176u}, {1135456673u, 1900725526u}, {0xFFFFFFFFu, 3698345034u}, {123456789u, 4080802739u}};
    for (const Seed& s : seeds)
    {
        p.meshIndex[2] = -1;
        p.randomSeed[2] = s.seed;
        // A mesh count of 0 returns the hash without a modulo, which exposes the full 32 bits.
        // With three meshes seed 1 gives 3924265932 % 3 = 0, seed 2 gives 2 and seed 1135456673
        // gives 1, so the table reaches all three.
        EXPECT_EQ(ParticleSystemRenderer::GetParticleMeshIndex(0, p, 2), s.hash) << s.seed;
        EXPECT_EQ(ParticleSystemRenderer::GetParticleMeshIndex(3, p, 2), s.hash % 3) << s.seed;
        // Asking twice must give the same mesh: the choice depends on the stored seed and not on a
        // random stream that moves on with each call.
        EXPECT_EQ(ParticleSystemRenderer::GetParticleMeshIndex(3, p, 2), ParticleSystemRenderer::GetParticleMeshIndex(3, p, 2));
    }
}

TEST_F(MeshParticlesTest, TheTransformMirrorsCollapsesRotatesAndAlignsAsItsInputsSay)
{
    ParticleSystem* system = nullptr;
    RendererWithParticles(0, &system);
    ParticleSystemParticles& p = OneParticle(*system);
    MeshParticleTransformInputs in;
    // The inputs hold raw pointers into the particle arrays, so they have to be taken again after
    // a step that may reallocate those arrays. This is why the pivot part repeats the call after
    // SetUses3DSize.
    auto takeSizes = [&] {
        for (int a = 0; a < 3; ++a)
            in.sizes[a] = p.startSize[a].data();
    };
    takeSizes();
    const MeshParticleBasis world;

    // Flip: none never mirrors, all always, the same signs every time.
    int mirrored = 0;
    for (uint32_t seed = 0; seed < 64; ++seed)
    {
        // Multiplying by an odd constant modulo 2^32 never maps two inputs to one value, so the
        // loop tries 64 different seeds spread over the whole range.
        p.randomSeed[0] = seed * 2654435761u;
        in.flip = Vector3f(0, 0, 0);
        const MeshParticleTransform none = ComputeMeshParticleTransform(0, p, in, world);
        EXPECT_GT(none.axes[0].x, 0.0f);
        EXPECT_GT(none.axes[2].z, 0.0f);
        in.flip = Vector3f(1, 1, 1);
        const MeshParticleTransform all = ComputeMeshParticleTransform(0, p, in, world);
        mirrored += all.axes[0].x < 0 && all.axes[1].y < 0 && all.axes[2].z < 0 ? 1 : 0;
        in.flip = Vector3f(0.5f, 0.5f, 0.5f);
        const MeshParticleTransform half = ComputeMeshParticleTransform(0, p, in, world);
        EXPECT_EQ(half.axes[1].y, ComputeMeshParticleTransform(0, p, in, world).axes[1].y) << "stable per particle";
    }
    EXPECT_EQ(mirrored, 64);
    in.flip = Vector3f(0, 0, 0);

    // A particle that died collapses onto its centre.
    p.agePercent[0] = 100.0f;
    const MeshParticleTransform dead = ComputeMeshParticleTransform(0, p, in, world);
    for (const Vector4f& axis : dead.axes)
        ExpectNear(axis, Vector3f(0, 0, 0), "dead axes");
    ExpectNear(dead.translation, Vector3f(1, 0, 0), "dead centre");
    p.agePercent[0] = 10.0f;

    // Velocity alignment at rest and moving straight up.
    MeshParticleTransform t = ComputeVelocityAlignedMeshTransform(0, p, in);
    ExpectNear(t.normals[0], Vector3f(1, 0, 0), "right at rest");
    ExpectNear(t.normals[2], Vector3f(0, 0, 1), "forward at rest");
    // Forward becomes +y while right stays (1, 0, 0), and up is forward x right = (0, 0, -1). The
    // same product at rest, (0, 0, 1) x (1, 0, 0), gives the usual up of (0, 1, 0).
    p.velocity[1][0] = 5.0f;
    t = ComputeVelocityAlignedMeshTransform(0, p, in);
    ExpectNear(t.normals[0], Vector3f(1, 0, 0), "right moving up");
    ExpectNear(t.normals[1], Vector3f(0, 0, -1), "up moving up");
    p.velocity[1][0] = 0.0f;

    // Facing a particle at the view position.
    Matrix4x4f viewToWorld = Matrix4x4f::identity;
    // Moves the view to x = 1, exactly onto the particle. The direction between them has zero
    // length and cannot be normalized, so the forward axis must fall back to (0, 0, 1).
    viewToWorld.Get(0, 3) = 1.0f;
    ExpectNear(ComputeFacingMeshTransform(0, p, in, viewToWorld).normals[2], Vector3f(0, 0, 1), "facing at the view");

    // 2D rotation about the fallback axis (0, 1, 0).
    p.rotation[2][0] = kPi / 2;
    ExpectNear(ComputeMeshParticleTransform(0, p, in, world).normals[0], Vector3f(0, 0, -1), "about y");

    // 3D rotation: z first, then x.
    p.SetUses3DRotation();
    // The z angle is still 90 degrees from the part above. Turning about z takes the x axis to y,
    // then turning about x takes y to z, giving (0, 0, 1). The opposite order would leave (0, 1,
    // 0), so this check fixes the order.
    p.rotation[0][0] = kPi / 2;
    ExpectNear(ComputeMeshParticleTransform(0, p, in, world).normals[0], Vector3f(0, 0, 1), "x axis onto z");
    // Three unequal angles of mixed sign, so that a flag which missed one axis or changed the
    // rotation order would show up against the angles negated by hand.
    p.rotation[0][0] = 0.3f;
    p.rotation[1][0] = -0.7f;
    p.rotation[2][0] = 1.1f;
    in.negate3DRotation = true;
    const MeshParticleTransform negated = ComputeMeshParticleTransform(0, p, in, world);
    in.negate3DRotation = false;
    for (int a = 0; a < 3; ++a)
        p.rotation[a][0] = -p.rotation[a][0];
    const MeshParticleTransform byHand = ComputeMeshParticleTransform(0, p, in, world);
    for (int c = 0; c < 3; ++c)
        ExpectNear(negated.normals[c], Vector3f(byHand.normals[c].x, byHand.normals[c].y, byHand.normals[c].z), "negate flag");
    // Clears the flag and the angles again, since a leftover rotation would turn the basis that
    // the pivot check relies on.
    p.uses3DRotation = false;
    for (int a = 0; a < 3; ++a)
        p.rotation[a][0] = 0.0f;

    // Pivot (0, 0, 1) of depth-2 bounds: back along forward by 2 x size z.
    p.SetUses3DSize();
    p.startSize[2][0] = 1.5f;
    takeSizes();
    // The offset is scaled by the particle's size along that axis: -2 x 1.5 = -3 units along
    // forward. Forward of the turned basis is (-1, 0, 0), so the centre moves from x = 1 to x = 4.
    in.pivotOffset = Vector3f(0, 0, -2);
    MeshParticleBasis turned;
    turned.right = Vector3f(0, 0, 1);
    turned.up = Vector3f(0, 1, 0);
    turned.forward = Vector3f(-1, 0, 0);
    ExpectNear(ComputeMeshParticleTransform(0, p, in, turned).translation, Vector3f(1 + 3, 0, 0), "pivot");
}

TEST_F(MeshParticlesTest, VertexOutputFillsMissingChannelsWithDefaultsAndMultipliesColours)
{
    struct Case
    {
        const char* name;
        MeshChannels channels;
        uint32_t expectedColor;
    };
    // Colour words have red in the lowest byte. Without mesh colours the particle's (200, 100, 50,
    // 255) passes through as C8, 64, 32, FF. With mesh colour (128, 255, 0, 255) the channels
    // multiply: 200 x 128 / 255 gives 100, green stays 100 and blue becomes 0.
    const Case cases[] = {
        {"no normals, no colours", MeshChannels{false, false, 0}, 0xFF3264C8u},
        {"normals and colours", MeshChannels{true, true, 0}, 0xFF006464u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleSystem* system = nullptr;
        // Position, normal, colour, UV: 12 + 12 + 4 + a record of 8.
        ParticleSystemRenderer* renderer = MeshRenderer({NewMesh(3, c.channels)}, 1, system, {0, 1, 3, 4});
        const Output out = Write(*renderer, *system, ParticleGeometryView(), ColorRGBA(200, 100, 50, 255));
        // An ASSERT, because the byte offsets read below mean nothing under another stride.
        ASSERT_EQ(out.stride, 36u);
        EXPECT_EQ(out.Float(2, 0), 2.0f) << "vertex 2 at (2, 0, 0) for a particle at the origin";
        EXPECT_EQ(out.Float(2, 16), c.channels.normals ? 1.0f : 0.0f) << "normal y";
        EXPECT_EQ(out.Word(2, 24), c.expectedColor);
        EXPECT_EQ(out.Float(2, 28), 0.0f) << "no UVs read (0, 0)";
        EXPECT_EQ(out.Float(2, 32), 0.0f);
    }
}

TEST_F(MeshParticlesTest, UVChannelsRepeatTheLowerOnePadChannelOneAndCarryTheVertexIndex)
{
    ParticleSystem* system = nullptr;
    // UV0 alone into two UV streams, then the vertex index.
    ParticleSystemRenderer* renderer = MeshRenderer({NewMesh(3, MeshChannels{false, false, 1})}, 2, system, {0, 4, 5, 11});
    Output out = Write(*renderer, *system);
    ASSERT_EQ(out.stride, 12u + 20u);
    // Two particles of three vertices. The vertex index starts again at 0 for the second particle,
    // hence v % 3, and does not run on to 5.
    for (uint32_t v = 0; v < 6; ++v)
    {
        EXPECT_FLOAT_EQ(out.Float(v, 12), 0.1f);
        EXPECT_FLOAT_EQ(out.Float(v, 20), 0.1f) << "UV2 repeats channel 0";
        EXPECT_FLOAT_EQ(out.Float(v, 24), 0.01f * float(v % 3));
        EXPECT_EQ(out.Float(v, 28), float(v % 3)) << "vertex index";
    }

    // Custom streams off, two UV sets: 2 + 4 floats, the last two zero.
    renderer = MeshRenderer({NewMesh(3, MeshChannels{false, false, 2})}, 1, system);
    out = Write(*renderer, *system);
    // The sum is 40 bytes. Channel 0 occupies bytes 16 to 23 and channel 1 bytes 24 to 39, so
    // offsets 32 and 36 are the third and fourth floats that a two-component source cannot fill.
    ASSERT_EQ(out.stride, 8u + 12u + 4u + 8u + 8u);
    EXPECT_FLOAT_EQ(out.Float(1, 16), 0.1f);
    EXPECT_FLOAT_EQ(out.Float(1, 24), 0.2f);
    EXPECT_FLOAT_EQ(out.Float(1, 28), 0.01f);
    EXPECT_EQ(out.Float(1, 32), 0.0f);
    EXPECT_EQ(out.Float(1, 36), 0.0f);

    // A list with a gap: UV3 alone takes the mesh's channel 2.
    renderer = MeshRenderer({NewMesh(3, MeshChannels{false, false, 3})}, 1, system, {0, 6});
    out = Write(*renderer, *system);
    ASSERT_EQ(out.stride, 20u);
    // 0.3 is the u of set 2. The source channel follows from the stream and not from its place in
    // the list, which would have given set 0 and 0.1.
    EXPECT_FLOAT_EQ(out.Float(0, 12), 0.3f);
}

TEST_F(MeshParticlesTest, TheSheetMovesMaskedChannelsIntoTheParticlesFrame)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = MeshRenderer({NewMesh(3, MeshChannels{false, false, 2})}, 1, system);
    ParticleGeometryView view;
    // Describes a sheet of 4 columns and 2 rows, with mask 3 so that both UV channels are
    // remapped. A tile is 0.25 wide and 0.5 high, and the first row is the upper one, which is why
    // v = 0 comes out as 0.5.
    view.m_Flags = kGeometryFlagTextureSheet | 4u | (2u << kGeometryFlagTilesYShift) | (3u << kGeometryFlagUVChannelShift);
    view.m_FrameCount = 8.0f;
    // 0.3 x 8 frames = 2.4: channel 0 uses frame 2 at x offset 0.5, channel 1 the next frame at
    // 0.75. The blend of 0.4 and the position 2.4 go into the last two floats of channel 1, which
    // are zero without a sheet.
    const float frame = 0.3f;
    Output out = Write(*renderer, *system, view, ColorRGBA(255, 255, 255, 255), &frame);
    // Vertex 0 reads UV (0.1, 0) and (0.2, 0): offset + extent x uv.
    EXPECT_NEAR(out.Float(0, 16), 0.5f + 0.25f * 0.1f, 1e-6f) << "frame 2";
    EXPECT_NEAR(out.Float(0, 20), 0.5f, 1e-6f);
    EXPECT_NEAR(out.Float(0, 24), 0.75f + 0.25f * 0.2f, 1e-6f) << "frame 3";
    EXPECT_NEAR(out.Float(0, 28), 0.5f, 1e-6f);
    EXPECT_NEAR(out.Float(0, 32), 0.4f, 1e-5f) << "blend";
    EXPECT_NEAR(out.Float(0, 36), 2.4f, 1e-5f) << "frame position";

    UVModule& uv = system->GetModules().uv;
    // Switches from the grid to a list of three sprite rectangles, each 0.25 wide and of full
    // height. The frame count below must match the list: 0.9 x 3 = 2.7 picks sprite 2, and its
    // successor 3 is past the end, so both channels use the rectangle starting at 0.5.
    uv.mode = 1;
    for (int s = 0; s < 3; ++s)
        uv.sprites.push_back(ParticleSpriteFrame{0.25f * float(s), 0.0f, 0.25f * float(s) + 0.25f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f});
    view.m_FrameCount = 3.0f;
    const float late = 0.9f;
    out = Write(*renderer, *system, view, ColorRGBA(255, 255, 255, 255), &late);
    EXPECT_NEAR(out.Float(0, 16), 0.5f + 0.25f * 0.1f, 1e-6f) << "sprite 2";
    EXPECT_NEAR(out.Float(0, 24), 0.5f + 0.25f * 0.2f, 1e-6f) << "sprite 3 clamped to 2";
}

TEST_F(MeshParticlesTest, SixteenBitOutputStopsBeforeTheVertexLimitAndIndicesAdvanceByTheFullCount)
{
    GetGraphicsCaps().has32BitIndexBuffer = false;
    ParticleSystem* system = nullptr;
    // 700 x 100 vertices exceed the 16-bit range, so particles 0 to 654 are written and fill 65500
    // vertices. Particle 655 would begin exactly at the first guard byte.
    ParticleSystemRenderer* renderer = MeshRenderer({NewMesh(100)}, 700, system);
    Output out = Write(*renderer, *system);
    const uint32_t indicesPerMesh = 30;
    uint16_t last;
    std::memcpy(&last, out.indices.data() + (654 * indicesPerMesh + 2) * 2, 2);
    EXPECT_EQ(last, 65400 + 2) << "particle 654's base vertex is 65400";
    EXPECT_EQ(out.vertices[655u * 100u * out.stride], 0xCD) << "particle 655 is not written";
    // The last vertex written is number 99 of particle 654. Particle i stands at x = i here, so
    // its x is 654 + 99.
    EXPECT_EQ(out.Float(65499, 0), 654.0f + 99.0f);

    renderer = MeshRenderer({NewMesh(65535)}, 2, system);
    out = Write(*renderer, *system);
    EXPECT_EQ(out.vertices[0], 0xCD) << "a 65535-vertex mesh writes none";

    // Four indices: the partial triangle's slot stays, the next mesh starts at 4.
    renderer = MeshRenderer({NewMesh(3)}, 2, system);
    ParticleSystemRendererData settings = renderer->GetData();
    ParticleMeshTable table;
    ParticleSystemRenderer::PrepareMeshParticleData(*renderer, table, *system, ParticleGeometryView(), settings);
    // Swaps in a hand-made index list that is no multiple of three. The counts are set to match: 4
    // per mesh and 8 for both particles. The array has to live until the writer has run, since the
    // table only points to it.
    const uint16_t four[4] = {0, 1, 2, 1};
    table.m_Entries[0].m_IndexData = four;
    table.m_Entries[0].m_IndexFormat = 0;
    table.m_Entries[0].m_IndexCount = 4;
    table.m_IndexCount = 8;
    std::vector<uint8_t> vertices(6 * settings.m_VertexStride);
    // 0xCDCD is far above the highest vertex number here, 5, so a slot the writer skipped cannot
    // be mistaken for an index. The second mesh adds a base vertex of 3 but starts at slot 4.
    std::vector<uint16_t> indices(8, 0xCDCD);
    ParticleGeometryScratch scratch(2, false, false);
    WriteWorldAlignedMeshParticles(table, ParticleGeometryView(), system->GetParticles(), scratch, settings, system->GetModules(),
                                   vertices.data(), indices.data());
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 2, 0xCDCD, 3, 4, 5, 0xCDCD}));
    ReleaseParticleMeshTable(table);
}

TEST_F(MeshParticlesTest, SeveralMeshesStopAtTheFirstThatDoesNotFitAndAtTheReservedTotalsWhoseRestDrawsNothing)
{
    GetGraphicsCaps().has32BitIndexBuffer = false;
    Mesh* small = NewMesh(3);
    Mesh* large = NewMesh(30000);
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = MeshRenderer({small, large}, 4, system);
    ParticleSystemParticles& p = system->GetParticles();
    p.SetUsesMeshIndex();
    // Two large meshes take 60000 vertices and a third would make 90000, over the limit. Counting
    // stops there, although the 3 vertices of the last particle's mesh would still have fit.
    const int32_t meshOf[4] = {1, 1, 1, 0};
    for (int i = 0; i < 4; ++i)
        p.meshIndex[i] = meshOf[i];
    ParticleSystemRendererData settings = renderer->GetData();
    ParticleMeshTable table;
    ParticleSystemRenderer::PrepareMeshParticleData(*renderer, table, *system, ParticleGeometryView(), settings);
    EXPECT_EQ(table.m_VertexCount, 60000u) << "the third large mesh does not fit: the small one after it is not taken";
    // Drawn small first: the small one and one large fit the reservation.
    ParticleGeometryScratch scratch(4, false, true);
    // The writer follows the sorted order, while the reservation was counted in particle order.
    // Small plus large uses 30003 vertices and 33 indices; one more large mesh would need 60003 of
    // the 60000 reserved vertices, so writing stops.
    const uint32_t order[4] = {3, 0, 1, 2};
    for (int i = 0; i < 4; ++i)
        scratch.m_SortEntries[i] = ParticleSortEntry{order[i], 0.0f};
    std::vector<uint8_t> vertices(size_t(table.m_VertexCount) * settings.m_VertexStride + 64, 0xCD);
    std::vector<uint16_t> indices(table.m_IndexCount + 8, 0xCDCD);
    WriteWorldAlignedMeshParticlesMulti(table, ParticleGeometryView(), p, scratch, settings, system->GetModules(), vertices.data(),
                                        indices.data());
    // The small mesh and one large one, then empty triangles to the reserved count.
    EXPECT_EQ(indices[2], 2u);
    // The last index of the large mesh: base vertex 3, after the small mesh, plus its own highest
    // index 29. The remaining 60 - 33 = 27 reserved slots are zeroed, because a draw over the
    // reserved count would otherwise read leftover values as vertices.
    EXPECT_EQ(indices[32], 3u + 29u);
    EXPECT_EQ(std::vector<uint16_t>(indices.begin() + 33, indices.begin() + 60), std::vector<uint16_t>(27, 0));
    EXPECT_EQ(indices[60], 0xCDCD);
    EXPECT_EQ(vertices[30003u * settings.m_VertexStride], 0xCD);
    ReleaseParticleMeshTable(table);

    // Where the device has 32-bit indices, the output widens for all of them.
    GetGraphicsCaps().has32BitIndexBuffer = true;
    ParticleSystemRenderer::PrepareMeshParticleData(*renderer, table, *system, ParticleGeometryView(), settings);
    EXPECT_EQ(table.m_VertexCount, 90003u);
    EXPECT_EQ(table.m_OutputIndexFormat, 1u) << "though the first mesh's count for every particle would fit 16 bits";
    ReleaseParticleMeshTable(table);
}

TEST_F(MeshParticlesTest, InstanceRecordsHoldTheMatrixColourFrameAndCustomRecordGroupedByMesh)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = MeshRenderer({NewMesh(3), NewMesh(6)}, 8, system);
    ParticleSystemParticles& p = system->GetParticles();
    p.SetUsesMeshIndex();
    // Records are grouped by mesh and keep particle order within a group. Particles 1, 4 and 6 use
    // mesh 0 and fill slots 0 to 2; particles 0, 2, 3, 5 and 7 use mesh 1 and fill slots 3 to 7.
    const int32_t meshOf[8] = {1, 0, 1, 1, 0, 1, 0, 1};
    for (int i = 0; i < 8; ++i)
        p.meshIndex[i] = meshOf[i];
    struct Case
    {
        const char* name;
        bool custom;
        std::vector<uint8_t> list;
        uint32_t centreSlot; // 0: none
    };
    const Case cases[] = {
        {"fixed", false, {0, 3, 9, 46}, 0},
        {"custom, no colour", true, {0, 10, 46}, 12},
        {"custom with colour", true, {0, 3, 10, 46}, 13},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy per case, so the streams and block size of one case do not carry over into
        // the next.
        ParticleSystemRendererData settings = renderer->GetData();
        settings.m_UseCustomVertexStreams = c.custom;
        std::memcpy(settings.m_ActiveVertexStreams, c.list.data(), c.list.size());
        uint32_t stride = 0, block = 0;
        ComputeParticleInstanceRecord(settings.m_ActiveVertexStreams, stride, block, 0);
        settings.m_BlockSize = uint16_t(block);
        ParticleMeshTable table;
        // The table is filled by hand instead of being prepared. The instance counts must agree
        // with meshOf, since the second mesh's records begin where the first mesh's 3 end.
        table.m_MeshCount = 2;
        table.m_Instanced = true;
        table.m_InstanceStride = stride;
        table.m_Entries[0].m_InstanceCount = 3;
        table.m_Entries[1].m_InstanceCount = 5;
        ParticleGeometryScratch scratch(8, false, false);
        for (uint32_t i = 0; i < 8; ++i)
            scratch.m_Colors[i] = ColorRGBA(uint8_t(i), 0, 0, 255);
        // The -1 fill differs from the values expected below, so a float the writer left out shows
        // up as a mismatch. No index buffer is passed, because instanced output consists of these
        // records alone.
        std::vector<float> records(8 * stride / 4, -1.0f);
        WriteWorldAlignedMeshParticlesMulti(table, ParticleGeometryView(), p, scratch, settings, system->GetModules(), records.data(), nullptr);
        const uint32_t slotsOf[8] = {3, 0, 4, 5, 1, 6, 2, 7};
        for (uint32_t i = 0; i < 8; ++i)
        {
            const float* r = records.data() + slotsOf[i] * stride / 4;
            EXPECT_EQ(r[0], 1.0f) << "x axis of particle " << i;
            // The matrix takes 12 floats as three axes and then the translation, so index 9 is
            // translation x. Particle i stands at x = i, which ties the record to its particle.
            EXPECT_EQ(r[9], float(i)) << "translation x of particle " << i << " in slot " << slotsOf[i];
            uint32_t color;
            std::memcpy(&color, &r[12], 4);
            // Without a colour stream the custom data starts directly at float 12, so that slot
            // holds the centre's x and must not be read as a colour. With a colour it moves on to
            // 13.
            if (c.centreSlot != 12)
            {
                EXPECT_EQ(color, 0xFF000000u | i);
            }
            if (!c.custom)
            {
                EXPECT_EQ(r[13], 0.0f) << "no sheet frames";
            }
            if (c.centreSlot)
            {
                EXPECT_EQ(r[c.centreSlot], float(i)) << "centre x";
            }
        }
    }
}

TEST_F(MeshParticlesTest, AFullLocalMatrixScalesTheMeshOnce)
{
    ParticleSystem* system = nullptr;
    ParticleSystemRenderer* renderer = MeshRenderer({NewMesh(3)}, 1, system);
    system->GetParticles().position[0][0] = 0.0f;
    ParticleSystemRendererData settings = renderer->GetData();
    ParticleMeshTable table;
    ParticleGeometryView view;
    view.m_Flags = kGeometryFlagFullLocalMatrix;
    // Matrix and emitter scale both hold the factor 2. Applying the two would put vertex 2 at x =
    // 8; the expected 4 shows that the scale enters once. The particle sits at the origin so that
    // its position adds nothing.
    view.m_SimulationToWorld.SetScale(Vector3f(2, 2, 2));
    view.m_EmitterScale = Vector3f(2, 2, 2);
    ParticleSystemRenderer::PrepareMeshParticleData(*renderer, table, *system, view, settings);
    std::vector<float> vertices(3 * settings.m_VertexStride / 4);
    std::vector<uint16_t> indices(3);
    ParticleGeometryScratch scratch(1, false, false);
    WriteLocalAlignedMeshParticles(table, view, system->GetParticles(), scratch, settings, system->GetModules(), vertices.data(),
                                   indices.data());
    EXPECT_EQ(vertices[2 * settings.m_VertexStride / 4], 4.0f) << "vertex (2, 0, 0) scaled by 2";
    ReleaseParticleMeshTable(table);
}
} // namespace ParticleMeshParticlesTests
