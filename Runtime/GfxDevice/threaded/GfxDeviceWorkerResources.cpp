// The worker's resource commands: buffers, geometry, surfaces, textures,
// read-back and compute.
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/GfxCommandStream.h"

bool GfxDeviceWorker::RunResourceCommand(GfxCommandReader& reader, int32_t id)
{
    return RunSurfaceCommand(reader, id) || RunBufferCommand(reader, id) || RunGeometryCommand(reader, id) ||
           RunTextureCommand(reader, id) || RunComputeCommand(reader, id) || RunUploadCommand(reader, id) ||
           RunDynamicVBOCommand(reader, id) || RunDisplayListCommand(reader, id);
}
