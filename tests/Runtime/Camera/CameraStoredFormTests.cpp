// The camera's defaults and reset, its stored form (the byte image, the
// tolerant reader's old names, missing fields and narrow masks, the remap
// pass) and the repair of out-of-range and NaN values.
#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/GraphicsSettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferFunctions/BinaryWriteTransfer.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/SerializationCaching/ExternalMemoryCacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "tests/Runtime/Serialize/TransferFunctions/StoredLayout.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"
#include "tests/Support/SerializedFileWriter.h"

namespace CameraStoredFormTests
{
// A stored camera field by field, with the variations older data has.
struct StoredCamera
{
    // The tolerant reader finds fields by name, so the name is a variable here. The defaults
    // describe the current layout, and a test changes just the fields it is about before Build
    // turns them into a type tree and matching bytes.
    const char* orthographicName = "orthographic";
    bool withSeparation = true;
    // Version 1 marks the mask as a narrow one that may need widening. Version 2 is taken as a
    // full 32-bit mask.
    int16_t maskVersion = 2;
    uint32_t mask = 0xFFFFFFFFu;
    // These equal the constructor's values, so a test about planes or field of view has to set its
    // own.
    float nearPlane = 0.3f, farPlane = 1000.0f, fieldOfView = 60.0f;
    bool orthographic = false;
    int32_t path = -1, mode = 1;

    // The orthographic flag under its old name, no separation, a 16-bit mask with every bit set.
    static StoredCamera Legacy()
    {
        StoredCamera stored;
        stored.orthographicName = "is ortho graphic";
        stored.orthographic = true;
        // Leaving the field out, rather than storing a zero, is what shows that the constructor's
        // value survives the read.
        stored.withSeparation = false;
        stored.maskVersion = 1;
        stored.mask = 0x0000FFFFu;
        return stored;
    }

    // Tree and bytes describe the same data and have to stay in step: a leaf needs a value of its
    // size at the same place, and padding in one needs padding in the other. A field added to one
    // side alone shifts all that follows it. Several fixed values differ from the constructor's on
    // purpose-like lines below, such as depth 3 against 0 and convergence 7 against 10, so a field
    // that was not read shows up.
    void Build(StoredTreeBuilder& tree, StoredBytes& bytes) const
    {
        tree.Open("Base", "Camera", false, 2);
        tree.Open("m_GameObject", "PPtr<GameObject>").Leaf("m_FileID", "int", 4).Leaf("m_PathID", "SInt64", 8).Close();
        tree.Leaf("m_Enabled", "UInt8", 1).Align();
        // The reference takes 4 + 8 bytes and the enabled flag 1, so 13 bytes are padded to 16.
        bytes.Put<int32_t>(0).Put<int64_t>(0).Put<uint8_t>(1).Align4();
        tree.Leaf("m_ClearFlags", "unsigned int", 4);
        tree.Open("m_BackGroundColor", "ColorRGBA");
        for (const char* c : {"r", "g", "b", "a"})
            tree.Leaf(c, "float", 4);
        tree.Close();
        // This alignment has no counterpart in the bytes, because the fields before it are all
        // four bytes wide and end on a multiple of four already.
        tree.Leaf("m_projectionMatrixMode", "int", 4).Leaf("m_GateFitMode", "int", 4).Align();
        bytes.Put<uint32_t>(2).Put(0.1f).Put(0.2f).Put(0.3f).Put(0.4f).Put<int32_t>(mode).Put<int32_t>(2);
        tree.Open("m_SensorSize", "Vector2f").Leaf("x", "float", 4).Leaf("y", "float", 4).Close();
        tree.Open("m_LensShift", "Vector2f").Leaf("x", "float", 4).Leaf("y", "float", 4).Close();
        tree.Leaf("m_FocalLength", "float", 4);
        bytes.Put(36.0f).Put(24.0f).Put(0.0f).Put(0.0f).Put(50.0f);
        tree.Open("m_NormalizedViewPortRect", "Rectf", false, 2);
        for (const char* c : {"x", "y", "width", "height"})
            tree.Leaf(c, "float", 4);
        tree.Close();
        bytes.Put(0.0f).Put(0.0f).Put(1.0f).Put(1.0f);
        tree.Leaf("near clip plane", "float", 4).Leaf("far clip plane", "float", 4).Leaf("field of view", "float", 4);
        // One byte of flag, then three of padding, under whichever name the variation asks for.
        tree.Leaf(orthographicName, "bool", 1).Align();
        bytes.Put(nearPlane).Put(farPlane).Put(fieldOfView).Put<uint8_t>(orthographic ? 1 : 0).Align4();
        tree.Leaf("orthographic size", "float", 4).Leaf("m_Depth", "float", 4);
        bytes.Put(5.0f).Put(3.0f);
        // The bits take four bytes in both versions. A narrow mask is told apart by the version in
        // the tree, not by its size.
        tree.Open("m_CullingMask", "BitField", false, maskVersion).Leaf("m_Bits", "unsigned int", 4).Close();
        tree.Leaf("m_RenderingPath", "int", 4);
        bytes.Put<uint32_t>(mask).Put<int32_t>(path);
        tree.Open("m_TargetTexture", "PPtr<RenderTexture>").Leaf("m_FileID", "int", 4).Leaf("m_PathID", "SInt64", 8).Close();
        tree.Leaf("m_TargetDisplay", "int", 4).Leaf("m_TargetEye", "int", 4);
        // A null texture reference, then display 1 and eye mask 1. The constructor's eye mask is
        // 3, so the 1 proves that the field was read.
        bytes.Put<int32_t>(0).Put<int64_t>(0).Put<int32_t>(1).Put<int32_t>(1);
        // The five flags are packed without padding between them, and the alignment after the last
        // one brings 5 bytes to 8.
        for (const char* flag : {"m_HDR", "m_AllowMSAA", "m_AllowDynamicResolution", "m_ForceIntoRT", "m_OcclusionCulling"})
            tree.Leaf(flag, "bool", 1);
        tree.Align();
        bytes.Put<uint8_t>(0).Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(1).Put<uint8_t>(0).Align4();
        tree.Leaf("m_StereoConvergence", "float", 4);
        bytes.Put(7.0f);
        // Separation is the last field, so leaving it out moves no other field.
        if (withSeparation)
        {
            tree.Leaf("m_StereoSeparation", "float", 4);
            bytes.Put(0.5f);
        }
        tree.Close();
    }
};

class CameraStoredFormTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        // The render manager's state outlives a single test, so it is reset on both sides of one.
        // In TearDown this happens after the base class has finished with its objects.
        ResetRenderManagerForTests();
        // Registered before any stored camera is read, for the reads that go through the tolerant
        // reader.
        RegisterSafeBinaryReadConversions();
    }
    void TearDown() override
    {
        ObjectModelTest::TearDown();
        ResetRenderManagerForTests();
    }
    // Transfers the fields and does nothing more: no consistency check runs, so callers that test
    // the repair call CheckConsistency themselves. Reading past the end of the data fails the test
    // but still returns the camera.
    Camera* ReadStored(const StoredCamera& stored)
    {
        StoredTreeBuilder tree;
        StoredBytes bytes;
        stored.Build(tree, bytes);
        StoredLayoutReader reader(tree, bytes, 0);
        Camera* camera = NewRegisteredObject<Camera>();
        camera->VirtualTransfer(reader.Reader());
        EXPECT_FALSE(reader.Reader().IsOutOfBounds());
        return camera;
    }
    static std::vector<uint8_t> Write(Camera& camera)
    {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        BinaryWriteTransfer writer(0, bytes);
        camera.VirtualTransfer(writer);
        // The writer has to be finished before the bytes are copied out. The result is a vector of
        // its own, as the temporary array ends with this function.
        writer.CompleteWriting();
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }
};

TEST_F(CameraStoredFormTest, ConstructionAndResetGiveTheDefaults)
{
    // The settings go into their slot before the camera is made, because the camera takes its
    // transparency sort from them: the table below expects mode 3 and a y axis of 1.
    GraphicsSettings* settings = NewRegisteredObject<GraphicsSettings>();
    SetManagerAtIndex(kManagerGraphicsSettings, settings);
    settings->SetTransparencySort(3, Vector3f(0.0f, 1.0f, 0.0f));

    Camera* camera = NewRegisteredObject<Camera>();
    camera->SetNear(7.0f);
    // Writes to the state directly, so no setter can adjust other fields along the way. Reset then
    // has both a near plane and an aspect to put back.
    CameraState& changed = const_cast<CameraState&>(camera->GetState());
    changed.m_Aspect = 3.0f;
    camera->Reset();
    // A reference and not a copy, so the checks after the second Reset further down see the new
    // values through it.
    const CameraState& s = camera->GetState();
    const ColorRGBAf background(49.0f / 255.0f, 77.0f / 255.0f, 121.0f / 255.0f, 0.0f);
    // All values are compared exactly as doubles. Expected values such as 0.3f and 0.022f keep
    // their float suffix because 0.3f widened to double is not equal to 0.3.
    const struct
    {
        const char* field;
        double actual, expected;
    } cases[] = {
        {"sensor x", s.m_SensorSize.x, 36.0}, {"sensor y", s.m_SensorSize.y, 24.0}, {"focal length", s.m_FocalLength, 50.0},
        {"gate fit", double(s.m_GateFitMode), 2.0}, {"fov", s.m_FieldOfView, 60.0}, {"clear flags", double(s.m_ClearFlags), 1.0},
        {"background r", s.m_BackGroundColor.r, background.r}, {"background b", s.m_BackGroundColor.b, background.b},
        {"background a", s.m_BackGroundColor.a, 0.0}, {"viewport width", s.m_NormalizedViewPortRect.width, 1.0},
        {"culling mask", double(s.m_CullingMask.m_Bits), double(0xFFFFFFFFu)}, {"event mask", double(s.m_EventMask), double(0xFFFFFFFFu)},
        {"depth", s.m_Depth, 0.0}, {"orthographic size", s.m_OrthographicSize, 5.0}, {"near", s.m_NearClip, 0.3f},
        {"far", s.m_FarClip, 1000.0}, {"rendering path", double(s.m_RenderingPath), -1.0}, {"aspect", s.m_Aspect, 1.0},
        {"target eye", double(s.m_TargetEye), 3.0}, {"target surfaces", double(s.m_TargetColorSurfaceCount), 1.0},
        {"projection mode", double(s.m_ProjectionMatrixMode), 1.0}, {"HDR", double(s.m_HDR), 1.0}, {"MSAA", double(s.m_AllowMSAA), 1.0},
        {"dynamic resolution", double(s.m_AllowDynamicResolution), 0.0}, {"force into RT", double(s.m_ForceIntoRT), 0.0},
        {"occlusion culling", double(s.m_OcclusionCulling), 1.0}, {"separation", s.m_StereoSeparation, 0.022f},
        {"convergence", s.m_StereoConvergence, 10.0}, {"camera type", double(s.m_CameraType), 1.0},
        {"sort mode", double(s.m_TransparencySortMode), 3.0}, {"sort axis y", s.m_TransparencySortAxis.y, 1.0},
        {"graphics-settings sort", double(s.m_UseGraphicsSettingsSort), 1.0}, {"pre-VR fov", s.m_PreVRFieldOfView, 0.0},
        {"projection dirty", double(s.m_ProjectionDirty), 1.0}, {"implicit aspect", double(s.m_ImplicitAspect), 1.0},
        {"physical fov", camera->GetPhysicalFieldOfView(), 60.0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected) << c.field;
    EXPECT_EQ(camera->GetTargetTexture(), nullptr);
    EXPECT_TRUE(camera->GetEnabled());
    // The new camera is enabled, yet being enabled has not put it into the render manager.
    EXPECT_FALSE(camera->IsAddedToManager());

    // Reset leaves occlusion culling and the stereo values as they are.
    changed.m_OcclusionCulling = false;
    changed.m_StereoSeparation = 0.5f;
    changed.m_StereoConvergence = 4.0f;
    // HDR serves as the counterpart to the three kept values: it has to come back as true, which
    // shows that Reset did run.
    changed.m_HDR = false;
    camera->Reset();
    EXPECT_FALSE(s.m_OcclusionCulling);
    EXPECT_EQ(s.m_StereoSeparation, 0.5f);
    EXPECT_EQ(s.m_StereoConvergence, 4.0f);
    EXPECT_TRUE(s.m_HDR);
    // The manager table is global, so the slot is emptied before the test ends.
    SetManagerAtIndex(kManagerGraphicsSettings, nullptr);
}

TEST_F(CameraStoredFormTest, TheBinaryImageHoldsTheFieldsInStoredOrder)
{
    Camera* camera = NewRegisteredObject<Camera>();
    // The fields changed here move away from their defaults, so a value written in the wrong place
    // is more likely to show.
    camera->SetClearFlags(2);
    camera->SetNear(0.5f);
    camera->SetDepth(-2.0f);
    camera->SetCullingMask(0x0000FF00u);
    camera->SetRenderingPath(3);
    CameraState& s = const_cast<CameraState&>(camera->GetState());
    s.m_StereoSeparation = 0.25f;
    s.m_StereoConvergence = 12.0f;
    s.m_TargetDisplay = 1;
    s.m_Orthographic = true;

    // The expected image is put together by hand, without the writer, so a changed field order or
    // width cannot alter both sides alike.
    StoredBytes expected;
    expected.Put<int32_t>(0).Put<int64_t>(0).Put<uint8_t>(1).Align4();
    expected.Put<uint32_t>(2).Put(s.m_BackGroundColor.r).Put(s.m_BackGroundColor.g).Put(s.m_BackGroundColor.b).Put(0.0f);
    expected.Put<int32_t>(1).Put<int32_t>(2);
    expected.Put(36.0f).Put(24.0f).Put(0.0f).Put(0.0f).Put(50.0f);
    expected.Put(0.0f).Put(0.0f).Put(1.0f).Put(1.0f);
    expected.Put(0.5f).Put(1000.0f).Put(60.0f).Put<uint8_t>(1).Align4();
    expected.Put(5.0f).Put(-2.0f).Put<uint32_t>(0x0000FF00u).Put<int32_t>(3);
    // The null texture reference, the stored display 1 and the default eye mask 3.
    expected.Put<int32_t>(0).Put<int64_t>(0).Put<int32_t>(1).Put<int32_t>(3);
    expected.Put<uint8_t>(1).Put<uint8_t>(1).Put<uint8_t>(0).Put<uint8_t>(0).Put<uint8_t>(1).Align4();
    // Convergence comes before separation, the same order as in StoredCamera::Build.
    expected.Put(12.0f).Put(0.25f);
    const std::vector<uint8_t> written = Write(*camera);
    // The running size is 16 after the enabled flag, 36 after the background, 44 after the modes,
    // 64 after the lens, 80 after the viewport, 96 after the orthographic flag, 112 after the
    // path, 132 after the target eye, 140 after the flags and 148 at the end. A wrong size stops
    // the test here.
    ASSERT_EQ(written.size(), 148u);
    EXPECT_EQ(written, expected.Bytes());

    Camera* read = NewRegisteredObject<Camera>();
    dynamic_array<uint8_t> data(kMemTempAlloc);
    for (uint8_t byte : written)
        data.push_back(byte);
    // The reader works on this array's memory, so the array has to live as long as the reader
    // does.
    BinaryReadTransfer reader(0, data.data(), data.size());
    read->VirtualTransfer(reader);
    EXPECT_FALSE(reader.HasFailed());
    EXPECT_EQ(read->GetState().m_StereoSeparation, 0.25f);
    EXPECT_EQ(read->GetState().m_StereoConvergence, 12.0f);
    // The stored display and the one in effect are separate: the stored 1 survives even though the
    // camera falls back to display 0.
    EXPECT_EQ(read->GetStoredTargetDisplay(), 1);
    EXPECT_EQ(read->GetTargetDisplay(), 0) << "only display 0 exists";
    EXPECT_EQ(read->GetCullingMask(), 0x0000FF00u);
    EXPECT_TRUE(read->GetOrthographic());
}

TEST_F(CameraStoredFormTest, TheTolerantReaderTakesOldNamesMissingFieldsAndNarrowMasks)
{
    Camera* camera = ReadStored(StoredCamera::Legacy());
    EXPECT_TRUE(camera->GetOrthographic());
    EXPECT_EQ(camera->GetState().m_StereoSeparation, 0.022f);
    EXPECT_EQ(camera->GetState().m_StereoConvergence, 7.0f);
    // The stored 0x0000FFFF comes back with its upper 16 bits set as well. Left as it was, the
    // mask would leave out layers 16 to 31.
    EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu);
    EXPECT_EQ(camera->GetDepth(), 3.0f);
    EXPECT_FALSE(camera->GetHDR());
    EXPECT_EQ(camera->GetState().m_TargetEye, 1);

    StoredCamera narrow;
    narrow.maskVersion = 1;
    // Bits 0 and 4 are set and bit 5, which is 0x20, is clear, so the upper half stays zero.
    narrow.mask = 0x00000011u;
    EXPECT_EQ(ReadStored(narrow)->GetCullingMask(), 0x00000011u) << "without bit 5 a narrow mask stays as it is";
}

// Files of older format versions, made by hand with the camera stored the
// way older data has it, read through the serialized-file reader.
TEST_F(CameraStoredFormTest, LegacyFilesLoadOldNamesMissingFieldsAndNarrowMasks)
{
    const StoredCamera stored = StoredCamera::Legacy();
    StoredTreeBuilder tree;
    StoredBytes bytes;
    // Built once for all versions. The file type below points at this tree, so it has to outlive
    // the loop.
    stored.Build(tree, bytes);
    for (uint32_t version : {9u, 15u, 17u, 20u})
    {
        SCOPED_TRACE(version);
        SerializedFileWriterInput input;
        input.version = version;
        SerializedFileWriterType type;
        type.classID = 20;
        type.tree = &tree.Tree();
        input.types.push_back(type);
        SerializedFileWriterObject object;
        object.pathID = 1;
        // From version 16 on an object names its type by index, and 0 is the one type pushed
        // above. Before that it carries the class ID, 20.
        object.type = version >= 16 ? 0 : 20;
        object.classID = 20;
        object.data = bytes.Bytes();
        input.objects.push_back(object);
        const std::vector<uint8_t> file = WriteSerializedFile(input);

        // The cache reads straight from the file's bytes, so both have to stay alive until the
        // serialized file is released.
        ExternalMemoryCacheReader cache(file.data(), file.size());
        SerializedFile* opened = SerializedFile::Create(kMemSerialization);
        ASSERT_EQ(opened->InitializeRead(&cache, "legacy.assets", 0), kSerializedFileOpened);
        EXPECT_EQ(opened->GetClassOfObject(1), Camera::GetClassType());
        Camera* camera = NewRegisteredObject<Camera>();
        // Capturing starts after the file is open, so the count of 0 covers the reading of the
        // object.
        ScopedLogCapture capture;
        const SerializedReadResult read = opened->ReadObject(1, true, false, *camera);
        opened->Release();
        // The stored tree differs from the current layout, so the plain read cannot be used.
        // Without this check the test could pass without going through the tolerant reader.
        EXPECT_TRUE(read.usedTolerantRead);
        EXPECT_EQ(capture.Count(), 0u);
        EXPECT_TRUE(camera->GetOrthographic()) << "read under its old name";
        EXPECT_EQ(camera->GetState().m_StereoSeparation, 0.022f) << "absent: the constructor's value";
        EXPECT_EQ(camera->GetState().m_StereoConvergence, 7.0f);
        EXPECT_EQ(camera->GetCullingMask(), 0xFFFFFFFFu) << "a 16-bit mask with every bit set is widened";
        EXPECT_EQ(camera->GetDepth(), 3.0f);
        EXPECT_EQ(camera->GetState().m_TargetEye, 1);
        // The camera is destroyed in every round, so the next version starts with a new one
        // holding the constructor's values.
        DestroySingleObject(camera);
    }
}

TEST_F(CameraStoredFormTest, TheRemapPassVisitsOnlyTheTargetTexture)
{
    Camera* camera = NewRegisteredObject<Camera>();
    camera->SetTargetTextureInstanceID(40);
    struct Visit : GenerateIDFunctor
    {
        std::vector<const char*> fields;
        PPtrRemapTransfer* transfer = nullptr;
        // The functor is handed an ID but no field name, so it asks the transfer which field it is
        // in. That is why the transfer pointer has to be set before the pass starts.
        int32_t MapInstanceID(int32_t id, uint32_t) override
        {
            fields.push_back(transfer->GetTopLevelFieldName());
            // Maps 40 to 44 and gives back other IDs unchanged, so the empty game object reference
            // passes through as it is.
            return id == 40 ? 44 : id;
        }
    } visit;
    // The visitor and the transfer refer to each other and are both locals, so they last for the
    // whole pass.
    PPtrRemapTransfer remap(0, true);
    visit.transfer = &remap;
    remap.SetGenerateIDFunctor(&visit);
    camera->VirtualTransfer(remap);
    EXPECT_EQ(camera->GetState().m_TargetTexture.GetInstanceID(), 44);
    // The game object reference of the component part, then the target texture only.
    ASSERT_EQ(visit.fields.size(), 2u);
    EXPECT_STREQ(visit.fields[0], "m_GameObject");
    EXPECT_STREQ(visit.fields[1], "m_TargetTexture");
}

TEST_F(CameraStoredFormTest, ConsistencyRepairsOutOfRangeAndNaNValues)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A far plane at or under the near one moves to near plus 0.01, so 0.3 with 0.005 gives 0.31.
    // The path is held between -1 and 3, so 7 becomes 3 and -5 becomes -1. The field of view is
    // held between 0.00001 and 179. NaN is replaced by the default, and a valid near of 0.5 is
    // kept when far alone is NaN.
    const struct
    {
        const char* what;
        bool orthographic;
        int32_t mode, path;
        float nearPlane, farPlane, fov;
        float expectNear, expectFar, expectFov;
        int32_t expectMode, expectPath;
    } cases[] = {
        {"far below near", false, 1, -1, 0.3f, 0.005f, 60.0f, 0.3f, 0.31f, 60.0f, 1, -1},
        {"perspective near too small", false, 1, 0, 0.001f, 1000.0f, 60.0f, 0.01f, 1000.0f, 60.0f, 1, 0},
        {"orthographic keeps a small near", true, 1, 1, 0.001f, 1000.0f, 60.0f, 0.001f, 1000.0f, 60.0f, 1, 1},
        {"path above", false, 1, 7, 0.3f, 1000.0f, 60.0f, 0.3f, 1000.0f, 60.0f, 1, 3},
        {"path below", false, 1, -5, 0.3f, 1000.0f, 60.0f, 0.3f, 1000.0f, 60.0f, 1, -1},
        {"orthographic explicit mode", true, 0, -1, 0.3f, 1000.0f, 60.0f, 0.3f, 1000.0f, 60.0f, 1, -1},
        {"fov 0", false, 1, -1, 0.3f, 1000.0f, 0.0f, 0.3f, 1000.0f, 1e-5f, 1, -1},
        {"fov 200", false, 1, -1, 0.3f, 1000.0f, 200.0f, 0.3f, 1000.0f, 179.0f, 1, -1},
        {"NaN planes and fov", false, 1, -1, nan, nan, nan, 0.3f, 1000.0f, 60.0f, 1, -1},
        {"NaN far", false, 1, -1, 0.5f, nan, 60.0f, 0.5f, 1000.0f, 60.0f, 1, -1},
    };
    for (const auto& c : cases)
    {
        StoredCamera stored;
        stored.orthographic = c.orthographic;
        stored.mode = c.mode;
        stored.path = c.path;
        stored.nearPlane = c.nearPlane;
        stored.farPlane = c.farPlane;
        stored.fieldOfView = c.fov;
        // The bad values arrive through the stored form, as they would from a file, so no setter
        // gets to correct them before the check.
        Camera* camera = ReadStored(stored);
        camera->CheckConsistency();
        // NaN never compares equal, so one left in place fails here. The float comparison allows
        // for the rounding in sums such as 0.3 + 0.01.
        EXPECT_FLOAT_EQ(camera->GetNear(), c.expectNear) << c.what;
        EXPECT_FLOAT_EQ(camera->GetFar(), c.expectFar) << c.what;
        EXPECT_FLOAT_EQ(camera->GetFov(), c.expectFov) << c.what;
        EXPECT_EQ(camera->GetProjectionMatrixMode(), c.expectMode) << c.what;
        EXPECT_EQ(camera->GetStoredRenderingPath(), c.expectPath) << c.what;
    }

    // StoredCamera has fixed values for depth and orthographic size, so these two get their NaN
    // through the setters instead.
    Camera* depthAndSize = NewRegisteredObject<Camera>();
    depthAndSize->SetDepth(nan);
    depthAndSize->SetOrthographicSize(nan);
    depthAndSize->CheckConsistency();
    EXPECT_EQ(depthAndSize->GetDepth(), 0.0f);
    EXPECT_EQ(depthAndSize->GetOrthographicSize(), 5.0f);
}

TEST_F(CameraStoredFormTest, PhysicalModeRaisesTheSensorAndRecomputesTheFov)
{
    StoredCamera stored;
    stored.mode = 2;
    // Far from the result expected below, so a field of view that was not recomputed is noticed.
    stored.fieldOfView = 10.0f;
    Camera* camera = ReadStored(stored);
    camera->SetSensorSize(Vector2f(0.05f, 24.0f));
    CameraState& s = const_cast<CameraState&>(camera->GetState());
    // Written straight into the state so that both sides are under the minimum of 0.1 when the
    // check runs, whatever the setter did with the size.
    s.m_SensorSize = Vector2f(0.05f, 0.05f);
    camera->CheckConsistency();
    EXPECT_FLOAT_EQ(camera->GetState().m_SensorSize.x, 0.1f);
    EXPECT_FLOAT_EQ(camera->GetState().m_SensorSize.y, 0.1f);
    // Twice the arc tangent of half the sensor height over the focal length. The raised height 0.1
    // gives 0.05, and 0.05 / 50 is 0.001, so the angle is about 0.002 radians or 0.115 degrees.
    // The height has to be raised before this is worked out, as the old 0.05 would give half the
    // angle.
    EXPECT_NEAR(camera->GetFov(), 2.0 * std::atan(0.05 / 50.0) * 180.0 / M_PI, 1e-4);
    EXPECT_TRUE(camera->GetState().m_ImplicitNonJitteredProjection);
}
} // namespace CameraStoredFormTests
