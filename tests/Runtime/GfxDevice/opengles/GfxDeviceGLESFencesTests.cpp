// GPU fences on the OpenGL ES device: stamped with the buffer pool's next
// submission, passed once the pool's last completed submission reaches the
// stamp or when the stamp lies beyond the next submission.
#include "Runtime/GfxDevice/opengles/DataBuffersGLES.h"
#include "Runtime/GfxDevice/GPUFence.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"

namespace gles_fake_device
{
using GfxDeviceGLESFencesTest = GfxDeviceGLESFakeTest;

TEST_F(GfxDeviceGLESFencesTest, AFenceIsStampedWithTheNextSubmissionAndPassesOnceItCompleted)
{
    ASSERT_NE(Create(), nullptr);
    DataBuffersGLES& pool = DataBuffersGLES::Get();
    GPUFence fence;
    m_Device->InsertGPUFence(&fence, 0, 2);
    const uint64_t stamp = fence.nativeHandle;
    EXPECT_EQ(stamp, pool.GetCurrentFrame());
    struct Row
    {
        const char* name;
        uint64_t value;
        bool passed;
    } rows[] = {
        {"the stamp of the submission in progress", stamp, false},
        {"the last completed submission", pool.GetLastCompletedFrame(), true},
        {"no stamp", 0, true},
        {"beyond the next submission", pool.GetCurrentFrame() + 1, true},
    };
    for (const Row& row : rows)
        EXPECT_EQ(m_Device->HasGPUFencePassed(uint32_t(row.value)), row.passed) << row.name;

    pool.AdvanceFrame();
    EXPECT_FALSE(m_Device->HasGPUFencePassed(uint32_t(stamp))) << "submitted, not completed";
    m_Fake.SignalFences();
    pool.AdvanceFrame();
    EXPECT_GE(pool.GetLastCompletedFrame(), stamp);
    EXPECT_TRUE(m_Device->HasGPUFencePassed(uint32_t(stamp)));
}
} // namespace gles_fake_device
