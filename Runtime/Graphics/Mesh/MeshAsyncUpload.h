#pragma once
// The mesh client of the upload manager: a streamed mesh's vertex bytes are
// read into the manager's ring, converted on a job to the formats the device
// accepts (into extra room of the same ring block), and put into new device
// buffers on the device's thread; the mesh collects the buffers when it first
// needs them. Requests come from a free list of 32 records; a record goes
// back when both the mesh and the read have dropped it.
#include <atomic>
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Graphics/AsyncUploadTypes.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Utilities/dynamic_array.h"

class AsyncUploadManager;
class CappedSemaphore;
class GfxDevice;
class Mesh;
struct GfxBuffer;
class CollisionMeshCache;

// What WaitForMeshAsyncUpload answers.
enum MeshAsyncUploadStatus : int32_t
{
    kMeshAsyncUploadPending = 0,
    kMeshAsyncUploadDone = 1,
    kMeshAsyncUploadFailed = 2,
};

struct alignas(16) MeshAsyncUploadRequest
{
    // The vertex bytes in the file.
    uint32_t fileOffset = 0;
    uint32_t size = 0;
    core::string path{kMemString};
    // The bytes as stored, and as the device takes them (may be equal).
    VertexData sourceLayout;
    VertexData targetLayout;
    const uint8_t* indexData = nullptr;
    uint32_t indexSize = 2;
    uint32_t indexCount = 0;
    uint32_t usageFlags = 0;
    // The mesh's collision cache, prebaked once the upload is done (by the mesh's usage flags).
    CollisionMeshCache* collision = nullptr;
    Mesh* mesh = nullptr;
    core::string bufferName{kMemString};
    // Set when the mesh keeps no CPU indices: indexArray holds them instead.
    bool takeIndexData = false;
    GfxBuffer* vertexBuffers[kMaxVertexStreams] = {};
    GfxBuffer* indexBuffer = nullptr;
    bool needsConversion = false;
    // The bytes read; the bytes uploaded (the extra room when converted).
    uint8_t* readData = nullptr;
    uint8_t* uploadData = nullptr;
    std::atomic<int32_t> status{kMeshAsyncUploadPending};
    AsyncUploadHandle readHandle;
    std::atomic<int32_t> refCount{0};
    dynamic_array<uint8_t> indexArray{kMemDynamicArray};

    // A recycled record starts over.
    void Reset();
};

// A record with one reference (the caller's); null only when memory ran out.
MeshAsyncUploadRequest* AcquireMeshAsyncUploadRequest();
// Drops one reference; the last one gives the record back.
void ReleaseMeshAsyncUploadRequest(MeshAsyncUploadRequest* request);
// Records taken and not yet given back.
int32_t GetLiveMeshAsyncUploadRequestCount();

// The room reserved after the read bytes: the target layout's size when the
// layouts differ, else 0.
uint32_t GetMeshAsyncUploadExtraSize(const MeshAsyncUploadRequest& request);
// Queues the read (one more reference, held by the read).
void StartMeshAsyncUpload(MeshAsyncUploadRequest& request);
void StartMeshAsyncUpload(MeshAsyncUploadRequest& request, AsyncUploadManager& manager);
// Done or failed: pushes the upload through the device when it has not
// finished, then waits for its status.
int32_t WaitForMeshAsyncUpload(MeshAsyncUploadRequest& request);

// Signalled (up to 1) each time a request finishes, done or failed.
CappedSemaphore& GetMeshUploadSemaphore();

// The manager's callbacks and the conversion job, for the manager and tests.
JobFence OnMeshAsyncReadDone(bool success, AsyncUploadParams* params);
void MeshAsyncUploadJob(void* request);
int32_t OnMeshAsyncUpload(GfxDevice& device, AsyncUploadParams* params);
