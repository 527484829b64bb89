#pragma once
// Projectors: a material projected onto the visible renderers inside a
// frustum. After a pass's visible renderers became render nodes, every
// registered projector adds at most one callback node carrying its matrices,
// its material and the receivers it covers; drawing that node draws each
// receiver's geometry again with the projector material.
#include <cstdint>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
class Material;
class PerThreadPageAllocator;
struct RenderNode;
struct SharedMaterialData;

struct Projector
{
    float nearClip = 0.1f;
    float farClip = 100.0f;
    // Degrees, vertical.
    float fieldOfView = 60.0f;
    float aspectRatio = 1.0f;
    uint8_t orthographic = 0;
    float orthographicSize = 10.0f;
    // Layers whose renderers receive nothing.
    uint32_t ignoreLayers = 0;
    PPtr<Material> material;
    // Its layer and transform (null: the identity, layer 0).
    GameObject* gameObject = nullptr;
};

// What a projector node carries (296 bytes, from the queue's pages).
struct ProjectorNodeData
{
    SharedMaterialData* sharedMaterial;
    Matrix4x4f textureMatrix;
    Matrix4x4f distanceMatrix;
    Matrix4x4f falloffMatrix;
    Matrix4x4f frustumMatrix;
    Material* material;
    int32_t reserved;
    int32_t passCount;
    uint32_t receiverCount;
    int32_t* receivers;
};
static_assert(sizeof(ProjectorNodeData) == 296, "the node data a projector node carries");

// The projection: orthographic over (+-aspect size, +-size), else perspective.
Matrix4x4f GetProjectorProjection(const Projector& projector);
// The four matrices, the material and its first sub-shader's pass count.
void CalculateProjectorMatrices(const Projector& projector, Material& material, ProjectorNodeData& out);
// Adds the projector's node at nodes[nodeIndex] when it has a material, the
// current camera sees its layer and some node of nodes[0, receiverEnd) not
// on an ignored layer lies inside its frustum. Returns the nodes added (0 or 1).
uint32_t AddProjectorRenderNode(int32_t sortValue, uint32_t nodeIndex, uint32_t receiverEnd, const Projector& projector, RenderNode* nodes,
                                PerThreadPageAllocator& allocator);

// The projectors the render passes draw, in registration order.
void RegisterProjector(Projector& projector);
void UnregisterProjector(Projector& projector);
const dynamic_array<Projector*>& GetRegisteredProjectors();
