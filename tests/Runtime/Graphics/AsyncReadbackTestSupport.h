#pragma once
// The read-back tests' device: the texture tests' device whose read-back
// records the tests complete by flipping their status words, that logs what
// it is asked (create, request, update, "update wait", delete) and, when
// waited on, writes the request's bytes before it marks the record done.
// Installed as the current and real device, with compute, for the
// fixture's lifetime.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxAsyncReadback.h"
#include "Runtime/GfxDevice/GraphicsFormat.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Runtime/Graphics/TextureTestSupport.h"

class ReadbackDevice : public TextureRecordingDevice
{
public:
    GfxAsyncReadbackData* CreateAsyncReadbackData() override
    {
        events.push_back("create");
        return new GfxAsyncReadbackData();
    }
    void DeleteAsyncReadbackData(GfxAsyncReadbackData* data) override
    {
        events.push_back("delete");
        ++deletedRecords;
        delete data;
    }
    void RequestAsyncReadback(GfxAsyncReadbackData* data, const AsyncReadbackRequest& request) override
    {
        events.push_back("request");
        readbackRequests.push_back(request);
        records.push_back(data);
        if (refuse)
            return;
        data->SetStatus(finishAtOnce ? 0u : kAsyncReadbackInFlight);
        if (finishAtOnce)
            Fill(request);
    }
    void UpdateAsyncReadbackData(GfxAsyncReadbackData* data, bool wait) override
    {
        events.push_back(wait ? "update wait" : "update");
        if (!wait || data->GetStatus() != kAsyncReadbackInFlight)
            return;
        for (size_t i = 0; i < records.size(); ++i)
        {
            if (records[i] == data)
                Fill(readbackRequests[i]);
        }
        data->SetStatus(0);
    }

    // The test's side of the device: request i done (its bytes written) or failed.
    void Finish(size_t request)
    {
        Fill(readbackRequests.at(request));
        records.at(request)->SetStatus(0);
    }
    void Fail(size_t request) { records.at(request)->SetStatus(kAsyncReadbackFailed); }

    std::vector<std::string> Events() const { return events; }

    std::vector<std::string> events;
    std::vector<AsyncReadbackRequest> readbackRequests;
    std::vector<GfxAsyncReadbackData*> records;
    int32_t deletedRecords = 0;
    uint64_t filledBytes = 0;
    bool finishAtOnce = false;
    bool refuse = false;

private:
    void Fill(const AsyncReadbackRequest& request)
    {
        const uint64_t size = request.kind == 0 ? uint64_t(request.width)
                                                : ComputeTextureSize(request.width, request.height, request.depth, uint32_t(request.format));
        std::memset(request.destination, 0xAB, size);
        filledBytes += size;
    }
};

class ReadbackDeviceTest : public TextureDeviceTest
{
protected:
    void SetUp() override
    {
        TextureDeviceTest::SetUp();
        GetGraphicsCaps().shaderCaps |= kShaderCapsCompute;
    }
    TextureRecordingDevice* MakeDevice() override { return new ReadbackDevice(); }
    ReadbackDevice& readback() { return static_cast<ReadbackDevice&>(device()); }
};
