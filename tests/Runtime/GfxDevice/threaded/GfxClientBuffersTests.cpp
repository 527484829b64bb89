/*
 * Runs one buffer scenario directly on a null device and then through the client, and compares
 * both the final buffer bytes and the logged device calls. The direct run comes first because it
 * supplies the expected values for the client runs. Two further tests look at the client's staging
 * record between the begin and end of a write: once when nothing was written, once when the real
 * device lets the caller write into its own memory. Bytes are read back only after
 * FinishRendering, except where the write went straight to that memory.
 */
#include <gtest/gtest.h>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/null/GfxDeviceNull.h"
#include "Runtime/GfxDevice/threaded/GfxBufferCommandBlocks.h"
#include "Runtime/GfxDevice/threaded/GfxClientResourceRecords.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"
#include "tests/Runtime/GfxDevice/threaded/GfxClientTestSupport.h"
#include "tests/Support/LogCapture.h"

namespace
{
// The bytes every buffer of the scenario ends with, read before deletion.
struct BufferTestResult
{
    std::vector<uint8_t> staged;
    std::vector<uint8_t> large;
};

// Buffers written every way the client has, then drawn and deleted.
BufferTestResult RunBufferTestFrames(GfxDevice& device, const std::function<const uint8_t*(const GfxBuffer*)>& bytesOf)
{
    // At 12000 bytes this is most of the smallest ring used below (16384), so two such uploads
    // cannot both lie in it at once.
    std::vector<uint8_t> pattern(12000);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(i * 7 + 3);
    GfxBuffer* staged = MakeClientTestBuffer(device, 256);
    GfxBuffer* large = MakeClientTestBuffer(device, pattern.size());
    device.BeginFrame();
    device.UpdateBuffer(large, pattern.data(), 0);
    // By reference means the bytes are not copied at the call, so pattern has to stay alive and
    // unchanged until the FinishRendering that follows.
    device.UpdateBuffer(staged, pattern.data() + 11, kGfxBufferUpdateByReference);
    device.FinishRendering(); // the referenced bytes are used by now
    // Replaces all 256 bytes, so byte 0 becomes pattern[5] = 5 * 7 + 3 = 38. The result bytes
    // therefore no longer show the update by reference; only the later partial writes remain
    // visible on top of this one.
    device.UpdateBufferData(staged, pattern.data() + 5, 16, 256);

    // A staged write of part of the buffer, and one of the whole.
    auto* part = static_cast<uint8_t*>(device.BeginBufferWrite(staged, 32, 16));
    EXPECT_NE(part, nullptr);
    // EXPECT_NE does not stop the function, so a null pointer has to be skipped here.
    if (part)
        std::memset(part, 0xAB, 16);
    device.EndBufferWrite(staged, 16);
    auto* whole = static_cast<uint8_t*>(device.BeginBufferWrite(large, 0, 0));
    EXPECT_NE(whole, nullptr);
    // The XOR changes each byte of the earlier upload (byte 0 goes from 3 to 0x5F), so a lost
    // staged write shows up in the comparison.
    for (size_t i = 0; whole && i < pattern.size(); ++i)
        whole[i] = static_cast<uint8_t>(pattern[i] ^ 0x5C);
    device.EndBufferWrite(large, pattern.size());

    const uint8_t first[3] = {1, 2, 3};
    const uint8_t second[5] = {9, 8, 7, 6, 5};
    // The ranges cover bytes 100 to 102 and 200 to 204. The 100 and 205 passed with them enclose
    // both, the end being exclusive: 200 + 5 = 205.
    const GfxBufferRange ranges[2] = {{100, 3, first}, {200, 5, second}};
    device.UpdateBufferRanges(staged, ranges, 2, 100, 205);
    // An update with no ranges and a null array has to be accepted and leave the bytes as they
    // are.
    device.UpdateBufferRanges(staged, nullptr, 0, 0, 0);
    device.SetBufferName(staged, "staged");

    GfxBuffer* const streams[2] = {staged, large};
    const int32_t strides[2] = {4, 8};
    DrawBuffersRange drawRanges[2];
    drawRanges[0].indexCount = 6;
    drawRanges[1].vertexCount = 3;
    drawRanges[1].instanceCount = 2;
    device.DrawBuffers(staged, 2, streams, strides, 2, drawRanges, 2, nullptr);
    // Covers the other shape of the call: no index buffer, no stride array and a single stream,
    // with the range that counts vertices instead of indices.
    device.DrawBuffers(nullptr, 0, streams, nullptr, 1, drawRanges + 1, 1, nullptr);
    device.DrawBuffersIndirect(staged, 4, streams, strides, 2, nullptr, kPrimitiveTriangles, 7, 16);
    device.EndFrame();
    device.FinishRendering();

    BufferTestResult result;
    // The bytes belong to the device and go away with the buffer, so they are copied out after the
    // finish above and before the deletes below.
    result.staged.assign(bytesOf(staged), bytesOf(staged) + 256);
    result.large.assign(bytesOf(large), bytesOf(large) + pattern.size());
    device.DeleteBuffer(staged);
    device.DeleteBuffer(large);
    device.FinishRendering();
    return result;
}

struct BufferModeCase
{
    GfxThreadingMode mode;
    uint32_t ringBytes;
};

TEST(GfxClientBuffers, EveryModeWritesAndDrawsTheBuffersOfADirectRun)
{
    GfxDeviceNull direct;
    direct.SetLogging(true);
    // The null device is asked for its own bytes here. The client runs below pass a lambda that
    // asks the real device behind the client, using the client's buffer pointer.
    const BufferTestResult expected = RunBufferTestFrames(direct, [&](const GfxBuffer* b) { return direct.GetBufferBytes(b); });
    const std::vector<std::string> expectedLines = GfxClientTestLines(direct);

    const BufferModeCase cases[] = {
        {kGfxThreadingModeNonThreaded, GfxDeviceClient::kRingBytes},
        {kGfxThreadingModeThreaded, GfxDeviceClient::kRingBytes},
        {kGfxThreadingModeThreaded, 16384}, // wraps; the large blocks are streamed
    };
    for (const BufferModeCase& test : cases)
    {
        SCOPED_TRACE(testing::Message() << "mode " << int(test.mode) << " ring " << test.ringBytes);
        GfxClientTestRun run(test.mode, test.ringBytes);
        ASSERT_TRUE(run.started);
        const BufferTestResult result = RunBufferTestFrames(*run.client, [&](const GfxBuffer* b) { return run.real.GetBufferBytes(b); });
        // The client is destroyed before the log is compared, so it can add no more lines to it.
        run.client.reset();
        EXPECT_EQ(result.staged, expected.staged);
        EXPECT_EQ(result.large, expected.large);
        EXPECT_EQ(GfxClientTestLines(run.real), expectedLines);
    }
}

TEST(GfxClientBuffers, AWriteOfNothingSendsNothingAndFreesItsStaging)
{
    GfxClientTestRun run;
    ASSERT_TRUE(run.started);
    GfxDeviceClient& client = *run.client;
    GfxBuffer* buffer = MakeClientTestBuffer(client, 64);
    ASSERT_NE(buffer, nullptr);
    ClientBufferStaging* staging = GetClientBufferStaging(*buffer);
    ASSERT_NE(staging, nullptr);

    ASSERT_NE(client.BeginBufferWrite(buffer, 0, 0), nullptr);
    // The offset and size are read while the write is open, since ending it gives the staging up.
    EXPECT_EQ(staging->offset, 0u);
    EXPECT_EQ(staging->size, 64u) << "(0, 0) stages the whole buffer";
    client.EndBufferWrite(buffer, 0);
    EXPECT_EQ(staging->data, nullptr);
    client.FinishRendering();
    // Neither the begin nor the end of the empty write leaves a line between the creation and the
    // finish.
    EXPECT_EQ(GfxClientTestLines(run.real), (std::vector<std::string>{"CreateBuffer 64 4 1 0 0 buffer#3", "FinishRendering"}));

    // The size rule: less than the whole buffer is refused on this thread.
    {
        ScopedLogCapture log;
        const uint8_t few[8] = {};
        client.UpdateBufferData(buffer, few, 0, sizeof(few));
        // No FinishRendering comes before this check, so the message has to be logged during the
        // call itself.
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "UpdateBufferData: 8 bytes given for a buffer of 64 bytes; the whole buffer is uploaded");
    }
    client.DeleteBuffer(buffer);
    client.FinishRendering();
}

TEST(GfxClientBuffers, ADeviceThatMapsFromAnyThreadIsWrittenInPlace)
{
    GfxClientTestRun run;
    ASSERT_TRUE(run.started);
    GfxDeviceClient& client = *run.client;
    run.real.SetThreadSafeBufferWrites(true);
    GfxBuffer* buffer = MakeClientTestBuffer(client, 32);
    // The real buffer must exist before its memory can be handed out, so the creation is finished
    // first.
    client.FinishRendering();
    auto* memory = static_cast<uint8_t*>(client.BeginBufferWrite(buffer, 8, 4));
    EXPECT_EQ(memory, run.real.GetBufferBytes(buffer) + 8);
    // The record holds a marker instead of an allocation, which tells the end of the write that
    // there is no staging memory to free.
    EXPECT_EQ(GetClientBufferStaging(*buffer)->data, kClientStagingInPlace);
    std::memset(memory, 0x5A, 4);
    client.EndBufferWrite(buffer, 4);
    EXPECT_EQ(GetClientBufferStaging(*buffer)->data, nullptr);
    // Byte 11 is the last of the four written from offset 8. It is read without a FinishRendering
    // because the memset already went to the real memory.
    EXPECT_EQ(run.real.GetBufferBytes(buffer)[11], 0x5A);
    client.DeleteBuffer(buffer);
    client.FinishRendering();
}
} // namespace
