// The cardboard device over a fake viewer runtime installed through the
// integration class lookup: creation with and without the class, the record
// it fills (on the null and the OpenGL ES device), projection, device
// information, the distortion search and its mesh, the device events, the
// tracking origin's conversion, the headset's input description and the
// device's own splash.
#include <gtest/gtest.h>
#include <xxhash.h>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <tuple>
#include <vector>
#include "Modules/VR/Cardboard/VRDaydream.h"
#include "Modules/VR/Splash/VRSplashScreen.h"
#include "Modules/VR/VRDevice.h"
#include "Modules/VR/VRPluginDevice.h"
#include "Platform/Absent/VRIntegrations.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Modules/VRInputRecords.h"
#include "Runtime/Modules/XRInputDeviceDefinition.h"
#include "Runtime/Transform/Transform.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/StereoSplashTestSupport.h"

namespace
{
// Only the address matters: it serves as the context handle, so a test can compare pointers to see
// that the device kept what the runtime returned.
int gContext = 0;
int gDestroyed = 0;
int gDistortCalls = 0;
bool gDistortionSettles = true;
std::string gVendor = "Acme";
std::string gModel = "Viewer 2";
std::string gLoadedLibrary;
std::vector<bool> gEnableStatus;

// Creation hands out the same address each time, so gDestroyed counts how often a context was
// given back, not which one.
void* FakeCreate()
{
    return &gContext;
}
// Clears the caller's pointer through the double indirection, so a device that checks its context
// after destroying it sees null.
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
// Leaves the list alone: the two viewports exist only as the index that FakeListItem records, not
// as data in the list.
void FakeFillViewports(void*, void*) {}
// Every viewport handle is the same address, so FakeFieldOfView cannot tell eyes apart by its
// argument and relies on gItem instead.
void* FakeNewViewport(void*)
{
    return &gViewports[0];
}
void FakeDestroyObject(void**) {}
int gItem = 0;
// Stands for copying one list entry into a viewport. The index is kept in gItem, and the next
// field of view read answers for that eye, so an item has to be loaded before its angles are read.
void FakeListItem(void*, uint64_t index, void*)
{
    gItem = static_cast<int>(index);
}
// Angles in degrees, ordered left, right, bottom, top. The two eyes differ on each side, and
// neither is wider on all four, so a middle eye that simply copied one of them would fail its
// test.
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
    return gModel.c_str();
}
// Identity lens, or one whose image never moves (the search cannot settle).
void FakeDistort(void*, int32_t, float* out, float x, float y)
{
    // Counts each evaluation of the lens, which is how the step limit of the search is measured.
    ++gDistortCalls;
    // Only the second of the points in the output is written. With settling off it is (0.9, 0.9)
    // for any input, so moving the input never brings the image closer to the target.
    out[2] = gDistortionSettles ? x : 0.9f;
    out[3] = gDistortionSettles ? y : 0.9f;
}

// A fixed clock in nanoseconds, so the time the device predicts for can be checked exactly.
int64_t FakeNow()
{
    return 1000;
}
// The time the last head pose was asked for, kept to check the prediction offset.
int64_t gPoseTime = 0;
// The head turned 90 degrees about y, row-major and right-handed.
GvrMatrix FakeHeadPose(void*, int64_t time)
{
    gPoseTime = time;
    return GvrMatrix{{{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}}};
}
// Returns the pose unchanged, so the expected eye positions depend only on the head turn and the
// eye offsets.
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

// Offsets are in bytes and are turned into an index by the pointer size. With 8-byte pointers,
// offset 88 is entry 11 and offset 664 is entry 83. An offset that is not a multiple of the
// pointer size would be rounded down to the entry before it.
void Put(GvrFunctionTable& table, size_t offset, void* function)
{
    table.entries[offset / sizeof(void*)] = function;
}

// Claims every selector, so it is FillFakeTable that decides which ones have an effect.
bool RespondsToAll(const char*)
{
    return true;
}
// The two arguments change meaning with the selector: a bool for the enable status, a function
// table and a library name for loading. The selector therefore has to be compared before either
// pointer is cast. Any other selector returns false and touches nothing.
bool FillFakeTable(const char* selector, void* first, void* second)
{
    if (std::string(selector) == "onVRChangedEnableStatus:")
    {
        gEnableStatus.push_back(*static_cast<const bool*>(first));
        return true;
    }
    if (std::string(selector) != "loadPlugin:withName:")
        return false;
    gLoadedLibrary = static_cast<const char*>(second);
    // Entries not named below keep whatever the caller's table held. A test that drives the device
    // into another runtime function needs a fake for it here, at the offset the device reads.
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

// Holds a plugin record and the player settings for one device. The device instance is static and
// the fakes are globals, so SetUp resets the recorded state and TearDown ends an instance the test
// left running.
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
        gModel = "Viewer 2";
        gLoadedLibrary.clear();
        gEnableStatus.clear();
        // A zeroed record has a null onEvent. That is how TearDown knows whether creation filled
        // it, and how the test without the class proves that it did not.
        std::memset(static_cast<void*>(&m_Plugin), 0, sizeof(m_Plugin));
        m_Settings = NewRegisteredObject<PlayerSettings>();
        m_Settings->Reset();
        SetManagerAtIndex(kManagerPlayerSettings, m_Settings);
    }
    void TearDown() override
    {
        // Event 16 shuts the device down. Without it the static instance would live on into the
        // next test. Tests that send it themselves set onEvent to null afterwards, so it is not
        // sent twice.
        if (m_Plugin.onEvent)
            m_Plugin.onEvent(16, 0);
        RegisterVRIntegrationClassForTests(nullptr);
        SetManagerAtIndex(kManagerPlayerSettings, nullptr);
        ObjectModelTest::TearDown();
    }
    // The class has to be registered before Create, which looks it up and fails without it. The
    // return value is Create's own, so tests assert on it before using the record.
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
    // Nothing is registered here, so the lookup finds no class.
    EXPECT_FALSE(VRDaydream::Create(&m_Plugin, false));
    EXPECT_FALSE(VRDaydream::ExistsForTests());
    EXPECT_EQ(m_Plugin.onEvent, nullptr) << "the record is not filled";
}

TEST_F(VRDaydreamTest, TheFakeRuntimeFillsTheRecordOfACardboardViewer)
{
    // Set before creation, because the record is checked straight after it. Format 5 becomes depth
    // key 3 below.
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
    // Pairs of setting and expected key. The mapping is not the identity: 0 gives 2 and 2 gives 0,
    // so passing the setting straight through would fail.
    const std::pair<int32_t, uint32_t> cases[] = {{0, 2}, {1, 1}, {2, 0}, {5, 3}};
    for (const auto& [format, key] : cases)
        EXPECT_EQ(VRDaydream::DepthKeyForFormat(format), key) << format;
}

TEST_F(VRDaydreamTest, TheMiddleEyeProjectsWithTheWiderAnglesOfBothEyes)
{
    ASSERT_TRUE(CreateWithFake());
    float matrix[16];
    // Eye 2 is the middle one. Each side takes the larger angle of the two eyes: left max(40, 30)
    // = 40, right max(30, 45) = 45, bottom max(35, 34) = 35, top max(36, 33) = 36.
    ASSERT_TRUE(m_Plugin.getProjection(2, matrix, 0.1f, 100.0f));
    // Degrees to radians, pi / 180.
    const float d = 0.017453292519943295f;
    Matrix4x4f expected;
    // The frustum takes distances on the near plane, so each tangent is scaled by the near
    // distance. The right edge, for example, is tan(45 degrees) * 0.1 = 0.1. Left and bottom are
    // negative because they lie on the other side of the axis.
    expected.SetFrustum(-std::tan(40 * d) * 0.1f, std::tan(45 * d) * 0.1f, -std::tan(35 * d) * 0.1f, std::tan(36 * d) * 0.1f, 0.1f, 100.0f);
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(matrix[i], expected.GetPtr()[i]) << i;
    // Indices past the middle eye are refused through the return value.
    EXPECT_FALSE(m_Plugin.getProjection(3, matrix, 0.1f, 100.0f));
}

// A frame start before the render thread has measured anything keeps the
// fields of view read at creation and the eye texture size.
TEST_F(VRDaydreamTest, AFrameStartBeforeTheRenderThreadRanKeepsTheEyes)
{
    ASSERT_TRUE(CreateWithFake());
    // Sizes set by hand after creation, so a frame start that overwrote them with an unmeasured
    // size would show.
    m_Plugin.eyeTextures.width = 640;
    m_Plugin.eyeTextures.height = 480;
    float before[16];
    ASSERT_TRUE(m_Plugin.getProjection(0, before, 0.1f, 100.0f));
    // Event 2 is the frame start.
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
    // Vendor, separator and model would make 100 + 3 + 8 = 111 characters, more than the field
    // holds. The name has to be cut to leave room for the terminating zero, which strlen also
    // depends on.
    gVendor.assign(100, 'v');
    m_Plugin.refreshDeviceInfo(&m_Plugin, 0);
    EXPECT_EQ(std::strlen(m_Plugin.modelName), sizeof(m_Plugin.modelName) - 1);
    // A short name after the long one shows that the field is terminated anew and no tail of the
    // old text remains.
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
    // Two floats per grid point: 1600 points give 3200 values in each array.
    std::vector<float> positions(columns * rows * 2), uvs(columns * rows * 2);
    // Each cell between points has two triangles, so 39 * 39 * 6 = 9126 indices. They start at -1,
    // which is no valid point, so an index left unwritten at the end would be noticed.
    std::vector<int32_t> indices((columns - 1) * (rows - 1) * 6, -1);
    EXPECT_EQ(indices.size(), 9126u);
    m_Plugin.getDistortionMesh(0, columns, rows, positions.data(), uvs.data(), indices.data());
    // With an identity lens the undistorted point is the grid point itself. The tolerance is there
    // because the search result is approximate.
    for (size_t i = 0; i < positions.size(); ++i)
        EXPECT_NEAR(positions[i], uvs[i], 1e-3f) << i;
    // The last index is point 1599, the far corner, so the mesh reaches the end of the grid.
    EXPECT_EQ(indices.back(), columns * rows - 1);
    // The first triangle begins at point 41, diagonally across the first cell, and ends at its
    // corner 0. This fixes the winding order, which decides the side the triangle faces.
    EXPECT_EQ(indices[0], columns + 1);
    EXPECT_EQ(indices[2], 0);
}

TEST_F(VRDaydreamTest, ALensThatNeverSettlesStopsTheSearchAfterItsStepLimit)
{
    ASSERT_TRUE(CreateWithFake());
    gDistortionSettles = false;
    // Reset after creation so that only the calls of this one search are counted.
    gDistortCalls = 0;
    float x = -1.0f;
    float y = -1.0f;
    VRDaydream::FindUndistortedPoint(0, 0.2f, 0.3f, x, y);
    // One evaluation for the starting point and one for each step up to the limit.
    EXPECT_EQ(gDistortCalls, 1 + VRDaydream::kMaxDistortionSteps);
    // The fake's image never changes, so its slope is zero. A step that divided by that slope
    // would leave infinity or NaN here.
    EXPECT_TRUE(std::isfinite(x) && std::isfinite(y));
}

TEST_F(VRDaydreamTest, OnlyAResumeMarksTheDistortionChanged)
{
    ASSERT_TRUE(CreateWithFake());
    // Event 17 carries the pause state: 1 is a pause, which must leave the flag alone, and 0 is a
    // resume, which sets it. Reading the flag also clears it.
    m_Plugin.onEvent(17, 1);
    EXPECT_FALSE(m_Plugin.takeDistortionChanged(nullptr));
    m_Plugin.onEvent(17, 0);
    EXPECT_TRUE(m_Plugin.takeDistortionChanged(nullptr));
    EXPECT_FALSE(m_Plugin.takeDistortionChanged(nullptr)) << "taken once";
}

TEST_F(VRDaydreamTest, RenderingStartAndStopTellTheIntegrationClassTheEnableStatus)
{
    ASSERT_TRUE(CreateWithFake());
    // Event 11 starts rendering and event 12 stops it. The second start shows that the status is
    // sent again and not only the first time.
    m_Plugin.onEvent(11, 0);
    m_Plugin.onEvent(12, 0);
    m_Plugin.onEvent(11, 0);
    EXPECT_EQ(gEnableStatus, (std::vector<bool>{true, false, true}));
}

TEST_F(VRDaydreamTest, ShutdownDestroysTheContextAndTheInstance)
{
    ASSERT_TRUE(CreateWithFake());
    m_Plugin.onEvent(16, 0);
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_FALSE(VRDaydream::ExistsForTests());
    // The instance is already gone, so this keeps TearDown from sending the shutdown event a
    // second time.
    m_Plugin.onEvent = nullptr;
}

TEST_F(VRDaydreamTest, TheTrackingOriginIsKeptInTheEnginesForm)
{
    ASSERT_TRUE(CreateWithFake());
    // Each element holds its own position plus one, so any misplaced value in the result can be
    // traced to where it came from.
    float gvr[16];
    for (int i = 0; i < 16; ++i)
        gvr[i] = static_cast<float>(i + 1);
    // The matrix travels as an address inside an integer, so the array has to stay alive for the
    // call.
    m_Plugin.entry504(reinterpret_cast<uint64_t>(gvr));
    const float* origin = VRDaydream::GetTrackingOriginForTests();
    ASSERT_NE(origin, nullptr);
    // Row 2 and column 2 change sign, their shared element (11) does not; the
    // column-major result holds the GVR rows as its columns.
    const float expected[16] = {1, 5, -9, 13, 2, 6, -10, 14, -3, -7, 11, -15, 4, 8, -12, 16};
    // For example, the GVR value 3 (row 0, column 2) ends up at index 8 as -3. The translation 4,
    // 8, 12 ends up at indices 12 to 14 as 4, 8, -12, with only z negated.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(origin[i], expected[i]) << i;
}

TEST_F(VRDaydreamTest, EyePosesComeFromTheEyeAndPredictedHeadPosesInTheEnginesForm)
{
    ASSERT_TRUE(CreateWithFake());
    // Event 0 fetches the head pose that the node states are built from, so it has to come before
    // updateNodeStates.
    m_Plugin.onEvent(0, 0);
    EXPECT_EQ(gPoseTime, 1000 + 50000000) << "predicted 50 ms ahead";
    // One record more than the device has nodes, and zeroed, so a write past the head would show
    // in the last one.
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
        // For the left eye, V has the translation (0.032, 0, 0). Its inverse turns that into -(0,
        // 0, 0.032), and the sign change of z makes it +0.032. The center eye and the head have no
        // offset and stay at the origin.
        EXPECT_NEAR(nodes[i].position.z, i < 2 ? expectedZ[i] : 0.0f, 1e-6f) << i;
        // A quarter turn about y: (0, sin 45, 0, cos 45) up to sign.
        EXPECT_NEAR(std::fabs(nodes[i].rotation.y), 0.70710678f, 1e-5f) << i;
        EXPECT_NEAR(std::fabs(nodes[i].rotation.w), 0.70710678f, 1e-5f) << i;
        // A quaternion and its negation are the same rotation, so the checks above ignore sign.
        // The product y * w is the same for both and is negative only for a turn the other way.
        EXPECT_GT(nodes[i].rotation.y * nodes[i].rotation.w, 0.0f) << "the turn keeps its direction " << i;
    }
    EXPECT_EQ(nodes[4].nodeType, 0) << "records beyond the head are left alone";
}

namespace
{
// What a description set: name, role, manufacturer and (name, type, usage) per feature.
struct RecordedDefinition final : IQuarnXRInputDeviceDefinition
{
    int32_t SetName(const char* text) override
    {
        name = text;
        return 0;
    }
    int32_t SetRole(uint32_t value) override
    {
        role = value;
        return 0;
    }
    int32_t SetManufacturer(const char* text) override
    {
        manufacturer = text;
        return 0;
    }
    int32_t SetSerialNumber(const char*) override { return 0; }
    int32_t SetCanQueryForDeviceStateAtTime(bool) override { return 0; }
    // Goes through the variant with a usage, so features added either way land in one list, in
    // call order.
    uint32_t AddFeature(const char* feature, uint32_t type) override { return AddFeatureWithUsage(feature, type, ""); }
    uint32_t AddCustomFeature(const char*, uint32_t) override { return kXRInvalidFeatureIndex; }
    uint32_t AddFeatureWithUsage(const char* feature, uint32_t type, const char* usage) override
    {
        features.emplace_back(feature, type, usage);
        // The index of the feature just added, so the first one gets 0.
        return static_cast<uint32_t>(features.size() - 1);
    }
    int32_t AddFeatureUsage(uint32_t, const char*) override { return 0; }

    std::string name;
    // A value no description here sets, so an untouched role can be told from one that was set.
    uint32_t role = 0xFFFFFFFFu;
    std::string manufacturer;
    std::vector<std::tuple<std::string, uint32_t, std::string>> features;
};

// Hashes the characters without the terminating zero, using the device's own seed. A different
// length or seed would give ids that never match the device's.
uint32_t HashName(const char* text)
{
    return XXH32(text, std::strlen(text), VRDaydream::kInputIdSeed);
}
} // namespace

TEST_F(VRDaydreamTest, OnlyTheHeadsetIsDescribedAsTheDaydreamHMD)
{
    ASSERT_TRUE(CreateWithFake());
    ASSERT_NE(m_Plugin.describeInputDevice, nullptr);
    RecordedDefinition head;
    m_Plugin.describeInputDevice(m_Plugin.headDeviceId, &head);
    EXPECT_EQ(head.name, "Daydream HMD");
    EXPECT_EQ(head.role, static_cast<uint32_t>(kXRInputRoleHeadMounted));
    EXPECT_EQ(head.manufacturer, "Acme");
    using Feature = std::tuple<std::string, uint32_t, std::string>;
    // The comparison includes order, so adding, removing or moving a feature in the description
    // has to be mirrored here.
    const std::vector<Feature> expected = {
        {"TrackingState", kXRFeatureDiscrete, "TrackingState"},
        {"IsTracked", kXRFeatureBinary, "IsTracked"},
        {"Device - Position", kXRFeatureAxis3D, "DevicePosition"},
        {"Device - Rotation", kXRFeatureRotation, "DeviceRotation"},
        {"LeftEye - Position", kXRFeatureAxis3D, "LeftEyePosition"},
        {"LeftEye - Rotation", kXRFeatureRotation, "LeftEyeRotation"},
        {"RightEye - Position", kXRFeatureAxis3D, "RightEyePosition"},
        {"RightEye - Rotation", kXRFeatureRotation, "RightEyeRotation"},
        {"CenterEye - Position", kXRFeatureAxis3D, "CenterEyePosition"},
        {"CenterEye - Rotation", kXRFeatureRotation, "CenterEyeRotation"},
    };
    EXPECT_EQ(head.features, expected);

    // An unknown id and the ids of both controllers must all leave the definition exactly as it
    // was constructed, including the role.
    for (uint32_t other : {m_Plugin.headDeviceId + 1, HashName("Daydream Controller Right"), HashName("Daydream Controller Left")})
    {
        RecordedDefinition definition;
        m_Plugin.describeInputDevice(other, &definition);
        EXPECT_TRUE(definition.name.empty() && definition.features.empty()) << other;
        EXPECT_EQ(definition.role, 0xFFFFFFFFu);
    }
}

TEST_F(VRDaydreamTest, AHeadsetWhoseIdIsAControllersIsNotDescribed)
{
    // Set before creation, which computes the headset's id. The id is the hash of the model name
    // alone, so this name makes it collide with a controller's.
    gModel = "Daydream Controller Left";
    ASSERT_TRUE(CreateWithFake());
    ASSERT_EQ(m_Plugin.headDeviceId, HashName("Daydream Controller Left"));
    RecordedDefinition definition;
    m_Plugin.describeInputDevice(m_Plugin.headDeviceId, &definition);
    EXPECT_TRUE(definition.name.empty() && definition.features.empty());
}

namespace
{
StereoSplashTesting::FakeLoad* gSplashLoad = nullptr;
std::vector<bool> gSplashLoads;

// Records whether each load was asynchronous. Only an asynchronous request gets a load object; a
// synchronous one returns null.
PreloadManagerOperation* HeldSplashLoad(bool async)
{
    gSplashLoads.push_back(async);
    gSplashLoad = async ? StereoSplashTesting::NewHeldFakeLoad() : nullptr;
    return gSplashLoad;
}

// The device as the VR module holds it while the viewer initialises, on the fake clock.
class VRDaydreamSplashTest : public VRDaydreamTest
{
protected:
    void SetUp() override
    {
        // The base comes first because it sets up the object model and resets the fakes. Its own
        // m_Plugin stays empty in these tests, since the viewer is created over the device's
        // record instead.
        VRDaydreamTest::SetUp();
        // The clock is set to zero before it is installed, so no time left by an earlier test can
        // reach the splash.
        StereoSplashTesting::gNow = 0.0;
        SetTimeSinceStartupSource(&StereoSplashTesting::FakeNow);
        gSplashLoad = nullptr;
        gSplashLoads.clear();
        VRSplashScreen::SetFirstSceneLoaderForTests(&HeldSplashLoad);
        std::memset(static_cast<void*>(&m_Definition), 0, sizeof(m_Definition));
        std::strcpy(m_Definition.name, "cardboard");
        m_Device = std::make_unique<VRDevice>(&m_Definition);
        SetIVRDevice(m_Device.get());
        RegisterVRIntegrationClassForTests(&kFakeCardboard);
    }
    void TearDown() override
    {
        // The shutdown goes to the record inside the device, so it has to happen while the device
        // still exists.
        if (VRPluginDevice& plugin = m_Device->GetPluginRecord(); plugin.onEvent)
            plugin.onEvent(16, 0);
        // The global pointer is cleared before the device is destroyed, so it never points to a
        // dead one.
        SetIVRDevice(nullptr);
        m_Device.reset();
        // Released only after the device is gone, so nothing the device does while being destroyed
        // meets a released load.
        if (gSplashLoad)
            gSplashLoad->Release();
        SetManagerAtIndex(kManagerInputManager, nullptr);
        VRSplashScreen::SetFirstSceneLoaderForTests(nullptr);
        SetTimeSinceStartupSource(nullptr);
        VRDaydreamTest::TearDown();
    }
    // The cast is valid because the component was looked up by the Camera type.
    static Camera* CameraOf(const VRSplashScreen& splash)
    {
        return static_cast<Camera*>(splash.GetCameraObject()->QueryComponentByType(Camera::GetClassType()));
    }

    // The device is built with a pointer to this definition. Members are destroyed in reverse
    // order, so it has to stay declared before m_Device to outlive it.
    VRDeviceDefinition m_Definition;
    std::unique_ptr<VRDevice> m_Device;
};
} // namespace

TEST_F(VRDaydreamSplashTest, TheViewersSplashIsWorldLockedTwoUnitsAheadFadesForItsLastSecondAndAHalfAndCanBeSkipped)
{
    // The viewer is created before the splash, so the device's record is already filled when the
    // splash is made.
    ASSERT_TRUE(VRDaydream::Create(&m_Device->GetPluginRecord(), false));
    m_Device->CreateSplashScreen();
    VRSplashScreen* splash = m_Device->GetSplashScreen();
    ASSERT_NE(splash, nullptr);
    splash->ShowImage(StereoSplashTesting::ScopedSplashSettings::MakeImage(8, 8), 1.0f);
    Transform* root = splash->GetRootObject()->GetTransformPtr();
    ASSERT_EQ(root->GetChildrenCount(), 1);
    // The distance is on the image, the root's child, while the root stays at the origin. The
    // position check further down depends on that split.
    EXPECT_FLOAT_EQ(root->GetChild(0)->GetLocalPosition().z, 2.0f);

    // The first update starts the scene load, and the list shows exactly one request, an
    // asynchronous one.
    ASSERT_TRUE(m_Device->UpdateSplashScreen());
    EXPECT_EQ(gSplashLoads, std::vector<bool>{true}) << "the first scene loads behind it";
    StereoSplashTesting::gNow = 1.0;
    ASSERT_TRUE(m_Device->UpdateSplashScreen());
    EXPECT_EQ(root->GetPosition(), Vector3f(0, 0, 0)) << "a splash following the head would stand ahead of the camera";
    // The fade lasts 1.5 seconds and is half done at 3.75, so it runs from 3.0 to 4.5. The red
    // channel is then 77 / 255 * 0.5, about 0.151.
    StereoSplashTesting::gNow = 3.75;
    ASSERT_TRUE(m_Device->UpdateSplashScreen());
    EXPECT_NEAR(CameraOf(*splash)->GetBackgroundColor().r, 77.0f / 255.0f * 0.5f, 1e-6f) << "half way through the fade";

    // Created only now, so the updates above run without an input manager and cannot be skipped by
    // a key.
    InputManager* input = NewRegisteredObject<InputManager>();
    SetManagerAtIndex(kManagerInputManager, input);
    input->SetKeyState(VRSplashScreen::kEscapeKey, true);
    // A held escape key ends the splash at once, before the fade is over. The device drops its
    // splash, so the local pointer must not be used after this call.
    EXPECT_FALSE(m_Device->UpdateSplashScreen());
    EXPECT_TRUE(input->ShouldQuit());
    EXPECT_EQ(m_Device->GetSplashScreen(), nullptr);
}

// On an OpenGL ES device the device's own mirror mode stands; without one the
// mirror draws through the distortion mesh.
namespace
{
class VRDaydreamGLESTest : public gles_fake_device::GfxDeviceGLESFakeTest
{
protected:
    void TearDown() override
    {
        if (m_Plugin.onEvent)
            m_Plugin.onEvent(16, 0);
        RegisterVRIntegrationClassForTests(nullptr);
        GfxDeviceGLESFakeTest::TearDown();
    }
    // Value-initialised, so onEvent is null and TearDown sends nothing unless a creation filled
    // the record.
    VRPluginDevice m_Plugin{};
};
} // namespace

TEST_F(VRDaydreamGLESTest, OnOpenGLESTheDevicesMirrorModeStandsAndTheNullDeviceGetsTheDistortionMesh)
{
    // Supplies the null device for the first run and has to outlive the second, since its device
    // is put back afterwards.
    ScopedNullGfxDevice scope;
    RegisterVRIntegrationClassForTests(&kFakeCardboard);
    // The record's mirror mode once the viewer is created over the device's default 3.
    const auto mirrorModeAfterCreation = [this]() {
        // Wiped on each run, so the second creation cannot pass on values the first one left. The
        // mirror mode is set after the wipe and before Create, which may replace it.
        std::memset(static_cast<void*>(&m_Plugin), 0, sizeof(m_Plugin));
        m_Plugin.mirrorMode = 3;
        // -1 matches neither expected mode, so a failed creation fails the test as well.
        if (!VRDaydream::Create(&m_Plugin, false))
            return -1;
        // Read before the shutdown, which is then sent so that the next run starts without an
        // instance.
        const int32_t mode = m_Plugin.mirrorMode;
        m_Plugin.onEvent(16, 0);
        m_Plugin.onEvent = nullptr;
        return mode;
    };
    EXPECT_EQ(mirrorModeAfterCreation(), 5) << "the null device";
    GfxDeviceGLES* device = Create(kGfxRendererOpenGLES3x);
    ASSERT_NE(device, nullptr);
    // Both the current and the real device are switched, and both are put back below.
    SetGfxDevice(device);
    SetRealGfxDevice(device);
    // Kept in a variable and checked only after the null device is back, so the GLES device is
    // current for this one creation alone.
    const int32_t onGLES = mirrorModeAfterCreation();
    SetGfxDevice(&scope.Device());
    SetRealGfxDevice(&scope.Device());
    EXPECT_EQ(onGLES, 3);
}
