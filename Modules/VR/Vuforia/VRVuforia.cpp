/*
 * Connects a VR device record to the eyewear runtime, whose functions are reached by byte offset
 * in a loaded table. Create builds a single heap-allocated state, loads the table and only then
 * fills the device's callbacks, settings and eye texture sizes. Those callbacks share that state
 * through gVuforia and look up a runtime entry each time they need one, so an absent state or
 * table makes them fail or do less instead of calling a null pointer. Distortion takes two steps:
 * the change query makes the runtime fill both eyes' meshes, and the mesh callback later copies
 * one eye out. The shutdown event frees the state.
 */
#include "Modules/VR/Vuforia/VRVuforia.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include "Modules/VR/VRDeviceRegistry.h"
#include "Modules/VR/VRPluginDevice.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/PlatformLayer.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Modules/VRInputRecords.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kVuforiaSourceFile = "Modules/VR/Vuforia/VRVuforia";
constexpr float kVuforiaRadiansToDegrees = 57.29577951308232f;

// Byte offsets into VuforiaFunctionTable, in steps of one 8-byte pointer. Get divides by the
// pointer size, so kVuforiaGetGridSize at 56 reads entries[7], and the last one here, 96, reads
// entries[12] of 14.
enum VuforiaEntry : size_t
{
    kVuforiaPresent = 0,
    kVuforiaBeginRefresh = 8,
    kVuforiaEndRefresh = 16,
    kVuforiaQueryDistortion = 24,
    kVuforiaMeshesCopied = 32,
    kVuforiaGetAngles = 40,
    kVuforiaGetEyeSize = 48,
    kVuforiaGetGridSize = 56,
    kVuforiaFillMeshes = 64,
    kVuforiaGetEyePoses = 72,
    kVuforiaGetProjection = 80,
    kVuforiaGetCulling = 88,
    kVuforiaFinishRefresh = 96,
};

using PresentFn = bool (*)();
using ValueFn = void (*)(uint64_t value);
using StepFn = void (*)();
using QueryFn = VuforiaDistortionQuery (*)(const void* material);
using AnglesFn = void (*)(float* out);
using SizeFn = void (*)(int32_t* out);
using GridFn = void (*)(int32_t* columns, int32_t* rows);
using FillMeshesFn = void (*)(VuforiaMeshBuffer* left, VuforiaMeshBuffer* right);
using PosesFn = void (*)(float* leftPosition, float* leftRotation, float* rightPosition, float* rightRotation);
using ProjectionFn = bool (*)(int32_t eye, float* out);
using CullingFn = bool (*)(float* a, float* b, const float* projection);
using FinishFn = void (*)(int32_t value);

// Owned by gVuforia. The plugin record belongs to the caller of Create and is not freed here; the
// two mesh buffers are owned and stay null until VuforiaTakeDistortionChanged allocates them.
struct VuforiaState
{
    VRPluginDevice* plugin = nullptr;
    VuforiaFunctionTable table = {};
    uint8_t firstUpdate = 0;
    bool loaded = false;
    VuforiaMeshBuffer* meshes[2] = {};
};

VuforiaState* gVuforia = nullptr;

void LogVuforiaError(const char* message, int line)
{
    SubmitLogEntry(MakeLogEntry(message, kLogModeError, kVuforiaSourceFile, line));
}

// Yields null when there is no state, when the table is not loaded or when the slot is empty, so
// callers test the result once instead of checking each condition. Function must match the entry's
// real signature, because the cast checks nothing.
template <class Function>
Function VuforiaEntryOf(size_t offset)
{
    return gVuforia && gVuforia->loaded ? gVuforia->table.Get<Function>(offset) : nullptr;
}

// Frees the buffer structs but not the arrays their pointers refer to, which the runtime supplied.
// The loop variable is a reference, so setting it to null clears the slot in the state and a
// second call frees nothing twice.
void FreeVuforiaMeshes(VuforiaState& state)
{
    for (VuforiaMeshBuffer*& mesh : state.meshes)
    {
        if (mesh)
            FreeMemory(mesh, kMemVR);
        mesh = nullptr;
    }
}

void FreeVuforia()
{
    if (!gVuforia)
        return;
    FreeVuforiaMeshes(*gVuforia);
    // The state was built with placement new in memory from AllocateMemory, so the destructor must
    // be called by hand before the memory goes back under the same label.
    gVuforia->~VuforiaState();
    FreeMemory(gVuforia, kMemVR);
    // Clearing the pointer makes a repeated call harmless and turns later VuforiaEntryOf lookups
    // into null.
    gVuforia = nullptr;
}

bool IsVuforiaLoaded()
{
    return gVuforia && gVuforia->loaded;
}

// ---- Plug-in entry points ----

void VuforiaOnEvent(int32_t event, uint64_t)
{
    // 16 is kVRDeviceEventShutdown; the other device events need no work here.
    if (event == 16)
        FreeVuforia();
}

// 9 is kVRGfxEventShutdown in the graphics device's own numbering, which differs from the
// numbering VuforiaOnEvent receives. The bracket is opened and closed again at once, and either
// function may be null.
void VuforiaOnRenderThreadEvent(int32_t event, uint64_t, const void* nativeTable)
{
    // The device's native-rendering bracket: {begin, end}.
    if (event != 9 || !nativeTable)
        return;
    const auto* bracket = static_cast<void (*const*)()>(nativeTable);
    if (bracket[0])
        bracket[0]();
    if (bracket[1])
        bracket[1]();
}

void VuforiaUpdateNodeStates(void* records, int32_t count)
{
    auto* nodes = static_cast<VRNodeState*>(records);
    const char* const names[3] = {"Left Eye", "Right Eye", "Center Eye"};
    // At most three records are written, fewer when count is smaller, and none when records is
    // null. The runtime is asked for both eye poses again for each record.
    for (int32_t i = 0; i < 3 && i < count && nodes; ++i)
    {
        auto poses = VuforiaEntryOf<PosesFn>(kVuforiaGetEyePoses);
        if (!IsVuforiaLoaded() || !poses)
        {
            LogVuforiaError("VRVuforia: Update tracking failed, can't update tracking from VRVuforia.", __LINE__);
            return;
        }
        VRNodeState& node = nodes[i];
        // Clearing the whole record first also guarantees the name's terminating nul, since
        // strncpy below copies at most one byte less than the array holds.
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        float positions[2][3] = {};
        float rotations[2][4] = {{0, 0, 0, 1}, {0, 0, 0, 1}};
        poses(positions[0], rotations[0], positions[1], rotations[1]);
        std::strncpy(node.name, names[i], sizeof(node.name) - 1);
        // Indices 0 and 1 take the runtime's left and right eye poses. It reports no third pose,
        // so the centre eye gets the origin and the identity rotation.
        node.position = i < 2 ? Vector3f(positions[i][0], positions[i][1], positions[i][2]) : Vector3f(0, 0, 0);
        node.rotation = i < 2 ? Quaternionf(rotations[i][0], rotations[i][1], rotations[i][2], rotations[i][3]) : Quaternionf(0, 0, 0, 1);
        node.deviceId = static_cast<uint32_t>(i);
        node.nodeType = i;
        node.availability = 3;
        node.tracked = 1;
    }
}

// Reads eye size, view angles and grid size between the runtime's begin and end refresh calls,
// then calls the finish entry. An entry that is missing from the table is skipped, so its value
// keeps the default set before the call.
void VuforiaRefreshDeviceInfo(VRPluginDevice* device, uint64_t)
{
    if (!IsVuforiaLoaded() || !device)
    {
        LogVuforiaError("VRVuforia: Update device info failed, can't update device info from VRVuforia.", __LINE__);
        return;
    }
    std::memset(device->modelName, 0, sizeof(device->modelName));
    std::strncpy(device->modelName, "Vuforia", sizeof(device->modelName) - 1);
    if (auto begin = VuforiaEntryOf<ValueFn>(kVuforiaBeginRefresh))
        begin(0);
    int32_t size[2] = {0, 0};
    if (auto eyeSize = VuforiaEntryOf<SizeFn>(kVuforiaGetEyeSize))
        eyeSize(size);
    // The aspect ratio must be set before the field of view, which divides by it. A zero height
    // gives 1 instead of dividing by zero.
    device->aspectRatio = size[1] != 0 ? static_cast<float>(size[0]) / static_cast<float>(size[1]) : 1.0f;
    float angles[2] = {0, 0};
    if (auto getAngles = VuforiaEntryOf<AnglesFn>(kVuforiaGetAngles))
        getAngles(angles);
    // Half the sum of the two angles, in radians, is a horizontal half angle; dividing its tangent
    // by the aspect ratio makes it vertical. With two angles of 45 degrees and a 2000 x 1000 eye,
    // tan is 1, the ratio is 2, and 2 * atan(0.5) gives about 53.1 degrees.
    device->fieldOfView = 2.0f * std::atan(std::tan((angles[0] + angles[1]) * 0.5f) / device->aspectRatio) * kVuforiaRadiansToDegrees;
    // The runtime writes straight into the record; without this entry the 20 x 20 grid from
    // FillVuforiaRecord stays.
    if (auto grid = VuforiaEntryOf<GridFn>(kVuforiaGetGridSize))
        grid(&device->distortionColumns, &device->distortionRows);
    device->eyeTextures.supportedModes = 1;
    // Negative sizes are raised to 0 before the cast, which would otherwise turn -1 into
    // 4294967295.
    device->eyeTextures.width = static_cast<uint32_t>(std::max(size[0], 0));
    device->eyeTextures.height = static_cast<uint32_t>(std::max(size[1], 0));
    if (auto end = VuforiaEntryOf<StepFn>(kVuforiaEndRefresh))
        end();
    if (auto finish = VuforiaEntryOf<FinishFn>(kVuforiaFinishRefresh))
        finish(1);
    device->eyeTextures.layouts = 1;
    device->eyeTextures.flags = 0;
}

// The runtime writes into a local array that is copied out only on success, so a false result
// leaves the caller's matrix untouched.
bool VuforiaGetProjection(int32_t eye, float* matrix, float, float)
{
    auto projection = VuforiaEntryOf<ProjectionFn>(kVuforiaGetProjection);
    if (eye > 1 || eye < 0 || !projection || !matrix)
        return false;
    float out[16] = {};
    const bool ok = projection(eye, out);
    if (ok)
        std::memcpy(matrix, out, sizeof(out));
    return ok;
}

// Both matrices are input and output: the runtime reads the incoming projection, and its second
// result is combined with the incoming view. The caller's arrays are written only at the end, so a
// refusal by the runtime leaves them as they were.
bool VuforiaGetCullingMatrices(float* view, float* projection, float)
{
    if (!IsVuforiaLoaded() || !view || !projection)
        return false;
    Matrix4x4f a;
    Matrix4x4f b;
    a.SetIdentity();
    b.SetIdentity();
    if (auto culling = VuforiaEntryOf<CullingFn>(kVuforiaGetCulling))
    {
        if (!culling(a.GetPtr(), b.GetPtr(), projection))
            return false;
    }
    Matrix4x4f incoming;
    std::memcpy(incoming.GetPtr(), view, sizeof(float) * 16);
    MultiplyMatrices4x4(b, incoming);
    std::memcpy(projection, a.GetPtr(), sizeof(float) * 16);
    std::memcpy(view, b.GetPtr(), sizeof(float) * 16);
    return true;
}

// Besides answering, this replaces both eyes' meshes when the runtime reports a change, so it has
// to run before VuforiaGetDistortionMesh can deliver anything. The fill lies between the begin and
// end refresh calls, with begin given the value from the query.
bool VuforiaTakeDistortionChanged(const void* material)
{
    auto query = VuforiaEntryOf<QueryFn>(kVuforiaQueryDistortion);
    if (!query)
        return false;
    const VuforiaDistortionQuery result = query(material);
    if (!result.changed)
        return false;
    if (auto begin = VuforiaEntryOf<ValueFn>(kVuforiaBeginRefresh))
        begin(result.value);
    FreeVuforiaMeshes(*gVuforia);
    for (VuforiaMeshBuffer*& mesh : gVuforia->meshes)
    {
        void* memory = AllocateMemory(sizeof(VuforiaMeshBuffer), alignof(VuforiaMeshBuffer), kMemVR, 0, __FILE__, __LINE__);
        mesh = memory ? new (memory) VuforiaMeshBuffer() : nullptr;
    }
    // The runtime fills both eyes in one call, so it is skipped unless both allocations succeeded.
    if (gVuforia->meshes[0] && gVuforia->meshes[1])
        if (auto fill = VuforiaEntryOf<FillMeshesFn>(kVuforiaFillMeshes))
            fill(gVuforia->meshes[0], gVuforia->meshes[1]);
    if (auto end = VuforiaEntryOf<StepFn>(kVuforiaEndRefresh))
        end();
    return true;
}

void VuforiaGetDistortionMesh(int32_t eye, int32_t columns, int32_t rows, float* positions, float* uvs, int32_t* indices)
{
    if (!IsVuforiaLoaded())
    {
        LogVuforiaError("VRVuforia: Get distortion mesh failed, can't get distortion mesh from VRVuforia.", __LINE__);
        return;
    }
    // Eye 0 is the left mesh and any other value selects the right one. The slot is null until a
    // change has been taken, and then the caller's arrays stay untouched.
    const VuforiaMeshBuffer* buffer = gVuforia->meshes[eye == 0 ? 0 : 1];
    if (!buffer)
        return;
    VRVuforia::CopyDistortionMesh(*buffer, columns, rows, positions, uvs, indices);
    if (auto copied = VuforiaEntryOf<StepFn>(kVuforiaMeshesCopied))
        copied();
}

// ---- Initialisation ----

void FillVuforiaRecord(VRPluginDevice& plugin)
{
    plugin.distortionColumns = 20;
    plugin.distortionRows = 20;
    plugin.eyeTextures.supportedModes = 1;
    plugin.eyeTextures.width = 1024;
    plugin.eyeTextures.height = 1024;
    plugin.eyeTextures.layouts = 1;
    plugin.eyeTextures.flags = 0;
    plugin.mirrorMode = 5;
    plugin.mirrorModeLocked = 0;
    plugin.presentMode = 2;
    // Eight bytes copied over the consecutive fields flag176 to handlesPauses. In order they set
    // flag176, clear reverseEyeOffset, set tracksEyePoses, suppliesFieldOfView,
    // suppliesAspectRatio and flag181, and clear eyeRectsValid and handlesPauses. Reordering those
    // fields in VRPluginDevice would change the meaning.
    const uint8_t bytes176[8] = {1, 0, 1, 1, 1, 1, 0, 0};
    std::memcpy(&plugin.flag176, bytes176, sizeof(bytes176));
    plugin.cannotUnload = 0;
    plugin.nativeDevice = nullptr;
    plugin.onEvent = &VuforiaOnEvent;
    plugin.onRenderThreadEvent = &VuforiaOnRenderThreadEvent;
    plugin.updateNodeStates = &VuforiaUpdateNodeStates;
    plugin.refreshDeviceInfo = &VuforiaRefreshDeviceInfo;
    plugin.getProjection = &VuforiaGetProjection;
    plugin.getCullingMatrices = &VuforiaGetCullingMatrices;
    plugin.getDistortionMesh = &VuforiaGetDistortionMesh;
    plugin.takeDistortionChanged = &VuforiaTakeDistortionChanged;
}

bool InitializeVuforia(VuforiaState& state)
{
    state.meshes[0] = state.meshes[1] = nullptr;
    state.firstUpdate = 1;
    // The table is loaded before the record is touched, so a failed load leaves the caller's
    // device without callbacks into this code.
    if (!LoadVuforiaPlugin(&state.table, "VuforiaWrapper"))
    {
        LogVuforiaError("VRVuforia: Loading Vuforia Plugin failed.", __LINE__);
        return false;
    }
    FillVuforiaRecord(*state.plugin);
    state.loaded = true;
    return true;
}
} // namespace

namespace VRVuforia
{
bool Create(VRPluginDevice* device)
{
    if (!device)
        return false;
    // Drops the state of an earlier Create, so at most one exists and its meshes are not leaked.
    FreeVuforia();
    void* memory = AllocateMemory(sizeof(VuforiaState), alignof(VuforiaState), kMemVR, 0, __FILE__, __LINE__);
    if (!memory)
        return false;
    gVuforia = new (memory) VuforiaState();
    // Must be set before InitializeVuforia, which fills the record through this pointer.
    gVuforia->plugin = device;
    if (InitializeVuforia(*gVuforia))
        return true;
    LogVuforiaError("VRVuforia: Initialization failed, can't initialize VRVuforia.", __LINE__);
    FreeVuforia();
    return false;
}

bool IsPresent()
{
    auto present = VuforiaEntryOf<PresentFn>(kVuforiaPresent);
    return present && present();
}

const char* RegisterVuforiaDevice()
{
    // The interface table has to be registered before it is fetched below to take the definition.
    RegisterVRPluginInterface();
    VRDeviceDefinition definition;
    // Zeroing leaves unset members null and keeps both names terminated, as strncpy is limited to
    // one byte less than kVRNameLength.
    std::memset(static_cast<void*>(&definition), 0, sizeof(definition));
    std::strncpy(definition.name, "Vuforia", kVRNameLength - 1);
    std::strncpy(definition.secondName, "Vuforia", kVRNameLength - 1);
    definition.capabilities[784 - 784] = true;
    definition.capabilities[785 - 784] = true;
    definition.initialize = &Create;
    definition.isPresent = &IsPresent;
    if (VRPluginInterface* table = GetVRPluginInterface())
        table->registerDeviceDefinition(&definition);
    return "Vuforia";
}

void CopyDistortionMesh(const VuforiaMeshBuffer& buffer, int32_t columns, int32_t rows, float* positions, float* uvs, int32_t* indices)
{
    // A grid needs two vertices each way to form a cell; anything smaller copies nothing.
    if (columns < 2 || rows < 2)
        return;
    const int64_t vertices = int64_t(columns) * rows;
    if (buffer.positions && buffer.uvs && positions && uvs)
        for (int64_t v = 0; v < vertices; ++v)
        {
            uvs[2 * v] = buffer.uvs[2 * v];
            uvs[2 * v + 1] = buffer.uvs[2 * v + 1];
            // Maps -1 to 1 onto the unit square, so -0.5 becomes 0.25. The source has three floats
            // per vertex and the target two, hence the different strides; the third is dropped.
            positions[2 * v] = buffer.positions[3 * v] * 0.5f + 0.5f;
            positions[2 * v + 1] = buffer.positions[3 * v + 1] * 0.5f + 0.5f;
        }
    if (buffer.indexCount <= 5 || !buffer.indices || !indices)
        return;
    // The runtime's count may exceed the caller's grid: never write past it.
    const int64_t room = int64_t(columns - 1) * (rows - 1) * 6;
    // Rounds down to whole cells of two triangles, then limits to the grid. For 20 x 20 the room
    // is 19 * 19 * 6 = 2166, so a count of 2170 becomes 361 * 6 = 2166, while 100 becomes 96.
    const int64_t count = std::min<int64_t>(int64_t(buffer.indexCount / 6) * 6, room);
    for (int64_t i = 0; i < count; ++i)
        indices[i] = buffer.indices[i];
}

bool ExistsForTests()
{
    return gVuforia != nullptr;
}
} // namespace VRVuforia
