#pragma once
// One camera render as the render paths see it: the reference-counted
// context made before the render, the opaque and transparent lists of
// material slots built from the culled scene, the sort parameters and keys
// those lists carry, and the driver that runs the paths over them. Queues
// up to 2500 are opaque, from 2501 on transparent, everywhere.
#include <cstdint>
#include "Runtime/Graphics/SceneCullingTypes.h"
#include "Runtime/Camera/ShadowCulling.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/ThreadSharedObject.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class PersistentShadowMaps;
class RenderNodeQueue;
class Shader;
struct CullResults;
struct RenderLoop;
struct SharedMaterialData;
struct SharedRendererScene;

inline constexpr int32_t kLastOpaqueRenderQueue = 2500;
inline constexpr int32_t kFirstTransparentRenderQueue = 2501;

// One material slot of a visible renderer, as the render paths sort and draw it.
struct RenderObjectData
{
    // The replacement shader when one is in force, else the material's.
    Shader* shader;
    // Material instance id << 20 | the slot geometry's bits 1-20 (0 for instanced materials).
    uint32_t batchKey;
    uint32_t nodeIndex;
    int16_t renderQueue;
    uint16_t subMeshIndex;
    // -1 until chosen; the replacement's sub-shader when one is in force.
    int16_t subShaderIndex;
    int32_t rendererPriority;
    // The slot index << 1.
    uint16_t materialIndex;
    // Larger is nearer.
    float sortDistance;
    // Positive in front of the camera.
    float viewDepth;
    // Instanced materials: mesh value's low 16 bits << 16 | sub-mesh index.
    uint32_t instancingKey;
    int32_t sortingKey;
    // Sorting-group index << 12 | order inside it (0xfffff000 and above: none).
    uint32_t sortingWord;
};

enum RenderLoopSortMode : int32_t
{
    kRenderLoopSortDefault = 0,
    kRenderLoopSortPerspective = 1,
    kRenderLoopSortOrthographic = 2,
    kRenderLoopSortCustomAxis = 3,
};

struct RenderLoopSortingParameters
{
    Matrix4x4f worldToCamera = Matrix4x4f::identity;
    Rectf pixelRect{0.0f, 0.0f, 0.0f, 0.0f};
    Vector3f cameraPosition{0.0f, 0.0f, 0.0f};
    Vector3f sortAxis{0.0f, 0.0f, 1.0f};
    int32_t cameraType = 0;
    // Never the default once set up.
    int32_t sortMode = kRenderLoopSortPerspective;
    bool replacementActive = false;
};

// Shared with the jobs and device commands of the passes: each holds a
// reference (Retain/Release) and the last one frees the context, on any thread.
struct RenderLoopContext : ThreadSharedObject
{
    RenderLoopContext(MemLabelId label, Camera* renderCamera, SharedRendererScene& renderScene, RenderLoopContext** owningSlot);

    Camera* camera;
    // Copies made at the start of the render: later steps read these, not the live camera.
    ShadowCullData shadowCullingData;
    SceneCullingParameters sceneCullingParameters;
    int32_t frameIndex = 0;
    PersistentShadowMaps* shadowMapCache = nullptr;
    RenderLoopSortingParameters sorting;
    // One reference held for the context's life.
    SharedRendererScene* scene;
    RenderNodeQueue* nodes;
    // Handed to camera-event command buffers.
    RenderNodeQueue* secondNodes;
    dynamic_array<RenderObjectData> opaqueObjects;
    dynamic_array<RenderObjectData> transparentObjects;
    RenderLoopContext** slot;

protected:
    ~RenderLoopContext() override;
};

// Batch and instancing keys of one slot (see RenderObjectData).
uint32_t MakeRenderObjectBatchKey(int32_t materialInstanceID, uint32_t geometryInfo, bool instanced);
uint32_t MakeRenderObjectInstancingKey(uint32_t meshValue, uint16_t subMeshIndex, bool instanced);
// The sub-mesh a slot draws: firstSubMesh + slot, the last one past the count (count 0: no limit).
uint16_t RenderObjectSubMeshIndex(uint16_t firstSubMesh, uint16_t subMeshCount, int32_t slot);

// The camera's (or the graphics settings') sort mode and axis, the default
// mode resolved by projection; mode values outside 0-3 count as the default.
void SetupSortingParameters(RenderLoopContext& context, bool replacementActive);
// Camera-space depth of the point, and its sort distance for the mode
// with the renderer's distance bias.
void CalculateSortDistance(const RenderLoopSortingParameters& sorting, const Vector3f& point, float bias, float& sortDistance,
                           float& depth);

// Fills the context's two lists from its scene's render nodes, in node
// order (the lists are emptied first; their storage is kept).
void BuildRenderObjectLists(RenderLoopContext& context, const Shader* replacement, int32_t replacementTag);
