#pragma once
// The records of the mesh data model: sub-meshes, skin weights and blend shapes.
#include <cstdint>
#include <vector>
#include "Runtime/Containers/ConstantString.h"
#include "Runtime/Math/AABB.h"
#include "Runtime/Serialize/TransferFunctionsFwd.h"
#include "Runtime/Utilities/dynamic_array.h"

enum MeshTopology : int32_t
{
    kMeshTopologyTriangles = 0,
    kMeshTopologyTriangleStrip = 1,
    kMeshTopologyQuads = 2,
    kMeshTopologyLines = 3,
    kMeshTopologyLineStrip = 4,
    kMeshTopologyPoints = 5,
};

// 0: 16-bit indices; 1: 32-bit indices.
enum MeshIndexFormat : int32_t
{
    kMeshIndexFormat16 = 0,
    kMeshIndexFormat32 = 1,
};

struct SubMesh
{
    // The triangle-list form of a strip or quad sub-mesh in the uploaded index buffer.
    uint32_t drawFormFirstByte = 0;
    uint32_t drawFormIndexCount = 0;
    AABB localAABB{Vector3f(0, 0, 0), Vector3f(0, 0, 0)};
    // Where its indices start in the index buffer, in bytes.
    uint32_t firstByte = 0;
    uint32_t indexCount = 0;
    int32_t topology = kMeshTopologyTriangles;
    // Added to every index when drawing.
    uint32_t baseVertex = 0;
    // The smallest index used and the span up to the largest.
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;

    // Version 2; the draw-form fields are not stored. Version 1 kept a strip flag.
    static const char* GetTypeString() { return "SubMesh"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(firstByte, "firstByte");
        transfer.Transfer(indexCount, "indexCount");
        transfer.Transfer(topology, "topology");
        transfer.Transfer(baseVertex, "baseVertex");
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(localAABB, "localAABB");
        if constexpr (IsTolerantReadTransfer<TransferFunction>::value)
        {
            if (transfer.IsDataVersion(1))
            {
                uint32_t isTriStrip = 0;
                transfer.Transfer(isTriStrip, "isTriStrip");
                topology = isTriStrip != 0 ? kMeshTopologyTriangleStrip : kMeshTopologyTriangles;
            }
        }
    }
};

struct BoneWeights2
{
    float weight[2];
    int32_t boneIndex[2];
};

// The blend-weight and blend-index channels of one vertex, interleaved.
struct BoneWeights4
{
    float weight[4];
    int32_t boneIndex[4];
};
static_assert(sizeof(BoneWeights4) == 32);

struct BlendShapeVertex
{
    uint32_t index = 0;
    Vector3f vertex{0, 0, 0};
    Vector3f normal{0, 0, 0};
    Vector3f tangent{0, 0, 0};

    static const char* GetTypeString() { return "BlendShapeVertex"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertex, "vertex");
        transfer.Transfer(normal, "normal");
        transfer.Transfer(tangent, "tangent");
        transfer.Transfer(index, "index");
    }
};
static_assert(sizeof(BlendShapeVertex) == 40);

// One frame of a blend shape.
struct MeshBlendShape
{
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    bool hasNormals = false;
    bool hasTangents = false;

    static const char* GetTypeString() { return "MeshBlendShape"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(firstVertex, "firstVertex");
        transfer.Transfer(vertexCount, "vertexCount");
        transfer.Transfer(hasNormals, "hasNormals");
        transfer.Transfer(hasTangents, "hasTangents");
        transfer.Align();
    }
};
static_assert(sizeof(MeshBlendShape) == 12);

struct MeshBlendShapeChannel
{
    ConstantString name;
    uint32_t nameHash = 0;
    int32_t frameIndex = 0;
    int32_t frameCount = 0;
};

struct BlendShapeData
{
    dynamic_array<BlendShapeVertex> vertices{kMemDynamicArray};
    dynamic_array<MeshBlendShape> shapes{kMemDynamicArray};
    std::vector<MeshBlendShapeChannel> channels;
    dynamic_array<float> fullWeights{kMemDynamicArray};

    void Clear()
    {
        vertices.clear_dealloc();
        shapes.clear_dealloc();
        channels.clear();
        fullWeights.clear_dealloc();
    }
};

// Skin weights with any number of influences per vertex: n + 1 start words
// (in words from the array's start; the last marks the end), then one word
// per influence: the bone index in the low 16 bits, the weight in the high
// 16 bits (0xFFFF is full weight).
struct VariableBoneCountWeights
{
    dynamic_array<uint32_t> m_Data{kMemDynamicArray};

    bool empty() const { return m_Data.empty(); }

    static const char* GetTypeString() { return "VariableBoneCountWeights"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Data, "m_Data");
        transfer.Align();
    }
};
