#pragma once
// Shared by the client tests of this folder: a logging null device behind a
// started client, and the device's logged lines.
#include <optional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

inline std::vector<std::string> GfxClientTestLines(const GfxDeviceNull& device)
{
    std::vector<std::string> lines;
    for (const GfxDeviceCall& call : device.GetLoggedCalls())
        lines.emplace_back(call.line.c_str());
    return lines;
}

// The client ends (and the device comes back to this thread) before the device goes.
class GfxClientTestRun
{
public:
    explicit GfxClientTestRun(GfxThreadingMode mode = kGfxThreadingModeThreaded, uint32_t ringBytes = GfxDeviceClient::kRingBytes)
    {
        real.SetLogging(true);
        real.AcquireContext();
        client.emplace(mode, &real, ringBytes);
        client->DisownRealDevice();
        started = client->Start();
    }
    ~GfxClientTestRun()
    {
        client.reset();
        real.ReleaseContext();
    }
    GfxClientTestRun(const GfxClientTestRun&) = delete;
    GfxClientTestRun& operator=(const GfxClientTestRun&) = delete;

    GfxDeviceNull real;
    std::optional<GfxDeviceClient> client;
    bool started = false;
};
