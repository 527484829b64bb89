// Where the upload manager meets the engine: the player-loop step and the
// preload manager's update hand it the quality level's values through the
// device, whose two upload operations land in the manager on the device's
// thread.
#include <gtest/gtest.h>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/GfxDevice/QualitySettings.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/PreloadManager/PreloadManager.h"
#include "Runtime/Threads/CurrentThread.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace AsyncUploadWiringTests
{
struct Uploads
{
    // Atomic because the test reads it while the upload callback may run on the device's thread.
    std::atomic<int32_t> count{0};

    static JobFence Read(bool, AsyncUploadParams*) { return JobFence(); }
    static int32_t Upload(GfxDevice&, AsyncUploadParams* params)
    {
        ++static_cast<Uploads*>(params->userData)->count;
        return kAsyncUploadFinished;
    }
};

// Gives each test a real file, the real reader and a registered quality object, and tears them
// down in an order where no user outlives what it uses.
class AsyncUploadWiringTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        char folder[] = "/tmp/quarn-upload-wiring-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_Folder = folder;
        m_File = m_Folder + "/pixels.resS";
        // The temporary stream is closed at the end of this statement, so all 4096 bytes are
        // written before a read starts.
        std::ofstream(m_File, std::ios::binary) << std::string(4096, 'x');
        CreateAsyncReadManager();
        m_Quality = NewRegisteredObject<QualitySettings>();
        // From here on the code under test finds its upload values in this object, which SetLevel
        // edits.
        SetManagerAtIndex(kManagerQualitySettings, m_Quality);
    }
    void TearDown() override
    {
        // Unregistered before it is destroyed, so that no lookup can return a dead object.
        SetManagerAtIndex(kManagerQualitySettings, nullptr);
        DestroySingleObject(m_Quality);
        // The upload manager goes before the read manager that serves its reads.
        DestroyAsyncUploadManager();
        DestroyAsyncReadManager();
        std::filesystem::remove_all(m_Folder);
        ObjectModelTest::TearDown();
    }
    // A read of the global manager, finished reading (the reader runs on its
    // own thread once the manager has settings).
    AsyncUploadHandle QueueAndRead(Uploads& uploads)
    {
        AsyncUploadManager& manager = GetAsyncUploadManager();
        const AsyncUploadHandle handle = manager.QueueUpload(m_File.c_str(), 0, 1024, 0, AsyncUploadCallbacks{&Uploads::Read, &Uploads::Upload, &uploads});
        // The slice of 0 supplies the settings and starts the read but runs no upload. Its values,
        // 4 and true, differ from those the wiring tests set later, so a change in GetSettings
        // shows that their call arrived.
        manager.TimeSlicedUpload(m_Device.Device(), 0, AsyncUploadSettings{4, true});
        // Zero pending reads means that the data is in the ring; the upload itself is still to
        // come.
        while (manager.GetPendingReadCount() > 0)
            ThreadYield();
        return handle;
    }
    void SetLevel(int32_t timeSliceMs, int32_t bufferMB, bool persistent)
    {
        // A reference into the quality object, so the writes below take effect at the next step
        // without another call.
        QualityLevel& level = m_Quality->GetCurrentForChange();
        level.asyncUploadTimeSlice = timeSliceMs;
        level.asyncUploadBufferSize = bufferMB;
        level.asyncUploadPersistentBuffer = persistent;
    }

    // A member, so the device exists before SetUp and is still there throughout TearDown.
    ScopedNullGfxDevice m_Device;
    QualitySettings* m_Quality = nullptr;
    std::string m_Folder;
    std::string m_File;
};

TEST_F(AsyncUploadWiringTest, ThePlayerLoopStepHandsTheQualityLevelsValuesToTheManagerThroughTheDevice)
{
    // Clears the registrations first, so the lookup below can only find what
    // RegisterPlayerLoopSystems adds.
    ResetPlayerLoopSystemsForTests();
    RegisterPlayerLoopSystems();
    const PlayerLoopSystemCallback step = FindPlayerLoopSystem("Initialization/AsyncUploadTimeSlicedUpdate");
    ASSERT_NE(step, nullptr);
    Uploads uploads;
    const AsyncUploadHandle handle = QueueAndRead(uploads);

    // The buffer values must arrive even though the time slice of 0 allows no upload.
    SetLevel(0, 3, false);
    step();
    EXPECT_EQ(GetAsyncUploadManager().GetSettings(), (AsyncUploadSettings{3, false}));
    EXPECT_EQ(uploads.count.load(), 0) << "a time slice of 0 runs no upload";
    SetLevel(2, 5, true);
    // The same step now has 2 ms to spend and completes the upload that the first call left
    // waiting.
    step();
    EXPECT_EQ(GetAsyncUploadManager().GetSettings(), (AsyncUploadSettings{5, true}));
    EXPECT_EQ(uploads.count.load(), 1);
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(handle));
}

TEST_F(AsyncUploadWiringTest, ThePreloadManagersUpdateSchedulesTheUploadsToo)
{
    // Set before QueueAndRead, which puts 4 and true into the manager. Finding 7 and false
    // afterwards therefore proves that the preload update passed the level's values on.
    SetLevel(2, 7, false);
    Uploads uploads;
    QueueAndRead(uploads);
    GetPreloadManager().UpdatePreloadingSingleStep(0, 0);
    EXPECT_EQ(GetAsyncUploadManager().GetSettings(), (AsyncUploadSettings{7, false}));
    EXPECT_EQ(uploads.count.load(), 1);
    // Only this test uses the preload manager, so it is removed here and not in TearDown.
    DestroyPreloadManager();
}

TEST_F(AsyncUploadWiringTest, TheDevicesWaitForOneUploadRunsSlicesUntilItIsDone)
{
    Uploads uploads;
    const AsyncUploadHandle handle = QueueAndRead(uploads);
    const AsyncUploadSettings settings{4, true};
    // A slice of 0 through the device leaves the upload undone, so it is the wait below that
    // finishes it.
    m_Device.Device().ProcessAsyncUploadTimeSlice(0, &settings);
    EXPECT_FALSE(AsyncUploadManager::IsUploadDone(handle));
    // The handle travels as two pointer-sized values, the command and its version cast to a
    // pointer. The settings are interned, which gives them an address that does not depend on the
    // local variable.
    m_Device.Device().WaitForAsyncUpload(handle.command, reinterpret_cast<void*>(uintptr_t(handle.version)), InternAsyncUploadSettings(settings));
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(handle));
    EXPECT_EQ(uploads.count.load(), 1);
    // No command, no settings: nothing to wait for, the manager's own settings kept.
    m_Device.Device().WaitForAsyncUpload(nullptr, nullptr, nullptr);
    // Null settings with a non-zero slice run an update without replacing the settings already
    // stored.
    m_Device.Device().ProcessAsyncUploadTimeSlice(2, nullptr);
    EXPECT_EQ(GetAsyncUploadManager().GetSettings(), settings);
    EXPECT_EQ(InternAsyncUploadSettings(settings), InternAsyncUploadSettings(AsyncUploadSettings{4, true})) << "one address per value";
}
} // namespace AsyncUploadWiringTests
