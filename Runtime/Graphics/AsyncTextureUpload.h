#pragma once
// The texture client of the upload manager: a texture's streamed pixels are
// read into the ring, prepared on jobs (converted for the device, cube faces
// repacked past skipped mips, Crunch data decoded, device textures created
// where the device makes them on jobs) and handed to the device on the
// render thread. Requests come from a free list of 32 records; each goes
// back exactly once, after a failed read or when its upload has finished.
#include <cstdint>
#include "Runtime/Graphics/AsyncUploadTypes.h"

class GfxDevice;
class Texture;
struct TextureUploadInstruction;

// Fills a request from the texture and queues its file range; with
// notifyWhenRead the texture hears when the read has ended.
AsyncUploadHandle BeginAsyncTextureUpload(Texture& texture, int32_t mipsToSkip, bool notifyWhenRead);

// What the manager is asked to reserve for a request: the read data, a
// pixel of padding, then the converted views or the repacked cube faces,
// rounded up to 4. False when it does not fit 32 bits.
struct AsyncTextureUploadSizes
{
    uint64_t readSize = 0;
    uint64_t extraSize = 0;
};
bool ComputeAsyncTextureUploadSizes(const TextureUploadInstruction& request, AsyncTextureUploadSizes& sizes);

// The records and the two manager callbacks, for the pipeline and its tests.
TextureUploadInstruction* AcquireTextureUploadInstruction();
void ReleaseTextureUploadInstruction(TextureUploadInstruction* request);
// Records taken and not yet given back.
int32_t GetLiveTextureUploadInstructionCount();
JobFence AsyncTextureReadCallback(bool success, AsyncUploadParams* params);
int32_t AsyncTextureUploadCallback(GfxDevice& device, AsyncUploadParams* params);

// The device layer's switch for creating textures on jobs where the device
// can (on by default; the device's capability decides).
bool IsTextureCreationOnJobsEnabled();
void SetTextureCreationOnJobsEnabled(bool enabled);
// Preparation jobs run inside the read callback, as without job workers.
void SetTextureJobsRunInlineForTests(bool inlineJobs);
