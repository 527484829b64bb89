// The command stream's format: the kinds' names, alignments, record sizes
// and queue suitability; the recorder's bytes; alignment gaps and stream
// ends; empty streams; unknown codes; and the checks that end a buffer at a
// record naming what is not there or not fitting the stream.
#include <algorithm>
#include <cstring>
#include "Runtime/Graphics/CommandBuffer/RenderingCommandKinds.h"
#include "Runtime/Graphics/CommandBuffer/RenderingPluginCallbacks.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Runtime/Graphics/CommandBuffer/CommandBufferTestSupport.h"

namespace RenderingCommandBufferFormatTests
{
// Checks the byte format of recorded command streams and what execution does with streams that
// break it. The table of KindRow entries is a second, hand-written statement of the format: one
// test compares it with the functions that describe each kind, another walks a recorded stream
// with it alone. The other tests record good or broken commands, execute them with Run() and read
// the outcome from the device log, the captured messages and the pass context's properties. Errors
// are logged once per message, so tests that loop over error cases clear that memory before each
// case.
struct KindRow
{
    // Error messages quote this same text, so a changed name changes them too.
    const char* name;
    // Applies to the record after the code; the code itself sits at a multiple of 4 whatever its
    // kind.
    uint32_t alignment;
    // Bytes of the fixed record with its fields' natural alignment.
    uint32_t size;
    // Kinds with false still run on an asynchronous compute queue, but their use there is logged.
    bool async;
};

// The kinds as the format fixes them, by code.
const KindRow kKinds[kRenderingCommandKindCount] = {
    {"DrawRenderer", 4, 12, false},
    {"DrawMesh", 4, 80, false},
    {"DrawProcedural", 4, 88, false},
    {"DrawProceduralIndexed", 8, 96, false},
    {"DrawProceduralIndirect", 4, 88, false},
    {"DrawProceduralIndexedIndirect", 8, 96, false},
    {"DrawMeshInstanced", 4, 16, false},
    {"DrawMeshInstancedIndirect", 4, 24, false},
    {"DrawOcclusionMesh", 4, 16, false},
    {"SetCompute(Int/Float/Vector/Matrix)Param(s)", 4, 12, true},
    {"SetComputeTextureParam", 4, 28, true},
    {"SetComputeBufferParam", 4, 16, true},
    {"DispatchCompute", 4, 28, true},
    {"CopyCounterValue", 8, 24, true},
    {"SetRenderTarget", 4, 28, false},
    {"SetRTBuffers", 4, 144, false},
    {"SetRandomWriteTarget (RenderTexture)", 4, 16, false},
    {"SetRandomWriteTarget (ComputeBuffer)", 8, 16, false},
    {"ClearRandomWriteTargets", 4, 0, false},
    {"SetViewport", 4, 16, false},
    {"EnableScissor", 4, 16, false},
    {"DisableScissor", 4, 0, false},
    {"CopyTexture", 4, 68, true},
    {"ConvertTexture", 4, 16, false},
    {"Blit", 4, 56, false},
    {"ClearRenderTarget", 4, 28, false},
    {"GetTemporaryRT", 4, 60, true},
    {"ReleaseTemporaryRT", 4, 4, true},
    {"SetSinglePassStereo", 4, 4, false},
    {"SetGlobalFloat", 4, 8, true},
    {"SetGlobalVector", 4, 20, true},
    {"SetGlobalMatrix", 4, 68, true},
    {"SetGlobalTexture", 4, 16, true},
    {"SetGlobalBuffer", 4, 8, true},
    {"SetGlobalFloatArray", 4, 8, true},
    {"SetGlobalVectorArray", 4, 8, true},
    {"SetGlobalMatrixArray", 4, 8, true},
    {"SetShaderKeyword", 4, 8, true},
    {"SetViewProjectionMatrices", 4, 132, false},
    {"SetGlobalDepthBias", 4, 8, false},
    {"SetShadowSamplingMode", 4, 16, false},
    {"IssuePluginEvent", 8, 16, true},
    {"BeginSample", 8, 8, true},
    {"EndSample", 8, 8, true},
    {"CreateGPUFence", 8, 16, true},
    {"WaitOnGPUFence", 8, 16, true},
    {"GenerateMips", 4, 4, false},
    {"ResolveAntiAliasedSurface", 4, 8, false},
    {"IssuePluginEventAndData", 8, 24, false},
    {"IssuePluginCustomBlit", 8, 48, false},
    {"IssuePluginTextureUpdate", 8, 24, false},
    {"SetInvertCulling", 1, 1, false},
    {"RequestBufferAsyncReadback", 8, 24, false},
    {"RequestTextureAsyncReadback", 8, 48, false},
    {"SetGlobalConstantBuffer", 4, 16, false},
    {"IncrementUpdateCount", 4, 12, false},
};

uint64_t Align(uint64_t offset, uint32_t alignment)
{
    // Rounds up by whole division, so an offset already on the boundary stays: Align(4, 8) is 11 /
    // 8 * 8 = 8 and Align(16, 8) is 23 / 8 * 8 = 16.
    return (offset + alignment - 1) / alignment * alignment;
}

// Global because the plugin callback is a plain function that gets only the event id and so cannot
// reach the fixture.
std::vector<int32_t> gPluginEvents;
void RecordPluginEvent(int32_t eventID)
{
    gPluginEvents.push_back(eventID);
}

class RenderingCommandBufferFormatTest : public CommandBufferTest
{
protected:
    void SetUp() override
    {
        CommandBufferTest::SetUp();
        // The list outlives each test, so events of an earlier one have to go.
        gPluginEvents.clear();
        m_Plugin = RegisterRenderingPluginEvent(&RecordPluginEvent);
    }
    void TearDown() override
    {
        // The callback is taken out while the base fixture's set-up still stands, in the reverse
        // order of SetUp.
        UnregisterRenderingPluginCallback(m_Plugin);
        CommandBufferTest::TearDown();
    }
    // The float the pass context holds under the name, or -1.
    float Global(const char* name) const
    {
        // A name that was never set gives null and so -1, which is why the tests record only other
        // values.
        const float* value = m_Context.properties.FindFloat(PropertyIDFromName(name));
        return value ? *value : -1.0f;
    }

    // Handle from the registration, written into plugin records as their first 8 bytes.
    uint64_t m_Plugin = 0;
};

TEST_F(RenderingCommandBufferFormatTest, EveryKindHasItsNameAlignmentRecordSizeAndQueueSuitability)
{
    for (int32_t kind = 0; kind < kRenderingCommandKindCount; ++kind)
    {
        SCOPED_TRACE(kind);
        EXPECT_STREQ(GetRenderingCommandName(kind), kKinds[kind].name);
        EXPECT_EQ(GetRenderingCommandAlignment(kind), kKinds[kind].alignment);
        EXPECT_EQ(GetRenderingCommandRecordSize(kind), kKinds[kind].size);
        EXPECT_EQ(IsRenderingCommandAsyncCompatible(kind), kKinds[kind].async);
    }
    // The codes run from 0 to 55, so 56 and -1 are the nearest ones outside on either side.
    EXPECT_EQ(GetRenderingCommandName(56), nullptr);
    EXPECT_EQ(GetRenderingCommandName(-1), nullptr);
}

TEST_F(RenderingCommandBufferFormatTest, TheRecorderWritesEveryKindInTheStreamFormatAndEveryKindExecutes)
{
    // The pool has to exist before the recording, since the fence commands need a fence created
    // from it.
    CreateGPUFencePool();
    GPUFence* fence = GetGPUFencePool()->CreateFence(0);
    Record().WriteOneOfEveryKind(fence);
    // Walk the bytes with the format's table alone: each code at a multiple
    // of 4, its record at its alignment, zero bytes in every gap.
    const uint8_t* bytes = Buffer().GetStreamData();
    const uint64_t size = Buffer().GetStreamSize();
    std::vector<int32_t> codes;
    uint64_t offset = 0;
    // Each round takes one code, its record and any values behind it. A SetGlobalFloat at 0, for
    // instance, has its code at 0-4 and its record at 4-12, so the next round starts at 12.
    while (offset < size)
    {
        // A record need not end at a multiple of 4: the single byte of SetInvertCulling leaves
        // three bytes of gap before the next code.
        const uint64_t codeAt = Align(offset, 4);
        for (uint64_t gap = offset; gap < codeAt; ++gap)
            EXPECT_EQ(bytes[gap], 0u) << "gap byte " << gap;
        int32_t code = 0;
        // Asserted rather than expected, because the copy that follows would read beyond the
        // stream.
        ASSERT_LE(codeAt + 4, size);
        std::memcpy(&code, bytes + codeAt, 4);
        // The code indexes kKinds below, so the walk has to stop at one outside the table.
        ASSERT_GE(code, 0);
        ASSERT_LT(code, kRenderingCommandKindCount);
        codes.push_back(code);
        const uint64_t recordAt = Align(codeAt + 4, kKinds[code].alignment);
        for (uint64_t gap = codeAt + 4; gap < recordAt; ++gap)
            EXPECT_EQ(bytes[gap], 0u) << "gap byte " << gap << " before " << kKinds[code].name;
        uint64_t tail = 0;
        int32_t count = 0;
        std::memcpy(&count, bytes + recordAt + 8, 4);
        // For this kind the number at byte 8 of the record is already a length in bytes, so it is
        // added without scaling.
        if (code == kRenderingCommandSetComputeParam)
            tail = uint64_t(count);
        std::memcpy(&count, bytes + recordAt + 4, 4);
        // The three array kinds, codes 34 to 36, keep a count of elements at byte 4. A float takes
        // 4 bytes, a vector 16 and a matrix 64, so three vectors add 48 bytes.
        if (code >= kRenderingCommandSetGlobalFloatArray && code <= kRenderingCommandSetGlobalMatrixArray)
            tail = uint64_t(count) * (code == 34 ? 4 : code == 35 ? 16 : 64);
        offset = recordAt + kKinds[code].size + tail;
    }
    EXPECT_EQ(offset, size) << "the last record ends the stream";
    std::vector<int32_t> expected(kRenderingCommandKindCount);
    for (int32_t kind = 0; kind < kRenderingCommandKindCount; ++kind)
        expected[size_t(kind)] = kind;
    // The codes come in rising order with none missing or doubled, so every row of the table was
    // put to use.
    EXPECT_EQ(codes, expected);

    ScopedLogCapture capture;
    Run();
    // The messages for unknown codes and for invalid records both contain this text, so one search
    // covers the two.
    EXPECT_EQ(capture.CountContaining("RenderingCommandBuffer command"), 0u) << "no record is refused";
    EXPECT_EQ(LinesStarting("InsertGPUFence").size(), 1u);
    EXPECT_EQ(LinesStarting("SetUserBackfaceMode").size(), 1u) << "the loop reached the end";
    // The pool's reference was the in-flight one; the buffer's goes with it.
    DestroyGPUFencePool();
}

TEST_F(RenderingCommandBufferFormatTest, AnAlignedRecordAfterACodeEndingAtFourModEightStartsAtTheNextEightAndEndsTheStream)
{
    // Both cases record the same 8-aligned plugin command and differ only in where its code falls.
    struct Case
    {
        bool floatFirst;
        // Offset of the plugin record; its 16 bytes give the stream sizes 8 + 16 = 24 and 16 + 16
        // = 32.
        uint64_t recordAt;
        uint64_t streamSize;
    } cases[] = {
        // The code at 0 ends at 4: the record starts at 8.
        {false, 8, 24},
        // After a float command (0-12) the code at 12 ends at 16, already a multiple of 8.
        {true, 16, 32},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.floatFirst);
        Buffer().Clear();
        // Without this the second case would still find the 42 of the first.
        gPluginEvents.clear();
        if (c.floatFirst)
            Record().SetGlobalFloat(Name("_First"), 1.0f);
        Record().IssuePluginEvent(m_Plugin, 42);
        // Has to hold before the raw read below, which relies on the record lying inside the
        // stream.
        ASSERT_EQ(Buffer().GetStreamSize(), c.streamSize);
        uint64_t callback = 0;
        // The handle is the record's first field, so finding it at this offset proves where the
        // record starts.
        std::memcpy(&callback, Buffer().GetStreamData() + c.recordAt, sizeof(callback));
        EXPECT_EQ(callback, m_Plugin);
        Run();
        EXPECT_EQ(gPluginEvents, std::vector<int32_t>{42}) << "the record was read from its aligned place to the stream's end";
    }
}

TEST_F(RenderingCommandBufferFormatTest, AnEmptyStreamTouchesNothingNotEvenTheQueue)
{
    // With commands in the stream, this queue type would log a queue switch and a message about
    // the missing flag. Finding neither shows that execution leaves before it looks at the queue.
    Buffer().SetQueueType(0);
    ScopedLogCapture capture;
    Run();
    EXPECT_TRUE(device().GetLoggedCalls().empty());
    EXPECT_EQ(capture.Count(), 0u);
}

TEST_F(RenderingCommandBufferFormatTest, AnUnknownCodeLogsOnceSkipsTheRestAndStillRestores)
{
    Record().SetGlobalFloat(Name("_Before"), 1.0f);
    Record().SetGlobalDepthBias(3.0f, 4.0f);
    // Only a code is written, with no record. The size of an unknown kind cannot be looked up, so
    // there is no telling where the next command would start.
    Buffer().AppendCode(56);
    Record().SetGlobalFloat(Name("_After"), 2.0f);
    // Set on the device after recording and unlike the recorded 3 and 4, so the values read at the
    // end show a restore and not the command's effect.
    device().SetGlobalDepthBias(0.5f, 0.25f);
    ScopedLogCapture capture;
    Run();
    // The second run meets the same code again and must add no message.
    Run();
    ASSERT_EQ(capture.Count(), 1u) << "logged once";
    // The previous command is the last one that ran before the bad code, which helps to find the
    // place in a long stream.
    EXPECT_EQ(capture.Entry(0).message, "Unknown RenderingCommandBuffer command: 56 (previous command: SetGlobalDepthBias) in Test buffer");
    EXPECT_EQ(Global("_Before"), 1.0f);
    EXPECT_EQ(Global("_After"), -1.0f) << "the rest of the stream is skipped";
    float bias = 0.0f, slope = 0.0f;
    device().GetGlobalDepthBias(bias, slope);
    EXPECT_EQ(bias, 0.5f) << "the device state came back";
    EXPECT_EQ(slope, 0.25f);
}

// A record naming something outside its lists, a count out of range or a
// record that does not fit the stream ends the buffer as an unknown code
// does: one error naming the kind and the buffer, the rest skipped, the
// state put back.
TEST_F(RenderingCommandBufferFormatTest, IndicesCountsAndRecordEndsAreCheckedAgainstTheBuffer)
{
    struct Case
    {
        const char* message;
        // A plain function pointer, so the lambdas capture nothing and reach the buffer only
        // through the recorder they are given.
        void (*write)(CommandBufferRecorder& record);
    } cases[] = {
        {"Invalid RenderingCommandBuffer command: DrawRenderer (material index) in Test buffer",
         [](CommandBufferRecorder& r) { r.DrawRenderer(5, 0, -1, 0); }},
        {"Invalid RenderingCommandBuffer command: DrawRenderer (renderer entry index) in Test buffer",
         [](CommandBufferRecorder& r) { r.DrawRenderer(-1, 0, -1, 2); }},
        {"Invalid RenderingCommandBuffer command: DrawMesh (property block index) in Test buffer",
         [](CommandBufferRecorder& r) {
             // The cleared buffer lists no property blocks, so index 3 names nothing, while -1 in
             // the other fields stands for no entry.
             r.Write(kRenderingCommandDrawMesh, DrawMeshRecord{Matrix4x4f::identity, -1, 0, -1, 3, 0});
         }},
        {"Invalid RenderingCommandBuffer command: DrawProcedural (topology out of range) in Test buffer",
         [](CommandBufferRecorder& r) { r.DrawProcedural(-1, -1, 9, 3); }},
        {"Invalid RenderingCommandBuffer command: SetGlobalTexture (texture index) in Test buffer",
         [](CommandBufferRecorder& r) { r.Write(kRenderingCommandSetGlobalTexture, SetGlobalTextureRecord{1, 4, -1, -1}); }},
        {"Invalid RenderingCommandBuffer command: Blit (texture index) in Test buffer",
         [](CommandBufferRecorder& r) { r.Blit({-2, 0, -1}, {-1, 0, -1}); }},
        {"Invalid RenderingCommandBuffer command: SetShaderKeyword (keyword index out of range) in Test buffer",
         [](CommandBufferRecorder& r) { r.SetShaderKeyword(320, true); }},
        {"Invalid RenderingCommandBuffer command: SetGlobalVector (built-in property index out of range) in Test buffer",
         [](CommandBufferRecorder& r) { r.SetGlobalVector(int32_t(0x40000000u | 500u), 1.0f, 1.0f, 1.0f, 1.0f); }},
        {"Invalid RenderingCommandBuffer command: SetGlobalFloatArray (count out of range) in Test buffer",
         [](CommandBufferRecorder& r) {
             // All 1024 values are really recorded, so the record fits the stream and the count
             // alone is what gets refused.
             static float values[1024] = {};
             r.SetGlobalArray(kRenderingCommandSetGlobalFloatArray, 1, values, 1024);
         }},
        {"Invalid RenderingCommandBuffer command: SetCompute(Int/Float/Vector/Matrix)Param(s) (count out of range) in Test buffer",
         [](CommandBufferRecorder& r) { r.WriteWithTail(kRenderingCommandSetComputeParam, SetComputeParamRecord{0, 1, -4}, nullptr, 0); }},
        {"Invalid RenderingCommandBuffer command: SetRTBuffers (colour count out of range) in Test buffer",
         [](CommandBufferRecorder& r) {
             SetRTBuffersRecord record{};
             // Too many colour buffers; the case after this one has an empty record and is refused
             // for its count as well, so the check has a lower bound too.
             record.colorCount = 9;
             r.Write(kRenderingCommandSetRTBuffers, record);
         }},
        {"Invalid RenderingCommandBuffer command: SetRTBuffers (colour count out of range) in Test buffer",
         [](CommandBufferRecorder& r) { r.Write(kRenderingCommandSetRTBuffers, SetRTBuffersRecord{}); }},
        {"Invalid RenderingCommandBuffer command: CopyTexture (copy mode out of range) in Test buffer",
         [](CommandBufferRecorder& r) {
             CopyTextureRecord record{};
             // With -1 the record names no list entry, which leaves mode 5 as the thing to refuse.
             record.sourceIndex = record.destinationIndex = -1;
             record.mode = 5;
             r.Write(kRenderingCommandCopyTexture, record);
         }},
        {"Invalid RenderingCommandBuffer command: WaitOnGPUFence (fence index) in Test buffer",
         [](CommandBufferRecorder& r) { r.Write(kRenderingCommandWaitOnGPUFence, WaitOnGPUFenceRecord{0, 1}); }},
        {"Invalid RenderingCommandBuffer command: RequestBufferAsyncReadback (managed callback index) in Test buffer",
         [](CommandBufferRecorder& r) { r.Write(kRenderingCommandRequestBufferAsyncReadback, RequestBufferReadbackRecord{0, 4, 0, 0}); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        Buffer().Clear();
        // Two SetRTBuffers cases expect the same message; without this the second would log
        // nothing.
        ClearLoggedOnceMessages();
        // The properties outlast a run, so a _Before left by the previous case would hide a
        // failure in this one.
        m_Context.properties.Clear();
        // Makes entry index 0 valid: the first case then fails on its material index 5 alone, and
        // the second gets past material -1 and fails on entry 2.
        Buffer().AddRendererEntry(RenderingRendererEntry{});
        Record().SetGlobalFloat(Name("_Before"), 1.0f);
        c.write(Record());
        // A good command behind the broken one, there to show that execution does not pick up
        // again after an error.
        Record().SetGlobalFloat(Name("_After"), 2.0f);
        ScopedLogCapture capture;
        Run();
        EXPECT_EQ(Messages(capture), std::vector<std::string>{c.message});
        EXPECT_EQ(Global("_Before"), 1.0f);
        EXPECT_EQ(Global("_After"), -1.0f);
        EXPECT_EQ(LinesStarting("SetWorldMatrix").size(), 1u) << "the matrices came back";
    }
}

TEST_F(RenderingCommandBufferFormatTest, ARecordRunningPastTheStreamEndIsRefused)
{
    struct Case
    {
        const char* message;
        int32_t kind;
        // Size given to the record, whatever the kind needs: the matrix gets 8 of its 68 bytes and
        // the float 4 of its 8. The array head is complete with 8, but its count of 4 calls for 16
        // more.
        size_t bytes;
    } cases[] = {
        // The record cut short.
        {"Invalid RenderingCommandBuffer command: SetGlobalMatrix (the record runs past the end of the stream) in Test buffer",
         kRenderingCommandSetGlobalMatrix, 8},
        {"Invalid RenderingCommandBuffer command: SetGlobalFloat (the record runs past the end of the stream) in Test buffer",
         kRenderingCommandSetGlobalFloat, 4},
        // An array head claiming four floats with no bytes behind it.
        {"Invalid RenderingCommandBuffer command: SetGlobalFloatArray (the record runs past the end of the stream) in Test buffer",
         kRenderingCommandSetGlobalFloatArray, sizeof(SetGlobalArrayRecord)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        Buffer().Clear();
        ClearLoggedOnceMessages();
        uint8_t* record = Buffer().AppendCommand(c.kind, c.bytes);
        // Read as an array head this is a name and a count of 4; the shortened float record has
        // room for the name only.
        const int32_t head[2] = {Name("_Cut"), 4};
        // Takes the smaller size so that the copy stays inside the appended record, which is 4
        // bytes for the float case.
        std::memcpy(record, head, std::min(sizeof(head), c.bytes));
        ScopedLogCapture capture;
        Run();
        EXPECT_EQ(Messages(capture), std::vector<std::string>{c.message});
        // The name did fit into each record, so its absence shows that the size is checked before
        // anything is stored.
        EXPECT_EQ(m_Context.properties.HasProperty(PropertyIDFromName("_Cut")), false);
    }
}

// Buffers are named by their ids, which are never handed out again: a buffer
// released between recording and execution resolves to nothing.
TEST_F(RenderingCommandBufferFormatTest, ABufferReleasedBeforeExecutionMakesItsCommandsDoNothing)
{
    GetGraphicsCaps().shaderCaps |= kShaderCapsCompute;
    // The pass with live buffers proves that the three commands do reach the device, so their
    // absence in the other pass is due to the release.
    for (const bool release : {false, true})
    {
        SCOPED_TRACE(release);
        Buffer().Clear();
        // Listed after Clear, since the draw refers to the material by its index in the buffer's
        // list.
        const int32_t material = ListMaterial(1);
        ComputeBuffer* indices = new ComputeBuffer(6, 4, kComputeBufferDefault, 0);
        ComputeBuffer* counter = new ComputeBuffer(4, 4, kComputeBufferCounter, 0);
        ASSERT_NE(indices->GetBuffer(), nullptr);
        // The records hold ids and not pointers, so they can still be read after the buffers are
        // deleted.
        Record().Write(kRenderingCommandDrawProceduralIndexed,
                       DrawProceduralIndexedRecord{indices->GetID(), Matrix4x4f::identity, material, -1, 0, 6, 1, -1});
        Record().Write(kRenderingCommandSetRandomWriteBuffer, SetRandomWriteBufferRecord{1, 1, counter->GetID()});
        Record().Write(kRenderingCommandCopyCounterValue, CopyCounterValueRecord{counter->GetID(), indices->GetID(), 0});
        if (release)
        {
            delete indices;
            delete counter;
        }
        // A new buffer never takes a released one's id.
        ComputeBuffer* later = new ComputeBuffer(6, 4, kComputeBufferDefault, 0);
        ScopedLogCapture capture;
        Run();
        EXPECT_EQ(LinesStarting("DrawNullGeometry").size(), release ? 0u : 1u);
        EXPECT_EQ(LinesStarting("SetRandomWriteTargetBuffer").size(), release ? 0u : 1u);
        EXPECT_EQ(LinesStarting("CopyComputeBufferCount").size(), release ? 0u : 1u);
        // Unlike an index outside a list, an id that resolves to nothing is no error, and the
        // commands are passed over silently.
        EXPECT_EQ(capture.Count(), 0u);
        delete later;
        // The other pass has already deleted both before the run, and a second delete would be
        // undefined behaviour.
        if (!release)
        {
            delete indices;
            delete counter;
        }
    }
}
} // namespace RenderingCommandBufferFormatTests
