/*
 * Checks which steps a device takes at the end of a frame, and in what order, by recording them in
 * one shared list. The recording device and the device callback both append to that list, so calls
 * from different sources can be compared as a single sequence. The list is cleared after setup and
 * between flushes. A last test looks up profiler markers by name.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GeometryJob.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Profiler/ProfilerManager.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "tests/Support/GfxDeviceTestFixture.h"

namespace
{
// What happened at the end of the frame, in order.
std::vector<std::string> gEndOfFrameSteps;

// Notes each step and then passes it to the null device, so buffers and writes still work.
// InsertCPUFence does not forward: it returns its own count.
class EndOfFrameRecordingDevice : public GfxDeviceNull
{
public:
    uint32_t InsertCPUFence() override
    {
        gEndOfFrameSteps.push_back("InsertCPUFence");
        // Counts from 1, because 0 is what GetPendingCPUFence gives when nothing is pending.
        return ++m_CPUFences;
    }
    void SyncPendingJobs() override
    {
        gEndOfFrameSteps.push_back("SyncPendingJobs");
        GfxDeviceNull::SyncPendingJobs();
    }
    void DeleteBuffer(GfxBuffer* buffer) override
    {
        gEndOfFrameSteps.push_back("DeleteBuffer");
        GfxDeviceNull::DeleteBuffer(buffer);
    }
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override
    {
        gEndOfFrameSteps.push_back("EndBufferWrite");
        GfxDeviceNull::EndBufferWrite(buffer, bytesWritten);
    }

private:
    uint32_t m_CPUFences = 0;
};

void RecordDeviceCallbackPhase(GfxDevice&, int32_t phase)
{
    gEndOfFrameSteps.push_back("callback " + std::to_string(phase));
}

void EmptyGeometryJob(void*) {}

TEST(GfxDeviceEndOfFrame, RunsAfterSyncInOrderOnlyAtThePresentTimingPoint)
{
    EndOfFrameRecordingDevice recording;
    GfxDevice* previous = IsGfxDeviceCreated() ? &GetGfxDevice() : nullptr;
    SetGfxDevice(&recording);
    // Completes fences left by earlier tests, which would otherwise add steps of their own.
    GetGeometryJobTasks().EndFrame(recording);
    recording.RegisterDeviceCallback(&RecordDeviceCallbackPhase);
    recording.SetPresentTiming(kGfxPresentTimingEndOfFrame);

    GfxBufferDesc desc;
    desc.size = 16;
    GfxBuffer* vertices = recording.CreateBuffer(desc);
    GeometryJobOutput output;
    // The output itself serves as the user data, as the job needs nothing more. The fence is left
    // for the frame end to complete.
    const GeometryJobInstruction unconsumed = {GetGeometryJobTasks().CreateFence(), 0, &output, vertices, 0, 16, nullptr, 0, 0};
    recording.ScheduleGeometryJobs(&EmptyGeometryJob, &unconsumed, 1);
    gEndOfFrameSteps.clear();

    recording.FlushPresentIfTiming(kGfxPresentTimingAfterScriptUpdate);
    EXPECT_TRUE(gEndOfFrameSteps.empty()) << "not this device's timing";
    recording.FlushPresentIfTiming(kGfxPresentTimingEndOfFrame);
    // The open write ends before the callbacks run, and the CPU fence comes last, after all the
    // frame's work.
    EXPECT_EQ(gEndOfFrameSteps,
              (std::vector<std::string>{"SyncPendingJobs", "EndBufferWrite", "callback 0", "callback 1", "InsertCPUFence"}));
    EXPECT_EQ(GetGeometryJobTasks().GetPendingCPUFence(), 1u);

    gEndOfFrameSteps.clear();
    recording.FlushPresentIfTiming(kGfxPresentTimingAlways);
    EXPECT_EQ(gEndOfFrameSteps, (std::vector<std::string>{"SyncPendingJobs", "callback 0", "callback 1", "InsertCPUFence"}))
        << "a fence of an earlier frame is not completed again";

    // On the main thread this waits for the pending CPU fence, so none is left over when the
    // device goes away.
    GetGeometryJobTasks().CreateFence();
    GetGeometryJobTasks().EndFrame(recording);
    // The buffer belongs to the recording device, so it is deleted there before the previous
    // device returns.
    recording.DeleteBuffer(vertices);
    SetGfxDevice(previous);
}

TEST(GfxDeviceEndOfFrame, MarkersOfTheDeviceLayerAreRegistered)
{
    ProfilerManager* manager = GetProfilerManager();
    ASSERT_NE(manager, nullptr);
    const char* const names[] = {"RenderLoopDevice.Idle", "ComputeSkinningDispatch", "WaitForRenderJobs",
                                 "EndGraphicsJobs", "EndDynamicVBOFrame", "Texture.WaitForAsyncUpload"};
    for (const char* name : names)
        EXPECT_NE(manager->FindMarker(name), nullptr) << name;
    const ProfilerMarker* upload = manager->FindMarker("Texture.WaitForAsyncUpload");
    ASSERT_NE(upload, nullptr);
    EXPECT_EQ(upload->GetCategory(), 15);
}
} // namespace
