#pragma once
// The window's output: SDL2 audio pulls each block on its own thread, which
// mixes it under the system's graph lock. Drivers are SDL's playback devices
// (driver 0 is the system default), their GUIDs the XXH3-128 hash of the
// device name. Device arrivals and removals become the system callback's
// device-list event, delivered inside the system's update; the driver list
// is read again there. Without any playback device the list is empty.
#include <atomic>
#include <string>
#include <vector>
#include "Platform/Audio/Output/KitOutput.h"

class KitSdlOutput : public KitOutput
{
public:
    KitSdlOutput();
    ~KitSdlOutput() override;

    int32_t GetDriverCount() const override { return static_cast<int32_t>(m_Drivers.size()); }
    bool GetDriver(int32_t index, KitOutputDriver& out) const override;
    KitResult Start(KitSystem& system, int32_t driver, int32_t rate, int32_t channels, uint32_t blockLength) override;
    void Stop() override;
    bool PullsOnItsThread() const override { return true; }
    void Poll(KitSystem& system) override;

private:
    static void Pull(void* userData, unsigned char* stream, int length);
    // Any thread: device arrivals and removals as SDL posts them.
    static int WatchDevices(void* userData, union SDL_Event* event);
    void ListDrivers();
    static bool DefaultDeviceOpens();

    bool m_SubsystemStarted = false;
    std::vector<KitOutputDriver> m_Drivers;
    uint32_t m_Device = 0;
    KitSystem* m_System = nullptr;
    uint32_t m_BlockLength = 0;
    int32_t m_Channels = 0;
    std::vector<float> m_Block;
    size_t m_BlockUsed = 0;
    std::atomic<bool> m_DriversChanged{false};
};

// The GUID a device name hashes to.
GUID KitSdlDeviceGUID(const char* name);
