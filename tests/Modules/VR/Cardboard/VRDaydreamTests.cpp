// The cardboard device over a fake viewer runtime installed through the
// integration class lookup: creation with and without the class, the record
// it fills, projection, device information, the distortion search and its
// mesh, the pause event and the tracking origin's conversion.
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/VR/Cardboard/VRDaydream.h"
#include "Modules/VR/VRPluginDevice.h"
#include "Platform/Absent/VRIntegrations.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Modules/VRInputRecords.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace
{
int gContext = 0;
int gDestroyed = 0;
int gDistortCalls = 0;
bool gDistortionSettles = true;
std::string gVendor = "Acme";
std::string gLoadedLibrary;

void* FakeCreate()
{
    return &gContext;
}
void FakeDestroy(void** context)
{
    ++gDestroyed;
    *context = nullptr;
}
int gList = 0;
int gViewports[2] = {};
void* FakeNewList(void*)
{
    return &gList;
}
void FakeFillViewports(void*, void*) {}
void* FakeNewViewport(void*)
{
    return &gViewports[0];
}
void FakeDestroyObject(void**) {}
int gItem = 0;
void FakeListItem(void*, uint64_t index, void*)
{
    gItem = static_cast<int>(index);
}
GvrRect FakeFieldOfView(void*)
{
    return gItem == 0 ? GvrRect{40, 30, 35, 36} : GvrRect{30, 45, 34, 33};
}
const char* FakeVendor(void*)
{
    return gVendor.c_str();
}
const char* FakeModel(void*)
{
    return "Viewer 2";
}
// Identity lens, or one whose image never moves (the search cannot settle).
void FakeDistort(void*, int32_t, float* out, float x, float y)
{
    ++gDistortCalls;
    out[2] = gDistortionSettles ? x : 0.9f;
    out[3] = gDistortionSettles ? y : 0.9f;
}

int64_t FakeNow()
{
    return 1000;
}
int64_t gPoseTime = 0;
// The head turned 90 degrees about y, row-major and right-handed.
GvrMatrix FakeHeadPose(void*, int64_t time)
{
    gPoseTime = time;
    return GvrMatrix{{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}}};
}
GvrMatrix FakeNeckModel(void*, GvrMatrix pose, float)
{
    return pose;
}
// Each eye 32 mm beside the head.
GvrMatrix FakeEyeFromHead(void*, int32_t eye)
{
    const float x = eye == 0 ? 0.032f : -0.032f;
    return GvrMatrix{{{1, 0, 0, x}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};
}

void Put(GvrFunctionTable& table, size_t offset, void* function)
{
    table.entries[offset / sizeof(void*)] = function;
}

bool RespondsToAll(const char*)
{
    return true;
}
bool FillFakeTable(const char* selector, void* first, void* second)
{
    if (std::string(selector) != "loadPlugin:withName:")
        return false;
    gLoadedLibrary = static_cast<const char*>(second);
    auto& table = *static_cast<GvrFunctionTable*>(first);
    Put(table, 0, reinterpret_cast<void*>(&FakeCreate));
    Put(table, 88, reinterpret_cast<void*>(&FakeDestroy));
    Put(table, 112, reinterpret_cast<void*>(&FakeFillViewports));
    Put(table, 168, reinterpret_cast<void*>(&FakeNewViewport));
    Put(table, 176, reinterpret_cast<void*>(&FakeDestroyObject));
    Put(table, 200, reinterpret_cast<void*>(&FakeFieldOfView));
    Put(table, 328, reinterpret_cast<void*>(&FakeNewList));
    Put(table, 336, reinterpret_cast<void*>(&FakeDestroyObject));
    Put(table, 352, reinterpret_cast<void*>(&FakeListItem));
    Put(table, 624, reinterpret_cast<void*>(&FakeVendor));
    Put(table, 632, reinterpret_cast<void*>(&FakeModel));
    Put(table, 544, reinterpret_cast<void*>(&FakeNow));
    Put(table, 552, reinterpret_cast<void*>(&FakeHeadPose));
    Put(table, 568, reinterpret_cast<void*>(&FakeNeckModel));
    Put(table, 648, reinterpret_cast<void*>(&FakeEyeFromHead));
    Put(table, 664, reinterpret_cast<void*>(&FakeDistort));
    return true;
}
const VRIntegrationClass kFakeCardboard{kCardboardIntegrationClassName, &RespondsToAll, &FillFakeTable};

class VRDaydreamTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        gDestroyed = 0;
        gDistortCalls = 0;
        gDistortionSettles = true;
        gVendor = "Acme";
        gLoadedLibrary.clear();
        std::memset(static_cast<void*>(&m_Plugin), 0, sizeof(m_Plugin));
        m_Settings = NewRegisteredObject<PlayerSettings>();
        m_Settings->Reset();
        SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
    }
    void TearDown() override
    {
        if (m_Plugin.onEvent)
            m_Plugin.onEvent(16, 0);
        RegisterVRIntegrationClassForTests(nullptr);
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        ObjectModelTest::TearDown();
    }
    bool CreateWithFake()
    {
        RegisterVRIntegrationClassForTests(&kFakeCardboard);
        return VRDaydream::Create(&m_Plugin, false);
    }

    VRPluginDevice m_Plugin;
    PlayerSettings* m_Settings = nullptr;
};
} // namespace

TEST_F(VRDaydreamTest, WithoutTheIntegrationClassCreationFailsAndLeavesNoInstance)
{
    EXPECT_FALSE(VRDaydream::Create(&m_Plugin, false));
    EXPECT_FALSE(VRDaydream::ExistsForTests());
    EXPECT_EQ(m_Plugin.onEvent, nullptr) << "the record is not filled";
}

TEST_F(VRDaydreamTest, TheFakeRuntimeFillsTheRecordOfACardboardViewer)
{
    m_Settings->m_VRSettings.cardboard.depthFormat = 5;
    ASSERT_TRUE(CreateWithFake());
    EXPECT_EQ(gLoadedLibrary, "gvr");
    EXPECT_EQ(m_Plugin.nativeDevice, &gContext);
    EXPECT_FLOAT_EQ(m_Plugin.renderScaleOffset, -0.3f);
    EXPECT_EQ(m_Plugin.presentMode, 2u);
    EXPECT_EQ(m_Plugin.mirrorMode, 5) << "no OpenGL ES device: the distortion mesh mirror";
    EXPECT_EQ(m_Plugin.mirrorModeLocked, 1);
    EXPECT_EQ(m_Plugin.eyeTextures.layouts, 1u);
    EXPECT_EQ(m_Plugin.eyeTextures.depthFormat, 3u);
    EXPECT_NE(m_Plugin.headDeviceId, 0u);
}

TEST(VRDaydreamDepth, TheDepthFormatSettingPicksTheEyeTextureDepthKey)
{
    const std::pair<int32_t, uint32_t> cases[] = {{0, 2}, {1, 1}, {2, 0}, {5, 3}};
    for (const auto& [format, key] : cases)
        EXPECT_EQ(VRDaydream::DepthKeyForFormat(format), key) << format;
}

TEST_F(VRDaydreamTest, TheMiddleEyeProjectsWithTheWiderAnglesOfBothEyes)
{
    ASSERT_TRUE(CreateWithFake());
    float matrix[16];
    ASSERT_TRUE(m_Plugin.getProjection(2, matrix, 0.1f, 100.0f));
    const float d = 0.017453292519943295f;
    Matrix4x4f expected;
    expected.SetFrustum(-std::tan(40 * d) * 0.1f, std::tan(45 * d) * 0.1f, -std::tan(35 * d) * 0.1f, std::tan(36 * d) * 0.1f, 0.1f, 100.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(matrix[i], expected.GetPtr()[i]) << i;
    EXPECT_FALSE(m_Plugin.getProjection(3, matrix, 0.1f, 100.0f));
}

// A frame start before the render thread has measured anything keeps the
// fields of view read at creation and the eye texture size.
TEST_F(VRDaydreamTest, AFrameStartBeforeTheRenderThreadRanKeepsTheEyes)
{
    ASSERT_TRUE(CreateWithFake());
    m_Plugin.eyeTextures.width = 640;
    m_Plugin.eyeTextures.height = 480;
    float before[16];
    ASSERT_TRUE(m_Plugin.getProjection(0, before, 0.1f, 100.0f));
    m_Plugin.onEvent(2, 0);
    float after[16];
    ASSERT_TRUE(m_Plugin.getProjection(0, after, 0.1f, 100.0f));
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(after[i], before[i]) << i;
    EXPECT_EQ(m_Plugin.eyeTextures.width, 640u);
    EXPECT_EQ(m_Plugin.eyeTextures.height, 480u);
}

TEST_F(VRDaydreamTest, TheModelNameStaysInsideItsField)
{
    ASSERT_TRUE(CreateWithFake());
    gVendor.assign(100, 'v');
    m_Plugin.refreshDeviceInfo(&m_Plugin, 0);
    EXPECT_EQ(std::strlen(m_Plugin.modelName), sizeof(m_Plugin.modelName) - 1);
    gVendor = "Acme";
    m_Plugin.refreshDeviceInfo(&m_Plugin, 0);
    EXPECT_STREQ(m_Plugin.modelName, "Acme - Viewer 2");
    EXPECT_FLOAT_EQ(m_Plugin.fieldOfView, 90.0f);
}

TEST_F(VRDaydreamTest, AFortyByFortyGridOfAnIdentityLensIsTheGridItself)
{
    ASSERT_TRUE(CreateWithFake());
    const int32_t columns = 40;
    const int32_t rows = 40;
    std::vector<float> positions(columns * rows * 2), uvs(columns * rows * 2);
    std::vector<int32_t> indices((columns - 1) * (rows - 1) * 6, -1);
    EXPECT_EQ(indices.size(), 9126u);
    m_Plugin.getDistortionMesh(0, columns, rows, positions.data(), uvs.data(), indices.data());
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_NEAR(positions[i], uvs[i], 1e-3f) << i;
    EXPECT_EQ(indices.back(), columns * rows - 1);
    EXPECT_EQ(indices[0], columns + 1);
    EXPECT_EQ(indices[2], 0);
}

TEST_F(VRDaydreamTest, ALensThatNeverSettlesStopsTheSearchAfterItsStepLimit)
{
    ASSERT_TRUE(CreateWithFake());
    gDistortionSettles = false;
    gDistortCalls = 0;
    float x = -1.0f;
    float y = -1.0f;
    VRDaydream::FindUndistortedPoint(0, 0.2f, 0.3f, x, y);
    EXPECT_EQ(gDistortCalls, 1 + VRDaydream::kMaxDistortionSteps);
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

TEST_F(VRDaydreamTest, OnlyAResumeMarksTheDistortionChanged)
{
    ASSERT_TRUE(CreateWithFake());
    m_Plugin.onEvent(17, 1);
    EXPECT_FALSE(m_Plugin.takeDistortionChanged(nullptr));
    m_Plugin.onEvent(17, 0);
    EXPECT_TRUE(m_Plugin.takeDistortionChanged(nullptr));
    EXPECT_FALSE(m_Plugin.takeDistortionChanged(nullptr)) << "taken once";
}

TEST_F(VRDaydreamTest, ShutdownDestroysTheContextAndTheInstance)
{
    ASSERT_TRUE(CreateWithFake());
    m_Plugin.onEvent(16, 0);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_FALSE(VRDaydream::ExistsForTests());
    m_Plugin.onEvent = nullptr;
}

TEST_F(VRDaydreamTest, TheTrackingOriginIsKeptInTheEnginesForm)
{
    ASSERT_TRUE(CreateWithFake());
    float gvr[16];
    for (int i = 0; i < 16; ++i)
        gvr[i] = static_cast<float>(i + 1);
    m_Plugin.entry504(reinterpret_cast<uint64_t>(gvr));
    const float* origin = VRDaydream::GetTrackingOriginForTests();
    ASSERT_NE(origin, nullptr);
    // Row 2 and column 2 change sign, their shared element (11) does not; the
    // column-major result holds the GVR rows as its columns.
    const float expected[16] = {1, 5, -9, 13, 2, 6, -10, 14, -3, -7, 11, -15, 4, 8, -12, 16};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(origin[i], expected[i]) << i;
}

TEST_F(VRDaydreamTest, EyePosesComeFromTheEyeAndPredictedHeadPosesInTheEnginesForm)
{
    ASSERT_TRUE(CreateWithFake());
    m_Plugin.onEvent(0, 0);
    EXPECT_EQ(gPoseTime, 1000 + 50000000) << "predicted 50 ms ahead";
    VRNodeState nodes[5];
    std::memset(static_cast<void*>(nodes), 0, sizeof(nodes));
    m_Plugin.updateNodeStates(nodes, 5);
    // Worked by hand: V = E x H, its rigid inverse, then S.M.S: the left eye
    // sits 32 mm ahead along z after the turn, the right one 32 mm behind.
    const float expectedZ[2] = {0.032f, -0.032f};
    const char* const names[] = {"Left Eye", "Right Eye", "Center Eye", "Head"};
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_STREQ(nodes[i].name, names[i]);
        EXPECT_EQ(nodes[i].deviceId, m_Plugin.headDeviceId);
        EXPECT_EQ(nodes[i].nodeType, i);
        EXPECT_EQ(nodes[i].availability, 3u);
        EXPECT_NEAR(nodes[i].position.x, 0.0f, 1e-6f) << i;
        EXPECT_NEAR(nodes[i].position.z, i < 2 ? expectedZ[i] : 0.0f, 1e-6f) << i;
        // A quarter turn about y: (0, sin 45, 0, cos 45) up to sign.
        EXPECT_NEAR(std::fabs(nodes[i].rotation.y), 0.70710678f, 1e-5f) << i;
        EXPECT_NEAR(std::fabs(nodes[i].rotation.w), 0.70710678f, 1e-5f) << i;
        EXPECT_GT(nodes[i].rotation.y * nodes[i].rotation.w, 0.0f) << "the turn keeps its direction " << i;
    }
    EXPECT_EQ(nodes[4].nodeType, 0) << "records beyond the head are left alone";
}
