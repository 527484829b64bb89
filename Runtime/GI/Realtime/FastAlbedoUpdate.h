#pragma once
// A system's albedo and emission rendered on the GPU through the Meta pass
// at twice the system's albedo texture size and handed to the solver as its
// albedo and emissive buffers: at once (the images read back, downsampled
// once and dilated once), or through asynchronous read-backs whose buffers
// the albedo queue fills once they have arrived.
#include <cstdint>
#include "Runtime/Utilities/Hash128.h"

class GIRuntimeManager;
class LightmapSceneMapping;
struct AlbedoReadbackTarget;
struct RadiosityData;

// False without a manager, without the system's data or one of its
// buffers, when a temporary buffer cannot be had or a render fails. Without
// the emission flag the emission texels become zero and the emissive
// buffer is left alone. Asynchronous, a render that cannot start releases
// its read-back and the call still succeeds.
bool FastAlbedoUpdate(GIRuntimeManager* manager, const Hash128& kitIdentifier, const LightmapSceneMapping& mapping, bool emission,
                      AlbedoReadbackTarget* target, bool asynchronous);

// What a system's albedo update reads and writes: its data, its albedo and
// emission texels, the solver's albedo and emissive buffers and material
// workspace, and the albedo texture's size.
struct SystemAlbedoStorage
{
    RadiosityData* data = nullptr;
    uint8_t* albedoTexels = nullptr;
    uint8_t* emissionTexels = nullptr;
    void* albedoBuffer = nullptr;
    void* emissiveBuffer = nullptr;
    void* workspace = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// False unless the manager holds the system's data with every one of them.
bool FindSystemAlbedoStorage(GIRuntimeManager& manager, const Hash128& kitIdentifier, SystemAlbedoStorage& storage);

// The texels (w × h RGBA8 albedo, w × h RGBA half-float emission) into the
// solver's albedo buffer and, with the emission flag, its emissive buffer.
bool InitialiseSystemAlbedoBuffers(void* materialWorkspace, const uint8_t* albedo, const uint16_t* emission, void* albedoBuffer,
                                   void* emissiveBuffer, int32_t width, int32_t height, const RadiosityData& data, bool emissionFlag);
