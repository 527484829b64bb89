/*
 * Runs geometry jobs through the null device, which logs its calls and keeps buffer contents where
 * a test can read them back. A typical test creates a fence, schedules jobs that fill buffer
 * ranges, completes the fence with PutGeometryJobFence or EndFrame, then compares the
 * EndBufferWrite lines and the bytes. The fence table behind GetGeometryJobTasks outlives a single
 * test, so the fixture ends the frame before and after each one. Job data lives on the test's
 * stack, so a test has to complete its fences before it returns.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/DynamicBufferReservation.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Threads/CurrentThread.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace
{
// Fills its output with a byte pattern, as a producer would fill geometry.
struct PatternJobData
{
    // Has to stay the first member: scheduling gets just a void pointer to the job data and fills
    // the output found at its start.
    GeometryJobOutput output;
    uint8_t pattern = 0;
};

void WritePatternJob(void* userData)
{
    PatternJobData* data = static_cast<PatternJobData*>(userData);
    // The pointer decides, not the size: a write that could not start leaves a null pointer beside
    // a size that is not zero.
    if (data->output.vertexData)
        std::memset(data->output.vertexData, data->pattern, data->output.vertexSize);
    // Index bytes get the pattern plus one, so a mix-up of the two ranges shows: pattern 0x10
    // gives vertex bytes 0x10 and index bytes 0x11.
    if (data->output.indexData)
        std::memset(data->output.indexData, data->pattern + 1, data->output.indexSize);
}

struct MemoryJobData
{
    // First member for the same reason as the output above: scheduling stores the allocated memory
    // here. It stays null when the instruction names no destination.
    void* memory = nullptr;
    // Set by the test, not by scheduling, and must not exceed the byte count given in the
    // instruction.
    uint32_t size = 0;
};

void FillMemoryJob(void* userData)
{
    MemoryJobData* data = static_cast<MemoryJobData*>(userData);
    if (data->memory)
        std::memset(data->memory, 0x5A, data->size);
}

// Returns the logged lines of one operation in call order. The text is copied into strings, so the
// result stays valid after the log is cleared.
std::vector<std::string> GeometryJobLines(GfxDeviceNull& device, GfxDeviceOp op)
{
    std::vector<std::string> lines;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
    {
        if (call.op == op)
            lines.push_back(call.line.c_str());
    }
    return lines;
}

class GeometryJobTest : public GfxDeviceTest
{
protected:
    // Fence indices restart at 0 when a frame ends, so a test can expect its first fence to be 0
    // whatever ran before it.
    void SetUp() override { GetGeometryJobTasks().EndFrame(device()); }
    void TearDown() override { GetGeometryJobTasks().EndFrame(device()); }

    GfxBuffer* MakeBuffer(uint64_t size)
    {
        GfxBufferDesc desc;
        desc.size = size;
        return device().CreateBuffer(desc);
    }
    // Builds the expected log line, for example "EndBufferWrite buffer#3 32". Buffers are named by
    // ordinal because pointer values differ from run to run.
    std::string EndWriteLine(GfxBuffer* buffer, uint32_t bytes)
    {
        return "EndBufferWrite buffer#" + std::to_string(GfxDeviceNull::GetOrdinal(buffer)) + " " + std::to_string(bytes);
    }
};

TEST_F(GeometryJobTest, UnconsumedFencesAreCompletedAtFrameEndAndPutOnNoneOrCompletedFencesDoesNothing)
{
    GfxBuffer* vertices = MakeBuffer(64);
    GfxBuffer* indices = MakeBuffer(16);
    const GeometryJobFence first = GetGeometryJobTasks().CreateFence();
    const GeometryJobFence second = GetGeometryJobTasks().CreateFence();
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(second, 1u);
    PatternJobData data[2];
    data[0].pattern = 0x10;
    data[1].pattern = 0x20;
    GeometryJobInstruction instructions[2];
    // The two jobs share one vertex buffer: the first writes bytes 0 to 31, the second bytes 32 to
    // 63. Only the first has an index range, so completing both ends three writes in total.
    instructions[0] = {first, 0, &data[0], vertices, 0, 32, indices, 0, 8};
    instructions[1] = {second, 0, &data[1], vertices, 32, 32, nullptr, 0, 0};
    device().SetLogging(true);
    GetGfxDevice().ScheduleGeometryJobs(&WritePatternJob, instructions, 2);

    // PutGeometryJobFence resets the variable it is given, so a copy is passed and the original
    // index stays usable for the later checks.
    GeometryJobFence consumed = first;
    GetGfxDevice().PutGeometryJobFence(consumed);
    EXPECT_EQ(consumed, kNoGeometryJobFence);
    EXPECT_EQ(GeometryJobLines(device(), GfxDeviceOp::kEndBufferWrite),
              (std::vector<std::string>{EndWriteLine(vertices, 32), EndWriteLine(indices, 8)}));
    // Byte 31 is the last one of the first job's vertex range, and byte 7 the last of its index
    // range, so both fills ran to their end.
    EXPECT_EQ(device().GetBufferBytes(vertices)[31], 0x10);
    EXPECT_EQ(device().GetBufferBytes(indices)[7], 0x11);

    // Already completed: only the caller's copy is reset. None: nothing at all.
    GeometryJobFence again = first;
    GetGfxDevice().PutGeometryJobFence(again);
    GeometryJobFence none = kNoGeometryJobFence;
    GetGfxDevice().PutGeometryJobFence(none);
    EXPECT_EQ(again, kNoGeometryJobFence);
    EXPECT_EQ(none, kNoGeometryJobFence);
    EXPECT_EQ(GeometryJobLines(device(), GfxDeviceOp::kEndBufferWrite).size(), 2u);
    EXPECT_TRUE(GetGeometryJobTasks().IsFenceActive(second));

    // Nobody put the second fence, so ending the frame has to complete it: its job is waited for
    // and its 32-byte write is ended.
    GetGeometryJobTasks().EndFrame(device());
    EXPECT_FALSE(GetGeometryJobTasks().IsFenceActive(second));
    EXPECT_EQ(GeometryJobLines(device(), GfxDeviceOp::kEndBufferWrite).back(), EndWriteLine(vertices, 32));
    EXPECT_EQ(device().GetBufferBytes(vertices)[63], 0x20);
    EXPECT_EQ(GetGeometryJobTasks().CreateFence(), 0u) << "fence indices start again after the frame";
}

TEST_F(GeometryJobTest, WriteThatCannotStartGivesNullPointerAndNoEndBufferWrite)
{
    GfxBuffer* vertices = MakeBuffer(64);
    GfxBuffer* tooSmall = MakeBuffer(4);
    const GeometryJobFence fence = GetGeometryJobTasks().CreateFence();
    PatternJobData data;
    data.pattern = 0x30;
    // The 16 vertex bytes fit their buffer, but 12 index bytes are asked of a buffer of 4. One
    // instruction thus has a write that starts and one that does not.
    const GeometryJobInstruction instruction = {fence, 0, &data, vertices, 0, 16, tooSmall, 0, 12};
    device().SetLogging(true);
    GetGfxDevice().ScheduleGeometryJobs(&WritePatternJob, &instruction, 1);
    // Read without waiting for the job, which relies on the output being filled before the
    // scheduling call returns. The requested size is still reported although the pointer is null.
    EXPECT_EQ(data.output.indexData, nullptr);
    EXPECT_EQ(data.output.indexSize, 12u);
    GetGeometryJobTasks().EndFrame(device());
    EXPECT_EQ(GeometryJobLines(device(), GfxDeviceOp::kEndBufferWrite), std::vector<std::string>{EndWriteLine(vertices, 16)});
}

// A job that holds its worker until released, and the geometry job that must
// not start before it: that job notes whether the gate had finished.
struct GatedJobData
{
    GeometryJobOutput output;
    std::atomic<bool> gateStarted{false};
    std::atomic<bool> release{false};
    std::atomic<bool> gateDone{false};
    std::atomic<bool> geometryStarted{false};
    // A plain bool is enough: the geometry job writes it before it finishes, and the test reads it
    // after completing the fence.
    bool gateDoneWhenGeometryStarted = false;
};

void GateJob(void* userData)
{
    GatedJobData& data = *static_cast<GatedJobData*>(userData);
    data.gateStarted.store(true);
    // Keeps the worker busy until the test sets release, so the dependency cannot finish early by
    // chance.
    while (!data.release.load())
        ThreadYield();
    data.gateDone.store(true);
}

void GatedGeometryJob(void* userData)
{
    GatedJobData& data = *static_cast<GatedJobData*>(userData);
    // Sampled before anything else in the job, so it tells whether the gate was done at the moment
    // the job began.
    data.gateDoneWhenGeometryStarted = data.gateDone.load();
    data.geometryStarted.store(true);
    WritePatternJob(userData);
}

TEST_F(GeometryJobTest, AJobWithADependencyStartsOnlyOnceItIsDone)
{
    GfxBuffer* vertices = MakeBuffer(16);
    GatedJobData data;
    JobFence gate;
    ScheduleJob(gate, &GateJob, &data);
    // The gate must already be on a worker. If it were still queued, the ExecuteOneJobQueueJob
    // loop below could run it on this thread, which would then spin forever on a release that only
    // this thread sets.
    while (!data.gateStarted.load())
        ThreadYield();
    GeometryJobFence fence = GetGeometryJobTasks().CreateFence();
    const GeometryJobInstruction instruction = {fence, 0, &data, vertices, 0, 16, nullptr, 0, 0};
    GetGfxDevice().ScheduleGeometryJobs(&GatedGeometryJob, &instruction, 1, &gate);
    // Every job that can run now has run on this thread or been taken by a worker.
    while (ExecuteOneJobQueueJob())
    {
    }
    EXPECT_FALSE(data.geometryStarted.load());
    // Has to come before the fence is put: that call waits for the geometry job, which waits for
    // the gate, which waits for release.
    data.release.store(true);
    GetGfxDevice().PutGeometryJobFence(fence);
    EXPECT_TRUE(data.geometryStarted.load());
    EXPECT_TRUE(data.gateDoneWhenGeometryStarted);
    EXPECT_NE(data.output.vertexData, nullptr);
    // The gate job uses data, so its own fence is synced before data goes out of scope.
    SyncFence(gate);
}

TEST_F(GeometryJobTest, MemoryJobsAreUploadedToTheirComputeBufferAtFrameEnd)
{
    GfxBuffer* target = MakeBuffer(8);
    GeometryJobComputeBuffer withBuffer{target};
    GeometryJobComputeBuffer withoutBuffer{};
    MemoryJobData data[3];
    data[0].size = 8;
    data[1].size = 8;
    GeometryJobMemoryInstruction instructions[3];
    // Three destinations are tried: a compute buffer holder with a buffer, a holder whose buffer
    // is null, and no holder at all. Just the first can lead to an upload.
    instructions[0] = {GetGeometryJobTasks().CreateFence(), 0, &data[0], &withBuffer, 8, 0};
    instructions[1] = {GetGeometryJobTasks().CreateFence(), 0, &data[1], &withoutBuffer, 8, 0};
    instructions[2] = {GetGeometryJobTasks().CreateFence(), 0, &data[2], nullptr, 8, 0};
    // Static because the callback is a lambda without captures and cannot reach a local. A static
    // keeps its value between runs of the test, hence the reset.
    static std::atomic<int> sFenceCallbacks;
    sFenceCallbacks = 0;
    device().SetLogging(true);
    GetGfxDevice().ScheduleGeometryMemoryJobs(&FillMemoryJob, [](const JobFence&) { ++sFenceCallbacks; }, instructions, 3);
    // The callback has run once per instruction by the time scheduling returns, also for those
    // that have nowhere to upload to.
    EXPECT_EQ(sFenceCallbacks.load(), 3);
    EXPECT_NE(data[0].memory, nullptr);
    EXPECT_EQ(data[2].memory, nullptr) << "no destination, no memory";

    // The filled memory reaches the compute buffer here, not when the job finishes, so the upload
    // lines are read after this call.
    GetGeometryJobTasks().EndFrame(device());
    const std::vector<std::string> uploads = GeometryJobLines(device(), GfxDeviceOp::kSetComputeBufferData);
    ASSERT_EQ(uploads.size(), 1u) << "a destination without a buffer is skipped";
    const uint8_t expected[8] = {0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A, 0x5A};
    EXPECT_EQ(std::memcmp(device().GetBufferBytes(target), expected, 8), 0);
}

struct DynamicItemsData
{
    // Comes first because scheduling receives only the address of the whole struct and finds the
    // item array through this header.
    GeometryJobItems header;
    std::atomic<int> written{0};
    std::atomic<int> combined{0};
};

TEST_F(GeometryJobTest, DynamicVBOItemsGetPointersByStrideRoundingAndEmptyItemsGetNull)
{
    // Chunks after earlier ones of this thread: the items are placed from
    // the thread's current chunk starts, not from the buffers' starts.
    ResetDynamicBufferReservationForTests(device());
    // A reservation is a count times a stride: 8 * 4 = 32 bytes put the next vertex chunk at
    // offset 32, and 2 * 2 = 4 bytes put the next index chunk at offset 4.
    ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 8, 4);
    ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 100, 4);
    ReserveDynamicBufferSpace(device(), kGeometryBufferIndex, 2, 2);
    ReserveDynamicBufferSpace(device(), kGeometryBufferIndex, 10, 2);
    GeometryBufferHandle vertexChunk;
    // Only the kind is filled in. Such a handle stands for the calling thread's current chunk of
    // that kind, so it resolves to the latest reservation made above.
    vertexChunk.kind = kGeometryBufferVertex;
    GeometryBufferHandle indexChunk;
    indexChunk.kind = kGeometryBufferIndex;
    GfxBuffer* vertices = ResolveGeometryBufferHandle(vertexChunk).buffer;
    GfxBuffer* indices = ResolveGeometryBufferHandle(indexChunk).buffer;
    ASSERT_NE(vertices, nullptr);
    ASSERT_NE(indices, nullptr);
    ASSERT_EQ(GetGeometryBufferOffset(vertexChunk), 32u);
    ASSERT_EQ(GetGeometryBufferOffset(indexChunk), 4u);
    struct ItemCase
    {
        uint32_t vertexCount, vertexStride, indexCount;
        ptrdiff_t vertexOffset, indexOffset; // -1: null
    };
    // Item 0 takes 3 * 12 = 36 vertex bytes and 6 index bytes. Item 2 starts at 48, the next
    // multiple of 16, and ends at 80. Item 3 needs a multiple of 20, which 80 already is, and ends
    // at 100. Indices start at 0, 6 and 18 and end at 20.
    const ItemCase cases[] = {
        {3, 12, 3, 0, 0},
        {0, 16, 0, -1, -1}, // rounds 36 up to 48 only
        {2, 16, 6, 48, 6},
        {1, 20, 1, 80, 18},
    };
    GeometryJobItem items[4];
    for (int i = 0; i < 4; ++i)
        items[i] = {nullptr, nullptr, cases[i].vertexCount, cases[i].indexCount, cases[i].vertexStride, 2};
    DynamicItemsData data;
    data.header.items = items;
    const GeometryJobFence fence = GetGeometryJobTasks().CreateFence();
    device().SetLogging(true);
    GetGfxDevice().ScheduleDynamicVBOGeometryJobs(
        fence, [](void* userData, uint32_t) { ++static_cast<DynamicItemsData*>(userData)->written; },
        [](void* userData) { ++static_cast<DynamicItemsData*>(userData)->combined; }, nullptr, &data, 4, vertexChunk, indexChunk);
    // The expected offsets count from the chunk starts, 32 and 4, so the bases are moved there
    // first.
    const uint8_t* vertexBase = device().GetBufferBytes(vertices) + 32;
    const uint8_t* indexBase = device().GetBufferBytes(indices) + 4;
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        const uint8_t* vertex = static_cast<uint8_t*>(items[i].vertexData);
        const uint8_t* index = static_cast<uint8_t*>(items[i].indexData);
        EXPECT_EQ(vertex ? vertex - vertexBase : -1, cases[i].vertexOffset);
        EXPECT_EQ(index ? index - indexBase : -1, cases[i].indexOffset);
    }
    GeometryJobFence consumed = fence;
    GetGfxDevice().PutGeometryJobFence(consumed);
    // Four calls for four items: the empty item's function runs too, with null pointers.
    EXPECT_EQ(data.written.load(), 4);
    EXPECT_EQ(data.combined.load(), 1);
    // The writes end with the bytes the items used, 100 and 20, not with the 400 vertex bytes
    // reserved.
    EXPECT_EQ(GeometryJobLines(device(), GfxDeviceOp::kEndBufferWrite),
              (std::vector<std::string>{EndWriteLine(vertices, 100), EndWriteLine(indices, 20)}));
}

struct ManyItemsData
{
    GeometryJobItems header;
    // One counter per item, since a single sum would hide an item run twice while another was left
    // out.
    std::atomic<int> runs[10] = {};
    std::atomic<int> combined{0};
};

TEST_F(GeometryJobTest, ABigDynamicVBOJobRunsEachItemOnceAndCombinesOnceWhetherItsItemsRunInGroupsOrNot)
{
    // Ten items of 4,500 vertices of 12 bytes and 3,000 indices: 600,000 bytes in all (over the in-place
    // bound), written in a few jobs of several items; then the same with one item a job (each over a group's size).
    for (const uint32_t vertexCount : {4500u, 20000u})
    {
        SCOPED_TRACE(vertexCount);
        // The handles name the thread's current chunks, so the reset comes before this round's
        // reservations, and scheduling after them.
        ResetDynamicBufferReservationForTests(device());
        GeometryBufferHandle vertexChunk;
        vertexChunk.kind = kGeometryBufferVertex;
        GeometryBufferHandle indexChunk;
        indexChunk.kind = kGeometryBufferIndex;
        ReserveDynamicBufferSpace(device(), kGeometryBufferVertex, 10 * vertexCount * 12, 12);
        ReserveDynamicBufferSpace(device(), kGeometryBufferIndex, 10 * 3000 * 2, 2);
        GeometryJobItem items[10];
        // An item of the second round takes 20,000 * 12 + 3,000 * 2 = 246,000 bytes, against
        // 60,000 in the first.
        for (GeometryJobItem& item : items)
            item = {nullptr, nullptr, vertexCount, 3000, 12, 2};
        ManyItemsData data;
        data.header.items = items;
        const GeometryJobFence fence = GetGeometryJobTasks().CreateFence();
        GetGfxDevice().ScheduleDynamicVBOGeometryJobs(
            fence, [](void* userData, uint32_t index) { ++static_cast<ManyItemsData*>(userData)->runs[index]; },
            [](void* userData) { ++static_cast<ManyItemsData*>(userData)->combined; }, nullptr, &data, 10, vertexChunk, indexChunk);
        GeometryJobFence consumed = fence;
        GetGfxDevice().PutGeometryJobFence(consumed);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(data.runs[i].load(), 1) << i;
        EXPECT_EQ(data.combined.load(), 1);
        GetGeometryJobTasks().EndFrame(device());
    }
}

TEST_F(GeometryJobTest, FenceCompletedFromTwoThreadsEndsItsWritesOnce)
{
    GfxBuffer* vertices = MakeBuffer(4096);
    // Which thread completes the fence first is up to timing, so the race is repeated to meet both
    // orders.
    for (int round = 0; round < 20; ++round)
    {
        // The count at the end of the round must cover this round alone.
        device().ClearLoggedCalls();
        PatternJobData data;
        const GeometryJobFence fence = GetGeometryJobTasks().CreateFence();
        const GeometryJobInstruction instruction = {fence, 0, &data, vertices, 0, 4096, nullptr, 0, 0};
        device().SetLogging(true);
        GetGfxDevice().ScheduleGeometryJobs(&WritePatternJob, &instruction, 1);
        std::thread other([&] { GetGeometryJobTasks().CompleteFence(device(), fence); });
        GeometryJobFence mine = fence;
        GetGfxDevice().PutGeometryJobFence(mine);
        // The other thread must be done before EndFrame resets the fences and before data goes out
        // of scope.
        other.join();
        GetGeometryJobTasks().EndFrame(device());
        EXPECT_EQ(GeometryJobLines(device(), GfxDeviceOp::kEndBufferWrite).size(), 1u);
    }
}

// Hands out a fixed fence value and notes the waits, so a test can tell which fence was waited for
// and how often.
class CPUFenceRecordingDevice : public GfxDeviceNull
{
public:
    uint32_t InsertCPUFence() override { return 42; }
    void WaitOnCPUFence(uint32_t fence) override { waited.push_back(fence); }
    std::vector<uint32_t> waited;
};

TEST_F(GeometryJobTest, CreateFenceOnTheMainThreadWaitsThePendingCPUFenceOnce)
{
    CPUFenceRecordingDevice recording;
    // CreateFence takes no device argument and waits on the current one, so the recording device
    // has to be installed first.
    SetGfxDevice(&recording);
    GetGeometryJobTasks().InsertCPUFence(recording);
    EXPECT_EQ(GetGeometryJobTasks().GetPendingCPUFence(), 42u);
    std::thread([] { GetGeometryJobTasks().CreateFence(); }).join();
    EXPECT_TRUE(recording.waited.empty()) << "only the main thread waits";
    // The first call waits for fence 42 and clears it to 0, so the second finds nothing pending
    // and adds no wait.
    GetGeometryJobTasks().CreateFence();
    GetGeometryJobTasks().CreateFence();
    EXPECT_EQ(recording.waited, std::vector<uint32_t>{42});
    EXPECT_EQ(GetGeometryJobTasks().GetPendingCPUFence(), 0u);
    // Puts the fixture's device back before the recording device is destroyed and before TearDown
    // runs.
    SetGfxDevice(&device());
}
} // namespace
