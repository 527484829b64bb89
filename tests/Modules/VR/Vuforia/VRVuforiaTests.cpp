// The Vuforia device over a fake eyewear runtime installed through the
// integration class lookup: the failure messages without the class, the eye
// records, the projection's eyes and the distortion mesh copy, whose index
// count the runtime chooses.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/VR/VRPluginDevice.h"
#include "Modules/VR/Vuforia/VRVuforia.h"
#include "Platform/Absent/VRIntegrations.h"
#include "Runtime/Modules/VRInputRecords.h"
#include "tests/Support/LogCapture.h"

namespace
{
struct FakeVuforiaMesh
{
    std::vector<float> positions;
    std::vector<float> uvs;
    std::vector<uint16_t> indices;
    // This count is what the runtime reports, held apart from the vector's own size so that MeshOf
    // can also report a negative one.
    int32_t indexCount = 0;
};
FakeVuforiaMesh gFakeVuforiaMesh;

VuforiaDistortionQuery FakeQueryDistortion(const void*)
{
    return {true, 7};
}
void FakeFillMeshes(VuforiaMeshBuffer* left, VuforiaMeshBuffer* right)
{
    // Both eyes get pointers into the same global vectors, so a later MeshOf may invalidate what
    // an earlier fill handed out.
    for (VuforiaMeshBuffer* buffer : {left, right})
    {
        buffer->positions = gFakeVuforiaMesh.positions.data();
        buffer->uvs = gFakeVuforiaMesh.uvs.data();
        buffer->indices = gFakeVuforiaMesh.indices.data();
        buffer->indexCount = gFakeVuforiaMesh.indexCount;
    }
}
// Only the x values are written; the caller's buffers keep whatever else they held. The eyes lie
// symmetrically about zero, which puts their midpoint at 0, the centre position the eye record
// test expects.
void FakePoses(float* leftPosition, float*, float* rightPosition, float*)
{
    leftPosition[0] = -0.03f;
    rightPosition[0] = 0.03f;
}
// It accepts any eye index, so a refusal for index 2 has to come from the device and not from this
// fake.
bool FakeProjection(int32_t, float* out)
{
    out[0] = 2.0f;
    return true;
}

// The two angles differ so that their mean, 0.7, can be told from either one in the field of view
// check.
void FakeAngles(float* out)
{
    out[0] = 0.6f;
    out[1] = 0.8f;
}
void FakeEyeSize(int32_t* out)
{
    out[0] = 1280;
    out[1] = 720;
}
void FakeGrid(int32_t* columns, int32_t* rows)
{
    *columns = 32;
    *rows = 24;
}
// Culling: A a projection marker, B a translation along x.
bool FakeCulling(float* a, float* b, const float*)
{
    a[0] = 3.0f;
    b[12] = 1.0f;
    return true;
}

// Every selector is accepted here; the filtering happens in FillFakeVuforiaTable.
bool VuforiaRespondsToAll(const char*)
{
    return true;
}
bool FillFakeVuforiaTable(const char* selector, void* first, void* second)
{
    // The second argument is read as a C string only once the selector has matched, and any other
    // request leaves the table untouched.
    if (std::string(selector) != "loadPlugin:withName:" || std::string(static_cast<const char*>(second)) != "VuforiaWrapper")
        return false;
    auto& table = *static_cast<VuforiaFunctionTable*>(first);
    // Slots are written as an offset divided by 8, so 24 / 8 is entry 3 and 88 / 8 is entry 11.
    // The cast to void* drops the signature, so the compiler can't notice a function placed in the
    // wrong slot.
    table.entries[24 / 8] = reinterpret_cast<void*>(&FakeQueryDistortion);
    table.entries[64 / 8] = reinterpret_cast<void*>(&FakeFillMeshes);
    table.entries[72 / 8] = reinterpret_cast<void*>(&FakePoses);
    table.entries[80 / 8] = reinterpret_cast<void*>(&FakeProjection);
    table.entries[40 / 8] = reinterpret_cast<void*>(&FakeAngles);
    table.entries[48 / 8] = reinterpret_cast<void*>(&FakeEyeSize);
    table.entries[56 / 8] = reinterpret_cast<void*>(&FakeGrid);
    table.entries[88 / 8] = reinterpret_cast<void*>(&FakeCulling);
    return true;
}
const VRIntegrationClass kFakeVuforia{kVuforiaIntegrationClassName, &VuforiaRespondsToAll, &FillFakeVuforiaTable};

class VRVuforiaTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Zeroing the record gives TearDown a null onEvent to test for when Create has not filled
        // it in.
        std::memset(static_cast<void*>(&m_Plugin), 0, sizeof(m_Plugin));
        gFakeVuforiaMesh = FakeVuforiaMesh();
    }
    void TearDown() override
    {
        // The event goes out while the fake class is still registered, so the device is told
        // before its runtime disappears.
        if (m_Plugin.onEvent)
            m_Plugin.onEvent(16, 0);
        RegisterVRIntegrationClassForTests(nullptr);
    }
    bool CreateWithFake()
    {
        // Registration has to come before Create, which fails when it finds no integration class.
        RegisterVRIntegrationClassForTests(&kFakeVuforia);
        return VRVuforia::Create(&m_Plugin);
    }
    // A grid's runtime mesh with the given index count, indices all 7.
    static void MeshOf(int32_t columns, int32_t rows, int32_t indexCount)
    {
        // Three floats per vertex for positions and two for uvs: a 20 by 20 grid gives 1200 and
        // 800. Widening the first factor makes the whole product a size_t.
        gFakeVuforiaMesh.positions.assign(size_t(columns) * rows * 3, 0.0f);
        gFakeVuforiaMesh.uvs.assign(size_t(columns) * rows * 2, 0.25f);
        // A negative count gives an empty vector, while indexCount below still reports the
        // negative number.
        gFakeVuforiaMesh.indices.assign(size_t(std::max(indexCount, 0)), 7);
        gFakeVuforiaMesh.indexCount = indexCount;
    }

    VRPluginDevice m_Plugin;
};
} // namespace

TEST_F(VRVuforiaTest, WithoutTheIntegrationClassBothFailuresAreLogged)
{
    ScopedLogCapture capture;
    EXPECT_FALSE(VRVuforia::Create(&m_Plugin));
    EXPECT_FALSE(VRVuforia::ExistsForTests());
    ASSERT_EQ(capture.Count(), 2u);
    EXPECT_EQ(capture.Entry(0).message, "VRVuforia: Loading Vuforia Plugin failed.");
    EXPECT_EQ(capture.Entry(1).message, "VRVuforia: Initialization failed, can't initialize VRVuforia.");
    EXPECT_FALSE(VRVuforia::IsPresent());
}

TEST_F(VRVuforiaTest, TheEyeRecordsCarryTheirIndexAsDeviceId)
{
    ASSERT_TRUE(CreateWithFake());
    EXPECT_EQ(m_Plugin.mirrorMode, 5);
    // This is the width straight after Create; the device information test sees 1280 once
    // refreshDeviceInfo has asked the runtime.
    EXPECT_EQ(m_Plugin.eyeTextures.width, 1024u);
    VRNodeState nodes[4];
    std::memset(static_cast<void*>(nodes), 0, sizeof(nodes));
    // 9 lies outside the 0 to 2 written to the eye records, so it shows whether the fourth record
    // was touched.
    nodes[3].nodeType = 9;
    m_Plugin.updateNodeStates(nodes, 4);
    const char* const names[] = {"Left Eye", "Right Eye", "Center Eye"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(nodes[i].name, names[i]);
        EXPECT_EQ(nodes[i].deviceId, i);
        EXPECT_EQ(nodes[i].nodeType, static_cast<int32_t>(i));
        EXPECT_EQ(nodes[i].availability, 3u);
    }
    EXPECT_FLOAT_EQ(nodes[1].position.x, 0.03f);
    EXPECT_FLOAT_EQ(nodes[2].position.x, 0.0f);
    EXPECT_EQ(nodes[3].nodeType, 9) << "a fourth record is left alone";
}

TEST_F(VRVuforiaTest, OnlyTheTwoEyesHaveAProjection)
{
    ASSERT_TRUE(CreateWithFake());
    float matrix[16] = {};
    EXPECT_TRUE(m_Plugin.getProjection(1, matrix, 0.1f, 10.0f));
    EXPECT_EQ(matrix[0], 2.0f);
    EXPECT_FALSE(m_Plugin.getProjection(2, matrix, 0.1f, 10.0f));
}

TEST_F(VRVuforiaTest, TheMeshCopyKeepsToTheCallersGridWhateverTheRuntimesIndexCount)
{
    ASSERT_TRUE(CreateWithFake());
    const struct
    {
        int32_t indexCount;
        size_t copied;
    } cases[] = {{10000, 19 * 19 * 6}, {5, 0}, {13, 12}};
    for (const auto& c : cases)
    {
        // The mesh has to be in place before takeDistortionChanged and getDistortionMesh run,
        // since the fake hands out whatever the global holds.
        MeshOf(20, 20, c.indexCount);
        ASSERT_TRUE(m_Plugin.takeDistortionChanged(nullptr));
        std::vector<float> positions(20 * 20 * 2), uvs(20 * 20 * 2);
        // One canary past the grid's room.
        std::vector<int32_t> indices(19 * 19 * 6 + 1, -1);
        m_Plugin.getDistortionMesh(0, 20, 20, positions.data(), uvs.data(), indices.data());
        size_t written = 0;
        // Copied entries are 7 and untouched ones -1, so the length of the leading run of 7s is
        // the number copied.
        while (written < indices.size() && indices[written] == 7)
            ++written;
        EXPECT_EQ(written, c.copied) << c.indexCount;
        EXPECT_EQ(indices.back(), -1) << c.indexCount;
        // A runtime position of 0 arrives as 0.5, while the uv passes through unchanged.
        EXPECT_FLOAT_EQ(positions[0], 0.5f);
        EXPECT_FLOAT_EQ(uvs[0], 0.25f);
    }
}

TEST_F(VRVuforiaTest, DeviceInformationAndCullingComeFromTheRuntime)
{
    ASSERT_TRUE(CreateWithFake());
    m_Plugin.refreshDeviceInfo(&m_Plugin, 0);
    EXPECT_STREQ(m_Plugin.modelName, "Vuforia");
    const float aspect = 1280.0f / 720.0f;
    EXPECT_FLOAT_EQ(m_Plugin.aspectRatio, aspect);
    // The mean half angle 0.7 is turned from horizontal to vertical: tan(0.7) is about 0.842,
    // divided by 1.778 it is 0.474, and twice its arctangent is about 50.7 degrees.
    EXPECT_NEAR(m_Plugin.fieldOfView, 2.0f * std::atan(std::tan(0.7f) / aspect) * 57.29577951f, 1e-3f);
    EXPECT_EQ(m_Plugin.distortionColumns, 32);
    EXPECT_EQ(m_Plugin.distortionRows, 24);
    EXPECT_EQ(m_Plugin.eyeTextures.width, 1280u);
    EXPECT_EQ(m_Plugin.eyeTextures.height, 720u);

    // An identity with a translation of 2 in element 13. Had B simply replaced the view, that 2
    // would be lost; the product keeps it beside B's 1 in element 12.
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1};
    float projection[16] = {};
    ASSERT_TRUE(m_Plugin.getCullingMatrices(view, projection, 0.064f));
    EXPECT_EQ(projection[0], 3.0f);
    EXPECT_EQ(view[12], 1.0f) << "B applied after the incoming view";
    EXPECT_EQ(view[13], 2.0f);
}
