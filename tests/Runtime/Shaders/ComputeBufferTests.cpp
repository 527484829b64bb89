// Compute buffers on the null device: target flags of the type bits, ids,
// the hidden counter, counter copies and the silent no-ops without compute.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Shaders/ComputeBuffer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"

namespace ComputeBufferTesting
{
// Provides a device with compute switched on and its calls logged. Tests judge an operation by the
// log lines it leaves, so they take the lines just before the step they want to measure.
class ComputeBufferTest : public GfxDeviceTest
{
protected:
    void SetUp() override
    {
        // Has to be set before a buffer is constructed; without this bit the constructor leaves
        // the id at 0 and the buffer null.
        GetGraphicsCaps().shaderCaps |= kShaderCapsCompute;
        device().SetLogging(true);
    }
    // Returns the lines logged since the last call and empties the log. The text is copied out
    // first because clearing would discard it.
    std::vector<std::string> TakeComputeBufferLines()
    {
        std::vector<std::string> lines;
        for (const GfxDeviceCall& call : device().GetLoggedCalls())
            lines.push_back(call.line.c_str());
        device().ClearLog();
        return lines;
    }
};

TEST(ComputeBufferTypes, TypeBitsGiveTheirTargetFlags)
{
    // Some bits add to the default 0x10: type 0x2 gives 0x10 + 0x40 = 0x50. With 0x102 the default
    // is dropped and the result is 0x40 + 0x100 = 0x140. Types 0x10 and 0x1000 change nothing.
    const struct
    {
        uint32_t type;
        uint32_t target;
    } cases[] = {{0x0, 0x10}, {0x1, 0x20}, {0x8, 0x200}, {0x2, 0x50}, {0x4, 0x90}, {0x102, 0x140}, {0x10, 0x10}, {0x1000, 0x10}};
    for (const auto& c : cases)
        EXPECT_EQ(ComputeBuffer::TargetFlagsForType(c.type), c.target) << "type 0x" << std::hex << c.type;
}

TEST_F(ComputeBufferTest, ABufferIsCreatedWithItsDescriptionAndConsecutiveIds)
{
    ComputeBuffer first(4, 16, kComputeBufferStructured, 1);
    ComputeBuffer second(2, 8, kComputeBufferRaw, 0);
    ASSERT_NE(first.GetID(), 0u);
    // Holds only while nothing else takes an id between the two constructions, so they must stay
    // next to each other.
    EXPECT_EQ(second.GetID(), first.GetID() + 1);
    ASSERT_NE(first.GetBuffer(), nullptr);
    const GfxBufferDesc& desc = first.GetBuffer()->desc;
    // Count times stride: 4 * 16 = 64.
    EXPECT_EQ(desc.size, 64u);
    EXPECT_EQ(desc.stride, 16u);
    EXPECT_EQ(desc.target, 0x10u);
    EXPECT_EQ(desc.usage, 1u);
    EXPECT_EQ(desc.id, first.GetID());

    const std::vector<std::string> created = TakeComputeBufferLines();
    ASSERT_EQ(created.size(), 4u) << "created and given storage, each";
    // rfind with position 0 tests for a prefix, so the rest of the line is free to vary. The
    // target 0x10 appears in decimal as 16.
    EXPECT_EQ(created[0].rfind("CreateBuffer 64 16 16 1 ", 0), 0u) << created[0];
    const uint8_t bytes[4] = {1, 2, 3, 4};
    first.SetData(device(), bytes, sizeof(bytes), 8);
    // A null source and a size of zero are both dropped before the device is reached, so three
    // calls leave one log line.
    first.SetData(device(), nullptr, 4, 0);
    first.SetData(device(), bytes, 0, 0);
    const std::vector<std::string> lines = TakeComputeBufferLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].rfind("SetComputeBufferData", 0), 0u) << lines[0];
}

TEST_F(ComputeBufferTest, OnlyAppendAndCounterBuffersTakeCounterOperations)
{
    ComputeBuffer structured(4, 4, kComputeBufferStructured, 0);
    ComputeBuffer append(4, 4, kComputeBufferAppend, 0);
    ComputeBuffer args(4, 4, kComputeBufferIndirectArgs, 0);
    // Throws away the lines from creating the buffers, so the counts below cover the counter
    // operations alone.
    TakeComputeBufferLines();
    structured.SetCounterValue(7);
    EXPECT_TRUE(TakeComputeBufferLines().empty());
    append.SetCounterValue(7);
    EXPECT_EQ(TakeComputeBufferLines().size(), 1u);

    ScopedLogCapture capture;
    // Offset 6 is no multiple of 4, so each of these two calls warns and still copies. The next
    // two calls, with no counter in the source or no destination, neither warn nor copy.
    ComputeBuffer::CopyCount(&append, &args, 6);
    ComputeBuffer::CopyCount(&append, &args, 6);
    ComputeBuffer::CopyCount(&structured, &args, 4);
    ComputeBuffer::CopyCount(&append, nullptr, 4);
    ASSERT_EQ(capture.Count(), 2u) << "warned once per call";
    EXPECT_EQ(capture.Entry(0).message, "dstOffsetBytes must be a multiple of 4");
    EXPECT_EQ(TakeComputeBufferLines().size(), 2u) << "copied anyway; a source without a counter copies nothing";

    ComputeBuffer::CopyCount(&append, &args, 4);
    uint32_t copied = 0;
    // Reads the second 32-bit word of the argument buffer, where the copy at offset 4 put the
    // counter. As copied starts at 0, the 7 can only be the value set on the append buffer
    // earlier.
    device().GetComputeBufferData(args.GetBuffer(), &copied, sizeof(copied), 4);
    EXPECT_EQ(copied, 7u);
}

TEST_F(ComputeBufferTest, WithoutComputeEveryOperationIsASilentNoOp)
{
    // Undoes what SetUp switched on, before any buffer of this test exists.
    GetGraphicsCaps().shaderCaps &= ~uint32_t(kShaderCapsCompute);
    TakeComputeBufferLines();
    ScopedLogCapture capture;
    {
        // The inner block makes both destructors run before the log is checked, so destroying the
        // buffers must be silent too.
        ComputeBuffer counter(4, 4, kComputeBufferCounter, 0);
        ComputeBuffer other(4, 4, kComputeBufferCounter, 0);
        EXPECT_EQ(counter.GetID(), 0u);
        EXPECT_EQ(counter.GetBuffer(), nullptr);
        const uint32_t value = 1;
        counter.SetData(device(), &value, sizeof(value), 0);
        counter.SetCounterValue(3);
        // The offset 6 would bring a warning with compute present, so an empty capture shows that
        // the call ends before the offset is checked.
        ComputeBuffer::CopyCount(&counter, &other, 6);
    }
    EXPECT_EQ(capture.Count(), 0u);
    EXPECT_TRUE(TakeComputeBufferLines().empty());
}
} // namespace ComputeBufferTesting
