/*
 * Checks the stereo constant blocks and the per-eye draw logic by running StereoSupport on the
 * test device with a back end that only records calls. The fixture attaches the recorder in its
 * constructor; a test then sets matrices, modes or eye masks and compares block bytes, recorded
 * calls or the current eye with expected values. Eye 0 is left, eye 1 is right and eye 2 is the
 * centre, which has a block of its own but shares the left eye's kept matrices. The recorder
 * starts collecting during set-up, so several tests clear a list or note a count just before the
 * step they measure.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/PluginInterface/PluginRenderingEvents.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace
{
// Records what the stereo support asks of its back end.
class RecordingStereoImpl final : public ISinglePassStereoImpl
{
public:
    struct DrawCall
    {
        int32_t eye;
        bool doubled;
    };

    // Only the first word is kept, so a test tells bindings apart by giving each a different
    // words[0].
    void StereoBindEyeBinding(const StereoEyeBinding& binding) override { bindings.push_back(binding.words[0]); }
    void StereoSetViewport(const RectInt&) override { ++viewportSets; }
    void StereoSetScissorEnabled() override {}
    void StereoSetScissorRect(const RectInt&) override {}
    void StereoSetEyeConstants(int32_t, uint32_t) override {}
    bool StereoUsesInstancedEyeIndices() const override { return instancedEyeIndices; }
    void StereoCreateConstantBuffer(int32_t slot, uint32_t name, uint32_t size, const void*) override
    {
        created.push_back({slot, name, size});
    }
    void StereoSetConstantBufferBlock(int32_t slot, const void* data) override
    {
        blockUploads.push_back(slot);
        // Copies a whole block whatever was meant to be sent, so data must point at
        // kStereoConstantBlockSize readable bytes.
        std::memcpy(lastBlock, data, sizeof(lastBlock));
    }
    // Matrix and vector uploads share one counter, which is enough to show that a rejected set
    // sent neither.
    void StereoSetConstantBufferMatrix(int32_t, uint32_t, const void*) override { ++partUploads; }
    void StereoSetConstantBufferVector(int32_t, uint32_t, const void*) override { ++partUploads; }
    void StereoDrawSetup(GfxBuffer*, uint32_t, GfxBuffer* const*, const int32_t*, int32_t, const DrawBuffersRange*, int32_t,
                         VertexDeclaration*, bool doubleInstances) override
    {
        // The eye is read from the stereo support at the moment of the call, so the list shows
        // which eye was current for each draw. -1 stands for a recorder with no stereo support
        // attached.
        draws.push_back({stereo ? stereo->GetCurrentEye() : -1, doubleInstances});
    }

    struct Created
    {
        int32_t slot;
        uint32_t name;
        uint32_t size;
    };
    // Borrowed, not owned; the fixture's constructor fills it in before a draw can happen.
    const StereoSupport* stereo = nullptr;
    bool instancedEyeIndices = false;
    std::vector<Created> created;
    std::vector<int32_t> blockUploads;
    uint8_t lastBlock[kStereoConstantBlockSize] = {};
    int32_t partUploads = 0;
    int32_t viewportSets = 0;
    std::vector<DrawCall> draws;
    std::vector<uint32_t> bindings;
};

// Sixteen consecutive values, so an element that lands in the wrong place changes the bytes: base
// 100 gives 100 to 115.
Matrix4x4f NumberedMatrix(float base)
{
    Matrix4x4f m;
    for (int i = 0; i < 16; ++i)
        m[i] = base + static_cast<float>(i);
    return m;
}

// The offsets land in elements 12, 13 and 14. It serves where a test needs an inverse it can write
// down exactly, or a single element that identifies the matrix.
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    return m.SetTranslate(Vector3f(x, y, z));
}

class StereoConstantsTest : public GfxDeviceTest
{
protected:
    StereoConstantsTest()
    {
        m_Impl.stereo = &stereo();
        stereo().SetupSinglePassEyeConstants(&m_Impl, &device());
    }
    ~StereoConstantsTest() override
    {
        // m_Impl is destroyed right after this body, before the base fixture, so the stereo
        // support is initialised again with a null back end while the recorder still exists. Mode
        // 0 comes first because leaving a mode can bind an eye through the recorder.
        device().SetSinglePassStereo(0);
        stereo().Initialize(&device(), nullptr);
    }

    StereoSupport& stereo() { return device().GetStereoSupport(); }
    // Null buffers and zero counts are enough because the recorder looks only at the instance
    // doubling and the current eye.
    void Draw() { stereo().Draw(nullptr, 0, nullptr, nullptr, 0, nullptr, 0, nullptr); }

    RecordingStereoImpl m_Impl;
};

void PutMatrix(uint8_t* block, uint32_t offset, const Matrix4x4f& m)
{
    std::memcpy(block + offset, m.GetPtr(), 64);
}

void PutVector(uint8_t* block, uint32_t offset, float x, float y, float z, float w)
{
    const float v[4] = {x, y, z, w};
    std::memcpy(block + offset, v, 16);
}

TEST_F(StereoConstantsTest, BothBlocksHoldEveryKindOfEachEyeByteForByte)
{
    uint8_t expected[2][kStereoConstantBlockSize] = {};
    // Indexed by block, then eye. The centre block uses the full width for both eyes. In the eyes
    // block x is halved and the right eye shifted by 0.5, so x = 0.8 becomes 0.4 on the left and
    // 0.9 on the right.
    const float scaleOffsets[2][2][4] = {{{1, 1, 0, 0}, {1, 1, 0, 0}}, {{0.5f, 1, 0, 0}, {0.5f, 1, 0.5f, 0}}};
    for (int32_t block = 0; block < 2; ++block)
        for (int32_t eye = 0; eye < 2; ++eye)
        {
            const float* so = scaleOffsets[block][eye];
            PutVector(expected[block], kStereoBlockScaleOffset + 16 * eye, so[0], so[1], so[2], so[3]);
        }
    // Blocks 0's left places hold eye 2; block 1 holds eyes 0 and 1.
    const int32_t eyes[] = {0, 1, 2};
    // Eye 2 comes last because it overwrites the matrices kept for eye 0; the read-back for one
    // eye happens before the next eye is set.
    for (int32_t eye : eyes)
    {
        // Bases are 100, 200 and 300. The numbered matrices below reach at most base + 75, so
        // those of different eyes never overlap.
        const float base = 100.0f * static_cast<float>(eye + 1);
        const Matrix4x4f projection = NumberedMatrix(base);
        // A pure translation has an exact inverse, the negated translation, so the inverse view
        // can be compared byte for byte.
        const Matrix4x4f view = Translation(base, 2.0f, 3.0f);
        const Matrix4x4f worldToCamera = NumberedMatrix(base + 20.0f);
        const Matrix4x4f cameraToWorld = Translation(base + 1.0f, base + 2.0f, base + 3.0f);
        const Matrix4x4f cameraProjection = NumberedMatrix(base + 40.0f);
        const Matrix4x4f cameraInvProjection = NumberedMatrix(base + 60.0f);
        stereo().SetStereoMatrix(eye, kStereoMatrixProjection, projection);
        stereo().SetStereoMatrix(eye, kStereoMatrixView, view);
        stereo().SetStereoMatrix(eye, kStereoMatrixWorldToCamera, worldToCamera);
        stereo().SetStereoMatrix(eye, kStereoMatrixCameraToWorld, cameraToWorld);
        stereo().SetStereoMatrix(eye, kStereoMatrixCameraProjection, cameraProjection);
        stereo().SetStereoMatrix(eye, kStereoMatrixCameraInvProjection, cameraInvProjection);

        // The block holds the projection converted for the device, while the getter returns the
        // projection as it was given. The view-projection is the converted projection times the
        // view, and MultiplyMatrices4x4 leaves that product in its first argument.
        Matrix4x4f converted = projection;
        device().CalculateDeviceProjectionMatrix(converted, GetGraphicsCaps().usesClipDepthMinusOneToOne, false);
        Matrix4x4f viewProjection = converted;
        MultiplyMatrices4x4(viewProjection, view);
        uint8_t* block = expected[eye == 2 ? 0 : 1];
        // A matrix kind has two 64-byte places, left then right, so eye 1 writes 64 bytes further
        // on. The camera position is a 16-byte vector, hence side / 4 there: 64 / 4 = 16.
        const uint32_t side = eye == 1 ? 64u : 0u;
        PutMatrix(block, kStereoBlockProjection + side, converted);
        PutMatrix(block, kStereoBlockView + side, view);
        PutMatrix(block, kStereoBlockInvView + side, Translation(-base, -2.0f, -3.0f));
        PutMatrix(block, kStereoBlockViewProjection + side, viewProjection);
        PutMatrix(block, kStereoBlockCameraProjection + side, cameraProjection);
        PutMatrix(block, kStereoBlockCameraInvProjection + side, cameraInvProjection);
        PutMatrix(block, kStereoBlockWorldToCamera + side, worldToCamera);
        PutMatrix(block, kStereoBlockCameraToWorld + side, cameraToWorld);
        PutVector(block, kStereoBlockCameraPosition + side / 4, base + 1.0f, base + 2.0f, base + 3.0f, 1.0f);

        Matrix4x4f out;
        stereo().GetStereoMatrix(eye, kStereoMatrixProjection, out);
        EXPECT_EQ(std::memcmp(out.GetPtr(), projection.GetPtr(), 64), 0) << "kind 0 reads back as given, eye " << eye;
        stereo().GetStereoMatrix(eye, kStereoMatrixViewProjection, out);
        EXPECT_EQ(std::memcmp(out.GetPtr(), viewProjection.GetPtr(), 64), 0) << eye;
    }
    // Whole blocks are compared, including the right-eye matrix places of block 0, which the loop
    // above leaves alone and which must still be zero.
    for (int32_t block = 0; block < 2; ++block)
        EXPECT_EQ(std::memcmp(stereo().GetBlock(block).bytes, expected[block], kStereoConstantBlockSize), 0) << "block " << block;

    // Eye 2 shares the left eye's kept matrices.
    Matrix4x4f left;
    stereo().GetStereoMatrix(0, kStereoMatrixView, left);
    // Eye 2 was set last, with base 100 * (2 + 1).
    EXPECT_EQ(left[12], 300.0f);
}

TEST_F(StereoConstantsTest, RejectedKindsStoreAndUploadNothing)
{
    // Taken after the fixture's set-up, so the check is on the difference and not on a count of
    // zero.
    const int32_t before = m_Impl.partUploads;
    uint8_t eyes[kStereoConstantBlockSize];
    std::memcpy(eyes, stereo().GetBlock(kStereoBlockEyes).bytes, sizeof(eyes));
    ScopedLogCapture log;
    // The view-projection is derived from the projection and the view, so it cannot be set
    // directly. The refusal logs two messages and must leave both the block and the back end
    // untouched.
    stereo().SetStereoMatrix(0, kStereoMatrixViewProjection, NumberedMatrix(1.0f));
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(m_Impl.partUploads, before);
    EXPECT_EQ(std::memcmp(eyes, stereo().GetBlock(kStereoBlockEyes).bytes, sizeof(eyes)), 0);
}

TEST_F(StereoConstantsTest, SavedEyeConstantsComeBackWholeInOneUpload)
{
    stereo().SetStereoMatrix(1, kStereoMatrixView, Translation(1.0f, 2.0f, 3.0f));
    uint8_t before[kStereoConstantBlockSize];
    std::memcpy(before, stereo().GetBlock(kStereoBlockEyes).bytes, sizeof(before));
    stereo().SaveConstants();
    // Two changes to different eyes and kinds, so putting back just one of them would fail the
    // comparison.
    stereo().SetStereoMatrix(1, kStereoMatrixView, Translation(7.0f, 8.0f, 9.0f));
    stereo().SetStereoMatrix(0, kStereoMatrixCameraToWorld, Translation(4.0f, 5.0f, 6.0f));
    // Drops the uploads made so far, leaving only those of RestoreConstants to count.
    m_Impl.blockUploads.clear();
    stereo().RestoreConstants();
    EXPECT_EQ(std::memcmp(before, stereo().GetBlock(kStereoBlockEyes).bytes, sizeof(before)), 0);
    ASSERT_EQ(m_Impl.blockUploads.size(), 1u);
    EXPECT_EQ(m_Impl.blockUploads[0], kStereoBlockEyes);
    EXPECT_EQ(std::memcmp(before, m_Impl.lastBlock, sizeof(before)), 0);
    EXPECT_EQ(stereo().GetSavedConstantsCount(), 0);
    // The first restore used up the saved copy, so this one must not upload.
    stereo().RestoreConstants();
    EXPECT_EQ(m_Impl.blockUploads.size(), 1u) << "nothing saved: nothing restored";
}

// Answers yes for event 8 alone. With it registered, mode 1 with both eyes targeted is expected to
// draw once as eye 0 instead of once for each eye.
bool AnswerBothEyesInOneDraw(int32_t event)
{
    return event == 8;
}

TEST_F(StereoConstantsTest, DrawsOncePerTargetedEyeInSideBySideAndOnceOtherwise)
{
    struct Case
    {
        int32_t mode;
        // Bit 0 targets eye 0 and bit 1 targets eye 1, so 3 means both.
        int32_t mask;
        bool pluginAnswers;
        // Expected draws in order, as eye and instance doubling; an empty list means that nothing
        // is drawn.
        std::vector<RecordingStereoImpl::DrawCall> draws;
        int32_t eyeAfter;
    };
    // Only mode 1 splits a draw by eye, and it ends on the last eye drawn. Mode 0 draws once as
    // eye 2, mode 2 once with doubled instances, mode 3 once without doubling, and mode 4 not at
    // all.
    const Case cases[] = {
        {1, 3, false, {{0, false}, {1, false}}, 1},
        {1, 1, false, {{0, false}}, 0},
        {1, 2, false, {{1, false}}, 1},
        {1, 3, true, {{0, false}}, 0},
        {0, 3, false, {{2, false}}, 2},
        {2, 3, false, {{0, true}}, 0},
        {3, 3, false, {{0, false}}, 0},
        {4, 3, false, {}, 0},
    };
    for (const Case& c : cases)
    {
        ClearPluginEventCallbacksForTests();
        if (c.pluginAnswers)
            AddPluginEventCallbacks(nullptr, AnswerBothEyesInOneDraw);
        // The first four cases share mode 1, so each goes through mode 0 and starts from a fresh
        // switch, not from the eye on which the previous case ended.
        device().SetSinglePassStereo(0);
        device().SetSinglePassStereo(c.mode);
        device().SetStereoActiveEyeMask(c.mask);
        m_Impl.draws.clear();
        Draw();
        const std::string label = "mode " + std::to_string(c.mode) + " mask " + std::to_string(c.mask);
        // Must stop the test on a mismatch, since the loop below indexes the recorded list by the
        // expected size.
        ASSERT_EQ(m_Impl.draws.size(), c.draws.size()) << label;
        for (size_t i = 0; i < c.draws.size(); ++i)
        {
            EXPECT_EQ(m_Impl.draws[i].eye, c.draws[i].eye) << label;
            EXPECT_EQ(m_Impl.draws[i].doubled, c.draws[i].doubled) << label;
        }
        EXPECT_EQ(stereo().GetCurrentEye(), c.eyeAfter) << label;
    }
    // Callbacks are registered through free functions, not on the device, and the fixture's
    // destructor does not remove them.
    ClearPluginEventCallbacksForTests();
}

TEST_F(StereoConstantsTest, OneTargetedEyeOfInstancedStereoCollapsesTheOtherUntilBothAreBack)
{
    // Gives eye 1 recognisable matrices, which the collapse must hide and the later restore must
    // bring back exactly.
    stereo().SetStereoMatrix(1, kStereoMatrixProjection, NumberedMatrix(1.0f));
    stereo().SetStereoMatrix(1, kStereoMatrixView, Translation(1.0f, 0.0f, 0.0f));
    uint8_t before[kStereoConstantBlockSize];
    std::memcpy(before, stereo().GetBlock(kStereoBlockEyes).bytes, sizeof(before));
    device().SetSinglePassStereo(2);
    device().SetStereoActiveEyeMask(1);
    // With only eye 0 targeted, eye 1's projection and view-projection become zero. A zero matrix
    // sends a vertex to (0, 0, 0, 0), so that eye's triangles have no area, and the instances are
    // not doubled.
    stereo().PrepareDraw();
    EXPECT_FALSE(stereo().GetDoubleInstances());
    const uint8_t zeros[64] = {};
    const uint8_t* eyes = stereo().GetBlock(kStereoBlockEyes).bytes;
    EXPECT_EQ(std::memcmp(eyes + kStereoBlockProjection + 64, zeros, 64), 0);
    EXPECT_EQ(std::memcmp(eyes + kStereoBlockViewProjection + 64, zeros, 64), 0);
    m_Impl.draws.clear();
    Draw();
    ASSERT_EQ(m_Impl.draws.size(), 1u);
    EXPECT_FALSE(m_Impl.draws[0].doubled);

    device().SetStereoActiveEyeMask(3);
    // The block must match the copy taken before the collapse, so the zeros may not replace the
    // matrices kept for eye 1.
    stereo().PrepareDraw();
    EXPECT_TRUE(stereo().GetDoubleInstances());
    EXPECT_EQ(std::memcmp(before, stereo().GetBlock(kStereoBlockEyes).bytes, sizeof(before)), 0);
}

TEST_F(StereoConstantsTest, SetupNamesLinksAndFillsTheEyeIndexBuffers)
{
    auto id = [](const char* name) { return std::to_string(static_cast<uint32_t>(PropertyNameFromString(name))); };
    // The logged key holds the size in the high 32 bits and the name's number in the low 32. The
    // uint32_t cast confines the name to its half, so it cannot disturb the size.
    auto key = [](const char* name, uint64_t size) {
        return std::to_string((size << 32) | static_cast<uint32_t>(PropertyNameFromString(name)));
    };
    struct Case
    {
        bool instanced;
        // Only the beginning of each expected line: an update line goes on after the size and
        // colon with a hash of the data.
        std::vector<std::string> starts;
    };
    // Both eyes share one buffer, so its name appears twice. Eight matrix kinds for two eyes take
    // 8 * 2 * 64 = 1024 bytes, and two positions and two scale-offsets add 4 * 16 = 64, which
    // makes 1088.
    const std::string globals = "SetStereoConstantBuffers " + id("QuarnStereoGlobals_LeftRight") + " " + id("QuarnStereoGlobals_LeftRight") +
                                " " + id("QuarnStereoGlobals") + " 1088";
    // Without instanced eye indices, left and right get a 16-byte buffer each beside the centre's.
    // With them, one 32-byte buffer serves both eyes.
    const Case cases[] = {
        {false,
         {globals, "UpdateConstantBuffer " + key("QuarnStereoEyeIndex", 16) + " 16:", "UpdateConstantBuffer " + key("QuarnEyeIndex_Left", 16) + " 16:",
          "UpdateConstantBuffer " + key("QuarnEyeIndex_Right", 16) + " 16:",
          "SetStereoConstantBuffers " + id("QuarnEyeIndex_Left") + " " + id("QuarnEyeIndex_Right") + " " + id("QuarnStereoEyeIndex") + " 16",
          "SetStereoActiveEyeMask 3"}},
        {true,
         {globals, "UpdateConstantBuffer " + key("QuarnStereoEyeIndices", 32) + " 32:",
          "UpdateConstantBuffer " + key("QuarnStereoEyeIndices_LeftRight", 32) + " 32:",
          "SetStereoConstantBuffers " + id("QuarnStereoEyeIndices_LeftRight") + " " + id("QuarnStereoEyeIndices_LeftRight") + " " +
              id("QuarnStereoEyeIndices") + " 32",
          "SetStereoActiveEyeMask 3"}},
    };
    for (const Case& c : cases)
    {
        m_Impl.instancedEyeIndices = c.instanced;
        m_Impl.created.clear();
        // Logging is on only around set-up, so the number of logged calls can be compared exactly.
        device().SetLogging(true);
        device().ClearLog();
        // Passing null here keeps the recorder attached: the two creations checked below still
        // reach it.
        stereo().SetupSinglePassEyeConstants(nullptr, &device());
        device().SetLogging(false);
        const auto& calls = device().GetLoggedCalls();
        ASSERT_EQ(calls.size(), c.starts.size()) << c.instanced;
        // rfind with position 0 can match only at the start, so a result of 0 means that the line
        // begins with the expected text.
        for (size_t i = 0; i < c.starts.size(); ++i)
            EXPECT_EQ(std::string(calls[i].line.c_str()).rfind(c.starts[i], 0), 0u) << calls[i].line.c_str() << " / " << c.starts[i];
        ASSERT_EQ(m_Impl.created.size(), 2u);
        for (int32_t block = 0; block < 2; ++block)
        {
            EXPECT_EQ(m_Impl.created[block].slot, block);
            EXPECT_EQ(m_Impl.created[block].size, 1088u);
        }
        EXPECT_EQ(std::to_string(m_Impl.created[0].name), id("QuarnStereoGlobals"));
        EXPECT_EQ(std::to_string(m_Impl.created[1].name), id("QuarnStereoGlobals_LeftRight"));
        EXPECT_EQ(stereo().GetCurrentEye(), 2);
    }
}
TEST_F(StereoConstantsTest, ModesBindTheirEyesAndSideBySideSwitchesEyesWithTheirViewports)
{
    for (uint32_t eye = 0; eye < 3; ++eye)
    {
        StereoEyeBinding binding;
        // Tags eyes 0, 1 and 2 with 10, 11 and 12 in the word that the recorder keeps.
        binding.words[0] = 10 + eye;
        stereo().SetEyeBinding(static_cast<int32_t>(eye), binding, true);
    }
    EXPECT_TRUE(m_Impl.bindings.empty()) << "kept bindings are not bound";
    struct Step
    {
        int32_t mode;
        std::vector<uint32_t> bound;
        int32_t eye;
    };
    // The order matters, since a step starts from the mode before it. Entering or leaving mode 1
    // binds the new eye, while entering or leaving mode 2 changes the current eye without binding.
    const Step steps[] = {
        {1, {10}, 0},
        {0, {12}, 2},
        {2, {}, 0},
        {0, {}, 2},
    };
    for (const Step& step : steps)
    {
        m_Impl.bindings.clear();
        device().SetSinglePassStereo(step.mode);
        EXPECT_EQ(m_Impl.bindings, step.bound) << step.mode;
        EXPECT_EQ(stereo().GetCurrentEye(), step.eye) << step.mode;
    }

    device().SetSinglePassStereo(1);
    device().SetScissorRect(RectInt(0, 0, 4, 4));
    // The switch to mode 1 has already bound eye 0, so the record is cleared to hold only what
    // NextEye does.
    m_Impl.bindings.clear();
    m_Impl.viewportSets = 0;
    // From eye 0 the two calls go to eye 1 and back to eye 0, which gives tags 11 and 10.
    stereo().NextEye();
    stereo().NextEye();
    EXPECT_EQ(m_Impl.bindings, (std::vector<uint32_t>{11, 10}));
    EXPECT_EQ(m_Impl.viewportSets, 2) << "with the scissor on, each eye's viewport follows";
    device().DisableScissor();
    stereo().NextEye();
    EXPECT_EQ(m_Impl.viewportSets, 2);
}

TEST_F(StereoConstantsTest, TheDevicesOwnMatricesReachTheCentreBlockAndAFlipReachesTheEyes)
{
    const Matrix4x4f view = Translation(1.0f, 2.0f, 3.0f);
    Matrix4x4f projection;
    projection.SetPerspective(60.0f, 1.5f, 0.3f, 100.0f);
    device().SetProjectionMatrix(projection);
    device().SetViewMatrix(view);
    // This reference and the pointer below look into live state, so the last comparison sees the
    // matrices as they are after the flip.
    const GfxBuiltinParams& builtins = device().GetBuiltinParams();
    const uint8_t* centre = stereo().GetBlock(kStereoBlockCentre).bytes;
    const struct
    {
        uint32_t offset;
        int matrix;
    } uploads[] = {
        {kStereoBlockProjection, kBuiltinMatrixProjection},
        {kStereoBlockView, kBuiltinMatrixView},
        {kStereoBlockInvView, kBuiltinMatrixInvView},
        {kStereoBlockViewProjection, kBuiltinMatrixViewProjection},
    };
    for (const auto& u : uploads)
        EXPECT_EQ(std::memcmp(centre + u.offset, builtins.matrices[u.matrix].GetPtr(), 64), 0) << u.offset;

    device().SetSinglePassStereo(2);
    stereo().SetStereoMatrix(1, kStereoMatrixProjection, projection);
    stereo().SetStereoMatrix(1, kStereoMatrixView, view);
    float before[16];
    std::memcpy(before, stereo().GetBlock(kStereoBlockEyes).bytes + kStereoBlockProjection + 64, 64);
    device().SetInvertProjectionMatrix(true);
    float after[16];
    std::memcpy(after, stereo().GetBlock(kStereoBlockEyes).bytes + kStereoBlockProjection + 64, 64);
    // Elements 1, 5, 9 and 13 form the y row of the column-major matrix, and only they change
    // sign: element 5 is negated, element 6 stays. Values are compared, not bytes, so a zero that
    // turns into -0 still passes.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(after[i], i % 4 == 1 ? -before[i] : before[i]) << i;
    // The view-projection must be rebuilt from the flipped projection, not kept from before the
    // flip.
    Matrix4x4f flipped;
    std::memcpy(flipped.GetPtr(), after, 64);
    MultiplyMatrices4x4(flipped, view);
    EXPECT_EQ(std::memcmp(stereo().GetBlock(kStereoBlockEyes).bytes + kStereoBlockViewProjection + 64, flipped.GetPtr(), 64), 0);
    EXPECT_EQ(std::memcmp(centre + kStereoBlockProjection, builtins.matrices[kBuiltinMatrixProjection].GetPtr(), 64), 0);
    device().SetInvertProjectionMatrix(false);
}

TEST_F(StereoConstantsTest, MirroringSetsTheCentreMatrixAsBothEyesViews)
{
    const Matrix4x4f matrix = Translation(4.0f, 5.0f, 6.0f);
    stereo().SetStereoMatrix(2, kStereoMatrixCameraToWorld, matrix);
    Matrix4x4f right;
    stereo().GetStereoMatrix(1, kStereoMatrixView, right);
    EXPECT_EQ(right[12], 0.0f) << "no mirroring by default";
    stereo().SetMirrorCentreToEyes(true);
    // The same call with mirroring on stores the matrix as given, not inverted, as the view of
    // eyes 0 and 1: element 12 reads 4, not -4.
    stereo().SetStereoMatrix(2, kStereoMatrixCameraToWorld, matrix);
    stereo().SetMirrorCentreToEyes(false);
    for (int32_t eye = 0; eye < 2; ++eye)
    {
        Matrix4x4f view;
        stereo().GetStereoMatrix(eye, kStereoMatrixView, view);
        EXPECT_EQ(view[12], 4.0f) << eye;
    }
    EXPECT_EQ(std::memcmp(stereo().GetBlock(kStereoBlockEyes).bytes + kStereoBlockView + 64, matrix.GetPtr(), 64), 0);
}
} // namespace
