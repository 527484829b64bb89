// The built-in devices' distortion meshes over runtime answers taken from
// arbitrary bytes: the Vuforia runtime's grid size, index count, indices and
// vertex values, and the cardboard runtime's distorted points (NaN, infinite
// or never settling). The caller's arrays are sized for its grid, so any write
// past them is a fault the sanitizers see.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/VR/Cardboard/VRDaydream.h"
#include "Modules/VR/VRPluginDevice.h"
#include "Modules/VR/Vuforia/VRVuforia.h"
#include "Platform/Absent/VRIntegrations.h"
#include "fuzz/Support/SilentConsole.h"

namespace
{
const uint8_t* gData = nullptr;
size_t gSize = 0;
size_t gCursor = 0;

template <class T>
T Take()
{
    T value{};
    if (gSize == 0)
        return value;
    uint8_t bytes[sizeof(T)];
    for (uint8_t& byte : bytes)
        byte = gData[gCursor++ % gSize];
    std::memcpy(&value, bytes, sizeof(T));
    return value;
}

// ---- The Vuforia runtime ----
std::vector<float> gPositions;
std::vector<float> gUvs;
std::vector<uint16_t> gIndices;
int32_t gIndexCount = 0;

VuforiaDistortionQuery QueryChanged(const void*)
{
    return {true, 0};
}
void FillMeshes(VuforiaMeshBuffer* left, VuforiaMeshBuffer* right)
{
    for (VuforiaMeshBuffer* buffer : {left, right})
    {
        buffer->positions = gPositions.data();
        buffer->uvs = gUvs.data();
        buffer->indices = gIndices.data();
        buffer->indexCount = gIndexCount;
    }
}
bool FillVuforia(void* first)
{
    auto& table = *static_cast<VuforiaFunctionTable*>(first);
    table.entries[24 / 8] = reinterpret_cast<void*>(&QueryChanged);
    table.entries[64 / 8] = reinterpret_cast<void*>(&FillMeshes);
    return true;
}

// ---- The cardboard runtime ----
int gContext = 0;
void* CreateContext()
{
    return &gContext;
}
void DestroyContext(void** context)
{
    *context = nullptr;
}
void DistortFromInput(void*, int32_t, float* out, float, float)
{
    out[2] = Take<float>();
    out[3] = Take<float>();
}
bool FillCardboard(void* first)
{
    auto& table = *static_cast<GvrFunctionTable*>(first);
    table.entries[0] = reinterpret_cast<void*>(&CreateContext);
    table.entries[88 / 8] = reinterpret_cast<void*>(&DestroyContext);
    table.entries[664 / 8] = reinterpret_cast<void*>(&DistortFromInput);
    return true;
}

bool RespondsToAll(const char*)
{
    return true;
}
bool PerformLoad(const char* selector, void* first, void*)
{
    return std::strcmp(selector, "loadPlugin:withName:") == 0 && first;
}
bool VuforiaPerform(const char* selector, void* first, void* second)
{
    return PerformLoad(selector, first, second) && FillVuforia(first);
}
bool CardboardPerform(const char* selector, void* first, void* second)
{
    return PerformLoad(selector, first, second) && FillCardboard(first);
}
const VRIntegrationClass kVuforia{kVuforiaIntegrationClassName, &RespondsToAll, &VuforiaPerform};
const VRIntegrationClass kCardboard{kCardboardIntegrationClassName, &RespondsToAll, &CardboardPerform};

void MeshInto(VRPluginDevice& plugin, int32_t columns, int32_t rows)
{
    const size_t vertices = size_t(columns) * size_t(rows);
    std::vector<float> positions(vertices * 2), uvs(vertices * 2);
    std::vector<int32_t> indices(size_t(columns - 1) * size_t(rows - 1) * 6);
    for (int32_t eye = 0; eye < 2; ++eye)
        plugin.getDistortionMesh(eye, columns, rows, positions.data(), uvs.data(), indices.data());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (!SilenceConsole())
        return 0;
    gData = data;
    gSize = size;
    gCursor = 0;
    // Small grids keep a run quick; 2 x 2 is the smallest mesh.
    const int32_t columns = 2 + Take<uint8_t>() % 31;
    const int32_t rows = 2 + Take<uint8_t>() % 31;
    gIndexCount = Take<int32_t>();
    const size_t vertices = size_t(columns) * size_t(rows);
    // The runtime's buffers hold the grid's vertices and as many indices as it claims (bounded for speed).
    gPositions.resize(vertices * 3);
    gUvs.resize(vertices * 2);
    for (float& value : gPositions)
        value = Take<float>();
    for (float& value : gUvs)
        value = Take<float>();
    gIndices.resize(gIndexCount > 0 ? size_t(gIndexCount) % 65536 + 1 : 1);
    for (uint16_t& index : gIndices)
        index = Take<uint16_t>();
    if (gIndexCount > 0 && size_t(gIndexCount) > gIndices.size())
        gIndexCount = int32_t(gIndices.size());

    VRPluginDevice vuforia;
    std::memset(static_cast<void*>(&vuforia), 0, sizeof(vuforia));
    RegisterVRIntegrationClassForTests(&kVuforia);
    if (VRVuforia::Create(&vuforia))
    {
        if (vuforia.takeDistortionChanged(nullptr))
            MeshInto(vuforia, columns, rows);
        vuforia.onEvent(16, 0);
    }

    VRPluginDevice cardboard;
    std::memset(static_cast<void*>(&cardboard), 0, sizeof(cardboard));
    RegisterVRIntegrationClassForTests(&kCardboard);
    if (VRDaydream::Create(&cardboard, false))
    {
        MeshInto(cardboard, 2 + columns % 8, 2 + rows % 8);
        cardboard.onEvent(16, 0);
    }
    RegisterVRIntegrationClassForTests(nullptr);
    return 0;
}
