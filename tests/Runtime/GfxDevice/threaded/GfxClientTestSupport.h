#pragma once
// Shared by the client tests of this folder: a logging null device behind a
// started client, and the device's logged lines.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include <gtest/gtest.h>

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

struct GfxClientModeCase
{
    GfxThreadingMode mode;
    uint32_t ringBytes = GfxDeviceClient::kRingBytes;
};

// Runs the scenario on a null device directly, then through a client in each
// case: the real device must see the calls of the direct run.
inline void ExpectClientRunsMatchDirect(const std::function<void(GfxDevice&)>& scenario, std::initializer_list<GfxClientModeCase> cases)
{
    GfxDeviceNull direct;
    direct.SetLogging(true);
    scenario(direct);
    const std::vector<std::string> expected = GfxClientTestLines(direct);
    ASSERT_FALSE(expected.empty());
    for (const GfxClientModeCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(test.mode) << " ring " << test.ringBytes);
        GfxClientTestRun run(test.mode, test.ringBytes);
        ASSERT_TRUE(run.started);
        scenario(*run.client);
        run.client.reset();
        EXPECT_EQ(GfxClientTestLines(run.real), expected);
    }
}
