/*
 * Records lists of device commands through a client, replays them and checks what arrives at a
 * capturing null device. DisplayListTestRun puts a started client in front of that device, makes
 * it the current one and prepares a vertex program. A test records between BeginThreadedRecording
 * and EndThreadedRecording, which also runs the commands once, then replays a kept list with Call.
 * With a render thread the commands are only queued, so FinishRendering comes before their results
 * are read. Lists are released while the client is still alive.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"

namespace
{
// The global value section of the bound values: a vector, then a matrix.
struct DisplayListBoundValues
{
    float tint[4];
    float matrix[16];
};

// Adds one entry for each bind, so the size of the list is also the number of times the program
// was bound. A bind without values adds zeros.
class DisplayListCaptureDevice final : public GfxDeviceNull
{
public:
    void SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* params, const uint8_t* values) override
    {
        GfxDeviceNull::SetShadersThreadable(programs, params, values);
        DisplayListBoundValues bound{};
        if (values)
        {
            // The vector's 16 bytes start at 4 and end at 20, and the matrix starts at 24. The
            // offsets follow the layout in which the client packs the values, so a change there
            // has to be made here too.
            std::memcpy(bound.tint, values + 4, sizeof(bound.tint));
            std::memcpy(bound.matrix, values + 24, sizeof(bound.matrix));
        }
        bindings.push_back(bound);
    }
    std::vector<DisplayListBoundValues> bindings;
};

// A search from position 0 backwards can only match at the start of the line, so a prefix found
// later in a line does not count.
size_t DisplayListLineCount(const GfxDeviceNull& device, const char* prefix)
{
    size_t count = 0;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
        count += std::string(call.line.c_str()).rfind(prefix, 0) == 0 ? 1 : 0;
    return count;
}

Matrix4x4f DisplayListScale(float s)
{
    Matrix4x4f m;
    m.SetIdentity();
    // Elements 0, 5 and 10 are the scaled diagonal and element 15 stays 1, so the first float of a
    // captured matrix tells which scale was bound.
    m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = s;
    return m;
}

// A started client in front of the capture device, current while it lives, with
// one vertex program reading the global vector "_ListTint" and matrix "_ListMatrix".
class DisplayListTestRun
{
public:
    // The order matters: the context is taken before the client starts, and the previous device is
    // read before the client replaces it. The program is created through the client, so in
    // threaded mode it is made by way of the render thread.
    explicit DisplayListTestRun(GfxThreadingMode mode)
    {
        BuiltinShaderParamNames::Initialize();
        real.SetLogging(true);
        real.AcquireContext();
        client.emplace(mode, &real);
        // The device is a member of this object, so the client must not delete it.
        client->DisownRealDevice();
        started = client->Start();
        m_Previous = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
        SetGfxDevice(&*client);
        static const uint8_t kDisplayListCode[] = {'d'};
        m_Variant = SubProgram::Create("List", 4, kDisplayListCode, sizeof(kDisplayListCode), nullptr, ShaderKeywordSet());
        // The vector takes bytes 0 to 15 of the values and the matrix begins at 16, right behind
        // it. The parameters are made ready before the variant receives them.
        m_Params.AddVectorParam("_ListTint", 0, 0, GpuProgramParameters::kValueFloat, 4, -1, -1, nullptr);
        m_Params.AddMatrixParam("_ListMatrix", 16, 0, GpuProgramParameters::kValueFloat, 4, 4, -1, -1, nullptr);
        m_Params.MakeReady();
        m_Variant->SetParameters(m_Params);
        m_Variant->InstallGpuProgram(client->CreateGpuProgram(1, "program", nullptr));
        // The other five stages stay null, so the vertex program is the only one bound.
        stages[kShaderVertex] = m_Variant;
    }
    // Pending commands may still use the program, so they finish before the variant goes, and the
    // second wait covers what its destruction queued. The previous device is put back before the
    // client is destroyed, so the current device never points at a dead client. The context is
    // released last.
    ~DisplayListTestRun()
    {
        client->FinishRendering();
        SubProgram::Destroy(m_Variant);
        client->FinishRendering();
        SetGfxDevice(m_Previous);
        client.reset();
        real.ReleaseContext();
    }
    // The client holds the address of the device inside this object, and the current device is the
    // client inside it, so a copy would leave both pointing at the wrong object.
    DisplayListTestRun(const DisplayListTestRun&) = delete;
    DisplayListTestRun& operator=(const DisplayListTestRun&) = delete;

    // Records the program bound with the globals, a viewport and a stencil reference.
    ThreadedDisplayList* Record(const ShaderPropertySheet& globals)
    {
        EXPECT_TRUE(client->BeginThreadedRecording());
        client->SetShadersMainThread(stages, &m_Material, &globals);
        client->SetViewport(RectInt{1, 2, 3, 4});
        client->SetStencilRef(7);
        ThreadedDisplayList* list = nullptr;
        // ASSERT macros cannot be used in a function that returns a value, so a failure is only
        // noted here and the caller checks for null.
        EXPECT_TRUE(client->EndThreadedRecording(&list));
        return list;
    }

    DisplayListCaptureDevice real;
    // Optional so that it can be built after the device is prepared and destroyed by hand before
    // the context is released.
    std::optional<GfxDeviceClient> client;
    bool started = false;
    SubProgram* stages[6] = {};

private:
    GfxDevice* m_Previous = nullptr;
    SubProgram* m_Variant = nullptr;
    GpuProgramParameters m_Params;
    ShaderPropertySheet m_Material;
};

TEST(ThreadedDisplayList, ReplaysRefreshTheGlobalValuesInEveryMode)
{
    const ShaderPropertyID tint = PropertyIDFromName("_ListTint");
    const ShaderPropertyID matrix = PropertyIDFromName("_ListMatrix");
    for (GfxThreadingMode mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        SCOPED_TRACE(int(mode));
        DisplayListTestRun run(mode);
        ASSERT_TRUE(run.started);
        ShaderPropertySheet recorded;
        // Properties before the patched ones put them deep in the recorded sheet.
        for (int i = 0; i < 8; ++i)
            recorded.SetVector(PropertyIDFromName(("_ListPadding" + std::to_string(i)).c_str()), Vector4f(9, 9, 9, 9));
        recorded.SetVector(tint, Vector4f(1, 2, 3, 4));
        recorded.SetMatrix(matrix, DisplayListScale(2));
        ThreadedDisplayList* list = run.Record(recorded);
        ASSERT_NE(list, nullptr);
        run.client->FinishRendering();
        ASSERT_EQ(run.real.bindings.size(), 1u) << "the list runs once when recorded";
        EXPECT_EQ(run.real.bindings[0].tint[2], 3.0f);
        EXPECT_EQ(run.real.bindings[0].matrix[0], 2.0f);

        // The three sheets cover the ways a replay can find its values: both present and changed,
        // both missing, and the vector alone at another place in the sheet.
        ShaderPropertySheet changed;
        changed.SetVector(tint, Vector4f(5, 6, 7, 8));
        changed.SetMatrix(matrix, DisplayListScale(3));
        ShaderPropertySheet lacking;
        lacking.SetFloat(PropertyIDFromName("_ListOther"), 1.0f);
        // Only the tint, at offset 0: the recorded offset lies outside this sheet.
        ShaderPropertySheet smaller;
        smaller.SetVector(tint, Vector4f(-1, -2, -3, -4));
        list->Call(&changed);
        list->Call(&lacking);
        list->Call(&smaller);
        run.client->FinishRendering();
        // One run from the recording and three replays make four binds, in the order of the calls.
        ASSERT_EQ(run.real.bindings.size(), 4u);
        EXPECT_EQ(run.real.bindings[1].tint[0], 5.0f);
        EXPECT_EQ(run.real.bindings[1].matrix[0], 3.0f);
        const float zeros[4] = {};
        EXPECT_EQ(std::memcmp(run.real.bindings[2].tint, zeros, sizeof(zeros)), 0) << "a missing vector reads zeros";
        Matrix4x4f identity;
        identity.SetIdentity();
        EXPECT_EQ(std::memcmp(run.real.bindings[2].matrix, identity.m_Data, sizeof(identity.m_Data)), 0) << "a missing matrix reads the identity";
        EXPECT_EQ(run.real.bindings[3].tint[3], -4.0f) << "looked up by name";
        // The rest of the list is replayed as well: each of the four runs sets the viewport once.
        EXPECT_EQ(DisplayListLineCount(run.real, "SetViewport"), 4u);
        list->Release();
    }
}

TEST(ThreadedDisplayList, AListWithoutPatchesWritesOnlyItsCallAndAddress)
{
    DisplayListTestRun run(kGfxThreadingModeThreaded);
    ASSERT_TRUE(run.started);
    ASSERT_TRUE(run.client->BeginThreadedRecording());
    run.client->SetViewport(RectInt{5, 6, 7, 8});
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(run.client->EndThreadedRecording(&list));
    run.client->FinishRendering();
    ThreadedStreamBuffer& ring = *run.client->GetRing();
    // Taken after FinishRendering, so the difference measured below comes from Call alone.
    const uint32_t before = ring.GetWritePosition();
    list->Call(nullptr);
    const uint32_t written = ring.GetWritePosition() - before;
    // The id takes 4 bytes and the address 8. That makes 12 when the address follows directly, or
    // 16 when 4 bytes of padding bring it to an 8-byte boundary.
    EXPECT_TRUE(written == 12 || written == 16) << written;
    int32_t id = 0;
    std::memcpy(&id, ring.GetBuffer() + before, sizeof(id));
    EXPECT_EQ(id, kGfxCmd_DisplayListCall);
    uint64_t address = 0;
    // Counting 8 back from the end finds the address with or without the padding.
    std::memcpy(&address, ring.GetBuffer() + before + written - 8, sizeof(address));
    EXPECT_EQ(address, reinterpret_cast<uint64_t>(list));
    // Our reference goes while the replay may still be in flight: the render
    // thread drops the last one and destroys the list there.
    list->Release();
    run.client->FinishRendering();
    // Once when recorded and once for the replay, which ran although the test had already released
    // its reference.
    EXPECT_EQ(DisplayListLineCount(run.real, "SetViewport"), 2u);
}

TEST(ThreadedDisplayList, AnUnrecordableOperationGivesNoListButRunsOnce)
{
    for (GfxThreadingMode mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        SCOPED_TRACE(int(mode));
        DisplayListTestRun run(mode);
        ASSERT_TRUE(run.started);
        const uint8_t pixels[16] = {1, 2, 3};
        ASSERT_TRUE(run.client->BeginThreadedRecording());
        run.client->UploadTexture2D(TextureID{5}, 2, pixels, sizeof(pixels), 2, 2, GraphicsFormat(4), 1, 0);
        run.client->SetViewport(RectInt{1, 1, 1, 1});
        // Starts as a value that is not null, so the check below proves that the failed end writes
        // null instead of leaving the pointer alone.
        ThreadedDisplayList* list = reinterpret_cast<ThreadedDisplayList*>(1);
        EXPECT_FALSE(run.client->EndThreadedRecording(&list));
        EXPECT_EQ(list, nullptr);
        run.client->FinishRendering();
        // Losing the list must not lose the commands: both the upload and the viewport still run,
        // and neither runs twice.
        EXPECT_EQ(DisplayListLineCount(run.real, "UploadTexture2D"), 1u);
        EXPECT_EQ(DisplayListLineCount(run.real, "SetViewport"), 1u);
    }
}

// A screenshot or sparse texture answers through the caller's memory: taken
// while recording, it runs at once outside the list, which is then not kept.
TEST(ThreadedDisplayList, AnAnsweredOperationRunsAtOnceAndGivesNoList)
{
    for (GfxThreadingMode mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        SCOPED_TRACE(int(mode));
        DisplayListTestRun run(mode);
        ASSERT_TRUE(run.started);
        ASSERT_TRUE(run.client->BeginThreadedRecording());
        uint8_t pixels[2 * 2 * 4];
        // Filled with 0xFF so that a zero in the first byte can only come from the device's
        // answer.
        std::memset(pixels, 0xFF, sizeof(pixels));
        EXPECT_TRUE(run.client->CaptureScreenshot(0, 0, 2, 2, pixels));
        EXPECT_EQ(pixels[0], 0u) << "answered before the call returns";
        int32_t tileWidth = 0;
        int32_t tileHeight = 0;
        run.client->CreateSparseTexture(TextureID{7}, 64, 64, GraphicsFormat(4), 1, tileWidth, tileHeight);
        EXPECT_GT(tileWidth, 0);
        // Read without waiting for the render thread, because the call has returned only after the
        // device ran it.
        EXPECT_EQ(DisplayListLineCount(run.real, "CaptureScreenshot"), 1u);
        ThreadedDisplayList* list = nullptr;
        EXPECT_FALSE(run.client->EndThreadedRecording(&list));
        run.client->FinishRendering();
        EXPECT_EQ(DisplayListLineCount(run.real, "CaptureScreenshot"), 1u) << "not run again by the list's one run";
        // The texture was created at once and not as part of the list, so it exists although no
        // list was kept and has to be deleted here.
        run.client->DeleteTexture(TextureID{7});
        run.client->FinishRendering();
    }
}

TEST(ThreadedDisplayList, WithoutARenderThreadOnlyTheRecordingSerializes)
{
    DisplayListTestRun run(kGfxThreadingModeNonThreaded);
    ASSERT_TRUE(run.started);
    run.client->SetViewport(RectInt{1, 1, 1, 1});
    EXPECT_EQ(DisplayListLineCount(run.real, "SetViewport"), 1u) << "runs at once";
    ASSERT_TRUE(run.client->BeginThreadedRecording());
    run.client->SetViewport(RectInt{2, 2, 2, 2});
    // Read during the recording to have a base: the count rises by one at the call, and ending the
    // recording must not raise it again.
    const auto setPassCalls = run.real.GetFrameStats().setPassCalls;
    run.client->IncrementSetPassCalls();
    EXPECT_EQ(DisplayListLineCount(run.real, "SetViewport"), 1u) << "recorded, not run";
    EXPECT_EQ(run.real.GetFrameStats().setPassCalls, setPassCalls + 1) << "a threaded operation runs at once, outside the list";
    ThreadedDisplayList* list = nullptr;
    ASSERT_TRUE(run.client->EndThreadedRecording(&list));
    // Ending the recording runs the list once on this thread, so the second viewport shows up
    // without a wait.
    EXPECT_EQ(DisplayListLineCount(run.real, "SetViewport"), 2u);
    EXPECT_EQ(run.real.GetFrameStats().setPassCalls, setPassCalls + 1);
    run.client->SetViewport(RectInt{3, 3, 3, 3});
    EXPECT_EQ(DisplayListLineCount(run.real, "SetViewport"), 3u) << "direct again after the end";
    list->Release();
}

TEST(ThreadedDisplayList, StageFlagsAndStencilReferenceComeBackFromTheList)
{
    for (GfxThreadingMode mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        SCOPED_TRACE(int(mode));
        DisplayListTestRun run(mode);
        ASSERT_TRUE(run.started);
        ShaderPropertySheet globals;
        run.client->SetShadersMainThread(run.stages, nullptr, &globals);
        ASSERT_TRUE(run.client->IsShaderActive(kShaderVertex));
        ASSERT_TRUE(run.client->BeginThreadedRecording());
        EXPECT_TRUE(run.client->IsShaderActive(kShaderVertex)) << "copied at the start of the recording";
        SubProgram* none[6] = {};
        run.client->SetShadersMainThread(none, nullptr, &globals);
        EXPECT_FALSE(run.client->IsShaderActive(kShaderVertex));
        run.client->SetStencilRef(9);
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(run.client->EndThreadedRecording(&list));
        EXPECT_FALSE(run.client->IsShaderActive(kShaderVertex)) << "the recorded stages came back with the run";
        // Sets the opposite of what was recorded, an active vertex stage and reference 1 instead
        // of 9, so a replay that restored nothing would be noticed.
        run.client->SetShadersMainThread(run.stages, nullptr, &globals);
        run.client->SetStencilRef(1);
        list->Call(&globals);
        // Checked before FinishRendering: the client's own copy of the state changes in Call and
        // does not wait for the render thread.
        EXPECT_FALSE(run.client->IsShaderActive(kShaderVertex));
        EXPECT_EQ(run.client->GetStencilRef(), 9);
        run.client->FinishRendering();
        list->Release();
    }
}
} // namespace
