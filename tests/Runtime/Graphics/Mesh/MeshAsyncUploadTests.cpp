// Streamed mesh uploads through an upload manager whose reader completes on
// the test's word: what a request reserves, the buffers filled from the read
// or converted bytes, the record free list and its references, failed reads
// and the mesh's side of them.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <set>
#include <thread>
#include <vector>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/GfxDevice/GfxBuffer.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshAsyncUpload.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Mesh/VertexDataConversion.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Threads/CappedSemaphore.h"
#include "Runtime/Threads/CurrentThread.h"
#include "tests/Support/GfxDeviceTestFixture.h"
#include "tests/Support/LogCapture.h"
#include "tests/Support/ObjectModelTestSupport.h"

namespace MeshAsyncUploadTests
{
constexpr uint32_t kPositionBit = 1u << kShaderChannelPosition;
constexpr uint32_t kNormalBit = 1u << kShaderChannelNormal;
constexpr uint32_t kUV1Bit = 1u << kShaderChannelTexCoord1;

// One file of bytes; reads complete at once, or when the test says.
class FakeMeshFileReader : public AsyncUploadFileReader
{
public:
    std::vector<uint8_t> file;
    bool deferred = false;
    // The command held back by a deferred request, not owned here. There is room for one, so a
    // second deferred request would replace it.
    AsyncReadCommand* waiting = nullptr;

    bool GetFileSize(const char*, uint64_t& size) override
    {
        size = file.size();
        return true;
    }
    // Without deferral the callback runs inside this call, so the read has already ended when the
    // manager gets control back.
    void Request(AsyncReadCommand& command) override
    {
        if (deferred)
        {
            waiting = &command;
            return;
        }
        Complete(command, true);
    }
    // The bytes are copied before the callback, because the callback tells the manager that they
    // can be used. A failed read leaves the buffer untouched. The requested range must lie within
    // the file, as the copy does not check it.
    void Complete(AsyncReadCommand& command, bool success)
    {
        if (success)
            std::memcpy(command.buffer, file.data() + command.offset, size_t(command.size));
        command.callback(&command, success ? kReadStatusCompleted : kReadStatusFailed);
    }
};

class MeshAsyncUploadTest : public ObjectModelTest
{
protected:
    void SetUp() override
    {
        ObjectModelTest::SetUp();
        m_LiveBefore = GetLiveMeshAsyncUploadRequestCount();
        m_Caps = GetGraphicsCaps();
        // Signals left by earlier tests are used up here, so that a test can count exactly the
        // ones its own upload gives.
        while (GetMeshUploadSemaphore().TryWaitForSignal())
        {
        }
    }
    void TearDown() override
    {
        // One test takes a vertex format away from the caps, so the copy made in SetUp is put back
        // whatever the test did.
        GetGraphicsCaps() = m_Caps;
        EXPECT_EQ(GetLiveMeshAsyncUploadRequestCount(), m_LiveBefore) << "every record goes back";
        ObjectModelTest::TearDown();
    }
    // Two vertices: positions in stream 0 and the second texture coordinates
    // (or normals of the format given) in stream 1.
    static VertexData Layout(uint32_t secondMask, ChannelFormatDesc second)
    {
        ChannelFormatTable formats = kDefaultChannelFormats;
        // An entry holds the stream above the low four bits and the channel in them, so channel 5
        // in stream 1 is 16 + 5 = 21. The loop starts at 1 and leaves channel 0, the position, in
        // stream 0. Channels outside the mask are moved too, which has no effect on the layout.
        ChannelOrder order = kChannelIndexOrder;
        for (int c = 1; c < kShaderChannelCount; ++c)
            order.entries[c] = uint8_t(1u << 4 | uint32_t(c));
        const int channel = secondMask == kNormalBit ? kShaderChannelNormal : kShaderChannelTexCoord1;
        formats.channels[channel] = second;
        VertexData layout;
        layout.LayoutChannels(2, kPositionBit | secondMask, 0, order, formats);
        return layout;
    }
    // Gives a record whose reference the caller holds and must release. The file is sized from the
    // source layout and filled with 1, 4, 7 and so on, a pattern that does not repeat within 256
    // bytes, so data taken from a wrong offset shows. Tests that need particular bytes write them
    // after this call.
    MeshAsyncUploadRequest& Request(const VertexData& source, const VertexData& target)
    {
        MeshAsyncUploadRequest* request = AcquireMeshAsyncUploadRequest();
        EXPECT_NE(request, nullptr);
        request->path = "mesh.resS";
        request->size = uint32_t(source.GetDataSize());
        request->sourceLayout = VertexData(source);
        request->targetLayout = VertexData(target);
        request->bufferName = "Rock";
        m_Reader.file.resize(request->size);
        for (size_t i = 0; i < m_Reader.file.size(); ++i)
            m_Reader.file[i] = uint8_t(i * 3 + 1);
        return *request;
    }
    // Runs the manager until the upload has finished.
    void Pump(MeshAsyncUploadRequest& request)
    {
        // The upload moves forward only while this thread calls the manager. The round limit ends
        // the loop if the upload never finishes, and the yield lets a reader on another thread
        // run.
        for (int i = 0; i < 100000 && !AsyncUploadManager::IsUploadDone(request.readHandle); ++i)
        {
            m_Manager.TimeSlicedUpload(m_Device.Device(), 50, AsyncUploadSettings{1, true});
            ThreadYield();
        }
    }
    int BufferCount(const MeshAsyncUploadRequest& request) const
    {
        return int(std::count_if(std::begin(request.vertexBuffers), std::end(request.vertexBuffers), [](GfxBuffer* b) { return b; }));
    }
    // After a finished upload the test owns the buffers. Each pointer is cleared as its buffer is
    // deleted, so the record goes back to the free list without stale pointers. Call it before
    // releasing the request, which may be reused from then on.
    void DeleteBuffers(MeshAsyncUploadRequest& request)
    {
        for (GfxBuffer*& buffer : request.vertexBuffers)
            if (buffer)
                m_Device.Device().DeleteBuffer(std::exchange(buffer, nullptr));
        if (request.indexBuffer)
            m_Device.Device().DeleteBuffer(std::exchange(request.indexBuffer, nullptr));
    }

    ScopedNullGfxDevice m_Device;
    FakeMeshFileReader m_Reader;
    // The manager keeps using the reader, so it is declared after it and is destroyed first.
    AsyncUploadManager m_Manager{m_Reader, nullptr};
    GraphicsCaps m_Caps;
    int32_t m_LiveBefore = 0;
};

TEST_F(MeshAsyncUploadTest, EqualLayoutsFillOneBufferPerStreamStraightFromTheReadBytes)
{
    const VertexData layout = Layout(kUV1Bit, {kChannelFormatFloat32, 2});
    MeshAsyncUploadRequest& request = Request(layout, layout);
    const uint16_t indices[3] = {0, 1, 1};
    // The request only points at the local array, which therefore has to live until the upload has
    // finished.
    request.indexData = reinterpret_cast<const uint8_t*>(indices);
    request.indexCount = 3;
    // Equal layouts need no room beyond the read itself, since nothing is converted.
    EXPECT_EQ(GetMeshAsyncUploadExtraSize(request), 0u);
    StartMeshAsyncUpload(request, m_Manager);
    Pump(request);
    ASSERT_EQ(WaitForMeshAsyncUpload(request), kMeshAsyncUploadDone);
    EXPECT_FALSE(request.needsConversion);
    // The same pointer on both sides shows that the bytes are uploaded from where they were read,
    // without a copy in between.
    EXPECT_EQ(request.uploadData, request.readData);
    ASSERT_EQ(BufferCount(request), 2);
    EXPECT_EQ(request.vertexBuffers[2], nullptr);
    for (int s = 0; s < 2; ++s)
    {
        const StreamInfo& stream = layout.GetStream(s);
        ASSERT_EQ(request.vertexBuffers[s]->desc.size, 2u * stream.stride) << s;
        // Each buffer starts at its stream's own offset in the file, so a mix-up of the two
        // streams would fail the comparison.
        EXPECT_EQ(std::memcmp(m_Device.Device().GetBufferBytes(request.vertexBuffers[s]), m_Reader.file.data() + stream.offset,
                              2 * stream.stride),
                  0)
            << s;
    }
    ASSERT_NE(request.indexBuffer, nullptr);
    EXPECT_EQ(std::memcmp(m_Device.Device().GetBufferBytes(request.indexBuffer), indices, 6), 0);
    DeleteBuffers(request);
    ReleaseMeshAsyncUploadRequest(&request);
}

TEST_F(MeshAsyncUploadTest, ADeviceWithoutByteNormalsGetsThemConvertedInTheExtraRoom)
{
    // Zero dimensions mark the signed byte format as unsupported, which forces the normals into
    // another format.
    GetGraphicsCaps().vertexFormatDimensions[kChannelFormatSNorm8] = 0;
    const VertexData source = Layout(kNormalBit, {kChannelFormatSNorm8, 4});
    ChannelFormatTable formats;
    uint32_t changed = 0;
    ResolveDeviceVertexFormats(GetGraphicsCaps(), source, formats, changed);
    ASSERT_EQ(changed, kNormalBit);
    VertexData target;
    // The target keeps the source's channels and stream order and differs only in formats, so
    // stream 1 is still the normal stream.
    target.LayoutChannels(2, source.GetChannelMask(), 0, source.GetChannelOrder(), formats);
    MeshAsyncUploadRequest& request = Request(source, target);
    // Normals of (127, -127, 0, 0) and (0, 127, 0, 0).
    const uint32_t normals = source.GetStream(1).offset;
    const int8_t stored[8] = {127, -127, 0, 0, 0, 127, 0, 0};
    std::memcpy(m_Reader.file.data() + normals, stored, 8);
    // The converted vertices are written beside the bytes read, so the extra room is the size of
    // the whole target layout, not only of the changed channel.
    EXPECT_EQ(GetMeshAsyncUploadExtraSize(request), uint32_t(target.GetDataSize()));
    StartMeshAsyncUpload(request, m_Manager);
    Pump(request);
    ASSERT_EQ(WaitForMeshAsyncUpload(request), kMeshAsyncUploadDone);
    EXPECT_TRUE(request.needsConversion);
    ASSERT_EQ(BufferCount(request), 2);
    // The uploaded normal stream read back as floats.
    const StreamInfo& stream = target.GetStream(1);
    // The target layout's offsets count from the start of all streams, so the one uploaded stream
    // is put back at its offset in a full-size block before it is converted.
    std::vector<uint8_t> block(size_t(target.GetDataSize()), 0);
    std::memcpy(block.data() + stream.offset, m_Device.Device().GetBufferBytes(request.vertexBuffers[1]), 2 * stream.stride);
    VertexData plain;
    plain.InitSingleChannel(2, kShaderChannelNormal, {kChannelFormatFloat32, 3});
    float read[6] = {};
    ConvertVertexChannels(2, kNormalBit, target, block.data(), plain, reinterpret_cast<uint8_t*>(read));
    // Signed bytes are scaled by 127, so 127 reads as 1 and -127 as -1. The stored fourth
    // component is dropped, as only three floats are asked for.
    const float expected[6] = {1, -1, 0, 0, 1, 0};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(read[i], expected[i], 1e-3f) << i;
    DeleteBuffers(request);
    ReleaseMeshAsyncUploadRequest(&request);
}

TEST_F(MeshAsyncUploadTest, AReadEndingOnAnotherThreadIsUploadedByThePumpingThread)
{
    const VertexData layout = Layout(kUV1Bit, {kChannelFormatFloat32, 2});
    MeshAsyncUploadRequest& request = Request(layout, layout);
    m_Reader.deferred = true;
    StartMeshAsyncUpload(request, m_Manager);
    // This call makes the manager issue the read, which the reader holds back. Only then is there
    // a command for the other thread to complete.
    m_Manager.TimeSlicedUpload(m_Device.Device(), 0, AsyncUploadSettings{1, true});
    ASSERT_NE(m_Reader.waiting, nullptr);
    // The completion callback runs on this thread, while the device is used only by the thread
    // that pumps.
    std::thread reader([this] { m_Reader.Complete(*m_Reader.waiting, true); });
    Pump(request);
    reader.join();
    ASSERT_EQ(WaitForMeshAsyncUpload(request), kMeshAsyncUploadDone);
    ASSERT_EQ(BufferCount(request), 2);
    EXPECT_EQ(std::memcmp(m_Device.Device().GetBufferBytes(request.vertexBuffers[0]), m_Reader.file.data(), layout.GetStream(0).stride * 2), 0);
    DeleteBuffers(request);
    ReleaseMeshAsyncUploadRequest(&request);
}

TEST_F(MeshAsyncUploadTest, AReadShorterThanItsLayoutFailsWithoutBuffers)
{
    const VertexData layout = Layout(kUV1Bit, {kChannelFormatFloat32, 2});
    MeshAsyncUploadRequest& request = Request(layout, layout);
    // The read itself succeeds here. The upload has to fail because the four missing bytes leave
    // the layout's data incomplete, and it must do so before any buffer is made.
    request.size -= 4;
    StartMeshAsyncUpload(request, m_Manager);
    Pump(request);
    EXPECT_EQ(WaitForMeshAsyncUpload(request), kMeshAsyncUploadFailed);
    EXPECT_EQ(BufferCount(request), 0);
    EXPECT_EQ(request.indexBuffer, nullptr);
    ReleaseMeshAsyncUploadRequest(&request);
}

TEST_F(MeshAsyncUploadTest, RecordsComeBackWhenTheLaterOfMeshAndReadDropsThem)
{
    // 33 in flight: the 33rd is made anew and kept in the list afterwards.
    std::vector<MeshAsyncUploadRequest*> first;
    for (int i = 0; i < 33; ++i)
        first.push_back(AcquireMeshAsyncUploadRequest());
    EXPECT_EQ(std::set<MeshAsyncUploadRequest*>(first.begin(), first.end()).size(), 33u);
    for (MeshAsyncUploadRequest* request : first)
        ReleaseMeshAsyncUploadRequest(request);
    std::set<MeshAsyncUploadRequest*> second;
    for (int i = 0; i < 33; ++i)
        second.insert(AcquireMeshAsyncUploadRequest());
    // Comparing the sets ignores the order in which records are handed out. What counts is that
    // the same 33 come back and no new one is made.
    EXPECT_EQ(second, std::set<MeshAsyncUploadRequest*>(first.begin(), first.end()));
    for (MeshAsyncUploadRequest* request : second)
        ReleaseMeshAsyncUploadRequest(request);

    // The holder lets go first; a failed read then returns the record.
    const VertexData layout = Layout(kUV1Bit, {kChannelFormatFloat32, 2});
    MeshAsyncUploadRequest& request = Request(layout, layout);
    m_Reader.deferred = true;
    StartMeshAsyncUpload(request, m_Manager);
    m_Manager.TimeSlicedUpload(m_Device.Device(), 0, AsyncUploadSettings{1, true});
    ASSERT_NE(m_Reader.waiting, nullptr);
    // One reference belongs to the holder and one to the read in flight. The record goes back when
    // the second of them is dropped, whichever that is.
    EXPECT_EQ(request.refCount.load(), 2);
    const int32_t live = GetLiveMeshAsyncUploadRequestCount();
    ReleaseMeshAsyncUploadRequest(&request);
    EXPECT_EQ(GetLiveMeshAsyncUploadRequestCount(), live) << "the read still holds it";
    // The failed read drops the last reference, so the request must not be touched after this
    // line.
    m_Reader.Complete(*m_Reader.waiting, false);
    EXPECT_EQ(GetLiveMeshAsyncUploadRequestCount(), live - 1);
    // A failed upload signals as well, or a waiting thread would never wake. The second try shows
    // that it signals exactly once.
    EXPECT_TRUE(GetMeshUploadSemaphore().TryWaitForSignal());
    EXPECT_FALSE(GetMeshUploadSemaphore().TryWaitForSignal());
}

TEST_F(MeshAsyncUploadTest, AFailedReadLeavesTheMeshWithoutBuffersDirtyAndWithItsIndices)
{
    Mesh* mesh = NewRegisteredObject<Mesh>();
    const Vector3f corners[3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    ASSERT_TRUE(mesh->SetVertices(corners, 3));
    const int32_t triangle[3] = {0, 1, 2};
    ASSERT_TRUE(mesh->SetIndices(triangle, 3, 0, kMeshTopologyTriangles, true, 0));
    // The vertex bytes are dropped while the layout stays, which leaves the mesh expecting its
    // vertices from the stream.
    mesh->GetSharedMeshData()->GetVertexData().FreeDataBlock();
    StreamingInfo info;
    // Three vertices of three 4-byte floats make 36 bytes, exactly what the layout needs. The
    // refused case below asks for 35.
    info.size = 36;
    info.path = "missing-mesh.resS";
    mesh->SetStreamData(info);
    mesh->AfterDataRead();
    ASSERT_TRUE(mesh->HasPendingAsyncUpload());
    EXPECT_TRUE(AsyncUploadManager::IsUploadDone(mesh->GetAsyncUploadHandle())) << "the read failed at once";
    EXPECT_TRUE(mesh->GetSharedMeshData()->GetIndexBuffer().empty()) << "the request holds the indices";
    // The capture starts after the read has failed, so the one message counted is the one
    // AwakeFromLoad logs when it picks up the result.
    ScopedLogCapture capture;
    mesh->AwakeFromLoad(kAwakeFromLoadDefault);
    ASSERT_EQ(capture.Count(), 1u);
    EXPECT_EQ(capture.Entry(0).message, "Failed loading async data for mesh");
    EXPECT_EQ(capture.Entry(0).instanceID, mesh->GetInstanceID());
    EXPECT_FALSE(mesh->HasPendingAsyncUpload());
    EXPECT_EQ(mesh->GetGpuVertexBuffer(0), nullptr);
    EXPECT_EQ(mesh->GetGpuIndexBuffer(), nullptr);
    EXPECT_EQ(mesh->GetDirtyFlags() & (kMeshVerticesDirty | kMeshIndicesDirty), kMeshVerticesDirty | kMeshIndicesDirty);
    dynamic_array<uint32_t> indices(kMemTempAlloc);
    // The indices had moved into the request, so reading three of them here shows that the failure
    // gave them back to the mesh. The dirty flags checked above mark both vertices and indices for
    // a new upload.
    ASSERT_TRUE(mesh->GetIndices(0, false, indices));
    EXPECT_EQ(indices.size(), 3u);

    // Paths outside the data folder and too few bytes start nothing.
    struct Case
    {
        const char* path;
        uint32_t size;
        const char* message;
    };
    const Case refused[] = {{"/etc/mesh.resS", 36, "lies outside the data folder"}, {"mesh.resS", 35, "streams 35 bytes where its layout"}};
    for (const Case& c : refused)
    {
        info.size = c.size;
        info.path = c.path;
        mesh->SetStreamData(info);
        // A new capture for each case keeps the message of one refusal out of the count of the
        // next.
        ScopedLogCapture refusal;
        mesh->AfterDataRead();
        EXPECT_FALSE(mesh->HasPendingAsyncUpload()) << c.path;
        EXPECT_EQ(refusal.CountContaining(c.message), 1u) << c.path;
    }
}
} // namespace MeshAsyncUploadTests
