/*
 * Checks what a device client does with single operations: which ones put a command into its
 * stream, how many bytes they take, and on which thread and how often the real device gets them. A
 * test puts a null device behind a client, runs a few operations and calls FinishRendering. Where
 * it reads what the device logged or noted, it first lets the client go, because a render thread
 * may still be adding to it until then. Several tests run both threading modes to show where they
 * agree and where they differ.
 */
#include <gtest/gtest.h>
#include <pthread.h>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Shaders/ShaderImpl/Program.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Threads/ThreadedStreamBuffer.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// A real null device in front of which a client runs in one mode; the calling
// thread holds the context before and after.
class ClientStatesRun
{
public:
    // The calling thread takes the context before the client is built, and a threaded client moves
    // it to its render thread. A constructor cannot return the result of Start, so it is kept for
    // the test to assert.
    ClientStatesRun(GfxDeviceNull& real, GfxThreadingMode mode) : m_Real(real)
    {
        m_Real.SetLogging(true);
        m_Real.AcquireContext();
        m_Client.emplace(mode, &m_Real);
        m_Client->DisownRealDevice();
        m_Started = m_Client->Start();
    }
    // The client goes first, so that the calling thread has the context back when it releases it;
    // the members would only be destroyed after this body. A context used from the wrong thread
    // during the run shows up in the violation count.
    ~ClientStatesRun()
    {
        m_Client.reset();
        m_Real.ReleaseContext();
        EXPECT_EQ(m_Real.GetContextRule().GetViolationCount(), 0u);
    }
    ClientStatesRun(const ClientStatesRun&) = delete;
    ClientStatesRun& operator=(const ClientStatesRun&) = delete;

    GfxDeviceClient& operator*() { return *m_Client; }
    GfxDeviceClient* operator->() { return &*m_Client; }
    bool Started() const { return m_Started; }

private:
    GfxDeviceNull& m_Real;
    std::optional<GfxDeviceClient> m_Client;
    bool m_Started = false;
};

// Returns the logged lines that start with the prefix, in call order. The tests call it once the
// client is gone, when no render thread adds lines.
std::vector<std::string> ClientStatesLines(const GfxDeviceNull& device, const char* prefix)
{
    std::vector<std::string> lines;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
        if (std::string(call.line.c_str()).rfind(prefix, 0) == 0)
            lines.emplace_back(call.line.c_str());
    return lines;
}

// The device interface's records, which the stream copies whole.
const GfxTextureSamplerParams& ClientStatesSampler()
{
    alignas(8) static const uint8_t kBytes[40] = {2, 0, 0, 0, 1};
    return *reinterpret_cast<const GfxTextureSamplerParams*>(kBytes);
}

const GfxInstancedDrawData& ClientStatesInstancedDraw()
{
    // Byte i is 3i + 1, from 1 up to 238 at byte 79, so no two bytes are equal and a shifted or
    // cut record would differ.
    alignas(8) static uint8_t bytes[80];
    for (size_t i = 0; i < sizeof(bytes); ++i)
        bytes[i] = uint8_t(i * 3 + 1);
    return *reinterpret_cast<const GfxInstancedDrawData*>(bytes);
}

BlendStateDesc ClientStatesBlend(uint8_t writeMask)
{
    BlendStateDesc desc;
    desc.renderTarget[0].writeMask = writeMask;
    return desc;
}

TEST(GfxDeviceClientStates, OneDescriptionIsOneRecordAndOneCreation)
{
    const GfxThreadingMode modes[] = {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded};
    for (GfxThreadingMode mode : modes)
    {
        SCOPED_TRACE(int(mode));
        GfxDeviceNull real;
        {
            ClientStatesRun client(real, mode);
            ASSERT_TRUE(client.Started());
            const CachedBlendState* first = client->CreateBlendState(ClientStatesBlend(15));
            // Only a client with a render thread has a ring; without one the position counts as 0
            // and the check below is skipped.
            const uint32_t afterFirst = client->GetRing() ? client->GetRing()->GetWritePosition() : 0;
            EXPECT_EQ(client->CreateBlendState(ClientStatesBlend(15)), first);
            if (client->GetRing())
            {
                EXPECT_EQ(client->GetRing()->GetWritePosition(), afterFirst) << "a known description writes nothing";
            }
            const CachedBlendState* second = client->CreateBlendState(ClientStatesBlend(3));
            EXPECT_NE(second, first);
            client->SetBlendState(second);
            client->SetBlendState(first);
            client->FinishRendering();
        }
        // Three calls with two descriptions make two states. The second was set before the first,
        // hence state#2 ahead of state#1.
        EXPECT_EQ(ClientStatesLines(real, "CreateBlendState").size(), 2u);
        EXPECT_EQ(ClientStatesLines(real, "SetBlendState"),
                  (std::vector<std::string>{"SetBlendState state#2", "SetBlendState state#1"}));
    }
}

TEST(GfxDeviceClientStates, ACommandOfAFailedStateIsSkippedWithOneError)
{
    GfxDeviceNull real;
    // The first state object the real device is asked for fails, which the render thread may find
    // out only after CreateDepthState has returned.
    real.FailNthCreation(GfxNullObjectKind::kStateObject, 1);
    ScopedLogCapture capture;
    {
        ClientStatesRun client(real, kGfxThreadingModeThreaded);
        ASSERT_TRUE(client.Started());
        DepthStateDesc desc;
        desc.depthWrite = 1;
        const CachedDepthState* state = client->CreateDepthState(desc);
        ASSERT_NE(state, nullptr) << "the caller gets its record at once";
        client->SetDepthState(state);
        client->SetDepthState(state);
        client->FinishRendering();
    }
    // Both SetDepthState calls used the failed record, yet there is one error for the two and
    // neither call reaches the device.
    EXPECT_EQ(capture.CountContaining("depth state of a record could not be made"), 1u);
    EXPECT_TRUE(ClientStatesLines(real, "SetDepthState").empty());
}

TEST(GfxDeviceClientStates, CpuFencesWithAndWithoutARenderThread)
{
    GfxDeviceNull direct;
    {
        ClientStatesRun client(direct, kGfxThreadingModeNonThreaded);
        // Without a render thread there is nothing to wait for: the fence is 0, and even 12345,
        // which was never handed out, counts as passed.
        EXPECT_EQ(client->InsertCPUFence(), 0u);
        EXPECT_TRUE(client->HasCPUFencePassed(12345u));
        client->WaitOnCPUFence(7u); // returns at once
    }

    GfxDeviceNull real;
    ScopedLogCapture capture;
    {
        ClientStatesRun client(real, kGfxThreadingModeThreaded);
        ASSERT_TRUE(client.Started());
        const uint32_t first = client->InsertCPUFence();
        const uint32_t second = client->InsertCPUFence();
        EXPECT_EQ(first, 1u);
        EXPECT_EQ(second, 2u);
        client->WaitOnCPUFence(second);
        EXPECT_TRUE(client->HasCPUFencePassed(first));
        EXPECT_TRUE(client->HasCPUFencePassed(second));
        EXPECT_FALSE(client->HasCPUFencePassed(second + 1));
        client->WaitOnCPUFence(second + 1); // never handed out: no wait
        // One error in all, so neither the valid wait nor the HasCPUFencePassed calls logged it.
        EXPECT_EQ(capture.CountContaining("CPU fence is invalid or very old!"), 1u);
    }
}

// Notes the thread each program is made on.
class ClientStatesProgramDevice : public GfxDeviceNull
{
public:
    GpuProgram* CreateGpuProgram(int32_t programType, const char* source, GpuProgramCreateArgs* args) override
    {
        // Runs on whichever thread makes the program, so the test reads both vectors only after
        // the client is gone.
        madeOnCaller.push_back(pthread_equal(pthread_self(), caller) != 0);
        heldByMaker.push_back(GetContextRule().IsHeldByCurrentThread());
        return GfxDeviceNull::CreateGpuProgram(programType, source, args);
    }

    pthread_t caller = pthread_self();
    std::vector<bool> madeOnCaller;
    std::vector<bool> heldByMaker;
};

TEST(GfxDeviceClientStates, GpuProgramsAreMadeOnTheThreadThatHoldsTheDevice)
{
    ClientStatesProgramDevice real;
    {
        ClientStatesRun client(real, kGfxThreadingModeThreaded);
        ASSERT_TRUE(client.Started());
        GpuProgram* queued = client->CreateGpuProgram(1, "queued", nullptr);
        // From here the calling thread holds the real device, so the next program is made and
        // destroyed directly on it; the queued one is made by the render thread.
        client->AcquireContext();
        GpuProgram* direct = client->CreateGpuProgram(1, "direct", nullptr);
        client->DestroyGpuProgram(direct);
        client->ReleaseContext();
        EXPECT_NE(queued, nullptr);
        EXPECT_NE(direct, nullptr);
        client->DestroyGpuProgram(queued);
        client->FinishRendering();
    }
    // First entry queued, second direct: the threads differ, but each held the context when it
    // made its program.
    EXPECT_EQ(real.madeOnCaller, (std::vector<bool>{false, true}));
    EXPECT_EQ(real.heldByMaker, (std::vector<bool>{true, true}));
}

TEST(GfxDeviceClientStates, PresentsWithoutAWaitSignalOnceAndTheNextFrameWaitsOnce)
{
    GfxDeviceNull real;
    {
        ClientStatesRun client(real, kGfxThreadingModeThreaded);
        ASSERT_TRUE(client.Started());
        client->BeginFrame();
        client->EndFrame();
        client->PresentFrame();
        client->PresentFrame(); // no signal: the semaphore has one signal for one wait
        client->BeginFrame();   // waits for the first present
        client->EndFrame();
        // No present came since the last BeginFrame, so a wait here would never end.
        client->BeginFrame();   // nothing to wait for
        client->EndFrame();
        client->PresentFrameWithInterval(2);
        client->FinishRendering();
        // Two presents from PresentFrame and one with an interval. FinishRendering has returned,
        // so the render thread has carried them out.
        EXPECT_EQ(real.GetPresentCount(), 3u);
    }
}
} // namespace

namespace
{
// Each field ending in Writes says whether that operation moves the write position of the client's
// current stream; false means it was handled at once, without a command.
struct ClientGatingCase
{
    const char* state;
    GfxThreadingMode mode;
    bool mainHoldsDevice;
    bool recording;
    bool serializingWrites;
    bool threadedWrites;
    bool eitherWrites;
};

// A serializing operation (SetViewport), a threaded one (InsertCPUFence) and
// one of either (SetTextureParams) against the client's states: which write a
// command into the current stream; every one reaches the real device,
// directly, through the worker or from the list's run.
TEST(GfxDeviceClientStates, TheGatingRuleAgainstTheClientsStates)
{
    // A serializing operation is written while recording, or while the render thread holds the
    // device. The fence is written whenever there is a render thread, even if the main thread
    // holds the device. SetTextureParams is written if there is a recording or a render thread.
    const ClientGatingCase cases[] = {
        {"threaded", kGfxThreadingModeThreaded, false, false, true, true, true},
        {"main thread holds the device", kGfxThreadingModeThreaded, true, false, false, true, true},
        {"recording without a worker", kGfxThreadingModeNonThreaded, false, true, true, false, true},
        {"mode 1", kGfxThreadingModeNonThreaded, false, false, false, false, false},
    };
    for (const ClientGatingCase& c : cases)
    {
        SCOPED_TRACE(c.state);
        GfxDeviceNull real;
        {
            ClientStatesRun client(real, c.mode);
            ASSERT_TRUE(client.Started());
            if (c.mainHoldsDevice)
                client->AcquireContext();
            if (c.recording)
            {
                ASSERT_TRUE(client->BeginThreadedRecording());
            }
            // Fetched after recording has begun, because the current stream is then the one being
            // recorded. With neither a recording nor a ring there is no stream, and the position
            // stays 0.
            ThreadedStreamBuffer* stream = c.recording || client->GetRing() ? &client->GetCurrentStream() : nullptr;
            const auto position = [stream] { return stream ? stream->GetWritePosition() : 0u; };
            const uint32_t before = position();
            client->SetViewport(RectInt(1, 2, 3, 4));
            const uint32_t afterSerializing = position();
            client->InsertCPUFence();
            const uint32_t afterThreaded = position();
            client->SetTextureParams(8, ClientStatesSampler());
            const uint32_t afterEither = position();
            EXPECT_EQ(afterSerializing != before, c.serializingWrites);
            EXPECT_EQ(afterThreaded != afterSerializing, c.threadedWrites);
            EXPECT_EQ(afterEither != afterThreaded, c.eitherWrites);
            if (c.recording)
            {
                // The list is never called here: ending the recording runs it once, which gives
                // the single SetViewport line checked below.
                ThreadedDisplayList* list = nullptr;
                ASSERT_TRUE(client->EndThreadedRecording(&list));
                list->Release();
            }
            if (c.mainHoldsDevice)
                client->ReleaseContext();
            client->FinishRendering();
        }
        EXPECT_EQ(ClientStatesLines(real, "SetViewport"), (std::vector<std::string>{"SetViewport 1 2 3 4"}));
        EXPECT_EQ(ClientStatesLines(real, "SetTextureParams").size(), 1u);
    }
}
} // namespace

namespace
{
// The client packs the stage values on the calling thread and hands programs,
// parameters and values over; both modes give the real device the same call.
TEST(GfxDeviceClientStates, ShadersReachTheRealDeviceWithTheirPackedValues)
{
    BuiltinShaderParamNames::Initialize();
    const GfxThreadingMode modes[] = {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded};
    std::vector<std::vector<std::string>> linesPerMode;
    for (GfxThreadingMode mode : modes)
    {
        SCOPED_TRACE(int(mode));
        GfxDeviceNull real;
        {
            ClientStatesRun client(real, mode);
            ASSERT_TRUE(client.Started());
            // The client is the global device while the variant is made, used and destroyed. The
            // device from before, perhaps none, is put back while the client still exists, so that
            // the global does not point at a destroyed one.
            GfxDevice* previous = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
            SetGfxDevice(&*client);
            static const uint8_t kClientStatesCode[] = {'c'};
            SubProgram* variant = SubProgram::Create("Values", 4, kClientStatesCode, sizeof(kClientStatesCode), nullptr, ShaderKeywordSet());
            GpuProgramParameters params;
            params.AddVectorParam("_ClientTint", 0, 0, GpuProgramParameters::kValueFloat, 4, -1, -1, nullptr);
            params.MakeReady();
            variant->SetParameters(params);
            variant->InstallGpuProgram(client->CreateGpuProgram(1, "program", nullptr));
            ShaderPropertySheet material;
            material.SetVector(PropertyIDFromName("_ClientTint"), Vector4f(3.0f, 0.0f, 0.0f, 0.0f));
            // Only the vertex stage is filled; a null stage has to read as inactive, which the
            // fragment check below shows.
            SubProgram* stages[6] = {};
            stages[kShaderVertex] = variant;

            client->SetShadersMainThread(stages, &material, nullptr);
            EXPECT_TRUE(client->IsShaderActive(kShaderVertex));
            EXPECT_FALSE(client->IsShaderActive(kShaderFragment));
            // The queued shader command may still use the variant, so it has to run before the
            // variant is destroyed. The second FinishRendering lets work queued by the destruction
            // run while the client is still the global device.
            client->FinishRendering();
            SubProgram::Destroy(variant);
            client->FinishRendering();
            SetGfxDevice(previous);
        }
        linesPerMode.push_back(ClientStatesLines(real, "SetShadersThreadable"));
        ASSERT_EQ(linesPerMode.back().size(), 1u);
        EXPECT_NE(linesPerMode.back()[0].find("program#1"), std::string::npos) << linesPerMode.back()[0];
    }
    EXPECT_EQ(linesPerMode[0], linesPerMode[1]);
}
} // namespace

namespace
{
struct ClientBytesCase
{
    const char* name;
    // A plain function pointer, so the lambdas in the table capture nothing and get the client as
    // their argument.
    void (*operation)(GfxDeviceClient& client);
    uint32_t bytes;
};

// What each operation adds to the ring: the id and its payload, 4-byte cells.
TEST(GfxDeviceClientStates, OperationsWriteTheirPayloadsByteExact)
{
    static void* const kClientBytesOpaque = reinterpret_cast<void*>(uintptr_t(0x1234));
    // Each count starts with the 4-byte id, so a flag makes 4 + 4 = 8. The name abcd with its zero
    // is 5 bytes padded to 8, and the empty name is 1 byte padded to 4, which makes 20 against 16.
    // The pointer gets no gap, 4 + 8 = 12. The 80-byte instanced record does get one, 4 + 4 + 80 =
    // 88.
    const ClientBytesCase cases[] = {
        {"a flag in one cell", [](GfxDeviceClient& c) { c.SetOddNegativeScale(true); }, 8},
        {"an empty name is its zero in one cell", [](GfxDeviceClient& c) { c.SetTextureName(5, ""); }, 16},
        {"a name padded to 4", [](GfxDeviceClient& c) { c.SetTextureName(5, "abcd"); }, 20},
        {"an 8-byte value kept 4-aligned", [](GfxDeviceClient& c) { c.StoreOpaquePointer(&kClientBytesOpaque); }, 12},
        {"no payload", [](GfxDeviceClient& c) { c.InvalidateState(); }, 4},
        {"the clear block", [](GfxDeviceClient& c) { c.Clear(1, nullptr, 1.0f, 0); }, 32},
        {"two floats", [](GfxDeviceClient& c) { c.SetGlobalDepthBias(1.0f, 2.0f); }, 12},
        {"the present block", [](GfxDeviceClient& c) { c.PresentFrame(); }, 16},
        {"the sampler record whole", [](GfxDeviceClient& c) { c.SetTextureParams(3, ClientStatesSampler()); }, 48},
        {"the instanced draw record after its gap", [](GfxDeviceClient& c) { c.DrawInstancedData(ClientStatesInstancedDraw()); }, 88},
    };
    GfxDeviceNull real;
    {
        ClientStatesRun client(real, kGfxThreadingModeThreaded);
        ASSERT_TRUE(client.Started());
        for (const ClientBytesCase& c : cases)
        {
            SCOPED_TRACE(c.name);
            // Only the write position is compared, so it does not matter how far the render thread
            // has read.
            const uint32_t before = client->GetRing()->GetWritePosition();
            c.operation(*client);
            EXPECT_EQ(client->GetRing()->GetWritePosition() - before, c.bytes);
        }
        client->FinishRendering();
    }
}
} // namespace

namespace
{
struct ClientCallbackCall
{
    int32_t phase;
    bool onCaller;
    bool realDevice;
};

// Globals, because the callback is a plain function pointer that takes no user data. With a render
// thread, phase 1 appends from there, so the test reads the list after the client is gone.
std::vector<ClientCallbackCall> gClientCallbackCalls;
pthread_t gClientCallbackCaller;
GfxDevice* gClientCallbackReal = nullptr;

void RecordClientCallback(GfxDevice& device, int32_t phase)
{
    gClientCallbackCalls.push_back({phase, pthread_equal(pthread_self(), gClientCallbackCaller) != 0, &device == gClientCallbackReal});
}

// Phase 0 on the calling thread, phase 1 where the real device runs.
TEST(GfxDeviceClientStates, DeviceCallbacksRunBothPhases)
{
    const GfxThreadingMode modes[] = {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded};
    for (GfxThreadingMode mode : modes)
    {
        SCOPED_TRACE(int(mode));
        GfxDeviceNull real;
        gClientCallbackCalls.clear();
        gClientCallbackCaller = pthread_self();
        gClientCallbackReal = &real;
        {
            ClientStatesRun client(real, mode);
            ASSERT_TRUE(client.Started());
            client->RegisterDeviceCallback(&RecordClientCallback);
            client->InvokeDeviceCallbacks();
            client->FinishRendering();
        }
        ASSERT_EQ(gClientCallbackCalls.size(), 2u);
        EXPECT_EQ(gClientCallbackCalls[0].phase, 0);
        EXPECT_TRUE(gClientCallbackCalls[0].onCaller);
        EXPECT_EQ(gClientCallbackCalls[1].phase, 1);
        const bool threaded = mode == kGfxThreadingModeThreaded;
        // Without a render thread, phase 1 also runs on the caller and gets a device other than
        // the real one, so onCaller is true and realDevice false; with a render thread both are
        // the other way round.
        EXPECT_EQ(gClientCallbackCalls[1].onCaller, !threaded);
        EXPECT_EQ(gClientCallbackCalls[1].realDevice, threaded) << "the render thread calls them with the real device";
    }
}
} // namespace

namespace
{
// What the device receives of the records and sheets the stream carries.
class ClientStatesRecordDevice final : public GfxDeviceNull
{
public:
    // Keeps a copy of all 80 bytes, as the record is only sure to be there during the call.
    void DrawInstancedData(const GfxInstancedDrawData& data) override
    {
        const auto* bytes = reinterpret_cast<const uint8_t*>(&data);
        draws.emplace_back(bytes, bytes + 80);
    }
    void SetInstanceProperties(const ShaderPropertySheet& sheet) override
    {
        // A value of -1 marks a sheet that arrived without the property, which cannot be mistaken
        // for the 2.5 the test sets.
        const float* value = sheet.FindFloat(PropertyIDFromName("_ClientStatesInstance"));
        instanceValues.push_back(value ? *value : -1.0f);
    }
    std::vector<std::vector<uint8_t>> draws;
    std::vector<float> instanceValues;
};

// Instance sheets travel as their bytes: a recorded list replays them as often
// as it is called, after the caller's sheet is gone.
TEST(GfxDeviceClientStates, InstanceSheetsAndInstancedDrawsArriveWholeAndReplayFromLists)
{
    for (GfxThreadingMode mode : {kGfxThreadingModeNonThreaded, kGfxThreadingModeThreaded})
    {
        SCOPED_TRACE(int(mode));
        GfxClientTestRunOf<ClientStatesRecordDevice> run(mode);
        ASSERT_TRUE(run.started);
        GfxDeviceClient& client = *run.client;
        // Sent before recording begins, so it is not part of the list and arrives once, however
        // often the list is called.
        client.DrawInstancedData(ClientStatesInstancedDraw());
        ThreadedDisplayList* list = nullptr;
        ASSERT_TRUE(client.BeginThreadedRecording());
        {
            // The sheet is gone before the recording ends, so the list has to replay from what it
            // stored itself.
            ShaderPropertySheet sheet;
            sheet.SetFloat(PropertyIDFromName("_ClientStatesInstance"), 2.5f);
            client.SetInstanceProperties(sheet);
        }
        ASSERT_TRUE(client.EndThreadedRecording(&list));
        ASSERT_NE(list, nullptr);
        list->Call(nullptr);
        list->Call(nullptr);
        client.FinishRendering();
        list->Release();
        run.client.reset();
        ASSERT_EQ(run.real.draws.size(), 1u);
        const auto* expected = reinterpret_cast<const uint8_t*>(&ClientStatesInstancedDraw());
        EXPECT_EQ(run.real.draws[0], std::vector<uint8_t>(expected, expected + 80));
        EXPECT_EQ(run.real.instanceValues, (std::vector<float>{2.5f, 2.5f, 2.5f})) << "the recording's run and two calls";
    }
}
} // namespace
