#pragma once
// The built-in Google VR viewer device ("cardboard", with a Daydream mode):
// the device plug-in of a VRDevice, driving the viewer runtime through a
// function table that the application's integration class fills. Without the
// class the device fails to initialise and the VR module moves on.
#include <cstddef>
#include <cstdint>

struct VRPluginDevice;

// The viewer runtime's entries, by byte offset; filled by the integration class.
struct GvrFunctionTable
{
    static constexpr size_t kEntryBytes = 976;
    void* entries[kEntryBytes / sizeof(void*)];
    uint8_t loaded;

    template <class Function>
    Function Get(size_t offset) const
    {
        return reinterpret_cast<Function>(entries[offset / sizeof(void*)]);
    }
};
static_assert(offsetof(GvrFunctionTable, loaded) == 976, "the loaded byte follows the entries");

// A 4x4 matrix as the runtime delivers it: row-major, right-handed.
struct GvrMatrix
{
    float m[4][4];
};
// Field-of-view angles or a source rectangle: left, right, bottom, top.
struct GvrRect
{
    float left, right, bottom, top;
};

namespace VRDaydream
{
constexpr uint32_t kInputIdSeed = 0x8F37154B;
// Bounds the per-axis search for the undistorted point of a grid vertex.
constexpr int32_t kMaxDistortionSteps = 64;

// The definition's initialise entry point.
bool Create(VRPluginDevice* device, bool daydream);
// Registers the definition "cardboard"; its name.
const char* RegisterCardboardDevice();

// The eye texture depth key of the player settings' "depthFormat".
uint32_t DepthKeyForFormat(int32_t depthFormat);
// The point whose distorted image is target, by a damped secant search per axis.
void FindUndistortedPoint(int32_t eye, float targetX, float targetY, float& x, float& y);
// The GVR form of a matrix turned into the engine's (and back): S·M·S, then transposed.
void ConvertMatrix(const float in[16], float out[16]);

// Tests: the instance's table and whether it exists.
GvrFunctionTable* GetTableForTests();
const float* GetTrackingOriginForTests();
bool ExistsForTests();
} // namespace VRDaydream
