#pragma once
// Skins packed vertices (12, 24 or 40 bytes: position; normal; tangent) by one, two or four
// weighted bone matrices into a destination packed the same way. Two and four bones blend
// the matrices (each element times its weight, summed) before transforming. The caller
// guarantees that every bone index is within the bone matrix array.
#include <cstdint>

struct Matrix4x4f;

struct BoneWeights2
{
    float weight[2];
    uint32_t boneIndex[2];
};

struct BoneWeights4
{
    float weight[4];
    uint32_t boneIndex[4];
};

void SkinVertices1BonePosition(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                               const uint32_t* boneIndices, void* destination);
void SkinVertices1BonePositionNormal(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                     const uint32_t* boneIndices, void* destination);
void SkinVertices1BonePositionNormalTangent(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                            const uint32_t* boneIndices, void* destination);
void SkinVertices2BonesPosition(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                const BoneWeights2* weights, void* destination);
void SkinVertices2BonesPositionNormal(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                      const BoneWeights2* weights, void* destination);
void SkinVertices2BonesPositionNormalTangent(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                             const BoneWeights2* weights, void* destination);
void SkinVertices4BonesPosition(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                const BoneWeights4* weights, void* destination);
void SkinVertices4BonesPositionNormal(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                      const BoneWeights4* weights, void* destination);
void SkinVertices4BonesPositionNormalTangent(const Matrix4x4f* bones, const void* source, const void* sourceEnd,
                                             const BoneWeights4* weights, void* destination);
