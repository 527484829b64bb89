// Draws, buffer writes and constant buffers of the OpenGL ES device on the
// recording GL.
#include <gtest/gtest.h>
#include <GLES3/gl32.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/GfxDevice/GfxInstancedDrawData.h"
#include "Runtime/GfxDevice/extensions/StereoSupport.h"
#include "Runtime/GfxDevice/opengles/ConstantBuffersGLES.h"
#include "Runtime/GfxDevice/opengles/MemoryBarriersGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "tests/Runtime/GfxDevice/opengles/GfxDeviceGLESFakeFixture.h"
#include "tests/Support/LogCapture.h"

namespace gles_fake_device
{
// Common ground for the draw tests: SetUp builds a device on the recording GL with one dynamic
// vertex buffer, one static index buffer and a declaration of a single three-component channel.
// Tests issue work through Draw() or the device and then compare the recorded GL calls with
// literal text. MakeBuffer() notes each buffer it makes, and TearDown hands them back to the
// device.
class GfxDeviceGLESDrawTest : public GfxDeviceGLESFakeTest
{
protected:
    void SetUp() override
    {
        // The base SetUp resets the capabilities and puts gRecordingShellAPI back to 3, so the
        // settings below have to follow it, and they have to precede Create(), which builds the
        // device from them.
        GfxDeviceGLESFakeTest::SetUp();
        // Two tests work with these limits: 20-byte blocks land 256 bytes apart, and 4096-byte
        // instances go four to a block.
        m_Fake.SetInteger(GL_UNIFORM_BUFFER_OFFSET_ALIGNMENT, 256);
        m_Fake.SetInteger(GL_MAX_UNIFORM_BLOCK_SIZE, 16384);
        if (WithComputeLevel())
        {
            gRecordingShellAPI = 4;
            m_Fake.SetInteger(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, 8);
            m_Fake.SetInteger(GL_MAX_IMAGE_UNITS, 8);
        }
        ASSERT_NE(Create(), nullptr);
        VertexChannelsInfo channels;
        channels.channels[0].format = 0;
        channels.channels[0].dimension = 3;
        m_Declaration = m_Device->GetVertexDeclaration(channels);
        ASSERT_NE(m_Declaration, nullptr);
        m_Vertices = MakeBuffer(256, kGfxBufferTargetVertex, kGfxBufferUsageDynamic, 12);
        m_Indices = MakeBuffer(64, kGfxBufferTargetIndex, kGfxBufferUsageStatic, 2);
        // Drops the calls made while the device and the buffers were set up, so that a test counts
        // what it causes itself.
        m_Fake.ClearCalls();
    }
    void TearDown() override
    {
        // Buffers are deleted through the device, so this runs before the base TearDown destroys
        // it. If Create() failed, SetUp returned before the first MakeBuffer() and the list is
        // empty, so the null device is not touched.
        for (GfxBuffer* buffer : m_Buffers)
            m_Device->DeleteBuffer(buffer);
        GfxDeviceGLESFakeTest::TearDown();
    }
    // Asked from SetUp, not from a constructor, so the answer of a derived fixture counts.
    virtual bool WithComputeLevel() const { return false; }

    // Returns a buffer the fixture keeps: it is deleted in TearDown, so a test must not delete it
    // as well.
    GfxBuffer* MakeBuffer(uint64_t size, uint32_t target, uint32_t usage, uint32_t stride)
    {
        GfxBufferDesc desc;
        desc.size = size;
        desc.target = target;
        desc.usage = usage;
        desc.stride = stride;
        GfxBuffer* buffer = m_Device->CreateBuffer(desc);
        m_Device->UpdateBuffer(buffer, nullptr, 0);
        m_Buffers.push_back(buffer);
        return buffer;
    }
    // Draws one range from the single vertex stream. A null index buffer selects the glDrawArrays
    // family, and m_Indices the glDrawElements family with 16-bit indices (type 5123).
    void Draw(const DrawBuffersRange& range, bool indexed)
    {
        const int32_t stride = 12;
        m_Device->DrawBuffers(indexed ? m_Indices : nullptr, 0, &m_Vertices, &stride, 1, &range, 1, m_Declaration);
    }
    size_t DrawCalls() const
    {
        size_t count = 0;
        // Compares the first six characters, so array, element and instanced draws count alike.
        for (const std::string& call : m_Fake.Calls())
            count += call.compare(0, 6, "glDraw") == 0;
        return count;
    }

    VertexDeclaration* m_Declaration = nullptr;
    GfxBuffer* m_Vertices = nullptr;
    GfxBuffer* m_Indices = nullptr;
    std::vector<GfxBuffer*> m_Buffers;
};

// Each row gives a range, the exact GL call expected of it and the primitives the frame statistics
// must show.
TEST_F(GfxDeviceGLESDrawTest, PrimitiveCountsFollowTheTopologyTimesTheInstances)
{
    struct Case
    {
        GfxPrimitiveType topology;
        bool indexed;
        uint32_t count;
        uint32_t instances;
        uint64_t primitives;
        const char* call;
    };
    // Lists round down: 7 indices make 7 / 3 = 2 triangles and 5 vertices make 5 / 2 = 2 lines,
    // though GL still gets the full count. Strips subtract and must stop at zero: 4 line strip
    // vertices make 3 lines, while 0 vertices or a triangle strip of 1 index make none instead of
    // wrapping around. Quads go out as triangles (mode 4), so 6 vertices are 2 primitives.
    // Instances multiply: 3 points times 4 is 12. An instance count of 0 means a plain draw
    // counted once.
    const Case cases[] = {
        {kPrimitiveTriangleStrip, true, 1, 0, 0, "glDrawElements(5, 1, 5123, 0)"},
        {kPrimitiveQuads, false, 6, 0, 2, "glDrawArrays(4, 0, 6)"},
        {kPrimitiveTriangles, true, 7, 0, 2, "glDrawElements(4, 7, 5123, 0)"},
        {kPrimitiveLines, false, 5, 0, 2, "glDrawArrays(1, 0, 5)"},
        {kPrimitiveLineStrip, false, 4, 0, 3, "glDrawArrays(3, 0, 4)"},
        {kPrimitiveLineStrip, false, 0, 0, 0, "glDrawArrays(3, 0, 0)"},
        {kPrimitivePoints, false, 3, 4, 12, "glDrawArraysInstanced(0, 0, 3, 4)"},
        {kPrimitiveTriangles, true, 6, 3, 6, "glDrawElementsInstanced(4, 6, 5123, 0, 3)"},
    };
    for (const Case& c : cases)
    {
        // The statistics add up over draws, so each row starts from zero.
        m_Device->ResetFrameStats();
        m_Fake.ClearCalls();
        // A fresh range per row, because the assignment below sets just one of the two counts and
        // the other must keep its default.
        DrawBuffersRange range;
        range.topology = c.topology;
        (c.indexed ? range.indexCount : range.vertexCount) = c.count;
        range.instanceCount = c.instances;
        Draw(range, c.indexed);
        EXPECT_EQ(m_Device->GetFrameStats().primitives, c.primitives) << c.call;
        EXPECT_EQ(m_Device->GetFrameStats().drawCalls, 1u) << c.call;
        // Cuts the expected text at the parenthesis to get the name of the GL function, which must
        // have been called once. The next check compares the arguments too.
        EXPECT_EQ(m_Fake.CountCalls(std::string(c.call).substr(0, std::string(c.call).find('(')).c_str()), 1u) << c.call;
        EXPECT_EQ(m_Fake.Calls().back(), c.call);
    }
}

// Instanced stereo is reached in two ways here, by calling StereoDrawSetup() directly and by an
// ordinary draw in stereo mode 2. Both must double the instances.
TEST_F(GfxDeviceGLESDrawTest, InstancedStereoDoublesTheInstancesAndZeroBecomesTwo)
{
    const int32_t stride = 12;
    DrawBuffersRange range;
    range.vertexCount = 3;
    // The range leaves instanceCount at its default. Doubling zero would draw nothing, so an
    // uninstanced draw has to become 2 instances, one for each eye.
    m_Device->StereoDrawSetup(nullptr, 0, &m_Vertices, &stride, 1, &range, 1, m_Declaration, true);
    EXPECT_EQ(m_Fake.Calls().back(), "glDrawArraysInstanced(4, 0, 3, 2)");
    range.instanceCount = 3;
    m_Device->SetSinglePassStereo(2);
    Draw(range, false);
    EXPECT_EQ(m_Fake.Calls().back(), "glDrawArraysInstanced(4, 0, 3, 6)") << "the stereo support draws instanced stereo doubled";
    // Back in mode 0 the same range draws its own 3 instances, so the doubling did not stay behind
    // in the range or the device.
    m_Device->SetSinglePassStereo(0);
    Draw(range, false);
    EXPECT_EQ(m_Fake.Calls().back(), "glDrawArraysInstanced(4, 0, 3, 3)");
}

// With a single eye in the mask, the other eye's projection in the stereo block is filled with
// zeros, which leaves its geometry without area. The test reads the block's bytes after each draw
// along with the instance count.
TEST_F(GfxDeviceGLESDrawTest, ADrawWithOneEyeTargetedInInstancedStereoKeepsTheOtherEyeFromDrawing)
{
    StereoSupport& stereo = m_Device->GetStereoSupport();
    // An identity matrix has bytes that are not zero, so an all-zero projection found later can
    // come from the collapse alone.
    Matrix4x4f projection;
    projection.SetIdentity();
    stereo.SetStereoMatrix(0, 0, projection);
    stereo.SetStereoMatrix(1, 0, projection);
    // Whether an eye's projection in the eyes' block is all zero.
    auto collapsed = [&stereo](int32_t eye) {
        // The eyes' matrices lie one after the other, 64 bytes each (16 floats), so eye 1 starts
        // at byte 64.
        const uint8_t* bytes = stereo.GetBlock(1).bytes + 64 * eye;
        for (int i = 0; i < 64; ++i)
            if (bytes[i] != 0)
                return false;
        return true;
    };
    // In order on one device: a collapsed eye comes back when both are targeted.
    const struct
    {
        // Mask 1 draws the 3 instances undoubled and collapses the right eye; mask 2 keeps the
        // doubled 6 and collapses the left. The row with mode 0 draws 3 instances and leaves the
        // block as the row before it did, so the left eye is still collapsed there. The last row
        // shows that it comes back. The rows depend on each other and cannot be reordered freely.
        int32_t mode;
        int32_t mask;
        uint32_t instances;
        bool leftCollapsed;
        bool rightCollapsed;
    } cases[] = {
        {2, 3, 6, false, false},
        {2, 1, 3, false, true},
        {2, 3, 6, false, false},
        {2, 2, 6, true, false},
        {0, 1, 3, true, false},
        {2, 3, 6, false, false},
    };
    DrawBuffersRange range;
    range.vertexCount = 3;
    range.instanceCount = 3;
    for (const auto& c : cases)
    {
        m_Device->SetSinglePassStereo(c.mode);
        m_Device->SetStereoActiveEyeMask(c.mask);
        Draw(range, false);
        const std::string what = "mode " + std::to_string(c.mode) + " mask " + std::to_string(c.mask);
        EXPECT_EQ(m_Fake.Calls().back(), "glDrawArraysInstanced(4, 0, 3, " + std::to_string(c.instances) + ")") << what;
        EXPECT_EQ(collapsed(0), c.leftCollapsed) << what;
        EXPECT_EQ(collapsed(1), c.rightCollapsed) << what;
    }
    m_Device->SetSinglePassStereo(0);
    m_Device->SetStereoActiveEyeMask(3);
}

// In mode 1 a draw is repeated per targeted eye instead of being instanced, so mask 3 gives two GL
// draws and masks 1 and 2 give one.
TEST_F(GfxDeviceGLESDrawTest, SideBySideStereoDrawsEachTargetedEyeOncePerDraw)
{
    const struct
    {
        // Mask 3 comes twice in a row and again at the end, so that a draw count left over from an
        // earlier draw or mask would show.
        int32_t mask;
        size_t draws;
    } cases[] = {{3, 2}, {3, 2}, {1, 1}, {2, 1}, {3, 2}};
    DrawBuffersRange range;
    range.vertexCount = 3;
    m_Device->SetSinglePassStereo(1);
    for (const auto& c : cases)
    {
        m_Device->SetStereoActiveEyeMask(c.mask);
        m_Fake.ClearCalls();
        m_Device->ResetFrameStats();
        Draw(range, false);
        EXPECT_EQ(DrawCalls(), c.draws) << "mask " << c.mask;
        // The frame statistics count the GL draws, not the calls of DrawBuffers(): 2 for mask 3.
        EXPECT_EQ(m_Device->GetFrameStats().drawCalls, c.draws) << "mask " << c.mask;
    }
    m_Device->SetSinglePassStereo(0);
    m_Device->SetStereoActiveEyeMask(3);
}

// The first call lacks just the declaration. The other two name argument buffer 999, which the
// test never created. None may reach GL, count as a draw or change the pending barriers.
TEST_F(GfxDeviceGLESDrawTest, WithoutADeclarationOrArgumentsNothingIsDrawn)
{
    DrawBuffersRange range;
    range.vertexCount = 3;
    const int32_t stride = 12;
    m_Device->DrawBuffers(nullptr, 0, &m_Vertices, &stride, 1, &range, 1, nullptr);
    m_Device->DrawBuffersIndirect(nullptr, 0, &m_Vertices, &stride, 1, m_Declaration, kPrimitiveTriangles, 999, 0);
    m_Device->DrawNullGeometryIndexedIndirect(kPrimitiveTriangles, m_Indices, 999, 0);
    EXPECT_EQ(DrawCalls(), 0u);
    EXPECT_EQ(m_Device->GetFrameStats().drawCalls, 0u);
    EXPECT_EQ(m_Device->GetMemoryBarriers().GetIssueMask(), kGLESBarriersBeforeDraw) << "an unknown argument buffer leaves the mask";
}

TEST_F(GfxDeviceGLESDrawTest, MappedWritesOfSizeZeroReachTheEndOfTheBuffer)
{
    // Size 0 stands for the rest of the buffer: from offset 64 of 256 bytes that is 192 bytes.
    uint8_t* written = static_cast<uint8_t*>(m_Device->BeginBufferWrite(m_Vertices, 64, 0));
    ASSERT_NE(written, nullptr);
    // Access 0x36 is write (0x2), invalidate range (0x4), explicit flush (0x10) and unsynchronized
    // (0x20). GL neither waits for earlier draws nor publishes bytes that were not flushed, so the
    // caller has to flush what it wrote.
    EXPECT_EQ(m_Fake.CallsTo("glMapBufferRange").back(), FakeGLCall("glMapBufferRange", {GL_COPY_WRITE_BUFFER, 64, 192, 0x36}));
    std::memset(written, 0xAB, 16);
    m_Device->EndBufferWrite(m_Vertices, 16);
    // The flush offset counts from the start of the mapped range, so it is 0 and not 64. Its
    // length is the 16 bytes reported as written, not the 192 mapped.
    EXPECT_EQ(m_Fake.CallsTo("glFlushMappedBufferRange").back(), FakeGLCall("glFlushMappedBufferRange", {GL_COPY_WRITE_BUFFER, 0, 16}));
    EXPECT_EQ(m_Fake.CountCalls("glUnmapBuffer"), 1u);

    EXPECT_EQ(m_Device->BeginBufferWrite(m_Indices, 0, 0), nullptr) << "static buffers are not written mapped";
    EXPECT_EQ(m_Device->BeginBufferWrite(m_Vertices, 300, 0), nullptr) << "an offset past the buffer";
}

// Mapping is unsynchronized, so the device must not write over bytes a pending draw may read. It
// switches to other storage instead, and the test follows that through the native buffer pointer.
TEST_F(GfxDeviceGLESDrawTest, DynamicWritesRenameStorageADrawMayStillReadAndReuseItOnceTheGPUPassedItsFrame)
{
    // Maps and ends a write of 48 bytes, then returns the pointer that identifies the storage in
    // use. The write is ended only if mapping gave memory.
    auto write = [this] {
        if (m_Device->BeginBufferWrite(m_Vertices, 0, 48))
            m_Device->EndBufferWrite(m_Vertices, 48);
        return m_Device->GetNativeBufferPointer(m_Vertices);
    };
    const void* first = write();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(write(), first) << "storage no draw has read is written again";
    DrawBuffersRange range;
    range.vertexCount = 3;
    Draw(range, false);
    const void* second = write();
    EXPECT_NE(second, first) << "this frame's draw may still read the first storage";
    // Makes the second storage one that a draw of the current frame reads, so the write after the
    // loop has to wait for the GPU's progress.
    Draw(range, false);
    // One round is not enough: its fences are signalled before EndFrame() has closed the frame
    // with the draws. The second round signals the fence of that frame, and the EndFrame() after
    // it can see the frame as completed.
    for (int frame = 0; frame < 2; ++frame)
    {
        m_Fake.SignalFences();
        m_Device->EndFrame();
    }
    // Counted after the frames have ended, so the comparison below covers the last write alone.
    const size_t specified = m_Fake.CountCalls("glBufferData");
    EXPECT_EQ(write(), second) << "the GPU passed the frame that read it";
    EXPECT_EQ(m_Fake.CountCalls("glBufferData"), specified) << "storage written again is not specified again";
}

TEST_F(GfxDeviceGLESDrawTest, UpdateBufferDataRefusesLessThanTheWholeBuffer)
{
    GfxBuffer* buffer = MakeBuffer(256, kGfxBufferTargetVertex, kGfxBufferUsageStatic, 16);
    // Forgets the calls of MakeBuffer(), so the sums below cover the two updates alone.
    m_Fake.ClearCalls();
    // Exactly the 64 bytes said: a read past them would be found by ASan.
    const std::vector<uint8_t> shortData(64, 1);
    {
        ScopedLogCapture log;
        m_Device->UpdateBufferData(buffer, shortData.data(), 0, shortData.size());
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_EQ(log.Entry(0).message, "UpdateBufferData: 64 bytes given for a buffer of 256 bytes; the whole buffer is uploaded");
    }
    // Adds up both upload functions, so the check does not depend on which one the device picks.
    EXPECT_EQ(m_Fake.CountCalls("glBufferData") + m_Fake.CountCalls("glBufferSubData"), 0u);
    const std::vector<uint8_t> whole(256, 2);
    m_Device->UpdateBufferData(buffer, whole.data(), 0, whole.size());
    EXPECT_EQ(m_Fake.CountCalls("glBufferData") + m_Fake.CountCalls("glBufferSubData"), 1u);
}

// Follows one 32-byte constant buffer through creation, upload, unchanged and changed writes, a
// write past its end and the move of its binding to a larger buffer.
TEST_F(GfxDeviceGLESDrawTest, ConstantBuffersUploadOnlyChangedBytesAndHandOverBindings)
{
    ConstantBuffersGLES& buffers = m_Device->GetConstantBuffers();
    const uint64_t key = MakeConstantBufferKey(42, 32);
    const int32_t index = m_Device->CreateConstantBuffer(key, nullptr, 32);
    EXPECT_EQ(m_Device->CreateConstantBuffer(key, nullptr, 32), index) << "one buffer per key";
    buffers.SetBinding(index, 3);
    buffers.UploadDirty(m_Device->GetApi(), 2, false);
    EXPECT_FALSE(buffers.IsDirty(index));
    EXPECT_EQ(m_Fake.CallsTo("glBindBufferBase").back(), FakeGLCall("glBindBufferBase", {GL_UNIFORM_BUFFER, 3, buffers.GetBufferName(index)}));

    const float zeros[4] = {};
    // The buffer was created without data and holds zeros, so both writes bring bytes it already
    // has. SetData() compares before it marks the buffer dirty.
    buffers.SetData(index, 16, zeros, 16);
    buffers.SetData(index, 0, zeros, 4);
    EXPECT_FALSE(buffers.IsDirty(index)) << "equal bytes leave it clean";
    m_Fake.ClearCalls();
    buffers.UploadDirty(m_Device->GetApi(), 2, false);
    EXPECT_EQ(m_Fake.CountCalls("glBufferSubData") + m_Fake.CountCalls("glBufferData"), 0u) << "nothing uploaded";

    const float one = 1.0f;
    // Bytes 28 to 31 are the last four of the 32, so this write just fits.
    buffers.SetData(index, 28, &one, 4);
    // This one would end at byte 34. It must be dropped whole: if it were clipped, the first two
    // bytes of 1.0f, which are zero on a little-endian machine, would overwrite bytes 30 and 31
    // and the comparison below would fail.
    buffers.SetData(index, 30, &one, 4);
    EXPECT_TRUE(buffers.IsDirty(index));
    EXPECT_EQ(std::memcmp(buffers.GetData(index) + 28, &one, 4), 0) << "a write past the end is dropped";

    const uint64_t bigger = MakeConstantBufferKey(42, 64);
    // The larger buffer was not created by the test, yet Find() has to return it after the remap.
    // The old one is left without a binding, so the two do not compete for slot 3.
    buffers.Remap(&key, &bigger, 1);
    EXPECT_EQ(buffers.GetBinding(index), -1);
    EXPECT_EQ(buffers.GetBinding(buffers.Find(bigger)), 3) << "the new buffer takes the binding";
}

// Three names share one size: 1 for the left eye, 2 for the right and 3 for the combined buffer
// shaders refer to. Only the combined one gets a binding, and the upload for an eye puts that
// eye's GL buffer there.
TEST_F(GfxDeviceGLESDrawTest, StereoBuffersDrawEachEyeFromItsOwnSource)
{
    m_Device->SetStereoConstantBuffers(1, 2, 3, 16);
    ConstantBuffersGLES& buffers = m_Device->GetConstantBuffers();
    const int32_t left = buffers.Find(MakeConstantBufferKey(1, 16));
    const int32_t right = buffers.Find(MakeConstantBufferKey(2, 16));
    const int32_t combined = buffers.Find(MakeConstantBufferKey(3, 16));
    ASSERT_GE(combined, 0);
    buffers.SetBinding(combined, 5);
    // The second argument is the eye, 1 for the right one and 0 for the left.
    buffers.UploadDirty(m_Device->GetApi(), 1, false);
    EXPECT_EQ(m_Device->GetApi().GetBoundUniformBuffer(5), buffers.GetBufferName(right));
    buffers.UploadDirty(m_Device->GetApi(), 0, false);
    EXPECT_EQ(m_Device->GetApi().GetBoundUniformBuffer(5), buffers.GetBufferName(left));
}

// Three items with 20 bytes of data each share one mapping. Each block is rounded up to the
// 256-byte offset alignment, so they start at 0, 256 and 512 and the mapping is 3 * 256 = 768
// bytes long.
TEST_F(GfxDeviceGLESDrawTest, ABatchPutsItsPerDrawDataIntoOneMappedBufferAtAlignedOffsets)
{
    struct Block
    {
        float values[5];
    };
    // No value occurs twice, so a block copied to the wrong offset fails the comparison.
    const Block blocks[3] = {{{1, 2, 3, 4, 5}}, {{6, 7, 8, 9, 10}}, {{11, 12, 13, 14, 15}}};
    GfxInstancedDrawItem items[3];
    DrawBuffersRange ranges[3];
    for (int i = 0; i < 3; ++i)
    {
        items[i].rangeCount = 1;
        ranges[i].vertexCount = 3;
    }
    // The item in the middle is the odd one, so the state has to change before it and again after
    // it.
    items[1].flags = kGfxDrawItemOddNegativeScale;
    GfxDrawGeometry geometry;
    geometry.declaration = m_Declaration;
    geometry.streamCount = 1;
    geometry.streams[0] = m_Vertices;
    geometry.strides[0] = 12;
    GfxInstancedDrawData batch;
    batch.itemCount = 3;
    batch.items = items;
    batch.ranges = ranges;
    batch.geometries = &geometry;
    batch.perDrawData = reinterpret_cast<const uint8_t*>(blocks);
    batch.perDrawSize = sizeof(Block);
    batch.perDrawStride = sizeof(Block);
    batch.perDrawBinding = 2;
    m_Device->DrawInstancedData(batch);

    const std::vector<std::string> maps = m_Fake.CallsTo("glMapBufferRange");
    ASSERT_EQ(maps.size(), 1u) << "one mapped buffer for the batch";
    // Access 0x2A is write (0x2), invalidate buffer (0x8) and unsynchronized (0x20). Without the
    // explicit flush bit, unmapping publishes the whole range.
    EXPECT_EQ(maps[0], FakeGLCall("glMapBufferRange", {GL_COPY_WRITE_BUFFER, 0, 768, 0x2A}));
    const std::vector<std::string> binds = m_Fake.CallsTo("glBindBufferRange");
    ASSERT_EQ(binds.size(), 3u);
    const uint32_t name = m_Fake.mappedBuffer;
    // The bound range is the 20 bytes of the block, not the 256 of its slot.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(binds[i], FakeGLCall("glBindBufferRange", {GL_UNIFORM_BUFFER, 2, name, 256 * i, 20}));
    const std::vector<uint8_t>& storage = m_Fake.BufferStorage(name);
    ASSERT_GE(storage.size(), 768u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(std::memcmp(storage.data() + 256 * i, &blocks[i], sizeof(Block)), 0);
    EXPECT_EQ(DrawCalls(), 3u);
    EXPECT_EQ(m_Fake.CountCalls("glFrontFace"), 2u) << "the odd item flips the front face and the next flips it back";
}

// Five instances of 4096 bytes need 20480 bytes, more than the 16384 a uniform block may have, so
// the batch has to draw them in pieces.
TEST_F(GfxDeviceGLESDrawTest, ABatchSplitsInstancesIntoChunksThatFitOneBlock)
{
    GfxSharedInstanceData* instances = CreateGfxSharedInstanceData(5, 4096, kMemTempAlloc);
    ASSERT_NE(instances, nullptr);
    // The batch takes over one reference and releases it. The second one keeps the data alive, so
    // the count can still be read after the draw.
    RetainGfxSharedInstanceData(instances);
    GfxInstancedDrawItem item;
    item.rangeCount = 1;
    item.instances = instances;
    DrawBuffersRange range;
    range.vertexCount = 3;
    GfxDrawGeometry geometry;
    geometry.declaration = m_Declaration;
    geometry.streamCount = 1;
    geometry.streams[0] = m_Vertices;
    geometry.strides[0] = 12;
    GfxInstancedDrawData batch;
    batch.itemCount = 1;
    batch.items = &item;
    batch.ranges = &range;
    batch.geometries = &geometry;
    batch.instanceBinding = 4;
    m_Device->DrawInstancedData(batch);
    // 16384-byte blocks hold four 4096-byte instances: chunks of 4 and 1.
    EXPECT_EQ(m_Fake.CallsTo("glDrawArraysInstanced"), (std::vector<std::string>{"glDrawArraysInstanced(4, 0, 3, 4)"}));
    // The chunk with a single instance goes out as a plain draw.
    EXPECT_EQ(m_Fake.CallsTo("glDrawArrays"), (std::vector<std::string>{"glDrawArrays(4, 0, 3)"}));
    const std::vector<std::string> binds = m_Fake.CallsTo("glBindBufferRange");
    ASSERT_EQ(binds.size(), 2u);
    // The second chunk starts after four instances, at 4 * 4096 = 16384, and binds the 4096 bytes
    // of the one that is left.
    EXPECT_NE(binds[1].find(", 16384, 4096)"), std::string::npos) << binds[1];
    EXPECT_EQ(instances->references.load(), 1) << "the batch released the reference it was handed";
    ReleaseGfxSharedInstanceData(instances);
}

// The same setup with the shell reporting API 4 and with limits for storage buffers and image
// units, which random write targets need.
class GfxDeviceGLESComputeDrawTest : public GfxDeviceGLESDrawTest
{
protected:
    bool WithComputeLevel() const override { return true; }
};

// A draw that writes an image makes later texture fetches of it unordered until a barrier. The
// device remembers the write and issues the barrier with the first draw that samples the texture.
TEST_F(GfxDeviceGLESComputeDrawTest, ATextureWrittenByOneDrawIsSampledAfterOneTextureFetchBarrier)
{
    const TextureID texture = m_Device->CreateTextureID();
    std::vector<uint8_t> pixels(4 * 4 * 4, 0);
    m_Device->UploadTexture2D(texture, 2, pixels.data(), pixels.size(), 4, 4, 8, 1, 0);
    DrawBuffersRange range;
    range.vertexCount = 3;

    m_Device->SetRandomWriteTargetTexture(0, texture);
    m_Fake.ClearCalls();
    Draw(range, false);
    EXPECT_EQ(m_Fake.CountCalls("glBindImageTexture"), 1u);
    // Takes the texture off the write targets, so the draws below read it and do not write it
    // again.
    m_Device->ClearRandomWriteTargets();

    GfxTextureParam sampled;
    sampled.textureID = texture;
    m_Device->SetTextures(kShaderFragment, 1, &sampled);
    // Clearing the log after SetTextures() shows that the barrier comes from the draw, not from
    // setting the texture.
    m_Fake.ClearCalls();
    Draw(range, false);
    EXPECT_EQ(m_Fake.CallsTo("glMemoryBarrier"), (std::vector<std::string>{FakeGLCall("glMemoryBarrier", {GL_TEXTURE_FETCH_BARRIER_BIT})}));
    // Sets the same texture again, so a barrier tied to the setting and not to an outstanding
    // write would show up here.
    m_Device->SetTextures(kShaderFragment, 1, &sampled);
    m_Fake.ClearCalls();
    Draw(range, false);
    EXPECT_EQ(m_Fake.CountCalls("glMemoryBarrier"), 0u) << "one barrier is enough";
    TextureIdMapGLES::Release(texture);
}
} // namespace gles_fake_device
