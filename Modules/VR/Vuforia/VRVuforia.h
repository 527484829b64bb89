#pragma once
// The built-in Vuforia eyewear device: the device plug-in of a VRDevice that
// forwards tracking, device information, projection, culling and distortion
// queries to the eyewear runtime through a function table that the
// application's integration class fills. Without the class it fails to
// initialise and the VR module moves on.
#include <cstddef>
#include <cstdint>

struct VRPluginDevice;

// The runtime's entries, by byte offset; zero until loaded.
struct VuforiaFunctionTable
{
    void* entries[14];

    template <class Function>
    Function Get(size_t offset) const
    {
        return reinterpret_cast<Function>(entries[offset / sizeof(void*)]);
    }
};
static_assert(sizeof(VuforiaFunctionTable) == 112, "the runtime's table is 112 bytes");

// The runtime's answer to the distortion query: whether the distortion
// changed since it was last asked, and the value its refresh takes.
struct VuforiaDistortionQuery
{
    bool changed;
    uint64_t value;
};

// One eye's distortion mesh as the runtime fills it.
struct VuforiaMeshBuffer
{
    const float* positions; // three f32 per vertex, in -1 to 1
    void* reserved8;
    const float* uvs;       // two f32 per vertex
    const uint16_t* indices;
    uint8_t reserved32[12];
    int32_t indexCount;
};
static_assert(sizeof(VuforiaMeshBuffer) == 48 && offsetof(VuforiaMeshBuffer, indexCount) == 44, "the runtime's mesh buffer is 48 bytes");

namespace VRVuforia
{
// The definition's initialise and presence entry points.
bool Create(VRPluginDevice* device);
bool IsPresent();
// Registers the definition "Vuforia"; its name.
const char* RegisterVuforiaDevice();

// Copies one eye's runtime mesh into the caller's columns x rows grid; the
// indices at most (columns - 1) x (rows - 1) x 6, whatever count the runtime gives.
void CopyDistortionMesh(const VuforiaMeshBuffer& buffer, int32_t columns, int32_t rows, float* positions, float* uvs, int32_t* indices);

bool ExistsForTests();
} // namespace VRVuforia
