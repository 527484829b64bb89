#pragma once
// Shared by the client tests of this folder: a logging null device behind a
// started client, and the device's logged lines.
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/RenderSurface.h"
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

// A started client in front of a logging device of the test's kind; the
// client ends (and the device comes back to this thread) before the device goes.
template <class Device>
class GfxClientTestRunOf
{
public:
    explicit GfxClientTestRunOf(GfxThreadingMode mode = kGfxThreadingModeThreaded, uint32_t ringBytes = GfxDeviceClient::kRingBytes)
    {
        real.SetLogging(true);
        real.AcquireContext();
        client.emplace(mode, &real, ringBytes);
        client->DisownRealDevice();
        started = client->Start();
    }
    ~GfxClientTestRunOf()
    {
        client.reset();
        real.ReleaseContext();
    }
    GfxClientTestRunOf(const GfxClientTestRunOf&) = delete;
    GfxClientTestRunOf& operator=(const GfxClientTestRunOf&) = delete;

    Device real;
    std::optional<GfxDeviceClient> client;
    bool started = false;
};
using GfxClientTestRun = GfxClientTestRunOf<GfxDeviceNull>;

inline GfxBuffer* MakeClientTestBuffer(GfxDevice& device, uint64_t size, uint32_t target = kGfxBufferTargetVertex)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.stride = 4;
    desc.target = target;
    return device.CreateBuffer(desc);
}

// Binds the device's back buffer as the target.
inline void BindClientTestBackBuffer(GfxDevice& device)
{
    RenderTargetSetup backBuffer;
    backBuffer.color[0] = device.GetBackBufferColorSurface();
    backBuffer.colorCount = 1;
    backBuffer.depth = device.GetBackBufferDepthSurface();
    device.SetRenderTargets(backBuffer);
}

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
